#pragma once
// What tests do to the game's audio logic that the game never does: end its instance, so that
// the next test starts from a fresh season, volume and queues; and what they read of it: the
// wind level and how much waits in its queues.
#include "game/world/AudioLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::AudioLogic_> {
    // The next GetInstance makes a new one.
    static void Reset() { QV::AudioLogic_::Instance().reset(); }
    static float WindLevel(const QV::AudioLogic_& audio) { return audio.windLevel_; }
    static size_t SyncQueueSize(const QV::AudioLogic_& audio) { return audio.syncQueue_.size(); }
    static size_t BeatQueueSize(const QV::AudioLogic_& audio) { return audio.beatQueue_.size(); }
    static size_t BeatEventCount(const QV::AudioLogic_& audio) { return audio.beatEvents_.size(); }
};

namespace qvtest {
using AudioLogicProbe = platform::TestProbe<QV::AudioLogic_>;
}  // namespace qvtest
