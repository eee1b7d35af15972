/*
 * Tests an audio output device's buffers against a ManualClock the fixture installs, so cursors
 * move only when a test advances the clock or, in paced mode, plays frames through control. A test
 * opens a device, creates a buffer from a PcmFormat and a byte size, starts it with Play, writes
 * through Lock and Unlock, and reads the cursors with GetCurrentPosition. The control functions
 * force failures, pace playback, and capture the bytes each Unlock hands over. They also save
 * captures as WAV files. The fixture resets control before and after each test so that no forced
 * state leaks between tests.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "platform/audio/CaptureChunks.h"
#include "platform/audio/OutputDevice.h"
#include "platform/os/Clock.h"
#include "support/TempTree.h"
#include "tests/platform/AudioDeviceControl.h"

using namespace platform::audio;

namespace {

class OutputDeviceTest : public ::testing::Test {
protected:
    // Resetting on both sides means a failure switch, paced mode or capture left on by one test,
    // even one that stopped at a failed ASSERT, never reaches the next.
    void SetUp() override { control::Reset(); }
    void TearDown() override { control::Reset(); }
    platform::ManualClock clock;
    // Members are built in declaration order, so clock exists before ScopedClock takes it, and
    // scoped is destroyed first when the fixture goes.
    platform::ScopedClock scoped{clock};
    // 48000 Hz, 2 channels of 16 bits: 4 bytes a frame, the factor of 4 in every size and cursor
    // below; the WAV test reads the same figures back as block align 4 and byte rate 192000.
    PcmFormat stereo{48000, 2, 16, 3};
    // A stereo buffer of 4096 frames from a device kept open beside it.
    std::unique_ptr<OutputBuffer> FourThousandFrames() {
        // The device is held in the fixture, not a local, so it outlives the buffer the test
        // keeps; a failed Open yields null, which the callers' ASSERT_TRUE catches.
        opened = OutputDevice::Open();
        return opened ? opened->CreateBuffer(stereo, 4 * 4096) : nullptr;
    }
    std::unique_ptr<OutputDevice> opened;
};

TEST_F(OutputDeviceTest, CursorsFollowTheClockAndWrap) {
    const uint32_t size = 4 * 4096;
    auto buffer = FourThousandFrames();
    ASSERT_TRUE(buffer);
    // Starting at 1 proves that GetCurrentPosition wrote the zeros checked below.
    uint32_t play = 1, write = 1;
    // A whole second before Play must leave both cursors at 0.
    clock.Advance(1.0);
    ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 0u);

    ASSERT_TRUE(buffer->Play());
    struct Step {
        double seconds;
        uint32_t play;
    } steps[] = {
        // Frame counts in multiples of 3 so that the nanosecond clock holds them exactly.
        {999.0 / 48000, 999 * 4},
        {3000.0 / 48000, 3999 * 4},
        {201.0 / 48000, (4200 % 4096) * 4},  // wrapped
    };
    // Advances add up: 999, then 3999, then 4200 frames; 4200 passes the 4096-frame end and lands
    // on 104 frames, 416 bytes.
    for (const Step& s : steps) {
        clock.Advance(s.seconds);
        ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
        EXPECT_EQ(play, s.play);
        // 480 frames is 10 ms at 48000 Hz, 1920 bytes; at 3999 frames play is 15996 and write is
        // (15996 + 1920) % 16384 = 1532.
        EXPECT_EQ(write, (s.play + 480 * 4) % size);  // 10 ms ahead
    }
    buffer->Stop();
    // Once stopped, half a second of clock leaves play where it was, and write falls back onto
    // play.
    clock.Advance(0.5);
    ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
    EXPECT_EQ(play, (4200 % 4096) * 4u);
    EXPECT_EQ(write, play);
}

// Paced, a buffer playing without a card moves by the frames the test plays and not with the
// clock, from where it was; unpaced again, it follows the clock.
TEST_F(OutputDeviceTest, PacedCursorsMoveOnlyByThePlayedFrames) {
    auto buffer = FourThousandFrames();
    ASSERT_TRUE(buffer);
    control::SetPaced(true);
    control::PlayPaced(100);  // before Play: not heard
    ASSERT_TRUE(buffer->Play());
    uint32_t play = 1, write = 1;
    clock.Advance(1.0);
    ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
    EXPECT_EQ(play, 0u) << "the clock alone moves nothing";
    EXPECT_EQ(write, 0u) << "nor leads the writer";
    // PlayPaced counts frames: 1000 frames are 4000 bytes.
    control::PlayPaced(1000);
    ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
    EXPECT_EQ(play, 4000u);
    EXPECT_EQ(write, 4000u + 480u * 4u) << "10 ms ahead once it moves";
    // 1000 + 3596 = 4596 frames, which wrap past 4096 to 500 frames, 2000 bytes.
    control::PlayPaced(3596);
    ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
    EXPECT_EQ(play, 500u * 4u) << "wrapped";
    buffer->Stop();
    // Paced frames played while stopped are not counted.
    control::PlayPaced(1000);
    ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
    EXPECT_EQ(play, 500u * 4u) << "held while stopped";

    control::SetPaced(false);
    ASSERT_TRUE(buffer->Play());
    clock.Advance(0.01);
    ASSERT_TRUE(buffer->GetCurrentPosition(play, write));
    // Play resumes from 500 frames; 0.01 s adds 480, giving 980 frames.
    EXPECT_EQ(play, (500u + 480u) * 4u) << "the clock again";
}

TEST_F(OutputDeviceTest, WrappingLockCapturesBothPartsInOrder) {
    // A 16-byte buffer holds 4 frames.
    auto buffer = OutputDevice::Open()->CreateBuffer(stereo, 16);
    ASSERT_TRUE(buffer);
    control::StartCapture();
    void *p1, *p2;
    uint32_t n1, n2;
    // A lock from 12 for 8 bytes gets the last 4 bytes of the buffer, then 4 wrapped from its
    // start.
    ASSERT_TRUE(buffer->Lock(12, 8, &p1, &n1, &p2, &n2));
    EXPECT_EQ(n1, 4u);
    EXPECT_EQ(n2, 4u);
    std::memset(p1, 1, n1);
    std::memset(p2, 2, n2);
    EXPECT_FALSE(buffer->Lock(0, 4, &p1, &n1, &p2, &n2)) << "already locked";
    ASSERT_TRUE(buffer->Unlock(p1, n1, p2, n2));
    // The capture holds the first part before the wrapped part.
    EXPECT_EQ(control::Captured(), (std::vector<uint8_t>{1, 1, 1, 1, 2, 2, 2, 2}));
    // An offset equal to the size and a length larger than the buffer are both refused.
    EXPECT_FALSE(buffer->Lock(16, 4, &p1, &n1, &p2, &n2));
    EXPECT_FALSE(buffer->Lock(0, 20, &p1, &n1, &p2, &n2));
}

// A capture longer than two of its chunks, written by locks that wrap the buffer and straddle the
// chunks' edges, holds every byte in order, and the WAV saved from it reads back the same bytes.
// A new capture starts empty.
TEST_F(OutputDeviceTest, ALongCaptureHoldsEveryByteAcrossItsChunks) {
    qvtest::TempTree tree;
    // 2999 frames is not a divisor of 4096, so each lock starts at a new offset and most of them
    // wrap.
    const uint32_t size = 4 * 4096, step = 4 * 2999;
    auto buffer = FourThousandFrames();
    ASSERT_TRUE(buffer);
    control::StartCapture();
    std::vector<uint8_t> written;
    uint32_t offset = 0;
    // Running past two whole chunks plus 12345 bytes makes the capture fill at least three chunks.
    while (written.size() < 2 * CaptureChunks::kChunkBytes + 12345) {
        void *p1, *p2;
        uint32_t n1, n2;
        ASSERT_TRUE(buffer->Lock(offset, step, &p1, &n1, &p2, &n2));
        for (uint32_t i = 0; i < n1 + n2; ++i) {
            // The pattern repeats every 251 bytes and 16384 is not a multiple of 251, so a byte
            // landing a buffer length off would not match.
            const auto byte = static_cast<uint8_t>((written.size() * 7) % 251);
            (i < n1 ? static_cast<uint8_t*>(p1)[i] : static_cast<uint8_t*>(p2)[i - n1]) = byte;
            written.push_back(byte);
        }
        ASSERT_TRUE(buffer->Unlock(p1, n1, p2, n2));
        offset = (offset + step) % size;
    }
    EXPECT_EQ(control::CapturedBytes(), written.size());
    // At least 12345 bytes lie past two chunks, so the tail is at least 13345 bytes and begins
    // 1000 bytes before the last chunk edge the capture crossed.
    const size_t tail = written.size() - 2 * CaptureChunks::kChunkBytes + 1000;  // across the last chunk's edge
    EXPECT_TRUE(control::CapturedTail(tail) == std::vector<uint8_t>(written.end() - tail, written.end()));
    const std::vector<uint8_t> captured = control::Captured();
    ASSERT_EQ(captured.size(), written.size());
    EXPECT_TRUE(captured == written) << "first difference at byte "
                                     << std::mismatch(captured.begin(), captured.end(), written.begin()).first -
                                            captured.begin();
    ASSERT_TRUE(control::SaveWav("long.wav", control::CapturedFormat(), captured));
    std::ifstream in("long.wav", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A 44-byte header comes before the sample bytes.
    ASSERT_EQ(file.size(), 44u + written.size());
    EXPECT_TRUE(std::equal(written.begin(), written.end(), file.begin() + 44));

    // A fresh capture discards everything recorded so far.
    control::StartCapture();
    EXPECT_TRUE(control::Captured().empty());
}

// A card that catches up with the writer plays the very region being written. Each of its pulls
// must hold one whole write, never the half-written bytes of the next.
TEST_F(OutputDeviceTest, ACardPlayingTheRegionBeingWrittenHearsWholeWritesOnly) {
    // 256 bytes is 64 frames.
    const uint32_t size = 256;
    auto buffer = OutputDevice::Open()->CreateBuffer(stereo, size);
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->Play());
    std::atomic<bool> done{false};
    std::atomic<int> torn{0};
    // The card thread pulls the whole buffer over and over and counts each byte that differs from
    // the first; one write fills the buffer with a single value, so a mixed pull means it saw a
    // write half done.
    std::thread card([&] {
        uint8_t pulled[size];
        while (!done) {
            buffer->Pull(pulled, size);
            for (uint32_t i = 1; i < size; ++i)
                if (pulled[i] != pulled[0]) ++torn;
        }
    });
    for (int pass = 0; pass < 2000; ++pass) {
        void *p1, *p2;
        uint32_t n1, n2;
        // From 128 for 256 bytes covers the whole buffer in two parts of 128, so each pass
        // rewrites every byte the card reads.
        ASSERT_TRUE(buffer->Lock(size / 2, size, &p1, &n1, &p2, &n2));
        std::memset(p1, pass & 0xff, n1);
        std::memset(p2, pass & 0xff, n2);
        ASSERT_TRUE(buffer->Unlock(p1, n1, p2, n2));
    }
    done = true;
    card.join();
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(OutputDeviceTest, ForcedFailures) {
    control::SetOpenFails(true);
    EXPECT_FALSE(OutputDevice::Open());
    control::SetOpenFails(false);
    auto device = OutputDevice::Open();
    ASSERT_TRUE(device);

    control::SetMaxChannels(2);
    // Six channels exceed the forced limit of two.
    EXPECT_FALSE(device->CreateBuffer(PcmFormat{48000, 6, 16, 63}, 6 * 2048));
    EXPECT_TRUE(device->CreateBuffer(stereo, 4096));
    // 4095 is not a multiple of the 4-byte frame.
    EXPECT_FALSE(device->CreateBuffer(stereo, 4095)) << "not whole frames";

    uint32_t config = 0;
    control::SetSpeakerConfig(kSpeaker5Point1);
    ASSERT_TRUE(device->GetSpeakerConfig(config));
    EXPECT_EQ(config, kSpeaker5Point1);
    // With false as the second argument the speaker query fails.
    control::SetSpeakerConfig(kSpeakerStereo, false);
    EXPECT_FALSE(device->GetSpeakerConfig(config));

    auto buffer = device->CreateBuffer(stereo, 4096);
    uint32_t play, write;
    control::SetPositionFails(true);
    EXPECT_FALSE(buffer->GetCurrentPosition(play, write));
    // The buffers created inside the checks above are destroyed at the end of those statements, so
    // only buffer is alive, and a failed position query does not drop it.
    EXPECT_EQ(control::LiveBuffers(), 1);
}

TEST_F(OutputDeviceTest, SavedWavReadsBack) {
    qvtest::TempTree tree;
    // Eight bytes are two stereo frames of 16-bit samples.
    const std::vector<uint8_t> data = {1, 0, 0xFF, 0x7F, 0, 0x80, 2, 0};
    ASSERT_TRUE(control::SaveWav("out.wav", stereo, data));
    std::ifstream in("out.wav", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_EQ(file.size(), 44u + data.size());
    auto u32 = [&](size_t at) {
        // Little-endian reads; the top byte is widened to uint32_t before it is shifted by 24.
        return file[at] | file[at + 1] << 8 | file[at + 2] << 16 | uint32_t(file[at + 3]) << 24;
    };
    auto u16 = [&](size_t at) { return uint32_t(file[at] | file[at + 1] << 8); };
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "RIFF");
    // The RIFF size counts all but the first 8 bytes: 44 - 8 + data.
    EXPECT_EQ(u32(4), 36u + data.size());
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 16), "WAVEfmt ");
    // At 20 the format tag 1 (PCM), then channels at 22, rate at 24, byte rate 48000 * 4 = 192000
    // at 28, block align at 32, bits at 34.
    EXPECT_EQ(u16(20), 1u);
    EXPECT_EQ(u16(22), 2u);
    EXPECT_EQ(u32(24), 48000u);
    EXPECT_EQ(u32(28), 192000u);
    EXPECT_EQ(u16(32), 4u);
    EXPECT_EQ(u16(34), 16u);
    EXPECT_EQ(std::string(file.begin() + 36, file.begin() + 40), "data");
    EXPECT_EQ(u32(40), data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), file.begin() + 44));
    // A path into a folder that does not exist makes SaveWav fail.
    EXPECT_FALSE(control::SaveWav("missing-dir/out.wav", stereo, data));
}

}  // namespace
