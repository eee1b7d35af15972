// Two editors on one level, as two games on one data tree are: each keeps its unsaved changes in a
// copy of its own, though both close in the same second, and a save over what the other saved,
// or over what the save would not write back (a designer's comments), asks first.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "LevelEditorProbe.h"
#include "engine/Factory.h"
#include "support/CapturedLog.h"

namespace {

namespace fs = std::filesystem;
using gametest::EditorFixture;

constexpr const char* kObjects = "Assets/Levels/Meadow/objects.xml";
constexpr const char* kLevelData = "Assets/Levels/Meadow/LevelData.ld";
// Where each editor places its rock, as a save writes the first number of its place.
constexpr float kOursAt = 21.5f;
constexpr const char* kOurs = "\"21.500000\"";
constexpr float kTheirsAt = -17.25f;
constexpr const char* kTheirs = "\"-17.250000\"";

class TwoEditors : public EditorFixture {
protected:
    // The second editor, on the same data tree, made as the first is but driven by its calls; it
    // shares the first one's cursor. Made after the first, it is the one GetInstance gives.
    QV::LevelEditor& Other() {
        if (!other) {
            other = std::make_unique<QV::LevelEditor>();
            SD::ConfigFile settings("../Assets/Config/config.ini");
            other->ReadConfig(settings);
        }
        return *other;
    }
    // Space in this editor: a rock placed at `x`, its editing ended.
    void PlaceOurs() {
        if (!editor->IsActive()) SwitchOn();
        Cursor()->GetTransform().SetPos(SD::Vec3(kOursAt, 0.0f, 0.0f));
        Tap({SD::key_SPACE});
        ASSERT_NE(qvtest::LevelEditorProbe::SelectedObject(*editor), nullptr);
        Tap({SD::key_ESCAPE});
    }
    void PlaceTheirs() {
        Cursor()->GetTransform().SetPos(SD::Vec3(kTheirsAt, 0.0f, 0.0f));
        ASSERT_NE(Other().PlaceInCurrentMode(factory.CreateObject("ObjectTemplates/Rock", nullptr)), nullptr);
    }
    void CtrlS() {
        keys.insert(SD::key_CONTROL);
        Tap({SD::key_S});
        keys.erase(SD::key_CONTROL);
    }
    bool Holds(const std::string& relative, const char* text) {
        return tree.Read(relative).find(text) != std::string::npos;
    }

    std::unique_ptr<QV::LevelEditor> other;
};

// The name a copy of Meadow made `ahead` seconds from now is given first.
std::string CopyNameAhead(int ahead) {
    const std::time_t then = std::time(nullptr) + ahead;
    std::tm t{};
    localtime_r(&then, &t);
    char name[64];
    std::snprintf(name, sizeof name, "save_%02d-%02d-%02d_%02d-%02d-%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return name;
}

// Each editor closes with a placement unsaved. The names of copies of this second and the next
// few are taken already (by an earlier copy): each editor keeps its placement in a folder no one
// else has, and what was in the taken folders stays as it was.
TEST_F(TwoEditors, ClosedInTheSameSecondEachKeepsItsChangesInAFolderOfItsOwn) {
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    PlaceOurs();
    ASSERT_TRUE(Other().LoadLevel("Meadow"));
    PlaceTheirs();
    std::vector<std::string> taken;
    for (int ahead = 0; ahead < 10; ++ahead) {
        taken.push_back("Assets/Levels/Meadow/" + CopyNameAhead(ahead));
        tree.Write(taken.back() + "/earlier.txt", "an earlier copy");
    }

    qvtest::CapturedLog log;
    Other().Shutdown();
    editor->Shutdown();

    for (const std::string& folder : taken) {
        EXPECT_FALSE(tree.Exists(folder + "/objects.xml")) << folder;
        EXPECT_EQ(tree.Read(folder + "/earlier.txt"), "an earlier copy") << folder;
    }
    std::vector<std::string> copies;
    for (const auto& item : fs::directory_iterator(tree.Path("Assets/Levels/Meadow")))
        if (fs::exists(item.path() / "objects.xml"))
            copies.push_back("Assets/Levels/Meadow/" + item.path().filename().string());
    ASSERT_EQ(copies.size(), 2u) << log.Text();
    const bool firstIsOurs = Holds(copies[0] + "/objects.xml", kOurs);
    const std::string& ours = copies[firstIsOurs ? 0 : 1];
    const std::string& theirs = copies[firstIsOurs ? 1 : 0];
    EXPECT_TRUE(Holds(ours + "/objects.xml", kOurs));
    EXPECT_FALSE(Holds(ours + "/objects.xml", kTheirs));
    EXPECT_TRUE(Holds(theirs + "/objects.xml", kTheirs));
    EXPECT_FALSE(Holds(theirs + "/objects.xml", kOurs));
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "they are kept in level [Meadow/save_"), 2u) << log.Text();
}

// Ctrl+S over what the save would lose says what and saves nothing; a second Ctrl+S while that
// stands saves all the same. What it would lose: another editor's save of the level since this one
// loaded it, files changed, damaged or gone by another hand, a designer's comment, a layer given twice
// (the save merges it into one), what of a rock moved with its key the save writes afresh without
// (a field nothing reads), what of the file's frame it does not write (an attribute of the document
// element, an element after it, the declaration's encoding), two spaces inside a String (read as
// one), a line after the spawn point's numbers. A level changed by no one else, or by this editor's
// own last save, is saved at once.
struct SaveCase {
    const char* name;
    const char* asks;  // on screen; null: saves at once
    const char* logs;  // the whole of it, in the log
    // Written into the file (`into`) before the level loads: in place of `replaced` where that is
    // given, else before the first line that begins as `before`, else at its end.
    const char* inserted = nullptr;
    const char* before = "  <LevelLayer ";
    const char* replaced = nullptr;
    const char* into = kObjects;
};

void PrintTo(const SaveCase& c, std::ostream* out) { *out << c.name; }

class SavingOver : public TwoEditors, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SavingOver, WhatTheSaveWouldLoseIsAskedAboutFirst) {
    const std::string what = GetParam().name;
    if (const char* inserted = GetParam().inserted) {
        std::string text = tree.Read(GetParam().into);
        if (const char* replaced = GetParam().replaced)
            text.replace(text.find(replaced), std::string(replaced).size(), inserted);
        else if (const char* before = GetParam().before)
            text.insert(text.find(std::string("\n") + before) + 1, inserted);
        else
            text += inserted;
        tree.Write(GetParam().into, text);
    }
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    if (what == "a field nothing reads in a rock moved with its key") {
        SwitchOn();
        SD::GameObject* rock = nullptr;
        for (const QV::LevelObjectRecord& record : qvtest::LevelEditorProbe::MainRecords(*editor))
            if (record.handle.get() && record.handle.get()->GetTransform().GetPosX() == 4.0f)
                rock = record.handle.get();
        ASSERT_NE(rock, nullptr);
        editor->SelectObject(rock);
        Frame();
        Tap({SD::key_D});
        Tap({SD::key_ESCAPE});
        ASSERT_NE(rock->GetTransform().GetPosX(), 4.0f) << "D did not move the rock";
    }
    if (what == "saved here before") {
        PlaceOurs();
        CtrlS();
        ASSERT_TRUE(Drew("Saved Meadow"));
    }
    PlaceOurs();
    if (what == "another editor's save") {
        ASSERT_TRUE(Other().LoadLevel("Meadow"));
        PlaceTheirs();
        ASSERT_TRUE(Other().SaveLevel("Meadow"));
    } else if (what == "the spawn point written by hand") {
        tree.Write(kLevelData, "2\n5 5 5\n0 0 0\n");
    } else if (what == "objects.xml cut short by hand") {
        tree.Write(kObjects, "<LevelLayers ><LevelLayer name=\"Main\" ");
    } else if (what == "both files gone") {
        fs::remove(tree.Path(kLevelData));
        fs::remove(tree.Path(kObjects));
    }
    const std::string objectsBefore = tree.Exists(kObjects) ? tree.Read(kObjects) : "";
    const std::string dataBefore = tree.Exists(kLevelData) ? tree.Read(kLevelData) : "";

    qvtest::CapturedLog log;
    CtrlS();
    if (GetParam().asks) {
        EXPECT_TRUE(Drew(std::string(GetParam().asks) + QV::LevelEditor::kSaveAgain));
        EXPECT_EQ(qvtest::Occurrences(log.Text(), std::string("Level [Meadow] is not saved yet: ../Assets/Levels/") +
                                                      GetParam().logs + " a second Ctrl+S saves it all the same."),
                  1u)
            << log.Text();
        EXPECT_EQ(tree.Exists(kObjects) ? tree.Read(kObjects) : "", objectsBefore) << "nothing is saved yet";
        EXPECT_EQ(tree.Exists(kLevelData) ? tree.Read(kLevelData) : "", dataBefore);
        CtrlS();
    }
    EXPECT_TRUE(Drew("Saved Meadow"));
    EXPECT_TRUE(Holds(kObjects, kOurs));
    EXPECT_FALSE(Holds(kObjects, kTheirs));
    EXPECT_FALSE(Holds(kObjects, "<!--"));
    EXPECT_EQ(tree.Read(kLevelData), gametest::kMeadowLevelData);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SavingOver,
    ::testing::Values(
        SaveCase{"another editor's save", "objects.xml changed on disk",
                 "Meadow/objects.xml changed on disk since the editor loaded or saved it;"},
        SaveCase{"the spawn point written by hand", "LevelData.ld changed on disk",
                 "Meadow/LevelData.ld changed on disk since the editor loaded or saved it;"},
        SaveCase{"objects.xml cut short by hand", "objects.xml changed on disk",
                 "Meadow/objects.xml changed on disk since the editor loaded or saved it;"},
        SaveCase{"both files gone", "Both level files changed on disk",
                 "Meadow/LevelData.ld changed on disk since the editor loaded or saved it; "
                 "../Assets/Levels/Meadow/objects.xml changed on disk since the editor loaded or saved it;"},
        SaveCase{"a comment", "objects.xml line 3 would be dropped",
                 "Meadow/objects.xml line 3: a comment, which the editor's save does not keep;",
                 "  <!-- the rocks -->\n"},
        SaveCase{
            "a layer given twice", "objects.xml line 7 would be dropped",
            "Meadow/objects.xml line 7: the layer \"Sky\" again (first on line 3), which the editor's save "
            "would merge into one;",
            "  <LevelLayer name=\"Sky\" version=\"0\" >\n    <GameObjects >\n    </GameObjects>\n  </LevelLayer>\n"},
        SaveCase{"a processing instruction", "objects.xml line 3 would be dropped",
                 "Meadow/objects.xml line 3: a processing instruction, which the editor's save does not keep;",
                 "  <?layout rocks-first?>\n"},
        SaveCase{"a CDATA section among the objects", "objects.xml line 9 would be dropped",
                 "Meadow/objects.xml line 9: a CDATA section, which the editor's save does not keep;",
                 "      <![CDATA[rocks]]>\n", "      <GameObject "},
        SaveCase{"text among the objects", "objects.xml line 9 would be dropped",
                 "Meadow/objects.xml line 9: the text \"two rocks\", which the editor's save does not keep;",
                 "      two rocks\n", "      <GameObject "},
        SaveCase{"objects given twice and a note beside them", "objects.xml line 6 would be dropped",
                 "Meadow/objects.xml line 6: the layer's objects again (first on line 4), which the editor's save "
                 "does not keep; ../Assets/Levels/Meadow/objects.xml line 8: the element <Note>, which the editor's "
                 "save does not keep beside a layer's objects;",
                 "    <GameObjects >\n    </GameObjects>\n    <Note />\n", "  </LevelLayer>"},
        SaveCase{"a field nothing reads in a rock moved with its key", "objects.xml line 12 would be dropped",
                 "Meadow/objects.xml line 12: the field \"Wobble\" of <Transform>, which the editor's save does not "
                 "keep;",
                 "            <Float name=\"Wobble\" value=\"7\" />\n", "            <Vector3 name=\"position\""},
        SaveCase{"an attribute of the document element", "objects.xml line 2 would be dropped",
                 "Meadow/objects.xml line 2: the attribute author=\"designer\" of <LevelLayers>, which the editor's "
                 "save does not keep;",
                 "<LevelLayers author=\"designer\" >", nullptr, "<LevelLayers >"},
        SaveCase{"an element after the document element", "objects.xml line 65 would be dropped",
                 "Meadow/objects.xml line 65: the element <Notes> after <LevelLayers>, which the editor's save does "
                 "not keep;",
                 "<Notes />\n", nullptr},
        SaveCase{"the declaration's encoding", "objects.xml line 1 would be dropped",
                 "Meadow/objects.xml line 1: the declaration's encoding \"ISO-8859-1\", which the editor's save does "
                 "not keep;",
                 "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>", nullptr, "<?xml version=\"1.0\" ?>"},
        SaveCase{"two spaces inside a String", "objects.xml line 12 would be dropped",
                 "Meadow/objects.xml line 12: the white space inside the text \"two  spaces\", which the editor's "
                 "save does not keep;",
                 "            <String name=\"Note\">two  spaces</String>\n", "            <Vector3 name=\"position\""},
        SaveCase{"a line after the spawn point's numbers", "LevelData.ld line 4 would be dropped",
                 "Meadow/LevelData.ld line 4: the text \"by the bridge\", which the editor's save does not keep;",
                 "by the bridge\n", nullptr, nullptr, kLevelData},
        SaveCase{"nothing changed", nullptr, nullptr}, SaveCase{"saved here before", nullptr, nullptr}),
    [](const ::testing::TestParamInfo<SaveCase>& info) {
        std::string name;
        for (const char* c = info.param.name; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
        return name;
    });

}  // namespace
