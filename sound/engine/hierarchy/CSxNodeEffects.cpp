#include "sound/engine/hierarchy/CSxNodeEffects.h"

#include <algorithm>
#include <iterator>

namespace SX {

SXRESULT CSxNodeEffects::Read(SxReadCursor& cursor, bool partial, bool& overrides) {
    uint8_t overrideFlag, count, bypass;
    if (!cursor.U8(overrideFlag) || !cursor.U8(count)) return SX_Fail;
    overrides = overrideFlag != 0;
    if (count == 0) return SX_Success;
    if (!cursor.U8(bypass) || !cursor.HasRoomFor(count, 7)) return SX_Fail;
    SXRESULT result = SX_Success;
    for (uint8_t i = 0; i < count && result == SX_Success; ++i) {
        uint8_t slot = 0, shareSet = 0, rendered = 0;
        uint32_t effectID = 0;
        cursor.U8(slot);
        cursor.U32(effectID);
        cursor.U8(shareSet);
        cursor.U8(rendered);
        if (slot >= kSlots) {
            result = SX_InvalidParameter;
            break;
        }
        m_slots[slot].rendered = rendered;
        if (rendered) {
            m_slots[slot].id = 0;
        } else if (effectID != 0 && !partial) {
            m_slots[slot].id = effectID;
            m_slots[slot].shareSet = shareSet;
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
