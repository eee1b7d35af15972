#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "VorbisFixture.h"

namespace {

using namespace vorbistest;

struct Case {
    const char* what;
    Kind kind;
    uint32_t channels;
    uint32_t rate;
    int quality;
};

class VorbisDecode : public ::testing::Test {
protected:
    qvtest::TempTree tree;
};

TEST_F(VorbisDecode, PackedDecodeMatchesTheStandardDecoder) {
    const Case cases[] = {
        {"mono tone", Kind::Tone, 1, 44100, 3},
        {"mono noise, low quality", Kind::Noise, 1, 48000, 0},
        {"stereo tone", Kind::Tone, 2, 48000, 5},
        {"stereo noise, high quality", Kind::Noise, 2, 44100, 9},
        {"stereo silence", Kind::Silence, 2, 44100, 4},
        {"stereo transients: short and long blocks", Kind::Transient, 2, 48000, 6},
        {"5.1 tone", Kind::Tone, 6, 48000, 4},
        {"5.1 transients", Kind::Transient, 6, 44100, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<int16_t> samples = Generate(c.kind, c.rate * 3 / 4, c.channels, c.rate);
        const std::vector<uint8_t> ogg = Encode(tree, samples, c.channels, c.rate, c.quality);
        const std::vector<uint8_t> media = Pack(ogg);
        Opened opened;
        ASSERT_TRUE(Open(media, opened));
        EXPECT_EQ(opened.format.totalFrames, samples.size() / c.channels);
        if (c.kind == Kind::Transient) {
            const auto blocks = BlockCounts(opened);
            EXPECT_GT(blocks.first, 0u);   // short blocks around the attacks
            EXPECT_GT(blocks.second, 0u);  // long blocks between them
        }
        const std::vector<int16_t> expected = Reference(ogg, c.channels);
        EXPECT_TRUE(WithinOne(DecodeFrom(opened, 0, 0), expected));
    }
}

}  // namespace

namespace {

// The level of a third-octave band around centre in 16-bit samples: the mean power of sines
// probed an eighth of the band apart across it.
double ThirdOctaveDb(const std::vector<int16_t>& samples, uint32_t rate, double centre) {
    const double pi = 3.14159265358979323846;
    double power = 0.0;
    for (int probe = 0; probe < 8; ++probe) {
        const double hz = centre * std::exp2((probe - 3.5) / 24.0);
        const double k = 2.0 * std::cos(2.0 * pi * hz / rate);
        double s1 = 0.0, s2 = 0.0;
        for (int16_t sample : samples) {
            const double s = sample + k * s1 - s2;
            s2 = s1;
            s1 = s;
        }
        power += std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2);
    }
    return 10.0 * std::log10(std::max(power, 1e-9));
}

// Sound made at 48 kHz with its highs, encoded at the quality the sample content's music uses:
// every codebook of it is in the library, so it packs as it is, and what the packed media decode
// to keeps each third-octave band of what went in, the highs as the lows.
TEST_F(VorbisDecode, MusicAt48kHzPacksAsItIsAndKeepsItsHighs) {
    constexpr uint32_t kRate = 48000, kQuality = 5;
    const uint32_t frames = kRate * 3 / 2;
    // A tone over noise that fills every band up to the top.
    std::vector<int16_t> samples = Generate(Kind::Noise, frames, 1, kRate);
    const std::vector<int16_t> tone = Generate(Kind::Tone, frames, 1, kRate);
    for (uint32_t i = 0; i < frames; ++i) samples[i] = static_cast<int16_t>(samples[i] + tone[i] / 4);
    const std::vector<uint8_t> ogg = Encode(tree, samples, 1, kRate, kQuality);
    QV::vorbis::OggStream stream;
    std::string error;
    ASSERT_TRUE(QV::vorbis::ReadOgg(ogg, stream, error)) << error;
    std::vector<uint8_t> media;
    ASSERT_TRUE(QV::vorbis::Pack(stream, SX::SxVorbisBuiltInLibrary(), {}, media, error)) << error;
    Opened opened;
    ASSERT_TRUE(Open(media, opened));
    EXPECT_EQ(opened.format.sampleRate, kRate);
    const std::vector<int16_t> decoded = DecodeFrom(opened, 0, 0);
    ASSERT_EQ(decoded.size(), samples.size());
    double strongest = -1e9;
    std::vector<std::pair<double, double>> bands;  // centre, level in
    for (int n = 21; n <= 41; ++n) {
        const double centre = std::pow(10.0, n / 10.0);  // 125 Hz to 12.5 kHz
        bands.emplace_back(centre, ThirdOctaveDb(samples, kRate, centre));
        strongest = std::max(strongest, bands.back().second);
    }
    for (const auto& [centre, in] : bands) {
        SCOPED_TRACE(std::to_string(centre) + " Hz");
        EXPECT_GT(in, strongest - 40.0) << "the signal fills the band";
        EXPECT_NEAR(ThirdOctaveDb(decoded, kRate, centre), in, 3.0);
    }
}

}  // namespace
