/*
 * Packs point particles into the 32-byte records the GPU reads, and ties the point-sprite
 * component to the graphics system's point list. WriteVertices copies the leading live particles
 * through PackParticle. WriteLimitedLight does the same after putting each particle under light
 * limits, when an eye position is available. Registering starts the effect before the system joins
 * the list. Unregistering and destruction remove it only while it is linked and graphics exists.
 */
#include "graphics/photon/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>

#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/components/Geometry.h"
#include "graphics/photon/LightSprites.h"

namespace Aperture::Photon {

uint8_t FloatToByte(float value) {
    // Beyond the 32-bit range the conversion itself is undefined; such values keep no bits.
    if (!(std::fabs(value) < 2147483648.0f)) return 0;
    return static_cast<uint8_t>(static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu);
}

ParticleVertexRecord PackParticle(const Particle& p) {
    ParticleVertexRecord r;
    r.position[0] = p.position.x;
    r.position[1] = p.position.y;
    r.position[2] = p.position.z;
    r.color[0] = p.color.x;
    r.color[1] = p.color.y;
    r.color[2] = p.color.z;
    r.color[3] = p.color.w;
    // 359 degrees map to 255; the scale is taken in single precision.
    const float degreeScale = 1.0f / 359.0f;
    // Size 2.75 sends whole 2 and fraction 0.75 × 255 = 191. Rotation 180 sends 180 / 359 × 255 ≈
    // 127.9, truncated to 127.
    const float whole = std::floor(p.size);
    r.slice = FloatToByte(p.slice);
    r.rotation = FloatToByte(p.rotation * degreeScale * 255.0f);
    r.sizeWhole = FloatToByte(whole);
    r.sizeFraction = FloatToByte((p.size - whole) * 255.0f);
    return r;
}

ParticleSystem::ParticleSystem() {
    SetID(SD::CID_ParticleSystem);
    // The whole pool is reset, not just the live part, so slots an effect never writes hold zeros.
    std::fill(std::begin(particles), std::end(particles), Particle{});
    std::memset(particleExtras, 0, sizeof(particleExtras));
}

ParticleSystem::~ParticleSystem() {
    // Peek allows for graphics already being gone; removal happens only while linked.
    if (graphicsLink.IsLinked())
        if (Graphics_* graphics = Graphics_::Peek()) graphics->GetSceneLists().PointParticles().Remove(this);
}

void ParticleSystem::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(cullRadius, "Particle System Cull Bounding Sphere Radius", "Float");
}

void ParticleSystem::VRegister() {
    Graphics_* graphics = Graphics_::GetInstance();
    active = true;
    // Start lays out the particles first. The link check keeps a repeated registration from
    // pushing the system twice.
    Start();
    if (!graphicsLink.IsLinked()) graphics->GetSceneLists().PointParticles().PushBack(this);
}

void ParticleSystem::VUnregister() {
    if (Graphics_* graphics = Graphics_::Peek())
        if (graphicsLink.IsLinked()) graphics->GetSceneLists().PointParticles().Remove(this);
}

uint32_t ParticleSystem::WriteVertices(ParticleVertexRecord* destination, uint32_t limit) const {
    if (!active) return 0;
    // The count is clamped to the caller's room: 40 live particles with limit 100 write 40.
    const uint32_t n = particleCount < limit ? particleCount : limit;
    for (uint32_t i = 0; i < n; ++i) destination[i] = PackParticle(particles[i]);
    return n;
}

uint32_t ParticleSystem::WriteLimitedLight(ParticleVertexRecord* destination, uint32_t limit,
                                           const LightLimits& limits) const {
    SD::Vec3 eye;
    // The qualified call skips virtual dispatch, so a subclass's WriteVertices override is not
    // entered; that path applies the inactive check itself.
    if (!EyePosition(&eye)) return ParticleSystem::WriteVertices(destination, limit);
    if (!active) return 0;
    const uint32_t n = particleCount < limit ? particleCount : limit;
    for (uint32_t i = 0; i < n; ++i) destination[i] = PackParticle(LimitedLight(particles[i], limits, eye));
    return n;
}

void ParticleSystem::SetParticleSlice(uint32_t index, int slice) {
    // Indices past the pool are ignored; the record keeps only the integer part of the slice.
    if (index < kMaxParticles) particles[index].slice = static_cast<float>(slice);
}

const SD::Mtx44& ParticleSystem::GetCullWorld() const {
    static const SD::Mtx44 identity(SD::Mtx33::Identity());
    return GetOwner() ? GetOwner()->GetTransform().GetGlobalMatrix() : identity;
}

SD::Vec3 ReadWorldPosition(SD::GameObject* object) {
    if (!object) return SD::Vec3(0.0f, 0.0f, 0.0f);
    SD::GameObject* parent = object->GetParent();
    const SD::Vec3& local = object->GetTransform().GetLocalPos();
    if (!parent) return local;
    // The parent's world position plus the local offset turned by the parent's orientation. A
    // parent at (1,0,0), unrotated, with a child at local (0,2,0) gives (1,2,0).
    return ReadWorldPosition(parent) + parent->GetTransform().GetOrient() * local;
}

SD::Vec3 ParticleSystem::OwnerPosition() const {
    // This is the local position, which differs from OwnerWorldPosition for an owner that has a
    // parent.
    return GetOwner() ? GetOwner()->GetTransform().GetLocalPos() : SD::Vec3(0.0f, 0.0f, 0.0f);
}

SD::Vec3 ParticleSystem::OwnerWorldPosition() const { return ReadWorldPosition(GetOwner()); }

SD::Vec4 ParticleSystem::OwnerColor(const SD::Vec4& fallback) const {
    SD::GameObject* owner = GetOwner();
    // The fallback also applies when the component exists but is not a Geometry.
    auto* geometry = owner ? dynamic_cast<Geometry*>(owner->GetComponent(SD::CID_Geometry)) : nullptr;
    return geometry ? geometry->GetColor() : fallback;
}

}  // namespace Aperture::Photon
