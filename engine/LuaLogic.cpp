/*
 * Saves and loads a Lua logic's two function names in binary and tree form, calls the initialise
 * function once and the update function from VUpdate, and joins or leaves the Lua component
 * manager on register and unregister. The initialise name "nil", which a version 0 record sets,
 * means no initialise call is made. Each call into Lua sets the stack back to its earlier height.
 */
#include "engine/LuaLogic.h"

#include <lua.hpp>

#include "engine/GameObject.h"
#include "engine/IDataStream.h"
#include "engine/IStream.h"
#include "engine/LuaComponentManager.h"
#include "engine/LuaState.h"
#include "engine/ObjectBindings.h"
#include "engine/SuperialValue.h"

namespace SD {
namespace {

// Where a script object's functions come from, for a line about one that is missing.
constexpr const char* kDefiningScripts = "the scripts run so far";

}  // namespace

LuaLogic::~LuaLogic() {
    // Only a logic that is still linked is removed, so its reference in the script table is freed
    // too.
    if (listLink_.IsLinked()) VUnregister();
}

void LuaLogic::VReadData(Data::IDataStream& stream, int version) {
    // Any other version reads nothing and leaves both names as they were.
    if (version == 0) {
        stream.get(updateFunction_);
        initializeFunction_ = "nil";
    } else if (version == 1) {
        stream.get(initializeFunction_);
        stream.get(updateFunction_);
    }
}

void LuaLogic::VWriteData(Data::IDataStream& stream) {
    stream.write(initializeFunction_);
    stream.write(updateFunction_);
}

void LuaLogic::VWriteSuperial(SuperialValue* node, int) {
    if (!node) return;
    if (node->Type() == kSuperialNull) node->MakeObject();
    // Initialise comes before update because the positional read in VReadSuperial depends on this
    // order.
    SuperialValue::AppendChild(node, kSuperialNull)->Assign(initializeFunction_, "Initialize Function", "String");
    SuperialValue::AppendChild(node, kSuperialNull)->Assign(updateFunction_, "Update Function", "String");
}

void LuaLogic::VReadSuperial(SuperialValue* node, bool byName) {
    if (!node || !node->IsContainer()) return;
    SuperialValue* init = node->FirstChild();
    SuperialValue* update = init ? init->Next() : nullptr;
    if (byName) {
        init = SuperialValue::FindChildByName(node, "Initialize Function");
        update = SuperialValue::FindChildByName(node, "Update Function");
    }
    // A child that is not found leaves its name unchanged.
    if (init) initializeFunction_ = init->GetText();
    if (update) updateFunction_ = update->GetText();
}

void LuaLogic::VInitialize(bool) {
    // The handle is taken before the host check, so it is set even when no script host exists.
    if (GameObject* owner = GetOwner()) handle_ = owner->GetHandle();
    LuaState* host = GetLuaState();
    if (!host) return;
    // The functions are globals of whatever scripts ran before: one no script defined is told
    // now, not skipped without a word by the walk each frame.
    CheckLuaFunction(kDefiningScripts, *this, "Update Function", updateFunction_);
    if (initializeFunction_ == "nil" ||
        !CheckLuaFunction(kDefiningScripts, *this, "Initialize Function", initializeFunction_))
        return;
    lua_State* L = host->L;
    int top = lua_gettop(L);
    PushRawGlobal(L, initializeFunction_.c_str());
    PushGameObject(L, GetOwner());
    if (lua_pcall(L, 1, 0, 0) != 0) ReportLuaError(L, initializeFunction_.c_str());
    lua_settop(L, top);
}

void LuaLogic::VUpdate(float dt) {
    LuaState* host = GetLuaState();
    if (!host) return;
    lua_State* L = host->L;
    int top = lua_gettop(L);
    PushRawGlobal(L, updateFunction_.c_str());
    PushGameObject(L, GetOwner());
    lua_pushnumber(L, dt);
    // There is no definition check here: a missing function makes lua_pcall fail, and
    // ReportLuaError logs that once per message text.
    if (lua_pcall(L, 2, 0, 0) != 0) ReportLuaError(L, updateFunction_.c_str());
    lua_settop(L, top);
}

void LuaLogic::VSerialize(IStream& stream, int) {
    stream.Serialize(initializeFunction_, "Initialize Function", "String");
    stream.Serialize(updateFunction_, "Update Function", "String");
}

void LuaLogic::VRegister() {
    // Without a published manager, registering does nothing.
    if (LuaComponentManager* manager = LuaComponentManager::GetInstance()) manager->AddActiveObject(this);
}

void LuaLogic::VUnregister() {
    if (LuaComponentManager* manager = LuaComponentManager::GetInstance()) manager->RemoveActiveObject(this);
}

}  // namespace SD
