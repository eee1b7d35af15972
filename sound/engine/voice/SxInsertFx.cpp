/*
 * Finds the insert effects of a playing instance. EffectsNode climbs from the instance's node to
 * the first node flagged to override effects, or to the top node when none is. The slot lookup,
 * the bypass mask and the media ID all read from that node, so a sound without its own effects
 * takes an ancestor's.
 */
#include "sound/engine/voice/SxInsertFx.h"

#include "sound/engine/mixbus/SxMixLookups.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/upper/CSxPBI.h"

namespace SX {

namespace {

const CSxParameterNodeBase* EffectsNode(const CSxPBI& instance) {
    const CSxParameterNodeBase* node = instance.Node();
    while (node && !(node->FlagsB() & CSxParameterNodeBase::kOverrideEffects) && node->Parent()) node = node->Parent();
    return node;
}

}  // namespace

SxFxSlotInfo SxGetInsertFx(const CSxPBI& instance, uint32_t slot) {
    SxFxSlotInfo info;
    const CSxParameterNodeBase* node = EffectsNode(instance);
    if (!node || slot >= SxInsertFxSlots) return info;
    const SxUniqueID id = node->EffectID(slot);
    // An ID of 0 marks an empty slot, and it returns the default info.
    if (id == 0) return info;
    info.effect = SxFindEffectObject(id, node->EffectIsShareSet(slot));
    info.bypass = node->IsFXBypassed(slot, instance.GameObj());
    return info;
}

uint32_t SxGetInsertFxBypass(const CSxPBI& instance) {
    const CSxParameterNodeBase* node = EffectsNode(instance);
    if (!node) return 0;
    // The game object's own bits, or the node's for every object, or game-parameter driven.
    uint32_t bits = 0;
    // The loop runs to SxInsertFxSlots inclusive: asking for slot 4 yields the bypass-all bit,
    // SxInsertFxBypassAll.
    for (uint32_t slot = 0; slot <= SxInsertFxSlots; ++slot)
        if (node->IsFXBypassed(slot, instance.GameObj())) bits |= 1u << slot;
    return bits;
}

int32_t SxGetInsertFxMediaID(const CSxPBI& instance, uint32_t slot, uint32_t dataIndex) {
    const SxFxSlotInfo fx = SxGetInsertFx(instance, slot);
    return fx.effect ? fx.effect->MediaID(dataIndex) : -1;
}

}  // namespace SX
