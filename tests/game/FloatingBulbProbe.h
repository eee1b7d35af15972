#pragma once
// What tests read of a floating bulb: its pitch, which its height follows, and its roll.
#include "game/components/FloatingBulbLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::FloatingBulbLogic> {
    static float Pitch(const QV::FloatingBulbLogic& bulb) { return bulb.pitch_; }
    static float Roll(const QV::FloatingBulbLogic& bulb) { return bulb.roll_; }
};

namespace qvtest {
using FloatingBulbProbe = platform::TestProbe<QV::FloatingBulbLogic>;
}  // namespace qvtest
