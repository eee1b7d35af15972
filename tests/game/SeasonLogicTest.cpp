// The seasons and the weather in a small world: season volumes switch the audio season and its
// ambience while the player is inside, summer also moves the world's season blend that tints
// models; the rain storm runs its cycle, darkening the season system's sky, striking its
// lightning and switching its rain effect; the moon steps the sky and its stars round; a follower
// copies its target.
#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <set>

#include "MoonProbe.h"
#include "RainProbe.h"
#include "SeasonTransitionProbe.h"
#include "SowlarSystemProbe.h"
#include "WorldLogicTestSupport.h"
#include "game/components/SowlarSystem.h"
#include "game/world/SoundZones.h"
#include "runtime/Input.h"
#include "support/CapturedLog.h"
#include "support/HeldKeys.h"
#include "tests/graphics/GraphicsProbes.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace {

using namespace worldtest;

class SeasonLogicTest : public WorldLogicFixture {
protected:
    SeasonLogicTest() {
        Blueprints(
            Blueprint("Player", TransformXml({}) + SphereXml(1, 0)) +
            Season("SummerBox", 1, 1, "Summer", {20, 10, 10}) + Season("FallBall", 1, 0, "Fall", {5, 5, 5}) +
            Season("OldBox", 0, 0, "Winter", {4, 4, 4}) +
            Blueprint("Tinted",
                      TransformXml({}) +
                          Component("SeasonalColorInterpLogic", 0,
                                    Vec4Xml("Spring Color", {0, 1, 0, 1}) + Vec4Xml("Summer Color", {1, 0, 0, 1}) +
                                        Vec4Xml("Fall Color", {1, 1, 0, 1}) + Vec4Xml("Winter Color", {1, 1, 1, 1}))) +
            Blueprint("Cloudburst", TransformXml({}) + Component("RainLogic", 0, "") + Component("RainSystem", 0, "")) +
            Blueprint("ObjectTemplates/Moon", TransformXml({})) +
            Blueprint("Stars", TransformXml({}) + Component("TwinklingStars", 0, "")) +
            Blueprint("Sky", TransformXml({}) +
                                 Component("MoonLogic", 0,
                                           FloatXml("Radius", 100) + FloatXml("Starting Z Rotation In Degrees", 90) +
                                               FloatXml("Moon Scale", 3))) +
            Blueprint("Follower",
                      TransformXml({}) + Component("SyncLogic", 0,
                                                   StringXml("Target", "Leader") + BoolXml("Sync Pos", true) +
                                                       BoolXml("Sync Orient", false))) +
            Blueprint("Leader", TransformXml({})));
    }
    static std::string Season(const char* name, int version, int volume, const char* season, SD::Vec3 scale) {
        return Blueprint(
            name, TransformXml({}, scale) + Component("SeasonTransitionLogic", version,
                                                      (version == 1 ? IntXml("Volume Type", volume) : std::string()) +
                                                          StringXml("Transition Season", season)));
    }

    WorldSound sound;
};

TEST_F(SeasonLogicTest, SeasonVolumesSwitchTheAudioSeasonAndOnlySummerMovesTheBlend) {
    SD::GameObject* box = Spawn("SummerBox", "SummerBox", {0, 0, 0});
    SD::GameObject* ball = Spawn("FallBall", "FallBall", {100, 0, 0});
    SD::GameObject* tinted = Lit("Tinted", "Tinted", {});
    SD::GameObject* player = Spawn("Player", "Player", {-5, 1, 0});
    Frames(1, 0.1f);
    // A quarter of the way across the box from its -X face: blend 0.25, summer.
    EXPECT_NEAR(SeasonBlend(), 0.25f, 1e-5f);
    EXPECT_EQ(SD::WorldSeason::Get().GetSoundSeason(), SD::SoundSeason::kSummer);
    EXPECT_EQ(recorder.states.back(), "A1F25A7F 4CE3F732");
    // The model's colour follows the blend.
    EXPECT_NEAR(GeometryColour(tinted).x, 0.25f, 1e-5f);
    EXPECT_NEAR(GeometryColour(tinted).y, 0.75f, 1e-5f);
    Frames(1, 0.1f);
    EXPECT_EQ(sound.Sounds(), (std::vector<std::string>{"sound Play_Summer_Ambient", "sound Play_Summer_Ambient"}));

    // Above the box (its base is at the object) the player is outside.
    Place(player, {-5, 12, 0});
    sound.Forget();
    Frames(1, 0.1f);
    EXPECT_TRUE(sound.Sounds().empty());

    // In the fall sphere: the audio season changes, the blend stays where summer left it.
    Place(player, {103, 0, 0});
    Frames(1, 0.1f);
    EXPECT_EQ(recorder.states.back(), "A1F25A7F 4CE3F733");
    EXPECT_EQ(sound.Sounds(), std::vector<std::string>{"sound Play_Fall_Ambient"});
    EXPECT_NEAR(SeasonBlend(), 0.25f, 1e-5f);
    (void)box;
    (void)ball;
}

// The story's stages that move the look hold the season whichever of the story and a volume
// runs first in a frame; in a stage between them the volume sets it.
TEST_F(SeasonLogicTest, TheStoryHoldsTheSeasonInItsMovingStagesAndAVolumeSetsItBetween) {
    Spawn("SummerBox", "SummerBox", {0, 0, 0});
    Spawn("Player", "Player", {-5, 1, 0});
    QV::SowlarSystem_& story = QV::SowlarSystem_::GetInstance();
    story.ResetCycle();
    const SD::WorldSeason& world = SD::WorldSeason::Get();
    for (const bool volumeFirst : {true, false}) {
        if (!volumeFirst) story.Update(0.1f);
        Frames(1, 0.1f);
        if (volumeFirst) story.Update(0.1f);
        EXPECT_EQ(world.GetSeason(), SD::Season::kSpring) << volumeFirst;
        EXPECT_EQ(SeasonBlend(), 0.0f) << volumeFirst;
    }
    story.AdvanceStory();
    story.Update(0.1f);
    ASSERT_EQ(qvtest::SowlarSystemProbe::Stage(story), QV::StoryStage::kFirstGroup);
    Frames(1, 0.1f);
    EXPECT_EQ(world.GetSeason(), SD::Season::kSummer);
    EXPECT_NEAR(SeasonBlend(), 0.25f, 1e-5f);
    EXPECT_EQ(world.GetSoundSeason(), SD::SoundSeason::kSummer) << "the volume sets the sound's season in any stage";
}

TEST_F(SeasonLogicTest, TheSphereBlendIsTheDistanceOverTwiceTheRadius) {
    Blueprints(Season("SummerBall", 1, 0, "Summer", {10, 10, 10}));
    Spawn("SummerBall", "Ball", {0, 0, 0});
    SD::GameObject* player = Spawn("Player", "Player", {0, 0, 0});
    const std::pair<float, float> cases[] = {{0.0f, 0.0f}, {5.0f, 0.25f}, {10.0f, 0.5f}, {10.5f, 0.525f}};
    for (const auto& [distance, blend] : cases) {
        Place(player, {distance, 0, 0});
        SD::WorldSeason::Get().Set(SD::Season::kSummer, -1.0f);
        Frames(1, 0.1f);
        EXPECT_NEAR(SeasonBlend(), blend, 1e-5f) << distance;
    }
    Place(player, {11.5f, 0, 0});  // beyond the radius and the player's own
    SD::WorldSeason::Get().Set(SD::Season::kSummer, -1.0f);
    Frames(1, 0.1f);
    EXPECT_EQ(SeasonBlend(), -1.0f);
}

TEST_F(SeasonLogicTest, SeasonVolumesAreTheWorldsSoundZonesWhileTheyExist) {
    SD::GameObject* box = Spawn("SummerBox", "SummerBox", {0, 0, 0});  // x -10..10, y 0..10, z -5..5
    Spawn("FallBall", "FallBall", {100, 0, 0});                        // radius 5
    const struct {
        SD::Vec3 at;
        float radius;
        bool inside;
    } cases[] = {
        {{0, 5, 0}, 0.0f, true},   {{9, 1, 4}, 0.0f, true},    {{0, 11, 0}, 0.0f, false},  {{0, 11, 0}, 1.5f, true},
        {{104, 0, 0}, 0.0f, true}, {{106, 0, 0}, 0.0f, false}, {{50, 5, 0}, 10.0f, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QV::InSoundZone(c.at, c.radius), c.inside) << c.at.x << " " << c.at.y << " " << c.radius;
    // A volume that goes leaves the zones.
    factory.DestroyGameObject(box);
    factory.Update(0.0f);
    EXPECT_FALSE(QV::InSoundZone({0, 5, 0}, 0.0f));
    EXPECT_TRUE(QV::InSoundZone({104, 0, 0}, 0.0f));
}

TEST_F(SeasonLogicTest, DataVersionsOfTheSeasonVolume) {
    SD::GameObject* old = Spawn("OldBox", "OldBox", {});
    auto* logic = Get<QV::SeasonTransitionLogic>(old, SD::CID_SeasonTransitionLogic);
    EXPECT_EQ(qvtest::SeasonTransitionProbe::VolumeType(*logic),
              QV::SeasonTransitionLogic::kBox);  // version 0 keeps the box
    EXPECT_EQ(logic->GetSeason(), "Winter");
    EXPECT_EQ(Written(*logic, 1), (std::vector<std::string>{"Volume Type=1", "Transition Season=Winter"}));
    EXPECT_EQ(Written(*logic, 0), (std::vector<std::string>{"Transition Season=Winter"}));
    EXPECT_TRUE(Written(*logic, 2).empty());
}

// A "Volume Type" that is no kind of volume is refused on one line naming the blueprint's file and
// the field, and the volume stays a box; a negative scale mirrors the volume, which then holds
// whom its mirror image holds; a scale that leaves it no room is told as it starts, and it holds
// nobody.
TEST_F(SeasonLogicTest, AVolumeChecksItsKindAndItsScale) {
    const struct {
        const char* what;
        int volume;
        SD::Vec3 scale;
        SD::Vec3 player;  // from the volume
        bool holds;
        const char* told;
    } cases[] = {
        {"kind 7",
         7,
         {20, 10, 10},
         {5, 5, 0},
         true,
         "\"Volume Type\" 7 is no kind of volume (0 sphere, 1 box); it stays a box"},
        {"kind 99", 99, {20, 10, 10}, {-9, 1, 4}, true, "\"Volume Type\" 99 is no kind of volume"},
        {"kind -1", -1, {20, 10, 10}, {0, 30, 0}, false, "\"Volume Type\" -1 is no kind of volume"},
        {"a box mirrored across", 1, {-20, 10, 10}, {8, 5, 0}, true, nullptr},
        {"a box mirrored downward", 1, {20, -10, 10}, {0, -8, 0}, true, nullptr},
        {"a box mirrored downward, above it", 1, {20, -10, 10}, {0, 8, 0}, false, nullptr},
        {"a sphere of negative radius", 0, {-5, -5, -5}, {4, 0, 0}, true, nullptr},
        {"a box of no height",
         1,
         {20, 0, 10},
         {0, 0, 0},
         false,
         "its \"scale\" (20, 0, 10) leaves a box no room; it holds nobody"},
        {"a sphere of no radius",
         0,
         {0, 5, 5},
         {0, 0, 0},
         false,
         "its \"scale\" (0, 5, 5) leaves a sphere no room; it holds nobody"},
    };
    SD::GameObject* player = Spawn("Player", "Player", {});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string name = "Zone" + std::to_string(i);
        const SD::Vec3 at{1000.0f * static_cast<float>(i + 1), 100.0f, 0};
        Blueprints(Season(name.c_str(), 1, c.volume, "Summer", c.scale));
        SD::WorldSeason::Get().SetSoundSeason(SD::SoundSeason::kNextSpring);
        qvtest::CapturedLog log;
        Spawn(name.c_str(), name, at);
        Place(player, at + c.player);
        Frames(1, 0.1f);
        EXPECT_EQ(SD::WorldSeason::Get().GetSoundSeason(),
                  c.holds ? SD::SoundSeason::kSummer : SD::SoundSeason::kNextSpring);
        if (c.told) {
            EXPECT_EQ(qvtest::Occurrences(log.Text(), c.told), 1u) << log.Text();
            // The kind is told as its file is read, the scale as the volume starts, by the file
            // its blueprint came from.
            const std::string owner = "(blueprint [" + name + "]) ";
            EXPECT_TRUE(log.Text().find(owner + "in [") != std::string::npos ||
                        log.Text().find(owner + "from [") != std::string::npos)
                << log.Text();
        } else {
            EXPECT_EQ(log.Text().find("Season volume"), std::string::npos) << log.Text();
        }
    }
}

// A volume reads its season as the data files write it, capitalised; other text is refused on one
// line naming the blueprint's file and the field, and the volume keeps what it had: spring's
// season for a new one.
TEST_F(SeasonLogicTest, AVolumeRefusesATextThatIsNoSeasonNamingItsFileAndField) {
    const struct {
        const char* written;
        SD::SoundSeason sound;
        bool refused;
    } cases[] = {
        {"Winter", SD::SoundSeason::kWinter, false}, {"Fall", SD::SoundSeason::kFall, false},
        {"winter", SD::SoundSeason::kSpring, true},  {"Autumn", SD::SoundSeason::kSpring, true},
        {"FALL", SD::SoundSeason::kSpring, true},    {"", SD::SoundSeason::kSpring, false},
    };
    SD::GameObject* player = Spawn("Player", "Player", {});
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        const std::string name = "Volume" + std::to_string(i);
        const SD::Vec3 at{1000.0f * static_cast<float>(i + 1), 0, 0};
        Blueprints(Season(name.c_str(), 1, 0, c.written, {5, 5, 5}));
        SD::WorldSeason::Get().SetSoundSeason(SD::SoundSeason::kNextSpring);
        qvtest::CapturedLog log;
        Spawn(name.c_str(), name, at);
        Place(player, at);
        Frames(1, 0.1f);
        EXPECT_EQ(SD::WorldSeason::Get().GetSoundSeason(), c.sound) << c.written;
        const std::string told = "\"Transition Season\" \"" + std::string(c.written) + "\" is no season";
        EXPECT_EQ(qvtest::Occurrences(log.Text(), told), c.refused ? 1u : 0u) << c.written << ": " << log.Text();
        if (c.refused) {
            EXPECT_NE(log.Text().find("blueprint [" + name + "]) in ["), std::string::npos) << log.Text();
        }
    }
}

TEST_F(SeasonLogicTest, TheRainStormRunsItsCycleOnlyWhileEnabled) {
    SD::GameObject* cloud = Spawn("Cloudburst", "Cloudburst", {});
    // The season system runs its frames only while there is a player.
    Spawn("Player", "Player", {1000, 0, 0});
    auto* rain = Get<QV::RainLogic>(cloud, SD::kRainLogicID);
    auto* streaks = Get<Aperture::Photon::RainSystem>(cloud, SD::CID_RainSystem);
    ASSERT_NE(streaks, nullptr);
    QV::SowlarSystem_& seasons = QV::SowlarSystem_::GetInstance();
    Frames(30, 1.0f);
    EXPECT_FLOAT_EQ(qvtest::RainProbe::Countdown(*rain), 20.0f);  // disabled: no count
    // Enabling clears the sky and stops the rain at once.
    seasons.SetStormDarkness(0.5f);
    streaks->SetActive(true);
    rain->Enable(true);
    EXPECT_EQ(qvtest::SowlarSystemProbe::StormDarkness(seasons), 0.0f);
    EXPECT_FALSE(streaks->IsRaining());
    Frames(19, 1.0f);
    EXPECT_FALSE(rain->IsRaining());
    Frames(1, 1.0f);
    ASSERT_TRUE(rain->IsRaining());
    sound.Forget();
    // Second by second through the storm: rain from 7 s to 37 s, thunder from 12 s. A strike
    // lasts less than a second of the season system's frames, so each shows in one second.
    std::string particles, streaking;
    size_t strikes = 0;
    for (int second = 1; second <= 42; ++second) {
        Frames(1, 1.0f);
        particles += qvtest::RainProbe::ParticlesOn(*rain) ? 'r' : '.';
        streaking += streaks->IsRaining() ? 'r' : '.';
        if (qvtest::SowlarSystemProbe::IsLightningActive(seasons)) ++strikes;
        seasons.Update(1.0f);
        EXPECT_FALSE(qvtest::SowlarSystemProbe::IsLightningActive(seasons)) << second;
        if (second == 12) {
            EXPECT_EQ(strikes, 1u);
        }
        if (second == 25) {
            EXPECT_FLOAT_EQ(qvtest::SowlarSystemProbe::StormDarkness(seasons), 1.0f);
        }
    }
    EXPECT_EQ(particles, std::string(6, '.') + std::string(31, 'r') + std::string(5, '.'));
    EXPECT_EQ(streaking, particles) << "the rain effect follows the storm";
    EXPECT_FALSE(rain->IsRaining());
    EXPECT_GE(strikes, 3u);
    EXPECT_EQ(sound.Sounds("sound Play_Thunder").size(), strikes);
    EXPECT_EQ(QV::AudioLogic_::GetInstance().GetRainTarget(), 0.0f);
    EXPECT_NEAR(qvtest::SowlarSystemProbe::StormDarkness(seasons), 0.0f, 1e-5f);
    // Disabled between storms, the countdown holds where it was.
    Frames(5, 1.0f);
    rain->Enable(false);
    const float held = qvtest::RainProbe::Countdown(*rain);
    Frames(5, 1.0f);
    EXPECT_EQ(qvtest::RainProbe::Countdown(*rain), held);
}

TEST_F(SeasonLogicTest, TheMoonStandsOutAtItsRadiusAndStepsTheSky) {
    SD::GameObject* stars = Spawn("Stars", "TwinklingStars", {});
    auto* twinkling = Get<Aperture::Photon::TwinklingStars>(stars, SD::CID_TwinklingStars);
    ASSERT_NE(twinkling, nullptr);
    std::vector<SD::Vec3> starsBefore;
    for (uint32_t i = 0; i < twinkling->GetParticleCount(); ++i)
        starsBefore.push_back(gfxtest::ParticleSystemProbe::GetParticle(*twinkling, i).position);
    SD::GameObject* sky = Spawn("Sky", "Sky", {});
    auto* moon = Get<QV::MoonLogic>(sky, SD::kMoonLogicID);
    SD::GameObject* body = qvtest::MoonProbe::Moon(*moon);
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->GetParent(), sky);
    EXPECT_EQ(body->GetTransform().GetLocalPos(), SD::Vec3(-100, 0, 0));
    EXPECT_EQ(body->GetTransform().GetScale(), SD::Vec3(3, 3, 3));
    EXPECT_NEAR(sky->GetTransform().GetRight().y, 1.0f, 1e-6f);  // turned 90 degrees about Z

    moon->Step();
    moon->Step();
    EXPECT_NEAR(qvtest::MoonProbe::TargetTurn(*moon), -0.6981317f, 1e-6f);
    Frames(8, 1.0f);
    EXPECT_EQ(qvtest::MoonProbe::CurrentTurn(*moon), 0.0f);  // the 9 s wait
    Frames(2, 1.0f);
    EXPECT_NEAR(qvtest::MoonProbe::CurrentTurn(*moon), -0.0175f, 1e-6f);
    // The stars turned with the sky about Z, those high above the horizon kept on their side.
    ASSERT_EQ(twinkling->GetParticleCount(), starsBefore.size());
    size_t high = 0, turned = 0;
    for (uint32_t i = 0; i < twinkling->GetParticleCount(); ++i) {
        const SD::Vec3 before = starsBefore[i],
                       after = gfxtest::ParticleSystemProbe::GetParticle(*twinkling, i).position;
        if (before.y < 2000.0f) continue;
        ++high;
        const float turn = std::atan2(after.y, after.x) - std::atan2(before.y, before.x);
        if (std::fabs(turn + 0.0175f) < 1e-5f && after.z == before.z) ++turned;
    }
    EXPECT_EQ(turned, high);
    EXPECT_GT(high, 100u);
    Frames(40, 1.0f);
    EXPECT_NEAR(qvtest::MoonProbe::CurrentTurn(*moon), -0.7f, 1e-4f);  // passed the target, and stops
    Frames(5, 1.0f);
    EXPECT_NEAR(qvtest::MoonProbe::CurrentTurn(*moon), -0.7f, 1e-4f);

    // While the level is edited the layout is taken again: the turn is forgotten.
    PlayState() = SD::kPlayStateDevPause;
    Frames(1, 1.0f);
    EXPECT_EQ(qvtest::MoonProbe::CurrentTurn(*moon), 0.0f);
    EXPECT_NEAR(sky->GetTransform().GetRight().y, 1.0f, 1e-6f);
    EXPECT_EQ(Written(*moon, 0),
              (std::vector<std::string>{"Radius=100", "Starting Z Rotation In Degrees=90", "Moon Scale=3"}));
}

using HeldKeys = qvtest::HeldKeys;

TEST_F(SeasonLogicTest, TwoPressesOfTheMoonKeyStepTheSkyFortyDegreesAfterAFreshDelay) {
    SD::Input_ input;
    std::set<uint32_t> keys;
    qvtest::InputProbe::AddInjector(input, std::make_unique<HeldKeys>(&keys));
    auto* moon = Get<QV::MoonLogic>(Spawn("Sky", "Sky", {}), SD::kMoonLogicID);
    auto frame = [&](bool nDown) {
        if (nDown)
            keys.insert('N');
        else
            keys.erase('N');
        input.Update(1.0f);
        Frames(1, 1.0f);
    };
    // Without developer keys the key does nothing.
    frame(true);
    frame(false);
    EXPECT_EQ(qvtest::MoonProbe::TargetTurn(*moon), 0.0f);
    input.SetDevKeysEnabled(true);
    frame(true);
    frame(true);  // held: one step only
    EXPECT_NEAR(qvtest::MoonProbe::TargetTurn(*moon), -0.34906584f, 1e-6f);
    for (int i = 0; i < 7; ++i) frame(false);
    frame(true);  // the second press restarts the wait
    EXPECT_NEAR(qvtest::MoonProbe::TargetTurn(*moon), -0.6981317f, 1e-6f);
    // Nine seconds from the press, its own frame counted.
    for (int i = 0; i < 8; ++i) frame(false);
    EXPECT_EQ(qvtest::MoonProbe::CurrentTurn(*moon), 0.0f);
    frame(false);
    EXPECT_NEAR(qvtest::MoonProbe::CurrentTurn(*moon), -0.0175f, 1e-6f);
}

TEST_F(SeasonLogicTest, AFollowerCopiesItsTargetsPlaceAndStaysWithoutOne) {
    SD::GameObject* follower = Spawn("Follower", "Follower", {1, 2, 3});
    Frames(1, 0.1f);
    EXPECT_EQ(follower->GetTransform().GetLocalPos(), SD::Vec3(1, 2, 3));
    SD::GameObject* leader = Spawn("Leader", "Leader", {7, 8, 9});
    leader->GetTransform().RotateLocalYRad(1.0f);
    Frames(1, 0.1f);
    EXPECT_EQ(follower->GetTransform().GetLocalPos(), SD::Vec3(7, 8, 9));
    EXPECT_EQ(follower->GetTransform().GetRight().x, 1.0f);  // orientation not synced
}

}  // namespace
