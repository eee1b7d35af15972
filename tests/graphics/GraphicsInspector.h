#pragma once
// Read access to the renderer's inner state for tests and benchmarks: the buffers a frame drew
// into, the matrices it set, the records it collected and the settings it read. The game itself
// goes through Graphics_'s own interface; nothing in the product includes this header.
#include "graphics/Graphics.h"

namespace Aperture {

class GraphicsInspector {
public:
    explicit GraphicsInspector(Graphics_& graphics) : g(graphics) {}

    // The view buffers.
    Resource::RenderBuffer* MainColor() const { return g.mainColor; }
    Resource::RenderBuffer* GeometryBuffer() const { return g.geometryBuffer; }
    Resource::RenderBuffer* LightBuffer() const { return g.lightBuffer; }
    Resource::RenderBuffer* ReflectionColor() const { return g.reflectionColor; }
    Resource::RenderBuffer* ReflectionGeometry() const { return g.reflectionGeometry; }
    Resource::RenderBuffer* ReflectionLight() const { return g.reflectionLight; }

    // The frame's matrices, clock, records and chain.
    const SD::Mtx44& DefaultView() const { return g.defaultView; }
    const SD::Mtx44& Projection() const { return g.projection; }
    float Time() const { return g.accumulatedTime; }
    Graphics_::Scene& Scene(Graphics_::SceneIndex index) const { return g.scenes[index]; }
    PostProcessChain& PostProcess() const { return g.postProcess; }
    DebugTextQueue& DebugText() const { return g.debugText; }

    // The effects the passes draw with.
    Resource::Effect* SharedEffect() const { return g.sharedEffect; }
    Resource::Effect* RoleEffect(Graphics_::EffectRole role) const { return g.roleEffects[static_cast<size_t>(role)]; }

    // The shadow cascades.
    SD::GameObject* ShadowCasterLight() const { return g.shadowCasterLight; }
    const SD::Mtx44& ShadowView() const { return g.shadowView; }
    float CascadeFar(int cascade) const { return g.cascadeNearFar[cascade][1]; }

    // The settings.
    float CameraNear() const { return g.cameraNear; }
    float CameraFar() const { return g.cameraFar; }
    bool GenerateMaps() const { return g.generateMaps; }
    const std::string& ReloadTarget() const { return g.reloadTarget; }
    const SD::FilePath& TestCompile() const { return g.testCompile; }
    int WaterQuality() const { return g.reflectionQuality; }
    bool SkyEnabled() const { return g.skyEnabled; }
    float SceneScale() const { return g.sceneScale; }

    // The pool the particle updates run on instead of the program's (null: the program's again).
    void SetWorkerPool(SD::WorkerPool* pool) const { g.workerPool = pool; }

private:
    Graphics_& g;
};

}  // namespace Aperture
