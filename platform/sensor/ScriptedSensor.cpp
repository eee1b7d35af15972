/*
 * Keeps the scripted sensor's state behind one mutex. Plug and Unplug switch presence, Initialize
 * succeeds only while the sensor is present, and EnableSkeletonTracking stores the frame-ready
 * event. DeliverFrame fills a one-frame slot and sets that event; GetNextSkeletonFrame clears the
 * event and empties the slot. Unplug and Shutdown drop tracking and any pending frame, so further
 * deliveries fail until tracking is enabled again. Status reports copy the callback under the lock
 * and run it outside the lock.
 */
#include "platform/sensor/ScriptedSensor.h"

#include <thread>

namespace platform::sensor {

int ScriptedSensor::Initialize(uint32_t flags) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The flags are recorded even when there is no sensor, so a test can still read what the
    // engine asked for.
    initializeFlags_ = flags;
    if (!present_) return kNoSensor;
    initialized_ = true;
    return 0;
}

int ScriptedSensor::EnableSkeletonTracking(Event* frameReady, uint32_t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_ || !frameReady) return kNoSensor;
    frameReady_ = frameReady;
    return 0;
}

int ScriptedSensor::GetNextSkeletonFrame(uint32_t, SkeletonFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The event is cleared before the slot is checked, so a call that finds no frame still leaves
    // the event unset.
    if (frameReady_) frameReady_->Reset();
    if (!pending_) return kNoSensor;
    // The slot holds at most one frame: a second DeliverFrame before this call replaces the first.
    frame = *pending_;
    pending_.reset();
    return 0;
}

int ScriptedSensor::SmoothSkeletonFrame(SkeletonFrame&, const SmoothingParameters& parameters) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The parameters are recorded even while uninitialised; only the result reports the failure.
    smoothing_ = parameters;
    return initialized_ ? 0 : kNoSensor;
}

void ScriptedSensor::DisableSkeletonTracking() {
    std::lock_guard<std::mutex> lock(mutex_);
    frameReady_ = nullptr;
    pending_.reset();
}

void ScriptedSensor::Shutdown() {
    std::lock_guard<std::mutex> lock(mutex_);
    ++shutdownCount_;
    initialized_ = false;
    frameReady_ = nullptr;
    pending_.reset();
}

int ScriptedSensor::SetElevationAngle(long degrees) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!initialized_) return kNoSensor;
    elevation_ = degrees;
    return 0;
}

void ScriptedSensor::SetDeviceStatusCallback(StatusCallback callback, void* user) {
    std::lock_guard<std::mutex> lock(mutex_);
    callback_ = callback;
    callbackUser_ = user;
}

void ScriptedSensor::ReportStatus(int status) {
    StatusCallback callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        callback = callback_;
        user = callbackUser_;
    }
    if (!callback) return;
    std::thread reporter([=] { callback(status, "Sensor 0", "scripted-sensor", user); });
    reporter.join();
}

void ScriptedSensor::Plug() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        present_ = true;
    }
    ReportStatus(0);
}

void ScriptedSensor::Unplug() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        present_ = false;
        initialized_ = false;
        frameReady_ = nullptr;
        pending_.reset();
    }
    ReportStatus(kNoSensor);
}

bool ScriptedSensor::DeliverFrame(const SkeletonFrame& frame) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!frameReady_) return false;
    // Any frame not yet taken is overwritten.
    pending_ = frame;
    frameReady_->Set();
    return true;
}

bool ScriptedSensor::IsInitialized() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return initialized_;
}

bool ScriptedSensor::IsTracking() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return frameReady_ != nullptr;
}

int ScriptedSensor::ShutdownCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return shutdownCount_;
}

uint32_t ScriptedSensor::InitializeFlags() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return initializeFlags_;
}

std::optional<long> ScriptedSensor::ElevationAngle() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return elevation_;
}

std::optional<SmoothingParameters> ScriptedSensor::LastSmoothing() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return smoothing_;
}

}  // namespace platform::sensor
