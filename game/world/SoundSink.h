#pragma once
// Where the game's sound logic sends the states and game parameters it sets: the sound engine
// while the game runs (EngineSoundSink.h), a recorder in a test. It is handed to the code that
// sets them, so nothing is installed and nothing outlives its user.
#include <cstdint>

namespace QV {

class SoundSink {
public:
    virtual ~SoundSink() = default;
    virtual void SetState(uint32_t group, uint32_t state) = 0;
    // A game parameter on a sound object (on all of them for SX::SxAllGameObjects).
    virtual void SetParameter(uint32_t parameter, float value, uint32_t object) = 0;
};

}  // namespace QV
