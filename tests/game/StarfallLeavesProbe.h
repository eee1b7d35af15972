#pragma once
// What tests read of a starfall tree's leaves: where a leaf rests, about which it bobs.
#include "core/Vector.h"
#include "game/components/StarfallLeaves.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::StarfallLeaves> {
    static const SD::Vec3& Rest(const QV::StarfallLeaves& leaves, int i) { return leaves.rest_[i]; }
};

namespace qvtest {
using StarfallLeavesProbe = platform::TestProbe<QV::StarfallLeaves>;
}  // namespace qvtest
