// Numbers in blueprint and level files that no field can mean, read through the real loaders:
// each is held to its field's range or refused, told once on a line naming the file, the object,
// the field and the value as written, and the rest of the object loads.
#include <gtest/gtest.h>

#include <string>

#include "EngineTestSupport.h"
#include "core/Logger.h"
#include "engine/BlueprintFileSupport.h"
#include "engine/DataFileScope.h"
#include "engine/MathSerialize.h"
#include "engine/SuperialDataMap.h"
#include "engine/Transform.h"
#include "support/CapturedLog.h"

namespace {

using enginetest::EngineFixture;

// Checks that a number no Gauge or Transform field can hold, met while loading blueprint or level
// XML, is clamped or left unused and reported in exactly one log line. The fixture registers the
// Gauge creator and points XML object loading at a temporary tree. Each blueprint case writes its
// own file through AddBlueprintFile, makes the object twice, and compares each field with an
// Expected record. It then counts the expected message and the newlines in a log captured for that
// case alone. The level tests parse an XML buffer over an object made from a blueprint, inside a
// DataFileScope that names the file for the messages.
constexpr SD::ComponentID kGaugeID = SD::CID_Tile;

// A component with a field of each kind the rule judges: a count, a distance, a plain number and
// a flag word.
class Gauge : public SD::Component {
public:
    SD::ComponentID VGetID() const override { return kGaugeID; }
    // Version 2 is what Expected.version holds by default, so a version attribute that is no
    // number ("nan") must fall back to 2 before VSerialize is called.
    int VGetVersion() const override { return 2; }
    void VRegister() override {}
    void VUnregister() override {}
    // Count and Reach go through SerializeWithin with a range; the cases show that Count(100)
    // keeps 0..100 (-3 gives 0, 2147483647 gives 100) and NotNegative turns -2.5 into 0. Speed and
    // Flags use plain Serialize, yet nan, inf and values too large for the type are still refused
    // there.
    void VSerialize(SD::IStream& stream, int version) override {
        readVersion = version;
        SD::SerializeWithin(stream, count, "Count", "Integer", SD::NumberRange::Count(100));
        SD::SerializeWithin(stream, reach, "Reach", "Float", SD::NumberRange::NotNegative());
        stream.Serialize(speed, "Speed", "Float");
        stream.Serialize(flags, "Flags", "Integer");
    }

    // A refused value leaves the field as it was, so these initial values are the ones the
    // messages report as used; for example, an empty Count leaves 4 and logs "4 is used".
    int count = 4;
    float reach = 10.0f;
    float speed = 1.0f;
    unsigned flags = 3;
    // -1 shows VSerialize never ran; every case expects the version that was actually passed in.
    int readVersion = -1;
};

// The arguments are pasted into the attributes as raw text, so damaged spellings such as "1e" or
// "7 lights" reach the loader unchanged.
std::string GaugeXml(const std::string& version, const std::string& count, const std::string& reach,
                     const std::string& speed, const std::string& flags) {
    return "<Gauge version=\"" + version + "\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Integer name=\"Count\" value=\"" +
           count + "\"/><Float name=\"Reach\" value=\"" + reach + "\"/><Float name=\"Speed\" value=\"" + speed +
           "\"/><Integer name=\"Flags\" value=\"" + flags + "\"/></Gauge>";
}

// Only x and y of the position vary, with z fixed at 0 and scale at 1; for example, x of "1e20" is
// expected to come back clamped to 1000000.
std::string TransformXml(const std::string& x, const std::string& y) {
    return "<Transform version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><Vector3 name=\"position\"><Float value=\"" +
           x + "\"/><Float value=\"" + y +
           "\"/><Float value=\"0\"/></Vector3><Vector3 name=\"scale\"><Float value=\"1\"/><Float value=\"1\"/>"
           "<Float value=\"1\"/></Vector3></Transform>";
}

class DamagedNumberTest : public EngineFixture {
protected:
    // The creator is registered under the name "Gauge", which is the element name GaugeXml writes,
    // so blueprints can resolve the component.
    DamagedNumberTest() {
        factory.RegisterComponentCreator("Gauge", kGaugeID, new SD::ComponentCreator<Gauge>);
        enginetest::UseXmlObjects(factory, tree);
    }
    // The cast assumes the component under kGaugeID is a Gauge; callers assert the result is
    // non-null before reading from it.
    static Gauge* GaugeOf(SD::GameObject* object) { return static_cast<Gauge*>(object->GetComponent(kGaugeID)); }

    // The tree holds every file the tests write; AddBlueprintFile puts them under its root.
    qvtest::TempTree tree;
    Debug::GlobalLogger logger;
};

// The defaults equal the values of sound data and a transform placed at x 5, so a case gives {}
// when every field should read as normal.
struct Expected {
    int count = 4;
    float reach = 10.0f;
    float speed = 1.0f;
    unsigned flags = 3;
    int version = 2;
    float x = 5.0f;
};

struct Case {
    const char* what;
    std::string gauge;      // the component as the blueprint file has it
    std::string transform;  // the transform as the blueprint file has it
    Expected read;
    // For example, the negative count case expects its text right after that prefix, saying that
    // -3 is below 0 and 0 is used.
    const char* said;  // after "<file>: object (...): "; null: nothing is told
};

// Each damaged field in a blueprint file: the object is made twice, the line comes once.
TEST_F(DamagedNumberTest, ADamagedFieldInABlueprintIsHeldOrRefusedAndToldOnce) {
    const std::string sound = GaugeXml("2", "4", "10", "1", "3");
    const std::string placed = TransformXml("5", "0");
    // Copies the defaults and applies one change, so each case names only the field that differs;
    // a count of 2147483647 becomes {count = 100}.
    auto with = [](Expected e, auto change) {
        change(e);
        return e;
    };
    // The flag word of -1 expects 0xFFFFFFFF with nothing logged, while a flag word beyond 32 bits
    // is refused and keeps 3.
    const Case cases[] = {
        {"sound data", sound, placed, {}, nullptr},
        {"a count of 2147483647", GaugeXml("2", "2147483647", "10", "1", "3"), placed,
         with(Expected{}, [](Expected& e) { e.count = 100; }), "\"Gauge.Count\" 2147483647 is above 100; 100 is used"},
        {"a count beyond 32 bits", GaugeXml("2", "99999999999", "10", "1", "3"), placed,
         with(Expected{}, [](Expected& e) { e.count = 100; }), "\"Gauge.Count\" 99999999999 is above 100; 100 is used"},
        {"a negative count", GaugeXml("2", "-3", "10", "1", "3"), placed,
         with(Expected{}, [](Expected& e) { e.count = 0; }), "\"Gauge.Count\" -3 is below 0; 0 is used"},
        {"a negative distance", GaugeXml("2", "4", "-2.5", "1", "3"), placed,
         with(Expected{}, [](Expected& e) { e.reach = 0.0f; }), "\"Gauge.Reach\" -2.5 is below 0; 0 is used"},
        {"a number that is none",
         GaugeXml("2", "4", "10", "nan", "3"),
         placed,
         {},
         "\"Gauge.Speed\" nan is not a number; 1 is used"},
        {"an infinite number",
         GaugeXml("2", "4", "10", "-inf", "3"),
         placed,
         {},
         "\"Gauge.Speed\" -inf is infinite; 1 is used"},
        {"a number beyond a float",
         GaugeXml("2", "4", "10", "1e40", "3"),
         placed,
         {},
         "\"Gauge.Speed\" 1e40 is above 3.40282347e+38; 1 is used"},
        {"a number cut short",
         GaugeXml("2", "4", "10", "1e", "3"),
         placed,
         {},
         "\"Gauge.Speed\" 1e is not a number; 1 is used"},
        {"a count left empty",
         GaugeXml("2", "", "10", "1", "3"),
         placed,
         {},
         "\"Gauge.Count\" \"\" is not a number; 4 is used"},
        {"a count followed by a word",
         GaugeXml("2", "7 lights", "10", "1", "3"),
         placed,
         {},
         "\"Gauge.Count\" 7 lights is not a number; 4 is used"},
        {"a flag word beyond 32 bits",
         GaugeXml("2", "4", "10", "1", "99999999999999999999"),
         placed,
         {},
         "\"Gauge.Flags\" 99999999999999999999 is above 4294967295; 3 is used"},
        {"a flag word of -1 keeps its bit pattern", GaugeXml("2", "4", "10", "1", "-1"), placed,
         with(Expected{}, [](Expected& e) { e.flags = 0xFFFFFFFFu; }), nullptr},
        {"a version that is no number",
         GaugeXml("nan", "4", "10", "1", "3"),
         placed,
         {},
         "\"Gauge.version\" nan is not a number; 2 is used"},
        {"a position beyond the world", sound, TransformXml("1e20", "0"),
         with(Expected{}, [](Expected& e) { e.x = 1.0e6f; }),
         "\"Transform.position[0]\" 1e20 is above 1000000; 1000000 is used"},
        {"a position that is no number",
         sound,
         TransformXml("5", "nan"),
         {},
         "\"Transform.position[1]\" nan is not a number; 0 is used"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        // Each case gets its own blueprint name and file, so blueprints added in earlier
        // iterations cannot answer for this one.
        const std::string blueprint = "Gauge" + std::to_string(i);
        const std::string file = "Assets/Objects/gauge" + std::to_string(i) + ".xml";
        // The capture starts before the file is added, so a line written while the file is read
        // counts as well as one written while making the object.
        qvtest::CapturedLog log;
        enginetest::AddBlueprintFile(tree, factory, file,
                                     "<GameObjectBlueprint name=\"" + blueprint + "\"><Components>" + c.transform +
                                         c.gauge + "</Components></GameObjectBlueprint>\n");
        // The second make must give the same values and add no second line.
        for (int twice = 0; twice < 2; ++twice) {
            SD::GameObject* object = factory.CreateObject(blueprint.c_str(), nullptr);
            ASSERT_NE(object, nullptr) << c.what;
            Gauge* gauge = GaugeOf(object);
            ASSERT_NE(gauge, nullptr) << c.what;
            EXPECT_EQ(gauge->count, c.read.count) << c.what;
            EXPECT_EQ(gauge->reach, c.read.reach) << c.what;
            EXPECT_EQ(gauge->speed, c.read.speed) << c.what;
            EXPECT_EQ(gauge->flags, c.read.flags) << c.what;
            EXPECT_EQ(gauge->readVersion, c.read.version) << c.what;
            EXPECT_EQ(object->GetTransform().GetLocalPos().x, c.read.x) << c.what;
        }
        // A null said means the loader must stay silent.
        if (!c.said) {
            EXPECT_EQ(log.Text(), "") << c.what;
            continue;
        }
        // For case 1 this reads "../Assets/Objects/gauge1.xml: an object (blueprint [Gauge1]): ";
        // the path carries the "../" that AddBlueprintFile passes to the factory, and "an object"
        // stands in for the name of an object that has none.
        const std::string where = "../" + file + ": an object (blueprint [" + blueprint + "]): ";
        EXPECT_EQ(qvtest::Occurrences(log.Text(), where + c.said), 1u) << c.what << "\n" << log.Text();
        // One newline in the whole capture means the report is a single line and nothing else was
        // logged.
        EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << c.what << "\n" << log.Text();
    }
}

// A level's values read over a made object go through the same rule; the object is named.
TEST_F(DamagedNumberTest, ADamagedFieldInALevelIsToldWithTheObjectsName) {
    enginetest::AddBlueprintFile(tree, factory, "Assets/Objects/gauge.xml",
                                 "<GameObjectBlueprint name=\"Gauge\"><Components>" + TransformXml("5", "0") +
                                     GaugeXml("2", "4", "10", "1", "3") + "</Components></GameObjectBlueprint>\n");
    // Count 1e12 is above its range and Speed inf is infinite, while Reach 7 is sound and Flags is
    // absent, so exactly two lines are expected.
    auto level = SD::SuperialDataMap::parseXmlFromBuffer(
        "<GameObject><Components><Gauge><Integer name=\"Count\" value=\"1e12\"/><Float name=\"Speed\" "
        "value=\"inf\"/><Float name=\"Reach\" value=\"7\"/></Gauge></Components></GameObject>");
    ASSERT_TRUE(level);
    SD::GameObject* object = factory.CreateObject("Gauge", nullptr);
    ASSERT_NE(object, nullptr);
    // The object is named before the level data is read so the messages can say "object [Dial]".
    object->NameObject("Dial");
    qvtest::CapturedLog log;
    {
        // While this scope lives, messages are prefixed with "level.xml"; the block closes it
        // before the checks.
        SD::DataFileScope reading("level.xml");
        SD::GameObject::SerializeIn(level->Top(), object, true);
    }
    // Count is clamped to 100, Speed's refused infinity leaves the blueprint's 1, and Reach takes
    // the level's 7.
    EXPECT_EQ(GaugeOf(object)->count, 100);
    EXPECT_EQ(GaugeOf(object)->speed, 1.0f);
    EXPECT_EQ(GaugeOf(object)->reach, 7.0f);
    const char* said[] = {
        "level.xml: object [Dial] (blueprint [Gauge]): \"Gauge.Count\" 1e12 is above 100; 100 is used",
        "level.xml: object [Dial] (blueprint [Gauge]): \"Gauge.Speed\" inf is infinite; 1 is used",
    };
    for (const char* line : said) EXPECT_EQ(qvtest::Occurrences(log.Text(), line), 1u) << log.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 2u) << log.Text();
}

// An object takes the name its level data gives it only once its components are read: a value
// refused before the Name component comes is still told by that name, so that objects of one
// blueprint are told apart.
TEST_F(DamagedNumberTest, AFieldReadBeforeTheObjectsNameIsToldByTheNameInTheFile) {
    enginetest::AddBlueprintFile(tree, factory, "Assets/Objects/gauge.xml",
                                 "<GameObjectBlueprint name=\"Gauge\"><Components>" + TransformXml("5", "0") +
                                     GaugeXml("2", "4", "10", "1", "3") + "</Components></GameObjectBlueprint>\n");
    qvtest::CapturedLog log;
    // Two objects of one blueprint, each with a Count refused before its Name component, can be
    // told apart only by the names in their level text.
    for (const char* name : {"Caption", "Subtitle"}) {
        const std::string text = std::string(
                                     "<GameObject><Components><Gauge><Integer name=\"Count\" value=\"1e12\"/></Gauge>"
                                     "<Name version=\"0\"><String name=\"Name\">") +
                                 name + "</String></Name></Components></GameObject>";
        auto level = SD::SuperialDataMap::parseXmlFromBuffer(text.c_str());
        ASSERT_TRUE(level);
        SD::GameObject* object = factory.CreateObject("Gauge", nullptr);
        ASSERT_NE(object, nullptr);
        // A scope for each iteration, so each object's reading is tied to "level.xml".
        SD::DataFileScope reading("level.xml");
        SD::GameObject::SerializeIn(level->Top(), object, true);
    }
    for (const char* name : {"Caption", "Subtitle"})
        EXPECT_EQ(qvtest::Occurrences(log.Text(), std::string("level.xml: object [") + name +
                                                      "] (blueprint [Gauge]): \"Gauge.Count\" 1e12 is above 100"),
                  1u)
            << log.Text();
    // The unnamed form never appears, so neither line fell back to "an object".
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "an object"), 0u) << log.Text();
}

}  // namespace
