#pragma once
// What tests read or set of the core's small types where the product has no use for it: the
// groups an action blocked, whether two values share a holder, a bound function's defaults, the
// crash report's path, the message system's clock, a string's buffer and its users, a slot
// table's cursor, and a stopwatch's offset and a timer's frame interval.
#include <cstdint>
#include <string>
#include <vector>

#include "core/ActionList.h"
#include "core/Any.h"
#include "core/BoundFunction.h"
#include "core/CrashHandler.h"
#include "core/MessageSystem.h"
#include "core/SharedString.h"
#include "core/SlotTable.h"
#include "core/Timer.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<SD::ActionList> {
    static uint32_t BlockedGroups(const SD::ActionList& list) { return list.blocked_; }
};

template <>
struct platform::TestProbe<MFCore::Any> {
    // Whether the two hold the very same value object (a copy must clone it).
    static bool SameHolder(const MFCore::Any& a, const MFCore::Any& b) { return a.holder_ == b.holder_; }
};

template <>
struct platform::TestProbe<MFCore::BoundFunction> {
    static const std::vector<MFCore::Any>& Defaults(const MFCore::BoundFunction& bound) { return bound.defaults_; }
};

template <>
struct platform::TestProbe<SD::CrashHandler> {
    static const std::string& DumpPath(const SD::CrashHandler& handler) { return handler.dumpPath_; }
};

template <>
struct platform::TestProbe<SD::Message_System> {
    // The engine clock as last read (at Initialize, a post, or an Update with work queued).
    static float Clock(const SD::Message_System& system) { return system.clock_; }
};

template <>
struct platform::TestProbe<SD::SharedString> {
    static bool HasBuffer(const SD::SharedString& text) { return text.buffer_ != nullptr; }
    // The number of strings sharing the buffer; 0 without one.
    static uint32_t UseCount(const SD::SharedString& text) { return text.count_ ? *text.count_ : 0; }
};

template <class T>
struct platform::TestProbe<SD::SlotTable<T>> {
    // A cursor past the last slot goes back to slot 0.
    static void SetCursor(SD::SlotTable<T>& table, uint32_t cursor) {
        table.cursor_ = cursor < table.Size() ? cursor : 0;
    }
};

template <>
struct platform::TestProbe<SD::Stopwatch> {
    static void SetOffset(SD::Stopwatch& watch, double seconds) { watch.offset_ = seconds; }
};

template <>
struct platform::TestProbe<SD::Timer> {
    static double FrameInterval(const SD::Timer& timer) { return timer.frameInterval_; }
};
