#pragma once
// What tests read of the follow camera: the chase radius in force, which the level files and the
// flight grows.
#include "game/cameras/VernholmCameraLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::VernholmCameraLogic> {
    static double MaxRadius(const QV::VernholmCameraLogic& camera) { return camera.maxRadius_; }
};

namespace qvtest {
using VernholmCameraProbe = platform::TestProbe<QV::VernholmCameraLogic>;
}  // namespace qvtest
