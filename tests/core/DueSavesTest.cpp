// What a run cut short would name as lost is read by a signal handler on any thread while the
// main thread marks and clears its saves: each description is read whole or not at all.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "core/DueSaves.h"
#include "support/TempTree.h"

namespace {

std::string Described() {
    std::string text(SD::DueSave::kSlots * SD::DueSave::kLongest, '\0');
    text.resize(SD::DescribeDueSaves(text.data(), text.size()));
    return text;
}

TEST(DueSaves, NamesEachSaveDueJoinedAndForgetsThoseCleared) {
    EXPECT_EQ(Described(), "");
    {
        SD::DueSave take, level;
        take.Set("the sound take");
        level.Set("the unsaved changes to level World");
        const std::string both = Described();
        EXPECT_TRUE(both == "the sound take, the unsaved changes to level World" ||
                    both == "the unsaved changes to level World, the sound take")
            << both;
        take.Set("");
        EXPECT_EQ(Described(), "the unsaved changes to level World");
        level.Set(std::string(SD::DueSave::kLongest + 10, 'x'));
        EXPECT_EQ(Described(), std::string(SD::DueSave::kLongest, 'x')) << "cut to the slot's room";
    }
    EXPECT_EQ(Described(), "") << "a holder gone clears its save";
}

TEST(DueSaves, AReaderOnAnotherThreadNeverSeesTwoDescriptionsMixed) {
    const std::string a(300, 'a'), b(200, 'b');
    SD::DueSave due;
    due.Set(a);
    std::atomic<bool> done{false};
    int mixed = 0, reads = 0;
    std::thread reader([&] {
        while (!done.load()) {
            const std::string seen = Described();
            ++reads;
            if (!seen.empty() && seen != a && seen != b) ++mixed;
        }
    });
    for (int i = 0; i < 20000; ++i) due.Set(i % 2 ? a : b);
    done.store(true);
    reader.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
}

// A run cut short removes what its saves due were writing beside their targets, and nothing else.
TEST(DueSaves, ARunCutShortRemovesTheFilesTheSavesDueWriteBeside) {
    qvtest::TempTree tree;
    tree.Write("take.wav.1-0.tmp", "half a take");
    tree.Write("level.xml.1-0.tmp", "a saved level's leftover");
    SD::DueSave take, level;
    take.Set("the sound take", tree.Path("take.wav.1-0.tmp"));
    level.Set("the level", tree.Path("level.xml.1-0.tmp"));
    level.Set("");
    SD::RemoveFilesOfDueSaves();
    EXPECT_FALSE(tree.Exists("take.wav.1-0.tmp"));
    EXPECT_TRUE(tree.Exists("level.xml.1-0.tmp")) << "a save no longer due keeps its files";
    EXPECT_EQ(Described(), "the sound take");
}

// A save landed (on the disc, its folder being flushed) is named apart from those due, never as
// lost, and what it wrote is not removed; set due again, it is lost again.
TEST(DueSaves, ASaveLandedIsNamedApartAndKeepsWhatItWrote) {
    qvtest::TempTree tree;
    tree.Write("take.wav.1-0.tmp", "the take");
    SD::DueSave take, level;
    take.Set("the sound take", tree.Path("take.wav.1-0.tmp"));
    level.Set("the unsaved changes to level World");
    take.Landed("the sound take, saved as take.wav in /takes");
    std::string landed(SD::DueSave::kLongest, '\0');
    landed.resize(SD::DescribeLandedSaves(landed.data(), landed.size()));
    EXPECT_EQ(landed, "the sound take, saved as take.wav in /takes");
    EXPECT_EQ(Described(), "the unsaved changes to level World");
    SD::RemoveFilesOfDueSaves();
    EXPECT_TRUE(tree.Exists("take.wav.1-0.tmp"));
    take.Set("the sound take", tree.Path("take.wav.1-0.tmp"));
    landed.resize(SD::DescribeLandedSaves(landed.data(), landed.size()));
    EXPECT_EQ(landed, "");
    EXPECT_NE(Described().find("the sound take"), std::string::npos);
}

std::atomic<int> g_reads{0};
std::atomic<int> g_nothingDue{0};

extern "C" void ReadDueSaves(int) {
    static char text[SD::DueSave::kSlots * SD::DueSave::kLongest];
    g_reads.fetch_add(1);
    if (SD::DescribeDueSaves(text, sizeof text) == 0) g_nothingDue.fetch_add(1);
}

// A quit signal may land on the main thread while it rewrites a description: the handler, which
// the rewrite cannot finish under, still reads the save as due. A timer on the thread's own
// running time interrupts it again and again as it rewrites one save between two descriptions.
TEST(DueSaves, ASignalOnTheHoldersThreadInTheMiddleOfARewriteReadsTheSaveDue) {
    const std::string a(SD::DueSave::kLongest - 1, 'a'), b(SD::DueSave::kLongest - 2, 'b');
    SD::DueSave due;
    due.Set(a);
    g_reads.store(0);
    g_nothingDue.store(0);
    struct sigaction action {
    }, before{};
    action.sa_handler = ReadDueSaves;
    sigemptyset(&action.sa_mask);
    ASSERT_EQ(sigaction(SIGPROF, &action, &before), 0);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGPROF;
    event._sigev_un._tid = static_cast<pid_t>(syscall(SYS_gettid));
    timer_t timer{};
    ASSERT_EQ(timer_create(CLOCK_THREAD_CPUTIME_ID, &event, &timer), 0);
    itimerspec every{};
    every.it_interval.tv_nsec = every.it_value.tv_nsec = 20000;
    ASSERT_EQ(timer_settime(timer, 0, &every, nullptr), 0);
    // The timer fires at the kernel's tick, however short its interval, so how many rewrites make
    // 500 signals follows the machine and the build: the rewrites go on until the signals have
    // come, a minute at most.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (long i = 0; g_reads.load() < 500 && std::chrono::steady_clock::now() < giveUp; ++i) due.Set(i % 2 ? a : b);
    timer_delete(timer);
    sigaction(SIGPROF, &before, nullptr);
    ASSERT_GE(g_reads.load(), 500) << "signals in a minute";
    EXPECT_EQ(g_nothingDue.load(), 0) << "of " << g_reads.load() << " reads";
}

}  // namespace
