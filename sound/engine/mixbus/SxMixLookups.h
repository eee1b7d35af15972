#pragma once
// What the lower engine's mix nodes ask of the banks loaded above them: the master bus's view,
// a node's insert effects, and an environment's effect and speaker volumes. The buses and the
// effect share sets that answer stand floors above the mix nodes, so the engine object installs
// the answers as it is made (sound/engine/CSxEngine.h) and takes them out as it goes: a seam
// (docs/seams.md). While none is installed nothing is loaded: no bus, no effect.
#include "sound/engine/mixbus/ISxBusObject.h"

namespace SX {

class ISxMixLookups {
public:
    // Null while no master bus is loaded.
    virtual ISxBusObject* MasterMixBus() = 0;
    // The effect of an ID: a share set, or else a custom effect. Null when none is loaded.
    virtual ISxEffectObject* FindEffectObject(SxUniqueID effectID, bool shareSet) = 0;
    // The effect of an environment's share set in a slot; empty when none.
    virtual SxFxSlotInfo EnvironmentFx(SxUniqueID environmentID, uint32_t slot) = 0;
    // The six speaker volumes of an environment (L, R, C, SL, SR, LFE); false: none loaded.
    virtual bool EnvironmentVolumes(SxUniqueID environmentID, float volumes[6]) = 0;

protected:
    ~ISxMixLookups() = default;
};

// The first installed stays; a second, or null, is refused with the seam's line, and false. Only
// the one installed removes itself.
bool SxSetMixLookups(ISxMixLookups* lookups);
void SxRemoveMixLookups(ISxMixLookups* lookups);

// The installed lookups' answers, or nothing loaded while none are.
ISxBusObject* SxMasterMixBus();
ISxEffectObject* SxFindEffectObject(SxUniqueID effectID, bool shareSet);
SxFxSlotInfo SxEnvironmentFx(SxUniqueID environmentID, uint32_t slot);
// False (the volumes untouched) while no environment of the ID is loaded.
bool SxEnvironmentVolumes(SxUniqueID environmentID, float volumes[6]);

}  // namespace SX
