#pragma once
// The renderer of every particle effect. It owns no particles, only what all effects share on
// the GPU (a unit quad per kind, the six indices, an instance buffer per kind, an effect per
// kind, the particle volume texture) and the render stacks of "layers.txt". A pass hands it
// the view's lists of visible systems; it draws them with hardware instancing, batching the
// particles of many systems into as few draws as the instance buffers allow.
#include <cstdint>
#include <vector>

#include "graphics/photon/ParticleSystem.h"
#include "graphics/photon/QuadParticleSystem.h"
#include "graphics/photon/RenderStacks.h"
#include "platform/TestProbe.h"

namespace Aperture {
class CulledParticles;
namespace Resource {
class Effect;
class IndexBuffer;
class MeshVertex;
class ResourceManager;
class VolumeTexture;
template <class T>
class VertexBuffer;
template <class T>
class InstanceBuffer;
class ParticleVertex;
class QuadParticleVertex;
}  // namespace Resource
}  // namespace Aperture

namespace Aperture::Photon {

// The view a draw judges its sprites in, when `judged`: it leaves out those that cannot leave a
// mark there, of no alpha (the particle effects add a sprite's colour weighted by its alpha) or
// no size, or whose square lies wholly beyond one of the view's clip planes; the renderer would
// transform their corners and clip them away.
struct SpriteView {
    bool judged = false;
    // A world point p's clip coordinates (row vectors, depth 0 to w): p times this, w of p 1.
    float clipFromWorld[16] = {};
    // What one unit along the eye's x and along its y adds to a point's clip coordinates (the
    // projection's first two rows).
    float clipPerEyeX[4] = {};
    float clipPerEyeY[4] = {};
};

// Whether a record may leave a mark in a judged view (a point sprite's square faces the eye; a
// quad's corners lie half its first and second world rows from its centre).
bool MayShowInView(const ParticleVertexRecord& record, const SpriteView& view);
bool MayShowInView(const QuadParticleVertexRecord& record, const SpriteView& view);

// The sprites a point draw keeps by their width in pixels of its target (before the cap on
// that width): from `from` up to `below`, every width from `from` while `below` is 0. The shader
// judges every sprite; with `pixelsPerUnit` set the draw leaves out beforehand the sprites
// plainly outside the band, whose corners the renderer would otherwise transform for nothing.
struct SpriteWidths {
    float from = 0.0f;
    float below = 0.0f;
    // The width in pixels of one unit of size at depth 1 (projection[0][0] times half the
    // target's width), and the depth (clip w) of a world point p: dot(p, xyz) + w.
    float pixelsPerUnit = 0.0f;
    SD::Vec4 depthFromWorld{0.0f, 0.0f, 0.0f, 0.0f};
    SpriteView view;
};

class ParticleManager {
public:
    static constexpr const char* kPointEffectFile = "particle_test.fx";
    static constexpr const char* kQuadEffectFile = "quad_particle_test.fx";
    static constexpr const char* kLayersPath = "../Graphics/ParticleAssets/layers.txt";
    static constexpr const char* kQuadTechnique = "QuadParticleTest0";
    static constexpr uint32_t kPointStride = 32;
    static constexpr uint32_t kQuadStride = 84;

    explicit ParticleManager(Resource::ResourceManager* resources);
    virtual ~ParticleManager();
    ParticleManager(const ParticleManager&) = delete;
    ParticleManager& operator=(const ParticleManager&) = delete;

    // Creates the shared resources, reads the render stacks and fills the unit quads.
    virtual void Initialize();
    virtual void Release();
    virtual void Render();

    // The draw entries of the passes: every point system of the list (in list order) with
    // `effect`, then the quad systems with theirs. Lists come from Graphics_::GetScene.
    void DrawPointSprites(const std::vector<CulledParticles*>& list, Resource::Effect* effect, float viewportWidth,
                          const SpriteWidths& widths = SpriteWidths());
    // A view drawn in bands of widths writes its point systems' sprites, and judges them in the
    // view, once for all its bands: JudgePointSprites keeps those of the list that may show in
    // `view` (every one while it is not judged), and each DrawJudgedPointSprites then draws, as
    // DrawPointSprites would, those of one band (`widths.view` is not looked at again).
    void JudgePointSprites(const std::vector<CulledParticles*>& list, const SpriteView& view);
    void DrawJudgedPointSprites(Resource::Effect* effect, float viewportWidth, const SpriteWidths& widths);
    void DrawQuadSprites(const std::vector<CulledParticles*>& list, Resource::Effect* effect,
                         const SpriteView& view = SpriteView());

    Resource::Effect* GetPointEffect() const { return pointEffect; }
    Resource::Effect* GetQuadEffect() const { return quadEffect; }
    Resource::VolumeTexture* GetParticleTexture() const { return particleTexture; }

private:
    friend struct platform::TestProbe<ParticleManager>;

    void UploadAndDrawPoints(Resource::Effect* effect, unsigned passCount);
    void DrawQuads(Resource::Effect* effect, unsigned passCount, uint32_t instances);

    Resource::ResourceManager* resources;
    Resource::InstanceBuffer<Resource::ParticleVertex>* pointInstances = nullptr;
    // The four corners every particle's instance is drawn over, points and quads alike.
    Resource::VertexBuffer<Resource::MeshVertex>* unitQuad = nullptr;
    Resource::InstanceBuffer<Resource::QuadParticleVertex>* quadInstances = nullptr;
    Resource::IndexBuffer* quadIndices = nullptr;
    Resource::Effect* pointEffect = nullptr;
    Resource::Effect* quadEffect = nullptr;
    Resource::VolumeTexture* particleTexture = nullptr;
    RenderStackTable renderStacks;
    Resource::ParticleVertex* pointFormat = nullptr;
    bool pointFormatLoaded = false;
    Resource::QuadParticleVertex* quadFormat = nullptr;
    bool quadFormatLoaded = false;
    ParticleVertexRecord staging[kMaxParticles];
    uint32_t stagedBytes = 0;
    // The sprites JudgePointSprites kept, system after system, and where each system's lie: its
    // particle count, which the draws batch by as the direct draw does.
    struct JudgedSystem {
        uint32_t first = 0;
        uint32_t kept = 0;
        uint32_t count = 0;
    };
    std::vector<ParticleVertexRecord> judged;
    std::vector<JudgedSystem> judgedSystems;
};

}  // namespace Aperture::Photon
