#pragma once
// Makes an action of any kind from its type (kind in the high byte): the bank's reader of
// hierarchy records and the engine's own posts use it.
#include <cstdint>

#include "sound/engine/events/CSxAction.h"

namespace SX {

// The class of the type's kind, with the index's action table holding it when the ID is not 0.
// Null for a kind this engine does not make, or when memory fails.
CSxAction* SxCreateAction(uint16_t actionType, SxUniqueID id);

}  // namespace SX
