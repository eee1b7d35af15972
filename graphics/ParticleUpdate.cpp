// The per-frame particle updates on the worker pool.
#include "core/EngineCore.h"
#include "core/Random.h"
#include "core/WorkerPool.h"
#include "graphics/Graphics.h"
#include "graphics/ParallelForEach.h"
#include "graphics/photon/MainThreadQueue.h"

namespace Aperture {
namespace {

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

void Graphics_::UpdateParticleSystems(float dt) {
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
