// The engine object's answers to the lower engine's mix nodes: the master bus and the effects
// its banks loaded, found in the object index.
#include <algorithm>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/attenuations/CSxFxBase.h"
#include "sound/engine/buses/CSxBus.h"

namespace SX {

namespace {

// The index keeps a loaded effect alive; users only compare the pointer once their plug-in is
// made, so no reference is held.
CSxFxBase* Find(CSxObjectIndex& index, SxIndexTable table, SxUniqueID id) {
    if (id == 0) return nullptr;
    auto* effect = static_cast<CSxFxBase*>(index.GetPtrAndAddRef(table, id));
    if (effect) effect->Release();
    return effect;
}

}  // namespace

ISxBusObject* CSxEngine::MasterMixBus() {
    CSxBus* master = CSxBus::GetMasterBusAndAddRef();
    if (!master) return nullptr;
    // The object index holds the master bus while it is loaded.
    master->Release();
    return &master->MixView();
}

ISxEffectObject* CSxEngine::FindEffectObject(SxUniqueID id, bool shareSet) {
    CSxFxBase* effect = shareSet ? Find(m_objectIndex, SxIndex_FxShareSet, id) : nullptr;
    if (!effect) effect = Find(m_objectIndex, SxIndex_FxCustom, id);
    return effect && effect->FxID() != CSxFxBase::kNoPlugin ? effect : nullptr;
}

SxFxSlotInfo CSxEngine::EnvironmentFx(SxUniqueID environmentID, uint32_t slot) {
    SxFxSlotInfo info;
    // An environment is one share set: its effect sits in the first slot.
    if (slot != 0) return info;
    auto* shareSet = static_cast<CSxFxShareSet*>(Find(m_objectIndex, SxIndex_FxShareSet, environmentID));
    if (!shareSet || shareSet->FxID() == CSxFxBase::kNoPlugin) return info;
    // The environment's bypass keeps the voices' sends away from it; its effect runs on
    // whatever still reaches it.
    info.effect = shareSet;
    return info;
}

bool CSxEngine::EnvironmentVolumes(SxUniqueID environmentID, float volumes[6]) {
    const auto* shareSet = static_cast<CSxFxShareSet*>(Find(m_objectIndex, SxIndex_FxShareSet, environmentID));
    if (!shareSet) return false;
    std::copy(shareSet->Volumes(), shareSet->Volumes() + CSxFxShareSet::kSpeakers, volumes);
    return true;
}

}  // namespace SX
