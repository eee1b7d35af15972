/*
 * Binds the Light component to Lua. Each C function takes the light as argument 1 and finds the
 * live component behind it. It then either pushes a value or checks argument 2 before handing it
 * to the component's setter. Numbers are checked through ScriptNumber or ScriptInteger, with the
 * light's current value as the fallback and a range per quantity. A missing or stale light goes to
 * ReportNullThis instead of raising an error. LightScriptClass hands the method table to the
 * script layer.
 */
#include "graphics/components/LightScript.h"

#include <lua.hpp>

#include "core/Vector.h"
#include "engine/MathBindings.h"
#include "engine/ObjectBindings.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"
#include "graphics/components/Light.h"

namespace Aperture {
namespace {

// A nil or stale light argument is reported, never raised: level scripts call these on
// objects that may have gone.
Light* Self(lua_State* L) {
    // Null when argument 1 is not a Light value or when its component is no longer live.
    const SD::ScriptValue* value = SD::ToScriptValueOf(L, 1, "Light");
    return value ? static_cast<Light*>(SD::LiveComponent(value)) : nullptr;
}

int Null(lua_State* L, const char* method, bool returnsValue) {
    return SD::ReportNullThis(L, "Light", method, returnsValue);
}

const SD::Vec4* VectorArgument4(lua_State* L) {
    return static_cast<const SD::Vec4*>(SD::CheckScriptValue(L, 2, "Vec4")->object);
}

const SD::Vec3* VectorArgument3(lua_State* L) {
    return static_cast<const SD::Vec3*>(SD::CheckScriptValue(L, 2, "Vec3")->object);
}

// A number handed a light is checked as one of its data's: a colour channel held to 0 to the
// brightest, a reach to 0 to the largest size, an angle wrapped round; one that is no number or
// infinite leaves the light's own.
template <void (Light::*Setter)(float), float (Light::*Current)() const, SD::NumberRange (*Range)()>
int SetFloat(lua_State* L, const char* method) {
    // luaL_checknumber raises a Lua error for a non-number before the light is looked up, so that
    // case never reaches the null report.
    const double value = luaL_checknumber(L, 2);
    Light* light = Self(L);
    if (!light) return Null(L, method, false);
    (light->*Setter)(SD::ScriptNumber(L, value, (light->*Current)(), Range(), light->GetOwner(), "a light", method));
    return 0;
}

template <float (Light::*Getter)() const>
int GetFloat(lua_State* L, const char* method) {
    Light* light = Self(L);
    if (!light) return Null(L, method, true);
    lua_pushnumber(L, (light->*Getter)());
    return 1;
}

int GetID(lua_State* L) {
    // Needs no light: the id is the same for every Light value, even a nil one.
    lua_pushinteger(L, SD::CID_Light);
    return 1;
}

// A kind of light there is not (0 to 3) turns the light off, as in its data.
int SetType(lua_State* L) {
    Light* light = Self(L);
    const SD::NumberRange kinds = SD::NumberRange::Between(Light::kNone, Light::kDirectional, SD::OutOfRange::kRefuse);
    const int type =
        SD::ScriptInteger(L, 2, Light::kNone, kinds, light ? light->GetOwner() : nullptr, "a light", "SetType");
    if (!light) return Null(L, "SetType", false);
    light->SetType(type);
    return 0;
}

// The members of a colour or a direction handed a light, each checked as above.
void CheckedMembers(lua_State* L, const Light& light, const float* value, const float* current, float* out, int count,
                    const SD::NumberRange& range, const char* method) {
    // Reads count floats starting at each pointer, so the vector members must lie one after
    // another from x. The index i tells the report which member was bad.
    for (int i = 0; i < count; ++i)
        out[i] = SD::ScriptNumber(L, value[i], current[i], range, light.GetOwner(), "a light", method, i);
}

int SetColor(lua_State* L) {
    const SD::Vec4* c = VectorArgument4(L);
    Light* light = Self(L);
    if (!light) return Null(L, "SetColor", false);
    // A vector argument with no object behind it is ignored without a report.
    if (!c) return 0;
    SD::Vec4 checked;
    CheckedMembers(L, *light, &c->x, &light->GetColor().x, &checked.x, 4, SD::NumberRange::Colour(), "SetColor");
    light->SetColor(checked.x, checked.y, checked.z, checked.w);
    return 0;
}

int SetDirection(lua_State* L) {
    const SD::Vec3* d = VectorArgument3(L);
    Light* light = Self(L);
    if (!light) return Null(L, "SetDirection", false);
    if (!d) return 0;
    SD::Vec3 checked;
    // A direction has no range of its own, so only non-numbers and infinities fall back to the
    // current member.
    CheckedMembers(L, *light, &d->x, &light->GetDirection().x, &checked.x, 3, SD::NumberRange::Any(), "SetDirection");
    light->SetDirection(checked.x, checked.y, checked.z);
    return 0;
}

int GetType(lua_State* L) {
    Light* light = Self(L);
    if (!light) return Null(L, "GetType", true);
    lua_pushinteger(L, light->GetType());
    return 1;
}

int GetColor(lua_State* L) {
    Light* light = Self(L);
    if (!light) return Null(L, "GetColor", true);
    SD::PushVec4(L, light->GetColor());
    return 1;
}

int Base(lua_State* L) {
    Light* light = Self(L);
    if (!light) return Null(L, "Base", true);
    // Hands the owning game object back to the script.
    SD::PushGameObject(L, light->GetOwner());
    return 1;
}

int VGetID(lua_State* L) {
    Light* light = Self(L);
    if (!light) return Null(L, "VGetID", true);
    lua_pushinteger(L, light->VGetID());
    return 1;
}

int SetInnerAngle(lua_State* L) {
    // Script angles are degrees; Light::SetInnerAngle turns them into radians for storage.
    return SetFloat<&Light::SetInnerAngle, &Light::GetInnerDegrees, &SD::NumberRange::Angle>(L, "SetInnerAngle");
}
int SetOuterAngle(lua_State* L) {
    return SetFloat<&Light::SetOuterAngle, &Light::GetOuterDegrees, &SD::NumberRange::Angle>(L, "SetOuterAngle");
}
int SetAttenNear(lua_State* L) {
    return SetFloat<&Light::SetAttenNear, &Light::GetAttenNear, &SD::NumberRange::Size>(L, "SetAttenNear");
}
int SetAttenFar(lua_State* L) {
    return SetFloat<&Light::SetAttenFar, &Light::GetAttenFar, &SD::NumberRange::Size>(L, "SetAttenFar");
}
int SetR(lua_State* L) {
    return SetFloat<&Light::SetLightColorR, &Light::GetLightColorR, &SD::NumberRange::Colour>(L, "SetLightColorR");
}
int SetG(lua_State* L) {
    return SetFloat<&Light::SetLightColorG, &Light::GetLightColorG, &SD::NumberRange::Colour>(L, "SetLightColorG");
}
int SetB(lua_State* L) {
    return SetFloat<&Light::SetLightColorB, &Light::GetLightColorB, &SD::NumberRange::Colour>(L, "SetLightColorB");
}
int SetA(lua_State* L) {
    return SetFloat<&Light::SetLightColorA, &Light::GetLightColorA, &SD::NumberRange::Colour>(L, "SetLightColorA");
}
int GetR(lua_State* L) { return GetFloat<&Light::GetLightColorR>(L, "GetLightColorR"); }
int GetG(lua_State* L) { return GetFloat<&Light::GetLightColorG>(L, "GetLightColorG"); }
int GetB(lua_State* L) { return GetFloat<&Light::GetLightColorB>(L, "GetLightColorB"); }
int GetA(lua_State* L) { return GetFloat<&Light::GetLightColorA>(L, "GetLightColorA"); }
int GetAttenNear(lua_State* L) { return GetFloat<&Light::GetAttenNear>(L, "GetAttenNear"); }
int GetAttenFar(lua_State* L) { return GetFloat<&Light::GetAttenFar>(L, "GetAttenFar"); }

// Each entry maps a script name to its C function; __gc and __call have none. The cone angles can
// be set but not read here, and so can the direction.
const SD::ScriptMethod kMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetID", GetID},
    {"SetType", SetType},
    {"SetColor", SetColor},
    {"SetDirection", SetDirection},
    {"SetInnerAngle", SetInnerAngle},
    {"SetOuterAngle", SetOuterAngle},
    {"SetAttenNear", SetAttenNear},
    {"SetAttenFar", SetAttenFar},
    {"GetType", GetType},
    {"GetColor", GetColor},
    {"GetLightColorR", GetR},
    {"GetLightColorG", GetG},
    {"GetLightColorB", GetB},
    {"GetLightColorA", GetA},
    {"SetLightColorR", SetR},
    {"SetLightColorG", SetG},
    {"SetLightColorB", SetB},
    {"SetLightColorA", SetA},
    {"GetAttenNear", GetAttenNear},
    {"GetAttenFar", GetAttenFar},
    {"Base", Base},
    {"VGetID", VGetID},
};

}  // namespace

const SD::ScriptClass& LightScriptClass() {
    // Built once, on the first call. The entry count comes from the array's size, so adding a row
    // needs no other change.
    static const SD::ScriptClass record{"Light", kMethods, sizeof kMethods / sizeof kMethods[0], true};
    return record;
}

}  // namespace Aperture
