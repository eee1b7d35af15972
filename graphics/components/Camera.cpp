/*
 * Turns the owner's transform into a view matrix and its mirror in y = 0, builds both culling
 * frusta from them and a given projection, and hands the view constants to effects.
 * UpdateViewMatrix must run before UpdateFrusta and the constant setters, because those read only
 * the stored matrices and eye. SetFov clamps the field of view when it is loaded, and VUpdate
 * eases it toward its target each frame.
 */
#include "graphics/components/Camera.h"

#include <cmath>
#include <cstring>

#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/resources/Effect.h"
#include "platform/gfx/ViewMath.h"

namespace Aperture {
namespace {

// Copies the sixteen elements in the same order with no transpose, so both matrix types must share
// one element layout.
platform::gfx::Matrix ToDevice(const SD::Mtx44& m) {
    platform::gfx::Matrix out;
    std::memcpy(out.m, m.m, sizeof(out.m));
    return out;
}

SD::Mtx44 FromDevice(const platform::gfx::Matrix& m) {
    SD::Mtx44 out;
    std::memcpy(out.m, m.m, sizeof(out.m));
    return out;
}

}  // namespace

void Camera::SetFov(float degrees) {
    // The test is written negated so that NaN also lands here: NaN and 200 become kMaxFov, and the
    // next test turns 0 or -5 into kDefaultFov.
    if (!(degrees < kMaxFov)) degrees = kMaxFov;
    if (!(degrees > 0.0f)) degrees = kDefaultFov;
    fov = degrees;
}

void Camera::SerializeFov(SD::IStream& stream) {
    stream.Serialize(fov, "FOV", "Float");
    SetFov(fov);
}

void Camera::VSerialize(SD::IStream& stream, int version) {
    // Other versions read nothing and leave the field of view as it stands.
    if (version == 1) SerializeFov(stream);
}

void Camera::VRegister() { Graphics_::GetInstance()->GetSceneLists().AddCamera(this); }

void Camera::VUnregister() {
    if (Graphics_* graphics = Graphics_::Peek()) graphics->GetSceneLists().Cameras().Remove(this);
}

void Camera::VUpdate(float dt) {
    if (!(dt > 0.0f)) return;
    // Easing from 45 toward 25 at dt = 1/60 shrinks the gap of 20 to 19.2 (fov 44.2); two such
    // frames, or one frame of 1/30, both give 43.432.
    fov = targetFov + (fov - targetFov) * std::pow(kFovEaseKeep, dt / kFovEaseStep);
}

void Camera::UpdateViewMatrix() {
    if (!GetOwner()) return;
    SD::Transform& transform = GetOwner()->GetTransform();
    eye = transform.GetPos();
    viewDir = transform.GetDir();
    const SD::Vec3 at = eye + viewDir;
    const SD::Vec3 up = transform.GetUp();
    platform::gfx::Matrix m =
        platform::gfx::MatrixLookAtLH({eye.x, eye.y, eye.z}, {at.x, at.y, at.z}, {up.x, up.y, up.z});
    // The plain view is stored before the flip below, because the flip changes m in place.
    view = FromDevice(m);
    // Mirroring in y = 0 flips the terms that mix y with the other axes and the translation's y.
    for (int index : {1, 4, 6, 7, 9, 13}) m.m[index] *= -1.0f;
    reflectedView = FromDevice(m);
}

void Camera::UpdateFrusta(const SD::Mtx44& projection) {
    const platform::gfx::Matrix p = ToDevice(projection);
    Frustum::Build(FromDevice(platform::gfx::MatrixMultiply(ToDevice(view), p)), frustum);
    Frustum::Build(FromDevice(platform::gfx::MatrixMultiply(ToDevice(reflectedView), p)), reflectedFrustum);
}

void Camera::SetViewConstants(Resource::Effect* effect) const {
    if (!effect) return;
    effect->SetMatrix("view", view);
    effect->SetVector4("viewPos", eye.x, eye.y, eye.z, 1.0f);
    effect->SetVector4("view_dir", viewDir.x, viewDir.y, viewDir.z, 0.0f);
}

void Camera::SetReflectedViewConstants(Resource::Effect* effect) const {
    if (!effect) return;
    effect->SetMatrix("view", reflectedView);
    // view_dir is not set here, so the effect keeps whatever value was set on it last.
    effect->SetVector4("viewPos", eye.x, -eye.y, eye.z, 1.0f);
}

void SetActiveCamera(Camera* camera) {
    if (camera) Graphics_::GetInstance()->MoveCameraToFront(camera);
}

}  // namespace Aperture
