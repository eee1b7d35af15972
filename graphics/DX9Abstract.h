#pragma once
// The device layer of the graphics system: creates the device on the window, keeps the
// presentation parameters and the letterboxed render area that holds the target aspect
// inside the window, resets the device for a new size, presentation interval or screen mode,
// notices a lost device each frame and brings it back, and owns the resource manager.
#include <cstdint>
#include <memory>

#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Texture.h"
#include "platform/TestProbe.h"
#include "platform/gfx/Device.h"

namespace platform {
class Window;
}

namespace Aperture {

class DX9Abstract {
public:
    // The live device layer, or null.
    static DX9Abstract* GetInstance();
    // The live device, or null.
    static platform::gfx::Device* GetCurrentDevice();

    DX9Abstract();
    ~DX9Abstract();
    DX9Abstract(const DX9Abstract&) = delete;
    DX9Abstract& operator=(const DX9Abstract&) = delete;

    void SetParameters(platform::Window* window, bool fullscreen, uint32_t width, uint32_t height, float targetAspect);
    // A zero width or height (a minimised window) is ignored.
    void SetBackBufferSize(uint32_t width, uint32_t height);
    // The largest area of the target aspect that fits the size, rounded up.
    void ComputeRenderArea(uint32_t width, uint32_t height);
    // False, after the error box, when no device could be created.
    bool Create(bool waitForVsync);
    // True when the device was reset.
    bool Reset();
    void ReleaseForReset();
    void RestoreAfterReset();
    // Each frame before drawing: true when the frame must not be drawn (the device is lost,
    // was reset in this call, or reported something else).
    bool CheckDevice();
    void SetVsync(bool waitForVsync);
    void SetFullscreen(bool fullscreen);
    void Resize(uint32_t width, uint32_t height);

    // Creates the manager when there is none and returns it; null when one existed.
    Resource::ResourceManager* CreateResourceManager();
    Resource::ResourceManager* GetResourceManager() const { return resourceManager.get(); }

    platform::gfx::Result BeginScene();
    platform::gfx::Result EndScene();
    platform::gfx::Result Present();

    platform::gfx::Device* GetDevice() const { return device.get(); }
    FrameBuffer* GetBackBufferTarget() { return &backBufferTarget; }
    uint32_t GetBackBufferWidth() const { return backBufferWidth; }
    uint32_t GetBackBufferHeight() const { return backBufferHeight; }
    uint32_t GetRenderWidth() const { return renderWidth; }
    uint32_t GetRenderHeight() const { return renderHeight; }
    bool IsDeviceReady() const { return deviceReady; }
    bool GetVsync() const { return waitForVsync; }
    bool GetFullscreen() const { return fullscreen; }

private:
    friend struct platform::TestProbe<DX9Abstract>;

    void PublishToResourceManager();

    FrameBuffer backBufferTarget;
    platform::Window* window = nullptr;
    float targetAspect = 16.0f / 9.0f;
    float windowAspect = 0.0f;
    uint32_t backBufferWidth = 0;
    uint32_t backBufferHeight = 0;
    uint32_t renderHeight = 0;
    uint32_t renderWidth = 0;
    bool waitForVsync = false;
    bool fullscreen = false;
    bool deviceReady = true;
    platform::gfx::Driver driver;
    std::unique_ptr<platform::gfx::Device> device;
    platform::gfx::PresentParameters presentParameters;
    std::unique_ptr<Resource::ResourceManager> resourceManager;
};

}  // namespace Aperture
