// The script classes Component, Transform, GameObject and GameObjectHandle.
#include <lua.hpp>

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/MathBindings.h"
#include "engine/ObjectBindings.h"
#include "engine/ScriptBuiltins.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"

namespace SD {
namespace {

// Records the owner's slot so the value can be checked later.
void TrackOwner(ScriptValue* value, GameObject* owner) {
    // Without an owner nothing is recorded, and the value keeps the generation PushScriptValue
    // gave it. RecordedOwner treats a generation of 0 as untracked.
    if (!owner) return;
    // Slot and generation are stored as the pair that RecordedOwner later hands to the pool's
    // Resolve.
    value->ownerSlot = owner->GetHandle().GetIndex();
    value->ownerGeneration = owner->GetHandle().GetGeneration();
}

// The owner recorded in the value when it is still alive; null when it is gone. Values without
// a recorded owner give `untracked`.
GameObject* RecordedOwner(const ScriptValue* value, GameObject* untracked, bool* tracked) {
    *tracked = value->ownerGeneration != 0;
    // A generation of 0 means no owner was recorded, so the caller's own fallback comes back.
    // LiveGameObject passes the object itself, so an untracked value always passes its comparison.
    if (!*tracked) return untracked;
    // With no factory instance, a tracked value resolves to null and so counts as gone.
    Factory_* factory = Factory_::GetInstance();
    return factory ? factory->GetPool().Resolve(value->ownerSlot, value->ownerGeneration) : nullptr;
}

// Pushed as a "Transform" value the script does not own. The transform's owner is recorded, so
// LiveTransform can later check that the transform still belongs to a live owner.
void PushTransform(lua_State* L, Transform* transform) {
    ScriptValue* value = PushScriptValue(L, transform, "Transform", false);
    if (transform) TrackOwner(value, transform->GetOwner());
}

// ---- Component ---------------------------------------------------------------------------

int ComponentBase(lua_State* L) {
    // LiveComponent gives null when the value's owner is gone. The call then ends in the null-this
    // report instead of using the stale pointer.
    Component* component = LiveComponent(CheckComponentValue(L, 1));
    // The last argument is true because Base returns a value to the script.
    if (!component) return ReportNullThis(L, "Component", "Base", true);
    // PushGameObject records the owner in the new value, so it is tracked like this one.
    PushGameObject(L, component->GetOwner());
    return 1;
}

int ComponentGetID(lua_State* L) {
    Component* component = LiveComponent(CheckComponentValue(L, 1));
    if (!component) return ReportNullThis(L, "Component", "VGetID", true);
    // The ID reaches the script as a Lua number.
    lua_pushnumber(L, component->VGetID());
    return 1;
}

// Component values are pushed unowned (the false in PushScriptValue), and their "__gc" entry
// carries no function.
const ScriptMethod kComponentMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"Base", ComponentBase},
    {"VGetID", ComponentGetID},
};

// ---- Transform ---------------------------------------------------------------------------

Transform* SelfTransform(lua_State* L) { return LiveTransform(CheckScriptValue(L, 1, "Transform")); }

// One place for the null-this report of every Transform method. The report names the class, the
// method and whether a value was expected.
int TransformNull(lua_State* L, const char* method, bool returnsValue) {
    return ReportNullThis(L, "Transform", method, returnsValue);
}

// Pushes 0 without looking at the value. The table registers it for both GetID and VGetID.
int TransformGetID(lua_State* L) {
    lua_pushnumber(L, 0);
    return 1;
}

int TransformGetOrient(lua_State* L) {
    Transform* t = SelfTransform(L);
    if (!t) return TransformNull(L, "GetOrient", true);
    PushMtx33(L, t->GetOrient());
    return 1;
}

// Argument 2 is checked before self, so a wrong argument type is reported even when the transform
// is gone.
int TransformSetOrient(lua_State* L) {
    Transform* t = SelfTransform(L);
    auto* m = static_cast<Mtx33*>(CheckScriptValue(L, 2, "Mtx33")->object);
    if (!t) return TransformNull(L, "SetOrient", false);
    // A Vec3 value holding no matrix leaves the orientation unchanged.
    if (m) t->SetOrient(*m);
    return 0;
}

// Name is the script method's name, used only in the null-this report.
template <Vec3 (*Get)(Transform&), const char* Name>
int TransformGetVector(lua_State* L) {
    Transform* t = SelfTransform(L);
    if (!t) return TransformNull(L, Name, true);
    PushVec3(L, Get(*t));
    return 1;
}

// The numbers a script hands a transform, judged as a file's are: a place or a scale within the
// world's bounds; an angle of any size, which wraps round; a step of turning of a whole turn at
// most, since a larger one turns the object by its remainder, a different turn every frame.
constexpr double kWholeTurn = 6.283185307179586;
// kWrap: an angle outside one turn either way is wrapped round rather than refused, as the comment
// above describes.
NumberRange AngleRange() { return NumberRange::Between(-kWholeTurn, kWholeTurn, OutOfRange::kWrap); }
// kRefuse: a step larger than one turn is refused. TransformSetFloat then uses NoStep's 0, so the
// object does not turn.
NumberRange TurnRange() { return NumberRange::Between(-kWholeTurn, kWholeTurn, OutOfRange::kRefuse); }

// Get gives the fallback for each refused component. For SetPos that is GetLocalPos, not the world
// position GetPos pushes.
template <void (Transform::*Set)(const Vec3&), const Vec3& (Transform::*Get)() const, NumberRange (*Range)(),
          const char* Name>
int TransformSetVector(lua_State* L) {
    Transform* t = SelfTransform(L);
    auto* v = static_cast<Vec3*>(CheckScriptValue(L, 2, "Vec3")->object);
    if (!t) return TransformNull(L, Name, false);
    if (!v) return 0;
    const Vec3& current = (t->*Get)();
    Vec3 checked;
    // Each of x, y and z goes through ScriptNumber on its own, with i as its index. A refused y
    // keeps the current y while x and z are taken.
    for (int i = 0; i < 3; ++i)
        (&checked.x)[i] = ScriptNumber(L, (&v->x)[i], (&current.x)[i], Range(), t->GetOwner(), nullptr, Name, i);
    (t->*Set)(checked);
    return 0;
}

template <float (Transform::*Get)() const, const char* Name>
int TransformGetFloat(lua_State* L) {
    Transform* t = SelfTransform(L);
    if (!t) return TransformNull(L, Name, true);
    lua_pushnumber(L, (t->*Get)());
    return 1;
}

// What a refused number leaves: the value the transform holds, or (for a step of turning) no step.
template <float (Transform::*Get)() const>
float Held(const Transform& t) {
    return (t.*Get)();
}
float NoStep(const Transform&) { return 0.0f; }

// lua_tonumber gives 0 for an argument that is not a number. So a missing or non-numeric argument
// is checked, and usually set, as 0.
template <void (Transform::*Set)(float), float (*Kept)(const Transform&), NumberRange (*Range)(), const char* Name>
int TransformSetFloat(lua_State* L) {
    Transform* t = SelfTransform(L);
    if (!t) return TransformNull(L, Name, false);
    (t->*Set)(ScriptNumber(L, lua_tonumber(L, 2), Kept(*t), Range(), t->GetOwner(), nullptr, Name));
    return 0;
}

int TransformBase(lua_State* L) {
    Transform* t = SelfTransform(L);
    if (!t) return TransformNull(L, "Base", true);
    PushGameObject(L, t->GetOwner());
    return 1;
}

// These wrappers turn member getters into plain functions of Transform& returning Vec3, the form
// TransformGetVector's template parameter takes.
Vec3 WorldPos(Transform& t) { return t.GetPos(); }
Vec3 Right(Transform& t) { return t.GetRight(); }
Vec3 Up(Transform& t) { return t.GetUp(); }
Vec3 Dir(Transform& t) { return t.GetDir(); }
Vec3 FakeVel(Transform& t) { return t.GetFakeVel(); }

// The names are constexpr char arrays at namespace scope so they can be template arguments. Each
// matches the name its method is registered under.
constexpr char kGetPos[] = "GetPos", kGetRight[] = "GetRight", kGetUp[] = "GetUp", kGetDir[] = "GetDir",
               kGetFakeVel[] = "GetFakeVel", kSetPos[] = "SetPos", kSetScale[] = "SetScale";
constexpr char kGetPosX[] = "GetPosX", kGetPosY[] = "GetPosY", kGetPosZ[] = "GetPosZ", kSetPosX[] = "SetPosX",
               kSetPosY[] = "SetPosY", kSetPosZ[] = "SetPosZ";
constexpr char kGetScaleX[] = "GetScaleX", kGetScaleY[] = "GetScaleY", kGetScaleZ[] = "GetScaleZ",
               kSetScaleX[] = "SetScaleX", kSetScaleY[] = "SetScaleY", kSetScaleZ[] = "SetScaleZ";
constexpr char kGetRotateX[] = "GetRotateX", kGetRotateY[] = "GetRotateY", kGetRotateZ[] = "GetRotateZ",
               kSetRotateX[] = "SetRotateX", kSetRotateY[] = "SetRotateY", kSetRotateZ[] = "SetRotateZ";
constexpr char kRotX[] = "RotateLocalXRad", kRotY[] = "RotateLocalYRad", kRotZ[] = "RotateLocalZRad";

// The SetRotate setters wrap angles (AngleRange), while the RotateLocal steps refuse more than a
// turn and fall back to no step. GetID and VGetID share one function.
const ScriptMethod kTransformMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetID", TransformGetID},
    {"GetOrient", TransformGetOrient},
    {"SetOrient", TransformSetOrient},
    {"GetPos", TransformGetVector<WorldPos, kGetPos>},
    {"GetRight", TransformGetVector<Right, kGetRight>},
    {"GetUp", TransformGetVector<Up, kGetUp>},
    {"GetDir", TransformGetVector<Dir, kGetDir>},
    {"SetPos", TransformSetVector<&Transform::SetPos, &Transform::GetLocalPos, &NumberRange::Position, kSetPos>},
    {"SetScale", TransformSetVector<&Transform::SetScale, &Transform::GetScale, &NumberRange::Scale, kSetScale>},
    {"GetPosX", TransformGetFloat<&Transform::GetPosX, kGetPosX>},
    {"GetPosY", TransformGetFloat<&Transform::GetPosY, kGetPosY>},
    {"GetPosZ", TransformGetFloat<&Transform::GetPosZ, kGetPosZ>},
    {"SetPosX", TransformSetFloat<&Transform::SetPosX, &Held<&Transform::GetPosX>, &NumberRange::Position, kSetPosX>},
    {"SetPosY", TransformSetFloat<&Transform::SetPosY, &Held<&Transform::GetPosY>, &NumberRange::Position, kSetPosY>},
    {"SetPosZ", TransformSetFloat<&Transform::SetPosZ, &Held<&Transform::GetPosZ>, &NumberRange::Position, kSetPosZ>},
    {"GetScaleX", TransformGetFloat<&Transform::GetScaleX, kGetScaleX>},
    {"GetScaleY", TransformGetFloat<&Transform::GetScaleY, kGetScaleY>},
    {"GetScaleZ", TransformGetFloat<&Transform::GetScaleZ, kGetScaleZ>},
    {"SetScaleX",
     TransformSetFloat<&Transform::SetScaleX, &Held<&Transform::GetScaleX>, &NumberRange::Scale, kSetScaleX>},
    {"SetScaleY",
     TransformSetFloat<&Transform::SetScaleY, &Held<&Transform::GetScaleY>, &NumberRange::Scale, kSetScaleY>},
    {"SetScaleZ",
     TransformSetFloat<&Transform::SetScaleZ, &Held<&Transform::GetScaleZ>, &NumberRange::Scale, kSetScaleZ>},
    {"GetRotateX", TransformGetFloat<&Transform::GetRotateX, kGetRotateX>},
    {"GetRotateY", TransformGetFloat<&Transform::GetRotateY, kGetRotateY>},
    {"GetRotateZ", TransformGetFloat<&Transform::GetRotateZ, kGetRotateZ>},
    {"SetRotateX", TransformSetFloat<&Transform::SetRotateX, &Held<&Transform::GetRotateX>, &AngleRange, kSetRotateX>},
    {"SetRotateY", TransformSetFloat<&Transform::SetRotateY, &Held<&Transform::GetRotateY>, &AngleRange, kSetRotateY>},
    {"SetRotateZ", TransformSetFloat<&Transform::SetRotateZ, &Held<&Transform::GetRotateZ>, &AngleRange, kSetRotateZ>},
    {"GetFakeVel", TransformGetVector<FakeVel, kGetFakeVel>},
    {"RotateLocalXRad", TransformSetFloat<&Transform::RotateLocalXRad, &NoStep, &TurnRange, kRotX>},
    {"RotateLocalYRad", TransformSetFloat<&Transform::RotateLocalYRad, &NoStep, &TurnRange, kRotY>},
    {"RotateLocalZRad", TransformSetFloat<&Transform::RotateLocalZRad, &NoStep, &TurnRange, kRotZ>},
    {"Base", TransformBase},
    {"VGetID", TransformGetID},
};

// ---- GameObject --------------------------------------------------------------------------

GameObject* SelfObject(lua_State* L) { return LiveGameObject(CheckScriptValue(L, 1, "GameObject")); }

int ObjectNull(lua_State* L, const char* method, bool returnsValue) {
    return ReportNullThis(L, "GameObject", method, returnsValue);
}

// The flag is read before self is checked. lua_toboolean gives false for nil or a missing
// argument.
int ObjectInitialize(lua_State* L) {
    GameObject* object = SelfObject(L);
    bool flag = lua_toboolean(L, 2) != 0;
    if (!object) return ObjectNull(L, "Initialize", false);
    object->Initialize(flag);
    return 0;
}

template <void (GameObject::*Action)(), const char* Name>
int ObjectAction(lua_State* L) {
    GameObject* object = SelfObject(L);
    if (!object) return ObjectNull(L, Name, false);
    (object->*Action)();
    return 0;
}

int ObjectGetName(lua_State* L) {
    GameObject* object = SelfObject(L);
    if (!object) return ObjectNull(L, "GetName", true);
    // Pushed with its length, so a name holding zero bytes (Name keeps unreadable bytes as
    // written) reaches the script whole.
    lua_pushlstring(L, object->GetName().data(), object->GetName().size());
    return 1;
}

int ObjectGetBlueprintName(lua_State* L) {
    GameObject* object = SelfObject(L);
    if (!object) return ObjectNull(L, "GetBlueprintName", true);
    lua_pushlstring(L, object->GetBlueprintName().data(), object->GetBlueprintName().size());
    return 1;
}

int ObjectGetObjectId(lua_State* L) {
    GameObject* object = SelfObject(L);
    if (!object) return ObjectNull(L, "GetObjectId", true);
    lua_pushnumber(L, object->GetObjectId());
    return 1;
}

int ObjectSave(lua_State* L) {
    GameObject* object = SelfObject(L);
    int type = lua_type(L, 2);
    // A number is accepted too: lua_tostring converts it to a string in place on the stack. Any
    // other type passes a null name to SaveObject.
    const char* name = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, 2) : nullptr;
    if (!object) return ObjectNull(L, "Save", true);
    Factory_* factory = Factory_::GetInstance();
    // Pushes false when there is no factory instance.
    lua_pushboolean(L, factory && factory->SaveObject(object, name));
    return 1;
}

int ObjectNameObject(lua_State* L) {
    GameObject* object = SelfObject(L);
    const char* name = LuaCheckString(L, 2);
    if (!object) return ObjectNull(L, "NameObject", false);
    // A null result from LuaCheckString leaves the name unchanged.
    if (name) object->NameObject(name);
    return 0;
}

int ObjectGetComponent(lua_State* L) {
    GameObject* object = SelfObject(L);
    int32_t id = ScriptToInteger(L, 2);
    if (!object) return ObjectNull(L, "GetComponent", true);
    // The ID is range-checked before the cast to ComponentID. For example, -1 (kNoComponentID) or
    // CID_Total both give a null component, so nil is pushed.
    Component* component =
        id >= 0 && id < static_cast<int32_t>(CID_Total) ? object->GetComponent(static_cast<ComponentID>(id)) : nullptr;
    if (!component) {
        lua_pushnil(L);
        return 1;
    }
    PushComponent(L, component);
    return 1;
}

int ObjectGetTransform(lua_State* L) {
    GameObject* object = SelfObject(L);
    if (!object) return ObjectNull(L, "GetTransform", true);
    // Goes through PushTransform so the owner is recorded, unlike a plain PushScriptValue.
    PushTransform(L, &object->GetTransform());
    return 1;
}

constexpr char kSleep[] = "Sleep", kAwake[] = "Awake", kDestroy[] = "Destroy", kDestroyEntity[] = "DestroyEntity",
               kUnname[] = "UnnameObject";

const ScriptMethod kGameObjectMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"Initialize", ObjectInitialize},
    {"Sleep", ObjectAction<&GameObject::Sleep, kSleep>},
    {"Awake", ObjectAction<&GameObject::Awake, kAwake>},
    {"GetName", ObjectGetName},
    {"GetObjectId", ObjectGetObjectId},
    {"Destroy", ObjectAction<&GameObject::Destroy, kDestroy>},
    {"DestroyEntity", ObjectAction<&GameObject::DestroyEntity, kDestroyEntity>},
    {"Save", ObjectSave},
    {"NameObject", ObjectNameObject},
    {"UnnameObject", ObjectAction<&GameObject::UnnameObject, kUnname>},
    {"GetBlueprintName", ObjectGetBlueprintName},
    {"GetComponent", ObjectGetComponent},
    {"GetTransform", ObjectGetTransform},
};

// ---- GameObjectHandle --------------------------------------------------------------------
// A handle value owns its copy of the handle and keeps script fields of its own in its
// environment table, so scripts can hang data and functions on it (`handle.update = f`).

int HandleGc(lua_State* L) {
    // ToScriptValueOf can give null, and then there is nothing to release.
    ScriptValue* value = ToScriptValueOf(L, 1, "GameObjectHandle");
    if (!value) return 0;
    // Only owned values delete their handle. PushGameObjectHandle pushes them owned and allocates
    // the copy.
    if (value->owned) delete static_cast<GameObjectHandle*>(value->object);
    // Cleared so that a method call after collection sees a null handle and reports null-this.
    value->object = nullptr;
    return 0;
}

int HandleGetGameObject(lua_State* L) {
    auto* handle = static_cast<GameObjectHandle*>(CheckScriptValue(L, 1, "GameObjectHandle")->object);
    if (!handle) return ReportNullThis(L, "GameObjectHandle", "GetGameObject", true);
    // Pushed with PushScriptValue directly, so no owner is recorded, unlike with PushGameObject.
    PushScriptValue(L, handle->get(), "GameObject", false);
    return 1;
}

int HandleIsValid(lua_State* L) {
    auto* handle = static_cast<GameObjectHandle*>(CheckScriptValue(L, 1, "GameObjectHandle")->object);
    // False for a collected handle and for a handle whose get() is null.
    lua_pushboolean(L, handle && handle->get());
    return 1;
}

// Own fields first, then the methods of the class table.
int HandleIndex(lua_State* L) {
    // A Lua 5.1 environment table holds the value's own fields. rawget skips metamethods, and a
    // nil result falls through to the class's methods.
    lua_getfenv(L, 1);
    if (lua_istable(L, -1)) {
        lua_pushvalue(L, 2);
        lua_rawget(L, -2);
        if (!lua_isnil(L, -1)) return 1;
        lua_pop(L, 1);
    }
    // Pops the environment (or the non-table in its place) so that the metatable lookup starts
    // from a known stack top.
    lua_pop(L, 1);
    luaL_getmetatable(L, "GameObjectHandle");
    // Methods are looked up in the table stored under the metatable's "__metatable" field. If that
    // is no table, 0 results give the script nil.
    lua_getfield(L, -1, "__metatable");
    if (!lua_istable(L, -1)) return 0;
    lua_pushvalue(L, 2);
    lua_rawget(L, -2);
    return 1;
}

int HandleNewIndex(lua_State* L) {
    lua_getfenv(L, 1);
    // Raised as a Lua error when the value has no field table, since assigning would have nowhere
    // to go.
    if (!lua_istable(L, -1)) return luaL_error(L, "GameObjectHandle value has no field table");
    lua_pushvalue(L, 2);
    lua_pushvalue(L, 3);
    // rawset avoids recursion through __newindex. Assigning nil removes the own field, so a method
    // of the same name shows through again.
    lua_rawset(L, -3);
    return 0;
}

const ScriptMethod kHandleMethods[] = {
    {"__gc", HandleGc},
    {"__call", nullptr},
    {"GetGameObject", HandleGetGameObject},
    {"IsValid", HandleIsValid},
};

}  // namespace

// Tracked: the pool must still resolve the recorded slot and generation to this very pointer.
// Otherwise, for example after the slot is reused or emptied, the result is null.
GameObject* LiveGameObject(const ScriptValue* value) {
    auto* object = static_cast<GameObject*>(value->object);
    bool tracked = false;
    GameObject* owner = RecordedOwner(value, object, &tracked);
    return owner == object ? object : nullptr;
}

// Tracked values are checked by owner. The transform must still be the one the live owner returns
// from GetTransform.
Transform* LiveTransform(const ScriptValue* value) {
    auto* transform = static_cast<Transform*>(value->object);
    bool tracked = false;
    GameObject* owner = RecordedOwner(value, nullptr, &tracked);
    if (!tracked) return transform;
    return owner && &owner->GetTransform() == transform ? transform : nullptr;
}

// Tracked components must belong to the live recorded owner. The transform is compared on its own,
// then the component list is searched linearly.
Component* LiveComponent(const ScriptValue* value) {
    auto* component = static_cast<Component*>(value->object);
    bool tracked = false;
    GameObject* owner = RecordedOwner(value, nullptr, &tracked);
    if (!tracked) return component;
    if (!owner) return nullptr;
    if (&owner->GetTransform() == component) return component;
    for (Component* c : owner->GetComponents()) {
        if (c == component) return component;
    }
    return nullptr;
}

// Transform values are covered by LiveComponent's transform comparison. Other values need a live
// object or component.
bool IsLiveValue(const ScriptValue* value) {
    if (!value->object) return false;
    if (value->ownerGeneration == 0) return true;
    return LiveGameObject(value) || LiveComponent(value);
}

void PushComponent(lua_State* L, Component* component) {
    // Transform always uses its own class. Other components use the factory's name for their ID,
    // but only when a metatable of that name is registered.
    const char* className = component && component->VGetID() == CID_Transform ? "Transform" : "Component";
    Factory_* factory = Factory_::GetInstance();
    if (factory && component && component->VGetID() != CID_Transform) {
        const std::string& name = factory->GetComponentName(component->VGetID());
        luaL_getmetatable(L, name.c_str());
        if (lua_istable(L, -1)) className = name.c_str();
        // luaL_getmetatable pushes nil when no such metatable exists, so the pop is needed on both
        // paths.
        lua_pop(L, 1);
    }
    ScriptValue* value = PushScriptValue(L, component, className, false);
    if (component) TrackOwner(value, component->GetOwner());
}

void PushGameObject(lua_State* L, GameObject* object) {
    // A null object records nothing (TrackOwner returns early), so the value is untracked.
    ScriptValue* value = PushScriptValue(L, object, "GameObject", false);
    TrackOwner(value, object);
}

void PushGameObjectHandle(lua_State* L, const GameObjectHandle& handle) {
    ScriptValue* value = PushScriptValue(L, nullptr, "GameObjectHandle", true);
    // Owned: HandleGc deletes this copy when the script value is collected.
    value->object = new GameObjectHandle(handle);
    // Each handle gets its own fresh table, so fields set on one handle never appear on another.
    lua_newtable(L);
    lua_setfenv(L, -2);
}

// luaL_getmetatable must find the class's metatable, so this runs after registration. It sets
// __index and __newindex on that metatable.
void RegisterHandleFieldAccess(lua_State* L) {
    luaL_getmetatable(L, "GameObjectHandle");
    lua_pushcfunction(L, HandleIndex);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, HandleNewIndex);
    lua_setfield(L, -2, "__newindex");
    lua_pop(L, 1);
}

const ScriptClass* ObjectScriptClasses(size_t* count) {
    // The counts are taken with sizeof, so adding a method entry needs no count change.
    static const ScriptClass kClasses[] = {
        {"Component", kComponentMethods, sizeof kComponentMethods / sizeof kComponentMethods[0], true},
        {"Transform", kTransformMethods, sizeof kTransformMethods / sizeof kTransformMethods[0], true},
        {"GameObject", kGameObjectMethods, sizeof kGameObjectMethods / sizeof kGameObjectMethods[0], false},
        {"GameObjectHandle", kHandleMethods, sizeof kHandleMethods / sizeof kHandleMethods[0], false},
    };
    *count = sizeof kClasses / sizeof kClasses[0];
    return kClasses;
}

}  // namespace SD
