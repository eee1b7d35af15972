#pragma once
// The motion devices of up to four players (game-pad rumble), and the mixing of motion voices
// and of audio voices sent to motion into them. Each player's device gets, every audio frame,
// what was mixed for that player (a motion mix and an audio-derived mix, each a mix node of the
// device's channels), then closes its frame; once per audio-thread wake every device sends its
// result to the hardware.
#include <cstdint>

#include "platform/TestProbe.h"
#include "sound/engine/base/SxTypes.h"
#include "sound/engine/mixbus/CSxMixBusNode.h"
#include "sound/engine/motion/SxMotionVolumes.h"
#include "sound/engine/plugin/ISxMotionMixBus.h"

namespace SX {

class CSxMotionDeviceMgr {
public:
    static constexpr uint32_t kMaxPlayers = 4;
    static constexpr uint32_t kMaxDevicesPerPlayer = 4;
    // Frames of a motion mix per audio frame: the motion rate of 375 Hz at the output rate.
    static uint32_t MotionFrames(uint32_t outputRate) { return outputRate >= 375 ? 384000 / outputRate : 1024; }

    // The manager, made on first use through the lower engine's plug-in allocator; null when
    // it cannot be made.
    static CSxMotionDeviceMgr* Get();
    // The manager once a device was added, else null: what the frame steps look at.
    static CSxMotionDeviceMgr* Active();
    // At lower-engine termination: terminates every device and frees everything.
    static void Destroy();

    // SX_Success for a new device; SX_Success as well, with no second device, when that
    // (player, company, device) has one; SX_Fail when the device cannot be made, the player is
    // out of range or the player has no room for another device.
    SXRESULT AddPlayerMotionDevice(uint8_t player, uint16_t companyID, uint16_t deviceID, void* initParam);
    SXRESULT RemovePlayerMotionDevice(uint8_t player, uint16_t companyID, uint16_t deviceID);
    bool IsDeviceActive() const { return m_playerMask != 0; }
    bool IsPlayerUsingDevice(uint16_t companyID, uint16_t deviceID) const;

    SXRESULT SetPlayerListener(uint8_t player, uint8_t listener);
    uint8_t PlayerListener(uint8_t player) const { return player < kMaxPlayers ? m_players[player].listener : 0; }
    // The player's devices take the volume's gain (SxMotionGain) on all they mix; a device
    // added later takes it too.
    SXRESULT SetPlayerVolume(uint8_t player, float volumeDb);
    float PlayerVolumeDb(uint8_t player) const { return player < kMaxPlayers ? m_players[player].volumeDb : 0.0f; }
    // Bit i for each player with devices whose listener is in both masks.
    uint32_t PlayersReached(uint32_t gameObjectListenerMask, uint32_t motionListenerMask) const;

    // Mixes a voice into the motion mix (motion voices) or the audio-derived mix (audio voices)
    // of every device of each player its volumes reach, each of its channels with that
    // player's gains of the channel, ramped across the frame from the last frame's, folded onto
    // the device's channels by the panning rule as a bus's mix node folds its voices.
    void MixVoice(SxAudioBuffer& voice, bool motion, const SxMotionVolumes& volumes, uint32_t panningRule);
    // The frame's end: each device gets its mixes that hold data, then EndFrame; the mixes are
    // cleared.
    void ProcessFrame();
    // Every device sends its next result to the hardware.
    void RenderData();
    // At sound-engine termination.
    void StopAll();

private:
    friend struct platform::TestProbe<CSxMotionDeviceMgr>;

    struct Device {
        uint32_t key = 0;  // device ID << 16 | company ID
        ISxMotionMixBus* bus = nullptr;
        CSxMixBusNode* audio = nullptr;
        CSxMixBusNode* motion = nullptr;
    };
    struct Player {
        Device devices[kMaxDevicesPerPlayer];
        uint32_t count = 0;
        uint8_t listener = 0;
        float volumeDb = 0.0f;
    };

    explicit CSxMotionDeviceMgr(ISxPluginMemAlloc* allocator, uint32_t outputRate);
    ~CSxMotionDeviceMgr();
    // A mix node of the device's channels, or null without memory.
    static CSxMixBusNode* MakeMix(uint32_t channelMask, uint16_t frames);
    void FreeDevice(Device& device);
    void UpdatePlayers();

    ISxPluginMemAlloc* m_allocator;
    uint32_t m_outputRate;
    Player m_players[kMaxPlayers];
    uint8_t m_playerMask = 0;
    uint8_t m_playerCount = 0;
    bool m_active = false;
};

namespace MotionEngine {
// Registers the creation function of a motion device (it has no parameter object).
SXRESULT RegisterMotionDevice(uint16_t companyID, uint16_t deviceID, SxCreatePluginCallback create);
}  // namespace MotionEngine

}  // namespace SX
