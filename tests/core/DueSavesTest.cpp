// What a run cut short would name as lost is read by a signal handler on any thread while the
// main thread marks and clears its saves: each description is read whole or not at all.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "core/DueSaves.h"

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

}  // namespace
