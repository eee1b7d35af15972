/*
 * Reads a node's effect slots and bypass bits from its record, and answers lookups on the four
 * slots.
 */
#include "sound/engine/hierarchy/CSxNodeEffects.h"

#include <algorithm>
#include <iterator>

#include "sound/engine/hierarchy/SxEffectRecord.h"

namespace SX {

SXRESULT CSxNodeEffects::Read(SxReadCursor& cursor, bool partial, bool& overrides) {
    uint8_t overrideFlag, count, bypass;
    if (!cursor.U8(overrideFlag) || !cursor.U8(count)) return SX_Fail;
    overrides = overrideFlag != 0;
    // With no effects the bypass byte is absent, and the slots and bits stay as they were.
    if (count == 0) return SX_Success;
    if (!cursor.U8(bypass) || !cursor.HasRoomFor(count, 7)) return SX_Fail;
    SXRESULT result = SX_Success;
    for (uint8_t i = 0; i < count && result == SX_Success; ++i) {
        const SxEffectRecord record = ReadEffectRecord(cursor);
        // A slot number beyond the four stops the read; the bypass bits are still taken.
        if (record.slot >= kSlots) {
            result = SX_InvalidParameter;
            break;
        }
        Slot& slot = m_slots[record.slot];
        slot.rendered = record.last;
        // A record marked last empties its slot; a non-zero effect fills it only on a full read.
        if (record.last) {
            slot.id = 0;
        } else if (record.effectID != 0 && !partial) {
            slot.id = record.effectID;
            slot.shareSet = record.shareSet;
        }
    }
    if (!partial || result != SX_Success) m_bypassBits = bypass & 0x1F;
    return result;
}

void CSxNodeEffects::Set(uint32_t slot, SxUniqueID effectID, bool shareSet) {
    if (slot >= kSlots) return;
    m_slots[slot].id = effectID;
    m_slots[slot].shareSet = shareSet ? 1 : 0;
}

bool CSxNodeEffects::Any() const {
    return std::any_of(std::begin(m_slots), std::end(m_slots), [](const Slot& s) { return s.id != 0; });
}

}  // namespace SX
