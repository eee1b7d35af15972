// The seams real devices plug into: a window system posting into the queue and pad motors.
// Fakes stand in for the real devices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pad/Pad.h"
#include "platform/window/DisplayModes.h"
#include "platform/window/MessageIds.h"
#include "platform/window/Screen.h"
#include "platform/window/Window.h"
#include "platform/window/WindowBackend.h"

namespace {

// Each pump posts the next batch of events it was given.
struct ScriptedWindowSystem : platform::WindowBackend {
    // calls records each callback as text, in the order the window system was called.
    std::vector<std::string> calls;
    // Each Pump posts the front batch and drops it; once none are left, a pump is still recorded
    // but posts nothing.
    std::vector<std::vector<uint32_t>> batches;
    void Opened(platform::Window& w) override { calls.push_back("opened " + w.Title()); }
    void Closed(platform::Window& w) override { calls.push_back("closed " + w.Title()); }
    void Reshaped(platform::Window& w) override {
        // Records width, height and whether the popup style is set, which lets the tests tell a
        // size change from a style change.
        calls.push_back("reshaped " + std::to_string(w.GetRect().Width()) + "x" + std::to_string(w.GetRect().Height()) +
                        (w.Style() & platform::style::kPopup ? " popup" : ""));
    }
    void Pump(platform::Window& w) override {
        calls.push_back("pump");
        if (batches.empty()) return;
        for (uint32_t m : batches.front()) w.Post(m, 0, 0);
        batches.erase(batches.begin());
    }
    std::vector<platform::DisplayMode> DisplayModes() const override { return modes; }
    // Handed back as it stands by DisplayModes.
    std::vector<platform::DisplayMode> modes;
};

struct InstalledWindowSystem : ::testing::Test {
    ScriptedWindowSystem system;
    // The system is installed before each test and removed after it, so no later test sees it.
    void SetUp() override { platform::SetWindowBackend(&system); }
    void TearDown() override { platform::RemoveWindowBackend(&system); }
};

// Peeks until the queue is empty; in these tests each Drain makes the system pump exactly once.
std::vector<uint32_t> Drain(platform::Window& window) {
    std::vector<uint32_t> out;
    platform::WindowMessage m;
    while (window.Peek(m)) out.push_back(m.message);
    return out;
}

TEST_F(InstalledWindowSystem, EachDrainPumpsOnceAndDeliversWhatThePumpPosted) {
    using namespace platform::msg;
    system.batches = {{kKeyDown, kChar}, {kMouseMove}};
    {
        platform::Window window("game", 0, 0, 100, 50);
        window.Post(kActivate, 1, 0);
        // The message the test posted itself comes first, then the first batch the pump posted.
        EXPECT_EQ(Drain(window), (std::vector<uint32_t>{kActivate, kKeyDown, kChar}));
        EXPECT_EQ(Drain(window), (std::vector<uint32_t>{kMouseMove}));
        // With no batches left the third pump adds nothing, and the queue stays empty.
        EXPECT_EQ(Drain(window), (std::vector<uint32_t>{}));
    }
    // Leaving the block destroys the window, which brings the final Closed call.
    EXPECT_EQ(system.calls, (std::vector<std::string>{"opened game", "pump", "pump", "pump", "closed game"}));
}

TEST_F(InstalledWindowSystem, HearsOfNewSizesAndStylesButNotOfMoves) {
    platform::Window window("w", 0, 0, 100, 50);
    // Move gives no call, and neither do the SetRect that keeps the 200x80 size nor the second
    // SetStyle with the same style.
    window.Move(30, 40);
    window.Resize(200, 80);
    window.SetRect(1, 2, 200, 80);
    window.SetStyle(platform::style::kPopup);
    window.SetStyle(platform::style::kPopup);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"opened w", "reshaped 200x80", "reshaped 200x80 popup"}));
}

TEST_F(InstalledWindowSystem, AWindowKeepsTheSystemItOpenedWith) {
    platform::Window window("first", 0, 0, 10, 10);
    // Windows made after removal have no system: only the first window's drain pumps.
    platform::RemoveWindowBackend(&system);
    platform::Window headless("second", 0, 0, 10, 10);
    Drain(window);
    Drain(headless);
    EXPECT_EQ(system.calls, (std::vector<std::string>{"opened first", "pump"}));
}

TEST_F(InstalledWindowSystem, NamesTheDisplayModesUntilItGoes) {
    system.modes = {{1280, 800}, {2560, 1600}};
    EXPECT_EQ(platform::DisplayModes(), system.modes);
    platform::RemoveWindowBackend(&system);
    // Without a system, the modes are those fitting the screen's own size.
    EXPECT_EQ(platform::DisplayModes(),
              platform::DisplayModesFitting(platform::ScreenWidth(), platform::ScreenHeight()));
}

TEST(PadMotors, VibrationsOfConnectedSlotsReachTheSinkUntilItIsRemoved) {
    // Reset at the start and end so the pad state of other tests does not count.
    platform::ResetPads();
    struct Motors : platform::IPadVibrationSink {
        void Vibrate(uint32_t index, const platform::PadVibration& v) override { felt.push_back({index, v}); }
        std::vector<std::pair<uint32_t, platform::PadVibration>> felt;
    } motors;
    const auto& felt = motors.felt;
    ASSERT_TRUE(platform::SetPadVibrationSink(&motors));
    platform::ConnectPad(2);
    platform::SetPadVibration(2, {100, 200});
    // Slot 0 was never connected, so the sink gets nothing for it.
    platform::SetPadVibration(0, {1, 1});  // not connected: nothing to feel
    platform::RemovePadVibrationSink(&motors);
    // After removal the sink is no longer called.
    platform::SetPadVibration(2, {0, 0});
    ASSERT_EQ(felt.size(), 1u);
    EXPECT_EQ(felt[0].first, 2u);
    EXPECT_EQ(felt[0].second, (platform::PadVibration{100, 200}));
    // Both settings on slot 2 are still recorded, even the one made after the sink went.
    EXPECT_EQ(platform::RecordedVibrations(2).size(), 2u);
    platform::ResetPads();
}

}  // namespace
