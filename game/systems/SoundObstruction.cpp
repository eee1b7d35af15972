#include "game/systems/SoundObstruction.h"

#include <algorithm>
#include <cmath>

#include "physics/PhysicsSystem.h"

namespace QV {

Obstruction ObstructionBetween(const SD::Vec3& listener, const SD::Vec3& source) {
    Gedankenexperiment::Physics_System* physics = Gedankenexperiment::Physics_System::Peek();
    if (!physics) return {};
    const float length = (source - listener).Length();
    // The clear parts of the way from each end; a sound inside the ground is heard through all
    // of it from where the way first meets it.
    const float fromListener = physics->ClearWay(listener, source, 0.0f);
    if (fromListener >= 1.0f) return {};
    const float fromSource = physics->ClearWay(source, listener, 0.0f);
    const float depth =
        length * (fromSource >= 1.0f ? 1.0f - fromListener : std::max(0.0f, 1.0f - fromListener - fromSource));
    if (depth < kGrazingDepth) return {};
    // In steps of a 64th, so that a view moving behind an island sends a new value now and then,
    // not every frame.
    return {1.0f, std::round(std::min(1.0f, depth / kOccludingDepth) * 64.0f) / 64.0f};
}

}  // namespace QV
