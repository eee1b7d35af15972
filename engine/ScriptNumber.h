#pragma once
// A number a script hands the engine, checked as one read from a file (core/NumberRule.h): one
// that is no number, is infinite, lies beyond what the engine keeps it in or outside what its
// field can mean is not taken as it stands. One line names the script and its line, the object,
// the field and the value; a script that hands a bad number every frame is told once for that
// place and field.
#include <cstdint>

#include "core/NumberRule.h"

struct lua_State;

namespace SD {

class GameObject;

// `value`, handed by the script running on L for `field` (its `component`th member when not -1)
// of `owner` (or, with none, of `what`: "a Vec3"), whose value now is `current`: the value itself
// when it stands, or what the rule makes of it (the nearer end of `range`, or `current`).
float ScriptNumber(lua_State* L, double value, float current, const NumberRange& range, const GameObject* owner,
                   const char* what, const char* field, int component = -1);

// The same for a number the engine keeps as a double.
double ScriptDouble(lua_State* L, double value, double current, const NumberRange& range, const GameObject* owner,
                    const char* what, const char* field);

// The number argument `index` of the call as a whole number, rounded to the nearest (ties to
// even; a numeric string is converted, anything else is 0), checked within `range` and what 32
// bits hold; one that is no number or infinite, or refused by `range`, is `current`.
int32_t ScriptInteger(lua_State* L, int index, int32_t current, const NumberRange& range, const GameObject* owner,
                      const char* what, const char* field);
// The same with any value 32 bits hold (beyond them the nearer end).
int32_t ScriptInteger(lua_State* L, int index, int32_t current, const GameObject* owner, const char* what,
                      const char* field);

}  // namespace SD
