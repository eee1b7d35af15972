// Games on one data tree: started together, or on a tree they may not write, each ends clean. The
// normal maps the configuration asks for are written once, by whichever game comes first; the
// others neither break that write nor write them again, and a tree the game may not write keeps
// them in memory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/CapturedLog.h"
#include "tests/app/GameDriving.h"
#include "support/TempTree.h"

namespace {

namespace fs = std::filesystem;

struct Result {
    int exitCode = -1;
    std::string output;
};

// The built game, started from the temporary tree's bin folder as soon as it is made; Finish
// waits for it and gives what it printed.
class StartedGame {
public:
    explicit StartedGame(const std::string& prefix)
        : pipe_(popen((prefix + QV_GAME_EXE + " --frames 1 2>&1").c_str(), "r")) {}
    ~StartedGame() { Finish(); }
    StartedGame(const StartedGame&) = delete;
    StartedGame& operator=(const StartedGame&) = delete;

    Result Finish() {
        if (!pipe_) return result_;
        std::array<char, 512> buffer;
        while (std::fgets(buffer.data(), buffer.size(), pipe_)) result_.output += buffer.data();
        const int status = pclose(pipe_);
        pipe_ = nullptr;
        result_.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return result_;
    }

private:
    FILE* pipe_;
    Result result_;
};

// Each file of the folder with the number of its file-system entry: a file written anew through
// a temporary file and a rename has a new one.
std::map<std::string, ino_t> FilesOf(const std::string& folder) {
    std::map<std::string, ino_t> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        struct stat status {};
        if (stat(entry.path().c_str(), &status) == 0) files[entry.path().filename().string()] = status.st_ino;
    }
    return files;
}

TEST(SharedDataTree, GamesStartedTogetherEachEndCleanAndACurrentNormalMapIsNotWrittenAgain) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    std::map<std::string, ino_t> written;
    for (const int round : {1, 2}) {
        SCOPED_TRACE(round);
        StartedGame first(""), second("");
        for (const Result& r : {first.Finish(), second.Finish()}) {
            EXPECT_EQ(r.exitCode, 0) << r.output;
            EXPECT_NE(r.output.find("quorvanta: clean: frames 1,"), std::string::npos) << r.output;
        }
        const std::map<std::string, ino_t> maps = FilesOf(tree.Path("Assets/Textures/NormalMaps"));
        EXPECT_EQ(maps.size(), 2u) << "a normal map of each height map, and no temporary file left";
        if (round == 2) {
            EXPECT_EQ(maps, written) << "the maps the first games wrote are current: kept";
        }
        written = maps;
    }
}

TEST(SharedDataTree, AGameOnATreeItMayNotWriteEndsClean) {
    qvtest::TempTree tree;
    qvtest::CopySampleTree(tree);
    std::vector<fs::path> folders;
    for (const char* top : {"Assets", "Graphics"}) {
        folders.push_back(tree.Path(top));
        for (const auto& entry : fs::recursive_directory_iterator(tree.Path(top)))
            if (entry.is_directory()) folders.push_back(entry.path());
    }
    for (const fs::path& folder : folders)
        fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                        fs::perm_options::remove);
    // Root, whom the permissions do not stop, runs the game without that power.
    StartedGame game(geteuid() == 0 ? "setpriv --bounding-set=-dac_override " : "");
    const Result r = game.Finish();
    for (const fs::path& folder : folders) fs::permissions(folder, fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("quorvanta: clean: frames 1,"), std::string::npos) << r.output;
    EXPECT_EQ(qvtest::Occurrences(r.output, "The normal maps are made in memory only"), 1u) << r.output;
    EXPECT_FALSE(fs::exists(tree.Path("Assets/Textures/NormalMaps")));
}

}  // namespace
