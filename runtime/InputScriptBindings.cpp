// The script class Input_. Apart from VName its methods act on the one input system whatever
// value they are called on, so arguments start at 2. Codes and pad indices go to the input
// system as unsigned values, where anything outside its tables reads as nothing.
#include <lua.hpp>

#include "engine/ScriptBindings.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"
#include "runtime/Input.h"
#include "runtime/RuntimeScriptBindings.h"

namespace SD {
namespace {

// Used by every method when there is no input system; returnsValue passes on whether the method
// normally answers a value.
int Null(lua_State* L, const char* method, bool returnsValue) {
    return ReportNullThis(L, "Input_", method, returnsValue);
}

constexpr char kInput[] = "the input system";

// A code or pad index, handed to the method `field`; negative numbers become codes far outside
// every table, and so does one refused.
uint32_t Code(lua_State* L, int index, const char* field) {
    // The fallback -1 becomes 4294967295 after the cast, which every range check in the input
    // system rejects.
    return static_cast<uint32_t>(ScriptInteger(L, index, -1, nullptr, kInput, field));
}

// Only this method reads the object from argument 1, so calling it on a script value holding null
// reports that value.
int VName(lua_State* L) {
    auto* input = static_cast<Input_*>(CheckScriptValue(L, 1, "Input_")->object);
    if (!input) return Null(L, "VName", true);
    lua_pushstring(L, input->GetName());
    return 1;
}

// Pushes the instance even when it is null.
int GetInstance(lua_State* L) {
    PushScriptValue(L, Input_::GetInstance(), "Input_", false);
    return 1;
}

int GetDevKeysEnabled(lua_State* L) {
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, "GetDevKeysEnabled", true);
    lua_pushboolean(L, input->GetDevKeysEnabled());
    return 1;
}

int SetDevKeysEnabled(lua_State* L) {
    // Lua truthiness applies: only nil and false disable the keys, and a missing argument counts
    // as nil.
    bool enabled = lua_toboolean(L, 2) != 0;
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, "SetDevKeysEnabled", false);
    input->SetDevKeysEnabled(enabled);
    return 0;
}

// Static, so it acts even when no input system exists.
int WipeKeystateBuffers(lua_State*) {
    Input_::WipeKeystateBuffers();
    return 0;
}

// Name must be a char array with linkage, because a string literal cannot be a template argument;
// the constants further down exist for this.
template <float (Input_::*Get)(uint32_t) const, const char* Name>
int PadAxis(lua_State* L) {
    uint32_t pad = Code(L, 2, Name);
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, true);
    // A pad index outside 0-3 reads 0, according to Input_.
    lua_pushnumber(L, (input->*Get)(pad));
    return 1;
}

// A strength of 0 (still) to 1 (the motor's fastest).
template <void (Input_::*Set)(float, uint32_t), const char* Name, const char* Strength, const char* Pad>
int Rumble(lua_State* L) {
    // lua_tonumber already yields 0 for a non-number; ScriptNumber checks the result against the
    // fraction range, with 0 as the fallback.
    const float strength =
        ScriptNumber(L, lua_tonumber(L, 2), 0.0f, NumberRange::Fraction(), nullptr, kInput, Strength);
    // The strength comes first and the pad second, unlike the pad-axis queries, which take only
    // the pad.
    uint32_t pad = Code(L, 3, Pad);
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, false);
    (input->*Set)(strength, pad);
    return 0;
}

int PauseRumble(lua_State* L) {
    // Any value other than nil or false pauses the rumble.
    bool paused = lua_toboolean(L, 2) != 0;
    uint32_t pad = Code(L, 3, "PauseRumble(pad)");
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, "PauseRumble", false);
    input->PauseRumble(paused, pad);
    return 0;
}

template <int (Input_::*Get)() const, const char* Name>
int MouseDelta(lua_State* L) {
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, true);
    // The int delta is pushed as a Lua number.
    lua_pushnumber(L, (input->*Get)());
    return 1;
}

template <bool (Input_::*Get)(uint32_t) const, const char* Name>
int KeyQuery(lua_State* L) {
    uint32_t code = Code(L, 2, Name);
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, true);
    lua_pushboolean(L, (input->*Get)(code));
    return 1;
}

template <uint32_t (Input_::*Get)() const, const char* Name>
int FirstKey(lua_State* L) {
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, true);
    // 0 means that no code matched.
    lua_pushnumber(L, (input->*Get)());
    return 1;
}

// A name that is no text prints an argument error and binds nothing.
int BindDigital(lua_State* L) {
    // LuaCheckString returns null for a non-string; the arguments are all read before the instance
    // is looked up.
    const char* name = LuaCheckString(L, 2);
    uint32_t code = Code(L, 3, "BindDigital(code)");
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, "BindDigital", false);
    // With a null name nothing is bound, but the method still returns normally.
    if (name) input->BindDigital(name, code);
    return 0;
}

// The scale is 1 when left out, or when it is no number or infinite.
int BindAnalog(lua_State* L) {
    const char* name = LuaCheckString(L, 2);
    uint32_t negative = Code(L, 3, "BindAnalog(negative code)");
    uint32_t positive = Code(L, 4, "BindAnalog(positive code)");
    // Only a nil or absent scale skips ScriptNumber; any other value goes through it with the
    // unrestricted range and a fallback of 1.
    const float scale = lua_isnoneornil(L, 5) ? 1.0f
                                              : ScriptNumber(L, lua_tonumber(L, 5), 1.0f, NumberRange::Any(), nullptr,
                                                             kInput, "BindAnalog(scale)");
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, "BindAnalog", false);
    // Input_ decides here whether the entry reads a pad or six-axis value, based on the negative
    // code.
    if (name) input->BindAnalog(name, negative, positive, scale);
    return 0;
}

template <void (Input_::*Clear)(const std::string&), const char* Name>
int ClearBinding(lua_State* L) {
    const char* name = LuaCheckString(L, 2);
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, false);
    // Clearing a name that was never bound does nothing.
    if (name) (input->*Clear)(name);
    return 0;
}

template <void (Input_::*Clear)(uint32_t), const char* Name>
int ClearKey(lua_State* L) {
    // Removes the code from every binding, whatever its name.
    uint32_t code = Code(L, 2, Name);
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, false);
    (input->*Clear)(code);
    return 0;
}

// A name that is no text prints an argument error and answers nil.
template <bool (Input_::*Get)(const std::string&), const char* Name>
int DigitalQuery(lua_State* L) {
    const char* name = LuaCheckString(L, 2);
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, Name, true);
    // nil lets a script tell a bad name apart from an unpressed binding.
    if (!name) {
        lua_pushnil(L);
        return 1;
    }
    // Reading a name that was never bound creates an empty binding for it, which answers false.
    bool value = (input->*Get)(name);
    lua_pushboolean(L, value);
    return 1;
}

int GetAnalog(lua_State* L) {
    const char* name = LuaCheckString(L, 2);
    Input_* input = Input_::GetInstance();
    if (!input) return Null(L, "GetAnalog", true);
    if (!name) {
        lua_pushnil(L);
        return 1;
    }
    // An unbound name reads 0 and is created as an empty analog binding.
    float value = input->GetAnalog(name);
    lua_pushnumber(L, value);
    return 1;
}

// The name table needs no input system; a code outside it answers nil.
int GetKeyName(lua_State* L) {
    uint32_t code = Code(L, 2, "GetKeyName");
    // Checked here so a script gets nil rather than the empty name the table gives outside its
    // range; no instance is needed because GetKeyName is static.
    if (code >= static_cast<uint32_t>(INPUT_KEY_BUFFER_SIZE)) {
        lua_pushnil(L);
        return 1;
    }
    const std::string& name = Input_::GetKeyName(code);
    // Pushed with an explicit length, so the whole std::string is copied.
    lua_pushlstring(L, name.data(), name.size());
    return 1;
}

// These arrays serve both as template arguments and as the method names given to Null.
constexpr char kLX[] = "GetXPadAxisLX", kLY[] = "GetXPadAxisLY", kRX[] = "GetXPadAxisRX", kRY[] = "GetXPadAxisRY",
               kLTrig[] = "GetXPadAxisLTrig", kRTrig[] = "GetXPadAxisRTrig";
constexpr char kFine[] = "SetXPadRumbleFine", kCoarse[] = "SetXPadRumbleCoarse";
// Each argument has its own label, so a refused value names the argument it came from.
constexpr char kFineStrength[] = "SetXPadRumbleFine(strength)", kFinePad[] = "SetXPadRumbleFine(pad)",
               kCoarseStrength[] = "SetXPadRumbleCoarse(strength)", kCoarsePad[] = "SetXPadRumbleCoarse(pad)";
constexpr char kDeltaX[] = "GetMouseDeltaX", kDeltaY[] = "GetMouseDeltaY";
constexpr char kKeyState[] = "GetKeyState", kKeyTriggered[] = "GetKeyStateTriggered",
               kKeyReleased[] = "GetKeyStateReleased";
constexpr char kClearDigital[] = "ClearDigital", kClearDigitalKey[] = "ClearDigitalKey", kClearAnalog[] = "ClearAnalog",
               kClearAnalogKey[] = "ClearAnalogKey";
constexpr char kDigital[] = "GetDigital", kDigitalTriggered[] = "GetDigitalTriggered",
               kDigitalReleased[] = "GetDigitalReleased";
constexpr char kFirstPressed[] = "GetFirstPressedKey", kFirstTriggered[] = "GetFirstTriggeredKey",
               kFirstReleased[] = "GetFirstReleasedKey";

// The first string of each row is the script-visible name; PadAxis, KeyQuery and the like are
// instantiated once per accessor.
const ScriptMethod kMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"VName", VName},
    {"GetInstance", GetInstance},
    {"GetDevKeysEnabled", GetDevKeysEnabled},
    {"SetDevKeysEnabled", SetDevKeysEnabled},
    {"WipeKeystateBuffers", WipeKeystateBuffers},
    {"GetXPadAxisLX", PadAxis<&Input_::GetXPadAxisLX, kLX>},
    {"GetXPadAxisLY", PadAxis<&Input_::GetXPadAxisLY, kLY>},
    {"GetXPadAxisRX", PadAxis<&Input_::GetXPadAxisRX, kRX>},
    {"GetXPadAxisRY", PadAxis<&Input_::GetXPadAxisRY, kRY>},
    {"GetXPadAxisLTrig", PadAxis<&Input_::GetXPadAxisLTrig, kLTrig>},
    {"GetXPadAxisRTrig", PadAxis<&Input_::GetXPadAxisRTrig, kRTrig>},
    {"SetXPadRumbleFine", Rumble<&Input_::SetXPadRumbleFine, kFine, kFineStrength, kFinePad>},
    {"SetXPadRumbleCoarse", Rumble<&Input_::SetXPadRumbleCoarse, kCoarse, kCoarseStrength, kCoarsePad>},
    {"PauseRumble", PauseRumble},
    {"GetMouseDeltaX", MouseDelta<&Input_::GetMouseDeltaX, kDeltaX>},
    {"GetMouseDeltaY", MouseDelta<&Input_::GetMouseDeltaY, kDeltaY>},
    {"GetKeyState", KeyQuery<&Input_::GetKeyState, kKeyState>},
    {"GetKeyStateTriggered", KeyQuery<&Input_::GetKeyStateTriggered, kKeyTriggered>},
    {"GetKeyStateReleased", KeyQuery<&Input_::GetKeyStateReleased, kKeyReleased>},
    {"BindDigital", BindDigital},
    {"ClearDigital", ClearBinding<&Input_::ClearDigital, kClearDigital>},
    {"ClearDigitalKey", ClearKey<&Input_::ClearDigitalKey, kClearDigitalKey>},
    {"GetDigital", DigitalQuery<&Input_::GetDigital, kDigital>},
    {"GetDigitalTriggered", DigitalQuery<&Input_::GetDigitalTriggered, kDigitalTriggered>},
    {"GetDigitalReleased", DigitalQuery<&Input_::GetDigitalReleased, kDigitalReleased>},
    {"BindAnalog", BindAnalog},
    {"ClearAnalog", ClearBinding<&Input_::ClearAnalog, kClearAnalog>},
    {"ClearAnalogKey", ClearKey<&Input_::ClearAnalogKey, kClearAnalogKey>},
    {"GetAnalog", GetAnalog},
    {"GetFirstPressedKey", FirstKey<&Input_::GetFirstPressedKey, kFirstPressed>},
    {"GetFirstTriggeredKey", FirstKey<&Input_::GetFirstTriggeredKey, kFirstTriggered>},
    {"GetFirstReleasedKey", FirstKey<&Input_::GetFirstReleasedKey, kFirstReleased>},
    {"GetKeyName", GetKeyName},
};

}  // namespace

const ScriptClass& InputScriptClass() {
    // The method count is taken from the array size, so a new row in kMethods needs no other
    // change.
    static const ScriptClass kClass = {"Input_", kMethods, sizeof kMethods / sizeof kMethods[0], false};
    return kClass;
}

}  // namespace SD
