#include "core/WritesUnderWay.h"

#include <signal.h>

#include <atomic>

namespace SD {
namespace {

// The writes under way in the low bits, the signal held in the high ones: one word, so that a
// signal is either held by a write that has not ended or finds none under way, never lost between.
constexpr unsigned kSignalShift = 24;
constexpr unsigned kWritesMask = (1u << kSignalShift) - 1;
std::atomic<unsigned> g_writing{0};
static_assert(std::atomic<unsigned>::is_always_lock_free, "read in a signal handler");

}  // namespace

WholeFileWriting::WholeFileWriting() { g_writing.fetch_add(1); }

WholeFileWriting::~WholeFileWriting() {
    const unsigned before = g_writing.fetch_sub(1);
    const int held = static_cast<int>(before >> kSignalShift);
    if ((before & kWritesMask) != 1 || held == 0) return;
    g_writing.fetch_and(kWritesMask);
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(held, &action, nullptr);
    raise(held);
}

bool HoldSignalUntilWritesEnd(int signal) {
    unsigned now = g_writing.load();
    do {
        if ((now & kWritesMask) == 0) return false;
    } while (
        !g_writing.compare_exchange_weak(now, (now & kWritesMask) | (static_cast<unsigned>(signal) << kSignalShift)));
    return true;
}

}  // namespace SD
