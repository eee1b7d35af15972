// The levels kept with the game are in the form the level editor saves: the resave tool, run on a
// copy of the sample data, loads each level through the editor and saves it again with the
// editor's own save, every object of every level made on the way, and every file comes out byte
// for byte as the repository holds it. A level edited by hand (or laid out by a tool) fails here
// until tools/resave-levels.sh is run.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "support/CommandOutput.h"
#include "support/TempTree.h"
#include "tests/app/GameDriving.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(LevelSaveForm, EveryLevelInTheRepositoryIsInTheFormTheEditorSaves) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    const auto [exitCode, output] = qvtest::RunCommand(QV_LEVEL_RESAVE_EXE);
    ASSERT_EQ(exitCode, 0) << output;
    // Every object of every level is made, from loaded art: the tool loads them as the game does.
    for (const char* complaint : {"Failed to create", "is not loaded", "No loaded blueprint"})
        EXPECT_EQ(output.find(complaint), std::string::npos) << output;

    const std::string levels = qvtest::SourceDir() + "/Assets/Levels/";
    int checked = 0;
    for (const auto& level : fs::directory_iterator(levels)) {
        if (!level.is_directory()) continue;
        const std::string name = level.path().filename().string();
        SCOPED_TRACE(name);
        EXPECT_NE(output.find("saved " + name + "\n"), std::string::npos) << output;
        for (const char* file : {"objects.xml", "LevelData.ld"}) {
            const std::string relative = "Assets/Levels/" + name + "/" + file;
            EXPECT_TRUE(tree.Read(relative) == ReadFile(level.path() / file))
                << relative << " is not in the form the editor saves: run tools/resave-levels.sh";
        }
        ++checked;
    }
    EXPECT_GE(checked, 1);
}

// A level file holding what the editor's save would not write back is refused before any level
// is saved, on one line naming the file, each line of it and what would be lost there: a comment,
// a processing instruction, a CDATA section or text among the objects (none of which the data
// reader keeps), a layer given twice (the editor merges its objects into the first one's), an
// attribute of the document element or an element after it (the save writes the template's),
// the declaration's encoding, two spaces inside a String (read as one), or a line after the spawn
// point's numbers. Every level stays as it was.
TEST(LevelSaveForm, ALevelTheSaveWouldWriteLessOfIsRefusedBeforeAnyIsSaved) {
    const std::string level = "Assets/Levels/MainMenu/";
    const std::string sky =
        "  <LevelLayer name=\"Sky\" version=\"0\" >\n    <GameObjects >\n    </GameObjects>\n"
        "  </LevelLayer>\n";
    const struct {
        const char* label;
        std::string inserted;
        // The first line that begins so (the file's first layer is its line 3); when empty, what
        // `replaced` names is replaced, or else the text goes at the end.
        std::string before;
        std::string says;
        std::string replaced = "";
        std::string file = "objects.xml";
    } cases[] = {
        {"a comment", "  <!-- the menu's lantern -->\n", "  <LevelLayer ",
         "line 3: a comment, which the editor's save does not keep; no level is saved"},
        {"a layer given twice", sky, "  <LevelLayer ",
         "line 7: the layer \"Sky\" again (first on line 3), which the editor's save would merge into one; no level "
         "is saved"},
        {"a processing instruction", "<?layout menu-first?>\n", "<LevelLayers ",
         "line 2: a processing instruction, which the editor's save does not keep; no level is saved"},
        {"a CDATA section and text among the objects", "      <![CDATA[the lantern]]>\n      the lantern\n",
         "    </GameObjects>",
         "line 5: a CDATA section, which the editor's save does not keep; line 6: the text \"the lantern\", which the "
         "editor's save does not keep; no level is saved"},
        {"an attribute of the document element", "<LevelLayers author=\"designer\" >", "",
         "line 2: the attribute author=\"designer\" of <LevelLayers>, which the editor's save does not keep; no level "
         "is saved",
         "<LevelLayers >"},
        {"an element after the document element", "<Notes />\n", "",
         "line 33: the element <Notes> after <LevelLayers>, which the editor's save does not keep; no level is saved"},
        {"the declaration's encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\" ?>", "",
         "line 1: the declaration's encoding \"ISO-8859-1\", which the editor's save does not keep; no level is saved",
         "<?xml version=\"1.0\" ?>"},
        {"two spaces inside a String", "            <String name=\"Note\">two  spaces</String>\n",
         "            <Vector3 name=\"position\"",
         "line 16: the white space inside the text \"two  spaces\", which the editor's save does not keep; no level is "
         "saved"},
        {"a line after the spawn point's numbers", "by the bridge\n", "",
         "line 4: the text \"by the bridge\", which the editor's save does not keep; no level is saved", "",
         "LevelData.ld"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        const std::string edited = level + c.file;
        std::string text = tree.Read(edited);
        if (!c.before.empty())
            text.insert(text.find("\n" + c.before) + 1, c.inserted);
        else if (!c.replaced.empty())
            text.replace(text.find(c.replaced), c.replaced.size(), c.inserted);
        else
            text += c.inserted;
        tree.Write(edited, text);
        std::map<std::string, std::string> before;
        for (const auto& file : fs::recursive_directory_iterator(tree.Path("Assets/Levels")))
            if (file.is_regular_file()) before[file.path().string()] = ReadFile(file.path());
        const auto [exitCode, output] = qvtest::RunCommand(QV_LEVEL_RESAVE_EXE);
        EXPECT_EQ(exitCode, 1) << output;
        EXPECT_EQ(output, "level_resave: ../" + edited + " " + c.says + "\n");
        std::map<std::string, std::string> after;
        for (const auto& file : fs::recursive_directory_iterator(tree.Path("Assets/Levels")))
            if (file.is_regular_file()) after[file.path().string()] = ReadFile(file.path());
        EXPECT_TRUE(after == before) << "a level file was written";
    }
}

// A quit signal reaches the resave tool as it reaches the game. While the game's data loads (here
// a height map the graphics read as they start is a pipe the tool waits on) it ends the tool at
// once, before any level is saved. Once the levels are being saved (here a physics mesh that the
// world level loads first is a pipe the tool reads as it loads that level), the level under way is
// saved, no other is begun, and the tool names those left unsaved; the exit status is the signal's
// either way.
TEST(LevelSaveForm, AQuitSignalStopsTheResaveAsItStopsTheGame) {
    const struct {
        const char* label;
        std::string pipe;    // the file the tool waits on when the signal comes
        std::string levels;  // the tool's arguments
        std::string saved;
        std::string said;  // what the tool says of the levels left
    } cases[] = {
        {"while the data loads", "Assets/Textures/HeightMaps/Rock.bmp", "", "", ""},
        {"while the levels are saved", "Assets/PhysicsMeshData/seasonal_island2.bin",
         "Graphics_Test World_v6 Logic_Test MainMenu", "saved Graphics_Test\nsaved World_v6\n",
         "level_resave: stopped by SIGTERM; not saved: Logic_Test MainMenu\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        std::map<std::string, std::string> before;
        for (const auto& file : fs::recursive_directory_iterator(tree.Path("Assets/Levels")))
            if (file.is_regular_file()) before[file.path().string()] = ReadFile(file.path());
        // The file's contents are kept aside and a pipe put in its place, held open here; once the
        // tool holds the pipe, it is sent the signal, the file is put back in the pipe's place and
        // its contents are sent through the pipe.
        tree.Write("stop.sh", "pipe=$(realpath '../" + c.pipe +
                                  "')\nmv \"$pipe\" ../held\nmkfifo \"$pipe\"\n"
                                  "exec 3<>\"$pipe\"\n'" +
                                  QV_LEVEL_RESAVE_EXE + "' " + c.levels +
                                  " 3>&- >../said 2>&1 &\ntool=$!\n"
                                  "for i in $(seq 6000); do\n"
                                  "  ls -l /proc/$tool/fd 2>/dev/null | grep -qF \" -> $pipe\" && break\n"
                                  "  kill -0 $tool 2>/dev/null || break\n  sleep 0.01\ndone\n"
                                  "kill -TERM $tool\nmv ../held \"$pipe\"\ncat \"$pipe\" >&3\nexec 3>&-\nwait $tool\n"
                                  "echo \"status $?\" >>../said\n");
        const auto [exitCode, output] = qvtest::RunCommand("bash ../stop.sh");
        ASSERT_EQ(exitCode, 0) << output;
        const std::string said = tree.Read("said");
        const std::string status = "status " + std::to_string(128 + SIGTERM) + "\n";
        EXPECT_EQ(said.substr(said.size() - std::min(said.size(), status.size())), status) << said;
        EXPECT_EQ(said.find("level_resave: stopped by ") == std::string::npos, c.said.empty()) << said;
        if (!c.said.empty()) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
        std::string saved;
        std::istringstream lines(said);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("saved ", 0) == 0) saved += line + "\n";
        EXPECT_EQ(saved, c.saved) << said;
        std::map<std::string, std::string> after;
        for (const auto& file : fs::recursive_directory_iterator(tree.Path("Assets/Levels")))
            if (file.is_regular_file()) after[file.path().string()] = ReadFile(file.path());
        EXPECT_TRUE(after == before) << "a level was not saved whole";
    }
}

// A third quit signal (or the time after a second up) ends the resave tool where it stands: its
// last line, under its own name, names the levels it had not saved again as lost and it exits 1;
// those levels' files are as they were and nothing is left beside them. The tool is held as it
// loads the world level, which reads a physics mesh that is here a pipe nobody writes.
TEST(LevelSaveForm, AThirdQuitSignalEndsTheResaveNamingTheLevelsNotSavedAgain) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    std::map<std::string, std::string> before;
    for (const auto& file : fs::recursive_directory_iterator(tree.Path("Assets/Levels")))
        if (file.is_regular_file()) before[file.path().string()] = ReadFile(file.path());
    tree.Write("stop.sh",
               "pipe=$(realpath ../Assets/PhysicsMeshData/seasonal_island2.bin)\n"
               "rm \"$pipe\"\nmkfifo \"$pipe\"\nexec 3<>\"$pipe\"\n'" +
                   std::string(QV_LEVEL_RESAVE_EXE) +
                   "' Graphics_Test World_v6 Logic_Test MainMenu 3>&- >../said 2>&1 &\ntool=$!\n"
                   "for i in $(seq 6000); do\n"
                   "  ls -l /proc/$tool/fd 2>/dev/null | grep -qF \" -> $pipe\" && break\n"
                   "  kill -0 $tool 2>/dev/null || break\n  sleep 0.01\ndone\n"
                   "taken() {\n  for i in $(seq 6000); do\n"
                   "    grep -q '^ShdPnd:[[:space:]]*0*$' /proc/$tool/status 2>/dev/null && return\n"
                   "    sleep 0.01\n  done\n}\n"
                   "kill -TERM $tool\ntaken\nkill -INT $tool\ntaken\nkill -TERM $tool\nwait $tool\n"
                   "echo \"status $?\" >>../said\nexec 3>&-\n");
    const auto [exitCode, output] = qvtest::RunCommand("bash ../stop.sh");
    ASSERT_EQ(exitCode, 0) << output;
    const std::string said = tree.Read("said");
    EXPECT_NE(said.find("saved Graphics_Test\n"), std::string::npos) << said;
    EXPECT_NE(said.find("level_resave: a second quit signal (SIGINT): "), std::string::npos) << said;
    EXPECT_NE(said.find("level_resave: failed: stopped by SIGTERM, ended at once by a third quit signal, error: lost: "
                        "the new saves of levels World_v6, Logic_Test, MainMenu (their files are as they were)\n"
                        "status 1\n"),
              std::string::npos)
        << said;
    std::map<std::string, std::string> after;
    for (const auto& file : fs::recursive_directory_iterator(tree.Path("Assets/Levels")))
        if (file.is_regular_file()) after[file.path().string()] = ReadFile(file.path());
    EXPECT_TRUE(after == before) << "a level file was changed, or one left beside";
}

// What a stopped save of a level left is made whole by the resave tool's load, and its save then
// writes the level: a save stopped between its two renames in a folder copied since (every file
// numbered anew, so its note matches none) is taken as the new pair from what the files hold, the
// old pair kept beside it; the earlier game's note, left empty while it wrote the new files, is
// taken as a save that replaced nothing, and what it left goes.
TEST(LevelSaveForm, WhatAStoppedSaveLeftIsMadeWholeAndTheLevelSaved) {
    const std::string level = "Assets/Levels/World_v6/";
    const struct {
        const char* label;
        bool copied;  // stopped between the renames, the folder copied; else the earlier game's empty note
    } cases[] = {{"a folder copied", true}, {"the earlier game's empty note", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        qvtest::CopySampleTree(tree);
        // The repository's pair, in the form the editor saves, is the new one; the old one has the
        // spawn point and the floor elsewhere.
        const std::string data = tree.Read(level + "LevelData.ld"), objects = tree.Read(level + "objects.xml");
        std::string oldData = data, oldObjects = objects;
        ASSERT_NE(oldData.find("0 3 -10"), std::string::npos) << oldData;
        ASSERT_NE(oldObjects.find("\"-1.000000\""), std::string::npos);
        oldData.replace(oldData.find("0 3 -10"), 7, "0 4 -10");
        oldObjects.replace(oldObjects.find("\"-1.000000\""), 11, "\"-2.000000\"");
        std::map<std::string, std::string> left;
        if (c.copied) {
            tree.Write(level + "objects.xml", oldObjects);
            tree.Write(level + "LevelData.ld.7-0.old", oldData);
            tree.Write(level + "objects.xml.7-0.new", objects);
            tree.Write(level + "LevelData.ld.7-0.together", "writing\nreplacing\n11 12\n13 14\n");
            left = {{"LevelData.ld.7-0.old", oldData}, {"objects.xml.7-0.old", oldObjects}};
        } else {
            for (const char* file : {"LevelData.ld", "objects.xml"}) {
                tree.Write(level + file + ".7-0.new", "half written");
                tree.Write(level + file + ".7-0.old", tree.Read(level + file));
            }
            tree.Write(level + "LevelData.ld.7-0.together", "");
        }
        const auto [exitCode, output] = qvtest::RunCommand(std::string(QV_LEVEL_RESAVE_EXE) + " World_v6");
        ASSERT_EQ(exitCode, 0) << output;
        EXPECT_NE(output.find("saved World_v6\n"), std::string::npos) << output;
        EXPECT_EQ(tree.Read(level + "LevelData.ld"), data);
        EXPECT_EQ(tree.Read(level + "objects.xml"), objects);
        std::map<std::string, std::string> beside;
        for (const auto& file : fs::directory_iterator(tree.Path(level)))
            if (file.path().filename() != "LevelData.ld" && file.path().filename() != "objects.xml")
                beside[file.path().filename().string()] = ReadFile(file.path());
        EXPECT_EQ(beside, left);
    }
}

}  // namespace
