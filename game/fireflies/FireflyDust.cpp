/*
 * Draws a cloud of kMotes motes that circle the owning object in its colour and flare toward a
 * brighter glow when a BlinkEvent names that object. The constructor registers OnBlink and the
 * destructor removes it. Start seeds each mote's size, colours and two random directions. Each
 * Update then re-places every mote on its orbit and blends base and glow colours by blinkLevel,
 * which a blink sets to 1 and each Update lowers by dt.
 */
#include "game/fireflies/FireflyDust.h"

#include "core/Matrix.h"
#include "core/MessageSystem.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/fireflies/FireflyMessages.h"
#include "graphics/photon/EffectSupport.h"
#include "graphics/photon/LightSprites.h"

namespace QV {
namespace {

using Aperture::Photon::Particle;
using Aperture::Photon::Uniform;

const SD::Vec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// 256 motes crowd within half a unit: each is a faint speck, so the cloud is a soft haze that a
// blink brightens, not a white ball.
constexpr Aperture::Photon::LightLimits kMoteLimits{0.008f, 1.0f, 0.1f};

SD::Vec4 Jitter(float lo, float hi) { return SD::RandomVec4(lo, hi, lo, hi, lo, hi, lo, hi); }

SD::Vec3 RandomDirection() {
    const float x = Uniform(-1.0f, 1.0f);
    const float y = Uniform(-1.0f, 1.0f);
    const float z = Uniform(-1.0f, 1.0f);
    const SD::Vec3 v(x, y, z);
    // A draw of exactly zero cannot be normalized, so it falls back to straight up.
    return v.LengthSq() > 0.0f ? v.GetNormalized() : SD::Vec3(0.0f, 1.0f, 0.0f);
}

// Adds the scalar to alpha as well as to the three colour channels.
SD::Vec4 Plus(const SD::Vec4& v, float s) { return SD::Vec4(v.x + s, v.y + s, v.z + s, v.w + s); }

}  // namespace

FireflyDust::FireflyDust() {
    SetID(VGetID());
    cullRadius = 20.0f;
    for (uint32_t i = 0; i < kMotes; ++i) {
        orbitDirections[i] = orbitAxes[i] = SD::Vec3(0.0f, 0.0f, 0.0f);
        baseColor[i] = glowColors[i] = SD::Vec4(0.0f, 0.0f, 0.0f, 0.0f);
    }
    SD::Message_System::GetInstance()->RegisterHandler(SD::MessageIds::BlinkEvent, this, &FireflyDust::OnBlink);
}

FireflyDust::~FireflyDust() { SD::Message_System::GetInstance()->RemoveHandlerOf(SD::MessageIds::BlinkEvent, this); }

void FireflyDust::OnBlink(SD::IMessage* message) {
    if (message->GetType() != SD::MessageIds::BlinkEvent || !GetOwner()) return;
    // Only a blink of this dust's own object counts; Update then lowers the level by dt each
    // frame, so the flare fades in about a second.
    if (static_cast<const BlinkEvent*>(message)->object == GetOwner()->GetHandle()) blinkLevel = 1.0f;
}

uint32_t FireflyDust::WriteVertices(Aperture::Photon::ParticleVertexRecord* destination, uint32_t limit) const {
    return WriteLimitedLight(destination, limit, kMoteLimits);
}

void FireflyDust::Start() {
    particleCount = kMotes;
    const SD::Vec4 g = OwnerColor(kWhite);
    const SD::Vec3 at = OwnerPosition();
    for (uint32_t i = 0; i < kMotes; ++i) {
        Particle& p = particles[i];
        p.slice = 1.0f;
        p.size = Uniform(2.0f, 2.5f);
        p.position = at;
        p.color = g + Jitter(-0.2f, 0.2f) * 1.5f;
        // Replaces the jittered alpha with one between 0.375 and 1.125.
        p.color.w = 1.5f * Uniform(0.0f, 0.5f) + 0.375f;
        baseColor[i] = p.color;
        glowColors[i] = Plus(g * 10.0f, 0.15f);
        orbitDirections[i] = RandomDirection();
        orbitAxes[i] = RandomDirection();
    }
    blinkLevel = 0.0f;
}

void FireflyDust::Update(float dt) {
    phase += dt;
    const SD::Vec4 g = OwnerColor(kWhite);
    const float r = 0.525f * (GetOwner() ? GetOwner()->GetTransform().GetScaleX() : 1.0f);
    const SD::Vec4 glow = Plus(g * 5.0f, 0.1f);
    const SD::Vec3 at = OwnerPosition();
    for (uint32_t i = 0; i < particleCount; ++i) {
        Particle& p = particles[i];
        // The mote's fixed direction, scaled to the radius, is turned by the shared phase about
        // the mote's own axis. The two are drawn independently, so each mote traces its own tilted
        // circle around that axis.
        p.position = at + SD::Mtx33::RotationAxisAngle(phase, orbitAxes[i]) * (orbitDirections[i] * r);
        baseColor[i] = (g + Jitter(-0.2f, 0.2f)) * 1.25f;
        baseColor[i].w = 1.25f * Uniform(0.0f, 0.5f) + 0.3125f;
        glowColors[i] = glow;
        // Example: at blinkLevel 0.25 a mote shows three quarters of its base colour plus a
        // quarter of the glow.
        p.color = baseColor[i] * (1.0f - blinkLevel) + glowColors[i] * blinkLevel;
    }
    if (blinkLevel > 0.0f)
        blinkLevel -= dt;
    else
        blinkLevel = 0.0f;
}

}  // namespace QV
