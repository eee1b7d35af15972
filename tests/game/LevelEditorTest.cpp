// The level editor at work: switching it on and off, creating, selecting, editing and deleting
// objects, its bars and buttons, group mode and spline mode, driven by keys as a user would.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "LevelEditorProbe.h"
#include "engine/Group.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "game/components/SpawnLogic.h"
#include "game/editor/ObjectLabel.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "runtime/WindowMessages.h"
#include "support/CapturedLog.h"

namespace {

namespace tw = platform::tweak;
using gametest::EditorFixture;

// Adds helpers to the editor fixture that read what the editor drew in its last update and which
// items its tweak bars hold; every test below works on one editor that the fixture has already set
// up.
class LevelEditorTest : public EditorFixture {
protected:
    // Only the debug text of the most recent update counts, and a line must match the whole text
    // exactly. A check made after a Tap or Frame therefore sees only what that frame drew, and a
    // prefix of a longer line does not match.
    bool Drew(const std::string& text) {
        for (const QV::DebugText& line : qvtest::LevelEditorProbe::DebugText(*editor))
            if (line.text == text) return true;
        return false;
    }
    // Returns the item names in the order the bar holds them, so comparing with a vector also
    // checks the order of the buttons.
    std::vector<std::string> ItemNames(const char* bar) {
        std::vector<std::string> names;
        for (const tw::ItemInfo& item : tw::Items(tw::FindBar(bar))) names.push_back(item.name);
        return names;
    }
    // The spherical camera component of the cursor's camera object; camera-slot and active-camera
    // checks compare against this pointer.
    SD::Component* MainCamera() { return Named("LE_CursorCamera")->GetComponent(SD::CID_SphericalCamera); }
};

// Covers only what Setup builds before the editor is switched on.
TEST_F(LevelEditorTest, SetupMakesTheCursorCamerasBarsAndTemplateButtons) {
    ASSERT_NE(Cursor(), nullptr);
    ASSERT_NE(Named("LE_CursorCamera"), nullptr);
    // The fixture's data has no blueprint of this name, so no second cursor camera is made and
    // slot 0 is the only slot that holds a camera.
    EXPECT_EQ(Named("LE_3DCursorCamera"), nullptr) << "no such blueprint here";
    EXPECT_EQ(editor->GetCameraSlot(0), MainCamera());
    // The template list keeps the full blueprint names in manifest order, while the buttons below
    // drop the leading "ObjectTemplates/".
    EXPECT_EQ(qvtest::LevelEditorProbe::Templates(*editor),
              (std::vector<std::string>{"ObjectTemplates/Rock", "ObjectTemplates/Lantern"}));
    EXPECT_EQ(ItemNames("Object Templates"), (std::vector<std::string>{"Rock", "Lantern"}));
    // The bar's parameters come back as strings keyed by name, so the checks compare text such as
    // "1070 10" rather than numbers.
    const auto templates = tw::BarParams(tw::FindBar("Object Templates"));
    EXPECT_EQ(templates.at("position"), "1070 10");
    EXPECT_EQ(templates.at("size"), "200 380");
    EXPECT_EQ(templates.at("visible"), "false");
    // Both bars share the x of 1070; the list's y of 400 lies 10 below the templates bar's bottom
    // edge (10 + 380 = 390).
    EXPECT_EQ(tw::BarParams(tw::FindBar("Level Objects")).at("position"), "1070 400");
    // Setup alone does not switch the editor on, and it starts in main mode.
    EXPECT_FALSE(editor->IsActive());
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
}

TEST_F(LevelEditorTest, SwitchingOnPausesAndRestyles_SwitchingOffRestores) {
    // The ambient colour is read before switching on so that switching off can be checked against
    // the game's own value rather than the editor's.
    const SD::Vec3 ambient = graphics.GetSeasonLook().GetAmbientColor();
    SwitchOn();
    EXPECT_TRUE(qvtest::LevelEditorProbe::AreMenusVisible(*editor));
    EXPECT_EQ(tw::BarParams(tw::FindBar("Level Objects")).at("visible"), "true");
    EXPECT_EQ(states.GetPlayState(), SD::GameStateManager_::kDevPause);
    EXPECT_FALSE(QV::SowlarSystem_::GetInstance().IsFogEnabled());
    // The editor's ambient red is 165 of 255, about 0.647.
    EXPECT_FLOAT_EQ(graphics.GetSeasonLook().GetAmbientColor().x, 165.0f / 255.0f);
    EXPECT_EQ(graphics.GetActiveCamera(), MainCamera());
    // A second switch-on must not overwrite what the first one saved; otherwise the switch-off
    // below would restore the editor's own style.
    editor->SetActive(true);  // a second switch-on saves nothing again

    // The slot-0 camera is set as the return camera, and another camera is made active, so that
    // only the editor's switch-off can make the slot-0 camera active again.
    SD::Component* gameCamera = editor->GetCameraSlot(0);
    editor->SetReturnCamera(gameCamera);
    ActivateOtherCamera();
    // Escape while in main mode switches the editor off.
    Tap({SD::key_ESCAPE});
    EXPECT_FALSE(editor->IsActive());
    EXPECT_FALSE(qvtest::LevelEditorProbe::AreMenusVisible(*editor));
    EXPECT_EQ(states.GetPlayState(), SD::GameStateManager_::kPlay);
    EXPECT_TRUE(QV::SowlarSystem_::GetInstance().IsFogEnabled());
    // Ambient green is compared exactly with the saved value, which shows it was restored and not
    // recomputed.
    EXPECT_EQ(graphics.GetSeasonLook().GetAmbientColor().y, ambient.y);
    EXPECT_EQ(graphics.GetActiveCamera(), gameCamera) << "the return camera is active again";

    // With developer keys disabled, F2 must leave the editor off.
    input.SetDevKeysEnabled(false);
    Tap({SD::key_F2});
    EXPECT_FALSE(editor->IsActive()) << "F2 is a developer key";
}

// Walks through choosing a template, placing it, editing it through its bar, turning it and
// returning to main mode, then choosing through a button.
TEST_F(LevelEditorTest, CreatedObjectsAreEditedThroughTheirBarAndListed) {
    SwitchOn();
    // The cursor's position is where Space will place the object; its x of 5 is checked on the
    // placed rock.
    Cursor()->GetTransform().SetPos(SD::Vec3(5.0f, 1.0f, -2.0f));
    // In main mode the bottom line names the chosen template, which is index 0, Rock, at first.
    EXPECT_TRUE(Drew("ObjectTemplates/Rock"));
    // With two templates, Right goes 0 to 1 and then wraps from 1 back to 0.
    Tap({SD::key_RIGHT});
    EXPECT_EQ(qvtest::LevelEditorProbe::TemplateIndex(*editor), 1u);
    Tap({SD::key_RIGHT});
    EXPECT_EQ(qvtest::LevelEditorProbe::TemplateIndex(*editor), 0u) << "the choice wraps";
    // Left wraps the other way: 0 goes to 1, and the next Left returns to 0, so Space places the
    // Rock.
    Tap({SD::key_LEFT});
    EXPECT_EQ(qvtest::LevelEditorProbe::TemplateIndex(*editor), 1u);
    Tap({SD::key_LEFT});

    // Space creates the chosen template at the cursor, selects it and enters object-edit mode.
    Tap({SD::key_SPACE});
    SD::GameObject* rock = qvtest::LevelEditorProbe::SelectedObject(*editor);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->GetBlueprintName(), "ObjectTemplates/Rock");
    EXPECT_EQ(rock->GetTransform().GetPosX(), 5.0f);
    EXPECT_EQ(editor->GetMode(), QV::kModeObjectEdit);
    EXPECT_TRUE(Drew("Object editing:"));
    EXPECT_TRUE(Drew("ObjectTemplates/Rock")) << "the bottom line names the edited object's template";
    EXPECT_FALSE(Drew("cube")) << "not its model";
    // Each edited object gets its own tweak bar named by its label; the bar exists only while the
    // object is edited.
    tw::Bar* bar = tw::FindBar(QV::ObjectLabel(rock));
    ASSERT_NE(bar, nullptr);
    // Writing through the bar changes the object at once, with no frame needed.
    EXPECT_TRUE(tw::WriteValue(bar, "PosZ", "8"));
    EXPECT_EQ(rock->GetTransform().GetPosZ(), 8.0f);
    // The cursor follows the edited object only on the next update, which is why a Frame comes
    // before the check.
    Frame();
    EXPECT_EQ(Cursor()->GetTransform().GetPosZ(), 8.0f) << "the cursor stays on the edited object";

    // R is held for exactly one frame rather than tapped, so that exactly one frame's turn is
    // applied.
    keys.insert(SD::key_R);
    Frame();
    keys.erase(SD::key_R);
    // A turn about Y by -0.048 radians (3 radians a second) moves the facing axis to -x.
    EXPECT_NEAR(rock->GetTransform().GetDir().x, -std::sin(0.048f), 1e-4f) << "R turns the object left";

    // Escape ends object editing: the object's bar is removed and the object is recorded once in
    // the main list.
    Tap({SD::key_ESCAPE});
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
    EXPECT_EQ(tw::FindBar(QV::ObjectLabel(rock)), nullptr);
    ASSERT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(), 1u);
    tw::ItemInfo button;
    // The object gets a button in the Level Objects bar filed under the group "Main", since it has
    // no group of its own.
    ASSERT_TRUE(tw::FindItem(tw::FindBar("Level Objects"), QV::ObjectLabel(rock), &button));
    EXPECT_EQ(button.params.at("group"), "Main");

    // A template's button chooses it, as Left and Right do: nothing is placed until Space places
    // it at the cursor.
    const size_t alive = factory.GetPool().GetLiveCount();
    // A button press chooses index 1 on the next frame without creating an object, which the
    // unchanged live count shows.
    ASSERT_TRUE(tw::PressButton(tw::FindBar("Object Templates"), "Lantern"));
    Frame();
    EXPECT_EQ(qvtest::LevelEditorProbe::TemplateIndex(*editor), 1u);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), alive) << "the click placed an object";
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
    EXPECT_TRUE(Drew("ObjectTemplates/Lantern"));
    // The lantern is placed exactly at the cursor's position, and it becomes the second record of
    // the main list.
    Tap({SD::key_SPACE});
    ASSERT_NE(qvtest::LevelEditorProbe::SelectedObject(*editor), nullptr);
    EXPECT_EQ(qvtest::LevelEditorProbe::SelectedObject(*editor)->GetBlueprintName(), "ObjectTemplates/Lantern");
    EXPECT_EQ(qvtest::LevelEditorProbe::SelectedObject(*editor)->GetTransform().GetPos(),
              Cursor()->GetTransform().GetPos());
    EXPECT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(), 2u);
}

// The edited object is marked in the view by a sphere round it that goes where it goes, and
// the mark is gone once editing ends; the mark is the editor's own, never one of the level's.
TEST_F(LevelEditorTest, TheEditedObjectIsMarkedInTheViewWhileItIsEdited) {
    // The selection mark is a named object the editor creates; its x scale is used as the mark's
    // size.
    SD::GameObject* mark = Named("LE_Selection");
    ASSERT_NE(mark, nullptr);
    auto markSize = [mark] { return mark->GetTransform().GetScale().x; };
    SwitchOn();
    // With nothing edited, the mark is scaled to zero rather than removed.
    EXPECT_EQ(markSize(), 0.0f) << "nothing is edited";
    Cursor()->GetTransform().SetPos(SD::Vec3(5.0f, 1.0f, -2.0f));
    Tap({SD::key_SPACE});
    SD::GameObject* rock = qvtest::LevelEditorProbe::SelectedObject(*editor);
    ASSERT_NE(rock, nullptr);
    // This scale gives a whole diagonal: 2² + 4² + 4² = 36, whose root is 6.
    rock->GetTransform().SetScale(SD::Vec3(2.0f, 4.0f, 4.0f));
    // The mark takes its position and size from the edited object during an update, so a Frame is
    // needed first.
    Frame();
    EXPECT_EQ(mark->GetTransform().GetPos(), rock->GetTransform().GetPos());
    // Round the box of the object's scale (no model is drawn here): its diagonal is 6.
    EXPECT_NEAR(markSize(), 6.0f * QV::LevelEditor::kMarkMargin, 1e-4f);

    // Moving the object through its bar moves the mark on the next frame.
    tw::Bar* bar = tw::FindBar(QV::ObjectLabel(rock));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(tw::WriteValue(bar, "PosX", "-7"));
    Frame();
    EXPECT_EQ(mark->GetTransform().GetPos().x, -7.0f) << "the mark goes with the object";

    // Leaving object edit shrinks the mark back to zero.
    Tap({SD::key_ESCAPE});
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
    EXPECT_EQ(markSize(), 0.0f) << "editing ended";
    // The mark must never be one of the level's placed objects, so it cannot be saved or listed
    // with them.
    for (const SD::GameObjectHandle& handle : qvtest::LevelEditorProbe::ObjectHandles(*editor))
        EXPECT_NE(handle.get(), mark);

    // Selected again through its button, and a small object still gets a mark one unit across.
    rock->GetTransform().SetScale(SD::Vec3(0.1f, 0.1f, 0.1f));
    // Pressing the object's button in Level Objects selects it for editing again; a scale of 0.1
    // has a diagonal of about 0.17, and the mark is raised to kSmallestMark instead.
    ASSERT_TRUE(tw::PressButton(tw::FindBar("Level Objects"), QV::ObjectLabel(rock)));
    Frame();
    EXPECT_EQ(markSize(), QV::LevelEditor::kSmallestMark);
    // Delete removes the edited object and ends editing, so the mark drops to zero.
    Tap({SD::key_DELETE});
    EXPECT_EQ(markSize(), 0.0f) << "the object is gone";
}

// Removes a component through the object's own bar, then removes the object with the Delete key.
TEST_F(LevelEditorTest, DeletingAComponentFromItsOwnBarAndTheObjectWithItsKey) {
    SwitchOn();
    // The lantern template carries a group component, which gives its bar a Delete Group button
    // and a GroupName item.
    ASSERT_TRUE(tw::PressButton(tw::FindBar("Object Templates"), "Lantern"));
    Tap({SD::key_SPACE});
    SD::GameObject* lantern = qvtest::LevelEditorProbe::SelectedObject(*editor);
    ASSERT_NE(lantern, nullptr);
    const std::string label = QV::ObjectLabel(lantern);
    // The button press takes effect on the next frame; the bar is then rebuilt from the object's
    // remaining components.
    ASSERT_TRUE(tw::PressButton(tw::FindBar(label), "Delete Group"));
    Frame();
    // Once the group component is gone, its field must not be left in the rebuilt bar.
    EXPECT_EQ(lantern->GetComponent(SD::CID_Group), nullptr);
    ASSERT_NE(tw::FindBar(label), nullptr) << "the bar is built again";
    EXPECT_FALSE(tw::FindItem(tw::FindBar(label), "GroupName", nullptr));

    // Delete removes the object, its bar and its button in one step and returns to main mode.
    Tap({SD::key_DELETE});
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
    EXPECT_EQ(tw::FindBar(label), nullptr);
    EXPECT_FALSE(tw::FindItem(tw::FindBar("Level Objects"), label, nullptr)) << "its button went with it";
    // The main list keeps the record and marks it removed instead of erasing it.
    EXPECT_TRUE(qvtest::LevelEditorProbe::MainRecords(*editor)[0].removed);
    // An extra frame would show, through the tweak error log, any second attempt to remove the
    // already removed button.
    Frame();
    EXPECT_EQ(std::count(tw::Errors().begin(), tw::Errors().end(), "bar \"Level Objects\" has no \"" + label + "\""), 0)
        << "the button is not removed twice";
}

// Selects an object the cursor is touching, then checks camera cycling when only one slot is
// filled.
TEST_F(LevelEditorTest, SelectingTheTouchedObjectAndCyclingCameras) {
    SwitchOn();
    // The rock is made outside the editor's own placing, so it is selected only through the cursor
    // contact reported next.
    SD::GameObject* rock = factory.CreateObject("ObjectTemplates/Rock", nullptr);
    rock->Initialize(false);
    rock->GetTransform().SetPos(SD::Vec3(3.0f, 0.0f, 3.0f));
    // The reported contact becomes the touched object that Return selects.
    editor->OnCursorContact(rock);
    // Return is held across one frame; that frame both colours the cursor and selects the touched
    // object.
    keys.insert(SD::key_RETURN);
    Frame();
    keys.erase(SD::key_RETURN);
    // The cursor turns red, (1, 0, …), while it touches something.
    EXPECT_EQ(GeometryColor(Cursor()).x, 1.0f);
    EXPECT_EQ(GeometryColor(Cursor()).y, 0.0f) << "red while touching";
    EXPECT_EQ(qvtest::LevelEditorProbe::SelectedObject(*editor), rock);
    EXPECT_EQ(editor->GetMode(), QV::kModeObjectEdit);
    // Selecting moves the cursor onto the object, at x 3.
    EXPECT_EQ(Cursor()->GetTransform().GetPosX(), 3.0f);
    // Leaving edit mode and running a frame with no new contact turns the cursor white again, with
    // green back at 1.
    Tap({SD::key_ESCAPE});
    Frame();
    EXPECT_EQ(GeometryColor(Cursor()).y, 1.0f) << "white again once nothing is touched";

    // Another camera is made active first, so each C press must itself make the main camera
    // active.
    ActivateOtherCamera();
    // C moves to the next slot that holds a camera; with only slot 0 filled, each press stays on
    // slot 0.
    for (int i = 0; i < 3; ++i) {
        Tap({SD::key_C});
        EXPECT_EQ(editor->GetCameraSlotIndex(), 0u) << "only slot 0 holds a camera";
        EXPECT_EQ(graphics.GetActiveCamera(), MainCamera());
    }
}

// The lantern named "Player" serves as the player. F7 and F8 each move only one side and leave the
// other where it was.
TEST_F(LevelEditorTest, F7BringsTheCursorToThePlayerAndF8ThePlayerToTheCursor) {
    SwitchOn();
    SD::GameObject* player = factory.CreateObject("ObjectTemplates/Lantern", nullptr);
    player->Initialize(false);
    player->NameObject("Player");
    player->GetTransform().SetPos(SD::Vec3(5.0f, 1.0f, 2.0f));
    Cursor()->GetTransform().SetPos(SD::Vec3(-3.0f, 0.5f, 4.0f));
    // F7 moves the cursor onto the player's exact position.
    Tap({SD::key_F7});
    EXPECT_EQ(Cursor()->GetTransform().GetPos(), SD::Vec3(5.0f, 1.0f, 2.0f)) << "the cursor went to the player";
    EXPECT_EQ(player->GetTransform().GetPos(), SD::Vec3(5.0f, 1.0f, 2.0f)) << "the player stayed";
    Cursor()->GetTransform().SetPos(SD::Vec3(-3.0f, 0.5f, 4.0f));
    // F8 moves the player to the cursor's exact position.
    Tap({SD::key_F8});
    EXPECT_EQ(player->GetTransform().GetPos(), SD::Vec3(-3.0f, 0.5f, 4.0f)) << "the player went to the cursor";
    EXPECT_EQ(Cursor()->GetTransform().GetPos(), SD::Vec3(-3.0f, 0.5f, 4.0f)) << "the cursor stayed";
}

// A dropped file chooses a template by its file name; drops do nothing while an object is
// selected.
TEST_F(LevelEditorTest, DroppedFilesCreateTheirTemplateUnlessSomethingIsSelected) {
    SwitchOn();
    // Tree matches no template, so this drop creates and selects nothing.
    SD::FileDrop unknown("C:\\art\\Tree.xml", 1);
    SD::Message_System::GetInstance()->SendMessage(unknown);
    EXPECT_EQ(qvtest::LevelEditorProbe::SelectedObject(*editor), nullptr);
    // Only the name Rock counts here; the .png extension and the folder are ignored, and the drop
    // creates and selects an ObjectTemplates/Rock.
    SD::FileDrop drop("/home/art/Rock.png", 7);
    SD::Message_System::GetInstance()->SendMessage(drop);
    ASSERT_NE(qvtest::LevelEditorProbe::SelectedObject(*editor), nullptr);
    EXPECT_EQ(qvtest::LevelEditorProbe::SelectedObject(*editor)->GetBlueprintName(), "ObjectTemplates/Rock");
    // Lantern does name a template, but Rock is still selected, so the main list stays at one
    // record.
    SD::FileDrop again("/home/art/Lantern.xml", 1);
    SD::Message_System::GetInstance()->SendMessage(again);
    EXPECT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(), 1u) << "ignored while an object is selected";
}

// Group mode places objects that carry the group name typed into the Group Bar.
TEST_F(LevelEditorTest, GroupModePlacesNamedGroupMembers) {
    SwitchOn();
    // Control is held for the G tap, and the extra Frame lets the mode switch build the Group Bar.
    keys.insert(SD::key_CONTROL);
    Tap({SD::key_G});
    keys.erase(SD::key_CONTROL);
    Frame();
    EXPECT_EQ(editor->GetMode(), QV::kModeGroup);
    tw::Bar* bar = tw::FindBar("Group Bar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(ItemNames("Group Bar"), (std::vector<std::string>{"Group's Name:", "Delay Time:", "Duration Amount:",
                                                                "Action Name:", "Adds Spawn Logic:"}));
    // The bar is placed at "590 10".
    EXPECT_EQ(tw::BarParams(bar).at("position"), "590 10") << "the left edge is the window height less 210";
    // A new group's action starts as ScaleIn.
    std::string action;
    ASSERT_TRUE(tw::ReadValue(bar, "Action Name:", &action));
    EXPECT_EQ(action, "ScaleIn");
    // Until a name is given the bottom line says so, and Space places nothing.
    EXPECT_TRUE(Drew("Waiting until a group name is given..."));
    Tap({SD::key_SPACE});
    EXPECT_TRUE(qvtest::LevelEditorProbe::Groups(*editor).empty()) << "nothing is placed without a name";

    // The trailing newline and the quote are stripped, leaving "Stones" as the group name.
    ASSERT_TRUE(tw::WriteValue(bar, "Group's Name:", "Sto'nes\n"));
    Tap({SD::key_SPACE});
    SD::GameObject* member = qvtest::LevelEditorProbe::SelectedObject(*editor);
    ASSERT_NE(member, nullptr);
    auto* group = static_cast<SD::Group*>(member->GetComponent(SD::CID_Group));
    ASSERT_NE(group, nullptr);
    // The member's group component takes the cleaned name, and that same name keys the group's
    // records and its button group.
    EXPECT_STREQ(group->GetGroupName(), "Stones") << "control characters and quotes are dropped";
    EXPECT_EQ(member->GetComponent(SD::CID_SpawnLogic), nullptr) << "no spawn logic unless asked";
    ASSERT_EQ(qvtest::LevelEditorProbe::Groups(*editor).size(), 1u);
    EXPECT_EQ(qvtest::LevelEditorProbe::Groups(*editor)[0].first, "Stones");
    tw::ItemInfo button;
    ASSERT_TRUE(tw::FindItem(tw::FindBar("Level Objects"), QV::ObjectLabel(member), &button));
    EXPECT_EQ(button.params.at("group"), "Stones");
    EXPECT_EQ(editor->GetMode(), QV::kModeObjectEdit);

    // Escape from editing a group member returns to group mode, not to main, and keeps the same
    // bar and name.
    Tap({SD::key_ESCAPE});
    EXPECT_EQ(editor->GetMode(), QV::kModeGroup);
    // The bar pointer is the same one, so the group's settings were kept rather than rebuilt.
    EXPECT_EQ(tw::FindBar("Group Bar"), bar) << "the group's bar and name stay";
    Tap({SD::key_ESCAPE});
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
    EXPECT_EQ(tw::FindBar("Group Bar"), nullptr);

    // Saving writes the group's name into the level's objects.xml.
    ASSERT_TRUE(editor->SaveLevel("Grouped"));
    EXPECT_NE(tree.Read("Assets/Levels/Grouped/objects.xml").find("name=\"Stones\""), std::string::npos);
}

// Checks that the Group Bar's delay, duration and action are copied into the SpawnLogic component
// when Adds Spawn Logic is set.
TEST_F(LevelEditorTest, GroupModeGivesItsSpawnLogicTheBarsDelayDurationAndAction) {
    // The factory can make a SpawnLogic only once its creator is registered; without this the
    // member would get no such component.
    factory.RegisterComponentCreator("SpawnLogic", SD::CID_SpawnLogic, new SD::ComponentCreator<QV::SpawnLogic>);
    SwitchOn();
    keys.insert(SD::key_CONTROL);
    Tap({SD::key_G});
    keys.erase(SD::key_CONTROL);
    Frame();
    tw::Bar* bar = tw::FindBar("Group Bar");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(tw::WriteValue(bar, "Group's Name:", "Rocks"));
    ASSERT_TRUE(tw::WriteValue(bar, "Delay Time:", "2.5"));
    // A negative duration is accepted by the bar and clamped to 0 when the component is set up.
    ASSERT_TRUE(tw::WriteValue(bar, "Duration Amount:", "-1"));
    ASSERT_TRUE(tw::WriteValue(bar, "Action Name:", "RiseUp"));
    ASSERT_TRUE(tw::WriteValue(bar, "Adds Spawn Logic:", "1"));
    // Space places a member carrying both the group component and, because of the "1" above, a
    // spawn logic component.
    Tap({SD::key_SPACE});
    SD::GameObject* member = qvtest::LevelEditorProbe::SelectedObject(*editor);
    ASSERT_NE(member, nullptr);
    auto* spawn = static_cast<QV::SpawnLogic*>(member->GetComponent(SD::CID_SpawnLogic));
    ASSERT_NE(spawn, nullptr);
    EXPECT_FLOAT_EQ(spawn->GetDelay(), 2.5f);
    // A duration of -1 comes out as 0.
    EXPECT_FLOAT_EQ(spawn->GetDuration(), 0.0f) << "clamped to at least 0";
    EXPECT_STREQ(spawn->GetActionName(), "RiseUp");
}

// Spline mode records points at the cursor; a commit adds the spline to
// Assets/Splines/Splines.txt.
class SplineModeTest : public LevelEditorTest {
protected:
    // The folder is made before each test so that a commit has a folder to write its file into.
    SplineModeTest() { std::filesystem::create_directories(tree.Path("Assets/Splines")); }
    // Control+K, then a Frame, enters spline mode, and the mode is asserted before any point is
    // placed.
    void EnterSplineMode() {
        SwitchOn();
        keys.insert(SD::key_CONTROL);
        Tap({SD::key_K});
        keys.erase(SD::key_CONTROL);
        Frame();
        ASSERT_EQ(editor->GetMode(), QV::kModeSpline);
    }
    // Every point is placed at height 2, and x and z are chosen per call.
    void PointAt(float x, float z) {
        Cursor()->GetTransform().SetPos(SD::Vec3(x, 2.0f, z));
        Tap({SD::key_SPACE});
    }
    // Holds Control for one tap of the given key.
    void WithCtrl(uint32_t code) {
        keys.insert(SD::key_CONTROL);
        Tap({code});
        keys.erase(SD::key_CONTROL);
    }
    // Returns the file's lines, or none when no commit has written the file yet.
    std::vector<std::string> SplineLines() {
        std::vector<std::string> lines;
        std::istringstream in(tree.Exists("Assets/Splines/Splines.txt") ? tree.Read("Assets/Splines/Splines.txt") : "");
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
};

// Points are ignored until the spline has a name; after that, undo and redo work, and a commit
// writes one record.
TEST_F(SplineModeTest, PointsAreRecordedUndoneRedoneAndCommitted) {
    EnterSplineMode();
    // Spline mode hides the main lists and shows its own Spline Bar.
    EXPECT_FALSE(qvtest::LevelEditorProbe::AreMenusVisible(*editor));
    ASSERT_NE(tw::FindBar("Spline Bar"), nullptr);
    EXPECT_TRUE(Drew("Waiting until a spline name is given..."));
    // With no name this point is dropped and not held back for later.
    PointAt(1, 1);
    EXPECT_TRUE(qvtest::LevelEditorProbe::SplinePoints(*editor).empty());

    // The newline in the name is stripped when the record is written, giving "RiverRun".
    ASSERT_TRUE(tw::WriteValue(tw::FindBar("Spline Bar"), "Spline's Name:", "River\nRun"));
    ASSERT_TRUE(tw::WriteValue(tw::FindBar("Spline Bar"), "Interval Time:", "2.5"));
    // These four points are the only ones kept, since the first was dropped.
    PointAt(1, 1);
    PointAt(2, 4);
    PointAt(3, 9);
    PointAt(4, 16);
    ASSERT_EQ(qvtest::LevelEditorProbe::SplinePoints(*editor).size(), 4u);

    // Ctrl + Z held takes one point a frame; Ctrl + Y gives them back one a press.
    keys.insert(SD::key_CONTROL);
    // Z is held with Control for two frames, removing two points (4 to 2); the third frame has Z
    // up and removes none.
    keys.insert(SD::key_Z);
    Frame();
    Frame();
    // Releasing Z for one frame while Control is still held shows that only frames with Z down
    // take a point.
    keys.erase(SD::key_Z);
    Frame();
    keys.erase(SD::key_CONTROL);
    EXPECT_EQ(qvtest::LevelEditorProbe::SplinePoints(*editor).size(), 2u);
    // One Control+Y press restores the most recently undone point, the one at z 9.
    WithCtrl(SD::key_Y);
    ASSERT_EQ(qvtest::LevelEditorProbe::SplinePoints(*editor).size(), 3u);
    EXPECT_EQ(qvtest::LevelEditorProbe::SplinePoints(*editor).back().z, 9.0f);

    // Control+Return commits the spline, returns to main mode, removes the Spline Bar and shows
    // the menus again.
    WithCtrl(SD::key_RETURN);
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
    EXPECT_EQ(tw::FindBar("Spline Bar"), nullptr);
    EXPECT_TRUE(qvtest::LevelEditorProbe::AreMenusVisible(*editor));
    const std::vector<std::string> lines = SplineLines();
    // The record is 13 lines: the name, the point count, 9 lines for three points of three
    // coordinates each, then 2 more.
    ASSERT_EQ(lines.size(), 1u + 1u + 9u + 2u);
    EXPECT_EQ(lines[0], "RiverRun") << "a newline in the name would split the record";
    EXPECT_EQ(lines[1], "3");
    EXPECT_EQ(lines[2], "1.000000");
    EXPECT_EQ(lines[11], "2.500000");
}

// A commit needs at least two points; with fewer the mode stays and nothing is written.
TEST_F(SplineModeTest, ASplineOfFewerThanTwoPointsIsNotWritten) {
    EnterSplineMode();
    ASSERT_TRUE(tw::WriteValue(tw::FindBar("Spline Bar"), "Spline's Name:", "Short"));
    // A commit with zero points is refused.
    WithCtrl(SD::key_RETURN);
    EXPECT_EQ(editor->GetMode(), QV::kModeSpline) << "the commit is refused, the mode stays";
    // A commit with one point is also refused, and Splines.txt is not created.
    PointAt(0, 0);
    WithCtrl(SD::key_RETURN);
    EXPECT_EQ(editor->GetMode(), QV::kModeSpline);
    EXPECT_TRUE(SplineLines().empty());
    // This makes two points; Control+Z then drops (5, 5).
    PointAt(5, 5);
    WithCtrl(SD::key_Z);
    // Placing (6, 6) clears the redo history, so Control+Y restores nothing and two points remain.
    PointAt(6, 6);
    WithCtrl(SD::key_Y);
    EXPECT_EQ(qvtest::LevelEditorProbe::SplinePoints(*editor).size(), 2u) << "a new point drops what could be redone";
    // Escape leaves spline mode without committing; the points stay held.
    Tap({SD::key_ESCAPE});
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);
    EXPECT_EQ(qvtest::LevelEditorProbe::SplinePoints(*editor).size(), 2u)
        << "the points stay until the next spline starts";
}

// Taps Space one time past the limit without moving the cursor, so repeated points at one position
// are accepted up to the cap.
TEST_F(SplineModeTest, ASplineHoldsABoundedNumberOfPoints) {
    EnterSplineMode();
    ASSERT_TRUE(tw::WriteValue(tw::FindBar("Spline Bar"), "Spline's Name:", "Long"));
    // With the <= the loop runs kMaxSplinePoints + 1 times, and the last tap must be refused.
    for (size_t i = 0; i <= QV::LevelEditor::kMaxSplinePoints; ++i) Tap({SD::key_SPACE});
    EXPECT_EQ(qvtest::LevelEditorProbe::SplinePoints(*editor).size(), QV::LevelEditor::kMaxSplinePoints);
    EXPECT_EQ(qvtest::LevelEditorProbe::SplineTimes(*editor).size(), QV::LevelEditor::kMaxSplinePoints);
}

// Names no longer than the "ObjectTemplates/" prefix become buttons named by the whole name, not
// cut down.
TEST_F(LevelEditorTest, ShortTemplateNamesMakeButtonsOfTheWholeName) {
    // "Tiny" lacks the prefix entirely.
    tree.Write("Assets/Objects/Tiny.xml",
               "<GameObjectBlueprints><GameObjectBlueprint name=\"Tiny\"><Components/></GameObjectBlueprint>"
               "</GameObjectBlueprints>");
    // This name is exactly the prefix, so cutting the prefix off would leave an empty button name.
    tree.Write("Assets/Objects/Prefix.xml",
               "<GameObjectBlueprints><GameObjectBlueprint name=\"ObjectTemplates/\"><Components/>"
               "</GameObjectBlueprint></GameObjectBlueprints>");
    // The manifest gives a PATH line, then one quoted file name per line, relative to that path.
    tree.Write("Assets/Objects/Short.man", "PATH=\"../Assets/Objects\"\n\"Tiny.xml\"\n\"Prefix.xml\"\n");
    // The settings file points the editor at this manifest instead of the fixture's.
    tree.Write("Assets/Config/config.ini", "[LevelEditor]\nLevelManifest=../Assets/Objects/Short.man\n");
    SD::ConfigFile settings("../Assets/Config/config.ini");
    editor->ReadConfig(settings);
    // Setup runs again after ReadConfig, so the template list and buttons are rebuilt from the new
    // manifest.
    editor->Setup();
    EXPECT_EQ(qvtest::LevelEditorProbe::Templates(*editor), (std::vector<std::string>{"Tiny", "ObjectTemplates/"}));
    // Both buttons carry the whole name.
    EXPECT_EQ(ItemNames("Object Templates"), (std::vector<std::string>{"Tiny", "ObjectTemplates/"}));
    SwitchOn();
    ASSERT_TRUE(tw::PressButton(tw::FindBar("Object Templates"), "Tiny"));
    Tap({SD::key_SPACE});
    ASSERT_NE(qvtest::LevelEditorProbe::SelectedObject(*editor), nullptr);
    EXPECT_EQ(qvtest::LevelEditorProbe::SelectedObject(*editor)->GetBlueprintName(), "Tiny");
}

// A file the template manifest lists that holds no blueprint (missing, a folder, not XML) offers no
// template: the bar holds those of the other files alone, not the name of the file before it.
TEST_F(LevelEditorTest, AListedFileWithoutBlueprintsOffersNoTemplate) {
    // Of the four listed files, only Tiny.xml holds a complete blueprint.
    tree.Write("Assets/Objects/Tiny.xml",
               "<GameObjectBlueprints><GameObjectBlueprint name=\"ObjectTemplates/Tiny\"><Components/>"
               "</GameObjectBlueprint></GameObjectBlueprints>");
    // Cut.xml is cut off before its closing tags.
    tree.Write("Assets/Objects/Cut.xml", "<GameObjectBlueprints><GameObjectBlueprint name=\"ObjectTemplates/Cut\">");
    // A folder with an .xml name, so the manifest entry names something that is not a file.
    std::filesystem::create_directories(tree.Path("Assets/Objects/Folder.xml"));
    // Missing.xml is listed but never written.
    tree.Write("Assets/Objects/Gaps.man",
               "PATH=\"../Assets/Objects\"\n\"Missing.xml\"\n\"Tiny.xml\"\n\"Folder.xml\"\n\"Cut.xml\"\n");
    tree.Write("Assets/Config/config.ini", "[LevelEditor]\nLevelManifest=../Assets/Objects/Gaps.man\n");
    SD::ConfigFile settings("../Assets/Config/config.ini");
    editor->ReadConfig(settings);
    editor->Setup();
    // Only Tiny's template remains; the failed entries do not repeat the name of a file read
    // before them.
    EXPECT_EQ(qvtest::LevelEditorProbe::Templates(*editor), (std::vector<std::string>{"ObjectTemplates/Tiny"}));
    // The button drops the prefix, giving "Tiny".
    EXPECT_EQ(ItemNames("Object Templates"), (std::vector<std::string>{"Tiny"}));
}

// A template manifest the settings name that cannot be read is told as the settings are read,
// before the editor is ever opened, naming the settings file, the key, the path and why.
TEST_F(LevelEditorTest, AnUnreadableTemplateManifestIsToldWithTheSettingThatNamesIt) {
    // A folder named like a manifest, for the second case.
    std::filesystem::create_directories(tree.Path("Assets/Objects/Folder.man"));
    const struct {
        const char* manifest;
        const char* why;
    } cases[] = {{"../Assets/Objects/Nothing.man", "is missing"},
                 {"../Assets/Objects/Folder.man", "is a folder, not a file"}};
    // Each case writes its own settings and reads them into the same editor, with a fresh log
    // capture each time.
    for (const auto& c : cases) {
        tree.Write("Assets/Config/config.ini", std::string("[LevelEditor]\nLevelManifest=") + c.manifest + "\n");
        SD::ConfigFile settings("../Assets/Config/config.ini");
        qvtest::CapturedLog log;
        editor->ReadConfig(settings);
        // The message must appear exactly once, and must give the settings file's full path,
        // section, key, value and reason.
        EXPECT_EQ(
            qvtest::Occurrences(log.Text(), settings.GetFullPath() + ": [LevelEditor] LevelManifest=" + c.manifest +
                                                " " + c.why + "; the editor offers no object templates"),
            1u)
            << log.Text();
    }
    // A readable manifest with no entries is not an error and logs nothing.
    tree.Write("Assets/Objects/Short.man", "PATH=\"../Assets/Objects\"\n");
    tree.Write("Assets/Config/config.ini", "[LevelEditor]\nLevelManifest=../Assets/Objects/Short.man\n");
    SD::ConfigFile readable("../Assets/Config/config.ini");
    qvtest::CapturedLog log;
    editor->ReadConfig(readable);
    EXPECT_EQ(log.Text(), "");
}

// Control+T writes every template back into its blueprint file, keeps the file's other blueprints
// and destroys the objects made for writing.
TEST_F(LevelEditorTest, CtrlTWritesEveryTemplateBackWholeAndLeavesNoObjectBehind) {
    // The file's first blueprint is no template (a manifest entry names its file's last one).
    const std::string helper = "<GameObjectBlueprint name=\"Helper\"><Components>" + gametest::TransformXml(1, 2, 3) +
                               "</Components></GameObjectBlueprint>";
    // Helper comes first in the file and Stone last, so only Stone is a template.
    tree.Write("Assets/Objects/Stones.xml",
               "<GameObjectBlueprints>" + helper + "<GameObjectBlueprint name=\"ObjectTemplates/Stone\"><Components>" +
                   gametest::TransformXml(0, 4, 0) +
                   "<Geometry version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><String name=\"Model Name\">"
                   "rock</String></Geometry></Components></GameObjectBlueprint></GameObjectBlueprints>");
    tree.Write("Assets/Objects/Stones.man", "PATH=\"../Assets/Objects\"\n\"Stones.xml\"\n");
    tree.Write("Assets/Config/config.ini", "[LevelEditor]\nLevelManifest=../Assets/Objects/Stones.man\n");
    SD::ConfigFile settings("../Assets/Config/config.ini");
    editor->ReadConfig(settings);
    editor->Setup();
    ASSERT_EQ(qvtest::LevelEditorProbe::Templates(*editor), (std::vector<std::string>{"ObjectTemplates/Stone"}));
    SwitchOn();
    // The file as it stood is kept so that each ignored key press can be checked to change
    // nothing.
    const std::string original = tree.Read("Assets/Objects/Stones.xml");
    // The live count before the write; the write must end at this same count.
    const size_t alive = factory.GetPool().GetLiveCount();

    // The two ignored presses: Control+T with developer keys disabled, and T alone with them
    // enabled.
    struct Case {
        bool devKeys;
        bool ctrl;
    } ignored[] = {{false, true}, {true, false}};
    for (const Case& c : ignored) {
        input.SetDevKeysEnabled(c.devKeys);
        if (c.ctrl)
            Tap({SD::key_CONTROL, SD::key_T});
        else
            Tap({SD::key_T});
        // Neither press writes.
        EXPECT_EQ(tree.Read("Assets/Objects/Stones.xml"), original);
    }
    // Only Control with T, and developer keys enabled, starts the write.
    input.SetDevKeysEnabled(true);
    Tap({SD::key_CONTROL, SD::key_T});
    Frame();
    // The extra Frame lets the result's on-screen line be drawn.
    EXPECT_TRUE(Drew("Wrote 1 templates back to their blueprints")) << "the rewrite is told on screen";
    // The object made from each template to be written is destroyed again, leaving neither a live
    // object nor a main list record.
    EXPECT_EQ(factory.GetPool().GetLiveCount(), alive) << "the objects made to be written are gone";
    EXPECT_TRUE(qvtest::LevelEditorProbe::MainRecords(*editor).empty());

    // The written file must still parse as blueprint data.
    auto written = SD::SuperialDataMap::createFromFile("../Assets/Objects/Stones.xml");
    ASSERT_TRUE(written) << tree.Read("Assets/Objects/Stones.xml");
    // The template's Transform now holds an orientation field, which the original did not have.
    SD::SuperialValue* stone = SD::SuperialValue::FindChildByName(written->Top(), "ObjectTemplates/Stone");
    ASSERT_NE(stone, nullptr) << tree.Read("Assets/Objects/Stones.xml");
    SD::SuperialValue* transform =
        SD::SuperialValue::FindChildByTag(SD::SuperialValue::FindChildByTag(stone, "Components"), "Transform");
    ASSERT_NE(transform, nullptr);
    EXPECT_NE(SD::SuperialValue::FindChildByName(transform, "orientation"), nullptr)
        << "the template now holds every field its transform writes";
    // Helper is parsed again from its original text and compared with the written copy by content.
    auto helperTree = SD::SuperialDataMap::parseXmlFromBuffer(
        ("<GameObjectBlueprints>" + helper + "</GameObjectBlueprints>").c_str());
    EXPECT_TRUE(SD::SuperialValue::SameContent(helperTree->Top()->FirstChild(),
                                               SD::SuperialValue::FindChildByName(written->Top(), "Helper")))
        << "the file's other blueprint is kept as it was";

    // What the editor places from now on comes from the written template, as before.
    Tap({SD::key_SPACE});
    // Placing after the write still gives a Stone, and its geometry keeps the "rock" model.
    SD::GameObject* placed = qvtest::LevelEditorProbe::SelectedObject(*editor);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(placed->GetBlueprintName(), "ObjectTemplates/Stone");
    auto* geometry = static_cast<Aperture::Geometry*>(placed->GetComponent(SD::CID_Geometry));
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->GetModelName(), "rock");
}

// Ctrl+T over what the write would lose says what and writes nothing; a second Ctrl+T while that
// stands writes all the same. What it would lose: a template's blueprint file changed on disk since
// the game read it (a designer's new scale for the rock, which the write would put back to the one
// read), what the write does not keep of one (a comment, text between the blueprints, an attribute
// of the file's document element), or what the object made of a template does not hold of its
// blueprint (a field no component reads, an attribute of the blueprint's element, a component of a
// kind this build does not make: Lantern.xml's "Phantom", which every other case takes out first).
// Files as the game read them, or as Ctrl+T itself wrote them, are written at once.
struct TemplateCase {
    // Identifies the case within the test; the instantiation's lambda also builds the test name
    // from it.
    const char* name;
    // The warning is drawn followed by kWriteAgain.
    const char* asks;  // on screen; null: writes at once
    // The reasons that sit between the log message's fixed opening and its closing "a second
    // Ctrl+T ..." text.
    const char* logs;  // the whole of it, in the log
};

// googletest uses this to print the parameter, so a failing case shows its name instead of raw
// bytes.
void PrintTo(const TemplateCase& c, std::ostream* out) { *out << c.name; }

// Each case starts from the fixture's Rock.xml and Lantern.xml templates.
class RewritingTemplatesOver : public EditorFixture, public ::testing::WithParamInterface<TemplateCase> {
protected:
    // The Frame after the tap lets Drew see the update that reports the write or the warning.
    void CtrlT() {
        Tap({SD::key_CONTROL, SD::key_T});
        Frame();
    }
};

// Changes the files for one case, has the game read them, makes any later disk change, then
// presses Control+T once or twice.
TEST_P(RewritingTemplatesOver, WhatTheWriteWouldLoseIsAskedAboutFirst) {
    const std::string what = GetParam().name;
    const std::string rock = "Assets/Objects/ObjectTemplates/Rock.xml";
    const std::string lantern = "Assets/Objects/ObjectTemplates/Lantern.xml";
    // Lines 2 and 3 of the file: before its list of blueprints, and the first in it.
    auto insertAtLine = [this, &lantern](int line, const std::string& text) {
        std::string file = tree.Read(lantern);
        size_t at = 0;
        for (int n = 1; n < line; ++n) at = file.find('\n', at) + 1;
        file.insert(at, text);
        tree.Write(lantern, file);
    };
    // Replaces only the first match, and asserts that the match exists before the edit.
    auto replaceIn = [this](const std::string& file, const std::string& was, const std::string& is) {
        std::string text = tree.Read(file);
        ASSERT_NE(text.find(was), std::string::npos) << text;
        text.replace(text.find(was), was.size(), is);
        tree.Write(file, text);
    };
    // Every case except Phantom removes the Phantom component first, so it is the only thing the
    // write would lose.
    const bool phantom = what == "Lantern.xml's Phantom";
    if (!phantom) {
        const std::string lanternText = tree.Read(lantern);
        const size_t from = lanternText.find("<Phantom ");
        const size_t to = lanternText.find("</Phantom>");
        ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << lanternText;
        // The removed span runs up to and including the 10 characters of "</Phantom>".
        replaceIn(lantern, lanternText.substr(from, to + 10 - from), "");
    }
    // Each of the next five edits adds one kind of content that the write does not keep.
    if (what == "a comment in Lantern.xml") insertAtLine(2, "<!-- the chime's lantern -->\n");
    if (what == "text between Lantern.xml's blueprints") insertAtLine(3, "lanterns\n");
    if (what == "a field nothing reads in Rock.xml")
        replaceIn(rock, "DevPause=\"1\"><Vector3", "DevPause=\"1\"><Float name=\"Wobble\" value=\"7\"/><Vector3");
    if (what == "an attribute of Rock's blueprint")
        replaceIn(rock, "name=\"ObjectTemplates/Rock\">", "name=\"ObjectTemplates/Rock\" author=\"kit\">");
    if (what == "an attribute of Rock.xml's document element")
        replaceIn(rock, "<GameObjectBlueprints>", "<GameObjectBlueprints author=\"kit\">");
    // The game reads the files as they are now.
    if (!phantom) {
        // Reloading both blueprints makes the edited files count as read by the game, so only the
        // loss, and not a disk change, is reported. The Phantom case keeps the files as first
        // read.
        ASSERT_TRUE(factory.UpdateBlueprint("ObjectTemplates/Lantern"));
        ASSERT_TRUE(factory.UpdateBlueprint("ObjectTemplates/Rock"));
    }
    SwitchOn();
    // A first Control+T writes both files, so the next one finds its own output and writes at
    // once.
    if (what == "written by Ctrl+T before") {
        CtrlT();
        ASSERT_TRUE(Drew("Wrote 2 templates back to their blueprints"));
    }
    // The scale is changed after the game read the file, so the editor's copy and the disk differ.
    if (what == "Rock.xml's scale changed on disk" || what == "both changed on disk") {
        std::string file = tree.Read(rock);
        const std::string scale = "<Vector3 name=\"scale\"><Float value=\"1\"/>";
        ASSERT_NE(file.find(scale), std::string::npos);
        // The first scale component goes from 1 to 3.
        file.replace(file.find(scale), scale.size(), "<Vector3 name=\"scale\"><Float value=\"3\"/>");
        tree.Write(rock, file);
    }
    // One appended newline is enough for Lantern.xml to count as changed.
    if (what == "both changed on disk") tree.Write(lantern, tree.Read(lantern) + "\n");
    // Snapshots of both files taken after every edit, for checking that a warning writes nothing.
    const std::string rockBefore = tree.Read(rock);
    const std::string lanternBefore = tree.Read(lantern);

    // The capture starts just before the press, so only this Control+T's messages are counted.
    qvtest::CapturedLog log;
    CtrlT();
    // Cases with a warning: the first press draws it, logs it once and writes nothing; the second
    // press writes anyway.
    if (GetParam().asks) {
        EXPECT_TRUE(Drew(std::string(GetParam().asks) + QV::LevelEditor::kWriteAgain)) << SaidBesideTheMode();
        // The log must hold one message that wraps the case's reasons in the fixed opening and
        // closing.
        EXPECT_EQ(qvtest::Occurrences(log.Text(), std::string("The templates are not written back yet: ") +
                                                      GetParam().logs + " a second Ctrl+T writes them all the same."),
                  1u)
            << log.Text();
        EXPECT_EQ(tree.Read(rock), rockBefore) << "nothing is written yet";
        EXPECT_EQ(tree.Read(lantern), lanternBefore);
        // The second press writes, whatever it found.
        CtrlT();
    }
    // Both Rock and Lantern are written.
    EXPECT_TRUE(Drew("Wrote 2 templates back to their blueprints")) << SaidBesideTheMode();
    // After the write, no XML comment is left in Lantern.xml.
    EXPECT_EQ(tree.Read(lantern).find("<!--"), std::string::npos);
    // What Ctrl+T wrote before it writes again as it was.
    EXPECT_EQ(tree.Read(rock) == rockBefore, what == "written by Ctrl+T before");
}

// Ten cases: eight that warn, plus two that write at once.
INSTANTIATE_TEST_SUITE_P(
    Cases, RewritingTemplatesOver,
    ::testing::Values(
        TemplateCase{"Rock.xml's scale changed on disk", "Rock.xml changed on disk",
                     "../Assets/Objects/ObjectTemplates/Rock.xml changed on disk since the game read or wrote it;"},
        TemplateCase{"both changed on disk", "Blueprint files changed on disk",
                     "../Assets/Objects/ObjectTemplates/Rock.xml changed on disk since the game read or wrote it; "
                     "../Assets/Objects/ObjectTemplates/Lantern.xml changed on disk since the game read or wrote it;"},
        TemplateCase{"a comment in Lantern.xml", "Lantern.xml line 2 would be dropped",
                     "../Assets/Objects/ObjectTemplates/Lantern.xml line 2: a comment, which Ctrl+T does not keep;"},
        TemplateCase{"text between Lantern.xml's blueprints", "Lantern.xml line 3 would be dropped",
                     "../Assets/Objects/ObjectTemplates/Lantern.xml line 3: the text \"lanterns\", which Ctrl+T does "
                     "not keep;"},
        TemplateCase{"a field nothing reads in Rock.xml", "Rock.xml line 3 would be dropped",
                     "../Assets/Objects/ObjectTemplates/Rock.xml line 3: the field \"Wobble\" of <Transform>, which "
                     "Ctrl+T does not keep;"},
        TemplateCase{"an attribute of Rock's blueprint", "Rock.xml line 3 would be dropped",
                     "../Assets/Objects/ObjectTemplates/Rock.xml line 3: the attribute author=\"kit\" of "
                     "<GameObjectBlueprint>, which Ctrl+T does not keep;"},
        TemplateCase{"an attribute of Rock.xml's document element", "Rock.xml line 2 would be dropped",
                     "../Assets/Objects/ObjectTemplates/Rock.xml line 2: the attribute author=\"kit\" of "
                     "<GameObjectBlueprints>, which Ctrl+T does not keep;"},
        TemplateCase{"Lantern.xml's Phantom", "Lantern.xml line 3 would be dropped",
                     "../Assets/Objects/ObjectTemplates/Lantern.xml line 3: the component <Phantom>, which Ctrl+T "
                     "does not keep;"},
        TemplateCase{"nothing changed", nullptr, nullptr}, TemplateCase{"written by Ctrl+T before", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<TemplateCase>& info) {
        // Test names keep only letters and digits, so "Rock.xml's scale changed on disk" becomes
        // "Rockxmlsscalechangedondisk".
        std::string name;
        // The cast to unsigned char keeps std::isalnum defined for bytes above 127.
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

}  // namespace
