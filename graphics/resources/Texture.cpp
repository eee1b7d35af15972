/*
 * Implements file textures, render buffers and the back-buffer target over the platform device.
 * Each method fetches the device from the resource manager and does nothing without one. File
 * textures and render buffers create their device textures in OnResetDevice and drop them in
 * OnLostDevice. A render buffer takes its level-0 surface lazily in Bind and gives it back in
 * Unbind. Its own depth surface is swapped with the device's current one in Bind and swapped back
 * in Unbind. Relative buffers work out their size again at each reset from the render size.
 */
#include "graphics/resources/Texture.h"

#include <cmath>
#include <string>

#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "graphics/resources/ResourceManager.h"
#include "platform/gfx/ImageFile.h"

namespace Aperture {

namespace {

// Null when no manager exists or it has no device yet; callers treat that as nothing to do.
platform::gfx::Device* CurrentDevice() {
    Resource::ResourceManager* manager = Resource::ResourceManager::GetInstance();
    return manager ? manager->GetDevice() : nullptr;
}

// Whether every pixel of an 8-bit ARGB level has alpha 255 (a format without alpha is opaque).
bool IsOpaqueLevel(const platform::gfx::Surface& level) {
    // Any format besides these two counts as not opaque.
    if (level.GetFormat() == platform::gfx::kFormatX8R8G8B8) return true;
    if (level.GetFormat() != platform::gfx::kFormatA8R8G8B8) return false;
    const uint8_t* bits = level.Bits();
    // Example: pitch 16 and height 2 give 32 bytes. The loop then reads bytes 3, 7, ..., 31, the
    // alpha byte of each four-byte pixel.
    const size_t size = size_t{level.Pitch()} * level.Height();
    for (size_t i = 3; i < size; i += 4)
        if (bits[i] != 255) return false;
    return true;
}

}  // namespace

FrameBuffer::~FrameBuffer() {
    if (surface) surface->Release();
}

bool FrameBuffer::Initialize(platform::gfx::Device* d, uint32_t width, uint32_t height) {
    // A second Initialize, after a reset, first drops the surface taken from the old device.
    if (surface) surface->Release();
    surface = nullptr;
    device = d;
    targetWidth = width;
    targetHeight = height;
    // The surface reference taken here is released by the next Initialize or by the destructor.
    return d && !platform::gfx::Failed(d->GetRenderTarget(0, &surface));
}

void FrameBuffer::CopyFrom(Resource::RenderBuffer* source, const platform::gfx::Rect* rectangle) {
    if (!device || !surface || !source || !source->GetTexture()) return;
    platform::gfx::Surface* level = nullptr;
    // Level 0 holds the whole source image; the reference taken here is released after the copy.
    if (platform::gfx::Failed(source->GetTexture()->GetSurfaceLevel(0, &level))) return;
    device->StretchRect(level, surface, rectangle);
    level->Release();
}

void FrameBuffer::Bind() {
    if (device && surface) device->SetRenderTarget(0, surface);
}

namespace Resource {

iTexture::~iTexture() {
    if (texture) texture->Release();
}

bool iTexture::ReleaseTexture() {
    if (!texture) return true;
    // The pointer is cleared even when other references remain, so this object never touches the
    // texture again.
    uint32_t left = texture->Release();
    texture = nullptr;
    return left == 0;
}

Texture::Texture(const SD::FilePath& filePath)
    : iTexture(kTypeTexture, filePath), file(filePath), namedBy(SD::DataFileScope::Current()) {
    loaded = Load();
}

bool Texture::OnResetDevice() {
    platform::gfx::Device* device = CurrentDevice();
    if (!device) return false;
    std::string error;
    // Default pool with automatic mipmaps: the texture is lost with the device and read from the
    // file again at each reset.
    if (platform::gfx::Failed(platform::gfx::CreateTextureFromFile(device, file.fullPath,
                                                                   platform::gfx::kUsageAutoGenMipmap,
                                                                   platform::gfx::Pool::kDefault, &texture, &error))) {
        const std::string asker = namedBy.empty() ? std::string() : " (named by " + namedBy + ")";
        SD_WARNING(Debug::kLogError, "Texture \"%s\" not created: %s%s", file.fullPath, error.c_str(), asker.c_str());
        texture = nullptr;
        return false;
    }
    width = texture->Width();
    height = texture->Height();
    // Opacity is judged from level 0 only.
    opaque = IsOpaqueLevel(*texture->Level(0));
    return true;
}

uint32_t RenderBuffer::ScaledSize(uint32_t size, float scale) {
    float scaled = static_cast<float>(size) * scale;
    // The negated test also catches NaN. Example: a render width of 1280 at scale 0.25 gives 320,
    // while a width of 3 at 0.25 gives 0.75 and so 1.
    if (!(scaled >= 1.0f)) return 1;
    return static_cast<uint32_t>(scaled);
}

RenderBuffer::~RenderBuffer() {
    if (surface) surface->Release();
    ReleaseDepth();
    // The colour texture itself is released by the iTexture destructor, which runs after this one.
    if (noColour) noColour->Release();
}

RenderBuffer::RenderBuffer(uint32_t w, uint32_t h, uint32_t f, bool ms, bool ownDepth)
    : format(f), multisampled(ms), depthOfItsOwn(ownDepth) {
    // Resize sets both the iTexture size and the RenderTarget size, keeping the two bases equal.
    Resize(w, h);
    loaded = Load();
}

RenderBuffer::RenderBuffer(float sx, float sy, uint32_t f, bool ms, bool ownDepth)
    : format(f), multisampled(ms), depthOfItsOwn(ownDepth), relative(true), scaleX(sx), scaleY(sy) {
    // No size until OnResetDevice derives it from the render size.
    loaded = Load();
}

void RenderBuffer::Resize(uint32_t newWidth, uint32_t newHeight) {
    width = targetWidth = newWidth;
    height = targetHeight = newHeight;
}

bool RenderBuffer::OnResetDevice() {
    platform::gfx::Device* device = CurrentDevice();
    ResourceManager* manager = ResourceManager::GetInstance();
    if (!device) return false;
    // A non-null device means GetInstance returned a manager, so manager is non-null here.
    if (relative) Resize(ScaledSize(manager->GetRenderWidth(), scaleX), ScaledSize(manager->GetRenderHeight(), scaleY));
    // A depth format takes its own path, with no colour texture and no D24S8 surface.
    if (format == platform::gfx::kFormatD32F) return CreateDepthTextures(device);
    platform::gfx::Result r = device->CreateTexture(width, height, 1, platform::gfx::kUsageRenderTarget, format,
                                                    platform::gfx::Pool::kDefault, &texture);
    if (platform::gfx::Failed(r)) {
        texture = nullptr;
        SD_WARNING(Debug::kLogError, "Render buffer of %ux%u in format %u not created (device result 0x%08X)", width,
                   height, format, static_cast<uint32_t>(r));
        return false;
    }
    ++creations;
    if (depthOfItsOwn) {
        r = device->CreateDepthStencilSurface(width, height, platform::gfx::kFormatD24S8, &depth);
        if (platform::gfx::Failed(r)) {
            depth = nullptr;
            // The new colour texture is released again, so the buffer is either complete or not
            // created.
            ReleaseTexture();
            SD_WARNING(Debug::kLogError,
                       "Depth surface of %ux%u for a render buffer not created (device result 0x%08X)", width, height,
                       static_cast<uint32_t>(r));
            return false;
        }
    }
    return true;
}

bool RenderBuffer::CreateDepthTextures(platform::gfx::Device* device) {
    using namespace platform::gfx;
    Result r = device->CreateTexture(width, height, 1, kUsageDepthStencil, format, Pool::kDefault, &texture);
    if (!Failed(r)) {
        // Reached only when the depth texture exists. r then holds this second result, so the one
        // failure check below covers both creations.
        r = device->CreateTexture(width, height, 1, kUsageRenderTarget, kFormatNoColour, Pool::kDefault, &noColour);
        if (Failed(r)) noColour = nullptr;
    } else {
        texture = nullptr;
    }
    if (Failed(r)) {
        ReleaseTexture();
        SD_WARNING(Debug::kLogError, "Depth buffer of %ux%u not created (device result 0x%08X)", width, height,
                   static_cast<uint32_t>(r));
        return false;
    }
    ++creations;
    // depth is the depth texture's level 0, the surface Bind sets as depth stencil; texture is
    // what readers sample.
    texture->GetSurfaceLevel(0, &depth);
    return true;
}

bool RenderBuffer::OnLostDevice() {
    if (surface) surface->Release();
    surface = nullptr;
    // ReleaseDepth also drops a saved depth surface and clears depthBound, so an Unbind after a
    // loss restores nothing.
    ReleaseDepth();
    if (noColour) noColour->Release();
    noColour = nullptr;
    ReleaseTexture();
    return true;
}

void RenderBuffer::ReleaseDepth() {
    if (replacedDepth) replacedDepth->Release();
    if (depth) depth->Release();
    replacedDepth = depth = nullptr;
    depthBound = false;
}

void RenderBuffer::CopyFrom(RenderBuffer* source, const platform::gfx::Rect* rectangle) {
    platform::gfx::Device* device = CurrentDevice();
    if (!device || !texture || !source || !source->texture) return;
    platform::gfx::Surface* from = nullptr;
    platform::gfx::Surface* to = nullptr;
    source->texture->GetSurfaceLevel(0, &from);
    texture->GetSurfaceLevel(0, &to);
    device->StretchRect(from, to, rectangle);
    from->Release();
    to->Release();
}

void RenderBuffer::Bind() {
    platform::gfx::Device* device = CurrentDevice();
    if (!device || !texture) return;
    // Level 0 is fetched once and kept until Unbind. A depth buffer binds its colourless target
    // instead. A multisampled buffer binds only a surface it already holds.
    if (!multisampled && !surface) (noColour ? noColour : texture)->GetSurfaceLevel(0, &surface);
    if (surface) device->SetRenderTarget(0, surface);
    // depthBound keeps a second Bind from overwriting the saved surface with this buffer's own
    // depth.
    if (depth && !depthBound) {
        device->GetDepthStencilSurface(&replacedDepth);  // none bound leaves it null
        device->SetDepthStencilSurface(depth);
        depthBound = true;
    }
}

void RenderBuffer::Unbind() {
    if (depthBound) {
        // Restores the saved surface, which may be null, then drops the reference
        // GetDepthStencilSurface took.
        if (platform::gfx::Device* device = CurrentDevice()) device->SetDepthStencilSurface(replacedDepth);
        if (replacedDepth) replacedDepth->Release();
        replacedDepth = nullptr;
        depthBound = false;
    }
    // The surface is dropped so that the next Bind fetches level 0 again.
    if (multisampled || !surface) return;
    surface->Release();
    surface = nullptr;
}

bool RenderBuffer::BindOutput(uint32_t index) {
    platform::gfx::Device* device = CurrentDevice();
    // Index 0 is refused because target 0 belongs to Bind.
    if (!device || !texture || multisampled || index == 0) return false;
    // Shares the lazily fetched surface with Bind, so either Unbind or UnbindOutput releases it.
    if (!surface) texture->GetSurfaceLevel(0, &surface);
    return surface && !platform::gfx::Failed(device->SetRenderTarget(index, surface));
}

void RenderBuffer::UnbindOutput(uint32_t index) {
    // The slot is cleared whenever a device exists, even if BindOutput failed.
    if (platform::gfx::Device* device = CurrentDevice()) device->SetRenderTarget(index, nullptr);
    if (multisampled || !surface) return;
    surface->Release();
    surface = nullptr;
}

}  // namespace Resource
}  // namespace Aperture
