// Arbitrary bytes read as the spline file: every spline it makes has finite points and timings
// within their ranges, is sampled along its whole length to finite points, and is removed again.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "fuzz/FuzzFile.h"
#include "core/EngineCore.h"
#include "core/NumberRule.h"
#include "runtime/SplineSystem.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
    const std::string path = fuzzfile::Write("splines", data, size);
    if (path.empty()) return 0;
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
