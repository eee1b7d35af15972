#pragma once
// The level editor's free camera: placed from its Position, Direction and Up, then, while it is
// the active camera, panned along its own axes by the editor's analog bindings. Its field of view
// stays as loaded.
#include "graphics/components/Camera.h"

namespace Aperture {

class OrthoCamera : public Camera {
public:
    // The analog bindings it moves by, which the level editor makes.
    static constexpr const char* kUpDown = "LE_Camera_UpDown";
    static constexpr const char* kLeftRight = "LE_Camera_LeftRight";
    static constexpr const char* kZoomInOut = "LE_Camera_Zoom_InOut";
    // The editor's save, Ctrl with S, whose S is also the key down: held with Ctrl it does not pan.
    static constexpr const char* kSave = "LE_Save";

    OrthoCamera() { SetID(SD::CID_OrthoCamera); }

    SD::ComponentID VGetID() const override { return SD::CID_OrthoCamera; }
    int VGetVersion() const override { return 1; }
    void VInitialize(bool fromScript) override;
    void VSerialize(SD::IStream& stream, int version) override;
    // While active: position += t x 100 x (up-down x up + zoom x dir - left-right x right), t the
    // core's frame time (dt without a core).
    void VUpdate(float dt) override;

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
