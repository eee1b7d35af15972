#pragma once
// What tests read of the tombstones: a short one's progress and whether the main one is active.
#include "game/components/Tombstones.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::ShortTombstone> {
    static float Progress(const QV::ShortTombstone& tomb) { return tomb.progress_; }
};

template <>
struct platform::TestProbe<QV::MainTombstone> {
    static bool IsActivated(const QV::MainTombstone& tomb) { return tomb.activated_; }
};

namespace qvtest {
using ShortTombstoneProbe = platform::TestProbe<QV::ShortTombstone>;
using MainTombstoneProbe = platform::TestProbe<QV::MainTombstone>;
}  // namespace qvtest
