// The lower engine's bus and environmental mix nodes, on buses and effects of a bank loaded
// into an engine started as the game starts it; constant voices mixed straight into the nodes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "SxTestPlugins.h"
#include "SxVoiceFixture.h"
#include "sound/engine/CSxEngine.h"
#include "tests/sound/engine/SxRenderProbes.h"
#include "sound/engine/mixbus/SxMixLookups.h"
#include "sound/engine/mixbus/CSxMixBusNode.h"
#include "sound/engine/buses/CSxBus.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/listener/SxSpeakerVolumes.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/base/SxDecibels.h"
#include "sound/engine/registry/CSxRegisteredObj.h"

using namespace sxtest;

namespace {

// Bus IDs: the master; top, middle and leaf in a chain; and plain beside them.
constexpr SxUniqueID kMaster = 1, kTop = 10, kMiddle = 11, kLeaf = 12, kPlain = 20;
// A share set without a plug-in: the bus that names it mixes in a node of its own at its volume.
constexpr SxUniqueID kNoEffect = 600;
// The effect a test gives a bus, and the one of an environment.
constexpr SxUniqueID kBusEffect = 601, kEnvEffect = 602;

// VoiceFixture::SetUp is put off until Start, so each test can change the bus and effect
// descriptions before the bank is built and loaded.
class BusMixTest : public VoiceFixture {
protected:
    // The master bus; below it top (-6 dB), middle (-3 dB) and leaf (-1 dB) in a chain and plain
    // (0 dB) beside them, each mixing in a node of its own.
    void SetUp() override {
        // Slot 0 of each child gets the share set without a plug-in, which gives each one a mix
        // node of its own.
        for (bw::Bus* bus : {&top, &middle, &leaf, &plain}) {
            bus->parentBusID = kMaster;
            bus->effects = {{0, kNoEffect, 1}};
        }
        top.props = {bw::PropF(0, -6.0f)};
        // The chain is master, then top, middle and leaf. The leaf's total gain is -1 - 3 - 6 =
        // -10 dB.
        middle.parentBusID = kTop;
        middle.props = {bw::PropF(0, -3.0f)};
        leaf.parentBusID = kMiddle;
        leaf.props = {bw::PropF(0, -1.0f)};
    }
    // Tears down only after Start has set up the base fixture. Clearing the flag stops a test's
    // own TearDown call and gtest's later one from tearing down twice.
    void TearDown() override {
        if (started) VoiceFixture::TearDown();
        started = false;
    }
    // The engine started with the buses and effects loaded.
    void Start(uint32_t mask = SxChannelMaskStereo) {
        // Platform defaults with the channel mask replaced. The fixture's platformSettings is
        // pointed at them before the base SetUp runs.
        CSxLEngine::GetDefaultPlatformInitSettings(platform);
        platform.channelMask = mask;
        platformSettings = &platform;
        VoiceFixture::SetUp();
        started = true;
        // The test plug-ins are registered after the engine is set up and before any share set
        // that names them is loaded.
        RegisterTestPlugins();
        // The record list is the share set without a plug-in, then each test effect, then the five
        // buses, master first.
        std::vector<bw::Bytes> records = {bw::Record(SxHirc_FxShareSet, bw::EffectBody(kNoEffect, {}))};
        for (const auto& [id, effect] : effects)
            records.push_back(bw::Record(SxHirc_FxShareSet, bw::EffectBody(id, effect)));
        const std::pair<SxUniqueID, const bw::Bus*> buses[] = {
            {kMaster, &master}, {kTop, &top}, {kMiddle, &middle}, {kLeaf, &leaf}, {kPlain, &plain}};
        for (const auto& [id, bus] : buses) records.push_back(bw::Record(SxHirc_Bus, bw::BusBody(id, *bus)));
        LoadRecords(records);
        // Capture restarts after loading, so output frame 0 is the first Perform a test runs.
        control::StartCapture();
    }
    static CSxBus* Bus(SxUniqueID id) {
        // GetPtrAndAddRef adds a reference, and it is released at once. The pointer is only
        // borrowed, and RefCount reads are not raised by the lookup.
        auto* bus = static_cast<CSxBus*>(SxEngine().ObjectIndex().GetPtrAndAddRef(SxIndex_Node, id));
        // The index holds the bus while it is loaded.
        if (bus) bus->Release();
        return bus;
    }
    static ISxBusObject* View(SxUniqueID id) { return &Bus(id)->MixView(); }
    // A voice of one channel, constant value, mixed at full gain into both front speakers.
    void MixVoice(CSxMixBusNode* node, float value) {
        // The buffer points into the member vector, which must outlive the mix call.
        voice.assign(SxFrameLength, value);
        SxAudioBuffer buffer{voice.data(), 4, SX_DataReady, SxFrameLength, SxFrameLength};
        SxSpeakerGains gains;
        // Channels 0 and 1 get a gain of 1 both now and for the last frame, so no ramp runs across
        // the frame.
        gains.current[0] = gains.current[1] = gains.previous[0] = gains.previous[1] = 1.0f;
        node->MixVoice(buffer, &gains, 1);
    }
    std::vector<int16_t> Samples() {
        const auto bytes = control::Captured();
        // The captured bytes are read as interleaved 16-bit samples; an odd trailing byte is
        // dropped.
        std::vector<int16_t> samples(bytes.size() / 2);
        std::memcpy(samples.data(), bytes.data(), samples.size() * 2);
        return samples;
    }
    // The left sample of frame k of output frame n.
    int16_t Left(uint32_t n, uint32_t k) { return Samples().at(2 * (n * SxFrameLength + k)); }

    SxPlatformInitSettings platform;
    bool started = false;
    bw::Bus master, top, middle, leaf, plain;
    std::vector<std::pair<SxUniqueID, bw::Effect>> effects;
    std::vector<float> voice;
};

// Rounds to the nearest integer, halves to even: 0.5 × 32767 = 16383.5 becomes 16384.
int16_t Pcm(double value) { return static_cast<int16_t>(std::nearbyint(value * 32767)); }

TEST_F(BusMixTest, ThreeLevelsOfBusesWithAnInsertEffectReachTheOutput) {
    // The effect's -6 dB comes from a global game parameter: it reaches the slot's own
    // parameter object.
    constexpr uint32_t kGainParameter = 0x70;
    // The gain effect starts at 0 dB, with a curve from 0 dB at 0 to -12 dB at 100 on parameter
    // 0x70. The value 50 lies halfway along it, at -6 dB.
    effects = {{kBusEffect, {kGainKey, DbBlock(0.0f), {}, {{kGainParameter, 0, 1, 0, {{0, 0, 4}, {100, -12.0f, 4}}}}}}};
    // Middle's slot 0 holds the gain effect in place of the share set without a plug-in.
    middle.effects = {{0, kBusEffect, 1}};
    master.props = {bw::PropF(0, -2.0f)};
    master.effects = {{0, kNoEffect, 1}};
    Start();
    SoundEngine::SetRTPCValue(kGainParameter, 50.0f);
    // A frame runs so the new parameter value reaches the slot before the measured frame.
    Frame();
    // Capture restarts so the Perform below is output frame 0.
    control::StartCapture();
    // Asking for the leaf's node makes the nodes of the buses above it first.
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kLeaf));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(qvtest::LEngineProbe::BusNodeCount(), 3u) << "the parents are made first";
    // The mixes' vector stores stay within cache lines.
    for (SxUniqueID id : {kTop, kMiddle, kLeaf})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(CSxLEngine::FindBusNode(id)->GetOutput().data) % SxMixBufferAlignment, 0u)
            << id;
    // Connected before the voice mixes into it.
    node->Connect();
    MixVoice(node, 0.5f);
    CSxLEngine::Perform();
    // The voice's 0.5 through leaf, middle and top, then the effect's -6 dB (0.501187 is
    // 10^(-6/20)), then the master's -2 dB.
    const double expected = 0.5 * SxMath::DbToLinear(-1.0f) * SxMath::DbToLinear(-3.0f) * SxMath::DbToLinear(-6.0f) *
                            0.501187 * SxMath::DbToLinear(-2.0f);
    // The same value at the start, middle and end of the frame, so no gain ramps across it.
    for (uint32_t k : {0u, 100u, 1023u}) EXPECT_NEAR(Left(0, k), Pcm(expected), 1) << k;
    EXPECT_EQ(Samples()[1], Samples()[0]) << "right as left";
    // One Perform runs the effect exactly once.
    EXPECT_EQ(g_gain.executes, 1);
    // Node 11 is the middle bus's node, which holds the effect. The plug-in was set up with the
    // stereo mask, 3.
    const CSxBusFxSlot& slot = CSxLEngine::FindBusNode(11)->FxSlot(0);
    EXPECT_EQ(static_cast<TestGainFX*>(slot.Plugin())->m_format.channelMask, 3u);
    // Gives back the reference GetVPLMixBus handed out.
    node->Release();
}

TEST_F(BusMixTest, BusVolumeCommandsRampOverTheNextFrame) {
    Start();
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kLeaf));
    node->Connect();
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    // -10 dB, the leaf chain's gain with no effect.
    const double before = SxMath::DbToLinear(-1.0f) * SxMath::DbToLinear(-3.0f) * SxMath::DbToLinear(-6.0f);
    EXPECT_NEAR(Left(0, 512), Pcm(before), 1);
    // Bus 11 is the middle bus.
    CSxLEngine::SetBusVolume(11, -96.3f);
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    EXPECT_NEAR(Left(1, 0), Pcm(before), 1) << "the ramp starts at last frame's gain";
    // The gain ramps linearly across the 1024 samples toward 0, so at sample 512 it is half of the
    // last frame's gain.
    EXPECT_NEAR(Left(1, 512), Pcm(before / 2), 1);
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    EXPECT_EQ(Left(2, 5), 0) << "-96.3 dB is silence";
    // -96.3 + 96.3 = 0 dB, a linear volume of exactly 1.
    CSxLEngine::IncrBusVolume(11, 96.3f);
    EXPECT_EQ(CSxLEngine::FindBusNode(11)->Volume(), 1.0f) << "increments add to the stored dB";
    CSxLEngine::SetBusVolume(11, 6.0f);
    EXPECT_EQ(CSxLEngine::FindBusNode(11)->Volume(), 1.0f) << "0 dB or more is unity";
    node->Release();
}

// A mix bus's node takes the volumes of the plain buses above it up to the next mix bus: a change
// of the top bus's volume reaches the leaf's node through the plain middle bus.
TEST_F(BusMixTest, AMixBusTakesAVolumeChangeOfAPlainBusAboveIt) {
    constexpr uint32_t kLevelParameter = 0x71;
    // With their slots emptied, top and middle are plain buses and mix no node of their own.
    top.effects = middle.effects = {};
    // Top's volume follows parameter 0x71 from 0 dB at 0 to -12 dB at 100.
    top.rtpcs = {{kLevelParameter, SxRTPC_Volume, 0, 0, {{0, 0, SxCurve_Linear}, {100, -12.0f, SxCurve_Linear}}}};
    Start();
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kLeaf));
    ASSERT_NE(node, nullptr);
    // -1 - 3 - 6 = -10 dB, gathered up through the plain buses.
    EXPECT_FLOAT_EQ(node->VolumeDb(), -10.0f);
    SoundEngine::SetRTPCValue(kLevelParameter, 50.0f);
    Frame();
    // The parameter at 50 adds -6 dB on top: -16 dB.
    EXPECT_FLOAT_EQ(node->VolumeDb(), -16.0f);
    node->Release();
}

TEST_F(BusMixTest, BypassResetsOnceAndResumingRunsWithoutAReset) {
    effects = {{kBusEffect, {kGainKey, DbBlock(-6.0f), {}, {}}}};
    top.effects = {{0, kBusEffect, 1}};
    Start();
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kTop));
    node->Connect();
    // The count before the first frame, since making the effect may already reset it.
    const int resetsAtStart = g_gain.resets;
    auto frame = [&] {
        MixVoice(node, 1.0f);
        CSxLEngine::Perform();
    };
    frame();
    // Bus 10 is the top bus. Bit 1 is set and the mask is 1, so the effect in slot 0 is bypassed
    // from the next frame on.
    CSxLEngine::BypassBusFx(10, 1, 1);
    frame();
    frame();
    // Two bypassed frames, but only one reset: the one on entering the bypass.
    EXPECT_EQ(g_gain.resets, resetsAtStart + 1);
    EXPECT_EQ(g_gain.executes, 1);
    // Clearing the bit resumes the effect with no second reset, and it runs again.
    CSxLEngine::BypassBusFx(10, 0, 1);
    frame();
    EXPECT_EQ(g_gain.resets, resetsAtStart + 1);
    EXPECT_EQ(g_gain.executes, 2);
    // Bit 0x10 with mask 0x10 bypasses all effects of the bus, so the slot is skipped as well.
    CSxLEngine::BypassBusFx(10, 0x10, 0x10);
    frame();
    EXPECT_EQ(g_gain.executes, 2) << "bypassing all effects bypasses the slot";
    const double gain = SxMath::DbToLinear(-6.0f);
    // Frame 0 carries the top bus's -6 dB and the effect's -6 dB; frame 1, bypassed, carries the
    // bus's alone.
    EXPECT_NEAR(Left(0, 100), Pcm(gain * 0.501187), 1);
    EXPECT_NEAR(Left(1, 100), Pcm(gain), 1);
    // Frame 3, after resuming, carries both again.
    EXPECT_NEAR(Left(3, 100), Pcm(gain * 0.501187), 1);
    node->Release();
}

TEST_F(BusMixTest, EffectsThatCannotBeMadeLeaveTheirSlotEmpty) {
    struct Case {
        const char* what;
        uint32_t key;
        std::vector<uint8_t> block;
        bool loads;  // the bank refuses an effect whose parameters cannot be made
    } cases[] = {
        {"parameter block of the wrong size", kGainKey, {1, 2, 3, 4, 5, 6}, false},
        {"creation fails", kFailingKey, DbBlock(-6.0f), true},
        {"no such plug-in", 0x12345, DbBlock(-6.0f), false},
    };
    // The top bus names kBusEffect, but the effects list is empty, so Start loads no share set for
    // it. The case's share set is loaded afterwards on its own.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        top.effects = {{0, kBusEffect, 1}};
        Start();
        const bw::Bytes chunk =
            bw::HircChunk({bw::Record(SxHirc_FxShareSet, bw::EffectBody(kBusEffect, {c.key, c.block, {}, {}}))});
        // Whether the bank loads depends on the case, as the loads field gives.
        EXPECT_EQ(SxReadHircChunk(chunk.data(), static_cast<uint32_t>(chunk.size()), loaded) == SX_Success, c.loads);
        CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kTop));
        // In every case the node exists and its slot is empty.
        ASSERT_NE(node, nullptr) << "the node mixes without the effect";
        EXPECT_FALSE(node->FxSlot(0).HasPlugin());
        EXPECT_EQ(node->FxSlot(0).FxID(), CSxBusFxSlot::kEmpty);
        node->Connect();
        MixVoice(node, 1.0f);
        CSxLEngine::Perform();
        // Only the top bus's -6 dB is heard.
        EXPECT_NEAR(Left(0, 100), Pcm(SxMath::DbToLinear(-6.0f)), 1);
        node->Release();
        // Each case tears down, so the next Start sets up a fresh engine; the flag keeps gtest's
        // final TearDown from repeating it.
        TearDown();
    }
    // Every effect instance that was set up has been terminated.
    EXPECT_EQ(g_gain.inits, g_gain.terms);
}

TEST_F(BusMixTest, AnEffectThatOutputsNaNIsSilencedAndReset) {
    effects = {{kBusEffect, {kGainKey, DbBlock(0.0f), {}, {}}}};
    top.effects = {{0, kBusEffect, 1}};
    Start();
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kTop));
    node->Connect();
    const int resets = g_gain.resets;
    // NaN is emitted for one frame only.
    g_gain.emitNaN = true;
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    g_gain.emitNaN = false;
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    // The NaN output brought one reset.
    EXPECT_EQ(g_gain.resets, resets + 1);
    // The whole of frame 0 is silence, at the start, near it and at its last sample.
    for (uint32_t k : {0u, 3u, 1023u}) EXPECT_EQ(Left(0, k), 0) << k;
    // Frame 1 carries the top bus's -6 dB, with the effect at 0 dB.
    EXPECT_NEAR(Left(1, 3), Pcm(SxMath::DbToLinear(-6.0f)), 1) << "the next frame plays again";
    node->Release();
}

TEST_F(BusMixTest, IdleNodesGoAtTheEndOfTheFrameAndReleaseTheirParent) {
    Start();
    // What the index and the hierarchy hold; the nodes hold the rest.
    const uint32_t leafRefs = Bus(kLeaf)->RefCount(), topRefs = Bus(kTop)->RefCount();
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kLeaf));
    // Only the leaf's node references the middle bus's node, 11.
    EXPECT_EQ(CSxLEngine::FindBusNode(11)->RefCount(), 1u) << "the child holds its parent";
    node->Connect();
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    // Nodes for leaf, middle and top while the voice holds the leaf.
    EXPECT_EQ(qvtest::LEngineProbe::BusNodeCount(), 3u) << "referenced by its voice";
    node->Release();
    // The leaf node goes at the end of this frame, which drops the middle node's count to 0 and
    // gives back the references it held on its bus.
    CSxLEngine::Perform();
    EXPECT_EQ(qvtest::LEngineProbe::BusNodeCount(), 2u) << "the leaf goes once nothing references it";
    EXPECT_EQ(CSxLEngine::FindBusNode(11)->RefCount(), 0u);
    EXPECT_EQ(Bus(kLeaf)->RefCount() - leafRefs, 0u);
    // One more frame takes the middle node, and the next takes the top node.
    CSxLEngine::Perform();
    EXPECT_EQ(qvtest::LEngineProbe::BusNodeCount(), 1u)
        << "the parents follow once the silence has passed through them";
    CSxLEngine::Perform();
    EXPECT_EQ(qvtest::LEngineProbe::BusNodeCount(), 0u);
    // The top bus has every reference back that its node held.
    EXPECT_EQ(Bus(kTop)->RefCount() - topRefs, 0u);
}

TEST_F(BusMixTest, ACentreOnlyBusTakesTheCentreGainOfItsVoices) {
    // Mask 4 is the centre channel alone.
    top.channels = 4;
    Start(SxChannelMask51);
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kTop));
    ASSERT_EQ(node->ChannelMask(), 4u);
    node->Connect();
    voice.assign(SxFrameLength, 1.0f);
    SxAudioBuffer buffer{voice.data(), 4, SX_DataReady, SxFrameLength, SxFrameLength};
    SxSpeakerGains gains;
    // A gain of 1 on channel 0 and 0.5 on channel 2, equal now and for the last frame; panning
    // rule 0.
    gains.current[0] = gains.previous[0] = 1.0f;
    gains.current[2] = gains.previous[2] = 0.5f;
    node->MixVoice(buffer, &gains, 0);
    CSxLEngine::Perform();
    const auto s = Samples();
    // Sample position 10 of the interleaved 5.1 output, six samples per position.
    const int16_t* frame = s.data() + 6 * 10;
    // The left gain of 1 is lost, since the bus has no left channel.
    EXPECT_EQ(frame[0], 0) << "no left channel on this bus";
    // The centre's 0.5, times the top bus's -6 dB.
    EXPECT_NEAR(frame[2], Pcm(0.5 * SxMath::DbToLinear(-6.0f)), 1);
    node->Release();
}

TEST_F(BusMixTest, ABusWithFewerChannelsMixesIntoTheSameSpeakers) {
    leaf.channels = SxChannelMaskStereo;
    Start(SxChannelMask51);
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kLeaf));
    // The leaf is stereo (mask 3), while the middle bus's node has all six 5.1 channels (mask 63).
    EXPECT_EQ(node->ChannelMask(), 3u);
    EXPECT_EQ(CSxLEngine::FindBusNode(11)->ChannelMask(), 63u);
    node->Connect();
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    const auto s = Samples();
    const double gain = SxMath::DbToLinear(-1.0f) * SxMath::DbToLinear(-3.0f) * SxMath::DbToLinear(-6.0f);
    // Position 200 of the 5.1 output: the leaf's left and right reach the device's L and R at -10
    // dB, and nothing reaches the other four.
    const int16_t* frame = s.data() + 6 * 200;
    EXPECT_NEAR(frame[0], Pcm(gain), 1);
    EXPECT_NEAR(frame[1], Pcm(gain), 1);
    for (int d = 2; d < 6; ++d) EXPECT_EQ(frame[d], 0) << d;
    node->Release();
}

TEST_F(BusMixTest, MasterEffectsComeFromTheMasterBusAndGoWithTheirEffect) {
    effects = {{kBusEffect, {kGainKey, DbBlock(-6.0f), {}, {}}}};
    master.effects = {{0, kBusEffect, 1}};
    Start();
    // The master's share set object, looked up so its instances can be counted and its buses
    // stopped.
    ISxEffectObject* halve = SxFindEffectObject(kBusEffect, true);
    // Gives the master slot 0.
    ASSERT_EQ(CSxLEngine::SetMasterBusFx(0), SX_Success);
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kTop));
    node->Connect();
    int instances = 0;
    // The callback runs once for each instance of the effect; the master's instance reports game
    // object 0.
    CSxLEngine::ForEachFxInstance(
        halve,
        [](ISxPlugin* plugin, SxGameObjectID object, void* count) {
            EXPECT_NE(plugin, nullptr);
            EXPECT_EQ(object, 0u);
            ++*static_cast<int*>(count);
        },
        &instances);
    EXPECT_EQ(instances, 1);
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    EXPECT_EQ(g_gain.inits, 2) << "the idle master took its effect afresh";
    // Empties the slots of every mix bus that uses this effect, the master's among them.
    CSxLEngine::StopMixBussesUsingFx(halve);
    MixVoice(node, 1.0f);
    CSxLEngine::Perform();
    const double gain = SxMath::DbToLinear(-6.0f);
    // Frame 0 carries top's -6 dB and the master's -6 dB effect; frame 1 carries top's alone.
    EXPECT_NEAR(Left(0, 100), Pcm(gain * 0.501187), 1);
    EXPECT_NEAR(Left(1, 100), Pcm(gain), 1) << "the master's slots were emptied";
    EXPECT_EQ(g_gain.inits, g_gain.terms);
    node->Release();
}

TEST_F(BusMixTest, EnvironmentalNodesTakeTheirSpeakerVolumesAndGoWhenNothingIsSent) {
    // Share set 900 has no plug-in; it is used as an environment here.
    effects = {{900, {}}};
    top.environmental = true;
    Start();
    // Per-speaker volumes for the environment: 0.5 on left and 0.25 on right.
    const float volumes[6] = {0.5f, 0.25f, 1, 1, 1, 1};
    ASSERT_EQ(SoundEngine::SetEnvironmentVolumes(900, volumes), SX_Success);
    Frame();
    control::StartCapture();
    CSxMixBusNode* bus = CSxLEngine::GetVPLMixBus(View(kTop));
    // The first call makes the environment node and later calls return the same one.
    CSxMixBusNode* env = CSxLEngine::GetEnvMixBus(900);
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(CSxLEngine::GetEnvMixBus(900), env);
    bus->Connect();
    // The voice is mixed into the environment node, not into the bus node.
    MixVoice(env, 1.0f);
    CSxLEngine::Perform();
    const auto s = Samples();
    // Into the master, as the bus has no parent, at the bus's -6 dB as well.
    const float busGain = SxMath::DbToLinear(-6.0f);
    EXPECT_NEAR(s[2 * 100], Pcm(0.5 * busGain), 1) << "into the master: the bus has no parent";
    EXPECT_NEAR(s[2 * 100 + 1], Pcm(0.25 * busGain), 1);
    EXPECT_EQ(qvtest::LEngineProbe::EnvNodeCount(), 1u);
    CSxLEngine::Perform();
    // With nothing sent in this frame, the environment node is gone at its end.
    EXPECT_EQ(qvtest::LEngineProbe::EnvNodeCount(), 0u) << "nothing sent this frame";
    bus->Release();
}

}  // namespace

namespace {

TEST_F(BusMixTest, BusContextsTellSendModeAndFetchMediaOnce) {
    // Media index 0 of the effect names media 77.
    const bw::Effect withMedia{kGainKey, DbBlock(0.0f), {{0, 77}}, {}};
    effects = {{kBusEffect, withMedia}, {kEnvEffect, withMedia}};
    top.effects = {{0, kBusEffect, 1}};
    // 16 bytes of media for ID 77.
    g_mediaByID[77] = std::vector<uint8_t>(16);
    Start();
    auto* busFx = static_cast<TestGainFX*>(CSxLEngine::GetVPLMixBus(View(kTop))->FxSlot(0).Plugin());
    // The environment effect's plug-in is reached through its environment node.
    auto* envFx = static_cast<TestGainFX*>(CSxLEngine::GetEnvMixBus(kEnvEffect)->FxSlot(0).Plugin());
    ASSERT_NE(busFx, nullptr);
    ASSERT_NE(envFx, nullptr);
    EXPECT_FALSE(busFx->m_context->IsSendModeEffect());
    EXPECT_TRUE(envFx->m_context->IsSendModeEffect());
    // The longest buffer is one frame, 1024 samples.
    EXPECT_EQ(busFx->m_context->GetMaxBufferLength(), 1024);
    EXPECT_EQ(busFx->m_context->GetPlayingID(), 0u);
    EXPECT_EQ(busFx->m_context->PostMonitorData(nullptr, 0), SX_Fail);
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    // The first call fetches media 77 from the map; the second is answered by the context, so the
    // map hands it out only once.
    busFx->m_context->GetPluginMedia(0, data, size);
    EXPECT_EQ(data, g_mediaByID[77].data());
    busFx->m_context->GetPluginMedia(0, data, size);
    EXPECT_EQ(size, 16u);
    EXPECT_EQ(mediaMap.handedOut, 1) << "the second answer comes from the context";
    // Index 1 names no media, so the outputs are null and 0.
    busFx->m_context->GetPluginMedia(1, data, size);
    EXPECT_EQ(data, nullptr) << "no media for that index";
    EXPECT_EQ(size, 0u);
    // Stopping the engine gives the held media back once.
    CSxLEngine::Stop();
    EXPECT_EQ(mediaMap.releases, 1) << "held media goes back with the context";
}

}  // namespace

namespace {

TEST_F(BusMixTest, APositionedEmitterReachesTheSpeakersOnItsSide) {
    Start(SxChannelMask51);
    CSxMixBusNode* node = CSxLEngine::GetVPLMixBus(View(kPlain));
    node->Connect();
    // Game object 5, placed at x = 10.
    CSxRegisteredObj emitter(5);
    const SxSoundPosition right{{10, 0, 0}, {0, 0, 1}};
    ASSERT_EQ(emitter.SetPositions(&right, 1, 0, SxOwnPositions), SX_Success);
    SxVoiceVolumeParams params;
    params.positioned = true;
    params.positioningType = SxPositioning_GameObject;
    params.gameObject = &emitter;
    SxVoiceVolumes volumes;
    // The speaker volumes computed for the emitter's position.
    volumes = SxComputeSpeakerVolumes(params);
    SxSpeakerGains gains;
    // The first eight dry gains are copied as both current and previous, so no ramp runs across
    // the frame.
    std::copy(volumes.dry[0], volumes.dry[0] + 8, gains.current);
    std::copy(volumes.dry[0], volumes.dry[0] + 8, gains.previous);
    voice.assign(SxFrameLength, 0.5f);
    SxAudioBuffer buffer{voice.data(), 4, SX_DataReady, SxFrameLength, SxFrameLength};
    node->MixVoice(buffer, &gains, CSxLEngine::PanningRule());
    CSxLEngine::Perform();
    const auto s = Samples();
    // Six channels per sample position.
    ASSERT_EQ(s.size(), 6u * SxFrameLength);
    const int16_t* frame = s.data() + 6 * 300;  // device order L, R, C, LFE, SL, SR
    // The right gain is close to 0.70711, about the square root of 0.5.
    EXPECT_NEAR(volumes.dry[0][1], 0.70711f, 0.005f);
    const int16_t side = Pcm(0.5 * volumes.dry[0][1]);
    // The voice's 0.5 reaches R and SR at the same gain and nothing else.
    const int16_t expected[6] = {0, side, 0, 0, 0, side};
    for (int d = 0; d < 6; ++d) EXPECT_NEAR(frame[d], expected[d], 1) << d;
    node->Release();
}

}  // namespace

namespace {

TEST(EnvironmentSendsTest, CurrentSendsComeFirstAndKeptOnesGiveTheirPreviousLevel) {
    struct Case {
        const char* what;
        std::vector<SxEnvironmentValue> current, kept;
        std::vector<SxEnvironmentSend> expected;
    } cases[] = {
        {"new sends fade in", {{5, 0.8f}}, {}, {{5, 0.8f, 0.0f}}},
        {"a held send ramps between its levels", {{5, 0.8f}}, {{5, 0.2f}}, {{5, 0.8f, 0.2f}}},
        {"an ended send fades out", {}, {{6, 0.5f}}, {{6, 0.0f, 0.5f}}},
        {"both", {{5, 1.0f}, {7, 0.3f}}, {{6, 0.5f}, {7, 0.1f}}, {{5, 1.0f, 0}, {7, 0.3f, 0.1f}, {6, 0, 0.5f}}},
        {"no more than four", {{1, 1}, {2, 1}, {3, 1}, {4, 1}}, {{9, 1}}, {{1, 1, 0}, {2, 1, 0}, {3, 1, 0}, {4, 1, 0}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Padding to four entries with zero-ID values marks the end of each input list.
        c.current.resize(4);
        c.kept.resize(4);
        SxEnvironmentSend out[4];
        // Output order: the current sends first, each with its kept level as previous (or 0 if
        // new), then the kept sends that ended, each with current 0, up to four.
        const uint32_t count = SxMergeEnvironmentValues(c.current.data(), c.kept.data(), out);
        // Case five drops ended send 9 because four current sends fill the list.
        ASSERT_EQ(count, c.expected.size());
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(out[i].environmentID, c.expected[i].environmentID) << i;
            EXPECT_EQ(out[i].current, c.expected[i].current) << i;
            EXPECT_EQ(out[i].previous, c.expected[i].previous) << i;
        }
        // Below four sends, the entry after the last one has ID 0.
        if (count < 4) {
            EXPECT_EQ(out[count].environmentID, 0u) << "a zero ID ends the list";
        }
    }
}

TEST_F(BusMixTest, ASendFadesInOnItsFirstFrameAndOutOnItsLast) {
    top.environmental = true;
    // Top's volume is cleared, so only the send levels shape the output.
    top.props = {};
    Start();
    CSxMixBusNode* bus = CSxLEngine::GetVPLMixBus(View(kTop));
    bus->Connect();
    voice.assign(SxFrameLength, 1.0f);
    SxSpeakerGains wet;
    // Wet gain on the left speaker only.
    wet.current[0] = wet.previous[0] = 1.0f;
    auto frame = [&](float current, float previous) {
        SxAudioBuffer buffer{voice.data(), 4, SX_DataReady, SxFrameLength, SxFrameLength};
        // Current and previous are the send's levels now and in the last frame; the mix ramps
        // between them across the frame.
        const SxEnvironmentSend send{31, current, previous};
        CSxLEngine::MixEnvironmentSends(buffer, &wet, &send, 1);
        CSxLEngine::Perform();
    };
    frame(1.0f, 0.0f);
    frame(0.0f, 1.0f);
    EXPECT_EQ(Left(0, 0), 0) << "fades in from 0";
    // Ramping 0 to 1, the gain at sample 512 of 1024 is 0.5.
    EXPECT_NEAR(Left(0, 512), Pcm(0.5), 1);
    EXPECT_NEAR(Left(1, 0), Pcm(1.0), 1) << "and out from its last level";
    // Ramping 1 to 0, the gain at sample 768 is 1 - 768/1024 = 0.25.
    EXPECT_NEAR(Left(1, 768), Pcm(0.25), 1);
    EXPECT_EQ(Samples()[2 * 5 + 1], 0) << "the right speaker had no wet gain";
    // A third frame with no send removes the environment node.
    CSxLEngine::Perform();
    EXPECT_EQ(qvtest::LEngineProbe::EnvNodeCount(), 0u) << "the node goes once nothing is sent";
    bus->Release();
}

}  // namespace
