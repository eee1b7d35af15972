// Quit signals in the program's own process. A run cut short after a second one: its last line,
// under the program's own name, names what was still to be saved as lost, and what that save was
// writing beside its target is gone with it. One while the program starts.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/QuitSignals.h"
#include "core/DueSaves.h"
#include "core/WritesUnderWay.h"
#include "support/TempTree.h"

namespace {

TEST(QuitSignalsDeathTest, ARunCutShortNamesItsUnsavedTakeAsLostAndLeavesNothingOfItBeside) {
    const std::string seconds = std::to_string(QV::kSecondsToSave) + " s";
    const struct {
        const char* program;
        bool third;  // a third signal; else the time after the second is up
        std::string said;
    } cases[] = {
        {"quorvanta", false,
         "quorvanta: failed: stopped by SIGTERM, not ended within " + seconds +
             " of a second quit signal, error: lost: the sound take, to be saved as take\\.wav\n"},
        {"level_resave", true,
         "level_resave: failed: stopped by SIGTERM, ended at once by a third quit signal, error: lost: the sound "
         "take, to be saved as take\\.wav\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        qvtest::TempTree tree;
        // Half of the take, written beside its target when the run was cut short.
        tree.Write("take.wav.1-0.tmp", "RIFF");
        const std::string beside = tree.Path("take.wav.1-0.tmp");
        const auto cutShort = [&] {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            QV::EndAtOnceOnQuitSignals(c.program);
            QV::InstallQuitSignals();
            SD::DueSave take;
            take.Set("the sound take, to be saved as take.wav", beside);
            raise(SIGTERM);
            raise(SIGINT);
            raise(c.third ? SIGTERM : SIGALRM);
        };
        EXPECT_EXIT(cutShort(), testing::ExitedWithCode(1), c.said);
        EXPECT_FALSE(tree.Exists("take.wav.1-0.tmp"));
    }
}

// A run cut short while a save's folder is flushed, its file already in place: the save is named
// saved and where it lies, never lost, and is not removed; alone, it leaves the exit status the
// signal's. Beside a save still due it follows the loss.
TEST(QuitSignalsDeathTest, ARunCutShortNamesASaveInPlaceAsSavedAndWhereItLies) {
    const std::string cut = "quorvanta: failed: stopped by SIGTERM, not ended within " +
                            std::to_string(QV::kSecondsToSave) + " s of a second quit signal";
    const struct {
        const char* label;
        bool takeDue;
        int status;
        std::string said;
    } cases[] = {
        {"only the saved one", false, 128 + SIGTERM,
         "quorvanta: stopped by SIGTERM: not ended within " + std::to_string(QV::kSecondsToSave) +
             " s of a second quit signal, saved, its folder not yet flushed to the disc: the unsaved changes to "
             "level World, saved as level World/save_1 in \\.\\./Assets/Levels/World/save_1/\n"},
        {"beside a take still due", true, 1,
         cut + ", error: lost: the sound take, to be saved as take\\.wav; saved, its folder not yet flushed to "
               "the disc: the unsaved changes to level World, saved as level World/save_1 in "
               "\\.\\./Assets/Levels/World/save_1/\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        qvtest::TempTree tree;
        tree.Write("objects.xml.1-0.new", "the copy's file, not yet in place");
        const auto cutShort = [&] {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            QV::EndAtOnceOnQuitSignals("quorvanta");
            QV::InstallQuitSignals();
            SD::DueSave take, copy;
            if (c.takeDue) take.Set("the sound take, to be saved as take.wav");
            copy.Set("the unsaved changes to level World", tree.Path("objects.xml.1-0.new"));
            copy.Landed(
                "the unsaved changes to level World, saved as level World/save_1 in "
                "../Assets/Levels/World/save_1/");
            raise(SIGTERM);
            raise(SIGINT);
            raise(SIGALRM);
        };
        EXPECT_EXIT(cutShort(), testing::ExitedWithCode(c.status), c.said);
        EXPECT_TRUE(tree.Exists("objects.xml.1-0.new")) << "a save landed keeps what it wrote";
    }
}

// A quit signal while the program starts ends it at once, by the signal, but lets a whole file
// being replaced (a normal map written at start-up) be replaced first: nothing is left beside it.
TEST(QuitSignalsDeathTest, AQuitSignalInStartUpLetsAWholeFileWriteEndFirst) {
    for (const bool writing : {false, true}) {
        SCOPED_TRACE(writing ? "a write under way" : "no write");
        qvtest::TempTree tree;
        const auto startUp = [&] {
            QV::EndAtOnceOnQuitSignals("quorvanta");
            {
                std::optional<SD::WholeFileWriting> under;
                if (writing) under.emplace();
                raise(SIGTERM);
                tree.Write("written", "the write went on to its end");
            }
            std::_Exit(0);
        };
        EXPECT_EXIT(startUp(), testing::KilledBySignal(SIGTERM), "");
        EXPECT_EQ(tree.Exists("written"), writing);
    }
}

}  // namespace
