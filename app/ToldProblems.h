#pragma once
// The problems a run tells on its log: lines at the levels of data lost, a setting or operation
// refused, or a data element skipped or given its default (notices are none). Counted from any
// thread that logs, for the run's summary.
#include <atomic>

#include "core/Logger.h"

namespace QV {

class ToldProblems : public Debug::ILineSink {
public:
    // Counts from construction until destruction (the logger's one sink).
    ToldProblems();
    ~ToldProblems() override;
    ToldProblems(const ToldProblems&) = delete;
    ToldProblems& operator=(const ToldProblems&) = delete;

    void Line(const char* line) override;
    unsigned long Count() const { return count_.load(); }

private:
    std::atomic<unsigned long> count_{0};
};

}  // namespace QV
