#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include <unistd.h>

#include "core/Logger.h"
#include "platform/os/Threads.h"
#include "sound/engine/thread/SxThread.h"
#include "support/TempTree.h"

namespace {

using namespace SX;

struct Seen {
    std::atomic<bool> ran{false};
    std::string name;
};

void Routine(void* context) {
    auto* seen = static_cast<Seen*>(context);
    seen->name = platform::CurrentThreadName();
    seen->ran = true;
}

// 128 KB of locals, each page touched: what a routine of the default properties' 8 KB stack may
// use, as that size is only what the stack starts with. (Under ThreadSanitizer the sanitizer's own
// thread data takes a part of every stack, so the test keeps well inside the megabyte.)
void DeepRoutine(void* context) {
    volatile char locals[128 * 1024];
    for (size_t i = 0; i < sizeof locals; i += 4096) locals[i] = 1;
    Routine(context);
}

TEST(SxThread, StartsNamedWithATinyOrDefaultStackThatHoldsWhatItsRoutineUses) {
    for (const uint32_t stackSize : {256u, SxThreadProperties().stackSize}) {
        Seen seen;
        SxThreadHandle handle;
        SxThreadProperties props;
        props.stackSize = stackSize;
        SxThread::Create(DeepRoutine, &seen, props, handle, "SX::BankManager");
        ASSERT_NE(handle, nullptr);
        handle->Join();
        EXPECT_TRUE(seen.ran) << stackSize;
        EXPECT_EQ(seen.name, "SX::BankManager");
    }
}

TEST(SxThread, RefusedPriorityOrAffinityIsAWarningAndTheThreadRuns) {
    Debug::GlobalLogger logger;
    qvtest::StderrCapture capture;
    Seen seen;
    SxThreadHandle handle;
    SxThreadProperties props;
    props.priority = SxThreadPriority_TimeCritical;  // refused without privileges
    props.affinityMask = 0x80000000u;                // processor 31: refused on smaller machines
    SxThread::Create(Routine, &seen, props, handle, "SX::EventManager");
    ASSERT_NE(handle, nullptr);
    handle->Join();
    EXPECT_TRUE(seen.ran);
    std::string err = capture.Text();
    if (geteuid() != 0) {
        EXPECT_NE(err.find("without its priority 15"), std::string::npos) << err;
    }
    if (platform::ProcessorCount() < 32) {
        EXPECT_NE(err.find("warning in function SX::SxThread::Create"), std::string::npos) << err;
        EXPECT_NE(err.find("without its affinity mask 0x80000000"), std::string::npos) << err;
    }
}

TEST(SxThread, NoRoutineNoThread) {
    SxThreadHandle handle;
    SxThread::Create(nullptr, nullptr, SxThreadProperties{}, handle, "SX::IOThread");
    EXPECT_EQ(handle, nullptr);
}

}  // namespace
