#pragma once
// What the renderer is set to: the values read from the configuration and the switches that the
// options menus and scripts turn, with the display sizes the window system offers.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/FilePath.h"
#include "platform/window/DisplayModes.h"

namespace Aperture {

class GraphicsSettings {
public:
    // The sizes the display can show the game at, filled from the window system when start-up
    // hands the graphics system its window (platform/window/DisplayModes.h).
    using DisplayMode = platform::DisplayMode;  // width, height
    void SetDisplayModes(std::vector<DisplayMode> modes) { displayModes = std::move(modes); }

    bool GetVsync() const { return waitForVsync; }
    bool GetFullscreen() const { return fullscreen; }
    void SetRenderShadows(bool on) { renderShadows = on; }
    bool GetRenderShadows() const { return renderShadows; }
    int GetWaterQuality() const { return reflectionQuality; }
    void SetSkyEnabled(bool on) { skyEnabled = on; }
    // The shape of the picture, its width over its height.
    float GetTargetAspect() const { return targetAspect; }

protected:
    std::string reloadTarget = "no_target";
    SD::FilePath testCompile;
    float cameraNear = 1.0f;
    float cameraFar = 20000.0f;
    int defaultFov = 45;
    float targetAspect = 16.0f / 9.0f;
    bool waitForVsync = false;
    bool fullscreen = false;
    bool renderShadows = true;
    bool generateMaps = false;
    int reflectionQuality = 3;
    float sceneScale = 1.0f;
    static constexpr float kSmallestSceneScale = 0.25f;
    // No scale set (`scene_scale=auto` or none): full size on a graphics card, chosen from the
    // frames' times on a renderer that rasterises on the processor.
    bool sceneScaleChosen = true;
    bool skyEnabled = true;
    std::vector<DisplayMode> displayModes;
};

}  // namespace Aperture
