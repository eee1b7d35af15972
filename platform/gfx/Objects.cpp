/*
 * Implements the device objects' shared reference counting and their pixel and byte storage. Each
 * DeviceObject keeps a caller count and a separate device count, and it deletes itself once both
 * are zero. A texture level forwards every count to the texture it belongs to, so the texture and
 * its levels live and die together. Writes through an unlock or a fill call Touch, which raises
 * the object's version and its container's. A Surface defers colour and depth fills as a pending
 * fill, written into memory only when Bits, LockRect or a fill that cannot wait needs the pixels.
 */
#include "platform/gfx/Objects.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/Device.h"
#include "platform/gfx/Executor.h"
#include "platform/gfx/Half.h"

namespace platform::gfx {
namespace {

// One 8-bit channel scaled to 0..1. For 0xFF8040C0 at shift 16 the byte is 0x80, and 128 / 255 is
// about 0.502.
float Channel(uint32_t argb, int shift) { return static_cast<float>((argb >> shift) & 0xFFu) / 255.0f; }

}  // namespace

uint32_t BytesPerPixel(uint32_t format) {
    switch (format) {
        case kFormatA8R8G8B8:
        case kFormatX8R8G8B8:
        case kFormatD24S8:
        case kFormatD32F:
        case kFormatR32F:
            return 4;
        case kFormatA16B16G16R16F:
        case kFormatG32R32F:
            return 8;
        // Index formats, kFormatNoColour and unknown formats get 0. A surface in one of these
        // holds no bytes, and its fills only Touch.
        default:
            return 0;
    }
}

DeviceObject::DeviceObject(Device* device, Pool pool) : device_(device), pool_(pool) {
    // Texture levels are built with a null device, so only the texture itself is tracked.
    if (device_) device_->Track(this);
}

DeviceObject::~DeviceObject() {
    // The executor hears of the object before the device stops tracking it.
    if (Executor* executor = InstalledExecutor()) executor->ObjectDestroyed(*this);
    if (device_) device_->Forget(this);
}

void DeviceObject::Touch() {
    ++version_;
    // A write to a level also moves its texture's version, so a check on the texture sees the
    // write.
    if (container_) ++container_->version_;
}

uint32_t DeviceObject::AddRef() {
    // A level's own count is never used: its caller and device references are the texture's.
    if (container_) return container_->AddRef();
    return ++refs_;
}

uint32_t DeviceObject::Release() {
    if (container_) return container_->Release();
    // Releasing an object that already has 0 references does nothing and returns 0.
    if (refs_ == 0) return 0;
    // The count is taken before DeleteIfUnused, because that call may delete this object and it
    // must not be read afterwards.
    uint32_t left = --refs_;
    DeleteIfUnused();
    return left;
}

void DeviceObject::HoldByDevice() {
    if (container_) return container_->HoldByDevice();
    ++deviceRefs_;
}

void DeviceObject::DropByDevice() {
    if (container_) return container_->DropByDevice();
    // Dropping the device's hold can delete an object the caller has already released.
    if (deviceRefs_ > 0) --deviceRefs_;
    DeleteIfUnused();
}

void DeviceObject::DeleteIfUnused() {
    // Deletes only when neither the caller nor the device holds a reference. For a texture, its
    // destructor then deletes the levels.
    if (refs_ == 0 && deviceRefs_ == 0) delete this;
}

Surface::Surface(Device* device, Pool pool, uint32_t width, uint32_t height, uint32_t format)
    : DeviceObject(device, pool),
      width_(width),
      height_(height),
      format_(format),
      bits_(static_cast<size_t>(width) * height * BytesPerPixel(format)) {}

const uint8_t* Surface::Bits() const {
    // Readers see the pending fill's colours even though the fill was deferred.
    WritePendingFill();
    return bits_.Data();
}

Result Surface::LockRect(LockedRect& out) {
    // Only one lock at a time: a second LockRect before UnlockRect fails.
    if (locked_) return kInvalidCall;
    // The fill is written before the caller gets the memory, so pixels the caller leaves alone
    // keep the fill.
    WritePendingFill();
    locked_ = true;
    out.pitch = static_cast<int32_t>(Pitch());
    out.bits = bits_.Data();
    return kOk;
}

Result Surface::UnlockRect() {
    if (!locked_) return kInvalidCall;
    locked_ = false;
    Touch();
    return kOk;
}

void Surface::Fill(uint32_t argb, const Rect* area) {
    uint8_t pixel[8] = {};
    // Each branch builds one pixel of the surface's format in up to 8 bytes. That is half floats
    // in red, green, blue, alpha order, two floats red and green, or one float red. Filling
    // 0xFF0000FF into kFormatR32F stores 0.0f, because its red byte is 0.
    if (format_ == kFormatA16B16G16R16F) {
        const uint16_t half[4] = {ToHalf(Channel(argb, 16)), ToHalf(Channel(argb, 8)), ToHalf(Channel(argb, 0)),
                                  ToHalf(Channel(argb, 24))};
        std::memcpy(pixel, half, sizeof half);
    } else if (format_ == kFormatG32R32F) {
        const float rg[2] = {Channel(argb, 16), Channel(argb, 8)};
        std::memcpy(pixel, rg, sizeof rg);
    } else if (format_ == kFormatR32F) {
        const float r = Channel(argb, 16);
        std::memcpy(pixel, &r, sizeof r);
    } else if (BytesPerPixel(format_) == 4) {
        // Every other 4-byte format, depth formats included, takes the colour word unchanged.
        std::memcpy(pixel, &argb, 4);
    } else {
        // A format with no bytes has nothing to fill, but the call still counts as a write.
        Touch();
        return;
    }
    FillWith(pixel, area);
}

void Surface::FillDepth(float z, uint32_t stencil, const Rect* area) {
    // Colour surfaces ignore a depth fill.
    if (format_ != kFormatD24S8 && format_ != kFormatD32F) return;
    // Depth is clamped to 0..1. For D24S8 it becomes 24 bits above an 8-bit stencil: z 0.5 gives
    // 8388607.5, rounded to 8388608, so with stencil 3 the word is 0x80000003.
    float clamped = z < 0.0f ? 0.0f : (z > 1.0f ? 1.0f : z);
    uint32_t word = (static_cast<uint32_t>(std::lround(clamped * 16777215.0f)) << 8) | (stencil & 0xFFu);
    uint8_t pixel[8] = {};
    if (format_ == kFormatD32F)
        std::memcpy(pixel, &clamped, 4);
    else
        std::memcpy(pixel, &word, 4);
    FillWith(pixel, area);
}

void Surface::SetPendingPixel(const uint8_t* pixel) {
    pending_.waiting = true;
    // A fill of the whole surface paints over every rectangle waiting before it, so those
    // rectangles are dropped.
    pending_.whole = true;
    pending_.areas = 0;
    std::memcpy(pending_.pixel, pixel, sizeof pending_.pixel);
    Touch();
}

bool Surface::AddPendingArea(const Rect& area, const uint8_t* pixel) {
    if (!pending_.waiting) {
        // Rectangles with no whole fill under them wait over the pixels as they are.
        pending_.waiting = true;
        pending_.whole = false;
        pending_.areas = 0;
    }
    // What the new rectangle covers is painted over: a steady frame's clears and copies of the
    // same parts keep waiting, frame after frame.
    uint32_t kept = 0;
    for (uint32_t a = 0; a < pending_.areas; ++a) {
        const Rect& r = pending_.area[a];
        // An earlier rectangle lying wholly inside the new one is dropped. The others move down in
        // their order, because a later rectangle paints over an earlier one where they overlap.
        // With {0,0,10,10} waiting, a new {0,0,20,20} leaves only itself.
        if (r.left >= area.left && r.right <= area.right && r.top >= area.top && r.bottom <= area.bottom) continue;
        pending_.area[kept] = r;
        std::memcpy(pending_.areaPixel[kept], pending_.areaPixel[a], sizeof pending_.pixel);
        ++kept;
    }
    pending_.areas = kept;
    // When four rectangles that the new one does not cover are already waiting, it is not kept,
    // and the caller writes it at once.
    if (pending_.areas == PendingFill::kMostAreas) return false;
    pending_.area[pending_.areas] = area;
    std::memcpy(pending_.areaPixel[pending_.areas], pixel, sizeof pending_.pixel);
    ++pending_.areas;
    Touch();
    return true;
}

namespace {

// Fills `bytes` bytes at p with copies of one pixel: the pixel, then the filled part doubled.
void Replicate(uint8_t* p, const uint8_t* pixel, size_t bpp, size_t bytes) {
    // A span shorter than one pixel writes nothing.
    if (bytes < bpp) return;
    std::memcpy(p, pixel, bpp);
    // Each pass copies the filled part onto the next stretch. For 4-byte pixels over 20 bytes,
    // that is the pixel, then 4, then 8, then the last 4 bytes.
    for (size_t done = bpp; done < bytes; done *= 2) std::memcpy(p + done, p, std::min(done, bytes - done));
}

}  // namespace

void Surface::FillWith(const uint8_t* pixel, const Rect* area) {
    if (!area) {
        SetPendingPixel(pixel);
        return;
    }
    if (AddPendingArea(*area, pixel)) return;
    // The waiting fill goes down first, so this rectangle ends up on top of it, as it would have
    // if kept.
    WritePendingFill();
    WriteArea(*area, pixel);
    Touch();
}

void Surface::WriteArea(const Rect& area, const uint8_t* pixel) const {
    const size_t bpp = BytesPerPixel(format_);
    // The area must lie within the surface. Each row starts at y x pitch plus left x bytes a
    // pixel.
    for (int32_t y = area.top; y < area.bottom; ++y)
        Replicate(bits_.Data() + static_cast<size_t>(y) * Pitch() + static_cast<size_t>(area.left) * bpp, pixel, bpp,
                  static_cast<size_t>(area.right - area.left) * bpp);
}

void Surface::WritePendingFill() const {
    if (!pending_.waiting) return;
    // Cleared first, so the pending state is gone even for a format with no bytes.
    pending_.waiting = false;
    const size_t bpp = BytesPerPixel(format_);
    if (bpp == 0) return;
    // The whole fill goes down before the rectangles, which then paint over it in the order they
    // were added.
    if (pending_.whole) Replicate(bits_.Data(), pending_.pixel, bpp, bits_.Size());
    for (uint32_t a = 0; a < pending_.areas; ++a) WriteArea(pending_.area[a], pending_.areaPixel[a]);
}

Surface::Color Surface::DecodePixel(const uint8_t* p) const {
    if (format_ == kFormatA16B16G16R16F) {
        uint16_t h[4];
        std::memcpy(h, p, sizeof h);
        return {FromHalf(h[0]), FromHalf(h[1]), FromHalf(h[2]), FromHalf(h[3])};
    }
    if (format_ == kFormatG32R32F) {
        float rg[2];
        std::memcpy(rg, p, sizeof rg);
        return {rg[0], rg[1], 1.0f, 1.0f};
    }
    // D32F gives its depth in r and zero for the rest. R32F gives 1 for blue and alpha.
    if (format_ == kFormatR32F || format_ == kFormatD32F) {
        float r;
        std::memcpy(&r, p, sizeof r);
        return {r, 0.0f, format_ == kFormatR32F ? 1.0f : 0.0f, format_ == kFormatR32F ? 1.0f : 0.0f};
    }
    uint32_t word;
    std::memcpy(&word, p, 4);
    // D24S8 keeps the depth in its top 24 bits, and the stencil byte is dropped.
    if (format_ == kFormatD24S8) return {static_cast<float>(word >> 8) / 16777215.0f, 0, 0, 0};
    return {Channel(word, 16), Channel(word, 8), Channel(word, 0),
            format_ == kFormatX8R8G8B8 ? 1.0f : Channel(word, 24)};
}

// Depth formats and formats without bytes leave p unwritten.
void Surface::EncodeColor(const Color& c, uint8_t* p) const {
    if (format_ == kFormatA16B16G16R16F) {
        const uint16_t h[4] = {ToHalf(c.r), ToHalf(c.g), ToHalf(c.b), ToHalf(c.a)};
        std::memcpy(p, h, sizeof h);
    } else if (format_ == kFormatG32R32F) {
        const float rg[2] = {c.r, c.g};
        std::memcpy(p, rg, sizeof rg);
    } else if (format_ == kFormatR32F) {
        std::memcpy(p, &c.r, sizeof c.r);
    } else if (format_ == kFormatA8R8G8B8 || format_ == kFormatX8R8G8B8) {
        // Each channel is clamped and rounded, so 0.5 gives 127.5, which rounds to 128.
        auto byte = [](float v) { return static_cast<uint32_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        const uint32_t word = byte(c.a) << 24 | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
        std::memcpy(p, &word, 4);
    }
}

Texture::Texture(Device* device, Pool pool, uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                 uint32_t format)
    : BaseTexture(device, pool), usage_(usage) {
    // Each level halves both sides, stopping at 1. Asking for four levels at 8x2 gives 8x2, 4x1,
    // 2x1 and 1x1.
    for (uint32_t i = 0; i < levels; ++i) {
        Surface* level = new Surface(nullptr, pool, width, height, format);
        // From here on, counts on the level go to the texture, and the level's writes raise the
        // texture's version.
        level->container_ = this;
        levels_.push_back(level);
        width = width > 1 ? width / 2 : 1;
        height = height > 1 ? height / 2 : 1;
    }
}

Texture::~Texture() {
    // The levels never reach a count that would delete them, so the texture deletes them.
    for (Surface* level : levels_) delete level;
}

Result Texture::GetSurfaceLevel(uint32_t level, Surface** out) {
    if (!out || level >= levels_.size()) return kInvalidCall;
    // The reference taken is the texture's, and the caller's Release on the level is forwarded to
    // it.
    AddRef();
    *out = levels_[level];
    return kOk;
}

Result Texture::LockRect(uint32_t level, LockedRect& out) {
    if (level >= levels_.size()) return kInvalidCall;
    return levels_[level]->LockRect(out);
}

Result Texture::UnlockRect(uint32_t level) {
    if (level >= levels_.size()) return kInvalidCall;
    return levels_[level]->UnlockRect();
}

VolumeTexture::VolumeTexture(Device* device, Pool pool, uint32_t width, uint32_t height, uint32_t depth,
                             uint32_t format)
    : BaseTexture(device, pool),
      width_(width),
      height_(height),
      depth_(depth),
      format_(format),
      bits_(static_cast<size_t>(width) * height * depth * BytesPerPixel(format)) {}

Result VolumeTexture::LockBox(uint32_t level, LockedBox& out) {
    // There is only level 0, and only one lock at a time.
    if (level != 0 || locked_) return kInvalidCall;
    locked_ = true;
    // Pitches are tight: 4x4x2 in A8R8G8B8 gives rows of 16 bytes and slices of 64.
    out.rowPitch = static_cast<int32_t>(width_ * BytesPerPixel(format_));
    out.slicePitch = out.rowPitch * static_cast<int32_t>(height_);
    out.bits = bits_.Data();
    return kOk;
}

Result VolumeTexture::UnlockBox(uint32_t level) {
    if (level != 0 || !locked_) return kInvalidCall;
    locked_ = false;
    Touch();
    return kOk;
}

Buffer::Buffer(Device* device, Pool pool, uint32_t length) : DeviceObject(device, pool), bytes_(length) {}

Result Buffer::Lock(uint32_t offset, uint32_t size, void** data) {
    if (!data || locked_ || offset > bytes_.size()) return kInvalidCall;
    // Size 0 means the rest of the buffer. A 100-byte buffer locked at 40 gives 60 bytes, and
    // locked at 100 gives 0.
    if (size == 0) size = static_cast<uint32_t>(bytes_.size()) - offset;
    // Compared against what is left after offset, a subtraction that cannot overflow as offset
    // plus size might.
    if (size > bytes_.size() - offset) return kInvalidCall;
    locked_ = true;
    // The range is kept for LastWriteOffset and LastWriteSize after the unlock.
    writeOffset_ = offset;
    writeSize_ = size;
    *data = bytes_.data() + offset;
    return kOk;
}

Result Buffer::Unlock() {
    if (!locked_) return kInvalidCall;
    locked_ = false;
    // Unlocking counts as a write whether or not the caller changed any bytes.
    Touch();
    return kOk;
}

}  // namespace platform::gfx
