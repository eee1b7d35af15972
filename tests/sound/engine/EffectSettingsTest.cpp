/*
 * Reads effect records (shared sets and custom effects) into separate index tables and checks what
 * each one keeps. That includes the plug-in's parameter object built from the record's block, its
 * media sorted by index, and its curves with repeats replaced. Cut records, unknown plug-ins and
 * refused parameter blocks must fail and leave nothing in either table. Environment volumes and
 * bypass set through the sound engine's messages land on the share set with the same ID, and
 * unknown IDs are left alone.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SxHierarchyFixture.h"
#include "SxTestPlugins.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/attenuations/CSxFxBase.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "tests/sound/engine/SxNodeProbes.h"
#include "tests/sound/engine/SxBankTestWriting.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

// Lays out the float's bytes as the block the test gain plug-in reads; -6 dB comes back as a gain
// near 0.501, which is 10 to the power -6/20.
bw::Bytes GainBlock(float db) {
    bw::Bytes block(sizeof db);
    std::memcpy(block.data(), &db, sizeof db);
    return block;
}

// A curve from 0 at parameter value 0 up to top at 100. The property and curve ID together name
// which value the curve drives.
bw::RTPCCurve Curve(uint32_t gameParameter, uint32_t property, uint32_t curveID, float top) {
    bw::RTPCCurve curve{gameParameter, property, curveID, 0, {}};
    curve.points = {{0, 0, 4}, {100, top, 4}};
    return curve;
}

class EffectSettings : public sxtest::HierarchyEngine {
protected:
    void SetUp() override {
        HierarchyEngine::SetUp();
        // The test plug-ins are registered after the engine starts and before any record that
        // names them is read.
        sxtest::RegisterTestPlugins();
    }
};

TEST_F(EffectSettings, ShareSetsAndCustomEffectsKeepTheirPluginMediaAndCurves) {
    bw::Effect gain;
    gain.pluginID = sxtest::kGainKey;
    gain.params = GainBlock(-6.0f);
    // Given out of order, the media come back sorted by their first value: {0, 0x100} first, then
    // {2, 0x200}.
    gain.media = {{2, 0x200}, {0, 0x100}};
    // The second curve for property 0 and curve 1 replaces the first.
    gain.rtpcs = {Curve(0x50, 0, 1, 6.0f), Curve(0x51, 3, 1, 2.0f), Curve(0x52, 0, 1, 12.0f)};
    bw::Effect none;
    ASSERT_EQ(Load({bw::Record(SxHirc_FxShareSet, bw::EffectBody(40, gain)),
                    bw::Record(SxHirc_FxCustom, bw::EffectBody(41, none))}),
              SX_Success);
    auto* shared = Find<CSxFxShareSet>(SxIndex_FxShareSet, 40);
    ASSERT_NE(shared, nullptr);
    auto* params = dynamic_cast<sxtest::TestGainParams*>(shared->Params());
    ASSERT_NE(params, nullptr) << "the plug-in's parameter object, made from the block";
    EXPECT_NEAR(params->gain, 0.501f, 0.001f);
    EXPECT_EQ(shared->Media(), (std::vector<std::pair<uint8_t, uint32_t>>{{0, 0x100}, {2, 0x200}}));
    ASSERT_EQ(qvtest::FxProbe::RTPCs(*shared).size(), 2u);
    // The third curve takes the first one's slot, so 0x52 comes first and 0x51, on property 3,
    // stays second.
    EXPECT_EQ(qvtest::FxProbe::RTPCs(*shared)[0].gameParameter, 0x52u);
    EXPECT_EQ(qvtest::FxProbe::RTPCs(*shared)[1].gameParameter, 0x51u);
    auto* custom = Find<CSxFxCustom>(SxIndex_FxCustom, 41);
    ASSERT_NE(custom, nullptr);
    EXPECT_EQ(custom->Params(), nullptr) << "no plug-in, no parameter object";
    EXPECT_EQ(Find<CSxFxCustom>(SxIndex_FxCustom, 40), nullptr) << "each kind in its own table";
}

TEST_F(EffectSettings, BadRecordsFailWithoutLeftovers) {
    bw::Effect gain;
    gain.pluginID = sxtest::kGainKey;
    gain.params = GainBlock(-6.0f);
    gain.media = {{0, 0x100}};
    gain.rtpcs = {Curve(0x50, 0, 1, 6.0f)};
    const bw::Bytes body = bw::EffectBody(40, gain);
    // Every length short of the full record, from 0 bytes up to one byte short, must fail and
    // leave the out pointer null.
    for (size_t length = 0; length < body.size(); ++length) {
        CSxIndexable* object = nullptr;
        const bw::Bytes cut = bw::Cut(body, length);
        EXPECT_NE(SxReadHircObject(SxHirc_FxShareSet, cut.data(), static_cast<uint32_t>(cut.size()), &object),
                  SX_Success)
            << "cut at " << length;
        EXPECT_EQ(object, nullptr);
    }
    struct Case {
        const char* what;
        uint32_t pluginID;
        bw::Bytes params;
    };
    // Each case is a complete body that must still fail: one names a key with no registered
    // plug-in, and one has a three-byte block the failing test plug-in refuses.
    const Case cases[] = {
        {"an unknown plug-in", SxPluginKey(SxPluginType_Effect, 99, 99), GainBlock(0.0f)},
        {"a block the parameters refuse", sxtest::kFailingKey, bw::Bytes(3, 0)},
    };
    for (const Case& c : cases) {
        bw::Effect effect;
        effect.pluginID = c.pluginID;
        effect.params = c.params;
        const bw::Bytes record = bw::EffectBody(42, effect);
        CSxIndexable* object = nullptr;
        EXPECT_NE(SxReadHircObject(SxHirc_FxCustom, record.data(), static_cast<uint32_t>(record.size()), &object),
                  SX_Success)
            << c.what;
        EXPECT_EQ(object, nullptr) << c.what;
    }
    // Nothing from the failing reads reached the index, so both tables stay empty.
    EXPECT_EQ(SxEngine().ObjectIndex().Table(SxIndex_FxShareSet).Count(), 0u);
    EXPECT_EQ(SxEngine().ObjectIndex().Table(SxIndex_FxCustom).Count(), 0u);
}

TEST_F(EffectSettings, EnvironmentVolumesAndBypassGoThroughTheirShareSet) {
    ASSERT_EQ(Load({bw::Record(SxHirc_FxShareSet, bw::EffectBody(60, bw::Effect()))}), SX_Success);
    // Six volumes per environment; a freshly loaded share set reads all six as 1 and is not
    // bypassed.
    float volumes[6];
    SxEngine().EnvironmentsMgr().GetVolumes(60, volumes);
    for (float v : volumes) EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_FALSE(SxEngine().EnvironmentsMgr().IsBypassed(60));

    const float set[6] = {0.5f, 0.25f, 1.0f, 0.0f, 0.75f, 0.1f};
    EXPECT_EQ(SoundEngine::SetEnvironmentVolumes(60, set), SX_Success);
    EXPECT_EQ(SoundEngine::BypassEnvironment(60, true), SX_Success);
    // Unknown environments change nothing.
    EXPECT_EQ(SoundEngine::SetEnvironmentVolumes(61, set), SX_Success);
    EXPECT_EQ(SoundEngine::BypassEnvironment(61, false), SX_Success);
    // The sound engine calls only queue messages and return success, even for 61. The manager sees
    // the changes after ApplyMessages.
    ApplyMessages();
    SxEngine().EnvironmentsMgr().GetVolumes(60, volumes);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(volumes[i], set[i]);
    EXPECT_TRUE(SxEngine().EnvironmentsMgr().IsBypassed(60));
    SxEngine().EnvironmentsMgr().GetVolumes(61, volumes);
    // For an ID with no share set, the volumes read back as 0.
    for (float v : volumes) EXPECT_FLOAT_EQ(v, 0.0f);
    EXPECT_TRUE(SxEngine().EnvironmentsMgr().IsBypassed(61)) << "an unknown environment counts as bypassed";
    // Called directly, the manager reports the unknown environment as a failure.
    EXPECT_EQ(SxEngine().EnvironmentsMgr().SetVolumes(61, set), SX_Fail);
    EXPECT_EQ(SxEngine().EnvironmentsMgr().Bypass(61, true), SX_Fail);

    // The bypass is undone the same way, through a message.
    SoundEngine::BypassEnvironment(60, false);
    ApplyMessages();
    EXPECT_FALSE(SxEngine().EnvironmentsMgr().IsBypassed(60));
}

}  // namespace
