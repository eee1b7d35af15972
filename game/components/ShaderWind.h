#pragma once
// Lets the winds that touch its object bend the object's geometry: the wind's direction and 25
// times its strength go to the geometry's wind. Once no wind touches it, the geometry eases back
// upright.
#include "core/Vector.h"
#include "engine/UpdateComponent.h"

namespace SD {
class IMessage;
}

namespace QV {

class ShaderWind : public SD::IUpdateComponent {
public:
    static constexpr float kStrengthScale = 25.0f;
    // A wind touches what it blows on at every step of the physics; one not felt for kCalmAfter
    // seconds has stopped. Its lean then halves every kReturnHalfLife seconds, and stands straight
    // once its strength is below kStillStrength (a lean of 1/2000 of the height).
    static constexpr float kCalmAfter = 0.1f;
    static constexpr float kReturnHalfLife = 0.1f;
    static constexpr float kStillStrength = 1.0f;

    ShaderWind() { SetID(SD::CID_ShaderWind); }
    ~ShaderWind() override;

    SD::ComponentID VGetID() const override { return SD::CID_ShaderWind; }
    int VGetVersion() const override { return 0; }
    void VSerialize(SD::IStream& stream, int version) override;
    void VInitialize(bool fromScript) override;
    // Eases the lean back upright once no wind has touched the object for kCalmAfter seconds.
    void VUpdate(float dt) override;

    void OnWind(SD::IMessage* message);

private:
    // Hands the geometry the wind it leans in.
    void Lean(const SD::Vec3& direction, float strength);

    float temp_ = 0.0f;
    bool listening_ = false;
    uint32_t listenIndex_ = 0;
    // The wind last handed to the geometry, and the seconds since a wind last touched the object.
    SD::Vec3 direction_;
    float strength_ = 0.0f;
    float calm_ = 0.0f;
};

}  // namespace QV
