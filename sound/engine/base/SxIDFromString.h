#pragma once
// The ID of a name, as the banks and the game compute it.
#include "sound/engine/base/SxTypes.h"

namespace SX::SoundEngine {

// FNV-1 of the name with ASCII capitals lowered, over at most 259 characters; 0 for null.
SxUniqueID GetIDFromString(const char* name);
SxUniqueID GetIDFromString(const wchar_t* name);

}  // namespace SX::SoundEngine
