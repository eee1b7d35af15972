#pragma once
// What tests read of a trigger: whether it fired, the actions named in its data, the callbacks
// whose owners are still there and the script function it calls.
#include <cstddef>
#include <string>
#include <vector>

#include "core/SharedString.h"
#include "game/components/Trigger.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::Trigger> {
    static bool IsFired(const QV::Trigger& trigger) { return trigger.fired_; }
    static const std::vector<std::string>& ActionNames(const QV::Trigger& trigger) { return trigger.actionNames_; }
    // Callbacks whose owners have gone are dropped first, as the trigger does before it calls.
    static size_t CallbackCount(QV::Trigger& trigger) {
        trigger.DropExpiredCallbacks();
        return trigger.callbacks_.size();
    }
    static const SD::SharedString& LuaFunction(const QV::Trigger& trigger) { return trigger.luaFunction_; }
};

namespace qvtest {
using TriggerProbe = platform::TestProbe<QV::Trigger>;
}  // namespace qvtest
