#include "platform/audio/OutputCapture.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/audio/AudioControlState.h"
#include "platform/os/Files.h"

namespace platform::audio {

AudioControl& ControlState() {
    static AudioControl state;
    return state;
}

void CaptureWrite(const PcmFormat& format, const void* data, uint32_t bytes) {
    AudioControl& s = ControlState();
    std::lock_guard<std::mutex> lock(s.captureMutex);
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
void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// Why the file at `path` is not to be written over, empty when it may be: only a regular file the
// user may write, or a new one, is. A pipe, a device or a link is the user's or the system's, and
// the saved file would take its place.
std::string WhyNotWrittenOver(const std::string& path) {
    const std::string standing = platform::NotARegularFile(path);
    if (standing == "a folder") return std::strerror(EISDIR);
    if (!standing.empty()) return "it is " + standing + ", not a regular file";
    errno = 0;
    if (access(path.c_str(), F_OK) == 0 && access(path.c_str(), W_OK) != 0) return std::strerror(errno);
    return "";
}
}  // namespace

bool SaveWav(const std::string& path, const PcmFormat& format, const std::vector<uint8_t>& data, std::string* why) {
    const auto failed = [why](const char* reason) {
        if (why) *why = reason;
        return false;
    };
    if (data.size() > 0xFFFFFFFFu - 36) return failed("the sound is too long for a WAV file");
    std::vector<uint8_t> header;
    const auto size = static_cast<uint32_t>(data.size());
    header.insert(header.end(), {'R', 'I', 'F', 'F'});
    Put32(header, 36 + size);
    header.insert(header.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    Put32(header, 16);
    Put16(header, 1);
    Put16(header, format.channels);
    Put32(header, format.sampleRate);
    Put32(header, format.sampleRate * format.BlockAlign());
    Put16(header, format.BlockAlign());
    Put16(header, format.bitsPerSample);
    header.insert(header.end(), {'d', 'a', 't', 'a'});
    Put32(header, size);

    // Checked again: what stands at the path may have changed since the run began.
    const std::string refusal = WhyNotWrittenOver(path);
    if (!refusal.empty()) return failed(refusal.c_str());
    const int error = platform::ReplaceFileWith(path, header.data(), header.size(), data.data(), data.size());
    if (error == 0) return true;
    return failed(error > 0 ? std::strerror(error) : "the file could not be written in full");
}

std::string WhyWavUnsavable(const std::string& path) {
    const std::string refusal = WhyNotWrittenOver(path);
    if (!refusal.empty()) return refusal;
    std::string temp;
    std::FILE* f = platform::CreateTemporaryBeside(path, temp);
    if (!f) return std::strerror(errno);
    std::fclose(f);
    std::remove(temp.c_str());
    return "";
}

}  // namespace control
}  // namespace platform::audio
