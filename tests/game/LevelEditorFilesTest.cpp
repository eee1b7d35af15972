// The editor's level files: a small level loaded, edited through the tweak bars, saved and
// loaded again; a save written again unchanged once loaded, whatever moved in the world
// meanwhile; entries that make no object kept; failed saves; hostile and malformed input;
// autosaves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "LevelEditorProbe.h"
#include "core/ConfigFile.h"
#include "engine/SuperialDataMap.h"
#include "engine/SuperialValue.h"
#include "engine/Transform.h"
#include "game/editor/ObjectLabel.h"
#include "game/player/PlayerLogic.h"
#include "platform/tweak/TweakBar.h"
#include "platform/tweak/TweakInspect.h"
#include "support/CapturedLog.h"
#include "support/FolderFlushes.h"

namespace {

namespace tw = platform::tweak;
namespace fs = std::filesystem;
using gametest::EditorFixture;

// The text of a literal, NUL bytes and all.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
    return std::string(text, N - 1);
}

class LevelFilesTest : public EditorFixture {
protected:
    explicit LevelFilesTest(const std::string& config = kConfig) : EditorFixture(config) {}
    // Objects alive once the factory has deleted those queued for destruction.
    size_t Alive() {
        factory.Update(0.0f);
        return factory.GetPool().GetLiveCount();
    }
    std::vector<std::string> Layers(const std::string& relative) {
        std::vector<std::string> names;
        auto map = SD::SuperialDataMap::createFromFile(tree.Path(relative).c_str());
        if (!map) return {"(unreadable)"};
        for (SD::SuperialValue* layer = map->Top()->FirstChild(); layer; layer = layer->Next())
            names.push_back(layer->Name());
        return names;
    }
    // The objects' entries of a layer of a level file, in file order, each written out alone.
    std::vector<std::string> Entries(const std::string& relative, const std::string& layer) {
        std::vector<std::string> entries;
        auto map = SD::SuperialDataMap::createFromFile(tree.Path(relative).c_str());
        if (!map) return {"(unreadable)"};
        for (SD::SuperialValue* node = map->Top()->FirstChild(); node; node = node->Next()) {
            if (node->Name() != layer) continue;
            SD::SuperialValue* objects = SD::SuperialValue::FindChildByTag(node, "GameObjects");
            for (SD::SuperialValue* entry = objects ? objects->FirstChild() : nullptr; entry; entry = entry->Next()) {
                SD::SuperialDataMap alone;
                alone.Top()->SetTypeName("Entry");
                SD::SuperialValue::AppendCopy(alone.Top(), *entry);
                entries.push_back(SD::SuperialDataMap::WriteToString(alone));
            }
        }
        return entries;
    }
    // The main record's object whose X position is `x`.
    SD::GameObject* MainObjectAt(float x) {
        for (const QV::LevelObjectRecord& record : qvtest::LevelEditorProbe::MainRecords(*editor))
            if (SD::GameObject* object = record.handle.get(); object && object->GetTransform().GetPosX() == x)
                return object;
        return nullptr;
    }
};

TEST_F(LevelFilesTest, TheSampleLevelSurvivesEditingSavingAndLoadingAgain) {
    // Every entry of every layer of the file makes one object: the template's layer, the main
    // records and the group's.
    const std::string file = "Assets/Levels/Meadow/objects.xml";
    size_t entries = 0;
    for (const std::string& layer : Layers(file)) entries += Entries(file, layer).size();
    const size_t before = Alive();
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    EXPECT_EQ(qvtest::LevelEditorProbe::LevelName(*editor), "Meadow");
    EXPECT_EQ(Alive(), before + entries);
    ASSERT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(), Entries(file, "Main").size());
    ASSERT_EQ(qvtest::LevelEditorProbe::Groups(*editor).size(), 1u) << "the template's layer is no group";
    EXPECT_EQ(qvtest::LevelEditorProbe::Groups(*editor)[0].first, "Lanterns");
    EXPECT_EQ(qvtest::LevelEditorProbe::ObjectHandles(*editor).size(), entries);
    EXPECT_EQ(editor->GetPlayerSpawnPos().z, -10.0f);
    EXPECT_EQ(editor->GetPlayerSpawnAngles().y, 90.0f);

    // Select the rock at x = 4 through its 'Level Objects' button and move it through its bar.
    SwitchOn();
    SD::GameObject* rock = MainObjectAt(4.0f);
    ASSERT_NE(rock, nullptr);
    tw::ItemInfo button;
    ASSERT_TRUE(tw::FindItem(tw::FindBar("Level Objects"), QV::ObjectLabel(rock), &button));
    EXPECT_EQ(button.params.at("group"), "Main");
    ASSERT_TRUE(tw::PressButton(tw::FindBar("Level Objects"), QV::ObjectLabel(rock)));
    EXPECT_EQ(editor->GetMode(), QV::kModeObjectEdit);
    EXPECT_EQ(qvtest::LevelEditorProbe::SelectedObject(*editor), rock);
    tw::Bar* bar = tw::FindBar(QV::ObjectLabel(rock));
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(tw::WriteValue(bar, "PosX", "12.5"));
    EXPECT_TRUE(tw::WriteValue(bar, "ScaleY", "3"));
    Tap({SD::key_ESCAPE});
    EXPECT_EQ(editor->GetMode(), QV::kModeMain);

    const size_t edited = Alive();
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    EXPECT_EQ(Alive(), edited) << "saving creates no objects";
    EXPECT_EQ(Layers("Assets/Levels/Meadow/objects.xml"), (std::vector<std::string>{"Sky", "Main", "Lanterns"}));

    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    EXPECT_EQ(Alive(), edited) << "the old objects went, as many came back";
    SD::GameObject* moved = MainObjectAt(12.5f);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetTransform().GetScaleY(), 3.0f);
    EXPECT_NE(MainObjectAt(-3.0f), nullptr);
    EXPECT_EQ(qvtest::LevelEditorProbe::Groups(*editor).size(), 1u);
    EXPECT_EQ(editor->GetPlayerSpawnPos().y, 1.5f);
    EXPECT_EQ(editor->GetPlayerSpawnAngles().y, 90.0f) << "without a player the stored spawn point is written";
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    EXPECT_EQ(Layers("Assets/Levels/Meadow/objects.xml"), (std::vector<std::string>{"Sky", "Main", "Lanterns"}))
        << "the template's layer is not written twice";
}

// Ctrl+O loads the level again over itself: each time the old objects go and as many come
// back, so a pool with room for little more than two copies of the level never fills however
// often it is reloaded; a reload and a save are told on screen, a failed one with the reason.
TEST_F(LevelFilesTest, ReloadingOverAndOverKeepsOneCopyOfTheLevelAndTellsWhatItDid) {
    qvtest::CapturedLog log;
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    const size_t alive = Alive();
    const size_t level = qvtest::LevelEditorProbe::ObjectHandles(*editor).size();
    ASSERT_GT(level, 2u);
    SwitchOn();
    auto told = [this](const std::string& text) { return Drew(text); };
    auto withCtrl = [this](uint32_t code) {
        keys.insert(SD::key_CONTROL);
        Tap({code});
        keys.erase(SD::key_CONTROL);
    };
    for (int reload = 1; reload <= 6; ++reload) {
        SCOPED_TRACE(reload);
        withCtrl(SD::key_O);
        EXPECT_TRUE(told("Loaded Meadow"));
        EXPECT_EQ(Alive(), alive);
        EXPECT_EQ(qvtest::LevelEditorProbe::ObjectHandles(*editor).size(), level);
        EXPECT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(),
                  Entries("Assets/Levels/Meadow/objects.xml", "Main").size());
    }
    EXPECT_LE(factory.GetPool().GetPeakCount(), alive + level) << "one reload holds the old and the new level at most";
    // The frame after a reload took as long as the loading did; the notice stands the seconds it
    // is given all the same.
    keys.insert(SD::key_CONTROL);
    keys.insert(SD::key_O);
    Frame();
    keys.clear();
    Frame(2.5f);
    Frame();
    EXPECT_TRUE(told("Loaded Meadow")) << "after a long frame";
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "object pool is full"), 0u) << log.Text();

    withCtrl(SD::key_S);
    EXPECT_TRUE(told("Saved Meadow"));
    fs::remove(tree.Path("Assets/Levels/Meadow/LevelData.ld"));
    withCtrl(SD::key_O);
    EXPECT_TRUE(told("Could not load Meadow: ../Assets/Levels/Meadow/LevelData.ld is missing"));
}

// What the world's logic moves while the editor looks on is not the designer's edit: a loaded
// object the editor did not change is written as the file had it, so a level saved, loaded and
// saved again is the same file, its objects in the same order, and the first save of a level
// kept in saved form changes only what was edited.
TEST_F(LevelFilesTest, ASavedLevelLoadedAndSavedAgainIsTheSameFile) {
    const std::string objects = "Assets/Levels/Meadow/objects.xml";
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    const std::vector<std::string> loaded = Entries(objects, "Main");
    ASSERT_EQ(loaded.size(), 2u);
    ASSERT_TRUE(editor->LoadLevel("Meadow"));

    SwitchOn();
    Cursor()->GetTransform().SetPos(SD::Vec3(9.0f, 0.0f, 9.0f));
    Tap({SD::key_SPACE});
    ASSERT_NE(qvtest::LevelEditorProbe::SelectedObject(*editor), nullptr);
    Tap({SD::key_ESCAPE});
    // Selected and left as it was, and moved by the world without the editor.
    SD::GameObject* looked = MainObjectAt(4.0f);
    ASSERT_NE(looked, nullptr);
    ASSERT_TRUE(tw::PressButton(tw::FindBar("Level Objects"), QV::ObjectLabel(looked)));
    Tap({SD::key_ESCAPE});
    SD::GameObject* drifting = MainObjectAt(-3.0f);
    ASSERT_NE(drifting, nullptr);
    drifting->GetTransform().SetPosY(5.0f);
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    const std::string first = tree.Read(objects);
    const std::vector<std::string> saved = Entries(objects, "Main");
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_EQ(saved[0], loaded[0]) << "selected, unchanged";
    EXPECT_EQ(saved[1], loaded[1]) << "moved by the world, not by the editor";
    EXPECT_NE(saved[2].find("ObjectTemplates/Rock"), std::string::npos) << "the placed rock after them";

    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    EXPECT_EQ(tree.Read(objects), first);
}

// Selecting an object is not changing it. The rock at x = 4 is clicked in 'Level Objects', the
// designer does something to it or nothing, and the world lifts it while the editor is off: a save
// writes it as the file had it unless the designer changed it (its keys moved or turned it, a value
// was typed into its bar), Ctrl+S and the copy kept as the game closes alike. Once Ctrl+S wrote it,
// what the world does to it next is not written either.
struct SelectedCase {
    const char* name;
    uint32_t key;       // held for a frame while the rock is edited; 0 for none
    const char* typed;  // typed into its bar's "ScaleY"; null for nothing
    bool endsEditing;   // Escape before the editor goes off
    bool written;       // the save writes the rock afresh
};

class SelectedThenMovedByTheWorld : public LevelFilesTest, public ::testing::WithParamInterface<SelectedCase> {};

TEST_P(SelectedThenMovedByTheWorld, IsWrittenAsTheFileHadItUnlessTheDesignerChangedIt) {
    const std::string objects = "Assets/Levels/Meadow/objects.xml";
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    const std::vector<std::string> loaded = Entries(objects, "Main");
    ASSERT_EQ(loaded.size(), 2u);
    for (const bool closing : {false, true}) {
        SCOPED_TRACE(closing ? "the copy kept as the game closes" : "Ctrl+S");
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        if (!editor->IsActive()) SwitchOn();
        // The object edited before the load is gone: a frame takes the editor back to its main mode.
        Frame();
        ASSERT_EQ(editor->GetMode(), QV::kModeMain);
        if (closing) {
            // A placement, so that closing keeps a copy whatever happens to the rock.
            Cursor()->GetTransform().SetPos(SD::Vec3(9.0f, 0.0f, 9.0f));
            Tap({SD::key_SPACE});
            Tap({SD::key_ESCAPE});
        }
        SD::GameObject* rock = MainObjectAt(4.0f);
        ASSERT_NE(rock, nullptr);
        ASSERT_TRUE(tw::PressButton(tw::FindBar("Level Objects"), QV::ObjectLabel(rock)));
        Frame();
        if (GetParam().key) Tap({GetParam().key});
        if (GetParam().typed) {
            ASSERT_TRUE(tw::WriteValue(tw::FindBar(QV::ObjectLabel(rock)), "ScaleY", GetParam().typed));
        }
        if (GetParam().endsEditing) Tap({SD::key_ESCAPE});
        Tap({SD::key_F2});
        ASSERT_FALSE(editor->IsActive());
        rock->GetTransform().SetPosY(5.0f);
        Frame();
        std::string savedAt = objects;
        if (closing) {
            editor->Shutdown();
            for (const auto& item : fs::directory_iterator(tree.Path("Assets/Levels/Meadow")))
                if (fs::exists(item.path() / "objects.xml"))
                    savedAt = "Assets/Levels/Meadow/" + item.path().filename().string() + "/objects.xml";
            ASSERT_NE(savedAt, objects) << "no copy was kept";
            editor->Initialize();
            editor->Setup();
        } else {
            SwitchOn();
            keys.insert(SD::key_CONTROL);
            Tap({SD::key_S});
            keys.erase(SD::key_CONTROL);
            ASSERT_TRUE(Drew("Saved Meadow"));
        }
        const std::vector<std::string> saved = Entries(savedAt, "Main");
        ASSERT_GE(saved.size(), 2u);
        EXPECT_EQ(saved[0] != loaded[0], GetParam().written) << saved[0];
        EXPECT_EQ(saved[1], loaded[1]) << "neither selected nor changed";
        if (closing) continue;
        // Saved: the world lifts it further, and the next save writes what the last one did.
        const std::string first = tree.Read(objects);
        Tap({SD::key_F2});
        rock->GetTransform().SetPosY(9.0f);
        Frame();
        SwitchOn();
        keys.insert(SD::key_CONTROL);
        Tap({SD::key_S});
        keys.erase(SD::key_CONTROL);
        ASSERT_TRUE(Drew("Saved Meadow"));
        EXPECT_EQ(tree.Read(objects), first);
        tree.Write(objects, gametest::kMeadowObjectsXml);
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        ASSERT_TRUE(editor->SaveLevel("Meadow"));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SelectedThenMovedByTheWorld,
                         ::testing::Values(SelectedCase{"Selected", 0, nullptr, true, false},
                                           SelectedCase{"LeftEditedWhileTheWorldRan", 0, nullptr, false, false},
                                           SelectedCase{"MovedWithItsKeys", SD::key_D, nullptr, true, true},
                                           SelectedCase{"TurnedWithR", SD::key_R, nullptr, true, true},
                                           SelectedCase{"TypedIntoItsBar", 0, "3", true, true}),
                         [](const ::testing::TestParamInfo<SelectedCase>& info) {
                             return std::string(info.param.name);
                         });

// An object the world destroyed while it ran stays in the level; one the editor deleted goes.
TEST_F(LevelFilesTest, OnlyWhatTheEditorDeletesLeavesTheLevel) {
    const std::string objects = "Assets/Levels/Meadow/objects.xml";
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    const std::vector<std::string> loaded = Entries(objects, "Main");
    ASSERT_EQ(loaded.size(), 2u);
    SwitchOn();
    SD::GameObject* deleted = MainObjectAt(4.0f);
    SD::GameObject* destroyed = MainObjectAt(-3.0f);
    ASSERT_TRUE(deleted && destroyed);
    editor->SelectObject(deleted);
    Tap({SD::key_DELETE});
    factory.DestroyGameObject(destroyed);
    Frame();
    ASSERT_TRUE(editor->SaveLevel("Meadow"));
    EXPECT_EQ(Entries(objects, "Main"), std::vector<std::string>{loaded[1]});
}

// Entries the level makes no object of (an unknown blueprint, a layer whose name came before)
// are reported once per layer with the file's name, and every save keeps them where they were.
TEST_F(LevelFilesTest, EntriesThatMakeNoObjectAreKeptByEverySave) {
    auto entry = [](const char* blueprint, float x) {
        return std::string("<GameObject blueprint=\"") + blueprint + "\"><Components>" +
               gametest::TransformXml(x, 0, 0) + "</Components></GameObject>";
    };
    tree.Write("Assets/Levels/Odd/LevelData.ld", "2\n0 0 0\n0 0 0\n");
    tree.Write("Assets/Levels/Odd/objects.xml",
               "<LevelLayers><LevelLayer name=\"Main\" version=\"0\"><GameObjects>" + entry("ObjectTemplates/Rock", 1) +
                   entry("Gone/Thing", 2) + entry("ObjectTemplates/Rock", 3) +
                   "</GameObjects></LevelLayer><LevelLayer name=\"Sky\" version=\"0\"><GameObjects>" +
                   entry("ObjectTemplates/Lantern", 4) +
                   "</GameObjects></LevelLayer><LevelLayer name=\"Sky\" version=\"0\"><GameObjects>" +
                   entry("ObjectTemplates/Lantern", 5) + "</GameObjects></LevelLayer></LevelLayers>");
    qvtest::CapturedLog log;
    ASSERT_TRUE(editor->LoadLevel("Odd"));
    EXPECT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(), 3u);
    EXPECT_EQ(qvtest::LevelEditorProbe::ObjectHandles(*editor).size(), 3u)
        << "two rocks and the template layer's lantern";
    EXPECT_NE(log.Text().find("Odd/objects.xml]: 1 objects of layer [Main]"), std::string::npos) << log.Text();
    EXPECT_NE(log.Text().find("Odd/objects.xml]: 1 objects of layer [Sky]"), std::string::npos) << log.Text();

    for (int save = 0; save < 2; ++save) {
        SCOPED_TRACE(save);
        ASSERT_TRUE(editor->SaveLevel("Odd"));
        EXPECT_EQ(Layers("Assets/Levels/Odd/objects.xml"), (std::vector<std::string>{"Sky", "Main", "Sky"}));
        const std::vector<std::string> main = Entries("Assets/Levels/Odd/objects.xml", "Main");
        ASSERT_EQ(main.size(), 3u);
        EXPECT_NE(main[1].find("Gone/Thing"), std::string::npos);
        EXPECT_NE(tree.Read("Assets/Levels/Odd/objects.xml").find("<Float value=\"5.000000\" />"), std::string::npos)
            << "the second Sky's lantern";
        ASSERT_TRUE(editor->LoadLevel("Odd"));
    }
}

// A level is its two files: a save that cannot replace either of them (a folder stands in its
// place) leaves both as they were, and nothing of the save beside them.
TEST_F(LevelFilesTest, ASaveThatCannotReplaceEitherFileLeavesBothAsTheyWere) {
    const std::string folder = "Assets/Levels/Meadow/";
    for (const char* blocked : {"objects.xml", "LevelData.ld"}) {
        SCOPED_TRACE(blocked);
        tree.Write(folder + "objects.xml", gametest::kMeadowObjectsXml);
        // The spawn point as a save would not write it, so a replaced file shows.
        tree.Write(folder + "LevelData.ld", "2\n0.0 1.50 -10.0\n0 90 0\n");
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        SD::GameObject* rock = MainObjectAt(4.0f);
        ASSERT_NE(rock, nullptr);
        ASSERT_TRUE(TypeIntoItsBar(rock, "PosX", "99"));
        fs::remove(tree.Path(folder + blocked));
        fs::create_directories(tree.Path(folder + blocked + "/inside"));
        const std::string other = std::string(blocked) == "objects.xml" ? "LevelData.ld" : "objects.xml";
        const std::string kept = tree.Read(folder + other);
        qvtest::CapturedLog log;
        EXPECT_FALSE(editor->SaveLevel("Meadow"));
        EXPECT_EQ(tree.Read(folder + other), kept) << "the save replaced one file of the two";
        EXPECT_NE(log.Text().find(std::string("Meadow/") + blocked), std::string::npos) << log.Text();
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(tree.Path(folder))) names.push_back(item.path().filename());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
        fs::remove_all(tree.Path(folder + blocked));
    }
}

TEST_F(LevelFilesTest, HostileLevelNamesAreRefusedAndTouchNothing) {
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    const size_t alive = Alive();
    const char* names[] = {"../Evil", "Meadow/../../Evil", "",         "a\nb",   "/tmp/evil", "a//b", ".",
                           "..",      "Meadow/.",          "..\\Evil", "C:evil", "tab\there"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(QV::LevelEditor::IsAcceptableLevelName(name));
        EXPECT_FALSE(editor->SaveLevel(name));
        EXPECT_FALSE(editor->LoadLevel(name));
    }
    EXPECT_FALSE(editor->SaveLevel(nullptr));
    EXPECT_FALSE(editor->LoadLevel(nullptr));
    EXPECT_EQ(qvtest::LevelEditorProbe::LevelName(*editor), "Meadow");
    EXPECT_EQ(Alive(), alive);
    EXPECT_FALSE(fs::exists(tree.Path("Assets/Evil")));
    EXPECT_FALSE(fs::exists(tree.Path("Evil")));
    EXPECT_FALSE(fs::exists(tree.Path("bin/Evil")));

    EXPECT_TRUE(editor->SaveLevel("Region/North"));
    EXPECT_TRUE(tree.Exists("Assets/Levels/Region/North/LevelData.ld")) << "a sub-path makes its folders";
}

// A level that is there but cannot be read is never saved over: its load fails on a line, and
// Ctrl+S then refuses it, naming the level and why, whatever was placed meanwhile, so both its
// files stay as they were. A reload of the level being edited leaves it as it was; another level
// lets go of it, so none of its objects are saved as the other's. Once the level reads again, it
// loads and saves.
TEST_F(LevelFilesTest, ALevelThatCannotBeReadIsNeverSavedOver) {
    const struct {
        const char* file;
        const char* text;  // null: the file is missing
        const char* why;   // in the refusal
    } damages[] = {
        {"LevelData.ld", nullptr, "LevelData.ld is missing"},
        {"objects.xml", nullptr, "objects.xml is missing"},
        {"LevelData.ld", "", "LevelData.ld is malformed"},
        {"LevelData.ld", "2\n1 2\n", "LevelData.ld is malformed"},
        {"LevelData.ld", "two\n1 2 3\n", "LevelData.ld is malformed"},
        {"LevelData.ld", "2\n1 x 3\n0 0 0\n", "LevelData.ld is malformed"},
        {"objects.xml", "", "objects.xml"},
        {"objects.xml", "<LevelLayers><LevelLayer name=\"A\">", "objects.xml"},
        {"objects.xml", "not xml at all", "objects.xml"},
    };
    SwitchOn();
    for (const bool reload : {true, false}) {
        for (const auto& damage : damages) {
            const std::string level = reload ? "Meadow" : "Other";
            SCOPED_TRACE(level + " " + damage.file + ": " + (damage.text ? damage.text : "(missing)"));
            tree.Write("Assets/Levels/Meadow/objects.xml", gametest::kMeadowObjectsXml);
            tree.Write("Assets/Levels/Meadow/LevelData.ld", gametest::kMeadowLevelData);
            tree.Write("Assets/Levels/Other/objects.xml", gametest::kMeadowObjectsXml);
            tree.Write("Assets/Levels/Other/LevelData.ld", gametest::kMeadowLevelData);
            ASSERT_TRUE(editor->LoadLevel("Meadow"));
            const size_t alive = Alive();
            const std::string path = "Assets/Levels/" + level + "/" + damage.file;
            if (damage.text)
                tree.Write(path, damage.text);
            else
                fs::remove(tree.Path(path));
            auto files = [this](const std::string& name) {
                const std::string folder = "Assets/Levels/" + name + "/";
                return std::vector<std::string>{
                    tree.Exists(folder + "objects.xml") ? tree.Read(folder + "objects.xml") : "",
                    tree.Exists(folder + "LevelData.ld") ? tree.Read(folder + "LevelData.ld") : ""};
            };
            const auto meadowBefore = files("Meadow"), levelBefore = files(level);
            {
                qvtest::StderrCapture capture;
                EXPECT_FALSE(editor->LoadLevel(level.c_str()));
                EXPECT_FALSE(capture.Text().empty()) << "the failure is logged";
            }
            EXPECT_EQ(qvtest::LevelEditorProbe::LevelName(*editor), level);
            if (reload) {
                EXPECT_EQ(Alive(), alive) << "the level being edited is as it was";
                EXPECT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(), 2u);
            } else {
                EXPECT_TRUE(qvtest::LevelEditorProbe::MainRecords(*editor).empty()) << "Meadow's objects held";
            }
            Tap({SD::key_SPACE});
            Tap({SD::key_ESCAPE});
            keys.insert(SD::key_CONTROL);
            Tap({SD::key_S});
            keys.erase(SD::key_CONTROL);
            const std::string said = SaidBesideTheMode();
            EXPECT_EQ(said.rfind("Could not save " + level + ": it did not load (", 0), 0u) << said;
            EXPECT_NE(said.find(damage.why), std::string::npos) << said;
            EXPECT_EQ(files(level), levelBefore) << "saved over";
            EXPECT_EQ(files("Meadow"), meadowBefore) << "saved over";

            tree.Write("Assets/Levels/" + level + "/objects.xml", gametest::kMeadowObjectsXml);
            tree.Write("Assets/Levels/" + level + "/LevelData.ld", gametest::kMeadowLevelData);
            ASSERT_TRUE(editor->LoadLevel(level.c_str())) << "it reads again";
            EXPECT_TRUE(editor->SaveLevel(level.c_str()));
        }
    }
}

TEST_F(LevelFilesTest, AMissingLevelBecomesTheCurrentNameAndTheNextSaveMakesIt) {
    // The level held before is let go: the new one starts empty.
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    qvtest::CapturedLog log;
    auto everything = [this] {
        std::vector<std::string> paths;
        for (const auto& item : fs::recursive_directory_iterator(tree.Path(""))) paths.push_back(item.path().string());
        std::sort(paths.begin(), paths.end());
        return paths;
    };
    const std::vector<std::string> before = everything();
    EXPECT_FALSE(editor->LoadLevel("Fresh"));
    EXPECT_FALSE(editor->LoadLevel("New/Sub"));
    EXPECT_EQ(qvtest::LevelEditorProbe::LevelName(*editor), "New/Sub");
    EXPECT_EQ(everything(), before) << "a load that finds no level leaves no file or folder behind";
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "Level [Fresh] is missing"), 1u) << log.Text();
    EXPECT_NE(qvtest::LevelEditorProbe::LoadFailure(*editor).find("LevelData.ld is missing (level New/Sub is new"),
              std::string::npos)
        << qvtest::LevelEditorProbe::LoadFailure(*editor);

    EXPECT_FALSE(editor->LoadLevel("Fresh"));
    const size_t alive = Alive();
    ASSERT_TRUE(editor->SaveLevel(qvtest::LevelEditorProbe::LevelName(*editor).c_str()));
    EXPECT_EQ(Alive(), alive);
    EXPECT_EQ(Layers("Assets/Levels/Fresh/objects.xml"), (std::vector<std::string>{"Sky", "Main"}));
    EXPECT_TRUE(Entries("Assets/Levels/Fresh/objects.xml", "Main").empty()) << "Meadow's objects saved as Fresh's";
    EXPECT_EQ(tree.Read("Assets/Levels/Fresh/LevelData.ld"), "2\n0 0 0\n0 0 0\n");
}

TEST_F(LevelFilesTest, VersionOneDataHasNoAnglesAndTheWriterAlwaysWritesVersionTwo) {
    tree.Write("Assets/Levels/Old/LevelData.ld", "1\n1.25 -2 3e2\n7 8 9\n");
    tree.Write("Assets/Levels/Old/objects.xml", "<LevelLayers/>");
    ASSERT_TRUE(editor->LoadLevel("Old"));
    EXPECT_EQ(editor->GetPlayerSpawnPos().x, 1.25f);
    EXPECT_EQ(editor->GetPlayerSpawnPos().z, 300.0f);
    EXPECT_EQ(editor->GetPlayerSpawnAngles().x, 0.0f);
    // The player's vehicle holds the reset point the save writes.
    factory.RegisterComponentCreator("PlayerLogic", SD::CID_Player, new SD::ComponentCreator<QV::PlayerLogic>);
    SD::GameObject* player = factory.NewGameObject();
    player->NameObject("Player");
    auto* vehicle = static_cast<QV::PlayerLogic*>(player->AddComponent(SD::CID_Player));
    ASSERT_NE(vehicle, nullptr);
    vehicle->SetReset(SD::Vec3(1.0f / 3.0f, 2e-7f, -123456.7f), SD::Vec3(0.0f, 45.5f, 0.0f));
    ASSERT_TRUE(editor->SaveLevel("Old"));
    EXPECT_EQ(tree.Read("Assets/Levels/Old/LevelData.ld"), "2\n0.333333 2e-07 -123457\n0 45.5 0\n");
    EXPECT_EQ(editor->GetPlayerSpawnAngles().y, 45.5f);
}

// A damaged number of the spawn point is held to what it can mean on one line naming the file and
// the field, and the level still loads.
TEST_F(LevelFilesTest, DamagedSpawnNumbersAreHeldAndToldOnceByFile) {
    struct Case {
        const char* data;
        SD::Vec3 position;
        SD::Vec3 angles;
        const char* said;  // after "<file>: [spawn point]: "
    };
    const Case cases[] = {
        {"2\n1e20 2 3\n0 0 0\n", {1.0e6f, 2, 3}, {}, "\"position[0]\" 1e20 is above 1000000; 1000000 is used"},
        {"2\n1 nan 3\n0 0 0\n", {1, 0, 3}, {}, "\"position[1]\" nan is not a number; 0 is used"},
        {"2\n1 2 -inf\n0 0 0\n", {1, 2, 0}, {}, "\"position[2]\" -inf is infinite; 0 is used"},
        {"2147483647\n1 2 3\n", {1, 2, 3}, {}, "\"version\" 2147483647 is above 2; 1 is used"},
        {"-3\n1 2 3\n", {1, 2, 3}, {}, "\"version\" -3 is below 1; 1 is used"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Damaged" + std::to_string(n++);
        SCOPED_TRACE(c.data);
        tree.Write("Assets/Levels/" + name + "/LevelData.ld", c.data);
        tree.Write("Assets/Levels/" + name + "/objects.xml", "<LevelLayers/>");
        qvtest::StderrCapture capture;
        ASSERT_TRUE(editor->LoadLevel(name.c_str()));
        const SD::Vec3 at = editor->GetPlayerSpawnPos();
        const SD::Vec3 turned = editor->GetPlayerSpawnAngles();
        EXPECT_EQ(at.x, c.position.x);
        EXPECT_EQ(at.y, c.position.y);
        EXPECT_EQ(at.z, c.position.z);
        EXPECT_EQ(turned.y, c.angles.y);
        const std::string line = "Assets/Levels/" + name + "/LevelData.ld: [spawn point]: " + c.said;
        EXPECT_EQ(qvtest::Occurrences(capture.Text(), line), 1u) << capture.Text();
        EXPECT_EQ(qvtest::Occurrences(capture.Text(), "LevelData.ld"), 1u) << "one line:\n" << capture.Text();
    }
}

// What a save writes, a load reads back as written: six significant digits of each number, an
// angle beyond a whole turn written as the same angle within one, and a position the reader
// would hold to the world's bounds held by the writer first, in the reader's words. Loading the
// saved file tells nothing.
TEST_F(LevelFilesTest, ASavedSpawnPointLoadsBackAsWritten) {
    factory.RegisterComponentCreator("PlayerLogic", SD::CID_Player, new SD::ComponentCreator<QV::PlayerLogic>);
    SD::GameObject* player = factory.NewGameObject();
    player->NameObject("Player");
    auto* vehicle = static_cast<QV::PlayerLogic*>(player->AddComponent(SD::CID_Player));
    ASSERT_NE(vehicle, nullptr);
    struct Case {
        SD::Vec3 position, angles;
        const char* file;  // LevelData.ld as saved
        const char* said;  // what the save tells, after "<file>: [spawn point]: "; null: nothing
    };
    const Case cases[] = {
        {{1234.57f, -1.2345e-05f, 1e+08f},
         {-0.0001f, 123457.0f, 1e-10f},
         "2\n1234.57 -1.2345e-05 1e+06\n-0.0001 337 1e-10\n",
         "\"position[2]\" 1e+08 is above 1000000; 1000000 is used"},
        {{-999999.9f, 0.333333f, 1e6f},
         {359.9999f, -360.0f, -721.5f},
         "2\n-1e+06 0.333333 1e+06\n360 -360 -1.5\n",
         nullptr},
        {{0.0f, -0.0f, 12.5f}, {720.0f, -123457.0f, 45.5f}, "2\n0 -0 12.5\n0 -337 45.5\n", nullptr},
        {{-3e7f, 5.0f, 6.0f},
         {0, 0, 0},
         "2\n-1e+06 5 6\n0 0 0\n",
         "\"position[0]\" -3e+07 is below -1000000; -1000000 is used"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Trip" + std::to_string(n++);
        SCOPED_TRACE(c.file);
        vehicle->SetReset(c.position, c.angles);
        const std::string file = "Assets/Levels/" + name + "/LevelData.ld";
        qvtest::StderrCapture saving;
        ASSERT_TRUE(editor->SaveLevel(name.c_str()));
        EXPECT_EQ(tree.Read(file), c.file);
        EXPECT_EQ(qvtest::Occurrences(saving.Text(), "[spawn point]"), c.said ? 1u : 0u) << saving.Text();
        if (c.said) {
            EXPECT_EQ(qvtest::Occurrences(saving.Text(), file + ": [spawn point]: " + c.said), 1u) << saving.Text();
        }
        qvtest::StderrCapture loading;
        ASSERT_TRUE(editor->LoadLevel(name.c_str()));
        EXPECT_EQ(qvtest::Occurrences(loading.Text(), "LevelData.ld"), 0u) << loading.Text();
        // The numbers loaded are the numbers the file holds.
        std::istringstream written(c.file);
        int version = 0;
        float numbers[6] = {};
        written >> version;
        for (float& number : numbers) written >> number;
        const SD::Vec3 at = editor->GetPlayerSpawnPos();
        const SD::Vec3 turned = editor->GetPlayerSpawnAngles();
        const float loaded[6] = {at.x, at.y, at.z, turned.x, turned.y, turned.z};
        for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded[i], numbers[i]) << i;
    }
}

// The numbers of an object's entry as the saved file holds them: every Float under its
// components, in file order, as written.
std::vector<std::string> WrittenNumbers(const SD::SuperialValue* node) {
    std::vector<std::string> numbers;
    for (const SD::SuperialValue* child = node->IsContainer() ? node->FirstChild() : nullptr; child;
         child = child->Next()) {
        if (child->Tag() == "Float") numbers.push_back(child->WrittenText());
        for (const std::string& inner : WrittenNumbers(child)) numbers.push_back(inner);
    }
    return numbers;
}

std::string Joined(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// What a save writes of a placed object, a load reads back as written: each number to the six
// decimals the file holds, an angle beyond a whole turn written as the same angle within one, and
// a number the loader would hold or refuse (beyond the world, a scale or a colour's range, not a
// number, infinite) held by the save first, told in the loader's words. Loading the saved file
// tells nothing, and the loaded object holds the numbers the file holds.
TEST_F(LevelFilesTest, ASavedObjectLoadsBackAsWritten) {
    factory.RegisterComponentCreator("PlayerLogic", SD::CID_Player, new SD::ComponentCreator<QV::PlayerLogic>);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        SD::Vec3 position, scale;
        SD::Vec4 colour;
        SD::Vec3 resetAngles;
        // The rock's transform (position, scale, orientation) and colour, and the other rock's
        // vehicle's reset angles, as the save writes them.
        const char* file;
        std::vector<std::string> said;  // after "<file>: an object (blueprint [ObjectTemplates/Rock]): "
    };
    const char* const kTurn = "1.000000 0.000000 0.000000 0.000000 1.000000 0.000000 0.000000 0.000000 1.000000";
    const Case cases[] = {
        {{1.0e6f, -1.0e6f, -0.0f},
         {1.0e5f, -1.0e5f, 1.0e-7f},
         {255.0f, 0.0f, 254.9999f, 1.0f},
         {360.0f, -360.0f, 720.5f},
         "1000000.000000 -1000000.000000 -0.000000 100000.000000 -100000.000000 0.000000 {turn} "
         "255.000000 0.000000 254.999893 1.000000 360.000000 -360.000000 0.500000",
         {}},
        {{1000000.0625f, 0.5f, -1000000.0625f},
         {100000.0078125f, 1.0f, 1.0f},
         {255.00002f, -0.0001f, 3.0f, 1.0f},
         {-123457.0f, 1e-5f, 400.0f},
         "1000000.000000 0.500000 -1000000.000000 100000.000000 1.000000 1.000000 {turn} "
         "255.000000 0.000000 3.000000 1.000000 -337.000000 0.000010 40.000000",
         {"\"Transform.position[0]\" 1000000.062500 is above 1000000; 1000000 is used",
          "\"Transform.position[2]\" -1000000.062500 is below -1000000; -1000000 is used",
          "\"Transform.scale[0]\" 100000.007812 is above 100000; 100000 is used",
          "\"Geometry.color[0]\" 255.000015 is above 255; 255 is used",
          "\"Geometry.color[1]\" -0.000100 is below 0; 0 is used"}},
        {{1.0e-7f, 1.0e20f, nan},
         {inf, -1.0e-7f, 2.0f},
         {-inf, 1.0f, 1.0f, 1.0f},
         {nan, 0.0f, 0.0f},
         "0.000000 1000000.000000 0.000000 0.000000 -0.000000 2.000000 {turn} "
         "0.000000 1.000000 1.000000 1.000000 0.000000 0.000000 0.000000",
         {"\"Transform.position[1]\" 100000002004087734272.000000 is above 1000000; 1000000 is used",
          "\"Transform.position[2]\" nan is not a number; 0 is used",
          "\"Transform.scale[0]\" inf is infinite; 0 is used", "\"Geometry.color[0]\" -inf is infinite; 0 is used",
          "\"PlayerLogic.Reset Angles[0]\" nan is not a number; 0 is used"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Placed" + std::to_string(n++);
        std::string expected = c.file;
        expected.replace(expected.find("{turn}"), 6, kTurn);
        SCOPED_TRACE(expected);
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        SD::GameObject* rock = MainObjectAt(4.0f);
        SD::GameObject* other = MainObjectAt(-3.0f);
        ASSERT_TRUE(rock && other);
        // Each rock edited through its bar, then given numbers beyond what the bar would take.
        ASSERT_TRUE(TypeIntoItsBar(rock, "PosY", "0"));
        rock->GetTransform().SetPos(c.position);
        rock->GetTransform().SetScale(c.scale);
        auto* geometry = static_cast<Aperture::Geometry*>(rock->GetComponent(SD::CID_Geometry));
        ASSERT_NE(geometry, nullptr);
        geometry->SetColor(c.colour);
        // The vehicle's logic places its object at its reset point: it goes on the other rock.
        ASSERT_TRUE(TypeIntoItsBar(other, "PosY", "0"));
        auto* vehicle = static_cast<QV::PlayerLogic*>(other->AddComponent(SD::CID_Player));
        ASSERT_NE(vehicle, nullptr);
        vehicle->SetReset(SD::Vec3(), c.resetAngles);
        const std::string file = "Assets/Levels/" + name + "/objects.xml";
        std::string saving;
        {
            qvtest::StderrCapture capture;
            ASSERT_TRUE(editor->SaveLevel(name.c_str()));
            saving = capture.Text();
        }
        auto saved = SD::SuperialDataMap::createFromFile(tree.Path(file).c_str());
        ASSERT_TRUE(saved);
        const SD::SuperialValue* main = SD::SuperialValue::FindChildByName(saved->Top(), "Main");
        const SD::SuperialValue* objects = main ? SD::SuperialValue::FindChildByTag(main, "GameObjects") : nullptr;
        ASSERT_TRUE(objects && objects->FirstChild() && objects->FirstChild()->Next());
        // The rocks' entries come in the order of the file they were loaded from: the rock's
        // transform and colour, then the other's after its own 19 numbers and the vehicle's reset
        // position.
        std::vector<std::string> numbers = WrittenNumbers(objects->FirstChild());
        const std::vector<std::string> others = WrittenNumbers(objects->FirstChild()->Next());
        ASSERT_GE(numbers.size(), 19u);
        ASSERT_GE(others.size(), 25u);
        numbers.resize(19);
        numbers.insert(numbers.end(), others.begin() + 22, others.begin() + 25);
        EXPECT_EQ(Joined(numbers), expected);
        const std::string place = "../" + file + ": an object (blueprint [ObjectTemplates/Rock]): ";
        EXPECT_EQ(qvtest::Occurrences(saving, "objects.xml"), c.said.size()) << saving;
        for (const std::string& said : c.said) EXPECT_EQ(qvtest::Occurrences(saving, place + said), 1u) << saving;

        std::string loading;
        {
            qvtest::StderrCapture capture;
            ASSERT_TRUE(editor->LoadLevel(name.c_str()));
            loading = capture.Text();
        }
        EXPECT_EQ(qvtest::Occurrences(loading, "objects.xml"), 0u) << loading;
        const QV::LevelObjectRecords& records = qvtest::LevelEditorProbe::MainRecords(*editor);
        ASSERT_GE(records.size(), 2u);
        SD::GameObject* loaded = records[0].handle.get();
        SD::GameObject* loadedOther = records[1].handle.get();
        ASSERT_TRUE(loaded && loadedOther);
        const SD::Transform& at = loaded->GetTransform();
        auto* colour = static_cast<Aperture::Geometry*>(loaded->GetComponent(SD::CID_Geometry));
        auto* reset = static_cast<QV::PlayerLogic*>(loadedOther->GetComponent(SD::CID_Player));
        ASSERT_TRUE(colour && reset);
        const float read[] = {at.GetLocalPos().x,       at.GetLocalPos().y,        at.GetLocalPos().z,
                              at.GetScale().x,          at.GetScale().y,           at.GetScale().z,
                              colour->GetColor().x,     colour->GetColor().y,      colour->GetColor().z,
                              colour->GetColor().w,     reset->GetResetAngles().x, reset->GetResetAngles().y,
                              reset->GetResetAngles().z};
        const int inFile[] = {0, 1, 2, 3, 4, 5, 15, 16, 17, 18, 19, 20, 21};
        for (int i = 0; i < 13; ++i) {
            const float held = std::stof(numbers[static_cast<size_t>(inFile[i])]);
            EXPECT_EQ(read[i], held) << numbers[static_cast<size_t>(inFile[i])];
            EXPECT_EQ(std::signbit(read[i]), std::signbit(held)) << numbers[static_cast<size_t>(inFile[i])];
        }
    }
}

// A level data file is read once and no further than a spawn point can need: a file padded far
// beyond it is refused on a line saying so, and a NUL byte ends the text with a line saying
// what was not read.
TEST_F(LevelFilesTest, LevelDataIsReadWithinItsBoundsAndSaysWhatItLeaves) {
    struct Case {
        std::string data;
        bool loads;
        const char* said;
    };
    const Case cases[] = {
        {"2\n1 2 3\n4 5 6\n" + std::string(100 * 1024, ' '), false, "is longer than 65536 bytes"},
        {Bytes("2\n1 2 3\n4 5 6\n\0garbage"), true, "holds a NUL byte at offset 14"},
        {Bytes("2\n1 2\0 3\n4 5 6\n"), false, "holds a NUL byte at offset 5"},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Bounded" + std::to_string(n++);
        SCOPED_TRACE(name);
        tree.Write("Assets/Levels/" + name + "/LevelData.ld", c.data);
        tree.Write("Assets/Levels/" + name + "/objects.xml", "<LevelLayers/>");
        qvtest::StderrCapture capture;
        EXPECT_EQ(editor->LoadLevel(name.c_str()), c.loads);
        EXPECT_EQ(qvtest::Occurrences(capture.Text(), "Assets/Levels/" + name + "/LevelData.ld] " + c.said), 1u)
            << capture.Text();
    }
}

// A level's objects are made from the one reading of its objects.xml that checked it: what that
// reading tells (here, text after a NUL byte left unread) is told once a load.
TEST_F(LevelFilesTest, ALevelsObjectsFileIsReadOncePerLoad) {
    tree.Write("Assets/Levels/Once/LevelData.ld", "2\n0 0 0\n0 0 0\n");
    tree.Write("Assets/Levels/Once/objects.xml", std::string(gametest::kMeadowObjectsXml) + Bytes("\0<more/>"));
    for (int load = 0; load < 2; ++load) {
        qvtest::StderrCapture capture;
        ASSERT_TRUE(editor->LoadLevel("Once"));
        EXPECT_EQ(qvtest::Occurrences(capture.Text(), "Once/objects.xml] holds a NUL byte"), 1u) << capture.Text();
        EXPECT_EQ(qvtest::LevelEditorProbe::MainRecords(*editor).size(), 2u);
    }
}

// The template's layers go into every save as they are: a layer version the level loader would
// tell is told as each level loads, naming the template, the layer, the value and the one used.
TEST_F(LevelFilesTest, ATemplateLayerOfAnotherVersionIsToldAsALevelLoads) {
    struct Case {
        const char* version;
        const char* said;  // after "template.xml: level layer [Sky]: "; null: nothing is told
    };
    const Case cases[] = {
        {"0", nullptr},
        {"99999999999", "\"version\" 99999999999 is above 0; 0 is used"},
        {"-1", "\"version\" -1 is below 0; 0 is used"},
        {"new", "\"version\" new is not a number; 0 is used"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        tree.Write("Assets/Levels/template.xml", std::string("<LevelLayers><LevelLayer name=\"Sky\" version=\"") +
                                                     c.version + "\"><GameObjects/></LevelLayer></LevelLayers>");
        qvtest::StderrCapture capture;
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        const std::string text = capture.Text();
        EXPECT_EQ(qvtest::Occurrences(text, "template.xml"), c.said ? 1u : 0u) << text;
        if (!c.said) continue;
        const std::string line = "../Assets/Levels/template.xml: level layer [Sky]: " + std::string(c.said);
        EXPECT_EQ(qvtest::Occurrences(text, line), 1u) << text;
    }
}

// A template that cannot be read is told with why, so that a person knows what to mend; the level
// still loads.
TEST_F(LevelFilesTest, ATemplateThatCannotBeReadIsToldWithWhy) {
    const std::string path = tree.Path("Assets/Levels/template.xml");
    const struct {
        const char* what;
        std::function<void()> damage;
        const char* said;
    } cases[] = {
        {"missing", [&] { fs::remove(path); }, "is missing"},
        {"a folder", [&] { fs::create_directory(path); }, "is a folder, not a file"},
        {"no level file", [&] { tree.Write("Assets/Levels/template.xml", "<Blueprints/>"); }, "is not a level file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(path);
        c.damage();
        qvtest::StderrCapture capture;
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        const std::string line =
            "The template [../Assets/Levels/template.xml] " + std::string(c.said) +
            ": levels cannot be saved, and the layers of level [Meadow] load as groups of their own.";
        EXPECT_EQ(qvtest::Occurrences(capture.Text(), line), 1u) << capture.Text();
    }
}

class AutoSaveTest : public LevelFilesTest {
protected:
    explicit AutoSaveTest(const std::string& config = kConfig) : LevelFilesTest(config) {}
    std::vector<std::string> Saves(const std::string& level) {
        std::vector<std::string> found;
        const std::string folder = tree.Path("Assets/Levels/" + level);
        if (!fs::is_directory(folder)) return found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_directory() && entry.path().filename().string().rfind("save_", 0) == 0)
                found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(AutoSaveTest, AutosavesGoIntoTimeStampedFoldersOfTheLevel) {
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    editor->AutoSave(299.0f);
    EXPECT_TRUE(Saves("Meadow").empty());
    editor->AutoSave(1.0f);
    EXPECT_TRUE(Saves("Meadow").empty()) << "a countdown of exactly 0 is not below 0";
    editor->AutoSave(0.5f);
    const std::vector<std::string> saves = Saves("Meadow");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].size(), std::string("save_12-09-26_23-11-00").size());
    EXPECT_TRUE(tree.Exists("Assets/Levels/Meadow/" + saves[0] + "/objects.xml"));
    EXPECT_EQ(qvtest::LevelEditorProbe::AutoSaveCountdown(*editor), 300.0f);
}

// A copy's folder, made for it, is flushed into the level's folder before the copy's files are
// written: a power cut after the copy is told kept does not take the folder, and the copy with it.
TEST_F(AutoSaveTest, ACopysNewFolderIsFlushedIntoTheLevelsFolder) {
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    qvtest::FolderFlushes flushes;
    ASSERT_TRUE(flushes.Installed());
    editor->AutoSave(301.0f);
    const std::vector<std::string> saves = Saves("Meadow");
    ASSERT_EQ(saves.size(), 1u);
    const std::vector<std::string> flushed = flushes.Flushed();
    const auto level = std::find(flushed.begin(), flushed.end(), "../Assets/Levels/Meadow");
    const auto copy = std::find(flushed.begin(), flushed.end(), "../Assets/Levels/Meadow/" + saves[0]);
    EXPECT_NE(level, flushed.end());
    EXPECT_NE(copy, flushed.end());
    EXPECT_LT(level, copy);
}

class DisabledAutoSaveTest : public AutoSaveTest {
protected:
    DisabledAutoSaveTest()
        : AutoSaveTest(
              "[LevelEditor]\nLevelManifest=../Assets/Objects/LevelTemplates.man\n"
              "AutoSaveDuration=0\n") {}
};

TEST_F(DisabledAutoSaveTest, ADurationOf0SwitchesAutosavingOff) {
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    EXPECT_EQ(qvtest::LevelEditorProbe::AutoSaveDuration(*editor), 0.0f);
    for (int i = 0; i < 5; ++i) editor->AutoSave(100.0f);
    EXPECT_TRUE(Saves("Meadow").empty());
}

// A duration is 0 (none) or a second to a day: one below 0, between 0 and 1 (folders are named by
// the second), beyond a day or no number is told on one line naming the file, section and key,
// and the default of 300 s is kept.
TEST_F(AutoSaveTest, ADurationOutsideItsRangeIsToldAndTheDefaultKept) {
    const struct {
        const char* text;
        float used;
        bool told;
    } cases[] = {{"-5", 300.0f, true}, {"0.5", 300.0f, true}, {"1e30", 300.0f, true},    {"nan", 300.0f, true},
                 {"0", 0.0f, false},   {"1", 1.0f, false},    {"86400", 86400.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        tree.Write("Assets/Config/config.ini", std::string("[LevelEditor]\nAutoSaveDuration=") + c.text + "\n");
        qvtest::CapturedLog log;
        SD::ConfigFile settings("../Assets/Config/config.ini");
        editor->ReadConfig(settings);
        EXPECT_EQ(qvtest::LevelEditorProbe::AutoSaveDuration(*editor), c.used);
        const std::string told = "config.ini: [LevelEditor]: \"AutoSaveDuration\" " + std::string(c.text) + " is ";
        EXPECT_EQ(qvtest::Occurrences(log.Text(), told), c.told ? 1u : 0u) << log.Text();
    }
}

}  // namespace
