// Fireflies in the real game: a spawner set near the vehicle has the firefly manager make its
// fireflies, each with its body, glow, light, trail and sound object, and they wait by it; its
// trigger's collection bursts each into sparkles of its colour where it is and sends it to the
// vehicle, which they then near while the vehicle flies on. A green one twirls away from where it
// was made, blinks with the fourth image of its glow, which flares and fades, and its trail is
// drawn in its body's colour. Collected fireflies are seen following: through seconds of flight at
// the throttle each stays in the picture beside the vehicle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Newcomer.h"
#include "WorldRun.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/components/Spawner.h"
#include "game/components/Trigger.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyManager.h"
#include "game/world/ObjectLooks.h"
#include "graphics/Graphics.h"
#include "graphics/photon/CollectionSparkles.h"
#include "graphics/photon/FireflyEffects.h"
#include "runtime/InputCodes.h"
#include "support/HeldKeys.h"
#include "tests/game/FireflyProbe.h"
#include "tests/graphics/GraphicsProbes.h"

namespace {

SD::Vec3 At(const SD::GameObjectHandle& handle) {
    SD::GameObject* object = handle.get();
    return object ? object->GetTransform().GetPos() : SD::Vec3();
}

// Each channel's share of the three (brightness left out: the trail, the sparks and the body differ
// in brightness only).
SD::Vec3 Hue(const SD::Vec4& colour) {
    const float sum = colour.x + colour.y + colour.z;
    return sum > 0.0f ? SD::Vec3(colour.x / sum, colour.y / sum, colour.z / sum) : SD::Vec3();
}

// The enabled collection sparkles the renderer draws within a unit of `at`, or null.
Aperture::Photon::FireflyCollectionSparkles* BurstAt(const SD::Vec3& at) {
    for (Aperture::CulledParticles* system : Aperture::Graphics_::GetInstance()->GetSceneLists().PointParticles()) {
        auto* burst = dynamic_cast<Aperture::Photon::FireflyCollectionSparkles*>(system);
        SD::GameObject* owner = burst ? burst->GetOwner() : nullptr;
        if (owner && burst->IsEnabled() && (owner->GetTransform().GetPos() - at).Length() < 1.0f) return burst;
    }
    return nullptr;
}

// The game's firefly spawner beside the vehicle, with a trigger, spawning at once; an empty handle
// when it cannot be made.
SD::GameObjectHandle SpawnerBeside(SD::GameObject* player) {
    SD::GameObject* object = SD::Factory_::GetInstance()->CreateObject("ObjectTemplates/FireflySpawner", nullptr);
    if (!object || !player) return {};
    object->GetTransform().SetPos(player->GetTransform().GetPos() + SD::Vec3(60.0f, 10.0f, 0.0f));
    auto* trigger = static_cast<QV::Trigger*>(object->AddComponent(SD::CID_Trigger));
    if (!trigger) return {};
    trigger->SetOwner(object);
    object->Initialize(false);
    auto* spawner = SD::ComponentOf<QV::Spawner>(object, SD::CID_Spawner);
    if (!spawner) return {};
    spawner->SetSpawn_rate(0.0f);
    spawner->SetSpawn_state(true);
    return object->GetHandle();
}

TEST(WorldFireflies, ASpawnersFirefliesWaitByItUntilItsTriggerBurstsThemIntoSparklesAndSendsThemToThePlayer) {
    constexpr size_t kKept = 3;  // the spawner's blueprint keeps three
    SD::GameObjectHandle spawnerObject;
    std::vector<SD::GameObjectHandle> fireflies;
    std::vector<SD::Vec3> spawnedAt, collectedAt;
    std::vector<SD::Vec4> bodyColours;
    float farthestAtCollection = 0.0f, nearest = 1e9f, travelled = 0.0f;
    bool made = false, joined = false, stopped = false;
    size_t bursts = 0;
    float worstSparkHue = 0.0f;
    int worldFrames = 0;
    std::set<uint32_t> keys;
    qvtest::KeysInTheGame held(&keys);
    auto spawnerOf = [&] { return SD::ComponentOf<QV::Spawner>(spawnerObject.get(), SD::CID_Spawner); };
    const SD::RunSummary summary = qvtest::RunIntoTheWorld(
        [&](int frame) {
            worldFrames = frame;
            SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
            if (frame == 50) {
                spawnerObject = SpawnerBeside(player);
                if (!spawnerObject.get()) return false;
            }
            QV::Spawner* spawner = spawnerOf();
            if (spawner && fireflies.empty() && spawner->GetSpawnedObjects().size() == kKept) {
                fireflies = spawner->GetSpawnedObjects();
                made = true;
                for (const SD::GameObjectHandle& handle : fireflies) {
                    SD::GameObject* object = handle.get();
                    auto* logic = SD::ComponentOf<QV::Firefly>(object, SD::CID_Firefly);
                    made = made && logic && qvtest::FireflyProbe::ColourKind(*logic) == 4;
                    for (SD::ComponentID id :
                         {SD::CID_Body, SD::CID_Geometry, SD::CID_Light, SD::CID_FireflyTrail, SD::CID_FireflyBlink})
                        EXPECT_NE(object->GetComponent(id), nullptr) << "component " << id;
                    spawnedAt.push_back(At(handle));
                }
            }
            if (frame == 150) {
                if (fireflies.size() != kKept || !spawner || !player) return false;
                for (size_t i = 0; i < kKept; ++i) {
                    travelled = std::max(travelled, (At(fireflies[i]) - spawnedAt[i]).Length());
                    collectedAt.push_back(At(fireflies[i]));
                    farthestAtCollection =
                        std::max(farthestAtCollection, (At(fireflies[i]) - player->GetTransform().GetPos()).Length());
                    SD::Vec4 body;
                    QV::looks::GeometryColor(fireflies[i].get(), &body);
                    bodyColours.push_back(body);
                }
                QV::Trigger::FindAction("AttachFirefliesToPlayer")(
                    SD::ComponentOf<QV::Trigger>(spawnerObject.get(), SD::CID_Trigger));
                joined = true;
                for (const SD::GameObjectHandle& handle : fireflies) {
                    auto* logic = SD::ComponentOf<QV::Firefly>(handle.get(), SD::CID_Firefly);
                    const SD::SharedString* fly =
                        logic ? qvtest::FireflyProbe::BehaviourOn(*logic, QV::Firefly::kLaneFly) : nullptr;
                    joined = joined && fly && std::string(fly->c_str()) == "JoinPlayer";
                }
                stopped = !spawner->GetSpawn_state() && spawner->GetSpawnedObjects().empty();
                // Escorts follow while the vehicle flies on.
                keys = {SD::key_SPACE};
            }
            if (frame == 151) {
                // Drawn where each firefly was collected, in its colour.
                for (size_t i = 0; i < collectedAt.size(); ++i) {
                    Aperture::Photon::FireflyCollectionSparkles* burst = BurstAt(collectedAt[i]);
                    if (!burst) continue;
                    ++bursts;
                    worstSparkHue =
                        std::max(worstSparkHue,
                                 (Hue(gfxtest::ParticleSystemProbe::GetParticle(*burst, 0).color) - Hue(bodyColours[i]))
                                     .Length());
                }
            }
            if (frame > 150 && player)
                for (const SD::GameObjectHandle& handle : fireflies)
                    if (handle.get())
                        nearest = std::min(nearest, (At(handle) - player->GetTransform().GetPos()).Length());
            return frame < 600;
        },
        [&held] { held.Reach(); });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_GE(worldFrames, 600);
    EXPECT_TRUE(made) << "the spawner's three yellow fireflies came from the firefly manager";
    EXPECT_LT(travelled, 1.0f) << "waiting for the player, they stay by their spawner";
    EXPECT_TRUE(joined) << "collected, they fly to the player";
    EXPECT_TRUE(stopped) << "the collection stops and empties the spawner";
    EXPECT_EQ(bursts, kKept) << "sparkles burst where each was collected";
    EXPECT_LT(worstSparkHue, 0.02f) << "in the firefly's colour";
    EXPECT_LT(nearest, 0.5f * farthestAtCollection) << "they came to the player";
}

TEST(WorldFireflies, AGreenFireflyTwirlsBlinksWithItsGlowImageAndTrailsInItsBodyColour) {
    SD::GameObjectHandle firefly;
    SD::Vec3 spawnedAt;
    float travelled = 0.0f;
    int worldFrames = 0, glowImage = -1, trailFrames = 0;
    float largestGlow = 0.0f, largestAlpha = 0.0f, worstTrailHue = 0.0f;
    int glowFrames = 0, fadingFrames = 0;
    float previousAlpha = -1.0f;
    bool glowEnded = false;
    const SD::RunSummary summary = qvtest::RunIntoTheWorld([&](int frame) {
        worldFrames = frame;
        SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
        if (frame == 50 && player) {
            const SD::Vec3 near = player->GetTransform().GetPos() + SD::Vec3(40.0f, 10.0f, 0.0f);
            SD::GameObject* made =
                QV::Firefly_Manager::GetInstance().SpawnFirefly(near, near, 2, SD::SharedString("Twirl"));
            if (!made) return false;
            firefly = made->GetHandle();
            spawnedAt = near;
        }
        SD::GameObject* object = firefly.get();
        if (!object) return frame < 50;
        travelled = std::max(travelled, (At(firefly) - spawnedAt).Length());
        auto* glow = static_cast<Aperture::Photon::FireflyBlink*>(object->GetComponent(SD::CID_FireflyBlink));
        auto* trail = static_cast<Aperture::Photon::FireflyTrail*>(object->GetComponent(SD::CID_FireflyTrail));
        if (!glow || !trail) return false;
        if (frame == 60) {
            glowImage = static_cast<int>(gfxtest::ParticleSystemProbe::GetParticle(*glow, 0).slice);
            static_cast<QV::Firefly*>(object->GetComponent(SD::CID_Firefly))
                ->PutOnLane(QV::Firefly::kLaneBlink, SD::SharedString("Blink"));
        }
        const Aperture::Photon::Particle& sprite = gfxtest::ParticleSystemProbe::GetParticle(*glow, 0);
        largestGlow = std::max(largestGlow, sprite.size);
        largestAlpha = std::max(largestAlpha, sprite.color.w);
        if (sprite.size > 0.0f) ++glowFrames;
        if (sprite.size > 0.0f && previousAlpha > sprite.color.w) ++fadingFrames;
        if (glowFrames > 0 && sprite.size == 0.0f && sprite.color.w == 0.0f) glowEnded = true;
        previousAlpha = sprite.color.w;
        SD::Vec4 body;
        if (frame > 55 && QV::looks::GeometryColor(object, &body)) {
            const Aperture::Photon::Particle& head = gfxtest::ParticleSystemProbe::GetParticle(*trail, 0);
            const SD::Vec3 want = Hue(body), got = Hue(head.color);
            worstTrailHue = std::max(worstTrailHue, (want - got).Length());
            ++trailFrames;
        }
        return frame < 400;
    });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_GE(worldFrames, 400);
    EXPECT_GT(travelled, 0.5f) << "the firefly twirled away from where it was made";
    EXPECT_EQ(glowImage, 4) << "a green firefly's glow uses the fourth image";
    EXPECT_GT(largestGlow, 30.0f) << "the blink flares the glow";
    EXPECT_GT(largestAlpha, 0.5f) << "the flared glow is seen";
    EXPECT_GE(glowFrames, 5) << "the flare lasts";
    EXPECT_GE(fadingFrames, 3) << "the flare fades";
    EXPECT_TRUE(glowEnded) << "once the blink is over the glow is gone";
    EXPECT_GT(trailFrames, 100);
    EXPECT_LT(worstTrailHue, 0.02f) << "the trail follows the body's colour, through the blink too";
}

// Collected, the spawner's fireflies fly with the vehicle: from two seconds after the collection
// to five, the throttle held from the collection on, they are in the follow camera's picture and
// near the vehicle in it. The vehicle stands in the middle and the fireflies swing round it in
// their escort; over nine runs here they were out of the picture in at most 6 of some 130
// firefly-frames (a swing past the edge), in runs beside a loaded machine's in up to 14 (the
// escort's swings are random, seeded anew each run), and on average 0.25 to 0.43 of the half-screen
// from the vehicle. Fireflies left where they were collected, 60 units to the side, are never in
// it; from five seconds of throttle on the vehicle's speed ramps many times over and the escort
// falls behind it, out of the picture in a fifth of the frames to eight seconds: the watch ends
// before.
TEST(WorldFireflies, CollectedFirefliesAreSeenBesideTheVehicleThroughSecondsOfFlight) {
    constexpr double kSettle = 2.0, kWatched = 5.0;
    SD::GameObjectHandle spawnerObject;
    std::vector<SD::GameObjectHandle> fireflies;
    std::set<uint32_t> keys;
    qvtest::KeysInTheGame held(&keys);
    double collectedAt = -1.0;
    int watchedFrames = 0, outOfPicture = 0;
    double onScreenDistances = 0.0;
    int onScreen = 0;
    float flown = 0.0f;
    SD::Vec3 vehicleAtStart;
    const SD::RunSummary summary = qvtest::RunIntoTheWorld(
        [&](int frame) {
            SD::GameObject* player = SD::Factory_::GetGameObjectByName("Player");
            if (!player) return false;
            if (frame == 50) {
                spawnerObject = SpawnerBeside(player);
                if (!spawnerObject.get()) return false;
            }
            auto* spawner = SD::ComponentOf<QV::Spawner>(spawnerObject.get(), SD::CID_Spawner);
            if (collectedAt < 0.0 && frame >= 150 && spawner && spawner->GetSpawnedObjects().size() == 3) {
                fireflies = spawner->GetSpawnedObjects();
                QV::Trigger::FindAction("AttachFirefliesToPlayer")(
                    SD::ComponentOf<QV::Trigger>(spawnerObject.get(), SD::CID_Trigger));
                collectedAt = qvtest::GameSeconds();
                vehicleAtStart = player->GetTransform().GetPos();
                keys = {SD::key_SPACE};
            }
            if (collectedAt < 0.0) return frame < 400;
            const double since = qvtest::GameSeconds() - collectedAt;
            const Aperture::Camera* camera = Aperture::Graphics_::GetInstance()->GetActiveCamera();
            if (since >= kSettle && camera) {
                ++watchedFrames;
                const qvtest::OnScreen vehicle = qvtest::ProjectOnScreen(*camera, player->GetTransform().GetPos());
                for (const SD::GameObjectHandle& handle : fireflies) {
                    const qvtest::OnScreen firefly = qvtest::ProjectOnScreen(*camera, At(handle));
                    if (!handle.get() || !firefly.Shown() || !vehicle.Shown()) {
                        ++outOfPicture;
                        continue;
                    }
                    onScreenDistances += std::hypot(firefly.x - vehicle.x, firefly.y - vehicle.y);
                    ++onScreen;
                }
            }
            flown = (player->GetTransform().GetPos() - vehicleAtStart).Length();
            return since < kWatched;
        },
        [&held] { held.Reach(); });
    EXPECT_TRUE(summary.clean) << summary.error;
    ASSERT_EQ(fireflies.size(), 3u) << "the spawner made its fireflies and they were collected";
    EXPECT_GT(watchedFrames, 30);
    EXPECT_GT(flown, 40.0f) << "the vehicle flew on";
    EXPECT_LE(outOfPicture * 100, (onScreen + outOfPicture) * 15) << "the collected fireflies stay in the picture";
    EXPECT_LT(onScreenDistances / std::max(onScreen, 1), 0.6) << "beside the vehicle (in half-screens from it)";
}

}  // namespace
