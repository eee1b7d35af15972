/*
 * Keeps state groups (current state, default and per-pair transition times, and the chunks through
 * which nodes use a group), state listeners, trigger subscribers and per-group records of prepared
 * game syncs. The calls that build groups and times take the global audio lock. SetStateInternal,
 * chunk changes, listeners and triggers take no lock, and the preparation records have their own
 * lock. A state change first tells the listeners, then asks the installed hook, then picks a time.
 * For each chunk slot it then retargets a running transition, starts a new one, or writes the
 * value at once.
 */
#include "sound/engine/states/CSxStateMgr.h"

#include <algorithm>

#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/states/SxStateGroupChunk.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"

namespace SX {

// One hook is shared by every state manager; SetStateInternal asks it only when the change skips
// neither its transition nor its notification.
platform::Seam<ISxStateHook> CSxStateMgr::s_stateHook{"SX::ISxStateHook"};

namespace {
// Volume and LFE level move in dB; pitch and low-pass in their own units.
constexpr bool kSlotIsDb[SxStateGroupChunk::kSlots] = {true, true, false, false};
}  // namespace

SXRESULT CSxStateMgr::Init() { return SX_Success; }

void CSxStateMgr::Term() {
    // Every group goes, used or not; the chunks are only dropped from the lists, since they belong
    // to their nodes.
    RemoveStateGroups(false);
    m_listeners.clear();
    m_triggers.clear();
    platform::Lock guard(m_prepareLock);
    m_stateRecords.clear();
    m_switchRecords.clear();
}

CSxStateMgr::Group* CSxStateMgr::FindGroup(uint32_t groupID) {
    for (Group& group : m_groups)
        if (group.id == groupID) return &group;
    return nullptr;
}

const CSxStateMgr::Group* CSxStateMgr::FindGroup(uint32_t groupID) const {
    for (const Group& group : m_groups)
        if (group.id == groupID) return &group;
    return nullptr;
}

SXRESULT CSxStateMgr::AddStateGroup(uint32_t groupID) {
    // Banks load on their own thread while audio frames read the groups.
    platform::Lock guard(g_csMain);
    // A group already present keeps its times and chunks, and the call still succeeds.
    if (FindGroup(groupID)) return SX_Success;
    Group group;
    group.id = groupID;
    m_groups.push_back(std::move(group));
    return SX_Success;
}

SXRESULT CSxStateMgr::SetStateGroupDefaultTime(uint32_t groupID, uint32_t ms) {
    platform::Lock guard(g_csMain);
    Group* group = FindGroup(groupID);
    if (!group) return SX_UnknownStateGroup;
    group->defaultTimeMs = ms;
    return SX_Success;
}

// Each (from, to) pair holds at most one time: setting the same pair again replaces its time.
void CSxStateMgr::SetTransition(Group& group, uint32_t fromState, uint32_t toState, uint32_t ms) {
    for (Transition& t : group.transitions) {
        if (t.fromState == fromState && t.toState == toState) {
            t.ms = ms;
            return;
        }
    }
    group.transitions.push_back(Transition{fromState, toState, ms});
}

SXRESULT CSxStateMgr::AddStateTransition(uint32_t groupID, uint32_t fromState, uint32_t toState, uint32_t ms,
                                         bool bothWays) {
    platform::Lock guard(g_csMain);
    Group* group = FindGroup(groupID);
    if (!group) return SX_UnknownStateGroup;
    SetTransition(*group, fromState, toState, ms);
    if (bothWays) SetTransition(*group, toState, fromState, ms);
    return SX_Success;
}

SXRESULT CSxStateMgr::RemoveStateTransition(uint32_t groupID, uint32_t fromState, uint32_t toState) {
    platform::Lock guard(g_csMain);
    Group* group = FindGroup(groupID);
    if (!group) return SX_UnknownStateGroup;
    auto& list = group->transitions;
    // Removes only this direction; a reverse pair added through bothWays stays.
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const Transition& t) { return t.fromState == fromState && t.toState == toState; }),
               list.end());
    return SX_Success;
}

void CSxStateMgr::RemoveStateGroups(bool onlyUnused) {
    // With onlyUnused false every group is removed; with true only groups that no chunk uses.
    m_groups.erase(std::remove_if(m_groups.begin(), m_groups.end(),
                                  [&](const Group& g) { return !onlyUnused || g.chunks.empty(); }),
                   m_groups.end());
}

bool CSxStateMgr::IsStateGroupRegistered(uint32_t groupID) const { return FindGroup(groupID) != nullptr; }

uint32_t CSxStateMgr::GetState(uint32_t groupID) const {
    const Group* group = FindGroup(groupID);
    return group ? group->currentState : 0;
}

SXRESULT CSxStateMgr::AddStateGroupChunk(uint32_t groupID, SxStateGroupChunk* chunk) {
    Group* group = FindGroup(groupID);
    if (!group) return SX_UnknownStateGroup;
    // Inserted at the front, so chunks are visited latest first; no duplicate check is made.
    group->chunks.insert(group->chunks.begin(), chunk);
    return SX_Success;
}

void CSxStateMgr::RemoveStateGroupChunk(uint32_t groupID, SxStateGroupChunk* chunk) {
    if (Group* group = FindGroup(groupID)) {
        auto& chunks = group->chunks;
        chunks.erase(std::remove(chunks.begin(), chunks.end(), chunk), chunks.end());
    }
}

void CSxStateMgr::SetStateInternal(uint32_t groupID, uint32_t stateID, bool skipTransition, bool skipNotification) {
    Group* group = FindGroup(groupID);
    if (!group) return;
    if (!skipNotification) {
        // Listeners hear only a real change, and they hear it before the hook can take it over.
        if (stateID != group->currentState) {
            for (size_t i = 0; i < m_listeners.size(); ++i)
                if (m_listeners[i].groupID == groupID) m_listeners[i].listener->OnStateChanged(stateID);
        }
        if (!skipTransition) {
            ISxStateHook* hook = s_stateHook.Installed();
            // A change the hook takes over stops here: no chunk is touched and currentState keeps
            // its old value.
            if (hook && hook->TakeOverStateChange(groupID, stateID)) return;
        }
        // Looked up again because listener and hook calls may add or remove groups, which can move
        // the vector's elements; a group removed in the meantime ends the change.
        group = FindGroup(groupID);
        if (!group) return;
    }

    uint32_t timeMs = 0;
    if (!skipTransition) {
        // A matching from-to entry wins over the default. With a default of 500 and a 1-to-2 entry
        // of 100, going from 1 to 2 takes 100 ms and going from 3 to 2 takes 500 ms.
        timeMs = group->defaultTimeMs;
        for (const Transition& t : group->transitions) {
            if (t.fromState == group->currentState && t.toState == stateID) {
                timeMs = t.ms;
                break;
            }
        }
    }

    for (SxStateGroupChunk* chunk : group->chunks) {
        chunk->stateID = stateID;
        float targets[SxStateGroupChunk::kSlots] = {};
        // A node with no values for this state gets 0 in every slot.
        if (!chunk->node->GetStateValues(groupID, stateID, targets)) std::fill(targets, targets + 4, 0.0f);
        bool refresh = false;
        for (uint32_t slot = 0; slot < SxStateGroupChunk::kSlots; ++slot) {
            const float target = targets[slot];
            // A slot with a running transition is handed the new target and time, even when the
            // target equals the stored value; the slot value is not written here.
            if (chunk->transitions[slot]) {
                SxTransitionMgr().ChangeParameter(chunk->transitions[slot], int32_t(slot), target, timeMs,
                                                  SxCurve_Linear, SxValueMeaning_Independent);
                continue;
            }
            if (target == chunk->values[slot]) continue;
            CSxTransition* transition = nullptr;
            if (timeMs > 0) {
                SxTransitionParams params;
                params.user = chunk;
                params.targetID = int32_t(slot);
                params.startValue = chunk->values[slot];
                params.targetValue = target;
                params.durationMs = timeMs;
                params.shape = SxCurve_Linear;
                params.dB = kSlotIsDb[slot];
                // The transition starts from the slot's current value, with the chunk as user and
                // the slot as target ID, so TransUpdateValue writes that slot.
                transition = SxTransitionMgr().AddTransitionToList(params, true, CSxTransitionMgr::kStateList);
            }
            // With no transition (time 0, or none returned) the slot jumps to its target, and the
            // node refreshes once after all slots.
            if (transition) {
                chunk->transitions[slot] = transition;
                chunk->node->OnStateTransitionStarted();
            } else {
                chunk->values[slot] = target;
                refresh = true;
            }
        }
        if (refresh) chunk->node->RefreshStateParameters();
    }
    // Written last, so the time lookup above still used the previous state.
    group->currentState = stateID;
}

SXRESULT CSxStateMgr::RegisterStateListener(ISxStateListener* listener, uint32_t groupID) {
    if (!listener) return SX_InvalidParameter;
    m_listeners.push_back(Listener{listener, groupID});
    return SX_Success;
}

void CSxStateMgr::UnregisterStateListener(ISxStateListener* listener) {
    m_listeners.erase(std::remove_if(m_listeners.begin(), m_listeners.end(),
                                     [&](const Listener& l) { return l.listener == listener; }),
                      m_listeners.end());
}

SXRESULT CSxStateMgr::RegisterTrigger(ISxTriggerAware* subscriber, CSxRegisteredObj* gameObj) {
    if (!subscriber) return SX_InvalidParameter;
    // Every registered subscriber gets trigger ID 0, which matches any trigger.
    m_triggers.push_back(TriggerSubscriber{subscriber, 0, gameObj});
    return SX_Success;
}

void CSxStateMgr::UnregisterTrigger(ISxTriggerAware* subscriber) {
    m_triggers.erase(std::remove_if(m_triggers.begin(), m_triggers.end(),
                                    [&](const TriggerSubscriber& t) { return t.subscriber == subscriber; }),
                     m_triggers.end());
}

void CSxStateMgr::Trigger(uint32_t triggerID, CSxRegisteredObj* gameObj) {
    for (size_t i = 0; i < m_triggers.size(); ++i) {
        // Copied so no reference into m_triggers is held while a callback that registers or
        // unregisters may reallocate it.
        const TriggerSubscriber t = m_triggers[i];
        if (t.triggerID != 0 && t.triggerID != triggerID) continue;
        // A global trigger (null) passes for every subscriber; a trigger for an object reaches
        // only subscribers registered with that same object.
        if (gameObj && t.gameObj != gameObj) continue;
        t.subscriber->Trigger(triggerID);
    }
}

CSxStateMgr::PreparationRecord* CSxStateMgr::FindRecord(uint32_t groupID, SxGroupType type) {
    for (PreparationRecord& record : Records(type))
        if (record.groupID == groupID) return &record;
    return nullptr;
}

SXRESULT CSxStateMgr::PrepareGameSync(SxGroupType type, uint32_t groupID, uint32_t gameSyncID, bool prepare) {
    platform::Lock guard(m_prepareLock);
    PreparationRecord* record = FindRecord(groupID, type);
    if (!record) {
        // Unpreparing in a group that has no record succeeds and does nothing.
        if (!prepare) return SX_Success;
        auto& records = Records(type);
        records.insert(records.begin(), PreparationRecord{groupID, {}, {}});
        record = &records.front();
    }
    auto& prepared = record->prepared;
    auto it = std::find(prepared.begin(), prepared.end(), gameSyncID);
    // Preparing an ID that is already prepared, or unpreparing one that is not, changes nothing
    // and tells no subscriber.
    if ((it != prepared.end()) == prepare) return SX_Success;
    if (prepare) {
        prepared.push_back(gameSyncID);
    } else {
        *it = prepared.back();
        prepared.pop_back();
    }
    // Copied so changes to the subscriber list during the calls do not disturb the loop.
    const std::vector<ISxPreparationAware*> subscribers = record->subscribers;
    for (size_t i = 0; i < subscribers.size(); ++i) {
        const SXRESULT result = subscribers[i]->ModifyActiveState(gameSyncID, prepare);
        // Unprepare failures are ignored. On a prepare failure, with subscribers A, B, C and B
        // failing, A is told false, C is never called, the ID leaves prepared and B's error is
        // returned.
        if (result == SX_Success || !prepare) continue;
        for (size_t j = 0; j < i; ++j) subscribers[j]->ModifyActiveState(gameSyncID, false);
        prepared.erase(std::find(prepared.begin(), prepared.end(), gameSyncID));
        return result;
    }
    return SX_Success;
}

std::vector<uint32_t> CSxStateMgr::GetPreparedContent(uint32_t groupID, SxGroupType type) {
    platform::Lock guard(m_prepareLock);
    PreparationRecord* record = FindRecord(groupID, type);
    // Returns a copy, empty when the group has no record.
    return record ? record->prepared : std::vector<uint32_t>();
}

SXRESULT CSxStateMgr::SubscribePrepare(ISxPreparationAware* aware, uint32_t groupID, SxGroupType type) {
    if (!aware) return SX_InvalidParameter;
    platform::Lock guard(m_prepareLock);
    PreparationRecord* record = FindRecord(groupID, type);
    if (!record) {
        auto& records = Records(type);
        // The record is made on first subscription; the new subscriber is not told of IDs that are
        // already prepared.
        records.insert(records.begin(), PreparationRecord{groupID, {}, {}});
        record = &records.front();
    }
    record->subscribers.push_back(aware);
    return SX_Success;
}

void CSxStateMgr::UnsubscribePrepare(ISxPreparationAware* aware, uint32_t groupID, SxGroupType type) {
    platform::Lock guard(m_prepareLock);
    if (PreparationRecord* record = FindRecord(groupID, type)) {
        auto& subs = record->subscribers;
        // Removes every entry of aware; the record stays even when it is left empty.
        subs.erase(std::remove(subs.begin(), subs.end(), aware), subs.end());
    }
}

}  // namespace SX
