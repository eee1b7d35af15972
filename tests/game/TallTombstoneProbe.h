#pragma once
// What tests read of a tall tombstone: the stage of its rising.
#include "game/components/TallTombstoneLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::TallTombstoneLogic> {
    static int Stage(const QV::TallTombstoneLogic& tomb) { return tomb.stage_; }
};

namespace qvtest {
using TallTombstoneProbe = platform::TestProbe<QV::TallTombstoneLogic>;
}  // namespace qvtest
