// What writing an object afresh drops of the element a file holds for it: what the object made of
// it does not hold (a field no component reads, an attribute, a component of a kind the game does
// not make), named with its line; a value the write changes, a field the file leaves out or a
// component the designer took off is no loss.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "game/editor/WrittenAfresh.h"

namespace {

std::vector<std::string> Said(const std::vector<QV::LevelFileLoss>& losses) {
    std::vector<std::string> said;
    for (const QV::LevelFileLoss& loss : losses) said.push_back(std::to_string(loss.line) + ": " + loss.what);
    return said;
}

bool Made(const std::string& kind) { return kind == "Transform" || kind == "Geometry"; }

struct AfreshCase {
    const char* name;
    const char* written;  // line 2 of the file: the blueprint "R" as the file holds it
    std::vector<std::string> said;
};

TEST(WrittenAfresh, WhatTheObjectDoesNotHoldOfItsBlueprintIsNamed) {
    const auto fresh = SD::SuperialDataMap::parseXmlFromBuffer(
        "<GameObjectBlueprint name=\"R\"><Components><Transform version=\"0\" Play=\"1\"><Vector3 name=\"position\">"
        "<Float value=\"0\"/><Float value=\"0\"/></Vector3></Transform><Geometry version=\"0\"/></Components>"
        "</GameObjectBlueprint>");
    ASSERT_TRUE(fresh);
    const AfreshCase cases[] = {
        {"held whole",
         "<GameObjectBlueprint name=\"R\"><Components><Transform version=\"2\"><Vector3 name=\"position\">"
         "<Float value=\"5\"/></Vector3></Transform></Components></GameObjectBlueprint>",
         {}},
        {"a field nothing reads",
         "<GameObjectBlueprint name=\"R\"><Components><Transform><Float name=\"Wobble\" value=\"7\"/></Transform>"
         "</Components></GameObjectBlueprint>",
         {"2: the field \"Wobble\" of <Transform>, which W does not keep"}},
        {"an attribute of the blueprint",
         "<GameObjectBlueprint name=\"R\" author=\"kit\"><Components/></GameObjectBlueprint>",
         {"2: the attribute author=\"kit\" of <GameObjectBlueprint>, which W does not keep"}},
        {"a component of a kind not made",
         "<GameObjectBlueprint name=\"R\"><Components><Phantom version=\"2\"/></Components></GameObjectBlueprint>",
         {"2: the component <Phantom>, which W does not keep"}},
        {"a component of a kind made, taken off",
         "<GameObjectBlueprint name=\"R\"><Components><Geometry/><Geometry/></Components></GameObjectBlueprint>",
         {}},
        {"a number more in a vector",
         "<GameObjectBlueprint name=\"R\"><Components><Transform><Vector3 name=\"position\"><Float value=\"1\"/>"
         "<Float value=\"2\"/><Float value=\"3\"/></Vector3></Transform></Components></GameObjectBlueprint>",
         {"2: the element <Float> in <Vector3>, which W does not keep"}},
        {"another blueprint's",
         "<GameObjectBlueprint name=\"S\" author=\"kit\"/>\n<GameObjectBlueprint name=\"R\"/>",
         {}},
    };
    for (const AfreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = std::string("<GameObjectBlueprints>\n") + c.written + "\n</GameObjectBlueprints>";
        EXPECT_EQ(Said(QV::WhatRewritingBlueprintsWouldDrop(file, {fresh->Top()}, Made, "W")), c.said);
    }
}

// A level's entry is found by its path in the document the reader made of the file.
TEST(WrittenAfresh, ALevelsEntryIsFoundByItsPath) {
    const std::string file =
        "<LevelLayers>\n<LevelLayer name=\"Main\"><GameObjects>\n<GameObject blueprint=\"R\"/>\n"
        "<GameObject blueprint=\"R\" lit=\"1\"><Components><Phantom/></Components></GameObject>\n"
        "</GameObjects></LevelLayer>\n</LevelLayers>";
    const auto read = SD::SuperialDataMap::parseXmlFromBuffer(file.c_str());
    ASSERT_TRUE(read);
    const SD::SuperialValue* objects =
        SD::SuperialValue::FindChildByTag(SD::SuperialValue::FindChildByTag(read->Top(), "LevelLayer"), "GameObjects");
    ASSERT_NE(objects, nullptr);
    const SD::SuperialValue* second = objects->FirstChild()->Next();
    EXPECT_EQ(QV::PathOf(*second), (QV::ElementPath{0, 0, 0, 1}));
    const auto fresh =
        SD::SuperialDataMap::parseXmlFromBuffer("<GameObject blueprint=\"R\"><Components/></GameObject>");
    ASSERT_TRUE(fresh);
    EXPECT_EQ(Said(QV::WhatWritingAfreshWouldDrop(file, {{QV::PathOf(*second), fresh->Top()}}, Made, "W")),
              (std::vector<std::string>{"4: the attribute lit=\"1\" of <GameObject>, which W does not keep",
                                        "4: the component <Phantom>, which W does not keep"}));
    EXPECT_TRUE(QV::WhatWritingAfreshWouldDrop(file, {{{0, 0, 0, 7}, fresh->Top()}}, Made, "W").empty())
        << "a path the file does not reach names nothing";
}

}  // namespace
