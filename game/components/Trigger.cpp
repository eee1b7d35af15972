/*
 * Turns the first contact of the player into a run of the optional Lua function and then the
 * callbacks. VInitialize hooks the contact through the collider, guarded by lifetime_, and
 * subscribes once to TriggerReset messages. VSerialize rebuilds the data-named callbacks from
 * version 2 and 3 data. OnContact sets fired_ before running anything. fired_ is cleared again by
 * a TriggerReset naming the owner's handle, which ScheduleReset posts, or by SetFired.
 */
#include "game/components/Trigger.h"

#include <algorithm>
#include <cstdio>
#include <exception>

#include <lua.hpp>

#include "core/Delegate.h"
#include "core/Logger.h"
#include "core/MessageSystem.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/LuaState.h"
#include "engine/ObjectBindings.h"
#include "game/components/TriggerReset.h"
#include "physics/Collider.h"

namespace QV {
Trigger::~Trigger() {
    // The handler is removed only if it was registered, so that the message system holds no
    // pointer to a destroyed trigger.
    if (listening_) SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::TriggerReset, this);
}

void Trigger::VInitialize(bool) {
    // Initialising again re-arms the trigger.
    fired_ = false;
    SD::GameObject* owner = GetOwner();
    auto* collider =
        owner ? static_cast<Gedankenexperiment::Collider*>(owner->GetComponent(SD::CID_Collider)) : nullptr;
    if (collider) {
        collider->SetCallback(new MFCore::GuardedFunction(
            new MFCore::Delegate_1Parameters<void, Trigger, Gedankenexperiment::Collider*>(this, &Trigger::OnContact),
            lifetime_.Token()));
    } else {
        SD_WARNING(Debug::kLogError, "Trigger of object %s has no collider; it never fires",
                   SD::OwnerName(*this).c_str());
    }
    // listening_ keeps a repeated VInitialize from registering the reset handler twice.
    if (!listening_) {
        SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::TriggerReset, this, &Trigger::OnReset);
        listening_ = true;
    }
}

void Trigger::VSerialize(SD::IStream& stream, int version) {
    // Update streams carry no trigger data.
    if (stream.IsUpdate()) return;
    const bool reading = stream.GetDirection() == SD::IStream::kRead;
    // Only version 3 data holds the Lua function name; with version 2 data, luaFunction_ keeps
    // whatever it held.
    if (version == 3) stream.Serialize(luaFunction_, "Lua Trigger Function", "String");
    if (version != 2 && version != 3) return;
    if (!reading) {
        unsigned count = static_cast<unsigned>(actionNames_.size());
        stream.Serialize(count, "Num Actions", "Integer");
        for (std::string& name : actionNames_) stream.Serialize(name, nullptr, "String");
        return;
    }
    // A count beyond what a trigger holds gives it no actions: a file's reading stream refuses it
    // and tells it, and a stream that does not judge numbers meets the same end here.
    int count = 0;
    SD::SerializeWithin(stream, count, "Num Actions", "Integer",
                        SD::NumberRange::Between(0, kMaxActions, SD::OutOfRange::kRefuse));
    // This is the fallback for streams that do not enforce the range: a count of 70 becomes 0.
    if (count < 0 || count > kMaxActions) count = 0;
    actionNames_.assign(static_cast<size_t>(count), std::string());
    for (std::string& name : actionNames_) stream.Serialize(name, "MyString", "String");
    // Reading again replaces the actions read before; the callbacks of other components stay.
    std::vector<Callback> kept;
    // Kept callbacks stay first, so after a reread the actions named in data run after the
    // callbacks other components added.
    for (Callback& callback : callbacks_)
        if (!callback.fromData) kept.push_back(std::move(callback));
    callbacks_ = std::move(kept);
    for (const std::string& name : actionNames_) {
        if (Action action = FindAction(name)) {
            callbacks_.push_back(
                Callback{std::make_shared<MFCore::StaticFunction_1Parameters<void, Trigger*>>(action), true});
        } else {
            SD_WARNING(Debug::kLogError, "Trigger of object %s: unknown action \"%s\" is skipped",
                       SD::OwnerName(*this).c_str(), name.c_str());
        }
    }
}

void Trigger::AddCallback(MFCore::BoundFunction* callback) {
    // The shared_ptr takes ownership; with no guard, this callback is never dropped by
    // DropExpiredCallbacks.
    if (callback) callbacks_.push_back(Callback{std::shared_ptr<MFCore::BoundFunction>(callback), false});
}

void Trigger::AddCallback(MFCore::BoundFunction* callback, std::weak_ptr<const void> lifetime) {
    if (!callback) return;
    // Dead entries are pruned before adding, so repeated registrations from short-lived owners do
    // not pile up.
    DropExpiredCallbacks();
    auto* guard = new MFCore::GuardedFunction(callback, std::move(lifetime));
    // The raw guard pointer lets DropExpiredCallbacks ask Expired(); the shared_ptr in the same
    // entry owns it.
    callbacks_.push_back(Callback{std::shared_ptr<MFCore::BoundFunction>(guard), false, guard});
}

void Trigger::DropExpiredCallbacks() {
    callbacks_.erase(std::remove_if(callbacks_.begin(), callbacks_.end(),
                                    [](const Callback& c) { return c.guard && c.guard->Expired(); }),
                     callbacks_.end());
}

bool Trigger::AddCallback(const std::string& actionName) {
    Action action = FindAction(actionName);
    if (!action) {
        SD_WARNING(Debug::kLogError, "Trigger of object %s: unknown action \"%s\"", SD::OwnerName(*this).c_str(),
                   actionName.c_str());
        return false;
    }
    callbacks_.push_back(Callback{std::make_shared<MFCore::StaticFunction_1Parameters<void, Trigger*>>(action), false});
    return true;
}

void Trigger::OnContact(Gedankenexperiment::Collider* other) {
    if (fired_ || !other) return;
    SD::GameObject* otherObject = other->GetOwner();
    // The object name must match "Player" exactly.
    if (!otherObject || otherObject->GetName() != "Player") return;
    // fired_ is set before Lua and the callbacks run, so a contact raised during them does not
    // fire again.
    fired_ = true;
    if (luaFunction_.Length() > 0) {
        if (SD::LuaState* lua = SD::GetLuaState()) {
            lua_State* L = lua->L;
            SD::PushRawGlobal(L, luaFunction_.c_str());
            SD::PushGameObject(L, GetOwner());
            // The call takes one argument and returns no results; a Lua error is reported and the
            // callbacks still run.
            if (lua_pcall(L, 1, 0, 0) != 0) SD::ReportLuaError(L, luaFunction_.c_str());
        }
    }
    RunCallbacks();
}

void Trigger::RunCallbacks() {
    DropExpiredCallbacks();
    // By index, on shared copies: a callback may add others or read the trigger again.
    for (size_t i = 0; i < callbacks_.size(); ++i) {
        // The size is re-read on each pass, so callbacks appended during this run are also invoked
        // in this run.
        std::shared_ptr<MFCore::BoundFunction> function = callbacks_[i].function;
        std::vector<MFCore::Any> args{MFCore::Any(this)};
        try {
            function->Invoke(args);
        } catch (const std::exception& error) {
            SD_WARNING(Debug::kLogError, "Trigger of object %s: callback %zu failed: %s", SD::OwnerName(*this).c_str(),
                       i, error.what());
        }
    }
}

void Trigger::OnReset(SD::IMessage* message) {
    auto* reset = static_cast<TriggerReset*>(message);
    // Every trigger receives every reset, so resets naming another object are ignored.
    if (GetOwner() && reset->object == GetOwner()->GetHandle()) fired_ = false;
}

void Trigger::ScheduleReset(Trigger* trigger, float delay) {
    if (!trigger || !trigger->GetOwner()) return;
    // The handle names the object without holding a pointer across the delay.
    SD::Message_System::GetInstance()->PostMessage(TriggerReset(trigger->GetOwner()->GetHandle()), delay);
}

}  // namespace QV
