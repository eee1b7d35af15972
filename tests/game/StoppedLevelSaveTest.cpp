// A level save stopped part way (the process killed, as by a crash or a power cut) is found by the
// next load or save of the level, which puts one whole pair of its files in place, the new one or
// the old one, says so, and leaves nothing of the stopped save beside them. The stops are made
// where they hurt: the renames and links of the files a save makes beside the level's are
// scripted here, each passing, failing or ending the process that makes it.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "support/CapturedLog.h"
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

}  // namespace
