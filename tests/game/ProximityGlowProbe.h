#pragma once
// What tests read of a proximity glow: whether the player has come within its outer distance.
#include "game/components/ProximityGlow.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::ProximityGlow> {
    static bool WasApproached(const QV::ProximityGlow& glow) { return glow.approached_; }
};

namespace qvtest {
using ProximityGlowProbe = platform::TestProbe<QV::ProximityGlow>;
}  // namespace qvtest
