#pragma once
// Debugging services called when something goes wrong or a developer wants output: the error
// box for hard failures, prints to the debugger output (standard error here), the text of the
// last operating-system error, the conversion letters of a printf format and the console.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Debug {

constexpr size_t kReportBufferSize = 4096;

// Shows "<file>(<line>) : <message>" (or "No Error Message." for a null format) in a box
// titled "Error!" with the cursor shown. The box is logged and recorded, never waited on, so
// the caller goes on as it would once the user had closed it. Always true.
bool ShowErrorBox(const char* file, int line, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The formatted text, cut to the buffer, and a line feed on the debugger output.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The conversion letters (c, d, f, i, p, s) of a printf format, in order. A conversion runs
// from its '%' to the next blank or newline, and every such letter inside it is taken.
std::string ExtractFormatTypes(const char* format);

struct SourceLine {
    char fileName[260];
    uint32_t line;
};

// Readies the lookup of source lines once per process (later calls do nothing); GetSourceLine
// calls it on first use.
void InitSymbols();

// The source file and line of a code address. False, with the record untouched, when the
// address has no line information; a longer file name is cut to fit and always terminated.
bool GetSourceLine(const void* address, SourceLine& record);

// The C stream re-bound to the descriptor `handle` with `mode` ("r", "w", ...), unbuffered;
// false, and the stream untouched, when the descriptor is not open or does not allow the mode.
bool BindConsoleStream(int handle, std::FILE* stream, const char* mode);

// The terminal becomes the console: standard output, input and error are bound to the terminal
// the program was started from (even when they were redirected), unbuffered, and the C++ streams
// synchronised with them. False, nothing changed, when the program has no terminal.
bool OpenConsole();
// Clears the terminal the standard output is shown on.
void ClearConsole();

}  // namespace Debug

namespace SD {

// The text of the last operating-system error (errno) as a warning of level 2.
void PrintLastOsError();

}  // namespace SD
