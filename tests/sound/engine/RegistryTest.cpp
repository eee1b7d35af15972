/*
 * Tests the game-object registry. Each test gets a registry owned by a CSxEngine on a test memory
 * arena: SetUp calls Init and TearDown calls Term. The tests register objects by ID and follow
 * their lifetime through reference counts. They also check that setters refuse unknown objects,
 * that obstruction and occlusion are clamped, that switch entries are kept per object and node,
 * and that Term returns all memory. A second fixture loads a sound node from a bank record and
 * checks that unregistering an object drops the values held for it, both in that node and in the
 * game-parameter manager.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "SxHierarchyFixture.h"
#include "SxTestMemory.h"
#include "sound/engine/CSxEngine.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "tests/sound/engine/SxStateProbes.h"

namespace {

using namespace SX;
namespace bw = bankwriter;

class Registry : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(registry.Init(), SX_Success); }
    void TearDown() override { registry.Term(); }

    // Declared before the engine, so it is constructed first and destroyed last, after the engine
    // has given back what it allocated.
    sxtest::TestMemory memory;
    CSxEngine engine;
    // Bound to the engine's own manager when the fixture is built; it is valid for as long as the
    // engine member lives.
    CSxRegistryMgr& registry = engine.RegistryMgr();
};

TEST_F(Registry, GlobalObjectExistsFromInitAndSurvivesUnregisterAll) {
    // ID 0 is the global object, which Init creates. GetObjAndAddref takes a reference that the
    // caller must Release.
    CSxRegisteredObj* global = registry.GetObjAndAddref(0);
    ASSERT_NE(global, nullptr);
    EXPECT_EQ(global->PositionCount(), 1);
    EXPECT_EQ(global->Positions()[0].position.x, 0.0f);
    EXPECT_EQ(global->PositionListener(), SxOwnPositions) << "heard at the origin, not before listener 0";
    global->Release();
    registry.RegisterObject(5);
    registry.RegisterObject(5 + 193);  // same bucket
    // The count includes the global object, so two registrations give 1 + 2 = 3.
    EXPECT_EQ(registry.Count(), 3u);
    registry.UnregisterAll();
    // UnregisterAll leaves the global object, so only it remains.
    EXPECT_EQ(registry.Count(), 1u);
    global = registry.GetObjAndAddref(0);
    ASSERT_NE(global, nullptr);
    global->Release();
}

TEST_F(Registry, ObjectsLiveAsLongAsAHolderKeepsThem) {
    CSxRegisteredObj* a = registry.RegisterObject(42);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(registry.RegisterObject(42), a);  // kept as it is
    // A value set through the first pointer is still there after a repeated RegisterObject of the
    // same ID, because no new object was made.
    a->SetDryLevel(0.5f);
    EXPECT_EQ(registry.RegisterObject(42)->DryLevel(), 0.5f);

    // The extra reference keeps the object alive after it leaves the registry, while lookup by ID
    // already fails.
    CSxRegisteredObj* held = registry.GetObjAndAddref(42);
    registry.UnregisterObject(42);
    EXPECT_EQ(registry.GetObjAndAddref(42), nullptr);
    EXPECT_EQ(held->DryLevel(), 0.5f);  // still alive for its holder
    held->Release();

    std::set<SxGameObjectID> seen;
    // 3, 196 and 389 differ by 193, so they share one bucket chain. The iterator must walk the
    // chain as well as reach the global object and 1000.
    for (SxGameObjectID id : {3u, 196u, 389u, 1000u}) registry.RegisterObject(id);
    CSxRegistryMgr::Iterator it;
    for (CSxRegisteredObj* o = registry.IteratorBegin(it); o; o = registry.IteratorNext(it)) seen.insert(o->ID());
    EXPECT_EQ(seen, (std::set<SxGameObjectID>{0, 3, 196, 389, 1000}));
}

TEST_F(Registry, SettersRefuseUnregisteredObjects) {
    SxSoundPosition pos;
    SxEnvironmentValue env{1, 0.5f};
    // ID 9 was never registered, so every setter returns SX_Fail before touching anything.
    EXPECT_EQ(registry.SetPosition(9, &pos, 1, 0, 0), SX_Fail);
    EXPECT_EQ(registry.SetActiveListeners(9, 3), SX_Fail);
    EXPECT_EQ(registry.SetActiveListeners(0, 3), SX_Fail);  // not for the global object
    EXPECT_EQ(registry.SetGameObjectEnvironmentsValues(9, &env, 1), SX_Fail);
    EXPECT_EQ(registry.SetDryLevel(9, 1.0f), SX_Fail);
    EXPECT_EQ(registry.SetAttenuationScalingFactor(9, 1.0f), SX_Fail);
    EXPECT_EQ(registry.SetObstructionAndOcclusion(9, 0, 0.5f, 0.5f), SX_Fail);
}

TEST_F(Registry, PositionsListenersAndEnvironmentSends) {
    CSxRegisteredObj* o = registry.RegisterObject(7);
    EXPECT_EQ(o->ActiveListeners(), 1);
    EXPECT_EQ(o->PositionListener(), SxOwnPositions);
    SxSoundPosition two[2];
    two[1].position = {1.0f, 2.0f, 3.0f};
    // Two positions, then 5 and 3, which the next checks read back as the multi-position type and
    // the position listener.
    EXPECT_EQ(registry.SetPosition(7, two, 2, 5, 3), SX_Success);
    EXPECT_EQ(o->PositionCount(), 2);
    EXPECT_EQ(o->Positions()[1].position.z, 3.0f);
    EXPECT_EQ(qvtest::RegisteredObjProbe::MultiPositionType(*o), 5);
    EXPECT_EQ(o->PositionListener(), 3);
    EXPECT_EQ(registry.SetActiveListeners(7, 6), SX_Success);
    EXPECT_EQ(o->ActiveListeners(), 6);

    SxEnvironmentValue sends[] = {{5, 0.0f}, {0, 0.7f}, {9, 0.4f}};
    // The send with value 0 and the send to environment ID 0 are both dropped. Only {9, 0.4} is
    // stored, in slot 0, and the later slots are cleared.
    EXPECT_EQ(registry.SetGameObjectEnvironmentsValues(7, sends, 3), SX_Success);
    EXPECT_EQ(o->EnvironmentValues()[0].environmentID, 9u);
    EXPECT_EQ(o->EnvironmentValues()[0].value, 0.4f);
    for (int i = 1; i < 4; ++i) EXPECT_EQ(o->EnvironmentValues()[i].environmentID, 0u);
    SxEnvironmentValue five[5] = {{1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}};
    // Five sends are more than the object's slots hold, so the whole call is refused.
    EXPECT_EQ(registry.SetGameObjectEnvironmentsValues(7, five, 5), SX_Fail);
    // A null array with count 0 succeeds and clears every send.
    EXPECT_EQ(registry.SetGameObjectEnvironmentsValues(7, nullptr, 0), SX_Success);
    EXPECT_EQ(o->EnvironmentValues()[0].environmentID, 0u);
}

TEST_F(Registry, ObstructionAndOcclusionAreClampedBytes) {
    registry.RegisterObject(7);
    CSxRegisteredObj* o = registry.GetObjAndAddref(7);
    struct Case {
        float in;
        uint8_t stored;
    } cases[] = {{0.0f, 0}, {0.5f, 127}, {1.0f, 255}, {1.5f, 255}, {-0.5f, 0}, {NAN, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(registry.SetObstructionAndOcclusion(7, 2, c.in, c.in), SX_Success);
        EXPECT_EQ(o->Obstruction(2), c.stored) << c.in;
        EXPECT_EQ(o->Occlusion(2), c.stored) << c.in;
    }
    // Index 8 is refused while index 2 above is accepted.
    EXPECT_EQ(registry.SetObstructionAndOcclusion(7, 8, 0.5f, 0.5f), SX_Fail);
    o->Release();
}

TEST_F(Registry, SwitchEntriesPerObjectAndNode) {
    CSxRegisteredObj* a = registry.RegisterObject(1);
    CSxRegisteredObj* b = registry.RegisterObject(2);
    const uint32_t v1[2] = {11, 12}, v2[2] = {21, 22}, v3[2] = {31, 32};
    EXPECT_EQ(CSxRegisteredObj::SetSwitch(a, 100, v1), SX_Success);
    EXPECT_EQ(CSxRegisteredObj::SetSwitch(a, 200, v2), SX_Success);
    EXPECT_EQ(CSxRegisteredObj::SetSwitch(b, 100, v2), SX_Success);
    EXPECT_EQ(CSxRegisteredObj::SetSwitch(a, 100, v3), SX_Success);  // replaces
    // SetSwitch is static and takes the object pointer, so a null object is refused.
    EXPECT_EQ(CSxRegisteredObj::SetSwitch(nullptr, 100, v3), SX_Fail);
    uint32_t out[2];
    CSxRegisteredObj::FindSwitch(a, 100, out);
    EXPECT_EQ(out[0], 31u);
    // With a null object, FindSwitch writes zeros into the output.
    CSxRegisteredObj::FindSwitch(nullptr, 100, out);
    EXPECT_EQ(out[0], 0u);
    // Removes only object a's entry for node 100. FindSwitch then reports zeros, and a's entry for
    // node 200 remains.
    registry.ClearSwitch(100, a);
    CSxRegisteredObj::FindSwitch(a, 100, out);
    EXPECT_EQ(out[1], 0u);
    CSxRegisteredObj::FindSwitch(a, 200, out);
    EXPECT_EQ(out[1], 22u);  // later entries move down
    // A null object clears the node's entries for every object, which is why b's entry for node
    // 100 is also gone.
    registry.ClearSwitch(200, nullptr);
    registry.ClearSwitch(100, nullptr);
    CSxRegisteredObj::FindSwitch(a, 200, out);
    EXPECT_EQ(out[0], 0u);
    CSxRegisteredObj::FindSwitch(b, 100, out);
    EXPECT_EQ(out[0], 0u);
}

TEST_F(Registry, TermReturnsEveryByte) {
    // 499 objects, each with three positions and a modified node, make the registry's tables grow
    // many times before Term.
    for (SxGameObjectID id = 1; id < 500; ++id) {
        CSxRegisteredObj* o = registry.RegisterObject(id);
        SxSoundPosition p[3];
        o->SetPositions(p, 3, 0, 0);
        o->SetNodeAsModified(id);
        registry.AddModifiedNode(id);
    }
    // Term runs here and again in TearDown, so a second Term must not free anything twice.
    registry.Term();
    EXPECT_EQ(memory.Used(), 0u);
}

// A game object's destruction reaches every node that holds values for it, and the
// game-parameter manager.
class GameObjectRelease : public sxtest::HierarchyEngine {};

TEST_F(GameObjectRelease, DestructionLeavesNodesAndGameParameters) {
    constexpr uint32_t kParam = 40;
    ASSERT_EQ(Load({bw::Record(SxHirc_Sound, bw::SoundBody(77, bw::Source(), bw::NodeBase()))}), SX_Success);
    auto* node = Find<CSxParameterNodeBase>(SxIndex_Node, 77);
    ASSERT_NE(node, nullptr);

    // Held for the rest of the test, because the registry, the node and the parameter manager are
    // used under the main lock.
    platform::Lock lock(g_csMain);
    CSxRegisteredObj* o = SxEngine().RegistryMgr().RegisterObject(9);
    // GetSIS creates the node's per-object values for o, which HoldsValuesFor later looks for.
    ASSERT_NE(node->GetSIS(o), nullptr);
    EXPECT_EQ(o->SetNodeAsModified(77), SX_Success);
    EXPECT_EQ(o->SetNodeAsModified(78), SX_Success);  // not loaded: skipped
    ASSERT_NE(o->ModifiedNodes(), nullptr);
    EXPECT_EQ(o->ModifiedNodes()->Length(), 2u);
    // Stores an object-scoped value for o, which unregistering must remove.
    ASSERT_EQ(SxEngine().RTPCMgr().SetRTPCInternal(kParam, 0.7f, o, {}), SX_Success);
    ASSERT_TRUE(qvtest::NodeProbe::HoldsValuesFor(*node, o));
    ASSERT_TRUE(qvtest::RTPCProbe::HasObjectValue(SxEngine().RTPCMgr(), kParam, o));

    // Unregistering reaches both the node and the parameter manager, and releases o.
    SxEngine().RegistryMgr().UnregisterObject(9);
    // The pointer is only compared from here on.
    EXPECT_FALSE(qvtest::NodeProbe::HoldsValuesFor(*node, o));
    EXPECT_FALSE(qvtest::RTPCProbe::HasObjectValue(SxEngine().RTPCMgr(), kParam, o));
    EXPECT_EQ(node->RefCount(), 1u);  // the look-up's reference was released
}

}  // namespace
