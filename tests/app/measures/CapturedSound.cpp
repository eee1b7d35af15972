/*
 * Estimates how strongly one frequency sounds in a stretch of a captured channel, using a Goertzel
 * filter over Hann-windowed samples.
 */
#include "tests/app/CapturedSound.h"

#include <algorithm>
#include <cmath>

namespace qvtest {

double CapturedSound::Amplitude(const std::vector<float>& channel, double hz, size_t start, size_t count) const {
    const double pi = 3.14159265358979323846;
    const double k = 2.0 * std::cos(2.0 * pi * hz / rate);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double window = 0.5 - 0.5 * std::cos(2.0 * pi * i / (count - 1));
        const double s = channel[start + i] * window + k * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    // The 4/count scale undoes the window's mean of 0.5 and the sine's split into two halves, so a
    // sine at hz reads close to its own amplitude.
    return std::sqrt(std::max(0.0, s1 * s1 + s2 * s2 - k * s1 * s2)) * 4.0 / count;
}

}  // namespace qvtest
