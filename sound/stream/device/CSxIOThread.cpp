#include "sound/stream/device/CSxIOThread.h"

namespace SX::StreamMgr {

namespace {
// The stop sequence looks again at least this often for streams released meanwhile.
constexpr uint32_t kStopRetryMs = 100;
}  // namespace

void CSxIOThread::IncrementStdWaiting() {
    platform::Lock lock(m_lockThread);
    if (m_numStdWaiting++ == 0) m_signals->stdWaiting.Set();
}

void CSxIOThread::DecrementStdWaiting() {
    platform::Lock lock(m_lockThread);
    if (m_numStdWaiting > 0 && --m_numStdWaiting == 0) m_signals->stdWaiting.Reset();
}

void CSxIOThread::IncrementAutoWaiting() {
    platform::Lock lock(m_lockThread);
    if (m_numAutoWaiting++ == 0 && !m_memoryFull) m_signals->autoWaiting.Set();
}

void CSxIOThread::DecrementAutoWaiting() {
    platform::Lock lock(m_lockThread);
    if (m_numAutoWaiting > 0 && --m_numAutoWaiting == 0) m_signals->autoWaiting.Reset();
}

void CSxIOThread::RaiseMemoryFull() {
    platform::Lock lock(m_lockThread);
    m_memoryFull = true;
    if (m_numAutoWaiting > 0) m_signals->autoWaiting.Reset();
}

void CSxIOThread::ClearMemoryFull() {
    platform::Lock lock(m_lockThread);
    m_memoryFull = false;
    if (m_numAutoWaiting > 0) m_signals->autoWaiting.Set();
}

bool CSxIOThread::MemoryFull() {
    platform::Lock lock(m_lockThread);
    return m_memoryFull;
}

void CSxIOThread::IncrementInFlight() {
    platform::Lock lock(m_lockThread);
    if (++m_numInFlight >= m_maxConcurrentIO) m_signals->slotFree.Reset();
}

bool CSxIOThread::Settled() {
    platform::Lock lock(m_lockThread);
    return m_numStdWaiting == 0 && (m_numAutoWaiting == 0 || m_memoryFull) && m_numInFlight == 0;
}

void CSxIOThread::DecrementInFlight() {
    platform::Lock lock(m_lockThread);
    if (m_numInFlight > 0 && m_numInFlight-- == m_maxConcurrentIO) m_signals->slotFree.Set();
}

SXRESULT CSxIOThread::StartThread(const SxThreadProperties& properties) {
    SxThread::Create(&CSxIOThread::Run, this, properties, m_thread, "SX::IOThread");
    return m_thread ? SX_Success : SX_Fail;
}

bool CSxIOThread::StopThread(uint32_t timeoutMs) {
    if (!m_thread) return true;
    m_signals->stop.Set();
    if (m_signals->ended.Wait(timeoutMs) == platform::WaitResult::TimedOut) return false;
    m_thread.reset();  // joins
    return true;
}

void CSxIOThread::Run(void* context) {
    auto* self = static_cast<CSxIOThread*>(context);
    self->StampClock();
    platform::Event* slot[] = {&self->m_signals->stop, &self->m_signals->slotFree};
    platform::Event* work[] = {&self->m_signals->stop, &self->m_signals->stdWaiting, &self->m_signals->autoWaiting};
    for (;;) {
        if (platform::Event::WaitAny(slot, 2, platform::kInfinite) == 0) break;
        if (platform::Event::WaitAny(work, 3, platform::kInfinite) == 0) break;
        bool room;
        {
            platform::Lock lock(self->m_lockThread);
            room = self->m_numInFlight < self->m_maxConcurrentIO;
        }
        if (room) self->PerformNextTransfer();
    }
    while (!self->StopAllTasks()) self->m_signals->taskReleased.Wait(kStopRetryMs);
    self->m_signals->ended.Set();
}

}  // namespace SX::StreamMgr
