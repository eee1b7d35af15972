/*
 * Runs the body-tracking sensor. OpenSensor initialises the runtime, enables skeleton tracking on
 * a frame event and starts a worker that waits on that event or on a stop event. Each frame,
 * ProcessFrame fetches and smooths the skeletons under lock_, keeps following one tracked
 * skeleton, copies its joints and records the hand and torso motion; the getters read these under
 * the same lock. Connects and disconnects arrive on the runtime's thread, are queued under
 * statusMutex_, and are acted on in Update on the main thread. CloseSensor undoes OpenSensor and
 * is called on failure, on Shutdown and from the destructor.
 */
#include "runtime/Kinect.h"

#include <algorithm>

#include "core/MessageSystem.h"
#include "runtime/KinectDeviceChange.h"

namespace SD {
namespace {

using platform::sensor::kSkeletonCount;
using platform::sensor::kStateTracked;

// Passed to SmoothSkeletonFrame for every frame.
const platform::sensor::SmoothingParameters kSmoothing{0.5f, 0.5f, 0.5f, 0.05f, 0.04f};

Kinect_* g_kinect = nullptr;

}  // namespace

Kinect_* Kinect_::GetInstance() { return g_kinect; }

Kinect_::Kinect_() { g_kinect = this; }

Kinect_::~Kinect_() {
    Shutdown();
    // Cleared only if it still points here, so destroying an older instance leaves a newer one
    // registered.
    if (g_kinect == this) g_kinect = nullptr;
}

void Kinect_::Initialize() {
    OpenSensor();
    // Kept so that Shutdown can unregister the callback from the same runtime.
    statusSource_ = &platform::sensor::CurrentRuntime();
    statusSource_->SetDeviceStatusCallback(&Kinect_::OnDeviceStatus, this);
}

// A connect reported after this must not reopen the sensor.
void Kinect_::Shutdown() {
    if (statusSource_) statusSource_->SetDeviceStatusCallback(nullptr, nullptr);
    statusSource_ = nullptr;
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        // Drops statuses already queued, so a later Update cannot reopen the sensor.
        pendingStatus_.clear();
    }
    CloseSensor();
}

// The runtime calls this on a thread of its own: the main thread acts on it in Update.
void Kinect_::OnDeviceStatus(int status, const char*, const char*, void* user) {
    auto* self = static_cast<Kinect_*>(user);
    std::lock_guard<std::mutex> lock(self->statusMutex_);
    self->pendingStatus_.push_back(status);
}

void Kinect_::Update(float) {
    std::vector<int> statuses;
    {
        std::lock_guard<std::mutex> lock(statusMutex_);
        // Swapping keeps the lock short, so the runtime's callback is not blocked while a sensor
        // opens or closes.
        statuses.swap(pendingStatus_);
    }
    for (int status : statuses) {
        // Status 0 opens the sensor; any other value closes it.
        if (status == 0)
            OpenSensor();
        else
            CloseSensor();
    }

    // frame_ is written by the worker, so it is read under the lock.
    platform::Lock lock(lock_);
    firstTracked_ = secondTracked_ = false;
    for (const auto& skeleton : frame_.skeletons) {
        if (skeleton.trackingState != kStateTracked) continue;
        // Counts tracked skeletons and stops at the second one found.
        if (!firstTracked_)
            firstTracked_ = true;
        else {
            secondTracked_ = true;
            break;
        }
    }
}

bool Kinect_::OpenSensor() {
    // Closes first, so that reopening never leaves a previous worker or runtime running.
    CloseSensor();
    runtime_ = &platform::sensor::CurrentRuntime();
    // A negative result is a failure; each failure path closes what was already opened.
    if (runtime_->Initialize(platform::sensor::kInitSkeletonDepthAndPlayerIndex) < 0) {
        CloseSensor();
        return false;
    }
    runtimeOpen_ = true;
    frameEvent_ = std::make_unique<platform::Event>(true, false, &workerEvents_);
    if (runtime_->EnableSkeletonTracking(frameEvent_.get(), 0) < 0) {
        CloseSensor();
        return false;
    }
    stopEvent_ = std::make_unique<platform::Event>(false, false, &workerEvents_);
    // The worker gets the events as pointers; CloseSensor joins it before resetting them.
    platform::Event* stop = stopEvent_.get();
    platform::Event* frameReady = frameEvent_.get();
    if (!worker_.Start([this, stop, frameReady] { WorkerLoop(stop, frameReady); }, {"SD::Kinect"}).started) {
        CloseSensor();
        return false;
    }
    KinectDeviceChange change;
    // The change message goes out only after every step has succeeded.
    Message_System::GetInstance()->SendMessage(change);
    connected_ = true;
    return true;
}

void Kinect_::CloseSensor() {
    connected_ = false;
    // Tracking is disabled and the worker is stopped and joined before the runtime shuts down, so
    // ProcessFrame never runs on a closed runtime.
    if (runtimeOpen_) runtime_->DisableSkeletonTracking();
    if (stopEvent_) {
        stopEvent_->Set();
        worker_.Join();
        stopEvent_.reset();
    }
    if (runtimeOpen_) runtime_->Shutdown();
    runtimeOpen_ = false;
    frameEvent_.reset();
}

void Kinect_::WorkerLoop(platform::Event* stop, platform::Event* frameReady) {
    platform::Event* events[2] = {stop, frameReady};
    for (;;) {
        // Index 0 is stop and 1 is a new frame; any other result, such as the 100 ms timeout, just
        // waits again.
        const int signalled = platform::Event::WaitAny(events, 2, kFrameWaitMs);
        if (signalled == 0) return;
        if (signalled == 1) ProcessFrame();
    }
}

void Kinect_::ProcessFrame() {
    platform::Lock lock(lock_);
    Vec3 before[3];
    // Positions are taken before the new frame is copied, so that motion can be computed
    // afterwards.
    for (int i = 0; i < 3; ++i) before[i] = PointLocked(TrackedPoint(i));
    // On failure nothing changes: previous_, motion_ and the frame counter stay as they were.
    if (runtime_->GetNextSkeletonFrame(0, frame_) < 0) return;
    runtime_->SmoothSkeletonFrame(frame_, kSmoothing);

    // Keeps the same skeleton while it is tracked; otherwise it picks the lowest tracked index. If
    // none is tracked, the old index and joints remain.
    if (trackedSkeleton_ < 0 || frame_.skeletons[trackedSkeleton_].trackingState != kStateTracked) {
        for (int i = 0; i < kSkeletonCount; ++i) {
            if (frame_.skeletons[i].trackingState == kStateTracked) {
                trackedSkeleton_ = i;
                break;
            }
        }
    }
    if (trackedSkeleton_ >= 0 && frame_.skeletons[trackedSkeleton_].trackingState == kStateTracked)
        CopyJointsLocked(trackedSkeleton_);

    for (int i = 0; i < 3; ++i) {
        previous_[i] = before[i];
        // Motion is after minus before; when no skeleton was copied it comes out zero.
        motion_[i] = PointLocked(TrackedPoint(i)) - before[i];
    }
    ++framesProcessed_;
    // The counter and the notification let waiters on processed_ see that a frame has been
    // handled.
    processed_.notify_all();
}

void Kinect_::CopyJointsLocked(int skeleton) {
    const auto& joints = frame_.skeletons[skeleton].joints;
    for (int j = 0; j < kJointCount; ++j) {
        // x is halved and clamped, so 2.4 gives 1.2 and then 1.0; y is negated and z is copied
        // unchanged.
        joints_[j].x = std::clamp(joints[j].x * 0.5f, -1.0f, 1.0f);
        joints_[j].y = -joints[j].y;
        joints_[j].z = joints[j].z;
    }
}

Vec3 Kinect_::JointLocked(int joint) const { return joint >= 0 && joint < kJointCount ? joints_[joint] : Vec3{}; }

Vec3 Kinect_::MidpointLocked() const {
    const Vec3& a = joints_[kHipCentre];
    const Vec3& b = joints_[kShoulderCentre];
    return {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
}

Vec3 Kinect_::PointLocked(TrackedPoint point) const {
    switch (point) {
        case LeftHand:
            return JointLocked(kLeftHand);
        case RightHand:
            return JointLocked(kRightHand);
        case Torso:
            return MidpointLocked();
    }
    return {};
}

int Kinect_::GetTrackedSkeleton() const {
    platform::Lock lock(lock_);
    return trackedSkeleton_;
}

Vec3 Kinect_::GetJointPosition(int joint) const {
    platform::Lock lock(lock_);
    return JointLocked(joint);
}

Vec3 Kinect_::GetJointMidpoint() const {
    platform::Lock lock(lock_);
    return MidpointLocked();
}

Vec3 Kinect_::GetPreviousPosition(TrackedPoint point) const {
    platform::Lock lock(lock_);
    return previous_[point];
}

Vec3 Kinect_::GetMotion(TrackedPoint point) const {
    platform::Lock lock(lock_);
    return motion_[point];
}

long Kinect_::SetElevation(long degrees) {
    // For example, 40 becomes 27 and -30 becomes -27.
    const long angle = std::clamp(degrees, -kMaxElevation, kMaxElevation);
    (runtimeOpen_ ? *runtime_ : platform::sensor::CurrentRuntime()).SetElevationAngle(angle);
    return angle;
}

}  // namespace SD
