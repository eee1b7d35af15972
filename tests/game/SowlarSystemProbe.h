#pragma once
// What tests do to the season cycle that the game never does: end its instance, and with it the
// world's season that it alone writes, so that the next test starts from the first season.
#include "core/Season.h"
#include "game/systems/SowlarSystem.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::SowlarSystem_> {
    // The next GetInstance makes a new one.
    static void Reset() {
        QV::SowlarSystem_::Instance().reset();
        SD::WorldSeason::Get().Reset();
    }
};

namespace qvtest {
using SowlarSystemProbe = platform::TestProbe<QV::SowlarSystem_>;
}  // namespace qvtest
