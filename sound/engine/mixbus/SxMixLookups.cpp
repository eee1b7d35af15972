/*
 * Forwards each query of the mix nodes to the one ISxMixLookups installed in a platform seam.
 * While none is installed, it answers nothing loaded: null, an empty slot, or false.
 */
#include "sound/engine/mixbus/SxMixLookups.h"

#include "platform/Seam.h"

namespace SX {

namespace {
platform::Seam<ISxMixLookups> g_lookups("SX::ISxMixLookups");
}  // namespace

bool SxSetMixLookups(ISxMixLookups* lookups) { return g_lookups.Install(lookups); }
void SxRemoveMixLookups(ISxMixLookups* lookups) { g_lookups.Remove(lookups); }

ISxBusObject* SxMasterMixBus() {
    // The installed object is read afresh on each call, so an install or removal between calls
    // shows in the next query.
    ISxMixLookups* lookups = g_lookups.Installed();
    return lookups ? lookups->MasterMixBus() : nullptr;
}

ISxEffectObject* SxFindEffectObject(SxUniqueID effectID, bool shareSet) {
    ISxMixLookups* lookups = g_lookups.Installed();
    return lookups ? lookups->FindEffectObject(effectID, shareSet) : nullptr;
}

SxFxSlotInfo SxEnvironmentFx(SxUniqueID environmentID, uint32_t slot) {
    ISxMixLookups* lookups = g_lookups.Installed();
    return lookups ? lookups->EnvironmentFx(environmentID, slot) : SxFxSlotInfo();
}

bool SxEnvironmentVolumes(SxUniqueID environmentID, float volumes[6]) {
    ISxMixLookups* lookups = g_lookups.Installed();
    // The && short-circuits, so without lookups the volumes array is not written.
    return lookups && lookups->EnvironmentVolumes(environmentID, volumes);
}

}  // namespace SX
