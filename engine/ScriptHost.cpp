#include "engine/ScriptHost.h"

#include <lua.hpp>

#include "core/Logger.h"
#include "engine/LuaComponentManager.h"
#include "engine/LuaState.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptWatchdog.h"

namespace SD {
namespace {

LuaState* g_host = nullptr;
LuaComponentManager* g_manager = nullptr;

constexpr const char* kStartScript = "InitLuaStuff.lua";

// The start-up script defines the walk over the objects whose logic is a script
// (ActiveLuaGameObjects.update, which the component manager calls each frame). A script that
// lost it (emptied, cut short, failing before it) leaves those objects still without a word
// each frame: it is told now, naming the script and the function.
void CheckObjectWalk(LuaState& host) {
    lua_State* L = host.L;
    const int top = lua_gettop(L);
    PushRawGlobal(L, "ActiveLuaGameObjects");
    bool walks = false;
    if (lua_istable(L, -1)) {
        lua_pushstring(L, "objects");
        lua_rawget(L, -2);
        const bool objects = lua_istable(L, -1);
        lua_pushstring(L, "update");
        lua_rawget(L, -3);
        walks = objects && lua_isfunction(L, -1);
    }
    lua_settop(L, top);
    if (!walks)
        SD_WARNING(Debug::kLogData,
                   "%s defines no table ActiveLuaGameObjects with its \"objects\" and function \"update\": objects "
                   "whose logic is a script (LuaLogic) are not updated",
                   host.ScriptPath(kStartScript).c_str());
}

}  // namespace

LuaState* OpenScripting(ConfigFile& config) {
    CloseScripting();
    lua_State* L = luaL_newstate();
    g_host = new LuaState(L);
    luaL_openlibs(L);
    WatchScripts(L);
    RegisterScriptBindings(L);
    g_host->ReadConfig(config);
    SetLuaState(g_host);
    g_manager = new LuaComponentManager(g_host);
    g_host->executeFile(kStartScript);
    CheckObjectWalk(*g_host);
    return g_host;
}

void CloseScripting() {
    delete g_manager;
    g_manager = nullptr;
    if (GetLuaState() == g_host) SetLuaState(nullptr);
    delete g_host;
    g_host = nullptr;
}

}  // namespace SD
