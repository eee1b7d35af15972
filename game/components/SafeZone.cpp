/*
 * Turns its object's collider into a meeting point for fireflies. Any firefly whose collider
 * touches it is gathered into a group at the zone's position, blinks, and takes kArrivalRadius as
 * its arrival radius.
 */
#include "game/components/SafeZone.h"

#include "core/Delegate.h"
#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyManager.h"
#include "physics/Collider.h"

namespace QV {

void SafeZone::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    auto* collider =
        owner ? static_cast<Gedankenexperiment::Collider*>(owner->GetComponent(SD::CID_Collider)) : nullptr;
    if (!collider) {
        SD_WARNING(Debug::kLogError, "Safe zone of object %s has no collider; no firefly will find it",
                   SD::OwnerName(*this).c_str());
        return;
    }
    // The contact callback is set only when the owner has a collider, and it is guarded by
    // lifetime_'s token.
    collider->SetCallback(new MFCore::GuardedFunction(
        new MFCore::Delegate_1Parameters<void, SafeZone, Gedankenexperiment::Collider*>(this, &SafeZone::OnContact),
        lifetime_.Token()));
}

void SafeZone::OnContact(Gedankenexperiment::Collider* other) {
    SD::GameObject* object = other ? other->GetOwner() : nullptr;
    auto* firefly = object ? static_cast<Firefly*>(object->GetComponent(SD::CID_Firefly)) : nullptr;
    // Contacts from objects without a firefly component, or after the zone has lost its owner, do
    // nothing.
    if (!firefly || !GetOwner()) return;
    Firefly_Manager::GetInstance().CreateGroupFor(GetOwner()->GetTransform().GetPos(), firefly, SD::SharedString());
    firefly->DoAction(Firefly::ActionMode::kBlink, SD::SharedString("Blink"));
    firefly->SetArrivalRadius(kArrivalRadius);
}

}  // namespace QV
