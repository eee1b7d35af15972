#include "graphics/components/OrthoCamera.h"

#include "core/EngineCore.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "runtime/Input.h"

namespace Aperture {

// The right axis is Up x Direction and the dir axis -Direction; neither is normalised, so the
// file's vectors are taken as they are.
void OrthoCamera::VInitialize(bool) {
    if (!GetOwner()) return;
    const SD::Vec3 right(up.y * direction.z - up.z * direction.y, up.z * direction.x - up.x * direction.z,
                         up.x * direction.y - up.y * direction.x);
    SD::Transform& transform = GetOwner()->GetTransform();
    transform.SetOrient(SD::Mtx33::FromColumns(right, up, -direction));
    transform.SetPos(position);
}

void OrthoCamera::VSerialize(SD::IStream& stream, int version) {
    if (version != 0 && version != 1) return;
    if (version == 1) SerializeFov(stream);
    SD::SerializeVec3(stream, "Position", position, SD::NumberRange::Position());
    SD::SerializeVec3(stream, "Direction", direction, SD::NumberRange::Offset());
    SD::SerializeVec3(stream, "Up", up, SD::NumberRange::Offset());
}

void OrthoCamera::VUpdate(float dt) {
    if (!GetOwner()) return;
    SD::Input_* input = SD::Input_::GetInstance();
    if (!input) return;
    // Its keys are the cursor's in the editor's other views: only the view looked through moves.
    const Graphics_* graphics = Graphics_::Peek();
    if (!graphics || graphics->GetActiveCamera() != this) return;
    SD::Transform& transform = GetOwner()->GetTransform();
    const bool saving = input->GetKeyState(SD::key_CONTROL) && input->GetDigital(kSave);
    const float upDown = saving ? 0.0f : input->GetAnalog(kUpDown);
    const float leftRight = input->GetAnalog(kLeftRight);
    const float zoom = input->GetAnalog(kZoomInOut);
    // The editor pauses play, and the renderer then hands its cameras no time: the camera moves
    // by the core's frame time, as the editor's cursor does.
    const SD::Core* core = SD::Core::GetInstance();
    const float s = (core ? static_cast<float>(core->GetFrameTime()) : dt) * 100.0f;
    const SD::Vec3 move = transform.GetUp() * upDown + transform.GetDir() * zoom - transform.GetRight() * leftRight;
    transform.SetPos(transform.GetLocalPos() + move * s);
}

}  // namespace Aperture
