/*
 * Keeps one process-wide queue of deferred work under a mutex, each item tagged with its thread's
 * current place, and drains it in place order.
 */
#include "graphics/photon/MainThreadQueue.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace Aperture::Photon {
namespace {

struct Deferred {
    uint64_t place;
    std::function<void()> work;
};

std::mutex& QueueMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<Deferred>& Queue() {
    static std::vector<Deferred> queue;
    return queue;
}

thread_local uint64_t t_place = 0;

}  // namespace

// The outer place is saved and restored, so places nest on a thread.
DeferralPlace::DeferralPlace(uint64_t place) : outer_(t_place) { t_place = place; }
DeferralPlace::~DeferralPlace() { t_place = outer_; }

void DeferToMainThread(std::function<void()> work) {
    std::lock_guard<std::mutex> lock(QueueMutex());
    Queue().push_back(Deferred{t_place, std::move(work)});
}

void RunDeferredWork() {
    std::vector<Deferred> work;
    {
        std::lock_guard<std::mutex> lock(QueueMutex());
        // The work then runs unlocked and may defer more, which waits for the next run.
        work.swap(Queue());
    }
    // One place's work is queued by one thread, in its order: a stable sort keeps it.
    std::stable_sort(work.begin(), work.end(), [](const Deferred& a, const Deferred& b) { return a.place < b.place; });
    for (Deferred& w : work) w.work();
}

}  // namespace Aperture::Photon
