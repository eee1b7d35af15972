#pragma once
// The level of a stretch of captured sound, as the sound system's tests measure what they hear.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace soundtest {

// The root mean square of the samples in [from, to), 0 for an empty stretch.
inline double Rms(const std::vector<float>& x, size_t from, size_t to) {
    to = std::min(to, x.size());
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(x[i]) * x[i];
    return to > from ? std::sqrt(sum / double(to - from)) : 0.0;
}

}  // namespace soundtest
