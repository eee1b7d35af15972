/*
 * Writes the one line that Seam::Install leaves on standard error when it refuses null or a second
 * implementation.
 */
#include "platform/Seam.h"

#include <cstdio>

namespace platform {

void ReportRefusedInstall(const char* seam, bool null) {
    if (null)
        std::fprintf(stderr, "seam \"%s\": null refused; only the one installed removes itself\n", seam);
    else
        std::fprintf(stderr, "seam \"%s\": a second implementation refused; the first installed stays\n", seam);
}

}  // namespace platform
