#include "core/Logger.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "core/LogInWindowMessage.h"
#include "platform/Seam.h"

namespace Debug {
namespace {

// Read by every thread that logs; set and cleared by the main thread at the start and the end of
// the program.
std::atomic<GlobalLogger*> g_logger{nullptr};
// Installed by tests while worker and audio threads may be logging.
platform::Seam<ILineSink> g_lineSink{"Debug::ILineSink"};
constexpr const char* kLineFormat = "%d>%s(%d) : warning in function %s : %s\n";

// Each thread formats into a buffer of its own (the bank, audio and worker threads log too), and
// one line at a time is written, so that no line takes another's text or is cut into by one.
thread_local char t_buffer[GlobalLogger::kBufferSize];
std::mutex g_printing;

// This file's path as the compiler was given it; the project's root is what precedes
// "core/Logger.cpp" (empty when the sources were compiled by relative paths).
constexpr const char* kThisFile = __FILE__;
constexpr const char* kThisFileInProject = "core/Logger.cpp";

}  // namespace

const char* ProjectPath(const char* file) {
    if (!file) return "";
    static const size_t rootLength = [] {
        const size_t length = std::strlen(kThisFile), tail = std::strlen(kThisFileInProject);
        return length >= tail && std::strcmp(kThisFile + length - tail, kThisFileInProject) == 0 ? length - tail : 0;
    }();
    return rootLength > 0 && std::strncmp(file, kThisFile, rootLength) == 0 ? file + rootLength : file;
}

GlobalLogger::GlobalLogger() {
    t_buffer[0] = '\0';
    g_logger = this;
}

GlobalLogger::~GlobalLogger() {
    GlobalLogger* self = this;
    g_logger.compare_exchange_strong(self, nullptr);
}

const char* GlobalLogger::Buffer() const { return t_buffer; }

bool SetLineSink(ILineSink* sink) { return g_lineSink.Install(sink); }
// Under the lock Print holds while it hands a line over: once this returns, no line is being
// written into the sink, and it may go.
void RemoveLineSink(ILineSink* sink) {
    std::lock_guard<std::mutex> lock(g_printing);
    g_lineSink.Remove(sink);
}

void GlobalLogger::Format(const char* format, va_list args) {
    // Bounded: a longer text is cut at the buffer's end.
    std::vsnprintf(t_buffer, kBufferSize, format ? format : "", args);
}

void GlobalLogger::Print(const char* file, int line, const char* function, unsigned level) const {
    if (level > kMaxPrintedLevel) return;
    file = ProjectPath(file);
    function = function ? function : "";
    const int size = std::snprintf(nullptr, 0, kLineFormat, static_cast<int>(level), file, line, function, t_buffer);
    std::string text(static_cast<size_t>(size > 0 ? size : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, kLineFormat, static_cast<int>(level), file, line, function, t_buffer);
    // The error stream and the sink receive the lines in one order.
    std::lock_guard<std::mutex> lock(g_printing);
    std::fputs(text.c_str(), stderr);
    if (ILineSink* sink = g_lineSink.Installed()) sink->Line(text.c_str());
}

void GlobalLogger::VWarning(const char* file, int line, const char* function, unsigned level, const char* format,
                            va_list args) {
    Format(format, args);
    Print(file, line, function, level);
}

void GlobalLogger::VWarningInWindow(const char* file, int line, const char* function, unsigned level,
                                    const char* format, va_list args) {
    VWarning(file, line, function, level, format, args);
    SD::BroadcastLogInWindow(level, ProjectPath(file), line, function, t_buffer);
}

void GlobalLogger::WarningInWindow(const char* file, int line, const char* function, unsigned level, const char* format,
                                   ...) {
    va_list args;
    va_start(args, format);
    VWarningInWindow(file, line, function, level, format, args);
    va_end(args);
}

void GlobalLogger::Warning(const char* file, int line, const char* function, unsigned level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VWarning(file, line, function, level, format, args);
    va_end(args);
}

void GlobalLogger::Error(const char* file, int line, const char* function, unsigned level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VWarning(file, line, function, level, format, args);
    va_end(args);
}

void LogWarning(unsigned level, const char* file, int line, const char* function, const char* format, ...) {
    GlobalLogger* logger = g_logger;
    if (!logger) return;
    va_list args;
    va_start(args, format);
    logger->VWarning(file, line, function, level, format, args);
    va_end(args);
}

void LogWarningInWindow(unsigned level, const char* file, int line, const char* function, const char* format, ...) {
    GlobalLogger* logger = g_logger;
    if (!logger) return;
    va_list args;
    va_start(args, format);
    logger->VWarningInWindow(file, line, function, level, format, args);
    va_end(args);
}

std::string QualifiedFunctionName(const char* pretty) {
    if (!pretty) return {};
    std::string s = pretty;
    // An anonymous namespace is named "{anonymous}" by GCC and "(anonymous namespace)" by Clang,
    // whose parenthesis would pass for the parameter list: both are named as GCC names them.
    static const std::string kClangAnonymous = "(anonymous namespace)";
    for (size_t at = s.find(kClangAnonymous); at != std::string::npos; at = s.find(kClangAnonymous, at))
        s.replace(at, kClangAnonymous.size(), "{anonymous}");
    // Drop the parameter list: the first '(' at template depth 0 ...
    int depth = 0;
    size_t paren = std::string::npos;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == '(' && depth == 0) {
            // ... unless it belongs to "operator()".
            if (i >= 8 && s.compare(i - 8, 8, "operator") == 0 && i + 1 < s.size() && s[i + 1] == ')') {
                ++i;
                continue;
            }
            paren = i;
            break;
        }
    }
    if (paren != std::string::npos) s.resize(paren);
    // ... and the return type: the last space at template depth 0.
    depth = 0;
    size_t start = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '<')
            ++depth;
        else if (c == '>')
            --depth;
        else if (c == ' ' && depth == 0)
            start = i + 1;
    }
    return s.substr(start);
}

}  // namespace Debug
