#pragma once
// The gathering still to fly through, which the story lit: the place the player is to fly next.
#include <vector>

#include "core/Vector.h"
#include "engine/GameObjectHandle.h"

namespace QV {

// The trigger action that collects a gathering's fireflies and moves the story on.
constexpr const char* kGatheringAction = "AttachOrangeFirefliesToPlayer";

// Among `objects`, the gathering nearest `from` whose group is on, whose spawner releases its
// fireflies and whose trigger moves the story on: its position in `at`. False when none is lit.
bool FindLitGathering(const std::vector<SD::GameObjectHandle>& objects, const SD::Vec3& from, SD::Vec3* at);

}  // namespace QV
