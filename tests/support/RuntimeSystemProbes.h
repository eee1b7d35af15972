#pragma once
// What tests read of the runtime systems' private state, and the one thing they add: the input
// system's held pads, six-axis buttons and typed character, with the injectors tests press keys
// through; the frames the sensor's worker has processed; the supplies the registrations refused;
// and the cursor the window last saw.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/TestProbe.h"
#include "runtime/Input.h"
#include "runtime/Kinect.h"
#include "runtime/Registration.h"
#include "runtime/Window.h"

template <>
struct platform::TestProbe<SD::Input_> {
    // Runs the injector in every update, after the devices are read.
    static void AddInjector(SD::Input_& input, std::unique_ptr<SD::IInputInjector> injector) {
        input.injectors_.push_back(std::move(injector));
    }
    static bool IsPadConnected(const SD::Input_& input, uint32_t pad) {
        return pad < SD::Input_::kPadCount && input.pads_[pad].connected;
    }
    static uint32_t SixAxisButtons(const SD::Input_& input) { return input.sixAxisButtons_; }
    static uint8_t TypedChar(const SD::Input_& input) { return input.typedChar_; }
};

template <>
struct platform::TestProbe<SD::Kinect_> {
    // Waits until the worker has processed this many frames since the sensor was made; false on
    // time-out.
    static bool WaitForFrames(const SD::Kinect_& kinect, uint64_t count, uint32_t timeoutMs) {
        std::unique_lock<platform::CriticalSection> lock(kinect.lock_);
        return kinect.processed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                          [&] { return kinect.framesProcessed_ >= count; });
    }
};

template <>
struct platform::TestProbe<SD::Registrations> {
    // One line per refused supply, in the order they were refused.
    static const std::vector<std::string>& RefusedSupplies(const SD::Registrations& registrations) {
        return registrations.refused_;
    }
};

template <>
struct platform::TestProbe<SD::Window_> {
    static int CursorX(const SD::Window_& window) { return window.cursorX_; }
    static int CursorY(const SD::Window_& window) { return window.cursorY_; }
};

namespace qvtest {
using InputProbe = platform::TestProbe<SD::Input_>;
using KinectProbe = platform::TestProbe<SD::Kinect_>;
using RegistrationsProbe = platform::TestProbe<SD::Registrations>;
using GameWindowProbe = platform::TestProbe<SD::Window_>;

// A player centred 2 m before the sensor, both hands pushed 0.3 m in front of the body: the
// throttle alone, no turn and no climb.
inline platform::sensor::SkeletonFrame PushingHands() {
    platform::sensor::SkeletonFrame frame;
    auto& body = frame.skeletons[0];
    body.trackingState = platform::sensor::kStateTracked;
    body.joints[SD::Kinect_::kHipCentre] = {0.0f, -0.2f, 2.0f, 1};
    body.joints[SD::Kinect_::kShoulderCentre] = {0.0f, 0.2f, 2.0f, 1};
    body.joints[SD::Kinect_::kLeftHand] = {-0.3f, 0.0f, 1.7f, 1};
    body.joints[SD::Kinect_::kRightHand] = {0.3f, 0.0f, 1.7f, 1};
    return frame;
}
}  // namespace qvtest
