// The per-frame particle updates on the worker pool.
#include "core/EngineCore.h"
#include "core/Random.h"
#include "core/WorkerPool.h"
#include "engine/PlayStateQuery.h"
#include "graphics/Graphics.h"
#include "graphics/ParallelForEach.h"
#include "graphics/photon/MainThreadQueue.h"

namespace Aperture {
namespace {

// The time the effects move by in a frame: the frame's own, none while the game is paused (the
// world stands still behind its menu, whatever clock an effect reads), and the core's frame time
// while the level editor holds the world, so that a designer sees an effect play where it is
// placed as it will in the game.
float EffectsTime(float dt) {
    if (SD::WorldStandsStill()) return 0.0f;
    const SD::Core* core = SD::Core::GetInstance();
    if (SD::GetCurrentPlayState() == SD::kPlayStateDevPause && core) return static_cast<float>(core->GetFrameTime());
    return dt;
}

using Position = SceneLists::ParticleList::Iterator;

// Each system's update draws from its own sequence and defers its work under its own place, so
// a frame does the same whether the pool has no workers or many and however they interleave.
void AdvanceRun(Position start, Position end, void* argument) {
    const float dt = *static_cast<const float*>(argument);
    for (Position p = start; p != end; ++p) {
        CulledParticles& system = **p;
        SD::ScopedRandomSequences random(system.updateRandom);
        Photon::DeferralPlace place(system.updatePlace);
        system.AdvanceParticles(dt);
    }
}

// Main thread, before the updates: the places in list order (from 1, after the work deferred
// outside the updates), and a sequence for each system that has none yet.
void PrepareUpdates(SceneLists::ParticleList& list, uint64_t& place) {
    for (CulledParticles* system : list) {
        system->updatePlace = ++place;
        if (!system->updateRandom.IsSplit()) system->updateRandom = SD::SplitRandomSequences();
    }
}

}  // namespace

void Graphics_::UpdateParticleSystems(float frameTime) {
    // A frame that gives the effects no time leaves every one of them as it is.
    float dt = EffectsTime(frameTime);
    if (!(dt > 0.0f)) {
        Photon::RunDeferredWork();
        return;
    }
    SD::WorkerPool& pool = workerPool ? *workerPool : SD::WorkerPool::GetInstance();
    uint64_t place = 0;
    PrepareUpdates(sceneLists.PointParticles(), place);
    PrepareUpdates(sceneLists.QuadParticles(), place);
    // Reading the engine clock moves it; the updates read one frozen time instead.
    struct ClockHold {
        SD::Core* core = SD::Core::GetInstance();
        ClockHold() {
            if (core) core->HoldClock(true);
        }
        ~ClockHold() {
            if (core) core->HoldClock(false);
        }
    } hold;
    ParallelForEach<Position>(sceneLists.PointParticles().Size(), pool, sceneLists.PointParticles().begin(),
                              sceneLists.PointParticles().end(), &dt, &AdvanceRun);
    ParallelForEach<Position>(sceneLists.QuadParticles().Size(), pool, sceneLists.QuadParticles().begin(),
                              sceneLists.QuadParticles().end(), &dt, &AdvanceRun);
    Photon::RunDeferredWork();
}

}  // namespace Aperture
