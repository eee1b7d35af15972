/*
 * Places the editor camera's object from its stored axes at initialise, and moves it along the
 * object's own axes on each Pan. Version 0 data lacks the field of view that version 1 reads
 * first.
 */
#include "graphics/components/OrthoCamera.h"

#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"

namespace Aperture {

// The right axis is Up x Direction and the dir axis -Direction; neither is normalised, so the
// file's vectors are taken as they are.
void OrthoCamera::VInitialize(bool) {
    if (!GetOwner()) return;
    // The cross product up x direction. For example, up (0,1,0) and direction (0,0,1) give right
    // (1,0,0).
    const SD::Vec3 right(up.y * direction.z - up.z * direction.y, up.z * direction.x - up.x * direction.z,
                         up.x * direction.y - up.y * direction.x);
    SD::Transform& transform = GetOwner()->GetTransform();
    transform.SetOrient(SD::Mtx33::FromColumns(right, up, -direction));
    transform.SetPos(position);
}

void OrthoCamera::VSerialize(SD::IStream& stream, int version) {
    // Any other version reads nothing and leaves the stored vectors as they are.
    if (version != 0 && version != 1) return;
    if (version == 1) SerializeFov(stream);
    SD::SerializeVec3(stream, "Position", position, SD::NumberRange::Position());
    SD::SerializeVec3(stream, "Direction", direction, SD::NumberRange::Offset());
    SD::SerializeVec3(stream, "Up", up, SD::NumberRange::Offset());
}

void OrthoCamera::Pan(float upDown, float leftRight, float zoom, float seconds) {
    if (!GetOwner()) return;
    SD::Transform& transform = GetOwner()->GetTransform();
    // For example, upDown 1 for 0.016 seconds moves the camera 1.6 units along up. A positive
    // leftRight moves it against the right axis.
    const SD::Vec3 move = transform.GetUp() * upDown + transform.GetDir() * zoom - transform.GetRight() * leftRight;
    transform.SetPos(transform.GetLocalPos() + move * (seconds * 100.0f));
}

}  // namespace Aperture
