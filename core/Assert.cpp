/*
 * Prints a failed assertion's location, message and condition on standard error, flushes the
 * stream, then aborts the process.
 */
#include "core/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "core/Logger.h"

namespace Debug {

void AssertFailed(const char* file, int line, const char* condition, const char* message) {
    std::fprintf(stderr, "%s:%d: programming fault: %s (%s does not hold)\n", ProjectPath(file), line,
                 message ? message : "", condition);
    std::fflush(stderr);
    std::abort();
}

}  // namespace Debug
