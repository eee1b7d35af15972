/*
 * Holds the process-wide audio control state and its capture, and turns a capture into a WAV file.
 * CaptureWrite appends each unlocked buffer's bytes under captureMutex while capturing is on; the
 * control functions start, stop, copy and read the format under the same mutex. SaveWav builds a
 * 44-byte header, trims the take with WavBytesKept and passes both to ReplaceFileWith.
 */
#include "platform/audio/OutputCapture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "platform/audio/AudioControlState.h"
#include "platform/os/ReplacingWrite.h"

namespace platform::audio {

AudioControl& ControlState() {
    // A function-local static, made on first use and shared by every caller in the process.
    static AudioControl state;
    return state;
}

void CaptureWrite(const PcmFormat& format, const void* data, uint32_t bytes) {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
    // Nothing is kept before StartCapture or for a null part; the format kept is that of the
    // latest write.
    if (!s.capturing || !data) return;
    s.captureFormat = format;
    s.captured.Append(static_cast<const uint8_t*>(data), bytes);
}

namespace control {

void StartCapture() {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
    s.capturing = true;
    s.captured.Clear();
}

void StopCapture() {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
    s.capturing = false;
    s.captured.Clear();
}

std::vector<uint8_t> Captured() {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
    return s.captured.From(0);
}

PcmFormat CapturedFormat() {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
    return s.captureFormat;
}

namespace {
// Little-endian, low byte first, as the WAV header stores its numbers.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Seconds of a take of `bytes` in `format`, for telling what a file kept.
std::string SecondsOf(uint64_t bytes, const PcmFormat& format) {
    char text[32];
    // Rate and frame size are each kept at least 1, so an empty format never divides by zero; at
    // 48000 Hz with 4-byte frames, 384000 bytes print as "2.0 s".
    const double perSecond = static_cast<double>(format.sampleRate) * std::max(1u, format.BlockAlign());
    std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(bytes) / std::max(1.0, perSecond));
    return text;
}
}  // namespace

size_t WavBytesKept(size_t captured, const PcmFormat& format) {
    // The file's sizes count 32 bits, and the header's 36 bytes are counted with the sound.
    const uint64_t align = std::max(1u, format.BlockAlign());
    // The largest whole number of frames whose size plus 36 fits in 32 bits; with 4-byte frames,
    // (4294967295 - 36) / 4 * 4 = 4294967256.
    const uint64_t most = (0xFFFFFFFFull - 36) / align * align;
    return static_cast<size_t>(std::min<uint64_t>(captured, most));
}

std::string WavFileBeside(const std::string& path) {
    // A name a file of an earlier process of the same id still holds is passed over.
    const std::string process = "." + std::to_string(getpid()) + "-";
    std::string beside;
    struct stat status {};
    // Tries n = 0, 1, 2 and onward until lstat finds nothing at the name, so a dangling link also
    // counts as taken.
    for (unsigned n = 0; beside.empty() || lstat(beside.c_str(), &status) == 0; ++n)
        beside = platform::NameBeside(path, process + std::to_string(n) + ".tmp");
    return beside;
}

bool SaveWav(const std::string& path, const PcmFormat& format, const std::vector<uint8_t>& data, std::string* why,
             std::string* unflushed, const std::string& beside, const std::function<void()>& saved) {
    const auto failed = [why](const std::string& reason) {
        if (why) *why = reason;
        return false;
    };
    const size_t kept = WavBytesKept(data.size(), format);
    std::vector<uint8_t> header;
    // Fits in 32 bits because WavBytesKept bounds it.
    const auto size = static_cast<uint32_t>(kept);
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    Put32(header, 36 + size);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    // A 16-byte fmt chunk with format tag 1, plain PCM.
    Put32(header, 16);
    Put16(header, 1);
    Put16(header, format.channels);
    Put32(header, format.sampleRate);
    Put32(header, format.sampleRate * format.BlockAlign());
    Put16(header, format.BlockAlign());
    Put16(header, format.bitsPerSample);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    Put32(header, size);

    // What stands at the path is checked again as it is written: it may have changed since the run
    // began.
    const std::string reason =
        platform::ReplaceFileWith(path, header.data(), header.size(), data.data(), kept, unflushed, beside, saved);
    if (!reason.empty()) return failed(reason);
    // The file is already written when this check runs, so a trimmed take is on disc even though
    // false is returned.
    if (kept < data.size())
        return failed("the sound is longer than a WAV file holds: its first " + SecondsOf(kept, format) +
                      " are saved, the last " + SecondsOf(data.size() - kept, format) + " are not");
    return true;
}

std::string WhyWavUnsavable(const std::string& path) { return platform::WhyNotReplaceable(path); }

}  // namespace control
}  // namespace platform::audio
