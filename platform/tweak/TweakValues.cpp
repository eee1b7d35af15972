/*
 * Converts tweak-bar values between their raw bytes and text, both for basic types and for struct
 * types made of basic members. FormatBasic and FormatStruct write text, with multi-part values
 * separated by single spaces. ParseBasic and ParseStruct read that text back and touch the storage
 * only when the whole text is valid. Every read and write of storage goes through memcpy, so the
 * storage need not be aligned for its type.
 */
#include "platform/tweak/TweakValues.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <sstream>

#include "platform/tweak/TweakBar.h"

namespace platform::tweak {
namespace {

template <class T>
bool StoreInteger(const std::string& text, void* bytes) {
    // Without this check, "" would yield 0: strtoll consumes nothing, and end points at the
    // terminating '\0'.
    if (text.empty()) return false;
    // errno is cleared so that an ERANGE seen below comes from this call only.
    errno = 0;
    char* end = nullptr;
    if constexpr (std::is_signed_v<T>) {
        const long long v = std::strtoll(text.c_str(), &end, 10);
        // For int8_t, "200" fails the range check and "12x" fails because end stops at 'x'.
        if (errno || *end || v < std::numeric_limits<T>::min() || v > std::numeric_limits<T>::max()) return false;
        const T value = static_cast<T>(v);
        std::memcpy(bytes, &value, sizeof value);
    } else {
        // strtoull accepts a leading '-' and wraps the value, so "-1" would otherwise store the
        // type's maximum.
        if (text[0] == '-') return false;
        const unsigned long long v = std::strtoull(text.c_str(), &end, 10);
        if (errno || *end || v > std::numeric_limits<T>::max()) return false;
        const T value = static_cast<T>(v);
        std::memcpy(bytes, &value, sizeof value);
    }
    return true;
}

bool ParseDouble(const std::string& text, double* value) {
    if (text.empty()) return false;
    errno = 0;
    char* end = nullptr;
    *value = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan"; isfinite rejects them.
    return !errno && !*end && std::isfinite(*value);
}

template <class T>
T Load(const void* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::vector<std::string> SplitBlanks(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> tokens;
    for (std::string token; in >> token;) tokens.push_back(token);
    return tokens;
}

}  // namespace

// The basic types are exactly those with a fixed size here. The C string and std::string types get
// 0, so they are not basic.
bool IsBasicType(uint32_t type) { return BasicSize(type) != 0; }

size_t BasicSize(uint32_t type) {
    switch (type) {
        case kTypeBool:
        case kTypeInt8:
        case kTypeUInt8:
            return 1;
        case kTypeInt16:
        case kTypeUInt16:
            return 2;
        case kTypeInt32:
        case kTypeUInt32:
        case kTypeFloat:
            return 4;
        case kTypeDouble:
            return 8;
        case kTypeQuaternion:
            return 16;
        default:
            return 0;
    }
}

std::string FormatFloating(double value) {
    char text[64];
    // Prints up to nine significant digits, switching to exponent form for very large or small
    // values.
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string FormatFloat(float value) {
    // The fewest digits that read back as this very float: 0.1f shows as "0.1", not as the
    // "0.100000001" all nine digits spell, and no two floats show alike.
    char text[64];
    for (int digits = 6; digits <= 9; ++digits) {
        std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
        // Nine digits always read back as the same float, so the loop stops by its last pass at
        // the latest.
        if (std::strtof(text, nullptr) == value) break;
    }
    return text;
}

std::string FormatBasic(uint32_t type, const void* bytes) {
    switch (type) {
        case kTypeBool:
            return Load<bool>(bytes) ? "true" : "false";
        case kTypeInt8:
            return std::to_string(Load<int8_t>(bytes));
        case kTypeUInt8:
            return std::to_string(Load<uint8_t>(bytes));
        case kTypeInt16:
            return std::to_string(Load<int16_t>(bytes));
        case kTypeUInt16:
            return std::to_string(Load<uint16_t>(bytes));
        case kTypeInt32:
            return std::to_string(Load<int32_t>(bytes));
        case kTypeUInt32:
            return std::to_string(Load<uint32_t>(bytes));
        case kTypeFloat:
            return FormatFloat(Load<float>(bytes));
        case kTypeDouble:
            return FormatFloating(Load<double>(bytes));
        case kTypeQuaternion: {
            const auto* q = static_cast<const unsigned char*>(bytes);
            std::string text;
            // The four floats sit at byte offsets 0, 4, 8 and 12, so an identity quaternion reads
            // "0 0 0 1".
            for (int i = 0; i < 4; ++i) text += (i ? " " : "") + FormatFloat(Load<float>(q + 4 * i));
            return text;
        }
        default:
            // Types with no fixed size format as empty text.
            return std::string();
    }
}

bool ParseBasic(uint32_t type, const std::string& text, void* bytes) {
    switch (type) {
        case kTypeBool: {
            bool value;
            // Only these four spellings are accepted, with matching case; "True" or "yes" fail.
            if (text == "true" || text == "1")
                value = true;
            else if (text == "false" || text == "0")
                value = false;
            else
                return false;
            std::memcpy(bytes, &value, sizeof value);
            return true;
        }
        case kTypeInt8:
            return StoreInteger<int8_t>(text, bytes);
        case kTypeUInt8:
            return StoreInteger<uint8_t>(text, bytes);
        case kTypeInt16:
            return StoreInteger<int16_t>(text, bytes);
        case kTypeUInt16:
            return StoreInteger<uint16_t>(text, bytes);
        case kTypeInt32:
            return StoreInteger<int32_t>(text, bytes);
        case kTypeUInt32:
            return StoreInteger<uint32_t>(text, bytes);
        case kTypeFloat: {
            double value;
            // The range is checked before narrowing, so "1e39" is refused rather than stored as
            // infinity.
            if (!ParseDouble(text, &value) || std::fabs(value) > std::numeric_limits<float>::max()) return false;
            const float f = static_cast<float>(value);
            std::memcpy(bytes, &f, sizeof f);
            return true;
        }
        case kTypeDouble: {
            double value;
            if (!ParseDouble(text, &value)) return false;
            std::memcpy(bytes, &value, sizeof value);
            return true;
        }
        case kTypeQuaternion: {
            const std::vector<std::string> tokens = SplitBlanks(text);
            // There must be exactly four blank-separated parts. They are parsed into a local
            // array, so a bad part leaves the storage unchanged.
            if (tokens.size() != 4) return false;
            float q[4];
            for (int i = 0; i < 4; ++i)
                if (!ParseBasic(kTypeFloat, tokens[i], &q[i])) return false;
            std::memcpy(bytes, q, sizeof q);
            return true;
        }
        default:
            return false;
    }
}

std::string FormatStruct(const StructType& type, const void* bytes) {
    std::string text;
    // Members are written in declaration order, one token each, which is the order ParseStruct
    // expects.
    for (size_t i = 0; i < type.members.size(); ++i) {
        const StructType::Member& m = type.members[i];
        if (i) text += ' ';
        text += FormatBasic(m.type, static_cast<const unsigned char*>(bytes) + m.offset);
    }
    return text;
}

bool ParseStruct(const StructType& type, const std::string& text, void* bytes) {
    const std::vector<std::string> tokens = SplitBlanks(text);
    if (tokens.size() != type.members.size()) return false;
    // Parsing works on a copy of the current bytes. Padding and bytes outside the members keep
    // their values, and a failure partway through writes nothing. For example, "1 x" for two int32
    // members fails at the second token and leaves the storage untouched.
    std::vector<unsigned char> parsed(type.size, 0);
    std::memcpy(parsed.data(), bytes, type.size);
    for (size_t i = 0; i < tokens.size(); ++i) {
        const StructType::Member& m = type.members[i];
        if (!ParseBasic(m.type, tokens[i], parsed.data() + m.offset)) return false;
    }
    // The result is written back only after every member has parsed.
    std::memcpy(bytes, parsed.data(), type.size);
    return true;
}

}  // namespace platform::tweak
