// The global script functions of the engine: get_parent, random, frandom, drandom and IsNil.
#include <lua.hpp>

#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/ObjectBindings.h"
#include "engine/ScriptBuiltins.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"

namespace SD {
namespace {

int GetParent(lua_State* L) {
    GameObject* object = LiveGameObject(CheckScriptValue(L, 1, "GameObject"));
    PushGameObject(L, object ? object->GetParent() : nullptr);
    return 1;
}

// The numbers the random functions are handed are checked as a file's are: a bound that is no
// number or infinite is 0, and random's whole bounds are held to 32 bits.
constexpr char kRandomNumbers[] = "random numbers";

// The bounds as unsigned values, so a negative bound counts from the top of the range; the
// result is read back as a signed 32-bit integer.
int Random(lua_State* L) {
    auto a = static_cast<uint32_t>(ScriptInteger(L, 1, 0, nullptr, kRandomNumbers, "random(first)"));
    auto b = static_cast<uint32_t>(ScriptInteger(L, 2, 0, nullptr, kRandomNumbers, "random(second)"));
    lua_pushnumber(L, static_cast<int32_t>(RandomInt(a, b)));
    return 1;
}

int FRandom(lua_State* L) {
    const NumberRange any = NumberRange::Any();
    const float a = ScriptNumber(L, lua_tonumber(L, 1), 0.0f, any, nullptr, kRandomNumbers, "frandom(first)");
    const float b = ScriptNumber(L, lua_tonumber(L, 2), 0.0f, any, nullptr, kRandomNumbers, "frandom(second)");
    lua_pushnumber(L, RandomFloat(a, b));
    return 1;
}

int DRandom(lua_State* L) {
    const NumberRange any = NumberRange::Any();
    const double a = ScriptDouble(L, lua_tonumber(L, 1), 0.0, any, nullptr, kRandomNumbers, "drandom(first)");
    const double b = ScriptDouble(L, lua_tonumber(L, 2), 0.0, any, nullptr, kRandomNumbers, "drandom(second)");
    lua_pushnumber(L, RandomDouble(a, b));
    return 1;
}

// True for nil, a null light userdata and an engine value without a live object; an argument of
// any other kind is an error.
int IsNil(lua_State* L) {
    int type = lua_type(L, 1);
    if (type == LUA_TNIL || type == LUA_TNONE) {
        lua_pushboolean(L, 1);
    } else if (type == LUA_TLIGHTUSERDATA) {
        lua_pushboolean(L, lua_touserdata(L, 1) == nullptr);
    } else if (ScriptValue* value = ToScriptValue(L, 1)) {
        lua_pushboolean(L, !IsLiveValue(value));
    } else {
        return luaL_argerror(L, 1, lua_pushfstring(L, "engine value expected, got %s", luaL_typename(L, 1)));
    }
    return 1;
}

const ScriptMethod kGlobals[] = {
    {"get_parent", GetParent}, {"random", Random}, {"frandom", FRandom}, {"drandom", DRandom}, {"IsNil", IsNil},
};

}  // namespace

const ScriptMethod* ScriptGlobalFunctions(size_t* count) {
    *count = sizeof kGlobals / sizeof kGlobals[0];
    return kGlobals;
}

}  // namespace SD
