#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "HudTestSupport.h"
#include "support/CapturedLog.h"
#include "core/MessageIds.h"
#include "graphics/GraphicsMessages.h"

namespace {

using hudtest::Blueprint;

// Root, layer and entry blueprints of their own, so the trees read are easy to tell apart.
const std::string kShapes = Blueprint("T/R") + Blueprint("T/A") + Blueprint("T/L") + Blueprint("T/B") +
                            Blueprint("Hud/Res_1920x1080") + Blueprint("Hud/Res_12x");

class HudFiles : public hudtest::HudFixture {
protected:
    void SetUp() override { Start(kShapes); }
    SD::GameObject* Read(const std::string& contents) {
        tree.Write("Assets/HudFiles/Case.hud", contents);
        return hud.CreateHud("Case");
    }
    uint32_t Alive() {
        factory.Update(0.0f);
        return factory.GetPool().GetLiveCount();
    }
};

TEST_F(HudFiles, RootLayersAndEntriesNestInFileOrder) {
    SD::GameObject* root = Read("T/R\n T/A 0 0 0\n[NextLayer]\tT/L\n  T/B 1 2 3\n");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetBlueprintName(), "T/R");
    auto children = Children(root);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0]->GetBlueprintName(), "T/A");
    EXPECT_EQ(children[1]->GetBlueprintName(), "T/L");
    auto nested = Children(children[1]);
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0]->GetBlueprintName(), "T/B");
    const SD::Vec3 p = nested[0]->GetTransform().GetLocalPos();
    EXPECT_FLOAT_EQ(p.x, 1.0f);
    EXPECT_FLOAT_EQ(p.y, 2.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
}

TEST_F(HudFiles, ARootAloneHasNoChildren) {
    SD::GameObject* root = Read("T/R");
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(Children(root).empty());
}

// Each bad entry costs only itself: what the file holds around it is still built.
TEST_F(HudFiles, MalformedEntriesAreReportedAndTheRestIsLoaded) {
    struct Case {
        const char* what;
        const char* contents;
        std::vector<std::string> children;
        const char* told;  // the line's words after the file's name
    };
    const Case cases[] = {
        {"unknown widget", "T/R\nT/A 0 0 0\nNoSuchWidget 1 1 1\nT/B 0 0 0\n", {"T/A", "T/B"}, ""},
        {"cut short", "T/R\nT/A 0 0 0\nT/B 1 2", {"T/A"}, "]: entry [T/B] is cut short"},
        {"number missing before the next entry",
         "T/R\nT/A 0 0 x\nT/B 0 0 0\n",
         {},
         "]: entry [T/A]: \"z\" x is not a number; the entries before it are kept."},
        {"no numbers at all", "T/R\nT/A", {}, "]: entry [T/A] is cut short"},
        {"a place beyond the world", "T/R\nT/A 1e20 0 0\nT/B 0 0 0\n", {"T/A", "T/B"}, ""},
        {"a place that is no number", "T/R\nT/A 0 nan 0\nT/B 0 0 0\n", {"T/A", "T/B"}, ""},
        {"a place of text",
         "T/R\nT/A left 0 0\nT/B 0 0 0\n",
         {},
         "]: entry [T/A]: \"x\" left is not a number; the entries before it are kept."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qvtest::StderrCapture errors;
        SD::GameObject* root = Read(c.contents);
        ASSERT_NE(root, nullptr);
        std::vector<std::string> names;
        for (SD::GameObject* child : Children(root)) names.push_back(child->GetBlueprintName());
        EXPECT_EQ(names, c.children);
        EXPECT_NE(errors.Text().find("Case.hud"), std::string::npos) << "logged";
        EXPECT_NE(errors.Text().find(c.told), std::string::npos) << errors.Text();
        factory.DestroyGameObject(root);
    }
}

// A file whose root or layer cannot be made gives no HUD and leaves no objects behind.
TEST_F(HudFiles, AnUnbuildableTreeYieldsNothingAndLeavesNothing) {
    const uint32_t before = Alive();
    for (const char* contents : {"T/R\nT/A 0 0 0\n[NextLayer] NoSuchLayer\nT/B 0 0 0\n", "T/R\n[NextLayer]",
                                 "NoSuchRoot\nT/A 0 0 0\n", "", "   \n\t"}) {
        SCOPED_TRACE(contents);
        EXPECT_EQ(Read(contents), nullptr);
        EXPECT_EQ(Alive(), before);
    }
    // A file that is not there, or a folder in its place, is told with why.
    qvtest::StderrCapture errors;
    EXPECT_EQ(hud.CreateHud("NotThere"), nullptr);
    std::filesystem::create_directories(tree.Path("Assets/HudFiles/Folder.hud"));
    EXPECT_EQ(hud.CreateHud("Folder"), nullptr);
    EXPECT_NE(errors.Text().find("HUD file [../Assets/HudFiles/NotThere.hud] is missing."), std::string::npos)
        << errors.Text();
    EXPECT_NE(errors.Text().find("HUD file [../Assets/HudFiles/Folder.hud] is a folder, not a file."),
              std::string::npos)
        << errors.Text();
}

// A root that cannot be made is told with the factory's why, once however often its file is asked
// for while the cause stands (a pause menu is opened every frame): a full object pool is told as
// full, naming the setting that sizes it, never as a blueprint that does not exist.
TEST_F(HudFiles, ARootNotMadeIsToldOnceWithWhy) {
    tree.Write("Assets/HudFiles/Case.hud", "T/R\nT/A 0 0 0\n");
    tree.Write("Assets/HudFiles/Unknown.hud", "NoSuchRoot\nT/A 0 0 0\n");
    std::vector<SD::GameObject*> filling;
    const struct {
        const char* what;
        const char* file;
        bool fillPool;
        std::string told;
    } cases[] = {
        {"a blueprint no file holds", "Unknown", false,
         "HUD file [../Assets/HudFiles/Unknown.hud]: root blueprint [NoSuchRoot] is not made: no blueprint file "
         "listed in ../Assets/Objects/Objects.man holds it."},
        {"the object pool full", "Case", true,
         "HUD file [../Assets/HudFiles/Case.hud]: root blueprint [T/R] is not made: the object pool is full (256 "
         "objects, config.ini [Factory] \"TotalObjects\")."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.fillPool)
            while (SD::GameObject* object = factory.NewGameObject()) filling.push_back(object);
        qvtest::CapturedLog log;
        for (int frame = 0; frame < 30; ++frame) EXPECT_EQ(hud.CreateHud(c.file), nullptr);
        EXPECT_EQ(qvtest::Occurrences(log.Text(), c.told), 1u) << log.Text();
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "could not be built; no HUD created."), 1u) << log.Text();
        EXPECT_EQ(log.Text().find("unknown root blueprint"), std::string::npos) << log.Text();
    }
    // Once there is room the file builds, and a later failure is told again.
    for (SD::GameObject* object : filling) factory.DestroyGameObject(object);
    factory.Update(0.0f);
    SD::GameObject* root = hud.CreateHud("Case");
    ASSERT_NE(root, nullptr);
    factory.DestroyGameObject(root);
}

struct ResolutionSink {
    void OnChange(SD::IMessage* message) {
        auto* change = static_cast<SD::ResolutionChange*>(message);
        sizes.push_back({change->width, change->height});
    }
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
};

TEST_F(HudFiles, ChangeResSendsTheSizeOfAResolutionEntryOnly) {
    ResolutionSink sink;
    SD::Message_System* messages = SD::Message_System::GetInstance();
    messages->RegisterHandler(SD::MessageIds::ResolutionChange, &sink, &ResolutionSink::OnChange);
    hud.ChangeRes(factory.CreateObject("Hud/Res_1920x1080", nullptr));
    hud.ChangeRes(factory.CreateObject("T/A", nullptr));
    hud.ChangeRes(factory.CreateObject("Hud/Res_12x", nullptr));  // the height is missing
    hud.ChangeRes(nullptr);
    messages->RemoveHandlerOf(SD::MessageIds::ResolutionChange, &sink);
    ASSERT_EQ(sink.sizes.size(), 1u);
    EXPECT_EQ(sink.sizes[0], std::make_pair(1920u, 1080u));
}

TEST_F(HudFiles, TheDeveloperReloadRebuildsOpenHudsFromTheirFiles) {
    SD::GameObject* root = Read("T/R\nT/A 0 0 0\n");
    ASSERT_NE(root, nullptr);
    root->Initialize(false);
    tree.Write("Assets/HudFiles/Case.hud", "T/R\nT/A 0 0 0\nT/B 0 0 0\n");
    keys.insert(SD::key_F3);
    Frame();  // developer keys off: nothing
    EXPECT_EQ(Children(root).size(), 1u);
    input.SetDevKeysEnabled(true);
    Frame();
    keys.clear();
    Frame();
    std::vector<SD::GameObject*> roots;
    for (const SD::ObjectPool::Slot& slot : factory.GetPool().GetSlots())
        if (slot.object && slot.object->GetBlueprintName() == "T/R") roots.push_back(slot.object);
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(Children(roots[0]).size(), 2u);
}

// The game's own HUD files, read from a copy of its assets.
class SampleHuds : public hudtest::HudFixture {
protected:
    SampleHuds() { CopySampleAssets(); }
    void SetUp() override { Start(); }
};

// The buttons, check boxes and sliders placed in a tree, in the file's order.
std::vector<SD::GameObject*> WidgetsIn(SD::GameObject* object) {
    std::vector<SD::GameObject*> widgets;
    for (SD::GameObject* child : object->GetChildren()) {
        if (child->GetComponent(SD::CID_Button) || child->GetComponent(SD::CID_CheckBox) ||
            child->GetComponent(SD::CID_Slider))
            widgets.push_back(child);
        for (SD::GameObject* nested : WidgetsIn(child)) widgets.push_back(nested);
    }
    return widgets;
}

// Every HUD file the game has loads without a complaint, and a menu among them offers every
// widget its file places, in the file's order, until it is closed.
TEST_F(SampleHuds, EachLoadsCleanlyAndItsMenuOffersEveryWidgetItPlacesInFileOrder) {
    int menus = 0;
    for (const auto& file : std::filesystem::directory_iterator(tree.Path("Assets/HudFiles"))) {
        const std::string name = file.path().stem().string();
        SCOPED_TRACE(name);
        qvtest::StderrCapture errors;
        SD::GameObject* root = OpenHud(name);
        ASSERT_NE(root, nullptr);
        const std::vector<SD::GameObject*> placed = WidgetsIn(root);
        if (!placed.empty()) {
            ++menus;
            ASSERT_NE(hud.FrontCollector(), nullptr);
            std::vector<SD::GameObject*> offered;
            for (SD::Component* item : hud.FrontCollector()->Items()) offered.push_back(item->GetOwner());
            EXPECT_EQ(offered, placed);
        }
        EXPECT_EQ(errors.Text(), "");
        factory.DestroyGameObject(root);
        factory.Update(0.0f);
        EXPECT_EQ(hud.FrontCollector(), nullptr);
    }
    EXPECT_GT(menus, 0) << "no sample HUD holds a menu";
}

}  // namespace
