/*
 * Holds a node's value sets, one for all game objects and one per game object, each made on first
 * use by Get and registered as modified with the registry manager or with the object. Values move
 * through timed transitions from the transition manager, or at once when the time is zero, the
 * value already matches or no transition can be made. AddSums folds the all-objects set and an
 * object's own set into the sums an instance renders with.
 */
#include "sound/engine/hierarchy/CSxNodeObjectValues.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"

namespace SX {

CSxSIS* CSxNodeObjectValues::Find(CSxRegisteredObj* gameObj) const {
    // A null object means the all-objects set, which may itself be null.
    if (!gameObj) return m_allObjects.get();
    for (const auto& sis : m_objects)
        if (sis->GameObj() == gameObj) return sis.get();
    return nullptr;
}

CSxSIS* CSxNodeObjectValues::Get(CSxParameterNodeBase& node, CSxRegisteredObj* gameObj, uint8_t bankBypassBits) {
    if (CSxSIS* sis = Find(gameObj)) return sis;
    // A new set starts from the bypass state the object has now.
    const uint8_t bypass = gameObj && m_allObjects ? m_allObjects->BypassBits() : bankBypassBits;
    if (!gameObj) {
        SxRegistryMgr().AddModifiedNode(node.ID());
        m_allObjects = std::make_unique<CSxSIS>(&node, nullptr);
        m_allObjects->SetBypassBits(bypass, 0x1F);
        return m_allObjects.get();
    }
    // If the object cannot record the node as modified, no set is made and null is returned.
    if (gameObj->SetNodeAsModified(node.ID()) != SX_Success) return nullptr;
    m_objects.push_back(std::make_unique<CSxSIS>(&node, gameObj));
    m_objects.back()->SetBypassBits(bypass, 0x1F);
    return m_objects.back().get();
}

void CSxNodeObjectValues::Forget(CSxRegisteredObj* gameObj) {
    // Only the first set found for that object is erased.
    for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
        if ((*it)->GameObj() != gameObj) continue;
        m_objects.erase(it);
        return;
    }
}

void CSxNodeObjectValues::MoveValue(CSxSIS& sis, uint32_t prop, float target, SxCurveInterpolation curve,
                                    uint32_t timeMs) {
    // The volume-like properties move on a decibel scale.
    const bool dB =
        prop == SxProp_Volume || prop == SxProp_LFE || prop == SxProp_FeedbackVolume || prop == SxProp_MuteRatio;
    // The mute ratio is kept as a factor and moved in its decibel form: a ratio of 1 gives 0, and
    // a ratio of 0 gives -96.3.
    const float current = prop == SxProp_MuteRatio ? sis.Value(prop) * 96.3f - 96.3f : sis.Value(prop);
    // A transition is made only for a real change over time; if none can be added, the value is
    // set at once below.
    if (target != current && timeMs != 0) {
        SxTransitionParams params;
        params.user = &sis;
        params.targetID = static_cast<int32_t>(prop);
        params.startValue = current;
        params.targetValue = target;
        params.durationMs = timeMs;
        params.shape = curve;
        params.dB = dB;
        if (CSxTransition* transition =
                SxTransitionMgr().AddTransitionToList(params, true, CSxTransitionMgr::kFadeList)) {
            sis.SetTransition(prop, transition);
            return;
        }
    }
    sis.TransUpdateValue(static_cast<int32_t>(prop), target, true);
}

void CSxNodeObjectValues::SetProp(CSxSIS& sis, uint32_t prop, float own, SxValueMeaning meaning, float value,
                                  SxCurveInterpolation curve, uint32_t timeMs) {
    // A running transition is retargeted rather than replaced; an independent value has the node's
    // own value subtracted and is then passed as a plain target.
    if (CSxTransition* running = sis.Transition(prop)) {
        const bool independent = meaning == SxValueMeaning_Independent;
        SxTransitionMgr().ChangeParameter(running, static_cast<int32_t>(prop), independent ? value - own : value,
                                          timeMs, curve, independent ? SxValueMeaning_Default : meaning);
        return;
    }
    // An offset adds to the current value; an independent value subtracts the node's own value, so
    // value 5 with own 2 targets 3.
    const float target = meaning == SxValueMeaning_Offset        ? value + sis.Value(prop)
                         : meaning == SxValueMeaning_Independent ? value - own
                                                                 : 0.0f;
    MoveValue(sis, prop, target, curve, timeMs);
}

void CSxNodeObjectValues::ResetProp(uint32_t prop, float own, SxCurveInterpolation curve, uint32_t timeMs) {
    // Per-object sets return to 0 at once; only the all-objects set uses the given curve and time.
    for (const auto& sis : m_objects)
        if (sis->Value(prop) != 0.0f) SetProp(*sis, prop, own, SxValueMeaning_Default, 0.0f, SxCurve_Linear, 0);
    if (m_allObjects && m_allObjects->Value(prop) != 0.0f)
        SetProp(*m_allObjects, prop, own, SxValueMeaning_Default, 0.0f, curve, timeMs);
}

void CSxNodeObjectValues::Mute(CSxSIS& sis, SxCurveInterpolation curve, uint32_t timeMs) {
    MoveValue(sis, SxProp_MuteRatio, -96.3f, curve, timeMs);
}

void CSxNodeObjectValues::Unmute(CSxRegisteredObj* gameObj, SxCurveInterpolation curve, uint32_t timeMs) {
    CSxSIS* sis = Find(gameObj);
    // Nothing to do when there is no set, or when it is fully unmuted with no transition running.
    if (!sis || (sis->Value(SxProp_MuteRatio) == 1.0f && !sis->Transition(SxProp_MuteRatio))) return;
    if (CSxTransition* running = sis->Transition(SxProp_MuteRatio))
        SxTransitionMgr().ChangeParameter(running, SxProp_MuteRatio, 0.0f, timeMs, curve, SxValueMeaning_Default);
    else
        MoveValue(*sis, SxProp_MuteRatio, 0.0f, curve, timeMs);
}

void CSxNodeObjectValues::UnmuteAll(SxCurveInterpolation curve, uint32_t timeMs) {
    Unmute(nullptr, curve, timeMs);
    // The all-objects set goes first, then each object whose ratio is not 1.
    for (const auto& sis : m_objects)
        if (sis->Value(SxProp_MuteRatio) != 1.0f) Unmute(sis->GameObj(), curve, timeMs);
}

void CSxNodeObjectValues::SetBypassBits(CSxSIS& sis, CSxRegisteredObj* gameObj, uint8_t bits, uint8_t mask) {
    sis.SetBypassBits(bits, mask);
    // For all objects, every object's own set takes the bits too.
    if (!gameObj)
        for (const auto& objectSIS : m_objects) objectSIS->SetBypassBits(bits, mask);
}

bool CSxNodeObjectValues::BypassBits(CSxRegisteredObj* gameObj, uint8_t& bits) const {
    // Falls back to the all-objects set when the object has no set of its own; the answer is false
    // only when neither exists.
    const CSxSIS* sis = gameObj ? Find(gameObj) : nullptr;
    if (!sis) sis = m_allObjects.get();
    if (!sis) return false;
    bits = sis->BypassBits();
    return true;
}

void CSxNodeObjectValues::AddSums(SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj,
                                  float& volumeFactor) const {
    // The all-objects set and then the object's own set both add, so volume -3 on all objects and
    // -2 on the object sum to -5; each set's mute ratio multiplies the factor.
    for (const CSxSIS* sis : {m_allObjects.get(), gameObj ? Find(gameObj) : nullptr}) {
        if (!sis) continue;
        if (mask & SxParamMask_Volume) sums.volume += sis->Value(SxProp_Volume);
        if (mask & SxParamMask_LFE) sums.lfe += sis->Value(SxProp_LFE);
        if (mask & SxParamMask_Pitch) sums.pitch += sis->Value(SxProp_Pitch);
        if (mask & SxParamMask_LPF) sums.lpf += sis->Value(SxProp_LPF);
        volumeFactor *= sis->Value(SxProp_MuteRatio);
    }
}

}  // namespace SX
