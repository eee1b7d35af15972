/*
 * Holds the installed bus routing and hands out a fallback that reaches no bus while none is
 * installed, so callers always get a usable reference.
 */
#include "sound/engine/hierarchy/ISxBusRouting.h"

#include "platform/Seam.h"

namespace SX {

namespace {

// Counts succeed without counting anything, levels add nothing, no bus limits, and a route visit
// finds no bus.
class NoBuses final : public ISxBusRouting {
public:
    SXRESULT CountPlay(const CSxParameterNodeBase*, bool, SxPlayCountRecord&, bool) override { return SX_Success; }
    void CountActivity(const CSxParameterNodeBase*, uint32_t, bool) override {}
    void AddBusParameters(const CSxParameterNodeBase*, SxAudioSums&, uint32_t, float&) override {}
    float MotionRoutePitch(const CSxParameterNodeBase*) override { return 0.0f; }
    float MotionRouteVolumeDb(const CSxParameterNodeBase*) override { return 0.0f; }
    bool IsInLimitChain(const CSxParameterNodeBase*, SxUniqueID) override { return false; }
    SxBusLimit LimitingBus(const CSxParameterNodeBase*) override { return {}; }
    bool VisitRoute(const CSxParameterNodeBase*, bool (*)(SxUniqueID, void*), void*) override { return false; }
};

NoBuses g_noBuses;
// Installed at the engine's start and removed at its end; read on the audio thread.
platform::Seam<ISxBusRouting> g_busRouting{"SX::ISxBusRouting"};

}  // namespace

bool SxSetBusRouting(ISxBusRouting* routing) { return g_busRouting.Install(routing); }
void SxRemoveBusRouting(ISxBusRouting* routing) { g_busRouting.Remove(routing); }

// Falls back to the static g_noBuses, so the reference stays valid before an install and after a
// removal.
ISxBusRouting& SxBusRouting() { return g_busRouting.InstalledOr(g_noBuses); }

}  // namespace SX
