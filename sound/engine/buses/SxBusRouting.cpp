/*
 * Implements ISxBusRouting as one object with static storage, installed by SxStartBusRouting and
 * removed by SxStopBusRouting, whose methods forward to CSxBus and CSxFeedbackBus. Each method
 * that looks up a bus takes a reference, uses the bus within the call and releases it before
 * returning, so no bus is held between calls. The motion levels and the route visit walk the bus
 * chain afresh on each call.
 */
#include "sound/engine/buses/SxBusRouting.h"

#include "sound/engine/buses/CSxBus.h"
#include "sound/engine/buses/CSxFeedbackBus.h"
#include "sound/engine/hierarchy/ISxBusRouting.h"

namespace SX {

namespace {

// The motion route's levels: the motion bus the node names, else the master motion bus, and
// the buses above it.
CSxFeedbackBus::Levels MotionRouteLevels(const CSxParameterNodeBase* node) {
    // No motion bus loaded gives null, and ChainLevels then returns 0 dB and 0 cents.
    CSxFeedbackBus* bus = CSxFeedbackBus::OfNodeAndAddRef(node);
    const CSxFeedbackBus::Levels levels = CSxFeedbackBus::ChainLevels(bus);
    if (bus) bus->Release();
    return levels;
}

class BusRouting final : public ISxBusRouting {
public:
    SXRESULT CountPlay(const CSxParameterNodeBase* node, bool started, SxPlayCountRecord& record,
                       bool makeRoom) override {
        return CSxBus::CountPlay(node, started, record, makeRoom);
    }

    void CountActivity(const CSxParameterNodeBase* node, uint32_t buses, bool increment) override {
        // The mask picks the buses: the audio routing bus, and a feedback bus only when one is
        // named up the node's parents, never the master motion bus by fallback.
        CSxBus* reached[] = {(buses & SxActivity_Bus) ? CSxBus::RoutingBusAndAddRef(node) : nullptr,
                             (buses & SxActivity_FeedbackBus) ? CSxFeedbackBus::NamedOfNodeAndAddRef(node) : nullptr};
        for (CSxBus* bus : reached) {
            if (!bus) continue;
            if (increment)
                bus->IncrementActivityCount();
            else
                bus->DecrementActivityCount();
            // Each reference the lookup took is released once the count has changed.
            bus->Release();
        }
    }

    void AddBusParameters(const CSxParameterNodeBase* node, SxAudioSums& sums, uint32_t mask,
                          float& volumeFactor) override {
        CSxBus::AddBusParameters(node, sums, mask, volumeFactor);
    }

    // Pitch and volume each walk the route separately, so they are read from the buses as they
    // stand at each call.
    float MotionRoutePitch(const CSxParameterNodeBase* node) override { return MotionRouteLevels(node).pitch; }
    float MotionRouteVolumeDb(const CSxParameterNodeBase* node) override { return MotionRouteLevels(node).volumeDb; }

    bool IsInLimitChain(const CSxParameterNodeBase* node, SxUniqueID busID) override {
        return CSxBus::IsInLimitChain(node, busID);
    }

    SxBusLimit LimitingBus(const CSxParameterNodeBase* node) override {
        SxBusLimit limit;
        // With no limiting bus found, the default SxBusLimit is returned.
        if (CSxBus* bus = CSxBus::LimitingBusAndAddRef(node)) {
            // The limit values are read while the reference is held.
            limit = SxBusLimit{bus, bus->MaxInstances(), bus->KillsNewest(), bus->UsesVirtual()};
            bus->Release();
        }
        return limit;
    }

    bool VisitRoute(const CSxParameterNodeBase* node, bool (*visit)(SxUniqueID, void*), void* data) override {
        CSxBus* routing = CSxBus::RoutingBusAndAddRef(node);
        bool found = false;
        // The visit sees the routing bus first and then each bus above it, stopping at the first
        // that returns true; with no routing bus it is never called and the result is false.
        for (const CSxParameterNodeBase* bus = routing; bus && !found; bus = bus->Parent())
            found = visit(bus->ID(), data);
        if (routing) routing->Release();
        return found;
    }
};

// Static storage keeps the pointer handed to SxSetBusRouting valid until SxStopBusRouting removes
// it.
BusRouting g_busRouting;

}  // namespace

void SxStartBusRouting() { SxSetBusRouting(&g_busRouting); }
void SxStopBusRouting() { SxRemoveBusRouting(&g_busRouting); }

}  // namespace SX
