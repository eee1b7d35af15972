#pragma once
// What only tests write into banks with the bank writer: records of kinds no sample bank holds
// (a layer container and its layers, a range of integers), bytes from hand-written hex, and the
// cuts, patches and reorderings that make malformed banks.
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

// Layer container and its layers.
struct LayerAssociation {
    uint32_t childID;
    std::vector<Point> points;
};
struct Layer {
    uint32_t id;
    std::vector<RTPCCurve> rtpcs;
    uint32_t crossfadeGameParameter = 0;
    std::vector<LayerAssociation> associations;
};

inline Bytes LayerBody(const Layer& layer) {
    Writer w;
    w.U32(layer.id).Raw(RTPCList(layer.rtpcs)).U32(layer.crossfadeGameParameter);
    w.U32(static_cast<uint32_t>(layer.associations.size()));
    for (const LayerAssociation& a : layer.associations) {
        w.U32(a.childID).U32(static_cast<uint32_t>(a.points.size()));
        for (const Point& p : a.points) w.F32(p.x).F32(p.y).U32(p.shape);
    }
    return w.Take();
}

inline Bytes LayerContainerBody(uint32_t id, const NodeBase& node, const std::vector<uint32_t>& children,
                                const std::vector<Layer>& layers) {
    Writer w;
    w.U32(id).Raw(NodeBaseBlock(node)).Raw(Children(children)).U32(static_cast<uint32_t>(layers.size()));
    for (const Layer& layer : layers) w.Raw(LayerBody(layer));
    return w.Take();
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
