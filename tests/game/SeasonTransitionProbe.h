#pragma once
// What tests read of a season transition: the shape of its volume.
#include "game/components/SeasonTransitionLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::SeasonTransitionLogic> {
    static int VolumeType(const QV::SeasonTransitionLogic& season) { return season.volumeType_; }
};

namespace qvtest {
using SeasonTransitionProbe = platform::TestProbe<QV::SeasonTransitionLogic>;
}  // namespace qvtest
