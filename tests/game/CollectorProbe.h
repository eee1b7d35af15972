#pragma once
// What tests read of a collector: how many collections it waits for, how many it has had and
// the actions it runs when they are all in.
#include <string>
#include <vector>

#include "game/components/Collector.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::Collector> {
    static int TargetCount(const QV::Collector& c) { return c.targetCount_; }
    static int Collected(const QV::Collector& c) { return c.collected_; }
    static const std::vector<std::string>& ActionNames(const QV::Collector& c) { return c.actionNames_; }
};

namespace qvtest {
using CollectorProbe = platform::TestProbe<QV::Collector>;
}  // namespace qvtest
