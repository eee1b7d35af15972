// Modal synth: a struck mode rings at its frequency and decays by its bandwidth; the mode list
// randomisation works on each instance's own copy; a block without modes takes them from the
// effect's media; tails, layouts and malformed blocks and media.
#include <limits>

#include "platform/os/Random.h"
#include "sound/plugins/effects/CSxModalSynth.h"
#include "SxFxTestSupport.h"
#include "tests/sound/plugins/SxFxProbes.h"

namespace fxtest {
namespace {

// Every test starts at this rate, and the sample counts below are read against it: 9600 samples
// are 0.2 s, 4800 are 0.1 s and 960 are 20 ms.
constexpr uint32_t kRate = 48000;
using ModalRig = Rig<CSxModalSynth, CSxModalSynthParams>;

struct Mode {
    float frequency, second, bandwidth;
};

// Builds the effect's block. Eight floats (dryDb, a zero, freqShift, freqRange, bwShift, a zero,
// spread, used) fill 32 bytes, and three bytes of 1 bring it to 35. Then come the list level, a
// 16-bit count and 12 bytes per mode, so two modes give 35 + 4 + 2 + 24 = 65 bytes. The default
// dryDb of -200 keeps the strike itself out of the output; the "neither" case passes 0 and gets
// the strike back.
Block ModalBlock(std::vector<Mode> modes, float dryDb = -200.0f, float freqShift = 0, float freqRange = 0,
                 float bwShift = 0, float spread = 0, float used = 100, float listLevel = 0) {
    Block b;
    b.F32(dryDb).F32(0).F32(freqShift).F32(freqRange).F32(bwShift).F32(0).F32(spread).F32(used);
    b.U8(1).U8(1).U8(1).F32(listLevel).U16(static_cast<uint16_t>(modes.size()));
    for (const Mode& m : modes) b.F32(m.frequency).F32(m.second).F32(m.bandwidth);
    return b;
}

// The modes' media: the list level, the count and the modes, as the block holds them from offset
// 35.
std::vector<uint8_t> ModesMedia(std::vector<Mode> modes, float listLevel = 0) {
    Block b;
    b.F32(listLevel).U16(static_cast<uint16_t>(modes.size()));
    for (const Mode& m : modes) b.F32(m.frequency).F32(m.second).F32(m.bandwidth);
    return b.bytes;
}

// Puts a single 1.0 at the start of the first buffer and silent buffers after it, joining 1024
// samples of channel 0 from each, so 24 buffers give 24576 samples. Each call builds a new Buffer,
// so only the effect carries state from one call to the next.
std::vector<float> StrikeResponse(ModalRig& rig, int buffers) {
    std::vector<float> out;
    for (int i = 0; i < buffers; ++i) {
        Buffer b(0x4);
        if (i == 0) b.Channel(0)[0] = 1.0f;
        rig.effect->Execute(&b.buffer);
        out.insert(out.end(), b.Channel(0), b.Channel(0) + 1024);
    }
    return out;
}

TEST(ModalSynth, AStruckModeRingsAtItsFrequencyAndDecaysByItsBandwidth) {
    struct Case {
        float frequency, bandwidth;
    };
    for (const Case& c : {Case{1000.0f, 10.0f}, Case{440.0f, 5.0f}, Case{3000.0f, 20.0f}}) {
        ModalRig rig(CreateModalSynth, CreateModalSynthParams);
        const Block block = ModalBlock({{c.frequency, 0, c.bandwidth}});
        ASSERT_EQ(rig.Start(kRate, 0x4, &block), SX_Success);
        const std::vector<float> out = StrikeResponse(rig, 24);
        // A sine crosses zero twice a cycle, so the count over the first 0.2 s, divided by 2 and
        // by 0.2, is the frequency. At 1000 Hz that is about 400 crossings, and 400 / 2 / 0.2 =
        // 1000, within the 1% (10 Hz) allowed.
        int crossings = 0;
        for (size_t i = 1; i < 9600; ++i) crossings += (out[i - 1] < 0) != (out[i] < 0);
        EXPECT_NEAR(crossings / 2.0 / 0.2, c.frequency, 0.01 * c.frequency);
        // The envelope falls as e^(-pi bandwidth t).
        const double early = Peak(out.data() + 4800, 960), late = Peak(out.data() + 9600, 960);
        // The two peaks are 0.1 s apart, so their ratio should be e^(-pi × bandwidth × 0.1). For
        // 10 Hz that is e^(-3.14), about -27.3 dB, with 0.5 dB allowed either way.
        EXPECT_NEAR(ToDb(late / early), ToDb(std::exp(-kPi * c.bandwidth * 0.1)), 0.5) << c.frequency;
    }
}

// Buffers of any length ring the same: a strike played through buffers of one length gives, sample
// for sample, what it gives through 1024-frame buffers, longer buffers included.
TEST(ModalSynth, BuffersOfAnyLengthRingAlike) {
    const Block block = ModalBlock({{1000, 0, 10}, {2500, 0, 30}});
    ModalRig reference(CreateModalSynth, CreateModalSynthParams);
    ASSERT_EQ(reference.Start(kRate, 0x4, &block), SX_Success);
    const std::vector<float> expected = StrikeResponse(reference, 8);
    // 1000 does not divide 1024, and 2048 and 8192 hold the whole reference in four buffers or
    // one, so buffer boundaries fall where the reference has none.
    for (uint16_t frames : {64, 1000, 1024, 2048, 8192}) {
        SCOPED_TRACE(frames);
        ModalRig rig(CreateModalSynth, CreateModalSynthParams);
        ASSERT_EQ(rig.Start(kRate, 0x4, &block), SX_Success);
        std::vector<float> out;
        // Buffers are added until the reference length is reached and the surplus is cut off. With
        // 1000 frames that takes 9 buffers, 9000 samples, trimmed to 8192.
        for (bool first = true; out.size() < expected.size(); first = false) {
            Buffer b(0x4, frames);
            if (first) b.Channel(0)[0] = 1.0f;
            rig.effect->Execute(&b.buffer);
            out.insert(out.end(), b.Channel(0), b.Channel(0) + frames);
        }
        out.resize(expected.size());
        // Keeps a silent effect from matching a silent reference.
        ASSERT_GT(Peak(out.data() + 4096, 1024), 0.0) << "it rings";
        for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-6f) << "sample " << i;
    }
}

TEST(ModalSynth, RandomisationShiftsDropsAndRaisesModesOfTheInstanceOnly) {
    ModalRig rig(CreateModalSynth, CreateModalSynthParams);
    // A freqShift of 100 doubles each frequency, as the checks below show: 1000 to 2000, 2000 to
    // 4000, 8 to 16 and 15000 to 30000.
    const Block block = ModalBlock({{1000, 7, 10}, {15000, 0, 10}, {8, 0, 10}, {2000, 0, 10}}, -200.0f, 100.0f);
    ASSERT_EQ(rig.Start(kRate, 0x4, &block), SX_Success);
    ASSERT_EQ(qvtest::ModalSynthProbe::ModeCount(*rig.effect), 3u) << "15 kHz an octave up reaches half the rate";
    std::vector<float> frequencies;
    // The list is not sorted again after the drop: slot 1, left empty by the 30 kHz mode, takes
    // the last mode, so the order is 2000, 4000, 20.
    for (uint32_t i = 0; i < 3; ++i) frequencies.push_back(qvtest::ModalSynthProbe::Modes(*rig.effect)[i].frequency);
    EXPECT_FLOAT_EQ(frequencies[0], 2000.0f);
    EXPECT_FLOAT_EQ(frequencies[1], 4000.0f) << "the last mode moved into the dropped one's place";
    EXPECT_FLOAT_EQ(frequencies[2], 20.0f) << "16 Hz is raised to 20 Hz";
    EXPECT_EQ(qvtest::ModalSynthProbe::Modes(*rig.effect)[0].secondValue, 7.0f);
    // The shared parameter object keeps its list: a second instance shifts from the same start.
    EXPECT_EQ(rig.params->modeCount, 4u);
    EXPECT_FLOAT_EQ(rig.params->modes[0].frequency, 1000.0f);
    // A second instance is created and initialised by hand from rig.params. Had the first Init
    // shifted that object's list, this one would land on 4000 instead of 2000. The rig does not
    // own it, so it is given Term here.
    CSxModalSynth* second = static_cast<CSxModalSynth*>(CreateModalSynth(&rig.allocator));
    SxAudioFormat format = Format(kRate, 0x4);
    ASSERT_EQ(second->Init(&rig.allocator, &rig.context, rig.params, format), SX_Success);
    EXPECT_FLOAT_EQ(qvtest::ModalSynthProbe::Modes(*second)[0].frequency, 2000.0f);
    second->Term(&rig.allocator);
}

TEST(ModalSynth, LevelSpreadPairsAndModesUsed) {
    struct Case {
        uint32_t modes;
        float used;
        uint32_t wantUsed;
        uint32_t wantSpread;
    };
    // Each case gives the list length, the percentage used, and the expected used count and number
    // of non-zero level offsets. 50% of 5 modes is 2.5, which must come out as 3.
    const Case cases[] = {{8, 100, 8, 4}, {5, 50, 3, 2}, {1, 100, 1, 0}, {2, 100, 2, 2}, {0, 100, 0, 0}};
    for (const Case& c : cases) {
        // Reseeding before each case makes any random draws made during Start repeat, so the
        // offsets compared below are the same on every run.
        platform::crt_srand(7);
        std::vector<Mode> modes;
        for (uint32_t i = 0; i < c.modes; ++i) modes.push_back({500.0f + 100.0f * i, 0, 10});
        ModalRig rig(CreateModalSynth, CreateModalSynthParams);
        const Block block = ModalBlock(modes, -200.0f, 0, 0, 0, 6.0f, c.used);
        ASSERT_EQ(rig.Start(kRate, 0x4, &block), SX_Success);
        EXPECT_EQ(qvtest::ModalSynthProbe::ModesUsed(*rig.effect), c.wantUsed) << c.modes;
        uint32_t spread = 0;
        for (uint32_t i = 0; i < qvtest::ModalSynthProbe::ModeCount(*rig.effect); ++i)
            spread += qvtest::ModalSynthProbe::Modes(*rig.effect)[i].levelOffset != 0.0f;
        EXPECT_EQ(spread, c.wantSpread) << c.modes;
        // Offsets sit only on the first wantSpread modes, and every later mode keeps 0.
        for (uint32_t i = c.wantSpread; i < qvtest::ModalSynthProbe::ModeCount(*rig.effect); ++i)
            EXPECT_EQ(qvtest::ModalSynthProbe::Modes(*rig.effect)[i].levelOffset, 0.0f);
        // Offsets come in pairs of opposite sign, checked on the first pair; with one mode or none
        // there is no pair.
        if (c.wantSpread) {
            EXPECT_EQ(qvtest::ModalSynthProbe::Modes(*rig.effect)[0].levelOffset,
                      -qvtest::ModalSynthProbe::Modes(*rig.effect)[1].levelOffset);
        }
    }
}

TEST(ModalSynth, RingOutKeepsTheVoiceAliveDownToMinus72Db) {
    ModalRig rig(CreateModalSynth, CreateModalSynthParams);
    const Block block = ModalBlock({{800, 0, 10}});
    ASSERT_EQ(rig.Start(kRate, 0x4, &block), SX_Success);
    Buffer strike(0x4);
    strike.Channel(0)[0] = 1.0f;
    // The strike buffer holds only 10 valid frames and already marks the input as ended. Because
    // the mode still rings, the effect must fill it to 1024 and pass it on as DataReady.
    strike.buffer.validFrames = 10;
    strike.buffer.state = SX_NoMoreData;
    rig.effect->Execute(&strike.buffer);
    EXPECT_EQ(strike.buffer.validFrames, 1024) << "padded with silence";
    EXPECT_EQ(strike.buffer.state, SX_DataReady);
    // buffers counts the strike buffer as the first. At 10 Hz bandwidth the level falls by pi × 10
    // × 8.686, about 273 dB a second, so 72 dB take about 0.26 s, some 12 buffers of 1024, which
    // the bound of more than 8 leaves room for.
    int buffers = 1;
    double lastLevel = 0.0;
    while (true) {
        Buffer b(0x4);
        b.buffer.validFrames = 0;
        b.buffer.state = SX_NoMoreData;
        rig.effect->Execute(&b.buffer);
        if (b.buffer.state == SX_NoMoreData) {
            lastLevel = ToDb(Rms(b.Channel(0), 1024));
            break;
        }
        // Caps the wait at 200 buffers, about 4.3 s, so a voice that never ends fails instead of
        // hanging.
        ASSERT_LT(++buffers, 200);
    }
    EXPECT_LT(lastLevel, -72.0);
    EXPECT_GT(buffers, 8);  // about 0.26 s to fall by 72 dB

    ModalRig quiet(CreateModalSynth, CreateModalSynthParams);
    ASSERT_EQ(quiet.Start(kRate, 0x4, &block), SX_Success);
    Buffer silent(0x4);
    silent.buffer.state = SX_NoMoreData;
    quiet.effect->Execute(&silent.buffer);
    EXPECT_EQ(silent.buffer.state, SX_NoMoreData) << "nothing rings: the voice ends at once";
}

TEST(ModalSynth, StereoIsRefusedAndMalformedBlocksKeepDefaults) {
    ModalRig stereo(CreateModalSynth, CreateModalSynthParams);
    const Block one = ModalBlock({{500, 0, 10}});
    EXPECT_EQ(stereo.Start(kRate, 0x3, &one), SX_UnsupportedChannelConfig);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // cut claims two modes but lacks the last byte of the second. extra has one byte past its
    // single mode. In both the size disagrees with the count, and the refused block leaves the
    // mode count at 0.
    Block cut = ModalBlock({{500, 0, 10}, {700, 0, 10}});
    cut.bytes.resize(cut.bytes.size() - 1);
    Block extra = ModalBlock({{500, 0, 10}});
    extra.U8(1);
    for (const Block& block : {cut, extra}) {
        ModalRig rig(CreateModalSynth, CreateModalSynthParams);
        EXPECT_EQ(rig.Start(kRate, 0x4, &block), SX_InvalidParameter);
        EXPECT_EQ(rig.params->modeCount, 0u);
    }
    // Every float of the header and the modes is NaN in the first block and infinite in the
    // second. Start must still succeed and the ring stay finite, so these values are held to
    // ranges rather than refused.
    for (const Block& block : {ModalBlock({{nan, nan, nan}, {inf, inf, inf}}, nan, nan, nan, nan, nan, nan, nan),
                               ModalBlock({{-inf, 0, -inf}, {1000, 0, 0}}, inf, inf, -inf, inf, inf, inf, inf)}) {
        ModalRig rig(CreateModalSynth, CreateModalSynthParams);
        ASSERT_EQ(rig.Start(kRate, 0x4, &block), SX_Success);
        const std::vector<float> out = StrikeResponse(rig, 3);
        for (float v : out) ASSERT_TRUE(std::isfinite(v));
    }
    CountingAllocator allocator;
    ISxPluginParam* params = CreateModalSynthParams(&allocator);
    params->Init(&allocator, nullptr, 0);
    const float v = 1.0f;
    EXPECT_EQ(params->SetParam(11, &v, 4), SX_InvalidParameter);
    EXPECT_EQ(params->SetParam(0, nullptr, 4), SX_InvalidParameter);
    Block list;
    list.F32(0).U16(2).F32(100).F32(0).F32(3);  // says two modes, holds one
    // The list ID takes the layout of ModesMedia: level, count and 12 bytes per mode. These 18
    // bytes hold one mode where the count needs 30 bytes. The three floats added next complete it,
    // and the clone carries both modes.
    EXPECT_EQ(params->SetParam(32767, list.Data(), list.Size()), SX_InvalidParameter);
    list.F32(200).F32(0).F32(3);
    EXPECT_EQ(params->SetParam(32767, list.Data(), list.Size()), SX_Success);
    ISxPluginParam* copy = params->Clone(&allocator);
    EXPECT_EQ(static_cast<CSxModalSynthParams*>(copy)->modeCount, 2u);
    copy->Term(&allocator);
    params->Term(&allocator);
    EXPECT_EQ(allocator.live, 0);
}

// A block that lists no modes rings those its media lists, with the media's list level, as the
// same list in the block would; a block with modes of its own keeps them whatever the media
// holds, and with neither the input passes unchanged.
TEST(ModalSynth, ABlockWithoutModesRingsTheModesOfItsMedia) {
    const std::vector<Mode> modes = {{440, 0, 5}, {1250, 7, 20}};
    const Block inBlock = ModalBlock(modes, -200, 0, 0, 0, 0, 100, 6);
    ModalRig reference(CreateModalSynth, CreateModalSynthParams);
    ASSERT_EQ(reference.Start(kRate, 0x4, &inBlock), SX_Success);
    const std::vector<float> expected = StrikeResponse(reference, 6);
    ASSERT_GT(Peak(expected.data() + 2048, 1024), 1e-3) << "it rings";

    struct Case {
        const char* what;
        Block block;
        std::vector<uint8_t> media;
        bool rings;  // rings the modes above; else the strike passes as it came
    };
    // In the first case the block has no modes and the media holds the list. In the second, the
    // block's modes win over a 3000 Hz media list. In the third there is no list anywhere and
    // dryDb is 0, so the 1.0 must come out alone and every later sample be exactly 0.
    const Case cases[] = {
        {"modes from the media", ModalBlock({}), ModesMedia(modes, 6), true},
        {"the block's own modes", inBlock, ModesMedia({{3000, 0, 50}}), true},
        {"neither", ModalBlock({}, 0), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ModalRig rig(CreateModalSynth, CreateModalSynthParams);
        // The media is set before Start, because Init is where the effect reads it.
        rig.context.media = c.media;
        ASSERT_EQ(rig.Start(kRate, 0x4, &c.block), SX_Success);
        const std::vector<float> out = StrikeResponse(rig, 6);
        if (c.rings) {
            for (size_t i = 0; i < expected.size(); ++i) ASSERT_NEAR(out[i], expected[i], 1e-6f) << "sample " << i;
        } else {
            EXPECT_FLOAT_EQ(out[0], 1.0f);
            EXPECT_EQ(Peak(out.data() + 1, out.size() - 1), 0.0);
        }
    }
}

// Media that is not a mode list is refused at Init, the effect leaving nothing allocated; values
// out of range in it are held to their ranges as the block's are.
TEST(ModalSynth, MediaThatIsNoModeListIsRefused) {
    std::vector<uint8_t> cut = ModesMedia({{500, 0, 10}, {700, 0, 10}});
    cut.pop_back();
    // The second media is 5 bytes: a 4-byte level and a single byte where the 16-bit count needs
    // two.
    for (const std::vector<uint8_t>& media : {cut, std::vector<uint8_t>{0, 0, 0, 0, 1}}) {
        ModalRig rig(CreateModalSynth, CreateModalSynthParams);
        rig.context.media = media;
        const Block block = ModalBlock({});
        EXPECT_EQ(rig.Start(kRate, 0x4, &block), SX_InvalidFile) << media.size() << " bytes";
    }
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    ModalRig rig(CreateModalSynth, CreateModalSynthParams);
    // The media's level and modes carry NaN and infinities. Start still succeeds and the output
    // stays finite, as it does for the block.
    rig.context.media = ModesMedia({{nan, nan, nan}, {inf, 0, -inf}, {1000, 0, 10}}, nan);
    const Block block = ModalBlock({});
    ASSERT_EQ(rig.Start(kRate, 0x4, &block), SX_Success);
    for (float v : StrikeResponse(rig, 3)) ASSERT_TRUE(std::isfinite(v));
}

}  // namespace
}  // namespace fxtest
