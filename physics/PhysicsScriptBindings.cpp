/*
 * Builds the Lua method tables of the Body and Physics_System script classes. Vector getters and
 * setters are template instances, each bound to one Body accessor and its method name. Setters
 * check every component with ScriptNumber against a range, falling back to the value Current
 * gives. A script value holding no object is reported through ReportNullThis under the method's
 * name.
 */
#include "physics/PhysicsScriptBindings.h"

#include <lua.hpp>

#include "engine/MathBindings.h"
#include "engine/ObjectBindings.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"
#include "physics/Body.h"
#include "physics/PhysicsSystem.h"

namespace Gedankenexperiment {
namespace {

using SD::Vec3;

// Argument 1 must be a Body script value; the result may be null, which each method reports.
Body* SelfBody(lua_State* L) { return static_cast<Body*>(SD::LiveComponent(SD::CheckScriptValue(L, 1, "Body"))); }

// Argument 2 as a Vec3; a null object makes the setter do nothing.
const Vec3* Vec3Argument(lua_State* L) { return static_cast<const Vec3*>(SD::CheckScriptValue(L, 2, "Vec3")->object); }

// The name is a template argument so that a null report names the method called.
template <Vec3 (*Get)(Body&), const char* Name>
int GetVector(lua_State* L) {
    Body* body = SelfBody(L);
    if (!body) return SD::ReportNullThis(L, "Body", Name, true);
    SD::PushVec3(L, Get(*body));
    return 1;
}

// Each member of the vector is checked as a file's number is, within `Range`; one refused
// leaves the member `Current` gives (what the body holds, or no force added).
template <void (*Set)(Body&, const Vec3&), Vec3 (*Current)(Body&), SD::NumberRange (*Range)(), const char* Name>
int SetVector(lua_State* L) {
    Body* body = SelfBody(L);
    // Both arguments are fetched before self is tested.
    const Vec3* v = Vec3Argument(L);
    if (!body) return SD::ReportNullThis(L, "Body", Name, false);
    if (!v) return 0;
    const Vec3 current = Current(*body);
    Vec3 checked;
    for (int i = 0; i < 3; ++i)
        (&checked.x)[i] =
            SD::ScriptNumber(L, (&v->x)[i], (&current.x)[i], Range(), body->GetOwner(), "a body", Name, i);
    Set(*body, checked);
    return 0;
}

// A mass as a body's data may hold it: one that is no number, infinite or negative leaves the
// mass as it is.
int SetMass(lua_State* L) {
    Body* body = SelfBody(L);
    // luaL_checknumber raises a Lua error when argument 2 is not a number.
    const double mass = luaL_checknumber(L, 2);
    if (!body) return SD::ReportNullThis(L, "Body", "SetMass", false);
    body->SetMass(SD::ScriptNumber(L, mass, body->GetMass(),
                                   SD::NumberRange::Between(0.0, Body::kHeaviestMass, SD::OutOfRange::kClamp),
                                   body->GetOwner(), "a body", "SetMass"));
    return 0;
}

Vec3 Position(Body& b) { return b.GetPosition(); }
Vec3 Force(Body& b) { return b.GetForce(); }
Vec3 Velocity(Body& b) { return b.GetVelocity(); }
Vec3 Acceleration(Body& b) { return b.GetAcceleration(); }
Vec3 AppliedGravity(Body& b) { return b.GetAppliedGravity(); }
// AddForce's fallback: a refused component adds nothing on that axis.
Vec3 NoForce(Body&) { return Vec3(); }
void SetPos(Body& b, const Vec3& v) { b.SetPosition(v); }
void AddForce(Body& b, const Vec3& v) { b.AddForce(v.x, v.y, v.z); }
void SetVelocity(Body& b, const Vec3& v) { b.SetVelocity(v); }
void SetAppliedGravity(Body& b, const Vec3& v) { b.SetAppliedGravity(v); }

// Named char arrays rather than string literals, since a literal cannot be a template argument.
constexpr char kGetPos[] = "GetPos";
constexpr char kSetPos[] = "SetPos";
constexpr char kAddForce[] = "AddForce";
constexpr char kGetBodyForce[] = "GetBodyForce";
constexpr char kSetVelocity[] = "SetVelocity";
constexpr char kGetBodyVel[] = "GetBodyVel";
constexpr char kGetBodyAcc[] = "GetBodyAcc";
constexpr char kSetAppliedGravity[] = "SetAppliedGravity";

const SD::ScriptMethod kBodyMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {kGetPos, GetVector<Position, kGetPos>},
    {kSetPos, SetVector<SetPos, Position, &SD::NumberRange::Position, kSetPos>},
    {kAddForce, SetVector<AddForce, NoForce, &SD::NumberRange::Any, kAddForce>},
    {kGetBodyForce, GetVector<Force, kGetBodyForce>},
    {kSetVelocity, SetVector<SetVelocity, Velocity, &SD::NumberRange::Any, kSetVelocity>},
    {kGetBodyVel, GetVector<Velocity, kGetBodyVel>},
    {kGetBodyAcc, GetVector<Acceleration, kGetBodyAcc>},
    {"SetMass", SetMass},
    {kSetAppliedGravity, SetVector<SetAppliedGravity, AppliedGravity, &SD::NumberRange::Pull, kSetAppliedGravity>},
};

int SystemName(lua_State* L) {
    // Argument 1 must be a Physics_System script value.
    auto* system = static_cast<Physics_System*>(SD::CheckScriptValue(L, 1, "Physics_System")->object);
    if (!system) return SD::ReportNullThis(L, "Physics_System", "VName", true);
    lua_pushstring(L, system->GetName());
    return 1;
}

const SD::ScriptMethod kSystemMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"VName", SystemName},
};

}  // namespace

const SD::ScriptClass& BodyScriptClass() {
    // Built once, on first call; the method count follows the array's size.
    static const SD::ScriptClass record{"Body", kBodyMethods, sizeof kBodyMethods / sizeof kBodyMethods[0], true};
    return record;
}

const SD::ScriptClass& PhysicsScriptClass() {
    static const SD::ScriptClass record{"Physics_System", kSystemMethods,
                                        sizeof kSystemMethods / sizeof kSystemMethods[0], false};
    return record;
}

}  // namespace Gedankenexperiment
