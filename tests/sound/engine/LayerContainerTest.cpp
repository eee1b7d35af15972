/*
 * Tests a layer container node from bank loading through playback. The fixture appends the
 * container (60), a play action (200) and an event (100) to each test's child records, loads them,
 * and reads back which nodes the renderer has active. The tests cover playing children in order,
 * how layer bindings and crossfade curves set child volumes per game object, which kinds of node
 * the container accepts as children, and how the record reader rejects cut or inconsistent bodies
 * without leaving objects registered.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "SxStopOnlyEngine.h"
#include "SxStopOnlyVoices.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/containers/CSxLayer.h"
#include "sound/engine/containers/CSxLayerCntr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "tests/sound/engine/SxNodeProbes.h"
#include "tests/sound/engine/SxBankTestWriting.h"

using namespace SX;
namespace bw = bankwriter;

namespace {

// Layer container 60 over the given children; event 100 plays it.
class LayerContainer : public sxtest::StopOnlyEngine<sxtest::EndlessVoices> {
protected:
    // Takes the children by value so it can append the container, action and event records to the
    // caller's list. The whole set then goes through one Load call.
    SXRESULT LoadContainer(std::vector<bw::Bytes> children, const std::vector<uint32_t>& ids,
                           const std::vector<bw::Layer>& layers) {
        children.push_back(bw::Record(SxHirc_Layer, bw::LayerContainerBody(60, bw::NodeBase(), ids, layers)));
        // Action 200 targets container 60 and event 100 lists action 200, so PostEvent(100, ...)
        // is the only way the tests start the container.
        children.push_back(bw::Record(SxHirc_Action, bw::ActionBody(200, 0x0403, 60, {}, {}, bw::PlayParams(4, 0))));
        children.push_back(bw::Record(SxHirc_Event, bw::EventBody(100, {200})));
        return Load(children);
    }
    static bw::Bytes Sound(uint32_t id) {
        return bw::Record(SxHirc_Sound, bw::SoundBody(id, bw::Source(), bw::NodeBase()));
    }
    // Uses a multiset because one node can play on several game objects at once. In the crossfade
    // test each node appears twice.
    std::multiset<SxUniqueID> Playing() {
        std::multiset<SxUniqueID> ids;
        for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i)) ids.insert(i->Node()->ID());
        return ids;
    }
    // Returns the first active instance of the node, or nullptr when none is playing.
    CSxPBI* InstanceOf(SxUniqueID node) {
        for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i))
            if (i->Node()->ID() == node) return i;
        return nullptr;
    }
};

TEST_F(LayerContainer, PlaysEveryChildUntilOneFails) {
    struct Case {
        std::vector<uint32_t> children;
        std::multiset<SxUniqueID> playing;
    } cases[] = {
        {{1, 3, 4}, {1, 3, 4}},
        {{1, 2, 3}, {1}},  // 2 is an empty random container: it cannot play, 3 is not tried
        {{}, {}},
    };
    // Each case loads its own bank and unloads it at the end, so the next case can reuse IDs 1 to
    // 4 and 60.
    for (const Case& c : cases) {
        ASSERT_EQ(LoadContainer({Sound(1), Sound(3), Sound(4),
                                 bw::Record(SxHirc_RanSeq, bw::RanSeqBody(2, bw::NodeBase(), bw::RanSeq()))},
                                c.children, {}),
                  SX_Success);
        // Game object 5 is used throughout this test.
        SoundEngine::PostEvent(100, 5);
        RunFrame();
        EXPECT_EQ(Playing(), c.playing);
        // StopAll needs a frame to take effect before Unload, so no instance of this case is still
        // active in the next one.
        SoundEngine::StopAll();
        RunFrame();
        Unload();
    }
}

TEST_F(LayerContainer, LayersBindAndCrossfadeTheirChildren) {
    // Child 1: volume -10 dB + game parameter 0x78 (0 -> -10, 100 -> 0), crossfaded by 0x77
    // over -96.3 dB at 0 to 0 dB at 100. Child 2 has no association.
    bw::Layer layer;
    layer.id = 70;
    layer.bindings = {{0x78, 0, 0, 0, {{0, -10, 4}, {100, 0, 4}}}};
    layer.crossfadeParameterID = 0x77;
    layer.associations = {{1, {{0, -96.3f, 4}, {100, 0, 4}}}};
    ASSERT_EQ(LoadContainer({Sound(1), Sound(2)}, {1, 2}, {layer}), SX_Success);
    auto* container = Find<CSxLayerCntr>(SxIndex_Node, 60);
    ASSERT_EQ(qvtest::LayerCntrProbe::LayerCount(*container), 1u);
    // Child 99 has no association in the layer, so the removal reports SX_AssociationNotFound.
    EXPECT_EQ(container->Layer(0)->RemoveChildAssoc(99), SX_AssociationNotFound);
    // Both parameters are set before the event is posted, so the instances start with these
    // values.
    SoundEngine::SetRTPCValue(0x77, 50.0f);
    SoundEngine::SetRTPCValue(0x78, 0.0f);
    SoundEngine::PostEvent(100, 5);
    RunFrame();
    CSxPBI* layered = InstanceOf(1);
    CSxPBI* plain = InstanceOf(2);
    ASSERT_TRUE(layered && plain);
    // Half of the crossfade curve is -48.15 dB: a ratio of 0.5 on what the child's -10 dB leaves.
    EXPECT_NEAR(layered->EffectiveVolume(), (-10.0f + 96.3f) * 0.5f - 96.3f, 1e-3);
    EXPECT_NEAR(plain->EffectiveVolume(), 0.0f, 1e-4);
    // Moving 0x78 to 100 lifts the binding to 0 dB, so the expected level becomes 96.3 * 0.5 -
    // 96.3 = -48.15 dB.
    SoundEngine::SetRTPCValue(0x78, 100.0f);
    RunFrame();
    layered->RefreshParameters();
    EXPECT_NEAR(layered->EffectiveVolume(), 96.3f * 0.5f - 96.3f, 1e-3) << "the bound value follows its game parameter";
}

TEST_F(LayerContainer, TheCrossfadeFollowsItsParameterWhileTheChildrenPlay) {
    // Sound 1 and switch container 3 (over sound 4) under the container, both crossfaded by 0x77
    // over -96.3 dB at 0 to 0 dB at 100; played on objects 5 and 6 at 0, then the parameter moves.
    constexpr uint32_t kGroup = 0x501, kOnly = 0x502;
    bw::Switch sw;
    sw.groupID = kGroup;
    sw.defaultSwitch = kOnly;
    sw.children = {4};
    sw.switches = {{kOnly, {4}}};
    bw::Layer layer;
    layer.id = 70;
    layer.crossfadeParameterID = 0x77;
    layer.associations = {{1, {{0, -96.3f, 4}, {100, 0, 4}}}, {3, {{0, -96.3f, 4}, {100, 0, 4}}}};
    ASSERT_EQ(LoadContainer({Sound(1), Sound(4), bw::Record(SxHirc_Switch, bw::SwitchBody(3, bw::NodeBase(), sw))},
                            {1, 3}, {layer}),
              SX_Success);
    SoundEngine::SetRTPCValue(0x77, 0.0f);
    SoundEngine::PostEvent(100, 5);
    SoundEngine::PostEvent(100, 6);
    RunFrame();
    // The switch container plays its only child, sound 4, so the active node IDs are 1 and 4, each
    // once per game object.
    ASSERT_EQ(Playing(), (std::multiset<SxUniqueID>{1, 1, 4, 4}));
    // A level of x dB on the curve leaves the child's 0 dB at x.
    const struct {
        const char* what;
        SxGameObjectID object;
        float value, onFive, onSix;
    } steps[] = {
        {"global", SxAllGameObjects, 50.0f, -48.15f, -48.15f},
        {"object 5's own", 5, 100.0f, 0.0f, -48.15f},
        {"global, object 5 keeping its own", SxAllGameObjects, 25.0f, 0.0f, -72.225f},
    };
    // The steps depend on order. Step 3 checks that object 5 keeps the value it was given in step
    // 2 when the global value moves. Worked for step 3: 25 on a 0 to 100 curve gives -96.3 + 0.25
    // * 96.3 = -72.225 dB on object 6.
    for (const auto& step : steps) {
        SoundEngine::SetRTPCValue(0x77, step.value, step.object);
        RunFrame();
        for (CSxPBI* i = CSxURenderer::FirstActive(); i; i = CSxURenderer::NextActive(i)) {
            i->RefreshParameters();
            // Only objects 5 and 6 play, so any instance not on 5 is checked against the object-6
            // value.
            const bool onFive = i->GameObj()->ID() == 5;
            EXPECT_NEAR(i->EffectiveVolume(), onFive ? step.onFive : step.onSix, 1e-3)
                << step.what << ": sound " << i->Node()->ID() << " on object " << (onFive ? 5 : 6);
        }
    }
}

TEST_F(LayerContainer, ContainersTakeOnlySoundsAndContainers) {
    ASSERT_EQ(LoadContainer({Sound(1), bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(8, bw::NodeBase(), {})),
                             bw::Record(SxHirc_Bus, bw::BusBody(7, bw::Bus())),
                             bw::Record(SxHirc_RanSeq, bw::RanSeqBody(9, bw::NodeBase(), bw::RanSeq()))},
                            {}, {}),
              SX_Success);
    auto* container = Find<CSxLayerCntr>(SxIndex_Node, 60);
    struct Case {
        SxUniqueID child;
        SXRESULT expected;
    } cases[] = {{8, SX_WrongChildKind}, {7, SX_WrongChildKind},        {60, SX_CannotBeOwnParent},
                 {1, SX_Success},        {1, SX_ChildAlreadyHasParent}, {9, SX_Success}};
    // Case order matters. The second add of 1 fails because the first one gave it a parent.
    for (const Case& c : cases) EXPECT_EQ(container->AddChild(c.child), c.expected) << c.child;
    // Ran-seq 9 is already a child of 60, so making 60 a child of 9 would close a loop. It is
    // refused with the same result as self-parenting.
    EXPECT_EQ(Find<CSxParameterNodeBase>(SxIndex_Node, 9)->AddChild(60), SX_CannotBeOwnParent);
}

TEST_F(LayerContainer, MalformedRecordsFailWithoutLeftovers) {
    // Sound 2 is given mixer 8 as its parent here, so a later association with 2 points at a node
    // owned elsewhere.
    ASSERT_EQ(Load({Sound(1), Sound(2), bw::Record(SxHirc_ActorMixer, bw::ActorMixerBody(8, bw::NodeBase(), {2}))}),
              SX_Success);
    bw::Layer layer;
    layer.id = 70;
    layer.bindings = {{0x78, 0, 0, 0, {{0, -10, 4}, {100, 0, 4}}}};
    layer.crossfadeParameterID = 0x77;
    layer.associations = {{1, {{0, -96.3f, 4}, {100, 0, 4}}}};
    const bw::Bytes body = bw::LayerContainerBody(60, bw::NodeBase(), {1}, {layer});
    // Every strict prefix of a valid body must fail, and the output pointer must stay null.
    for (size_t length = 0; length < body.size(); ++length) {
        CSxIndexable* object = nullptr;
        const bw::Bytes cut = bw::Cut(body, length);
        EXPECT_NE(SxReadHircObject(SxHirc_Layer, cut.data(), static_cast<uint32_t>(cut.size()), &object), SX_Success)
            << "cut at " << length;
        EXPECT_EQ(object, nullptr);
    }
    bw::Layer elsewhere = layer, wide = layer;
    elsewhere.associations = {{2, {}}};  // 2 belongs to the mixer
    wide.bindings[0].parameter = 64;     // past the mask
    const bw::Bytes bodies[] = {
        bw::LayerContainerBody(60, bw::NodeBase(), {1}, {elsewhere}),
        bw::LayerContainerBody(60, bw::NodeBase(), {1}, {wide}),
        bw::WithU32At(bw::LayerContainerBody(60, bw::NodeBase(), {1}, {}),
                      body.size() - bw::LayerBody(layer).size() - 4,
                      0x10000000),  // layers beyond the bytes
    };
    for (const bw::Bytes& bad : bodies) {
        CSxIndexable* object = nullptr;
        EXPECT_EQ(SxReadHircObject(SxHirc_Layer, bad.data(), static_cast<uint32_t>(bad.size()), &object), SX_Fail);
        EXPECT_EQ(object, nullptr);
    }
    // Counts the sounds 1 and 2 plus mixer 8, so no failed read left container 60 registered.
    EXPECT_EQ(SxEngine().ObjectIndex().Table(SxIndex_Node).Count(), 3u) << "only the sounds and the mixer are left";
    EXPECT_EQ(SxEngine().ObjectIndex().Table(SxIndex_Layer).Count(), 0u);
    // None of the failed reads attached sound 1 to a parent.
    EXPECT_EQ(Find<CSxParameterNodeBase>(SxIndex_Node, 1)->Parent(), nullptr);
}

}  // namespace
