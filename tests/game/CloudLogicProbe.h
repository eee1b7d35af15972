#pragma once
// What tests read of a cloud: the offset from the player it was placed at.
#include "core/Vector.h"
#include "game/components/CloudLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::CloudLogic> {
    static const SD::Vec3& Offset(const QV::CloudLogic& cloud) { return cloud.offset_; }
};

namespace qvtest {
using CloudLogicProbe = platform::TestProbe<QV::CloudLogic>;
}  // namespace qvtest
