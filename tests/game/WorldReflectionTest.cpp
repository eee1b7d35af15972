// The world logic components' properties as the level editor reaches them through their
// published accessors: each one on the edited object's tweak bar, and an edit there reaching the
// component and changing what it does. Also which components publish nothing, and the log line
// for a property or action name that no table holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CollectorProbe.h"
#include "FireflyProbe.h"
#include "GameTestSupport.h"
#include "SpawnLogicProbe.h"
#include "TriggerProbe.h"
#include "WorldTestSupport.h"
#include "game/components/CircularSpinningLightLogic.h"
#include "game/components/CloudLogic.h"
#include "game/components/Collector.h"
#include "game/components/FloatingBulbLogic.h"
#include "game/components/GrassLogic.h"
#include "game/components/IslandLogic.h"
#include "game/components/LightLogic.h"
#include "game/components/LilyPadLogic.h"
#include "game/components/MoonLogic.h"
#include "game/components/ProximityTriggers.h"
#include "game/components/QuorvPhantom.h"
#include "game/components/RainLogic.h"
#include "game/components/SceneryMarkers.h"
#include "game/components/SeasonTransitionLogic.h"
#include "game/components/SeasonalColorInterpLogic.h"
#include "game/components/SimpleTombstoneLogic.h"
#include "game/components/StarfallLeaves.h"
#include "game/components/SyncLogic.h"
#include "game/components/TallTombstoneLogic.h"
#include "game/components/Tombstones.h"
#include "game/components/WindLogic.h"
#include "game/editor/ObjectLabel.h"
#include "game/editor/TweakableSystem.h"
#include "game/fireflies/Firefly.h"
#include "game/hud/CheckBox.h"
#include "game/hud/HudCollector.h"
#include "game/hud/Slider.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"

namespace {

using namespace worldtest;

namespace tw = platform::tweak;

// Registers creators for the light, tombstone, moon, proximity, camera and phantom components so
// AddComponent and blueprints can make them here. It then initializes the editor; the destructor
// shuts the editor down.
class WorldReflectionTest : public WorldFixture {
protected:
    WorldReflectionTest() {
        factory.RegisterComponentCreator("FadeInLightLogic", SD::kFadeInLightLogicID,
                                         new SD::ComponentCreator<QV::FadeInLightLogic>);
        factory.RegisterComponentCreator("PulsingLightLogic", SD::CID_PulsingLightLogic,
                                         new SD::ComponentCreator<QV::PulsingLightLogic>);
        factory.RegisterComponentCreator("FloatingLightLogic", SD::kFloatingLightLogicID,
                                         new SD::ComponentCreator<QV::FloatingLightLogic>);
        factory.RegisterComponentCreator("CircularSpinningLightLogic", SD::kCircularSpinningLightLogicID,
                                         new SD::ComponentCreator<QV::CircularSpinningLightLogic>);
        factory.RegisterComponentCreator("MainTombstone", SD::CID_MainTombstone,
                                         new SD::ComponentCreator<QV::MainTombstone>);
        factory.RegisterComponentCreator("MoonLogic", SD::kMoonLogicID, new SD::ComponentCreator<QV::MoonLogic>);
        factory.RegisterComponentCreator("HackProximitySpawn", SD::kHackProximitySpawnID,
                                         new SD::ComponentCreator<QV::HackProximitySpawn>);
        factory.RegisterComponentCreator("CameraTransitionTrigger", SD::kCameraTransitionTriggerID,
                                         new SD::ComponentCreator<QV::CameraTransitionTrigger>);
        factory.RegisterComponentCreator("QuorvPhantom", SD::CID_QuorvPhantom,
                                         new SD::ComponentCreator<QV::QuorvPhantom>);
        editor.Initialize();
    }
    ~WorldReflectionTest() override { editor.Shutdown(); }

    // Finds the tweak bar by the label ObjectLabel gives the object; the object must have been
    // shown in the editor for a bar to exist.
    tw::Bar* BarOf(SD::GameObject* object) { return tw::FindBar(QV::ObjectLabel(object)); }
    // The variables the bar shows in the group of that component, in the bar's order.
    static std::vector<tw::ItemInfo> Group(tw::Bar* bar, const std::string& group) {
        // Keeps only variable items whose "group" parameter equals the group name, in the bar's
        // order. Items of other kinds, and variables without a group, are skipped.
        std::vector<tw::ItemInfo> items;
        for (const tw::ItemInfo& item : tw::Items(bar)) {
            const auto it = item.params.find("group");
            if (item.kind == tw::ItemKind::kVariable && it != item.params.end() && it->second == group)
                items.push_back(item);
        }
        return items;
    }
    // Fails the current test if the bar cannot read the variable, and returns an empty string in
    // that case.
    static std::string Read(tw::Bar* bar, const std::string& variable) {
        std::string text;
        EXPECT_TRUE(tw::ReadValue(bar, variable, &text)) << variable;
        return text;
    }

    // Declared before editor, so it is constructed first and destroyed last.
    gametest::ReflectionScope reflection;
    QV::TweakableSystem editor;
};

// Every property a world component publishes is a variable of its group on the edited object's
// bar, writable; a value typed there is what the bar shows next, and what the component itself
// holds (the setters' own rules applied: a negative duration is 0, an unknown action is named
// invalid, nothing else clamped or converted).
TEST_F(WorldReflectionTest, TheEditorShowsEveryPropertyAndAnEditReachesTheComponent) {
    // typed is written into the variable; shown is the text the bar must read back afterward.
    struct Edit {
        const char* variable;
        const char* typed;
        const char* shown;
    };
    struct Case {
        const char* component;
        SD::ComponentID id;
        // A variable may repeat to test a second write, such as Num_active_objects 12 then 0.
        // holds checks the component after the last edit.
        std::vector<Edit> edits;  // every variable the group shows, in its order, at least once
        std::function<void(SD::Component*)> holds;
    };
    // Setter rules seen here: SpawnLogic's Duration typed as -1 reads back 0. GroupSpawner's
    // Action accepts "Invalid Action" as shown text. Negative distances, radii and speeds are kept
    // as typed.
    const std::vector<Case> cases = {
        {"FloatingLogic",
         SD::CID_Floating,
         {{"MoveDelta", "7.5", "7.5"}, {"MoveSpeed", "-1.25", "-1.25"}},
         [](SD::Component* c) {
             auto* logic = static_cast<QV::FloatingLogic*>(c);
             EXPECT_EQ(logic->GetMoveDelta(), 7.5f);
             EXPECT_EQ(logic->GetMoveSpeed(), -1.25f);
         }},
        {"SpinningLogic",
         SD::kSpinningLogicID,
         {{"SpinAxis", "2", "2"},
          {"SpinSpeed", "3.5", "3.5"},
          {"SpinActivationDistance", "40", "40"},
          {"SpinTimeToActivate", "0.75", "0.75"},
          {"SpinStarted", "true", "true"}},
         [](SD::Component* c) {
             auto* logic = static_cast<QV::SpinningLogic*>(c);
             EXPECT_EQ(logic->GetSpinAxis(), 2);
             EXPECT_EQ(logic->GetSpinSpeed(), 3.5f);
             EXPECT_TRUE(logic->GetSpinStarted());
         }},
        {"Spawner",
         SD::CID_Spawner,
         {{"Spawn_fn", "Spawn_Green_Firefly", "Spawn_Green_Firefly"},
          {"Pos_fn", "GeneratePos_AtSpawner", "GeneratePos_AtSpawner"},
          {"Num_active_objects", "12", "12"},
          {"Num_active_objects", "0", "0"},
          {"Spawn_rate", "2.5", "2.5"},
          {"Spawn_state", "true", "true"}},
         [](SD::Component* c) {
             auto* spawner = static_cast<QV::Spawner*>(c);
             EXPECT_STREQ(spawner->GetSpawn_fn(), "Spawn_Green_Firefly");
             EXPECT_EQ(spawner->GetSpawn_rate(), 2.5f);
         }},
        {"GroupSpawner",
         SD::CID_GroupSpawner,
         {{"GroupName", "Group_03", "Group_03"},
          {"Action", "SpawnWithDelay", "SpawnWithDelay"},
          {"Action", "Invalid Action", "Invalid Action"}},
         [](SD::Component* c) { EXPECT_STREQ(static_cast<QV::GroupSpawner*>(c)->GetGroupName(), "Group_03"); }},
        {"SpawnLogic",
         SD::CID_SpawnLogic,
         {{"Delay", "2.5", "2.5"},
          {"Duration", "3", "3"},
          {"Duration", "-1", "0"},
          {"ActionName", "RiseUp", "RiseUp"},
          {"SinkDepth", "12", "12"}},
         [](SD::Component* c) {
             auto* logic = static_cast<QV::SpawnLogic*>(c);
             EXPECT_EQ(logic->GetDuration(), 0.0f);
             EXPECT_EQ(logic->GetSinkDepth(), 12.0f);
         }},
        {"FadeInLightLogic",
         SD::kFadeInLightLogicID,
         {{"LightFadeTime", "4.5", "4.5"}, {"FadeLightDistanceCheck", "-30", "-30"}},
         [](SD::Component* c) { EXPECT_EQ(static_cast<QV::FadeInLightLogic*>(c)->GetLightFadeTime(), 4.5f); }},
        {"PulsingLightLogic",
         SD::CID_PulsingLightLogic,
         {{"LightPulseSpeed", "2.25", "2.25"},
          {"LightPulseIntensity", "250000", "250000"},
          {"PulseStart", "true", "true"},
          {"PulseStart", "false", "false"}},
         [](SD::Component* c) { EXPECT_FALSE(static_cast<QV::PulsingLightLogic*>(c)->GetPulseStart()); }},
        // "Number Of Lights" has no accessor; each colour channel is its own variable.
        {"CircularSpinningLightLogic",
         SD::kCircularSpinningLightLogicID,
         {{"SpinningLightRadius", "25", "25"},
          {"SpinSpeed", "-0.5", "-0.5"},
          {"SpinningLightsColorR", "0.1", "0.1"},
          {"SpinningLightsColorG", "0.2", "0.2"},
          {"SpinningLightsColorB", "0.3", "0.3"},
          {"SpinningLightsColorA", "0.4", "0.4"},
          {"SpinningLightsAttenNear", "5", "5"},
          {"SpinningLightsAttenFar", "500", "500"}},
         [](SD::Component* c) {
             auto* logic = static_cast<QV::CircularSpinningLightLogic*>(c);
             EXPECT_FLOAT_EQ(logic->GetSpinningLightsColorR(), 0.1f);
             EXPECT_FLOAT_EQ(logic->GetSpinningLightsColorG(), 0.2f);
             EXPECT_FLOAT_EQ(logic->GetSpinningLightsColorB(), 0.3f);
         }},
        {"FloatingLightLogic",
         SD::kFloatingLightLogicID,
         {{"Extents", "12", "12"}, {"Speed", "0", "0"}},
         [](SD::Component* c) { EXPECT_EQ(static_cast<QV::FloatingLightLogic*>(c)->GetExtents(), 12.0f); }},
        {"MainTombstone",
         SD::CID_MainTombstone,
         {{"GroupName", "Stones_North", "Stones_North"}, {"GroupName", "", ""}, {"GroupName", "Ring", "Ring"}},
         [](SD::Component* c) { EXPECT_STREQ(static_cast<QV::MainTombstone*>(c)->GetGroupName(), "Ring"); }},
        // Stored as typed: no conversion of the angle, no clamping.
        {"MoonLogic",
         SD::kMoonLogicID,
         {{"Radius", "2500", "2500"},
          {"StartingZRotation", "-45", "-45"},
          {"MoonScale", "12.5", "12.5"},
          {"Radius", "-1", "-1"}},
         [](SD::Component* c) {
             auto* moon = static_cast<QV::MoonLogic*>(c);
             EXPECT_EQ(moon->GetRadius(), -1.0f);
             EXPECT_EQ(moon->GetStartingZRotation(), -45.0f);
             EXPECT_EQ(moon->GetMoonScale(), 12.5f);
         }},
        {"HackProximitySpawn",
         SD::kHackProximitySpawnID,
         {{"Proximity", "300", "300"}},
         [](SD::Component* c) { EXPECT_EQ(static_cast<QV::HackProximitySpawn*>(c)->GetProximity(), 300.0f); }},
        {"CameraTransitionTrigger",
         SD::kCameraTransitionTriggerID,
         {{"TransRadius", "75", "75"}},
         [](SD::Component* c) { EXPECT_EQ(static_cast<QV::CameraTransitionTrigger*>(c)->GetTransRadius(), 75.0f); }},
        // The music-aware phantom shows exactly the phantom's properties, bound to itself.
        {"QuorvPhantom",
         SD::CID_QuorvPhantom,
         {{"3D", "true", "true"},
          {"Begin", "true", "true"},
          {"Begin", "false", "false"},
          {"EventName", "Play_Island", "Play_Island"}},
         [](SD::Component* c) {
             auto* phantom = static_cast<QV::QuorvPhantom*>(c);
             EXPECT_TRUE(phantom->Get3D());
             EXPECT_STREQ(phantom->GetEventName(), "Play_Island");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        // A bare object with just the one component, so the bar shows only that component's group
        // besides whatever the object itself adds.
        SD::GameObject* object = factory.NewGameObject();
        SD::Component* component = object->AddComponent(c.id);
        ASSERT_NE(component, nullptr);
        editor.ShowObject(object);
        tw::Bar* bar = BarOf(object);
        ASSERT_NE(bar, nullptr);

        // Variable names in first-appearance order with repeats dropped. For example, Spawner's
        // six edits give five expected variables.
        std::vector<std::string> expected;
        for (const Edit& edit : c.edits)
            if (std::find(expected.begin(), expected.end(), edit.variable) == expected.end())
                expected.push_back(edit.variable);
        std::vector<std::string> shown;
        for (const tw::ItemInfo& item : Group(bar, c.component)) {
            shown.push_back(item.name);
            EXPECT_FALSE(item.readOnly) << item.name;
        }
        // Exact equality, so a published property missing from the edits, an extra one, or a
        // change of order all fail.
        EXPECT_EQ(shown, expected);

        for (const Edit& edit : c.edits) {
            // Each edit is written and read straight back, so a setter that changes the value
            // shows up as the difference between typed and shown.
            EXPECT_TRUE(tw::WriteValue(bar, edit.variable, edit.typed)) << edit.variable;
            EXPECT_EQ(Read(bar, edit.variable), edit.shown) << edit.variable << " typed as " << edit.typed;
        }
        // Runs after all edits, so it sees the last value written to each variable.
        c.holds(component);
        // Hiding the object removes its bar before the next case shows a new object.
        editor.HideObject(object);
    }
}

// An edit in the editor changes what the component does from the next frame: a floating object
// bobs by the extent and at the speed typed on its bar.
TEST_F(WorldReflectionTest, AFloatingObjectBobsByTheExtentAndSpeedTypedInTheEditor) {
    // The blueprint's extent 2 and speed 3 are overwritten through the bar before any frame runs.
    Blueprints(Blueprint("Bobber", TransformXml({}) + Header("FloatingLogic", 1) + FloatXml("Move Extent", 2) +
                                       FloatXml("Move Speed", 3) + "</FloatingLogic>"));
    SD::GameObject* bobber = Spawn("Bobber", "Bobber", {1, 10, -2});
    editor.ShowObject(bobber);
    tw::Bar* bar = BarOf(bobber);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(tw::WriteValue(bar, "MoveDelta", "5"));
    ASSERT_TRUE(tw::WriteValue(bar, "MoveSpeed", "1.5"));
    // The sine uses the time before the frame's step: the first frame stays at the start.
    const float dt = 0.1f;
    for (int frame = 0; frame < 8; ++frame) {
        Frame(dt);
        // Frame k uses time k × 0.1 before its step, so y = 10 + 5 sin(0.15 k). At frame 0 y = 10;
        // at frame 3 y = 10 + 5 sin(0.45) ≈ 12.175.
        EXPECT_NEAR(bobber->GetTransform().GetLocalPos().y, 10.0f + 5.0f * std::sin(1.5f * dt * frame), 1e-4f) << frame;
    }
}

// A spinner waiting for the player to come near turns once the editor starts it, with nobody
// near; left alone, it keeps still.
TEST_F(WorldReflectionTest, ASpinnerStartedInTheEditorTurnsWithNoPlayerNear) {
    // Both spinners start stopped and wait for a player within 10, and no player is spawned. Only
    // the editor's SpinStarted can set one turning.
    Blueprints(Blueprint("Spinner", TransformXml({}) + Header("SpinningLogic", 0) + IntXml("Spin Axis", 1) +
                                        FloatXml("Spin Speed", 2.0f) + BoolXml("Start Spinning", false) +
                                        FloatXml("Activation Distance", 10.0f) + FloatXml("Activation Time", 0.0f) +
                                        "</SpinningLogic>"));
    SD::GameObject* edited = Spawn("Spinner", "Edited", {0, 0, 0});
    SD::GameObject* alone = Spawn("Spinner", "Alone", {50, 0, 0});
    editor.ShowObject(edited);
    tw::Bar* bar = BarOf(edited);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(tw::WriteValue(bar, "SpinStarted", "true"));
    // Four frames of 0.25 s, one second of turning in all.
    for (int frame = 0; frame < 4; ++frame) Frame(0.25f);
    const SD::Mtx33 still = alone->GetTransform().GetOrient();
    const SD::Mtx33 turned = edited->GetTransform().GetOrient();
    // The untouched spinner keeps an identity orientation.
    EXPECT_EQ(still(0, 0), 1.0f);
    // Element (0,0) falls below 1 while (1,1) stays 1, which is a turn about the Y axis.
    EXPECT_LT(turned(0, 0), 0.999f) << "turned about its local Y";
    EXPECT_NEAR(turned(1, 1), 1.0f, 1e-5f);
}

// Each component's identity, and whether it publishes anything: those without properties to
// publish stay out of the reflection altogether.
TEST_F(WorldReflectionTest, ComponentIdentityAndReflection) {
    // reflected is whether the component also derives from IRTTIUser, the base the editor's
    // reflection uses.
    struct Case {
        const char* name;
        std::function<SD::Component*()> make;
        SD::ComponentID id;
        bool reflected;
    };
    const std::vector<Case> cases = {
        {"HudCollector", [] { return new QV::HudCollector; }, SD::CID_HudCollector, false},
        {"CheckBox", [] { return new QV::CheckBox; }, SD::CID_CheckBox, false},
        {"Slider", [] { return new QV::Slider; }, SD::CID_Slider, false},
        {"CloudLogic", [] { return new QV::CloudLogic; }, SD::CID_CloudLogic, false},
        {"StarfallTreeLeafLogic", [] { return new QV::StarfallTreeLeafLogic; }, SD::CID_StarfallTreeLeafLogic, false},
        {"NaiveGrassBillboardLogic", [] { return new QV::NaiveGrassBillboardLogic; }, SD::CID_NaiveGrassBillboardLogic,
         false},
        {"SpringStarfallTreeLeafLogic", [] { return new QV::SpringStarfallTreeLeafLogic; },
         SD::CID_SpringStarfallTreeLeafLogic, false},
        {"SummerStarfallTreeLeafLogic", [] { return new QV::SummerStarfallTreeLeafLogic; },
         SD::CID_SummerStarfallTreeLeafLogic, false},
        {"GrassPatchLogic", [] { return new QV::GrassPatchLogic; }, SD::CID_GrassPatchLogic, false},
        {"ShortTombstone", [] { return new QV::ShortTombstone; }, SD::CID_ShortTombstone, false},
        {"TallTombstoneLogic", [] { return new QV::TallTombstoneLogic; }, SD::CID_TallTombstoneLogic, false},
        {"LilyPadLogic", [] { return new QV::LilyPadLogic; }, SD::CID_LilyPadLogic, false},
        {"WindTubeLogic", [] { return new QV::WindTubeLogic; }, SD::CID_WindTubeLogic, false},
        {"QuorvPhantom", [] { return new QV::QuorvPhantom; }, SD::CID_QuorvPhantom, true},
        {"FloatingBulbLogic", [] { return new QV::FloatingBulbLogic; }, SD::CID_FloatingBulbLogic, false},
        {"MainTombstone", [] { return new QV::MainTombstone; }, SD::CID_MainTombstone, true},
        {"Collector", [] { return new QV::Collector; }, SD::CID_Collector, false},
        {"WindTrigger", [] { return new QV::WindTrigger; }, SD::CID_WindTrigger, false},
        {"SeasonTransitionLogic", [] { return new QV::SeasonTransitionLogic; }, SD::CID_SeasonTransitionLogic, false},
        {"MountainSplitLogic", [] { return new QV::MountainSplitLogic; }, SD::CID_MountainSplitLogic, false},
        {"SeasonalColorInterpLogic", [] { return new QV::SeasonalColorInterpLogic; }, SD::CID_SeasonalColorInterpLogic,
         false},
        {"HudFadeTrigger", [] { return new QV::HudFadeTrigger; }, SD::CID_HudFadeTrigger, false},
        {"RainLogic", [] { return new QV::RainLogic; }, SD::kRainLogicID, false},
        {"CameraTransitionTrigger", [] { return new QV::CameraTransitionTrigger; }, SD::kCameraTransitionTriggerID,
         true},
        {"RingTreeWindStreamLogic", [] { return new QV::RingTreeWindStreamLogic; }, SD::kRingTreeWindStreamLogicID,
         false},
        {"SyncLogic", [] { return new QV::SyncLogic; }, SD::kSyncLogicID, false},
        {"FloatingIslandLogic", [] { return new QV::FloatingIslandLogic; }, SD::kFloatingIslandLogicID, false},
        {"MoonLogic", [] { return new QV::MoonLogic; }, SD::kMoonLogicID, true},
        {"SimpleTombstoneLogic", [] { return new QV::SimpleTombstoneLogic; }, SD::kSimpleTombstoneLogicID, false},
        {"HackProximitySpawn", [] { return new QV::HackProximitySpawn; }, SD::kHackProximitySpawnID, true},
        {"CrystalLogic", [] { return new QV::CrystalLogic; }, SD::kCrystalLogicID, false},
        {"FloatingIslandGlowLogic", [] { return new QV::FloatingIslandGlowLogic; }, SD::kFloatingIslandGlowLogicID,
         false},
    };
    for (const Case& c : cases) {
        // unique_ptr deletes each component made outside any object once its case is checked.
        std::unique_ptr<SD::Component> component(c.make());
        EXPECT_EQ(component->VGetID(), c.id) << c.name;
        // Only QuorvPhantom, MainTombstone, CameraTransitionTrigger, MoonLogic and
        // HackProximitySpawn are expected to be IRTTIUsers; the other cases must not be.
        EXPECT_EQ(dynamic_cast<IRTTIUser*>(component.get()) != nullptr, c.reflected) << c.name;
    }
}

// A property name a class does not publish: logged, and the description gains nothing.
TEST_F(WorldReflectionTest, AnUnknownPropertyNameIsLoggedAndAddsNothing) {
    QV::SpawnLogic spawn;
    QV::MainTombstone tombstone;
    QV::PulsingLightLogic light;
    struct Case {
        IRTTIUser* object;
        const char* name;
    };
    // The misses: a setter the class does not publish, a name that differs only in case, an empty
    // name, and a real setter name with a trailing space.
    for (const Case& c : {Case{&spawn, "SetAction"}, Case{&tombstone, "getGroupName"}, Case{&light, ""},
                          Case{&light, "SetLightPulseSpeed "}}) {
        // The bound class info is copied, so its function count can be compared before and after
        // the lookup.
        IRTTIUser::ClassInfo info = c.object->GetBoundClassInfo();
        const size_t before = info.functions.size();
        EXPECT_EQ(IRTTIUser::FindFunction(info, c.name), nullptr) << c.name;
        // The log must quote the exact name looked for, empty name included.
        EXPECT_NE(std::string(logger.Buffer()).find(std::string("\"") + c.name + "\""), std::string::npos) << c.name;
        EXPECT_EQ(info.functions.size(), before);
        // The class's own description must not gain an entry from a failed lookup either.
        EXPECT_EQ(c.object->GetClassInfo().functions.size(), before) << "the class description is untouched";
    }
    IRTTIUser::ClassInfo info = light.GetBoundClassInfo();
    // The exact name resolves, so the misses above come from the names and not from an empty
    // table.
    ASSERT_NE(IRTTIUser::FindFunction(info, "SetLightPulseSpeed"), nullptr);
}

// Behaviour chosen by a name that no table holds: logged, and no callable is made or queued.
TEST_F(WorldReflectionTest, AnUnknownActionNameIsLoggedAndCreatesNothing) {
    // Searches the whole logger buffer for the name in quotes. Every name used below is distinct,
    // so an earlier log line cannot satisfy a later check.
    auto logged = [this](const char* name) {
        return std::string(logger.Buffer()).find(std::string("\"") + name + "\"") != std::string::npos;
    };
    QV::SpawnLogic spawn;
    ValueReader reader;
    reader.strings = {"NoSuchEntrance"};
    // A version-2 read whose only string is an unknown entrance name: logged, and nothing queued.
    spawn.VSerialize(reader, 2);
    EXPECT_TRUE(logged("NoSuchEntrance"));
    EXPECT_EQ(qvtest::SpawnLogicProbe::QueuedCount(spawn), 0u);

    QV::GroupSpawner group;
    group.SetAction("NoSuchSpawn");
    EXPECT_TRUE(logged("NoSuchSpawn"));
    // An unknown action leaves the group spawner's action named "Invalid Action", the same text
    // the editor test accepts as typed.
    EXPECT_STREQ(group.GetAction(), "Invalid Action");

    QV::Trigger trigger;
    EXPECT_FALSE(trigger.AddCallback(std::string("NoSuchTriggerAction")));
    EXPECT_TRUE(logged("NoSuchTriggerAction"));
    EXPECT_EQ(qvtest::TriggerProbe::CallbackCount(trigger), 0u);
    // The static lookup fails too, and it does not add a callback to the trigger.
    EXPECT_EQ(QV::Trigger::FindAction("NoSuchTriggerAction"), nullptr);
    EXPECT_EQ(qvtest::TriggerProbe::CallbackCount(trigger), 0u) << "looking up inserts nothing";

    // A collector keeps only the actions whose names its table holds, exactly as written.
    QV::Collector collector;
    // The unknown name, a case variant and a trailing-space variant each follow the valid
    // "CreateFlower" under count 2. Each read leaves exactly that one name, so matching is exact
    // and a rejected entry does not drop the valid one.
    for (const char* name : {"NoSuchCollectorAction", "createflower", "CreateFlower "}) {
        ValueReader actions;
        actions.strings = {"Flowers", "CreateFlower", name};
        actions.ints = {2};
        // The same collector is read three times; the expected single name shows that each read
        // replaces the earlier names instead of adding to them.
        collector.VSerialize(actions, 1);
        EXPECT_TRUE(logged(name)) << name;
        EXPECT_EQ(qvtest::CollectorProbe::ActionNames(collector), std::vector<std::string>{"CreateFlower"}) << name;
    }
    EXPECT_EQ(QV::Collector::FindAction("NoSuchCollectorAction"), nullptr);
    EXPECT_NE(QV::Collector::FindAction("CreateFlower"), nullptr);

    QV::Firefly firefly;
    // An unknown behaviour name is refused, logged, and leaves the idle lane with no behaviour.
    EXPECT_FALSE(firefly.PutOnLane(QV::Firefly::kLaneIdle, SD::SharedString("NoSuchBehaviour")));
    EXPECT_TRUE(logged("NoSuchBehaviour"));
    EXPECT_EQ(qvtest::FireflyProbe::BehaviourOn(firefly, QV::Firefly::kLaneIdle), nullptr);
}

}  // namespace
