#pragma once
// A manual clock and the engine core, for tests that run interpolators: Tick() moves the clock on
// and updates the interpolator system, whose instance each test destroys as it ends.
#include <gtest/gtest.h>

#include <memory>

#include "core/EngineCore.h"
#include "platform/os/Clock.h"
#include "runtime/InterpolatorSystem.h"

namespace qvtest {

class InterpolatorFixture : public ::testing::Test {
protected:
    void SetUp() override { clock.Advance(5.0); }
    void TearDown() override { SD::InterpolatorSystem::DestroyInstance(); }
    void Tick(double seconds) {
        clock.Advance(seconds);
        SD::InterpolatorSystem::GetInstance().Update(0.0f);
    }

    platform::ManualClock clock;
    platform::ScopedClock scoped{clock};
    std::unique_ptr<SD::Core> core{SD::Core::CreateInstance()};
};

}  // namespace qvtest
