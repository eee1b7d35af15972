#pragma once
// Capture of everything the engine writes to the output device, in order across buffers, and
// its saving as a WAV file: how a run without a sound card is listened to afterwards.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/audio/OutputDevice.h"

namespace platform::audio::control {

// Starting drops what an earlier capture held; stopping drops what this one held.
void StartCapture();
void StopCapture();
std::vector<uint8_t> Captured();
PcmFormat CapturedFormat();

// Writes 16-bit PCM as a WAV file through platform::ReplacingWrite (ReplacingWrite.h: the
// checks of what stands at the path, the mode kept, the flushes); false on failure, with `why`
// (when given) the reason. A take longer than the file's 32-bit sizes can count is saved up to the
// last whole sample frame that fits, and false tells how much was left out. A file saved whose
// folder could not then be flushed to the disc is saved: `unflushed` (as ReplaceFileWith's) says
// why the folder could not be. `beside`, when given, names the file written beside the target
// until it replaces it (WavFileBeside); `saved`, when given, is called as soon as the path holds
// the take, before its folder is flushed.
bool SaveWav(const std::string& path, const PcmFormat& format, const std::vector<uint8_t>& data,
             std::string* why = nullptr, std::string* unflushed = nullptr, const std::string& beside = "",
             const std::function<void()>& saved = {});
// A name for the file a take of `path` is written into beside it, "<path>.<process id>-<n>.tmp",
// that no file has now: a caller that must remove it after a stop knows it before the write.
std::string WavFileBeside(const std::string& path);
// The bytes of a take of `captured` bytes that a WAV file holds: all of them, or the whole sample
// frames from its start that fit.
size_t WavBytesKept(size_t captured, const PcmFormat& format);
// Why SaveWav could not save at `path`, empty when it can (platform::WhyNotReplaceable).
std::string WhyWavUnsavable(const std::string& path);

}  // namespace platform::audio::control
