/*
 * Checks that Vorbis sounds streamed from files give the same frames as the same media played from
 * memory, both through whole plays with loops and after seeks, and that every codec refuses more
 * than six channels with the same result. Each test packs encoded audio, writes it into the temp
 * tree as Audio/<id>.med, points a bank source at the bytes in memory and a file source at that
 * id, and compares what the two give. The fixture starts the device with a granularity of 2048.
 * Start waits a file source out of its loading, and Pull drains a source buffer by buffer into one
 * vector of interleaved 16-bit frames.
 */
#include <gtest/gtest.h>

#include <thread>

#include "VorbisFixture.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/voice/CSxSrcBankADPCM.h"
#include "sound/engine/voice/CSxSrcBankPCM.h"
#include "sound/engine/voice/CSxSrcFileADPCM.h"
#include "sound/engine/voice/CSxSrcFilePCM.h"
#include "sound/engine/vorbis/CSxSrcBankVorbis.h"
#include "sound/engine/vorbis/CSxSrcFileVorbis.h"
#include "sound/stream/StreamFixture.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxSourceProbes.h"
#include "tools/mediawriter/MediaWriter.h"

namespace {

using namespace SX;
using namespace vorbistest;

class VorbisStreams : public sxtest::DecodingStreamTest {
protected:
    void SetUp() override {
        DecodingStreamTest::SetUp();
        // Stream buffers smaller than some packets, so that packets straddle them.
        SxDeviceSettings device = DefaultDevice();
        device.granularity = 2048;
        StartDevice(device);
    }
    // A file source answers SX_NotReady while its stream is still loading. This retries up to a
    // million times, yielding between tries, and returns the first other result, or SX_NotReady if
    // no other result ever comes.
    static SXRESULT Start(CSxVPLSrcNode& source) {
        for (int i = 0; i < 1000000; ++i) {
            const SXRESULT result = source.StartSource();
            if (result != SX_NotReady) return result;
            std::this_thread::yield();
        }
        return SX_NotReady;
    }
    // Every frame to the end; a starved stream is waited for, a bounded number of times.
    static std::vector<int16_t> Pull(CSxVPLSrcNode& source, SXRESULT& last, uint32_t request = 1024) {
        std::vector<int16_t> out;
        // Samples are 16-bit, so blockAlign divided by two is the channel count: stereo has a
        // blockAlign of 4, which gives 2.
        const uint32_t channels = source.Format().blockAlign / 2;
        // Two separate limits apply. i counts buffers actually taken, up to 100000, and starved
        // counts empty polls. The loop stops at whichever limit runs out first, or earlier on an
        // end or error state.
        for (int i = 0, starved = 0; i < 100000 && starved < 5000000;) {
            SxNodeBuffer buffer;
            buffer.maxFrames = static_cast<uint16_t>(request);
            source.GetBuffer(buffer);
            // last keeps the state of the final call, so a caller can tell a pull that reached
            // SX_NoMoreData from one cut off by a limit or an error.
            last = static_cast<SXRESULT>(buffer.state);
            if (buffer.state == SX_NoDataReady) {
                ++starved;
                std::this_thread::yield();
                continue;
            }
            // Any state other than data or end of data stops the pull without copying, and last is
            // left holding that state.
            if (buffer.state != SX_DataReady && buffer.state != SX_NoMoreData) break;
            ++i;
            const int16_t* frames = static_cast<const int16_t*>(buffer.frames);
            // Only validFrames times channels samples are valid. They are copied before the buffer
            // is released for the next GetBuffer.
            out.insert(out.end(), frames, frames + size_t(buffer.validFrames) * channels);
            source.ReleaseBuffer();
            // The final buffer can still carry frames, so it is copied before the loop ends.
            if (buffer.state == SX_NoMoreData) break;
        }
        return out;
    }
};

TEST_F(VorbisStreams, StreamedPlaysTheSameFramesAsInMemory) {
    struct {
        const char* what;
        Kind kind;
        uint32_t channels;
        int quality;
        uint16_t loops;
        uint32_t request;
    } cases[] = {
        {"mono tone once", Kind::Tone, 1, 2, 1, 1024},
        {"stereo transients looping three times", Kind::Transient, 2, 6, 3, 700},
        {"5.1 noise, large packets", Kind::Noise, 6, 8, 1, 1024},
        {"stereo silence looping twice", Kind::Silence, 2, 3, 2, 256},
    };
    // Each case gets its own id from 500 upward, so each one writes and streams its own file.
    uint32_t id = 500;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> samples = Generate(c.kind, 48000 / 2, c.channels, 48000);
        const std::vector<uint8_t> media = Pack(Encode(tree_, samples, c.channels, 48000, c.quality), true);
        tree_.Write("Audio/" + std::to_string(id) + ".med", std::string(media.begin(), media.end()));
        CSxSrcBankVorbis bank(nullptr);
        bank.UseMedia(media.data(), uint32_t(media.size()));
        bank.SetLoopCount(c.loops);
        CSxSrcFileVorbis file(nullptr);
        qvtest::FileSourceProbe::UseFile(file, id++);
        file.SetLoopCount(c.loops);
        // The bank source reads from memory and starts at once. The file source goes through Start
        // to wait until its stream is ready.
        ASSERT_EQ(bank.StartSource(), SX_Success);
        ASSERT_EQ(Start(file), SX_Success);
        SXRESULT bankLast = SX_Success, fileLast = SX_Success;
        const std::vector<int16_t> expected = Pull(bank, bankLast, c.request);
        const std::vector<int16_t> got = Pull(file, fileLast, c.request);
        EXPECT_EQ(bankLast, SX_NoMoreData);
        EXPECT_EQ(fileLast, SX_NoMoreData);
        // Loops multiply the file's frames. For example, a stereo bank of 24000 frames looping
        // three times must give 24000 × 2 × 3 = 144000 samples.
        EXPECT_EQ(expected.size(), size_t(bank.TotalFrames()) * c.channels * c.loops);
        EXPECT_TRUE(got == expected) << got.size() << " against " << expected.size();
        file.StopSource();
    }
}

TEST_F(VorbisStreams, StreamedSeeksLandWhereInMemorySeeksLand) {
    const std::vector<int16_t> samples = Generate(Kind::Tone, 48000, 2, 48000);
    const std::vector<uint8_t> media = Pack(Encode(tree_, samples, 2, 48000, 4));
    tree_.Write("Audio/600.med", std::string(media.begin(), media.end()));
    CSxSrcBankVorbis bank(nullptr);
    bank.UseMedia(media.data(), uint32_t(media.size()));
    CSxSrcFileVorbis file(nullptr);
    qvtest::FileSourceProbe::UseFile(file, 600);
    ASSERT_EQ(bank.StartSource(), SX_Success);
    ASSERT_EQ(Start(file), SX_Success);
    // The positions come out of order and include the last frame and a return to 0. Each pull
    // drains the source to its end, so every seek starts from the end of the previous play.
    for (uint32_t position : {30000u, 7u, 4096u, 47999u, 0u}) {
        SCOPED_TRACE(position);
        ASSERT_EQ(bank.Seek(position), SX_Success);
        ASSERT_EQ(file.Seek(position), SX_Success);
        SXRESULT last;
        const std::vector<int16_t> expected = Pull(bank, last);
        // After a seek to p, 48000 − p stereo frames remain. A seek to 30000 leaves 18000 frames,
        // or 36000 samples, and a seek to 47999 leaves exactly one frame.
        EXPECT_EQ(expected.size(), size_t(48000 - position) * 2);
        EXPECT_TRUE(Pull(file, last) == expected);
    }
    file.StopSource();
}

// More than six channels is refused with one result whatever the codec, in memory or streamed:
// PCM and ADPCM from the media writer, Vorbis as the packer makes it from the encoder's file.
TEST_F(VorbisStreams, EveryCodecRefusesMoreThanSixChannelsWithOneResult) {
    // The Codec values index the banks and files arrays below, so their order must match those
    // arrays.
    enum Codec { kPcm, kAdpcm, kVorbis };
    struct Case {
        const char* what;
        Codec codec;
        uint32_t channels;
    } cases[] = {
        {"PCM, 6.1", kPcm, 7},     {"PCM, 7.1", kPcm, 8},       {"ADPCM, 6.1", kAdpcm, 7},
        {"ADPCM, 7.1", kAdpcm, 8}, {"Vorbis, 6.1", kVorbis, 7}, {"Vorbis, 7.1", kVorbis, 8},
    };
    // Ids start at 700, one per case, apart from those used by the other tests.
    uint32_t id = 700;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> media;
        if (c.codec == kVorbis) {
            const std::vector<uint8_t> ogg =
                Encode(tree_, Generate(Kind::Tone, 4800, c.channels, 48000), c.channels, 48000, 4);
            bool reencoded = false;
            std::string error;
            ASSERT_TRUE(QV::vorbis::PackFile(ogg, SX::SxVorbisBuiltInLibrary(), {}, media, reencoded, error)) << error;
        } else {
            // PCM and ADPCM media come from the media writer as a 440 Hz sine with the case's
            // channel layout.
            media = QV::media::Build(QV::media::Sine(440.0, 0.5, 4800, 48000, c.channels == 7 ? 0x70F : 0x63F),
                                     c.codec == kPcm ? QV::media::Encoding::Pcm16 : QV::media::Encoding::Adpcm);
        }
        tree_.Write("Audio/" + std::to_string(id) + ".med", std::string(media.begin(), media.end()));
        CSxSrcBankPCM bankPcm(nullptr);
        CSxSrcBankADPCM bankAdpcm(nullptr);
        CSxSrcBankVorbis bankVorbis(nullptr);
        CSxSrcFilePCM filePcm(nullptr);
        CSxSrcFileADPCM fileAdpcm(nullptr);
        CSxSrcFileVorbis fileVorbis(nullptr);
        // All six sources are built, but only the one picked by c.codec gets media and is started.
        CSxSrcBaseEx* banks[] = {&bankPcm, &bankAdpcm, &bankVorbis};
        CSxSrcFileBase* files[] = {&filePcm, &fileAdpcm, &fileVorbis};
        banks[c.codec]->UseMedia(media.data(), uint32_t(media.size()));
        qvtest::FileSourceProbe::UseFile(*files[c.codec], id++);
        EXPECT_EQ(banks[c.codec]->StartSource(), SX_UnsupportedChannelConfig) << "in memory";
        // The file source goes through Start, so a not-ready reply during loading is not taken as
        // its answer. Only the result it gives once loaded has to equal the in-memory refusal.
        EXPECT_EQ(Start(*files[c.codec]), SX_UnsupportedChannelConfig) << "streamed";
    }
}

}  // namespace
