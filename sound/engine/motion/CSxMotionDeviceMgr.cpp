/*
 * Keeps one lazily made manager that owns up to four motion devices per player. Each device is a
 * motion-device plug-in with two mix nodes of its channels: one of SxFrameLength frames for audio
 * voices and one of MotionFrames frames for motion voices. MixVoice fills the nodes during the
 * frame. ProcessFrame then hands each device its non-empty mixes, closes the device's frame and
 * clears the nodes, and RenderData sends each result on. Adding or removing a device rebuilds
 * m_playerMask and m_playerCount, which limit MixVoice, ProcessFrame and PlayersReached to players
 * with devices.
 */
#include "sound/engine/motion/CSxMotionDeviceMgr.h"

#include <new>

#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"
#include "sound/engine/plugin/SxPluginTable.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {
CSxMotionDeviceMgr* s_manager = nullptr;

// Device ID goes in the high 16 bits and company ID in the low 16: company 2 with device 5 gives
// 0x00050002.
uint32_t DeviceKey(uint16_t companyID, uint16_t deviceID) { return uint32_t(deviceID) << 16 | companyID; }
}  // namespace

CSxMotionDeviceMgr::CSxMotionDeviceMgr(ISxPluginMemAlloc* allocator, uint32_t outputRate)
    : m_allocator(allocator), m_outputRate(outputRate ? outputRate : 48000) {
    // Each player listens on the listener of its own index until SetPlayerListener changes it.
    for (uint32_t p = 0; p < kMaxPlayers; ++p) m_players[p].listener = uint8_t(p);
}

CSxMotionDeviceMgr::~CSxMotionDeviceMgr() {
    for (Player& player : m_players) {
        for (uint32_t d = 0; d < player.count; ++d) FreeDevice(player.devices[d]);
        player.count = 0;
    }
}

CSxMotionDeviceMgr* CSxMotionDeviceMgr::Get() {
    if (s_manager) return s_manager;
    // The object is built in place in memory from the lower engine's plug-in allocator. If the
    // allocation fails, s_manager stays null and the next call tries again.
    void* memory = g_LEngineFxAllocator.Malloc(sizeof(CSxMotionDeviceMgr));
    if (memory) s_manager = new (memory) CSxMotionDeviceMgr(&g_LEngineFxAllocator, SxTimingSettings::sampleRate);
    return s_manager;
}

// AddPlayerMotionDevice sets m_active for any valid player index, even when the add then fails,
// and removing devices does not clear it.
CSxMotionDeviceMgr* CSxMotionDeviceMgr::Active() { return s_manager && s_manager->m_active ? s_manager : nullptr; }

void CSxMotionDeviceMgr::Destroy() {
    if (!s_manager) return;
    // The allocator is read before the destructor runs, because it is held in the object being
    // freed; s_manager is then reset so a later Get builds a fresh manager.
    ISxPluginMemAlloc* allocator = s_manager->m_allocator;
    s_manager->~CSxMotionDeviceMgr();
    allocator->Free(s_manager);
    s_manager = nullptr;
}

CSxMixBusNode* CSxMotionDeviceMgr::MakeMix(uint32_t channelMask, uint16_t frames) {
    // A device with no channels gets no mix node.
    if (SxChannelCount(channelMask) == 0) return nullptr;
    CSxMixBusNode* node = SxNew<CSxMixBusNode>(g_LEngineDefaultPoolId);
    // With an empty BusHandle the node references no bus, and a failed Init deletes the node so
    // the caller sees null.
    if (node && node->Init(channelMask, frames, BusHandle()) != SX_Success) {
        SxDelete(g_LEngineDefaultPoolId, node);
        node = nullptr;
    }
    return node;
}

// Also handles a half-built device, skipping a null bus or null nodes. The bus is stopped before
// it is terminated, and the reset Device reads as an empty slot.
void CSxMotionDeviceMgr::FreeDevice(Device& device) {
    if (device.bus) {
        device.bus->Stop();
        device.bus->Term(m_allocator);
    }
    for (CSxMixBusNode* node : {device.audio, device.motion})
        if (node) SxDelete(g_LEngineDefaultPoolId, node);
    device = Device();
}

void CSxMotionDeviceMgr::UpdatePlayers() {
    m_playerMask = 0;
    m_playerCount = 0;
    for (uint32_t p = 0; p < kMaxPlayers; ++p) {
        if (m_players[p].count == 0) continue;
        m_playerMask |= uint8_t(1u << p);
        // The count is the highest player with devices plus one, so gaps fall inside it: devices
        // for players 0 and 2 only give mask 0b101 and count 3.
        m_playerCount = uint8_t(p + 1);
    }
}

SXRESULT CSxMotionDeviceMgr::AddPlayerMotionDevice(uint8_t player, uint16_t companyID, uint16_t deviceID,
                                                   void* initParam) {
    // An out-of-range player gets SX_InvalidParameter before anything changes.
    if (player >= kMaxPlayers) return SX_InvalidParameter;
    m_active = true;
    Player& p = m_players[player];
    const uint32_t key = DeviceKey(companyID, deviceID);
    // A (company, device) pair already on this player counts as success, and no second device is
    // made.
    for (uint32_t d = 0; d < p.count; ++d)
        if (p.devices[d].key == key) return SX_Success;
    if (p.count == kMaxDevicesPerPlayer) return SX_Fail;

    ISxPlugin* plugin = nullptr;
    if (SxPluginTable::CreatePlugin(SxPluginKey(SxPluginType_MotionDevice, companyID, deviceID), m_allocator, plugin) !=
        SX_Success)
        return SX_Fail;
    Device device;
    device.key = key;
    device.bus = static_cast<ISxMotionMixBus*>(plugin);
    // Both mixes must be made from the bus's channel mask for the device to be kept.
    SXRESULT result = device.bus->Init(m_allocator, nullptr, player, initParam);
    const uint32_t mask = device.bus->GetChannelMask();
    if (result == SX_Success) {
        device.audio = MakeMix(mask, SxFrameLength);
        device.motion = MakeMix(mask, uint16_t(MotionFrames(m_outputRate)));
        if (!device.audio || !device.motion) result = SX_InsufficientMemory;
    }
    // A plug-in that cannot be created returns SX_Fail before any device exists. Later failures
    // free the partial device here and return the Init result or SX_InsufficientMemory.
    if (result != SX_Success) {
        FreeDevice(device);
        return result;
    }
    // Uses the player's stored volume, so a device added after SetPlayerVolume gets the same gain.
    device.bus->SetVolume(SxMotionGain(p.volumeDb));
    p.devices[p.count++] = device;
    UpdatePlayers();
    return SX_Success;
}

SXRESULT CSxMotionDeviceMgr::RemovePlayerMotionDevice(uint8_t player, uint16_t companyID, uint16_t deviceID) {
    if (player >= kMaxPlayers) return SX_InvalidParameter;
    Player& p = m_players[player];
    const uint32_t key = DeviceKey(companyID, deviceID);
    for (uint32_t d = 0; d < p.count; ++d) {
        if (p.devices[d].key != key) continue;
        FreeDevice(p.devices[d]);
        // The last device moves into the freed slot, so device order within a player is not kept,
        // and the vacated last slot is reset to empty.
        p.devices[d] = p.devices[--p.count];
        p.devices[p.count] = Device();
        UpdatePlayers();
        return SX_Success;
    }
    return SX_Fail;
}

bool CSxMotionDeviceMgr::IsPlayerUsingDevice(uint16_t companyID, uint16_t deviceID) const {
    const uint32_t key = DeviceKey(companyID, deviceID);
    for (const Player& p : m_players)
        for (uint32_t d = 0; d < p.count; ++d)
            if (p.devices[d].key == key && p.devices[d].bus->IsActive()) return true;
    return false;
}

SXRESULT CSxMotionDeviceMgr::SetPlayerListener(uint8_t player, uint8_t listener) {
    if (player >= kMaxPlayers || listener >= 8) return SX_InvalidParameter;
    m_players[player].listener = listener;
    return SX_Success;
}

SXRESULT CSxMotionDeviceMgr::SetPlayerVolume(uint8_t player, float volumeDb) {
    // volumeDb != volumeDb is true only for NaN, which is refused. The volume is stored even for a
    // player with no devices.
    if (player >= kMaxPlayers || volumeDb != volumeDb) return SX_InvalidParameter;
    Player& p = m_players[player];
    p.volumeDb = volumeDb;
    for (uint32_t d = 0; d < p.count; ++d) p.devices[d].bus->SetVolume(SxMotionGain(volumeDb));
    return SX_Success;
}

uint32_t CSxMotionDeviceMgr::PlayersReached(uint32_t gameObjectListenerMask, uint32_t motionListenerMask) const {
    uint32_t reached = 0;
    for (uint32_t p = 0; p < kMaxPlayers; ++p) {
        // Player 1 on listener 3 is reached when both masks have bit 3 (0x8), which sets bit 1
        // (0x2); the final mask then drops players without devices.
        const uint32_t bit = 1u << m_players[p].listener;
        if (gameObjectListenerMask & motionListenerMask & bit) reached |= 1u << p;
    }
    return reached & m_playerMask;
}

void CSxMotionDeviceMgr::MixVoice(SxAudioBuffer& voice, bool motion, const SxMotionVolumes& volumes,
                                  uint32_t panningRule) {
    if (voice.validFrames == 0 || voice.Channels() == 0) return;
    // Only players that the volumes reach and that have devices are mixed, and no player past
    // m_playerCount has devices.
    const uint32_t players = volumes.Players() & m_playerMask;
    for (uint32_t p = 0; p < m_playerCount; ++p) {
        if (!(players & (1u << p))) continue;
        Player& player = m_players[p];
        for (uint32_t d = 0; d < player.count; ++d) {
            // Each device's node takes player p's gains for the voice's channels.
            CSxMixBusNode& mix = motion ? *player.devices[d].motion : *player.devices[d].audio;
            mix.MixVoice(voice, volumes.Gains(p), panningRule);
        }
    }
}

void CSxMotionDeviceMgr::ProcessFrame() {
    for (uint32_t p = 0; p < m_playerCount; ++p) {
        Player& player = m_players[p];
        for (uint32_t d = 0; d < player.count; ++d) {
            Device& device = player.devices[d];
            // The bus gets a local SxAudioBuffer made from each node's output, and only when that
            // output holds frames.
            SxAudioBuffer audio = device.audio->GetOutput();
            SxAudioBuffer motion = device.motion->GetOutput();
            if (audio.validFrames) device.bus->MixAudio(&audio);
            if (motion.validFrames) device.bus->MixMotion(&motion);
            // Every device closes its frame even with nothing mixed. The nodes are cleared
            // afterwards, so the next frame mixes into empty buffers.
            device.bus->EndFrame();
            device.audio->Clear();
            device.motion->Clear();
        }
    }
}

void CSxMotionDeviceMgr::RenderData() {
    // All four players are walked; one without devices has count 0 and does nothing.
    for (Player& player : m_players)
        for (uint32_t d = 0; d < player.count; ++d) player.devices[d].bus->SendNextPair();
}

void CSxMotionDeviceMgr::StopAll() {
    // Devices are stopped, not freed; the destructor, run by Destroy, frees them.
    for (Player& player : m_players)
        for (uint32_t d = 0; d < player.count; ++d) player.devices[d].bus->Stop();
}

namespace MotionEngine {
SXRESULT RegisterMotionDevice(uint16_t companyID, uint16_t deviceID, SxCreatePluginCallback create) {
    // Registered with no parameter object, so the last argument is null.
    return SxPluginTable::RegisterPlugin(SxPluginType_MotionDevice, companyID, deviceID, create, nullptr);
}
}  // namespace MotionEngine

}  // namespace SX
