#pragma once
// A node's four effect slots, as its bank data and later sets give them, and the bypass bits of its
// bank data (bits 0-3 the slots, bit 4 all effects), which a reset returns to.
#include <cstdint>

#include "sound/engine/base/SxReadCursor.h"
#include "sound/engine/base/SxTypes.h"

namespace SX {

class CSxNodeEffects {
public:
    static constexpr uint32_t kSlots = 4;

    // The effects block of a node record: overrides takes its override flag. A partial read keeps
    // the effects and the bypass bits (unless it fails) and takes the rendered flags.
    SXRESULT Read(SxReadCursor& cursor, bool partial, bool& overrides);
    // Slot 0-3 takes another effect (0: none); other slots are left alone.
    void Set(uint32_t slot, SxUniqueID effectID, bool shareSet);
    SxUniqueID ID(uint32_t slot) const { return slot < kSlots ? m_slots[slot].id : 0; }
    bool IsShareSet(uint32_t slot) const { return slot < kSlots && m_slots[slot].shareSet != 0; }
    bool Any() const;
    uint8_t BankBypassBits() const { return m_bypassBits; }
    void SetBankBypassBits(uint8_t bits) { m_bypassBits = bits; }

private:
    struct Slot {
        SxUniqueID id = 0;
        uint8_t shareSet = 0;
        uint8_t rendered = 0;
    };
    Slot m_slots[kSlots];
    uint8_t m_bypassBits = 0;
};

}  // namespace SX
