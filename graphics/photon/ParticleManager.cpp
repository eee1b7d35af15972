#include "graphics/photon/ParticleManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/ErrorReport.h"
#include "core/FilePath.h"
#include "core/ProfileEvent.h"
#include "graphics/Graphics.h"
#include "graphics/ParticleCulling.h"
#include "graphics/resources/Buffers.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Vertex.h"
#include "graphics/resources/VolumeTexture.h"

namespace Aperture::Photon {
namespace {

// The four corners; the normal field holds (1, 1, 1).
Resource::MeshVertexData UnitQuadVertex(float x, float y, float u, float v) {
    Resource::MeshVertexData d;
    d.position = SD::Vec3(x, y, 0.0f);
    d.normal = SD::Vec3(1.0f, 1.0f, 1.0f);
    d.u = u;
    d.v = v;
    d.tangent = SD::Vec3(0.0f, 0.0f, 0.0f);
    d.binormal = SD::Vec3(0.0f, 0.0f, 0.0f);
    return d;
}

const Resource::MeshVertexData* UnitQuad() {
    static const Resource::MeshVertexData quad[4] = {
        UnitQuadVertex(-0.5f, 0.5f, 0, 0),
        UnitQuadVertex(0.5f, 0.5f, 1, 0),
        UnitQuadVertex(0.5f, -0.5f, 1, 1),
        UnitQuadVertex(-0.5f, -0.5f, 0, 1),
    };
    return quad;
}

// How far from a band's ends the width judged here may lie from the shader's own judgement (its
// rounding differs): a sprite that near an end goes to both draws, and the shader keeps it in one.
constexpr float kBandMargin = 1.0f / 64.0f;

// Whether the sprite of `record` may belong to the band: its width, as the shader computes it,
// from its size and its depth.
bool MayBeInBand(const ParticleVertexRecord& record, const SpriteWidths& widths) {
    const float* p = record.position;
    const SD::Vec4& w = widths.depthFromWorld;
    const float depth = std::max(p[0] * w.x + p[1] * w.y + p[2] * w.z + w.w, 1e-4f);
    const float size = static_cast<float>(record.sizeWhole) + static_cast<float>(record.sizeFraction) / 255.0f;
    const float pixels = size * widths.pixelsPerUnit / depth;
    return pixels >= widths.from * (1.0f - kBandMargin) &&
           (widths.below <= 0.0f || pixels < widths.below * (1.0f + kBandMargin));
}

// A sprite's square, turned by any angle about its centre in the eye's x and y, lies within this
// many units of size of its centre along each (half its diagonal, rounded up).
constexpr float kSquareReach = 0.7072f;
// How far beyond a clip plane, relative to the size of the coordinates, a square must lie to be
// left out: the renderer's own arithmetic rounds otherwise than this (single precision, a few
// units of 2^-24 of the coordinates).
constexpr float kClipMargin = 1.0f / 65536.0f;

// Whether a square lies wholly beyond one of the view's clip planes (-w <= x, y <= w, 0 <= z <= w):
// its centre at `clip`, its corners at the centre plus or minus `reach` times `alongX` and times
// `alongY`. A plane is a . clip > 0 outside; over the corners a . clip is least at the centre's
// value less the reach times |a . alongX| + |a . alongY|. Each plane's a has one or two terms of
// +-1, written out: every sprite of every frame passes here.
bool SquareBeyondView(const float clip[4], const float alongX[4], const float alongY[4], float reach) {
    const float x = clip[0], y = clip[1], z = clip[2], w = clip[3];
    const float ux = alongX[0], uy = alongX[1], uz = alongX[2], uw = alongX[3];
    const float vx = alongY[0], vy = alongY[1], vz = alongY[2], vw = alongY[3];
    const float scale = std::fabs(x) + std::fabs(y) + std::fabs(z) + std::fabs(w);
    const auto beyond = [reach, scale](float centre, float overX, float overY) {
        const float spread = reach * (std::fabs(overX) + std::fabs(overY));
        return centre - spread > kClipMargin * (scale + spread);
    };
    return beyond(x - w, ux - uw, vx - vw) || beyond(-x - w, -ux - uw, -vx - vw) ||  // x <= w, -w <= x
           beyond(y - w, uy - uw, vy - vw) || beyond(-y - w, -uy - uw, -vy - vw) ||  // y <= w, -w <= y
           beyond(-z, -uz, -vz) || beyond(z - w, uz - uw, vz - vw);                  // 0 <= z, z <= w
}

// A world point (w 1) or direction (w 0) in the view's clip space.
void ToClip(const float* p, float w, const SpriteView& view, float clip[4]) {
    const float* m = view.clipFromWorld;
    const float x = p[0], y = p[1], z = p[2];
    for (int j = 0; j < 4; ++j) clip[j] = x * m[j] + y * m[4 + j] + z * m[8 + j] + w * m[12 + j];
}

// Moves the records that may show in `view` to the front, in their order; returns their count.
template <class Record>
uint32_t KeepThoseInView(Record* first, uint32_t count, const SpriteView& view) {
    if (!view.judged) return count;
    return static_cast<uint32_t>(
        std::remove_if(first, first + count, [&view](const Record& r) { return !MayShowInView(r, view); }) - first);
}

platform::gfx::Device* DeviceOf(Resource::ResourceManager* resources) {
    return resources ? resources->GetDevice() : nullptr;
}

}  // namespace

// A point sprite's square faces the eye: its corners lie along the eye's x and y.
bool MayShowInView(const ParticleVertexRecord& record, const SpriteView& view) {
    if (record.color[3] == 0.0f || (record.sizeWhole == 0 && record.sizeFraction == 0)) return false;
    float clip[4];
    ToClip(record.position, 1.0f, view, clip);
    const float size = static_cast<float>(record.sizeWhole) + static_cast<float>(record.sizeFraction) / 255.0f;
    return !SquareBeyondView(clip, view.clipPerEyeX, view.clipPerEyeY, kSquareReach * size);
}

// A quad's corners lie half its first and second world rows from its centre, the last row.
bool MayShowInView(const QuadParticleVertexRecord& record, const SpriteView& view) {
    if (record.color[3] == 0.0f) return false;
    float clip[4], alongX[4], alongY[4];
    ToClip(record.world + 12, 1.0f, view, clip);
    ToClip(record.world, 0.0f, view, alongX);
    ToClip(record.world + 4, 0.0f, view, alongY);
    return !SquareBeyondView(clip, alongX, alongY, 0.5f);
}

ParticleManager::ParticleManager(Resource::ResourceManager* resourceManager) : resources(resourceManager) {
    std::memset(staging, 0, sizeof(staging));
}

ParticleManager::~ParticleManager() = default;

void ParticleManager::Initialize() {
    if (!resources) return;
    // Each corner is shaded once for both of its triangles.
    unitQuad = resources->CreateVertexBuffer(4);
    pointInstances = resources->CreateInstanceBuffer<Resource::ParticleVertex>();
    quadInstances = resources->CreateInstanceBuffer<Resource::QuadParticleVertex>();
    static const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    quadIndices = resources->CreateIndexBuffer(indices, 6);
    const std::string folder = Graphics_::kShaderFolder;
    pointEffect = resources->CreateEffect(SD::FilePath((folder + kPointEffectFile).c_str()));
    quadEffect = resources->CreateEffect(SD::FilePath((folder + kQuadEffectFile).c_str()));
    if (!pointFormatLoaded) {
        pointFormat = resources->CreateVertexFormat<Resource::ParticleVertex>();
        pointFormatLoaded = pointFormat->IsLoaded();
    }
    if (!quadFormatLoaded) {
        quadFormat = resources->CreateVertexFormat<Resource::QuadParticleVertex>();
        quadFormatLoaded = quadFormat->IsLoaded();
    }
    particleTexture = resources->CreateVolumeTexture();
    LoadRenderStacks(kLayersPath, renderStacks);
    unitQuad->Fill(UnitQuad());
}

void ParticleManager::Release() {
    if (pointFormat && pointFormatLoaded) pointFormatLoaded = !pointFormat->Unload();
    if (quadFormat && quadFormatLoaded) quadFormatLoaded = !quadFormat->Unload();
}

void ParticleManager::Render() { SD::ProfileScope scope("Rendering Particles"); }

void ParticleManager::UploadAndDrawPoints(Resource::Effect* effect, unsigned passCount) {
    if (!pointInstances->Fill(staging, stagedBytes)) return;
    Resource::DrawInstancedBuffers(unitQuad, effect, passCount, quadIndices, pointInstances->View(), kPointStride);
}

void ParticleManager::DrawPointSprites(const std::vector<CulledParticles*>& list, Resource::Effect* effect,
                                       float viewportWidth, const SpriteWidths& widths) {
    JudgePointSprites(list, widths.view);
    DrawJudgedPointSprites(effect, viewportWidth, widths);
}

void ParticleManager::JudgePointSprites(const std::vector<CulledParticles*>& list, const SpriteView& view) {
    judgedSystems.clear();
    uint32_t at = 0;
    for (CulledParticles* entry : list) {
        auto* system = dynamic_cast<ParticleSystem*>(entry);
        if (!system) continue;
        const uint32_t n = system->GetParticleCount();
        if (n == 0) continue;
        // The records stay from frame to frame: the store grows to the most sprites a view held.
        if (judged.size() < at + n) judged.resize(at + n);
        ParticleVertexRecord* first = judged.data() + at;
        const uint32_t kept = KeepThoseInView(first, system->WriteVertices(first, n), view);
        judgedSystems.push_back({at, kept, n});
        at += kept;
    }
}

void ParticleManager::DrawJudgedPointSprites(Resource::Effect* effect, float viewportWidth,
                                             const SpriteWidths& widths) {
    SD::ProfileScope scope("Rendering Point-Sprite Particles");
    platform::gfx::Device* device = DeviceOf(resources);
    if (!device || !effect || !pointInstances) return;
    device->SetVertexDeclaration(Resource::ParticleVertex::GetDeclaration());
    effect->SetParticleTexture(particleTexture);
    effect->SetFloat("viewport_width", viewportWidth);
    effect->SetVector4("size_band", widths.from, widths.below, 0.0f, 0.0f);
    const unsigned passCount = effect->Begin();
    const uint32_t capacityBytes = pointInstances->GetSizeBytes();
    uint32_t written = 0;
    uint32_t instances = 0;
    for (const JudgedSystem& system : judgedSystems) {
        // A batch is drawn before a system whose every particle might not fit behind it.
        if (written + kPointStride * system.count > capacityBytes) {
            stagedBytes = written;
            UploadAndDrawPoints(effect, passCount);
            written = 0;
            instances = 0;
        }
        // A band judged here spares the renderer the vertices of the other band.
        const ParticleVertexRecord* first = judged.data() + system.first;
        ParticleVertexRecord* into = staging + instances;
        const uint32_t kept = widths.pixelsPerUnit > 0.0f
                                  ? static_cast<uint32_t>(std::copy_if(first, first + system.kept, into,
                                                                       [&widths](const ParticleVertexRecord& record) {
                                                                           return MayBeInBand(record, widths);
                                                                       }) -
                                                          into)
                                  : static_cast<uint32_t>(std::copy(first, first + system.kept, into) - into);
        written += kPointStride * kept;
        instances += kept;
    }
    if (written > 0) {
        stagedBytes = written;
        UploadAndDrawPoints(effect, passCount);
    }
    effect->End();
}

void ParticleManager::DrawQuads(Resource::Effect* effect, unsigned passCount, uint32_t instances) {
    Resource::DrawInstancedBuffers(unitQuad, effect, passCount, quadIndices, quadInstances->View(0, instances),
                                   kQuadStride);
}

void ParticleManager::DrawQuadSprites(const std::vector<CulledParticles*>& list, Resource::Effect* effect,
                                      const SpriteView& view) {
    SD::ProfileScope scope("Rendering Quad-Sprite Particles");
    platform::gfx::Device* device = DeviceOf(resources);
    if (!device || !effect || !quadInstances || !quadInstances->GetBuffer()) return;
    effect->SetTechnique(kQuadTechnique);
    effect->SetParticleTexture(particleTexture);
    device->SetVertexDeclaration(Resource::QuadParticleVertex::GetDeclaration());
    const unsigned passCount = effect->Begin();
    const uint32_t capacityBytes = quadInstances->GetSizeBytes();
    platform::gfx::VertexBuffer* buffer = quadInstances->GetBuffer();
    uint32_t written = 0;
    for (CulledParticles* entry : list) {
        auto* system = dynamic_cast<QuadParticleSystem*>(entry);
        if (!system) continue;
        const uint32_t n = system->GetParticleCount();
        if (n == 0) continue;
        const uint32_t bytes = kQuadStride * n;
        if (written + bytes > capacityBytes) {
            DrawQuads(effect, passCount, written / kQuadStride);
            written = 0;
        }
        void* data = nullptr;
        if (platform::gfx::Failed(buffer->Lock(written, bytes, &data)) || !data) {
            Debug::ShowErrorBox("graphics\\InstanceBuffer", 136, "Error: could not lock instance buffer.");
            continue;
        }
        auto* records = static_cast<QuadParticleVertexRecord*>(data);
        const uint32_t wrote = KeepThoseInView(records, system->WriteVertices(records, n), view);
        buffer->Unlock();
        written += kQuadStride * wrote;
    }
    if (written > 0) DrawQuads(effect, passCount, written / kQuadStride);
    effect->End();
}

}  // namespace Aperture::Photon
