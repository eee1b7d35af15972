/*
 * Puts a component on the component manager's update list and takes it off again, calling the
 * matching hook after each change. The destructor takes a component off the list if it is still
 * linked.
 */
#include "engine/UpdateComponent.h"

#include "engine/ComponentManager.h"

namespace SD {

IUpdateComponent::~IUpdateComponent() {
    // There is no unlinking when no manager exists.
    if (listLink_.IsLinked()) {
        if (ComponentManager_* manager = ComponentManager_::GetInstance()) manager->UnregisterUpdateComponent(this);
    }
}

void IUpdateComponent::VRegister() {
    if (ComponentManager_* manager = ComponentManager_::GetInstance()) manager->RegisterUpdateComponent(this);
    VOnRegistered();
}

void IUpdateComponent::VUnregister() {
    if (ComponentManager_* manager = ComponentManager_::GetInstance()) manager->UnregisterUpdateComponent(this);
    VOnUnregistered();
}

// Gives the manager's registration array the slot stored in the component.
uint32_t& UpdateIndexOf(IUpdateComponent* const& component) { return component->updateIndex_; }

void IUpdateComponent::VOnDevPauseEnter() {}
void IUpdateComponent::VOnDevPauseExit() {}
void IUpdateComponent::VOnRegistered() {}
void IUpdateComponent::VOnUnregistered() {}

}  // namespace SD
