// Level files: layers created from blueprints with the level's own values, malformed files,
// adding components from the level, saving and reloading, and the manager's life cycle.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EngineTestSupport.h"
#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "engine/LevelLayer.h"
#include "engine/LevelLayerFile.h"
#include "engine/LevelLayerManager.h"
#include "engine/TweakVariableTarget.h"
#include "platform/os/Dialogs.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"
#include "tests/engine/LevelLayerProbes.h"
#include "tests/engine/FactoryProbe.h"

namespace {

// Reads the file's private layer list through the probe, in the order the file lists the layers.
const auto& LayersOf(const SD::LevelLayerFile& file) { return platform::TestProbe<SD::LevelLayerFile>::Layers(file); }

using enginetest::kMoverID;
using enginetest::kTagID;
using enginetest::Mover;
using enginetest::Tag;

// std::to_string writes six decimals, so Vec3Xml("position", 7, 8, 9) writes values such as
// "7.000000", which the loader must read back as 7, 8 and 9.
std::string Vec3Xml(const char* name, float x, float y, float z) {
    return std::string("<Vector3 name=\"") + name + "\"><Float value=\"" + std::to_string(x) + "\"/><Float value=\"" +
           std::to_string(y) + "\"/><Float value=\"" + std::to_string(z) + "\"/></Vector3>";
}

std::string TransformXml(float x, float y, float z) {
    return "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\">" + Vec3Xml("position", x, y, z) +
           "</Transform>";
}

std::string MoverXml(float speed) {
    return "<Mover version=\"3\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Float name=\"Speed\" value=\"" +
           std::to_string(speed) + "\"/></Mover>";
}

std::string TagXml(const std::string& text) {
    return "<Tag version=\"1\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><String name=\"Text\">" + text + "</String></Tag>";
}

std::string Object(const std::string& blueprint, const std::string& components) {
    return "<GameObject blueprint=\"" + blueprint + "\"><Components>" + components + "</Components></GameObject>";
}

std::string Layer(const std::string& name, const std::string& objects) {
    return "<LevelLayer name=\"" + name + "\" version=\"0\"><GameObjects>" + objects + "</GameObjects></LevelLayer>";
}

// Car gets a Transform at (1, 2, 3) and a Mover with Speed 5 and Enabled set; Sign gets a Tag
// reading "plain". Level files override these per object, and any field a level leaves out keeps
// the value given here.
const char* const kBlueprints =
    "<GameObjectBlueprints>"
    "<GameObjectBlueprint name=\"Car\"><Components>"
    "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Vector3 name=\"position\"><Float value=\"1\"/>"
    "<Float value=\"2\"/><Float value=\"3\"/></Vector3></Transform>"
    "<Mover version=\"3\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Float name=\"Speed\" value=\"5\"/>"
    "<Boolean name=\"Enabled\" value=\"1\"/></Mover></Components></GameObjectBlueprint>"
    "<GameObjectBlueprint name=\"Sign\"><Components><Tag version=\"1\" Play=\"1\" Pause=\"1\" DevPause=\"1\">"
    "<String name=\"Text\">plain</String></Tag></Components></GameObjectBlueprint>"
    "</GameObjectBlueprints>";

class LevelLayerTest : public enginetest::EngineFixture {
protected:
    // The blueprints are written and added before the manager starts, and the Town level is
    // written last. Its Ground layer holds a Car at (7, 8, 9) with speed 9, a Ghost with no loaded
    // blueprint, an object with no blueprint attribute and a Sign whose Tag reads "level". Sky
    // holds a Sign given a Mover its blueprint lacks, and Empty has no GameObjects element.
    LevelLayerTest() {
        platform::ClearRecordedMessageBoxes();
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
        tree.Write("Assets/Objects/things.xml", kBlueprints);
        factory.AddBlueprint("../Assets/Objects/things.xml");
        manager.Initialize();
        tree.Write("Assets/Levels/Town/objects.xml",
                   "<LevelLayers>" +
                       Layer("Ground", Object("Car", TransformXml(7, 8, 9) + MoverXml(9)) + Object("Ghost", "") +
                                           "<GameObject/>" + Object("Sign", TagXml("level"))) +
                       Layer("Sky", Object("Sign", MoverXml(2))) + "<LevelLayer name=\"Empty\"/>" + "</LevelLayers>");
    }
    // Shutting the manager down releases its files, and the adding-components setting is put back
    // to true so a test that changes it through the configuration cannot carry its value into
    // later tests.
    ~LevelLayerTest() override {
        manager.Shutdown();
        SD::GameObject::SetSupportAddingComponentsFromLevelFile(true);
        platform::ClearRecordedMessageBoxes();
    }

    // Returns null for a null file, an unknown layer or an index past the end, so a test can
    // ASSERT_NE on the result.
    SD::GameObject* ObjectOf(SD::LevelLayerFile* file, const char* layer, size_t index) {
        SD::LevelLayer* found = file ? file->FindLayer(layer) : nullptr;
        if (!found || index >= found->GetObjects().size()) return nullptr;
        return found->GetObjects()[index].get();
    }
    std::string Log() { return capture.Text(); }

    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    qvtest::StderrCapture capture;
    SD::LevelLayerManager manager;
};

TEST_F(LevelLayerTest, LayersCreateTheirObjectsWithTheLevelsValues) {
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/objects.xml");
    ASSERT_NE(file, nullptr);
    // Three layers in file order, Empty included although it has no GameObjects element.
    ASSERT_EQ(LayersOf(*file).size(), 3u);
    EXPECT_EQ(LayersOf(*file)[0]->GetName(), "Ground");
    EXPECT_EQ(LayersOf(*file)[1]->GetName(), "Sky");
    EXPECT_EQ(LayersOf(*file)[2]->GetOwner(), file);
    EXPECT_TRUE(file->FindLayer("Empty")->GetObjects().empty());

    // Ground lists four objects but keeps two: the Ghost has no loaded blueprint and the third
    // names none, so the Car and the Sign are indices 0 and 1.
    ASSERT_EQ(file->FindLayer("Ground")->GetObjects().size(), 2u);
    SD::GameObject* car = ObjectOf(file, "Ground", 0);
    ASSERT_NE(car, nullptr);
    // The level's (7, 8, 9) replaces the blueprint's (1, 2, 3).
    EXPECT_EQ(car->GetTransform().GetLocalPos(), SD::Vec3(7, 8, 9));
    auto* mover = static_cast<Mover*>(car->GetComponent(kMoverID));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->speed, 9.0f);
    EXPECT_TRUE(mover->enabled);         // kept from the blueprint
    EXPECT_TRUE(mover->IsRegistered());  // initialised
    EXPECT_EQ(static_cast<Tag*>(ObjectOf(file, "Ground", 1)->GetComponent(kTagID))->text, "level");

    const std::string log = Log();
    EXPECT_NE(log.find("Failed to create [Ghost] found in LevelLayer.  Is its blueprint not loaded?"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("<LevelLayer> didn't have a <GameObjects> node inside it.  Taking no further action to create "
                       "a LevelLayer.  Layer was [Empty]."),
              std::string::npos);
    // Only the object missing its blueprint attribute raises a message box; the Ghost and the
    // Empty layer are only logged.
    auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Error!");
    EXPECT_NE(boxes[0].text.find("LevelLayer.cpp("), std::string::npos) << boxes[0].text;
    EXPECT_NE(boxes[0].text.find(") : GameObject in LevelLayer [Ground] is missing its \"blueprint\" name field."),
              std::string::npos)
        << boxes[0].text;
}

TEST_F(LevelLayerTest, AddingComponentsFromTheLevelFileFollowsTheConfiguration) {
    // The cases show how adding is decided. An empty file leaves adding on, and only the key under
    // [LevelData] turns it off. Its value is read regardless of case (TRUE), and the same key
    // under another section is ignored.
    struct Case {
        const char* ini;
        bool added;
    } cases[] = {
        {"", true},
        {"[LevelData]\nSupportAddingComponentsFromLevelFile=false\n", false},
        {"[LevelData]\nSupportAddingComponentsFromLevelFile=TRUE\n", true},
        {"[LevelLayerManager]\nSupportAddingComponentsFromLevelFile=false\n", true},
    };
    for (const Case& c : cases) {
        tree.Write("Assets/Config/config.ini", c.ini);
        SD::ConfigFile config;
        // The section is set to the manager's name before the manager reads the configuration.
        config.SetSection(manager.GetName());
        manager.ReadConfig(config);
        SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/objects.xml");
        SD::GameObject* sign = ObjectOf(file, "Sky", 0);
        ASSERT_NE(sign, nullptr) << c.ini;
        EXPECT_EQ(sign->GetComponent(kMoverID) != nullptr, c.added) << c.ini;
        EXPECT_NE(sign->GetComponent(kTagID), nullptr);
    }
    // Each of the four loads of the same path adds another file to the manager.
    EXPECT_EQ(platform::TestProbe<SD::LevelLayerManager>::Files(manager).size(), std::size(cases));
}

// A layer's version is the one layout there is: another is told once, naming the file and the
// layer, and the layer's objects are made all the same.
TEST_F(LevelLayerTest, ALayerOfAnotherVersionIsToldAndStillMakesItsObjects) {
    struct Case {
        const char* version;
        const char* said;  // after "<file>: level layer [L]: "; null: nothing is told
    };
    // Every version but 0 is reported with how it differs: 7 is above, -1 below, 99999999999 above
    // although it exceeds a 32-bit int, and nan is not a number. Each case uses 0.
    const Case cases[] = {
        {"0", nullptr},
        {"7", "\"version\" 7 is above 0; 0 is used"},
        {"-1", "\"version\" -1 is below 0; 0 is used"},
        {"99999999999", "\"version\" 99999999999 is above 0; 0 is used"},
        {"nan", "\"version\" nan is not a number; 0 is used"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // Each case writes its own path, Layer0 to Layer4, so a report can name only its own
        // case's file.
        const std::string path = "Assets/Levels/Layer" + std::to_string(n++) + "/objects.xml";
        tree.Write(path, std::string("<LevelLayers><LevelLayer name=\"L\" version=\"") + c.version +
                             "\"><GameObjects>" + Object("Sign", "") + "</GameObjects></LevelLayer></LevelLayers>");
        // The log is captured only around this load, so the version report is its one line.
        qvtest::CapturedLog captured;
        SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../" + path);
        ASSERT_NE(file, nullptr);
        EXPECT_NE(ObjectOf(file, "L", 0), nullptr);
        const std::string log = captured.Text();
        if (!c.said) {
            EXPECT_EQ(log, "");
            continue;
        }
        EXPECT_EQ(qvtest::Occurrences(log, "../" + path + ": level layer [L]: " + c.said), 1u) << log;
        EXPECT_EQ(qvtest::Occurrences(log, "\n"), 1u) << log;
    }
}

TEST_F(LevelLayerTest, SavedFileReloadsToTheSameObjects) {
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/objects.xml");
    ASSERT_NE(file, nullptr);
    SD::GameObject* car = ObjectOf(file, "Ground", 0);
    // Position and speed move away from the level's values, so the reload must show these rather
    // than the file's (7, 8, 9) and 9.
    car->GetTransform().SetPos(SD::Vec3(-1, 0.5f, 4));
    static_cast<Mover*>(car->GetComponent(kMoverID))->speed = 12.0f;
    ObjectOf(file, "Ground", 1)->Destroy();  // destroyed elsewhere: dropped from the save
    // Flags changed on components whose fields all equal the blueprint's.
    car->GetTransform().SetActiveIn(SD::kPlayStateDevPause, false);
    ObjectOf(file, "Sky", 0)->GetComponent(kTagID)->SetActiveIn(SD::kPlayStatePause, false);
    // The update deletes the destroyed Sign before saving, so Ground is saved with only the Car.
    factory.Update(0.0f);
    ASSERT_TRUE(file->SaveAs("../Assets/Levels/Town/saved.xml"));
    // SaveAs makes the new path the file's own, which is where the later Save writes.
    EXPECT_EQ(platform::TestProbe<SD::LevelLayerFile>::Path(*file), "../Assets/Levels/Town/saved.xml");
    const std::string saved = tree.Read("Assets/Levels/Town/saved.xml");

    // Shutdown and the update remove every object, so whatever the reload shows came from the
    // saved file alone.
    manager.Shutdown();
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 0u);
    SD::LevelLayerFile* reloaded = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/saved.xml");
    ASSERT_NE(reloaded, nullptr);
    ASSERT_EQ(LayersOf(*reloaded).size(), 3u);
    EXPECT_EQ(reloaded->FindLayer("Ground")->GetObjects().size(), 1u);
    EXPECT_TRUE(reloaded->FindLayer("Empty")->GetObjects().empty());
    SD::GameObject* again = ObjectOf(reloaded, "Ground", 0);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetBlueprintName(), "Car");
    EXPECT_EQ(again->GetTransform().GetLocalPos(), SD::Vec3(-1, 0.5f, 4));
    EXPECT_EQ(static_cast<Mover*>(again->GetComponent(kMoverID))->speed, 12.0f);
    SD::GameObject* sign = ObjectOf(reloaded, "Sky", 0);
    ASSERT_NE(sign, nullptr);
    EXPECT_NE(sign->GetComponent(kMoverID), nullptr);  // the added component is saved too
    // The Transform's DevPause flag stays off although all its fields equal the blueprint's, and
    // Pause, never changed, stays on.
    EXPECT_FALSE(again->GetTransform().IsActiveIn(SD::kPlayStateDevPause));
    EXPECT_TRUE(again->GetTransform().IsActiveIn(SD::kPlayStatePause));
    SD::Component* tag = sign->GetComponent(kTagID);
    ASSERT_NE(tag, nullptr);
    EXPECT_FALSE(tag->IsActiveIn(SD::kPlayStatePause));
    EXPECT_EQ(static_cast<Tag*>(tag)->text, "plain");
    // The Tag's text was never changed but is still written out, with a space before the closing
    // bracket of its start tag.
    EXPECT_NE(saved.find("<String name=\"Text\" >plain</String>"), std::string::npos)
        << "fields equal to the blueprint's are written too\n"
        << saved;

    // Saving the reloaded file to its own path gives the same bytes, so a save after a load
    // reproduces the file.
    ASSERT_TRUE(reloaded->Save());
    EXPECT_EQ(tree.Read("Assets/Levels/Town/saved.xml"), saved);
    // A layer without objects is still written.
    EXPECT_NE(saved.find("<LevelLayer name=\"Empty\""), std::string::npos) << saved;
}

// An element with only attributes changes the component's play flags and nothing else. The Tag
// turns Pause and DevPause off but keeps the blueprint's "plain". The Mover turns Play off, while
// Pause, not given, stays on and speed stays 5.
TEST_F(LevelLayerTest, AComponentElementWithAttributesOnlySetsTheHeader) {
    tree.Write("Assets/Levels/Town/flags.xml",
               "<LevelLayers>" +
                   Layer("Ground", Object("Sign", "<Tag version=\"1\" Play=\"1\" Pause=\"0\" DevPause=\"0\"/>") +
                                       Object("Car", "<Mover Play=\"0\"/>")) +
                   "</LevelLayers>");
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/flags.xml");
    ASSERT_NE(file, nullptr);
    SD::GameObject* sign = ObjectOf(file, "Ground", 0);
    SD::GameObject* car = ObjectOf(file, "Ground", 1);
    ASSERT_NE(sign, nullptr);
    ASSERT_NE(car, nullptr);
    SD::Component* tag = sign->GetComponent(kTagID);
    EXPECT_TRUE(tag->IsActiveIn(SD::kPlayStatePlay));
    EXPECT_FALSE(tag->IsActiveIn(SD::kPlayStatePause));
    EXPECT_FALSE(tag->IsActiveIn(SD::kPlayStateDevPause));
    EXPECT_EQ(static_cast<Tag*>(tag)->text, "plain");
    auto* mover = static_cast<Mover*>(car->GetComponent(kMoverID));
    EXPECT_FALSE(mover->IsActiveIn(SD::kPlayStatePlay));
    EXPECT_TRUE(mover->IsActiveIn(SD::kPlayStatePause));
    EXPECT_EQ(mover->speed, 5.0f);
}

// A level's values stored with a version the component does not read are told naming the level
// file and the object's blueprint.
TEST_F(LevelLayerTest, AVersionTheComponentDoesNotReadIsToldByTheLevelFile) {
    // Version 12 is handed to the component, which records it as readVersion. The load reports it
    // once, naming the level file and the Car blueprint.
    tree.Write("Assets/Levels/Town/future.xml",
               "<LevelLayers>" +
                   Layer("Ground", Object("Car",
                                          "<Mover version=\"12\" Play=\"1\" Pause=\"1\" DevPause=\"1\">"
                                          "<Float name=\"Speed\" value=\"8\"/></Mover>")) +
                   "</LevelLayers>");
    qvtest::CapturedLog log;
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/future.xml");
    ASSERT_NE(file, nullptr);
    auto* mover = static_cast<Mover*>(ObjectOf(file, "Ground", 0)->GetComponent(kMoverID));
    EXPECT_EQ(mover->readVersion, 12);
    EXPECT_EQ(qvtest::Occurrences(log.Text(),
                                  "[Mover] of an object (blueprint [Car]) in "
                                  "[../Assets/Levels/Town/future.xml] has version 12"),
              1u)
        << log.Text();
}

TEST_F(LevelLayerTest, PathsWithBackslashesLoadAndSave) {
    // Backslash separators are accepted both for loading and for SaveAs, and the copy loads again
    // by a forward-slash path.
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("..\\Assets\\Levels\\Town\\objects.xml");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(LayersOf(*file).size(), 3u);
    ASSERT_TRUE(file->SaveAs("..\\Assets\\Levels\\Town\\copy.xml"));
    EXPECT_TRUE(tree.Exists("Assets/Levels/Town/copy.xml"));
    EXPECT_NE(SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/copy.xml"), nullptr);
}

TEST_F(LevelLayerTest, AFailedSaveIsReportedAndLeavesTheOldFile) {
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/objects.xml");
    ASSERT_NE(file, nullptr);
    // Saving into a directory that does not exist fails, and no directory is created along the
    // way.
    EXPECT_FALSE(file->SaveAs("../Assets/Levels/Nowhere/objects.xml"));
    EXPECT_FALSE(tree.Exists("Assets/Levels/Nowhere"));
    EXPECT_NE(Log().find("Failed to save level layer file [../Assets/Levels/Nowhere/objects.xml]"), std::string::npos);

    // A directory standing where the file should go: the rename fails and the old entry stays.
    tree.Write("Assets/Levels/Blocked/objects.xml/keep.txt", "kept");
    EXPECT_FALSE(file->SaveAs("../Assets/Levels/Blocked/objects.xml"));
    EXPECT_EQ(tree.Read("Assets/Levels/Blocked/objects.xml/keep.txt"), "kept");
}

TEST_F(LevelLayerTest, MalformedFilesAreReportedAndNothingElseIsLost) {
    ASSERT_NE(SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Town/objects.xml"), nullptr);
    // The count after one good load, kept to show that the failed loads below create and keep no
    // objects.
    const uint32_t alive = factory.GetPool().GetLiveCount();
    // The truncated text is 47 characters on one row, so the reported column 48 sits just past its
    // end; the empty and plain-text files hold no element at all.
    struct Case {
        const char* name;
        const char* text;
    } cases[] = {
        {"truncated.xml", "<LevelLayers><LevelLayer name=\"A\"><GameObjects>"},
        {"empty.xml", ""},
        {"text.xml", "just words"},
    };
    for (const Case& c : cases) {
        tree.Write(std::string("Assets/Levels/Bad/") + c.name, c.text);
        EXPECT_EQ(SD::LevelLayerManager::LoadLayerFile(std::string("../Assets/Levels/Bad/") + c.name), nullptr)
            << c.name;
    }
    // A path with no file behind it fails the same way.
    EXPECT_EQ(SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Bad/missing.xml"), nullptr);
    // Only the good Town file is held; none of the four failures is added to the manager.
    EXPECT_EQ(platform::TestProbe<SD::LevelLayerManager>::Files(manager).size(), 1u);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), alive);

    // Odd elements inside a layer: a scalar without a blueprint and an unknown component.
    tree.Write("Assets/Levels/Bad/odd.xml",
               "<LevelLayers>" + Layer("Odd", "<Integer value=\"3\"/>" + Object("Sign", "<Frobnicator/>")) +
                   "<Unrelated/></LevelLayers>");
    // The Integer has no blueprint and is reported by a message box, and the unknown Frobnicator
    // component does not stop the Sign from being made. The Unrelated element outside any layer is
    // skipped, leaving one layer with one object.
    SD::LevelLayerFile* odd = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Bad/odd.xml");
    ASSERT_NE(odd, nullptr);
    ASSERT_EQ(LayersOf(*odd).size(), 1u);
    EXPECT_EQ(odd->FindLayer("Odd")->GetObjects().size(), 1u);
    EXPECT_EQ(platform::RecordedMessageBoxes().size(), 2u);  // the town's and the scalar's

    // Each file is told on one line, which names it and says what is wrong.
    const std::string log = Log();
    const std::string bad = "../Assets/Levels/Bad/";
    const struct {
        const char* name;
        std::string said;
    } told[] = {
        {"truncated.xml", "XML file [" + bad + "truncated.xml] is not readable XML data: row 1, column 48: "},
        {"empty.xml", "XML file [" + bad + "empty.xml] holds no element; nothing in it is loaded."},
        {"text.xml", "XML file [" + bad + "text.xml] holds no element; nothing in it is loaded."},
        {"missing.xml", "Level layer file [" + bad + "missing.xml] is missing; its layers are not loaded."},
    };
    for (const auto& t : told) {
        // Each file path appears exactly once in the log, so no file is reported twice or inside
        // another file's line.
        EXPECT_EQ(qvtest::Occurrences(log, bad + t.name), 1u) << t.name << "\n" << log;
        EXPECT_EQ(qvtest::Occurrences(log, t.said), 1u) << t.name << "\n" << log;
    }
}

TEST_F(LevelLayerTest, AWrongRootIsReportedButItsLayersLoad) {
    // The root is <Level> rather than <LevelLayers>; the load reports this and still reads the
    // layers beneath it.
    tree.Write("Assets/Levels/Old/objects.xml", "<Level>" + Layer("A", Object("Sign", "")) + "</Level>");
    SD::LevelLayerFile* file = SD::LevelLayerManager::LoadLayerFile("../Assets/Levels/Old/objects.xml");
    ASSERT_NE(file, nullptr);
    EXPECT_NE(Log().find("Bad level file [../Assets/Levels/Old/objects.xml].  Root node is not <LevelLayers>."),
              std::string::npos);
    ASSERT_NE(file->FindLayer("A"), nullptr);
    EXPECT_EQ(file->FindLayer("A")->GetObjects().size(), 1u);
}

TEST_F(LevelLayerTest, LoadingAgainCreatesOnlyTheLayersThatAreNew) {
    // A file held directly rather than through the manager, which the test unloads itself.
    SD::LevelLayerFile file;
    ASSERT_TRUE(file.LoadFromFile("../Assets/Levels/Town/objects.xml"));
    const uint32_t alive = factory.GetPool().GetLiveCount();
    tree.Write("Assets/Levels/Town/more.xml", "<LevelLayers>" + Layer("Sky", Object("Car", "")) +
                                                  Layer("Water", Object("Car", "")) + "</LevelLayers>");
    // more.xml repeats Sky, which is skipped because the file already has it, and adds Water. Only
    // Water's one Car is made, so the live count rises by exactly 1.
    ASSERT_TRUE(file.LoadFromFile("../Assets/Levels/Town/more.xml"));
    ASSERT_EQ(LayersOf(file).size(), 4u);
    EXPECT_EQ(LayersOf(file)[3]->GetName(), "Water");
    EXPECT_EQ(factory.GetPool().GetLiveCount(), alive + 1);
    // Called with no data, it only logs a hint that a level file may not have been loaded.
    file.CreateNonexistentLayersFromDataMap(nullptr);
    EXPECT_NE(Log().find("Did you forget to load a level file first?"), std::string::npos);
    // Unload empties the layer list and destroys the objects, which are gone after the next
    // update.
    file.Unload();
    EXPECT_TRUE(LayersOf(file).empty());
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 0u);
}

TEST_F(LevelLayerTest, DestroyingALayerTakesTheWholeTreeOfEachObject) {
    SD::LevelLayer layer("Props");
    // The layer holds only the child, yet destroying its objects takes the root the child hangs
    // from. The other object belongs to no layer and is the single survivor.
    SD::GameObject* root = factory.NewGameObject();
    SD::GameObject* child = factory.NewGameObject();
    root->AttachChild(child);
    SD::GameObject* other = factory.NewGameObject();
    layer.AddObject(child);
    // A null object is refused with a message box and not stored, so the layer still holds one
    // object.
    layer.AddObject(nullptr);
    EXPECT_EQ(layer.GetObjects().size(), 1u);
    auto boxes = platform::RecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(") : Tried to add a NULL GameObject to a LevelLayer."), std::string::npos);
    layer.DestroyObjects();
    EXPECT_TRUE(layer.GetObjects().empty());
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 1u);
    EXPECT_NE(other->GetHandle().get(), nullptr);
}

// Records the last string variable offered: the pointer to edit, its name and its definition text.
struct RecordingTarget : SD::TweakVariableTarget {
    void AddStringVariable(std::string* value, const SD::SharedString& name, const char* definition) override {
        edited = value;
        variable = name.c_str();
        this->definition = definition;
    }
    std::string* edited = nullptr;
    std::string variable;
    std::string definition;
};

TEST_F(LevelLayerTest, TheLayersNameIsOfferedForEditing) {
    SD::LevelLayer layer("Ground");
    RecordingTarget target;
    layer.RegisterTweakables(target);
    // The variable is named from the layer's name plus "_Name", and writing through the pointer
    // renames the layer.
    EXPECT_EQ(target.variable, "Ground_Name");
    EXPECT_EQ(target.definition, " label='Name' ");
    ASSERT_NE(target.edited, nullptr);
    *target.edited = "Hills";
    EXPECT_EQ(layer.GetName(), "Hills");
}

}  // namespace
