/*
 * Point-sprite effects, each filling the inherited particle pool and particleCount. Start lays the
 * particles out and Update moves or refreshes them every frame. VineTrail and BubbleEffect reuse
 * slots through a wrapping head index. DirtParticles emits once at initialisation, and MoonGlow
 * keeps one sprite on its owner.
 */
#include "graphics/photon/SmallEffects.h"

#include <algorithm>
#include <cmath>

#include "engine/ComponentID.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "graphics/components/Geometry.h"
#include "graphics/photon/EffectSupport.h"

namespace Aperture::Photon {
namespace {

constexpr float kTwoPi = 6.2831853f;

}  // namespace

SD::Vec3 VineTrail::TrailColor() const {
    // The cast yields null when the component is not a Geometry, which gives the black colour
    // below.
    auto* geometry = GetOwner() ? dynamic_cast<Geometry*>(GetOwner()->GetComponent(SD::CID_Geometry)) : nullptr;
    if (!geometry) return SD::Vec3(0.0f, 0.0f, 0.0f);
    const SD::Vec4& c = geometry->GetColor();
    return SD::Vec3(c.x, c.y, c.z) * 2.0f;
}

void VineTrail::Start() {
    particleCount = kPoints;
    const SD::Vec3 p = OwnerWorldPosition();
    const SD::Vec3 c = TrailColor();
    for (uint32_t i = 0; i < kPoints; ++i) {
        Particle& q = particles[i];
        q.position = p;
        q.color = SD::Vec4(c.x, c.y, c.z, 0.25f);
        q.slice = 1.0f;
        q.size = 1.0f;
        q.velocity.y = 0.0f;
        // A lifetime of 0 makes Update's alpha 0, so unlaid points stay invisible.
        q.lifetime = 0.0f;
    }
    head = 0;
}

// Lifetime holds the time left; only the vertical velocity is used.
void VineTrail::Update(float dt) {
    const SD::Vec3 p = OwnerWorldPosition();
    const SD::Vec3 c = TrailColor();
    // A new point is laid only after the owner has moved more than about 0.71 units, the square
    // root of 0.5.
    if ((p - particles[head].position).LengthSq() > 0.5f) {
        // Once all 512 slots are used, the oldest point is overwritten.
        head = (head + 1) % kPoints;
        particles[head].position = p;
        particles[head].lifetime = 15.0f;
        particles[head].velocity.y = 0.0f;
    }
    // The pulse swings between 0 and 2, added equally to each channel.
    const float pulse = 2.0f * (0.5f * std::sin(2.0f * static_cast<float>(EngineClock())) + 0.5f);
    for (uint32_t i = 0; i < kPoints; ++i) {
        Particle& q = particles[i];
        // Alpha stays 0.25 until under a quarter second of life is left, then falls to 0 and stays
        // there as lifetime goes negative.
        q.color = SD::Vec4(c.x + pulse, c.y + pulse, c.z + pulse, std::clamp(q.lifetime, 0.0f, 0.25f));
        q.position.y += q.velocity.y * dt;
        // Vertical speed starts at 0 and only decreases, so points sink slowly.
        q.velocity.y -= 0.05f * dt;
        q.lifetime -= dt;
    }
}

void ParticleTester::Respawn(uint32_t i) {
    Particle& p = particles[i];
    p.age = 0.0f;
    p.lifetime = Uniform(0.25f, 3.0f);
    SD::Vec3 v = UniformVec3(-1.0f, 1.0f);
    // A random vector of zero length has no direction, so that spark goes straight up.
    p.velocity = v.LengthSq() > 0.0f ? v.GetNormalized() : SD::Vec3(0.0f, 1.0f, 0.0f);
    p.color = SD::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
    p.position = emitter;
    p.size = 2.0f;
    p.slice = 0.5f;
}

void ParticleTester::Start() {
    emitter = OwnerPosition();
    particleCount = kSparks;
    for (uint32_t i = 0; i < kSparks; ++i) Respawn(i);
}

void ParticleTester::Update(float t) {
    emitter = OwnerPosition();
    // The count is reset every frame, so exactly kSparks sparks are always updated.
    particleCount = kSparks;
    for (uint32_t i = 0; i < kSparks; ++i) {
        Particle& p = particles[i];
        p.age += t;
        if (p.age > p.lifetime)
            Respawn(i);
        else
            p.position += p.velocity * t;
    }
}

void DirtParticles::VInitialize(bool) {
    center = OwnerWorldPosition();
    Emit();
}

void DirtParticles::Emit() {
    // Adds at most 50 motes without passing 64. A count of 0 adds 50, a count of 30 adds 34, and a
    // count of 64 or more adds none.
    const uint32_t n = std::min(kMaxMotes - std::min(particleCount, kMaxMotes), kMotesPerEmit);
    for (uint32_t k = 0; k < n; ++k) {
        Particle& p = particles[particleCount + k];
        const float a = Uniform(0.0f, kTwoPi);
        const float r = Uniform(1.0f, 50.0f);
        // Each mote lands 1 to 50 units from the centre on a circle in the x-y plane.
        p.position = center + SD::Vec3(r * std::sin(a), r * std::cos(a), 0.0f);
        // The velocity is the unit outward direction of that angle.
        p.velocity = SD::Vec3(std::sin(a), std::cos(a), 0.0f);
        p.size = 40.0f;
        p.slice = 5.0f;
        p.lifetime = 10.0f;
    }
    particleCount += n;
}

void MoonGlow::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(glowSize, "Glow Size", "Float");
    // The cull radius is set to 0 after the glow size is read.
    cullRadius = 0.0f;
}

void MoonGlow::Start() {
    particleCount = 1;
    particles[0].size = glowSize;
    particles[0].color = SD::Vec4(2.0f, 2.0f, 2.0f, 2.0f);
    particles[0].position = OwnerPosition();
    particles[0].slice = 1.0f;
}

void MoonGlow::Update(float) {
    particles[0].size = glowSize;
    particles[0].position = OwnerPosition();
}

float BubbleEffect::Fade(float d) {
    if (d <= 0.0f) return 1.0f;
    // Full at 60 and below, 0 at 200 and beyond. For example, d = 130 gives 60*(-70)/(-18200),
    // about 0.23. Past 200 the ratio is negative and clamps to 0.
    return std::clamp(60.0f * (d - 200.0f) / (-140.0f * d), 0.0f, 1.0f);
}

void BubbleEffect::Start() { center = OwnerWorldPosition(); }

void BubbleEffect::Spawn() {
    Particle& p = particles[head];
    const SD::Vec3 o = UniformVec3(-20.0f, 20.0f);
    p.color = SD::Vec4(1.0f, 1.0f, 1.0f, 0.1f);
    p.position = center + o;
    p.size = 400.0f;
    p.slice = 5.0f;
    // An offset of exactly zero has no direction: that bubble stays at the centre.
    const SD::Vec3 n = o.LengthSq() > 0.0f ? o.GetNormalized() : SD::Vec3(0.0f, 0.0f, 0.0f);
    // Bubbles drift only horizontally, at 20 units per second.
    p.velocity = SD::Vec3(20.0f * n.x, 0.0f, 20.0f * n.z);
    p.lifetime = 20.0f;
    p.age = 0.0f;
    head = (head + 1) % kMaxParticles;
    // The count grows with head and never shrinks, so reused slots stay updated.
    particleCount = std::max(particleCount, head);
}

void BubbleEffect::Update(float t) {
    // The spawn count is rounded per frame: at dt = 1/60 it gives 2.13, rounded to 2, and under
    // about 0.0039 s no bubble spawns.
    const int spawns = static_cast<int>(std::lround(t * kSpawnRate));
    for (int k = 0; k < spawns; ++k) Spawn();
    for (uint32_t i = 0; i < particleCount; ++i) {
        Particle& p = particles[i];
        // The fade uses the distance before this frame's move.
        const float f = Fade((p.position - center).Length());
        p.position += p.velocity * t;
        p.size = 1024.0f * f;
        p.color.w = f;
        p.age += t;
    }
}

}  // namespace Aperture::Photon
