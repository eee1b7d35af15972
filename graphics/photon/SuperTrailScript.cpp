/*
 * Exposes PlayerSuperTrail to Lua scripts. Each bound function takes the component from argument
 * 1, checks a mote index in argument 2 where one is needed, and calls the component. The method
 * tables and the two ScriptClass records give the script side its class names and methods.
 */
#include "graphics/photon/SuperTrailScript.h"

#include <lua.hpp>

#include "engine/LuaState.h"
#include "engine/ObjectBindings.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"
#include "graphics/photon/WindDustMotes.h"
#include "runtime/RuntimeScriptBindings.h"

namespace Aperture::Photon {
namespace {

constexpr const char* kClass = "PlayerSuperTrail";

PlayerSuperTrail* Self(lua_State* L) {
    const SD::ScriptValue* value = SD::ToScriptValueOf(L, 1, kClass);
    // Without a script value of this class, the result is null and the caller reports it.
    return value ? static_cast<PlayerSuperTrail*>(SD::LiveComponent(value)) : nullptr;
}

// Scripts index the fixed pool of motes: anything outside it is reported and ignored rather
// than reaching past the pool.
bool MoteIndex(lua_State* L, const char* method, uint32_t* index) {
    // The default of -1 makes a missing index fail the range check, and lua_isnumber rejects a
    // non-number argument.
    const int32_t i = SD::ScriptInteger(L, 2, -1, nullptr, kClass, method);
    if (!lua_isnumber(L, 2) || i < 0 || i >= static_cast<int32_t>(WindDustMotes::kMotes)) {
        // With 512 motes, the message names the range 0 to 511.
        SD::LuaPrintf("error: '%s::%s' index %d is outside 0 to %u.\n", kClass, method, i, WindDustMotes::kMotes - 1);
        return false;
    }
    *index = static_cast<uint32_t>(i);
    return true;
}

int GetInterp(lua_State* L) {
    PlayerSuperTrail* trail = Self(L);
    if (!trail) return SD::ReportNullThis(L, kClass, "GetInterp", true);
    uint32_t i = 0;
    if (!MoteIndex(L, "GetInterp", &i)) {
        // A bad index still returns one value, nil, to the script.
        lua_pushnil(L);
        return 1;
    }
    SD::PushInterpolator(L, &trail->GetFade(i));
    return 1;
}

int InitParticle(lua_State* L) {
    PlayerSuperTrail* trail = Self(L);
    if (!trail) return SD::ReportNullThis(L, kClass, "InitParticle", false);
    uint32_t i = 0;
    // A bad index is reported by MoteIndex, and nothing is emitted.
    if (MoteIndex(L, "InitParticle", &i)) trail->InitParticle(i);
    return 0;
}

int GetParticleCount(lua_State* L) {
    PlayerSuperTrail* trail = Self(L);
    if (!trail) return SD::ReportNullThis(L, kClass, "GetParticleCount", true);
    // The count is pushed as a Lua number.
    lua_pushnumber(L, trail->GetParticleCount());
    return 1;
}

int GetVertices(lua_State* L) {
    PlayerSuperTrail* trail = Self(L);
    if (!trail) return SD::ReportNullThis(L, kClass, "GetVertices", true);
    uint32_t i = 0;
    if (!MoteIndex(L, "GetVertices", &i)) {
        lua_pushnil(L);
        return 1;
    }
    // The mote's extras pointer is pushed as a VertexData value.
    SD::PushScriptValue(L, trail->GetExtras(i), "VertexData", false);
    return 1;
}

// The __gc and __call entries carry no handler.
const SD::ScriptMethod kMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetInterp", GetInterp},
    {"InitParticle", InitParticle},
    {"GetParticleCount", GetParticleCount},
    {"GetVertices", GetVertices},
};

const SD::ScriptMethod kVertexDataMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
};

}  // namespace

const SD::ScriptClass& PlayerSuperTrailScriptClass() {
    // The method count comes from the array size, so adding an entry updates it.
    static const SD::ScriptClass record{kClass, kMethods, sizeof kMethods / sizeof kMethods[0], true};
    return record;
}

const SD::ScriptClass& VertexDataScriptClass() {
    // The count 2 is written out and must match kVertexDataMethods.
    static const SD::ScriptClass record{"VertexData", kVertexDataMethods, 2, false};
    return record;
}

}  // namespace Aperture::Photon
