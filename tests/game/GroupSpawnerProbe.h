#pragma once
// What tests read of a group spawner: how many of its group it has woken.
#include "game/components/GroupSpawner.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::GroupSpawner> {
    static unsigned WokenCount(const QV::GroupSpawner& spawner) { return spawner.woken_; }
};

namespace qvtest {
using GroupSpawnerProbe = platform::TestProbe<QV::GroupSpawner>;
}  // namespace qvtest
