#pragma once
// The base of the fixtures that run a whole sound engine. A test that walks a table of cases,
// each needing an engine of its own, calls Restart between them: the fixture's own TearDown and
// SetUp run, and the next case meets a new engine object with nothing the case before left in it.
#include <gtest/gtest.h>

#include "sound/engine/CSxEngine.h"

namespace sxtest {

class EngineFixture : public ::testing::Test {
protected:
    void Restart() {
        TearDown();
        EXPECT_FALSE(SX::SxEngineExists()) << "the fixture's teardown left its engine object";
        SetUp();
    }
};

}  // namespace sxtest
