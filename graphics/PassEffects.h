#pragma once
// The effects the frame's passes draw with: the shared scene effect and one effect for each role,
// bound by fixed names after the shaders are loaded.
#include <cstddef>

namespace Aperture {

namespace Resource {
class Effect;
}  // namespace Resource

class PassEffects {
public:
    // A role whose name is not loaded is left without an effect.
    enum class EffectRole {
        kUserInterface,
        kDebug,
        kMotionBlur,
        kGeometryBuffer,
        kLightPrepass,
        kShadowDepth,
        kShadowDepthAlpha,
        kCount
    };
    static const char* EffectRoleName(EffectRole role);

protected:
    Resource::Effect* sharedEffect = nullptr;
    Resource::Effect* roleEffects[static_cast<size_t>(EffectRole::kCount)] = {};
};

}  // namespace Aperture
