#pragma once
// What tests read of the graphics device beyond the command lists (frames presented, resets
// made, whether a scene is open, a surface's pixels and whether its fill still waits), what
// they write into a surface, and the faults they force on the device: its loss and failed
// creations; and whether an effect still records a parameter block.
#include <cstddef>
#include <cstdint>

#include "platform/TestProbe.h"
#include "platform/gfx/Device.h"
#include "platform/gfx/Effect.h"
#include "platform/gfx/Objects.h"

template <>
struct platform::TestProbe<platform::gfx::Device> {
    using Device = platform::gfx::Device;
    static uint64_t PresentedFrames(const Device& device) { return device.presented_; }
    static uint32_t ResetCount(const Device& device) { return device.resets_; }
    static bool InScene(const Device& device) { return device.inScene_; }
    // The device is lost: TestCooperativeLevel reports kDeviceLost for the next `lostChecks`
    // calls, then kDeviceNotReset until a reset succeeds.
    static void Lose(Device& device, uint32_t lostChecks = 1) {
        device.lost_ = true;
        device.lostChecks_ = lostChecks;
    }
    // The next `count` texture and buffer creations fail with kOutOfMemory.
    static void FailCreations(Device& device, uint32_t count) { device.failCreations_ = count; }
};

template <>
struct platform::TestProbe<platform::gfx::Surface> {
    using Surface = platform::gfx::Surface;
    // Whether a fill waits to be written; ReadPixel answers from it without writing it.
    static bool HasPendingFill(const Surface& surface) { return surface.pending_.waiting; }
    // The rectangles waiting over it.
    static uint32_t PendingAreas(const Surface& surface) { return surface.pending_.areas; }
    // The pixel as red, green, blue, alpha in 0..1 (float formats as stored; a depth format's
    // depth in r); zero outside the surface.
    static Surface::Color ReadPixel(const Surface& surface, uint32_t x, uint32_t y) {
        if (x >= surface.width_ || y >= surface.height_) return {0, 0, 0, 0};
        const auto& fill = surface.pending_;
        if (fill.waiting) {
            for (uint32_t a = fill.areas; a-- > 0;)
                if (Inside(fill.area[a], x, y)) return surface.DecodePixel(fill.areaPixel[a]);
            if (fill.whole) return surface.DecodePixel(fill.pixel);
        }
        return surface.DecodePixel(surface.bits_.Data() + Offset(surface, x, y));
    }
    // Stores the colour in the surface's format (colour formats only); a pending fill is
    // written first.
    static void WritePixel(Surface& surface, uint32_t x, uint32_t y, const Surface::Color& color) {
        if (x >= surface.width_ || y >= surface.height_) return;
        surface.WritePendingFill();
        surface.Touch();
        surface.EncodeColor(color, surface.bits_.Data() + Offset(surface, x, y));
    }

private:
    static bool Inside(const platform::gfx::Rect& r, uint32_t x, uint32_t y) {
        const int64_t px = x, py = y;
        return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
    }
    static size_t Offset(const Surface& surface, uint32_t x, uint32_t y) {
        return static_cast<size_t>(y) * surface.Pitch() +
               static_cast<size_t>(x) * platform::gfx::BytesPerPixel(surface.format_);
    }
};

using SurfaceProbe = platform::TestProbe<platform::gfx::Surface>;

template <>
struct platform::TestProbe<platform::gfx::Effect> {
    // Between BeginParameterBlock and EndParameterBlock.
    static bool InParameterBlock(const platform::gfx::Effect& effect) { return effect.recording_ != nullptr; }
};
