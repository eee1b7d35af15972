#pragma once
// What tests read of the moon's logic: the moon it turns, the turn made and the turn aimed at.
#include "engine/GameObject.h"
#include "game/components/MoonLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::MoonLogic> {
    static SD::GameObject* Moon(const QV::MoonLogic& moon) { return moon.moon_.get(); }
    static float CurrentTurn(const QV::MoonLogic& moon) { return moon.currentTurn_; }
    static float TargetTurn(const QV::MoonLogic& moon) { return moon.targetTurn_; }
};

namespace qvtest {
using MoonProbe = platform::TestProbe<QV::MoonLogic>;
}  // namespace qvtest
