/*
 * Connects script calls to three game classes: for each of the player logic, the camera logic and
 * the audio logic, a table of named entry points is wrapped in a script class record. Each entry
 * point reads its object from the first argument and its inputs from the next, then either calls
 * through or reports a missing object. Player and camera entries first resolve the script value to
 * a live component, so a value whose component is gone counts as missing.
 */
#include "game/player/PlayerScript.h"

#include <lua.hpp>

#include "engine/ObjectBindings.h"
#include "engine/ScriptBindings.h"
#include "engine/ScriptNumber.h"
#include "engine/ScriptValue.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/player/PlayerLogic.h"
#include "game/world/AudioLogic.h"

namespace QV {
namespace {

constexpr const char* kPlayer = "PlayerLogic";
constexpr const char* kCamera = "VernholmCameraLogic";
constexpr const char* kAudio = "AudioLogic_";

// Puts the player back at its reset position and angles; pushes no result.
int ResetPlayer(lua_State* L) {
    auto* player = static_cast<PlayerLogic*>(SD::LiveComponent(SD::CheckScriptValue(L, 1, kPlayer)));
    if (!player) return SD::ReportNullThis(L, kPlayer, "ResetPlayer", false);
    player->Reset();
    return 0;
}

// A name that does not come back as a string is passed on as an empty name.
int SetTargetName(lua_State* L) {
    auto* camera = static_cast<VernholmCameraLogic*>(SD::LiveComponent(SD::CheckScriptValue(L, 1, kCamera)));
    if (!camera) return SD::ReportNullThis(L, kCamera, "SetTargetName", false);
    const char* name = SD::LuaCheckString(L, 2);
    camera->SetTargetName(name ? name : "");
    return 0;
}

// Takes the object straight from the script value without the live-component check the player and
// camera entries make; the callers report a null result.
AudioLogic_* Audio(lua_State* L) { return static_cast<AudioLogic_*>(SD::CheckScriptValue(L, 1, kAudio)->object); }

// Pushes the audio singleton for scripts to call the other audio entries on.
int GetInstance(lua_State* L) {
    SD::PushScriptValue(L, &AudioLogic_::GetInstance(), kAudio, false);
    return 1;
}

int GetGlobalVolume(lua_State* L) {
    AudioLogic_* audio = Audio(L);
    if (!audio) return SD::ReportNullThis(L, kAudio, "GetGlobalVolume", true);
    lua_pushnumber(L, audio->GetGlobalVolume());
    return 1;
}

int SetGlobalVolume(lua_State* L) {
    AudioLogic_* audio = Audio(L);
    if (!audio) return SD::ReportNullThis(L, kAudio, "SetGlobalVolume", false);
    // The audio logic holds a volume to 0 to 1 itself; one that is no number or infinite keeps
    // the volume as it is.
    audio->SetGlobalVolume(SD::ScriptNumber(L, lua_tonumber(L, 2), audio->GetGlobalVolume(), SD::NumberRange::Any(),
                                            nullptr, "the audio logic", "SetGlobalVolume"));
    return 0;
}

int SetInvertY(lua_State* L) {
    AudioLogic_* audio = Audio(L);
    if (!audio) return SD::ReportNullThis(L, kAudio, "SetInvertY", false);
    // Any script value is taken by its truth, so nil and false clear the flag and everything else
    // sets it.
    audio->SetInvertY(lua_toboolean(L, 2) != 0);
    return 0;
}

int GetInvertY(lua_State* L) {
    AudioLogic_* audio = Audio(L);
    if (!audio) return SD::ReportNullThis(L, kAudio, "GetInvertY", true);
    lua_pushboolean(L, audio->GetInvertY());
    return 1;
}

const SD::ScriptMethod kPlayerMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"ResetPlayer", ResetPlayer},
};

const SD::ScriptMethod kCameraMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"SetTargetName", SetTargetName},
};

const SD::ScriptMethod kAudioMethods[] = {
    {"__gc", nullptr},
    {"__call", nullptr},
    {"GetInstance", GetInstance},
    {"GetGlobalVolume", GetGlobalVolume},
    {"SetGlobalVolume", SetGlobalVolume},
    {"SetInvertY", SetInvertY},
    {"GetInvertY", GetInvertY},
};

}  // namespace

// The entry count comes from the table's size: three here, three for the camera and seven for
// audio. The record is built once, on the first call.
const SD::ScriptClass& PlayerScriptClass() {
    static const SD::ScriptClass record{kPlayer, kPlayerMethods, sizeof kPlayerMethods / sizeof kPlayerMethods[0],
                                        true};
    return record;
}

const SD::ScriptClass& VernholmCameraScriptClass() {
    static const SD::ScriptClass record{kCamera, kCameraMethods, sizeof kCameraMethods / sizeof kCameraMethods[0],
                                        true};
    return record;
}

const SD::ScriptClass& AudioLogicScriptClass() {
    static const SD::ScriptClass record{kAudio, kAudioMethods, sizeof kAudioMethods / sizeof kAudioMethods[0], false};
    return record;
}

}  // namespace QV
