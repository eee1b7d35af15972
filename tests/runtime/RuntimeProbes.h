#pragma once
// What tests read of the runtime's private state: a curve's durations, the entries behind each
// input binding, and the names a binding set recorded.
#include <cstddef>
#include <string>
#include <vector>

#include "platform/TestProbe.h"
#include "runtime/Curve.h"
#include "runtime/InputBindingSet.h"
#include "runtime/InputBindings.h"

template <>
struct platform::TestProbe<SD::Curve> {
    static const std::vector<double>& Durations(const SD::Curve& curve) { return curve.durations_; }
    static double TotalDuration(const SD::Curve& curve) { return curve.totalDuration_; }
};

template <>
struct platform::TestProbe<SD::InputBindings> {
    static bool HasDigital(const SD::InputBindings& b, const std::string& name) { return b.digital_.count(name) != 0; }
    static bool HasAnalog(const SD::InputBindings& b, const std::string& name) { return b.analog_.count(name) != 0; }
    // 0 for a name not bound.
    static size_t DigitalEntries(const SD::InputBindings& b, const std::string& name) {
        auto it = b.digital_.find(name);
        return it == b.digital_.end() ? 0 : it->second.codes.size();
    }
    static size_t AnalogEntries(const SD::InputBindings& b, const std::string& name) {
        auto it = b.analog_.find(name);
        return it == b.analog_.end() ? 0 : it->second.entries.size();
    }
};

template <>
struct platform::TestProbe<SD::InputBindingSet> {
    static const std::vector<std::string>& DigitalNames(const SD::InputBindingSet& s) { return s.digitalNames_; }
    static const std::vector<std::string>& AnalogNames(const SD::InputBindingSet& s) { return s.analogNames_; }
};
