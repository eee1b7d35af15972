/*
 * Builds, once per frame, the gains at which a voice reaches each player's motion devices, per
 * channel and speaker. Begin zeroes this frame's gains and the player mask. SetFromSpeakers or
 * SetPositioned then fills one player's rows and sets that player's bit. End decides audibility
 * and, on the first frame that sets a player, copies current into previous so nothing fades in
 * from silence. Advance, run after the mix, makes this frame's gains the start of the next ramp.
 */
#include "sound/engine/motion/SxMotionVolumes.h"

#include <algorithm>
#include <iterator>

#include "sound/engine/base/SxDecibels.h"

namespace SX {

namespace {
constexpr float kInaudible = 1.0f / 65536.0f;
constexpr float kSilenceDb = -97.0f;
// The speakers a positioned voice's motion is shaped by: all but the LFE.
constexpr uint32_t kShapingSpeakers = 5;
}  // namespace

// Above 0 dB the gain is a boost: an attenuation of 0.25 for -levelDb gives 4. A zero attenuation
// would divide by zero, so it is capped at 65535.
float SxMotionGain(float levelDb) {
    if (levelDb > 0.0f) {
        const float attenuation = SxMath::DbToLinear(-levelDb);
        return attenuation == 0.0f ? 65535.0f : 1.0f / attenuation;
    }
    return SxMath::DbToLinear(levelDb);
}

void SxMotionVolumes::Begin() {
    for (auto& player : m_gains)
        for (SxSpeakerGains& gains : player) std::fill(std::begin(gains.current), std::end(gains.current), 0.0f);
    m_players = 0;
}

void SxMotionVolumes::SetFromSpeakers(uint32_t player, const SxSpeakerGains* speakers, uint32_t channels, float gain) {
    // An out-of-range player is ignored and its bit is never set.
    if (player >= kPlayers) return;
    for (uint32_t c = 0; c < std::min(channels, kChannels); ++c)
        for (uint32_t s = 0; s < 8; ++s) m_gains[player][c].current[s] = speakers[c].current[s] * gain;
    m_players |= 1u << player;
}

void SxMotionVolumes::SetPositioned(uint32_t player, const float (*dryDb)[8], uint32_t channels, float pathDb,
                                    float volumeDb) {
    if (player >= kPlayers) return;
    channels = std::min(channels, kChannels);
    float level = kSilenceDb;
    // Linear gains summed per speaker across the voice's channels; the largest sum becomes the
    // divisor that brings the loudest speaker to the target gain.
    float sums[kShapingSpeakers] = {};
    SxSpeakerGains* gains = m_gains[player];
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t s = 0; s < kShapingSpeakers; ++s) {
            level = std::max(level, dryDb[c][s]);
            // Only speakers 0..4 are written; speakers 5..7 and channels past `channels` keep
            // Begin's zero.
            gains[c].current[s] = SxMath::DbToLinear(dryDb[c][s]);
            sums[s] += gains[c].current[s];
        }
    const float loudest = *std::max_element(std::begin(sums), std::end(sums));
    // Example: speaker 0 reads 0.5 and 0.25 on two channels, for a sum of 0.75. Dividing by 0.75
    // gives 0.667 and 0.333, so that speaker totals 1 before the level, path and volume gain.
    // Input that is silent everywhere gives gain 0.
    const float gain = loudest > 0.0f ? SxMotionGain(level + pathDb) * SxMath::DbToLinear(volumeDb) / loudest : 0.0f;
    for (uint32_t c = 0; c < channels; ++c)
        for (uint32_t s = 0; s < kShapingSpeakers; ++s) gains[c].current[s] *= gain;
    m_players |= 1u << player;
}

void SxMotionVolumes::End() {
    m_audible = false;
    // A frame that sets no player leaves m_first true, so the first-frame copy waits for a frame
    // that does.
    if (!m_players) return;
    for (uint32_t p = 0; p < kPlayers; ++p) {
        if (!(m_players & (1u << p))) continue;
        for (const SxSpeakerGains& gains : m_gains[p])
            for (float g : gains.current) m_audible = m_audible || g > kInaudible;
    }
    if (!m_first) return;
    m_first = false;
    for (auto& player : m_gains)
        for (SxSpeakerGains& gains : player)
            std::copy(std::begin(gains.current), std::end(gains.current), gains.previous);
}

void SxMotionVolumes::Advance() {
    for (auto& player : m_gains)
        for (SxSpeakerGains& gains : player)
            std::copy(std::begin(gains.current), std::end(gains.current), gains.previous);
}

}  // namespace SX
