#pragma once
// The gains with which a voice reaches the motion devices of each player: for each of the
// voice's channels a gain per speaker, which a device's mix folds onto its own channels as a
// bus's mix node does, this frame's and last frame's, so that a change ramps across the frame.
#include <cstdint>

#include "sound/engine/dsp/SxMixKernels.h"

namespace SX {

// Gain of a motion level in dB: above 0 dB the reciprocal of the attenuation of -level
// (65535 when that is 0), else the attenuation.
float SxMotionGain(float levelDb);

class SxMotionVolumes {
public:
    static constexpr uint32_t kPlayers = 4;
    static constexpr uint32_t kChannels = 6;

    // A frame's gains are worked out between Begin and End: every player silent and unreached
    // until set.
    void Begin();
    // A voice not positioned in 3D: its speaker gains of this frame (current), channel by
    // channel, times the gain.
    void SetFromSpeakers(uint32_t player, const SxSpeakerGains* speakers, uint32_t channels, float gain);
    // A voice positioned in 3D: its dry volumes at the player's listener, in dB per channel and
    // speaker before its own volume (the LFE speaker left out). The loudest of them is the
    // player's level; at that level plus the motion path's and the voice's volume, the gains
    // keep the shape of the volumes, the speaker whose channels sum highest at 1. Channels past
    // `channels` (an LFE input) are silent.
    void SetPositioned(uint32_t player, const float (*dryDb)[8], uint32_t channels, float pathDb, float volumeDb);
    // The first frame that sets a player ramps from where it ends: no fade from silence.
    void End();

    // The players set this frame.
    uint32_t Players() const { return m_players; }
    // Some gain of a player set this frame lies above 1/65536.
    bool Audible() const { return m_audible; }
    // The gains of each of the voice's channels for the player.
    const SxSpeakerGains* Gains(uint32_t player) const { return m_gains[player]; }
    // After the frame's mix: this frame's gains become the start of the next frame's ramp.
    void Advance();

private:
    SxSpeakerGains m_gains[kPlayers][kChannels];
    uint32_t m_players = 0;
    bool m_first = true;
    bool m_audible = false;
};

}  // namespace SX
