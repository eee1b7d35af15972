// What a write through the data reader and writer would drop of a file, node by node in the file's
// order, and what the editor's save would drop of a level's files besides; what the reader keeps
// (the head's declaration, a "String" element's text, CDATA and all) is not named, and text that
// is no XML names nothing (its load tells it).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/editor/LevelFileLosses.h"

namespace {

std::vector<std::string> Said(const std::vector<QV::LevelFileLoss>& losses) {
    std::vector<std::string> said;
    for (const QV::LevelFileLoss& loss : losses) said.push_back(std::to_string(loss.line) + ": " + loss.what);
    return said;
}

// One table row: a name that SCOPED_TRACE shows when a row fails, the file's text, and the losses
// expected of it in file order. An empty said means the text must name nothing.
struct DropCase {
    const char* name;
    const char* text;
    std::vector<std::string> said;  // "<line>: <what>, which W does not keep"
};

TEST(LevelFileLosses, EveryNodeTheReaderDropsIsNamedWithItsLine) {
    // The rows that expect nothing cover the declaration, a String's own text or CDATA, a utf-8
    // encoding, text indented on lines of its own, white space given as character references, text
    // that is no XML, and an empty text. A long text is cut to its first 24 characters plus "...",
    // so "abcdefghijklmnopqrstuvwxyz0123" is named as "abcdefghijklmnopqrstuvwx...". Inside a
    // String, the text before a comment is kept and the text after it is named.
    const DropCase cases[] = {
        {"kept whole",
         "<?xml version=\"1.0\" ?>\n<A>\n  <String name=\"n\">words</String>\n  <Float value=\"1\"/>\n</A>",
         {}},
        {"a String's CDATA", "<A><String><![CDATA[ two  spaces ]]></String></A>", {}},
        {"a comment", "<A>\n<!-- note -->\n</A>", {"2: a comment, which W does not keep"}},
        {"a processing instruction",
         "<?xml version=\"1.0\" ?>\n<?layout first?>\n<A/>",
         {"2: a processing instruction, which W does not keep"}},
        {"one the parser takes for a declaration",
         "<?xml version=\"1.0\" ?>\n<A>\n<?xml-stylesheet href=\"s\"?>\n</A>",
         {"3: a processing instruction, which W does not keep"}},
        {"a document type", "<!DOCTYPE A>\n<A/>", {"1: a document type declaration, which W does not keep"}},
        {"CDATA among elements", "<A>\n<B/>\n<![CDATA[x]]>\n</A>", {"3: a CDATA section, which W does not keep"}},
        {"text among elements", "<A>\n<B/>\nstray words\n</A>", {"3: the text \"stray words\", which W does not keep"}},
        {"a number's text", "<A><Float value=\"1\">one</Float></A>", {"1: the text \"one\", which W does not keep"}},
        {"a String's text after a comment",
         "<A><String>\nfirst<!-- c -->\nsecond</String></A>",
         {"2: a comment, which W does not keep", "3: the text \"second\", which W does not keep"}},
        {"a String's text beside an element",
         "<A><String>kept?<B/></String></A>",
         {"1: the text \"kept?\", which W does not keep"}},
        {"a long text",
         "<A>abcdefghijklmnopqrstuvwxyz0123</A>",
         {"1: the text \"abcdefghijklmnopqrstuvwx...\", which W does not keep"}},
        {"the declaration's encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>\n<A><String>caf\xE9</String></A>",
         {"1: the declaration's encoding \"ISO-8859-1\", which W does not keep"}},
        {"the encoding the writer's files are read in", "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<A/>", {}},
        {"a standalone declaration",
         "<?xml version=\"1.0\" standalone=\"yes\" ?>\n<A/>",
         {"1: the declaration's standalone \"yes\", which W does not keep"}},
        {"two spaces inside a String",
         "<A>\n<String name=\"n\">two  spaces</String>\n</A>",
         {"2: the white space inside the text \"two  spaces\", which W does not keep"}},
        {"a line break inside a String",
         "<A><String>one\ntwo</String></A>",
         {"1: the white space inside the text \"one\ntwo\", which W does not keep"}},
        {"a String's text indented on lines of its own", "<A><String>\n  rock\n</String></A>", {}},
        {"white space the writer protects", "<A><String>&#32;a &#32;b&#9;</String></A>", {}},
        {"no XML", "<A><!-- open", {}},
        {"nothing", "", {}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument is the name that each message gives as the one that does not keep
        // the node, so every expected string here reads "which W does not keep".
        EXPECT_EQ(Said(QV::WhatAWriteWouldDrop(c.text, "W")), c.said);
    }
}

TEST(LevelFileLosses, ALevelsSaveAlsoDropsWhatItDoesNotWriteOfTheLayers) {
    // Only a layer's name and version attributes are kept: lit is named and version is not. Two
    // losses on one line keep the order shown, so the comment inside the repeated layer comes
    // before the merge of that layer. A repeated layer or objects element also names the line
    // where it first appeared.
    const DropCase cases[] = {
        {"kept whole",
         "<LevelLayers>\n<LevelLayer name=\"Main\" version=\"0\">\n<GameObjects>\n<GameObject/>\n</GameObjects>\n"
         "</LevelLayer>\n</LevelLayers>",
         {}},
        {"an element beside the layers",
         "<LevelLayers>\n<Notes/>\n<LevelLayer name=\"Main\"/>\n</LevelLayers>",
         {"2: the element <Notes>, which the editor's save does not keep beside the layers"}},
        {"a layer given twice and a comment in it",
         "<LevelLayers>\n<LevelLayer name=\"Main\"/>\n<LevelLayer name=\"Main\"><!-- again --></LevelLayer>\n"
         "</LevelLayers>",
         {"3: a comment, which the editor's save does not keep",
          "3: the layer \"Main\" again (first on line 2), which the editor's save would merge into one"}},
        {"attributes of the document element, a layer and its objects",
         "<LevelLayers author=\"designer\">\n<LevelLayer name=\"Main\" version=\"0\" lit=\"1\">\n"
         "<GameObjects by=\"kit\"/>\n</LevelLayer>\n</LevelLayers>",
         {"1: the attribute author=\"designer\" of <LevelLayers>, which the editor's save does not keep",
          "2: the attribute lit=\"1\" of <LevelLayer>, which the editor's save does not keep",
          "3: the attribute by=\"kit\" of <GameObjects>, which the editor's save does not keep"}},
        {"an element after the document element",
         "<LevelLayers/>\n<Notes/>",
         {"2: the element <Notes> after <LevelLayers>, which the editor's save does not keep"}},
        {"a layer's objects given twice, and an element beside them",
         "<LevelLayers>\n<LevelLayer name=\"Main\">\n<GameObjects/>\n<Doors/>\n<GameObjects/>\n</LevelLayer>\n"
         "</LevelLayers>",
         {"4: the element <Doors>, which the editor's save does not keep beside a layer's objects",
          "5: the layer's objects again (first on line 3), which the editor's save does not keep"}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // WhatASaveWouldLose takes only the text. The reader's losses, such as the comment in the
        // repeated layer, come in the same list as the save's, ordered by line.
        EXPECT_EQ(Said(QV::WhatASaveWouldLose(c.text)), c.said);
    }
}

// Of the spawn point's file the save writes the version and the numbers the reader takes (three,
// and for version 2 three more): what follows them is named with its line. A file short of its
// numbers names nothing (its load tells it).
TEST(LevelFileLosses, ALevelsSaveDropsWhatFollowsTheSpawnPointsNumbers) {
    const DropCase cases[] = {
        {"version 2 whole", "2\n0 1.5 -10\n0 90 0\n", {}},
        {"a line after the numbers",
         "2\n0 1.5 -10\n0 90 0\n\n by the bridge \n",
         {"5: the text \"by the bridge\", which the editor's save does not keep"}},
        {"version 1 and numbers after its position",
         "1\n0 1 2 90 0 0\n",
         {"2: the text \"90 0 0\", which the editor's save does not keep"}},
        {"a number short", "2\n0 1 2\n0 0\n", {}},
        {"nothing", "", {}},
    };
    // A file short of a number, or an empty file, expects an empty list here rather than a loss.
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Said(QV::WhatALevelDataSaveWouldLose(c.text)), c.said);
    }
}

}  // namespace
