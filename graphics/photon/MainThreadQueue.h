#pragma once
// Work that a particle update finds it must do but may not do on a worker thread (destroying
// objects, restarting an effect): queued during the update phase, run on the main thread by
// the graphics system once every update of the frame has finished.
#include <cstdint>
#include <functional>

namespace Aperture::Photon {

// Safe from any thread.
void DeferToMainThread(std::function<void()> work);
// Runs and clears the queued work in the order of its places (below), and in the order it was
// queued within a place; main thread only.
void RunDeferredWork();

// While one lives on a thread, the work that thread defers takes its place; work deferred with
// none in force takes place 0. The updates of a list spread over threads each give their work
// the update's place in the list, so the work runs in the list's order however the threads
// interleave.
class DeferralPlace {
public:
    explicit DeferralPlace(uint64_t place);
    ~DeferralPlace();
    DeferralPlace(const DeferralPlace&) = delete;
    DeferralPlace& operator=(const DeferralPlace&) = delete;

private:
    uint64_t outer_;
};

}  // namespace Aperture::Photon
