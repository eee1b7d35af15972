#pragma once
// What tests read of the proximity triggers: whether a hatchery is armed, a camera transition
// has fired and a fade of the display waits its turn.
#include "game/components/ProximityTriggers.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::HackProximitySpawn> {
    static bool IsArmed(const QV::HackProximitySpawn& spawn) { return spawn.armed_ == 1; }
};

template <>
struct platform::TestProbe<QV::CameraTransitionTrigger> {
    static bool IsFired(const QV::CameraTransitionTrigger& trigger) { return trigger.fired_; }
};

template <>
struct platform::TestProbe<QV::HudFadeTrigger> {
    static bool IsQueued(const QV::HudFadeTrigger& trigger) { return trigger.queued_; }
};

namespace qvtest {
using ProximitySpawnProbe = platform::TestProbe<QV::HackProximitySpawn>;
using CameraTransitionProbe = platform::TestProbe<QV::CameraTransitionTrigger>;
using HudFadeTriggerProbe = platform::TestProbe<QV::HudFadeTrigger>;
}  // namespace qvtest
