#pragma once
// What the vehicle flies over, for the sound of it: the sea, or land (grass, snow in winter),
// found straight under it within reach. The sea bed's top is the water's surface, so ground met
// there, or a few units above it where an island's base reaches out under its shore, is the
// sea; nothing within reach leaves the surface unknown (high in the air).
#include <optional>

#include "core/Vector.h"

namespace QV {

enum class Surface { kSea, kGrass, kSnow };

// How far under the vehicle the ground is looked for.
constexpr float kSurfaceReach = 400.0f;

std::optional<Surface> SurfaceBelow(const SD::Vec3& at);

// The name of its switch in the sound's switch group "Surface".
const char* SurfaceSwitch(Surface surface);

}  // namespace QV
