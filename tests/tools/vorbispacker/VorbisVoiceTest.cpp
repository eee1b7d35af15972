// A packed Vorbis sound posted as an event plays through a voice like PCM: its tone reaches
// the device at its pitch and for its length, once or looped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "VorbisFixture.h"
#include "sound/engine/vorbis/CSxSrcBankVorbis.h"
#include "tests/sound/engine/SxMemoryStreams.h"
#include "tests/sound/engine/SxVoiceFixture.h"

namespace {

using namespace SX;
namespace bw = bankwriter;
using sxtest::g_ended;
using sxtest::g_media;

// The voice fixture with the Vorbis codec registered, and a tree for the encoder's files.
class VorbisVoice : public sxtest::VoiceFixture {
protected:
    void SetUp() override {
        VoiceFixture::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(RegisterVorbisCodec(), SX_Success);
    }
    void LoadSound(int loops) { VoiceFixture::LoadSound({bw::PropI(SxProp_LoopCount, loops)}, 4); }
    qvtest::TempTree tree;
};

TEST_F(VorbisVoice, PostedEventPlaysThePackedToneForItsLengthAndLoops) {
    const uint32_t frames = 16000;  // a third of a second
    double lengths[2] = {};
    for (int loops : {1, 3}) {
        SCOPED_TRACE(loops);
        Restart();
        std::vector<int16_t> samples(frames);
        for (uint32_t i = 0; i < frames; ++i)
            samples[i] =
                static_cast<int16_t>(std::lrint(0.5 * 32767 * std::sin(2 * 3.14159265358979 * 1000.0 * i / 48000)));
        g_media = vorbistest::Pack(vorbistest::Encode(tree, samples, 1, 48000, 5), true);
        LoadSound(loops);
        SxPlayingID id = 0;
        const std::vector<float> left = PlayAndCapture(id, 300);
        ASSERT_NE(id, 0u);
        EXPECT_EQ(g_ended, std::vector<SxPlayingID>{id});
        // Where the tone is heard, and its pitch by its rising zero crossings.
        size_t first = left.size(), last = 0, crossings = 0;
        for (size_t i = 1; i < left.size(); ++i) {
            if (std::fabs(left[i]) > 0.1f) {
                first = std::min(first, i);
                last = i;
            }
            if (left[i - 1] < 0.0f && left[i] >= 0.0f && std::fabs(left[i] - left[i - 1]) > 0.01f) ++crossings;
        }
        ASSERT_LT(first, last);
        // The voice's first and last frames fade, as for PCM.
        EXPECT_NEAR(double(last - first), double(frames) * loops, 1000.0);
        lengths[loops == 3] = double(last - first);
        EXPECT_NEAR(crossings * 48000.0 / (last - first), 1000.0, 10.0);
    }
    // Each pass after the first adds exactly the file's frames: the loop neither drops nor
    // repeats a packet's worth.
    EXPECT_NEAR(lengths[1] - lengths[0], 2.0 * frames, 50.0);
}

TEST_F(VorbisVoice, SeekIntoALoopingSoundLandsInItsLoopWithThePassesLeftFromThere) {
    // One second of tone, looped over the whole file; a seek counts from the start of the whole
    // play, its passes laid end to end.
    constexpr uint32_t kFrames = 48000;
    constexpr double kForever = -1.0;
    struct Case {
        const char* what;
        int loops;
        std::vector<SeekStep> seeks;
        double heard;  // frames from the start of the sound to its end; kForever: it plays on
    } cases[] = {
        {"looping forever, to 1500 ms: inside the loop", 0, {{2, false, 1500.0f}}, kForever},
        {"half of three passes: the middle of the second", 3, {{2, true, 0.5f}}, 2048.0 + 72000.0},
        {"a fraction of 0 after a time: the start", 1, {{2, false, 600.0f}, {4, true, 0.0f}}, 4096.0 + 48000.0},
    };
    std::vector<int16_t> samples(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        samples[i] =
            static_cast<int16_t>(std::lrint(0.5 * 32767 * std::sin(2 * 3.14159265358979 * 1000.0 * i / 48000)));
    const std::vector<uint8_t> media = vorbistest::Pack(vorbistest::Encode(tree, samples, 1, 48000, 5), true);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        g_media = media;
        LoadSound(c.loops);
        SxPlayingID id = 0;
        const std::vector<float> left = PlaySeeking(c.seeks, id, 240);
        size_t first = left.size(), last = 0;
        for (size_t i = 0; i < left.size(); ++i)
            if (std::fabs(left[i]) > 0.1f) {
                first = std::min(first, i);
                last = i;
            }
        ASSERT_LT(first, last);
        if (c.heard == kForever) {
            EXPECT_TRUE(g_ended.empty()) << "still playing after five seconds";
            EXPECT_GT(last + 1024, left.size()) << "and heard";
            continue;
        }
        EXPECT_EQ(g_ended, std::vector<SxPlayingID>{id});
        EXPECT_NEAR(double(last - first), c.heard, 1600.0);
    }
}

// The Vorbis voices streamed from files in memory.
using VorbisStreamedVoice = sxtest::WithMemoryStreams<VorbisVoice>;

TEST_F(VorbisStreamedVoice, ASeekWhileTheSetupIsStillToComeIsTakenOnceItHasCome) {
    // The stream's first buffer holds the header and no more; the seek table and the setup come
    // four frames later. A seek to 750 ms in between: the last quarter of the second is heard.
    constexpr uint32_t kFrames = 48000, kFile = 88;
    std::vector<int16_t> samples(kFrames);
    for (uint32_t i = 0; i < kFrames; ++i)
        samples[i] =
            static_cast<int16_t>(std::lrint(0.5 * 32767 * std::sin(2 * 3.14159265358979 * 1000.0 * i / 48000)));
    streams.files[kFile] = vorbistest::Pack(vorbistest::Encode(tree, samples, 1, 48000, 5));
    SxMediaInfo media;
    ASSERT_EQ(SxParseMedia(streams.files[kFile].data(), uint32_t(streams.files[kFile].size()), false, media),
              SX_Success);
    streams.headBytes = media.dataOffset + 2;
    streams.headLeadFrames = 4;
    bw::Source source;
    source.pluginID = 4 << 16 | 1;
    source.streamType = 1;
    source.fileID = kFile;
    source.mediaID = kFile;
    LoadSource(source, {});
    SxPlayingID id = 0;
    const std::vector<float> left = PlaySeeking({{1, false, 750.0f}}, id, 60);
    size_t first = left.size(), last = 0;
    for (size_t i = 0; i < left.size(); ++i)
        if (std::fabs(left[i]) > 0.1f) {
            first = std::min(first, i);
            last = i;
        }
    ASSERT_LT(first, last) << "the sound is heard";
    EXPECT_EQ(g_ended, std::vector<SxPlayingID>{id});
    EXPECT_NEAR(double(last - first), 12000.0, 1600.0);
}

}  // namespace
