/*
 * Reaches the renderer's active camera and an object's follow camera for the world logic. Each
 * helper gives null or false, or does nothing, when the graphics system, its active camera, the
 * owner or the follow component is absent.
 */
#include "game/cameras/WorldCameras.h"

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "graphics/Graphics.h"

namespace QV {
namespace cameras {
namespace {

// The component found under the follow camera's ID is cast with static_cast and no type check, so
// whatever sits under that ID is used as a VernholmCameraLogic.
VernholmCameraLogic* FollowCameraOf(SD::GameObject* camera) {
    return camera ? static_cast<VernholmCameraLogic*>(camera->GetComponent(SD::CID_VernholmCameraLogic)) : nullptr;
}

}  // namespace

SD::GameObject* ActiveCameraObject() {
    Aperture::Graphics_* graphics = Aperture::Graphics_::Peek();
    Aperture::Camera* camera = graphics ? graphics->GetActiveCamera() : nullptr;
    return camera ? camera->GetOwner() : nullptr;
}

bool ActiveCameraPosition(SD::Vec3* position) {
    SD::GameObject* camera = ActiveCameraObject();
    if (!camera) return false;
    *position = camera->GetTransform().GetLocalPos();
    return true;
}

void ScaleFollowDistance(SD::GameObject* camera, double factor) {
    if (VernholmCameraLogic* follow = FollowCameraOf(camera)) follow->GrowMaxRadius(factor);
}

void SetFollowTarget(SD::GameObject* camera, SD::GameObject* target) {
    if (VernholmCameraLogic* follow = FollowCameraOf(camera)) follow->SetTarget(target);
}

}  // namespace cameras
}  // namespace QV
