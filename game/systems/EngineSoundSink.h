#pragma once
// The sound engine as the game's sound sink: states and game parameters are set on it as they
// come, and are queued for its audio thread like every other call into it.
#include "game/world/SoundSink.h"

namespace QV {

class EngineSoundSink final : public SoundSink {
public:
    void SetState(uint32_t group, uint32_t state) override;
    void SetParameter(uint32_t parameter, float value, uint32_t object) override;
};

}  // namespace QV
