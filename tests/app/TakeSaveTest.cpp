// The sound take saved as the run ends: from its rename on it lies at its path, the older take
// gone, so a run cut short while its folder is flushed (a slow disc) names it saved and where,
// never lost; a flush that fails leaves it saved and says so.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/TakeSave.h"
#include "core/DueSaves.h"
#include "support/FolderFlushes.h"
#include "support/TempTree.h"

namespace {

std::string Described(size_t (*describe)(char*, size_t)) {
    std::string text(SD::DueSave::kSlots * SD::DueSave::kLongest, '\0');
    text.resize(describe(text.data(), text.size()));
    return text;
}

TEST(TakeSave, ATakeInPlaceIsNamedSavedWhereItLiesWhileItsFolderIsFlushed) {
    for (const bool flushFails : {false, true}) {
        SCOPED_TRACE(flushFails ? "the folder's flush fails" : "the folder's flush holds");
        qvtest::TempTree tree;
        tree.Write("takes/take.wav", "an older take");
        const std::string path = tree.Path("takes/take.wav");
        // What a run cut short would say at the flush after the take's rename.
        std::string lost = "(no flush once the take was in place)", landed;
        bool seen = false;
        qvtest::FolderFlushes flushes([&] {
            if (!seen && tree.Read("takes/take.wav").rfind("RIFF", 0) == 0) {
                seen = true;
                lost = Described(SD::DescribeDueSaves);
                landed = Described(SD::DescribeLandedSaves);
            }
            return seen && flushFails;
        });
        ASSERT_TRUE(flushes.Installed());
        SD::DueSave take;
        SD::RunSummary summary;
        summary.clean = true;
        unsigned long told = 0;
        std::string said;
        {
            qvtest::StderrCapture err;
            told = QV::SaveTheTake(path, take, summary);
            said = err.Text();
        }
        EXPECT_EQ(flushes.Failed(), flushFails);
        EXPECT_EQ(lost, "");
        EXPECT_EQ(landed, "the sound take, saved as " + path + " in " + tree.Path("takes")) << landed;
        EXPECT_TRUE(summary.clean) << summary.error;
        EXPECT_EQ(tree.Read("takes/take.wav").substr(0, 4), "RIFF");
        EXPECT_EQ(told, flushFails ? 1u : 0u);
        EXPECT_EQ(
            said.find("quorvanta: the sound is saved as " + path + ", but its folder cannot be flushed to the disc (" +
                      std::strerror(EIO) + ")") != std::string::npos,
            flushFails)
            << said;
        EXPECT_EQ(Described(SD::DescribeDueSaves), "");
        EXPECT_EQ(Described(SD::DescribeLandedSaves), "");
    }
}

}  // namespace
