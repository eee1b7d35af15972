#pragma once
// What tests read of the ring of spinning lights: the lights it made and the angle of each.
#include <vector>

#include "engine/GameObjectHandle.h"
#include "game/components/CircularSpinningLightLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::CircularSpinningLightLogic> {
    using Ring = QV::CircularSpinningLightLogic;
    static const std::vector<SD::GameObjectHandle>& Lights(const Ring& ring) { return ring.lights_; }
    static const std::vector<float>& Angles(const Ring& ring) { return ring.angles_; }
};

namespace qvtest {
using CircularSpinningLightProbe = platform::TestProbe<QV::CircularSpinningLightLogic>;
}  // namespace qvtest
