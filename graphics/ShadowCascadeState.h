#pragma once
// The shadow cascades as the frame keeps them: the object whose light casts the shadows, each
// cascade's frustum, projection and depth range, and the atlas that holds their depth maps.
#include <cstdint>

#include "core/Matrix.h"
#include "graphics/Culling.h"

namespace SD {
class GameObject;
}  // namespace SD

namespace Aperture {

namespace Resource {
class RenderBuffer;
}  // namespace Resource

class ShadowCascadeState {
public:
    static constexpr int kCascadeCount = 3;
    // Each cascade's map is this many texels on a side; the atlas, a depth texture, holds them
    // side by side.
    static constexpr uint32_t kShadowMapSize = 512;

protected:
    SD::GameObject* shadowCasterLight = nullptr;
    Frustum cascadeFrusta[kCascadeCount];
    bool cascadesSet[kCascadeCount] = {false, false, false};
    Resource::RenderBuffer* shadowAtlas = nullptr;
    SD::Mtx44 shadowView = SD::Mtx44::Identity();
    SD::Mtx44 cascadeProjections[kCascadeCount] = {SD::Mtx44::Identity(), SD::Mtx44::Identity(), SD::Mtx44::Identity()};
    float cascadeNearFar[kCascadeCount][2] = {{0, 0}, {0, 0}, {0, 0}};
    bool cascadesFitted = false;
    // The cascades this frame redraws: the nearest every frame; while the sun stands still and
    // the atlas holds the maps of the frame before, the far two take turns (each at most one
    // frame old, looked up with the projection it was drawn with), else all three.
    bool cascadeRedrawn[kCascadeCount] = {true, true, true};
    int nextFarCascade = 1;
    // What the atlas holds: whether the frame before drew its maps, from which view of the sun
    // and into which of the atlas's device textures.
    bool mapsDrawnLastFrame = false;
    bool mapsDrawn = false;
    SD::Mtx44 mapsView = SD::Mtx44::Identity();
    uint32_t mapsCreations = 0;
};

}  // namespace Aperture
