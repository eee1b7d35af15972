#pragma once
// The sound engine as the fuzz targets run it: no audio device and no audio thread, and the
// records a read made released under the engine's lock.
#include <cstdint>
#include <vector>

#include "sound/engine/CSxEngine.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/index/CSxIndexable.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "tests/platform/AudioDeviceControl.h"
#include "tests/sound/engine/SxNoFileStreams.h"

namespace sxfuzz {

// The memory manager with that many pools and the engine with the settings (null: the
// defaults); false when either does not start.
inline bool StartEngine(uint32_t maxPools, SX::SxInitSettings* settings = nullptr) {
    platform::audio::control::SetOpenFails(true);
    SX::SxMemoryMgrSettings memory;
    memory.maxPools = maxPools;
    if (SX::MemoryMgr::Init(&memory) != SX::SX_Success) return false;
    static sxtest::NoFileStreams noFileStreams;  // the engine starts only with a stream manager
    if (SX::SoundEngine::Init(settings, nullptr) != SX::SX_Success) return false;
    SX::SxEngine().AudioMgr().StopThread();
    return true;
}

// Banks bring global settings (state groups, game-parameter defaults) that stay after them: a
// target restarts the engine now and then, with its own start, to keep them from piling up.
// Whether the engine runs again.
inline bool RestartEngine(bool (*start)()) {
    SX::SoundEngine::Term();
    SX::MemoryMgr::Term();
    return start() && SX::SoundEngine::IsInitialized();
}

inline void Unload(std::vector<SX::CSxIndexable*>& loaded) {
    platform::Lock lock(SX::g_csMain);
    for (SX::CSxIndexable* object : loaded) object->Release();
    loaded.clear();
}

}  // namespace sxfuzz
