#pragma once
// How the small lights of the fireflies (their glow, trail and motes) and the collection's sparks
// are drawn, whatever their particles hold: each sprite is at most a small angle wide as seen from
// the eye, so it stays a point of light on screen however near it flies, and its colour is held
// to a peak with its hue kept, so overlapping sprites and the bloom add a soft warm light rather
// than a white disc. The particles themselves keep the sizes and colours their effects give them.
#include <cstdint>

#include "core/Vector.h"
#include "graphics/photon/ParticleSystem.h"

namespace Aperture::Photon {

struct LightLimits {
    // The widest a sprite is drawn, over its distance from the eye: its width's share of the
    // view is this over the view's width at unit distance (0.7 at the narrowest field of view).
    float widestAngle = 0.0f;
    // The brightest channel of a sprite's colour; the others keep their share of it.
    float peak = 1.0f;
    // The sprite's opacity, times this and held within 0..1.
    float opacityScale = 1.0f;
};

// The particle as drawn under the limits, seen from `eye`.
Particle LimitedLight(const Particle& particle, const LightLimits& limits, const SD::Vec3& eye);

// Where the active camera stands now; false without one.
bool EyePosition(SD::Vec3* eye);

}  // namespace Aperture::Photon
