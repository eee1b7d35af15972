#pragma once
// The IO thread of a device and the counters that wake it: streams waiting for IO (standard
// and automatic apart), transfers in flight, and the memory-full flag that holds automatic
// streams back until the client gives a buffer back.
#include <cstdint>
#include <memory>

#include "platform/os/Threads.h"
#include "sound/engine/thread/SxThread.h"
#include "sound/engine/streamapi/SxStreamTypes.h"

namespace SX::StreamMgr {

class CSxIOThread {
public:
    virtual ~CSxIOThread() = default;

    void IncrementStdWaiting();
    void DecrementStdWaiting();
    void IncrementAutoWaiting();
    void DecrementAutoWaiting();
    void RaiseMemoryFull();
    void ClearMemoryFull();
    bool MemoryFull();
    void IncrementInFlight();
    void DecrementInFlight();
    // No stream waits for the device and no transfer is under way: every automatic stream holds
    // what it buffers ahead (or has reached its end, or the IO memory is full until a client
    // gives a buffer back), every read asked for is done.
    bool Settled();
    // Wakes the stop sequence early when a stream is released.
    void NotifyTaskReleased() { signals_->taskReleased.Set(); }

protected:
    SXRESULT StartThread(const SxThreadProperties& properties);
    // Signals stop and waits for the thread at most timeoutMs; false when it is still running.
    bool StopThread(uint32_t timeoutMs);

    // One transfer for the most urgent stream.
    virtual void PerformNextTransfer() = 0;
    // The stop sequence: tells every stream to stop and deletes those released; true when
    // none remain.
    virtual bool StopAllTasks() = 0;
    virtual void StampClock() = 0;

    platform::CriticalSection lockThread_;
    uint32_t maxConcurrentIO_ = 1;

private:
    static void Run(void* context);

    SxThreadHandle thread_;
    // The thread's signals, in one group: it waits for several at once. They are kept apart from
    // the device, which lives in the stream manager's pool, as a signal's lock takes room.
    struct Signals {
        platform::EventGroup group;
        platform::Event stop{true, false, &group};
        platform::Event slotFree{true, true, &group};
        platform::Event stdWaiting{true, false, &group};
        platform::Event autoWaiting{true, false, &group};
        platform::Event taskReleased{false, false, &group};
        platform::Event ended{true, false, &group};
    };
    std::unique_ptr<Signals> signals_ = std::make_unique<Signals>();
    uint32_t numStdWaiting_ = 0;
    uint32_t numAutoWaiting_ = 0;
    bool memoryFull_ = false;
    uint32_t numInFlight_ = 0;
};

}  // namespace SX::StreamMgr
