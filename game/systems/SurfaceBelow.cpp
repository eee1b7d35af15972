#include "game/systems/SurfaceBelow.h"

#include <algorithm>

#include "core/Season.h"
#include "engine/GameObject.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"
#include "physics/StaticProbe.h"

namespace QV {
namespace {

constexpr const char* kSeaBed = "World/SeaBed";
// How far above the water's surface ground still counts as the sea.
constexpr float kShoreRise = 5.0f;

}  // namespace

std::optional<Surface> SurfaceBelow(const SD::Vec3& at) {
    Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek();
    if (!physics) return std::nullopt;
    const SD::Vec3 below(at.x, at.y - kSurfaceReach, at.z);
    // The first part of the way down that meets the sea bed, and the first that meets other ground.
    float sea = 1.0f, land = 1.0f;
    for (Gedankenexperiment::Collider* collider : physics->SolidStaticsNear(at, below, 0.0f)) {
        const float part = Gedankenexperiment::ClearPart(*collider, at, below, 0.0f);
        const SD::GameObject* owner = collider->GetOwner();
        float& nearest = owner && owner->GetBlueprintName() == kSeaBed ? sea : land;
        nearest = std::min(nearest, part);
    }
    if (sea >= 1.0f && land >= 1.0f) return std::nullopt;
    // The islands' bases lie at the water's surface round their shores: ground no higher than
    // that over the sea bed is the sea.
    if (land >= 1.0f || (sea < 1.0f && (sea - land) * kSurfaceReach <= kShoreRise)) return Surface::kSea;
    return SD::WorldSeason::Get().GetSeason() == SD::Season::kWinter ? Surface::kSnow : Surface::kGrass;
}

const char* SurfaceSwitch(Surface surface) {
    switch (surface) {
        case Surface::kSea:
            return "Sea";
        case Surface::kGrass:
            return "Grass";
        case Surface::kSnow:
            return "Snow";
    }
    return "Sea";
}

}  // namespace QV
