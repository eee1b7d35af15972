#pragma once
// What tests read of the tweak bars' system: how many bars it keeps.
#include <cstddef>

#include "game/editor/TweakableSystem.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::TweakableSystem> {
    static size_t BarCount(const QV::TweakableSystem& system) { return system.records_.size(); }
};

namespace qvtest {
using TweakableSystemProbe = platform::TestProbe<QV::TweakableSystem>;
}  // namespace qvtest
