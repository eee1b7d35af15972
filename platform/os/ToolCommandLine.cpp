/*
 * Checks a tool's arguments before it does any work. A first pass answers --help or -h anywhere
 * with the usage and status 0. A second pass rejects the first unknown option with status 2.
 * ToolNumber separately checks one numeric value and reports it when it does not fit.
 */
#include "platform/os/ToolCommandLine.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform {
namespace {

// Empty text stops at arg[0]. "-5" and "-" are values, while "-x" and "--name" are options. The
// unsigned char cast keeps isalpha defined for negative chars.
bool IsOption(const char* arg) {
    return arg[0] == '-' && (arg[1] == '-' || std::isalpha(static_cast<unsigned char>(arg[1])));
}

}  // namespace

int AnswerHelpOrUnknownOption(int argc, const char* const* argv, const char* usage,
                              std::initializer_list<const char*> options) {
    // Help is looked for across all arguments first, so "tool --bogus --help" prints the usage and
    // returns 0 rather than 2.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("%s", usage);
            return 0;
        }
    }
    for (int i = 1; i < argc; ++i) {
        if (!IsOption(argv[i])) continue;
        bool known = false;
        for (const char* option : options) known = known || std::strcmp(argv[i], option) == 0;
        if (!known) {
            std::fprintf(stderr, "%s%s: unknown option %s\n", usage, argv[0], argv[i]);
            return 2;
        }
    }
    return kToolGoesOn;
}

bool ToolNumber(const char* tool, const char* option, const char* text, double lowest, double highest, bool whole,
                double& value) {
    char* end = nullptr;
    // Null or empty text leaves end null, and the test below rejects that. "12abc" stops end at
    // 'a' and fails, while "1e3" reads 1000 in full.
    const double read = text && *text ? std::strtod(text, &end) : 0.0;
    if (end && end != text && *end == '\0' && std::isfinite(read) && read >= lowest && read <= highest &&
        (!whole || read == std::floor(read))) {
        value = read;
        return true;
    }
    std::fprintf(stderr, "%s: %s %s is not %s from %.10g to %.10g\n", tool, option, text ? text : "(nothing)",
                 whole ? "a whole number" : "a number", lowest, highest);
    return false;
}

}  // namespace platform
