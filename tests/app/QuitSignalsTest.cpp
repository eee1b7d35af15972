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
