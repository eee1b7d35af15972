/*
 * Clamps a particle's drawn size, colour and opacity to limits seen from the eye, and finds that
 * eye at the active camera.
 */
#include "graphics/photon/LightSprites.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/components/Camera.h"

namespace Aperture::Photon {

Particle LimitedLight(const Particle& particle, const LightLimits& limits, const SD::Vec3& eye) {
    Particle drawn = particle;
    const float distance = (particle.position - eye).Length();
    const float widest = limits.widestAngle * distance;
    // At distance 100 and widestAngle 0.025 the width is at most 2.5; a size that is not positive
    // draws as 0.
    drawn.size = particle.size > 0.0f ? std::min(particle.size, widest) : 0.0f;
    const float brightest = std::max({particle.color.x, particle.color.y, particle.color.z});
    // A non-number colour is drawn dark rather than passed on.
    const float scale = brightest > limits.peak ? limits.peak / brightest : (brightest >= 0.0f ? 1.0f : 0.0f);
    for (float SD::Vec4::*channel : {&SD::Vec4::x, &SD::Vec4::y, &SD::Vec4::z}) {
        const float c = particle.color.*channel * scale;
        drawn.color.*channel = c > 0.0f ? c : 0.0f;
    }
    const float opacity = particle.color.w * limits.opacityScale;
    drawn.color.w = opacity > 0.0f ? std::min(opacity, 1.0f) : 0.0f;
    return drawn;
}

bool EyePosition(SD::Vec3* eye) {
    Graphics_* graphics = Graphics_::Peek();
    Camera* camera = graphics ? graphics->GetActiveCamera() : nullptr;
    if (!camera) return false;
    *eye = camera->GetOwner() ? camera->GetOwner()->GetTransform().GetPos() : camera->GetEye();
    return true;
}

}  // namespace Aperture::Photon
