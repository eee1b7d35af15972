#pragma once
// The level editor's free camera: placed from its Position, Direction and Up, then panned along
// its own axes as the editor steers it (the editor decides which of its keys reach it). Its field
// of view stays as loaded.
#include "graphics/components/Camera.h"

namespace Aperture {

class OrthoCamera : public Camera {
public:
    OrthoCamera() { SetID(SD::CID_OrthoCamera); }

    SD::ComponentID VGetID() const override { return SD::CID_OrthoCamera; }
    int VGetVersion() const override { return 1; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int version) override;
    // Nothing: the field of view does not ease towards a target as a plain camera's does.
    void VUpdate(float) override {}
    // Moves the camera for `seconds` at 100 units a second times each amount: position +=
    // seconds x 100 x (upDown x up + zoom x dir - leftRight x right).
    void Pan(float upDown, float leftRight, float zoom, float seconds);

    const SD::Vec3& GetPosition() const { return position; }
    void SetPosition(const SD::Vec3& p) { position = p; }
    const SD::Vec3& GetDirection() const { return direction; }
    void SetDirection(const SD::Vec3& d) { direction = d; }
    const SD::Vec3& GetUp() const { return up; }
    void SetUp(const SD::Vec3& u) { up = u; }

private:
    SD::Vec3 position{0.0f, 0.0f, 0.0f};
    SD::Vec3 direction{0.0f, 0.0f, 0.0f};
    SD::Vec3 up{0.0f, 0.0f, 0.0f};
};

}  // namespace Aperture
