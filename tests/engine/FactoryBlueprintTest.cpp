// Blueprints: loading from the object manifest, creating objects, children, lookups, level
// overrides, reloading and saving back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "EngineTestSupport.h"
#include "core/ConfigFile.h"
#include "core/Logger.h"
#include "core/RunFailures.h"
#include "engine/BlueprintFileSupport.h"
#include "engine/ObjectCreated.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "support/CapturedLog.h"
#include "support/TempTree.h"
#include "tests/engine/FactoryProbe.h"

namespace {

using enginetest::BlueprintFileText;
using enginetest::EngineFixture;
using enginetest::kMoverID;
using enginetest::kTagID;
using enginetest::Mover;
using enginetest::Tag;

// Builds one Vector3 element with three Float children; %f prints six decimals, so
// Vec3Xml("position", 1, 2, 3) yields values "1.000000", "2.000000" and "3.000000".
std::string Vec3Xml(const char* name, float x, float y, float z) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "<Vector3 name=\"%s\"><Float value=\"%f\"/><Float value=\"%f\"/><Float value=\"%f\"/></Vector3>",
                  name, x, y, z);
    return text;
}

// The nine Floats run row by row and give the identity matrix, so every blueprint built with
// TransformXml starts unrotated.
const char* const kIdentityXml =
    "<Matrix3x3 name=\"orientation\"><Float value=\"1\"/><Float value=\"0\"/><Float value=\"0\"/>"
    "<Float value=\"0\"/><Float value=\"1\"/><Float value=\"0\"/><Float value=\"0\"/><Float value=\"0\"/>"
    "<Float value=\"1\"/></Matrix3x3>";

// A version 0 Transform active in Play, Pause and DevPause, holding position, then unit scale,
// then the identity orientation, in that order.
std::string TransformXml(float x, float y, float z) {
    return "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\">" + Vec3Xml("position", x, y, z) +
           Vec3Xml("scale", 1, 1, 1) + kIdentityXml + "</Transform>";
}

// Components always come first; extra is placed after them inside the same blueprint, and is used
// for a Children block or a stray element. The trailing newline puts each concatenated blueprint
// on its own line.
std::string Blueprint(const std::string& name, const std::string& components, const std::string& extra = "") {
    return "<GameObjectBlueprint name=\"" + name + "\"><Components>" + components + "</Components>" + extra +
           "</GameObjectBlueprint>\n";
}

// Pause="0" makes this Mover inactive in the pause state; Speed 5 and Enabled 1 are the values a
// plain Car must carry.
const std::string kMoverXml =
    "<Mover version=\"1\" Play=\"1\" Pause=\"0\" DevPause=\"1\"><Float name=\"Speed\" value=\"5\"/>"
    "<Boolean name=\"Enabled\" value=\"1\"/></Mover>";

// The text becomes the element text of the String named Text, which is what Tag::text is read
// from.
std::string TagXml(const std::string& text) {
    return "<Tag version=\"1\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><String name=\"Text\">" + text + "</String></Tag>";
}

// Laid out the way a hand-edited file is: the name on its own indented line.
std::string Child(const std::string& blueprint, const std::string& overrides = "") {
    // The name sits between a newline and indenting spaces inside the String, yet Truck still gets
    // its Wheel children, so names are matched without that surrounding whitespace. Overrides go
    // after the name and before </Child>.
    return "\n    <Child>\n      <String name=\"Blueprint Name\">\n        " + blueprint + "\n      </String>" +
           overrides + "\n    </Child>\n";
}

// Each test gets a fresh temporary tree, a factory loaded from objects.man, a capture of
// everything printed from loading onward, and the list of objects announced as created.
class BlueprintTest : public EngineFixture {
protected:
    // Files must exist before LoadObjectManifest reads them, and the capture must start before
    // loading, so that load-time reports show up in Log().
    BlueprintTest() {
        enginetest::UseXmlObjects(factory, tree);
        // Truck lists four entries under Children: an overridden Wheel, a bare <Wheel/> that is
        // not a Child, a plain Wheel, and Missing, which no file holds. Odd carries two unknown
        // component tags and a stray <Extra/>; Loop names itself; Ping and Pong name each other;
        // Dup is held here first.
        tree.Write("Assets/Objects/vehicles.xml",
                   BlueprintFileText(Blueprint("Car", TransformXml(1, 2, 3) + kMoverXml) +
                                     Blueprint("Wheel", TagXml("round")) + Blueprint("Vehicles/Van", TagXml("van")) +
                                     Blueprint("Truck", TransformXml(0, 0, 0),
                                               "<Children>" +
                                                   Child("Wheel", "<Components>" + TagXml("big") + "</Components>") +
                                                   "<Wheel/>" + Child("Wheel") + Child("Missing") + "</Children>") +
                                     Blueprint("Odd", "<Frobnicator/><Whatsit/>" + kMoverXml, "<Extra/>") +
                                     Blueprint("Loop", "", "<Children>" + Child("Loop") + "</Children>") +
                                     Blueprint("Ping", "", "<Children>" + Child("Pong") + "</Children>") +
                                     Blueprint("Pong", "", "<Children>" + Child("Ping") + "</Children>") +
                                     Blueprint("Dup", TagXml("first"))));
        // A second Dup in a file the manifest lists later than vehicles.xml.
        tree.Write("Assets/Objects/more.xml", BlueprintFileText(Blueprint("Dup", TagXml("second"))));
        // Unterminated XML, so blueprint X never loads.
        tree.Write("Assets/Objects/broken.xml", "<GameObjectBlueprints><GameObjectBlueprint name=\"X\">");
        // Well-formed, but it holds no GameObjectBlueprints.
        tree.Write("Assets/Objects/empty.xml", "<Something/>");
        // The PATH line gives the folder and each quoted name is a file in listing order;
        // missing.xml is never written.
        tree.Write("Assets/Objects/objects.man",
                   "PATH=\"../Assets/Objects\"\n\"vehicles.xml\"\n\"missing.xml\"\n\"broken.xml\"\n"
                   "\"empty.xml\"\n\"more.xml\"\n");
        capture.reset(new qvtest::StderrCapture);
        factory.LoadObjectManifest("../Assets/Objects/objects.man");
        // Registered after loading, so created holds only the objects the test itself makes, in
        // the order their ObjectCreated messages arrive.
        SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::ObjectCreated, this,
                                                           &BlueprintTest::OnCreated);
    }
    ~BlueprintTest() override {
        // The message system is reached through GetInstance and outlives the fixture, so the
        // handler must be removed before this object is gone.
        SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::ObjectCreated, this);
    }

    void OnCreated(SD::IMessage* message) { created.push_back(static_cast<SD::ObjectCreated*>(message)->object); }
    // Everything printed to stderr since the constructor started the capture, loading reports
    // included.
    std::string Log() { return capture->Text(); }

    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
    std::unique_ptr<qvtest::StderrCapture> capture;
    std::vector<SD::GameObject*> created;
};

// Each file the manifest lists that holds nothing is told once, naming the manifest beside it.
TEST_F(BlueprintTest, BadFilesInTheManifestAreReportedAndTheRestLoads) {
    const std::string log = Log();
    // The part every per-file report shares: the file name closes with "]" and the manifest is
    // named after it.
    const std::string listed = "], listed in ../Assets/Objects/objects.man, ";
    for (const std::string& told :
         {"Blueprint file [../Assets/Objects/missing.xml" + listed + "is missing; its blueprints are not loaded.",
          "Blueprint file [../Assets/Objects/broken.xml" + listed + "is not readable XML data: row 1, column ",
          "Blueprint file [../Assets/Objects/empty.xml" + listed +
              "lists no GameObjectBlueprints; its blueprints are not loaded."})
        EXPECT_EQ(qvtest::Occurrences(log, told), 1u) << told << "\n" << log;
    // broken.xml is named once across the whole log, so its read failure is not reported a second
    // time by some other step.
    EXPECT_EQ(qvtest::Occurrences(log, "../Assets/Objects/broken.xml"), 1u) << log;
    EXPECT_NE(factory.GetBlueprint("Car"), nullptr);
    EXPECT_NE(factory.GetBlueprint("Dup"), nullptr);
    // X sits only in the unreadable file, so no blueprint of that name exists.
    EXPECT_EQ(factory.GetBlueprint("X"), nullptr);
}

TEST_F(BlueprintTest, PlainBlueprintGivesComponentsWithTheirData) {
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(car->GetBlueprintName(), "Car");
    EXPECT_EQ(car->GetTransform().GetLocalPos(), SD::Vec3(1, 2, 3));
    auto* mover = static_cast<Mover*>(car->GetComponent(kMoverID));
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover->speed, 5.0f);
    EXPECT_TRUE(mover->enabled);
    // Taken from the version attribute of kMoverXml.
    EXPECT_EQ(mover->readVersion, 1);  // the version the data was written with
    // kMoverXml sets Pause="0".
    EXPECT_FALSE(mover->IsActiveIn(SD::kPlayStatePause));
    EXPECT_FALSE(mover->IsRegistered());  // not initialised yet
    // Creation announces the object exactly once, even before Initialize.
    EXPECT_EQ(created, std::vector<SD::GameObject*>{car});
    car->Initialize(false);
    EXPECT_TRUE(mover->IsRegistered());

    // A backslash in the asked-for name resolves to the blueprint stored with a forward slash, and
    // the object records the stored spelling.
    ASSERT_NE(factory.CreateObject("Vehicles\\Van", nullptr), nullptr);
    EXPECT_EQ(created.back()->GetBlueprintName(), "Vehicles/Van");
}

// A blueprint no file the manifest lists holds (its file's line gone from the manifest) is told
// the first time it is asked for, naming the manifest, and not again however often a level or a
// spawner asks for it; why its object could not be made names the manifest too.
TEST_F(BlueprintTest, ABlueprintNoListedFileHoldsIsToldOnceNamingTheManifest) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(factory.CreateObject("Nothing", nullptr), nullptr);
    const std::string manifest = "../Assets/Objects/objects.man";
    EXPECT_EQ(qvtest::Occurrences(Log(), "No blueprint file listed in " + manifest +
                                             " holds the Blueprint [Nothing]; no object of it is created (told once)."),
              1u)
        << Log();
    // "[Nothing]" appears only once in the whole log, so the second and third asks print nothing.
    EXPECT_EQ(qvtest::Occurrences(Log(), "[Nothing]"), 1u) << Log();
    // The reason names the first failed listed file, missing.xml, and counts the other two failed
    // ones, broken.xml and empty.xml, as "2 more files".
    EXPECT_EQ(factory.WhyNotMade("Nothing"), "no blueprint file listed in " + manifest +
                                                 " holds it; ../Assets/Objects/missing.xml, listed in " + manifest +
                                                 ", is missing (and 2 more files)");
}

TEST_F(BlueprintTest, UnknownComponentTagsAndStrayElementsAreSkipped) {
    // Frobnicator and Whatsit have no registered kind, so only Mover is built and the component
    // count is 1; <Extra/> lies outside Components and gets its own report.
    SD::GameObject* odd = factory.CreateObject("Odd", nullptr);
    ASSERT_NE(odd, nullptr);
    EXPECT_EQ(odd->GetComponents().size(), 1u);
    EXPECT_NE(odd->GetComponent(kMoverID), nullptr);
    EXPECT_NE(Log().find("GameObject couldn't serialize in a <Extra> node."), std::string::npos);
    // A kind no layer has registered yet is named once, however many objects carry it.
    ASSERT_NE(factory.CreateObject("Odd", nullptr), nullptr);
    const std::string log = Log();
    const std::string report = "Component kind [Whatsit] is not registered";
    // A second search from just past the first hit must fail, proving the report appears once
    // after two Odd objects.
    const size_t first = log.find(report);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(report, first + 1), std::string::npos) << log;
}

TEST_F(BlueprintTest, ChildrenAreCreatedAttachedAndOverridden) {
    // Only the two Child entries that name a loaded blueprint become children, in file order: the
    // overridden Wheel ("big") and then the plain one ("round").
    SD::GameObject* truck = factory.CreateObject("Truck", nullptr);
    ASSERT_NE(truck, nullptr);
    std::vector<std::string> texts;
    for (SD::GameObject* child : truck->GetChildren()) {
        EXPECT_EQ(child->GetParent(), truck);
        texts.push_back(static_cast<Tag*>(child->GetComponent(kTagID))->text);
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"big", "round"}));
    // Children are announced before their parent.
    ASSERT_EQ(created.size(), 3u);
    EXPECT_EQ(created.back(), truck);
    const std::string log = Log();
    EXPECT_NE(log.find("Found a [Wheel] node where a Child node was expected."), std::string::npos);
    EXPECT_NE(log.find("Is the Blueprint for [Missing] loaded?"), std::string::npos);
    // The whole tree goes at the next update.
    truck->Destroy();
    factory.Update(0.0f);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 0u);
}

TEST_F(BlueprintTest, BlueprintsThatContainThemselvesStop) {
    // Loop's Child entry names Loop itself and is refused, leaving Loop with no children.
    SD::GameObject* loop = factory.CreateObject("Loop", nullptr);
    ASSERT_NE(loop, nullptr);
    EXPECT_TRUE(loop->GetChildren().Empty());
    SD::GameObject* ping = factory.CreateObject("Ping", nullptr);
    ASSERT_NE(ping, nullptr);
    // Ping makes Pong, and Pong's Child named Ping is refused, so the chain stops one level down.
    ASSERT_EQ(ping->GetChildren().Size(), 1u);
    EXPECT_TRUE(ping->GetChildren().First()->GetChildren().Empty());
    EXPECT_NE(Log().find("Blueprint [Ping] contains itself"), std::string::npos);
    // Loop, Ping and Pong are the only live objects; no refused child was left in the pool.
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 3u);
}

TEST_F(BlueprintTest, DuplicateNamesResolveToTheFirstFileUnlessTheFastMapIsOn) {
    // Walks blueprint, then Components, then Tag, then the String named Text, and returns the Tag
    // text that identifies which Dup was found.
    auto text = [](SD::SuperialValue* blueprint) {
        SD::SuperialValue* components = SD::SuperialValue::FindChildByTag(blueprint, "Components");
        SD::SuperialValue* tag = SD::SuperialValue::FindChildByTag(components, "Tag");
        return SD::SuperialValue::FindChildByName(tag, "Text")->GetText();
    };
    EXPECT_EQ(text(factory.GetBlueprint("Dup")), "first");
    // Once rebuilt, the fast map answers with the Dup from the later file, more.xml.
    factory.RebuildFastBlueprintLookupMap();
    EXPECT_EQ(text(factory.GetBlueprint("Dup")), "second");
    // Creation always takes the first file's blueprint.
    SD::GameObject* dup = factory.CreateObject("Dup", nullptr);
    EXPECT_EQ(static_cast<Tag*>(dup->GetComponent(kTagID))->text, "first");
    // Adding a file held already changes nothing; adding another switches the fast map off.
    factory.AddBlueprint("../Assets/Objects/more.xml");
    EXPECT_EQ(text(factory.GetBlueprint("Dup")), "second");
    tree.Write("Assets/Objects/third.xml", BlueprintFileText(Blueprint("Dup", TagXml("third"))));
    // A file not yet held makes the factory drop the fast map, and lookups return to the first
    // file's Dup.
    factory.AddBlueprint("../Assets/Objects/third.xml");
    EXPECT_EQ(text(factory.GetBlueprint("Dup")), "first");
    const std::string log = Log();
    const std::string warning = "Fast blueprint lookup is no longer available!";
    EXPECT_NE(log.find(warning), std::string::npos);
    // find equals rfind only when the warning appears once, given that the line above found it.
    EXPECT_EQ(log.find(warning), log.rfind(warning)) << "said once, for the file added";
}

// The game's manifest and the level editor's both list the templates: the file is held once,
// so a template saved and reloaded is what every lookup finds, the fast map's included.
TEST_F(BlueprintTest, AFileTwoManifestsListIsHeldOnce) {
    tree.Write("Assets/Objects/rock.xml", BlueprintFileText(Blueprint("Templates/Rock", TagXml("grey"))));
    tree.Write("Assets/Objects/lantern.xml", BlueprintFileText(Blueprint("Templates/Lantern", TagXml("lit"))));
    tree.Write("Assets/Objects/world.man", "PATH=\"../Assets/Objects\"\n\"rock.xml\"\n");
    // "./rock.xml" names the same file that world.man lists as "rock.xml"; the factory holds it
    // once.
    tree.Write("Assets/Objects/editor.man", "PATH=\"../Assets/Objects\"\n\"./rock.xml\"\n\"lantern.xml\"\n");
    factory.LoadObjectManifest("../Assets/Objects/world.man");
    std::vector<std::string> templates;
    // With the list and true passed in, one name is reported per listed file, including rock.xml,
    // which was already held.
    factory.LoadObjectManifest("../Assets/Objects/editor.man", &templates, true);
    EXPECT_EQ(templates, (std::vector<std::string>{"Templates/Rock", "Templates/Lantern"}));
    factory.RebuildFastBlueprintLookupMap();

    tree.Write("Assets/Objects/rock.xml", BlueprintFileText(Blueprint("Templates/Rock", TagXml("mossy"))));
    // UpdateBlueprint re-reads the file holding the named blueprint. Because that file is held
    // once, the lookup, the rebuilt fast map and creation all see "mossy".
    ASSERT_TRUE(factory.UpdateBlueprint("Templates/Rock"));
    factory.RebuildFastBlueprintLookupMap();
    SD::SuperialValue* rock = factory.GetBlueprint("Templates/Rock");
    ASSERT_NE(rock, nullptr);
    SD::SuperialValue* tag =
        SD::SuperialValue::FindChildByTag(SD::SuperialValue::FindChildByTag(rock, "Components"), "Tag");
    EXPECT_EQ(SD::SuperialValue::FindChildByName(tag, "Text")->GetText(), "mossy");
    SD::GameObject* placed = factory.CreateObject("Templates/Rock", nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(static_cast<Tag*>(placed->GetComponent(kTagID))->text, "mossy");

    // A held file listed again is not read again, malformed or renamed: its reload brings in
    // the blueprints it holds now.
    tree.Write("Assets/Objects/rock.xml", "<GameObjectBlueprints");
    const std::string before = Log();
    factory.AddBlueprint("../Assets/Objects/./rock.xml");
    EXPECT_EQ(Log(), before) << "nothing read, nothing said";
    tree.Write("Assets/Objects/rock.xml", BlueprintFileText(Blueprint("Templates/Boulder", TagXml("big"))));
    // The file is held already, so AddBlueprint does not bring in Boulder; only a reload through
    // one of its blueprints does.
    factory.AddBlueprint("../Assets/Objects/rock.xml");
    EXPECT_EQ(factory.GetBlueprint("Templates/Boulder"), nullptr);
    // The reload replaces what the file held: Boulder appears, and Rock, no longer in the file, is
    // gone.
    ASSERT_TRUE(factory.UpdateBlueprint("Templates/Rock"));
    EXPECT_NE(factory.CreateObject("Templates/Boulder", nullptr), nullptr);
    EXPECT_EQ(factory.GetBlueprint("Templates/Rock"), nullptr);
}

TEST_F(BlueprintTest, ManifestCanReportOneBlueprintNamePerFile) {
    std::vector<std::string> names;
    // Every manifest file yields one entry. vehicles.xml and more.xml give "Dup" (for vehicles.xml
    // that is its last blueprint, not Car), while missing.xml, broken.xml and empty.xml give "".
    factory.LoadObjectManifest("../Assets/Objects/objects.man", &names, true);
    // A file that holds nothing gives no name, not the name of the file added before it.
    EXPECT_EQ(names, (std::vector<std::string>{"Dup", "", "", "", "Dup"}));
    names.clear();
    // A manifest that does not exist adds no entries at all, not even empty ones.
    factory.LoadObjectManifest("../Assets/Objects/none.man", &names, true);
    EXPECT_TRUE(names.empty());
}

TEST_F(BlueprintTest, LevelDataOverridesFieldsAndMayAddComponents) {
    auto level = SD::SuperialDataMap::parseXmlFromBuffer(
        ("<GameObject><Components><Mover><Float name=\"Speed\" value=\"9\"/></Mover>" + TagXml("added") +
         "</Components></GameObject>")
            .c_str());
    ASSERT_TRUE(level);
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    // With adding turned off, the level can only change components the object already has: Speed
    // becomes 9, and the Tag in the level data is dropped.
    SD::GameObject::SetSupportAddingComponentsFromLevelFile(false);
    SD::GameObject::SerializeIn(level->Top(), car, true);
    auto* mover = static_cast<Mover*>(car->GetComponent(kMoverID));
    EXPECT_EQ(mover->speed, 9.0f);
    EXPECT_TRUE(mover->enabled);  // absent from the level: kept
    EXPECT_EQ(car->GetComponent(kTagID), nullptr);
    // The same level data applied with adding turned on now creates the Tag with the level's text.
    SD::GameObject::SetSupportAddingComponentsFromLevelFile(true);
    SD::GameObject::SerializeIn(level->Top(), car, true);
    ASSERT_NE(car->GetComponent(kTagID), nullptr);
    EXPECT_EQ(static_cast<Tag*>(car->GetComponent(kTagID))->text, "added");
}

// A version the component does not read (above its own, below zero) is told once for its file,
// however often the blueprint is made, and handed to the component as it is; a version it reads
// passes without a word.
TEST_F(BlueprintTest, AVersionTheComponentDoesNotReadIsToldOncePerFile) {
    // Builds a Mover whose version attribute is the given text, leaving everything else fixed.
    auto mover = [](const char* version) {
        return std::string("<Mover version=\"") + version +
               "\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Float name=\"Speed\" value=\"5\"/></Mover>";
    };
    tree.Write("Assets/Objects/versions.xml",
               BlueprintFileText(Blueprint("Future", mover("9")) + Blueprint("Negative", mover("-1")) +
                                 Blueprint("Older", mover("2"))));
    factory.AddBlueprint("../Assets/Objects/versions.xml");
    // The capture starts after AddBlueprint, so the reports counted here come from making the
    // objects, not from loading the file.
    qvtest::CapturedLog log;
    const struct {
        const char* blueprint;
        int read;
        const char* said;
    } cases[] = {{"Future", 9,
                  "[Mover] of an object (blueprint [Future]) in [../Assets/Objects/versions.xml] has "
                  "version 9, which this game does not read (it reads version 3)"},
                 {"Negative", -1, "(blueprint [Negative]) in [../Assets/Objects/versions.xml] has version -1"},
                 {"Older", 2, nullptr}};
    for (const auto& c : cases) {
        for (int twice = 0; twice < 2; ++twice) {
            SD::GameObject* object = factory.CreateObject(c.blueprint, nullptr);
            ASSERT_NE(object, nullptr);
            auto* read = static_cast<Mover*>(object->GetComponent(kMoverID));
            // The component gets the file's version exactly as written, even one it does not read.
            EXPECT_EQ(read->readVersion, c.read) << c.blueprint;
        }
        if (c.said) {
            EXPECT_EQ(qvtest::Occurrences(log.Text(), c.said), 1u) << log.Text();
        }
    }
    // Two lines in total, one each for Future and Negative, even though each blueprint is made
    // twice.
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 2u) << log.Text();
}

TEST_F(BlueprintTest, SavedObjectLoadsBackAsTheSameBlueprint) {
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    car->GetTransform().SetPos(SD::Vec3(4, 5, 6));
    car->GetTransform().RotateLocalYRad(0.3f);
    static_cast<Mover*>(car->GetComponent(kMoverID))->speed = 7.5f;
    static_cast<Tag*>(car->AddComponent(kTagID))->text = "one";
    static_cast<Tag*>(car->AddComponent(kTagID))->text = "two";
    // Writing the readme only creates the Saved folder, so that SaveObject has somewhere to write.
    tree.Write("Assets/Saved/readme.txt", "");
    qvtest::FactoryProbe::SetObjectPath(factory, "../Assets/Saved");
    ASSERT_TRUE(factory.SaveObject(car, "SavedCar"));
    // Saving under a new name does not rename the object's own blueprint.
    EXPECT_EQ(car->GetBlueprintName(), "Car");

    factory.AddBlueprint("../Assets/Saved/SavedCar.xml");
    SD::GameObject* copy = factory.CreateObject("SavedCar", nullptr);
    ASSERT_NE(copy, nullptr);
    // With two Tags on the copy, the Tag reached through the handle's current entry carries "two",
    // the text of the Tag added last.
    EXPECT_EQ(static_cast<Tag*>(copy->GetComponent(kTagID)->GetHandle()->current)->text, "two");
    // The copy saved again gives the same tree.
    tree.Write("Assets/Again/readme.txt", "");
    qvtest::FactoryProbe::SetObjectPath(factory, "../Assets/Again");
    // Saving the copy to a second folder should give the same tree as the first save, so nothing
    // changes over a round trip.
    ASSERT_TRUE(factory.SaveObject(copy, "SavedCar"));
    auto first = SD::SuperialDataMap::createFromFile("../Assets/Saved/SavedCar.xml");
    auto second = SD::SuperialDataMap::createFromFile("../Assets/Again/SavedCar.xml");
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(SD::SuperialValue::SameContent(first->Top(), second->Top()))
        << tree.Read("Assets/Saved/SavedCar.xml") << tree.Read("Assets/Again/SavedCar.xml");
    EXPECT_NE(tree.Read("Assets/Saved/SavedCar.xml").find("<GameObjectBlueprint name=\"SavedCar\""), std::string::npos);
}

TEST_F(BlueprintTest, SavingReportsFailureWhenNothingWasWritten) {
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    qvtest::FactoryProbe::SetObjectPath(factory, "../Assets/NoSuchFolder");
    // The folder does not exist, so nothing is written and the save reports false; a null object
    // is refused too.
    EXPECT_FALSE(factory.SaveObject(car, "Car"));
    EXPECT_FALSE(factory.SaveObject(nullptr, "Car"));
}

TEST_F(BlueprintTest, WrittenBlueprintReplacesItsNodeInItsFileAndTheRestStays) {
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    ASSERT_NE(car, nullptr);
    car->GetTransform().SetPos(SD::Vec3(4, 5, 6));
    static_cast<Mover*>(car->GetComponent(kMoverID))->speed = 7.5f;
    auto before = SD::SuperialDataMap::createFromFile("../Assets/Objects/vehicles.xml");
    ASSERT_TRUE(before);
    // Car's node in vehicles.xml is replaced where it stands.
    ASSERT_TRUE(factory.WriteBlueprint(car, "Car"));

    auto after = SD::SuperialDataMap::createFromFile("../Assets/Objects/vehicles.xml");
    ASSERT_TRUE(after) << tree.Read("Assets/Objects/vehicles.xml");
    std::vector<std::string> names;
    for (SD::SuperialValue* node = after->Top()->FirstChild(); node; node = node->Next()) names.push_back(node->Name());
    // The blueprint order in the file stays the same as before the write.
    EXPECT_EQ(names,
              (std::vector<std::string>{"Car", "Wheel", "Vehicles/Van", "Truck", "Odd", "Loop", "Ping", "Pong", "Dup"}))
        << "the written blueprint keeps its place";
    for (const char* kept : {"Wheel", "Truck", "Odd", "Dup"})
        EXPECT_TRUE(SD::SuperialValue::SameContent(SD::SuperialValue::FindChildByName(before->Top(), kept),
                                                   SD::SuperialValue::FindChildByName(after->Top(), kept)))
            << kept;
    // Objects made from now on are made from what was written.
    SD::GameObject* copy = factory.CreateObject("Car", nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().GetLocalPos(), SD::Vec3(4, 5, 6));
    EXPECT_EQ(static_cast<Mover*>(copy->GetComponent(kMoverID))->speed, 7.5f);
    EXPECT_EQ(static_cast<Tag*>(factory.CreateObject("Wheel", nullptr)->GetComponent(kTagID))->text, "round");
}

// What a written blueprint holds, the objects made from it hold: each number to the six decimals
// the file holds, and a number the reader would hold or refuse (beyond the world or a scale's
// range, not a number, infinite) held by the writer first, told in the reader's words. Making
// objects from the written blueprint tells nothing.
TEST_F(BlueprintTest, AWrittenBlueprintMakesObjectsAsWritten) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        SD::Vec3 position, scale;
        float speed;
        const char* file;               // position, scale and speed as written
        std::vector<std::string> said;  // after "<file>: an object (blueprint [Car]): "
    };
    // Case one sits on the limits and is accepted unreported: ±1e6 position, -0 keeping its sign,
    // 1e-7 scale printed as 0.000000, 3e38 printed in full. Case two is clamped at ±1e6 and ±1e5,
    // with -1e-7 written as -0.000000. Case three turns NaN and -inf into 0.
    const Case cases[] = {
        {{1.0e6f, -1.0e6f, -0.0f},
         {1.0e5f, -1.0e5f, 1.0e-7f},
         3.0e38f,
         "1000000.000000 -1000000.000000 -0.000000 100000.000000 -100000.000000 0.000000 "
         "300000000549775575777803994281145270272.000000",
         {}},
        {{1000000.0625f, 0.25f, -1.0e20f},
         {-100000.0078125f, 1.0f, 1.0f},
         -1.0e-7f,
         "1000000.000000 0.250000 -1000000.000000 -100000.000000 1.000000 1.000000 -0.000000",
         {"\"Transform.position[0]\" 1000000.062500 is above 1000000; 1000000 is used",
          "\"Transform.position[2]\" -100000002004087734272.000000 is below -1000000; -1000000 is used",
          "\"Transform.scale[0]\" -100000.007812 is below -100000; -100000 is used"}},
        {{nan, 1.0f, 2.0f},
         {1.0f, 1.0f, 1.0f},
         -inf,
         "0.000000 1.000000 2.000000 1.000000 1.000000 1.000000 0.000000",
         {"\"Transform.position[0]\" nan is not a number; 0 is used", "\"Mover.Speed\" -inf is infinite; 0 is used"}},
    };
    const std::string place = "../Assets/Objects/vehicles.xml: an object (blueprint [Car]): ";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case starts from the original Car, reloaded, so it never reads what the previous
        // case wrote.
        tree.Write("Assets/Objects/vehicles.xml",
                   BlueprintFileText(Blueprint("Car", TransformXml(1, 2, 3) + kMoverXml)));
        ASSERT_TRUE(factory.UpdateBlueprint("Car"));
        SD::GameObject* car = factory.CreateObject("Car", nullptr);
        ASSERT_NE(car, nullptr);
        car->GetTransform().SetPos(c.position);
        car->GetTransform().SetScale(c.scale);
        static_cast<Mover*>(car->GetComponent(kMoverID))->speed = c.speed;
        std::string writing;
        {
            // The capture covers only the write, so the count of lines below is the writer's
            // reports alone.
            qvtest::CapturedLog log;
            ASSERT_TRUE(factory.WriteBlueprint(car, "Car"));
            writing = log.Text();
        }
        auto written = SD::SuperialDataMap::createFromFile("../Assets/Objects/vehicles.xml");
        ASSERT_TRUE(written);
        const SD::SuperialValue* blueprint = SD::SuperialValue::FindChildByName(written->Top(), "Car");
        const SD::SuperialValue* components = SD::SuperialValue::FindChildByTag(blueprint, "Components");
        const SD::SuperialValue* transform = SD::SuperialValue::FindChildByTag(components, "Transform");
        const SD::SuperialValue* mover = SD::SuperialValue::FindChildByTag(components, "Mover");
        ASSERT_TRUE(transform && mover);
        // Collects position x, y, z, then scale x, y, z, then Speed, which is the order of c.file
        // and of made[].
        std::vector<const SD::SuperialValue*> numbers;
        for (const char* group : {"position", "scale"})
            for (const SD::SuperialValue* n = SD::SuperialValue::FindChildByName(transform, group)->FirstChild(); n;
                 n = n->Next())
                numbers.push_back(n);
        numbers.push_back(SD::SuperialValue::FindChildByName(mover, "Speed"));
        std::string text;
        for (const SD::SuperialValue* n : numbers) text += (text.empty() ? "" : " ") + n->WrittenText();
        EXPECT_EQ(text, c.file);
        // One line per report, so the count must equal the number of expected sayings; case one
        // expects none.
        EXPECT_EQ(qvtest::Occurrences(writing, "\n"), c.said.size()) << writing;
        for (const std::string& said : c.said) EXPECT_EQ(qvtest::Occurrences(writing, place + said), 1u) << writing;

        qvtest::CapturedLog making;
        SD::GameObject* copy = factory.CreateObject("Car", nullptr);
        ASSERT_NE(copy, nullptr);
        // The writer has already clamped or replaced every refused value, so the reader finds
        // nothing to report.
        EXPECT_EQ(making.Text(), "");
        const SD::Vec3 at = copy->GetTransform().GetLocalPos();
        const SD::Vec3 scale = copy->GetTransform().GetScale();
        const float made[] = {
            at.x, at.y, at.z, scale.x, scale.y, scale.z, static_cast<Mover*>(copy->GetComponent(kMoverID))->speed};
        for (size_t i = 0; i < numbers.size(); ++i) {
            // Parses the six-decimal text and compares it exactly, so 1e-7 must come back as 0.
            // The sign check keeps "-0.000000" a negative zero on the made object.
            const float held = std::stof(numbers[i]->WrittenText());
            EXPECT_EQ(made[i], held) << numbers[i]->WrittenText();
            EXPECT_EQ(std::signbit(made[i]), std::signbit(held)) << numbers[i]->WrittenText();
        }
    }
}

TEST_F(BlueprintTest, WritingABlueprintNoFileHoldsMakesItsOwnFileAndRefusalsWriteNothing) {
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    // Creates the New folder; no file holds New/Car, so the write makes New/Car.xml inside it.
    tree.Write("Assets/Objects/New/readme.txt", "");
    ASSERT_TRUE(factory.WriteBlueprint(car, "New/Car"));
    EXPECT_EQ(car->GetBlueprintName(), "Car");
    factory.AddBlueprint("../Assets/Objects/New/Car.xml");
    SD::GameObject* copy = factory.CreateObject("New/Car", nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetTransform().GetLocalPos(), SD::Vec3(1, 2, 3));

    const std::string vehicles = tree.Read("Assets/Objects/vehicles.xml");
    struct Case {
        SD::GameObject* object;
        const char* name;
    } cases[] = {{nullptr, "Car"}, {car, nullptr}, {car, ""}, {car, "NoSuchFolder/Car"}};
    for (const Case& c : cases) EXPECT_FALSE(factory.WriteBlueprint(c.object, c.name)) << (c.name ? c.name : "null");
    // vehicles.xml must be unchanged byte for byte after all four refusals.
    EXPECT_EQ(tree.Read("Assets/Objects/vehicles.xml"), vehicles);
}

TEST_F(BlueprintTest, UpdatingKeepsTheLoadedBlueprintsWhenTheFileNoLongerReadsOrListsNone) {
    tree.Write("Assets/Objects/vehicles.xml", "<GameObjectBlueprints><broken");
    // The file no longer parses, so the reload reports false and the Car loaded earlier stays.
    EXPECT_FALSE(factory.UpdateBlueprint("Car"));
    tree.Write("Assets/Objects/vehicles.xml", "<GameObjectBlueprints></GameObjectBlueprints>");
    // The file parses now but lists no blueprints, which is also refused, with a different report.
    EXPECT_FALSE(factory.UpdateBlueprint("Car")) << "a file that lists no blueprints now";
    const std::string log = Log();
    EXPECT_NE(log.find("XML file [../Assets/Objects/vehicles.xml] is not readable XML data: row 1, column 24: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("Failed to find any GameObjectBlueprints in [../Assets/Objects/vehicles.xml]."),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("The loaded blueprints of [../Assets/Objects/vehicles.xml] are kept."), std::string::npos)
        << log;
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    ASSERT_NE(car, nullptr);
    // Both failed reloads left the original Car, made at (1, 2, 3).
    EXPECT_EQ(car->GetTransform().GetLocalPos(), SD::Vec3(1, 2, 3));
    // No held file holds this name, so there is nothing to reload.
    EXPECT_FALSE(factory.UpdateBlueprint("Unlisted"));

    tree.Write("Assets/Objects/vehicles.xml", BlueprintFileText(Blueprint("Car", TransformXml(7, 8, 9))));
    // Called through an object, the reload still reaches the factory's blueprints, and the next
    // Car is made at (7, 8, 9).
    car->UpdateBlueprints();
    SD::GameObject* updated = factory.CreateObject("Car", nullptr);
    ASSERT_NE(updated, nullptr);
    EXPECT_EQ(updated->GetTransform().GetLocalPos(), SD::Vec3(7, 8, 9));
}

TEST_F(BlueprintTest, LevelEntryRecordsTheBlueprintAndEveryComponent) {
    SD::GameObject* car = factory.CreateObject("Car", nullptr);
    // Added after creation, this Tag must still appear in the level entry.
    car->AddComponent(kTagID);
    auto level = std::make_unique<SD::SuperialDataMap>();
    SD::SuperialValue* entry = level->Top();
    entry->SetTypeName("GameObject");
    // The entry records the blueprint name as an attribute and writes every component under
    // Components, the Tag included.
    SD::GameObject::SaveToLevelLayerFile(car, entry, true);
    std::string blueprint;
    EXPECT_TRUE(entry->GetAttribute("blueprint", blueprint));
    EXPECT_EQ(blueprint, "Car");
    SD::SuperialValue* components = SD::SuperialValue::FindChildByTag(entry, "Components");
    ASSERT_NE(components, nullptr);
    EXPECT_NE(SD::SuperialValue::FindChildByTag(components, "Transform"), nullptr);
    EXPECT_NE(SD::SuperialValue::FindChildByTag(components, "Mover"), nullptr);
    EXPECT_NE(SD::SuperialValue::FindChildByTag(components, "Tag"), nullptr);

    // An object whose blueprint is gone is refused with the warning.
    car->SetBlueprintName("Gone");
    auto other = std::make_unique<SD::SuperialDataMap>();
    other->Top()->SetTypeName("GameObject");
    SD::GameObject::SaveToLevelLayerFile(car, other->Top(), true);
    EXPECT_NE(Log().find("Blueprint is [Gone]."), std::string::npos);
}

}  // namespace

namespace {

TEST(FactoryStartUp, ConfigurationChoosesFormatsAndTheManifestLoadsAtInitialize) {
    qvtest::TempTree tree;
    tree.Write("Assets/Config/config.ini",
               "[Factory]\nObjectInFormat=xml\nObjectOutFormat=xml\nObjectManifest=../Assets/Objects/objects.man\n");
    tree.Write("Assets/Objects/objects.man", "PATH=\"../Assets/Objects\"\n\"things.xml\"\n");
    tree.Write("Assets/Objects/things.xml",
               "<GameObjectBlueprints><GameObjectBlueprint name=\"Thing\"><Components/></GameObjectBlueprint>"
               "</GameObjectBlueprints>");
    // A factory made without the fixture, so the config file alone picks the formats and the
    // manifest.
    SD::Factory_ factory(4);
    SD::ConfigFile config("../Assets/Config/config.ini");
    config.SetSection("Factory");
    factory.ReadConfig(config);
    // The configured manifest is loaded here; Thing can be made straight after.
    factory.Initialize();
    SD::GameObject* thing = factory.CreateObject("Thing", nullptr);
    ASSERT_NE(thing, nullptr);
    // Saved under the default object folder in the configured format.
    ASSERT_TRUE(factory.SaveObject(thing, "Saved"));
    EXPECT_TRUE(std::ifstream(tree.Path("Assets/Objects/Saved.xml")).good());
    // Shutdown drops both the held blueprints and every live object.
    factory.Shutdown();
    EXPECT_EQ(factory.GetBlueprint("Thing"), nullptr);
    EXPECT_EQ(factory.GetPool().GetLiveCount(), 0u);
}

// A format that is neither is told naming the file, key and text, and reads as text; a manifest
// that cannot be read is noted with the setting that named it.
TEST(FactoryStartUp, DamagedSettingsAreToldWithTheFileAndKey) {
    qvtest::TempTree tree;
    tree.Write("Assets/Config/config.ini",
               "[Factory]\nObjectInFormat=json\nObjectOutFormat=XML\nObjectManifest=../Assets/Objects/none.man\n");
    // Noted failures are cleared before and after, so none from other tests reach this check and
    // none from this one leak out.
    SD::ForgetNotedFailures();
    Debug::GlobalLogger logger;
    SD::Factory_ factory(4);
    qvtest::StderrCapture capture;
    SD::ConfigFile config("../Assets/Config/config.ini");
    config.SetSection("Factory");
    factory.ReadConfig(config);
    factory.Initialize();
    const std::string log = capture.Text();
    // json is refused with the file, section, key and text named, and txt is used instead.
    EXPECT_NE(log.find("../Assets/Config/config.ini: [Factory] ObjectInFormat=json is not txt or xml; txt is used"),
              std::string::npos)
        << log;
    // "XML" in capitals is taken as xml without any report.
    EXPECT_EQ(log.find("ObjectOutFormat"), std::string::npos) << log;
    // The manifest that cannot be read becomes a noted failure naming the config file, section and
    // key that pointed to it.
    EXPECT_EQ(SD::NotedFailure(),
              "needed data could not be read: ../Assets/Objects/none.man is missing (../Assets/Config/config.ini "
              "[Factory] ObjectManifest)");
    factory.Shutdown();
    SD::ForgetNotedFailures();
}

}  // namespace
