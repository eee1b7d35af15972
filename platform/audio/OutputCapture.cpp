#include "platform/audio/OutputCapture.h"

#include <sys/stat.h>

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

    std::string temp;
    errno = 0;
    std::FILE* f = CreateTemporaryBeside(path, temp);
    if (!f) return failed(std::strerror(errno));
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
              (data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size());
    int error = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (ok) return true;
    std::remove(temp.c_str());
    return failed(error ? std::strerror(error) : "the file could not be written in full");
}

std::string WhyWavUnsavable(const std::string& path) {
    struct stat status {};
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) return std::strerror(EISDIR);
    std::string temp;
    errno = 0;
    std::FILE* f = CreateTemporaryBeside(path, temp);
    if (!f) return std::strerror(errno);
    std::fclose(f);
    std::remove(temp.c_str());
    return "";
}

}  // namespace control
}  // namespace platform::audio
