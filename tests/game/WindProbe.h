#pragma once
// What tests read of the winds: a wind's power and whether a curve drives it, a wind sphere's
// streams, and a wind trigger's gust and whether it is alive.
#include "engine/GameObjectHandle.h"
#include "game/components/WindLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::Wind> {
    static float Power(const QV::Wind& wind) { return wind.power_; }
    static bool IsCurveDriven(const QV::Wind& wind) { return wind.curveMode_; }
};

template <>
struct platform::TestProbe<QV::WindLogic> {
    static const SD::GameObjectHandle& Stream(const QV::WindLogic& wind, int i) { return wind.streams_[i]; }
};

template <>
struct platform::TestProbe<QV::WindTrigger> {
    static bool IsGusting(const QV::WindTrigger& trigger) { return trigger.windAlive_; }
    static SD::GameObject* Gust(const QV::WindTrigger& trigger) { return trigger.windObject_.get(); }
};

namespace qvtest {
using WindProbe = platform::TestProbe<QV::Wind>;
using WindLogicProbe = platform::TestProbe<QV::WindLogic>;
using WindTriggerProbe = platform::TestProbe<QV::WindTrigger>;
}  // namespace qvtest
