/*
 * Tests game pads through the platform pad layer. Button bits and stick and trigger values map to
 * per-pad codes and axis readings, rumble setters reach a pad only while it is connected and the
 * input system is initialized, and an unplugged pad lets go of everything. The input system sees a
 * pad only after ConnectPad and a scan, made either by ScanPads or by a device-change message
 * handled in a frame. Feed then sets the state that the next Frame reads.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "InputFixture.h"
#include "tests/support/RuntimeSystemProbes.h"

namespace {

using Pads = qvtest::InputFixture;

void Feed(uint32_t pad, const platform::PadInput& in) { platform::SetPadInput(pad, in); }

TEST_F(Pads, ButtonsMapToTheirCodesOfTheirPad) {
    // Each button bit maps to a pad-one code. Bits 10 and 11 map to none, so the first pressed key
    // reads 0 for that row.
    const std::pair<uint16_t, int> cases[] = {
        {platform::padbutton::kDpadUp, SD::xpad1_KVAD_U},
        {platform::padbutton::kDpadDown, SD::xpad1_KVAD_D},
        {platform::padbutton::kDpadLeft, SD::xpad1_KVAD_L},
        {platform::padbutton::kDpadRight, SD::xpad1_KVAD_R},
        {platform::padbutton::kStart, SD::xpad1_START},
        {platform::padbutton::kBack, SD::xpad1_BACK},
        {platform::padbutton::kLeftThumb, SD::xpad1_LSTICK},
        {platform::padbutton::kRightThumb, SD::xpad1_RSTICK},
        {platform::padbutton::kLeftShoulder, SD::xpad1_LSHOULDER},
        {platform::padbutton::kRightShoulder, SD::xpad1_RSHOULDER},
        {platform::padbutton::kA, SD::xpad1_A},
        {platform::padbutton::kB, SD::xpad1_B},
        {platform::padbutton::kX, SD::xpad1_X},
        {platform::padbutton::kY, SD::xpad1_Y},
        {0x0C00, -1},  // bits 10 and 11 are no button
    };
    platform::ConnectPad(2);
    input->ScanPads();
    for (const auto& [bit, code] : cases) {
        platform::PadInput in;
        in.buttons = bit;
        Feed(2, in);
        Frame();
        // Codes of pad n are the pad-one code plus n times xpad_OFFSET, here 2 * xpad_OFFSET for
        // pad index 2.
        const uint32_t expected = code < 0 ? 0u : static_cast<uint32_t>(code + 2 * SD::xpad_OFFSET);
        EXPECT_EQ(input->GetFirstPressedKey(), expected) << std::hex << bit;
    }
}

TEST_F(Pads, DeadZonesAndDigitalThresholds) {
    struct Case {
        int16_t stick;
        uint8_t trigger;
        float value, triggerValue;
        uint32_t code;  // the first code down, 0 for none
    };
    const int16_t kMin = -32768;
    // A stick value up to 8331 either way reads 0, and above that it reads (value - 8331) / 24436.
    // A trigger reads value / 255, and its code is down only above 75, as the rows at 75 and 76
    // show. At 12000 the stick's positive code is the first one down.
    const Case cases[] = {
        {0, 0, 0.0f, 0.0f, 0},
        {8331, 0, 0.0f, 0.0f, 0},
        {-8331, 0, 0.0f, 0.0f, 0},
        {8332, 0, 1.0f / 24436, 0.0f, 0},
        {10000, 75, (10000.0f - 8331) / 24436, 75 / 255.0f, 0},
        {10001, 76, (10001.0f - 8331) / 24436, 76 / 255.0f, SD::xpad1_TRIGGER_L},
        {32767, 255, 1.0f, 1.0f, SD::xpad1_TRIGGER_L},
        {kMin, 0, (kMin + 8331.0f) / 24436, 0.0f, SD::xpad1_AXIS_LX_N},
        {12000, 0, (12000.0f - 8331) / 24436, 0.0f, SD::xpad1_AXIS_LX_P},
    };
    platform::ConnectPad(0);
    input->ScanPads();
    for (const Case& c : cases) {
        platform::PadInput in;
        in.thumbLX = c.stick;
        in.leftTrigger = c.trigger;
        Feed(0, in);
        Frame();
        EXPECT_FLOAT_EQ(input->GetXPadAxisLX(0), c.value) << c.stick;
        EXPECT_FLOAT_EQ(input->GetXPadAxisLTrig(0), c.triggerValue) << int(c.trigger);
        EXPECT_EQ(input->GetFirstPressedKey(), c.code) << c.stick;
        // -32768 lies one step past -32767, so (-32768 + 8331) / 24436 falls just below -1.
        if (c.stick == kMin) {
            EXPECT_LT(input->GetXPadAxisLX(0), -1.0f);
        }
    }
}

TEST_F(Pads, RumbleIsSentWhileConnectedAndStoppedAtTheEnd) {
    using V = platform::PadVibration;
    // Nothing is sent while pad 1 is unplugged, but the strength is kept and sent once the pad
    // connects.
    input->SetXPadRumbleFine(0.5f, 1);  // pad 1 is not connected yet
    Frame();
    EXPECT_TRUE(platform::RecordedVibrations(1).empty());

    platform::ConnectPad(1);
    Raw().Post(platform::msg::kDeviceChange, platform::devchange::kArrival, 0);
    Frame();
    EXPECT_TRUE(qvtest::InputProbe::IsPadConnected(*input, 1));
    ASSERT_FALSE(platform::RecordedVibrations(1).empty());
    // The fine setter drives the second motor, and 0.5 becomes 32767.
    EXPECT_EQ(platform::RecordedVibrations(1).back(), (V{0, 32767}));

    // Coarse drives the first motor and fine the second. Each strength is scaled to 65535 and
    // clamped: 2 gives 65535, -1 gives 0, and NaN gives 0.
    const struct {
        void (SD::Input_::*set)(float, uint32_t);
        float strength;
        V expected;
    } steps[] = {
        {&SD::Input_::SetXPadRumbleCoarse, 1.0f, {65535, 32767}},
        {&SD::Input_::SetXPadRumbleFine, 2.0f, {65535, 65535}},
        {&SD::Input_::SetXPadRumbleCoarse, -1.0f, {0, 65535}},
        {&SD::Input_::SetXPadRumbleFine, NAN, {0, 0}},
    };
    for (const auto& step : steps) {
        (input.get()->*step.set)(step.strength, 1);
        Frame();
        EXPECT_EQ(platform::RecordedVibrations(1).back(), step.expected) << step.strength;
    }
    input->SetXPadRumbleCoarse(0.25f, 1);
    // Pausing sends zeros but keeps the strengths. Resuming sends coarse 0.25 as 16383 and fine,
    // left at 0 by the NaN step, as 0.
    input->PauseRumble(true, 1);
    Frame();
    EXPECT_EQ(platform::RecordedVibrations(1).back(), (V{0, 0}));
    input->PauseRumble(false, 1);
    Frame();
    EXPECT_EQ(platform::RecordedVibrations(1).back(), (V{16383, 0}));

    input.reset();
    // Destroying the input system stops pad 1's motors. Pad 0 was never connected and got nothing.
    EXPECT_EQ(platform::RecordedVibrations(1).back(), (V{0, 0}));
    EXPECT_TRUE(platform::RecordedVibrations(0).empty());
}

TEST_F(Pads, RumbleSettersDoNothingBeforeInitialize) {
    // A fresh input system that is not yet initialized drops the setter call instead of deferring
    // it.
    input.reset();
    input = std::make_unique<SD::Input_>();
    platform::ConnectPad(0);
    input->SetXPadRumbleFine(1.0f, 0);
    input->Initialize();
    Frame();
    EXPECT_TRUE(platform::RecordedVibrations(0).empty());
}

TEST_F(Pads, UnplugDuringAPressReleasesItsCodesAndAxes) {
    platform::ConnectPad(3);
    input->ScanPads();
    platform::PadInput in;
    in.buttons = platform::padbutton::kA;
    in.thumbRY = 20000;
    in.rightTrigger = 200;
    Feed(3, in);
    Frame();
    const uint32_t a = SD::xpad1_A + 3 * SD::xpad_OFFSET;
    EXPECT_TRUE(input->GetKeyState(a));
    EXPECT_GT(input->GetXPadAxisRY(3), 0.0f);

    platform::UnplugPad(3);
    Frame();
    EXPECT_FALSE(qvtest::InputProbe::IsPadConnected(*input, 3));
    EXPECT_FALSE(input->GetKeyState(a));
    // Unplugging counts as letting go, so the button reads released in that frame and both axes
    // fall to 0.
    EXPECT_TRUE(input->GetKeyStateReleased(a));
    EXPECT_EQ(input->GetXPadAxisRY(3), 0.0f);
    EXPECT_EQ(input->GetXPadAxisRTrig(3), 0.0f);
    EXPECT_EQ(input->GetFirstPressedKey(), 0u);

    // Plugged in again it is seen only after a device change rescans the pads.
    platform::ConnectPad(3);
    Feed(3, in);
    Frame();
    // Without a rescan the input system still treats the pad as gone, even though the platform
    // reports it again.
    EXPECT_FALSE(input->GetKeyState(a));
    Raw().Post(platform::msg::kDeviceChange, platform::devchange::kArrival, 0);
    Frame();
    // Two frames run after the arrival message before the press is expected.
    Frame();
    EXPECT_TRUE(input->GetKeyState(a));
}

}  // namespace
