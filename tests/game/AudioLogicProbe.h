#pragma once
// What tests do to the game's audio logic that the game never does: end its instance, so that
// the next test starts from a fresh season, volume and queues.
#include "game/systems/AudioLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::AudioLogic_> {
    // The next GetInstance makes a new one.
    static void Reset() { QV::AudioLogic_::Instance().reset(); }
};

namespace qvtest {
using AudioLogicProbe = platform::TestProbe<QV::AudioLogic_>;
}  // namespace qvtest
