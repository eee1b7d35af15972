#pragma once
// What tests read of a spawned object's logic: the actions still queued.
#include <cstddef>

#include "game/components/SpawnLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::SpawnLogic> {
    static size_t QueuedCount(const QV::SpawnLogic& spawn) { return spawn.queue_.Size(); }
};

namespace qvtest {
using SpawnLogicProbe = platform::TestProbe<QV::SpawnLogic>;
}  // namespace qvtest
