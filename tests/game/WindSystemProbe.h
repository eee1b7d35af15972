#pragma once
// What tests do to the wind system that the game never does: end its instance, so that the next
// test starts with no field and no area.
#include "game/systems/WindSystem.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::WindSystem_> {
    // The next GetInstance makes a new one.
    static void Reset() { QV::WindSystem_::Instance().reset(); }
};

namespace qvtest {
using WindSystemProbe = platform::TestProbe<QV::WindSystem_>;
}  // namespace qvtest
