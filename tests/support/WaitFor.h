#pragma once
// Waiting on another thread's work from a test: polls with 1 ms real sleeps until done() or two
// seconds passed, and gives done()'s last answer.
#include <chrono>
#include <thread>

namespace qvtest {

template <typename Done>
bool WaitFor(Done done) {
    for (int i = 0; i < 2000; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

}  // namespace qvtest
