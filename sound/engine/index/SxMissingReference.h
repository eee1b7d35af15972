#pragma once
// The object a bank record being read named and did not find in the index (its output bus, its
// parent bus, its motion bus): the record is refused, and the reader of its chunk tells which
// object was missing rather than only that the record did not read. One note a thread (records
// are read on the bank thread, or on a test's), the last one made.
#include "sound/engine/base/SxTypes.h"

namespace SX {

struct SxMissingReference {
    SxUniqueID id = 0;           // 0: no note
    const char* role = nullptr;  // what the record wanted it for ("output bus")
};

void SxNoteMissingReference(SxUniqueID id, const char* role);
// The note made since the last take, which is cleared.
SxMissingReference SxTakeMissingReference();

}  // namespace SX
