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
    // The effects the passes look up by name as they draw, beside the roles'. The particles' depth
    // step is none of them: it draws only when its effect is there.
    static constexpr const char* kPassEffectNames[] = {
        "sprite", "light_prepass_spot", "grass", "sky", "particle_target", "blur", "copy", "blend", "DepthOfField"};

protected:
    Resource::Effect* sharedEffect = nullptr;
    Resource::Effect* roleEffects[static_cast<size_t>(EffectRole::kCount)] = {};
};

}  // namespace Aperture
