/*
 * Wakes a named group's members one at a time once a trigger fires. Initialization switches the
 * component off in play, pause and developer pause, hooks OnTriggerFired to the owner's trigger,
 * and looks up the action by name in a shared table. Once the trigger switches it back on, VUpdate
 * invokes that action each frame with the component and dt. The only action, SpawnWithDelay,
 * counts down delay_ and wakes one more member each time the countdown runs out.
 */
#include "game/components/GroupSpawner.h"

#include <exception>
#include <map>
#include <vector>

#include "core/Delegate.h"
#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/Group.h"
#include "engine/IStream.h"
#include "game/components/Trigger.h"

namespace QV {
namespace {

// The actions of every group spawner, by name.
std::map<std::string, std::shared_ptr<MFCore::BoundFunction>>& ActionTable() {
    static std::map<std::string, std::shared_ptr<MFCore::BoundFunction>> table;
    return table;
}

void FillActionTable() {
    // Filling the table again overwrites the same entry, so repeated reads leave one action.
    ActionTable()["SpawnWithDelay"] =
        std::make_shared<MFCore::MemberFunction_1Parameters<void, GroupSpawner, float>>(&GroupSpawner::SpawnWithDelay);
}

}  // namespace

void GroupSpawner::VSerialize(SD::IStream& stream, int version) {
    if (version == 1) stream.Serialize(delay_, "Delay Time", "Float");
    if (version == 0 || version == 1) {
        stream.Serialize(groupName_, "Group Name", "String");
        stream.Serialize(actionName_, "Action Name", "String");
    }
    if (stream.GetDirection() == SD::IStream::kRead) FillActionTable();
}

void GroupSpawner::VInitialize(bool) {
    for (uint32_t state : {SD::kPlayStatePlay, SD::kPlayStatePause, SD::kPlayStateDevPause}) SetActiveIn(state, false);
    SD::GameObject* owner = GetOwner();
    auto* trigger = owner ? static_cast<Trigger*>(owner->GetComponent(SD::CID_Trigger)) : nullptr;
    if (trigger)
        trigger->AddCallback(new MFCore::Delegate_0Parameters<void, GroupSpawner>(this, &GroupSpawner::OnTriggerFired),
                             lifetime_.Token());
    else
        SD_WARNING(Debug::kLogError, "Group spawner of object %s has no trigger; it never starts",
                   SD::OwnerName(*this).c_str());
    // An unknown or empty name leaves no action, so VUpdate does nothing.
    SetAction(actionName_);
    // The countdown starts full, so the first member wakes delay_ seconds after the trigger fires.
    countdown_ = delay_;
}

void GroupSpawner::SetAction(const char* name) { SetAction(SD::SharedString(name ? name : "")); }

void GroupSpawner::SetAction(const SD::SharedString& name) {
    if (ActionTable().empty()) FillActionTable();
    auto found = ActionTable().find(name.c_str());
    if (found == ActionTable().end()) {
        // Selecting the placeholder name again produces no warning.
        if (name != "Invalid Action")
            SD_WARNING(Debug::kLogError, "Group spawner of object %s: unknown action \"%s\"",
                       SD::OwnerName(*this).c_str(), name.c_str());
        actionName_ = "Invalid Action";
        action_.reset();
        return;
    }
    actionName_ = name;
    action_ = found->second;
}

void GroupSpawner::OnTriggerFired() {
    for (uint32_t state : {SD::kPlayStatePlay, SD::kPlayStatePause, SD::kPlayStateDevPause}) SetActiveIn(state, true);
    // Applies the flags just set to the current play state.
    ApplyPlayState(GetPlayState());
}

void GroupSpawner::VUpdate(float dt) {
    if (!action_) return;
    // The bound member function takes the component as its object and dt as its float argument.
    std::vector<MFCore::Any> args{MFCore::Any(this), MFCore::Any(dt)};
    try {
        action_->Invoke(args);
    } catch (const std::exception& error) {
        SD_WARNING(Debug::kLogError, "Group spawner of object %s: action failed: %s", SD::OwnerName(*this).c_str(),
                   error.what());
        // Dropping the action stops further calls, so a failure is logged once.
        action_.reset();
    }
}

void GroupSpawner::SpawnWithDelay(float dt) {
    SD::Group::Members& members = SD::Group::FindGroup(SD::SharedString(groupName_));
    // Once every member is awake, the countdown stops.
    if (woken_ >= members.Size()) return;
    countdown_ -= dt;
    if (countdown_ >= 0.0f) return;
    ++woken_;
    // With delay_ 1 and dt 0.25, the countdown goes 0.75, 0.5, 0.25, 0, -0.25. The member wakes on
    // the fifth frame, because a countdown of exactly 0 still waits.
    countdown_ = delay_;
    // Waking a member does not change the group: only play-state changes and removal do.
    unsigned index = 0;
    members.ForEach([this, &index](SD::Component* member) {
        // The first woken_ members in group order are woken on every call, so earlier members
        // receive Awake again.
        if (index++ < woken_ && member->GetOwner()) member->GetOwner()->Awake();
    });
}

void GroupSpawner::RegisterFunctions() {
    RTTI_GETTER(&GroupSpawner::GetGroupName);
    RTTI_SETTER(&GroupSpawner::SetGroupName);
    RTTI_GETTER(&GroupSpawner::GetAction);
    RTTI_SETTER(static_cast<void (GroupSpawner::*)(const char*)>(&GroupSpawner::SetAction));
}

}  // namespace QV
