/*
 * Computes measurements over the sample range [from, to) of a captured stereo sound: the
 * side-to-mid energy ratio, the share of 50 ms blocks that reach a ceiling, per-sample filtered
 * power, gated integrated loudness and an interpolated peak. WeightedPower feeds both
 * IntegratedLoudness and MeanWeightedPower, and Lufs turns a mean power into the loudness scale
 * that the gating and the result use. Every measure clamps `to` to the left channel's length and
 * reads the right channel at the same indices.
 */
#include "tests/app/MixMeasures.h"

#include <algorithm>
#include <cmath>

namespace qvtest {

// Energy of l-r over energy of l+r, in dB. For example l=1, r=0 gives side 1 and mid 1, so 0 dB.
// Identical channels, silence or an empty range leave one sum at zero and return -200.
double SideToMidDb(const CapturedSound& sound, size_t from, size_t to) {
    to = std::min(to, sound.left.size());
    double side = 0.0, mid = 0.0;
    for (size_t i = from; i < to; ++i) {
        const double l = sound.left[i], r = sound.right[i];
        side += (l - r) * (l - r);
        mid += (l + r) * (l + r);
    }
    return side > 0.0 && mid > 0.0 ? 10.0 * std::log10(side / mid) : -200.0;
}

double ShareOfBlocksAtTheCeiling(const CapturedSound& sound, size_t from, size_t to, double ceilingDb) {
    // rate/20 samples is 50 ms at any rate; the limit sits 0.5 dB under the ceiling, so a 0 dB
    // ceiling counts peaks of about 0.944 and up.
    const size_t block = sound.rate / 20;
    const float limit = static_cast<float>(std::pow(10.0, (ceilingDb - 0.5) / 20.0));
    int blocks = 0, limited = 0;
    // Only whole blocks count: a shorter tail at the end of the range is ignored, and a range
    // holding no whole block returns 0.
    for (size_t start = from; start + block <= std::min(to, sound.left.size()); start += block, ++blocks) {
        float peak = 0.0f;
        for (size_t i = start; i < start + block; ++i)
            peak = std::max({peak, std::fabs(sound.left[i]), std::fabs(sound.right[i])});
        if (peak >= limit) ++limited;
    }
    return blocks ? double(limited) / blocks : 0.0;
}

// Runs each channel through a shelf filter and then a high-pass filter and returns, for each
// sample, the sum of the two filtered squares. The coefficients are fixed and do not depend on
// sound.rate.
std::vector<double> WeightedPower(const CapturedSound& sound, size_t from, size_t to) {
    struct Biquad {
        // x1 and x2 hold the last two inputs and y1 and y2 the last two outputs; they start at
        // zero, so the first outputs include the filters settling.
        double b0, b1, b2, a1, a2, x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        double operator()(double x) {
            const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            x2 = x1, x1 = x, y2 = y1, y1 = y;
            return y;
        }
    };
    const Biquad shelf{1.53512485958697, -2.69169618940638, 1.19839281085285, -1.69065929318241, 0.73248077421585};
    const Biquad highPass{1.0, -2.0, 1.0, -1.99004745483398, 0.99007225036621};
    // Each channel gets its own copies, so the two channels never share filter state.
    Biquad left[2] = {shelf, highPass}, right[2] = {shelf, highPass};
    to = std::min(to, sound.left.size());
    std::vector<double> power;
    for (size_t i = from; i < to; ++i) {
        const double l = left[1](left[0](sound.left[i])), r = right[1](right[0](sound.right[i]));
        power.push_back(l * l + r * r);
    }
    return power;
}

double Lufs(double meanPower) { return -0.691 + 10.0 * std::log10(std::max(meanPower, 1e-20)); }

double IntegratedLoudness(const CapturedSound& sound, size_t from, size_t to) {
    const std::vector<double> power = WeightedPower(sound, from, to);
    // Prefix sums: sums[i] is the total of the first i powers, so each block's mean costs one
    // subtraction.
    std::vector<double> sums(power.size() + 1, 0.0);
    for (size_t i = 0; i < power.size(); ++i) sums[i + 1] = sums[i] + power[i];
    // 0.4 s blocks stepped every 0.1 s, each overlapping the next by three quarters. At 48000 Hz,
    // block is 19200 and hop is 4800. Positions count from `from`.
    const size_t block = sound.rate * 2 / 5, hop = sound.rate / 10;
    std::vector<double> blocks;
    for (size_t start = 0; start + block <= power.size(); start += hop)
        blocks.push_back((sums[start + block] - sums[start]) / block);
    const auto gatedMean = [&](double gate) {
        double sum = 0.0;
        int count = 0;
        for (double b : blocks)
            if (Lufs(b) > gate) sum += b, ++count;
        return count ? sum / count : 0.0;
    };
    // First it averages the blocks above -70, then the blocks above that loudness minus 10. For
    // example, if the first pass gives -20, the second keeps the blocks above -30. With no blocks,
    // or none above a gate, the mean is 0 and the result is about -200.7.
    return Lufs(gatedMean(Lufs(gatedMean(-70.0)) - 10.0));
}

double MeanWeightedPower(const CapturedSound& sound, size_t from, size_t to) {
    const std::vector<double> power = WeightedPower(sound, from, to);
    double sum = 0.0;
    for (double p : power) sum += p;
    return power.empty() ? 0.0 : sum / power.size();
}

double TruePeakDb(const CapturedSound& sound, size_t from, size_t to) {
    const double pi = 3.14159265358979323846;
    constexpr int kTaps = 24;
    double taps[3][2 * kTaps];
    // Builds three 48-tap windowed-sinc kernels that estimate the signal a quarter, a half and
    // three quarters of the way to the next sample. t is never a whole number, so pi*t is never
    // zero.
    for (int phase = 1; phase <= 3; ++phase)
        for (int k = -kTaps + 1; k <= kTaps; ++k) {
            const double t = phase / 4.0 - k;
            taps[phase - 1][k + kTaps - 1] = std::sin(pi * t) / (pi * t) * (0.5 + 0.5 * std::cos(pi * t / kTaps));
        }
    to = std::min(to, sound.left.size());
    double peak = 0.0;
    // Starts from the plain sample peak of both channels.
    for (const std::vector<float>* channel : {&sound.left, &sound.right})
        for (size_t i = from; i < to; ++i) peak = std::max(peak, double(std::fabs((*channel)[i])));
    // Between two samples the signal rises at most a few dB over the louder one: only the
    // stretches near the loudest samples can hold the true peak.
    const double near = peak / 2.0;
    // Only samples with a full kernel's reach on both sides are interpolated, so samples within
    // kTaps of either end of the range count only through the sample peak.
    for (const std::vector<float>* channel : {&sound.left, &sound.right})
        for (size_t i = from + kTaps; i + kTaps < to; ++i) {
            if (std::fabs((*channel)[i]) < near && std::fabs((*channel)[i + 1]) < near) continue;
            for (const double* phase : taps) {
                double v = 0.0;
                for (int k = -kTaps + 1; k <= kTaps; ++k) v += (*channel)[i + k] * phase[k + kTaps - 1];
                peak = std::max(peak, std::fabs(v));
            }
        }
    // Silence is floored at 1e-9, which is -180 dB.
    return 20.0 * std::log10(std::max(peak, 1e-9));
}

}  // namespace qvtest
