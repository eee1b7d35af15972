/*
 * Builds a window and an initialized input system for each test and registers four raw device
 * handles with the window. It offers helpers that post keyboard, mouse and HID records and run a
 * frame. Frame updates the window first, which pumps the posted records, and then runs the input
 * update that applies them, so a record posted between frames is seen after the next Frame. Pads
 * are reset before and after each test so connected pads and recorded vibrations do not leak
 * between tests.
 */
#pragma once
// A window and an input system as start-up builds them, with raw devices attached, and helpers
// that post raw records and run frames (pump, then the input update that applies what arrived).
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/pad/Pad.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Window.h"
#include "runtime/Input.h"
#include "runtime/Window.h"
#include "support/RawInputRecords.h"

namespace qvtest {

class InputFixture : public ::testing::Test {
protected:
    // These are raw device handles. kDetached is never registered, so records that claim it have
    // no device behind them.
    static constexpr uint32_t kKeyboard = 1;
    static constexpr uint32_t kMouse = 2;
    static constexpr uint32_t kSixAxis = 3;
    static constexpr uint32_t kOtherHid = 4;
    static constexpr uint32_t kDetached = 5;

    void SetUp() override {
        platform::ResetPads();
        window = std::make_unique<SD::Window_>("Test", 640, 480, false, 1);
        input = std::make_unique<SD::Input_>();
        input->Initialize();
        // Developer keys are on so the plain key queries report state; one test turns them off.
        input->SetDevKeysEnabled(true);
        Raw().AddRawInputDevice(kKeyboard, {platform::RawInputType::Keyboard, 0, 0});
        Raw().AddRawInputDevice(kMouse, {platform::RawInputType::Mouse, 0, 0});
        // This device carries the vendor that the input system treats as a six-axis mouse.
        // kOtherHid has another vendor, so its reports are ignored.
        Raw().AddRawInputDevice(kSixAxis, {platform::RawInputType::Hid, SD::Input_::kSixAxisMouseVendor, 0xC626});
        Raw().AddRawInputDevice(kOtherHid, {platform::RawInputType::Hid, 0x1234, 1});
    }
    void TearDown() override {
        // The input system is destroyed while the window still exists; its destructor sends the
        // rumble stop that the pad test checks.
        input.reset();
        window.reset();
        platform::ResetPads();
    }

    platform::Window& Raw() { return *window->GetPlatformWindow(); }

    void Key(uint32_t virtualKey, bool down) { PostKey(Raw(), kKeyboard, virtualKey, down); }
    void Mouse(uint16_t buttonFlags, uint16_t buttonData = 0, int dx = 0, int dy = 0,
               uint16_t flags = platform::rawmouse::kMoveRelative) {
        PostMouse(Raw(), kMouse, buttonFlags, buttonData, dx, dy, flags);
    }
    void Hid(uint32_t device, std::vector<uint8_t> report) {
        platform::RawInput r;
        r.type = platform::RawInputType::Hid;
        r.device = device;
        r.hid = std::move(report);
        Raw().PostRawInput(r);
    }
    void Frame() {
        window->Update(0.016f);
        input->Update(0.016f);
    }

    std::unique_ptr<SD::Window_> window;
    std::unique_ptr<SD::Input_> input;
};

}  // namespace qvtest
