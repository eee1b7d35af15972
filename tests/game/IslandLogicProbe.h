#pragma once
// What tests read of the islands' logic and set on it: the distances over which an island's
// glow rises, the time left before a crystal's next sound, and a split mountain's direction and
// whether it moves.
#include "core/Vector.h"
#include "game/components/IslandLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::FloatingIslandGlowLogic> {
    static float MinDistance(const QV::FloatingIslandGlowLogic& glow) { return glow.minDistance_; }
    static float MaxDistance(const QV::FloatingIslandGlowLogic& glow) { return glow.maxDistance_; }
};

template <>
struct platform::TestProbe<QV::CrystalLogic> {
    static float Countdown(const QV::CrystalLogic& crystal) { return crystal.countdown_; }
};

template <>
struct platform::TestProbe<QV::MountainSplitLogic> {
    static const SD::Vec3& SplitDirection(const QV::MountainSplitLogic& split) { return split.direction_; }
    static void SetMoving(QV::MountainSplitLogic& split, bool moving) { split.moving_ = moving; }
};

namespace qvtest {
using IslandGlowProbe = platform::TestProbe<QV::FloatingIslandGlowLogic>;
using CrystalProbe = platform::TestProbe<QV::CrystalLogic>;
using MountainSplitProbe = platform::TestProbe<QV::MountainSplitLogic>;
}  // namespace qvtest
