// The world's particle effects seen from outside: motes blown from a point, a firefly's trail
// following it, puffs and spray around an object, the night sky, snow and the streak behind
// the player, each on a known input.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/EngineCore.h"
#include "core/Season.h"
#include "core/WorkerPool.h"
#include "engine/ComponentCreator.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptValue.h"
#include "engine/Transform.h"
#include "engine/Transformer.h"
#include "ParticleTestSupport.h"
#include "engine/LuaTestSupport.h"
#include "GraphicsTestSupport.h"
#include "graphics/components/Geometry.h"
#include "graphics/photon/GrassDust.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GameObjectsNamed.h"
#include "tests/graphics/GraphicsInspector.h"
#include "graphics/photon/FireflyEffects.h"
#include "graphics/photon/MistEffects.h"
#include "graphics/photon/PlayerTrail.h"
#include "graphics/photon/SkyEffects.h"
#include "graphics/photon/Snow.h"
#include "graphics/photon/SuperTrailScript.h"
#include "graphics/photon/WindDustMotes.h"
#include "platform/os/Clock.h"
#include "runtime/InterpolatorSystem.h"
#include "runtime/RuntimeScriptBindings.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

using namespace Aperture::Photon;
using Aperture::GraphicsInspector;
using particletest::FactoryWorld;
using particletest::Make;

// A manual engine clock with the interpolator system advanced by each frame.
struct ClockWorld {
    // Runs before the members are destroyed, so the interpolator singleton is gone before the core
    // and the scoped clock, and the next test starts with a fresh one.
    ~ClockWorld() { SD::InterpolatorSystem::DestroyInstance(); }
    // Moves the clock and the interpolators by the same time, so fades driven by interpolators
    // stay in step with what effects read from the clock.
    void Advance(double seconds) {
        clock.Advance(seconds);
        SD::InterpolatorSystem::GetInstance().Update(static_cast<float>(seconds));
    }
    // The clock is declared before the ScopedClock that refers to it, so it is built first and
    // outlives it.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
};

TEST(GateDust, MotesLeaveTheWindPointAlongTheWindFadeOnceAndAreBlownAgain) {
    ClockWorld world;
    SD::WorkerPool pool;
    Aperture::Graphics_ graphics;
    GraphicsInspector(graphics).SetWorkerPool(&pool);
    auto dust = Make<GateDust>();
    dust->SetWind(SD::Vec3(1.0f, 0.0f, 0.0f), SD::Vec3(10.0f, 5.0f, 0.0f));
    // The zero passed here is what lets every mote start exactly on the wind point (10,5,0).
    gfxtest::WindDustMotesProbe::SetDust(*dust, SD::Vec3(0.5f, 0.5f, 0.5f), 0.0f);
    dust->VRegister();
    // 512 motes are emitted at registration, before any update.
    ASSERT_EQ(dust->GetParticleCount(), 512u);
    for (uint32_t i = 0; i < 512; ++i) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*dust, i);
        ASSERT_EQ(p.position, SD::Vec3(10.0f, 5.0f, 0.0f)) << "spread 0 emits at the wind point";
        ASSERT_EQ(p.color.w, 0.0f);
        // The wind points along x, so x speed is at least 400 minus the jitter of at most 15.
        ASSERT_GE(p.velocity.x, 385.0f) << "400 along the wind, 15 of jitter";
        ASSERT_LE(std::fabs(p.velocity.y), 5.0f);
        ASSERT_EQ(p.color.x, p.color.y) << "one brightness offset for all channels";
    }
    world.Advance(0.125);
    dust->Update(0.125f);
    for (uint32_t i = 0; i < 512; ++i) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*dust, i);
        // After 1/8 s a mote moves by its velocity times 0.125, so one at 400 units a second ends
        // near x = 10 + 50 = 60.
        ASSERT_NEAR(p.position.x, 10.0f + p.velocity.x * 0.125f, 1e-3f);
        // Alpha follows the sine of the mote's fade value.
        ASSERT_NEAR(p.color.w, std::sin(dust->GetFade(i).GetValue()), 1e-6f);
        ASSERT_GT(p.color.w, 0.0f) << "a mote of at most a second is fading in at 1/8 s";
    }
    // Every fade runs out within a second: a frame of the graphics system that takes no time (a
    // paused one) leaves each mote where it was; the next frame that takes time blows each from
    // the wind point again.
    world.Advance(1.0);
    // After a further second every fade has run out, yet a frame of zero time must leave every
    // mote where it was.
    graphics.UpdateParticleSystems(0.0f);
    for (uint32_t i = 0; i < 512; ++i) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*dust, i);
        ASSERT_NEAR(p.position.x, 10.0f + p.velocity.x * 0.125f, 1e-3f) << "a paused frame moved a mote";
    }
    // The next frame that takes time re-emits each mote at the wind point and then moves it by
    // velocity times 0.001.
    graphics.UpdateParticleSystems(0.001f);
    for (uint32_t i = 0; i < 512; ++i) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*dust, i);
        ASSERT_NEAR((p.position - (SD::Vec3(10.0f, 5.0f, 0.0f) + p.velocity * 0.001f)).Length(), 0.0f, 1e-3f);
    }
    dust->VUnregister();
}

// Scripts reach the super trail's motes by index; bad indices and a missing trail are reported.
TEST(PlayerSuperTrailScript, MethodsWorkOnGoodIndicesAndReportBadOnes) {
    // A function-local static, so the script classes are added only on the first run of this test
    // in the process.
    static const bool added = [] {
        SD::AddRuntimeScriptClasses();
        SD::AddScriptClass(PlayerSuperTrailScriptClass());
        SD::AddScriptClass(VertexDataScriptClass());
        return true;
    }();
    (void)added;
    ClockWorld world;
    auto trail = Make<PlayerSuperTrail>();
    trail->SetWind(SD::Vec3(0.0f, 0.0f, 0.0f), SD::Vec3(3.0f, 4.0f, 5.0f));
    trail->Start();
    luatest::LuaHost lua;
    // Binds the trail as the Lua global "trail", and the null pointer of the same class as "gone",
    // to reach the null-this reports.
    SD::PushScriptValue(lua.host.L, trail.get(), "PlayerSuperTrail", false);
    lua_setglobal(lua.host.L, "trail");
    SD::PushScriptValue(lua.host.L, nullptr, "PlayerSuperTrail", false);
    lua_setglobal(lua.host.L, "gone");
    // Index 511 is the last valid mote, and its fade starts incomplete with value 0.
    ASSERT_TRUE(
        lua.Run("count = trail:GetParticleCount()\n"
                "fade = trail:GetInterp(511)\n"
                "done = fade:IsComplete() and 1 or 0\n"
                "value = fade:GetValue()\n"
                "verts = trail:GetVertices(0) ~= nil and 1 or 0\n"));
    EXPECT_EQ(lua.Number("count"), 512.0);
    EXPECT_EQ(lua.Number("done"), 0.0);
    EXPECT_EQ(lua.Number("value"), 0.0);
    EXPECT_EQ(lua.Number("verts"), 1.0);
    // Each bad call with the text its report must contain; for 100000 only the start of the report
    // is checked.
    const struct {
        const char* call;
        const char* report;
    } bad[] = {
        {"r = trail:GetInterp(512)", "'PlayerSuperTrail::GetInterp' index 512 is outside 0 to 511."},
        {"r = trail:GetVertices(-1)", "'PlayerSuperTrail::GetVertices' index -1 is outside 0 to 511."},
        {"r = trail:GetInterp('x')", "'PlayerSuperTrail::GetInterp' index 0 is outside 0 to 511."},
        {"r = trail:InitParticle(100000)", "'PlayerSuperTrail::InitParticle' index 100000 is outside"},
        {"r = gone:GetParticleCount()",
         "Attempting to call 'PlayerSuperTrail::GetParticleCount' with this pointer being NULL."},
        {"r = gone:InitParticle(1)",
         "Attempting to call 'PlayerSuperTrail::InitParticle' with this pointer being NULL."},
    };
    for (const auto& c : bad) {
        bool ran = false;
        // r is set to 1 first, so the check on r afterwards proves the failed call assigned nil
        // over it rather than leaving it alone.
        const std::string printed = lua.RunPrinted(std::string("r = 1\n") + c.call, &ran);
        EXPECT_TRUE(ran) << c.call;
        EXPECT_NE(printed.find(c.report), std::string::npos) << c.call << ": " << printed;
        EXPECT_EQ(lua.Text("r"), "(not a string)") << "nil back: " << c.call;
    }
    // A good re-emission moves only that mote back to the wind point.
    gfxtest::ParticleSystemProbe::GetParticle(*trail, 7).position = SD::Vec3(0.0f, 0.0f, 0.0f);
    gfxtest::ParticleSystemProbe::GetParticle(*trail, 8).position = SD::Vec3(0.0f, 0.0f, 0.0f);
    ASSERT_TRUE(lua.Run("trail:InitParticle(7)"));
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, 7).position, SD::Vec3(3.0f, 4.0f, 5.0f));
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, 8).position, SD::Vec3(0.0f, 0.0f, 0.0f));
}

TEST(FireflyTrail, FollowsAMovingFireflyThinsBackwardsAndSkipsBrokenFrames) {
    ClockWorld world;
    FactoryWorld objects;
    SD::GameObject* firefly = objects.Object("Firefly", SD::Vec3(0.0f, 0.0f, 0.0f));
    // A "Vehicle" object is placed 10 along z beside the firefly for the trail to run with.
    gfxtest::GameObjectsNamed named({"Vehicle", "", ""});
    objects.Object("Vehicle", SD::Vec3(0.0f, 0.0f, 10.0f));
    auto trail = Make<FireflyTrail>();
    trail->SetOwner(firefly);
    trail->SetActiveFlag(true);
    trail->Start();
    ASSERT_EQ(trail->GetParticleCount(), 512u);
    // The firefly flies along x at 60 frames per second, one unit a frame.
    for (int frame = 1; frame <= 12; ++frame) {
        firefly->GetTransform().SetPos(SD::Vec3(static_cast<float>(frame), 0.0f, 0.0f));
        trail->Update(1.0f / 60.0f);
    }
    // 12 frames of one unit each keep 10 history points, newest first, so point j sits at x = 12 -
    // j and the oldest at 3.
    EXPECT_EQ(gfxtest::FireflyTrailProbe::GetHistoryCount(*trail), 10u);
    for (uint32_t j = 0; j < 10; ++j)
        EXPECT_NEAR(gfxtest::FireflyTrailProbe::GetHistory(*trail, j).x, 12.0f - static_cast<float>(j), 0.051f) << j;
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*trail, 0).position.x, 12.0f, 0.051f)
        << "the head sits on the firefly";
    // 51 particles a segment, each blended towards the point two frames older.
    for (uint32_t i = 0; i < 512; ++i) {
        // i / 56 picks the history segment, capped at 9. For example, i = 300 gives segment 5, so
        // x must lie between 10 - 5 = 5 and 12 - 5 = 7, never below the oldest point at 3.
        const float seg = static_cast<float>(std::min(i / 56u, 9u));
        ASSERT_LE(gfxtest::ParticleSystemProbe::GetParticle(*trail, i).position.x, 12.0f - seg + 0.051f) << i;
        ASSERT_GE(gfxtest::ParticleSystemProbe::GetParticle(*trail, i).position.x, std::max(10.0f - seg, 3.0f) - 0.051f)
            << i;
    }
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*trail, 511).position.x, 3.0f, 0.051f)
        << "held to the oldest kept point";
    EXPECT_GT(gfxtest::ParticleSystemProbe::GetParticle(*trail, 0).size, 0.7f);
    // From index 363 on, particles have size 0.
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*trail, 363).size, 0.0f) << "thinned out from index 363";
    // A frame time of 0 and a frame of a single kept point leave the trail sound.
    const SD::Vec3 before = gfxtest::FireflyTrailProbe::GetHistory(*trail, 0);
    // A frame time of 0 must not push a new history point.
    trail->Update(0.0f);
    EXPECT_EQ(gfxtest::FireflyTrailProbe::GetHistory(*trail, 0), before);
    // A 0.2 s frame drops the history to one point, and every particle collapses onto it.
    trail->Update(0.2f);
    EXPECT_EQ(gfxtest::FireflyTrailProbe::GetHistoryCount(*trail), 1u);
    for (uint32_t i = 0; i < 512; ++i)
        ASSERT_LT((gfxtest::ParticleSystemProbe::GetParticle(*trail, i).position -
                   gfxtest::FireflyTrailProbe::GetHistory(*trail, 0))
                      .Length(),
                  1e-5f)
            << i;
    // A 0.5 s frame empties the history altogether.
    trail->Update(0.5f);
    EXPECT_EQ(gfxtest::FireflyTrailProbe::GetHistoryCount(*trail), 0u)
        << "slower than 3 frames a second keeps the history";
}

TEST(FireflyBlink, SpinsBySpinSpeedAndFollowsTheFirefly) {
    SD::GameObject firefly;
    firefly.GetTransform().SetPos(SD::Vec3(1.0f, 2.0f, 3.0f));
    auto blink = Make<FireflyBlink>();
    blink->SetOwner(&firefly);
    blink->Start();
    // The blink starts at size 0.
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*blink, 0).size, 0.0f) << "invisible until the firefly blinks";
    const float spin = blink->GetSpinSpeed();
    const float rotation = gfxtest::ParticleSystemProbe::GetParticle(*blink, 0).rotation;
    firefly.GetTransform().SetPos(SD::Vec3(4.0f, 5.0f, 6.0f));
    // Two updates are expected to turn the rotation by twice the spin speed, wrapped at 360, and
    // to move the particle onto the firefly's new place.
    blink->Update(0.5f);
    blink->Update(0.01f);
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*blink, 0).rotation,
                std::fmod(rotation + 2.0f * spin, 360.0f), 1e-4f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*blink, 0).position, SD::Vec3(4.0f, 5.0f, 6.0f));
    // The setters write straight into particle 0.
    blink->SetSize(3.0f);
    blink->SetAlpha(0.5f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*blink, 0).size, 3.0f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*blink, 0).color.w, 0.5f);
}

TEST(Fog, APuffShrinksAndDarkensWithItsLifeThenIsEmittedAroundTheOwner) {
    SD::GameObject owner;
    owner.GetTransform().SetPos(SD::Vec3(1000.0f, 0.0f, 0.0f));
    auto fog = Make<Fog>();
    fog->SetOwner(&owner);
    fog->Start();
    const Particle first = gfxtest::ParticleSystemProbe::GetParticle(*fog, 0);
    // A puff lives between 22.5 and 45 s and is emitted within 200 units of the owner's x.
    ASSERT_GE(first.lifetime, 22.5f);
    ASSERT_LE(first.lifetime, 45.0f);
    EXPECT_LE(std::fabs(first.position.x - 1000.0f), 200.0f);
    // Half a lifetime in, size and red are expected at half their start. For example, a 30 s puff
    // is at half size after 15 s; the extra 0.001 s stays inside the tolerance.
    const float half = first.lifetime / 2.0f;
    fog->Update(half);
    fog->Update(0.001f);
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*fog, 0).size, first.size * 0.5f, first.size * 1e-3f);
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*fog, 0).color.x, first.color.x * 0.5f, 1e-3f);
    // The second half life ends the puff, so it is emitted again around the owner's new place at x
    // = -1000.
    owner.GetTransform().SetPos(SD::Vec3(-1000.0f, 0.0f, 0.0f));
    fog->Update(half);
    fog->Update(0.001f);
    EXPECT_LE(std::fabs(gfxtest::ParticleSystemProbe::GetParticle(*fog, 0).position.x + 1000.0f), 200.0f)
        << "emitted again at the owner";
}

TEST(WaterfallEffect, SprayFallsAlongTheDownAxisAndAPausedFrameChangesNothing) {
    ClockWorld world;
    SD::GameObject owner;
    // The spray's reach scales with the owner, so the bound below is about 100 plus a margin.
    owner.GetTransform().SetScale(SD::Vec3(100.0f, 100.0f, 100.0f));
    auto fall = Make<WaterfallEffect>();
    auto mist = Make<WaterfallMist>();
    fall->SetOwner(&owner);
    mist->SetOwner(&owner);
    fall->Start();
    mist->Start();
    const Particle before = gfxtest::ParticleSystemProbe::GetParticle(*fall, 0);
    const Particle mistBefore = gfxtest::ParticleSystemProbe::GetParticle(*mist, 0);
    // A zero-time update must leave both the spray and the mist exactly where they were.
    fall->Update(0.0f);
    mist->Update(0.0f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*fall, 0).position, before.position);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*mist, 0).position, mistBefore.position);
    const SD::Vec3 origin = fall->FallOrigin();
    // Over one second, any particle that would pass the bound must already have been re-emitted
    // near the fall origin.
    for (int frame = 0; frame < 60; ++frame) {
        fall->Update(1.0f / 60.0f);
        for (uint32_t i = 0; i < 512; ++i)
            ASSERT_LE((gfxtest::ParticleSystemProbe::GetParticle(*fall, i).position - origin).Length(),
                      100.5f + 6.25f + 1.0f)
                << "re-emitted by then";
    }
    EXPECT_LT(gfxtest::ParticleSystemProbe::GetParticle(*fall, 0).position.y, origin.y + 25.0f + 0.2f);
}

TEST(TwinklingStars, WinterDimsEveryStarAndTheSkyTurnsOverTheHorizon) {
    auto graphics = std::make_unique<Aperture::Graphics_>();
    auto stars = Make<TwinklingStars>();
    stars->Start();
    // All 600 stars start between 30000 and 35000 units from the origin, above y = 0.
    for (uint32_t i = 0; i < 600; ++i) {
        const float d = gfxtest::ParticleSystemProbe::GetParticle(*stars, i).position.Length();
        ASSERT_GE(d, 30000.0f - 1.0f);
        ASSERT_LE(d, 35000.0f + 1.0f);
        ASSERT_GT(gfxtest::ParticleSystemProbe::GetParticle(*stars, i).position.y, 0.0f);
    }
    // Full winter dims the star colour to all zeros; Reset puts the global season back so later
    // tests do not see winter.
    SD::WorldSeason::Get().Set(SD::Season::kWinter, 1.0f);
    EXPECT_EQ(stars->StarColor(), SD::Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    SD::WorldSeason::Get().Reset();
    // Moves star 0 to a known spot so that the one turn of the sky below has a predictable result.
    gfxtest::ParticleSystemProbe::GetParticle(*stars, 0).position = SD::Vec3(0.0f, 600.0f, 0.0f);
    stars->Rotate(std::asin(101.0f / 600.0f));
    const SD::Vec3 p = gfxtest::ParticleSystemProbe::GetParticle(*stars, 0).position;
    // After the turn the star must be above y = 500 and still 600 from the origin.
    EXPECT_GT(p.y, 500.0f) << "a star sinking below 500 jumps to the other side";
    EXPECT_NEAR(p.Length(), 600.0f, 0.01f);
}

TEST(ShootingStar, HoversThenStreaksBackFromTheHeadThenFadesAndStartsAgain) {
    ClockWorld world;
    auto star = Make<ShootingStar>();
    star->Start();
    // The head point is taken before any update so later phases can be compared with it.
    const SD::Vec3 head = gfxtest::ShootingStarProbe::GetHeadPoint(*star);
    ASSERT_EQ(star->GetPhase(), ShootingStar::kHover);
    int frames = 0;
    while (star->GetPhase() == ShootingStar::kHover && frames++ < 2000) star->Update(0.05f);
    ASSERT_EQ(star->GetPhase(), ShootingStar::kStreak);
    // The first streak update has no length yet, so particle 1 still sits on the head.
    star->Update(0.05f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*star, 1).position, head)
        << "the first streak frame has no length";
    while (star->GetPhase() == ShootingStar::kStreak) star->Update(0.05f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*star, 0).position, head) << "the head never moves";
    // By the end of the streak, the tail particle 255 lies more than 100 units from the head.
    EXPECT_GT((gfxtest::ParticleSystemProbe::GetParticle(*star, 255).position - head).Length(), 100.0f);
    while (star->GetPhase() == ShootingStar::kFade) star->Update(0.05f);
    EXPECT_EQ(star->GetPhase(), ShootingStar::kHover);
    // After the fade the star is back in hover with no negative sizes.
    for (uint32_t i = 0; i < 256; ++i) ASSERT_GE(gfxtest::ParticleSystemProbe::GetParticle(*star, i).size, 0.0f);
}

// A paused game's frames take no time: the graphics system leaves the star still in them, whatever
// its phase, even at its phase's end.
TEST(ShootingStar, StandsStillThroughFramesThatTakeNoTime) {
    ClockWorld world;
    SD::WorkerPool pool;
    Aperture::Graphics_ graphics;
    GraphicsInspector(graphics).SetWorkerPool(&pool);
    auto star = Make<ShootingStar>();
    star->VRegister();
    // Takes a copy of all 256 positions for comparison.
    const auto positions = [&] {
        std::vector<SD::Vec3> at;
        for (uint32_t i = 0; i < 256; ++i) at.push_back(gfxtest::ParticleSystemProbe::GetParticle(*star, i).position);
        return at;
    };
    int frames = 0;
    while (star->GetPhase() == ShootingStar::kHover && frames++ < 2000) star->Update(0.05f);
    // Three streak updates give the streak some length before the checks begin.
    for (int streak = 0; streak < 3; ++streak) star->Update(0.05f);
    // Through the rest of the streak and the fade, ten zero-time frames must change neither phase
    // nor positions; only the direct 0.05 s update advances the star, until it returns to hover.
    while (star->GetPhase() != ShootingStar::kHover) {
        const std::vector<SD::Vec3> before = positions();
        const auto phase = star->GetPhase();
        for (int still = 0; still < 10; ++still) graphics.UpdateParticleSystems(0.0f);
        ASSERT_EQ(star->GetPhase(), phase);
        ASSERT_EQ(positions(), before) << "moved in a frame of no time";
        star->Update(0.05f);
    }
    star->VUnregister();
}

TEST(Snow, FlakesGatherAheadOfTheTargetAndStopWhenItIsGone) {
    ClockWorld world;
    FactoryWorld objects;
    SD::GameObject* player = objects.Object("Player", SD::Vec3(5000.0f, -50.0f, 0.0f));
    auto snow = Make<Snow>();
    snow->SetActiveFlag(true);
    // With no target set, an update moves nothing and particle 0 stays at the origin.
    snow->Update(0.1f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*snow, 0).position, SD::Vec3(0.0f, 0.0f, 0.0f))
        << "no target: nothing moves";
    snow->SetTarget(player->GetHandle());
    // The player is at y = -50, but the centre is held at y = 0 and sits 45 ahead along z.
    const SD::Vec3 c = Snow::Centre(*player);
    EXPECT_EQ(c.y, 0.0f) << "never below the ground";
    EXPECT_NEAR(c.z, 45.0f, 1e-3f) << "45 ahead along the forward axis";
    snow->Update(0.1f);
    // Every flake starts inside a box around the centre, 1000 to each side in x, 500 above and
    // 1000 below, at alpha 0.
    for (uint32_t i = 0; i < 1024; ++i) {
        const Particle& p = gfxtest::ParticleSystemProbe::GetParticle(*snow, i);
        ASSERT_LE(std::fabs(p.position.x - c.x), 1000.0f);
        ASSERT_LE(p.position.y, c.y + 500.0f);
        ASSERT_GE(p.position.y, c.y - 1000.0f);
        ASSERT_EQ(p.color.w, 0.0f);
    }
    // Target alphas reach 6.4 at most: 43 frames of 0.15. Flakes emitted in the corners of
    // the box lie beyond the sphere and are emitted again, starting their fade over.
    for (int frame = 0; frame < 60; ++frame) snow->Update(0.0f);
    // Counts flakes whose alpha has reached its target within 1e-4; at least 1000 of the 1024 must
    // have done so.
    uint32_t faded = 0;
    for (uint32_t i = 0; i < 1024; ++i)
        faded += gfxtest::ParticleSystemProbe::GetParticle(*snow, i).color.w + 1e-4f >=
                 gfxtest::SnowProbe::GetTargetAlpha(*snow, i);
    EXPECT_GE(faded, 1000u);
    objects.factory.DestroyGameObject(player);
    // The destruction takes effect in the factory's update, after which the snow's target is gone.
    objects.factory.Update(0.0f);
    const SD::Vec3 kept = gfxtest::ParticleSystemProbe::GetParticle(*snow, 3).position;
    snow->Update(0.1f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*snow, 3).position, kept) << "a deleted target stops the snow";
}

TEST(PlayerTrail, PointsSpreadOverThePlayersLastStepAndEachTrailKeepsItsOwnHistory) {
    FactoryWorld objects;
    gfxtest::GameObjectsNamed named({"Vehicle", "", ""});
    SD::GameObject* player = objects.Object("Vehicle", SD::Vec3(10.0f, 0.0f, 0.0f));
    auto first = Make<PlayerTrail>();
    auto second = Make<PlayerTrail>();
    first->Start();
    second->Start();
    // On the first sighting all 1000 points collapse onto the player at x = 10.
    first->Update(0.0f);
    for (uint32_t i = 0; i < 1000; ++i)
        ASSERT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*first, i).position, SD::Vec3(10.0f, 0.0f, 0.0f));
    player->GetTransform().SetPos(SD::Vec3(20.0f, 0.0f, 0.0f));
    first->Update(0.0f);
    second->Update(0.0f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*first, 0).position.x, 20.0f);
    // After the step to x = 20, points spread evenly from 20 back towards 10, x = 20 - 10 * i /
    // 1000, so i = 500 gives 15 and i = 999 gives 10.01.
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*first, 500).position.x, 15.0f, 1e-4f);
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*first, 999).position.x, 10.01f, 1e-4f);
    // The second trail sees the player only at 20, which proves the previous position is kept per
    // trail.
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*second, 999).position.x, 20.0f)
        << "its first sighting: collapsed on the player";
    // With no movement since the last update, the whole trail collapses onto 20.
    first->Update(0.0f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*first, 999).position.x, 20.0f) << "standing still";
}

// Many of each effect updated together by three workers, all reading one player: each keeps its
// own state, so every trail ends on the player and nothing strays.
TEST(WorldEffectsOnWorkers, ManySystemsReadingOnePlayerStaySound) {
    ClockWorld clock;
    FactoryWorld world;
    gfxtest::GameObjectsNamed named({"Vehicle", "", ""});
    SD::GameObject* player = world.Object("Vehicle", SD::Vec3(0.0f, 10.0f, 0.0f));
    SD::GameObject* owner = world.Object("Owner", SD::Vec3(5.0f, 0.0f, 0.0f));
    owner->GetTransform().SetScale(SD::Vec3(50.0f, 50.0f, 50.0f));
    SD::WorkerPool pool;
    // Start(5) gives the three workers the comment above names, as the pool's size rule elsewhere
    // shows (Start(n + 2) gives n).
    pool.Start(5);
    Aperture::Graphics_ graphics;
    GraphicsInspector(graphics).SetWorkerPool(&pool);
    std::vector<std::unique_ptr<ParticleSystem>> systems;
    // Four of each of seven effects: 28 systems, all sharing one owner and one player.
    for (int k = 0; k < 4; ++k) {
        systems.emplace_back(new PlayerTrail());
        systems.emplace_back(new FireflyTrail());
        systems.emplace_back(new GateDust());
        systems.emplace_back(new WaterfallEffect());
        systems.emplace_back(new TwinklingStars());
        systems.emplace_back(new ShootingStar());
        auto* snow = new Snow();
        snow->SetTarget(player->GetHandle());
        systems.emplace_back(snow);
    }
    for (auto& system : systems) {
        system->SetOwner(owner);
        system->VRegister();
        system->SetActiveFlag(true);
    }
    // The player moves one unit a frame; the clock and interpolators advance before each frame's
    // update.
    for (int frame = 0; frame < 20; ++frame) {
        player->GetTransform().SetPos(SD::Vec3(static_cast<float>(frame), 10.0f, 0.0f));
        clock.Advance(1.0 / 60.0);
        graphics.UpdateParticleSystems(1.0f / 60.0f);
    }
    for (auto& system : systems) {
        for (uint32_t i = 0; i < system->GetParticleCount(); ++i)
            ASSERT_TRUE(std::isfinite(gfxtest::ParticleSystemProbe::GetParticle(*system, i).position.LengthSq()))
                << system->VGetID();
        // Systems reporting ID 28 must end with particle 0 on the player's last place, (19,10,0).
        if (system->VGetID() == 28) {
            EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*system, 0).position, SD::Vec3(19.0f, 10.0f, 0.0f));
        }
        system->VUnregister();
    }
}

// Filled by RecordArea when the grass field reports its wind area.
float gArea[4] = {0.0f, 0.0f, 0.0f, 0.0f};
void RecordArea(const SD::Vec2& minimum, const SD::Vec2& maximum) {
    gArea[0] = minimum.x, gArea[1] = minimum.y, gArea[2] = maximum.x, gArea[3] = maximum.y;
}

// The first grass pass names the wind area and draws nothing; later passes start the grass
// dust of each geometry whose grass is in view, once.
TEST(GrassPassDust, TheFirstPassSetsTheWindAreaThenVisibleGrassStartsItsDust) {
    FactoryWorld world;
    gfxtest::GraphicsFixture f;
    // Routes the wind area into gArea so the test can read what the first pass set.
    f.graphics->GetGrassField().SetWindAreaWriter(&RecordArea);
    SD::GameObject* meadow = world.Object("Meadow", SD::Vec3(0.0f, 0.0f, 0.0f));
    // Registers creators so that AddComponent can build both components on the meadow.
    world.factory.RegisterComponentCreator("GrassDust", SD::kGrassDustID, new SD::ComponentCreator<GrassDust>);
    world.factory.RegisterComponentCreator("Geometry", SD::CID_Geometry, new SD::ComponentCreator<Aperture::Geometry>);
    auto* dust = dynamic_cast<GrassDust*>(meadow->AddComponent(SD::kGrassDustID));
    auto* geometry = dynamic_cast<Aperture::Geometry*>(meadow->AddComponent(SD::CID_Geometry));
    ASSERT_TRUE(dust && geometry);
    dust->SetOwner(meadow);
    geometry->SetOwner(meadow);
    dust->AddSpawnPoint(SD::Vec3(0.0f, 0.0f, 0.0f));
    const std::vector<Aperture::Geometry*> owners{geometry};
    const std::vector<Aperture::GrassInstance> blades(3);
    // The first pass records the wind area from -20 to 20 on both axes and leaves the dust off.
    f.graphics->DrawGrass("InstancedGrass", blades, &owners);
    EXPECT_EQ(gArea[0], -20.0f);
    EXPECT_EQ(gArea[1], -20.0f);
    EXPECT_EQ(gArea[2], 20.0f);
    EXPECT_EQ(gArea[3], 20.0f);
    EXPECT_FALSE(dust->IsEnabled()) << "the first pass draws nothing";
    // The second pass sees the geometry's grass in view and starts its dust, which both enables
    // and activates it.
    f.graphics->DrawGrass("InstancedGrass", blades, &owners);
    EXPECT_TRUE(dust->IsEnabled());
    EXPECT_TRUE(dust->IsActive());
}

}  // namespace
