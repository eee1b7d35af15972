#pragma once
// The engine's one script host: the Lua state, the folder scripts are read from, and the ways
// engine code runs script code (files, text, global functions with typed arguments).
#include <cstdio>
#include <string>
#include <unordered_set>

#include "platform/TestProbe.h"

struct lua_State;

namespace SD {

class Component;
class ConfigFile;

class LuaState {
public:
    // Deepest the stack may grow while arguments are pushed for a call.
    static constexpr int kMaxStackSlots = 8000;
    // The largest script file read: the game's scripts run to a few kilobytes, and a file of
    // megabytes is no script of it.
    static constexpr size_t kLargestScript = 1u << 20;

    explicit LuaState(lua_State* state);
    // Closes the state when this object owns it.
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    // Section "Global", key "LuaFilePath" (default "LuaScripts"); the folder ends in "/".
    void ReadConfig(ConfigFile& config);
    lua_State* GetState() const { return L; }
    // The path a script of that name is read from.
    std::string ScriptPath(const char* fileName) const { return folder_ + fileName; }

    // Loads folder + name and runs it; false (logged, stack printed) on a load or run error, a
    // file that cannot be read or one larger than kLargestScript.
    bool executeFile(const char* fileName);
    // Runs a chunk of text; false (printed) on an error.
    bool executeString(const char* text);
    // Calls the global function `name`. Each signature letter before ':' takes one argument:
    //   S (const char*, unsigned length)  b (int)  i (int)  n (double)  s (const char*)  v (none)
    // each letter after ':' one result pointer, in order:
    //   S (char* buffer, unsigned size)  b (bool*)  i (int*)  n (double*)
    //   s (char* buffer, unsigned size)  v (none: the result is skipped)
    // String results are cut to fit their buffer and always end in a zero. False when the
    // signature is bad, the call fails or a result has the wrong type.
    bool executeFunction(const char* name, const char* signature, ...);

    // True the first time a failure text is given, false for a repeat: a script that fails
    // every frame is logged once. The texts remembered are bounded; past the bound every
    // failure is logged.
    bool FirstReport(const std::string& text);

    lua_State* L;

private:
    friend struct platform::TestProbe<LuaState>;

    static constexpr size_t kMaxRememberedReports = 1024;

    std::string folder_;
    bool ownsState_ = true;
    std::unordered_set<std::string> reported_;
};

// The published script host (null when there is none).
LuaState* GetLuaState();
void SetLuaState(LuaState* state);

// Runs folder + name through the published host, loading the file directly.
void LuaDoFile(const char* fileName);

// printf to standard output, prefixed with "source(line): " of the calling script function.
void LuaPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The code address just past its own call. As a default argument it is taken in the caller's own
// code, before the call it belongs to: the address names that caller however the call is then
// made, even as the caller's last act by a jump (an optimised build's tail call), which leaves
// the called function no return address inside its caller.
const void* CallSiteAddress();
// Logs "Lua function 'function' failed: <the error message on top of the stack>" at the source
// line of the engine code that called it, looked up from the program's line tables at `caller`
// (a program built without them gives `file` and `line`, by default the call's own position),
// once per text while L is the published host's state, and pops the message.
void ReportLuaError(lua_State* L, const char* function, const char* file = __builtin_FILE(),
                    int line = __builtin_LINE(), const void* caller = CallSiteAddress());
// Pushes the global `name` without running metamethods, so a guarded global table cannot
// raise an error outside a protected call.
void PushRawGlobal(lua_State* L, const char* name);
// True when the global `function` of the published host is a function (or when there is no host
// or no name, as nothing is called then). Otherwise false, told once per text on one line naming
// `scripts` (the script files that should define it), the component's object, its `field` that
// names the function, and that it is not called.
bool CheckLuaFunction(const std::string& scripts, const Component& component, const char* field,
                      const std::string& function);
// Prints every stack slot to standard error; the stack is left unchanged.
void DumpLuaStack(lua_State* L);

}  // namespace SD
