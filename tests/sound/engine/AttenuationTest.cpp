/*
 * Reads attenuation records and checks what the engine keeps from them. Each test builds an
 * attenuation with the bank writer, then either loads it through the hierarchy fixture and
 * inspects the result with accessors and the attenuation probe, or hands cut and corrupted bodies
 * straight to SxReadHircObject. The first test checks cone angles, per-use curves and
 * game-parameter curves, with and without a cone. The second checks that every bad body fails,
 * hands back no object and leaves no attenuation in the index.
 */
#include <gtest/gtest.h>

#include "SxHierarchyFixture.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/attenuations/CSxAttenuation.h"
#include "tests/sound/engine/SxNodeProbes.h"
#include "tests/sound/engine/SxBankTestWriting.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

class Attenuations : public sxtest::HierarchyEngine {
protected:
    // Cone of 90 and 180 degrees; volume and the second volume on curve 0 (0 dB at 0 to -40 dB
    // at 100, linear), low-pass on curve 1; two game-parameter curves on one property and
    // curve, and one on another.
    static bw::Attenuation Full() {
        bw::Attenuation a;
        a.coneEnabled = true;
        a.insideDegrees = 90.0f;
        a.outsideDegrees = 180.0f;
        a.curveUse[0] = 0;
        a.curveUse[1] = 0;
        // Use 3 points at curve 1, which rises linearly from 0 at distance 0 to 60 at distance 50.
        // Use 2 is left unset.
        a.curveUse[3] = 1;
        a.curves = {{0, {{0, 0, 4}, {100, -40, 4}}}, {0, {{0, 0, 4}, {50, 60, 4}}}};
        // Game parameters 7 and 8 both target property 3 with curve type 1, so only one of them is
        // kept; 9 targets property 4.
        a.rtpcs = {{7, 3, 1, 0, {{0, 0, 4}, {1, 1, 4}}},
                   {8, 3, 1, 0, {{0, 2, 4}, {1, 3, 4}}},
                   {9, 4, 1, 0, {{0, 0, 4}, {1, 5, 4}}}};
        return a;
    }
};

TEST_F(Attenuations, CurvesConeAndGameParametersAreRead) {
    for (bool cone : {true, false}) {
        bw::Attenuation a = Full();
        a.coneEnabled = cone;
        ASSERT_EQ(Load({bw::Record(SxHirc_Attenuation, bw::AttenuationBody(40, a))}), SX_Success) << cone;
        auto* attenuation = Find<CSxAttenuation>(SxIndex_Attenuation, 40);
        ASSERT_NE(attenuation, nullptr);
        EXPECT_EQ(attenuation->ConeEnabled(), cone);
        if (cone) {
            // Half-angles in radians: an inside cone of 90 degrees gives 45 degrees (pi/4), and an
            // outside cone of 180 degrees gives 90 degrees (pi/2).
            EXPECT_NEAR(attenuation->InsideHalfAngle(), 3.14159265f / 4, 1e-5);
            EXPECT_NEAR(attenuation->OutsideHalfAngle(), 3.14159265f / 2, 1e-5);
        }
        // Without a cone, the curve-use bytes follow the flag at once: the curves still read right.
        EXPECT_FLOAT_EQ(attenuation->Evaluate(CSxAttenuation::Use_Volume, 50.0f), -20.0f);
        EXPECT_FLOAT_EQ(attenuation->Evaluate(CSxAttenuation::Use_AuxVolume, 100.0f), -40.0f);
        // Curve 1 gives 60 at 50, so the linear midpoint 25 gives 30.
        EXPECT_FLOAT_EQ(attenuation->Evaluate(CSxAttenuation::Use_LPF, 25.0f), 30.0f);
        EXPECT_EQ(attenuation->CurveFor(CSxAttenuation::Use_Spread), nullptr);
        // The test expects 0 for Focus at distance 10.
        EXPECT_FLOAT_EQ(attenuation->Evaluate(CSxAttenuation::Use_Focus, 10.0f), 0.0f);
        ASSERT_EQ(qvtest::AttenuationProbe::RTPCs(*attenuation).size(), 2u)
            << "the second entry on one property and curve replaces the first";
        // The later entry, game parameter 8, is the one kept for property 3.
        EXPECT_EQ(qvtest::AttenuationProbe::RTPCs(*attenuation)[0].gameParameter, 8u);
        EXPECT_EQ(qvtest::AttenuationProbe::RTPCs(*attenuation)[1].propertyID, 4u);
        // Unloading before the next pass lets ID 40 be loaded again with the other cone setting.
        Unload();
    }
}

TEST_F(Attenuations, MalformedRecordsFailWithoutLeftovers) {
    const bw::Bytes body = bw::AttenuationBody(40, Full());
    // Tries every prefix shorter than the whole body, from zero bytes up to one byte short.
    for (size_t length = 0; length < body.size(); ++length) {
        CSxIndexable* object = nullptr;
        const bw::Bytes cut = bw::Cut(body, length);
        EXPECT_NE(SxReadHircObject(SxHirc_Attenuation, cut.data(), static_cast<uint32_t>(cut.size()), &object),
                  SX_Success)
            << "cut at " << length;
        // A failed read must not hand back a partly built object.
        EXPECT_EQ(object, nullptr);
    }
    // A default attenuation has no curves, and the read is expected to fail on it.
    bw::Attenuation sixCurves = Full(), badUse = Full(), empty;
    sixCurves.curves.resize(6, sixCurves.curves[0]);
    // Use 2 names curve 7, but only two curves exist.
    badUse.curveUse[2] = 7;
    bw::Bytes manyPoints = bw::AttenuationBody(40, Full());
    manyPoints[4 + 1 + 16 + 5 + 1 + 1] = 0xFF;  // the first curve's point count, far beyond the bytes
    // Both bytes of the count are set, so it is large whichever byte order it is read in.
    manyPoints[4 + 1 + 16 + 5 + 1 + 2] = 0xFF;
    const bw::Bytes bodies[] = {bw::AttenuationBody(40, sixCurves), bw::AttenuationBody(40, badUse), manyPoints,
                                bw::AttenuationBody(40, empty)};
    for (const bw::Bytes& bad : bodies) {
        CSxIndexable* object = nullptr;
        EXPECT_EQ(SxReadHircObject(SxHirc_Attenuation, bad.data(), static_cast<uint32_t>(bad.size()), &object),
                  SX_Fail);
        EXPECT_EQ(object, nullptr);
    }
    // No failed read may leave an attenuation in the index.
    EXPECT_EQ(SxEngine().ObjectIndex().Table(SxIndex_Attenuation).Count(), 0u);
}

}  // namespace
