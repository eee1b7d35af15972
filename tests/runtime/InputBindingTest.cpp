/*
 * Tests named input bindings on a live input system. Digital names combine several codes, analog
 * names combine signed code pairs and axes, and bindings can be cleared by name, by code or
 * through a binding set. Each test posts raw records or pad states through the fixture, runs a
 * frame so the window pumps them and the input update applies them, and then reads the names back.
 * BindingsProbe and SetProbe expose the binding tables and a set's recorded names, which the
 * public queries do not show.
 */
#include <gtest/gtest.h>

#include "InputFixture.h"
#include "RuntimeProbes.h"
#include "runtime/InputBindingSet.h"

namespace {

using Bindings = qvtest::InputFixture;
using BindingsProbe = platform::TestProbe<SD::InputBindings>;
using SetProbe = platform::TestProbe<SD::InputBindingSet>;

// A digital name is held while any of its codes is held. It triggers when any code is newly down
// and reports a release when any code is newly up, even while another code keeps the name held.
TEST_F(Bindings, DigitalBindingOverTwoCodes) {
    input->BindDigital("Fire", SD::key_A);
    input->BindDigital("Fire", SD::mouse_BUTTON1);
    struct Step {
        std::vector<std::pair<uint32_t, bool>> keys;
        bool held, triggered, released;
    };
    // Each row lists the codes changed before one frame and what "Fire" must read after it. In row
    // four A is let go while button 1 stays down, so the name is still held and also reports a
    // release.
    const Step steps[] = {
        {{{SD::key_A, true}}, true, true, false},           {{}, true, false, false},
        {{{SD::mouse_BUTTON1, true}}, true, true, false},  // newly pressed while the other is held
        {{{SD::key_A, false}}, true, false, true},         // one let go while the other is held
        {{{SD::mouse_BUTTON1, false}}, false, false, true}, {{}, false, false, false},
    };
    int at = 0;
    for (const Step& s : steps) {
        for (const auto& [code, down] : s.keys) {
            // Mouse button 1 arrives as a mouse record with button flags: 0x1 presses it and 0x2
            // lets it go, the same flags the raw-event test uses for the left button.
            if (code == SD::mouse_BUTTON1)
                Mouse(down ? 0x1 : 0x2);
            else
                Key(code, down);
        }
        Frame();
        // The row index goes into each failure message so the broken row can be found.
        EXPECT_EQ(input->GetDigital("Fire"), s.held) << at;
        EXPECT_EQ(input->GetDigitalTriggered("Fire"), s.triggered) << at;
        EXPECT_EQ(input->GetDigitalReleased("Fire"), s.released) << at;
        ++at;
    }
}

TEST_F(Bindings, AnalogStrongestEntryWinsAndTheEarlierOnATie) {
    // The pad must be connected and scanned before an update reads its stick into the "Steer"
    // entry.
    platform::ConnectPad(0);
    input->ScanPads();
    // Stick at scale 1, then the A/D pair at 0.5, then the arrow pair at 0.5.
    input->BindAnalog("Steer", SD::xpad1_AXIS_LX_N, SD::xpad1_AXIS_LX_P, 1.0f);
    input->BindAnalog("Steer", SD::key_A, SD::key_D, 0.5f);
    input->BindAnalog("Steer", SD::key_LEFT, SD::key_RIGHT, 0.5f);
    // Stick values up to 8331 read zero and the 24436 above that are scaled to 0..1, so 8331 +
    // 12218 reads 12218 / 24436 = 0.5 and 8331 + 8145 reads 8145 / 24436.
    const int16_t kHalf = 8331 + 12218;  // reads 0.5
    const int16_t kThird = 8331 + 8145;  // reads about 0.333
    struct Case {
        int16_t stick;
        std::vector<uint32_t> keys;
        float expected;
    };
    // Each case returns the single entry with the largest magnitude after its scale. A third of a
    // stick loses to A at -0.5, and a half stick ties A and keeps the stick. When A and D cancel,
    // the arrow pair's 0.5 wins.
    const Case cases[] = {
        {0, {}, 0.0f},
        {kThird, {}, 8145.0f / 24436},
        {kThird, {SD::key_A}, -0.5f},
        {static_cast<int16_t>(-kThird), {SD::key_D}, 0.5f},
        {kHalf, {SD::key_A}, 0.5f},              // a tie keeps the earlier stick
        {0, {SD::key_A, SD::key_RIGHT}, -0.5f},  // a tie keeps the earlier pair
        {0, {SD::key_A, SD::key_D}, 0.0f},       // both keys of a pair: nothing
        {0, {SD::key_A, SD::key_D, SD::key_RIGHT}, 0.5f},
        {32767, {SD::key_LEFT}, 1.0f},
    };
    for (const Case& c : cases) {
        platform::PadInput in;
        in.thumbLX = c.stick;
        platform::SetPadInput(0, in);
        for (uint32_t k : c.keys) Key(k, true);
        Frame();
        EXPECT_FLOAT_EQ(input->GetAnalog("Steer"), c.expected) << c.stick << " " << c.keys.size();
        // The keys are let go and another frame runs so that no press carries into the next case.
        for (uint32_t k : c.keys) Key(k, false);
        Frame();
    }
}

TEST_F(Bindings, AnalogSourcesFollowTheNegativeCode) {
    platform::ConnectPad(1);
    input->ScanPads();
    const int pad2 = SD::xpad_OFFSET;
    // With the stick fully left on pad index 1, this entry reads -1 even though its negative code
    // names the positive direction and its positive code is no key.
    input->BindAnalog("X", SD::xpad1_AXIS_LX_P + pad2, SD::key_NOTAKEY, 1.0f);  // either direction names the axis
    // The trigger at 255 reads 1, and scale 2 makes it 2.
    input->BindAnalog("Gas", SD::xpad1_TRIGGER_R + pad2, SD::xpad1_TRIGGER_R + pad2, 2.0f);
    // Rotation z reads 1, and scale -1 makes it -1.
    input->BindAnalog("Roll", SD::mouse3d_ROT_Z_N, SD::mouse3d_ROT_Z_P, -1.0f);
    // Codes without the offset belong to pad index 0, which is not connected here, so this name
    // reads 0.
    input->BindAnalog("Pad1", SD::xpad1_AXIS_LX_N, SD::xpad1_AXIS_LX_P, 1.0f);
    platform::PadInput in;
    in.thumbLX = -32767;
    in.rightTrigger = 255;
    platform::SetPadInput(1, in);
    Hid(kSixAxis, {2, 0, 0, 0, 0, 0x90, 0x01});  // rotation z = 400 * 0.0025
    Frame();
    EXPECT_FLOAT_EQ(input->GetAnalog("X"), -1.0f);
    EXPECT_FLOAT_EQ(input->GetAnalog("Gas"), 2.0f);
    EXPECT_FLOAT_EQ(input->GetAnalog("Roll"), -1.0f);
    EXPECT_FLOAT_EQ(input->GetAnalog("Pad1"), 0.0f);
}

TEST_F(Bindings, NamesCodesAndClearing) {
    EXPECT_FALSE(input->GetDigital("Never"));
    // Reading a name that was never bound creates an empty entry for it.
    EXPECT_TRUE(BindingsProbe::HasDigital(input->Bindings(), "Never"));  // reading made it
    input->BindDigital("Never", SD::key_Q);
    EXPECT_EQ(BindingsProbe::DigitalEntries(input->Bindings(), "Never"), 1u);

    // "A" ends with three entries: both Q binds are kept, W is added, and the two codes past the
    // table are refused.
    input->BindDigital("A", SD::key_Q);
    input->BindDigital("A", SD::key_Q);
    input->BindDigital("A", SD::key_W);
    input->BindDigital("A", 394);  // outside the table: not bound
    input->BindDigital("A", 0xFFFFFFFFu);
    input->BindAnalog("M", SD::key_Q, SD::key_E, 1.0f);
    input->BindAnalog("M", SD::key_E, SD::key_Q, 1.0f);
    // A pair with either code outside the table is refused, so "M" holds only the first two pairs.
    input->BindAnalog("M", SD::key_R, 100000, 1.0f);
    EXPECT_EQ(BindingsProbe::DigitalEntries(input->Bindings(), "A"), 3u);
    EXPECT_EQ(BindingsProbe::AnalogEntries(input->Bindings(), "M"), 2u);
    Key(SD::key_Q, true);
    Frame();
    EXPECT_TRUE(input->GetDigital("A"));

    // Clearing by code removes every entry that uses Q under every name but keeps the names, even
    // one left with no entries.
    input->ClearDigitalKey(SD::key_Q);
    EXPECT_TRUE(BindingsProbe::HasDigital(input->Bindings(), "Never"));
    EXPECT_EQ(BindingsProbe::DigitalEntries(input->Bindings(), "Never"), 0u);
    EXPECT_EQ(BindingsProbe::DigitalEntries(input->Bindings(), "A"), 1u);
    Frame();
    EXPECT_FALSE(input->GetDigital("A"));

    // An analog entry is removed when either of its codes matches, so E removes both pairs of "M".
    input->ClearAnalogKey(SD::key_E);
    EXPECT_EQ(BindingsProbe::AnalogEntries(input->Bindings(), "M"), 0u);
    input->ClearDigital("A");
    input->ClearAnalog("M");
    // Clearing by name removes the name itself, and a name that was never bound is ignored.
    input->ClearDigital("absent");
    EXPECT_FALSE(BindingsProbe::HasDigital(input->Bindings(), "A"));
    EXPECT_FALSE(BindingsProbe::HasAnalog(input->Bindings(), "M"));
}

TEST_F(Bindings, BindingSetRemovesItsBindingsAsAUnit) {
    // This binding is made outside any set and must survive the set's unbinding.
    input->BindDigital("Other", SD::key_O);
    {
        SD::InputBindingSet set;
        set.BindDigital("Jump", SD::key_SPACE);
        set.BindDigital("Jump", SD::xpad1_A);
        set.BindAnalog("Walk", SD::key_S, SD::key_W);
        EXPECT_EQ(BindingsProbe::DigitalEntries(input->Bindings(), "Jump"), 2u);
        EXPECT_EQ(SetProbe::DigitalNames(set), (std::vector<std::string>{"Jump", "Jump"}));
        // UnbindAll removes the recorded names from the input system, but the set keeps its
        // record, so its analog list still holds one name.
        set.UnbindAll();
        EXPECT_FALSE(BindingsProbe::HasDigital(input->Bindings(), "Jump"));
        EXPECT_FALSE(BindingsProbe::HasAnalog(input->Bindings(), "Walk"));
        EXPECT_EQ(SetProbe::AnalogNames(set).size(), 1u);
        // This binding is made directly, outside the set and after UnbindAll, yet the check after
        // the scope shows that the set's destruction removes it too.
        input->BindDigital("Jump", SD::key_J);
    }
    EXPECT_FALSE(BindingsProbe::HasDigital(input->Bindings(), "Jump"));  // the destructor unbinds by name
    EXPECT_TRUE(BindingsProbe::HasDigital(input->Bindings(), "Other"));

    // This set is given a binding while the input system exists and then outlives it.
    auto late = std::make_unique<SD::InputBindingSet>();
    late->BindDigital("Late", SD::key_L);
    input.reset();
    late.reset();  // the input system is gone: nothing to remove, nothing touched
    // A set built with no input system still records the names it is given.
    SD::InputBindingSet orphan;
    orphan.BindDigital("Nowhere", SD::key_N);
    EXPECT_EQ(SetProbe::DigitalNames(orphan).size(), 1u);
}

}  // namespace
