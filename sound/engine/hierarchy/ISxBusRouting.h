#pragma once
// What the nodes and the instances that play them ask of the buses their output goes through:
// the play and activity counts along the route, the route's levels, and the bus that limits an
// instance. The buses (buses/SxBusRouting.h) implement it and the engine installs it while it
// runs, a seam (docs/seams.md); empty, no bus is reached: nothing is counted on a bus, no
// level is added and no bus limits.
#include <cstdint>

#include "sound/engine/base/SxTypes.h"

namespace SX {

class CSxParameterNodeBase;
struct SxAudioSums;
struct SxPlayCountRecord;

// A bus that limits the instances routed through it: null when none does.
struct SxBusLimit {
    const void* limiter = nullptr;
    uint16_t maxInstances = 0;
    bool killNewest = false;
    bool useVirtual = false;
};

class ISxBusRouting {
public:
    // A play of the node started or ended: counted on every bus of its route, and the first
    // bus that limits its own applies its limit to a start (makeRoom: it may stop another).
    virtual SXRESULT CountPlay(const CSxParameterNodeBase* node, bool started, SxPlayCountRecord& record,
                               bool makeRoom) = 0;
    // The node became active or inactive on its audio bus (SxActivity_Bus) and the motion bus
    // it names (SxActivity_FeedbackBus).
    virtual void CountActivity(const CSxParameterNodeBase* node, uint32_t buses, bool increment) = 0;
    // The levels of the audio buses on the node's route.
    virtual void AddBusParameters(const CSxParameterNodeBase* node, SxAudioSums& sums, uint32_t mask,
                                  float& volumeFactor) = 0;
    // The pitch and the volume the motion buses on the node's motion route add.
    virtual float MotionRoutePitch(const CSxParameterNodeBase* node) = 0;
    virtual float MotionRouteVolumeDb(const CSxParameterNodeBase* node) = 0;
    // Whether the bus with that ID limits what plays from the node (up to a bus with a limit of
    // its own).
    virtual bool IsInLimitChain(const CSxParameterNodeBase* node, SxUniqueID busID) = 0;
    // The bus that counts the node's instances against its own limit.
    virtual SxBusLimit LimitingBus(const CSxParameterNodeBase* node) = 0;
    // The bus the node's output goes to and the buses above it, nearest first, while visit
    // answers false; true when one answered true.
    virtual bool VisitRoute(const CSxParameterNodeBase* node, bool (*visit)(SxUniqueID, void*), void* data) = 0;

protected:
    ~ISxBusRouting() = default;
};

// Installs the routing: while one is installed another is refused, and null too.
bool SxSetBusRouting(ISxBusRouting* routing);
// Removes `routing` only if it is the one installed.
void SxRemoveBusRouting(ISxBusRouting* routing);
ISxBusRouting& SxBusRouting();

}  // namespace SX
