/*
 * Drives rain streaks. SetActive records whether it is raining and starts or stops the sound.
 * Start sizes the spawn box from the owner's x scale and, while raining, places every streak.
 * Update moves the streaks and re-places those that fell below height 0 or whose fade ended.
 * Respawn drops a streak into a box above SpawnCenter with a downward speed and a fade; raining,
 * spawnHalfSize, dropFades and alphaScale are shared by all of these.
 */
#include "graphics/photon/RainSystem.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/photon/EffectSupport.h"
#include "graphics/photon/ParticleSounds.h"

namespace Aperture::Photon {

RainSystem::RainSystem() {
    SetID(VGetID());
    particleCount = kMaxParticles;
    cullRadius = 2000.0f;
    active = true;
    // A zero scale keeps each streak transparent until Respawn gives it a value, because Update
    // multiplies the fade by it.
    std::fill(alphaScale, alphaScale + kMaxParticles, 0.0f);
}

void RainSystem::SetActive(bool flag) {
    raining = flag;
    if (flag) {
        active = true;
        // Start places streaks only when raining is already true, so raining must be set before
        // this call.
        Start();
        // An object without a sound emitter simply rains silently.
        GetParticleSounds().PlayEmitter(GetOwner());
    } else {
        GetParticleSounds().PostEvent("Stop_Rain", GetOwner());
    }
}

void RainSystem::Start() {
    particleCount = kMaxParticles;
    // Without an owner the previous half-size stays in use, 500 by default.
    if (GetOwner()) spawnHalfSize = GetOwner()->GetTransform().GetScaleX();
    if (!raining) return;
    const SD::Vec3 center = SpawnCenter();
    for (uint32_t i = 0; i < particleCount; ++i) Respawn(i, center);
}

SD::Vec3 RainSystem::SpawnCenter() const {
    SD::GameObject* owner = GetOwner();
    if (!owner) return SD::Vec3(0.0f, 0.0f, 0.0f);
    SD::GameObject* anchor = owner->GetParent() ? owner->GetParent() : owner;
    SD::Vec3 c = ReadWorldPosition(anchor);
    const SD::Vec3 facing = anchor->GetTransform().GetDir();
    // A zero facing has no direction, so the centre then stays on the anchor instead of moving
    // kAhead units ahead.
    if (facing.LengthSq() >= 1e-8f) c += facing.GetNormalized() * kAhead;
    c.y = std::max(c.y, 0.0f);
    return c;
}

void RainSystem::Respawn(uint32_t i, const SD::Vec3& c) {
    const float h = spawnHalfSize;
    QuadBody& b = bodies[i];
    // x and z fall in [-h, h] around the centre, and y falls up to h above it: with h = 500 the
    // box is 1000 wide and 500 tall.
    b.position = SD::Vec3(c.x + Uniform(-h, h), c.y + Uniform(0.0f, h), c.z + Uniform(-h, h));
    const float g = Uniform(2.0f, 4.0f);
    // Alpha starts at 0; Update sets it from the fade every frame.
    appearances[i].color = SD::Vec4(g, g, g, 0.0f);
    SetIdentityOrientation(b);
    b.scaleX = kStreakWidth;
    b.scaleY = kScale;
    alphaScale[i] = Uniform(0.25f, 1.0f);
    // Vertical speed lies between -1350 and -850.
    b.velocity = SD::Vec3(0.0f, Uniform(0.0f, 500.0f) - 1350.0f, 0.0f);
    // The fade runs from 0 to pi, so its sine in Update rises from 0 to 1 and back to 0.
    dropFades[i].Start(0.0f, 3.1415927f, Uniform(1.0f, 5.0f));
    SetDefaultSlice(i);
}

void RainSystem::Update(float dt) {
    if (!active || particleCount == 0) return;
    bool centerKnown = false;
    SD::Vec3 center;
    for (uint32_t i = 0; i < particleCount; ++i) {
        QuadBody& b = bodies[i];
        // When not raining nothing is re-placed, so streaks already falling finish their fall.
        if (raining && (b.position.y < -0.1f || dropFades[i].IsComplete())) {
            // The centre is computed at most once per frame, and only if some streak needs it.
            if (!centerKnown) {
                center = SpawnCenter();
                centerKnown = true;
            }
            Respawn(i, center);
        }
        b.position += b.velocity * dt;
        // A streak at fade pi/2 with scale 0.5 gets alpha 0.5.
        appearances[i].color.w = std::sin(dropFades[i].GetValue()) * alphaScale[i];
    }
}

}  // namespace Aperture::Photon
