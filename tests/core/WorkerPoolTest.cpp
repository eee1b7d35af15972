/*
 * Tests SD::WorkerPool. Start(n) launches two fewer workers than n processors, and none below
 * three, each worker with its own done event. QueueJob hands one worker a function and three
 * uintptr_t arguments, and WaitForJob or DoneEvent reports when that job has finished. Jobs run
 * once, on a thread other than the caller's. A done event stays set until another job is queued on
 * that worker. Jobs for workers that do not exist are refused, and StopAll empties the pool so
 * that a later Start works again. The default Start counts only the processors the calling thread
 * may run on.
 */
#include "core/WorkerPool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <atomic>
#include <thread>

namespace {

// Job arguments are plain integers. Here target carries the address of a std::atomic<uintptr_t>,
// so fetch_add keeps concurrent additions whole.
void AddArguments(uintptr_t target, uintptr_t a, uintptr_t b) {
    reinterpret_cast<std::atomic<uintptr_t>*>(target)->fetch_add(a + b);
}

void RecordThread(uintptr_t target, uintptr_t, uintptr_t) {
    *reinterpret_cast<std::thread::id*>(target) = std::this_thread::get_id();
}

TEST(WorkerPool, StartsTwoFewerWorkersThanProcessors) {
    struct Case {
        unsigned processors;
        size_t workers;
    };
    // 3 processors give 1 worker and 8 give 6, while 0 to 2 give none rather than a count wrapped
    // below zero.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 0}, Case{3, 1}, Case{4, 2}, Case{8, 6}}) {
        SD::WorkerPool pool;
        pool.Start(c.processors);
        EXPECT_EQ(pool.Size(), c.workers) << c.processors << " processors";
        for (size_t i = 0; i < c.workers; ++i) {
            ASSERT_NE(pool.DoneEvent(i), nullptr);
            EXPECT_EQ(pool.DoneEvent(i)->Wait(0), platform::WaitResult::TimedOut) << "no job has run yet";
        }
        // An index equal to Size is past the last worker and yields nullptr.
        EXPECT_EQ(pool.DoneEvent(c.workers), nullptr);
    }
}

TEST(WorkerPool, JobRunsOnceOnItsWorkerAndCompletionStaysSignalled) {
    SD::WorkerPool pool;
    pool.Start(4);
    std::atomic<uintptr_t> sum{0};
    ASSERT_TRUE(pool.QueueJob(1, &AddArguments, reinterpret_cast<uintptr_t>(&sum), 20, 22));
    ASSERT_TRUE(pool.WaitForJob(1));
    EXPECT_EQ(sum.load(), 42u);
    EXPECT_EQ(pool.DoneEvent(1)->Wait(0), platform::WaitResult::Signalled);
    EXPECT_TRUE(pool.WaitForJob(1, 0)) << "the done event stays set";
    // Each worker has its own done event, so finishing worker 1's job leaves worker 0's event
    // unset.
    EXPECT_EQ(pool.DoneEvent(0)->Wait(0), platform::WaitResult::TimedOut) << "the other worker had no job";

    std::thread::id worker;
    ASSERT_TRUE(pool.QueueJob(0, &RecordThread, reinterpret_cast<uintptr_t>(&worker), 0, 0));
    ASSERT_TRUE(pool.WaitForJob(0));
    EXPECT_NE(worker, std::thread::id());
    EXPECT_NE(worker, std::this_thread::get_id());
    // Had the first job run again on worker 1, sum would now exceed 42.
    EXPECT_EQ(sum.load(), 42u) << "a job runs once";
}

TEST(WorkerPool, RepeatedJobsEachSignalTheirOwnCompletion) {
    SD::WorkerPool pool;
    pool.Start(3);
    std::atomic<uintptr_t> sum{0};
    for (uintptr_t round = 1; round <= 50; ++round) {
        ASSERT_TRUE(pool.QueueJob(0, &AddArguments, reinterpret_cast<uintptr_t>(&sum), round, 0));
        ASSERT_TRUE(pool.WaitForJob(0));
        // After round r the sum is 1+...+r = r(r+1)/2, for example 55 after round 10. Completion
        // reported before the job ran would leave the sum short.
        ASSERT_EQ(sum.load(), round * (round + 1) / 2) << "completion seen before the job ran";
    }
}

// Signals that it started, then holds the worker until released.
struct HeldJob {
    platform::Event started{true, false};
    platform::Event release{true, false};
    // Blocks its worker until release is set, so the test decides when the job ends.
    static void Run(uintptr_t self, uintptr_t, uintptr_t) {
        auto* job = reinterpret_cast<HeldJob*>(self);
        job->started.Set();
        job->release.Wait();
    }
};

TEST(WorkerPool, JobQueuedWhileAnotherRunsIsNotReportedDoneEarly) {
    SD::WorkerPool pool;
    pool.Start(3);
    HeldJob first, second;
    ASSERT_TRUE(pool.QueueJob(0, &HeldJob::Run, reinterpret_cast<uintptr_t>(&first), 0, 0));
    first.started.Wait();
    // Queued while the first job still holds worker 0, so this job must wait behind it.
    ASSERT_TRUE(pool.QueueJob(0, &HeldJob::Run, reinterpret_cast<uintptr_t>(&second), 0, 0));
    first.release.Set();
    second.started.Wait();
    // The second job is running now, so worker 0's done event must be unset even though the first
    // job has finished.
    EXPECT_EQ(pool.DoneEvent(0)->Wait(0), platform::WaitResult::TimedOut)
        << "the end of the first job signalled the second as done";
    second.release.Set();
    EXPECT_TRUE(pool.WaitForJob(0));
}

TEST(WorkerPool, RefusesJobsForMissingWorkers) {
    SD::WorkerPool pool;
    pool.Start(2);
    // Two processors give no workers, so worker 0 does not exist.
    EXPECT_FALSE(pool.QueueJob(0, &RecordThread, 0, 0, 0));
    EXPECT_FALSE(pool.WaitForJob(0, 0));
}

TEST(WorkerPool, StopsIdleWorkersAndCanStartAgain) {
    SD::WorkerPool pool;
    pool.Start(8);
    // Stopping idle workers and then starting with 4 processors must give 2 new workers that still
    // run jobs.
    pool.StopAll();
    EXPECT_EQ(pool.Size(), 0u);
    pool.Start(4);
    EXPECT_EQ(pool.Size(), 2u);
    std::atomic<uintptr_t> sum{0};
    ASSERT_TRUE(pool.QueueJob(1, &AddArguments, reinterpret_cast<uintptr_t>(&sum), 1, 2));
    EXPECT_TRUE(pool.WaitForJob(1));
    EXPECT_EQ(sum.load(), 3u);
}

TEST(WorkerPool, DefaultStartFollowsTheMachine) {
    SD::WorkerPool pool;
    pool.Start();
    EXPECT_EQ(pool.Size(), SD::WorkerPool::WorkerCountFor(platform::ProcessorCount()));
}

// A game narrowed to some of the machine's processors (a container's CPU set, taskset) counts only
// those: on one processor the pool starts no worker to fight the game's own thread for it.
TEST(WorkerPool, DefaultStartCountsOnlyTheProcessorsTheGameMayRunOn) {
    // The affinity is narrowed on a new thread, so the test's main thread keeps all its
    // processors.
    std::thread([] {
        cpu_set_t allowed;
        ASSERT_EQ(sched_getaffinity(0, sizeof(allowed), &allowed), 0);
        // Takes the lowest CPU the thread may use and pins the thread to that CPU alone.
        int first = 0;
        while (!CPU_ISSET(first, &allowed)) ++first;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        ASSERT_EQ(sched_setaffinity(0, sizeof(one), &one), 0);
        // ProcessorCount follows the calling thread's affinity, so it reads 1 here, and with one
        // processor the pool starts no worker.
        EXPECT_EQ(platform::ProcessorCount(), 1u);
        SD::WorkerPool pool;
        pool.Start();
        EXPECT_EQ(pool.Size(), 0u);
    }).join();
}

}  // namespace
