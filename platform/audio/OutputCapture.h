#pragma once
// Capture of everything the engine writes to the output device, in order across buffers, and
// its saving as a WAV file: how a run without a sound card is listened to afterwards.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/audio/OutputDevice.h"

namespace platform::audio::control {

// Starting drops what an earlier capture held; stopping drops what this one held.
void StartCapture();
void StopCapture();
std::vector<uint8_t> Captured();
PcmFormat CapturedFormat();

// Writes 16-bit PCM as a WAV file (through a temporary file beside it of a name no other writer
// shares); false on failure, with `why` (when given) the system's reason.
bool SaveWav(const std::string& path, const PcmFormat& format, const std::vector<uint8_t>& data,
             std::string* why = nullptr);
// Why SaveWav could not save at `path` (the system's reason); empty when it can. The temporary
// file is made and removed again; nothing else is touched.
std::string WhyWavUnsavable(const std::string& path);

}  // namespace platform::audio::control
