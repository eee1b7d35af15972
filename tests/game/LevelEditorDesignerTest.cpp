// The level editor as a designer meets it, keys held as a person holds them: the edited object's
// turns in degrees, read from the object and set to what is typed; a place typed beyond the
// world's bound held and said; a reload that would drop unsaved changes asks first; the map
// camera panned and zoomed with its keys.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <memory>
#include <string>

#include "EditorTestSupport.h"
#include "LevelEditorProbe.h"
#include "core/EngineCore.h"
#include "core/MathUtil.h"
#include "engine/GameObject.h"
#include "game/editor/EditorScene.h"
#include "game/editor/ObjectLabel.h"
#include "game/player/PlayerLogic.h"
#include "graphics/components/OrthoCamera.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"

namespace {

namespace tw = platform::tweak;
using gametest::EditorFixture;

constexpr float kFrame = 0.016f;
// A person's key: held a quarter second, then a quarter second to take in what it did.
constexpr int kPersonsFrames = 16;

// One rock in "Main", turned 30 degrees about Y as the file holds it.
constexpr const char* kTurnedLevel = R"(<?xml version="1.0" ?>
<LevelLayers >
  <LevelLayer name="Main" version="0" >
    <GameObjects >
      <GameObject blueprint="ObjectTemplates/Rock" >
        <Components >
          <Transform version="0" Play="1" Pause="1" DevPause="1" >
            <Vector3 name="position" >
              <Float value="4.000000" />
              <Float value="0.000000" />
              <Float value="2.000000" />
            </Vector3>
            <Vector3 name="scale" >
              <Float value="1.000000" />
              <Float value="1.000000" />
              <Float value="1.000000" />
            </Vector3>
            <Matrix3x3 name="orientation" >
              <Float value="0.866025" />
              <Float value="0.000000" />
              <Float value="0.500000" />
              <Float value="0.000000" />
              <Float value="1.000000" />
              <Float value="0.000000" />
              <Float value="-0.500000" />
              <Float value="0.000000" />
              <Float value="0.866025" />
            </Matrix3x3>
          </Transform>
        </Components>
      </GameObject>
    </GameObjects>
  </LevelLayer>
</LevelLayers>
)";

class DesignerFixture : public EditorFixture {
protected:
    // Holds the keys a quarter second, lets them go, and waits a quarter second.
    void PersonsTap(std::initializer_list<uint32_t> codes) {
        for (uint32_t code : codes) keys.insert(code);
        for (int i = 0; i < kPersonsFrames; ++i) Frame(kFrame);
        for (uint32_t code : codes) keys.erase(code);
        for (int i = 0; i < kPersonsFrames; ++i) Frame(kFrame);
    }
    void PersonsSwitchOn() {
        PersonsTap({SD::key_F2});
        ASSERT_TRUE(editor->IsActive());
    }
    // The object's button on 'Level Objects' pressed, as a click on it does.
    void ClickObjectButton(SD::GameObject* object) {
        ASSERT_TRUE(tw::PressButton(tw::FindBar("Level Objects"), QV::ObjectLabel(object)));
        Frame(kFrame);
    }
    // Space: the chosen template placed at the cursor and edited.
    SD::GameObject* Place() {
        PersonsTap({SD::key_SPACE});
        return qvtest::LevelEditorProbe::SelectedObject(*editor);
    }
    std::string Read(SD::GameObject* object, const char* field) {
        std::string text;
        EXPECT_TRUE(tw::ReadValue(tw::FindBar(QV::ObjectLabel(object)), field, &text)) << field;
        return text;
    }
    SD::GameObject* FirstLoaded() { return qvtest::LevelEditorProbe::ObjectHandles(*editor).at(0).get(); }
    // The level's map camera, as C reaches it: looking straight down from 200 up, north (+z) at the
    // top of the view.
    Aperture::OrthoCamera* MapCamera() {
        factory.RegisterComponentCreator("OrthoCamera", SD::CID_OrthoCamera,
                                         new SD::ComponentCreator<Aperture::OrthoCamera>);
        SD::GameObject* map = factory.NewGameObject();
        auto* lens = static_cast<Aperture::OrthoCamera*>(map->AddComponent(SD::CID_OrthoCamera));
        if (!lens) return nullptr;
        lens->SetPosition({0, 200, 0});
        lens->SetDirection({0, 1, 0});
        lens->SetUp({0, 0, 1});
        map->Initialize(false);
        return lens;
    }
};

// After Ctrl+O the turn fields read the loaded object's turn, in degrees, as the level data gives
// every angle; a typed angle turns the object to it, not by it; a level saved and loaded again
// reads back what was typed.
TEST_F(DesignerFixture, TurnsReadInDegreesFromTheObjectAndAreSetToWhatIsTyped) {
    tree.Write("Assets/Levels/Turned/objects.xml", kTurnedLevel);
    tree.Write("Assets/Levels/Turned/LevelData.ld", gametest::kMeadowLevelData);
    ASSERT_TRUE(editor->LoadLevel("Turned"));
    PersonsSwitchOn();
    keys.insert(SD::key_CONTROL);
    PersonsTap({SD::key_O});
    keys.erase(SD::key_CONTROL);
    SD::GameObject* rock = FirstLoaded();
    ASSERT_NE(rock, nullptr);
    const SD::GameObjectHandle first = rock->GetHandle();
    ClickObjectButton(rock);
    tw::ItemInfo item;
    ASSERT_TRUE(tw::FindItem(tw::FindBar(QV::ObjectLabel(rock)), "RotateY", &item));
    EXPECT_EQ(item.params["label"], "RotateY (deg)");

    const struct {
        const char* field;
        const char* typed;  // null: only read
        const char* x;
        const char* y;
        const char* z;
    } steps[] = {
        {"loaded", nullptr, "0", "30", "0"}, {"RotateY", "45", "0", "45", "0"},
        {"RotateY", "45", "0", "45", "0"},  // the same angle again turns no further
        {"RotateX", "10", "10", "45", "0"},  {"RotateZ", "123457", "10", "45", "-23"},  // 337 degrees: the same turn
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.field) + " " + (step.typed ? step.typed : ""));
        if (step.typed) {
            ASSERT_TRUE(tw::WriteValue(tw::FindBar(QV::ObjectLabel(rock)), step.field, step.typed));
        }
        Frame(kFrame);
        EXPECT_EQ(Read(rock, "RotateX"), step.x);
        EXPECT_EQ(Read(rock, "RotateY"), step.y);
        EXPECT_EQ(Read(rock, "RotateZ"), step.z);
    }
    // Turned about Y by 45, then X by 10 about its own axis: the facing axis of Ry(45) Rx(10).
    const float c10 = std::cos(10.0f * SD::kDegrees), s10 = std::sin(10.0f * SD::kDegrees);
    const float h = std::sqrt(0.5f);
    const SD::Vec3 dir = rock->GetTransform().GetDir();
    EXPECT_NEAR(dir.x, h * c10, 1e-4f);
    EXPECT_NEAR(dir.y, -s10, 1e-4f);
    EXPECT_NEAR(dir.z, h * c10, 1e-4f);

    PersonsTap({SD::key_ESCAPE});
    keys.insert(SD::key_CONTROL);
    PersonsTap({SD::key_S});
    PersonsTap({SD::key_O});
    keys.erase(SD::key_CONTROL);
    EXPECT_TRUE(Drew("Loaded Turned"));
    EXPECT_EQ(first.get(), nullptr) << "made anew by the reload";
    SD::GameObject* reloaded = FirstLoaded();
    ASSERT_NE(reloaded, nullptr);
    ClickObjectButton(reloaded);
    EXPECT_EQ(Read(reloaded, "RotateX"), "10");
    EXPECT_EQ(Read(reloaded, "RotateY"), "45");
    EXPECT_EQ(Read(reloaded, "RotateZ"), "-23");
}

// A place beyond the world's bound, or a scale beyond the largest, is held when it is typed, the
// field shows what is used, and the editor says so beside its mode; a place within the bound is
// taken as typed and nothing is said.
TEST_F(DesignerFixture, ANumberTypedBeyondItsRangeIsHeldAndSaidAtOnce) {
    PersonsSwitchOn();
    SD::GameObject* rock = Place();
    ASSERT_NE(rock, nullptr);
    const struct {
        const char* field;
        const char* typed;
        const char* shown;
        const char* said;  // null: nothing said
    } cases[] = {
        {"PosX", "1e8", "1e+06", "PosX 100000000 is above 1000000; 1000000 is used"},
        {"PosY", "-1e9", "-1e+06", "PosY -1000000000 is below -1000000; -1000000 is used"},
        {"ScaleZ", "1e6", "100000", "ScaleZ 1000000 is above 100000; 100000 is used"},
        {"PosZ", "999999", "999999", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        ASSERT_TRUE(tw::WriteValue(tw::FindBar(QV::ObjectLabel(rock)), c.field, c.typed));
        EXPECT_EQ(Read(rock, c.field), c.shown) << "held as it is typed, not at the save";
        Frame(kFrame);
        if (c.said) {
            EXPECT_TRUE(Drew(c.said));
        } else {
            for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*editor))
                EXPECT_EQ(line.text.find(c.field), std::string::npos) << line.text;
        }
    }
}

// Ctrl+O over unsaved changes asks on screen and keeps them; a second Ctrl+O while the question
// stands reloads without them. With nothing unsaved (an object only selected, whatever the world
// did to it), or all of it saved, it reloads at once.
struct ReloadCase {
    const char* name;
    bool asks;
};

class ReloadOverChanges : public DesignerFixture, public ::testing::WithParamInterface<ReloadCase> {
protected:
    void CtrlO() {
        keys.insert(SD::key_CONTROL);
        PersonsTap({SD::key_O});
        keys.erase(SD::key_CONTROL);
    }
};

TEST_P(ReloadOverChanges, AsksBeforeDroppingThem) {
    const std::string what = GetParam().name;
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    PersonsSwitchOn();
    SD::GameObject* changed = nullptr;
    if (what == "a placement" || what == "a placement saved") {
        changed = Place();
        PersonsTap({SD::key_ESCAPE});
        if (what == "a placement saved") {
            keys.insert(SD::key_CONTROL);
            PersonsTap({SD::key_S});
            keys.erase(SD::key_CONTROL);
        }
    } else if (what == "a loaded object moved in its bar") {
        changed = FirstLoaded();
        ClickObjectButton(changed);
        ASSERT_TRUE(tw::WriteValue(tw::FindBar(QV::ObjectLabel(changed)), "PosZ", "12"));
        Frame(kFrame);
    } else if (what == "a loaded object deleted") {
        ClickObjectButton(FirstLoaded());
        PersonsTap({SD::key_DELETE});
    } else if (what == "a loaded object selected and moved by the world") {
        // Still edited, the editor off while the world lifts it: no change of the designer's.
        ClickObjectButton(FirstLoaded());
        PersonsTap({SD::key_F2});
        FirstLoaded()->GetTransform().SetPosY(5.0f);
        Frame(kFrame);
        PersonsSwitchOn();
    } else {
        changed = FirstLoaded();
    }
    const SD::GameObjectHandle kept = changed ? changed->GetHandle() : SD::GameObjectHandle();
    const size_t listed = qvtest::LevelEditorProbe::ObjectHandles(*editor).size();
    CtrlO();
    if (GetParam().asks) {
        EXPECT_TRUE(Drew(QV::LevelEditor::kReloadQuestion));
        EXPECT_EQ(qvtest::LevelEditorProbe::ObjectHandles(*editor).size(), listed) << "nothing reloaded yet";
        if (changed) {
            EXPECT_NE(kept.get(), nullptr) << "the changed object is still there";
        }
        CtrlO();
    }
    EXPECT_TRUE(Drew("Loaded Meadow"));
    if (changed) {
        EXPECT_EQ(kept.get(), nullptr) << "reloaded: the level made anew";
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ReloadOverChanges,
                         ::testing::Values(ReloadCase{"a placement", true},
                                           ReloadCase{"a loaded object moved in its bar", true},
                                           ReloadCase{"a loaded object deleted", true},
                                           ReloadCase{"nothing changed", false},
                                           ReloadCase{"a loaded object selected and moved by the world", false},
                                           ReloadCase{"a placement saved", false}),
                         [](const ::testing::TestParamInfo<ReloadCase>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

// The sample level with its first rock, at (4, 0, 2), given the three scales.
std::string MeadowWithTheFirstRockScaled(const char* x, const char* y, const char* z) {
    std::string level = gametest::kMeadowObjectsXml;
    const std::string one = "<Float value=\"1.000000\" />";
    size_t at = level.find("name=\"scale\"");
    for (const char* value : {x, y, z}) {
        at = level.find(one, at);
        level.replace(at, one.size(), std::string("<Float value=\"") + value + "\" />");
    }
    return level;
}

// A loaded object clicked in 'Level Objects' and let go stays where the file has it, whatever its
// scales (mirrored, summing to 0 or to 1), and Ctrl+S writes the level as it was. Moved with a
// key, it goes the base rate's step times a factor of its size that is finite and at least 1, a
// mirrored object as far as its twin.
TEST_F(DesignerFixture, ASelectedObjectStaysWhereTheFileHasItWhateverItsScales) {
    const std::string objects = "Assets/Levels/Meadow/objects.xml";
    const struct {
        const char* what;
        const char* scale[3];
        float factor;  // of the base rate's step, a key held
    } cases[] = {
        {"mirrored on every axis", {"-1", "-1", "-1"}, 2.5f * std::log(3.0f)},
        {"mirrored on two axes", {"-1", "1", "-1"}, 2.5f * std::log(3.0f)},
        {"summing to 0", {"-1", "0.5", "0.5"}, 2.5f * std::log(2.0f)},
        {"summing to 1", {"0.5", "0.25", "0.25"}, 1.0f},
        {"whole", {"1", "1", "1"}, 2.5f * std::log(3.0f)},
    };
    PersonsSwitchOn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Write(objects, MeadowWithTheFirstRockScaled(c.scale[0], c.scale[1], c.scale[2]));
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        ASSERT_TRUE(editor->SaveLevel("Meadow"));
        const std::string asLoaded = tree.Read(objects);
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        Frame(kFrame);
        SD::GameObject* rock = FirstLoaded();
        ASSERT_NE(rock, nullptr);
        ASSERT_EQ(rock->GetTransform().GetLocalPos(), SD::Vec3(4.0f, 0.0f, 2.0f));

        ClickObjectButton(rock);
        for (int i = 0; i < kPersonsFrames; ++i) Frame(kFrame);
        EXPECT_EQ(rock->GetTransform().GetLocalPos(), SD::Vec3(4.0f, 0.0f, 2.0f)) << "only selected";
        PersonsTap({SD::key_ESCAPE});
        keys.insert(SD::key_CONTROL);
        PersonsTap({SD::key_S});
        keys.erase(SD::key_CONTROL);
        EXPECT_TRUE(Drew("Saved Meadow"));
        EXPECT_EQ(tree.Read(objects), asLoaded) << "nothing written afresh";

        ClickObjectButton(rock);
        PersonsTap({SD::key_D});
        const SD::Vec3 moved = rock->GetTransform().GetLocalPos() - SD::Vec3(4.0f, 0.0f, 2.0f);
        ASSERT_TRUE(std::isfinite(moved.x) && std::isfinite(moved.y) && std::isfinite(moved.z));
        const float step = 10.0f * kFrame;  // the edited object's base speed, for one frame
        EXPECT_NEAR(moved.Length(), c.factor * step * kPersonsFrames, 1e-3f);
        PersonsTap({SD::key_ESCAPE});
    }
}

// F8 brings the vehicle to the cursor and Ctrl+P starts it there. A reload that drops that start
// puts the vehicle's start back to the file's, so Ctrl+S writes the file's; a start saved before
// the reload is the file's, and stays.
TEST_F(DesignerFixture, AStartDroppedByAReloadIsNotSaved) {
    const std::string data = "Assets/Levels/Meadow/LevelData.ld";
    factory.RegisterComponentCreator("PlayerLogic", SD::CID_Player, new SD::ComponentCreator<QV::PlayerLogic>);
    SD::GameObject* player = factory.NewGameObject();
    player->NameObject("Player");
    auto* vehicle = static_cast<QV::PlayerLogic*>(player->AddComponent(SD::CID_Player));
    ASSERT_NE(vehicle, nullptr);
    const SD::Vec3 cursorAt(0.0f, 0.0f, 659.907f);
    const struct {
        const char* what;
        bool savedFirst;
        const char* saved;  // LevelData.ld after the last Ctrl+S
        SD::Vec3 start;     // the vehicle's after the reload
    } cases[] = {
        {"dropped by the reload", false, gametest::kMeadowLevelData, SD::Vec3(0.0f, 1.5f, -10.0f)},
        {"saved before the reload", true, "2\n0 0 659.907\n0 0 0\n", cursorAt},
    };
    PersonsSwitchOn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        tree.Write(data, gametest::kMeadowLevelData);
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        // As the world starts the vehicle.
        vehicle->SetReset(editor->GetPlayerSpawnPos(), editor->GetPlayerSpawnAngles());
        Cursor()->GetTransform().SetPos(cursorAt);
        PersonsTap({SD::key_F8});
        ASSERT_EQ(player->GetTransform().GetPos(), cursorAt);
        keys.insert(SD::key_CONTROL);
        PersonsTap({SD::key_P});
        if (c.savedFirst) PersonsTap({SD::key_S});
        PersonsTap({SD::key_O});
        if (!c.savedFirst) {
            EXPECT_TRUE(Drew(QV::LevelEditor::kReloadQuestion)) << "the start is an unsaved change";
            PersonsTap({SD::key_O});
        }
        EXPECT_TRUE(Drew("Loaded Meadow"));
        EXPECT_EQ(vehicle->GetResetPosition(), c.start);
        PersonsTap({SD::key_S});
        keys.erase(SD::key_CONTROL);
        EXPECT_TRUE(Drew("Saved Meadow"));
        EXPECT_EQ(tree.Read(data), c.saved);
    }
}

// The level's map camera, reached with C: while it is looked through, W and S pan it up and down
// its view, A and D left and right, minus and plus zoom it along its view; while another camera
// is looked through, the same keys leave it where it is.
TEST_F(DesignerFixture, TheMapCameraPansAndZoomsWithItsKeys) {
    // The core's frame time is the 16 ms of these frames; the editor pauses play, and the
    // renderer's camera pass then hands its cameras no time.
    std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
    Aperture::OrthoCamera* lens = MapCamera();
    ASSERT_NE(lens, nullptr);
    SD::GameObject* map = lens->GetOwner();
    PersonsSwitchOn();
    PersonsTap({SD::key_C});
    ASSERT_EQ(QV::editorscene::ActiveCamera(), lens) << "C reaches the map camera";

    SD::Transform& t = map->GetTransform();
    const SD::Vec3 screenRight = -t.GetRight();  // the view's right on screen
    const struct {
        uint32_t key;
        SD::Vec3 way;  // units a second
    } keysAndWays[] = {
        {SD::key_W, t.GetUp() * 100.0f},    {SD::key_S, t.GetUp() * -100.0f},    {SD::key_D, screenRight * 100.0f},
        {SD::key_A, screenRight * -100.0f}, {SD::key_PLUS, t.GetDir() * 300.0f}, {SD::key_MINUS, t.GetDir() * -300.0f},
    };
    for (const auto& k : keysAndWays) {
        SCOPED_TRACE(k.key);
        const SD::Vec3 before = t.GetLocalPos();
        keys.insert(k.key);
        for (int i = 0; i < kPersonsFrames; ++i) {
            Frame(kFrame);
            lens->VUpdate(0.0f);  // the renderer's camera pass, paused
        }
        keys.erase(k.key);
        Frame(kFrame);
        lens->VUpdate(0.0f);
        const SD::Vec3 moved = t.GetLocalPos() - before;
        // The key reads down from the update after its press to its release.
        const SD::Vec3 expected = k.way * (kFrame * kPersonsFrames);
        EXPECT_NEAR(moved.x, expected.x, 0.1f * k.way.Length() * kFrame + 1e-3f);
        EXPECT_NEAR(moved.y, expected.y, 0.1f * k.way.Length() * kFrame + 1e-3f);
        EXPECT_NEAR(moved.z, expected.z, 0.1f * k.way.Length() * kFrame + 1e-3f);
    }

    PersonsTap({SD::key_C});
    ASSERT_NE(QV::editorscene::ActiveCamera(), lens);
    const SD::Vec3 before = t.GetLocalPos();
    keys.insert(SD::key_W);
    for (int i = 0; i < kPersonsFrames; ++i) {
        Frame(kFrame);
        lens->VUpdate(0.0f);
    }
    keys.erase(SD::key_W);
    EXPECT_EQ(t.GetLocalPos(), before) << "W moved the cursor's view, not the map";
}

// Each key moves only the view looked through: with the map camera looked through, minus and plus
// leave the cursor's camera at its distance and Ctrl+S saves without panning the map; with the
// cursor's camera looked through, they change its distance and leave the map where it is.
TEST_F(DesignerFixture, ZoomAndSaveKeysMoveOnlyTheViewLookedThrough) {
    std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
    Aperture::OrthoCamera* lens = MapCamera();
    ASSERT_NE(lens, nullptr);
    SD::GameObject* map = lens->GetOwner();
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    PersonsSwitchOn();
    auto* orbit = static_cast<Aperture::SphericalCamera*>(editor->GetCameraSlot(0));
    ASSERT_NE(orbit, nullptr);
    const struct {
        bool throughTheMap;
        std::vector<uint32_t> held;
        int frames;
        bool mapMoves, orbitZooms;
        const char* said;  // null: nothing to say
    } cases[] = {
        {true, {SD::key_PLUS}, 120, true, false, nullptr},
        {true, {SD::key_MINUS}, 120, true, false, nullptr},
        {true, {SD::key_CONTROL, SD::key_S}, 10, false, false, "Saved Meadow"},
        {false, {SD::key_PLUS}, 120, false, true, nullptr},
        {false, {SD::key_MINUS}, 10, false, true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << (c.throughTheMap ? "map" : "cursor's camera") << ", key " << c.held.back());
        if ((QV::editorscene::ActiveCamera() == lens) != c.throughTheMap) PersonsTap({SD::key_C});
        if ((QV::editorscene::ActiveCamera() == lens) != c.throughTheMap) PersonsTap({SD::key_C});
        ASSERT_EQ(QV::editorscene::ActiveCamera() == lens, c.throughTheMap);
        orbit->SetRadius(25.0f);
        const SD::Vec3 mapBefore = map->GetTransform().GetLocalPos();
        for (uint32_t key : c.held) keys.insert(key);
        for (int i = 0; i < c.frames; ++i) {
            Frame(kFrame);
            lens->VUpdate(0.0f);  // the renderer's camera pass, paused
        }
        for (uint32_t key : c.held) keys.erase(key);
        Frame(kFrame);
        if (c.said) {
            EXPECT_TRUE(Drew(c.said));
        }
        EXPECT_EQ(map->GetTransform().GetLocalPos() != mapBefore, c.mapMoves)
            << (map->GetTransform().GetLocalPos() - mapBefore).Length() << " units";
        EXPECT_EQ(orbit->GetRadius() != 25.0f, c.orbitZooms) << orbit->GetRadius();
    }
}

// A Ctrl combination's letter moves nothing it moves alone, from the moment Ctrl goes down until
// the letter is let go, though Ctrl be let go with it or 48 or 96 ms before: Ctrl+S saves without
// panning the map, moving the cursor or moving the edited object back; Ctrl+F switches the fog
// without turning the edited object. Pressed alone afterwards, the letter moves them again.
TEST_F(DesignerFixture, ACtrlCombinationsLetterMovesNothingUntilItIsLetGo) {
    std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
    Aperture::OrthoCamera* lens = MapCamera();
    ASSERT_NE(lens, nullptr);
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    PersonsSwitchOn();
    enum View { kMap, kCursor, kEdited };
    const struct {
        View view;
        uint32_t letter;
        int ctrlLetGoEarly;  // frames of 16 ms before the letter
    } cases[] = {
        {kMap, SD::key_S, 0},    {kMap, SD::key_S, 3},    {kMap, SD::key_S, 6},
        {kCursor, SD::key_S, 3}, {kCursor, SD::key_S, 6}, {kEdited, SD::key_S, 3},
        {kEdited, SD::key_F, 0}, {kEdited, SD::key_F, 3}, {kEdited, SD::key_F, 6},
    };
    // The frames the renderer would run, its camera pass among them.
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            Frame(kFrame);
            lens->VUpdate(0.0f);
        }
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "view " << c.view << ", key " << c.letter << ", Ctrl let go "
                                          << c.ctrlLetGoEarly * 16 << " ms before it");
        if (c.view == kEdited && editor->GetMode() != QV::kModeObjectEdit) {
            ASSERT_NE(Place(), nullptr);
        }
        if ((QV::editorscene::ActiveCamera() == lens) != (c.view == kMap)) PersonsTap({SD::key_C});
        if ((QV::editorscene::ActiveCamera() == lens) != (c.view == kMap)) PersonsTap({SD::key_C});
        ASSERT_EQ(QV::editorscene::ActiveCamera() == lens, c.view == kMap);
        SD::Transform& watched = c.view == kMap ? lens->GetOwner()->GetTransform()
                                 : c.view == kCursor
                                     ? Cursor()->GetTransform()
                                     : qvtest::LevelEditorProbe::SelectedObject(*editor)->GetTransform();
        const SD::Vec3 place = watched.GetLocalPos();
        const SD::Vec3 facing = watched.GetDir();
        const bool fog = QV::editorscene::FogEnabled();

        keys.insert(SD::key_CONTROL);
        frames(3);
        keys.insert(c.letter);
        frames(10);
        keys.erase(SD::key_CONTROL);
        frames(c.ctrlLetGoEarly);
        keys.erase(c.letter);
        frames(2);
        EXPECT_EQ(watched.GetLocalPos(), place) << (watched.GetLocalPos() - place).Length() << " units";
        EXPECT_EQ(watched.GetDir(), facing);
        if (c.letter == SD::key_S) {
            EXPECT_TRUE(Drew("Saved Meadow"));
        } else {
            EXPECT_NE(QV::editorscene::FogEnabled(), fog) << "Ctrl+F switches the fog";
        }

        keys.insert(c.letter);
        frames(kPersonsFrames);
        keys.erase(c.letter);
        frames(2);
        EXPECT_TRUE(watched.GetLocalPos() != place || watched.GetDir() != facing) << "the letter alone moves again";
    }
}

}  // namespace
