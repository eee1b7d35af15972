/*
 * Publishes one script host through SetLuaState and runs scripts on it: files read from the
 * configured folder, text chunks, and global functions looked up without metamethods. Failures go
 * to the log or to standard output. FirstReport remembers failure texts so that a script failing
 * every frame is logged once, and both CheckLuaFunction and ReportLuaError go through it.
 * ReportLuaError places its warning at the engine line that called it, found from the call site's
 * address.
 */
#include "engine/LuaState.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdarg>
#include <filesystem>
#include <system_error>

#include "core/ConfigFile.h"
#include "core/ErrorReport.h"
#include "core/Logger.h"
#include "core/NeededData.h"
#include "engine/DataFileScope.h"
#include "platform/os/Files.h"

namespace SD {
namespace {

LuaState* g_luaState = nullptr;
// The host LuaDoFile runs through; always the same as g_luaState.
LuaState* g_doFileState = nullptr;

}  // namespace

LuaState::LuaState(lua_State* state) : L(state) {}

LuaState::~LuaState() {
    // ownsState_ starts true, so the destructor closes the state it was given.
    if (L && ownsState_) lua_close(L);
    L = nullptr;
}

void LuaState::ReadConfig(ConfigFile& config) {
    config.SetSection("Global");
    const std::string folder = config.GetString("LuaFilePath", "LuaScripts");
    // The trailing slash lets ScriptPath and executeFile join a file name by plain concatenation.
    folder_ = folder + "/";
    // Every script is read from this folder: one line here says why none of them can be.
    std::error_code error;
    if (!std::filesystem::is_directory(platform::NativePath(folder), error))
        SD_WARNING(Debug::kLogData, "%s: [%s] LuaFilePath=%s is no folder; scripts are looked for there and not found",
                   config.GetFullPath().c_str(), config.GetSection().c_str(), folder.c_str());
}

bool LuaState::executeFile(const char* fileName) {
    const std::string path = platform::NativePath(folder_ + (fileName ? fileName : ""));
    // Read whole through one opening and no further than any script can need, then compiled
    // under its path as a file's script is ("@<path>"); a first line starting with '#' is left
    // out and its line break kept, so the lines keep their numbers.
    std::string text;
    const std::string why = ReadFileOfAtMost(path, kLargestScript, text);
    // Starts as a file error, so a read failure takes the same logging path as a load or run
    // error, with its message pushed on the stack.
    int status = LUA_ERRFILE;
    if (!why.empty()) {
        // A file not there cannot be opened; one there that gives no script cannot be read.
        lua_pushfstring(L, "cannot %s %s: it %s", why == "is missing" ? "open" : "read", path.c_str(), why.c_str());
    } else {
        if (!text.empty() && text[0] == '#') text.erase(0, std::min(text.find('\n'), text.size()));
        status = luaL_loadbuffer(L, text.data(), text.size(), ("@" + path).c_str());
    }
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    if (status == 0) return true;
    const char* message = lua_tostring(L, -1);
    SD_WARNING(Debug::kLogData, "%s\n", message ? message : "");
    DumpLuaStack(L);
    // Pops the message, leaving the stack as it was before the load.
    lua_pop(L, 1);
    return false;
}

bool LuaState::executeString(const char* text) {
    // The text is also the chunk's name, so error messages quote the text.
    int status = luaL_loadbuffer(L, text, std::char_traits<char>::length(text), text);
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    if (status == 0) return true;
    const char* message = lua_tostring(L, -1);
    LuaPrintf("%s\n", message ? message : "");
    lua_pop(L, 1);
    return false;
}

LuaState* GetLuaState() { return g_luaState; }

void SetLuaState(LuaState* state) {
    g_luaState = state;
    g_doFileState = state;
}

void LuaDoFile(const char* fileName) {
    if (!g_doFileState) return;
    g_doFileState->executeFile(fileName);
}

void LuaPrintf(const char* format, ...) {
    lua_State* L = g_luaState ? g_luaState->L : nullptr;
    lua_Debug record;
    // Level 1 is the function that called the running one; outside any call there is no such level
    // and no prefix is printed. A current line of -1 means the caller has no line information.
    if (L && lua_getstack(L, 1, &record) && lua_getinfo(L, "Sl", &record)) {
        if (record.currentline != -1) {
            std::printf("%s(%d): ", record.short_src, record.currentline);
        } else {
            std::printf("Lua Error(-1): ");
        }
    }
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
    std::fflush(stdout);
}

bool LuaState::FirstReport(const std::string& text) {
    if (reported_.count(text)) return false;
    // Past kMaxRememberedReports a new text is not stored, so it returns true on every repeat:
    // with 1024 texts held, a 1025th failure is logged each time.
    if (reported_.size() < kMaxRememberedReports) reported_.insert(text);
    return true;
}

// noinline keeps a frame of its own, so the return address lies in the code that called it.
__attribute__((noinline)) const void* CallSiteAddress() {
    return __builtin_extract_return_addr(__builtin_return_address(0));
}

void ReportLuaError(lua_State* L, const char* function, const char* file, int line, const void* caller) {
    const char* message = lua_tostring(L, -1);
    const std::string text = std::string("Lua function '") + (function ? function : "") +
                             "' failed: " + (message ? message : "(no message)");
    LuaState* host = GetLuaState();
    // With no host, or a state other than the host's, there is no record to consult, so the
    // failure is logged every time.
    if (!host || host->L != L || host->FirstReport(text)) {
        // The caller's line from the program's line tables; the address lies just past a call
        // on the caller's line, so one byte back is that call itself.
        Debug::SourceLine at{};
        std::string source;
        if (caller && Debug::GetSourceLine(static_cast<const char*>(caller) - 1, at)) {
            source = std::filesystem::path(at.fileName).lexically_normal().string();
            file = source.c_str();
            line = static_cast<int>(at.line);
        }
        Debug::LogWarning(Debug::kLogData, file, line, "SD::ReportLuaError",
                          "%s (a repeat of this failure is not logged)", text.c_str());
    }
    // Popped on every path, whether logged or not.
    lua_pop(L, 1);
}

void PushRawGlobal(lua_State* L, const char* name) {
    lua_pushstring(L, name ? name : "");
    // LUA_GLOBALSINDEX is the globals table; a null name looks up the empty string.
    lua_rawget(L, LUA_GLOBALSINDEX);
}

bool CheckLuaFunction(const std::string& scripts, const Component& component, const char* field,
                      const std::string& function) {
    LuaState* host = GetLuaState();
    if (!host || function.empty()) return true;
    lua_State* L = host->L;
    PushRawGlobal(L, function.c_str());
    const bool defined = lua_isfunction(L, -1);
    // Pops the looked-up value, so the check leaves the stack unchanged.
    lua_pop(L, 1);
    if (defined) return true;
    const std::string text = (scripts.empty() ? std::string("(no script file)") : scripts) + ": " +
                             DescribeOwner(component) + ": \"" + field + "\" names function '" + function +
                             "', which the script does not define; it is not called";
    if (host->FirstReport(text)) SD_WARNING(Debug::kLogData, "%s", text.c_str());
    return false;
}

void DumpLuaStack(lua_State* L) {
    int top = lua_gettop(L);
    // Index 1 is the bottom of the stack and top is the last value pushed.
    for (int i = 1; i <= top; ++i) {
        std::fprintf(stderr, "[%d] - ", i);
        switch (lua_type(L, i)) {
            case LUA_TSTRING:
                std::fprintf(stderr, "String: \"%s\"\n", lua_tostring(L, i));
                break;
            case LUA_TBOOLEAN:
                std::fprintf(stderr, "Boolean: %s\n", lua_toboolean(L, i) ? "true" : "false");
                break;
            case LUA_TNUMBER:
                std::fprintf(stderr, "Number: %g\n", lua_tonumber(L, i));
                break;
            default:
                std::fprintf(stderr, "Other Type: %s - %p\n", luaL_typename(L, i), lua_topointer(L, i));
                break;
        }
    }
}

}  // namespace SD
