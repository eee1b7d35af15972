#include "engine/ScriptNumber.h"

#include <lua.hpp>

#include <cfloat>
#include <cmath>
#include <string>

#include "engine/LuaState.h"
#include "engine/NumberRead.h"

namespace SD {
namespace {

// "<script>(<line>)" of the script function that called the engine; empty when none did.
std::string CallingScriptLine(lua_State* L) {
    lua_Debug record;
    if (!lua_getstack(L, 1, &record) || !lua_getinfo(L, "Sl", &record)) return {};
    return std::string(record.short_src) + "(" + std::to_string(record.currentline) + ")";
}

}  // namespace

float ScriptNumber(lua_State* L, double value, float current, const NumberRange& range, const GameObject* owner,
                   const char* what, const char* field, int component) {
    // Scripts hand numbers every frame: one that stands is taken without a word being built.
    if (std::isfinite(value) && std::fabs(value) <= FLT_MAX && value >= range.lowest && value <= range.highest)
        return static_cast<float>(value);
    const NumberRange type = NumberRange::Between(-FLT_MAX, FLT_MAX, OutOfRange::kRefuse);
    const NumberPlace place{
        CallingScriptLine(L), owner ? DescribeObject(owner) : std::string(what ? what : ""),
        std::string(field ? field : "") + (component < 0 ? std::string() : "[" + std::to_string(component) + "]")};
    const CheckedNumber checked = CheckNumber(value, std::string(), current, range, place, false, type);
    // Told once a place and field while the published host lives (for a script outside it, always).
    LuaState* host = GetLuaState();
    if (checked.changed && (!host || host->L != L || host->FirstReport("number: " + place.file + " " + place.field)))
        CheckNumber(value, std::string(), current, range, place, true, type);
    return static_cast<float>(checked.used);
}

}  // namespace SD
