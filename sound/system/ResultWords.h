#pragma once
// A sound engine result in the words of a line a person reads: what went wrong, not its number.
#include <string>

#include "sound/engine/base/SxTypes.h"

namespace SD {

// "the file is missing", "the file is no bank or is damaged", ...; a result without words of its
// own is "failure <n>".
std::string ResultWords(SX::SXRESULT result);

}  // namespace SD
