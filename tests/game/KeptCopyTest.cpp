// The copy of a level's unsaved changes kept as the editor closes, in a folder of its own: once its
// two files are in place it is never removed, nor named lost, whether the disc then flushes the
// folder or fails to: a run cut short while the folder is flushed names the copy saved and where it
// lies, and a flush that fails leaves the copy, its only one, told as not flushed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "EditorTestSupport.h"
#include "core/DueSaves.h"
#include "core/RunFailures.h"
#include "support/CapturedLog.h"
#include "support/FolderFlushes.h"

namespace {

namespace fs = std::filesystem;

using gametest::EditorFixture;

std::string Described(size_t (*describe)(char*, size_t)) {
    std::string text(SD::DueSave::kSlots * SD::DueSave::kLongest, '\0');
    text.resize(describe(text.data(), text.size()));
    return text;
}

// The disc fails the flush of the copy's folder after its second rename, or it holds.
class KeptCopyTest : public EditorFixture, public testing::WithParamInterface<bool> {
protected:
    // The copies in the level's folder ("save_..."), each with the names of its files, sorted.
    std::map<std::string, std::vector<std::string>> Copies() const {
        std::map<std::string, std::vector<std::string>> copies;
        for (const auto& entry : fs::directory_iterator(tree.Path("Assets/Levels/Meadow"))) {
            if (!entry.is_directory() || entry.path().filename().string().rfind("save_", 0) != 0) continue;
            std::vector<std::string>& names = copies[entry.path().filename().string()];
            for (const auto& file : fs::directory_iterator(entry.path())) names.push_back(file.path().filename());
            std::sort(names.begin(), names.end());
        }
        return copies;
    }
};

const std::vector<std::string> kPair = {"LevelData.ld", "objects.xml"};

TEST_P(KeptCopyTest, ACopyInPlaceIsNeverRemovedNorToldLostWhileItsFolderIsFlushed) {
    const bool flushFails = GetParam();
    ASSERT_TRUE(editor->LoadLevel("Meadow"));
    SD::GameObject* rock = nullptr;
    for (const QV::LevelObjectRecord& record : qvtest::LevelEditorProbe::MainRecords(*editor))
        if (!rock) rock = record.handle.get();
    ASSERT_NE(rock, nullptr);
    ASSERT_TRUE(TypeIntoItsBar(rock, "PosX", "77"));
    Frame();
    ASSERT_EQ(Described(SD::DescribeDueSaves), "the unsaved changes to level Meadow");
    SD::ForgetNotedFailures();

    // What a run cut short would say at the flush after the copy's second rename, the copy's two
    // files in place.
    std::string lost = "(no flush once both files were in place)", landed;
    bool seen = false;
    qvtest::FolderFlushes flushes([&] {
        for (const auto& [name, files] : Copies())
            if (std::includes(files.begin(), files.end(), kPair.begin(), kPair.end()) && !seen) {
                seen = true;
                lost = Described(SD::DescribeDueSaves);
                landed = Described(SD::DescribeLandedSaves);
            }
        return seen && flushFails;
    });
    ASSERT_TRUE(flushes.Installed());
    qvtest::CapturedLog log;
    // Closed as the game closes: the unsaved changes go into a copy.
    editor->Shutdown();
    EXPECT_EQ(flushes.Failed(), flushFails);
    EXPECT_EQ(lost, "");
    EXPECT_NE(landed.find("the unsaved changes to level Meadow, saved as level Meadow/save_"), std::string::npos)
        << landed;
    EXPECT_NE(landed.find(" in ../Assets/Levels/Meadow/save_"), std::string::npos) << landed;

    const std::map<std::string, std::vector<std::string>> copies = Copies();
    ASSERT_EQ(copies.size(), 1u);
    const std::string copy = copies.begin()->first;
    EXPECT_EQ(copies.begin()->second, kPair) << "the copy is whole, with nothing beside it";
    EXPECT_NE(tree.Read("Assets/Levels/Meadow/" + copy + "/objects.xml").find("\"77."), std::string::npos);
    EXPECT_EQ(SD::NotedFailure(), "");
    EXPECT_NE(log.Text().find("they are kept in level [Meadow/" + copy + "]"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("Level [Meadow/" + copy + "] is saved in ../Assets/Levels/Meadow/" + copy +
                              "/, but its folder cannot be flushed to the disc (" + std::strerror(EIO) + ")") !=
                  std::string::npos,
              flushFails)
        << log.Text();
    EXPECT_EQ(Described(SD::DescribeDueSaves), "");
    EXPECT_EQ(Described(SD::DescribeLandedSaves), "");
}

INSTANTIATE_TEST_SUITE_P(FlushFailsOrHolds, KeptCopyTest, testing::Bool());

}  // namespace
