#pragma once
// What tests read of the dust: the alpha each mote fades towards.
#include <cstdint>

#include "game/components/DustSystem.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::DustSystem> {
    static float TargetAlpha(const QV::DustSystem& dust, uint32_t i) { return dust.targetAlpha[i].w; }
};

namespace qvtest {
using DustSystemProbe = platform::TestProbe<QV::DustSystem>;
}  // namespace qvtest
