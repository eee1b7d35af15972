#pragma once
// Deferred transfers over a blocking hook: each transfer is queued and made by the first free
// one of a few worker threads with a blocking call, then completed. So the game's plain-file
// IO serves a deferred lined-up device with several transfers at once.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "sound/stream/ISxLowLevelIO.h"

namespace SX {

class CSxDeferredIOWorkers final : public StreamMgr::ISxIOHookDeferred {
public:
    static constexpr uint32_t kMaxWorkers = 8;

    // Workers for up to maxConcurrent transfers at once (at most kMaxWorkers threads; the
    // others wait in the queue). Files are opened, closed and moved through `files`.
    CSxDeferredIOWorkers(StreamMgr::ISxIOHookBlocking& files, uint32_t maxConcurrent);
    // Transfers still queued complete with SX_Fail; the workers finish the one they make.
    ~CSxDeferredIOWorkers() override;
    CSxDeferredIOWorkers(const CSxDeferredIOWorkers&) = delete;
    CSxDeferredIOWorkers& operator=(const CSxDeferredIOWorkers&) = delete;

    // ISxIOHookDeferred
    SXRESULT Read(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer, SxIOTransferInfo& info,
                  StreamMgr::ISxIOCompletion& completion) override;
    SXRESULT Write(SxFileDesc& desc, const SxIoHeuristics& heuristics, void* buffer, SxIOTransferInfo& info,
                   StreamMgr::ISxIOCompletion& completion) override;
    void Cancel(SxFileDesc& desc) override;
    // Transfers waiting for a free worker.
    size_t QueuedCount();
    // ISxLowLevelIOHook, as the files' hook answers.
    SXRESULT Close(SxFileDesc& desc) override { return files_.Close(desc); }
    uint32_t BlockSize(SxFileDesc& desc) override { return files_.BlockSize(desc); }
    uint32_t GetDeviceData() override { return files_.GetDeviceData(); }

private:
    struct Job {
        bool write;
        SxFileDesc* desc;
        SxIoHeuristics heuristics;
        void* buffer;
        SxIOTransferInfo* info;
        StreamMgr::ISxIOCompletion* completion;
    };
    SXRESULT Queue(const Job& job);
    void Work();

    StreamMgr::ISxIOHookBlocking& files_;
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Job> jobs_;  // guarded by lock_, in the order the device started them
    bool stop_ = false;     // guarded by lock_
    std::vector<std::thread> workers_;
};

}  // namespace SX
