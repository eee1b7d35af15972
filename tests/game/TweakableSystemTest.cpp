// Tweak bars of game objects: what a bar shows for an object, values passing through the
// components' accessors both ways, the Delete buttons, and bars of objects that go away.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "GameTestSupport.h"
#include "TweakableSystemProbe.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "core/TypeId.h"
#include "game/editor/ObjectLabel.h"
#include "game/editor/TweakableSystem.h"
#include "platform/tweak/TweakBar.h"
#include "runtime/TweakBarMessage.h"
#include "runtime/WindowMessages.h"

namespace {

namespace tw = platform::tweak;
using gametest::Gauge;

class TweakableSystemTest : public gametest::FactoryFixture {
protected:
    // Each test gets a freshly initialised tweak system, shut down again by the destructor.
    // BarsGoWithTheirObjectOnHideOrAtShutdown also calls Shutdown itself, so Shutdown runs a
    // second time there.
    TweakableSystemTest() { system.Initialize(); }
    ~TweakableSystemTest() override { system.Shutdown(); }

    // A bar is found by the object's label, so this returns the bar ShowObject opened for that
    // object, or null when none is open.
    tw::Bar* BarOf(SD::GameObject* object) { return tw::FindBar(QV::ObjectLabel(object)); }
    // Item names are listed in bar order, with unnamed items shown as "--". That lets an expected
    // list mark where one component's items end and the next begin.
    std::vector<std::string> Names(tw::Bar* bar) {
        std::vector<std::string> names;
        for (const tw::ItemInfo& item : tw::Items(bar)) names.push_back(item.name.empty() ? "--" : item.name);
        return names;
    }
    // A variable that cannot be read fails the test without stopping it, names that variable in
    // the failure, and yields an empty string.
    std::string Read(tw::Bar* bar, const std::string& name) {
        std::string text;
        EXPECT_TRUE(tw::ReadValue(bar, name, &text)) << name;
        return text;
    }

    QV::TweakableSystem system;
};

TEST_F(TweakableSystemTest, ABarHasAGroupPerComponentWithTheTransformFirst) {
    SD::GameObject* rock = Make("ObjectTemplates/Rock", {SD::kNameID, gametest::kGaugeID});
    system.ShowObject(rock);
    tw::Bar* bar = BarOf(rock);
    ASSERT_NE(bar, nullptr);
    // The label keeps only the last part of the template path plus the object id. For
    // "ObjectTemplates/Rock" it becomes "Rock_" followed by the id.
    EXPECT_EQ(QV::ObjectLabel(rock), "Rock_" + std::to_string(rock->GetObjectId()));

    const auto params = tw::BarParams(bar);
    // At the left, below the editor's mode and its note, down to above the name at the bottom
    // of the 1280 x 800 window.
    EXPECT_EQ(params.at("position"), "10 62");
    // The bar starts 62 pixels down and is 702 tall, so it ends at 764. That leaves 36 pixels of
    // the 800-pixel height below it.
    EXPECT_EQ(params.at("size"), "200 702");
    EXPECT_EQ(params.at("visible"), "true");
    EXPECT_EQ(params.at("alpha"), "200");

    // The transform's nine values come first and have no Delete button. Each other component
    // follows in the order given to Make, led by an unnamed item and its Delete button.
    EXPECT_EQ(Names(bar),
              (std::vector<std::string>{"PosX",    "PosY",         "PosZ",    "ScaleX", "ScaleY",      "ScaleZ",
                                        "RotateX", "RotateY",      "RotateZ", "--",     "Delete Name", "Name",
                                        "--",      "Delete Gauge", "Speed",   "Count",  "On",          "Ratio",
                                        "Small",   "Spot",         "Turn",    "Label",  "Total"}));
    // Every group starts opened, the transform's included.
    for (const char* group : {"Transform", "Name", "Gauge"})
        EXPECT_EQ(tw::GroupParams(bar, group).at("opened"), "1") << group;

    tw::ItemInfo item;
    ASSERT_TRUE(tw::FindItem(bar, "PosX", &item));
    EXPECT_EQ(item.definition, "group='Transform'  step = 0.01 ") << "two blanks between group and step";
    EXPECT_EQ(item.type, static_cast<uint32_t>(tw::kTypeFloat));
    ASSERT_TRUE(tw::FindItem(bar, "Spot", &item));
    // A Vec3 value uses the struct type the system registers, not one of the bar's built-in types.
    EXPECT_EQ(item.type, system.GetVec3Type());
    EXPECT_EQ(item.definition, "group='Gauge'  opened");
    ASSERT_TRUE(tw::FindItem(bar, "Name", &item));
    EXPECT_EQ(item.type, static_cast<uint32_t>(tw::kTypeStdString));
    EXPECT_FALSE(item.readOnly);
    // A Delete button sits in its component's group, here the Gauge's.
    ASSERT_TRUE(tw::FindItem(bar, "Delete Gauge", &item));
    EXPECT_EQ(item.params.at("group"), "Gauge");

    struct Case {
        const char* name;
        bool readOnly;
    };
    // A getter followed by a setter of another name adds nothing; the last getter, and one
    // followed by another getter, are read-only.
    for (const Case& c : {Case{"Label", true}, Case{"Total", true}, Case{"Count", false}}) {
        ASSERT_TRUE(tw::FindItem(bar, c.name, &item)) << c.name;
        EXPECT_EQ(item.readOnly, c.readOnly) << c.name;
    }
    // Passing nullptr asks FindItem only whether the item exists. None of these accessor names may
    // show up as an item.
    for (const char* absent : {"A", "B", "Flat"}) EXPECT_FALSE(tw::FindItem(bar, absent, nullptr)) << absent;
}

TEST_F(TweakableSystemTest, ValuesTravelThroughTheComponentsOwnAccessors) {
    // This template name has no folder, and the object carries three components besides its
    // transform.
    SD::GameObject* rock = Make("Rock", {SD::kNameID, SD::CID_Group, gametest::kGaugeID});
    auto* gauge = static_cast<Gauge*>(rock->GetComponent(gametest::kGaugeID));
    auto* group = static_cast<SD::Group*>(rock->GetComponent(SD::CID_Group));
    system.ShowObject(rock);
    tw::Bar* bar = BarOf(rock);
    ASSERT_NE(bar, nullptr);

    struct Case {
        const char* variable;
        const char* written;
        const char* read;
    };
    // Each case writes text through the bar and reads it back. Written and read text agree in
    // every case, so each type comes back unchanged, Small at 65535 included.
    const Case cases[] = {
        {"PosX", "3.5", "3.5"},          {"Speed", "-0.25", "-0.25"},    {"Count", "42", "42"},
        {"On", "true", "true"},          {"Ratio", "0.125", "0.125"},    {"Small", "65535", "65535"},
        {"Spot", "4 5 -6", "4 5 -6"},    {"Turn", "0 1 0 0", "0 1 0 0"}, {"Name", "Boulder", "Boulder"},
        {"GroupName", "Rocks", "Rocks"},
    };
    // SCOPED_TRACE adds the variable's name to any failure inside the loop.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.variable);
        EXPECT_TRUE(tw::WriteValue(bar, c.variable, c.written));
        EXPECT_EQ(Read(bar, c.variable), c.read);
    }
    // The component fields are checked directly, proving that the writes reached the objects
    // through their accessors.
    EXPECT_EQ(rock->GetTransform().GetPosX(), 3.5f);
    EXPECT_EQ(gauge->speed, -0.25f);
    EXPECT_EQ(gauge->count, 42);
    EXPECT_TRUE(gauge->on);
    EXPECT_EQ(gauge->small, 65535);
    EXPECT_EQ(gauge->spot.z, -6.0f);
    EXPECT_EQ(gauge->turn.x, 1.0f);
    EXPECT_EQ(static_cast<Name*>(rock->GetComponent(SD::kNameID))->GetName(), "Boulder");
    EXPECT_STREQ(group->GetGroupName(), "Rocks");
    EXPECT_EQ(Read(bar, "Total"), "84") << "a read-only value follows the component";

    // The field is changed behind the bar's back. The next read must still show the new value, so
    // the bar keeps no copy of its own.
    gauge->speed = 9.0f;
    EXPECT_EQ(Read(bar, "Speed"), "9") << "the bar reads the component each time";
    // A read-only item takes no write. 70000 is past the 65535 that Small reached above, so that
    // write fails and leaves the field as it was.
    EXPECT_FALSE(tw::WriteValue(bar, "Total", "1"));
    EXPECT_FALSE(tw::WriteValue(bar, "Small", "70000"));
    EXPECT_EQ(gauge->small, 65535);
}

// The Vec3 type id lies in the bar's struct-type range and equals the core's id for SD::Vec3. It
// differs from a local type's id and is not a fixed id.
TEST_F(TweakableSystemTest, TheVec3TypeIsTheStructTypeAndCollidesWithNoCounterId) {
    EXPECT_GE(system.GetVec3Type(), tw::kFirstStructType);
    EXPECT_EQ(MFCore::TypeIdOf<SD::Vec3>(), system.GetVec3Type());
    struct Elsewhere {};
    EXPECT_NE(MFCore::TypeIdOf<Elsewhere>(), system.GetVec3Type());
    EXPECT_FALSE(MFCore::IsFixedTypeId(system.GetVec3Type()));
}

TEST_F(TweakableSystemTest, DeleteButtonsRemoveTheirComponentAtTheNextUpdate) {
    SD::GameObject* rock = Make("Rock", {SD::kNameID, gametest::kGaugeID});
    system.ShowObject(rock);
    tw::Bar* bar = BarOf(rock);
    // Both presses are accepted, and the update below still leaves exactly one Name component
    // removed with the other components kept.
    ASSERT_TRUE(tw::PressButton(bar, "Delete Name"));
    ASSERT_TRUE(tw::PressButton(bar, "Delete Name")) << "pressed twice before the update";
    EXPECT_NE(rock->GetComponent(SD::kNameID), nullptr) << "nothing is freed while the button runs";
    EXPECT_EQ(BarOf(rock), bar);

    // The update carries out the queued removal and rebuilds the bar. BarCount stays at 1, so the
    // old record is replaced rather than joined by a second one.
    system.Update(0.0f);
    EXPECT_EQ(rock->GetComponent(SD::kNameID), nullptr);
    EXPECT_NE(rock->GetComponent(gametest::kGaugeID), nullptr);
    tw::Bar* rebuilt = BarOf(rock);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(qvtest::TweakableSystemProbe::BarCount(system), 1u);
    EXPECT_FALSE(tw::FindItem(rebuilt, "Delete Name", nullptr));
    EXPECT_FALSE(tw::FindItem(rebuilt, "Name", nullptr));
    EXPECT_TRUE(tw::FindItem(rebuilt, "Delete Gauge", nullptr));
    // The rebuilt bar is live: its Gauge items still take writes.
    EXPECT_TRUE(tw::WriteValue(rebuilt, "Speed", "1"));

    // A request whose object is gone by the update does nothing.
    ASSERT_TRUE(tw::PressButton(rebuilt, "Delete Gauge"));
    // The object is destroyed and the factory updated before the system's update, so the queued
    // Delete Gauge finds its object already gone.
    rock->Destroy();
    factory.Update(0.0f);
    system.Update(0.0f);
    // That update also drops the gone object's record, leaving no records and no bars.
    EXPECT_EQ(qvtest::TweakableSystemProbe::BarCount(system), 0u);
    EXPECT_TRUE(tw::BarNames().empty());
}

TEST_F(TweakableSystemTest, BarsGoWithTheirObjectOnHideOrAtShutdown) {
    SD::GameObject* a = Make("A", {});
    SD::GameObject* b = Make("Folder/B", {SD::kNameID});
    system.ShowObject(a);
    system.ShowObject(b);
    // This also proves IsShown(b) comes from the first call, not the refused second.
    system.ShowObject(b);  // a bar of that name is open: refused
    // A null object opens nothing, so the count stays at two.
    system.ShowObject(nullptr);
    EXPECT_EQ(qvtest::TweakableSystemProbe::BarCount(system), 2u);
    EXPECT_TRUE(system.IsShown(b));

    // A destroyed object's bar is closed at the next system update, once the factory has removed
    // the object.
    b->Destroy();
    factory.Update(0.0f);
    system.Update(0.0f);
    EXPECT_EQ(tw::BarNames(), std::vector<std::string>{QV::ObjectLabel(a)});
    system.HideObject(a);
    EXPECT_TRUE(tw::BarNames().empty());
    EXPECT_FALSE(system.IsShown(a));

    // Shutdown closes bars that are still open, leaving no records.
    system.ShowObject(a);
    system.Shutdown();
    EXPECT_EQ(qvtest::TweakableSystemProbe::BarCount(system), 0u);
    EXPECT_TRUE(tw::BarNames().empty());
}

// Hears what is said about window messages offered to the bars.
struct TweakBarListener {
    // The handler is registered in the constructor and removed in the destructor, so it listens
    // only while the listener is in scope.
    TweakBarListener() {
        SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::TweakBarMessage, this,
                                                           &TweakBarListener::OnTweakBar);
    }
    ~TweakBarListener() { SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::TweakBarMessage, this); }
    // Each announcement is kept by value together with its type, so the checks can run after the
    // sends return.
    void OnTweakBar(SD::IMessage* message) {
        heard.push_back(*static_cast<SD::TweakBarMessage*>(message));
        types.push_back(message->GetType());
    }
    std::vector<SD::TweakBarMessage> heard;
    std::vector<int> types;
};

TEST_F(TweakableSystemTest, AForwardedWindowMessageGetsTheBarsResultAndIsAnnounced) {
    SD::GameObject* rock = Make("ObjectTemplates/Rock", {gametest::kGaugeID});
    system.ShowObject(rock);
    TweakBarListener listener;
    // A left click and a key press: the bars take no input from window messages, so neither is
    // theirs, and the result stored replaces what the record held.
    SD::WindowsMessage messages[] = {{nullptr, 0x201, 1, (40 << 16) | 20}, {nullptr, 0x100, 'W', 0}};
    for (SD::WindowsMessage& message : messages) {
        // handled is set to 7 first to show that forwarding overwrites it with the bars' result of
        // 0.
        message.handled = 7;
        QV::TweakableSystem::ForwardToTweakBars(&message);
        EXPECT_EQ(message.handled, 0u);
    }
    ASSERT_EQ(listener.heard.size(), 2u);
    // Each announcement carries type 31, result 0 and a pointer to the message forwarded, in the
    // order forwarded.
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(listener.types[i], 31);
        EXPECT_EQ(listener.heard[i].handled, 0u);
        EXPECT_EQ(listener.heard[i].message, &messages[i]);
    }
    // A null message is dropped without an announcement.
    QV::TweakableSystem::ForwardToTweakBars(nullptr);
    EXPECT_EQ(listener.heard.size(), 2u);
    EXPECT_NE(BarOf(rock), nullptr) << "the bar is untouched";

    // The window's own messages are not offered to the bars.
    SD::WindowsMessage fromWindow(nullptr, 0x201, 1, 0);
    // Sending a window message through the message system does not pass it to ForwardToTweakBars,
    // so nothing new is heard.
    SD::Message_System::GetInstance()->SendMessage(fromWindow);
    EXPECT_EQ(listener.heard.size(), 2u);
}

// CopyCDString allocates when the target is null and overwrites in place after that. A null source
// leaves an empty string, and a null target is ignored.
TEST(TweakableCopy, CopiesGrowTheTargetOnlyWhenNeeded) {
    char* text = nullptr;
    QV::TweakableSystem::CopyCDString(&text, "Rocks");
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text, "Rocks");
    QV::TweakableSystem::CopyCDString(&text, "");
    EXPECT_STREQ(text, "");
    QV::TweakableSystem::CopyCDString(&text, "A longer name than before");
    EXPECT_STREQ(text, "A longer name than before");
    QV::TweakableSystem::CopyCDString(&text, nullptr);
    EXPECT_STREQ(text, "");
    // The buffer is released with std::free, so the copies must come from the C allocator.
    std::free(text);
    QV::TweakableSystem::CopyCDString(nullptr, "ignored");
}

}  // namespace
