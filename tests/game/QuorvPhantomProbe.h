#pragma once
// What tests read of a game sound emitter: whether it plays on the music's sync entry, and the
// sound object it plays the beat on.
#include "game/components/QuorvPhantom.h"
#include "platform/TestProbe.h"
#include "sound/system/GhostEngine.h"

template <>
struct platform::TestProbe<QV::QuorvPhantom> {
    static bool PlaysOnSyncEntry(const QV::QuorvPhantom& phantom) { return phantom.playOnSyncEntry_; }
    static const SD::SoundObjectHandle& BeatObject(const QV::QuorvPhantom& phantom) { return phantom.beatObject_; }
};

namespace qvtest {
using QuorvPhantomProbe = platform::TestProbe<QV::QuorvPhantom>;
}  // namespace qvtest
