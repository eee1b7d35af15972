// Meter readings for known signals, its ballistics, and the game-parameter writer it shares.
#include <limits>

#include "sound/engine/base/SxBehavioralExtensions.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/curves/SxCurveTable.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/plugins/effects/CSxMeterFX.h"
#include "sound/engine/SxTestMemory.h"
#include "SxFxTestSupport.h"

namespace fxtest {
namespace {

// Sample rate given both to the timing settings and to each rig; the buffer times below use it,
// e.g. 1024 frames last 1024/48000 ≈ 21.3 ms.
constexpr uint32_t kRate = 48000;
using MeterRig = Rig<CSxMeterFX, CSxMeterFXParams>;

// Packs the meter's settings as five floats, a mode byte and a 32-bit game parameter ID, in the
// order the parameter block is read; ID 0 posts to no game parameter, as the writer test shows.
Block MeterBlock(float attack, float release, float minDb, float maxDb, float hold, uint8_t mode, uint32_t id) {
    Block b;
    b.F32(attack).F32(release).F32(minDb).F32(maxDb).F32(hold).U8(mode).U32(id);
    return b;
}

class MeterFX : public ::testing::Test {
protected:
    // Curve tables and the sample rate are set before the managers start, and TearDown undoes them
    // in reverse order.
    void SetUp() override {
        ASSERT_EQ(SxCurveTable::BuildAll(333, 333, SxCurveTable::kAllShapes), SX_Success);
        SxTimingSettings::SetSampleRate(kRate);
        ASSERT_EQ(transitions.Init(0), SX_Success);
        ASSERT_EQ(rtpc.Init(), SX_Success);
    }
    void TearDown() override {
        SxMeterWriterFrame(false);  // the writer goes once no meter is left
        EXPECT_TRUE(WriterGone());
        SxBehavioralExtensions::Clear();
        rtpc.Term();
        transitions.Term();
        SxCurveTable::FreeAll();
    }
    // The shared writer has gone when its frame function is no longer called: removing it fails.
    static bool WriterGone() { return SxBehavioralExtensions::Remove(SxMeterWriterFrame) == SX_Fail; }
    // Returns NaN when the engine holds no global value for the ID, so a test can tell an
    // unwritten parameter from any written level.
    float Global(uint32_t id) {
        bool found = false;
        const float value = rtpc.GetGlobalRTPCValue(id, &found);
        return found ? value : std::numeric_limits<float>::quiet_NaN();
    }
    // Declared before the engine, so it is constructed before it and destroyed after it.
    sxtest::TestMemory memory;
    CSxEngine engine;
    // These references are bound only after engine is constructed, because members initialise in
    // declaration order.
    CSxTransitionMgr& transitions = engine.TransitionMgr();
    CSxRTPCMgr& rtpc = engine.RTPCMgr();
};

// Phase carries across buffers so the 1 kHz tone stays continuous, since its 48-sample period does
// not divide 1024; only channel 0 gets the tone, and four buffers last about 85 ms before the
// reading is taken.
float ReadSine(MeterRig& rig, double amplitude, int buffers = 4) {
    uint64_t phase = 0;
    for (int i = 0; i < buffers; ++i) {
        Buffer b(0x3);
        Sine(b.Channel(0), 1024, 1000.0, amplitude, kRate, phase);
        rig.effect->Execute(&b.buffer);
    }
    return rig.effect->Reading();
}

TEST_F(MeterFX, ReadingsOfKnownSignals) {
    struct Case {
        uint8_t mode;
        double amplitude;
        float want;
    };
    // A full-scale sine's RMS is 1/√2, 20·log10 of which is -3.01 dB; amplitude 0.1 is -20 dB;
    // amplitude 4 would be +12 dB and is clamped to the 6 dB maximum.
    const Case cases[] = {
        {0, 1.0, 0.0f},                      // peak of a full-scale sine
        {1, 1.0, -3.01f},                    // its RMS
        {0, 0.1, -20.0f}, {1, 0.0, -48.0f},  // silence reads the minimum
        {0, 4.0, 6.0f},                      // above the maximum reads the maximum
    };
    for (const Case& c : cases) {
        MeterRig rig(CreateMeterFX, CreateMeterFXParams);
        // Attack 0 lets the reading reach the level within the first buffer; hold 0, a 0.1 s
        // release, and ID 0 keeps the meter off the game parameters.
        const Block block = MeterBlock(0, 0.1f, -48, 6, 0, c.mode, 0);
        ASSERT_EQ(rig.Start(kRate, 0x3, &block), SX_Success);
        EXPECT_NEAR(ReadSine(rig, c.amplitude), c.want, 0.02) << int(c.mode) << " " << c.amplitude;
    }
}

TEST_F(MeterFX, AfterTheInputEndsTheReadingFallsTenDbPerReleaseTime) {
    MeterRig rig(CreateMeterFX, CreateMeterFXParams);
    // Started with no block, so default settings give the 0.1 s release and the -48 dB floor that
    // the expectations below use.
    ASSERT_EQ(rig.Start(kRate, 0x3), SX_Success);
    ReadSine(rig, 1.0);
    const int buffers = rig.RunTail(0x3, 1000);
    // 48 dB at 10 dB per 0.1 s: 0.48 s, 22.5 buffers.
    EXPECT_EQ(buffers, 23);
    EXPECT_FLOAT_EQ(rig.effect->Reading(), -48.0f);
}

TEST_F(MeterFX, AttackLimitsTheRiseAndHoldKeepsThePeak) {
    MeterRig rig(CreateMeterFX, CreateMeterFXParams);
    // Attack 0.1 s raises the reading 10 dB per 0.1 s; hold keeps a peak for 1 s.
    const Block block = MeterBlock(0.1f, 0.1f, -48, 6, 1.0f, 0, 0);
    ASSERT_EQ(rig.Start(kRate, 0x3, &block), SX_Success);
    const float dt = 1024.0f / kRate;
    Buffer loud(0x3);
    loud.Fill(1.0f);
    rig.effect->Execute(&loud.buffer);
    // After one buffer: -48 + 10 × 0.02133 / 0.1 ≈ -45.87 dB.
    EXPECT_NEAR(rig.effect->Reading(), -48.0f + 10.0f * dt / 0.1f, 1e-4f);
    // Over 41 buffers in all the rise could reach about 87 dB, more than the 48 dB needed, so the
    // reading settles at the 0 dB of a full-scale fill.
    for (int i = 0; i < 40; ++i) {
        Buffer b(0x3);
        b.Fill(1.0f);
        rig.effect->Execute(&b.buffer);
    }
    EXPECT_FLOAT_EQ(rig.effect->Reading(), 0.0f);

    // After a single peak, quieter input: the reading stays for the hold time, then steps down.
    MeterRig hold(CreateMeterFX, CreateMeterFXParams);
    const Block instant = MeterBlock(0.0f, 0.1f, -48, 6, 1.0f, 0, 0);
    ASSERT_EQ(hold.Start(kRate, 0x3, &instant), SX_Success);
    Buffer peak(0x3);
    peak.Fill(1.0f);
    hold.effect->Execute(&peak.buffer);
    // Counts the buffers of -20 dB input during which the 0 dB peak is still held; 1 s is about 47
    // buffers, with two buffers of slack.
    int held = 0;
    for (int i = 0; i < 100; ++i) {
        Buffer b(0x3);
        b.Fill(0.1f);
        hold.effect->Execute(&b.buffer);
        if (hold.effect->Reading() < 0.0f) break;
        ++held;
    }
    EXPECT_NEAR(held * dt, 1.0, 2 * dt);
    Buffer after(0x3);
    after.Fill(0.1f);
    // In the one buffer past the hold, a 0.1 s release falls about 2.1 dB.
    hold.effect->Execute(&after.buffer);
    EXPECT_LT(hold.effect->Reading(), -1.0f) << "then it releases";
    EXPECT_GE(hold.effect->Reading(), -20.0f) << "towards the loudest of the later sub-windows";
}

TEST_F(MeterFX, WriterMergesTheLargerLevelAndSkipsIdZero) {
    MeterRig loud(CreateMeterFX, CreateMeterFXParams), quiet(CreateMeterFX, CreateMeterFXParams),
        silent(CreateMeterFX, CreateMeterFXParams);
    // Loud and quiet share ID 77; silent uses ID 0.
    const Block shared = MeterBlock(0, 0.1f, -48, 6, 0, 0, 77);
    const Block none = MeterBlock(0, 0.1f, -48, 6, 0, 0, 0);
    ASSERT_EQ(loud.Start(kRate, 0x3, &shared), SX_Success);
    ASSERT_EQ(quiet.Start(kRate, 0x3, &shared), SX_Success);
    ASSERT_EQ(silent.Start(kRate, 0x3, &none), SX_Success);
    ReadSine(quiet, 0.1, 1);
    ReadSine(loud, 0.5, 1);
    ReadSine(silent, 1.0, 1);
    // A frame of behavioural extensions runs the shared writer, which posts the larger of the two
    // ID 77 levels: amplitude 0.5 gives -6.02 dB against quiet's -20 dB.
    SxBehavioralExtensions::Call(false);
    EXPECT_NEAR(Global(77), -6.02f, 0.02f);
    EXPECT_TRUE(std::isnan(Global(0)));
    // Only quiet runs before the next frame, so loud's earlier level is not merged again and the
    // parameter drops to -20 dB.
    ReadSine(quiet, 0.1, 1);
    SxBehavioralExtensions::Call(false);
    EXPECT_NEAR(Global(77), -20.0f, 0.02f) << "each frame writes afresh";
}

TEST_F(MeterFX, WriterOutlivesItsLastMeterUntilTheNextFrame) {
    {
        // The rig is destroyed at the end of this scope, before any frame runs.
        MeterRig rig(CreateMeterFX, CreateMeterFXParams);
        const Block block = MeterBlock(0, 0.1f, -48, 6, 0, 0, 5);
        ASSERT_EQ(rig.Start(kRate, 0x3, &block), SX_Success);
        ReadSine(rig, 0.5, 1);
    }
    // The value posted before the meter went is still written, then the writer goes.
    SxBehavioralExtensions::Call(false);
    EXPECT_NEAR(Global(5), -6.02f, 0.02f);
    EXPECT_TRUE(WriterGone());
    SxBehavioralExtensions::Call(false);  // nothing left to call
}

TEST_F(MeterFX, MalformedBlocksAndValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    Block shortBlock = MeterBlock(0, 0.1f, -48, 6, 0, 0, 9);
    // Cut to 24 bytes, so its size no longer matches the parameter block size and Start must
    // reject it.
    shortBlock.bytes.resize(24);
    const Block cases[] = {
        shortBlock,
        MeterBlock(nan, nan, nan, nan, nan, 1, 9),
        MeterBlock(inf, inf, inf, inf, inf, 0, 9),
        MeterBlock(-inf, -inf, -inf, -inf, -inf, 1, 9),
    };
    for (const Block& block : cases) {
        MeterRig rig(CreateMeterFX, CreateMeterFXParams);
        const SXRESULT r = rig.Start(kRate, 0x3, &block);
        if (block.Size() != SxMeterFXParamsBlockSize) {
            EXPECT_EQ(r, SX_InvalidParameter);
            continue;
        }
        ASSERT_EQ(r, SX_Success);
        // The middle buffer is all NaN; the reading must stay finite before, during and after it.
        for (int i = 0; i < 3; ++i) {
            Buffer b(0x3);
            b.Fill(i == 1 ? nan : 0.5f);
            rig.effect->Execute(&b.buffer);
            ASSERT_TRUE(std::isfinite(rig.effect->Reading()));
        }
        // Lets the writer post ID 9 from each of these meters as well.
        SxBehavioralExtensions::Call(false);
    }
    CountingAllocator allocator;
    // Parameters created directly, with no block given to Init, so SetParam is tested on its own.
    ISxPluginParam* params = CreateMeterFXParams(&allocator);
    params->Init(&allocator, nullptr, 0);
    const uint32_t id = 12;
    // Parameter ID 3 with a 4-byte value is refused, while 32767 stores the game parameter ID.
    EXPECT_EQ(params->SetParam(3, &id, 4), SX_InvalidParameter);
    EXPECT_EQ(params->SetParam(32767, &id, 4), SX_Success);
    EXPECT_EQ(static_cast<CSxMeterFXParams*>(params)->gameParamID, 12u);
    params->Term(&allocator);
}

}  // namespace
}  // namespace fxtest
