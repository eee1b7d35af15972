/*
 * Records every device call as a Command in the current frame's list, and Present swaps that list
 * into last_ and starts a new one. Setters keep their state in slots filled through Bind, which
 * moves the device's hold from the old object to the new one. Clear, StretchRect and draws go to
 * the installed Executor when there is one. Without one, Clear and StretchRect work on the
 * surfaces' own pixels, and nothing runs while the device is lost. A minimised window loses the
 * device. TestCooperativeLevel then reports it, and Reset, which is refused while default-pool
 * objects are still held, restores it.
 */
#include "platform/gfx/Device.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/gfx/EffectFile.h"
#include "platform/gfx/Executor.h"
#include "platform/gfx/Half.h"
#include "platform/window/Window.h"

namespace platform::gfx {
namespace {

// The 8-bit colour formats: what a back buffer and a volume texture hold.
bool ByteColour(uint32_t format) { return format == kFormatA8R8G8B8 || format == kFormatX8R8G8B8; }

// What a depth surface may be: one of its own, or the level of a depth texture.
bool DepthSurface(const Surface& surface) {
    // A surface with a container is a level of a depth texture and must be D32F; a surface of its
    // own must be D24S8, so the same format check gives opposite answers for the two.
    return surface.GetFormat() == (surface.Container() ? kFormatD32F : kFormatD24S8);
}

// Colour that a copy can read and write.
bool CopiedColour(uint32_t format) {
    // A BytesPerPixel of 0 marks a format with no readable pixels; the two depth formats are sized
    // but are still refused.
    return BytesPerPixel(format) != 0 && format != kFormatD24S8 && format != kFormatD32F;
}

// Auto depth is allowed only as D24S8, the one format a depth surface of its own may have (see
// DepthSurface).
bool ValidParameters(const PresentParameters& p) {
    return p.deviceWindow && p.backBufferWidth > 0 && p.backBufferHeight > 0 && ByteColour(p.backBufferFormat) &&
           (!p.enableAutoDepthStencil || p.autoDepthStencilFormat == kFormatD24S8);
}

}  // namespace

// On failure `out` is left as it was.
Result Driver::CreateDevice(const PresentParameters& params, std::unique_ptr<Device>& out) {
    if (!ValidParameters(params)) return kInvalidCall;
    out = std::make_unique<Device>(params);
    return kOk;
}

// The swap chain is created first, ResetState then clears every slot, and only then are the back
// buffer and auto depth bound. The viewport is taken from target 0, so it must follow that Bind.
// Without auto depth, depth_ stays null.
Device::Device(const PresentParameters& params) : params_(params) {
    CreateSwapChain();
    ResetState();
    Bind(targets_[0], backBuffer_);
    Bind(depth_, swapDepth_);
    ViewWholeTarget();
}

// ResetState drops the device's holds before ReleaseSwapChain releases its own references to the
// swap chain, so those surfaces are no longer bound when they are released.
Device::~Device() {
    ResetState();
    ReleaseSwapChain();
    // Objects the caller never released outlive the device without it.
    for (DeviceObject* object : objects_) object->device_ = nullptr;
}

void Device::CreateSwapChain() {
    backBuffer_ =
        new Surface(this, Pool::kDefault, params_.backBufferWidth, params_.backBufferHeight, params_.backBufferFormat);
    if (params_.enableAutoDepthStencil)
        swapDepth_ = new Surface(this, Pool::kDefault, params_.backBufferWidth, params_.backBufferHeight,
                                 params_.autoDepthStencilFormat);
}

// The pointers are cleared so that a second call, or HeldDefaultPoolObjects, never sees a released
// surface.
void Device::ReleaseSwapChain() {
    if (backBuffer_) backBuffer_->Release();
    if (swapDepth_) swapDepth_->Release();
    backBuffer_ = swapDepth_ = nullptr;
}

template <class T>
void Device::Bind(T*& slot, T* object) {
    // Holding the new object before dropping the old keeps an object rebound to its own slot from
    // losing its last hold in between.
    if (object) object->HoldByDevice();
    T* old = slot;
    slot = object;
    if (old) old->DropByDevice();
}

// Every slot is emptied through Bind, so each hold is dropped. Render states go to 0 except the
// defaults below, stream frequencies go to 1, and the device leaves any scene.
void Device::ResetState() {
    for (auto& t : textures_) Bind(t, static_cast<BaseTexture*>(nullptr));
    for (auto& s : streams_) {
        Bind(s.buffer, static_cast<VertexBuffer*>(nullptr));
        s = Stream{};
    }
    frequencies_.fill(1);
    Bind(indices_, static_cast<IndexBuffer*>(nullptr));
    Bind(declaration_, static_cast<VertexDeclaration*>(nullptr));
    for (auto& t : targets_) Bind(t, static_cast<Surface*>(nullptr));
    Bind(depth_, static_cast<Surface*>(nullptr));
    viewport_ = Viewport{};
    renderStates_.fill(0);
    otherRenderStates_.clear();
    const std::pair<uint32_t, uint32_t> defaults[] = {
        {kRsZEnable, 1},           {kRsZWriteEnable, 1},     {kRsZFunc, kCmpLessEqual},
        {kRsAlphaBlendEnable, 0},  {kRsSrcBlend, kBlendOne}, {kRsDestBlend, kBlendZero},
        {kRsBlendOp, kBlendOpAdd}, {kRsCullMode, kCullCcw},  {kRsColorWriteEnable, 15},
    };
    for (const auto& [state, value] : defaults) renderStates_[state] = value;
    clipPlanes_ = {};
    inScene_ = false;
}

// Counts default-pool objects with device memory that someone still references. The back buffer
// and auto depth may keep one reference, the device's own. Example: after GetRenderTarget(0)
// without a Release, the back buffer has 2 references and counts as 1 held.
size_t Device::HeldDefaultPoolObjects() const {
    size_t held = 0;
    for (const DeviceObject* object : objects_) {
        if (object->GetPool() != Pool::kDefault || !object->HoldsDeviceMemory()) continue;
        const bool own = object == backBuffer_ || object == swapDepth_;
        if (object->refs_ > (own ? 1u : 0u)) ++held;
    }
    return held;
}

// Only marks the device lost; restoring the window does not clear lost_, which only Reset does.
bool Device::LoseIfMinimised() {
    if (!params_.deviceWindow->Minimised()) return false;
    lost_ = true;
    return true;
}

// A minimised window reports lost first. Once the window is back, each call while lostChecks_ is
// above zero still reports kDeviceLost and counts it down. After that the call gives
// kDeviceNotReset, telling the caller to Reset. Example: lostChecks_ 2 gives lost, lost, then not
// reset.
Result Device::TestCooperativeLevel() {
    if (LoseIfMinimised()) return kDeviceLost;
    if (!lost_) return kOk;
    if (lostChecks_ > 0) {
        --lostChecks_;
        return kDeviceLost;
    }
    return kDeviceNotReset;
}

Result Device::Reset(const PresentParameters& params) {
    // Both refusals leave the device, its parameters and its lost state unchanged.
    if (!ValidParameters(params) || HeldDefaultPoolObjects() > 0) return kInvalidCall;
    ResetState();
    ReleaseSwapChain();
    params_ = params;
    CreateSwapChain();
    Bind(targets_[0], backBuffer_);
    Bind(depth_, swapDepth_);
    ViewWholeTarget();
    lost_ = false;
    lostChecks_ = 0;
    // Commands recorded while lost are dropped; last_ keeps the last presented frame.
    current_.clear();
    drawCalls_ = 0;
    ++resets_;
    // The executor is told only after the new swap chain is bound.
    if (Executor* executor = InstalledExecutor()) executor->Reset(*this);
    return kOk;
}

void Device::Recorded() {
    // Runs after every push, so drawCalls_ counts the draws in current_ only.
    if (current_.back().IsDraw()) ++drawCalls_;
}

// Callers fill the returned command's fields at once, before anything else is recorded.
Command& Device::Append(Op op) {
    // Copied from a blank command: value-initialising one in place clears it with a string
    // instruction whose start-up costs more than the copy.
    static const Command blank{};
    current_.push_back(blank);
    Command& c = current_.back();
    c.op = op;
    Recorded();
    return c;
}

void Device::Describe(Command& c, size_t at, const BaseTexture* texture) {
    // A null texture leaves the three words at the blank command's values.
    if (!texture) return;
    c.a[at] = texture->Width();
    c.a[at + 1] = texture->Height();
    c.a[at + 2] = texture->GetFormat();
}

void Device::Record(const Command& command) {
    current_.push_back(command);
    Recorded();
}

void Device::Record(Command&& command) {
    current_.push_back(std::move(command));
    Recorded();
}

// Each creation that calls this fails with kOutOfMemory while the counter lasts. It is checked
// before the arguments, so an invalid call also uses one up. Vertex declarations never consume it.
bool Device::FailThisCreation() {
    if (failCreations_ == 0) return false;
    --failCreations_;
    return true;
}

Result Device::BeginScene() {
    // Scenes do not nest: a second BeginScene without EndScene is refused.
    if (inScene_) return kInvalidCall;
    inScene_ = true;
    Append(Op::kBeginScene);
    return kOk;
}

Result Device::EndScene() {
    if (!inScene_) return kInvalidCall;
    inScene_ = false;
    Append(Op::kEndScene);
    return kOk;
}

Result Device::Present() {
    if (inScene_) return kInvalidCall;
    // A lost Present records nothing and keeps current_, so the frame goes on collecting commands
    // until Reset clears it.
    if (LoseIfMinimised() || lost_) return kDeviceLost;
    Append(Op::kPresent);
    // lastDrawCalls_ holds the draws of the frame just presented.
    lastDrawCalls_ = drawCalls_;
    drawCalls_ = 0;
    // Swapping keeps both lists' storage, so a steady frame allocates no new list.
    std::swap(last_, current_);
    current_.clear();
    ++presented_;
    if (Executor* executor = InstalledExecutor()) executor->Present(*this);
    return kOk;
}

Result Device::Clear(uint32_t flags, uint32_t argb, float z, uint32_t stencil, const Rect* area) {
    // Clearing depth or stencil needs a bound depth surface, even when a colour target exists.
    if ((flags & (kClearZBuffer | kClearStencil)) && !depth_) return kInvalidCall;
    Rect within;
    if (area) {
        const Surface* target = targets_[0] ? targets_[0] : depth_;
        if (!target) return kInvalidCall;
        // The area is clipped to target 0, or to the depth surface when no target is bound.
        // Example: {-5,-5,10,10} on a 640x480 target becomes {0,0,10,10}. An area wholly outside
        // succeeds and records nothing.
        within = {std::max(area->left, 0), std::max(area->top, 0),
                  std::min(area->right, static_cast<int32_t>(target->Width())),
                  std::min(area->bottom, static_cast<int32_t>(target->Height()))};
        if (within.left >= within.right || within.top >= within.bottom) return kOk;
    }
    const Rect* part = area ? &within : nullptr;
    Command& c = Append(Op::kClear);
    c.a[0] = flags;
    c.a[1] = argb;
    c.a[2] = stencil;
    c.v[0] = z;
    if (part) {
        // a[3] set to 1 marks a partial clear whose rectangle is v[1] to v[4]; a whole clear
        // leaves them at the blank's values.
        c.a[3] = 1;
        c.v[1] = static_cast<float>(within.left), c.v[2] = static_cast<float>(within.top);
        c.v[3] = static_cast<float>(within.right), c.v[4] = static_cast<float>(within.bottom);
    }
    // The clear is recorded even while lost, but neither the executor nor the pixels see it.
    if (lost_) return kOk;
    if (Executor* executor = InstalledExecutor()) {
        executor->Clear(*this, flags, argb, z, stencil, part);
        return kOk;
    }
    if ((flags & kClearTarget) && targets_[0]) targets_[0]->Fill(argb, part);
    // FillDepth also gets the stencil value, but it runs only when kClearZBuffer is set.
    if ((flags & kClearZBuffer) && depth_) depth_->FillDepth(z, stencil, part);
    return kOk;
}

Result Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
                             Pool pool, Texture** out) {
    // The failure counter is taken before any argument is checked.
    if (FailThisCreation()) return kOutOfMemory;
    if (!out || width == 0 || height == 0 || format == kFormatD24S8) return kInvalidCall;
    // A depth texture holds float depth and only it; a target without colour holds nothing else.
    const bool depth = usage & kUsageDepthStencil, noColour = format == kFormatNoColour;
    // Depth usage goes with D32F both ways: a D32F texture without it, or with render-target usage
    // too, is refused.
    if (depth != (format == kFormatD32F) || (depth && (usage & kUsageRenderTarget))) return kInvalidCall;
    // The no-colour format is allowed only with render-target usage alone; any other format must
    // have a pixel size.
    if (noColour ? usage != kUsageRenderTarget : BytesPerPixel(format) == 0) return kInvalidCall;
    if ((depth || noColour) && levels != 1) return kInvalidCall;
    // Render targets and depth textures live with the device and must be in the default pool.
    if ((usage & (kUsageRenderTarget | kUsageDepthStencil)) && pool != Pool::kDefault) return kInvalidCall;
    if (levels == 0 || (usage & kUsageAutoGenMipmap)) {
        uint32_t all = 1;
        for (uint32_t w = width, h = height; w > 1 || h > 1; w /= 2, h /= 2) ++all;
        levels = (usage & kUsageAutoGenMipmap) ? 1 : all;
    }
    *out = new Texture(this, pool, width, height, levels, usage, format);
    return kOk;
}

Result Device::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t format, Pool pool,
                                   VolumeTexture** out) {
    if (FailThisCreation()) return kOutOfMemory;
    // Volume textures hold 8-bit colour only.
    if (!out || width == 0 || height == 0 || depth == 0 || !ByteColour(format)) return kInvalidCall;
    *out = new VolumeTexture(this, pool, width, height, depth, format);
    return kOk;
}

Result Device::CreateVertexBuffer(uint32_t length, Pool pool, VertexBuffer** out) {
    if (FailThisCreation()) return kOutOfMemory;
    if (!out || length == 0) return kInvalidCall;
    *out = new VertexBuffer(this, pool, length);
    return kOk;
}

Result Device::CreateIndexBuffer(uint32_t length, uint32_t format, Pool pool, IndexBuffer** out) {
    if (FailThisCreation()) return kOutOfMemory;
    if (!out || length == 0 || (format != kFormatIndex16 && format != kFormatIndex32)) return kInvalidCall;
    *out = new IndexBuffer(this, pool, length, format);
    return kOk;
}

Result Device::CreateVertexDeclaration(const std::vector<VertexElement>& elements, VertexDeclaration** out) {
    // Needs no failure counter; each element's stream must be one the device has.
    if (!out || elements.empty()) return kInvalidCall;
    for (const VertexElement& e : elements)
        if (e.stream >= kMaxStreams) return kInvalidCall;
    *out = new VertexDeclaration(this, elements);
    return kOk;
}

Result Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, uint32_t format, Surface** out) {
    if (FailThisCreation()) return kOutOfMemory;
    // Depth surfaces of their own are D24S8 and always live in the default pool.
    if (!out || width == 0 || height == 0 || format != kFormatD24S8) return kInvalidCall;
    *out = new Surface(this, Pool::kDefault, width, height, format);
    return kOk;
}

uint32_t& Device::RenderStateSlot(uint32_t state) {
    // States below kTableRenderStates live in the fixed table. Others live in the map, where
    // writing through this slot creates an entry of 0 for a state not yet set.
    return state < kTableRenderStates ? renderStates_[state] : otherRenderStates_[state];
}

Result Device::SetRenderState(uint32_t state, uint32_t value) {
    RenderStateSlot(state) = value;
    Command& c = Append(Op::kSetRenderState);
    c.a[0] = state;
    c.a[1] = value;
    return kOk;
}

void Device::BeginEffectPass(const ActivePass& pass, const std::vector<PassState>& states) {
    // Pass states change the kept values without recording commands.
    for (const PassState& s : states) RenderStateSlot(s.state) = s.value;
    activePass_ = pass;
}

void Device::EndEffectPass(const Effect* effect) {
    // Ends the pass only when it belongs to the given effect, so ending another effect's pass
    // keeps the active one.
    if (activePass_.effect == effect) activePass_ = ActivePass{};
}

uint32_t Device::GetRenderState(uint32_t state) const {
    // Reading never adds a map entry; a state never set reads as 0.
    if (state < kTableRenderStates) return renderStates_[state];
    auto it = otherRenderStates_.find(state);
    return it == otherRenderStates_.end() ? 0 : it->second;
}

Result Device::SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) {
    // Sampler states are recorded but not kept by the device.
    if (sampler >= kMaxTextureStages) return kInvalidCall;
    Command& c = Append(Op::kSetSamplerState);
    c.a[0] = sampler;
    c.a[1] = type;
    c.a[2] = value;
    return kOk;
}

Result Device::SetTexture(uint32_t stage, BaseTexture* texture) {
    // No-colour textures can only be render targets, never sampled.
    if (stage >= kMaxTextureStages || (texture && texture->GetFormat() == kFormatNoColour)) return kInvalidCall;
    Bind(textures_[stage], texture);
    Command& c = Append(Op::kSetTexture);
    c.a[0] = stage;
    Describe(c, 1, texture);
    return kOk;
}

Result Device::SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride) {
    // An offset equal to the buffer's length is accepted; the stride is not checked.
    if (stream >= kMaxStreams || (buffer && offset > buffer->Length())) return kInvalidCall;
    Bind(streams_[stream].buffer, buffer);
    streams_[stream].offset = offset;
    streams_[stream].stride = stride;
    Command& c = Append(Op::kSetStreamSource);
    c.a[0] = stream;
    c.a[1] = buffer ? buffer->Length() : 0;
    c.a[2] = offset;
    c.a[3] = stride;
    return kOk;
}

Result Device::SetStreamSourceFreq(uint32_t stream, uint32_t setting) {
    if (stream >= kMaxStreams) return kInvalidCall;
    frequencies_[stream] = setting;
    Command& c = Append(Op::kSetStreamSourceFreq);
    c.a[0] = stream;
    c.a[1] = setting;
    return kOk;
}

Result Device::SetIndices(IndexBuffer* buffer) {
    Bind(indices_, buffer);
    Command& c = Append(Op::kSetIndices);
    c.a[0] = buffer ? buffer->Length() : 0;
    c.a[1] = buffer ? buffer->GetFormat() : 0;
    return kOk;
}

Result Device::SetVertexDeclaration(VertexDeclaration* declaration) {
    Bind(declaration_, declaration);
    Command& c = Append(Op::kSetVertexDeclaration);
    c.a[0] = declaration ? static_cast<uint32_t>(declaration->Elements().size()) : 0;
    return kOk;
}

Result Device::SetRenderTarget(uint32_t index, Surface* surface) {
    // Target 0 can never be unbound. Any surface but the back buffer must be a level of a texture
    // made with render-target usage.
    if (index >= kMaxRenderTargets || (index == 0 && !surface)) return kInvalidCall;
    if (surface && surface != backBuffer_) {
        const Texture* owner = static_cast<const Texture*>(surface->container_);
        if (!owner || !(owner->Usage() & kUsageRenderTarget)) return kInvalidCall;
    }
    Bind(targets_[index], surface);
    Command& c = Append(Op::kSetRenderTarget);
    c.a[0] = index;
    if (surface) {
        c.a[1] = surface->Width();
        c.a[2] = surface->Height();
        c.a[3] = surface->GetFormat();
    }
    // Changing target 0 resets the viewport to the whole new target.
    if (index == 0) ViewWholeTarget();
    return kOk;
}

void Device::ViewWholeTarget() {
    viewport_ = targets_[0] ? Viewport{0, 0, targets_[0]->Width(), targets_[0]->Height()} : Viewport{};
}

Result Device::SetViewport(const Viewport& v) {
    const Surface* target = targets_[0];
    // Checking v.x first lets the subtractions run without wrapping. Example: width 640, x 600,
    // width 50 is refused since 50 > 40.
    if (!target || v.width == 0 || v.height == 0 || v.x >= target->Width() || v.y >= target->Height() ||
        v.width > target->Width() - v.x || v.height > target->Height() - v.y)
        return kInvalidCall;
    viewport_ = v;
    Command& c = Append(Op::kSetViewport);
    c.a[0] = v.x;
    c.a[1] = v.y;
    c.a[2] = v.width;
    c.a[3] = v.height;
    return kOk;
}

Result Device::SetDepthStencilSurface(Surface* surface) {
    if (surface && !DepthSurface(*surface)) return kInvalidCall;
    Bind(depth_, surface);
    Command& c = Append(Op::kSetDepthStencilSurface);
    if (surface) {
        c.a[0] = surface->Width();
        c.a[1] = surface->Height();
        c.a[2] = surface->GetFormat();
    }
    return kOk;
}

Result Device::GetDepthStencilSurface(Surface** out) {
    if (!out || !depth_) return kNotFound;
    // The caller gets a reference of its own and must release it, or Reset is refused while it is
    // held.
    depth_->AddRef();
    *out = depth_;
    return kOk;
}

Result Device::GetRenderTarget(uint32_t index, Surface** out) {
    if (!out || index >= kMaxRenderTargets || !targets_[index]) return kNotFound;
    targets_[index]->AddRef();
    *out = targets_[index];
    return kOk;
}

Result Device::SetClipPlane(uint32_t index, const float plane[4]) {
    if (index >= kMaxClipPlanes || !plane) return kInvalidCall;
    std::copy(plane, plane + 4, clipPlanes_[index].begin());
    Command& c = Append(Op::kSetClipPlane);
    c.a[0] = index;
    std::copy(plane, plane + 4, c.v);
    return kOk;
}

Result Device::StretchRect(Surface* source, Surface* destination, const Rect* rect) {
    // `rect` places the copy in the destination and defaults to all of it; the whole source is
    // always scaled into it.
    if (!source || !destination || source == destination || !CopiedColour(source->GetFormat()) ||
        !CopiedColour(destination->GetFormat()))
        return kInvalidCall;
    Rect r = rect ? *rect
                  : Rect{0, 0, static_cast<int32_t>(destination->Width()), static_cast<int32_t>(destination->Height())};
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top ||
        static_cast<uint32_t>(r.right) > destination->Width() ||
        static_cast<uint32_t>(r.bottom) > destination->Height())
        return kInvalidCall;
    Command& c = Append(Op::kStretchRect);
    c.a[0] = source->Width();
    c.a[1] = source->Height();
    c.a[2] = static_cast<uint32_t>(r.left);
    c.a[3] = static_cast<uint32_t>(r.top);
    c.a[4] = static_cast<uint32_t>(r.right);
    c.a[5] = static_cast<uint32_t>(r.bottom);
    if (lost_) return kOk;
    if (Executor* executor = InstalledExecutor()) {
        executor->StretchRect(*this, *source, *destination, r);
        return kOk;
    }
    // Past this point the copy is done on the surfaces' pixels here.
    const uint32_t w = static_cast<uint32_t>(r.right - r.left), h = static_cast<uint32_t>(r.bottom - r.top);
    const uint32_t from = source->GetFormat(), to = destination->GetFormat();
    const uint32_t sourceBpp = BytesPerPixel(from), destinationBpp = BytesPerPixel(to);
    const bool halfToBytes = from == kFormatA16B16G16R16F && ByteColour(to);
    const auto convert = [&](const uint8_t* in, uint8_t* out) {
        if (from == to) {
            std::memcpy(out, in, sourceBpp);
        } else if (halfToBytes) {
            // Built once on first use: every 16-bit half maps to a byte, clamped to 0 to 1 and
            // rounded. Negatives and NaN give 0.
            static const std::vector<uint8_t> toByte = [] {
                std::vector<uint8_t> table(65536);
                for (uint32_t i = 0; i < table.size(); ++i) {
                    const float v = FromHalf(static_cast<uint16_t>(i));
                    table[i] = v > 0.0f ? static_cast<uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f)) : 0;
                }
                return table;
            }();
            uint16_t half[4];
            std::memcpy(half, in, sizeof half);
            // The first three halves go to bits 16, 8 and 0, and the fourth to bits 24.
            const uint32_t word = uint32_t{toByte[half[3]]} << 24 | uint32_t{toByte[half[0]]} << 16 |
                                  uint32_t{toByte[half[1]]} << 8 | toByte[half[2]];
            std::memcpy(out, &word, 4);
        } else {
            destination->EncodeColor(source->DecodePixel(in), out);
        }
    };
    const bool whole = w == destination->Width() && h == destination->Height();
    // A source of one colour is converted once. The whole destination takes it as its pending
    // colour without touching any pixels. A partial copy tries to add an area, and when that is
    // refused it falls through to the pixel copy.
    if (const uint8_t* uniform = source->PendingPixel()) {
        // A source of one colour copied leaves its rectangle one colour: the whole destination
        // then waits as a fill of it, part of one waiting as an area over its fill.
        uint8_t pixel[8] = {};
        convert(uniform, pixel);
        if (whole) {
            destination->SetPendingPixel(pixel);
            return kOk;
        }
        if (destination->AddPendingArea(r, pixel)) return kOk;
    }
    // The source's pending fill must be in its pixels before they are read.
    source->WritePendingFill();
    // A copy over the whole destination replaces its pending fill; a partial one keeps the rest.
    if (whole)
        destination->DropPendingFill();
    else
        destination->WritePendingFill();
    // Source columns in 16.16 fixed point: exact when the sizes match.
    const uint64_t step = (uint64_t{source->Width()} << 16) / w;
    for (uint32_t y = 0; y < h; ++y) {
        // Rows scale the same way in whole numbers: y 3 of 240 rows from a 480-row source reads
        // row 6.
        const uint32_t sy = static_cast<uint32_t>(uint64_t{y} * source->Height() / h);
        const uint8_t* sourceRow = source->bits_.Data() + static_cast<size_t>(sy) * source->Pitch();
        uint8_t* destinationRow = destination->bits_.Data() +
                                  static_cast<size_t>(r.top + static_cast<int32_t>(y)) * destination->Pitch() +
                                  static_cast<size_t>(r.left) * destinationBpp;
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t sx = static_cast<uint32_t>((x * step) >> 16);
            convert(sourceRow + static_cast<size_t>(sx) * sourceBpp,
                    destinationRow + static_cast<size_t>(x) * destinationBpp);
        }
    }
    destination->Touch();
    return kOk;
}

void Device::Execute(const Command& draw) const {
    // Draws reach the executor only while the device is not lost.
    if (lost_) return;
    if (Executor* executor = InstalledExecutor()) executor->Draw(*this, draw);
}

Result Device::CheckDraw() const {
    if (!inScene_ || !declaration_) return kInvalidCall;
    // Every stream that the declaration reads must have a buffer bound.
    for (const VertexElement& e : declaration_->Elements())
        if (!streams_[e.stream].buffer) return kInvalidCall;
    return kOk;
}

Result Device::DrawPrimitive(uint32_t type, uint32_t startVertex, uint32_t primitiveCount) {
    if (Result r = CheckDraw(); Failed(r)) return r;
    Command c;
    c.op = Op::kDrawPrimitive;
    c.a[0] = type;
    c.a[1] = startVertex;
    c.a[2] = primitiveCount;
    Execute(c);
    Record(std::move(c));
    return kOk;
}

Result Device::DrawIndexedPrimitive(uint32_t type, int32_t baseVertex, uint32_t minIndex, uint32_t vertexCount,
                                    uint32_t startIndex, uint32_t primitiveCount) {
    if (Result r = CheckDraw(); Failed(r)) return r;
    if (!indices_) return kInvalidCall;
    const uint32_t indexSize = indices_->GetFormat() == kFormatIndex16 ? 2 : 4;
    const uint32_t perPrimitive = type == kTriangleList ? 3 : (type == kLineList ? 2 : 1);
    // A strip needs two indices more than its primitives; any type other than the two lists counts
    // one index per primitive.
    const uint64_t indexCount =
        type == kTriangleStrip ? primitiveCount + 2ull : uint64_t{primitiveCount} * perPrimitive;
    // Example: a 10-triangle list from index 6 in a 16-bit buffer needs (6 + 30) × 2 = 72 bytes.
    // The sum is taken in 64 bits, so it cannot wrap.
    if ((startIndex + indexCount) * indexSize > indices_->Length()) return kInvalidCall;
    Command c;
    c.op = Op::kDrawIndexedPrimitive;
    c.a[0] = type;
    // A negative base vertex is kept as its bit pattern.
    c.a[1] = static_cast<uint32_t>(baseVertex);
    c.a[2] = minIndex;
    c.a[3] = vertexCount;
    c.a[4] = startIndex;
    c.a[5] = primitiveCount;
    Execute(c);
    Record(std::move(c));
    return kOk;
}

bool Command::operator==(const Command& o) const {
    // Compares all six integer words and all sixteen floats, used or not, so the blank's zeros in
    // unused fields take part.
    return op == o.op && name == o.name && std::equal(a, a + 6, o.a) && std::equal(v, v + 16, o.v);
}

const char* OpName(Op op) {
    static const char* const names[] = {
        "BeginScene",
        "EndScene",
        "Present",
        "Clear",
        "SetRenderState",
        "SetSamplerState",
        "SetTexture",
        "SetStreamSource",
        "SetIndices",
        "SetVertexDeclaration",
        "SetRenderTarget",
        "SetClipPlane",
        "DrawPrimitive",
        "DrawIndexedPrimitive",
        "StretchRect",
        "SetTechnique",
        "BeginEffect",
        "BeginPass",
        "EndPass",
        "EndEffect",
        "SetParameter",
        "DrawText",
        "SetStreamSourceFreq",
        "SetViewport",
        "SetDepthStencilSurface",
    };
    // Indexed by Op's value, so this list must follow the order of Op's enumerators.
    return names[static_cast<size_t>(op)];
}

}  // namespace platform::gfx
