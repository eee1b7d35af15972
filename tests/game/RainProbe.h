#pragma once
// What tests read of the rain: whether its particles are on and the time left to its next turn.
#include "game/components/RainLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::RainLogic> {
    static bool ParticlesOn(const QV::RainLogic& rain) { return rain.particlesOn_; }
    static float Countdown(const QV::RainLogic& rain) { return rain.countdown_; }
};

namespace qvtest {
using RainProbe = platform::TestProbe<QV::RainLogic>;
}  // namespace qvtest
