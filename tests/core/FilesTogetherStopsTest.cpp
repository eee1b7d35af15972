// Files written together and stopped at each step of the write (the process killed, as by a crash):
// what the next load does, finding the stopped write's note, leaves the files one whole set, all
// old or all new, with nothing of the write beside them, and a later write of them goes through.
// The recovery relies on the order of the write's steps; a stop after each of them is made here by
// counting the calls with which the write changes the disc (the links, renames and removals of its
// files, the flushes of its files and of their folder) and ending the process at the chosen one.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/FilesTogether.h"
#include "core/StoppedWrite.h"
#include "support/TempTree.h"

namespace {

// The call at which the process ends (counted from 0), -1 while none is to end it.
int g_stopAt = -1;
int g_calls = 0;

void Step() {
    if (g_stopAt >= 0 && g_calls++ == g_stopAt) raise(SIGKILL);
}

template <typename Function>
Function Next(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

// The calls by which a write of files together changes the disc; each is a step the process may
// end at, counted only while a stop is chosen.
extern "C" int rename(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("rename");
    Step();
    return next(from, to);
}

extern "C" int link(const char* from, const char* to) {
    static const auto next = Next<int (*)(const char*, const char*)>("link");
    Step();
    return next(from, to);
}

extern "C" int unlink(const char* path) {
    static const auto next = Next<int (*)(const char*)>("unlink");
    Step();
    return next(path);
}

extern "C" int fsync(int fd) {
    static const auto next = Next<int (*)(int)>("fsync");
    Step();
    return next(fd);
}

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// What the pair holds, "" for a file that is not there.
std::vector<std::string> Held(const qvtest::TempTree& tree) {
    std::vector<std::string> held;
    for (const char* name : {"level/LevelData.ld", "level/objects.xml"})
        held.push_back(tree.Exists(name) ? tree.Read(name) : "");
    return held;
}

// The write of `texts` in a process of its own, ended at its call `stopAt`: true when it ended
// there, false when it ran to its end, having written them.
bool WriteStoppedAt(const qvtest::TempTree& tree, const std::vector<std::string>& texts, int stopAt) {
    const pid_t child = fork();
    if (child == 0) {
        g_calls = 0;
        g_stopAt = stopAt;
        std::string why;
        const bool written = SD::WriteFilesTogether(
            {{tree.Path("level/LevelData.ld"), texts[0]}, {tree.Path("level/objects.xml"), texts[1]}}, why);
        _exit(written ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return true;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "wait status " << status;
    return false;
}

TEST(FilesTogetherStops, TheNextLoadMakesThePairWholeAfterAStopAtAnyStep) {
    const std::vector<std::string> newPair = {"2\n1 2 3\n0 90 0\n", "<LevelLayers new/>\n"};
    const std::vector<std::string> later = {"2\n4 5 6\n0 0 0\n", "<LevelLayers later/>\n"};
    const struct Case {
        const char* label;
        std::vector<std::string> before;  // "" for a file that is not there
    } cases[] = {
        {"both files there before", {"2\n0 0 0\n0 0 0\n", "<LevelLayers old/>\n"}},
        {"neither file there before", {"", ""}},
        {"only the first there before", {"2\n0 0 0\n0 0 0\n", ""}},
    };
    for (const Case& c : cases) {
        int stops = 0;
        for (int stopAt = 0;; ++stopAt) {
            SCOPED_TRACE(std::string(c.label) + ", stopped at call " + std::to_string(stopAt));
            qvtest::TempTree tree;
            fs::create_directories(tree.Path("level"));
            if (!c.before[0].empty()) tree.Write("level/LevelData.ld", c.before[0]);
            if (!c.before[1].empty()) tree.Write("level/objects.xml", c.before[1]);
            const std::vector<std::string> paths = {tree.Path("level/LevelData.ld"), tree.Path("level/objects.xml")};
            if (!WriteStoppedAt(tree, newPair, stopAt)) {
                EXPECT_EQ(Held(tree), newPair);
                break;
            }
            ++stops;
            EXPECT_EQ(SD::FinishStoppedWrite(paths), "");
            const std::vector<std::string> held = Held(tree);
            EXPECT_TRUE(held == c.before || held == newPair) << held[0] << " | " << held[1];
            std::vector<std::string> expected;
            for (size_t i = 0; i < paths.size(); ++i)
                if (!held[i].empty()) expected.push_back(fs::path(paths[i]).filename().string());
            EXPECT_EQ(Names(tree.Path("level")), expected) << "something of the stopped write is left beside";
            std::string why;
            EXPECT_TRUE(SD::WriteFilesTogether({{paths[0], later[0]}, {paths[1], later[1]}}, why)) << why;
            EXPECT_EQ(Held(tree), later);
        }
        // A stop after each of the write's steps: its note made and said, each file written and kept
        // aside, each renamed and flushed, each kept file and the note removed.
        EXPECT_GE(stops, 10) << c.label;
    }
}

}  // namespace
