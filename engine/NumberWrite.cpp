#include "engine/NumberWrite.h"

#include <algorithm>
#include <cfloat>
#include <cstdint>
#include <cstdio>

#include "engine/DataFileScope.h"
#include "engine/NumberRead.h"

namespace SD {
namespace {

// The text the file gets for a float: six decimals, as the value tree's writer prints it.
std::string FloatText(double value) {
    char text[512];
    std::snprintf(text, sizeof text, "%f", value);
    return text;
}

// What the reader takes from `text` for a field of `type` held to `bound`, told as the reader
// tells it. A value the reader would refuse keeps what the field held there; here it is the
// number of the range nearest 0, which the reader then takes as it stands.
double AsRead(const std::string& text, const std::string& field, const NumberRange* bound, const NumberRange& type) {
    double read = 0.0;
    ParseNumberText(text, read);
    const NumberRange range = bound ? *bound : NumberRange::Any();
    const double instead = std::clamp(0.0, std::max(range.lowest, type.lowest), std::min(range.highest, type.highest));
    // Told only when written into a file: a tree made to be compared with another is not saved.
    const std::string& file = DataFileScope::Current();
    const NumberPlace place{file, DescribeObject(ReadingObjectScope::Current()), field};
    return CheckNumber(read, text, instead, range, place, !file.empty(), type).used;
}

const NumberRange kFloatType = NumberRange::Between(-FLT_MAX, FLT_MAX, OutOfRange::kRefuse);

}  // namespace

float NumberToWrite(float value, const std::string& field, const NumberRange* bound) {
    return static_cast<float>(AsRead(FloatText(value), field, bound, kFloatType));
}

double NumberToWrite(double value, const std::string& field, const NumberRange* bound) {
    // The tree keeps a float: the text is that of the float the double becomes.
    return AsRead(FloatText(static_cast<float>(value)), field, bound, kFloatType);
}

int NumberToWrite(int value, const std::string& field, const NumberRange* bound) {
    if (!bound) return value;
    return static_cast<int>(AsRead(std::to_string(value), field, bound, NumberRange::OfInt()));
}

unsigned NumberToWrite(unsigned value, const std::string& field, const NumberRange* bound) {
    if (!bound) return value;
    // The tree writes an unsigned by its 32-bit pattern, as the reader takes a negative number.
    const double read = AsRead(std::to_string(static_cast<int32_t>(value)), field, bound,
                               NumberRange::Between(INT32_MIN, UINT32_MAX, OutOfRange::kRefuse));
    return read < 0 ? static_cast<unsigned>(static_cast<int32_t>(read)) : static_cast<unsigned>(read);
}

}  // namespace SD
