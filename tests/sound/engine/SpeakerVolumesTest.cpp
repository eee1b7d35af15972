/*
 * Tests how SxComputeSpeakerVolumes turns a voice's parameters into per-input, per-speaker dry and
 * wet gains. Listener placement, scaling, spatialisation and the panning rule live in static
 * CSxLEngine state. The emitter's positions, active listeners and obstruction live on a
 * CSxRegisteredObj, and distance attenuation comes from a CSxConversionTable curve. Because the
 * listener state is static, the fixture resets the rule and the listeners before each test.
 * Compute places the object and asks for its volumes. The tests cover positioned and unpositioned
 * voices, SxUnpositionedVolumes' kept results, and the SxMath helpers the gains rest on.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "SxTestMemory.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/base/SxDecibels.h"
#include "sound/engine/base/SxMath3D.h"
#include "sound/engine/curves/CSxConversionTable.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/listener/SxSpeakerVolumes.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/listener/SxPanning.h"
#include "sound/engine/registry/CSxRegisteredObj.h"

using namespace SX;

namespace {

// 1/sqrt(2): an equal-power split between two speakers. kMinus3 comes from the engine's own dB
// conversion and is used where the engine goes through decibels, where it differs slightly from
// kH.
constexpr float kH = 0.70710678f;                 // -3 dB
const float kMinus3 = SxMath::DbToLinear(-3.0f);  // the table's -3 dB
const float kMinus6 = SxMath::DbToLinear(-6.0f);

class SpeakerVolumesTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Panning rule and listeners are static, so every test starts from rule 0 and the default
        // listeners.
        CSxLEngine::SetPanningRule(0);
        CSxLEngine::InitListeners();
        // Full volume to 100 units, silence from 200 on.
        const SxCurvePoint points[] = {{0, 0, SxCurve_Linear}, {100, 0, SxCurve_Linear}, {200, -200, SxCurve_Linear}};
        // Distances up to 100 play at 0 dB. From 100 to 200 the curve falls linearly to -200 dB,
        // for example -20 dB at 110, and everything from 200 on is silent.
        ASSERT_EQ(dryCurve.Set(points, 3, SxCurveScaling_None), SX_Success);
        attenuation.dryVolume = &dryCurve;
    }
    void TearDown() override { CSxLEngine::SetPanningRule(0); }

    SxVoiceVolumes Compute(uint32_t mask, const SxVector& emitter, SxVector orientation = {0, 0, 1}) {
        const SxSoundPosition position{emitter, orientation};
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // returning void.
        EXPECT_EQ(object.SetPositions(&position, 1, 0, SxOwnPositions), SX_Success);
        SxVoiceVolumeParams params;
        params.channelMask = mask;
        params.positioned = true;
        // Every Compute call uses positioning type 3 and the object's own positions. The tests
        // that need other types or listener-specific positions build their parameters themselves.
        params.positioningType = 3;
        params.attenuation = &attenuation;
        params.gameObject = &object;
        SxVoiceVolumes volumes;
        volumes = SxComputeSpeakerVolumes(params);
        return volumes;
    }

    sxtest::TestMemory memory;
    CSxEngine engine;  // obstruction and occlusion go through its environments manager
    CSxConversionTable dryCurve;
    SxAttenuationParams attenuation;
    CSxRegisteredObj object{1};
};

// Prints the first six speakers of one input for failure messages.
std::string Describe(const float* v) {
    std::string s;
    for (int i = 0; i < 6; ++i) s += std::to_string(v[i]) + " ";
    return s;
}

TEST_F(SpeakerVolumesTest, EmittersAroundTheListenerForEachChannelConfigurationAndRule) {
    struct Case {
        const char* where;
        SxVector emitter;
        uint32_t rule;
        // Gains for a single mono input. Rule 0 pans over five speakers. Rule 1 keeps to the front
        // pair, so "behind" folds to the front and "right" goes fully to R.
        float speakers[6];  // L, R, C, SL, SR, LFE for a mono source
    } cases[] = {
        {"front", {0, 0, 10}, 0, {kH, kH, 0, 0, 0, 0}},
        {"right", {10, 0, 0}, 0, {0, kH, 0, 0, kH, 0}},
        {"left", {-10, 0, 0}, 0, {kH, 0, 0, kH, 0, 0}},
        {"behind", {0, 0, -10}, 0, {0, 0, 0, kH, kH, 0}},
        {"above", {0, 10, 0}, 0, {kMinus6, kMinus6, 0, kMinus6, kMinus6, 0}},
        {"at the listener", {0, 0, 0}, 0, {kMinus6, kMinus6, 0, kMinus6, kMinus6, 0}},
        {"far past the attenuation", {0, 0, 500}, 0, {0, 0, 0, 0, 0, 0}},
        {"front", {0, 0, 10}, 1, {kH, kH, 0, 0, 0, 0}},
        {"right", {10, 0, 0}, 1, {0, 1, 0, 0, 0, 0}},
        {"left", {-10, 0, 0}, 1, {1, 0, 0, 0, 0, 0}},
        {"behind", {0, 0, -10}, 1, {kH, kH, 0, 0, 0, 0}},
        {"above", {0, 10, 0}, 1, {kMinus3, kMinus3, 0, 0, 0, 0}},
        {"at the listener", {0, 0, 0}, 1, {kMinus3, kMinus3, 0, 0, 0, 0}},
        {"far past the attenuation", {0, 0, 500}, 1, {0, 0, 0, 0, 0, 0}},
    };
    struct Config {
        const char* name;
        uint32_t mask;
        uint32_t inputs;
    } configs[] = {{"mono", 4, 1}, {"stereo", 3, 2}, {"5.1", 63, 5}};
    for (const Case& c : cases) {
        CSxLEngine::SetPanningRule(c.rule);
        for (const Config& config : configs) {
            SCOPED_TRACE(std::string(c.where) + ", rule " + std::to_string(c.rule) + ", " + config.name);
            const SxVoiceVolumes v = Compute(config.mask, c.emitter);
            // Without spread every input shares the direction and one input's share of the power.
            const float share = 1.0f / std::sqrt(static_cast<float>(config.inputs));
            ASSERT_EQ(v.channels, config.mask == 63 ? 6u : config.inputs);
            for (uint32_t ch = 0; ch < config.inputs; ++ch)
                for (int s = 0; s < 6; ++s)
                    EXPECT_NEAR(v.dry[ch][s], c.speakers[s] * share, 0.01f)
                        << "input " << ch << ": " << Describe(v.dry[ch]);
            // z = 500 is beyond the curve's silence at 200.
            const bool silent = c.emitter.z == 500;
            if (config.mask == 63) {
                // Row 5 is the LFE input and column 5 the LFE speaker.
                EXPECT_EQ(v.dry[5][5], silent ? 0.0f : 1.0f) << "the LFE input feeds the LFE speaker alone, attenuated";
                EXPECT_EQ(v.dry[5][0], 0.0f);
            }
            EXPECT_EQ(v.inaudible, silent);
        }
    }
}

// Sums squared dry gains over speakers 0 to 4, leaving out the LFE speaker at index 5.
float Power(const SxVoiceVolumes& v) {
    float sum = 0.0f;
    for (uint32_t c = 0; c < v.channels; ++c)
        for (int s = 0; s < 5; ++s) sum += v.dry[c][s] * v.dry[c][s];
    return sum;
}

TEST_F(SpeakerVolumesTest, SpreadAndCentreKeepTheSumOfPowers) {
    // Spread in percent equals the distance up to 100. An emitter at distance 100 is fully spread.
    const SxCurvePoint spreadPoints[] = {{0, 0, SxCurve_Linear}, {100, 100, SxCurve_Linear}};
    CSxConversionTable spreadCurve;
    ASSERT_EQ(spreadCurve.Set(spreadPoints, 2, SxCurveScaling_None), SX_Success);
    attenuation.spread = &spreadCurve;
    struct Case {
        uint32_t mask, rule;
        SxVector emitter;
    } cases[] = {
        {4, 0, {0, 0, 100}}, {4, 0, {30, 0, 40}},    {4, 1, {0, 0, 100}},   {4, 0, {-10, 0, -20}}, {3, 0, {0, 0, 50}},
        {3, 1, {20, 0, 30}}, {0x37, 0, {0, 0, 100}}, {0x33, 0, {5, 0, 60}}, {7, 0, {-40, 0, 10}},
    };
    for (const Case& c : cases) {
        CSxLEngine::SetPanningRule(c.rule);
        SCOPED_TRACE("mask " + std::to_string(c.mask) + " rule " + std::to_string(c.rule) + " at " +
                     std::to_string(c.emitter.x) + "," + std::to_string(c.emitter.z));
        // Whatever the spread, mask and rule, the total dry power stays at 1 within 0.03.
        EXPECT_NEAR(Power(Compute(c.mask, c.emitter)), 1.0f, 0.03f);
    }
    CSxLEngine::SetPanningRule(0);
    const SxVoiceVolumes full = Compute(4, {0, 0, 100});
    // At distance 100 the spread is 100%, so L, R, SL and SR each get more than 0.1.
    for (int s : {0, 1, 3, 4}) EXPECT_GT(full.dry[0][s], 0.1f) << "a full spread reaches every corner " << s;
}

TEST_F(SpeakerVolumesTest, CentreShareOfAFrontSourceKeepsItsPower) {
    float db[8];
    // The front direction with equal gains kH, kH and a centre share of 0.5. The results come back
    // in dB, so power is 10^(dB/10).
    SxPanning::SingleDirection(kH, kH, 0.5f, 0, db);
    float power = 0.0f;
    for (int s = 0; s < 6; ++s) power += std::pow(10.0f, db[s] / 10.0f);
    EXPECT_NEAR(power, 1.0f, 0.01f);
    EXPECT_NEAR(std::pow(10.0f, db[2] / 10.0f), 0.5f, 0.01f) << "straight ahead the centre takes its share";
}

TEST_F(SpeakerVolumesTest, ListenerOrientationScalingAndSpatializationApply) {
    // The listener faces +x with y up, so an emitter at x = 10 is straight ahead.
    ASSERT_EQ(CSxLEngine::SetListenerPosition(0, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}), SX_Success);
    SxVoiceVolumes v = Compute(4, {10, 0, 0});
    EXPECT_NEAR(v.dry[0][0], kH, 0.01f) << "the listener faces the emitter";
    EXPECT_NEAR(v.dry[0][1], kH, 0.01f);

    // Each stage resets the listeners, so the last stage's change does not carry over.
    CSxLEngine::InitListeners();
    // Distance 110 reads -20 dB from the curve, still audible.
    EXPECT_GT(Compute(4, {0, 0, 110}).dry[0][0], 0.001f);
    ASSERT_EQ(CSxLEngine::SetListenerScalingFactor(0, 0.5f), SX_Success);
    // With a scaling factor of 0.5 the same emitter counts as being at 220, past the silence at
    // 200.
    EXPECT_TRUE(Compute(4, {0, 0, 110}).inaudible) << "a smaller scale puts the emitter twice as far";

    CSxLEngine::InitListeners();
    // 0 dB to speaker 0 and -96.3 dB, which DbToLinear makes exactly 0, to the others.
    const float fixed[6] = {0, -96.3f, -96.3f, -96.3f, -96.3f, -96.3f};
    ASSERT_EQ(CSxLEngine::SetListenerSpatialization(0, false, fixed), SX_Success);
    v = Compute(4, {10, 0, 0});
    EXPECT_EQ(v.dry[0][0], 1.0f) << "fixed volumes in place of panning";
    EXPECT_EQ(v.dry[0][1], 0.0f);

    CSxLEngine::InitListeners();
    // Mask 0 means no listener is active for the object.
    object.SetActiveListeners(0);
    EXPECT_TRUE(Compute(4, {0, 0, 10}).inaudible) << "no listener hears it";
    object.SetActiveListeners(1);
    ASSERT_EQ(CSxLEngine::SetListenerPipeline(0, false, true), SX_Success);
    EXPECT_TRUE(Compute(4, {0, 0, 10}).inaudible) << "listener 0 takes no audio";
    // After the pipeline call the test expects listener 0 to be counted in the motion mask.
    EXPECT_EQ(CSxLEngine::MotionListenerMask(), 1u);
}

TEST_F(SpeakerVolumesTest, TheLoudestListenerWins) {
    // Mask 3 makes listeners 0 and 1 active.
    object.SetActiveListeners(3);
    // Listener 1 at (10, 0, -10) faces +z, so the emitter at (10, 0, 0) is 10 in front of it.
    ASSERT_EQ(CSxLEngine::SetListenerPosition(1, {0, 0, 1}, {0, 1, 0}, {10, 0, -10}), SX_Success);
    // Both listeners are 10 away. The expected gains are the larger of the two listeners' gains
    // speaker by speaker: SR from listener 0, and L and R from listener 1.
    const SxVoiceVolumes v = Compute(4, {10, 0, 0});
    EXPECT_NEAR(v.dry[0][4], kH, 0.01f) << "listener 0 hears it at its right";
    EXPECT_NEAR(v.dry[0][0], kH, 0.01f) << "listener 1 hears it in front";
    EXPECT_NEAR(v.dry[0][1], kH, 0.01f);
}

// A sound placed at its game object whose position was given for one listener is heard just in
// front of that listener; other positioning types, an index no listener has, and the object's
// own positions are heard where the object stands.
TEST_F(SpeakerVolumesTest, APositionGivenForOneListenerIsHeardJustInFrontOfIt) {
    // Listener 1 stands 10 to the left of listener 0, facing the same way; listener 0 hears.
    ASSERT_EQ(CSxLEngine::SetListenerPosition(1, {0, 0, 1}, {0, 1, 0}, {-10, 0, 0}), SX_Success);
    const SxSoundPosition atRight{{10, 0, 0}, {0, 0, 1}};
    struct Case {
        const char* what;
        uint32_t type;
        uint8_t listener;
        float distance;
        int side;  // -1 left, 0 centred, 1 right
    } cases[] = {
        {"its own positions", SxPositioning_GameObject, SxOwnPositions, 10.0f, 1},
        {"given for listener 0", SxPositioning_GameObject, 0, 0.001f, 0},
        {"given for listener 1", SxPositioning_GameObject, 1, 10.0f, -1},
        {"given for a listener index beyond the listeners", SxPositioning_GameObject, 20, 10.0f, 1},
        {"positioned another way", 1, 0, 10.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last argument names the listener the position was given for. SxOwnPositions stands
        // for the object's own positions.
        ASSERT_EQ(object.SetPositions(&atRight, 1, 0, c.listener), SX_Success);
        SxVoiceVolumeParams params;
        params.positioned = true;
        params.positioningType = c.type;
        params.attenuation = &attenuation;
        params.gameObject = &object;
        SxVoiceVolumes v;
        v = SxComputeSpeakerVolumes(params);
        EXPECT_NEAR(v.distance, c.distance, 1e-4f);
        const float leftOverRight = v.dry[0][0] - v.dry[0][1];
        if (c.side == 0) {
            EXPECT_NEAR(leftOverRight, 0.0f, 1e-4f) << Describe(v.dry[0]);
        } else {
            // Multiplying by side turns both directions into one test. Right (1) needs L − R below
            // -0.4, and left (-1) needs L − R above 0.4.
            EXPECT_LT(leftOverRight * c.side, -0.4f) << Describe(v.dry[0]);
        }
    }
}

// A sound on a position path is heard where the path has taken it, not at its game object; a
// path that keeps to the first listener is heard there even when its object listens elsewhere.
TEST_F(SpeakerVolumesTest, ASoundOnAPathIsHeardWhereThePathTookIt) {
    const SxSoundPosition atRight{{10, 0, 0}, {0, 0, 1}};
    ASSERT_EQ(object.SetPositions(&atRight, 1, 0, SxOwnPositions), SX_Success);
    SxVoiceVolumeParams params;
    params.channelMask = 3;
    params.positioned = true;
    // Type 2 with onPath uses pathPosition instead of the object's position at (10, 0, 0).
    params.positioningType = 2;
    params.attenuation = &attenuation;
    params.gameObject = &object;
    params.onPath = true;
    params.pathPosition.position = {-10, 0, 0};
    SxVoiceVolumes onPath;
    onPath = SxComputeSpeakerVolumes(params);
    // Left and surround left carry it; nothing reaches the right.
    EXPECT_GT(onPath.dry[0][0], 0.4f) << "the path took it to the left: " << Describe(onPath.dry[0]);
    // Index 4 is SR, so this sums the right pair.
    EXPECT_LT(onPath.dry[0][1] + onPath.dry[0][4], 0.01f) << Describe(onPath.dry[0]);

    // Listener 1 stands beyond the curve's silence; the object listens there alone.
    ASSERT_EQ(CSxLEngine::SetListenerPosition(1, {0, 0, 1}, {0, 1, 0}, {1000, 0, 0}), SX_Success);
    // Mask 2 leaves only listener 1, at 1000, well past the curve's silence at 200.
    object.SetActiveListeners(2);
    SxVoiceVolumes objectsListener;
    objectsListener = SxComputeSpeakerVolumes(params);
    EXPECT_TRUE(objectsListener.inaudible);
    // The flag ties the path to listener 0, which is 10 away, so the sound is heard again.
    params.positioningFlags = Sx3DFlag_FirstListener;
    SxVoiceVolumes firstListener;
    firstListener = SxComputeSpeakerVolumes(params);
    EXPECT_FALSE(firstListener.inaudible);
    EXPECT_GT(firstListener.dry[0][0], 0.4f);
}

TEST_F(SpeakerVolumesTest, ConeAttenuatesBehindTheEmitter) {
    attenuation.coneEnabled = true;
    attenuation.coneInside = SxMath::AngleToRadians(90.0f);
    attenuation.coneOutside = SxMath::AngleToRadians(180.0f);
    attenuation.coneOutsideVolume = -12.0f;
    // Oriented along -z, the emitter at (0, 0, 10) points at the listener and sits inside the
    // cone.
    const SxVoiceVolumes facing = Compute(4, {0, 0, 10}, {0, 0, -1});
    EXPECT_NEAR(facing.dry[0][0], kH, 0.01f);
    EXPECT_EQ(facing.coneLowPass, 0.0f);
    const SxVoiceVolumes away = Compute(4, {0, 0, 10}, {0, 0, 1});
    // Pointing away, it is outside the cone and gets the full -12 dB outside volume and a full
    // cone low-pass of 1.
    EXPECT_NEAR(away.dry[0][0], kH * SxMath::DbToLinear(-12.0f), 0.01f);
    EXPECT_EQ(away.coneLowPass, 1.0f);
}

TEST_F(SpeakerVolumesTest, DegenerateListenerVectorsKeepAPanningPlane) {
    // Index 8 is beyond the listeners the engine has, and a NaN front is refused. Zero vectors are
    // accepted and replaced.
    EXPECT_EQ(CSxLEngine::SetListenerPosition(8, {0, 0, 1}, {0, 1, 0}, {}), SX_InvalidParameter);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(CSxLEngine::SetListenerPosition(0, {nan, 0, 1}, {0, 1, 0}, {}), SX_InvalidParameter);
    ASSERT_EQ(CSxLEngine::SetListenerPosition(0, {0, 0, 0}, {0, 0, 0}, {}), SX_Success);
    SxVoiceVolumes v = Compute(4, {0, 0, 10});
    EXPECT_NEAR(v.dry[0][0], kH, 0.01f) << "a zero front looks ahead";
    // A top parallel to the front is rebuilt upright, so an emitter at x = 10 lands on R and SR.
    ASSERT_EQ(CSxLEngine::SetListenerPosition(0, {0, 0, 2}, {0, 0, 5}, {}), SX_Success);
    v = Compute(4, {10, 0, 0});
    EXPECT_NEAR(v.dry[0][1], kH, 0.01f) << "a top along the front is made upright";
    EXPECT_NEAR(v.dry[0][4], kH, 0.01f);
    for (int s = 0; s < 6; ++s) EXPECT_FALSE(std::isnan(v.dry[0][s]));
}

TEST_F(SpeakerVolumesTest, EmittersAtNoNumberOrInfinityGiveFiniteGains) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    attenuation.coneEnabled = true;
    // About 3 radians of outer cone. The cone is enabled so its angle maths also sees the NaN
    // orientation.
    attenuation.coneOutside = 3.0f;
    attenuation.coneOutsideVolume = -12.0f;
    for (const SxVector& emitter : {SxVector{nan, 0, 1}, SxVector{inf, 0, 0}, SxVector{0, -inf, nan}}) {
        for (uint32_t rule : {0u, 1u}) {
            CSxLEngine::SetPanningRule(rule);
            const SxVoiceVolumes v = Compute(63, emitter, {nan, 0, 1});
            for (uint32_t c = 0; c < v.channels; ++c)
                for (int s = 0; s < 8; ++s) {
                    EXPECT_TRUE(std::isfinite(v.dry[c][s])) << c << " " << s;
                    EXPECT_LE(v.dry[c][s], 1.0f);
                }
        }
    }
}

TEST_F(SpeakerVolumesTest, ObstructionLowersTheDryPathAndOcclusionBothPaths) {
    CSxEnvironmentsMgr& environments = engine.EnvironmentsMgr();
    ASSERT_EQ(environments.Init(), SX_Success);
    const SxCurvePoint obstruction[] = {{0, 0, SxCurve_Linear}, {100, -12, SxCurve_Linear}};
    const SxCurvePoint occlusion[] = {{0, 0, SxCurve_Linear}, {100, -6, SxCurve_Linear}};
    ASSERT_EQ(environments.SetObsOccCurve(SxCurve_Obstruction, SxCurveTarget_Volume, 0, obstruction, 2), SX_Success);
    ASSERT_EQ(environments.SetObsOccCurve(SxCurve_Occlusion, SxCurveTarget_Volume, 0, occlusion, 2), SX_Success);
    environments.SetCurveEnabled(SxCurve_Obstruction, SxCurveTarget_Volume, true);
    environments.SetCurveEnabled(SxCurve_Occlusion, SxCurveTarget_Volume, true);
    // A value of 1.0 reads both curves at their end, 100: -12 dB obstruction and -6 dB occlusion.
    ASSERT_EQ(object.SetObstructionAndOcclusion(0, 1.0f, 1.0f), SX_Success);
    object.SetDryLevel(0.5f);
    const SxSoundPosition front{{0, 0, 10}, {0, 0, 1}};
    ASSERT_EQ(object.SetPositions(&front, 1, 0, SxOwnPositions), SX_Success);
    SxVoiceVolumeParams params;
    params.positioned = true;
    params.positioningType = 3;
    params.attenuation = &attenuation;
    params.gameObject = &object;
    params.feedsEnvironmental = true;
    SxVoiceVolumes v;
    v = SxComputeSpeakerVolumes(params);
    // Front pan gives -3 dB. Obstruction and occlusion take off 18 dB more, giving -21 dB ≈ 0.089,
    // and the dry level halves that to about 0.045.
    EXPECT_NEAR(v.dry[0][0], SxMath::DbToLinear(-3.0f - 12.0f - 6.0f) * 0.5f, 0.002f) << "and the dry level";
    // The wet path feels only occlusion: -3 − 6 = -9 dB ≈ 0.355. SL stays at 0 because the source
    // is in front.
    EXPECT_NEAR(v.wet[0][0], SxMath::DbToLinear(-3.0f - 6.0f), 0.005f);
    EXPECT_EQ(v.wet[0][3], 0.0f);
}

TEST_F(SpeakerVolumesTest, UnpositionedVoicesFollowTheirPan) {
    struct Case {
        uint32_t mask, rule;
        bool panning;
        float pan, frontRear;
        uint32_t channel;
        float speakers[6];
    } cases[] = {
        {4, 0, true, 0.5f, 1.0f, 0, {kH, kH, 0, 0, 0, 0}},     {4, 0, true, 0.0f, 1.0f, 0, {1, 0, 0, 0, 0, 0}},
        {4, 0, true, 1.0f, 0.0f, 0, {0, 0, 0, 0, 1, 0}},       {4, 0, false, 0.0f, 0.0f, 0, {kH, kH, 0, 0, 0, 0}},
        {4, 1, true, 1.0f, 1.0f, 0, {0, 1, 0, 0, 0, 0}},       {3, 0, false, 0.0f, 0.0f, 1, {0, 1, 0, 0, 0, 0}},
        {3, 0, true, 0.0f, 1.0f, 0, {1, 0, 0, 0, 0, 0}},       {3, 0, true, 0.0f, 1.0f, 1, {0, 0, 0, 0, 0, 0}},
        {0x33, 1, false, 0.5f, 1.0f, 2, {kH, 0, 0, 0, 0, 0}},  {0x37, 0, false, 0.5f, 1.0f, 2, {0, 0, 1, 0, 0, 0}},
        {0x37, 1, false, 0.5f, 1.0f, 2, {kH, kH, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mask " + std::to_string(c.mask) + " rule " + std::to_string(c.rule) + " pan " +
                     std::to_string(c.pan) + " channel " + std::to_string(c.channel));
        CSxLEngine::SetPanningRule(c.rule);
        SxVoiceVolumeParams params;
        params.channelMask = c.mask;
        params.panningEnabled = c.panning;
        params.pan = c.pan;
        params.frontRear = c.frontRear;
        SxVoiceVolumes v;
        v = SxComputeSpeakerVolumes(params);
        for (int s = 0; s < 6; ++s) EXPECT_NEAR(v.dry[c.channel][s], c.speakers[s], 0.01f) << s;
    }
    SxVoiceVolumeParams quiet;
    // -96.3 dB converts to exactly 0, so the voice is inaudible.
    quiet.volumeDb = -96.3f;
    SxVoiceVolumes v;
    v = SxComputeSpeakerVolumes(quiet);
    EXPECT_TRUE(v.inaudible);
    quiet.volumeDb = std::numeric_limits<float>::quiet_NaN();
    v = SxComputeSpeakerVolumes(quiet);
    EXPECT_TRUE(v.inaudible) << "a volume that is not a number is silence";
    EXPECT_EQ(v.dry[0][0], 0.0f);
    quiet.volumeDb = -96.3f;
    // Adding the LFE channel keeps the voice audible at -96.3 dB, because the LFE input has its
    // own level, lfeDb.
    quiet.channelMask |= SxChannelBitLFE;
    EXPECT_FALSE(SxComputeSpeakerVolumes(quiet).inaudible) << "its LFE input is still heard";
}

bool SameVolumes(const SxVoiceVolumes& a, const SxVoiceVolumes& b) {
    // Compares every slot exactly, unused ones included, as well as the channel count and the
    // inaudible flag.
    for (uint32_t c = 0; c < SxVoiceVolumes::kMaxChannels; ++c)
        for (uint32_t s = 0; s < 8; ++s)
            if (a.dry[c][s] != b.dry[c][s] || a.wet[c][s] != b.wet[c][s]) return false;
    return a.channels == b.channels && a.inaudible == b.inaudible;
}

// The kept volumes of a voice that is not positioned are worked out again whenever any one of
// the parameters they follow from changes: each case changes one, and the volumes it gives
// differ from those kept.
TEST_F(SpeakerVolumesTest, KeptUnpositionedVolumesFollowEveryParameter) {
    struct Case {
        const char* what;
        // before shapes the baseline, and change alters one parameter from it. The lfe case first
        // adds the LFE channel so that lfeDb has an input to act on.
        void (*before)(SxVoiceVolumeParams&);
        void (*change)(SxVoiceVolumeParams&);
    } cases[] = {
        {"channels", [](SxVoiceVolumeParams&) {}, [](SxVoiceVolumeParams& p) { p.channelMask = SxChannelMaskStereo; }},
        {"volume", [](SxVoiceVolumeParams&) {}, [](SxVoiceVolumeParams& p) { p.volumeDb = -6.0f; }},
        {"lfe", [](SxVoiceVolumeParams& p) { p.channelMask |= SxChannelBitLFE; },
         [](SxVoiceVolumeParams& p) { p.lfeDb = -6.0f; }},
        {"feeds environmental", [](SxVoiceVolumeParams&) {},
         [](SxVoiceVolumeParams& p) { p.feedsEnvironmental = true; }},
        {"pan", [](SxVoiceVolumeParams&) {}, [](SxVoiceVolumeParams& p) { p.pan = 0.0f; }},
        {"front rear", [](SxVoiceVolumeParams&) {}, [](SxVoiceVolumeParams& p) { p.frontRear = 0.5f; }},
        {"panning", [](SxVoiceVolumeParams&) {}, [](SxVoiceVolumeParams& p) { p.panningEnabled = false; }},
        {"centre", [](SxVoiceVolumeParams&) {}, [](SxVoiceVolumeParams& p) { p.centre = 1.0f; }},
    };
    for (const Case& c : cases) {
        SxVoiceVolumeParams params;
        params.channelMask = 4;
        params.panningEnabled = true;
        params.pan = 0.3f;
        c.before(params);
        SxUnpositionedVolumes kept;
        const SxVoiceVolumes first = kept.For(params);
        // A second call with unchanged parameters must give back the same volumes.
        EXPECT_TRUE(SameVolumes(kept.For(params), first)) << c.what;
        c.change(params);
        const SxVoiceVolumes fresh = SxComputeSpeakerVolumes(params);
        // Guards the test itself: each change must alter what is heard, or the next check would
        // prove nothing.
        EXPECT_FALSE(SameVolumes(fresh, first)) << c.what << ": the case changes nothing heard";
        EXPECT_TRUE(SameVolumes(kept.For(params), fresh)) << c.what << ": the kept volumes did not follow";
    }
}

TEST(SxMathTest, DecibelsLogarithmsAndAngles) {
    // -96.3 dB and anything below convert to exactly 0. NaN and -infinity do too, and +infinity is
    // held at 1.
    EXPECT_EQ(SxMath::DbToLinear(-96.3f), 0.0f);
    EXPECT_EQ(SxMath::DbToLinear(-200.0f), 0.0f);
    EXPECT_NEAR(SxMath::DbToLinear(-6.02f), 0.5f, 0.002f);
    EXPECT_NEAR(SxMath::DbToLinear(-6.0f), std::pow(10.0f, -6.0f / 20.0f), 1e-6f);
    EXPECT_EQ(SxMath::DbToLinear(0.0f), 1.0f);
    EXPECT_EQ(SxMath::DbToLinear(-1e-6f), 1.0f) << "just under 0 dB reads the last table entry";
    EXPECT_EQ(SxMath::DbToLinear(std::numeric_limits<float>::infinity()), 1.0f);
    EXPECT_EQ(SxMath::DbToLinear(-std::numeric_limits<float>::infinity()), 0.0f);
    EXPECT_EQ(SxMath::DbToLinear(std::numeric_limits<float>::quiet_NaN()), 0.0f);
    for (float x : {1.0f, 0.5f, 0.1f, 0.001f, 0.7071f}) EXPECT_NEAR(SxMath::FastLog10(x), std::log10(x), 0.001f) << x;
    // Zero gives a large negative finite-range result rather than -infinity.
    EXPECT_LT(SxMath::FastLog10(0.0f), -30.0f);
    EXPECT_NEAR(SxMath::AngleToRadians(90.0f), 1.5707963f, 1e-5f);
    // 361 degrees comes back as 360 degrees in radians, about 6.283.
    EXPECT_NEAR(SxMath::AngleToRadians(361.0f), 360.0f * 0.017453292f, 1e-3f) << "the whole turn counts as 1";
    // Interpolation between (1, 10) and (3, 20) is held at the ends: x = 0 gives 10, x = 2 gives
    // 15, and x = 9 gives 20.
    EXPECT_EQ(SxMath::Interpolate(1, 10, 3, 20, 0), 10.0f);
    EXPECT_EQ(SxMath::Interpolate(1, 10, 3, 20, 2), 15.0f);
    EXPECT_EQ(SxMath::Interpolate(1, 10, 3, 20, 9), 20.0f);
}

}  // namespace
