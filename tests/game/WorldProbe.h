#pragma once
// What tests read of the world's state: the lists of this visit (yellow fireflies, swaying
// scenery, the spawners of the summer's release), the intro slides' phase, whether the release
// runs and how many narrations wait.
#include <cstddef>
#include <vector>

#include "engine/GameObjectHandle.h"
#include "game/states/World.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::World> {
    using Handles = std::vector<SD::GameObjectHandle>;
    static const Handles& YellowFireflies(const QV::World& w) { return w.yellowFireflies_; }
    static const Handles& SwayingScenery(const QV::World& w) { return w.swayingScenery_; }
    static const Handles& ReleaseSpawners(const QV::World& w) { return w.release_; }
    static int SlidePhase(const QV::World& w) { return w.slidePhase_; }
    static bool IsReleaseActive(const QV::World& w) { return w.releaseActive_; }
    static size_t NarrationCount(const QV::World& w) { return w.narrationCount_; }
};

namespace qvtest {
using WorldProbe = platform::TestProbe<QV::World>;
}  // namespace qvtest
