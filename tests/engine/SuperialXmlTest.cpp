/*
 * Tests for the SuperialDataMap XML writer and reader, checked against one fixed document,
 * kGolden. BuildGoldenTree makes in memory the tree that must write out as kGolden byte for byte.
 * Most tests write a tree, parse the result and write it again, comparing bytes or values. Others
 * feed bad, deep, oversized or odd-byte input and check for a null map and the single line written
 * to the log or stderr, captured by CapturedLog or StderrCapture once a Debug::GlobalLogger
 * exists. The block allocator test needs GlobalBlockAllocator to hold nothing at the start and
 * takes its allocator out again before each pass ends.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/BlockAllocator.h"
#include "core/Logger.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "support/CapturedLog.h"
#include "support/FreedBlocks.h"
#include "support/TempTree.h"

namespace {

using SD::SuperialDataMap;
using SD::SuperialValue;

// Every value type, an array of unnamed items, extra attributes of each type, text that needs
// escaping and white space that must survive.
const char* const kGolden =
    "<?xml version=\"1.0\" ?>\n"
    "<Object name=\"Root\" >\n"
    "  <Float name=\"Speed\" value=\"2.000000\" />\n"
    "  <Integer name=\"Count\" value=\"-7\" />\n"
    "  <Boolean name=\"On\" value=\"1\" />\n"
    "  <String name=\"Title\" >&#32; two &#32;spaces &amp; &lt;tag&gt; &quot;q&quot;&#32;</String>\n"
    "  <String name=\"Empty\" ></String>\n"
    "  <Null name=\"Nothing\" />\n"
    "  <Integer value=\"4\" />\n"
    "  <Vector3 name=\"Position\" >\n"
    "    <Float value=\"1.000000\" />\n"
    "    <Float value=\"2.500000\" />\n"
    "    <Float value=\"-3.000000\" />\n"
    "  </Vector3>\n"
    "  <Transform name=\"A &amp; &lt;B&gt;\" version=\"3\" scale=\"1.500000\" label=\"a&amp;b\" >\n"
    "  </Transform>\n"
    "</Object>\n"
    "<Object name=\"Second\" >\n"
    "</Object>\n"
    "\n";

// Adds children in the same order as the lines of kGolden, because the writer emits children in
// list order. The returned map owns every node, so the tree lives only as long as that pointer.
std::unique_ptr<SuperialDataMap> BuildGoldenTree() {
    auto map = std::make_unique<SuperialDataMap>();
    SuperialValue* root = map->Top();
    root->SetTypeName("Object");
    root->SetName("Root");
    // AppendChild with type 0 gives an untyped node, and Assign then sets its value, name and type
    // name together. The double 2.0 comes out as "2.000000", six decimals.
    SuperialValue::AppendChild(root, 0)->Assign(2.0, "Speed", "Float");
    SuperialValue::AppendChild(root, 0)->Assign(-7, "Count", "Integer");
    SuperialValue::AppendChild(root, 0)->Assign(true, "On", "Boolean");
    // In kGolden this text becomes "&#32; two &#32;spaces ...&#32;": the spaces at the ends and
    // the second space of each doubled pair are written as entities, and &, < and " are escaped.
    SuperialValue::AppendChild(root, 0)->Assign(std::string("  two  spaces & <tag> \"q\" "), "Title", "String");
    SuperialValue::AppendChild(root, 0)->Assign(std::string(), "Empty", "String");
    // A node with only a type name and a name has no value, so it is written self-closed with no
    // value attribute.
    SuperialValue* nothing = SuperialValue::AppendChild(root, 0);
    nothing->SetTypeName("Null");
    nothing->SetName("Nothing");
    // No name is set here, so kGolden shows this element with no name attribute.
    SuperialValue::AppendChild(root, 0)->SetInteger(4);
    // The children are assigned the name "ignored", yet kGolden writes them with no name
    // attribute. Elements inside this array go out unnamed.
    SuperialValue* vector = SuperialValue::AppendChild(root, SD::kSuperialArray);
    vector->SetName("Position");
    vector->SetTag("Vector3");
    for (double v : {1.0, 2.5, -3.0}) SuperialValue::AppendChild(vector, 0)->Assign(v, "ignored", "Float");
    // Attributes are written after name, in the order they were added, and the float is written
    // with six decimals. The name's & and <> are escaped in the output.
    SuperialValue* transform = SuperialValue::AppendChildWithTypeName(root, "Transform");
    transform->SetName("A & <B>");
    SuperialValue::AddIntegerAttribute(transform, "version", 3);
    SuperialValue::AddFloatAttribute(transform, "scale", 1.5);
    SuperialValue::AddStringAttribute(transform, "label", "a&b");
    // A sibling of the top node becomes a second top-level element in the output, after Root's
    // closing tag.
    SuperialValue* second = SuperialValue::InsertAfter(root, SD::kSuperialObject);
    second->SetTag("Object");
    second->SetName("Second");
    return map;
}

TEST(SuperialXml, WritesEveryValueTypeInTheEngineLayout) {
    // The comparison covers everything, including the XML declaration line and the blank line at
    // the end.
    EXPECT_EQ(SuperialDataMap::WriteToString(*BuildGoldenTree()), kGolden);
}

TEST(SuperialXml, ReadingTheGoldenDocumentAndWritingItAgainGivesTheSameBytes) {
    // This checks that reading kGolden and writing it again gives the same bytes; the checks after
    // it examine the tree that reading built.
    auto map = SuperialDataMap::parseXmlFromBuffer(kGolden);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(SuperialDataMap::WriteToString(*map), kGolden);

    SuperialValue* root = map->Top();
    EXPECT_EQ(root->Tag(), "Object");
    // Next() on the top node gives the second top-level element.
    EXPECT_EQ(root->Next()->Name(), "Second");
    SuperialValue* title = SuperialValue::FindChildByName(root, "Title");
    EXPECT_EQ(title->Type(), SD::kSuperialString);
    // Reading turns the &#32; entities back into spaces, so the text equals what BuildGoldenTree
    // assigned.
    EXPECT_EQ(title->GetText(), "  two  spaces & <tag> \"q\" ");
    EXPECT_FLOAT_EQ(SuperialValue::FindChildByName(root, "Speed")->GetFloat(), 2.0f);
    EXPECT_EQ(SuperialValue::FindChildByName(root, "Count")->GetInteger(), -7);
    EXPECT_TRUE(SuperialValue::FindChildByName(root, "On")->GetBoolean());
    SuperialValue* position = SuperialValue::FindChildByName(root, "Position");
    EXPECT_EQ(position->Type(), SD::kSuperialObject);  // a read element never becomes an Array
    // Elements without a name attribute read back named "(Unnamed)", yet the byte comparison above
    // shows they still write with no name.
    EXPECT_EQ(position->FirstChild()->Name(), "(Unnamed)");
    EXPECT_FLOAT_EQ(position->FirstChild()->Next()->GetFloat(), 2.5f);
    SuperialValue* transform = SuperialValue::FindChildByTag(root, "Transform");
    EXPECT_EQ(transform->Name(), "A & <B>");
    std::string label;
    // GetAttribute returns true and fills label when the attribute exists; the &amp; has already
    // been decoded.
    EXPECT_TRUE(transform->GetAttribute("label", label));
    EXPECT_EQ(label, "a&b");
}

// With a block allocator installed the tree takes every node of a parsed document from it and
// gives each back when the document goes; a node made before the install still goes back to
// the heap, and nothing is taken once the allocator is removed.
TEST(SuperialXml, NodesComeFromAnInstalledBlockAllocatorAndGoBackToIt) {
    // Every later step assumes parsing uses the heap unless this test installs an allocator.
    ASSERT_EQ(SD::GlobalBlockAllocator().Installed(), nullptr) << "start-up installs none";
    // This tree is built on the heap, before any install, and is used below to remove a node that
    // never came from blocks.
    auto before = SuperialDataMap::parseXmlFromBuffer(kGolden);
    // Counts every node reachable from first: siblings, children, and attributes too, since
    // attributes are SuperialValue nodes and count toward blocks.
    const auto count = [](const SuperialValue* first) {
        int nodes = 0;
        // std::function lets the lambda call itself while it walks the tree.
        const std::function<void(const SuperialValue*)> walk = [&](const SuperialValue* n) {
            for (; n; n = n->Next()) {
                ++nodes;
                walk(n->FirstChild());
                walk(n->FirstAttribute());
            }
        };
        walk(first);
        return nodes;
    };
    // A parse made while an allocator is installed should produce exactly this many nodes.
    const int nodes = count(before->Top());
    for (SD::BlockAllocator::Mode mode : {SD::BlockAllocator::Mode::Heap, SD::BlockAllocator::Mode::GuardPage}) {
        // Each block is exactly one SuperialValue in size, so every node takes one record.
        SD::BlockAllocator blocks(mode, sizeof(SuperialValue));
        ASSERT_TRUE(SD::GlobalBlockAllocator().Install(&blocks));
        auto map = SuperialDataMap::parseXmlFromBuffer(kGolden);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(SuperialDataMap::WriteToString(*map), kGolden);
        // Each node of the document, and the map's first empty top node that parsing replaced.
        EXPECT_GE(blocks.RecordCount(), nodes);
        // Records minus freed blocks equals the live blocks, and this must equal the node count:
        // no block is held beyond the tree.
        EXPECT_EQ(blocks.RecordCount() - qvtest::FreedBlocks(blocks), nodes)
            << "every node of the tree is a live block";
        // This node was allocated before the install, so freeing it must not change the counts of
        // blocks; the exact equality below would catch a stray free.
        SuperialValue::Remove(SuperialValue::FindChildByName(before->Top(), "Speed"));  // a heap node
        map.reset();
        // Destroying the map frees every block that was handed out, including the top node that
        // parsing replaced.
        EXPECT_EQ(qvtest::FreedBlocks(blocks), blocks.RecordCount()) << "every block went back";
        // Removed while blocks still exists, because blocks is destroyed at the end of this pass
        // and the next pass installs a new one.
        SD::GlobalBlockAllocator().Remove(&blocks);
        const int records = blocks.RecordCount();
        // The returned map is thrown away at once; only the unchanged record count matters.
        SuperialDataMap::parseXmlFromBuffer(kGolden);
        EXPECT_EQ(blocks.RecordCount(), records) << "removed, it is no longer asked";
        // This rebuilds the heap tree after the removal, so the next pass again has heap nodes to
        // remove.
        before = SuperialDataMap::parseXmlFromBuffer(kGolden);
    }
}

TEST(SuperialXml, FileRoundTripCountsTheCharactersAndReplacesTheOldFile) {
    qvtest::TempTree tree;
    tree.Write("Assets/level.xml", "old contents");
    const std::string path = tree.Path("Assets/level.xml");
    // WriteToFile returns the number of characters written, here the full length of kGolden, and
    // it overwrites the old contents.
    EXPECT_EQ(SuperialDataMap::WriteToFile(path.c_str(), *BuildGoldenTree()), std::string(kGolden).size());
    EXPECT_EQ(tree.Read("Assets/level.xml"), kGolden);
    auto map = SuperialDataMap::createFromFile(path.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(SuperialDataMap::WriteToString(*map), kGolden);
    // A path inside a folder that does not exist returns 0 and leaves the file written earlier
    // untouched.
    EXPECT_EQ(SuperialDataMap::WriteToFile(tree.Path("Assets/no/such/folder.xml").c_str(), *map), 0u);
    EXPECT_EQ(tree.Read("Assets/level.xml"), kGolden);
}

TEST(SuperialXml, StringsOfOnlyWhiteSpaceSurviveARoundTrip) {
    for (const std::string text : {" ", "  \n\t ", "\r\n"}) {
        SuperialDataMap map;
        map.Top()->Assign(text, "Blank", "String");
        // The temporary string from WriteToString lives until the end of the full expression, so
        // the parse reads valid memory.
        auto back = SuperialDataMap::parseXmlFromBuffer(SuperialDataMap::WriteToString(map).c_str());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->Top()->GetText(), text);
    }
}

// Hand-edited files are indented: element text reads with its white space condensed.
TEST(SuperialXml, IndentedTextReadsCondensed) {
    // The text of each element is trimmed at both ends, and each inner run of spaces, tabs or
    // newlines becomes one space: "  A\t\tfast\n   car  " reads as "A fast car". Text of only
    // blanks reads as "".
    auto map = SuperialDataMap::parseXmlFromBuffer(
        "<Child>\n"
        "  <String name=\"Blueprint Name\">\n"
        "    Car\n"
        "  </String>\n"
        "  <String name=\"Title\">  A\t\tfast\n   car  </String>\n"
        "  <String name=\"Blank\">   </String>\n"
        "</Child>");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(SuperialValue::FindChildByName(map->Top(), "Blueprint Name")->GetText(), "Car");
    EXPECT_EQ(SuperialValue::FindChildByName(map->Top(), "Title")->GetText(), "A fast car");
    EXPECT_EQ(SuperialValue::FindChildByName(map->Top(), "Blank")->GetText(), "");
}

// Text whose white space condensing would change is written so that it reads back as it was.
TEST(SuperialXml, TextWithAwkwardWhiteSpaceSurvivesARoundTrip) {
    // The cases cover leading, trailing and inner runs, tabs, newlines, CR LF, markup characters,
    // a single character and the empty string. Each must come back exactly as it was, despite the
    // condensing shown above.
    for (const std::string text : {"  lead", "trail  ", "in  side", "tab\there", "line\nbreak", "a \n b", " a & ]]> b ",
                                   "\r\nx\r\n", "plain words", "x", ""}) {
        SCOPED_TRACE(text);
        SuperialDataMap map;
        map.Top()->Assign(text, "Text", "String");
        const std::string written = SuperialDataMap::WriteToString(map);
        auto back = SuperialDataMap::parseXmlFromBuffer(written.c_str());
        ASSERT_NE(back, nullptr);
        // If the check fails, the written document is printed so the encoding can be seen.
        EXPECT_EQ(back->Top()->GetText(), text) << written;
    }
    SuperialDataMap map;
    map.Top()->Assign(std::string("plain words"), "Text", "String");
    // Text with single inner spaces and no special characters is written with no entities.
    EXPECT_EQ(SuperialDataMap::WriteToString(map),
              "<?xml version=\"1.0\" ?>\n<String name=\"Text\" >plain words</String>\n\n")
        << "ordinary text is written as it stands";
}

TEST(SuperialXml, ExtraAttributesAreTypedByTheirWholeText) {
    // Each attribute's type comes from its whole value. "2" and "-4" read as Integer, "2.5" and
    // "1e3" as Float, and "4000000000" stays Integer while "99999999999" becomes Float. "", "abc",
    // "Nan" and "2x" stay String.
    auto map = SuperialDataMap::parseXmlFromBuffer(
        "<Thing a=\"2\" b=\"2.5\" c=\"1e3\" d=\"abc\" e=\"-4\" f=\"4000000000\" g=\"99999999999\" h=\"\" i=\"Nan\" "
        "j=\"2x\" />");
    ASSERT_NE(map, nullptr);
    // number is checked for the numeric types and text only for String.
    struct Expect {
        const char* name;
        unsigned type;
        double number;
        const char* text;
    };
    const Expect expected[] = {
        {"a", SD::kSuperialInteger, 2, ""},           {"b", SD::kSuperialFloat, 2.5, ""},
        {"c", SD::kSuperialFloat, 1000, ""},          {"d", SD::kSuperialString, 0, "abc"},
        {"e", SD::kSuperialInteger, -4, ""},          {"f", SD::kSuperialInteger, 4000000000.0, ""},
        {"g", SD::kSuperialFloat, 99999999999.0, ""}, {"h", SD::kSuperialString, 0, ""},
        {"i", SD::kSuperialString, 0, "Nan"},         {"j", SD::kSuperialString, 0, "2x"},
    };
    // Attributes are linked in document order, so walking Next() matches the order of expected.
    const SuperialValue* a = map->Top()->FirstAttribute();
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.name);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->Name(), e.name);
        EXPECT_EQ(a->Type(), e.type);
        if (e.type == SD::kSuperialInteger) {
            // Negative values are read through GetInteger and the others through GetUnsigned, so
            // 4000000000 compares exactly.
            EXPECT_EQ(e.number < 0 ? double(a->GetInteger()) : double(a->GetUnsigned()), e.number);
        } else if (e.type == SD::kSuperialFloat) {
            EXPECT_FLOAT_EQ(a->GetFloat(), float(e.number));
        } else {
            EXPECT_EQ(a->GetText(), e.text);
        }
        a = a->Next();
    }
    // After exactly ten attributes the list ends.
    EXPECT_EQ(a, nullptr);
}

TEST(SuperialXml, ElementMapping) {
    // This input covers several element cases. The Integer value "12abc" reads its leading digits
    // as 12. A Boolean with no value reads false. A String holding a child element is read as an
    // Object that keeps the tag String. The comment is skipped, and an Array element reads as an
    // Object.
    auto map = SuperialDataMap::parseXmlFromBuffer(
        "<Object>\n"
        "  <Float name=\"x\" value=\"1.5\" />\n"
        "  <Integer value=\"12abc\" />\n"
        "  <Boolean name=\"b\" />\n"
        "  <String name=\"s\">text<Float value=\"1\"/></String>\n"
        "  <!-- a comment between elements -->\n"
        "  <Array><Float name=\"keep\" value=\"1\"/></Array>\n"
        "</Object>");
    ASSERT_NE(map, nullptr);
    const SuperialValue* n = map->Top()->FirstChild();
    EXPECT_EQ(n->Type(), SD::kSuperialFloat);
    EXPECT_FLOAT_EQ(n->GetFloat(), 1.5f);
    n = n->Next();
    EXPECT_EQ(n->GetInteger(), 12);
    n = n->Next();
    EXPECT_EQ(n->Type(), SD::kSuperialBoolean);
    EXPECT_FALSE(n->GetBoolean());
    n = n->Next();
    EXPECT_EQ(n->Type(), SD::kSuperialObject);  // a String with child elements
    EXPECT_EQ(n->Tag(), "String");
    n = n->Next();
    EXPECT_EQ(n->Type(), SD::kSuperialObject);
    EXPECT_EQ(n->FirstChild()->Name(), "keep");
    EXPECT_EQ(n->Next(), nullptr);
    // When written back, the value of the float inside the Array has six decimals.
    EXPECT_NE(SuperialDataMap::WriteToString(*map).find("<Float name=\"keep\" value=\"1.000000\" />"),
              std::string::npos);
}

// Text that does not read is told on one line: where it stops reading (row and column) and why,
// or that it holds no element; the text itself is not repeated into the log.
TEST(SuperialXml, MalformedEmptyAndRootlessTextGivesNullAndOneLine) {
    struct Case {
        const char* text;
        const char* said;
    };
    // Row and column count from 1: "<a>" stops at row 1, column 4, just past its end, and the
    // unclosed nesting of the second case stops at row 4, column 1. The short entries are
    // prefixes, so only the position and, where given, the start of the reason are pinned.
    const Case cases[] = {
        {"<a>",
         "XML text is not readable XML data: row 1, column 4: Error reading Element value; nothing in it is "
         "loaded."},
        {"<a>\n<b>\n  <c/>\n", "XML text is not readable XML data: row 4, column 1: "},
        {"<a></b>", "XML text is not readable XML data: row 1, column 4: Error reading end tag; "},
        {"<a b=\"1></a>", "XML text is not readable XML data: row 1, column 4: "},
        {"<a><b></a>", "XML text is not readable XML data: row 1, column 7: Error reading end tag; "},
        {"<", "XML text holds no element; nothing in it is loaded."},
        {"", "XML text holds no element; nothing in it is loaded."},
        {"   \n\t", "XML text holds no element; nothing in it is loaded."},
        {"<!-- only a comment -->", "XML text holds no element; nothing in it is loaded."},
        {"<?xml version=\"1.0\" ?>", "XML text holds no element; nothing in it is loaded."},
    };
    // Log output only goes through a Debug::GlobalLogger, so one must exist before CapturedLog is
    // created.
    Debug::GlobalLogger logger;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        qvtest::CapturedLog log;
        EXPECT_EQ(SuperialDataMap::parseXmlFromBuffer(c.text), nullptr);
        const std::string text = log.Text();
        // One newline means the report is exactly one line.
        EXPECT_EQ(qvtest::Occurrences(text, "\n"), 1u) << text;
        EXPECT_EQ(qvtest::Occurrences(text, c.said), 1u) << text;
    }
}

// A file cut short is told on one line naming it, with the row and column where it stops
// reading and what is wrong there; no line repeats the file's text.
TEST(SuperialXml, AFileCutShortIsToldOnOneLineByNameRowAndColumn) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    // The file has 62 rows: the opening tag, 60 Float lines, then the cut line. On that line, two
    // spaces, `<Float`, a space, `name="cut"` and a space fill columns 1–20, so `val` starts at
    // column 21.
    std::string text = "<LevelLayers>\n";
    for (int i = 0; i < 60; ++i) text += "  <Float name=\"f" + std::to_string(i) + "\" value=\"1\"/>\n";
    text += "  <Float name=\"cut\" val";
    tree.Write("Assets/cut.xml", text);
    qvtest::CapturedLog log;
    EXPECT_EQ(SuperialDataMap::createFromFile(tree.Path("Assets/cut.xml").c_str()), nullptr);
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "\n"), 1u) << log.Text();
    EXPECT_EQ(qvtest::Occurrences(log.Text(),
                                  "XML file [" + tree.Path("Assets/cut.xml") +
                                      "] is not readable XML data: row 62, column 21: Error reading Attributes; "),
              1u)
        << log.Text();
    // "f59" appears only in the file's text, so its absence shows the text is not echoed.
    EXPECT_EQ(log.Text().find("f59"), std::string::npos) << "the text is not repeated";
}

TEST(SuperialXml, NestingIsLimited) {
    Debug::GlobalLogger logger;
    // Makes depth opening tags followed by depth closing tags; an empty close gives siblings side
    // by side instead of nesting.
    auto nested = [](int depth, const char* open, const char* close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    const int limit = SuperialDataMap::kMaxNesting;
    // Self-closed siblings, comments and quoted '>' do not count as nesting.
    const std::string flat = "<a>" + nested(5000, "<b x='>'/><!-- <c> -->", "") + "</a>";
    EXPECT_NE(SuperialDataMap::parseXmlFromBuffer(flat.c_str()), nullptr);
    // Nesting exactly at the limit is accepted, and one level more is refused.
    EXPECT_NE(SuperialDataMap::parseXmlFromBuffer(nested(limit, "<a>", "</a>").c_str()), nullptr);
    qvtest::StderrCapture err;
    EXPECT_EQ(SuperialDataMap::parseXmlFromBuffer(nested(100000, "<a>", "</a>").c_str()), nullptr);
    // The failure must come from depth alone, including when the elements have attributes.
    EXPECT_EQ(SuperialDataMap::parseXmlFromBuffer(nested(limit + 1, "<a b=\"1\">", "</a>").c_str()), nullptr);
    // The refusal is reported on stderr with the 1024 figure.
    EXPECT_NE(err.Text().find("deeper than 1024 levels; refused."), std::string::npos);
}

TEST(SuperialXml, FilesThatCannotBeReadGiveNull) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    {
        qvtest::StderrCapture err;
        // A null filename gives null and a stderr line saying so.
        EXPECT_EQ(SuperialDataMap::createFromFile(nullptr), nullptr);
        EXPECT_NE(err.Text().find("given a NULLfilename"), std::string::npos);
    }
    qvtest::StderrCapture err;
    EXPECT_EQ(SuperialDataMap::createFromFile(tree.Path("Assets/missing.xml").c_str()), nullptr);
    EXPECT_EQ(SuperialDataMap::createFromFile(tree.Path("Assets").c_str()), nullptr);
    // A missing file and a path that is a directory give null quietly, with nothing on stderr.
    EXPECT_EQ(err.Text(), "");
}

// A file is read once and no further than any data file can reach: one padded far beyond it is
// refused on a line saying so; a NUL byte ends the text, and the line says what was not read.
TEST(SuperialXml, AFileIsReadWithinItsBoundsAndSaysWhatItLeaves) {
    Debug::GlobalLogger logger;
    qvtest::TempTree tree;
    // The document is 42 bytes long, so a NUL placed right after it is at offset 42.
    const std::string document = "<Root><Integer name=\"a\" value=\"1\"/></Root>";
    struct Case {
        std::string text;
        bool reads;
        const char* said;
    };
    // First case: the text before the NUL is a whole document and loads, and the line reports what
    // followed. Second case: the NUL at offset 10 cuts the text inside an element, so nothing
    // loads. Third case: padding brings the size to 67108865 bytes, one past the limit.
    const Case cases[] = {
        {document + std::string(1, '\0') + "<Root/>garbage", true, "] holds a NUL byte at offset 42: what follows"},
        {std::string("<Root><Int") + std::string(1, '\0') + document, false, "] holds a NUL byte at offset 10"},
        {document + std::string((64u << 20) + 1 - document.size(), ' '), false,
         "] is larger than 67108864 bytes: it is no data file and is not read."},
    };
    for (const Case& c : cases) {
        tree.Write("Assets/bounded.xml", c.text);
        qvtest::StderrCapture err;
        const auto map = SuperialDataMap::createFromFile(tree.Path("Assets/bounded.xml").c_str());
        EXPECT_EQ(map != nullptr, c.reads) << c.said;
        // Each message must directly follow the file name.
        EXPECT_NE(err.Text().find(std::string("bounded.xml") + c.said), std::string::npos) << err.Text();
    }
}

TEST(SuperialXml, ANodeWithoutATagIsSkippedWithAWarningAndItsSiblingsAreWritten) {
    Debug::GlobalLogger logger;
    SuperialDataMap map;
    SuperialValue* root = map.Top();
    root->SetTypeName("Object");
    SuperialValue::AppendChild(root, 0)->Assign(1, "a", "Integer");
    // This Object is given no tag or type name. It and its child are skipped when writing, while
    // the siblings a and b are still written.
    SuperialValue* untagged = SuperialValue::AppendChild(root, SD::kSuperialObject);
    untagged->SetName("lost");
    SuperialValue::AppendChild(untagged, 0)->Assign(2, "inner", "Integer");
    SuperialValue::AppendChild(root, 0)->Assign(3, "b", "Integer");
    qvtest::StderrCapture err;
    EXPECT_EQ(SuperialDataMap::WriteToString(map),
              "<?xml version=\"1.0\" ?>\n"
              "<Object >\n"
              "  <Integer name=\"a\" value=\"1\" />\n"
              "  <Integer name=\"b\" value=\"3\" />\n"
              "</Object>\n"
              "\n");
    EXPECT_NE(err.Text().find("without a tag (name \"lost\")"), std::string::npos);
}

}  // namespace

namespace {

// Inputs the loader once mishandled; each must load, and what is written must load again
// and be written the same way.
TEST(SuperialXml, TextIsTakenByteForByte) {
    // Each case is read, written, read again and written again. The second write must match the
    // first, so whatever bytes the first read kept are stable.
    const std::string cases[] = {
        // Bytes that are not UTF-8 in front of an entity once swallowed it on the second read.
        std::string("<valu veion=\"%\" />\n  <String>t \xF0&amp;  name=\"a\"|</String>\n"
                    "</me=\"x\" value=\xE3\xCD.5\" />\n  <String>t &amp\x1B\xE2u</String>\n</Object>\n"),
        std::string("\xEF\xBB\xBF<String name=\"caf\xC3\xA9\">\xE2\x82\xAC 5</String>"),
    };
    for (const std::string& text : cases) {
        auto map = SuperialDataMap::parseXmlFromBuffer(text.c_str());
        ASSERT_NE(map, nullptr);
        const std::string written = SuperialDataMap::WriteToString(*map);
        auto again = SuperialDataMap::parseXmlFromBuffer(written.c_str());
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(SuperialDataMap::WriteToString(*again), written);
    }
    auto utf8 = SuperialDataMap::parseXmlFromBuffer(cases[1].c_str());
    ASSERT_NE(utf8, nullptr);
    // The name and text come back as the exact bytes that were given.
    EXPECT_EQ(utf8->Top()->Name(), "caf\xC3\xA9");
    EXPECT_EQ(utf8->Top()->GetText(), "\xE2\x82\xAC 5");
}

}  // namespace

namespace {

TEST(SuperialXml, EveryByteInNamesTextsAndAttributesSurvivesARoundTrip) {
    std::string all;
    // The string holds every byte from 1 to 255. NUL is left out because the text reaches the
    // parser through c_str(), where a NUL would end it.
    for (int c = 1; c < 256; ++c) all += static_cast<char>(c);
    SuperialDataMap map;
    SuperialValue* root = map.Top();
    root->SetTypeName("Object");
    root->SetName(all);
    // The same string is used as a name, as text and as an attribute value, so each path of the
    // writer's escaping is exercised.
    SuperialValue::AppendChild(root, 0)->Assign(all, all, "String");
    SuperialValue::AddStringAttribute(root, "text", all);
    auto back = SuperialDataMap::parseXmlFromBuffer(SuperialDataMap::WriteToString(map).c_str());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->Top()->Name(), all);
    EXPECT_EQ(back->Top()->FirstChild()->Name(), all);
    EXPECT_EQ(back->Top()->FirstChild()->GetText(), all);
    std::string text;
    EXPECT_TRUE(back->Top()->GetAttribute("text", text));
    EXPECT_EQ(text, all);
}

}  // namespace
