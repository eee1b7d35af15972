// The saved sound (--wav): a take longer than a WAV file's 32-bit sizes can count keeps the whole
// sample frames from its start that fit, where it was refused whole; the path checked before the
// run is the path written after it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/audio/OutputCapture.h"
#include "support/TempTree.h"

namespace {

namespace control = platform::audio::control;
using platform::audio::PcmFormat;

TEST(WavTake, ATakeLongerThanAFileHoldsKeepsTheWholeFramesThatFit) {
    constexpr uint64_t kGiB = 1ull << 30;
    const struct {
        const char* label;
        PcmFormat format;
        uint64_t captured;
        uint64_t kept;
    } cases[] = {
        {"nothing", PcmFormat{48000, 2, 16, 3}, 0, 0},
        {"a minute of stereo", PcmFormat{48000, 2, 16, 3}, 60 * 192000, 60 * 192000},
        {"stereo, the most a file holds", PcmFormat{48000, 2, 16, 3}, 4294967256, 4294967256},
        {"stereo, one frame more", PcmFormat{48000, 2, 16, 3}, 4294967260, 4294967256},
        {"stereo, five hours over the limit", PcmFormat{48000, 2, 16, 3}, 4 * kGiB + 5 * 3600 * 192000ull, 4294967256},
        {"mono", PcmFormat{48000, 1, 16, 4}, 5 * kGiB, 4294967258},
        {"six channels", PcmFormat{48000, 6, 16, 63}, 5 * kGiB, 4294967256},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.captured > SIZE_MAX) continue;
        const size_t kept = control::WavBytesKept(static_cast<size_t>(c.captured), c.format);
        EXPECT_EQ(kept, c.kept);
        // What is kept is whole frames, and the file's sizes, the header's 36 bytes with it, count it.
        EXPECT_EQ(kept % c.format.BlockAlign(), 0u);
        EXPECT_LE(36 + static_cast<uint64_t>(kept), 0xFFFFFFFFull);
    }
}

// A name holding a backslash names a file of that name, where the check and the write both look:
// the check once looked for the file in a folder "x", which is not there, and refused.
TEST(WavTake, ThePathCheckedIsThePathWritten) {
    qvtest::TempTree tree;
    const std::string path = "x\\take.wav";
    EXPECT_EQ(control::WhyWavUnsavable(path), "");
    ASSERT_TRUE(control::SaveWav(path, PcmFormat(), std::vector<uint8_t>(8, 1)));
    EXPECT_TRUE(std::filesystem::is_regular_file(path));
    EXPECT_FALSE(std::filesystem::exists("x"));
    std::filesystem::create_directory(path + "-folder");
    EXPECT_EQ(control::WhyWavUnsavable(path + "-folder"), "Is a directory");
}

}  // namespace
