#pragma once
// The terminal as the program's console: the C streams re-bound to a descriptor, and the
// terminal the program was started from found even when its standard streams go elsewhere.
#include <cstdio>

namespace platform {

// From now on the stream reads or writes the descriptor (a copy of it: the caller may close
// its own), unbuffered. False, with the stream untouched, for a null stream or mode, a
// descriptor that is not open, or one whose access does not allow the mode ('r' reading, 'w' or
// 'a' writing, '+' both).
bool BindStream(int descriptor, std::FILE* stream, const char* mode);

// The controlling terminal, open for reading and writing; -1 when the program has none.
int OpenTerminal();
void CloseDescriptor(int descriptor);

}  // namespace platform
