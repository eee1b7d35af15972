// The frame's particle updates on the worker pool: the same scene updated with no workers and
// with three gives the same particles, drawn from the same random numbers, and runs the work the
// updates deferred in the same order; every particle stays inside its effect's envelope,
// whichever thread updated it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "core/Random.h"
#include "core/WorkerPool.h"
#include "GraphicsTestSupport.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/Transformer.h"
#include "graphics/photon/CollectionSparkles.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsInspector.h"
#include "graphics/photon/FallingLeaves.h"
#include "graphics/photon/MainThreadQueue.h"
#include "graphics/photon/RainSystem.h"
#include "graphics/photon/SkyEffects.h"
#include "graphics/photon/SmallEffects.h"
#include "graphics/photon/WindDustMotes.h"
#include "platform/os/Clock.h"
#include "platform/os/Random.h"
#include "runtime/InterpolatorSystem.h"
#include "support/PlayStateDouble.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using namespace Aperture::Photon;
using Aperture::GraphicsInspector;

struct Box {
    SD::Vec3 low{1e30f, 1e30f, 1e30f};
    SD::Vec3 high{-1e30f, -1e30f, -1e30f};
    void Add(const SD::Vec3& p) {
        low = SD::Vec3(std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z));
        high = SD::Vec3(std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z));
    }
    bool Inside(const SD::Vec3& center, float reach) const {
        return low.x >= center.x - reach && low.y >= center.y - reach && low.z >= center.z - reach &&
               high.x <= center.x + reach && high.y <= center.y + reach && high.z <= center.z + reach;
    }
};

// Each update leaves a note of its number for the main thread, which takes the notes in the order
// the deferred work runs.
class NoteTaker : public ParticleSystem {
public:
    NoteTaker(int number, std::vector<int>& notes) : number_(number), notes_(notes) {}
    void Update(float) override {
        DeferToMainThread([this] { notes_.push_back(number_); });
    }

private:
    int number_;
    std::vector<int>& notes_;
};

struct Outcome {
    std::vector<uint32_t> counts;
    std::vector<Box> boxes;
    // Every point particle's position, colour and size, the systems in the order made.
    std::vector<float> points;
    std::vector<int> notes;
};

void Record(const ParticleSystem& system, std::vector<float>& points) {
    for (uint32_t k = 0; k < system.GetParticleCount(); ++k) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(system, k);
        points.insert(points.end(),
                      {p.position.x, p.position.y, p.position.z, p.color.x, p.color.y, p.color.z, p.color.w, p.size});
    }
}

// 16 systems of each of five effects that draw random numbers, their objects 100 units apart,
// and 16 that leave notes, updated for half a second.
Outcome RunScene(size_t workers) {
    SD::SetRandomState(SD::kRandomStartState);
    platform::crt_srand(1);
    // The effects read the engine clock and the core's frame time from the workers.
    std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
    SD::WorkerPool pool;
    if (workers > 0) pool.Start(static_cast<unsigned>(workers + 2));
    EXPECT_EQ(pool.Size(), workers);
    Aperture::Graphics_ graphics;
    GraphicsInspector(graphics).SetWorkerPool(&pool);
    constexpr int kEach = 16;
    std::vector<std::unique_ptr<SD::GameObject>> objects;
    std::vector<std::unique_ptr<ParticleTester>> testers;
    std::vector<std::unique_ptr<BubbleEffect>> bubbles;
    std::vector<std::unique_ptr<FallingLeaves>> leaves;
    std::vector<std::unique_ptr<RainSystem>> rains;
    std::vector<std::unique_ptr<TwinklingStars>> stars;
    std::vector<std::unique_ptr<NoteTaker>> noteTakers;
    Outcome out;
    auto object = [&](int i) {
        objects.push_back(std::make_unique<SD::GameObject>());
        objects.back()->GetTransform().SetPos(SD::Vec3(100.0f * static_cast<float>(i), 0.0f, 0.0f));
        return objects.back().get();
    };
    for (int i = 0; i < kEach; ++i) {
        testers.emplace_back(new ParticleTester());
        testers.back()->SetOwner(object(i));
        testers.back()->VRegister();
        bubbles.emplace_back(new BubbleEffect());
        bubbles.back()->SetOwner(object(i));
        bubbles.back()->VRegister();
        leaves.emplace_back(new FallingLeaves());
        leaves.back()->SetOwner(object(i));
        leaves.back()->VRegister();
        rains.emplace_back(new RainSystem());
        rains.back()->SetOwner(object(i));
        rains.back()->VRegister();
        rains.back()->SetActive(true);
        stars.emplace_back(new TwinklingStars());
        stars.back()->SetOwner(object(i));
        stars.back()->VRegister();
        noteTakers.emplace_back(new NoteTaker(i, out.notes));
        noteTakers.back()->VRegister();
    }
    for (int frame = 0; frame < 30; ++frame) graphics.UpdateParticleSystems(1.0f / 60.0f);

    auto record = [&out](uint32_t count, auto position) {
        out.counts.push_back(count);
        Box box;
        for (uint32_t i = 0; i < count; ++i) box.Add(position(i));
        out.boxes.push_back(box);
    };
    for (int i = 0; i < kEach; ++i) {
        const SD::Vec3 at(100.0f * static_cast<float>(i), 0.0f, 0.0f);
        record(testers[i]->GetParticleCount(),
               [&](uint32_t k) { return gfxtest::ParticleSystemProbe::GetParticle(*testers[i], k).position; });
        EXPECT_TRUE(out.boxes.back().Inside(at, 3.0f)) << "sparks fly 1 unit a second for at most 3 s";
        record(bubbles[i]->GetParticleCount(),
               [&](uint32_t k) { return gfxtest::ParticleSystemProbe::GetParticle(*bubbles[i], k).position; });
        EXPECT_TRUE(out.boxes.back().Inside(at, 20.0f + 20.0f * 0.5f)) << "20 out, 20 a second";
        record(leaves[i]->GetParticleCount(), [&](uint32_t k) { return leaves[i]->GetBody(k).position; });
        EXPECT_TRUE(out.boxes.back().Inside(at, 1000.0f));
        record(rains[i]->GetParticleCount(), [&](uint32_t k) { return rains[i]->GetBody(k).position; });
        EXPECT_GE(out.boxes.back().low.y, -1350.0f * 0.5f - 1.0f);
        EXPECT_LE(out.boxes.back().high.y, 1.0f);
        for (const ParticleSystem* system :
             {static_cast<ParticleSystem*>(testers[i].get()), static_cast<ParticleSystem*>(bubbles[i].get()),
              static_cast<ParticleSystem*>(stars[i].get())})
            Record(*system, out.points);
    }
    for (auto& n : noteTakers) n->VUnregister();
    for (auto& s : stars) s->VUnregister();
    for (auto& r : rains) r->VUnregister();
    for (auto& l : leaves) l->VUnregister();
    for (auto& b : bubbles) b->VUnregister();
    for (auto& t : testers) t->VUnregister();
    return out;
}

TEST(ParticleUpdate, NoWorkersAndThreeWorkersGiveTheSameCountsAndBounds) {
    const Outcome serial = RunScene(0);
    const Outcome parallel = RunScene(3);
    EXPECT_EQ(serial.counts, parallel.counts);
    EXPECT_EQ(serial.counts[1], 60u) << "bubbles: 2 a frame for 30 frames";
    SD::InterpolatorSystem::DestroyInstance();
}

// Each system draws the same numbers whichever thread updates it and whatever the others draw,
// and the work the updates defer runs in the order of the list, however the threads interleave:
// a frame does the same on a machine of two cores as on one of eight.
TEST(ParticleUpdate, NoWorkersAndThreeWorkersDrawTheSameNumbersAndDeferInTheSameOrder) {
    const Outcome serial = RunScene(0);
    const Outcome parallel = RunScene(3);
    ASSERT_FALSE(serial.points.empty());
    EXPECT_TRUE(serial.points == parallel.points) << "the particles differ";
    std::vector<int> inListOrder;
    for (int frame = 0; frame < 30; ++frame)
        for (int i = 0; i < 16; ++i) inListOrder.push_back(i);
    EXPECT_EQ(serial.notes, inListOrder);
    EXPECT_EQ(parallel.notes, inListOrder);
    SD::InterpolatorSystem::DestroyInstance();
}

// A frame of the graphics system updates the active systems, leaves the others alone, and
// runs what the updates left for the main thread before it ends.
TEST(ParticleUpdate, AFrameUpdatesActiveSystemsAndRunsTheirDeferredWork) {
    SD::ComponentManager_ components;
    SD::Transformer_ transformer;
    SD::Factory_ factory(16);
    {
        gfxtest::GraphicsFixture f;
        SD::GameObject* jar = factory.NewGameObject();
        jar->NameObject("Jar");
        std::unique_ptr<FireflyCollectionSparkles> burst(new FireflyCollectionSparkles());
        burst->SetOwner(jar);
        burst->SetEnabled(true);
        burst->VRegister();
        std::unique_ptr<ParticleTester> asleep(new ParticleTester());
        asleep->VRegister();
        asleep->SetActiveFlag(false);
        const SD::Vec3 still = gfxtest::ParticleSystemProbe::GetParticle(*asleep, 0).position;
        f.graphics->Update(0.5f);
        EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*asleep, 0).position.x, still.x);
        EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*asleep, 0).age, 0.0f)
            << "inactive systems are not updated";
        EXPECT_EQ(SD::Factory_::GetGameObjectByName("Jar"), jar);
        for (int frame = 0; frame < 6; ++frame) f.graphics->Update(0.5f);
        EXPECT_EQ(SD::Factory_::GetGameObjectByName("Jar"), nullptr) << "the burst is over: its tree went";
        burst->VUnregister();
        asleep->VUnregister();
    }
    factory.Shutdown();
}

// Every particle of an effect as it is drawn: its place, its colour and its size.
std::vector<float> Looks(const ParticleSystem& system) {
    std::vector<float> looks;
    Record(system, looks);
    return looks;
}
std::vector<float> Looks(const QuadParticleSystem& system) {
    std::vector<float> looks;
    for (uint32_t k = 0; k < system.GetParticleCount(); ++k) {
        const SD::Vec3& at = system.GetBody(k).position;
        const SD::Vec4& colour = gfxtest::QuadParticleSystemProbe::GetAppearance(system, k).color;
        looks.insert(looks.end(), {at.x, at.y, at.z, colour.x, colour.y, colour.z, colour.w});
    }
    return looks;
}

// A frame of the graphics system in each play state: the effects move by the frame's time while
// the game plays, stand as they are in a frame that gives no time and all the while the game is
// paused behind its menu (from the frame it pauses in, which still takes time), whatever clock
// each reads besides, and move by the core's frame time while the level editor holds the world.
// Each effect comes to the frame after seconds of the engine clock that no update has seen, as a
// pause leaves them: the rain's drops and the gate's motes past their fades, the shooting star in
// its streak.
TEST(ParticleUpdate, EffectsMoveByTheFramesTimeNoneWhilePausedAndTheCoresInTheEditor) {
    struct Case {
        const char* name;
        uint32_t playState;
        float frameTime;
        bool moves;
    };
    const Case cases[] = {
        {"playing", SD::kPlayStatePlay, 1.0f / 60.0f, true},
        {"a frame of no time", SD::kPlayStatePlay, 0.0f, false},
        {"paused", SD::kPlayStatePause, 0.0f, false},
        {"the frame the game pauses in", SD::kPlayStatePause, 1.0f / 60.0f, false},
        {"the level editor on", SD::kPlayStateDevPause, 0.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SD::SetRandomState(SD::kRandomStartState);
        uint32_t playState = SD::kPlayStatePlay;
        qvtest::PlayStateDouble query(playState);
        platform::ManualClock clock;
        platform::ScopedClock scoped(clock);
        std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
        SD::WorkerPool pool;
        Aperture::Graphics_ graphics;
        GraphicsInspector(graphics).SetWorkerPool(&pool);
        SD::GameObject owner;
        std::unique_ptr<RainSystem> rain(new RainSystem());
        std::unique_ptr<GateDust> dust(new GateDust());
        std::unique_ptr<ShootingStar> star(new ShootingStar());
        std::unique_ptr<BubbleEffect> bubbles(new BubbleEffect());
        std::unique_ptr<ParticleTester> sparks(new ParticleTester());
        rain->SetOwner(&owner);
        rain->VRegister();
        rain->SetActive(true);
        dust->SetWind(SD::Vec3(1.0f, 0.0f, 0.0f), SD::Vec3(0.0f, 5.0f, 0.0f));
        const std::vector<ParticleSystem*> points = {dust.get(), star.get(), bubbles.get(), sparks.get()};
        for (ParticleSystem* system : points) {
            system->SetOwner(&owner);
            system->VRegister();
        }
        for (int frame = 0; frame < 30; ++frame) graphics.UpdateParticleSystems(1.0f / 60.0f);
        for (int frame = 0; star->GetPhase() != ShootingStar::kStreak && frame < 2000; ++frame) star->Update(0.05f);
        ASSERT_EQ(star->GetPhase(), ShootingStar::kStreak);
        star->Update(0.05f);
        clock.Advance(6.0);
        SD::InterpolatorSystem::GetInstance().Update(0.0f);

        const std::vector<std::vector<float>> before = {Looks(*rain), Looks(*dust), Looks(*star), Looks(*bubbles),
                                                        Looks(*sparks)};
        // As the game-state manager sets them: the core paused in both pauses.
        playState = c.playState;
        core->SetPaused(c.playState != SD::kPlayStatePlay);
        graphics.UpdateParticleSystems(c.frameTime);
        const std::vector<std::vector<float>> after = {Looks(*rain), Looks(*dust), Looks(*star), Looks(*bubbles),
                                                       Looks(*sparks)};
        const char* const names[] = {"the rain", "the gate's dust", "the shooting star", "the bubbles", "the sparks"};
        for (size_t e = 0; e < before.size(); ++e) EXPECT_EQ(before[e] != after[e], c.moves) << names[e];

        for (ParticleSystem* system : points) system->VUnregister();
        rain->VUnregister();
    }
    SD::InterpolatorSystem::DestroyInstance();
}

}  // namespace
