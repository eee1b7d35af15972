#pragma once
// Node records carry their flags as whole bytes: each is read into one bit of a flag byte. Whether
// they end with a feedback bus ID is said by the bank's header.
#include <cstdint>

#include "sound/engine/base/SxReadCursor.h"

namespace SX {

// Reads a u8 flag into a bit of a flag byte (any value but 0 sets it).
inline bool SxReadFlag(SxReadCursor& cursor, uint8_t& flags, uint8_t bit) {
    uint8_t value;
    if (!cursor.U8(value)) return false;
    flags = value ? (flags | bit) : (flags & ~bit);
    return true;
}

// Whether node records end with a feedback bus ID: the feedback flag of the last bank header
// read, kept from one bank header to the next.
void SxSetNodesCarryFeedbackBus(bool carry);
bool SxNodesCarryFeedbackBus();

}  // namespace SX
