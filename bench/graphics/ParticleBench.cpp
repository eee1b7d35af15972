// The frame's particle updates of 200 systems of 1,024 particles on pools of 0, 1, 3 and 7
// workers, the copy of 100,000 particles into point instance records, and one frame of each
// world effect's full system on one thread beside the plain drift.
#include <benchmark/benchmark.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "core/WorkerPool.h"
#include "engine/GameObject.h"
#include "graphics/GameObjectNames.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsInspector.h"
#include "core/EngineCore.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "graphics/photon/FireflyEffects.h"
#include "graphics/photon/MistEffects.h"
#include "graphics/photon/ParticleSystem.h"
#include "graphics/photon/PlayerTrail.h"
#include "graphics/photon/SkyEffects.h"
#include "graphics/photon/Snow.h"
#include "graphics/photon/WindDustMotes.h"
#include "runtime/InterpolatorSystem.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using Aperture::GraphicsInspector;
using Aperture::Photon::kMaxParticles;
using Aperture::Photon::Particle;
using Aperture::Photon::ParticleSystem;
using Aperture::Photon::ParticleVertexRecord;

// A full pool of particles moving, ageing and fading: the common shape of an effect's update.
class Drift : public ParticleSystem {
public:
    // Every one of the kMaxParticles slots is filled and the count is set to the maximum. Lifetime
    // grows by 0.01 per index, from 5 upward, so particles wrap at staggered times.
    Drift() {
        particleCount = kMaxParticles;
        for (uint32_t i = 0; i < kMaxParticles; ++i) {
            Particle& p = particles[i];
            p.velocity = SD::Vec3(0.001f * static_cast<float>(i), 1.0f, -0.5f);
            p.lifetime = 5.0f + 0.01f * static_cast<float>(i);
            p.color = SD::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
            p.size = 2.5f;
        }
    }
    // Age wraps to 0 past lifetime, but position and velocity never reset, so particles keep
    // falling. Alpha is 1 - age / lifetime and size is 2 plus alpha. At age 2.5 of lifetime 5,
    // alpha is 0.5 and size is 2.5.
    void Update(float dt) override {
        for (uint32_t i = 0; i < particleCount; ++i) {
            Particle& p = particles[i];
            p.age += dt;
            if (p.age > p.lifetime) p.age = 0.0f;
            p.position += p.velocity * dt;
            p.velocity.y -= 9.8f * dt;
            p.color.w = 1.0f - p.age / p.lifetime;
            p.size = 2.0f + p.color.w;
        }
    }
};

void BM_UpdateParticleSystems(benchmark::State& state) {
    // The argument is the worker count. With 0 the pool is never started. Otherwise it is started
    // with workers + 2 threads, for example 9 for the 7 argument.
    const auto workers = static_cast<size_t>(state.range(0));
    SD::WorkerPool pool;
    if (workers > 0) pool.Start(static_cast<unsigned>(workers + 2));
    Aperture::Graphics_ graphics;
    // The pool is handed over before any update so that UpdateParticleSystems can use it.
    GraphicsInspector(graphics).SetWorkerPool(&pool);
    std::vector<std::unique_ptr<Drift>> systems;
    for (int i = 0; i < 200; ++i) {
        systems.emplace_back(new Drift());
        // Systems are registered before timing and unregistered after it, while the vector still
        // owns them.
        systems.back()->VRegister();
    }
    for (auto _ : state) graphics.UpdateParticleSystems(1.0f / 60.0f);
    // Each iteration counts 200 full systems: 200 * kMaxParticles particles.
    state.SetItemsProcessed(state.iterations() * 200 * kMaxParticles);
    for (auto& s : systems) s->VUnregister();
}
// Real time is used because the work runs on worker threads, whose CPU time the main thread's
// clock would not see.
BENCHMARK(BM_UpdateParticleSystems)->Arg(0)->Arg(1)->Arg(3)->Arg(7)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_WriteVertices100k(benchmark::State& state) {
    // 98 full systems and one of 352 particles: 100,000 particles.
    std::vector<std::unique_ptr<Drift>> systems;
    for (int i = 0; i < 98; ++i) {
        systems.emplace_back(new Drift());
        systems.back()->SetActiveFlag(true);
    }
    systems.emplace_back(new Drift());
    systems.back()->SetActiveFlag(true);
    gfxtest::ParticleSystemProbe::SetParticleCount(*systems.back(), 100000 - 98 * kMaxParticles);
    // The output holds one full system's worth of records. Every system writes from its start, so
    // each call overwrites the previous one.
    std::vector<ParticleVertexRecord> out(kMaxParticles);
    for (auto _ : state) {
        uint32_t written = 0;
        for (auto& s : systems) written += s->WriteVertices(out.data(), kMaxParticles);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(written);
    }
    state.SetItemsProcessed(state.iterations() * 100000);
}
BENCHMARK(BM_WriteVertices100k)->Unit(benchmark::kMicrosecond);

// One effect on an object that the focus object watches, started and then updated frame by frame as
// a worker runs it.
template <class Effect>
void BM_EffectUpdate(benchmark::State& state) {
    // The core is declared first, so it is destroyed last, after the factory and the effect.
    std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
    SD::Factory_ factory(16);
    SD::GameObject* owner = factory.NewGameObject();
    owner->GetTransform().SetScale(SD::Vec3(100.0f, 100.0f, 100.0f));
    SD::GameObject* player = factory.NewGameObject();
    // The object named Vehicle, 20 units along x, is the object the effects watch.
    Aperture::NameGameObjects({"Vehicle", "", ""});
    player->NameObject("Vehicle");
    player->GetTransform().SetPos(SD::Vec3(20.0f, 0.0f, 0.0f));
    {
        // The inner scope destroys the effect before Factory::Shutdown takes down the owner it
        // points to.
        auto effect = std::make_unique<Effect>();
        effect->SetOwner(owner);
        // Only Snow is given a target. if constexpr keeps SetTarget from being required of the
        // other types.
        if constexpr (std::is_same_v<Effect, Aperture::Photon::Snow>) effect->SetTarget(player->GetHandle());
        effect->SetActiveFlag(true);
        effect->Start();
        float x = 0.0f;
        for (auto _ : state) {
            // The owner moves 0.5 along x each frame, so after 120 frames it stands at x = 60.
            owner->GetTransform().SetPos(SD::Vec3(x += 0.5f, 0.0f, 0.0f));
            effect->Update(1.0f / 60.0f);
            // Reading particle 0 keeps the update's writes from being dropped.
            benchmark::DoNotOptimize(gfxtest::ParticleSystemProbe::GetParticle(*effect, 0));
        }
        // This uses the particle count after the last frame, since an effect's count may differ
        // from a full pool.
        state.SetItemsProcessed(state.iterations() * effect->GetParticleCount());
    }
    factory.Shutdown();
    // The interpolator singleton is destroyed after the factory, so the next effect's run starts
    // without it.
    SD::InterpolatorSystem::DestroyInstance();
}
// Drift runs through the same path as the plain reference for the world effects.
BENCHMARK_TEMPLATE(BM_EffectUpdate, Drift)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::GateDust)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::FireflyBlink)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::FireflyTrail)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::Fog)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::WaterfallMist)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::WaterfallEffect)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::TwinklingStars)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::ShootingStar)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::Snow)->Unit(benchmark::kMicrosecond);
BENCHMARK_TEMPLATE(BM_EffectUpdate, Aperture::Photon::PlayerTrail)->Unit(benchmark::kMicrosecond);

}  // namespace
