#include "engine/ScriptWatchdog.h"

#include <lua.hpp>

#include <atomic>
#include <cstring>

namespace SD {
namespace {

// Set from a signal handler on any thread; read in the hook on the scripts' thread.
std::atomic<bool> g_endAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set in a signal handler");
// The scripts' thread's own: checks since the end was asked (or since the last stop), and the
// first script stopped.
long g_checksRun = 0;
std::string g_stopped;

// The global name that holds the function on top of the stack, empty for none (a function the
// engine calls is a global one, and Lua gives no name to a function called from C).
std::string GlobalNameOf(lua_State* L) {
    const int function = lua_gettop(L);
    std::string name;
    lua_pushnil(L);
    while (name.empty() && lua_next(L, LUA_GLOBALSINDEX)) {
        if (lua_type(L, -2) == LUA_TSTRING && lua_rawequal(L, -1, function)) name = lua_tostring(L, -2);
        lua_pop(L, 1);
    }
    if (!name.empty()) lua_pop(L, 1);
    return name;
}

std::string Where(lua_State* L, lua_Debug* ar) {
    if (!lua_getinfo(L, "Slnf", ar)) return "a script";
    std::string name = ar->name ? ar->name : GlobalNameOf(L);
    lua_pop(L, 1);
    // A file's chunk is named "@<path>"; a chunk of text by the text, shortened.
    const std::string script = ar->source && ar->source[0] == '@' ? ar->source + 1 : ar->short_src;
    std::string where = script + " line " + std::to_string(ar->currentline) + ", ";
    if (std::strcmp(ar->what, "main") == 0) return where + "its main chunk";
    return where + (name.empty() ? "a function without a name" : "function '" + name + "'");
}

// Notes the stop and pushes its message. Its strings are gone when it returns: the error that
// follows leaves the hook by a jump that runs no destructor.
void PushStop(lua_State* L, lua_Debug* ar) {
    const std::string where = Where(L, ar);
    if (g_stopped.empty()) g_stopped = where;
    const std::string message = "stopped at " + where + ": the game is ending and the script ran on";
    lua_pushlstring(L, message.data(), message.size());
}

void Check(lua_State* L, lua_Debug* ar) {
    if (!g_endAsked.load(std::memory_order_relaxed)) return;
    if (++g_checksRun * kScriptInstructionsPerCheck < kScriptInstructionsAfterEnd) return;
    g_checksRun = 0;
    PushStop(L, ar);
    lua_error(L);
}

}  // namespace

void AskScriptsToStop() { g_endAsked.store(true); }

void WatchScripts(lua_State* L) { lua_sethook(L, Check, LUA_MASKCOUNT, kScriptInstructionsPerCheck); }

std::string StoppedScript() { return g_stopped; }

void ForgetScriptStops() {
    g_endAsked.store(false);
    g_checksRun = 0;
    g_stopped.clear();
}

}  // namespace SD
