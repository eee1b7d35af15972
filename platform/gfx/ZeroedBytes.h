#pragma once
// A block of bytes that reads as zero from the start. It comes from calloc, which hands a large
// block straight from fresh pages the system has already cleared: a surface the size of the
// screen costs no writes and no memory until its pixels are first used, and most of a headless
// run's targets are cleared every frame and never read (Surface::Fill keeps such fills pending).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>

namespace platform::gfx {

class ZeroedBytes {
public:
    explicit ZeroedBytes(size_t size) : bytes_(static_cast<uint8_t*>(std::calloc(size ? size : 1, 1))), size_(size) {
        if (!bytes_) throw std::bad_alloc();
    }
    uint8_t* Data() { return bytes_.get(); }
    const uint8_t* Data() const { return bytes_.get(); }
    size_t Size() const { return size_; }

private:
    struct Free {
        void operator()(uint8_t* bytes) const { std::free(bytes); }
    };
    std::unique_ptr<uint8_t[], Free> bytes_;
    size_t size_;
};

}  // namespace platform::gfx
