/*
 * Creates the userdata that carries engine objects into Lua and recognises it again. A value
 * counts only when it is a full userdata of exactly sizeof(ScriptValue) bytes whose metatable is
 * the named class's metatable or is listed in a registry set. The Check variants raise Lua
 * argument errors, and the To variants return null.
 */
#include "engine/ScriptValue.h"

#include <lua.hpp>

#include "engine/LuaState.h"
#include "engine/ScriptBindings.h"

namespace SD {
namespace {

// Whether the metatable on top of the stack is in the registry set `setName`; pops it.
bool PopMetatableIsIn(lua_State* L, const char* setName) {
    lua_getfield(L, LUA_REGISTRYINDEX, setName);
    if (!lua_istable(L, -1)) {
        // Pops the set, which is not a table, and the metatable beneath it.
        lua_pop(L, 2);
        return false;
    }
    // Uses the metatable as a key into the set; a true value marks membership.
    lua_pushvalue(L, -2);
    lua_rawget(L, -2);
    bool found = lua_toboolean(L, -1) != 0;
    // Pops the lookup result, the set and the metatable, leaving the stack as it was before the
    // metatable was pushed.
    lua_pop(L, 3);
    return found;
}

ScriptValue* FullValue(lua_State* L, int index) {
    // lua_objlen gives a userdata's byte size, so userdata of any other length is refused before
    // its bytes are read as a ScriptValue.
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ScriptValue)) return nullptr;
    return static_cast<ScriptValue*>(lua_touserdata(L, index));
}

int RaiseTypeError(lua_State* L, int index, const char* expected) {
    const char* message = lua_pushfstring(L, "%s expected, got %s", expected, luaL_typename(L, index));
    return luaL_argerror(L, index, message);
}

}  // namespace

ScriptValue* PushScriptValue(lua_State* L, void* object, const char* className, bool owned) {
    auto* value = static_cast<ScriptValue*>(lua_newuserdata(L, sizeof(ScriptValue)));
    value->object = object;
    value->owned = owned ? 1u : 0u;
    value->ownerSlot = 0;
    value->ownerGeneration = 0;
    luaL_getmetatable(L, className);
    if (lua_istable(L, -1)) {
        lua_setmetatable(L, -2);
    } else {
        // For an unregistered class the userdata keeps no metatable, so ToScriptValue and
        // ToScriptValueOf later refuse it.
        lua_pop(L, 1);
    }
    return value;
}

ScriptValue* ToScriptValueOf(lua_State* L, int index, const char* className) {
    ScriptValue* value = FullValue(L, index);
    if (value && lua_getmetatable(L, index)) {
        luaL_getmetatable(L, className);
        // Raw comparison, so no __eq metamethod runs.
        bool same = lua_rawequal(L, -1, -2) != 0;
        lua_pop(L, 2);
        if (same) return value;
    }
    return nullptr;
}

ScriptValue* CheckScriptValue(lua_State* L, int index, const char* className) {
    ScriptValue* value = ToScriptValueOf(L, index, className);
    if (!value) RaiseTypeError(L, index, className);
    return value;
}

ScriptValue* CheckComponentValue(lua_State* L, int index) {
    ScriptValue* value = FullValue(L, index);
    // lua_getmetatable pushes nothing when there is no metatable, so the short-circuit leaves the
    // stack unchanged.
    if (value && lua_getmetatable(L, index) && PopMetatableIsIn(L, kComponentMetatablesKey)) return value;
    // luaL_argerror does not return, so the null below is never reached.
    RaiseTypeError(L, index, "Component");
    return nullptr;
}

ScriptValue* ToScriptValue(lua_State* L, int index) {
    ScriptValue* value = FullValue(L, index);
    if (value && lua_getmetatable(L, index) && PopMetatableIsIn(L, kClassMetatablesKey)) return value;
    return nullptr;
}

int ReportNullThis(lua_State* L, const char* className, const char* method, bool returnsValue) {
    LuaPrintf("Attempting to call '%s::%s' with this pointer being NULL.\n", className, method);
    if (!returnsValue) return 0;
    lua_pushnil(L);
    return 1;
}

const char* LuaCheckString(lua_State* L, int index) {
    int type = lua_type(L, index);
    if (type == LUA_TSTRING || type == LUA_TNUMBER) return lua_tostring(L, index);
    LuaPrintf("error: Argument %d is not a string value.\n", index);
    return nullptr;
}

}  // namespace SD
