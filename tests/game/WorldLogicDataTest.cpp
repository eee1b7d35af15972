// Malformed level data for the weather, wind, trigger and scenery components: each bad field is
// logged or ignored, the object still loads with what could be read, and the others load whole.
#include <gtest/gtest.h>

#include "CollectorProbe.h"
#include "SeasonTransitionProbe.h"
#include "TallTombstoneProbe.h"
#include "WindProbe.h"
#include "WorldLogicTestSupport.h"

namespace {

using namespace worldtest;

// Adds a WorldSound that lives for each test; its Sounds() list is compared at the end.
class WorldLogicDataTest : public WorldLogicFixture {
protected:
    WorldSound sound;
};

TEST_F(WorldLogicDataTest, BadFieldsAreLoggedOrIgnoredAndTheObjectsStillLoad) {
    // Each blueprint carries one bad or extreme field. There is an action count far beyond the one
    // name given, a negative count, and a huge grass count of a blueprint that does not exist.
    // There is also a negative grass count, a Power that is not a number, a SeasonTransitionLogic
    // of unknown version 9, a volume type of -1, and an empty SyncLogic and TallTombstoneLogic.
    // The Player blueprint gives the season volume someone to hold.
    Blueprints(
        Blueprint("GreedyCollector",
                  TransformXml({}) + Component("Collector", 1,
                                               StringXml("Group Name", "Flowers") + IntXml("Action Count", 2000000000) +
                                                   StringXml("Action Name", "CreateFlower"))) +
        Blueprint("NegativeCollector",
                  TransformXml({}) +
                      Component("Collector", 1, StringXml("Group Name", "Flowers") + IntXml("Action Count", -4))) +
        Blueprint("HugePatch", TransformXml({}) + Component("GrassPatchLogic", 0,
                                                            StringXml("Name of Grass Object To Make", "Nowhere") +
                                                                IntXml("Number of Grass Objects To Make", 100000000))) +
        Blueprint("NegativePatch", TransformXml({}) + Component("GrassPatchLogic", 0,
                                                                StringXml("Name of Grass Object To Make", "Blade") +
                                                                    IntXml("Number of Grass Objects To Make", -3))) +
        Blueprint("Blade", TransformXml({})) +
        Blueprint("BadWind", TransformXml({}) +
                                 Component("WindLogic", 0,
                                           Vec3Xml("Direction", 1, 0, 0) + "<Float name=\"Power\" value=\"strong\"/>" +
                                               FloatXml("Duration", 0.1f) + BoolXml("Imortal", true))) +
        Blueprint("FutureSeason",
                  TransformXml({}) + Component("SeasonTransitionLogic", 9,
                                               IntXml("Volume Type", 0) + StringXml("Transition Season", "Summer"))) +
        Blueprint("OddSeason",
                  TransformXml({}) + Component("SeasonTransitionLogic", 1,
                                               IntXml("Volume Type", -1) + StringXml("Transition Season", "Summer"))) +
        Blueprint("AimlessSync", TransformXml({}) + Component("SyncLogic", 0, "")) +
        Blueprint("NamelessTall", TransformXml({}) + Component("TallTombstoneLogic", 0, "")) +
        Blueprint("Player", TransformXml({})));
    // Captures stderr from here on, so every message logged while the objects load and run can be
    // searched in capture.Text().
    qvtest::StderrCapture capture;
    SD::GameObject* greedy = Spawn("GreedyCollector", "Greedy", {});
    SD::GameObject* negative = Spawn("NegativeCollector", "Negative", {});
    SD::GameObject* huge = Spawn("HugePatch", "Huge", {});
    SD::GameObject* few = Spawn("NegativePatch", "Few", {});
    SD::GameObject* wind = Spawn("BadWind", "Wind", {});
    // Placed far from the origin, so only Odd's volume, at the origin with the player, can hold
    // the player.
    SD::GameObject* future = Spawn("FutureSeason", "Future", {1000, 0, 0});
    SD::GameObject* odd = Spawn("OddSeason", "Odd", {});
    // Placed at (4, 5, 6) with no target, to show that syncing to nothing leaves the position
    // alone.
    SD::GameObject* sync = Spawn("AimlessSync", "Sync", {4, 5, 6});
    SD::GameObject* tall = Spawn("NamelessTall", "Tall", {});
    Spawn("Player", "Player", {});
    ASSERT_TRUE(greedy && negative && huge && few && wind && future && odd && sync && tall);
    // The count says 2000000000 but only one name follows; the reader keeps exactly the names
    // present.
    EXPECT_EQ(qvtest::CollectorProbe::ActionNames(*Get<QV::Collector>(greedy, SD::CID_Collector)),
              std::vector<std::string>{"CreateFlower"});
    // A negative count reads no names at all and logs the line checked next.
    EXPECT_TRUE(qvtest::CollectorProbe::ActionNames(*Get<QV::Collector>(negative, SD::CID_Collector)).empty());
    EXPECT_NE(capture.Text().find("action names expected"), std::string::npos);
    // Neither patch makes children: one names a missing blueprint, the other asks for -3.
    EXPECT_TRUE(huge->GetChildren().Empty());
    EXPECT_TRUE(few->GetChildren().Empty());
    auto* season = Get<QV::SeasonTransitionLogic>(future, SD::CID_SeasonTransitionLogic);
    // The unknown version 9 skips the fields, so the volume kind stays at its default box and the
    // season stays empty.
    EXPECT_EQ(qvtest::SeasonTransitionProbe::VolumeType(*season),
              QV::SeasonTransitionLogic::kBox);  // a version it does not know: defaults
    EXPECT_EQ(season->GetSeason(), "");
    // "strong" does not read as a float, so Power stays 0.
    EXPECT_EQ(qvtest::WindProbe::Power(*Get<QV::WindLogic>(wind, SD::CID_WindLogic)), 0.0f);
    // Three frames of 0.1 s each, enough to pass the wind's Duration of 0.1 s. Frames also runs
    // the factory's pending destructions and has the sound follow the season.
    Frames(3, 0.1f);
    // The wind object is still found by name after its duration ran out, so Imortal = true was
    // read despite the bad Power before it.
    EXPECT_EQ(factory.GetGameObject(std::string("Wind")), wind);  // its immortality was read
    EXPECT_EQ(sync->GetTransform().GetLocalPos(), SD::Vec3(4, 5, 6));
    EXPECT_EQ(qvtest::TallTombstoneProbe::Stage(*Get<QV::TallTombstoneLogic>(tall, SD::CID_TallTombstoneLogic)), 0);
    EXPECT_EQ(factory.GetGameObject(std::string("Tall")), tall);  // keeps its name
    // The odd volume's kind is refused on a line and it stays a box, which holds the player.
    EXPECT_NE(capture.Text().find("\"Volume Type\" -1 is no kind of volume"), std::string::npos) << capture.Text();
    // Version 1 reads the volume type; -1 is refused and the box default kept. That box, at the
    // origin with the player, still switches the world to summer.
    EXPECT_EQ(
        qvtest::SeasonTransitionProbe::VolumeType(*Get<QV::SeasonTransitionLogic>(odd, SD::CID_SeasonTransitionLogic)),
        QV::SeasonTransitionLogic::kBox);
    // One summer ambient sound per frame of the three Frames calls, and the world season's sound
    // season is summer.
    EXPECT_EQ(sound.Sounds(), std::vector<std::string>(3, "sound Play_Summer_Ambient"));
    EXPECT_EQ(SD::WorldSeason::Get().GetSoundSeason(), SD::SoundSeason::kSummer);
}

// Each component read from its level data writes the same fields back, in order.
TEST_F(WorldLogicDataTest, EachComponentWritesBackWhatItRead) {
    // kind is both the component's registered name and the spawned object's name. The test writes
    // fields inside the component element with version, and expects written to be the values the
    // ValueWriter records, in order. Vector components are recorded without a name, as in "=1".
    struct Case {
        const char* kind;
        SD::ComponentID id;
        int version;
        std::string fields;
        std::vector<std::string> written;
    };
    // Components with no fields write nothing back. WindLogic's Direction shows as three nameless
    // entries before its named ones.
    const Case cases[] = {
        {"SeasonalColorInterpLogic",
         SD::CID_SeasonalColorInterpLogic,
         0,
         Vec4Xml("Spring Color", {1, 2, 3, 4}) + Vec4Xml("Summer Color", {5, 6, 7, 8}) +
             Vec4Xml("Fall Color", {9, 10, 11, 12}) + Vec4Xml("Winter Color", {13, 14, 15, 16}),
         {"=1", "=2", "=3", "=4", "=5", "=6", "=7", "=8", "=9", "=10", "=11", "=12", "=13", "=14", "=15", "=16"}},
        {"RainLogic", SD::kRainLogicID, 0, "", {}},
        {"SyncLogic",
         SD::kSyncLogicID,
         0,
         StringXml("Target", "Moon") + BoolXml("Sync Pos", false) + BoolXml("Sync Orient", true),
         {"Target=Moon", "Sync Pos=false", "Sync Orient=true"}},
        {"HackProximitySpawn",
         SD::kHackProximitySpawnID,
         0,
         FloatXml("Proximity Radius", 12.5f),
         {"Proximity Radius=12.5"}},
        {"CameraTransitionTrigger",
         SD::kCameraTransitionTriggerID,
         0,
         FloatXml("Trans Radius", 40),
         {"Trans Radius=40"}},
        {"HudFadeTrigger",
         SD::CID_HudFadeTrigger,
         0,
         FloatXml("Distance To Trigger", 7) + StringXml("Hud Name", "Poem"),
         {"Distance To Trigger=7", "Hud Name=Poem"}},
        {"WindLogic",
         SD::CID_WindLogic,
         0,
         Vec3Xml("Direction", 0, 0, 1) + FloatXml("Power", 3) + FloatXml("Duration", 4) + BoolXml("Imortal", true),
         {"=0", "=0", "=1", "Power=3", "Duration=4", "Imortal=true"}},
        {"FloatingBulbLogic",
         SD::CID_FloatingBulbLogic,
         0,
         FloatXml("Rotation Scale", 2) + FloatXml("Movement Distance Scale", 3),
         {"Rotation Scale=2", "Movement Distance Scale=3"}},
        {"LilyPadLogic",
         SD::CID_LilyPadLogic,
         0,
         FloatXml("Rotation Scale", 4) + FloatXml("Movement Distance Scale", 5),
         {"Rotation Scale=4", "Movement Distance Scale=5"}},
        {"GrassPatchLogic",
         SD::CID_GrassPatchLogic,
         0,
         StringXml("Name of Grass Object To Make", "Nothing") + IntXml("Number of Grass Objects To Make", 0),
         {"Name of Grass Object To Make=Nothing", "Number of Grass Objects To Make=0"}},
        {"CrystalLogic",
         SD::kCrystalLogicID,
         0,
         FloatXml("Min Dist", 5) + FloatXml("Max Dist", 6),
         {"Min Dist=5", "Max Dist=6"}},
        {"TallTombstoneLogic", SD::CID_TallTombstoneLogic, 0, StringXml("Object Name", "Stone"), {"Object Name=Stone"}},
        {"CloudLogic", SD::CID_CloudLogic, 0, "", {}},
        {"QuorvantaLogic", SD::CID_QuorvantaLogic, 0, "", {}},
        {"NaiveGrassBillboardLogic", SD::CID_NaiveGrassBillboardLogic, 0, "", {}},
        {"FloatingIslandLogic", SD::kFloatingIslandLogicID, 0, "", {}},
    };
    std::string blueprints;
    // All blueprints are joined and registered in one Blueprints call before any object is
    // spawned.
    for (const Case& c : cases)
        blueprints +=
            Blueprint(std::string("Data") + c.kind, TransformXml({}) + Component(c.kind, c.version, c.fields));
    Blueprints(blueprints);
    for (const Case& c : cases) {
        // Every object is spawned at y = 1000 and named after its component's kind.
        SD::GameObject* object = Spawn((std::string("Data") + c.kind).c_str(), c.kind, {0, 1000, 0});
        // A failed spawn yields a null component, so the assertion below reports the kind instead
        // of crashing.
        SD::Component* component = object ? object->GetComponent(c.id) : nullptr;
        ASSERT_NE(component, nullptr) << c.kind;
        EXPECT_EQ(component->VGetVersion(), c.version) << c.kind;
        ValueWriter writer;
        // The component serializes with the version it reports, which must be the version it was
        // read with.
        component->VSerialize(writer, component->VGetVersion());
        EXPECT_EQ(writer.values, c.written) << c.kind;
    }
}

}  // namespace
