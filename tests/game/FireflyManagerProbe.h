#pragma once
// What tests do to the firefly manager that the game never does: end its instance, so that the
// next test starts with no fireflies, groups or escort; and how many fireflies it holds.
#include "game/fireflies/FireflyManager.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::Firefly_Manager> {
    // The next GetInstance makes a new one.
    static void Reset() {
        delete QV::Firefly_Manager::instance_;
        QV::Firefly_Manager::instance_ = nullptr;
    }
    static size_t FireflyCount(const QV::Firefly_Manager& manager) { return manager.fireflies_.Size(); }
};

namespace qvtest {
using FireflyManagerProbe = platform::TestProbe<QV::Firefly_Manager>;
}  // namespace qvtest
