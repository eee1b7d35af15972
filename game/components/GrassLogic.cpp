/*
 * GrassPatchLogic fills an empty patch with count_ copies of the named blade blueprint, turned
 * evenly about Y, and each frame gives about one blade in three a small random turn about all
 * three axes. NaiveGrassBillboardLogic waits a random number of frames up to kMaxWait. It then
 * resets its orientation, turns it a quarter turn toward the camera's side and starts a new wait.
 */
#include "game/components/GrassLogic.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/Transform.h"
#include "game/cameras/WorldCameras.h"
#include "game/world/WorldLogic.h"
#include "platform/os/Random.h"

namespace QV {
namespace {

// The most blades a patch makes: a ring of them, each an object of the pool.
constexpr double kMostBlades = 360;

}  // namespace

void GrassPatchLogic::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(blade_, "Name of Grass Object To Make", "String");
    SD::SerializeWithin(stream, count_, "Number of Grass Objects To Make", "Integer",
                        SD::NumberRange::Count(kMostBlades));
}

void GrassPatchLogic::VInitialize(bool) {
    SD::GameObject* owner = GetOwner();
    SD::Factory_* factory = SD::Factory_::GetInstance();
    // Blades are made only when the patch has no children, so initializing again does not double
    // them.
    if (!owner || !factory || !owner->GetChildren().Empty()) return;
    for (int k = 0; k < count_; ++k) {
        SD::GameObject* blade = factory->CreateObject(blade_.c_str(), owner);
        // A failed creation ends the loop, leaving the patch with fewer blades.
        if (!blade) break;
        // Blade k turns k/count_ of a full circle: with 4 blades, that is 0, 90, 180 and 270
        // degrees. A count of 0 never enters the loop, so it never divides.
        blade->GetTransform().RotateLocalYRad(static_cast<float>(k) * 2.0f * SD::kPi / static_cast<float>(count_));
        blade->Initialize(false);
    }
}

void GrassPatchLogic::VUpdate(float) {
    if (!GetOwner()) return;
    constexpr float w = 2.0f * SD::kPi * 0.002f;
    for (SD::GameObject* blade : GetOwner()->GetChildren()) {
        if (platform::crt_rand() % 3 != 0) continue;
        const float r = RandomAngle(w);
        SD::Transform& transform = blade->GetTransform();
        transform.RotateLocalYRad(r);
        transform.RotateLocalZRad(r);
        transform.RotateLocalXRad(r);
    }
}

void NaiveGrassBillboardLogic::VInitialize(bool) { counter_ = SD::RandomInt(0, kMaxWait); }

void NaiveGrassBillboardLogic::VUpdate(float) {
    if (!GetOwner() || ++counter_ <= kMaxWait) return;
    SD::Transform& transform = GetOwner()->GetTransform();
    SD::Vec3 camera;
    if (!cameras::ActiveCameraPosition(&camera)) camera = SD::Vec3();
    transform.SetOrient(SD::Mtx33::Identity());
    // A camera at or left of the object in x gives one quarter turn, otherwise the opposite one.
    // Without an active camera, the origin stands in for its position.
    transform.RotateLocalZRad(camera.x <= transform.GetLocalPos().x ? 1.5707964f : -1.5707964f);
    transform.RotateLocalXRad(SD::kPi);
    counter_ = SD::RandomInt(0, kMaxWait);
}

}  // namespace QV
