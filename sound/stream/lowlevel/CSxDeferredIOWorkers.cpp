#include "sound/stream/lowlevel/CSxDeferredIOWorkers.h"

#include <algorithm>

namespace SX {

CSxDeferredIOWorkers::CSxDeferredIOWorkers(StreamMgr::ISxIOHookBlocking& files, uint32_t maxConcurrent)
    : m_files(files) {
    const uint32_t count = std::clamp<uint32_t>(maxConcurrent, 1, kMaxWorkers);
    m_workers.reserve(count);
    for (uint32_t i = 0; i < count; ++i) m_workers.emplace_back([this] { Work(); });
}

CSxDeferredIOWorkers::~CSxDeferredIOWorkers() {
    std::deque<Job> left;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
        left.swap(m_jobs);
    }
    m_wake.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    for (const Job& job : left) job.completion->Complete(SX_Fail);
}

SXRESULT CSxDeferredIOWorkers::Queue(const Job& job) {
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_stop) return SX_Fail;
        m_jobs.push_back(job);
    }
    m_wake.notify_one();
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
        std::lock_guard<std::mutex> lock(m_lock);
        for (auto job = m_jobs.begin(); job != m_jobs.end();) {
            // The same open file, whichever copy of its descriptor the caller holds.
            if (job->desc->file == desc.file && job->desc->customParam == desc.customParam &&
                job->desc->sector == desc.sector) {
                cancelled.push_back(job->completion);
                job = m_jobs.erase(job);
            } else {
                ++job;
            }
        }
    }
    for (StreamMgr::ISxIOCompletion* completion : cancelled) completion->Complete(SX_Fail);
}

size_t CSxDeferredIOWorkers::QueuedCount() {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_jobs.size();
}

void CSxDeferredIOWorkers::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_jobs.empty()) return;
            job = m_jobs.front();
            m_jobs.pop_front();
        }
        const SXRESULT result = job.write ? m_files.Write(*job.desc, job.heuristics, job.buffer, *job.info)
                                          : m_files.Read(*job.desc, job.heuristics, job.buffer, *job.info);
        job.completion->Complete(result);
    }
}

}  // namespace SX
