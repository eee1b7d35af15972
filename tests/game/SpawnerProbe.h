#pragma once
// What tests read of a spawner: the size of the zone it spawns in and the spline it names.
#include "core/SharedString.h"
#include "core/Vector.h"
#include "game/components/Spawner.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::Spawner> {
    static const SD::Vec3& SpawnZoneSize(const QV::Spawner& spawner) { return spawner.spawnZoneSize_; }
    static const SD::SharedString& SplineName(const QV::Spawner& spawner) { return spawner.splineName_; }
};

namespace qvtest {
using SpawnerProbe = platform::TestProbe<QV::Spawner>;
}  // namespace qvtest
