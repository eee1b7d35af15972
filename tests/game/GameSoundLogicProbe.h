#pragma once
// What tests read of the game's part of the sound system: the beat and sync entry the music's
// callback marked and the frame has not taken yet, and the object the music plays on.
#include "engine/GameObject.h"
#include "game/systems/GameSoundLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::GameSoundLogic> {
    static bool BeatPending(const QV::GameSoundLogic& logic) { return logic.beat_.load(); }
    static bool SyncEntryPending(const QV::GameSoundLogic& logic) { return logic.syncEntry_.load(); }
    static SD::GameObject* MusicObject(const QV::GameSoundLogic& logic) { return logic.music_; }
};

namespace qvtest {
using GameSoundLogicProbe = platform::TestProbe<QV::GameSoundLogic>;
}  // namespace qvtest
