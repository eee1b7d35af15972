#pragma once
// The bytes of a capture, appended in chunks of one fixed size. A capture runs for a whole
// session, and a vector grown by each buffer moved every byte captured so far into fresh pages
// at each growth; a chunk, once made, is written once and never moved, so each page of it is
// faulted in once.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::audio {

class CaptureChunks {
public:
    static constexpr size_t kChunkBytes = size_t{1} << 20;

    void Append(const uint8_t* data, size_t bytes);
    // The bytes from `offset` on (none past the end) in the order appended, as one block.
    std::vector<uint8_t> From(size_t offset) const;
    size_t Size() const { return size_; }
    // Drops every chunk and gives its memory back.
    void Clear();

private:
    std::vector<std::unique_ptr<uint8_t[]>> chunks_;
    size_t size_ = 0;
};

}  // namespace platform::audio
