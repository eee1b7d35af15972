#pragma once
// Tests' control of the output device: make it fail, choose what it reports, count its buffers
// and opens, beside the capture of what the engine writes (OutputCapture.h). The settings are
// process-wide; Reset restores the defaults and stops the capture.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/audio/AudioControlState.h"
#include "platform/audio/OutputCapture.h"

namespace platform::audio::control {

inline void Reset() {
    AudioControl& s = ControlState();
    s.openFails = false;
    s.maxChannels = 8;
    s.speakerConfig = kSpeakerStereo;
    s.speakerReadable = true;
    s.positionFails = false;
    s.openAttempts = 0;
    s.paced = false;
    s.pacedFrames = 0;
    StopCapture();
}

// Open returns null while set.
inline void SetOpenFails(bool fails) { ControlState().openFails = fails; }
// CreateBuffer refuses formats with more channels (default 8).
inline void SetMaxChannels(uint16_t channels) { ControlState().maxChannels = channels; }
// The layout GetSpeakerConfig reports (default stereo); unreadable makes the call fail.
inline void SetSpeakerConfig(uint32_t config, bool readable = true) {
    ControlState().speakerConfig = config;
    ControlState().speakerReadable = readable;
}
// GetCurrentPosition fails on every buffer while set (a device lost while running).
inline void SetPositionFails(bool fails) { ControlState().positionFails = fails; }
// While paced, buffers playing without a card move on only by the frames PlayPaced gives, the
// same for every buffer, not with the clock: a test renders its audio in step with its frames,
// whatever threads read the clock meanwhile.
inline void SetPaced(bool paced) { ControlState().paced = paced; }
inline void PlayPaced(uint64_t frames) { ControlState().pacedFrames += frames; }
// Buffers alive now.
inline int LiveBuffers() { return ControlState().liveBuffers.load(); }
// Calls of Open since the last Reset.
inline int OpenAttempts() { return ControlState().openAttempts.load(); }

// Bytes captured since the capture started.
inline uint64_t CapturedBytes() {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
    return s.captured.Size();
}

// The last bytes captured (all of them when fewer), read while the capture goes on.
inline std::vector<uint8_t> CapturedTail(size_t bytes) {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
    return s.captured.From(s.captured.Size() > bytes ? s.captured.Size() - bytes : 0);
}

}  // namespace platform::audio::control
