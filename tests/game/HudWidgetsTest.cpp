/*
 * Drives the HUD's menus through a test fixture. Each test writes a .hud file that names a
 * collector blueprint and its widgets, opens it, feeds keys frame by frame, and then reads the
 * focus index, sprite textures, Lua globals and the master volume. The blueprints registered
 * before every test cover collectors that clamp, wrap, take left and right, or filter resolution
 * modes, along with scripted buttons, a check box, three sliders sharing one track and knob, and
 * the focus frame. Lua counters in kScripts record each callback, so a test can see how often a
 * widget fired and with what. Menu names the opened root "Menu", and both Texture and the
 * CloseMenu script look it up by that name.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "HudProbe.h"
#include "HudTestSupport.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialOutStream.h"

namespace {

using hudtest::Blueprint;
using hudtest::ButtonXml;
using hudtest::CollectorXml;

// A check box blueprint body preceded by a sprite showing "off". The query function named by the
// caller sets its starting state, the Checked and Unchecked scripts count the toggles, and the
// textures switch between "on" and "off".
std::string CheckBoxXml(const std::string& query) {
    return hudtest::SpriteXml("off") +
           "<CheckBox version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><String name=\"QueryState Function\">" +
           query +
           "</String><String name=\"OnCheck Function\">Checked</String><String name=\"OnUncheck Function\">Unchecked"
           "</String><String name=\"Checked Texture\">on</String><String name=\"Unchecked Texture\">off</String>"
           "</CheckBox>";
}

// %g prints each float in its shortest form, for example 0.5 as "0.5" and 10 as "10". The buffer
// is fixed at 1024 bytes, so snprintf would cut off a longer result rather than overrun it.
std::string SliderXml(float low, float high, float steps, float boundaryPixels) {
    char text[1024];
    std::snprintf(
        text, sizeof text,
        "<Slider version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Float name=\"Trigger Time\" value=\"0.2\"/>"
        "<Float name=\"Min Range\" value=\"%g\"/><Float name=\"Max Range\" value=\"%g\"/>"
        "<Float name=\"Range Step\" value=\"%g\"/><Float name=\"Boundary Offset\" value=\"%g\"/>"
        "<String name=\"Slider Object Name\">W/Track</String><String name=\"Slider Bar Object Name\">W/Knob"
        "</String><Vector3 name=\"Slider Object Offset\"><Float value=\"0\"/><Float value=\"0\"/>"
        "<Float value=\"0\"/></Vector3></Slider>",
        low, high, steps, boundaryPixels);
    return text;
}

// The plain non-wrapping collector with its "Res Collector" flag turned on.
std::string ResCollectorXml() {
    std::string xml = CollectorXml(0, false, false);
    // The 25 characters replaced are exactly the length of the searched text, so only the flag's
    // value changes. If CollectorXml ever lacks that text, find returns npos and replace throws
    // std::out_of_range.
    return xml.replace(xml.find("\"Res Collector\" value=\"0\""), 25, "\"Res Collector\" value=\"1\"");
}

// The track is 0.5 wide at x = 2.
std::string TrackBlueprint() {
    return "<GameObjectBlueprint name=\"W/Track\"><Components><Transform version=\"0\" Play=\"1\" Pause=\"1\" "
           "DevPause=\"1\"><Vector3 name=\"position\"><Float value=\"2\"/><Float value=\"1\"/><Float value=\"0\"/>"
           "</Vector3><Vector3 name=\"scale\"><Float value=\"0.5\"/><Float value=\"1\"/><Float value=\"1\"/>"
           "</Vector3></Transform></Components></GameObjectBlueprint>";
}

// The counters start at zero for each test. Pressed also keeps the caller's blueprint name and the
// dt it was given. CloseMenu destroys the object named "Menu" from inside its own callback and
// still counts as a press.
const char* const kScripts =
    "presses = 0 checks = 0 unchecks = 0 "
    "function Pressed(object, dt) presses = presses + 1 last = object:GetBlueprintName() step = dt end "
    "function Checked(object, dt) checks = checks + 1 end "
    "function Unchecked(object, dt) unchecks = unchecks + 1 end "
    "function QueryOn() return true end "
    "function CloseMenu(object, dt) Factory_.GetInstance():GetGameObject('Menu'):Destroy() presses = presses + 1 end ";

class Widgets : public hudtest::HudFixture {
protected:
    void SetUp() override {
        // FarWrap starts its index at -2000000000 to test wrapping on a huge negative value. Vol
        // runs 0..1 in 10 steps, Range runs 2..4 in 2 steps, and Flat has an empty range with zero
        // steps. Every slider points at the same W/Track and W/Knob blueprints.
        Start(Blueprint("W/Plain", CollectorXml(0, false, false)) + Blueprint("W/Wrap", CollectorXml(0, true, false)) +
              Blueprint("W/FarWrap", CollectorXml(-2000000000, true, false)) +
              Blueprint("W/Sides", CollectorXml(0, false, true)) + Blueprint("W/B0", ButtonXml("Pressed")) +
              Blueprint("W/B1", ButtonXml("Pressed")) + Blueprint("W/B2", ButtonXml("Pressed")) +
              Blueprint("W/Close", ButtonXml("CloseMenu")) + Blueprint("W/Box", CheckBoxXml("QueryOn")) +
              Blueprint("W/Vol", SliderXml(0, 1, 10, 0)) + Blueprint("W/Range", SliderXml(2, 4, 2, 0)) +
              Blueprint("W/Flat", SliderXml(1, 1, 0, 0)) + TrackBlueprint() + Blueprint("W/Knob") +
              Blueprint("W/Modes", ResCollectorXml()) + Blueprint("Hud/Res_1280x800", ButtonXml("Pressed")) +
              Blueprint("Hud/Res_640x480", ButtonXml("Pressed")) +
              Blueprint(QV::HudCollector::kFocusFrame, hudtest::SpriteXml("FocusFrame")));
        // An ASSERT in SetUp stops the test before its body runs, so no test executes without
        // these Lua globals and functions.
        ASSERT_TRUE(lua.Run(kScripts));
    }
    // A HUD of that collector with those widgets, opened and settled for a frame.
    SD::GameObject* Menu(const std::string& collector, const std::vector<std::string>& widgets) {
        // In the .hud format, the first line is the collector blueprint and each following line is
        // a widget blueprint with three zero coordinates.
        std::string text = collector + "\n";
        for (const std::string& widget : widgets) text += widget + " 0 0 0\n";
        tree.Write("Assets/HudFiles/Menu.hud", text);
        SD::GameObject* root = OpenHud("Menu");
        // Naming the root is what lets Texture, Named("Menu") and the CloseMenu script find it. A
        // failed open returns null, which the tests assert against.
        if (root) root->NameObject("Menu");
        Frame();
        return root;
    }
    // Dereferences without a check, so it needs a collector to be open at the front.
    QV::HudCollector& Front() { return *hud.FrontCollector(); }
    // The texture on the sprite of the open menu's widget of that blueprint.
    std::string Texture(const std::string& blueprint) {
        // The first child with a matching blueprint wins. The "(no widget)" sentinel makes a
        // missing widget fail the comparison instead of crashing.
        for (SD::GameObject* widget : Children(Named("Menu")))
            if (widget->GetBlueprintName() == blueprint) return hudtest::TextureOf(widget);
        return "(no widget)";
    }
    QV::Slider& SliderOf(SD::GameObject* menu) {
        // Assumes the slider is the menu's first child, which holds only for the menus here that
        // list the slider first.
        return *static_cast<QV::Slider*>(Children(menu)[0]->GetComponent(SD::CID_Slider));
    }
    void Advance(float seconds) {
        // Runs 0.016 s frames until the total reaches the target. For 0.3 s that is 19 frames, or
        // 0.304 s, which just clears a 0.3 s cool-down.
        for (float t = 0.0f; t < seconds; t += 0.016f) Frame();
    }
};

// At index 0, UP keeps the focus where it is, yet the move still plays the menu sound.
TEST_F(Widgets, FocusClampsAtTheEndsAndStillAnswersTheMove) {
    ASSERT_NE(Menu("W/Plain", {"W/B0", "W/B1", "W/B2"}), nullptr);
    Tap({SD::key_UP});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 0);
    EXPECT_EQ(sound.Events(), std::vector<std::string>{"Play_FireflyMainMenu"});
    // Whatever key_S does, the final DOWN is held at the last index, 2. The focused widget shows
    // "over" and the others show "up".
    Tap({SD::key_DOWN});
    Tap({SD::key_S});
    Tap({SD::key_DOWN});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 2);
    EXPECT_EQ(Texture("W/B2"), "over");
    EXPECT_EQ(Texture("W/B1"), "up");
}

// With wrapping on, UP from 0 goes to the last index and DOWN from the last goes back to 0.
TEST_F(Widgets, FocusWrapsAroundInAWrappingCollector) {
    ASSERT_NE(Menu("W/Wrap", {"W/B0", "W/B1", "W/B2"}), nullptr);
    Tap({SD::key_UP});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 2);
    Tap({SD::key_DOWN});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 0);
}

TEST_F(Widgets, AStartingIndexFarBelowZeroWrapsAtOnce) {
    // The wrap happens when the menu opens, before any key is pressed. The starting value still
    // fits in a 32-bit int.
    ASSERT_NE(Menu("W/FarWrap", {"W/B0", "W/B1", "W/B2"}), nullptr);
    // -2,000,000,000 is 1 more than a multiple of 3.
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 1);
}

TEST_F(Widgets, AButtonClickCallsItsScriptAtMostOncePerCoolDown) {
    ASSERT_NE(Menu("W/Plain", {"W/B0", "W/B1"}), nullptr);
    // Holding RETURN for a single frame fires the focused button once. Its script receives the
    // frame's 0.016 s as dt, and the button shows "down" during that frame.
    keys.insert(SD::key_RETURN);
    Frame();
    EXPECT_EQ(lua.Number("presses"), 1);
    EXPECT_EQ(lua.Text("last"), "W/B0");
    EXPECT_NEAR(lua.Number("step"), 0.016, 1e-6);
    EXPECT_EQ(Texture("W/B0"), "down");
    keys.clear();
    Frame();
    EXPECT_EQ(Texture("W/B0"), "over");  // back up once the press is over
    // The SPACE press falls inside the cool-down that started with the RETURN press.
    Tap({SD::key_SPACE});                // within 0.3 s of game time
    EXPECT_EQ(lua.Number("presses"), 1);
    // After 0.304 s of frames the cool-down has passed, so the pad's A button fires again.
    Advance(0.3f);
    Tap({SD::xpad1_A});
    EXPECT_EQ(lua.Number("presses"), 2);
}

// The press that opens a menu must not also fire its first entry.
TEST_F(Widgets, APressInTheFrameAMenuOpensDoesNotFireIt) {
    // The key is already down in the frame before the menu exists.
    keys.insert(SD::key_RETURN);
    Frame();
    tree.Write("Assets/HudFiles/Menu.hud", "W/Plain\nW/B0 0 0 0\n");
    ASSERT_NE(OpenHud("Menu"), nullptr);
    keys.clear();
    keys.insert(SD::key_RETURN);
    // The key goes down again while the collector is new. The frame's steps are run by hand so
    // that the checks fall between them.
    input.Update(0.016f);  // the key went down again this frame
    keys.clear();
    // The HUD reports that a collector arrived this frame. That is the state in which the press
    // has to be ignored.
    EXPECT_TRUE(hud.CollectorAdded());
    components.Update(0.016f);
    hud.Update(0.016f);
    EXPECT_EQ(lua.Number("presses"), 0);
}

TEST_F(Widgets, AScriptThatClosesItsOwnMenuEndsTheWalkSafely) {
    ASSERT_NE(Menu("W/Plain", {"W/Close", "W/B0"}), nullptr);
    // CloseMenu destroys the menu while the selection is being handled. The count of 1 shows that
    // W/B0, listed after it, did not fire.
    Tap({SD::key_RETURN});
    EXPECT_EQ(lua.Number("presses"), 1);
    EXPECT_EQ(Named("Menu"), nullptr);
    EXPECT_EQ(hud.FrontCollector(), nullptr);
}

TEST_F(Widgets, ACheckBoxStartsFromItsQueryAndTogglesOnSelect) {
    // QueryOn returns true, so the box starts checked and shows "on".
    ASSERT_NE(Menu("W/Plain", {"W/Box"}), nullptr);
    auto* box = static_cast<QV::CheckBox*>(Children(Named("Menu"))[0]->GetComponent(SD::CID_CheckBox));
    EXPECT_TRUE(qvtest::CheckBoxProbe::IsChecked(*box));
    EXPECT_EQ(Texture("W/Box"), "on");
    // The first select unchecks the box and calls Unchecked. The second select, made straight
    // away, checks it again and calls Checked.
    Tap({SD::key_RETURN});
    EXPECT_FALSE(qvtest::CheckBoxProbe::IsChecked(*box));
    EXPECT_EQ(Texture("W/Box"), "off");
    EXPECT_EQ(lua.Number("unchecks"), 1);
    Tap({SD::key_RETURN});  // check boxes have no cool-down
    EXPECT_TRUE(qvtest::CheckBoxProbe::IsChecked(*box));
    EXPECT_EQ(lua.Number("checks"), 1);
}

// Dragging the knob to each end: a tenth of the range per press, held at both ends, the
// volume following and the knob at the track's ends.
TEST_F(Widgets, ASliderStepsStopsAtItsEndsAndSetsTheVolume) {
    // Vol runs from 0 to 1 in 10 steps, so each press moves the value by 0.1. Its starting value
    // comes from the master volume, which is 1.
    SD::GameObject* menu = Menu("W/Plain", {"W/Vol"});
    ASSERT_NE(menu, nullptr);
    QV::Slider& slider = SliderOf(menu);
    ASSERT_NE(qvtest::SliderProbe::Knob(slider), nullptr);
    EXPECT_FLOAT_EQ(slider.GetValue(), 1.0f);  // from the master volume
    Tap({SD::key_LEFT});
    Tap({SD::key_LEFT});
    Tap({SD::key_LEFT});
    EXPECT_NEAR(slider.GetValue(), 0.7f, 1e-5);
    EXPECT_NEAR(QV::AudioLogic_::GetInstance().GetGlobalVolume(), 0.7f, 1e-5);
    for (int i = 0; i < 12; ++i) Tap({SD::key_RIGHT});
    // Twelve RIGHT presses from 0.7 would reach 1.9, but the value holds at 1.
    EXPECT_FLOAT_EQ(slider.GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(QV::AudioLogic_::GetInstance().GetGlobalVolume(), 1.0f);
    // The track is centred at x 2 with a width of 0.5, so the knob's ends are at 2 ± 0.25.
    EXPECT_FLOAT_EQ(qvtest::SliderProbe::Knob(slider)->GetTransform().GetPosX(), 2.0f + 0.25f);
    EXPECT_FLOAT_EQ(qvtest::SliderProbe::Knob(slider)->GetTransform().GetPosZ(), 1.0f);
    // Fifteen LEFT presses from 1 would reach -0.5, but the value holds at 0, and the knob moves
    // to 1.75.
    for (int i = 0; i < 15; ++i) Tap({SD::key_LEFT});
    EXPECT_FLOAT_EQ(slider.GetValue(), 0.0f);
    EXPECT_FLOAT_EQ(QV::AudioLogic_::GetInstance().GetGlobalVolume(), 0.0f);
    EXPECT_FLOAT_EQ(qvtest::SliderProbe::Knob(slider)->GetTransform().GetPosX(), 2.0f - 0.25f);
}

TEST_F(Widgets, ASliderValueOutOfRangeIsHeldToTheRangeFromItsMinimum) {
    SD::GameObject* menu = Menu("W/Plain", {"W/Range"});
    ASSERT_NE(menu, nullptr);
    QV::Slider& slider = SliderOf(menu);
    // At full volume the value sits at the top of the range.
    EXPECT_FLOAT_EQ(slider.GetValue(), 4.0f);  // the top of 2..4 at full volume
    Tap({SD::key_LEFT});
    // Two steps across 2..4 make each press worth 1. The volume is (3 - 2) / (4 - 2) = 0.5, and
    // the knob sits at the track's centre.
    EXPECT_FLOAT_EQ(slider.GetValue(), 3.0f);
    EXPECT_FLOAT_EQ(QV::AudioLogic_::GetInstance().GetGlobalVolume(), 0.5f);
    EXPECT_FLOAT_EQ(qvtest::SliderProbe::Knob(slider)->GetTransform().GetPosX(), 2.0f);
    // Values below 2 hold at 2 and values above 4 hold at 4 once SetSliderPosition runs. The list
    // checks a value far below, one just below and one above.
    for (float outside : {-7.0f, 1.0f, 9.0f}) {
        slider.SetValue(outside);
        slider.SetSliderPosition();
        EXPECT_FLOAT_EQ(slider.GetValue(), outside < 2.0f ? 2.0f : 4.0f) << outside;
    }
}

TEST_F(Widgets, ASliderWithAnEmptyRangeOrNoStepsHolds) {
    // Flat has min = max = 1 and zero steps. Key presses leave the value at 1.
    SD::GameObject* menu = Menu("W/Plain", {"W/Flat"});
    ASSERT_NE(menu, nullptr);
    QV::Slider& slider = SliderOf(menu);
    Tap({SD::key_RIGHT});
    Tap({SD::key_LEFT});
    EXPECT_FLOAT_EQ(slider.GetValue(), 1.0f);
    // A zero width or a zero step count could turn the volume ratio or the knob's position into
    // NaN, so both are checked for it.
    EXPECT_FALSE(std::isnan(QV::AudioLogic_::GetInstance().GetGlobalVolume()));
    EXPECT_FALSE(std::isnan(qvtest::SliderProbe::Knob(slider)->GetTransform().GetPosX()));
}

TEST_F(Widgets, ASliderTakesItsTrackAndKnobWithIt) {
    // The update clears anything already pending before the baseline count is taken.
    factory.Update(0.0f);
    const uint32_t before = factory.GetPool().GetLiveCount();
    SD::GameObject* menu = Menu("W/Plain", {"W/Vol"});
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), before + 5);  // menu, slider, track, knob, focus frame
    factory.DestroyGameObject(menu);
    // The live count is read again only after two updates.
    factory.Update(0.0f);
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), before);
}

// A slider is only ever read: writing one is reported and writes nothing, and the slider and
// its parts carry on.
TEST_F(Widgets, WritingASliderIsRefusedWithoutThrowing) {
    SD::GameObject* menu = Menu("W/Plain", {"W/Vol"});
    ASSERT_NE(menu, nullptr);
    QV::Slider& slider = SliderOf(menu);
    // The serializer writes into a fresh map, so any slider field found in it could only have come
    // from the slider.
    SD::SuperialDataMap map;
    SD::SuperialOutStream out(map.Top());
    qvtest::StderrCapture errors;
    // The call must return normally and leave its message on stderr. After it, the map holds no
    // "Min Range" and the knob is still there.
    EXPECT_NO_THROW(slider.VSerialize(out, 0));
    EXPECT_NE(errors.Text().find("Slider Serialization not yet implemented."), std::string::npos);
    EXPECT_EQ(SD::SuperialDataMap::WriteToString(map).find("Min Range"), std::string::npos);
    EXPECT_NE(qvtest::SliderProbe::Knob(slider), nullptr);
}

TEST_F(Widgets, LeftAndRightMoveTheFocusExceptOnASlider) {
    // W/Sides lets LEFT and RIGHT move the focus. RIGHT moves from B0 to the slider at index 1.
    SD::GameObject* menu = Menu("W/Sides", {"W/B0", "W/Vol", "W/B1"});
    ASSERT_NE(menu, nullptr);
    Tap({SD::key_RIGHT});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 1);
    auto* slider = static_cast<QV::Slider*>(Children(menu)[1]->GetComponent(SD::CID_Slider));
    // While the slider has focus, LEFT steps its value from 1 to 0.9 and the focus stays at 1.
    Tap({SD::key_LEFT});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 1);
    EXPECT_NEAR(slider->GetValue(), 0.9f, 1e-5);
    // DOWN moves to B1 at index 2, where LEFT is a focus move again, back to the slider.
    Tap({SD::key_DOWN});
    Tap({SD::key_LEFT});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 1);
}

TEST_F(Widgets, AResolutionMenuDropsTheModesTheDisplayDoesNotOffer) {
    // The display offers only 1280x800 and 1920x1080, so both 640x480 entries are dropped. W/B0 is
    // not a resolution entry and is kept, and the order of the remaining entries holds.
    graphics->SetDisplayModes({{1280, 800}, {1920, 1080}});
    ASSERT_NE(Menu("W/Modes", {"Hud/Res_640x480", "W/B0", "Hud/Res_1280x800", "Hud/Res_640x480"}), nullptr);
    std::vector<std::string> left;
    for (SD::Component* item : Front().Items()) left.push_back(item->GetOwner()->GetBlueprintName());
    EXPECT_EQ(left, (std::vector<std::string>{"W/B0", "Hud/Res_1280x800"}));
    // Only two items remain and this collector does not wrap, so two DOWN presses stop at index 1.
    Tap({SD::key_DOWN});
    Tap({SD::key_DOWN});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(Front()), 1);
}

TEST_F(Widgets, OnlyTheLatestCollectorTakesInputUntilItGoes) {
    SD::GameObject* first = Menu("W/Plain", {"W/B0", "W/B1"});
    ASSERT_NE(first, nullptr);
    QV::HudCollector* under = hud.FrontCollector();
    // A second menu opened over the first, with two widgets.
    tree.Write("Assets/HudFiles/Over.hud", "W/Plain\nW/B2 0 0 0\nW/B2 0 0 0\n");
    SD::GameObject* over = OpenHud("Over");
    ASSERT_NE(over, nullptr);
    Frame();
    // Only the front collector moves: the new menu goes to 1 and the one underneath stays at 0.
    Tap({SD::key_DOWN});
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(*under), 0);
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(*hud.FrontCollector()), 1);
    // Once the front menu is destroyed and a frame has passed, the earlier collector is at the
    // front again and takes the next DOWN.
    factory.DestroyGameObject(over);
    Frame();
    Tap({SD::key_DOWN});
    EXPECT_EQ(hud.FrontCollector(), under);
    EXPECT_EQ(qvtest::HudCollectorProbe::CurrentIndex(*under), 1);
}

// The frame lies about the focused widget, a little larger and drawn over it, whatever kind of
// widget it is; it follows the focus and goes with its menu.
TEST_F(Widgets, TheFocusFrameLiesAboutTheFocusedWidgetAndFollowsTheFocus) {
    // Three different kinds of widget, a button, a check box and a slider, at different heights,
    // so the frame is checked on each of them.
    tree.Write("Assets/HudFiles/Focus.hud", "W/Plain\nW/B0 0.5 0.3 0\nW/Box 0.5 0.5 0\nW/Vol 0.5 0.7 0\n");
    SD::GameObject* menu = OpenHud("Focus");
    ASSERT_NE(menu, nullptr);
    Frame();
    for (int focus = 0; focus < 3; ++focus) {
        SCOPED_TRACE(focus);
        // Items and FocusFrame are read again on every pass because each DOWN at the end of the
        // loop moves the focus.
        SD::GameObject* framed = Front().Items()[focus]->GetOwner();
        SD::GameObject* frame = Front().FocusFrame();
        EXPECT_EQ(hudtest::TextureOf(frame), "FocusFrame");
        // The frame is a child of the menu, which is why destroying the menu takes the frame with
        // it.
        EXPECT_EQ(frame->GetParent(), menu);
        const SD::Vec3 at = framed->GetTransform().GetPos();
        EXPECT_EQ(frame->GetTransform().GetPos().x, at.x);
        EXPECT_EQ(frame->GetTransform().GetPos().y, at.y);
        EXPECT_GT(frame->GetTransform().GetPos().z, at.z) << "drawn over the widget";
        // The margin in reference pixels on each side, as a share of the reference screen.
        const float margin = 2.0f * QV::HudCollector::kFrameMargin;
        // The margin is given in reference pixels and is turned into a share of the screen by
        // dividing by the reference width for x and the reference height for y.
        EXPECT_FLOAT_EQ(frame->GetTransform().GetScale().x,
                        framed->GetTransform().GetScale().x + margin / Aperture::UISprite::kReferenceWidth);
        EXPECT_FLOAT_EQ(frame->GetTransform().GetScale().y,
                        framed->GetTransform().GetScale().y + margin / Aperture::UISprite::kReferenceHeight);
        Tap({SD::key_DOWN});
    }
    // A handle is kept rather than a pointer so that the frame's removal can be seen as the handle
    // resolving to null.
    const SD::GameObjectHandle frame = Front().FocusFrame()->GetHandle();
    factory.DestroyGameObject(menu);
    factory.Update(0.0f);
    EXPECT_EQ(frame.get(), nullptr) << "the frame goes with its menu";
}

}  // namespace
