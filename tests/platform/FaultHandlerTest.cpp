#include "platform/crash/FaultHandler.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "support/TempTree.h"

namespace {

void ReportToStderr(const platform::crash::FaultInfo& fault) { platform::crash::WriteFaultReport(2, fault); }

TEST(FaultHandler, ReportNamesSignalAddressAndBacktrace) {
    FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    platform::crash::FaultInfo fault;
    fault.signal = SIGBUS;
    fault.code = 2;
    fault.address = reinterpret_cast<const void*>(uintptr_t(0xdead0));
    ASSERT_TRUE(platform::crash::WriteFaultReport(fileno(file), fault));
    std::rewind(file);
    char text[4096] = {};
    size_t n = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    const std::string report(text, n);
    EXPECT_EQ(report.rfind("Fatal signal 7 (SIGBUS), code 2\nAddress: 0xdead0\nBacktrace:\n", 0), 0u) << report;
    EXPECT_GT(report.size(), 60u) << "frames follow";
}

TEST(FaultHandlerDeathTest, FilterRunsThenTheSignalStillKills) {
    struct Case {
        int signal;
        const char* name;
    };
    for (Case c : {Case{SIGFPE, "SIGFPE"}, Case{SIGILL, "SIGILL"}, Case{SIGABRT, "SIGABRT"}}) {
        EXPECT_EXIT((platform::crash::ReserveFaultStack(16384), platform::crash::InstallFaultFilter(&ReportToStderr),
                     raise(c.signal)),
                    testing::KilledBySignal(c.signal), std::string("\\(") + c.name + "\\)");
    }
}

// A filter that would end the process with a code of its own, so that a death test sees whether
// it ran.
void ExitThree(const platform::crash::FaultInfo&) { _exit(3); }

// The filter is a seam: the first installed stays until it removes itself, which puts back the
// handlers that were there before it; a second or null is refused with a line naming the seam.
TEST(FaultHandler, TheFirstFilterStaysUntilItRemovesItself) {
    using platform::crash::FaultFilter;
    enum Step { kInstall, kRemove };
    const struct {
        Step step;
        FaultFilter filter;
        bool accepted;
        const char* refusal;
        bool handled;  // the filter's handler in place after the step
    } steps[] = {
        {kInstall, nullptr, false, "null refused", false},
        {kInstall, &ReportToStderr, true, nullptr, true},
        {kInstall, &ExitThree, false, "a second implementation refused", true},
        {kInstall, &ReportToStderr, true, nullptr, true},  // again: no change
        {kInstall, nullptr, false, "null refused", true},
        {kRemove, &ExitThree, true, nullptr, true},  // not installed: removes nothing
        {kRemove, nullptr, true, nullptr, true},
        {kRemove, &ReportToStderr, true, nullptr, false},  // the previous handlers come back
        {kInstall, &ExitThree, true, nullptr, true},
        {kRemove, &ExitThree, true, nullptr, false},
    };
    struct sigaction before {};
    sigaction(SIGSEGV, nullptr, &before);
    int at = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE("step " + std::to_string(at++));
        if (s.step == kInstall) {
            qvtest::StderrCapture err;
            EXPECT_EQ(platform::crash::InstallFaultFilter(s.filter), s.accepted);
            const std::string said = err.Text();
            if (s.refusal)
                EXPECT_EQ(said.rfind(std::string("seam \"platform::crash::FaultFilter\": ") + s.refusal, 0), 0u)
                    << said;
            else
                EXPECT_EQ(said, "");
        } else {
            platform::crash::RemoveFaultFilter(s.filter);
        }
        struct sigaction now {};
        sigaction(SIGSEGV, nullptr, &now);
        EXPECT_EQ(now.sa_sigaction != before.sa_sigaction, s.handled);
    }
}

// Neither a refused filter nor a removal by one that is not installed changes which filter a
// fault reaches: the first one's report is written and the signal still kills.
TEST(FaultHandlerDeathTest, AFaultReachesTheFirstFilterOnly) {
    EXPECT_EXIT(
        (platform::crash::InstallFaultFilter(&ReportToStderr), platform::crash::InstallFaultFilter(&ExitThree),
         platform::crash::RemoveFaultFilter(&ExitThree), platform::crash::InstallFaultFilter(nullptr), raise(SIGABRT)),
        testing::KilledBySignal(SIGABRT), "refused.*Fatal signal 6 \\(SIGABRT\\)");
}

}  // namespace
