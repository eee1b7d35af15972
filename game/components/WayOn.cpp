/*
 * Finds the nearest gathering that is still lit, meaning its group is on, its spawner is spawning
 * and its trigger names the story action.
 */
#include "game/components/WayOn.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/components/Spawner.h"
#include "game/components/Trigger.h"
#include "game/world/WorldLogic.h"

namespace QV {

bool FindLitGathering(const std::vector<SD::GameObjectHandle>& objects, const SD::Vec3& from, SD::Vec3* at) {
    bool found = false;
    float nearest = 0.0f;
    for (const SD::GameObjectHandle& handle : objects) {
        SD::GameObject* object = handle.get();
        if (!object || GroupInactive(object)) continue;
        const auto* spawner = static_cast<const Spawner*>(object->GetComponent(SD::CID_Spawner));
        const auto* trigger = static_cast<const Trigger*>(object->GetComponent(SD::CID_Trigger));
        if (!spawner || !spawner->GetSpawn_state() || !trigger || !trigger->NamesAction(kGatheringAction)) continue;
        const SD::Vec3 place = object->GetTransform().GetPos();
        // Comparing squared lengths gives the same order as distances, without a square root.
        const float distance = (place - from).LengthSq();
        // Only a strictly nearer object replaces the current best, so of two at equal distance the
        // earlier one in objects wins.
        if (found && distance >= nearest) continue;
        found = true;
        nearest = distance;
        *at = place;
    }
    return found;
}

}  // namespace QV
