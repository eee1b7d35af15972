#pragma once
// The window and its render area (the part of the back buffer the scene fills), and the render
// buffers the views draw into: the main view's colour, geometry and light buffers at the render
// size, and the water reflection's at a scale its quality sets.
#include <cstdint>

#include "core/Vector.h"

namespace platform {
class Window;
}  // namespace platform

namespace Aperture {

namespace Resource {
class RenderBuffer;
}  // namespace Resource

class ViewBuffers {
public:
    SD::Vec2 GetRenderSize() const { return {static_cast<float>(renderWidth), static_cast<float>(renderHeight)}; }
    uint32_t GetWindowWidth() const { return windowWidth; }
    uint32_t GetWindowHeight() const { return windowHeight; }

    // The scale of the reflection buffers for a quality: 1 for 3, 2/3 for 2, 1/3 otherwise.
    static float ReflectionScale(int quality);

protected:
    platform::Window* window = nullptr;
    uint32_t windowWidth = 0;
    uint32_t windowHeight = 0;
    uint32_t renderHeight = 0;
    uint32_t renderWidth = 0;

    Resource::RenderBuffer* mainColor = nullptr;
    Resource::RenderBuffer* geometryBuffer = nullptr;
    Resource::RenderBuffer* lightBuffer = nullptr;
    Resource::RenderBuffer* reflectionColor = nullptr;
    Resource::RenderBuffer* reflectionGeometry = nullptr;
    Resource::RenderBuffer* reflectionLight = nullptr;
};

}  // namespace Aperture
