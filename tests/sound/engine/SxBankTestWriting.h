#pragma once
// What only tests write into banks with the bank writer: a range of integers, bytes from
// hand-written hex, and the cuts, patches and reorderings that make malformed banks.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tools/bankwriter/BankFile.h"
#include "tools/bankwriter/BankWriter.h"

namespace bankwriter {

inline Range RangeI(uint8_t id, int32_t min, int32_t max) {
    return Range{id, static_cast<uint32_t>(min), static_cast<uint32_t>(max)};
}

// "0a 1B ff" (spaces and line breaks ignored) into bytes; for hand-written fixtures.
inline Bytes FromHex(const char* text) {
    Bytes out;
    int high = -1;
    for (const char* c = text; *c; ++c) {
        if (!std::isxdigit(static_cast<unsigned char>(*c))) continue;
        const int v = std::isdigit(static_cast<unsigned char>(*c)) ? *c - '0' : (std::tolower(*c) - 'a' + 10);
        if (high < 0) {
            high = v;
        } else {
            out.push_back(static_cast<uint8_t>(high << 4 | v));
            high = -1;
        }
    }
    return out;
}

// Malformed forms.
inline Bytes Cut(const Bytes& bytes, size_t length) {
    return Bytes(bytes.begin(),
                 bytes.begin() + static_cast<std::ptrdiff_t>(length < bytes.size() ? length : bytes.size()));
}

inline Bytes WithU32At(const Bytes& bytes, size_t offset, uint32_t value) {
    Bytes out = bytes;
    for (size_t i = 0; i < 4 && offset + i < out.size(); ++i) out[offset + i] = static_cast<uint8_t>(value >> (8 * i));
    return out;
}

inline std::vector<Bytes> Reordered(const std::vector<Bytes>& records, const std::vector<size_t>& order) {
    std::vector<Bytes> out;
    for (size_t i : order) out.push_back(records.at(i));
    return out;
}

// Offset of the first chunk with the tag (its 8-byte header), or bank.size() when none.
inline size_t ChunkOffset(const Bytes& bank, const char* tag) {
    size_t offset = 0;
    while (offset + 8 <= bank.size()) {
        if (std::memcmp(bank.data() + offset, tag, 4) == 0) return offset;
        uint32_t size = 0;
        for (size_t i = 0; i < 4; ++i) size |= uint32_t(bank[offset + 4 + i]) << (8 * i);
        offset += 8 + size_t(size);
    }
    return bank.size();
}

}  // namespace bankwriter
