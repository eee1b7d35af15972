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

// `value` judged within `range` and `type` (what the engine keeps it in), told once a place.
double Judged(lua_State* L, double value, double current, const NumberRange& range, const NumberRange& type,
              const GameObject* owner, const char* what, const char* field, int component) {
    // Scripts hand numbers every frame: one that stands is taken without a word being built.
    if (std::isfinite(value) && value >= type.lowest && value <= type.highest && value >= range.lowest &&
        value <= range.highest)
        return value;
    const NumberPlace place{
        CallingScriptLine(L), owner ? DescribeObject(owner) : std::string(what ? what : ""),
        std::string(field ? field : "") + (component < 0 ? std::string() : "[" + std::to_string(component) + "]")};
    const CheckedNumber checked = CheckNumber(value, std::string(), current, range, place, false, type);
    // Told once a place and field while the published host lives (for a script outside it, always).
    LuaState* host = GetLuaState();
    if (checked.changed && (!host || host->L != L || host->FirstReport("number: " + place.file + " " + place.field)))
        CheckNumber(value, std::string(), current, range, place, true, type);
    return checked.used;
}

}  // namespace

float ScriptNumber(lua_State* L, double value, float current, const NumberRange& range, const GameObject* owner,
                   const char* what, const char* field, int component) {
    const NumberRange type = NumberRange::Between(-FLT_MAX, FLT_MAX, OutOfRange::kRefuse);
    return static_cast<float>(Judged(L, value, current, range, type, owner, what, field, component));
}

double ScriptDouble(lua_State* L, double value, double current, const NumberRange& range, const GameObject* owner,
                    const char* what, const char* field) {
    return Judged(L, value, current, range, NumberRange::Any(), owner, what, field, -1);
}

int32_t ScriptInteger(lua_State* L, int index, int32_t current, const NumberRange& range, const GameObject* owner,
                      const char* what, const char* field) {
    const double value = std::nearbyint(lua_tonumber(L, index));
    const NumberRange type = NumberRange::Between(INT32_MIN, INT32_MAX);
    return static_cast<int32_t>(Judged(L, value, current, range, type, owner, what, field, -1));
}

int32_t ScriptInteger(lua_State* L, int index, int32_t current, const GameObject* owner, const char* what,
                      const char* field) {
    return ScriptInteger(L, index, current, NumberRange::Any(), owner, what, field);
}

}  // namespace SD
