// A level save stopped part way (the process killed, as by a crash or a power cut) is found by the
// next load or save of the level, which puts one whole pair of its files in place, the new one or
// the old one, says so, and leaves nothing of the stopped save beside them; where its note's
// numbers do not match the files, what they hold decides the pair and every file the save left
// that is no copy of it is kept; where its note cannot be trusted at all, every file it left is
// kept and the level is not saved over. The stops are made where they hurt: the renames and links
// of the files a save makes beside the level's are scripted here, each passing, failing or ending
// the process that makes it; the disc's folder flushes fail through the folder flusher; a disc
// fills.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "core/TogetherNote.h"
#include "support/CapturedLog.h"
#include "support/FolderFlushes.h"
#include "support/SmallDisc.h"

namespace {

namespace fs = std::filesystem;

enum class Call { kPass, kFail, kStop };

// What the next calls on the files a save makes beside a level's do, in order; empty: they pass.
std::vector<Call> g_renames;
std::vector<Call> g_links;

bool Beside(const char* path) {
    const std::string name = path ? path : "";
    const auto endsWith = [&name](const char* end) {
        return name.size() >= std::strlen(end) &&
               name.compare(name.size() - std::strlen(end), std::string::npos, end) == 0;
    };
    return endsWith(".new") || endsWith(".old");
}

// -1 with errno set when the scripted call fails; the process ends where it stops.
int Scripted(std::vector<Call>& script) {
    if (script.empty()) return 0;
    const Call call = script.front();
    script.erase(script.begin());
    if (call == Call::kStop) raise(SIGKILL);
    if (call == Call::kPass) return 0;
    errno = EIO;
    return -1;
}

}  // namespace

// Every rename and link of this test program comes here first; only those of a save's files beside
// a level's are scripted.
extern "C" int rename(const char* from, const char* to) {
    static const auto next = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "rename"));
    if (Beside(from) && Scripted(g_renames) != 0) return -1;
    return next(from, to);
}

extern "C" int link(const char* from, const char* to) {
    static const auto next = reinterpret_cast<int (*)(const char*, const char*)>(dlsym(RTLD_NEXT, "link"));
    if (Beside(to) && Scripted(g_links) != 0) return -1;
    return next(from, to);
}

namespace {

using gametest::EditorFixture;

constexpr const char* kFolder = "Assets/Levels/Meadow/";
// The spawn point as a save would not write it: a file the save replaced shows.
constexpr const char* kDataBefore = "2\n0.0 1.50 -10.0\n0 90 0\n";

class StoppedLevelSaveTest : public EditorFixture {
protected:
    StoppedLevelSaveTest() {
        tree.Write(std::string(kFolder) + "LevelData.ld", kDataBefore);
        EXPECT_TRUE(editor->LoadLevel("Meadow"));
        // The first rock moved: the edit the save writes.
        SD::GameObject* rock = RockAt(4.0f);
        EXPECT_NE(rock, nullptr);
        if (!rock) return;
        EXPECT_TRUE(TypeIntoItsBar(rock, "PosX", "99"));
    }
    ~StoppedLevelSaveTest() override {
        g_renames.clear();
        g_links.clear();
    }
    SD::GameObject* RockAt(float x) {
        for (const QV::LevelObjectRecord& record : qvtest::LevelEditorProbe::MainRecords(*editor))
            if (SD::GameObject* object = record.handle.get(); object && object->GetTransform().GetPosX() == x)
                return object;
        return nullptr;
    }
    // The path in the level's folder of the one file whose name ends in `end`; empty when none.
    std::string Beside(const std::string& end) const {
        for (const std::string& name : LevelFolder())
            if (name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0)
                return tree.Path(kFolder + name);
        return "";
    }
    std::vector<std::string> LevelFolder() const {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(tree.Path(kFolder))) names.push_back(item.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    // The save, in a process of its own that the script may stop; true when it was stopped.
    bool SaveStopped() {
        const pid_t child = fork();
        if (child == 0) {
            editor->SaveLevel("Meadow");
            _exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }
};

TEST_F(StoppedLevelSaveTest, TheNextLoadOrSavePutsOneWholePairInPlaceAndSaysSo) {
    const std::string objectsBefore = gametest::kMeadowObjectsXml;
    const std::string pair = "../Assets/Levels/Meadow/LevelData.ld and ../Assets/Levels/Meadow/objects.xml";
    const struct Case {
        const char* label;
        std::vector<Call> renames, links;
        bool dataReplaced;  // LevelData.ld is the new one when the save stopped
        bool nextIsSave;    // the next save finds it; otherwise the next load
        bool newPair;       // the pair put in place is the new one
        std::string says;
    } cases[] = {
        {"stopped as it kept the old files aside",
         {},
         {Call::kPass, Call::kStop},
         false,
         false,
         false,
         "A write of " + pair + " was stopped before it replaced any of them: they are as they were"},
        {"stopped before it replaced the first file",
         {Call::kStop},
         {},
         false,
         false,
         true,
         "Files " + pair +
             " were left part way through a write that was stopped: every new one had been written "
             "whole, and they are all put in place."},
        {"stopped between the two files",
         {Call::kPass, Call::kStop},
         {},
         true,
         false,
         true,
         "Files " + pair +
             " were left part way through a write that was stopped: every new one had been written "
             "whole, and they are all put in place."},
        {"stopped between the two files, found by the next save",
         {Call::kPass, Call::kStop},
         {},
         true,
         true,
         true,
         "Files " + pair +
             " were left part way through a write that was stopped: every new one had been written "
             "whole, and they are all put in place."},
        {"stopped as it put the first file back, the second not replaced",
         {Call::kPass, Call::kFail, Call::kStop},
         {},
         true,
         false,
         false,
         "Files " + pair +
             " were left part way through a write that was stopped: it was putting the old ones back "
             "after a failure, and they are all put back."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_NE(RockAt(99.0f), nullptr);
        tree.Write(std::string(kFolder) + "LevelData.ld", kDataBefore);
        tree.Write(std::string(kFolder) + "objects.xml", objectsBefore);
        g_renames = c.renames;
        g_links = c.links;
        ASSERT_TRUE(SaveStopped());
        g_renames.clear();
        g_links.clear();
        EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld") != kDataBefore, c.dataReplaced);
        EXPECT_EQ(tree.Read(std::string(kFolder) + "objects.xml"), objectsBefore);
        EXPECT_GT(LevelFolder().size(), 2u) << "the stopped save left nothing beside the level";

        qvtest::CapturedLog log;
        const bool done = c.nextIsSave ? editor->SaveLevel("Meadow") : editor->LoadLevel("Meadow");
        EXPECT_TRUE(done);
        EXPECT_NE(log.Text().find(c.says), std::string::npos) << log.Text();
        EXPECT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
        if (c.newPair || c.nextIsSave) {
            EXPECT_NE(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
            EXPECT_NE(tree.Read(std::string(kFolder) + "objects.xml"), objectsBefore);
        } else {
            EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
            EXPECT_EQ(tree.Read(std::string(kFolder) + "objects.xml"), objectsBefore);
        }
        EXPECT_NE(RockAt(c.newPair ? 99.0f : 4.0f), nullptr);
        // The edit again, for the next case.
        if (SD::GameObject* rock = RockAt(4.0f)) {
            EXPECT_TRUE(TypeIntoItsBar(rock, "PosX", "99"));
        }
    }
}

// A save that can replace one file but not the other, and then cannot put the first back, says
// what is where, not that the files were left as they were; the next load puts the old pair back.
TEST_F(StoppedLevelSaveTest, ASaveThatCannotPutAFileBackSaysWhereItsOldContentsAre) {
    g_renames = {Call::kPass, Call::kFail, Call::kFail};
    qvtest::CapturedLog log;
    EXPECT_FALSE(editor->SaveLevel("Meadow"));
    g_renames.clear();
    const std::string text = log.Text();
    EXPECT_EQ(text.find("left as they were"), std::string::npos) << text;
    EXPECT_NE(
        text.find("Level [Meadow] is not saved: ../Assets/Levels/Meadow/objects.xml cannot be replaced (" +
                  std::string(std::strerror(EIO)) + "); ../Assets/Levels/Meadow/LevelData.ld could not be put back (" +
                  std::strerror(EIO) + "): its old contents are in ../Assets/Levels/Meadow/LevelData.ld."),
        std::string::npos)
        << text;
    EXPECT_NE(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    EXPECT_NE(log.Text().find("they are all put back."), std::string::npos) << log.Text();
    EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
    EXPECT_EQ(tree.Read(std::string(kFolder) + "objects.xml"), gametest::kMeadowObjectsXml);
    EXPECT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
}

// A disc that fills as a copy of the level is saved: the save says so ("No space left on
// device"), the level's files stay as they were, and the copy's folder, made for the save, is not
// left behind empty.
TEST_F(StoppedLevelSaveTest, ACopySavedOnAFullDiscLeavesNoEmptyFolder) {
    const std::string folder = tree.Path("Assets/Levels/Meadow");
    const std::string objects = tree.Read(std::string(kFolder) + "objects.xml");
    const bool mounted = qvtest::OnSmallDisc(folder, 16 * 1024, [&] {
        tree.Write(std::string(kFolder) + "LevelData.ld", kDataBefore);
        tree.Write(std::string(kFolder) + "objects.xml", objects);
        qvtest::FillTheDiscWith(folder + "/filler");
        qvtest::CapturedLog log;
        EXPECT_FALSE(editor->SaveLevel("Meadow/save_01-02-03_04-05-06"));
        EXPECT_NE(log.Text().find(std::strerror(ENOSPC)), std::string::npos) << log.Text();
        EXPECT_EQ(log.Text().find(std::strerror(EIO)), std::string::npos) << log.Text();
        EXPECT_FALSE(fs::exists(folder + "/save_01-02-03_04-05-06"));
        EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
    });
    if (!mounted) GTEST_SKIP() << "no file system can be mounted here (it needs root)";
}

// A disc that fails the flush of the level's folder after one of the save's two renames: the save
// puts back the file it replaced, says it is not saved and why, and the pair stays the old one,
// with nothing beside it for the next load to find.
TEST_F(StoppedLevelSaveTest, AFolderNotFlushedAfterARenamePutsTheOldPairBack) {
    const std::string objectsBefore = gametest::kMeadowObjectsXml;
    for (const char* failedAfter : {"LevelData.ld", "objects.xml"}) {
        SCOPED_TRACE(failedAfter);
        tree.Write(std::string(kFolder) + "LevelData.ld", kDataBefore);
        tree.Write(std::string(kFolder) + "objects.xml", objectsBefore);
        const std::string before = tree.Read(std::string(kFolder) + failedAfter);
        qvtest::FolderFlushes flushes([&] { return tree.Read(std::string(kFolder) + failedAfter) != before; });
        ASSERT_TRUE(flushes.Installed());
        qvtest::CapturedLog log;
        EXPECT_FALSE(editor->SaveLevel("Meadow"));
        EXPECT_TRUE(flushes.Failed());
        EXPECT_NE(log.Text().find("Level [Meadow] is not saved, its files left as they were: ../Assets/Levels/Meadow/" +
                                  std::string(failedAfter) + " cannot be flushed to the disc once replaced (" +
                                  std::strerror(EIO) + ")."),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
        EXPECT_EQ(tree.Read(std::string(kFolder) + "objects.xml"), objectsBefore);
        EXPECT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
    }
}

// A disc failing the flush after the first rename, and then the note's word that the old files
// are being put back, leaves the old pair put back under a note that says the files were being
// replaced: the next load finds the old pair whole, says so, and removes what is left, where
// putting the new pair in place could not be done and would keep every later save away.
TEST_F(StoppedLevelSaveTest, AnOldPairPutBackWithoutItsWordInTheNoteIsTakenAsWhole) {
    g_renames = {Call::kPass, Call::kStop};
    ASSERT_TRUE(SaveStopped());
    g_renames.clear();
    const std::string token = SD::together::TokenOf(Beside(".together"));
    ASSERT_FALSE(Beside("LevelData.ld." + token + ".old").empty());
    fs::rename(Beside("LevelData.ld." + token + ".old"), tree.Path(std::string(kFolder) + "LevelData.ld"));
    qvtest::CapturedLog log;
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    EXPECT_NE(log.Text().find("it was putting the old ones back after a failure, and they are all put back."),
              std::string::npos)
        << log.Text();
    EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
    EXPECT_EQ(tree.Read(std::string(kFolder) + "objects.xml"), gametest::kMeadowObjectsXml);
    EXPECT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
}

// A note made by the game before its notes began with "writing" starts at "replacing": a pair
// stopped between its renames under such a note is still made whole by it.
TEST_F(StoppedLevelSaveTest, ANoteOfTheEarlierFormStillMakesItsPairWhole) {
    g_renames = {Call::kPass, Call::kStop};
    ASSERT_TRUE(SaveStopped());
    g_renames.clear();
    const std::string note = Beside(".together");
    ASSERT_FALSE(note.empty());
    const std::string text = tree.Read(kFolder + fs::path(note).filename().string());
    const std::string writing = "writing\n";
    ASSERT_EQ(text.rfind(writing, 0), 0u) << text;
    std::FILE* file = std::fopen(note.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    const std::string earlier = text.substr(writing.size());
    std::fwrite(earlier.data(), 1, earlier.size(), file);
    std::fclose(file);
    qvtest::CapturedLog log;
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    EXPECT_NE(log.Text().find("every new one had been written whole, and they are all put in place."),
              std::string::npos)
        << log.Text();
    EXPECT_NE(tree.Read(std::string(kFolder) + "LevelData.ld"), kDataBefore);
    EXPECT_NE(tree.Read(std::string(kFolder) + "objects.xml"), gametest::kMeadowObjectsXml);
    EXPECT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
}

// A save stopped between its two renames leaves LevelData.ld new and objects.xml old, the old
// LevelData.ld and the new objects.xml beside them, and its note. A note damaged since, or one the
// files belie, is not followed: the next load says why, keeps every file the save left (the only
// copies of the old LevelData.ld and of the new objects.xml), and the level is not saved over the
// mix until the note is gone. A file the note's name was linked to is left as it is.
TEST_F(StoppedLevelSaveTest, ANoteThatCannotBeTrustedKeepsEveryFileTheSaveLeft) {
    const std::string objectsBefore = gametest::kMeadowObjectsXml;
    const std::string outside = tree.Path("outside.txt");
    const auto replaceWith = [](const std::function<void(const std::string& note)>& make) {
        return [make](const std::string& note) {
            fs::remove(note);
            make(note);
        };
    };
    const auto text = [](const std::string& bytes) {
        return [bytes](const std::string& note) {
            std::FILE* file = std::fopen(note.c_str(), "wb");
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        };
    };
    const struct Case {
        const char* label;
        std::function<void(const std::string& note)> damage;
        std::string says;
    } cases[] = {
        {"emptied", text(""),
         "is empty, as a note is before any file is replaced, but ../Assets/Levels/Meadow/LevelData.ld is not the "
         "file kept as"},
        {"cut short", text("repl"), "cannot be read (its last line is cut short)"},
        {"bytes of no note", text(std::string("\x93\x01\xfe\x00 7\n\x7f\x80\n", 10)),
         "cannot be read (its line 1 is no note's)"},
        {"two lines of a path", text("../../something\n../../something\n"), "cannot be read (its line 1 is no note's)"},
        {"saying no file was replaced", text("writing\n"),
         "says no file was replaced, but ../Assets/Levels/Meadow/LevelData.ld is not the file kept as"},
        {"a named pipe", replaceWith([](const std::string& note) { mkfifo(note.c_str(), 0644); }),
         "cannot be read (it is a named pipe, not a regular file)"},
        {"a hard link of an outside file",
         replaceWith([&](const std::string& note) { fs::create_hard_link(outside, note); }),
         "cannot be read (it has 1 other name (hard links), which no note has)"},
        {"a symbolic link", replaceWith([&](const std::string& note) { fs::create_symlink(outside, note); }),
         "cannot be read (it is a symbolic link, not a regular file)"},
        {"a folder", replaceWith([](const std::string& note) { fs::create_directories(note + "/inside"); }),
         "cannot be read (it is a folder, not a regular file)"},
        {"6 GiB", [](const std::string& note) { ASSERT_EQ(truncate(note.c_str(), 6ll << 30), 0); },
         "cannot be read (it holds 6442450944 bytes, more than a note of 2 files does)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        tree.Write("outside.txt", "the user's");
        tree.Write(std::string(kFolder) + "LevelData.ld", kDataBefore);
        tree.Write(std::string(kFolder) + "objects.xml", objectsBefore);
        ASSERT_NE(RockAt(99.0f), nullptr);
        g_renames = {Call::kPass, Call::kStop};
        ASSERT_TRUE(SaveStopped());
        g_renames.clear();
        const std::string note = Beside(".together");
        const std::string oldData = Beside("LevelData.ld." + SD::together::TokenOf(note) + ".old");
        const std::string newObjects = Beside("objects.xml." + SD::together::TokenOf(note) + ".new");
        ASSERT_FALSE(note.empty());
        ASSERT_FALSE(oldData.empty());
        ASSERT_FALSE(newObjects.empty());
        const std::string newData = tree.Read(std::string(kFolder) + "LevelData.ld");
        const std::string newObjectsText = tree.Read(kFolder + fs::path(newObjects).filename().string());
        c.damage(note);

        qvtest::CapturedLog log;
        editor->LoadLevel("Meadow");
        const std::string pair = "../Assets/Levels/Meadow/LevelData.ld and ../Assets/Levels/Meadow/objects.xml";
        const std::string noteSaid = "the note ../Assets/Levels/Meadow/" + fs::path(note).filename().string() +
                                     " of a stopped write of " + pair + " ";
        EXPECT_NE(log.Text().find(noteSaid + c.says), std::string::npos) << log.Text();
        EXPECT_NE(log.Text().find("what that write left beside them is kept"), std::string::npos) << log.Text();
        EXPECT_FALSE(editor->SaveLevel("Meadow"));
        EXPECT_NE(log.Text().find("Level [Meadow] is not saved, its files left as they were: " + noteSaid),
                  std::string::npos)
            << log.Text();
        EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld"), newData);
        EXPECT_EQ(tree.Read(std::string(kFolder) + "objects.xml"), objectsBefore);
        EXPECT_EQ(tree.Read(kFolder + fs::path(oldData).filename().string()), kDataBefore);
        EXPECT_EQ(tree.Read(kFolder + fs::path(newObjects).filename().string()), newObjectsText);
        EXPECT_EQ(tree.Read("outside.txt"), "the user's");

        // Cleared by hand, as the message asks, for the next case.
        fs::remove_all(note);
        fs::remove(oldData);
        fs::remove(newObjects);
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        if (SD::GameObject* rock = RockAt(4.0f)) {
            editor->SelectObject(rock);
            rock->GetTransform().SetPosX(99.0f);
        }
    }
}

// A note whose numbers do not match the files (the level's folder copied, which numbers every file
// anew; the note damaged) is weighed by what the files hold: the next load puts the pair the note's
// phase asks for in place, whole, and keeps every file the save left that is not a copy of one of
// the pair. A note the game left empty before its notes said "writing", while it wrote the new
// files, is taken as one of a save that replaced nothing; a user's file named like a note that does
// not read as one is left as it is. Either way the next save writes the level loaded.
TEST_F(StoppedLevelSaveTest, ANoteAndTheFilesWeighedTogetherLeaveOneWholePairAndLoseNothing) {
    const std::string objectsBefore = gametest::kMeadowObjectsXml;
    const std::string folder = tree.Path(kFolder);
    const auto contents = [&] {
        std::map<std::string, std::string> held;
        for (const std::string& name : LevelFolder()) held[name] = tree.Read(kFolder + name);
        return held;
    };
    const auto lines = [](const std::function<void(std::vector<std::string>&)>& edit) {
        return [edit](const std::string& note) {
            std::vector<std::string> said;
            std::ifstream in(note);
            for (std::string line; std::getline(in, line);) said.push_back(line);
            in.close();
            edit(said);
            std::ofstream out(note, std::ios::trunc);
            for (const std::string& line : said) out << line << "\n";
        };
    };
    // Every file of the folder made anew, as a copy of the folder is: each gets a new number, none
    // of those it had (every copy is made while they are all there).
    const auto copied = [&](const std::string&) {
        const std::map<std::string, std::string> held = contents();
        for (const auto& [name, text] : held) tree.Write(kFolder + name + ".copy", text);
        for (const auto& held : contents())
            if (fs::path(held.first).extension() == ".copy")
                fs::rename(folder + held.first, folder + fs::path(held.first).stem().string());
    };
    const auto emptied = [](const std::string& note) { std::ofstream out(note, std::ios::trunc); };
    const std::vector<Call> betweenRenames = {Call::kPass, Call::kStop};
    const std::vector<Call> puttingBack = {Call::kPass, Call::kFail, Call::kStop};
    const std::string saysNew = "from what they hold, the new ones are put in place";
    const std::string saysOld = "from what they hold, the old ones are put in place";
    const std::string saysCleared = "was stopped before it replaced any of them: they are as they were";
    const struct Case {
        const char* label;
        bool stopped;  // a save was stopped; otherwise the user's file stands beside the level
        std::vector<Call> renames, links;
        std::function<void(const std::string& note)> damage;
        bool newPair;
        bool cleared;  // what the save left beside the level is removed
        std::string says;
    } cases[] = {
        {"the note says LevelData.ld had no file, its old one kept beside it, as it put the first back",
         true,
         puttingBack,
         {},
         lines([](std::vector<std::string>& said) { said[2] = "0" + said[2].substr(said[2].find(' ')); }),
         false,
         false,
         saysOld},
        {"the level's folder copied, stopped between the renames",
         true,
         betweenRenames,
         {},
         copied,
         true,
         false,
         saysNew},
        {"the level's folder copied, stopped as it put the first back",
         true,
         puttingBack,
         {},
         copied,
         false,
         false,
         saysOld},
        {"a digit of a number in the note changed",
         true,
         betweenRenames,
         {},
         lines([](std::vector<std::string>& said) {
             char& digit = said[2].back();
             digit = digit == '9' ? '8' : static_cast<char>(digit + 1);
         }),
         true,
         false,
         saysNew},
        {"the note's lines of the two files swapped",
         true,
         betweenRenames,
         {},
         lines([](std::vector<std::string>& said) { std::swap(said[2], said[3]); }),
         true,
         false,
         saysNew},
        {"the earlier game's empty note, its first new file written",
         true,
         {},
         {Call::kStop},
         emptied,
         false,
         true,
         saysCleared},
        {"the earlier game's empty note, every new file written",
         true,
         {Call::kStop},
         {},
         emptied,
         false,
         true,
         saysCleared},
        {"the earlier game's empty note, its first new file removed as it gave up",
         true,
         {Call::kStop},
         {},
         [&](const std::string& note) {
             emptied(note);
             fs::remove(Beside("LevelData.ld." + SD::together::TokenOf(note) + ".new"));
         },
         false,
         true,
         saysCleared},
        {"a user's file named as a note of no save",
         false,
         {},
         {},
         [&](const std::string&) { tree.Write(kFolder + std::string("LevelData.ld.mine.together"), "my notes\n"); },
         false,
         false,
         ""},
        {"a user's file named as a note that does not read as one",
         false,
         {},
         {},
         [&](const std::string&) { tree.Write(kFolder + std::string("LevelData.ld.4711-0.together"), "my notes\n"); },
         false,
         false,
         "LevelData.ld.4711-0.together, beside " + std::string("../Assets/Levels/Meadow/LevelData.ld") +
             " and ../Assets/Levels/Meadow/objects.xml, cannot be read (its line 1 is no note's): it is "
             "left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (const std::string& name : LevelFolder()) fs::remove(folder + name);
        tree.Write(std::string(kFolder) + "LevelData.ld", kDataBefore);
        tree.Write(std::string(kFolder) + "objects.xml", objectsBefore);
        ASSERT_NE(RockAt(99.0f), nullptr);
        std::string note, newData, newObjects;
        if (c.stopped) {
            g_renames = c.renames;
            g_links = c.links;
            ASSERT_TRUE(SaveStopped());
            g_renames.clear();
            g_links.clear();
            note = Beside(".together");
            ASSERT_FALSE(note.empty());
            const std::string token = SD::together::TokenOf(note);
            const std::string dataNow = tree.Read(std::string(kFolder) + "LevelData.ld");
            newData =
                dataNow != kDataBefore ? dataNow : tree.Read(std::string(kFolder) + "LevelData.ld." + token + ".new");
            const std::string newBeside = Beside("objects.xml." + token + ".new");
            newObjects = newBeside.empty() ? "" : tree.Read(kFolder + fs::path(newBeside).filename().string());
        }
        c.damage(note);
        std::map<std::string, std::string> before = contents();
        if (!note.empty()) before.erase(fs::path(note).filename().string());

        qvtest::CapturedLog log;
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        EXPECT_NE(log.Text().find(c.says), std::string::npos) << log.Text();
        EXPECT_EQ(tree.Read(std::string(kFolder) + "LevelData.ld"), c.newPair ? newData : kDataBefore);
        EXPECT_EQ(tree.Read(std::string(kFolder) + "objects.xml"), c.newPair ? newObjects : objectsBefore);
        EXPECT_NE(RockAt(c.newPair ? 99.0f : 4.0f), nullptr);
        const std::map<std::string, std::string> after = contents();
        if (c.cleared) {
            EXPECT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
        } else {
            // Whatever was there before the load is there still, under one name or another.
            for (const auto& was : before) {
                EXPECT_TRUE(std::any_of(after.begin(), after.end(),
                                        [&](const auto& held) { return held.second == was.second; }))
                    << was.first << " is lost";
            }
            EXPECT_EQ(after.count(fs::path(note).filename().string()), 0u);
        }
        if (!c.stopped) {
            EXPECT_EQ(after, before) << "a file beside the level was changed";
        }

        // The next save writes the level loaded, and a load after it finds it so.
        ASSERT_TRUE(editor->SaveLevel("Meadow")) << log.Text();
        EXPECT_EQ(Beside(".together").empty(), c.stopped);
        ASSERT_TRUE(editor->LoadLevel("Meadow"));
        EXPECT_NE(RockAt(c.newPair ? 99.0f : 4.0f), nullptr);
        if (SD::GameObject* rock = RockAt(4.0f)) {
            EXPECT_TRUE(TypeIntoItsBar(rock, "PosX", "99"));
        }
    }
}

// A file left beside the level under a name a save of this game would give its own (a half a
// stopped save left and the next load kept, here one under the name the next save would take)
// keeps the next save to another name: the save is made, and the file is left as it was.
TEST_F(StoppedLevelSaveTest, AFileUnderTheNameTheNextSaveWouldTakeMovesItToAnother) {
    // A save stopped in a child process names its files with the child's id and the count this
    // process's next save takes.
    g_links = {Call::kStop};
    ASSERT_TRUE(SaveStopped());
    g_links.clear();
    const std::string token = SD::together::TokenOf(Beside(".together"));
    ASSERT_NE(token.find('-'), std::string::npos) << token;
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    ASSERT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml"}));
    const std::string kept = "objects.xml." + std::to_string(getpid()) + token.substr(token.find('-')) + ".new";
    tree.Write(kFolder + kept, "kept");
    SD::GameObject* rock = RockAt(4.0f);
    ASSERT_NE(rock, nullptr);
    EXPECT_TRUE(TypeIntoItsBar(rock, "PosX", "99"));
    qvtest::CapturedLog log;
    EXPECT_TRUE(editor->SaveLevel("Meadow")) << log.Text();
    EXPECT_EQ(tree.Read(kFolder + kept), "kept");
    EXPECT_EQ(LevelFolder(), (std::vector<std::string>{"LevelData.ld", "objects.xml", kept}));
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    EXPECT_NE(RockAt(99.0f), nullptr);
}

// A save that fails on a full disc removes the folders it made for the level, and only those: an
// empty folder the user made, shared with a group or made read-only, stays as the user left it.
TEST_F(StoppedLevelSaveTest, AFailedSaveRemovesOnlyTheFoldersItMade) {
    const std::string folder = tree.Path("Assets/Levels/Meadow");
    const struct Case {
        const char* label;
        const char* level;
        unsigned mode;  // of the user's folder; 0: the save makes the level's folders
        const char* left;
    } cases[] = {
        {"the user's empty folder, shared with a group", "Meadow/Mine", 02770, "Mine"},
        {"the user's empty folder, made read-only", "Meadow/Mine", 0555, "Mine"},
        {"a new level's folders", "Meadow/Fresh/Deeper", 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const bool mounted = qvtest::OnSmallDisc(folder, 16 * 1024, [&] {
            if (c.mode != 0) {
                ASSERT_EQ(mkdir((folder + "/Mine").c_str(), 0700), 0);
                ASSERT_EQ(chown((folder + "/Mine").c_str(), static_cast<uid_t>(-1), 1234), 0);
                ASSERT_EQ(chmod((folder + "/Mine").c_str(), c.mode), 0);
            }
            qvtest::FillTheDiscWith(folder + "/filler");
            qvtest::CapturedLog log;
            EXPECT_FALSE(editor->SaveLevel(c.level));
            EXPECT_NE(log.Text().find(std::strerror(ENOSPC)), std::string::npos) << log.Text();
            fs::remove(folder + "/filler");
            std::vector<std::string> names;
            for (const auto& item : fs::directory_iterator(folder)) names.push_back(item.path().filename());
            EXPECT_EQ(names, c.left ? std::vector<std::string>{c.left} : std::vector<std::string>{});
            if (!c.left) return;
            struct stat status {};
            ASSERT_EQ(stat((folder + "/" + c.left).c_str(), &status), 0);
            EXPECT_EQ(status.st_mode & 07777, c.mode);
            EXPECT_EQ(status.st_gid, 1234u);
        });
        if (!mounted) GTEST_SKIP() << "no file system can be mounted here (it needs root)";
    }
}

}  // namespace
