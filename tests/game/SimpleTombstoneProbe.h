#pragma once
// What tests read of a simple tombstone: whether it was approached (and so sounded), the
// distances over which its glow rises and the sound it plays.
#include <string>

#include "ProximityGlowProbe.h"
#include "game/components/SimpleTombstoneLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::SimpleTombstoneLogic> {
    using Tomb = QV::SimpleTombstoneLogic;
    static bool SoundEmitted(const Tomb& tomb) { return qvtest::ProximityGlowProbe::WasApproached(tomb.glow_); }
    static float MinDistance(const Tomb& tomb) { return tomb.minDistance_; }
    static float MaxDistance(const Tomb& tomb) { return tomb.maxDistance_; }
    static const std::string& SoundToEmit(const Tomb& tomb) { return tomb.sound_; }
};

namespace qvtest {
using SimpleTombstoneProbe = platform::TestProbe<QV::SimpleTombstoneLogic>;
}  // namespace qvtest
