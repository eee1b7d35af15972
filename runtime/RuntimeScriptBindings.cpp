// The script classes Window_, GameStateManager_, Level, Interpolatorf and Kinect, and the call
// that adds every runtime class to the script tables.
#include "runtime/RuntimeScriptBindings.h"

#include <lua.hpp>

#include <limits>

#include "engine/Level.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"
#include "runtime/GameStateManager.h"
#include "runtime/InputCodes.h"
#include "runtime/InterpolatorSystem.h"
#include "runtime/Kinect.h"
#include "runtime/Window.h"

namespace SD {
namespace {

// The receiver is argument 1, checked against the script class name. Its object pointer can still
// be null, so every method below tests it and answers through ReportNullThis, whose last argument
// is true where the binding returns a value and false where it returns none.
template <class T>
T* Self(lua_State* L, const char* className) {
    return static_cast<T*>(CheckScriptValue(L, 1, className)->object);
}

// ---- Window_ -----------------------------------------------------------------------------

int WindowGetInstance(lua_State* L) {
    // This takes no receiver: the singleton is pushed as a Window_ value whatever the stack holds.
    PushScriptValue(L, Window_::GetInstance(), "Window_", false);
    return 1;
}

int WindowGetFullscreen(lua_State* L) {
    auto* window = Self<Window_>(L, "Window_");
    if (!window) return ReportNullThis(L, "Window_", "GetFullscreen", true);
    lua_pushboolean(L, window->GetFullscreen());
    return 1;
}

const ScriptMethod kWindowMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetFullscreen", WindowGetFullscreen},
    {"GetInstance", WindowGetInstance},
};

// ---- GameStateManager_ -------------------------------------------------------------------

int StatesGetInstance(lua_State* L) {
    // Like Window_'s GetInstance, this pushes the singleton without looking at the arguments.
    PushScriptValue(L, GameStateManager_::GetInstance(), "GameStateManager_", false);
    return 1;
}

// The state made pending, or a null "Level" value when the name changed nothing or was "Quit";
// a name that is no text prints an argument error and changes nothing.
int StatesChangeLevelTo(lua_State* L) {
    auto* states = Self<GameStateManager_>(L, "GameStateManager_");
    // The name is read before the receiver is tested, so a bad name is reported even when the
    // receiver is null.
    const char* name = LuaCheckString(L, 2);
    if (!states) return ReportNullThis(L, "GameStateManager_", "ChangeLevelTo", true);
    // With no name, ChangeLevelTo is not called and the null level is pushed.
    Level* level = name ? states->ChangeLevelTo(name) : nullptr;
    PushScriptValue(L, level, "Level", false);
    return 1;
}

// Scripts only ever resume play; any argument is ignored.
int StatesSetPlayState(lua_State* L) {
    auto* states = Self<GameStateManager_>(L, "GameStateManager_");
    if (!states) return ReportNullThis(L, "GameStateManager_", "SetPlayState", false);
    states->SetPlayState(GameStateManager_::kPlay);
    return 0;
}

int StatesQuit(lua_State* L) {
    auto* states = Self<GameStateManager_>(L, "GameStateManager_");
    if (!states) return ReportNullThis(L, "GameStateManager_", "Quit", false);
    states->Quit();
    return 0;
}

const ScriptMethod kStatesMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetInstance", StatesGetInstance},
    {"ChangeLevelTo", StatesChangeLevelTo},
    {"SetPlayState", StatesSetPlayState},
    {"Quit", StatesQuit},
};

// Level has no callable methods: scripts can only hold a level value and pass it back.
const ScriptMethod kLevelMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
};

// ---- Interpolatorf -----------------------------------------------------------------------

constexpr char kInterpolator[] = "an interpolator";

int InterpolatorIsComplete(lua_State* L) {
    // Self reads the value as InterpolatorF, while the script class is named Interpolatorf.
    auto* interpolator = Self<InterpolatorF>(L, "Interpolatorf");
    if (!interpolator) return ReportNullThis(L, "Interpolatorf", "IsComplete", true);
    lua_pushboolean(L, interpolator->IsComplete());
    return 1;
}

int InterpolatorGetValue(lua_State* L) {
    auto* interpolator = Self<InterpolatorF>(L, "Interpolatorf");
    if (!interpolator) return ReportNullThis(L, "Interpolatorf", "GetValue", true);
    lua_pushnumber(L, interpolator->GetValue());
    return 1;
}

// The ends are checked as a file's numbers are (one that is no number or infinite is 0); a
// duration that is negative, no number or infinite keeps the one the interpolator has.
int InterpolatorStart(lua_State* L) {
    auto* interpolator = Self<InterpolatorF>(L, "Interpolatorf");
    if (!interpolator) return ReportNullThis(L, "Interpolatorf", "Start", false);
    const NumberRange any = NumberRange::Any();
    const float from = ScriptNumber(L, lua_tonumber(L, 2), 0.0f, any, nullptr, kInterpolator, "Start(from)");
    const float to = ScriptNumber(L, lua_tonumber(L, 3), 0.0f, any, nullptr, kInterpolator, "Start(to)");
    const double duration =
        ScriptDouble(L, lua_tonumber(L, 4), interpolator->GetDuration(),
                     NumberRange::Between(0.0, std::numeric_limits<double>::max(), OutOfRange::kRefuse), nullptr,
                     kInterpolator, "Start(duration)");
    interpolator->Start(from, to, duration);
    return 0;
}

const ScriptMethod kInterpolatorMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"IsComplete", InterpolatorIsComplete},
    {"GetValue", InterpolatorGetValue},
    {"Start", InterpolatorStart},
};

// ---- Kinect ------------------------------------------------------------------------------

int KinectGetInstance(lua_State* L) {
    // Scripts know this class as Kinect, not by the C++ name Kinect_.
    PushScriptValue(L, Kinect_::GetInstance(), "Kinect", false);
    return 1;
}

// The angle in whole degrees; the sensor system holds it to its tilt range.
int KinectTiltSetAngle(lua_State* L) {
    auto* kinect = Self<Kinect_>(L, "Kinect");
    // The angle is read, with 0 as its fallback, before the receiver is tested.
    const int32_t angle = ScriptInteger(L, 2, 0, nullptr, "the sensor", "TiltSetAngle");
    if (!kinect) return ReportNullThis(L, "Kinect", "TiltSetAngle", false);
    kinect->SetElevation(angle);
    return 0;
}

const ScriptMethod kKinectMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetInstance", KinectGetInstance},
    {"TiltSetAngle", KinectTiltSetAngle},
};

// N is deduced from the array, so each class's method count matches its table.
template <size_t N>
constexpr ScriptClass EngineClass(const char* name, const ScriptMethod (&methods)[N]) {
    return {name, methods, N, false};
}

const ScriptClass kClasses[] = {
    EngineClass("Level", kLevelMethods),    EngineClass("Interpolatorf", kInterpolatorMethods),
    EngineClass("Window_", kWindowMethods), EngineClass("GameStateManager_", kStatesMethods),
    EngineClass("Kinect", kKinectMethods),
};

}  // namespace

void AddRuntimeScriptClasses() {
    // The static flag makes a second call return at once, so classes and constants are added only
    // once.
    static bool added = false;
    if (added) return;
    added = true;
    // The input class comes first, then the five classes above, then one script constant per input
    // key.
    AddScriptClass(InputScriptClass());
    for (const ScriptClass& record : kClasses) AddScriptClass(record);
    for (const InputKeyConstant& c : InputKeyConstants()) AddScriptConstant(c.name, c.value);
}

void PushInterpolator(lua_State* L, InterpolatorF* interpolator) {
    // This lets other runtime code hand a script an interpolator under the same class name the
    // methods above check for.
    PushScriptValue(L, interpolator, "Interpolatorf", false);
}

}  // namespace SD
