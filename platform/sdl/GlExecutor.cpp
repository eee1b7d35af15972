/*
 * Carries out a graphics device's commands with OpenGL on an SDL window: draws, clears, rectangle
 * copies, text and presenting. GL objects are made on first use and kept in maps keyed by the
 * engine's objects. state_ shadows fixed-function state so unchanged settings are not sent again.
 * Each frame decides once whether the back buffer is the window's own framebuffer or one of the
 * executor's own. Rows run bottom-first in the window and top-first in its own targets, so
 * viewports and copies flip between the two. ContextLost forgets names, ContextRestored remakes
 * them, and DeleteAll deletes then forgets.
 */
#include "platform/sdl/GlExecutor.h"

// Makes SDL_opengl.h declare extension entry points, such as glBlitFramebuffer, as prototypes.
#define GL_GLEXT_PROTOTYPES 1
#include <SDL_opengl.h>

#include <cstdio>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/gfx/Device.h"
#include "platform/gfx/Font.h"
#include "platform/sdl/GlMapping.h"

namespace platform::sdl {

GlExecutor::GlExecutor(SDL_Window* window, std::function<void(const gfx::Device&)> beforeSwap)
    : window_(window), beforeSwap_(std::move(beforeSwap)) {
    CreateText();
    CreateSamplers();
    // ContextRestored sets the same pack and unpack alignment again for a new context.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    int depthBits = 0;
    // True only when the window's default framebuffer has depth bits. Without them, BindTargets
    // moves a depth-tested frame off the window.
    windowDepth_ = SDL_GL_GetAttribute(SDL_GL_DEPTH_SIZE, &depthBits) == 0 && depthBits > 0;
    // Decided once, from the renderer name. A null name counts as hardware.
    rastersOnProcessor_ = IsSoftwareRenderer(reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
}

bool GlExecutor::IsSoftwareRenderer(const char* name) {
    if (!name) return false;
    // Matching ignores case, so a renderer reported as "LLVMPIPE" lowercases to "llvmpipe" and
    // matches. Any substring hit returns true.
    std::string lower(name);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const char* software : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
        if (lower.find(software) != std::string::npos) return true;
    return false;
}

GlExecutor::~GlExecutor() { DeleteAll(); }

void GlExecutor::Log(const std::string& line) {
    // Each line goes to standard error and is also kept in messages_.
    std::fprintf(stderr, "%s\n", line.c_str());
    messages_.push_back(line);
}

bool GlExecutor::BindTargets(const gfx::Device& device, bool testsDepth) {
    TargetKey key;
    // Every colour slot, including empty ones left null, goes into the key that Framebuffer looks
    // up.
    for (uint32_t i = 0; i < gfx::Device::kMaxRenderTargets; ++i) key.colours[i] = device.BoundRenderTarget(i);
    const gfx::Surface* first = key.colours[0];
    // Without a colour target in slot 0, nothing is bound and callers drop the operation.
    if (!first) return false;
    // Drawing goes to the window only for the back buffer, and only in a frame where the back
    // buffer matches the window's drawable size.
    windowTarget_ = first == device.BackBuffer() && BackBufferInWindow(device);
    // The window keeps colour alone (SdlSession): a frame that tests depth in its back buffer
    // draws it off the window from then on, as a resized window's frame is drawn.
    if (windowTarget_ && testsDepth && !windowDepth_) {
        MoveBackBufferOutOfWindow(device);
        windowTarget_ = false;
    }
    if (windowTarget_) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
    } else {
        // The bound depth surface (the swap chain's or one of its own); one smaller than the
        // target would clip the drawing to its size: left off.
        const gfx::Surface* depth = device.DepthStencil();
        if (depth && depth->Width() >= first->Width() && depth->Height() >= first->Height()) key.depth = depth;
        glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer(key));
    }
    // The executor's own targets keep the device's rows, the window has them the other way round.
    const gfx::Viewport& view = device.GetViewport();
    // A 600-row window target with viewport y 100 and height 200 gives a GL bottom of 600 - 100 -
    // 200 = 300. Own targets pass y 100 unchanged.
    const uint32_t bottom = windowTarget_ ? first->Height() - view.y - view.height : view.y;
    glViewport(static_cast<GLint>(view.x), static_cast<GLint>(bottom), static_cast<GLsizei>(view.width),
               static_cast<GLsizei>(view.height));
    return true;
}

bool GlExecutor::BackBufferInWindow(const gfx::Device& device) {
    // Decided on the first call of a frame and kept until Present, Reset or ForgetAll clears
    // frameDecided_, so every draw of a frame uses the same target.
    if (!frameDecided_) {
        const gfx::Surface* back = device.BackBuffer();
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        // A 1280x720 back buffer in a 1920x1080 drawable is drawn off the window and scaled at
        // Present.
        windowFrame_ = back && static_cast<int>(back->Width()) == width && static_cast<int>(back->Height()) == height;
        frameDecided_ = true;
    }
    return windowFrame_;
}

void GlExecutor::MoveBackBufferOutOfWindow(const gfx::Device& device) {
    // frameDecided_ stays set, so the rest of this frame keeps drawing off the window.
    windowFrame_ = false;
    const gfx::Surface* back = device.BackBuffer();
    TargetKey key;
    key.colours[0] = back;
    const GLuint texture = Framebuffer(key);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // What was already drawn to the window this frame is copied into the back buffer's own
    // framebuffer so it is kept.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, texture);
    // The window's rows come bottom first, the texture's top first.
    const auto width = static_cast<GLint>(back->Width()), height = static_cast<GLint>(back->Height());
    glBlitFramebuffer(0, 0, width, height, 0, height, width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

unsigned GlExecutor::FramebufferOf(const gfx::Device& device, const gfx::Surface& surface) {
    // 0 stands for the window's default framebuffer, and callers test for it to choose the row
    // order.
    if (&surface == device.BackBuffer() && BackBufferInWindow(device)) return 0;
    TargetKey key;
    key.colours[0] = &surface;
    return Framebuffer(key);
}

void GlExecutor::ApplyStates(const gfx::Device& device) {
    auto state = [&](uint32_t s) { return device.GetRenderState(s); };
    auto toggle = [](GLenum cap, bool on, bool& cached, bool force) {
        if (!force && cached == on) return;
        cached = on;
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    };
    // While state_.valid is false, as Reset and ForgetAll leave it, every setting is sent once
    // regardless of the cache.
    const bool force = !state_.valid;
    state_.valid = true;
    toggle(GL_DEPTH_TEST, state(gfx::kRsZEnable) != 0, state_.depthTest, force);
    const bool depthWrite = state(gfx::kRsZWriteEnable) != 0;
    // Each value is stored even when unchanged, so the cache mirrors what GL last received.
    if (force || depthWrite != state_.depthWrite) glDepthMask(depthWrite ? GL_TRUE : GL_FALSE);
    state_.depthWrite = depthWrite;
    const GLenum depthFunc = CompareOf(state(gfx::kRsZFunc));
    if (force || depthFunc != state_.depthFunc) glDepthFunc(depthFunc);
    state_.depthFunc = depthFunc;

    toggle(GL_BLEND, state(gfx::kRsAlphaBlendEnable) != 0, state_.blend, force);
    const GLenum source = BlendOf(state(gfx::kRsSrcBlend), GL_ONE),
                 destination = BlendOf(state(gfx::kRsDestBlend), GL_ZERO);
    if (force || source != state_.blendSource || destination != state_.blendDestination)
        glBlendFunc(source, destination);
    state_.blendSource = source;
    state_.blendDestination = destination;
    const GLenum equation = BlendEquationOf(state(gfx::kRsBlendOp));
    if (force || equation != state_.blendEquation) glBlendEquation(equation);
    state_.blendEquation = equation;

    // Rows are flipped on the way to the executor's own targets, which turns the engine's
    // screen winding into GL's counter-clockwise front faces; the window keeps it clockwise.
    // Culling the engine's counter-clockwise triangles culls GL's back.
    const uint32_t cull = state(gfx::kRsCullMode);
    // Only the two cull modes enable culling, and any other value disables it. For example,
    // kCullCcw on an own target enables culling with GL_CCW as front and GL_BACK culled.
    toggle(GL_CULL_FACE, cull == gfx::kCullCw || cull == gfx::kCullCcw, state_.cull, force);
    const GLenum face = cull == gfx::kCullCw ? GL_FRONT : GL_BACK;
    const GLenum front = windowTarget_ ? GL_CW : GL_CCW;
    if (force || front != state_.frontFace) glFrontFace(front);
    state_.frontFace = front;
    if (force || face != state_.cullFace) glCullFace(face);
    state_.cullFace = face;

    // Bits 1, 2, 4 and 8 enable red, green, blue and alpha, so a mask of 7 writes colour but
    // leaves alpha.
    const uint32_t mask = state(gfx::kRsColorWriteEnable) & 15;
    if (force || mask != state_.colourMask)
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    state_.colourMask = mask;

    // Six bits are kept. Plane i is toggled only where its bit differs from clipMask or when
    // forced, and the whole mask is cached afterwards.
    const uint32_t clip = state(gfx::kRsClipPlaneEnable) & 63;
    for (uint32_t i = 0; i < gfx::Device::kMaxClipPlanes; ++i) {
        const bool on = (clip >> i) & 1;
        if (force || on != (((state_.clipMask >> i) & 1) != 0)) {
            if (on)
                glEnable(GL_CLIP_DISTANCE0 + i);
            else
                glDisable(GL_CLIP_DISTANCE0 + i);
        }
    }
    state_.clipMask = clip;
}

void GlExecutor::Draw(const gfx::Device& device, const gfx::Command& draw) {
    const gfx::ActivePass& active = device.ActiveEffectPass();
    if (!active.effect) {
        // Logged once per executor through warnedNoPass_; later draws without a pass are skipped
        // silently.
        if (!warnedNoPass_) Log("A draw without an effect pass is skipped on OpenGL");
        warnedNoPass_ = true;
        return;
    }
    auto found = programs_.find(active.effect);
    // An effect made before this executor was installed is compiled when first drawn with.
    if (found == programs_.end()) {
        CompileEffect(*active.effect, true);
        found = programs_.find(active.effect);
    }
    // A technique or pass index beyond what was compiled skips the draw, and so does a program
    // name of 0.
    if (found == programs_.end() || active.technique >= found->second.size() ||
        active.pass >= found->second[active.technique].size())
        return;
    const Program& program = found->second[active.technique][active.pass];
    if (!program.name) return;
    unsigned mode = 0;
    int count = 0;
    // PrimitiveOf gets the primitive type from a[0] and a count taken from a[5] for indexed draws
    // or a[2] otherwise. A false result skips the draw.
    if (!PrimitiveOf(draw.a[0], draw.op == gfx::Op::kDrawIndexedPrimitive ? draw.a[5] : draw.a[2], mode, count)) return;
    // Depth testing is passed on so that a window without depth bits hands the frame to the back
    // buffer's own framebuffer before drawing.
    if (!BindTargets(device, device.GetRenderState(gfx::kRsZEnable) != 0)) return;

    StreamKey key;
    std::array<uint32_t, 4> offsets{};
    key.declaration = device.GetVertexDeclaration();
    // Unbound streams keep null in the key. Offsets stay out of the key and are handed to
    // BindVertexArray separately.
    for (uint32_t s = 0; s < gfx::Device::kMaxStreams; ++s) {
        key.buffers[s] = device.StreamBuffer(s);
        if (!key.buffers[s]) continue;
        offsets[s] = device.StreamOffset(s);
        key.strides[s] = device.StreamStride(s);
        // For example, stream 1 flagged with instance data sets instanced to 0b10.
        if (device.GetStreamSourceFreq(s) & gfx::kStreamInstanceData) key.instanced |= static_cast<uint8_t>(1u << s);
    }
    const bool indexed = draw.op == gfx::Op::kDrawIndexedPrimitive;
    if (indexed) key.indices = device.Indices();
    const uint32_t frequency = device.GetStreamSourceFreq(0);
    // When stream 0 carries kStreamIndexedData, its remaining bits hold the instance count:
    // kStreamIndexedData | 50 draws 50 instances. Otherwise one instance is drawn.
    const GLsizei instances =
        (frequency & gfx::kStreamIndexedData)
            ? static_cast<GLsizei>(frequency & ~(gfx::kStreamIndexedData | gfx::kStreamInstanceData))
            : 1;

    // States are applied first, then the program is made current before SetUniforms runs, and the
    // vertex array is bound last.
    ApplyStates(device);
    glUseProgram(program.name);
    SetUniforms(device, program);
    BindVertexArray(key, offsets);
    if (indexed) {
        const bool wide = key.indices->GetFormat() == gfx::kFormatIndex32;
        // The start index a[4] becomes a byte offset into the bound index buffer: index 30 starts
        // at byte 60 with 16-bit indices and at byte 120 with 32-bit ones. a[1] is added to every
        // index as the base vertex.
        const uintptr_t offset = uintptr_t{draw.a[4]} * (wide ? 4 : 2);
        const GLint baseVertex = static_cast<GLint>(draw.a[1]);
        glDrawElementsInstancedBaseVertex(mode, count, wide ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                          reinterpret_cast<const void*>(offset), instances, baseVertex);
    } else {
        // For an unindexed draw, a[1] is the first vertex.
        glDrawArraysInstanced(mode, static_cast<GLint>(draw.a[1]), count, instances);
    }
    // The array stays bound: draws of one batch bind the same one again, which the driver then
    // skips, where unbinding in between made it set up the vertex fetch anew for every draw.
    // Nothing here changes a bound array's state but BindVertexArray.
}

void GlExecutor::Clear(const gfx::Device& device, uint32_t flags, uint32_t argb, float z, uint32_t stencil,
                       const gfx::Rect* area) {
    // Clearing depth or stencil counts as using depth, so a window without depth bits moves the
    // frame off itself first.
    if (!BindTargets(device, (flags & (gfx::kClearZBuffer | gfx::kClearStencil)) != 0)) return;
    GLbitfield mask = 0;
    if (flags & gfx::kClearTarget) {
        mask |= GL_COLOR_BUFFER_BIT;
        // glClear honours the write masks, so colour writes are opened fully and the cache is
        // updated to match; the depth mask below is handled the same way.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        state_.colourMask = 15;
        // ARGB 0x80FF0000 clears to red 1, green 0, blue 0 and alpha 128/255, about 0.502.
        glClearColor(static_cast<float>((argb >> 16) & 255) / 255.0f, static_cast<float>((argb >> 8) & 255) / 255.0f,
                     static_cast<float>(argb & 255) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
    }
    if (flags & gfx::kClearZBuffer) {
        mask |= GL_DEPTH_BUFFER_BIT;
        glDepthMask(GL_TRUE);
        state_.depthWrite = true;
        glClearDepth(z);
    }
    if (flags & gfx::kClearStencil) {
        mask |= GL_STENCIL_BUFFER_BIT;
        // The stencil mask has no entry in state_, so nothing is recorded for it.
        glStencilMask(0xFF);
        glClearStencil(static_cast<GLint>(stencil & 0xFF));
    }
    if (!mask) return;
    if (!area) {
        glClear(mask);
        return;
    }
    // The scissor, otherwise off, bounds the clear. The executor's targets keep row 0 first, the
    // window last.
    const gfx::Surface* bound = device.BoundRenderTarget(0);
    const GLint height = bound ? static_cast<GLint>(bound->Height()) : 0;
    glEnable(GL_SCISSOR_TEST);
    // On a 600-row window, an area with top 100 and bottom 300 gives scissor y 600 - 300 = 300 and
    // height 200. Own targets use top 100 directly.
    glScissor(area->left, windowTarget_ ? height - area->bottom : area->top, area->right - area->left,
              area->bottom - area->top);
    glClear(mask);
    glDisable(GL_SCISSOR_TEST);
}

void GlExecutor::StretchRect(const gfx::Device& device, const gfx::Surface& source, const gfx::Surface& destination,
                             const gfx::Rect& r) {
    // Either name may be 0 for the window, which selects the flipped row order below.
    const GLuint read = FramebufferOf(device, source), drawn = FramebufferOf(device, destination);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawn);
    // The executor's targets keep row 0 first, the window last: between the two the rows flip.
    const GLint height = static_cast<GLint>(source.Height());
    const GLint top = drawn ? r.top : static_cast<GLint>(destination.Height()) - r.top;
    const GLint bottom = drawn ? r.bottom : static_cast<GLint>(destination.Height()) - r.bottom;
    // The whole source is copied into r, scaled with nearest sampling when sizes differ, and a
    // window source is read from row height down to 0. On a 600-row window destination, r.top 100
    // and r.bottom 300 land at y 500 to 300.
    glBlitFramebuffer(0, read ? 0 : height, static_cast<GLint>(source.Width()), read ? height : 0, r.left, top, r.right,
                      bottom, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Both the read and draw bindings go back to the window.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlExecutor::Text(const gfx::Device& device, const gfx::Font& font, const gfx::Command& text) {
    // Text uses no depth, so it never moves the frame off the window.
    if (!BindTargets(device, false)) return;
    const gfx::Surface* target = device.BoundRenderTarget(0);
    // The drawer puts back every state it changes, so the cached states stay true.
    text_.Draw(text, font.CellWidth(), font.LineHeight(), static_cast<int>(target->Width()),
               static_cast<int>(target->Height()), windowTarget_);
}

void GlExecutor::Present(const gfx::Device& device) {
    const gfx::Surface* frame = device.BackBuffer();
    if (!frame) return;
    // A back buffer drawn off the window is copied onto the whole drawable, scaled to the window's
    // size with nearest sampling.
    if (!BackBufferInWindow(device)) {
        TargetKey key;
        key.colours[0] = frame;
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Framebuffer(key));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        int width = 0, height = 0;
        SDL_GL_GetDrawableSize(window_, &width, &height);
        glDrawBuffer(GL_BACK);
        // Row 0 of the frame goes to the top of the window, which is GL's last row.
        glBlitFramebuffer(0, 0, static_cast<GLint>(frame->Width()), static_cast<GLint>(frame->Height()), 0, height,
                          width, 0, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // The hook runs with the window bound and before the swap, so anything it draws lands in this
    // frame.
    if (beforeSwap_) beforeSwap_(device);
    SDL_GL_SwapWindow(window_);
    // The next frame decides anew, which picks up a resized window.
    frameDecided_ = false;
}

void GlExecutor::Reset(const gfx::Device&) {
    // Makes the next ApplyStates send every state and the next frame decide the window again.
    state_.valid = false;
    frameDecided_ = false;
}

bool GlExecutor::ReadBackBuffer(const gfx::Device& device, std::vector<uint8_t>& rgba) const {
    const gfx::Surface* frame = device.BackBuffer();
    if (!frame) return false;
    // The window is read only when this frame was already decided to be the window's. Otherwise
    // the back buffer's own framebuffer must exist, so a frame nothing has been drawn into yet
    // returns false.
    const bool window = frameDecided_ && windowFrame_;
    TargetKey key;
    key.colours[0] = frame;
    auto it = framebuffers_.find(key);
    if (!window && it == framebuffers_.end()) return false;
    // RGBA rows are tightly packed: a 640-wide frame has 2560-byte rows, a multiple of the pack
    // alignment of 4.
    const size_t row = static_cast<size_t>(frame->Width()) * 4;
    rgba.resize(row * frame->Height());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, window ? 0 : it->second);
    if (window) glReadBuffer(GL_BACK);
    glReadPixels(0, 0, static_cast<GLsizei>(frame->Width()), static_cast<GLsizei>(frame->Height()), GL_RGBA,
                 GL_UNSIGNED_BYTE, rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    // The window's rows come bottom first.
    if (window)
        for (size_t top = 0, bottom = frame->Height() - 1; top < bottom; ++top, --bottom)
            std::swap_ranges(rgba.begin() + top * row, rgba.begin() + (top + 1) * row, rgba.begin() + bottom * row);
    // An X8R8G8B8 frame's unused byte carries no meaning, so alpha is set to 255.
    if (frame->GetFormat() == gfx::kFormatX8R8G8B8)
        for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
    return true;
}

void GlExecutor::ForgetAll() {
    // Programs are emptied, but their effects stay in programs_, which ContextRestored walks to
    // recompile them. Names are dropped without glDelete calls.
    for (auto& [effect, programs] : programs_)
        for (auto& technique : programs)
            for (Program& p : technique) p = Program{};
    textures_.clear();
    surfaces_.clear();
    buffers_.clear();
    framebuffers_.clear();
    vertexArrays_.clear();
    samplers_.fill(0);
    state_.valid = false;
    frameDecided_ = false;
}

void GlExecutor::DeleteAll() {
    for (auto& [effect, programs] : programs_)
        for (auto& technique : programs)
            for (Program& p : technique)
                if (p.name) glDeleteProgram(p.name);
    // A surface is backed by either a renderbuffer or a texture, and each is deleted with the
    // matching call.
    for (auto& [object, t] : textures_) glDeleteTextures(1, &t.name);
    for (auto& [object, s] : surfaces_) {
        if (s.renderbuffer)
            glDeleteRenderbuffers(1, &s.name);
        else
            glDeleteTextures(1, &s.name);
    }
    for (auto& [object, b] : buffers_) glDeleteBuffers(1, &b.name);
    for (auto& [key, fbo] : framebuffers_) glDeleteFramebuffers(1, &fbo);
    for (auto& [key, vao] : vertexArrays_) glDeleteVertexArrays(1, &vao.name);
    glDeleteSamplers(static_cast<GLsizei>(samplers_.size()), samplers_.data());
    text_.Release();
    // Clearing the maps afterwards keeps deleted names from being used again.
    ForgetAll();
}

// The lost context's names went with it, so they are forgotten rather than deleted.
void GlExecutor::ContextLost() { ForgetAll(); }

void GlExecutor::ContextRestored() {
    // First, while no name of the new context is taken: the drawer lets go of its old names.
    CreateText();
    CreateSamplers();
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Effects are collected first because CompileEffect fills programs_, which must not change
    // while it is being walked.
    std::vector<const gfx::Effect*> effects;
    for (const auto& [effect, programs] : programs_) effects.push_back(effect);
    for (const gfx::Effect* effect : effects) CompileEffect(*effect, false);
}

}  // namespace platform::sdl
