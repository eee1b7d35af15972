#pragma once
// What tests set on the factory without a configuration file: the folder blueprints are read
// from and written to, and the format objects are read in ("txt" or "xml").
#include <string>

#include "engine/Factory.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<SD::Factory_> {
    static void SetObjectPath(SD::Factory_& factory, const std::string& path) { factory.objectPath_ = path; }
    static void SetObjectInFormat(SD::Factory_& factory, const std::string& format) {
        factory.objectInFormat_ = format;
    }
};

namespace qvtest {
using FactoryProbe = platform::TestProbe<SD::Factory_>;
}  // namespace qvtest
