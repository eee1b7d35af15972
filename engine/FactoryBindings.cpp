// The script class Factory_: the factory singleton, objects by blueprint and by name, and the
// registered names of component IDs.
#include <lua.hpp>

#include "engine/Factory.h"
#include "engine/ObjectBindings.h"
#include "engine/ScriptBuiltins.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"

namespace SD {
namespace {

// Argument 1 must be a Factory_ script value; the object pointer it holds may still be null, and
// each method checks that only after reading its other arguments.
Factory_* SelfFactory(lua_State* L) { return static_cast<Factory_*>(CheckScriptValue(L, 1, "Factory_")->object); }

// The methods return this result directly as their Lua result count.
int Null(lua_State* L, const char* method) { return ReportNullThis(L, "Factory_", method, true); }

int VName(lua_State* L) {
    Factory_* factory = SelfFactory(L);
    if (!factory) return Null(L, "VName");
    lua_pushstring(L, factory->GetName());
    return 1;
}

// An ID outside the table gives the empty string.
int GetComponentName(lua_State* L) {
    Factory_* factory = SelfFactory(L);
    // The ID is read before the null-self check, so a bad argument 2 is still reported when the
    // factory itself is null.
    const int32_t id = ScriptInteger(L, 2, kNoComponentID, nullptr, "the factory", "GetComponentName");
    if (!factory) return Null(L, "GetComponentName");
    // Only 0 to CID_Total - 1 reach the factory's table; for example, -1 or CID_Total pushes "".
    if (id < 0 || id >= static_cast<int32_t>(CID_Total)) {
        lua_pushstring(L, "");
        return 1;
    }
    const std::string& name = factory->GetComponentName(static_cast<ComponentID>(id));
    // Pushing with an explicit length keeps the whole std::string, embedded zero bytes included.
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

int GetGameObject(lua_State* L) {
    Factory_* factory = SelfFactory(L);
    // lua_tostring turns a number into its text, so 12 looks up the object named "12"; any other
    // type looks up nothing and pushes a null object.
    const char* name = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tostring(L, 2) : nullptr;
    if (!factory) return Null(L, "GetGameObject");
    PushGameObject(L, name ? factory->GetGameObject(std::string(name)) : nullptr);
    return 1;
}

// A blueprint name that is neither a string nor a number creates nothing.
int CreateObject(lua_State* L) {
    Factory_* factory = SelfFactory(L);
    const char* name = lua_type(L, 2) == LUA_TSTRING || lua_type(L, 2) == LUA_TNUMBER ? lua_tostring(L, 2) : nullptr;
    // Argument 3 is the parent; when LiveGameObject yields null, CreateFromBlueprint attaches the
    // new object to no parent.
    GameObject* parent = LiveGameObject(CheckScriptValue(L, 3, "GameObject"));
    if (!factory) return Null(L, "CreateObject");
    PushGameObject(L, name ? factory->CreateObject(name, parent) : nullptr);
    return 1;
}

int GetInstance(lua_State* L) {
    // Needs no self argument: it pushes the singleton as a Factory_ value.
    PushScriptValue(L, Factory_::GetInstance(), "Factory_", false);
    return 1;
}

const ScriptMethod kMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"VName", VName},
    {"GetComponentName", GetComponentName},
    {"GetGameObject", GetGameObject},
    {"CreateObject", CreateObject},
    {"GetInstance", GetInstance},
};

}  // namespace

const ScriptClass& FactoryScriptClass() {
    // Built once, on the first call; the method count comes from the array's size, so a new entry
    // in kMethods needs no other change.
    static const ScriptClass kClass = {"Factory_", kMethods, sizeof kMethods / sizeof kMethods[0], false};
    return kClass;
}

}  // namespace SD
