#pragma once
// Where the game's picture lies in a frame read back from the window: the render area,
// letterboxed to its aspect inside the back buffer, and the back buffer stretched over the
// window (they differ once the window has been resized; the device keeps its buffers); and where
// a point of the world falls in it.
#include <cmath>

#include "display/FrameMeasures.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"
#include "tests/app/Newcomer.h"

namespace displaytest {

inline qvdisplay::Box RenderArea(const qvdisplay::Frame& frame) {
    const Aperture::DX9Abstract& layer = Aperture::Graphics_::GetInstance()->GetDeviceLayer();
    const double bw = layer.GetBackBufferWidth(), bh = layer.GetBackBufferHeight();
    const double rw = layer.GetRenderWidth(), rh = layer.GetRenderHeight();
    const double sx = frame.width / bw, sy = frame.height / bh;
    const double left = (bw - rw) / 2, top = (bh - rh) / 2;
    return {int(std::lround(left * sx)), int(std::lround(top * sy)), int(std::lround((left + rw) * sx)),
            int(std::lround((top + rh) * sy))};
}

// The pixel of the render area a point of the world falls on, as the camera sees it; false when
// it is off the picture or behind the eye.
inline bool PixelOf(const Aperture::Camera& camera, const SD::Vec3& p, const qvdisplay::Box& area, int* x, int* y) {
    const qvtest::OnScreen at = qvtest::ProjectOnScreen(camera, p);
    if (!at.Shown()) return false;
    *x = area.left + int((at.x + 1.0f) / 2.0f * area.Width());
    *y = area.top + int((1.0f - at.y) / 2.0f * area.Height());
    return true;
}

}  // namespace displaytest
