/*
 * Forwards the game's sound states and parameter values straight to the sound engine's static
 * SetState and SetRTPCValue calls.
 */
#include "game/systems/EngineSoundSink.h"

#include "sound/engine/SxSoundEngine.h"

namespace QV {

void EngineSoundSink::SetState(uint32_t group, uint32_t state) { SX::SoundEngine::SetState(group, state); }

void EngineSoundSink::SetParameter(uint32_t parameter, float value, uint32_t object) {
    SX::SoundEngine::SetRTPCValue(parameter, value, object);
}

}  // namespace QV
