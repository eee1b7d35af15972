#pragma once
// What tests read of the chase cameras: the point the chase camera's spring holds, and the width
// a data bar was filed with, which its value scales.
#include "core/Vector.h"
#include "game/cameras/ChaseCameras.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::ObscuraCameraLogic> {
    static const SD::Vec3& SpringPoint(const QV::ObscuraCameraLogic& camera) { return camera.spring_; }
};

template <>
struct platform::TestProbe<QV::DataBarController> {
    static float InitialScaleX(const QV::DataBarController& bar) { return bar.initialScaleX_; }
};

namespace qvtest {
using ChaseCameraProbe = platform::TestProbe<QV::ObscuraCameraLogic>;
using DataBarProbe = platform::TestProbe<QV::DataBarController>;
}  // namespace qvtest
