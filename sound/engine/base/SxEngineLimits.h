#pragma once
// The engine-wide limits that a game and its banks set: the volume below which a voice is
// inaudible and the most voices the upper renderer lets play. Each setting is owned by the
// caller of the lowest level: the game (0) over banks (2) over the defaults (3, restored by
// Init); a call of a higher level than the owner's is ignored.
#include <atomic>
#include <cstdint>

#include "sound/engine/base/SxTypes.h"

namespace SX {
// Below this volume a voice is inaudible: linear and in dB.
extern float g_fVolumeThreshold;
extern float g_fVolumeThresholdDB;
// The most voices the upper renderer lets play: set on the game and bank threads, read on the
// audio thread. Init puts the default back.
constexpr uint16_t kDefaultMaxNumVoices = 256;
extern std::atomic<uint16_t> g_u16MaxNumVoices;
}  // namespace SX

namespace SX::SoundEngine {

SXRESULT SetVolumeThreshold(float db);
SXRESULT SetVolumeThresholdInternal(float db, uint32_t level);
SXRESULT SetMaxNumVoicesLimit(uint16_t count);
SXRESULT SetMaxNumVoicesLimitInternal(uint16_t count, uint32_t level);
void ResetSettingOwners();

}  // namespace SX::SoundEngine
