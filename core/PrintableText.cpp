#include "core/PrintableText.h"

namespace SD {
namespace {

bool Within(unsigned char c, unsigned char low, unsigned char high) { return c >= low && c <= high; }

// How many bytes from `at` form one printable character: 1 for a tab or a visible ASCII
// character, 2 to 4 for a well-formed UTF-8 character other than a control one; 0 for a byte
// that starts none.
size_t CharacterAt(const std::string& text, size_t at, size_t end) {
    const auto byte = [&](size_t i) { return at + i < end ? static_cast<unsigned char>(text[at + i]) : 0; };
    const unsigned char first = byte(0);
    if (first == '\t' || Within(first, 0x20, 0x7e)) return 1;
    // The second byte's range follows from the first: no overlong forms, no surrogates, nothing
    // past U+10FFFF, and none of the control characters U+0080 to U+009F.
    unsigned char low = 0x80, high = 0xbf;
    size_t length = 0;
    if (first == 0xc2) {
        length = 2;
        low = 0xa0;
    } else if (Within(first, 0xc3, 0xdf)) {
        length = 2;
    } else if (first == 0xe0) {
        length = 3;
        low = 0xa0;
    } else if (first == 0xed) {
        length = 3;
        high = 0x9f;
    } else if (Within(first, 0xe1, 0xef)) {
        length = 3;
    } else if (first == 0xf0) {
        length = 4;
        low = 0x90;
    } else if (first == 0xf4) {
        length = 4;
        high = 0x8f;
    } else if (Within(first, 0xf1, 0xf3)) {
        length = 4;
    } else {
        return 0;
    }
    if (!Within(byte(1), low, high)) return 0;
    for (size_t i = 2; i < length; ++i)
        if (!Within(byte(i), 0x80, 0xbf)) return 0;
    return length;
}

}  // namespace

std::string Printable(const std::string& text, size_t longest) {
    const size_t shown = text.size() < longest ? text.size() : longest;
    std::string out;
    for (size_t at = 0; at < shown;) {
        if (const size_t length = CharacterAt(text, at, shown)) {
            out.append(text, at, length);
            at += length;
            continue;
        }
        static const char kDigits[] = "0123456789abcdef";
        const auto c = static_cast<unsigned char>(text[at++]);
        out += "\\x";
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    if (shown < text.size()) out += " ... and " + std::to_string(text.size() - shown) + " bytes more";
    return out;
}

}  // namespace SD
