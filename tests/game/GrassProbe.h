#pragma once
// What tests read of a grass billboard and set on it: the frames counted towards its next turn.
#include "game/components/GrassLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::NaiveGrassBillboardLogic> {
    using Grass = QV::NaiveGrassBillboardLogic;
    static unsigned Counter(const Grass& grass) { return grass.counter_; }
    static void SetCounter(Grass& grass, unsigned counter) { grass.counter_ = counter; }
};

namespace qvtest {
using GrassBillboardProbe = platform::TestProbe<QV::NaiveGrassBillboardLogic>;
}  // namespace qvtest
