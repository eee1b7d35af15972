#pragma once
// What tests read of the engine core: whether a quit was asked for, and the systems in update
// order.
#include <vector>

#include "core/EngineCore.h"
#include "core/System.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<SD::Core> {
    static bool IsQuitting(const SD::Core& core) { return core.quit_; }
    static const std::vector<SD::ISystem*>& Systems(const SD::Core& core) { return core.systems_; }
};

namespace qvtest {
using CoreProbe = platform::TestProbe<SD::Core>;
}  // namespace qvtest
