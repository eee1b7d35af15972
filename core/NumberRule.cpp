#include "core/NumberRule.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/Logger.h"

namespace SD {

std::string NumberText(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    char buffer[64];
    // Whole numbers as whole numbers (4294967295, not 4.2949673e+09); others to a float's digits.
    if (value == std::floor(value) && std::fabs(value) < 1e15)
        std::snprintf(buffer, sizeof buffer, "%.0f", value);
    else
        std::snprintf(buffer, sizeof buffer, "%.9g", value);
    return buffer;
}

bool ParseNumberText(const std::string& text, double& value) {
    const char* start = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*start))) ++start;
    if (!*start) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(start, &end);
    if (end == start) return false;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    return *end == '\0';
}

namespace {

// Why `value` lies outside `range`, and what is used instead; false when it lies inside.
bool Outside(double value, double current, const NumberRange& range, std::string& why, double& used) {
    if (value < range.lowest) {
        why = "below " + NumberText(range.lowest);
        used = range.outside == OutOfRange::kClamp ? range.lowest : current;
        return true;
    }
    if (value > range.highest) {
        why = "above " + NumberText(range.highest);
        used = range.outside == OutOfRange::kClamp ? range.highest : current;
        return true;
    }
    return false;
}

}  // namespace

CheckedNumber CheckNumber(double value, const std::string& written, double current, const NumberRange& range,
                          const NumberPlace& place, bool tell, const NumberRange& type) {
    std::string why;
    double used = value;
    if (std::isnan(value)) {
        why = "not a number";
        used = current;
    } else if (std::isinf(value)) {
        why = "infinite";
        used = current;
    } else if (range.outside == OutOfRange::kWrap && (value < range.lowest || value > range.highest)) {
        return {std::fmod(value, range.highest), false, {}};
    } else if (Outside(value, current, range, why, used)) {
        // The field's own range judges first: a count beyond 32 bits is a count too large. Only an
        // end its type cannot hold is judged by the type.
        if (used < type.lowest || used > type.highest) Outside(value, current, type, why, used);
    } else if (!Outside(value, current, type, why, used)) {
        return {value, false, {}};
    }
    if (!tell) return {used, true, why};
    const std::string file = place.file.empty() ? std::string() : place.file + ": ";
    const std::string object = place.object.empty() ? std::string("an object") : place.object;
    // A field whose value before the read is unknown (NaN) keeps whatever default its user has.
    const std::string usedText = std::isnan(used) ? std::string("its default") : NumberText(used);
    SD_WARNING(Debug::kLogData, "%s%s: \"%s\" %s is %s; %s is used", file.c_str(), object.c_str(), place.field.c_str(),
               (written.empty() ? NumberText(value) : written).c_str(), why.c_str(), usedText.c_str());
    return {used, true, why};
}

}  // namespace SD
