#pragma once
// One effect slot of a node's or a bus's bank record: seven bytes, the slot, the effect's ID,
// whether it is a share set, and a last byte (a node's "rendered" flag; a bus's padding).
// The caller has checked that the cursor holds the records it reads.
#include <cstdint>

#include "sound/engine/base/SxReadCursor.h"

namespace SX {

struct SxEffectRecord {
    uint8_t slot = 0;
    uint32_t effectID = 0;
    uint8_t shareSet = 0;
    uint8_t last = 0;
};

inline SxEffectRecord ReadEffectRecord(SxReadCursor& cursor) {
    SxEffectRecord record;
    cursor.U8(record.slot);
    cursor.U32(record.effectID);
    cursor.U8(record.shareSet);
    cursor.U8(record.last);
    return record;
}

}  // namespace SX
