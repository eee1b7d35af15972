/*
 * Serves a deferred hook on top of a blocking one. Read and Write only queue a Job that holds
 * pointers to the caller's descriptor, info and completion, so these must stay valid until the
 * completion is called. Worker threads take jobs from the front of the queue, make the blocking
 * call on the wrapped hook and pass its result to the completion. Cancel and the destructor
 * complete jobs that never ran with SX_Fail. All queue state is guarded by lock_, and every
 * completion is called with the lock released.
 */
#include "sound/stream/lowlevel/CSxDeferredIOWorkers.h"

#include <algorithm>

namespace SX {

CSxDeferredIOWorkers::CSxDeferredIOWorkers(StreamMgr::ISxIOHookBlocking& files, uint32_t maxConcurrent)
    : files_(files) {
    // The thread count is maxConcurrent clamped to the range 1 to kMaxWorkers: 0 gives one worker
    // and 20 gives eight.
    const uint32_t count = std::clamp<uint32_t>(maxConcurrent, 1, kMaxWorkers);
    workers_.reserve(count);
    for (uint32_t i = 0; i < count; ++i) workers_.emplace_back([this] { Work(); });
}

CSxDeferredIOWorkers::~CSxDeferredIOWorkers() {
    // Queued jobs are taken out under the lock together with setting stop_, so no worker can start
    // one of them afterwards.
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(lock_);
        stop_ = true;
        left.swap(jobs_);
    }
    wake_.notify_all();
    // Each worker finishes the job it holds before it returns, so the joins wait for those
    // transfers to complete.
    for (std::thread& worker : workers_) worker.join();
    for (const Job& job : left) job.completion->Complete(SX_Fail);
}

SXRESULT CSxDeferredIOWorkers::Queue(const Job& job) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Once stop_ is set, a new job is refused with SX_Fail and its completion is never called.
        if (stop_) return SX_Fail;
        jobs_.push_back(job);
    }
    wake_.notify_one();
    return SX_Success;
}

SXRESULT CSxDeferredIOWorkers::Read(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer,
                                    SxIOTransferInfo& info, StreamMgr::ISxIOCompletion& completion) {
    return Queue({false, &desc, heuristics, buffer, &info, &completion});
}

SXRESULT CSxDeferredIOWorkers::Write(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer,
                                     SxIOTransferInfo& info, StreamMgr::ISxIOCompletion& completion) {
    return Queue({true, &desc, heuristics, buffer, &info, &completion});
}

void CSxDeferredIOWorkers::Cancel(SxFileDesc& desc) {
    std::vector<StreamMgr::ISxIOCompletion*> cancelled;
    {
        std::lock_guard<std::mutex> lock(lock_);
        for (auto job = jobs_.begin(); job != jobs_.end();) {
            // The same open file, whichever copy of its descriptor the caller holds.
            if (job->desc->file == desc.file && job->desc->customParam == desc.customParam &&
                job->desc->sector == desc.sector) {
                // Completions are gathered here and called after the lock is released, so a
                // completion that queues again does not deadlock on the mutex.
                cancelled.push_back(job->completion);
                job = jobs_.erase(job);
            } else {
                ++job;
            }
        }
    }
    for (StreamMgr::ISxIOCompletion* completion : cancelled) completion->Complete(SX_Fail);
}

size_t CSxDeferredIOWorkers::QueuedCount() {
    std::lock_guard<std::mutex> lock(lock_);
    return jobs_.size();
}

void CSxDeferredIOWorkers::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(lock_);
            wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
            // The loop exits only when the queue is empty, so jobs still queued are drained even
            // after stop_ is set.
            if (jobs_.empty()) return;
            job = jobs_.front();
            jobs_.pop_front();
        }
        // The blocking call and the completion run without the lock, which lets other workers take
        // jobs at the same time.
        const SXRESULT result = job.write ? files_.Write(*job.desc, job.heuristics, job.buffer, *job.info)
                                          : files_.Read(*job.desc, job.heuristics, job.buffer, *job.info);
        job.completion->Complete(result);
    }
}

}  // namespace SX
