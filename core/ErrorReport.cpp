/*
 * Debug reporting: formatted messages go to standard error through WriteDebugOutput, and hard
 * failures also raise the platform message box. Source-line lookups are readied once by
 * InitSymbols before GetSourceLine asks the platform. OpenConsole rebinds the three standard
 * streams to the terminal through BindConsoleStream.
 */
#include "core/ErrorReport.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "core/Logger.h"
#include "platform/os/Console.h"
#include "platform/os/Dialogs.h"
#include "platform/os/SourceLines.h"

namespace Debug {
namespace {

void WriteDebugOutput(const char* text) { std::fputs(text, stderr); }

}  // namespace

bool ShowErrorBox(const char* file, int line, const char* format, ...) {
    char message[kReportBufferSize] = {};
    // snprintf returns the length it wanted, not the length it wrote, so a prefix longer than the
    // buffer is clamped below: a 5000-character prefix in 4096 bytes gives used = 4095, leaving
    // only the terminator for the message.
    int prefix = std::snprintf(message, sizeof message, "%s(%d) : ", ProjectPath(file), line);
    if (prefix < 0) prefix = 0;
    size_t used = static_cast<size_t>(prefix) < sizeof message ? static_cast<size_t>(prefix) : sizeof message - 1;
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message + used, sizeof message - used, format, args);
        va_end(args);
    } else {
        std::snprintf(message + used, sizeof message - used, "%s", "No Error Message.");
    }
    WriteDebugOutput(message);
    WriteDebugOutput("\n");
    platform::ShowCursor(true);
    platform::ShowMessageBox("Error!", message);
    return true;
}

void DebugPrint(const char* format, ...) {
    char message[kReportBufferSize] = {};
    // A null format leaves the zero-filled buffer, so only the line feed is written.
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(message, sizeof message, format, args);
        va_end(args);
    }
    WriteDebugOutput(message);
    WriteDebugOutput("\n");
}

std::string ExtractFormatTypes(const char* format) {
    std::string types;
    if (!format) return types;
    bool inConversion = false;
    // A conversion stays open until a blank or newline, so "%d%s" and "%d, %s" both yield "ds".
    for (const char* p = format; *p; ++p) {
        char c = *p;
        if (c == '%') {
            inConversion = true;
        } else if (c == ' ' || c == '\n') {
            inConversion = false;
        } else if (inConversion && std::strchr("cdfips", c)) {
            types += c;
        }
    }
    return types;
}

void InitSymbols() {
    static bool initialised = false;
    if (initialised) return;
    // The flag is set before preparing, so a second call never prepares again.
    initialised = true;
    platform::PrepareSourceLines();
}

bool GetSourceLine(const void* address, SourceLine& record) {
    InitSymbols();
    std::string file;
    unsigned line = 0;
    if (!platform::LookUpSourceLine(address, file, line)) return false;
    // snprintf cuts a long name to the field and always terminates it.
    std::snprintf(record.fileName, sizeof record.fileName, "%s", file.c_str());
    record.line = line;
    return true;
}

bool BindConsoleStream(int handle, std::FILE* stream, const char* mode) {
    return platform::BindStream(handle, stream, mode);
}

bool OpenConsole() {
    const int terminal = platform::OpenTerminal();
    if (terminal < 0) return false;
    const bool bound = BindConsoleStream(terminal, stdout, "w") && BindConsoleStream(terminal, stdin, "r") &&
                       BindConsoleStream(terminal, stderr, "w");
    platform::CloseDescriptor(terminal);
    // Resynchronises the C++ streams with the rebound C streams.
    std::ios::sync_with_stdio(true);
    return bound;
}

void ClearConsole() {
    // The standard ANSI sequence erases the screen, then moves the cursor home.
    std::fputs("\033[2J\033[H", stdout);
    std::fflush(stdout);
}

}  // namespace Debug

namespace SD {

void PrintLastOsError() {
    // errno is copied first so that later calls cannot change it.
    int error = errno;
    char text[256] = {};
    // This form of strerror_r returns the text's pointer, which need not be `text`, so `message`
    // is printed.
    const char* message = strerror_r(error, text, sizeof text);
    Debug::LogWarning(Debug::kLogError, "PrintLastOsError", 59, "SD::PrintLastOsError", "%s", message);
}

}  // namespace SD
