#pragma once
// What tests read of a floating bulb: its pitch, which its height follows.
#include "game/components/FloatingBulbLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::FloatingBulbLogic> {
    static float Pitch(const QV::FloatingBulbLogic& bulb) { return bulb.pitch_; }
};

namespace qvtest {
using FloatingBulbProbe = platform::TestProbe<QV::FloatingBulbLogic>;
}  // namespace qvtest
