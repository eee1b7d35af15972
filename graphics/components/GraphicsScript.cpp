/*
 * Binds the graphics system to Lua: a method table of switch getters and setters plus water
 * quality, the class record that publishes it, and a free PrintText. Each method finds the
 * Graphics_ object in argument 1 and reports a missing or wrong one through ReportNullThis instead
 * of raising a Lua error. Setters return no values; getters push one boolean.
 */
#include "graphics/components/GraphicsScript.h"

#include "engine/ScriptBindings.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"
#include "graphics/Graphics.h"

namespace Aperture {
namespace {

// The subject name passed to every ScriptInteger call in this file.
constexpr char kGraphics[] = "the graphics system";

// The graphics value of the first argument; anything else is reported, never raised.
Graphics_* Self(lua_State* L) {
    const SD::ScriptValue* value = SD::ToScriptValueOf(L, 1, "Graphics_");
    return value ? static_cast<Graphics_*>(value->object) : nullptr;
}

int GetInstance(lua_State* L) {
    SD::PushScriptValue(L, Graphics_::GetInstance(), "Graphics_", false);
    return 1;
}

template <auto Setter>  // a switch setter of Graphics_ or one of its bases
int SetSwitch(lua_State* L, const char* method) {
    Graphics_* graphics = Self(L);
    if (!graphics) return SD::ReportNullThis(L, "Graphics_", method, false);
    (graphics->*Setter)(lua_toboolean(L, 2) != 0);
    return 0;
}

template <auto Getter>  // a switch getter of Graphics_ or one of its bases
int GetSwitch(lua_State* L, const char* method) {
    Graphics_* graphics = Self(L);
    if (!graphics) return SD::ReportNullThis(L, "Graphics_", method, true);
    lua_pushboolean(L, (graphics->*Getter)() ? 1 : 0);
    return 1;
}

int SetFullscreen(lua_State* L) { return SetSwitch<&Graphics_::SetFullscreen>(L, "SetFullscreen"); }
int GetVsync(lua_State* L) { return GetSwitch<&Graphics_::GetVsync>(L, "GetVsync"); }
int SetVsync(lua_State* L) { return SetSwitch<&Graphics_::SetVsync>(L, "SetVsync"); }
int GetRenderShadows(lua_State* L) { return GetSwitch<&Graphics_::GetRenderShadows>(L, "GetRenderShadows"); }
int SetRenderShadows(lua_State* L) { return SetSwitch<&Graphics_::SetRenderShadows>(L, "SetRenderShadows"); }
int GetRenderBloom(lua_State* L) { return GetSwitch<&Graphics_::GetRenderBloom>(L, "GetRenderBloom"); }
int SetRenderBloom(lua_State* L) { return SetSwitch<&Graphics_::SetRenderBloom>(L, "SetRenderBloom"); }
int GetRenderDOF(lua_State* L) { return GetSwitch<&Graphics_::GetRenderDOF>(L, "GetRenderDOF"); }
int SetRenderDOF(lua_State* L) { return SetSwitch<&Graphics_::SetRenderDOF>(L, "SetRenderDOF"); }

int SetWaterQuality(lua_State* L) {
    Graphics_* graphics = Self(L);
    if (!graphics) return SD::ReportNullThis(L, "Graphics_", "SetWaterQuality", false);
    // The current quality goes to ScriptInteger as its default.
    graphics->SetWaterQuality(
        SD::ScriptInteger(L, 2, graphics->GetWaterQuality(), nullptr, kGraphics, "SetWaterQuality"));
    return 0;
}

// __gc and __call carry no function. The count is taken from sizeof below, so entries can be added
// without updating it.
const SD::ScriptMethod kMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetInstance", GetInstance},
    {"SetFullscreen", SetFullscreen},
    {"GetVsync", GetVsync},
    {"SetVsync", SetVsync},
    {"GetRenderShadows", GetRenderShadows},
    {"SetRenderShadows", SetRenderShadows},
    {"SetWaterQuality", SetWaterQuality},
    {"GetRenderBloom", GetRenderBloom},
    {"SetRenderBloom", SetRenderBloom},
    {"GetRenderDOF", GetRenderDOF},
    {"SetRenderDOF", SetRenderDOF},
};

}  // namespace

const SD::ScriptClass& GraphicsScriptClass() {
    // A function-local static, built on the first call and returned as the same record on every
    // later call.
    static const SD::ScriptClass record{"Graphics_", kMethods, sizeof kMethods / sizeof kMethods[0], false};
    return record;
}

int ScriptPrintText(lua_State* L) {
    const int x = SD::ScriptInteger(L, 1, 0, nullptr, kGraphics, "PrintText(x)");
    const int y = SD::ScriptInteger(L, 2, 0, nullptr, kGraphics, "PrintText(y)");
    // Numbers are accepted as text, with lua_tostring converting them; any other type prints an
    // empty string. There is no self argument, so the text is drawn through the singleton.
    const int type = lua_type(L, 3);
    const char* text = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(L, 3) : "";
    Graphics_::GetInstance()->DrawDebugString(x, y, text);
    return 0;
}

}  // namespace Aperture
