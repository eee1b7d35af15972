// The season cycle in a small world: the configuration's season looks and boundaries, the
// season at the player on either side of them, a whole year of story steps moving the season
// weights, the water, the groups, the moon, the music and the sounds, and the frames that
// change nothing (a paused frame), and a counter that skips steps catching up one stage a frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "MoonProbe.h"
#include "PlayTestSupport.h"
#include "ProximityTriggersProbe.h"
#include "SowlarSystemProbe.h"
#include "core/ConfigFile.h"
#include "core/Season.h"
#include "engine/Group.h"
#include "game/components/SeasonTuning.h"
#include "game/components/Spawner.h"
#include "game/world/StoryStage.h"
#include "graphics/Graphics.h"
#include "graphics/photon/ParticleSystem.h"
#include "platform/gfx/Device.h"
#include "platform/window/Window.h"
#include "support/CapturedLog.h"
#include "tests/graphics/GraphicsProbes.h"
#include "tests/graphics/GrassFieldProbe.h"

namespace {

using namespace playtest;

constexpr float kDt = 0.1f;

// A particle effect under the ID of the player's dust or of the snow, counting its restarts.
template <SD::ComponentID kID>
class CountingEffect : public Aperture::Photon::ParticleSystem {
public:
    SD::ComponentID VGetID() const override { return kID; }
    void Start() override { ++starts; }
    int starts = 0;
};
using Dust = CountingEffect<SD::CID_DustSystem>;
using Snow = CountingEffect<SD::CID_Snow>;

class SeasonCycleTest : public PlayFixture {
protected:
    SeasonCycleTest() : seasons(QV::SowlarSystem_::GetInstance()) {
        Blueprints(
            VehicleBlueprint("Vehicle") + Blueprint("World/Water", TransformXml({})) +
            Blueprint("Hud/Spring_Opening_Poem", TransformXml({})) +
            Blueprint("ObjectTemplates/Moon", TransformXml({})) +
            Blueprint("MoonLogic", TransformXml({}) + Component("MoonLogic", 0, FloatXml("Radius", 10))) +
            Blueprint("Member", TransformXml({}) + Component("HackProximitySpawn", 0, "")) +
            Blueprint("RainStorm", TransformXml({}) + Component("RainLogic", 0, "")) +
            Blueprint("RainCloud", TransformXml({}) + SphereXml(1, 0, true) + Component("RainLogic", 0, "")) +
            Blueprint("ObjectTemplates/Lightning", TransformXml({})) +
            Blueprint("Singer",
                      TransformXml({}) + GroupXml("Group_04") +
                          Component("QuorvPhantom", 2,
                                    StringXml("Event Name", "Play_Song") + BoolXml("Is 3D?", false) +
                                        BoolXml("Begin Playing?", false) + BoolXml("Play On Music Sync Entry?", false) +
                                        BoolXml("Play On Beat?", false))) +
            Blueprint("Gathering", TransformXml({}) + GroupXml("Group_01")) +
            // Spawners of the first two stages' groups: two gatherings, whose triggers collect them,
            // and beside the first a spawner of fireflies that only joins them to the vehicle.
            Blueprint("FirstGathering", TransformXml({}) + GroupXml("Group_01") + TriggerXml({QV::kCollectGathering}) +
                                            Component("Spawner", 3, "")) +
            Blueprint("SecondGathering", TransformXml({}) + GroupXml("Group_02") + TriggerXml({QV::kCollectGathering}) +
                                             Component("Spawner", 3, "")) +
            Blueprint("Fireflies", TransformXml({}) + GroupXml("Group_01") + TriggerXml({"AttachFirefliesToPlayer"}) +
                                       Component("Spawner", 3, "")) +
            Blueprint("Grower", TransformXml({}, {2, 2, 2}) + GroupXml("Group_03") +
                                    Component("SpawnLogic", 2,
                                              FloatXml("SinkDepth", 0) + FloatXml("Duration", 1) +
                                                  FloatXml("Initial Delay", 0) + StringXml("Action", "ScaleIn"))));
        Register<Dust>("DustSystem", SD::CID_DustSystem);
        Register<Snow>("Snow", SD::CID_Snow);
    }
    void Configure(const std::string& section) {
        tree.Write("Assets/Config/seasons.ini", "[SowlarSystem]\n" + section);
        SD::ConfigFile config(tree.Path("Assets/Config/seasons.ini"));
        config.SetSection("SowlarSystem");
        seasons.ReadConfig(config);
        seasons.Initialize();
    }
    SD::GameObject* Member(const char* group, const std::string& name) {
        SD::GameObject* object = factory.CreateObject("Member", nullptr);
        object->AddComponent(SD::CID_Group);
        static_cast<SD::Group*>(object->GetComponent(SD::CID_Group))->SetGroupName(group);
        object->NameObject(name);
        object->Initialize(false);
        return object;
    }
    // Frames of the world with the season system last, as in the engine.
    void Year(int count, float dt = kDt) {
        for (int i = 0; i < count; ++i) {
            Play(1, dt);
            seasons.Update(dt);
        }
    }
    // A renderer on a headless window with the sample effects, able to draw frames.
    void DrawingRenderer() {
        renderer.reset();
        qvtest::CopySampleFolder(tree, "Graphics");
        window = std::make_unique<platform::Window>("game", 0, 0, 320, 180);
        renderer = std::make_unique<Aperture::Graphics_>();
        renderer->SetWindow(window.get(), 320, 180, false);
        renderer->Initialize();
    }
    float W(int i) const { return SD::WorldSeason::Get().GetTransition(static_cast<SD::SeasonTransition>(i)); }
    float WaterAlpha() { return GeometryColour(factory.GetGameObject(std::string("Water"))).w; }

    QV::SowlarSystem_& seasons;
    std::unique_ptr<platform::Window> window;
    std::unique_ptr<Aperture::Graphics_> renderer = std::make_unique<Aperture::Graphics_>();
};

TEST_F(SeasonCycleTest, TheDefaultConfigurationIsWhiteWithOneBoundaryAtZero) {
    Configure("");
    const QV::SeasonSettings& spring = seasons.GetSettings(SD::Season::kSpring);
    EXPECT_NEAR(spring.ambient.x, 1.0f, 1e-6f);
    EXPECT_NEAR(spring.fog.w, 1.0f, 1e-6f);
    EXPECT_EQ(spring.fogNear, 100.0f);
    EXPECT_EQ(seasons.GetSettings(SD::Season::kWinter).fogFar, 10000.0f);
    EXPECT_EQ(SD::WorldSeason::Get().GetSeason(), SD::Season::kSpring);
    // Without a player it is the world's season.
    EXPECT_EQ(seasons.GetSeasonAtPlayer(), SD::Season::kSpring);
    SD::GameObject* player = Spawn("Vehicle", "Player");
    const struct {
        float x;
        SD::Season season;
    } cases[] = {{-0.5f, SD::Season::kSpring},
                 {0.0f, SD::Season::kSummer},
                 {0.5f, SD::Season::kSummer},
                 {-3000, SD::Season::kSpring}};
    for (const auto& c : cases) {
        player->GetTransform().SetPosX(c.x);
        EXPECT_EQ(seasons.GetSeasonAtPlayer(), c.season) << c.x;
    }
}

// The starting season is read as the data files write a season, capitalised; any other text is
// refused naming the file, its section and the key, and the world starts in spring.
TEST_F(SeasonCycleTest, TheStartingSeasonIsReadAsTheFilesWriteItAndAnyOtherTextIsRefused) {
    const struct {
        const char* written;
        SD::Season season;
        bool refused;
    } cases[] = {
        {"Spring", SD::Season::kSpring, false}, {"Summer", SD::Season::kSummer, false},
        {"Fall", SD::Season::kFall, false},     {"Winter", SD::Season::kWinter, false},
        {"summer", SD::Season::kSpring, true},  {"Autumn", SD::Season::kSpring, true},
        {"SPRING", SD::Season::kSpring, true},
    };
    for (const auto& c : cases) {
        SD::WorldSeason::Get().Reset();
        qvtest::CapturedLog log;
        Configure(std::string("StartingSeason=") + c.written + "\n");
        EXPECT_EQ(SD::WorldSeason::Get().GetSeason(), c.season) << c.written;
        const std::string told =
            "seasons.ini: [SowlarSystem] StartingSeason=" + std::string(c.written) + " is no season";
        EXPECT_EQ(qvtest::Occurrences(log.Text(), told), c.refused ? 1u : 0u) << c.written << ": " << log.Text();
    }
}

TEST_F(SeasonCycleTest, ValuesThatAreNoNumbersKeepTheirDefaults) {
    qvtest::CapturedLog log;
    Configure("SpringFogNear=nan\nSummerStartX=inf\nFallFogColor_red=-inf\nWinterFogFar=oops\nStartingSeason=Autumn\n");
    // A starting season that is none of the four is told and the world starts in spring.
    EXPECT_EQ(SD::WorldSeason::Get().GetSeason(), SD::Season::kSpring);
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "StartingSeason=Autumn is no season"), 1u) << log.Text();
    EXPECT_EQ(seasons.GetSettings(SD::Season::kSpring).fogNear, 100.0f);
    EXPECT_EQ(seasons.GetSettings(SD::Season::kSummer).boundaryX, 0.0f);
    EXPECT_NEAR(seasons.GetSettings(SD::Season::kFall).fog.x, 1.0f, 1e-6f);
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\"FallFogColor_red\" -inf is infinite; 255 is used"), 1u) << log.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\"SpringFogNear\" nan is not a number; 100 is used"), 1u) << log.Text();
    // Text that reads as no number at all keeps the default, as for every configuration value, and
    // the line names it.
    EXPECT_EQ(seasons.GetSettings(SD::Season::kWinter).fogFar, 10000.0f);
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "WinterFogFar=oops is not a number; 10000 is used"), 1u) << log.Text();
}

TEST_F(SeasonCycleTest, TheConfiguredBoundariesAndColoursDecideTheSeasonAndTheLook) {
    Configure(
        "StartingSeason=Summer\nSpringEndX=1000\nSummerStartX=3000\nSpringAmbientLightColor_red=51\n"
        "SpringFogColor_blue=0\nSpringFogNear=20\nSpringFogFar=800\nWinterAmbientLightColor_green=102\n");
    // The world is in the starting season until the story begins.
    EXPECT_EQ(SD::WorldSeason::Get().GetSeason(), SD::Season::kSummer);
    EXPECT_EQ(seasons.GetSeasonAtPlayer(), SD::Season::kSummer);
    EXPECT_NEAR(seasons.GetSettings(SD::Season::kSpring).ambient.x, 0.2f, 1e-6f);
    EXPECT_NEAR(seasons.GetSettings(SD::Season::kWinter).ambient.y, 0.4f, 1e-6f);
    // Initialisation shows spring at once.
    const Aperture::SeasonLook& look = renderer->GetSeasonLook();
    EXPECT_NEAR(look.GetAmbientColor().x, 0.2f, 1e-6f);
    EXPECT_EQ(gfxtest::SeasonLookProbe::GetFogColor(look).z, 0.0f);
    EXPECT_EQ(gfxtest::SeasonLookProbe::GetFogNear(look), 20.0f);

    SD::GameObject* player = Spawn("Vehicle", "Player");
    const struct {
        float x;
        SD::Season season;
    } cases[] = {{999, SD::Season::kSpring},  {1000, SD::Season::kSpring}, {1999, SD::Season::kSpring},
                 {2000, SD::Season::kSummer}, {3000, SD::Season::kSummer}, {3001, SD::Season::kSummer}};
    for (const auto& c : cases) {
        player->GetTransform().SetPosX(c.x);
        EXPECT_EQ(seasons.GetSeasonAtPlayer(), c.season) << c.x;
    }
    // The blend of the four looks by the three weights, smoothed in by a tenth a frame.
    seasons.SetSeasonWeight(SD::Season::kSummer, 0.5f);
    EXPECT_EQ(SD::WorldSeason::Get().GetSeason(), SD::Season::kSummer);
    seasons.Update(kDt);
    // ambient red: current 1 then 0.9 * 1 + 0.1 * (0.2 * 0.5 + 1 * 0.5)
    EXPECT_NEAR(look.GetAmbientColor().x, 0.96f, 1e-5f);
    EXPECT_NEAR(gfxtest::SeasonLookProbe::GetFogNear(look), 0.5f * 20 + 0.5f * 100, 1e-4f);
    // A paused frame freezes everything.
    seasons.Update(0.0f);
    EXPECT_NEAR(look.GetAmbientColor().x, 0.96f, 1e-5f);
    // Fog switched off sends the fog far away; the colour still smooths.
    seasons.SetFogEnabled(false);
    seasons.SetStormDarkness(1.0f);
    for (int i = 0; i < 200; ++i) seasons.Update(kDt);
    EXPECT_EQ(gfxtest::SeasonLookProbe::GetFogNear(look), QV::SowlarSystem_::kFarFogNear);
    EXPECT_EQ(gfxtest::SeasonLookProbe::GetFogFar(look), QV::SowlarSystem_::kFarFogFar);
    // Stage 0 holds the spring weight to its idle transition (at 0 here: all summer, red 1).
    EXPECT_NEAR(look.GetAmbientColor().x, 0.4f, 1e-4f);
    EXPECT_NEAR(gfxtest::SeasonLookProbe::GetFogColor(look).x, 0.625f, 1e-4f);
}

TEST_F(SeasonCycleTest, AWholeYearOfStoryStepsMovesTheSeasonsTheWorldAndTheMusic) {
    const QV::SeasonTuning& tuning = QV::kSeasonTuning;
    WorldSound sound;
    Configure("");
    auto* vehicle = Get<QV::PlayerLogic>(Spawn("Vehicle", "Player"), SD::CID_Player);
    // A rain cloud far from the flight, which the vehicle touches only when the test says so.
    SD::GameObject* cloud = Spawn("RainCloud", "Cloud", {5000, 0, 5000});
    SD::GameObject* moon = Spawn("MoonLogic", "MoonLogic");
    Spawn("RainStorm", "RainStorm");
    SD::GameObject* second = Member("Group_02", "Second");
    auto* singer = Get<QV::QuorvPhantom>(Spawn("Singer", "Singer"), SD::CID_QuorvPhantom);
    seasons.ResetCycle();
    SD::GameObject* water = factory.GetGameObject(std::string("Water"));
    ASSERT_NE(water, nullptr);
    ASSERT_NE(factory.GetGameObject(std::string("Spring_Opening_Poem")), nullptr);
    GiveGeometry(water, SD::Vec4(1, 1, 1, 1));
    // The story opens on summer's music and steps it on.
    ASSERT_EQ(SD::WorldSeason::Get().GetSoundSeason(), SD::SoundSeason::kSummer);
    const auto musicSeason = [] { return static_cast<int>(SD::WorldSeason::Get().GetSoundSeason()) - 1; };

    Year(3);
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kSpring);
    EXPECT_FLOAT_EQ(W(0), 0.0f);  // a fresh system snaps its weight to 1: all spring
    EXPECT_FLOAT_EQ(WaterAlpha(), tuning.springWaterAlpha);

    auto* moonLogic = Get<QV::MoonLogic>(moon, SD::kMoonLogicID);
    const float turn = qvtest::MoonProbe::TargetTurn(*moonLogic);
    // One step of the story counter per row: one frame later the world is in the row's stage
    // and shows `entered`; after `settleFrames` more it shows `settled`.
    struct Stage {
        QV::StoryStage stage;
        int settleFrames;
        std::function<void()> entered;
        std::function<void()> settled;
    };
    const Stage year[] = {
        {QV::StoryStage::kFirstGroup,
         0,
         [&] { EXPECT_NEAR(qvtest::MoonProbe::TargetTurn(*moonLogic), turn - 0.34906584f, 1e-6f); },
         {}},
        {QV::StoryStage::kSecondGroup,
         0,
         [&] {
             EXPECT_TRUE(
                 qvtest::ProximitySpawnProbe::IsArmed(*Get<QV::HackProximitySpawn>(second, SD::kHackProximitySpawnID)));
         },
         {}},
        // Into summer: a third of the way over the first blend, the music one state on, the
        // summer sounds.
        {QV::StoryStage::kSummer, 30,
         [&] {
             // The story's step for the music's stinger, then the summer's sounds.
             EXPECT_EQ(sound.Sounds(), (std::vector<std::string>{"sound Play_Story_Step", "sound Play_Ice_Melt",
                                                                 "sound Play_Water", "sound Play_Summer_Ambient"}));
             EXPECT_EQ(musicSeason(), 1);
             EXPECT_EQ(QV::AudioLogic_::GetInstance().GetSeasonTarget(), 1.0f);
         },
         [&] {
             EXPECT_NEAR(W(0), tuning.summerFirst.to, 1e-4f);
             EXPECT_FLOAT_EQ(WaterAlpha(), tuning.summerWaterAlpha);
             EXPECT_FALSE(singer->SoundPlayed());
             // The vehicle flying into the rain darkens the summer's water for that frame only.
             vehicle->OnCollision(Get<Gedankenexperiment::Collider>(cloud, SD::CID_Collider));
             Year(1);
             EXPECT_FLOAT_EQ(WaterAlpha(), tuning.rainWaterAlpha);
             Year(1);
             EXPECT_FLOAT_EQ(WaterAlpha(), tuning.summerWaterAlpha);
         }},
        {QV::StoryStage::kFourthGroup, 29, {}, {}},
        {QV::StoryStage::kFifthGroup, 29, {}, {}},
        {QV::StoryStage::kLateSummer, 29, {}, {}},
        {QV::StoryStage::kSummerStorms,
         29,
         {},
         [&] {
             EXPECT_TRUE(singer->SoundPlayed());
             EXPECT_NEAR(W(0), tuning.summerLast.to, 1e-4f);
             EXPECT_EQ(musicSeason(), 2);
             EXPECT_FLOAT_EQ(W(1), 0.0f);
         }},
        // Fall grows in.
        {QV::StoryStage::kFall, 50,
         [&] {
             EXPECT_EQ(GrassFieldProbe::GrowthTime(renderer->GetGrassField()), tuning.grassGrowthSeconds);
             EXPECT_EQ(GrassFieldProbe::Growth(renderer->GetGrassField()), 0.0f);
         },
         [&] { EXPECT_NEAR(W(1), tuning.fall.to, 1e-4f); }},
        // Winter comes a while into the last stage and takes its blend's time; the strings leave
        // the seasons' levels.
        {QV::StoryStage::kWinter, 30,
         [&] {
             EXPECT_EQ(sound.Sounds(), (std::vector<std::string>{"sound Play_Story_Step", "sound Play_Winter_Ambient",
                                                                 "sound Play_Ending_Strings"}));
         },
         [&] {
             EXPECT_EQ(W(2), 0.0f);
             Year(5);
             EXPECT_GT(W(2), 0.0f);
             EXPECT_LT(W(2), 0.1f);
             EXPECT_EQ(musicSeason(), 3);
             Year(140);
             EXPECT_NEAR(W(2), tuning.winter.to, 1e-4f);
         }},
        // The last stage is final.
        {QV::kFinalStoryStage, 0, {}, {}},
    };
    for (const Stage& row : year) {
        SCOPED_TRACE("step into stage " + std::to_string(QV::StageNumber(row.stage)));
        sound.Forget();
        seasons.AdvanceStory();
        Year(1);
        EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), row.stage);
        if (row.entered) row.entered();
        Year(row.settleFrames);
        EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), row.stage);
        if (row.settled) row.settled();
    }

    // A new run starts from spring again, the strings following the seasons.
    sound.Forget();
    seasons.ResetCycle();
    EXPECT_EQ(sound.Sounds(), std::vector<std::string>{"sound Strings_Follow_Seasons"});
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kSpring);
    EXPECT_EQ(seasons.GetStoryCounter(), 0);
    EXPECT_EQ(W(1), 0.0f);
    EXPECT_EQ(W(2), 0.0f);
}

// A group is active only through its own stage: the lights that obey their group (a gathering's
// glow) are dark before it comes in and once the next stage has sent it away, so the one lit is
// the one still to be flown through.
TEST_F(SeasonCycleTest, AGroupIsActiveFromItsStageUntilTheNextSendsItAway) {
    Configure("");
    Spawn("Vehicle", "Player");
    auto* group = Get<SD::Group>(Spawn("Gathering", "Gathering_1"), SD::CID_Group);
    seasons.ResetCycle();
    Year(1);
    EXPECT_FALSE(group->IsActive()) << "in spring";
    seasons.AdvanceStory();
    Year(1);
    ASSERT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kFirstGroup);
    EXPECT_TRUE(group->IsActive()) << "its own stage";
    seasons.AdvanceStory();
    Year(1);
    ASSERT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kSecondGroup);
    EXPECT_FALSE(group->IsActive()) << "sent away by the next stage";
}

// The next gathering is the story's to name: the member of its stage's group whose trigger collects
// it, while the group is on and its spawner releases fireflies. None in the opening, whose group
// the world starts without bringing it in, none once it is collected, and the next stage's once
// that stage comes; never the other spawner of its group.
TEST_F(SeasonCycleTest, TheNextGatheringIsTheStagesOwnWhileItsFirefliesAreOut) {
    Configure("");
    Spawn("Vehicle", "Player");
    Spawn("Fireflies", "Fireflies");
    SD::GameObject* first = Spawn("FirstGathering", "Gathering_1");
    SD::GameObject* second = Spawn("SecondGathering", "Gathering_2");
    seasons.ResetCycle();
    Year(1);
    EXPECT_EQ(seasons.NextGathering(), nullptr) << "in the opening";
    seasons.AdvanceStory();
    Year(1);
    EXPECT_EQ(seasons.NextGathering(), first) << "the first group's";
    Get<QV::Spawner>(first, SD::CID_Spawner)->SetSpawn_state(false);
    EXPECT_EQ(seasons.NextGathering(), nullptr) << "collected";
    seasons.AdvanceStory();
    Year(1);
    EXPECT_EQ(seasons.NextGathering(), second) << "the second group's";
}

// The world's effects and entrances follow the story: the player's dust wakes once with the
// world, it snows from the start until summer comes and again in the winter, and a group's
// played-out entrances play again.
TEST_F(SeasonCycleTest, TheStoryWakesTheDustLetsItSnowInWinterAndReplaysEntrances) {
    Configure("");
    SD::GameObject* player = Spawn("Vehicle", "Player");
    auto* dust = static_cast<Dust*>(player->AddComponent(SD::CID_DustSystem));
    Snow* snows[2];
    for (int i = 0; i < 2; ++i) {
        SD::GameObject* snowObject = factory.NewGameObject();
        snowObject->NameObject(i == 0 ? "Snow_0" : "Snow_1");
        snows[i] = static_cast<Snow*>(snowObject->AddComponent(SD::CID_Snow));
        EXPECT_FALSE(snows[i]->IsActive());
    }
    Snow* snow = snows[0];
    SD::GameObject* grower = Spawn("Grower", "Grower");
    seasons.ResetCycle();
    EXPECT_TRUE(snows[0]->IsActive() && snows[1]->IsActive()) << "the world opens in snow";

    Year(1);
    EXPECT_TRUE(dust->IsActive());
    EXPECT_EQ(dust->starts, 1);
    Year(20);
    EXPECT_EQ(dust->starts, 1) << "an active dust is left alone";
    EXPECT_FLOAT_EQ(grower->GetTransform().GetScale().x, 2.0f) << "its entrance has played out";

    for (int step = 1; step <= 2; ++step) {
        seasons.AdvanceStory();
        Year(1);
    }
    EXPECT_TRUE(snow->IsActive());
    seasons.AdvanceStory();
    Year(1);
    ASSERT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kSummer);
    EXPECT_FALSE(snows[0]->IsActive() || snows[1]->IsActive()) << "the ice melts";
    EXPECT_EQ(snow->starts, 0);
    // Brought in again, the grower starts over from nothing and grows back.
    EXPECT_LT(grower->GetTransform().GetScale().x, 1.0f);
    Year(20);
    EXPECT_FLOAT_EQ(grower->GetTransform().GetScale().x, 2.0f);

    while (qvtest::SowlarSystemProbe::Stage(seasons) != QV::StoryStage::kFall) {
        seasons.AdvanceStory();
        Year(1);
        EXPECT_FALSE(snows[0]->IsActive() || snows[1]->IsActive())
            << "stage " << QV::StageNumber(qvtest::SowlarSystemProbe::Stage(seasons));
    }
    seasons.AdvanceStory();
    Year(1);
    ASSERT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kWinter);
    EXPECT_TRUE(snows[0]->IsActive() && snows[1]->IsActive()) << "winter";
}

// A season change reaches the frame: the effect constants every shader reads carry the
// smoothed ambient and fog colours, the fog distances and the season weights.
TEST_F(SeasonCycleTest, TheSeasonLookReachesTheFramesEffectConstants) {
    DrawingRenderer();
    Configure("SpringFogNear=20\nFallAmbientLightColor_red=0\nFallFogNear=60\n");
    Spawn("Vehicle", "Player");
    const auto constant = [this](const std::string& name) {
        std::vector<float> last;
        for (const platform::gfx::Command& c : renderer->GetDeviceLayer().GetDevice()->LastFrame())
            if (c.op == platform::gfx::Op::kSetParameter && c.name == name)
                last.assign(c.v, c.v + std::min<uint32_t>(c.a[0], 3));
        return last;
    };
    renderer->Update(kDt);
    EXPECT_EQ(constant("g_fog_near"), std::vector<float>{20.0f});
    EXPECT_EQ(constant("globalAmbient"), (std::vector<float>{1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(constant("summer_to_fall_transition_value"), std::vector<float>{0.0f});

    seasons.SetSeasonWeight(SD::Season::kFall, 1.0f);
    for (int i = 0; i < 3; ++i) {
        seasons.Update(kDt);
        renderer->Update(kDt);
    }
    EXPECT_EQ(constant("summer_to_fall_transition_value"), std::vector<float>{1.0f});
    EXPECT_EQ(constant("g_fog_near"), std::vector<float>{60.0f});
    // Three frames of smoothing from red 1 towards the fall's 0.
    const std::vector<float> ambient = constant("globalAmbient");
    ASSERT_EQ(ambient.size(), 3u);
    EXPECT_NEAR(ambient[0], 0.729f, 1e-5f);
    EXPECT_NEAR(ambient[1], 1.0f, 1e-5f);
}

TEST_F(SeasonCycleTest, WithoutAPlayerTheStoryWaitsAndASkippedStepCatchesUpOneStageAFrame) {
    Configure("");
    seasons.ResetCycle();
    seasons.AdvanceStory();
    Year(3);
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kSpring);
    Spawn("Vehicle", "Player");
    Year(1);
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kFirstGroup);
    qvtest::SowlarSystemProbe::SetStoryCounter(seasons, 5);
    Year(1);
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kSecondGroup);
    Year(2);
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kFourthGroup);
    Year(10);
    EXPECT_EQ(qvtest::SowlarSystemProbe::Stage(seasons), QV::StoryStage::kFifthGroup);
}

}  // namespace

namespace {

using namespace playtest;

class LightningTest : public SeasonCycleTest {};

TEST_F(LightningTest, HoldingTheLightningKeyFlashesTheSkyUntilItIsLetGo) {
    Configure("");
    Spawn("Vehicle", "Player");
    seasons.StartLightning();
    EXPECT_TRUE(qvtest::SowlarSystemProbe::IsLightningActive(seasons));
    input.SetDevKeysEnabled(true);
    keys = {SD::key_N};
    bool flashed = false;
    for (int i = 0; i < 100; ++i) {
        Year(1, 0.05f);
        flashed |= qvtest::SowlarSystemProbe::CurrentFog(seasons).x < 0.5f;
    }
    EXPECT_TRUE(flashed);
    SD::GameObject* flash = factory.GetGameObject(std::string("Lightning"));
    ASSERT_NE(flash, nullptr);
    const SD::Vec3 at = flash->GetTransform().GetLocalPos();
    EXPECT_GE(at.y, 8000.0f - 1000.0f);
    EXPECT_LT(at.y, 15000.0f + 1000.0f);
    // Let go, the flash runs out within 0.75 s and its object goes.
    keys.clear();
    Year(20, 0.05f);
    EXPECT_FALSE(qvtest::SowlarSystemProbe::IsLightningActive(seasons));
    factory.Update(0);
    EXPECT_EQ(factory.GetGameObject(std::string("Lightning")), nullptr);
}

}  // namespace
