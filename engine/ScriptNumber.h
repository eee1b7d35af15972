#pragma once
// A number a script hands the engine, checked as one read from a file (core/NumberRule.h): one
// that is no number, is infinite, lies beyond a float or outside what its field can mean is not
// taken as it stands. One line names the script and its line, the object, the field and the
// value; a script that hands a bad number every frame is told once for that place and field.
#include "core/NumberRule.h"

struct lua_State;

namespace SD {

class GameObject;

// `value`, handed by the script running on L for `field` (its `component`th member when not -1)
// of `owner` (or, with none, of `what`: "a Vec3"), whose value now is `current`: the value itself
// when it stands, or what the rule makes of it (the nearer end of `range`, or `current`).
float ScriptNumber(lua_State* L, double value, float current, const NumberRange& range, const GameObject* owner,
                   const char* what, const char* field, int component = -1);

}  // namespace SD
