/*
 * Keeps one GrassTree of grass instances per geometry and draws the instances given each frame as
 * instanced blades, streaming them in chunks through two instance buffers used in turn.
 * UpdateWave, run once a frame, moves a shared sway value that it writes into every stored
 * instance. It also advances the growth that Paint and BlendScalar turn into the fade-in.
 * CreateResources must run before Draw can show anything.
 */
#include "graphics/GrassField.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Random.h"
#include "graphics/resources/Buffers.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/ResourceManager.h"
#include "graphics/resources/Vertex.h"
#include "platform/gfx/Device.h"

namespace Aperture {
namespace {

// The grass effect scales its colour by this; nothing sets another.
constexpr float kColorScalar = 1.0f;

}  // namespace

void GrassField::CreateResources(Resource::ResourceManager& manager) {
    const SD::Vec3 none{0.0f, 0.0f, 0.0f};
    // A blade stands upright on its root.
    blade = manager.CreatePlane(1, 1, {-0.5f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, none);
    instances[0] = manager.CreateInstanceBuffer<Resource::GrassVertex>();
    instances[1] = manager.CreateInstanceBuffer<Resource::GrassVertex>();
    staging.reserve(kChunk);
}

void GrassField::SetGrass(const Geometry* geometry, const std::vector<GrassInstance>& grass) {
    auto tree = std::make_unique<GrassTree>();
    tree->Build(grass);
    // A second call for the same geometry replaces its tree, freeing the old one.
    trees[geometry] = std::move(tree);
}

const GrassTree* GrassField::FindTree(const Geometry* geometry) const {
    auto it = trees.find(geometry);
    return it == trees.end() ? nullptr : it->second.get();
}

float GrassField::Paint(float growth, float growthTime) {
    // No growth time means fully painted. Otherwise the paint is log10 of the grown share plus
    // about 1.04, clamped: a share of 0.1 gives about 0.04, 0.5 about 0.74, and from about 0.9 on
    // it is 1.
    if (growthTime <= 0.0f) return 1.0f;
    const float ratio = growth / growthTime;
    if (ratio <= 0.0f) return 0.0f;
    return std::clamp((std::log(ratio) + 0.1f) / std::log(10.0f) + 1.0f, 0.0f, 1.0f);
}

// Blending ends once the paint reaches 0.5, at a grown share of about 0.29.
float GrassField::BlendScalar() const { return std::clamp(2.0f * Paint(growth, growthTime), 0.0f, 1.0f); }

bool GrassField::TakePass() {
    if (!enabled) return false;
    // The first enabled call gives false, skipping that pass, and has any installed wind area
    // writer cover the square from -20 to 20; later enabled calls give true.
    if (!firstPass) return true;
    firstPass = false;
    if (WindAreaWriter* writer = windAreaWriter.Installed()) writer(SD::Vec2(-20.0f, -20.0f), SD::Vec2(20.0f, 20.0f));
    return false;
}

void GrassField::Draw(platform::gfx::Device& device, Resource::Effect& effect, Resource::iTexture* texture,
                      const std::string& technique, const std::vector<GrassInstance>& grass) {
    device.SetVertexDeclaration(Resource::GrassVertex::GetDeclaration());
    effect.SetTechnique(technique);
    effect.SetTexture("texture_0", texture);
    const float paint = Paint(growth, growthTime);
    const float blend = BlendScalar();
    effect.SetFloat("grass_paint_scalar", paint);
    effect.SetFloat("grass_blend_scalar", blend);
    // Only grass still fading in blends with the target; grown grass draws opaque.
    if (blend < 1.0f) {
        device.SetRenderState(platform::gfx::kRsAlphaBlendEnable, 1);
        device.SetRenderState(platform::gfx::kRsSrcBlend, platform::gfx::kBlendSrcAlpha);
        device.SetRenderState(platform::gfx::kRsDestBlend, platform::gfx::kBlendInvSrcAlpha);
    } else {
        device.SetRenderState(platform::gfx::kRsAlphaBlendEnable, 0);
    }
    effect.SetFloat("grass_color_scalar", kColorScalar);
    drawn = 0;
    staging.clear();
    for (const GrassInstance& instance : grass) {
        // A full chunk is flushed before the next instance goes in, so each draw holds at most
        // kChunk instances.
        if (staging.size() == kChunk) DrawChunk(effect);
        staging.push_back(instance);
    }
    if (!staging.empty()) DrawChunk(effect);
}

void GrassField::DrawChunk(Resource::Effect& effect) {
    const auto count = static_cast<uint32_t>(staging.size());
    Resource::InstanceBuffer<Resource::GrassVertex>* records = instances[buffer];
    // The next chunk goes to the other buffer, which the device is not reading.
    buffer = 1 - buffer;
    drawn += count;
    // When the buffer is missing or will not lock, or there is no blade, the chunk is not drawn,
    // but staging is still emptied for the next one.
    void* locked = records ? records->Lock(count) : nullptr;
    if (locked) {
        std::memcpy(locked, staging.data(), count * sizeof(GrassInstance));
        records->Unlock();
    }
    staging.clear();
    if (!locked || !blade) return;
    const unsigned passes = effect.Begin();
    Resource::DrawInstancedBuffers(blade->GetVertexBuffer(), &effect, passes, blade->GetIndexBuffer(),
                                   records->View(0, count), records->RecordSize());
    effect.End();
}

void GrassField::UpdateWave(float dt) {
    if (!wave.started) {
        wave.started = true;
        // Seeds the first leg: a start of 0.2, a first target of 0.7 and a speed of 0.2, each
        // raised by a random remainder.
        wave.previous = std::fmod(SD::Rand(), 0.1f) + 0.2f;
        wave.target = std::fmod(SD::Rand(), 0.2f) + 0.7f;
        wave.speed = std::fmod(SD::Rand(), 0.1f) + 0.2f;
    }
    const float span = std::fabs(wave.target - wave.previous);
    // q is the share of the leg still to go; a zero-length leg counts as halfway. Example: q 0.9
    // gives k 0.2, the floor; q 0.5 gives 1.
    const float q = span > 0.0f ? std::fabs(wave.value - wave.target) / span : 0.5f;
    // Slowest near the ends of a leg, full speed halfway.
    const float k = std::max(1.0f - std::fabs(2.0f * (q - 0.5f)), 0.2f);
    wave.value += wave.direction * wave.speed * k * dt;
    const bool falling = wave.direction < 0.0f;
    // Passing the target turns the wave: after falling it heads for a target from 0.7, after
    // rising for one from 0.15, with a new speed.
    if ((falling && wave.value < wave.target) || (!falling && wave.value > wave.target)) {
        wave.previous = wave.target;
        wave.target = falling ? std::fmod(SD::Rand(), 0.2f) + 0.7f : std::fmod(SD::Rand(), 0.35f) + 0.15f;
        wave.direction = -wave.direction;
        wave.speed = std::fmod(SD::Rand(), 0.1f) + 0.2f;
    }
    // The value as a byte (0.5 gives 127) goes into params[0] of every stored instance.
    const auto b = static_cast<uint8_t>(std::clamp(std::floor(wave.value * 255.0f), 0.0f, 255.0f));
    for (auto& entry : trees)
        GrassTree::VisitAll(entry.second->GetRoot(), [b](GrassTree::Node* node) {
            for (GrassInstance& instance : node->instances) instance.params[0] = b;
        });
    // Growth stops at growthTime, where the paint holds its final value.
    growth = std::min(growth + dt, growthTime);
}

}  // namespace Aperture
