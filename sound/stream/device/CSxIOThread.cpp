/*
 * Runs a device's IO thread and keeps, under the thread lock, the counters whose edges set or
 * reset its events. The first waiting stream sets a waiting event and the last one resets it.
 * Reaching the limit of transfers in flight resets slotFree, and dropping below the limit sets it
 * again. Run waits for a free slot, then for work, then calls PerformNextTransfer; a stop leads to
 * the stop sequence and then to ended, which StopThread waits for.
 */
#include "sound/stream/device/CSxIOThread.h"

namespace SX::StreamMgr {

namespace {
// The stop sequence looks again at least this often for streams released meanwhile.
constexpr uint32_t kStopRetryMs = 100;
}  // namespace

void CSxIOThread::IncrementStdWaiting() {
    platform::Lock lock(lockThread_);
    if (numStdWaiting_++ == 0) signals_->stdWaiting.Set();
}

void CSxIOThread::DecrementStdWaiting() {
    platform::Lock lock(lockThread_);
    if (numStdWaiting_ > 0 && --numStdWaiting_ == 0) signals_->stdWaiting.Reset();
}

void CSxIOThread::IncrementAutoWaiting() {
    platform::Lock lock(lockThread_);
    // Automatic streams wake the thread only while IO memory is left; RaiseMemoryFull and
    // ClearMemoryFull toggle the same event for the streams already waiting.
    if (numAutoWaiting_++ == 0 && !memoryFull_) signals_->autoWaiting.Set();
}

void CSxIOThread::DecrementAutoWaiting() {
    platform::Lock lock(lockThread_);
    if (numAutoWaiting_ > 0 && --numAutoWaiting_ == 0) signals_->autoWaiting.Reset();
}

void CSxIOThread::RaiseMemoryFull() {
    platform::Lock lock(lockThread_);
    memoryFull_ = true;
    if (numAutoWaiting_ > 0) signals_->autoWaiting.Reset();
}

void CSxIOThread::ClearMemoryFull() {
    platform::Lock lock(lockThread_);
    memoryFull_ = false;
    if (numAutoWaiting_ > 0) signals_->autoWaiting.Set();
}

bool CSxIOThread::MemoryFull() {
    platform::Lock lock(lockThread_);
    return memoryFull_;
}

void CSxIOThread::IncrementInFlight() {
    platform::Lock lock(lockThread_);
    if (++numInFlight_ >= maxConcurrentIO_) signals_->slotFree.Reset();
}

bool CSxIOThread::Settled() {
    platform::Lock lock(lockThread_);
    return numStdWaiting_ == 0 && (numAutoWaiting_ == 0 || memoryFull_) && numInFlight_ == 0;
}

void CSxIOThread::DecrementInFlight() {
    platform::Lock lock(lockThread_);
    // The post-decrement compares the old count: going from 4 to 3 with a limit of 4 frees a slot.
    if (numInFlight_ > 0 && numInFlight_-- == maxConcurrentIO_) signals_->slotFree.Set();
}

SXRESULT CSxIOThread::StartThread(const SxThreadProperties& properties) {
    SxThread::Create(&CSxIOThread::Run, this, properties, thread_, "SX::IOThread");
    return thread_ ? SX_Success : SX_Fail;
}

bool CSxIOThread::StopThread(uint32_t timeoutMs) {
    if (!thread_) return true;
    signals_->stop.Set();
    // On a timeout the thread and its signals stay as they are, so stopping can be tried again.
    if (signals_->ended.Wait(timeoutMs) == platform::WaitResult::TimedOut) return false;
    thread_.reset();  // joins
    return true;
}

void CSxIOThread::Run(void* context) {
    auto* self = static_cast<CSxIOThread*>(context);
    self->StampClock();
    platform::Event* slot[] = {&self->signals_->stop, &self->signals_->slotFree};
    platform::Event* work[] = {&self->signals_->stop, &self->signals_->stdWaiting, &self->signals_->autoWaiting};
    for (;;) {
        // Index 0 is stop in both waits, so a stop ends the loop whether the thread waits for a
        // slot or for work.
        if (platform::Event::WaitAny(slot, 2, platform::kInfinite) == 0) break;
        if (platform::Event::WaitAny(work, 3, platform::kInfinite) == 0) break;
        bool room;
        {
            platform::Lock lock(self->lockThread_);
            room = self->numInFlight_ < self->maxConcurrentIO_;
        }
        if (room) self->PerformNextTransfer();
    }
    while (!self->StopAllTasks()) self->signals_->taskReleased.Wait(kStopRetryMs);
    self->signals_->ended.Set();
}

}  // namespace SX::StreamMgr
