/*
 * Stores captured bytes in separately allocated chunks of kChunkBytes each. Append fills the last
 * chunk and adds new ones at each boundary; From copies a tail back out as one vector; Clear frees
 * every chunk.
 */
#include "platform/audio/CaptureChunks.h"

#include <algorithm>
#include <cstring>

namespace platform::audio {

void CaptureChunks::Append(const uint8_t* data, size_t bytes) {
    while (bytes > 0) {
        // The chunk being written is size_ / kChunkBytes, and a new one is made only at a
        // boundary, including the first append after Clear.
        const size_t used = size_ % kChunkBytes;
        // Left uninitialised: every byte is written before it is read.
        if (used == 0 && size_ / kChunkBytes == chunks_.size())
            chunks_.push_back(std::unique_ptr<uint8_t[]>(new uint8_t[kChunkBytes]));
        // Copies at most up to the chunk's end, so 1.5 MiB into an empty store fills one chunk and
        // half of a second.
        const size_t n = std::min(bytes, kChunkBytes - used);
        std::memcpy(chunks_[size_ / kChunkBytes].get() + used, data, n);
        size_ += n;
        data += n;
        bytes -= n;
    }
}

std::vector<uint8_t> CaptureChunks::From(size_t offset) const {
    // An offset at or past the end gives an empty vector, and the loop does not run.
    std::vector<uint8_t> out(offset < size_ ? size_ - offset : 0);
    for (size_t at = offset; at < size_;) {
        const size_t inChunk = at % kChunkBytes, n = std::min(kChunkBytes - inChunk, size_ - at);
        std::memcpy(out.data() + (at - offset), chunks_[at / kChunkBytes].get() + inChunk, n);
        at += n;
    }
    return out;
}

void CaptureChunks::Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    size_ = 0;
}

}  // namespace platform::audio
