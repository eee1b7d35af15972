#pragma once
// The game's collision categories (physics/CollisionFilter.h), set by the components that know
// their objects: the vehicle is of a category of its own, and a firefly's collider refuses it, so
// the vehicle flies through the fireflies while both still touch everything else.
#include <cstdint>

#include "engine/GameObject.h"
#include "physics/Collider.h"

namespace QV {

constexpr uint32_t kVehicleCategory = 1u << 1;

// An object without a collider (a blueprint that gives it none) has nothing to set.
inline void MakeVehicleCollider(SD::GameObject& object) {
    if (Gedankenexperiment::Collider* collider =
            SD::ComponentOf<Gedankenexperiment::Collider>(&object, SD::CID_Collider))
        collider->filter.category = kVehicleCategory;
}

inline void LetTheVehiclePass(SD::GameObject& object) {
    if (Gedankenexperiment::Collider* collider =
            SD::ComponentOf<Gedankenexperiment::Collider>(&object, SD::CID_Collider))
        collider->filter.mask &= ~kVehicleCategory;
}

}  // namespace QV
