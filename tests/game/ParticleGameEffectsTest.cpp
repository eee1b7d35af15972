// The particle effects that hear the game's messages: a firefly's blink flares its cloud, and
// a wind message pushes the dust that travels with the player.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "DustSystemProbe.h"
#include "FireflyProbe.h"
#include "PlayerLogicProbe.h"
#include "TriggerProbe.h"
#include "core/EngineCore.h"
#include "core/MessageSystem.h"
#include "engine/ComponentCreator.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Transformer.h"
#include "game/components/CrystalMist.h"
#include "game/components/DustSystem.h"
#include "game/components/EffectFollow.h"
#include "game/components/Trigger.h"
#include "game/components/WindLogic.h"
#include "game/fireflies/FireflyDust.h"
#include "game/fireflies/FireflyMessages.h"
#include "game/player/PlayerLogic.h"
#include "graphics/photon/Snow.h"
#include "platform/os/Clock.h"
#include "runtime/InterpolatorSystem.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

struct EffectWorld {
    // The factory is shut down first and then both singletons are destroyed, all while the members
    // below still exist. The world therefore leaves no interpolator or message system behind for
    // the next test.
    ~EffectWorld() {
        factory.Shutdown();
        SD::InterpolatorSystem::DestroyInstance();
        SD::Message_System::DestroyInstance();
    }
    SD::GameObject* Object(const std::string& name, SD::Vec3 at) {
        // The object is placed at the given position, and it is named only when the name is not
        // empty.
        SD::GameObject* object = factory.NewGameObject();
        object->GetTransform().SetPos(at);
        if (!name.empty()) object->NameObject(name);
        return object;
    }
    EffectWorld() {
        // The creators let AddComponent build each of these components from its ID.
        factory.RegisterComponentCreator("FireflyDust", SD::CID_FireflyDust, new SD::ComponentCreator<QV::FireflyDust>);
        factory.RegisterComponentCreator("DustSystem", SD::CID_DustSystem, new SD::ComponentCreator<QV::DustSystem>);
        factory.RegisterComponentCreator("Snow", SD::CID_Snow, new SD::ComponentCreator<Aperture::Photon::Snow>);
        factory.RegisterComponentCreator("CrystalMist", SD::CID_CrystalMist, new SD::ComponentCreator<QV::CrystalMist>);
        factory.RegisterComponentCreator("Trigger", SD::CID_Trigger, new SD::ComponentCreator<QV::Trigger>);
        factory.RegisterComponentCreator("PlayerLogic", SD::CID_Player, new SD::ComponentCreator<QV::PlayerLogic>);
    }
    template <class T>
    T* Attach(SD::GameObject* object, int id) {
        auto* component = dynamic_cast<T*>(object->AddComponent(static_cast<SD::ComponentID>(id)));
        component->SetOwner(object);
        component->VInitialize(false);
        return component;
    }
    // The clocks are declared first, so they are built before the core and factory and destroyed
    // after them.
    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    SD::ComponentManager_ components;
    SD::Transformer_ transformer;
    // The factory holds 64 objects. It is declared last, so it is destroyed first of the members,
    // after the Shutdown in the destructor.
    SD::Factory_ factory{64};
};

TEST(FireflyDust, ItsOwnBlinkFlaresTheCloudWhichFadesBackInASecond) {
    EffectWorld world;
    SD::GameObject* firefly = world.Object("Firefly", SD::Vec3(0.0f, 0.0f, 0.0f));
    SD::GameObject* other = world.Object("Other", SD::Vec3(0.0f, 0.0f, 0.0f));
    auto* dust = world.Attach<QV::FireflyDust>(firefly, 36);
    dust->SetActiveFlag(true);
    dust->Start();
    // One update before any blink gives the base colour.
    dust->Update(0.1f);
    EXPECT_LT(gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).color.x, 1.6f) << "white jittered by at most 0.25";
    QV::BlinkEvent elsewhere(other->GetHandle());
    SD::Message_System::GetInstance()->SendMessage(elsewhere);
    EXPECT_EQ(qvtest::FireflyDustProbe::BlinkLevel(*dust), 0.0f) << "another firefly's blink";
    QV::BlinkEvent own(firefly->GetHandle());
    SD::Message_System::GetInstance()->SendMessage(own);
    // Only a BlinkEvent carrying this firefly's own handle raises the blink level to 1.
    EXPECT_EQ(qvtest::FireflyDustProbe::BlinkLevel(*dust), 1.0f);
    // This update of 0.25 still draws every mote at full glow.
    dust->Update(0.25f);
    for (uint32_t i = 0; i < QV::FireflyDust::kMotes; ++i) {
        ASSERT_FLOAT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*dust, i).color.x, 5.1f)
            << "full glow, 5 x white + 0.1";
        ASSERT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*dust, i).position.Length(), 0.525f, 1e-4f)
            << "on the orbit sphere";
    }
    dust->Update(0.5f);
    // The level falls by 1 per second: 1 − 0.25 − 0.5 = 0.25.
    EXPECT_NEAR(qvtest::FireflyDustProbe::BlinkLevel(*dust), 0.25f, 1e-6f);
    dust->Update(0.5f);
    dust->Update(0.1f);
    // A further 0.6 would take the level to −0.35, but it is held at 0.
    EXPECT_EQ(qvtest::FireflyDustProbe::BlinkLevel(*dust), 0.0f);
    EXPECT_LT(gfxtest::ParticleSystemProbe::GetParticle(*dust, 0).color.x, 1.6f) << "back to the base colour";
}

// A wind that blows at a fixed strength whatever the play state.
struct SteadyWind : QV::Wind {
    // A fixed strength of 10 keeps the expected push independent of the play state.
    float GetStrength() const override { return 10.0f; }
};

TEST(DustSystem, AWindMessagePushesTheMotesForOneUpdateOnly) {
    EffectWorld world;
    SD::GameObject* player = world.Object("Player", SD::Vec3(0.0f, 0.0f, 0.0f));
    SD::GameObject* owner = world.Object("Dust", SD::Vec3(0.0f, 0.0f, 0.0f));
    auto* calm = world.Attach<QV::DustSystem>(owner, 27);
    SD::GameObject* windyOwner = world.Object("WindyDust", SD::Vec3(0.0f, 0.0f, 0.0f));
    // A second cloud of the same kind, so that the wind is the only difference between the two.
    auto* windy = world.Attach<QV::DustSystem>(windyOwner, 27);
    QV::SetEffectFollow(*owner, *player);
    QV::SetEffectFollow(*windyOwner, *player);
    calm->Start();
    windy->Start();
    // Both clouds drawn the same: the same motes in both, respawned around the player.
    for (uint32_t i = 0; i < QV::DustSystem::kMotes; ++i) {
        // Copies each mote, then zeroes both position and velocity, so every velocity difference
        // after this point comes from the wind.
        gfxtest::ParticleSystemProbe::GetParticle(*windy, i) = gfxtest::ParticleSystemProbe::GetParticle(*calm, i);
        gfxtest::ParticleSystemProbe::GetParticle(*windy, i).position =
            gfxtest::ParticleSystemProbe::GetParticle(*calm, i).position = SD::Vec3(0.0f, 0.0f, 0.0f);
        gfxtest::ParticleSystemProbe::GetParticle(*windy, i).velocity =
            gfxtest::ParticleSystemProbe::GetParticle(*calm, i).velocity = SD::Vec3(0.0f, 0.0f, 0.0f);
    }
    SteadyWind wind;
    wind.SetDirection(SD::Vec3(1.0f, 0.0f, 0.0f));
    QV::WindMessage message(&wind, windyOwner->GetHandle());
    // The message goes only to windyOwner's handle. The wind becomes direction × 10 / 10 = (1, 0,
    // 0).
    SD::Message_System::GetInstance()->SendMessageToObject(windyOwner->GetHandle(), message);
    EXPECT_EQ(windy->GetWind(), SD::Vec3(1.0f, 0.0f, 0.0f)) << "a tenth of direction times strength";
    EXPECT_EQ(calm->GetWind(), SD::Vec3(0.0f, 0.0f, 0.0f)) << "addressed to the other object";
    calm->Update(0.0f);
    windy->Update(0.0f);
    // One update uses up the wind and clears it back to zero.
    EXPECT_EQ(windy->GetWind(), SD::Vec3(0.0f, 0.0f, 0.0f)) << "used once";
    for (uint32_t i = 0; i < QV::DustSystem::kMotes; ++i)
        ASSERT_FLOAT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*windy, i).velocity.x -
                            gfxtest::ParticleSystemProbe::GetParticle(*calm, i).velocity.x,
                        1.0f)
            << i;
    // The second update adds no more wind, yet the difference of 1 stays in the velocity.
    calm->Update(0.0f);
    windy->Update(0.0f);
    for (uint32_t i = 0; i < QV::DustSystem::kMotes; ++i)
        ASSERT_FLOAT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*windy, i).velocity.x -
                            gfxtest::ParticleSystemProbe::GetParticle(*calm, i).velocity.x,
                        1.0f)
            << "gusts alone";
    // A mote left beyond 400 units is spawned again in the box ahead of the player.
    gfxtest::ParticleSystemProbe::GetParticle(*calm, 0).position = SD::Vec3(401.0f, 0.0f, 45.0f);
    gfxtest::ParticleSystemProbe::GetParticle(*calm, 1).position = SD::Vec3(399.0f, 0.0f, 45.0f);
    const float alpha = gfxtest::ParticleSystemProbe::GetParticle(*calm, 1).color.w;
    calm->Update(0.0f);
    EXPECT_LT(gfxtest::ParticleSystemProbe::GetParticle(*calm, 0).position.x, 400.0f);
    // The respawned mote is given a red of 4.5.
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*calm, 0).color.x, 4.5f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*calm, 1).position.x, 399.0f);
    // Mote 1, at 399, stays in place. Its alpha moves toward its target by at most 0.035 per
    // update, never above the target and never below its old value.
    EXPECT_NEAR(gfxtest::ParticleSystemProbe::GetParticle(*calm, 1).color.w,
                std::min(alpha + 0.035f, std::max(alpha, qvtest::DustSystemProbe::TargetAlpha(*calm, 1))), 0.0351f);
    // A followed object that is deleted leaves the dust where it is.
    world.factory.DestroyGameObject(player);
    // The factory is run once after the destroy and before the dust's next update.
    world.factory.Update(0.0f);
    const SD::Vec3 kept = gfxtest::ParticleSystemProbe::GetParticle(*calm, 5).position;
    // A 1-second update after the player is gone.
    calm->Update(1.0f);
    EXPECT_EQ(gfxtest::ParticleSystemProbe::GetParticle(*calm, 5).position, kept);
}

TEST(EffectFollow, TheWorldsSnowFollowsThePlayer) {
    EffectWorld world;
    SD::GameObject* player = world.Object("Player", SD::Vec3(0.0f, 0.0f, 0.0f));
    SD::GameObject* snowObject = world.Object("Snow_0", SD::Vec3(0.0f, 0.0f, 0.0f));
    auto* snow = world.Attach<Aperture::Photon::Snow>(snowObject, 42);
    // SetEffectFollow also works for Snow, making the player's handle its target.
    QV::SetEffectFollow(*snowObject, *player);
    EXPECT_EQ(snow->GetTarget(), player->GetHandle());
}

TEST(CrystalMist, WaitsForItsTriggerAndEachBurstRaisesThePlayersCharge) {
    EffectWorld world;
    SD::GameObject* player = world.Object("Player", SD::Vec3(0.0f, 0.0f, 0.0f));
    // The player logic comes first so the mist's bursts have a charge to raise.
    auto* logic = world.Attach<QV::PlayerLogic>(player, 12);
    SD::GameObject* crystal = world.Object("Crystal", SD::Vec3(100.0f, 0.0f, 0.0f));
    // The trigger is attached before the mist, so the mist finds it and registers one callback.
    auto* trigger = world.Attach<QV::Trigger>(crystal, SD::CID_Trigger);
    auto* mist = world.Attach<QV::CrystalMist>(crystal, 45);
    EXPECT_EQ(qvtest::TriggerProbe::CallbackCount(*trigger), 1u) << "listens to its object's trigger";
    SD::GameObject* bare = world.Object("Bare", SD::Vec3(0.0f, 0.0f, 0.0f));
    auto* idle = world.Attach<QV::CrystalMist>(bare, 45);
    idle->Start();
    idle->Update(0.1f);
    // A mist on an object with no trigger stays inactive even after Start and an update.
    EXPECT_FALSE(idle->IsActive()) << "no trigger: never starts";
    mist->Start();
    EXPECT_FALSE(mist->IsActive());
    // Each burst raises the charge by 0.25, and the charge is held at 1: the fifth burst leaves it
    // at 1.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f};
    for (float charge : expected) {
        mist->OnTriggered();
        EXPECT_FLOAT_EQ(qvtest::PlayerLogicProbe::CrystalCharge(*logic), charge);
    }
    EXPECT_TRUE(mist->IsActive());
    // Every puff lies within 8 units of the crystal's x of 100.
    for (uint32_t i = 0; i < QV::CrystalMist::kPuffs; ++i)
        ASSERT_LE(std::fabs(gfxtest::ParticleSystemProbe::GetParticle(*mist, i).position.x - 100.0f), 8.0f)
            << "around the crystal";
}

}  // namespace
