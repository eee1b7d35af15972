/*
 * Stores game-parameter values per game object, with a null object standing for the global value,
 * and pushes every change to subscribers and switch mappings. A read uses the object's own entry,
 * else the global entry, else the parameter's default. SetValue writes at once through ApplyValue
 * or starts a ramp in the transition manager, whose steps return through TransitionStep to
 * ApplyValue, so each applied value goes through Push. Push turns values into subscriber values
 * through each subscription's curves and sets mapped switches. UnregisterGameObject must run when
 * an object goes, removing its values, ramps, switches and subscriptions.
 */
#include "sound/engine/rtpc/CSxRTPCMgr.h"

#include <algorithm>

#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"

namespace SX {

namespace {
// The target ID given to every ramp this manager creates or retargets.
constexpr int32_t kRTPCTargetID = 0x10000000;

bool BusTakesWhileInactive(uint32_t propertyID) {
    // Bus properties 0, 1 and 24 to 28 are delivered even while the bus is inactive; other bus
    // properties are not.
    return propertyID == 0 || propertyID == 1 || (propertyID >= 24 && propertyID <= 28);
}
}  // namespace

// A ramp of one game parameter for one game object (or the global value).
class CSxRTPCMgr::CSxRTPCTransition final : public ITransitionable {
public:
    CSxRTPCTransition(CSxRTPCMgr* mgr, uint32_t paramID, CSxRegisteredObj* gameObj)
        : mgr(mgr), paramID(paramID), gameObj(gameObj) {}
    // Each ramp step goes to the manager; done marks the last one.
    void TransUpdateValue(int32_t, float value, bool done) override { mgr->TransitionStep(this, value, done); }

    CSxRTPCMgr* mgr;
    uint32_t paramID;
    CSxRegisteredObj* gameObj;
    CSxTransition* transition = nullptr;
    bool removeEntry = false;  // a reset: the value leaves once the ramp ends
};

SXRESULT CSxRTPCMgr::Init() { return SX_Success; }

void CSxRTPCMgr::Term() {
    // Each ramp still running is detached from its transition and freed before the maps are
    // cleared.
    for (auto& entry : m_params) {
        for (CSxRTPCTransition* t : entry.second.transitions) {
            // Once the transition manager is gone, so are its transitions.
            t->transition->RemoveTransitionUser(t);
            delete t;
        }
    }
    m_params.clear();
    m_subscriptions.clear();
    m_switches.clear();
    m_switchSubscribers.clear();
    m_switchMappings.clear();
}

CSxRTPCMgr::ParamRecord* CSxRTPCMgr::FindRecord(uint32_t paramID) {
    auto it = m_params.find(paramID);
    return it == m_params.end() ? nullptr : &it->second;
}

const CSxRTPCMgr::ParamRecord* CSxRTPCMgr::FindRecord(uint32_t paramID) const {
    auto it = m_params.find(paramID);
    return it == m_params.end() ? nullptr : &it->second;
}

bool CSxRTPCMgr::HasOwnValue(const ParamRecord& record, CSxRegisteredObj* gameObj) {
    // Only an entry keyed by this exact pointer counts; a null object asks about the global entry.
    return record.values.count(gameObj) != 0;
}

float CSxRTPCMgr::ValueOf(const ParamRecord& record, CSxRegisteredObj* gameObj) {
    // Falls back from the object's entry to the global (null-key) entry, then to the default: with
    // default 0, global 50 and no entry for the object, the object reads 50.
    auto it = gameObj ? record.values.find(gameObj) : record.values.end();
    if (it == record.values.end()) it = record.values.find(nullptr);
    return it == record.values.end() ? record.defaultValue : it->second;
}

float CSxRTPCMgr::GetRTPCValue(uint32_t paramID, CSxRegisteredObj* gameObj) const {
    const ParamRecord* record = FindRecord(paramID);
    // An unknown parameter reads 0, not any default.
    return record ? ValueOf(*record, gameObj) : 0.0f;
}

float CSxRTPCMgr::GetGlobalRTPCValue(uint32_t paramID, bool* found) const {
    *found = false;
    const ParamRecord* record = FindRecord(paramID);
    if (!record) return 0.0f;
    auto it = record->values.find(nullptr);
    if (it == record->values.end()) return 0.0f;
    *found = true;
    return it->second;
}

float CSxRTPCMgr::ConvertedValue(const Subscription& sub, CSxRegisteredObj* gameObj) const {
    float sum = 0.0f;
    for (const Curve& curve : sub.curves)
        if (curve.table) sum += curve.table->Convert(GetRTPCValue(curve.paramID, gameObj));
    return sum;
}

SXRESULT CSxRTPCMgr::SetDefaultValue(uint32_t paramID, float value) {
    // Banks load on their own thread while audio frames read the values.
    platform::Lock guard(g_csMain);
    // operator[] creates the record when missing, so a default can be set before any value.
    m_params[paramID].defaultValue = value;
    return SX_Success;
}

SXRESULT CSxRTPCMgr::AddSwitchRTPC(uint32_t switchGroup, uint32_t paramID, const SxSwitchPoint* points,
                                   uint32_t count) {
    // A null points pointer is accepted only with a count of 0, which gives an empty mapping.
    if (count && !points) return SX_InvalidParameter;
    platform::Lock guard(g_csMain);
    SwitchMapping mapping{switchGroup, paramID, std::vector<SxSwitchPoint>(points, points + count)};
    for (SwitchMapping& existing : m_switchMappings) {
        if (existing.switchGroup != switchGroup) continue;
        // One mapping per switch group: a later call replaces that group's parameter and points.
        existing = std::move(mapping);
        return SX_Success;
    }
    m_switchMappings.push_back(std::move(mapping));
    return SX_Success;
}

SXRESULT CSxRTPCMgr::SetRTPCInternal(uint32_t paramID, float value, CSxRegisteredObj* gameObj,
                                     const SxRTPCTransitionParams& transition, SxValueMeaning meaning) {
    return SetValue(paramID, value, gameObj, transition, meaning, false);
}

SXRESULT CSxRTPCMgr::ResetRTPC(uint32_t paramID, CSxRegisteredObj* gameObj, const SxRTPCTransitionParams& transition) {
    ParamRecord* record = FindRecord(paramID);
    // With no own entry there is nothing to reset, so a repeated reset succeeds and does nothing.
    if (!record || !HasOwnValue(*record, gameObj)) return SX_Success;
    // An object resets toward the global value (or default); the global value resets to the
    // default.
    const float target = gameObj ? ValueOf(*record, nullptr) : record->defaultValue;
    return SetValue(paramID, target, gameObj, transition, SxValueMeaning_Independent, true);
}

CSxRTPCMgr::CSxRTPCTransition* CSxRTPCMgr::FindTransition(ParamRecord& record, CSxRegisteredObj* gameObj) {
    for (CSxRTPCTransition* t : record.transitions)
        if (t->gameObj == gameObj) return t;
    return nullptr;
}

void CSxRTPCMgr::StopTransition(ParamRecord& record, CSxRTPCTransition* transition) {
    // At termination the transition manager goes first, and its transitions with it; game
    // objects released after that still come here.
    transition->transition->RemoveTransitionUser(transition);
    record.transitions.erase(std::find(record.transitions.begin(), record.transitions.end(), transition));
    delete transition;
}

SXRESULT CSxRTPCMgr::SetValue(uint32_t paramID, float value, CSxRegisteredObj* gameObj,
                              const SxRTPCTransitionParams& transition, SxValueMeaning meaning, bool reset) {
    // operator[] creates a record for a parameter not seen before.
    ParamRecord& record = m_params[paramID];
    const float current = ValueOf(record, gameObj);
    // Offset adds to the current effective value: current 10 and value 5 give 15.
    if (meaning == SxValueMeaning_Offset) value += current;
    CSxRTPCTransition* running = FindTransition(record, gameObj);

    // A ramp is used only with a positive duration and a real change; any other call writes at
    // once.
    if (transition.durationMs > 0 && value != current) {
        if (running) {
            // A running ramp for the same object is retargeted rather than a second one started,
            // and takes the reset flag of the latest call.
            SxTransitionMgr().ChangeParameter(running->transition, kRTPCTargetID, value, transition.durationMs,
                                              transition.shape, SxValueMeaning_Independent);
            running->removeEntry = reset;
            return SX_Success;
        }
        auto ramp = std::make_unique<CSxRTPCTransition>(this, paramID, gameObj);
        ramp->removeEntry = reset;
        SxTransitionParams params;
        params.user = ramp.get();
        params.targetID = kRTPCTargetID;
        params.startValue = current;
        params.targetValue = value;
        params.durationMs = transition.durationMs;
        params.shape = transition.shape;
        // The ramp joins record.transitions only if the transition manager accepts it; if not,
        // unique_ptr frees it and the value is applied at once below.
        ramp->transition = SxTransitionMgr().AddTransitionToList(params, true, CSxTransitionMgr::kFadeList);
        if (ramp->transition) {
            record.transitions.push_back(ramp.release());
            return SX_Success;
        }
    } else {
        // A direct write cancels a running ramp so that its later steps cannot overwrite the new
        // value.
        if (running) StopTransition(record, running);
        if (value == current) {
            // A reset to the value already in effect only drops the own entry, and with no change
            // nothing is pushed.
            if (reset) record.values.erase(gameObj);
            return SX_Success;
        }
    }
    ApplyValue(paramID, value, gameObj, reset);
    return SX_Success;
}

void CSxRTPCMgr::TransitionStep(CSxRTPCTransition* transition, float value, bool done) {
    const uint32_t paramID = transition->paramID;
    CSxRegisteredObj* gameObj = transition->gameObj;
    // Read before the delete below frees the ramp.
    const bool removeEntry = done && transition->removeEntry;
    if (done) {
        // The transition manager frees the transition itself after this last step.
        ParamRecord& record = m_params[paramID];
        // The last step removes the ramp from the list, so FindTransition cannot find it once
        // freed.
        record.transitions.erase(std::find(record.transitions.begin(), record.transitions.end(), transition));
        delete transition;
    }
    // Every step writes and pushes; the last step of a reset then drops the own entry.
    ApplyValue(paramID, value, gameObj, removeEntry);
}

void CSxRTPCMgr::ApplyValue(uint32_t paramID, float value, CSxRegisteredObj* gameObj, bool removeEntry) {
    ParamRecord& record = m_params[paramID];
    // The value is stored before Push so that subscribers and switch mappings reading it see the
    // new value; a reset erases it only afterwards, so later reads fall back to the global value
    // or default.
    record.values[gameObj] = value;
    Push(paramID, gameObj);
    if (removeEntry) record.values.erase(gameObj);
}

void CSxRTPCMgr::Push(uint32_t paramID, CSxRegisteredObj* gameObj) {
    const bool globalChange = gameObj == nullptr;
    const ParamRecord& record = m_params[paramID];
    // Index loop: a subscriber may unsubscribe while it is told.
    for (size_t i = 0; i < m_subscriptions.size(); ++i) {
        const Subscription& sub = *m_subscriptions[i];
        const bool uses =
            std::any_of(sub.curves.begin(), sub.curves.end(), [&](const Curve& c) { return c.paramID == paramID; });
        if (!uses) continue;
        // A per-object change reaches subscriptions for all objects (null) and for that object. A
        // global change reaches each subscription with that subscription's own object, skipping
        // objects that hold their own value.
        CSxRegisteredObj* target = gameObj;
        if (globalChange) {
            // An object with its own value does not follow the global one.
            if (sub.gameObj && HasOwnValue(record, sub.gameObj)) continue;
            target = sub.gameObj;
        } else if (sub.gameObj && sub.gameObj != gameObj) {
            continue;
        }
        Deliver(sub, target, globalChange);
    }
    for (size_t i = 0; i < m_switchMappings.size(); ++i) {
        const SwitchMapping& mapping = m_switchMappings[i];
        if (mapping.paramID != paramID) continue;
        // The switch is chosen from the value just stored for the changed object, or the global
        // one for a global change.
        const uint32_t switchID = SxEvaluateSwitchCurve(mapping.points.data(), uint32_t(mapping.points.size()),
                                                        GetRTPCValue(paramID, gameObj));
        // Sets the switch for the same object; null sets the global switch.
        SetSwitchInternal(mapping.switchGroup, switchID, gameObj);
    }
}

void CSxRTPCMgr::Deliver(const Subscription& sub, CSxRegisteredObj* gameObj, bool globalChange) const {
    // Plug-in and PBI subscribers are always told, layers and nodes only while active, and buses
    // only of global changes.
    switch (sub.kind) {
        case SxRTPCSubscriber_PluginParam:
        case SxRTPCSubscriber_PBI:
            break;
        case SxRTPCSubscriber_Layer:
        case SxRTPCSubscriber_Node:
            if (!sub.reached.subscriber->IsActiveForRTPC()) return;
            break;
        case SxRTPCSubscriber_Bus:
            if (!globalChange) return;
            if (!sub.reached.subscriber->IsActiveForRTPC() && !BusTakesWhileInactive(sub.propertyID)) return;
            break;
    }
    // Change takers are told only which property changed; value takers get the summed converted
    // value.
    if (sub.reached.changeTaker) {
        sub.reached.changeTaker->RTPCChanged(sub.propertyID, gameObj);
        return;
    }
    // A plug-in's parameter IDs are 16-bit.
    const uint32_t property = sub.kind == SxRTPCSubscriber_PluginParam ? uint16_t(sub.propertyID) : sub.propertyID;
    sub.reached.valueTaker->SetRTPCValue(property, ConvertedValue(sub, gameObj), gameObj);
}

SXRESULT CSxRTPCMgr::SubscribeRTPC(ISxRTPCValueSubscriber* subscriber, uint32_t propertyID, CSxRegisteredObj* gameObj,
                                   SxRTPCSubscriberKind kind, uint32_t paramID, const SxCurvePoint* points,
                                   uint32_t count, uint32_t scaling) {
    // The subscriber goes in twice: once as the key used for lookup and removal, and once as the
    // kind of taker it is.
    return Subscribe(Reached{subscriber, subscriber, nullptr}, propertyID, gameObj, kind, paramID, points, count,
                     scaling);
}

SXRESULT CSxRTPCMgr::SubscribeRTPC(ISxRTPCChangeSubscriber* subscriber, uint32_t propertyID, CSxRegisteredObj* gameObj,
                                   SxRTPCSubscriberKind kind, uint32_t paramID, const SxCurvePoint* points,
                                   uint32_t count, uint32_t scaling) {
    return Subscribe(Reached{subscriber, nullptr, subscriber}, propertyID, gameObj, kind, paramID, points, count,
                     scaling);
}

SXRESULT CSxRTPCMgr::Subscribe(const Reached& reached, uint32_t propertyID, CSxRegisteredObj* gameObj,
                               SxRTPCSubscriberKind kind, uint32_t paramID, const SxCurvePoint* points, uint32_t count,
                               uint32_t scaling) {
    ISxRTPCSubscriber* subscriber = reached.subscriber;
    if (!subscriber) return SX_InvalidParameter;
    // A subscriber and property pair is kept once; its object and kind come from the call that
    // created it, and later calls do not change them.
    auto it = std::find_if(m_subscriptions.begin(), m_subscriptions.end(), [&](const auto& s) {
        return s->reached.subscriber == subscriber && s->propertyID == propertyID;
    });
    if (it == m_subscriptions.end()) {
        m_subscriptions.push_back(std::make_unique<Subscription>(Subscription{reached, propertyID, gameObj, kind, {}}));
        it = m_subscriptions.end() - 1;
    }
    Subscription& sub = **it;
    auto curve =
        std::find_if(sub.curves.begin(), sub.curves.end(), [&](const Curve& c) { return c.paramID == paramID; });
    SXRESULT result = SX_Success;
    // Points add or replace the curve for this parameter, and no points remove it; a table whose
    // Set fails changes nothing and its result is returned.
    if (count && points) {
        auto table = std::make_unique<CSxConversionTable>();
        result = table->Set(points, count, scaling);
        if (result == SX_Success) {
            if (curve != sub.curves.end())
                curve->table = std::move(table);
            else
                sub.curves.push_back(Curve{paramID, std::move(table)});
        }
    } else if (curve != sub.curves.end()) {
        sub.curves.erase(curve);
    }
    // A subscription left without curves is dropped, except a node's all-properties subscription,
    // which stays even when empty.
    if (sub.curves.empty() && !(kind == SxRTPCSubscriber_Node && propertyID == SxRTPCAllProperties)) {
        m_subscriptions.erase(it);
        return result;
    }
    // The new state is delivered at once, as a global change when the subscription covers all
    // objects.
    Deliver(sub, sub.gameObj, sub.gameObj == nullptr);
    return result;
}

SXRESULT CSxRTPCMgr::FollowRTPC(ISxRTPCChangeSubscriber* subscriber, uint32_t propertyID, SxRTPCSubscriberKind kind,
                                uint32_t paramID) {
    if (!subscriber) return SX_InvalidParameter;
    // Replaces any earlier subscription for the pair with a single curve with no table, and it is
    // not delivered at once.
    UnSubscribeRTPC(subscriber, propertyID);
    auto sub = std::make_unique<Subscription>(
        Subscription{Reached{subscriber, nullptr, subscriber}, propertyID, nullptr, kind, {}});
    sub->curves.push_back(Curve{paramID, nullptr});
    m_subscriptions.push_back(std::move(sub));
    return SX_Success;
}

void CSxRTPCMgr::UnSubscribeRTPC(ISxRTPCSubscriber* subscriber, uint32_t propertyID) {
    m_subscriptions.erase(std::remove_if(m_subscriptions.begin(), m_subscriptions.end(),
                                         [&](const auto& s) {
                                             return s->reached.subscriber == subscriber && s->propertyID == propertyID;
                                         }),
                          m_subscriptions.end());
}

void CSxRTPCMgr::UnSubscribeAll(ISxRTPCSubscriber* subscriber) {
    m_subscriptions.erase(std::remove_if(m_subscriptions.begin(), m_subscriptions.end(),
                                         [&](const auto& s) { return s->reached.subscriber == subscriber; }),
                          m_subscriptions.end());
}

void CSxRTPCMgr::UnSubscribeRTPCForObject(ISxRTPCSubscriber* subscriber, CSxRegisteredObj* gameObj) {
    m_subscriptions.erase(
        std::remove_if(m_subscriptions.begin(), m_subscriptions.end(),
                       [&](const auto& s) { return s->reached.subscriber == subscriber && s->gameObj == gameObj; }),
        m_subscriptions.end());
}

float CSxRTPCMgr::GetRTPCConvertedValueForSubscriber(ISxRTPCSubscriber* subscriber, uint32_t propertyID,
                                                     CSxRegisteredObj* gameObj) const {
    for (const auto& sub : m_subscriptions)
        if (sub->reached.subscriber == subscriber && sub->propertyID == propertyID)
            return ConvertedValue(*sub, gameObj);
    return 0.0f;
}

SXRESULT CSxRTPCMgr::SetSwitchInternal(uint32_t switchGroup, uint32_t switchID, CSxRegisteredObj* gameObj) {
    // Switches are stored per group and object, and null keys the global switch.
    m_switches[{switchGroup, gameObj}] = switchID;
    // Every subscriber of the group is told, with the object passed along.
    for (size_t i = 0; i < m_switchSubscribers.size(); ++i)
        if (m_switchSubscribers[i].second == switchGroup)
            m_switchSubscribers[i].first->OnSwitchChange(switchID, gameObj);
    return SX_Success;
}

uint32_t CSxRTPCMgr::GetSwitchValue(uint32_t switchGroup, CSxRegisteredObj* gameObj) const {
    auto it = m_switches.find({switchGroup, gameObj});
    // Falls back to the global switch, then to 0.
    if (it == m_switches.end()) it = m_switches.find({switchGroup, nullptr});
    return it == m_switches.end() ? 0 : it->second;
}

SXRESULT CSxRTPCMgr::RegisterSwitchSubscriber(ISxSwitchSubscriber* subscriber, uint32_t switchGroup) {
    if (!subscriber) return SX_InvalidParameter;
    // Duplicates are not checked: a subscriber registered twice for a group is told twice.
    m_switchSubscribers.emplace_back(subscriber, switchGroup);
    return SX_Success;
}

void CSxRTPCMgr::UnregisterSwitchSubscriber(ISxSwitchSubscriber* subscriber) {
    m_switchSubscribers.erase(std::remove_if(m_switchSubscribers.begin(), m_switchSubscribers.end(),
                                             [&](const auto& s) { return s.first == subscriber; }),
                              m_switchSubscribers.end());
}

void CSxRTPCMgr::UnregisterGameObject(CSxRegisteredObj* gameObj) {
    if (!gameObj) return;
    // Drops the object's subscriptions, switches, running ramps and own values, so no entry in
    // this manager keeps its pointer.
    m_subscriptions.erase(std::remove_if(m_subscriptions.begin(), m_subscriptions.end(),
                                         [&](const auto& s) { return s->gameObj == gameObj; }),
                          m_subscriptions.end());
    for (auto it = m_switches.begin(); it != m_switches.end();)
        it = it->first.second == gameObj ? m_switches.erase(it) : std::next(it);
    for (auto& entry : m_params) {
        ParamRecord& record = entry.second;
        if (CSxRTPCTransition* running = FindTransition(record, gameObj)) StopTransition(record, running);
        record.values.erase(gameObj);
    }
}

}  // namespace SX
