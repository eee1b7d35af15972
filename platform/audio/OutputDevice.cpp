/*
 * Emulates an output device and its ring buffers without a card, failing or limiting itself as the
 * AudioControl settings say. Lock copies a region of data_ into lockedRegion_ for the caller to
 * write; Unlock copies it back and feeds the capture. The play cursor comes from an installed
 * OutputSink pulling through Pull, or else from clock or paced frames since Play.
 */
#include "platform/audio/OutputDevice.h"

#include <cstring>

#include "platform/Seam.h"
#include "platform/audio/AudioControlState.h"
#include "platform/audio/OutputSink.h"
#include "platform/os/Clock.h"

namespace platform::audio {

namespace {
// How far the write cursor runs ahead of the play cursor: 10 ms of frames.
uint32_t WriteLeadBytes(const PcmFormat& format) { return format.sampleRate / 100 * format.BlockAlign(); }
Seam<OutputSink> installedSink{"platform::audio::OutputSink"};
}  // namespace

bool SetOutputSink(OutputSink* sink) { return installedSink.Install(sink); }
void RemoveOutputSink(OutputSink* sink) { installedSink.Remove(sink); }
OutputSink* InstalledOutputSink() { return installedSink.Installed(); }

OutputBuffer::OutputBuffer(const PcmFormat& format, uint32_t size)
    : format_(format), size_(size), data_(new uint8_t[size]()), lockedRegion_(new uint8_t[size]) {
    ControlState().liveBuffers.fetch_add(1);
}

OutputBuffer::~OutputBuffer() {
    if (sink_) sink_->Detach(*this);
    ControlState().liveBuffers.fetch_sub(1);
}

void OutputBuffer::Pull(uint8_t* out, uint32_t bytes) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_) {
        std::memset(out, 0, bytes);
        return;
    }
    while (bytes > 0) {
        // Copies up to the ring's end, then wraps: with size 1000, cursor 900 and 300 bytes, it
        // copies 100 and then 200, and the cursor ends at 200.
        const uint32_t part = bytes < size_ - cardCursor_ ? bytes : size_ - cardCursor_;
        std::memcpy(out, data_.get() + cardCursor_, part);
        out += part;
        bytes -= part;
        cardCursor_ = (cardCursor_ + part) % size_;
        cardMoved_ = true;
    }
}

int64_t OutputBuffer::ElapsedFramesLocked() const {
    // Frames since Play come from pacedFrames while paced, else from counter ticks times rate over
    // the counter frequency, held in 128 bits before dividing.
    if (ControlState().paced.load()) return static_cast<int64_t>(ControlState().pacedFrames.load() - startPaced_);
    const __int128 elapsed = QueryCounter() - startCounter_;
    return static_cast<int64_t>(elapsed * format_.sampleRate / CounterFrequency());
}

uint32_t OutputBuffer::PlayedBytesLocked() const {
    // With a sink, the position is wherever Pull has reached; without one it is derived from time.
    if (sink_) return cardCursor_;
    if (!playing_) return stoppedCursor_;
    // With 4-byte frames, 1000 frames elapsed, start offset 400 and size 4000: (4000 + 400) % 4000
    // = 400.
    const __int128 bytes = static_cast<__int128>(ElapsedFramesLocked()) * format_.BlockAlign() + startOffset_;
    return static_cast<uint32_t>(bytes % size_);
}

bool OutputBuffer::Play() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (playing_) return true;
    startOffset_ = stoppedCursor_;
    startCounter_ = QueryCounter();
    startPaced_ = ControlState().pacedFrames.load();
    cardMoved_ = false;
    playing_ = true;
    started_ = true;
    return true;
}

void OutputBuffer::Stop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!playing_) return;
    stoppedCursor_ = PlayedBytesLocked();
    playing_ = false;
}

bool OutputBuffer::IsPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return playing_;
}

bool OutputBuffer::GetCurrentPosition(uint32_t& playCursor, uint32_t& writeCursor) {
    if (ControlState().positionFails.load()) return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
        playCursor = writeCursor = 0;
        return true;
    }
    playCursor = PlayedBytesLocked();
    // The write cursor runs ahead only once playback has moved: Pull ran since Play, or at least
    // one frame of time passed.
    const bool moving = playing_ && (sink_ ? cardMoved_ : ElapsedFramesLocked() >= 1);
    writeCursor = moving ? (playCursor + WriteLeadBytes(format_)) % size_ : playCursor;
    return true;
}

bool OutputBuffer::Lock(uint32_t offset, uint32_t bytes, void** part1, uint32_t* bytes1, void** part2,
                        uint32_t* bytes2) {
    std::lock_guard<std::mutex> lock(mutex_);
    // One lock at a time; the region must start inside the buffer and be no larger than it.
    if (locked_ || offset >= size_ || bytes > size_ || !part1 || !bytes1) return false;
    const uint32_t first = bytes < size_ - offset ? bytes : size_ - offset;
    if (first < bytes && (!part2 || !bytes2)) return false;
    // The caller sees one contiguous copy: the bytes from offset to the end, then the wrapped
    // head.
    std::memcpy(lockedRegion_.get(), data_.get() + offset, first);
    std::memcpy(lockedRegion_.get() + first, data_.get(), bytes - first);
    *part1 = lockedRegion_.get();
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? lockedRegion_.get() + first : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    locked_ = true;
    lockOffset_ = offset;
    lockBytes_ = bytes;
    return true;
}

bool OutputBuffer::Unlock(void* part1, uint32_t bytes1, void* part2, uint32_t bytes2) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!locked_) return false;
    locked_ = false;
    // Writes back to where Lock copied from, using the saved offset and length rather than the
    // arguments.
    const uint32_t first = lockBytes_ < size_ - lockOffset_ ? lockBytes_ : size_ - lockOffset_;
    std::memcpy(data_.get() + lockOffset_, lockedRegion_.get(), first);
    std::memcpy(data_.get(), lockedRegion_.get() + first, lockBytes_ - first);
    // The capture gets the pieces the caller names, in order.
    CaptureWrite(format_, part1, bytes1);
    if (part2) CaptureWrite(format_, part2, bytes2);
    return true;
}

std::unique_ptr<OutputDevice> OutputDevice::Open() {
    ControlState().openAttempts.fetch_add(1);
    if (ControlState().openFails.load()) return nullptr;
    return std::unique_ptr<OutputDevice>(new OutputDevice());
}

bool OutputDevice::GetSpeakerConfig(uint32_t& config) const {
    if (!ControlState().speakerReadable.load()) return false;
    config = ControlState().speakerConfig.load();
    return true;
}

std::unique_ptr<OutputBuffer> OutputDevice::CreateBuffer(const PcmFormat& format, uint32_t bytes) {
    if (format.channels == 0 || format.channels > ControlState().maxChannels.load() || format.bitsPerSample != 16 ||
        format.sampleRate == 0 || bytes == 0 || bytes % format.BlockAlign() != 0)
        return nullptr;
    std::unique_ptr<OutputBuffer> buffer(new OutputBuffer(format, bytes));
    if (OutputSink* sink = InstalledOutputSink()) {
        // On refusal the buffer is destroyed with sink_ still null, so its destructor does not
        // call Detach.
        if (!sink->Attach(*buffer)) return nullptr;
        buffer->sink_ = sink;
    }
    return buffer;
}

}  // namespace platform::audio
