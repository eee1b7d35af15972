// Arbitrary bytes read as the spline file: every spline it makes has finite points and timings
// within their ranges, is sampled along its whole length to finite points, and is removed again.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/EngineCore.h"
#include "core/NumberRule.h"
#include "runtime/SplineSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = [] {
        char pattern[] = "/tmp/qv_fuzz_splines_XXXXXX";
        const int fd = mkstemp(pattern);
        if (fd >= 0) close(fd);
        return std::string(pattern);
    }();
    static std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    SD::Spline_System splines;
    splines.LoadSplines(path);
    // A fresh table's slots are all of the first generation.
    for (uint32_t index = 0; index < SD::Spline_System::kSlotCount; ++index) {
        const SD::Spline* spline = splines.Resolve(index, 1);
        if (!spline) continue;
        if (!std::isfinite(spline->totalDuration) || spline->totalDuration < 0) std::abort();
        for (double share : {0.0, 0.25, 0.5, 1.0}) {
            const SD::Vec3 at = spline->GetPointAtLength(spline->totalDuration * share);
            for (float axis : {at.x, at.y, at.z})
                if (!std::isfinite(axis)) std::abort();
        }
    }
    splines.DestroyAllSplines();
    return 0;
}
