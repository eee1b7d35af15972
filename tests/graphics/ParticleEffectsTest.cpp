// Each effect's lifecycle seen from outside: what it spawns over a known time, when particles
// retire, and the records it writes for a known state.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "core/MessageSystem.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Transformer.h"
#include "ParticleTestSupport.h"
#include "graphics/photon/CollectionSparkles.h"
#include "graphics/photon/FallingLeaves.h"
#include "graphics/photon/FlowerPollen.h"
#include "graphics/photon/GrassDust.h"
#include "graphics/photon/MainThreadQueue.h"
#include "graphics/photon/ParticleSounds.h"
#include "graphics/photon/RainSystem.h"
#include "graphics/photon/SmallEffects.h"
#include "graphics/photon/WindStreamer.h"
#include "platform/os/Clock.h"
#include "runtime/InterpolatorSystem.h"
#include "runtime/SplineSystem.h"
#include "tests/graphics/GameObjectsNamed.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using namespace Aperture::Photon;
using particletest::FactoryWorld;
using particletest::Make;

// Only movement lays a point: a frame without it leaves every record at x 0, and moving 0.8 fills
// record 1 while record 0 keeps alpha 0. The expectations pair alpha 0.25 with more than 0.25 s
// left and alpha 0.1 with 0.1 s left.
TEST(VineTrail, LaysAPointOnlyWhenTheObjectHasMovedAndFadesItAtTheEnd) {
    SD::GameObject object;
    auto trail = Make<VineTrail>();
    trail->SetOwner(&object);
    trail->SetActiveFlag(true);
    trail->Start();
    // The trail holds its full pool of 512 records from Start, whether or not any point has been
    // laid.
    EXPECT_EQ(trail->GetParticleCount(), 512u);
    trail->Update(0.1f);
    for (uint32_t i = 0; i < 512; ++i)
        ASSERT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, i).position.x, 0.0f)
            << "standing still lays nothing";
    object.GetTransform().SetPos(SD::Vec3(0.8f, 0.0f, 0.0f));
    trail->Update(0.1f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, 1).position.x, 0.8f) << "moving 0.8 lays one point";
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, 2).position.x, 0.0f);
    EXPECT_FLOAT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, 1).color.w, 0.25f) << "more than 0.25 s left";
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, 0).color.w, 0.0f);
    // Together with the next update, 149 more steps of 0.1 s take the point 14.9 s past the frame
    // that laid it.
    for (int k = 0; k < 148; ++k) trail->Update(0.1f);
    trail->Update(0.1f);
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*trail, 1).color.w, 0.1f, 1e-3f) << "0.1 s from its end";
    EXPECT_LT(gfxtest::ParticleSystemProbe::GetParticle(*trail, 1).position.y, 0.0f) << "the point sinks";
}

// Forty frames of 0.1 s make 4 s, more than the longest lifetime of 3 s, so every one of the 128
// sparks must have been seen at age 0 at least once.
TEST(ParticleTester, SparksRetireAndRespawnAtTheEmitter) {
    SD::GameObject object;
    object.GetTransform().SetPos(SD::Vec3(10.0f, 0.0f, 0.0f));
    auto tester = Make<ParticleTester>();
    tester->SetOwner(&object);
    tester->SetActiveFlag(true);
    tester->Start();
    ASSERT_EQ(tester->GetParticleCount(), 128u);
    std::set<uint32_t> respawned;
    for (int frame = 0; frame < 40; ++frame) {
        tester->Update(0.1f);
        for (uint32_t i = 0; i < 128; ++i) {
            const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*tester, i);
            // A respawned spark ends its frame at age exactly 0, so that age marks the index as
            // renewed.
            if (p.age == 0.0f) respawned.insert(i);
            ASSERT_GE(p.lifetime, 0.25f);
            ASSERT_LE(p.lifetime, 3.0f);
            ASSERT_LE(p.age, p.lifetime);
            // No spark is ever farther from the emitter at (10, 0, 0) than its lifetime in units.
            ASSERT_LE((p.position - SD::Vec3(10.0f, 0.0f, 0.0f)).Length(), p.lifetime + 1e-3f);
        }
    }
    EXPECT_EQ(respawned.size(), 128u) << "every spark lives at most 3 s";
}

TEST(DirtParticles, BurstsFiftyThenFillsUpToSixtyFour) {
    SD::GameObject object;
    object.GetTransform().SetPos(SD::Vec3(0.0f, 0.0f, 7.0f));
    auto dirt = Make<DirtParticles>();
    dirt->SetOwner(&object);
    // The first initialisation bursts 50 particles, the second tops the pool up to its cap of 64,
    // and the third finds it full and adds nothing.
    const uint32_t expected[] = {50, 64, 64};
    for (uint32_t count : expected) {
        dirt->VInitialize(false);
        EXPECT_EQ(dirt->GetParticleCount(), count);
    }
    for (uint32_t i = 0; i < 64; ++i) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*dirt, i);
        // Every particle lies in a ring of radius 1 to 50 around the origin in x and y, at the
        // owner's height of z 7 and size 40.
        const float r = std::hypot(p.position.x, p.position.y);
        EXPECT_GE(r, 1.0f - 1e-3f);
        EXPECT_LE(r, 50.0f + 1e-3f);
        EXPECT_EQ(p.position.z, 7.0f);
        EXPECT_EQ(p.size, 40.0f);
    }
}

TEST(MoonGlow, OneSpriteOfTheGlowSizeFollowingItsObject) {
    SD::GameObject object;
    auto glow = Make<MoonGlow>();
    glow->SetOwner(&object);
    // The glow size is set before Start, so it is in place for the single sprite's records.
    gfxtest::MoonGlowProbe::SetGlowSize(*glow, 3.5f);
    glow->SetActiveFlag(true);
    glow->Start();
    object.GetTransform().SetPos(SD::Vec3(1.0f, 2.0f, 3.0f));
    glow->Update(0.016f);
    ParticleVertexRecord out[2];
    // There is room for two records, but a single sprite is written.
    ASSERT_EQ(glow->WriteVertices(out, 2), 1u);
    // The size 3.5 is written as a whole part of 3 and a fraction byte of 127.
    EXPECT_EQ(out[0].sizeWhole, 3);
    EXPECT_EQ(out[0].sizeFraction, 127);
    EXPECT_EQ(out[0].position[2], 3.0f);
    EXPECT_EQ(out[0].color[0], 2.0f);
}

TEST(BubbleEffect, SpawnsAtItsRateFadesWithDistanceAndReusesTheOldest) {
    // Fade is checked at three distances: 60 gives 1, 250 gives 0, and 100 gives 3/7.
    EXPECT_NEAR(BubbleEffect::Fade(100.0f), 3.0f / 7.0f, 1e-5f);
    EXPECT_EQ(BubbleEffect::Fade(60.0f), 1.0f);
    EXPECT_EQ(BubbleEffect::Fade(250.0f), 0.0f);
    SD::GameObject object;
    auto bubbles = Make<BubbleEffect>();
    bubbles->SetOwner(&object);
    bubbles->SetActiveFlag(true);
    bubbles->Start();
    for (int frame = 0; frame < 60; ++frame) bubbles->Update(1.0f / 60.0f);
    // Sixty frames of 1/60 s make 120 bubbles, two for each frame.
    EXPECT_EQ(bubbles->GetParticleCount(), 120u) << "two a frame at 60 frames a second";
    for (uint32_t i = 0; i < 120; ++i) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*bubbles, i);
        EXPECT_LE(p.size, 1024.0f);
        // Each bubble's size is 1024 times its alpha, so a faded bubble also shrinks.
        EXPECT_NEAR(p.size, 1024.0f * p.color.w, 1e-2f);
    }
    for (int frame = 0; frame < 500; ++frame) bubbles->Update(1.0f / 60.0f);
    // After 560 frames, 1120 spawns would overfill the pool, and the count settles at 1023 as the
    // oldest records are reused.
    EXPECT_EQ(bubbles->GetParticleCount(), 1023u) << "the pool has wrapped";
}

// Spawn points spread evenly over the 1024 particles.
TEST(GrassDust, SpawnPointsAreSpreadEvenlyAndAnEmptyListPlacesNothing) {
    // With 512 points, particles 2k and 2k+1 share point k; with 2048 points, particle i takes
    // point 2i and every odd point goes unused.
    for (uint32_t points : {512u, 2048u}) {
        auto dust = Make<GrassDust>();
        for (uint32_t k = 0; k < points; ++k) dust->AddSpawnPoint(SD::Vec3(static_cast<float>(k), 100.0f, 0.0f));
        dust->Enable();
        EXPECT_TRUE(dust->IsActive());
        for (uint32_t i = 0; i < kMaxParticles; ++i) {
            const SD::Vec3& at = gfxtest::GrassDustProbe::GetSpawnPosition(*dust, i);
            ASSERT_EQ(at.x, points == 512 ? static_cast<float>(i / 2) : static_cast<float>(2 * i))
                << points << " " << i;
            // Every point stands at height 100, yet spawns land between 65 and 95.
            ASSERT_GE(at.y, 65.0f);
            ASSERT_LE(at.y, 95.0f);
            // Each particle starts at its own spawn position.
            ASSERT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*dust, i).position.x, at.x);
        }
    }
    auto empty = Make<GrassDust>();
    empty->Start();
    EXPECT_FALSE(empty->IsActive()) << "not enabled yet";
    empty->Enable();
    // With no spawn points, five seconds of updates leave particle 0 where it began.
    for (int k = 0; k < 5; ++k) empty->Update(1.0f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*empty, 0).position.x, 0.0f);
}

TEST(GrassDust, WaitsItsStartDelayAndFadesWithDistanceToThePlayer) {
    FactoryWorld world;
    auto dust = Make<GrassDust>();
    dust->AddSpawnPoint(SD::Vec3(0.0f, 0.0f, 0.0f));
    dust->Enable();
    const SD::Vec3 start = gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).position;
    // Two seconds is still inside the start delay of 2.5 s, so nothing moves yet.
    dust->Update(1.0f);
    dust->Update(1.0f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).position.y, start.y) << "2.5 s of start delay";
    // By now 3.01 s have passed, beyond the delay, but with no object named Vehicle there is
    // nothing to measure distance to, so the particle stays put.
    dust->Update(1.0f);
    dust->Update(0.01f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).position.y, start.y)
        << "no focus object: nothing moves";
    SD::GameObject* player = world.Object("Vehicle", SD::Vec3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(player, nullptr);
    // An object named Vehicle now exists, yet it is not the focus, so still nothing moves.
    dust->Update(0.01f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).position.y, start.y)
        << "not the focus: nothing moves";
    // The named list puts Vehicle first, and from here on it is the player the dust fades against.
    gfxtest::GameObjectsNamed named({"Vehicle", "", ""});
    // Just restarted, a particle has its whole life left: its alpha is its colour's times f.
    for (float distance : {1000.0f, 2000.0f}) {
        // Enable restarts the particles and 2.5 s uses up the delay, so each distance starts from
        // a fresh particle.
        dust->Enable();
        dust->Update(2.5f);
        const SD::Vec3 spawn = gfxtest::GrassDustProbe::GetSpawnPosition(*dust, 0);
        player->GetTransform().SetPos(spawn + SD::Vec3(distance, 0.0f, 0.0f));
        const Particle before = gfxtest::ParticleSystemProbe::GetParticle(*dust, 0);
        dust->Update(0.001f);
        // At 1000 units the alpha is unchanged; at 2000 it is halved.
        const float f = distance == 1000.0f ? 1.0f : 0.5f;
        EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).color.w, before.color.w * f, 1e-4f) << distance;
        EXPECT_GT(gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).position.y, before.position.y) << "rises";
    }
}

TEST(FireflyCollectionSparkles, TheBurstEndsByDestroyingItsObjectTreeOnTheMainThread) {
    FactoryWorld world;
    SD::GameObject* jar = world.Object("Jar", SD::Vec3(0.0f, 0.0f, 0.0f));
    // The unnamed sparkle object is a child of the jar, so destroying the tree also removes the
    // jar that is looked up by name.
    SD::GameObject* sparks = world.Object("", SD::Vec3(5.0f, 0.0f, 0.0f));
    jar->AttachChild(sparks);
    auto burst = Make<FireflyCollectionSparkles>();
    burst->SetOwner(sparks);
    burst->SetEnabled(true);
    burst->SetColor(SD::Vec4(0.1f, 0.1f, 0.1f, 0.1f));
    burst->Start();
    ASSERT_TRUE(burst->IsActive());
    // SetColor was given 0.1, but the first particle's red is 0.7.
    EXPECT_FLOAT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*burst, 0).color.x, 0.7f);
    burst->Update(0.1f);
    RunDeferredWork();
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Jar"), jar) << "still burning";
    // The step of 3 s takes every spark past its end, and the next update finds none alive and
    // asks for the tree to be destroyed.
    burst->Update(3.0f);  // every spark passes its end
    burst->Update(0.1f);  // none alive: the tree goes, after the updates
    // The request waits in the deferred queue, so the jar outlives the update that made it.
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Jar"), jar) << "not from inside the update";
    RunDeferredWork();
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Jar"), nullptr);
    // Updating after the tree is gone queues no second destruction.
    burst->Update(0.1f);
    RunDeferredWork();  // asked once only
}

// Records each sound request in order, as text, so tests can compare the whole sequence.
// PlayEmitter returns false.
struct RecordedSounds : ParticleSounds {
    bool PlayEmitter(SD::GameObject* object) override {
        calls.push_back("play " + std::string(object ? "owner" : "none"));
        return false;
    }
    void PostEvent(const char* event, SD::GameObject*) override { calls.push_back(event); }
    std::vector<std::string> calls;
};

struct RainWorld {
    // Registers the recorder, puts the owner under the parent, and stretches the owner by 100 in
    // x, which sets the half-width of the rain box.
    RainWorld() {
        SetParticleSounds(&sounds);
        parent.AttachChild(&owner);
        owner.GetTransform().SetScale(SD::Vec3(100.0f, 1.0f, 1.0f));
        rain->SetOwner(&owner);
    }
    // Unregisters the recorder and frees the rain before the interpolator singleton, since the
    // rain's fades are advanced by that system.
    ~RainWorld() {
        RemoveParticleSounds(&sounds);
        rain.reset();
        SD::InterpolatorSystem::DestroyInstance();
    }
    // The clock must be declared before the scoped override that refers to it, and before the core
    // that is created after them.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    RecordedSounds sounds;
    SD::GameObject parent;
    SD::GameObject owner;
    std::unique_ptr<RainSystem> rain = Make<RainSystem>();
};

TEST(RainSystem, DropsFallThroughABoxAheadOfTheParentNeverBelowGround) {
    RainWorld w;
    // The parent stands 50 below ground; switching the rain on plays the emitter on the owner and
    // fills all 1024 drops.
    w.parent.GetTransform().SetPos(SD::Vec3(10.0f, -50.0f, 0.0f));
    w.rain->SetActive(true);
    EXPECT_EQ(w.sounds.calls, std::vector<std::string>{"play owner"});
    EXPECT_EQ(w.rain->GetParticleCount(), 1024u);
    // The box centre is raised to ground level 0 and set 45 ahead in z of the parent.
    EXPECT_EQ(w.rain->SpawnCenter().y, 0.0f);
    EXPECT_EQ(w.rain->SpawnCenter().z, 45.0f);
    for (uint32_t i = 0; i < 1024; ++i) {
        const QuadBody& b = w.rain->GetBody(i);
        ASSERT_GE(b.position.y, 0.0f);
        ASSERT_LE(b.position.y, 100.0f);
        // Drops lie within 100 of the centre in x and z, between heights 0 and 100, and fall at
        // 850 to 1350 units a second.
        ASSERT_LE(std::fabs(b.position.x - 10.0f), 100.0f);
        ASSERT_LE(std::fabs(b.position.z - 45.0f), 100.0f);
        ASSERT_LE(b.velocity.y, -850.0f);
        ASSERT_GE(b.velocity.y, -1350.0f);
        // A streak, far longer than it is wide.
        ASSERT_EQ(b.scaleY, 25.0f);
        ASSERT_EQ(b.scaleX, Aperture::Photon::RainSystem::kStreakWidth);
    }
    // Without a facing axis the box stands on the parent; without a parent, on the owner.
    SD::Mtx33 none;
    // A zeroed orientation has no facing axis, so the centre gets no forward offset in z and stays
    // on the parent's x of 10.
    for (float& v : none.m) v = 0.0f;
    w.parent.GetTransform().SetOrient(none);
    EXPECT_EQ(w.rain->SpawnCenter().z, 0.0f);
    EXPECT_EQ(w.rain->SpawnCenter().x, 10.0f);
    SD::GameObject alone;
    alone.GetTransform().SetPos(SD::Vec3(3.0f, 4.0f, 5.0f));
    auto orphan = Make<RainSystem>();
    orphan->SetOwner(&alone);
    // Without a parent the box stands on the owner at (3, 4, 5), pushed to 50 in z by the same 45.
    EXPECT_EQ(orphan->SpawnCenter().x, 3.0f);
    EXPECT_EQ(orphan->SpawnCenter().z, 50.0f);
}

TEST(RainSystem, DropsRespawnOnlyWhileRainingAndFadeOverTheirOwnDuration) {
    RainWorld w;
    w.rain->SetActive(true);
    const SD::Vec3 first = w.rain->GetBody(0).position;
    // Switching on while already on respawns every drop, so the first drop moves.
    w.rain->SetActive(true);
    EXPECT_NE(w.rain->GetBody(0).position.x, first.x) << "switching on again restarts every drop";

    // Half way through its fade a drop shows its full alpha.
    const double half = w.rain->GetFade(0).GetDuration() / 2.0;
    w.clock.Advance(half);
    SD::InterpolatorSystem::GetInstance().Update(static_cast<float>(half));
    w.rain->Update(0.0f);
    EXPECT_NEAR(gfxtest::QuadParticleSystemProbe::GetAppearance(*w.rain, 0).color.w,
                gfxtest::RainSystemProbe::GetAlphaScale(*w.rain, 0), 1e-3f);

    // Switching off posts Stop_Rain, yet the system stays active so that drops already falling can
    // land.
    w.rain->SetActive(false);
    EXPECT_EQ(w.sounds.calls.back(), "Stop_Rain");
    EXPECT_TRUE(w.rain->IsActive()) << "drops in flight finish their fall";
    w.rain->Update(1.0f);  // every drop is now below ground
    const float y = w.rain->GetBody(0).position.y;
    ASSERT_LT(y, -0.1f);
    w.rain->Update(0.01f);
    // With no rain, a drop below ground keeps falling instead of respawning.
    EXPECT_LT(w.rain->GetBody(0).position.y, y) << "not raining: keeps falling";
    w.rain->SetActive(true);
    // Once rain is back on, even an update of 0 s returns the drop above ground.
    w.rain->Update(0.0f);
    EXPECT_GE(w.rain->GetBody(0).position.y, 0.0f);
}

TEST(FallingLeaves, ScatteredInACubeAndFlickeringInPlace) {
    SD::GameObject object;
    object.GetTransform().SetPos(SD::Vec3(0.0f, 500.0f, 0.0f));
    auto leaves = Make<FallingLeaves>();
    leaves->SetOwner(&object);
    leaves->SetActive(true);
    leaves->Start();
    EXPECT_EQ(leaves->GetParticleCount(), 128u);
    const SD::Vec3 at = leaves->GetBody(7).position;
    const SD::Vec4 color = gfxtest::QuadParticleSystemProbe::GetAppearance(*leaves, 7).color;
    for (uint32_t i = 0; i < 128; ++i) {
        const QuadBody& b = leaves->GetBody(i);
        // The 128 leaves lie within 1000 in y of the owner at 500, with widths from 30 and heights
        // up to 31.
        ASSERT_LE(std::fabs(b.position.y - 500.0f), 1000.0f);
        ASSERT_GE(b.scaleX, 30.0f);
        ASSERT_LE(b.scaleY, 31.0f);
    }
    leaves->Update(0.016f);
    // An update leaves leaf 7 at the same height and orientation but changes its colour.
    EXPECT_EQ(leaves->GetBody(7).position.y, at.y);
    EXPECT_NE(gfxtest::QuadParticleSystemProbe::GetAppearance(*leaves, 7).color.x, color.x);
    EXPECT_EQ(leaves->GetBody(7).orientation[0], 1.0f);
}

TEST(FlowerPollen, DrawsNothingUntilEnabledThenDriftsAndFades) {
    SD::GameObject object;
    auto pollen = Make<FlowerPollen>();
    pollen->SetOwner(&object);
    gfxtest::FlowerPollenProbe::SetPollenColor(*pollen, SD::Vec4(0.2f, 0.2f, 0.2f, 1.0f));
    // While not enabled, Start makes no particles; once enabled, a second Start makes 64 at head
    // height.
    pollen->Start();
    EXPECT_EQ(pollen->GetParticleCount(), 0u);
    pollen->SetEnabled(true);
    pollen->Start();
    ASSERT_EQ(pollen->GetParticleCount(), 64u);
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*pollen, 3).position.y, FlowerPollen::kHeadY, 1e-4f);
    pollen->Update(0.5f);
    pollen->Update(0.5f);
    const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*pollen, 3);
    // After 1 s a grain has risen above the head and is partly faded.
    EXPECT_GT(p.position.y, FlowerPollen::kHeadY);
    EXPECT_GT(p.color.w, 0.0f);
    EXPECT_LT(p.color.w, 1.0f);
    for (int k = 0; k < 40; ++k) pollen->Update(0.5f);  // 20 s: every grain has been renewed
    for (uint32_t i = 0; i < 64; ++i) ASSERT_LE(gfxtest::ParticleSystemProbe::GetParticle(*pollen, i).color.w, 1.0f);
}

// A frame of the game: the engine clock runs on and the interpolators follow it, paused or not.
// The game's pause moves no effect; the level editor's, the core paused too, plays them on by the
// frames' time.
enum class Pause { kNone, kGame, kEditor };
// Destroys the streamer before the interpolator, spline and message singletons, in that order.
struct WindWorld {
    ~WindWorld() {
        streamer.reset();
        SD::InterpolatorSystem::DestroyInstance();
        SD::Spline_System::DestroyInstance();
        SD::Message_System::DestroyInstance();
    }
    void Frame(double seconds, Pause pause = Pause::kNone) {
        clock.Advance(seconds);
        // Any pause pauses the core, but the interpolators are always updated, and the streamer is
        // skipped only in the game's pause.
        core->SetPaused(pause != Pause::kNone);
        core->RunFrame();
        SD::InterpolatorSystem::GetInstance().Update(static_cast<float>(seconds));
        if (pause != Pause::kGame) streamer->Update(static_cast<float>(seconds));
    }
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    SD::GameObject object;
    std::unique_ptr<WindStreamer> streamer = Make<WindStreamer>();
};

TEST(WindStreamer, AGustLaysItsStreakThenFadesAndWaits) {
    WindWorld w;
    w.streamer->SetOwner(&w.object);
    w.streamer->VInitialize(false);
    EXPECT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kWait);
    EXPECT_GE(w.streamer->GetWaitTime(), 2.0f);
    EXPECT_LE(w.streamer->GetWaitTime(), 8.0f);
    int frames = 0;
    while (w.streamer->GetPhase() == WindStreamer::Phase::kWait && frames++ < 1000) w.Frame(0.016);
    ASSERT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kStartGust);
    w.Frame(0.016);
    ASSERT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kEmit);
    w.Frame(1.0 / 60.0);
    uint32_t before = w.streamer->GetParticleCount();
    w.Frame(1.0 / 60.0);
    // At 1024 a second, a frame of 1/60 s comes to about 17.07, and the frame adds 17.
    EXPECT_EQ(w.streamer->GetParticleCount() - before, 17u) << "1024 particles per unit of the gust";
    // Each frame's particles carry the gust's brightness at that moment, 0 at its ends and
    // 0.25 halfway; the pool is full once the gust has run a sixth of its way.
    EXPECT_LT(gfxtest::ParticleSystemProbe::GetParticle(*w.streamer, 0).color.w, 0.01f)
        << "the gust's first particles are dark";
    while (w.streamer->GetParticleCount() < 1024) {
        w.Frame(1.0 / 60.0);
        const float t = gfxtest::WindStreamerProbe::GetGustFraction(*w.streamer);
        const Particle& newest =
            gfxtest::ParticleSystemProbe::GetParticle(*w.streamer, w.streamer->GetParticleCount() - 1);
        // The newest particle's alpha follows a triangle over the gust fraction t: 0.25 at t = 0.5
        // and falling to 0 at t = 0 and t = 1.
        ASSERT_NEAR(newest.color.w, 0.25f * (1.0f - 2.0f * std::fabs(t - 0.5f)), 1e-5f);
    }
    const uint32_t full = w.streamer->GetParticleCount();
    w.Frame(1.0 / 60.0);
    EXPECT_EQ(w.streamer->GetParticleCount(), full) << "a full pool keeps what it has";
    while (w.streamer->GetPhase() == WindStreamer::Phase::kEmit) w.Frame(1.0 / 60.0);
    ASSERT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kFade);
    before = w.streamer->GetParticleCount();
    w.Frame(0.016);
    // While fading, a frame of 0.016 s retires 16 of the 1024 particles a second, about 16.38.
    EXPECT_EQ(before - w.streamer->GetParticleCount(), 16u) << "1024 a second";
    while (w.streamer->GetPhase() == WindStreamer::Phase::kFade) w.Frame(0.016);
    EXPECT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kWait);
    EXPECT_EQ(w.streamer->GetParticleCount(), 0u);
}

// A pause of the game longer than a gust keeps the streak being laid: the gust is timed by the time
// the streamer is given, none in the pause, and goes on laying it on resume.
TEST(WindStreamer, AGustGoesOnLayingItsStreakAfterAPauseLongerThanItself) {
    WindWorld w;
    w.streamer->SetOwner(&w.object);
    w.streamer->VInitialize(false);
    while (w.streamer->GetPhase() != WindStreamer::Phase::kEmit) w.Frame(0.016);
    for (int k = 0; k < 30; ++k) w.Frame(1.0 / 60.0);
    const uint32_t laid = w.streamer->GetParticleCount();
    const float fraction = gfxtest::WindStreamerProbe::GetGustFraction(*w.streamer);
    ASSERT_LT(laid, 1024u) << "the pool has room for more of the streak";
    // Six hundred frames of the game's pause advance the clock by 10 s, but the streamer gets no
    // time.
    for (int k = 0; k < 600; ++k) w.Frame(1.0 / 60.0, Pause::kGame);
    ASSERT_GT(SD::Core::GetTime(), 10.0) << "ten seconds paused";
    w.Frame(1.0 / 60.0);
    EXPECT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kEmit) << "the streak is not cut";
    EXPECT_EQ(w.streamer->GetParticleCount() - laid, 17u) << "a frame's share of the gust";
    // One frame moves the gust fraction on by (1/60)/6, as the fraction covers six seconds of the
    // streamer's own time.
    EXPECT_NEAR(gfxtest::WindStreamerProbe::GetGustFraction(*w.streamer), fraction + 1.0f / 60.0f / 6.0f, 1e-4f);
}

// In the level editor's pause the world's clock stands still while the effects play on by the
// frames' time: a gust is laid, and ends, as in the game.
TEST(WindStreamer, InTheEditorsPauseAGustIsLaidByTheFramesTime) {
    WindWorld w;
    w.streamer->SetOwner(&w.object);
    w.streamer->VInitialize(false);
    int frames = 0;
    while (w.streamer->GetPhase() != WindStreamer::Phase::kEmit && frames++ < 1000) w.Frame(0.016, Pause::kEditor);
    w.Frame(1.0 / 60.0, Pause::kEditor);
    const uint32_t before = w.streamer->GetParticleCount();
    w.Frame(1.0 / 60.0, Pause::kEditor);
    EXPECT_EQ(w.streamer->GetParticleCount() - before, 17u) << "a frame's share of the gust";
    for (frames = 0; w.streamer->GetPhase() == WindStreamer::Phase::kEmit && frames < 1000; ++frames)
        w.Frame(1.0 / 60.0, Pause::kEditor);
    EXPECT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kFade) << "after " << frames << " frames";
}

TEST(WindStreamer, AStaleCurveEndsTheGustAndIsBuiltAgain) {
    WindWorld w;
    w.streamer->SetOwner(&w.object);
    w.streamer->VInitialize(false);
    while (w.streamer->GetPhase() != WindStreamer::Phase::kEmit) w.Frame(0.016);
    // Destroying every spline leaves the gust's curve stale, and the next frame sends the gust
    // into its fade.
    SD::Spline_System::GetInstance().DestroyAllSplines();
    w.Frame(0.016);
    EXPECT_EQ(w.streamer->GetPhase(), WindStreamer::Phase::kFade);
    EXPECT_FALSE(gfxtest::WindStreamerProbe::IsCurveLive(gfxtest::WindStreamerProbe::GetCurveIndex(*w.streamer)));
    // Deferred work rebuilds the curves, so afterwards every one of the kCurveCount curves is live
    // again.
    RunDeferredWork();
    for (uint32_t i = 0; i < WindStreamer::kCurveCount; ++i)
        EXPECT_TRUE(gfxtest::WindStreamerProbe::IsCurveLive(i)) << i;
}

}  // namespace
