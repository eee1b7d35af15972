#pragma once
// What the frame keeps for the particle systems: the renderer of their lists, the pool their
// updates run on, and the target that gathers the main view's wide point sprites.
#include <memory>

namespace SD {
class WorkerPool;
}  // namespace SD

namespace Aperture {

namespace Photon {
class ParticleManager;
}  // namespace Photon
namespace Resource {
class RenderBuffer;
}  // namespace Resource

// Where the frame asks the particle systems to draw besides the point sprites of a view
// (Graphics_::DrawPointSprites): into the geometry buffer (depth), and the quad systems of a
// view into its colour target.
enum class ParticleStage { kDepth, kQuad };

class ParticleFrame {
protected:
    // The program's pool unless one is set.
    SD::WorkerPool* workerPool = nullptr;
    // Made at Initialize (its type is complete where the renderer is made and deleted).
    std::unique_ptr<Photon::ParticleManager> particleManager;

    // The main view's wide point sprites, at a quarter of the render size each way with a depth
    // surface of its own.
    static constexpr float kSmallSpritePixels = 8.0f;
    Resource::RenderBuffer* particleTarget = nullptr;
    // This frame's wide sprites wait in the particle target for the bloom, which adds them with
    // its own light at the same size, instead of a full-size pass adding them to the scene.
    bool particlesInBloom = false;
};

}  // namespace Aperture
