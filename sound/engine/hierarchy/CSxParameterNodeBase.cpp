/*
 * Gives the hierarchy node its behaviour by passing state, per-object value and effect calls to
 * its parts and by summing property values from a node up through its parents. Priority,
 * positioning, instance limits and effect bypass are each decided by walking up to the nearest
 * node that overrides them, or to the top. Play and activity counts rise and fall on every node up
 * to the top and then on the buses, with the instance limit applied once, at the limiting node.
 * Media preparation by ID goes through the object index and keeps one reference while the node is
 * prepared.
 */
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxNodeInstance.h"
#include "sound/engine/hierarchy/CSxSIS.h"
#include "sound/engine/hierarchy/ISxBusRouting.h"
#include "sound/engine/hierarchy/ISxNodePlayer.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

// The plain kind of instance: the renderer makes it.
CSxPBI* CSxPBIAware::CreatePBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                               const SxPriorityParams& priority) {
    return SxNodePlayer().NewInstance(node, source, params, priority);
}

CSxParameterNodeBase::CSxParameterNodeBase(SxUniqueID id) : CSxPBIAware(id, SxIndex_Node) {}

CSxParameterNodeBase::~CSxParameterNodeBase() {
    // Unsubscribing is skipped when no curve bit was ever set.
    if (m_rtpcBits) SxRTPCMgr().UnSubscribeAll(this);
}

void CSxParameterNodeBase::Destroy() {
    // Running state transitions end where they stand before the node leaves its parent and the
    // index.
    m_states.FlushTransitions();
    if (m_parent) m_parent->RemoveChild(this);
    CSxIndexable::Destroy();
}

SXRESULT CSxParameterNodeBase::AddChild(SxUniqueID) { return static_cast<SXRESULT>(0); }

void CSxParameterNodeBase::RemoveChild(CSxParameterNodeBase*) {}

bool CSxParameterNodeBase::IsSelfOrAncestor(const CSxParameterNodeBase* node) const {
    for (const CSxParameterNodeBase* n = this; n; n = n->m_parent)
        if (n == node) return true;
    return false;
}

// --- states ---

void CSxParameterNodeBase::PauseTransitions(bool pause) { m_states.PauseTransitions(pause); }

bool CSxParameterNodeBase::GetStateSyncType(uint32_t groupID, uint32_t& syncType) const {
    return m_states.SyncType(groupID, syncType);
}

bool CSxParameterNodeBase::GetStateValues(uint32_t groupID, uint32_t stateID, float values[4]) {
    return m_states.StateValues(groupID, stateID, values);
}

void CSxParameterNodeBase::SetUseState(bool use) {
    // GetOwnAudioParameters adds the state sums only under this bit, so the instances must
    // recompute.
    m_flagsA = static_cast<uint8_t>(use ? (m_flagsA | kUseStates) : (m_flagsA & ~kUseStates));
    RecalcNotification();
}

// --- game parameters ---

float CSxParameterNodeBase::RTPCValue(uint32_t param, CSxRegisteredObj* gameObj) const {
    // Without a curve on the parameter, 0 is returned and the manager is not asked. The const_cast
    // is there because the manager takes a non-const subscriber.
    if (!IsRTPCSubscribed(param)) return 0.0f;
    auto* self = const_cast<CSxParameterNodeBase*>(this);
    return SxRTPCMgr().GetRTPCConvertedValueForSubscriber(self, param, gameObj);
}
// The game object is not used: every change reaches all instances below.
void CSxParameterNodeBase::RTPCChanged(uint32_t propertyID, CSxRegisteredObj*) {
    switch (propertyID) {
        case SxRTPC_Volume:
        case SxRTPC_LFE:
        case SxRTPC_Pitch:
        case SxRTPC_LPF:
        case SxRTPC_PositioningValue1:
        case SxRTPC_PositioningValue2:
        case SxRTPC_PositioningValue3:
        case SxRTPC_ConeOutsideVolume:
        case SxRTPC_ConeOutsideLowPass:
        case SxRTPC_PositioningType:
        case SxRTPC_FollowObject:
        case SxRTPC_PathLooping:
        case SxRTPC_PathTransitionTime:
        case SxRTPC_PathMode:
            // The instances below read the new value when they next refresh their parameters.
            RecalcNotification();
            break;
        case SxRTPC_Priority:
            PriorityNotification();
            break;
        case SxRTPC_BypassFX0:
        case SxRTPC_BypassFX0 + 1:
        case SxRTPC_BypassFX0 + 2:
        case SxRTPC_BypassFX0 + 3:
        case SxRTPC_BypassFX0 + 4:
            // Parameters 24 to 28 map to slots 0 to 4, so 26 gives slot 2. false tells the voices
            // that only the bypass changed.
            NotifyEffectChanged(propertyID - SxRTPC_BypassFX0, false);
            break;
        default:
            break;
    }
}

void CSxParameterNodeBase::RecalcNotification() { ForEachInstanceBelow(&CSxNodeInstance::InvalidateParameters); }

void CSxParameterNodeBase::PriorityNotification() { ForEachInstanceBelow(&CSxNodeInstance::RefreshPriority); }

// --- values along the tree ---

void CSxParameterNodeBase::GetAudioParameters(SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj,
                                              bool drawRandom, SxAudioSums& offsets, float& volumeFactor) {
    GetOwnAudioParameters(sums, mask, gameObj, drawRandom, offsets, volumeFactor);
    // Each node adds its own values and then hands the same sums to its parent, so the sums hold
    // the whole chain up to the top.
    if (m_parent) m_parent->GetAudioParameters(sums, mask, gameObj, drawRandom, offsets, volumeFactor);
}

void CSxParameterNodeBase::GetOwnAudioParameters(SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj,
                                                 bool drawRandom, SxAudioSums& offsets, float& volumeFactor) const {
    // State sums are added first, then bank value plus curve value. For example, a volume of -3
    // with a curve giving -2 adds -5. The per-object offsets and mute ratios come last.
    if (m_flagsA & kUseStates) m_states.AddSums(sums, mask);
    auto own = [&](uint32_t prop) { return m_props.GetFloat(prop) + RTPCValue(prop, gameObj); };
    if (mask & SxParamMask_Volume) sums.volume += own(SxProp_Volume);
    if (mask & SxParamMask_LFE) sums.lfe += own(SxProp_LFE);
    if (mask & SxParamMask_Pitch) sums.pitch += own(SxProp_Pitch);
    if (mask & SxParamMask_LPF) sums.lpf += own(SxProp_LPF);
    m_objectValues.AddSums(sums, mask, gameObj, volumeFactor);
    if (drawRandom) {
        auto draw = [&](uint32_t prop, float& offset) {
            // A property without a random range draws nothing.
            if (const SxRangeBundle::Entry* e = m_ranges.Find(prop)) offset += SxRandomInRange(e->min.f, e->max.f);
        };
        draw(SxProp_Volume, offsets.volume);
        draw(SxProp_LFE, offsets.lfe);
        draw(SxProp_Pitch, offsets.pitch);
        draw(SxProp_LPF, offsets.lpf);
    }
}

void CSxParameterNodeBase::GetPriority(CSxRegisteredObj* gameObj, float& priority, float& distanceOffset) {
    // Only a node with the priority override, or the top node, answers. Its curve value replaces
    // the bank priority rather than adding to it.
    if (m_parent && !(m_flagsA & kOverridePriority)) return m_parent->GetPriority(gameObj, priority, distanceOffset);
    priority =
        IsRTPCSubscribed(SxRTPC_Priority) ? RTPCValue(SxRTPC_Priority, gameObj) : m_props.GetFloat(SxProp_Priority);
    distanceOffset = (m_flagsA & kDistanceOffset) ? m_props.GetFloat(SxProp_PriorityDistanceOffset) : 0.0f;
}

CSxParameterNodeBase* CSxParameterNodeBase::PositioningNode() {
    CSxParameterNodeBase* node = this;
    while (node->m_parent && !(node->m_flagsB & kOverridePositioning)) node = node->m_parent;
    return node;
}

// --- values per game object ---

CSxSIS* CSxParameterNodeBase::GetSIS(CSxRegisteredObj* gameObj) {
    // A new set starts from the bank's bypass bits.
    return m_objectValues.Get(*this, gameObj, m_effects.BankBypassBits());
}

void CSxParameterNodeBase::SetSxPropOnObject(uint32_t prop, CSxRegisteredObj* gameObj, SxValueMeaning meaning,
                                             float value, SxCurveInterpolation curve, uint32_t timeMs) {
    if (CSxSIS* sis = GetSIS(gameObj))
        m_objectValues.SetProp(*sis, prop, m_props.GetFloat(prop), meaning, value, curve, timeMs);
}

void CSxParameterNodeBase::ResetSxProp(uint32_t prop, SxCurveInterpolation curve, uint32_t timeMs) {
    m_objectValues.ResetProp(prop, m_props.GetFloat(prop), curve, timeMs);
}

void CSxParameterNodeBase::Mute(CSxRegisteredObj* gameObj, SxCurveInterpolation curve, uint32_t timeMs) {
    if (CSxSIS* sis = GetSIS(gameObj)) m_objectValues.Mute(*sis, curve, timeMs);
}

void CSxParameterNodeBase::Unmute(CSxRegisteredObj* gameObj, SxCurveInterpolation curve, uint32_t timeMs) {
    m_objectValues.Unmute(gameObj, curve, timeMs);
}

void CSxParameterNodeBase::UnmuteAll(SxCurveInterpolation curve, uint32_t timeMs) {
    m_objectValues.UnmuteAll(curve, timeMs);
}

void CSxParameterNodeBase::UnregisterGameObject(CSxRegisteredObj* gameObj) { m_objectValues.Forget(gameObj); }

// --- effects ---

void CSxParameterNodeBase::SetBypass(uint8_t bits, uint8_t mask, CSxRegisteredObj* gameObj) {
    // The mask keeps bits 0-4, the four slots plus the all-effects bit. A mask of 0x24 becomes
    // 0x04.
    mask &= 0x1F;
    CSxSIS* sis = GetSIS(gameObj);
    if (!sis) return;
    m_objectValues.SetBypassBits(*sis, gameObj, bits, mask);
    RecalcNotification();
    // Each slot under the mask is told that only its bypass changed. With 0x04, only slot 2 is
    // told.
    for (uint32_t slot = 0; slot <= 4; ++slot)
        if ((mask >> slot) & 1) NotifyEffectChanged(slot, false);
}

void CSxParameterNodeBase::SetEffect(uint32_t slot, SxUniqueID effectID, bool shareSet) {
    // Slot 4 stands for all effects and holds no effect of its own, so it is refused.
    if (slot >= 4) return;
    SetEffectSlot(slot, effectID, shareSet);
    NotifyEffectChanged(slot, true);
}

void CSxParameterNodeBase::NotifyEffectChanged(uint32_t slot, bool effect) const {
    SxNodePlayer().EffectChanged(*this, slot, effect);
}

bool CSxParameterNodeBase::IsFXBypassed(uint32_t slot, CSxRegisteredObj* gameObj) const {
    if (!(m_flagsB & kOverrideEffects) && m_parent) return m_parent->IsFXBypassed(slot, gameObj);
    // Slot 4 stands for all effects. Without any effect nothing is bypassed.
    if (slot > 4 || !m_effects.Any()) return false;
    const uint32_t param = SxRTPC_BypassFX0 + slot;
    // A curve decides only for slot 4 or for a slot that holds an effect; any nonzero value means
    // bypassed.
    if ((slot == 4 || m_effects.ID(slot)) && IsRTPCSubscribed(param)) return RTPCValue(param, gameObj) != 0.0f;
    uint8_t bits = m_effects.BankBypassBits();
    // When neither set exists, the bank bits stay. For example, bits 0b00101 and slot 2 give 1, so
    // the slot is bypassed.
    m_objectValues.BypassBits(gameObj, bits);
    return (bits >> slot) & 1;
}

// --- play counts, instance limits and activity ---

CSxParameterNodeBase* CSxParameterNodeBase::LimitingNode() {
    CSxParameterNodeBase* node = this;
    while (node->m_parent && !(node->m_flagsA & kOverrideLimit)) node = node->m_parent;
    return node;
}

uint16_t CSxParameterNodeBase::InstanceLimit(CSxRegisteredObj* gameObj) const {
    // A bank limit of 0 stays unlimited even when a curve is bound. The curve value is truncated
    // to 16 bits.
    if (m_maxInstances != 0 && IsRTPCSubscribed(SxRTPC_MaxInstances))
        return static_cast<uint16_t>(RTPCValue(SxRTPC_MaxInstances, gameObj));
    return m_maxInstances;
}

uint32_t CSxParameterNodeBase::InstancesPlaying(CSxRegisteredObj* gameObj) const {
    return m_limiter.Counted(gameObj, m_flagsA & kGlobalLimit);
}

SXRESULT CSxParameterNodeBase::ApplyInstanceLimit(SxPlayCountRecord& record) {
    const bool global = m_flagsA & kGlobalLimit;
    // The new play is counted first. Kicks already made free room. With a limit of 2, a count of 3
    // and no kicks, 3 > 2, so an instance is asked to go.
    const uint32_t count = m_limiter.Add(record.gameObj, global);
    // A global limit reads its curve without a game object.
    const uint16_t limit = InstanceLimit(global ? nullptr : record.gameObj);
    if (limit == 0 || count - record.kickCount <= limit) return SX_Success;
    // Too many: the weakest instance below this node makes room, or the new one is refused.
    const SXRESULT result = SxNodePlayer().KickOut(record.priority, global ? nullptr : record.gameObj, ID(),
                                                   m_flagsA & kKillNewest, m_flagsA & kUseVirtualBehavior, false);
    // A successful kick is recorded, so the same play does not count that freed room twice.
    if (result == SX_Success) ++record.kickCount;
    return result;
}

SXRESULT CSxParameterNodeBase::IncrementPlayCount(SxPlayCountRecord& record) {
    SXRESULT result = SX_Success;
    for (CSxParameterNodeBase* node = this; node; node = node->m_parent) {
        ++node->m_playCount;
        // The first node that overrides the limit, or the top node, applies it. limitApplied keeps
        // any higher node from applying it again.
        if ((node->m_flagsA & kOverrideLimit || !node->m_parent) && !record.limitApplied) {
            record.limitApplied = true;
            const SXRESULT limited = node->ApplyInstanceLimit(record);
            // Any failure wins over SX_MustBeVirtual, which wins over success. For example, a
            // limit answer of SX_MustBeVirtual followed by a bus failure gives the failure.
            if (limited == SX_MustBeVirtual && result == SX_Success)
                result = SX_MustBeVirtual;
            else if (limited != SX_Success && limited != SX_MustBeVirtual)
                result = limited;
        }
    }
    // A request the node refused is counted on its buses but makes no room there.
    const bool refused = result != SX_Success && result != SX_MustBeVirtual;
    const SXRESULT bus = SxBusRouting().CountPlay(this, true, record, !refused);
    if (bus == SX_MustBeVirtual && result == SX_Success)
        result = SX_MustBeVirtual;
    else if (bus != SX_Success && bus != SX_MustBeVirtual)
        result = bus;
    return result;
}

void CSxParameterNodeBase::DecrementPlayCount(SxPlayCountRecord& record) {
    bool limitReleased = false;
    for (CSxParameterNodeBase* node = this; node; node = node->m_parent) {
        // Counts stop at 0 rather than wrapping.
        if (node->m_playCount) --node->m_playCount;
        // The same walk rule as IncrementPlayCount picks the node whose limiter counted the play.
        if ((node->m_flagsA & kOverrideLimit || !node->m_parent) && !limitReleased) {
            limitReleased = true;
            node->m_limiter.Remove(record.gameObj, node->m_flagsA & kGlobalLimit);
        }
    }
    SxBusRouting().CountPlay(this, false, record, true);
}

void CSxParameterNodeBase::IncrementActivityCount(uint32_t buses) {
    for (CSxParameterNodeBase* node = this; node; node = node->m_parent) ++node->m_activityCount;
    CountActivityOnBuses(buses, true);
}

void CSxParameterNodeBase::DecrementActivityCount(uint32_t buses) {
    for (CSxParameterNodeBase* node = this; node; node = node->m_parent)
        if (node->m_activityCount) --node->m_activityCount;
    CountActivityOnBuses(buses, false);
}

void CSxParameterNodeBase::CountActivityOnBuses(uint32_t buses, bool increment) {
    // A bus's parents are the buses above it: the walk over the parents has counted them.
    if (NodeCategory() == SxNodeCategory_Bus || NodeCategory() == SxNodeCategory_FeedbackBus) return;
    SxBusRouting().CountActivity(this, buses, increment);
}

SXRESULT CSxParameterNodeBase::PrepareNodeData(SxUniqueID id) {
    CSxIndexable* object = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id);
    if (!object) return SX_Fail;
    // The lookup's reference stays with the preparation.
    const SXRESULT result = static_cast<CSxParameterNodeBase*>(object)->PrepareData();
    // On failure the lookup's reference is returned, so the count stays as it was.
    if (result != SX_Success) object->Release();
    return result;
}

void CSxParameterNodeBase::UnPrepareNodeData(SxUniqueID id) {
    CSxIndexable* object = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id);
    if (!object) return;
    static_cast<CSxParameterNodeBase*>(object)->UnPrepareData();
    // The first release returns this lookup's reference; the second returns the one that
    // PrepareNodeData kept.
    object->Release();
    object->Release();
}

}  // namespace SX
