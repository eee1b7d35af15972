// The cursor's show counter reaching a real window's pointer through its sink.
#include <gtest/gtest.h>

#include <vector>

#include "platform/os/Dialogs.h"

namespace {

// Keeps every state the sink is told, in order, so each step can compare the whole list it heard
// against a single expected value.
struct Pointer : platform::ICursorSink {
    void CursorShown(bool shown) override { heard.push_back(shown); }
    std::vector<bool> heard;
};

TEST(CursorSink, HearsWhetherTheCursorShowsAtOnceAndAfterEveryShowOrHideUntilRemoved) {
    // Other code may have moved the process-wide counter: bring it to 0 and back afterwards.
    int start = platform::ShowCursor(true) - 1;
    // Undoes the show made to read the counter, so it is back at `start`; the two loops then bring
    // it to 0, e.g. a start of 2 takes two hides, a start of -1 one show.
    platform::ShowCursor(false);
    for (int count = start; count > 0; --count) platform::ShowCursor(false);
    for (int count = start; count < 0; ++count) platform::ShowCursor(true);

    Pointer pointer;
    std::vector<bool>& heard = pointer.heard;
    ASSERT_TRUE(platform::SetCursorSink(&pointer));
    // Installing tells the sink the current state at once: with the counter at 0 the cursor shows,
    // so the one entry is true.
    EXPECT_EQ(heard, std::vector<bool>{true});
    // The cursor shows while the counter is at least 0.
    const struct {
        bool show;
        int count;
        bool shown;
    } steps[] = {{false, -1, false}, {false, -2, false}, {true, -1, false},
                 {true, 0, true},    {true, 1, true},    {false, 0, true}};
    // Each call is heard once even when the state does not change: going from -2 to -1 reports
    // false again, and from 1 to 0 true again.
    for (const auto& step : steps) {
        heard.clear();
        EXPECT_EQ(platform::ShowCursor(step.show), step.count);
        EXPECT_EQ(heard, std::vector<bool>{step.shown}) << "at count " << step.count;
    }
    // Takes the counter from 0 to -1, so the cursor is hidden when the second sink is installed.
    platform::ShowCursor(false);
    Pointer second;
    EXPECT_FALSE(platform::SetCursorSink(&second)) << "the first sink installed stays";
    // `second` is not the installed sink, so `pointer` stays, which the refusal below shows.
    platform::RemoveCursorSink(&second);
    EXPECT_FALSE(platform::SetCursorSink(&second)) << "only the sink installed removes itself";
    platform::RemoveCursorSink(&pointer);
    ASSERT_TRUE(platform::SetCursorSink(&second));
    EXPECT_EQ(second.heard.back(), false) << "a new sink hears the hidden cursor at once";

    platform::RemoveCursorSink(&second);
    // Cleared after removal: an empty list after the next show proves the removed sink is no
    // longer called.
    heard.clear();
    platform::ShowCursor(true);
    EXPECT_TRUE(heard.empty());
    // The counter is at 0 again after the show above, so these loops return it to `start`.
    for (int count = 0; count < start; ++count) platform::ShowCursor(true);
    for (int count = 0; count > start; --count) platform::ShowCursor(false);
}

}  // namespace
