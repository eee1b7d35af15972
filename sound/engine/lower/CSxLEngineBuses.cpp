// The lower engine's bus and environmental mix nodes and the bus commands.
#include <algorithm>

#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxArray.h"
#include "sound/engine/mixbus/CSxMixBusNode.h"
#include "sound/engine/mixbus/SxMixLookups.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {

// Flag bit of BusNodeEntry::flags. ProcessBusNodes skips entries that carry it, so motion nodes
// are never mixed out there.
constexpr uint8_t kMotionBus = 1;
// Motion buses carry no audio: one frame of the centre channel.
constexpr uint32_t kMotionMask = 4;

// The master node's effect slots. The master holds pointers into these, so each slot is cleared on
// the master before the slot itself is dropped or rebuilt.
CSxBusFxSlot* MasterFx() {
    static CSxBusFxSlot slots[MasterMixNode::kEffectSlots];
    return slots;
}

// A null node is ignored. A real node is terminated and then freed from the lower engine's pool.
void DestroyNode(CSxMixBusNode* node) {
    if (!node) return;
    node->Term();
    SxDelete(g_LEngineDefaultPoolId, node);
}

// The arrays live in the lower engine's pool; an empty array follows the pool of the day.
template <typename T>
bool Append(SxArray<T>& array, const T& item) {
    if (array.Capacity() == 0) array.SetPool(g_LEngineDefaultPoolId);
    return array.AddLast(item);
}

// The node's effects run before its output is added, with gains ramped from previous to current,
// into the parent node, or into the master for a top-level node. Clear then empties the node for
// the next frame.
void MixOut(CSxMixBusNode& node, CSxMixBusNode* parent) {
    node.ProcessEffects();
    if (parent)
        parent->MixNode(node.GetOutput(), node.PreviousGains(), node.CurrentGains());
    else
        CSxLEngine::MixIntoMaster(node.GetOutput(), node.PreviousGains(), node.CurrentGains());
    node.Clear();
}

// The effect sits in a slot of the bus (or of the environment's share set) as the hierarchy
// names it now.
bool NamesFx(BusHandle bus, SxUniqueID environmentID, const ISxEffectObject* effect) {
    // An environmentID of 0 reads the bus's slots; any other value reads that environment's slots.
    for (uint32_t slot = 0; slot < CSxMixBusNode::kEffectSlots; ++slot) {
        SxFxSlotInfo fx;
        if (environmentID == 0)
            fx = bus.GetFx(slot);
        else
            fx = SxEnvironmentFx(environmentID, slot);
        if (fx.effect == effect) return true;
    }
    return false;
}

}  // namespace

// A node being destroyed is not found, so GetVPLMixBus makes a fresh node for that bus while the
// old one is still listed.
CSxMixBusNode* CSxLEngine::FindBusNode(SxUniqueID busID) {
    for (const BusNodeEntry& entry : BusNodes())
        if (entry.node->Bus().BusID() == busID && entry.node->GetState() != CSxMixBusNode::kDestroying)
            return entry.node;
    return nullptr;
}

// There is no state check here: environmental nodes that stop being active are erased in
// ProcessBusNodes.
CSxMixBusNode* CSxLEngine::FindEnvNode(SxUniqueID environmentID) {
    for (const EnvNodeEntry& entry : EnvNodes())
        if (entry.environmentID == environmentID) return entry.node;
    return nullptr;
}

SxArray<CSxLEngine::BusNodeEntry>& CSxLEngine::BusNodes() {
    // Built before any pool exists. Append gives the array the pool on its first add while its
    // capacity is zero.
    static SxArray<BusNodeEntry> nodes(8, SxInvalidPoolId);
    return nodes;
}
SxArray<CSxLEngine::EnvNodeEntry>& CSxLEngine::EnvNodes() {
    static SxArray<EnvNodeEntry> nodes(4, SxInvalidPoolId);
    return nodes;
}

template <typename Fn>
void CSxLEngine::ForBusNodes(SxUniqueID busID, Fn fn) {
    // Environmental nodes receive the call once, after all matching bus nodes, and only if some
    // matching node's bus feeds them. With no matching bus, fn is never called.
    bool feedsEnv = false;
    for (const BusNodeEntry& entry : BusNodes()) {
        if (entry.node->Bus().BusID() != busID) continue;
        feedsEnv = feedsEnv || entry.node->Bus().FeedsEnvironmental();
        fn(*entry.node);
    }
    if (feedsEnv)
        for (const EnvNodeEntry& entry : EnvNodes()) fn(*entry.node);
}

// The recursion creates parents first, so each entry follows its parent in BusNodes.
// ProcessBusNodes relies on this: it walks back to front so that children mix before their
// parents.
CSxMixBusNode* CSxLEngine::GetVPLMixBus(ISxBusObject* bus, bool motion) {
    if (!bus) return nullptr;
    if (CSxMixBusNode* existing = FindBusNode(bus->BusID())) return existing;
    CSxMixBusNode* parent = nullptr;
    if (ISxBusObject* parentBus = bus->ParentBus()) {
        parent = GetVPLMixBus(parentBus, motion);
        // If any ancestor cannot be made, no node is made for this bus.
        if (!parent) return nullptr;
    }
    const BusHandle handle(bus);
    // The sink's, the bus's and the parent's masks are ANDed, so a node never has a channel its
    // parent lacks. A motion node takes the centre channel and a length of one frame.
    const uint32_t mask =
        motion ? kMotionMask : s_channelMask & handle.ChannelMask() & (parent ? parent->ChannelMask() : ~0u);
    CSxMixBusNode* node = SxNew<CSxMixBusNode>(g_LEngineDefaultPoolId);
    if (!node) return nullptr;
    // If init or listing fails, the node is destroyed and null is returned. The parent is
    // connected only after this point, so a failure leaves the parent untouched.
    if (node->Init(mask, static_cast<uint16_t>(motion ? 1 : SxFrameLength), handle) != SX_Success ||
        !Append(BusNodes(), BusNodeEntry{node, parent, static_cast<uint8_t>(motion ? kMotionBus : 0)})) {
        DestroyNode(node);
        return nullptr;
    }
    // RemoveIdleBusNodes releases the parent when this entry is removed.
    if (!motion && parent) parent->Connect();
    // The master bus's node passes its signal through, because its effects live on the master
    // node. A bus that feeds environmental nodes runs no insert effects here.
    if (bus == MasterBusHandle().Get())
        node->SetPassThrough();
    else if (!handle.FeedsEnvironmental() && handle.HasEffects())
        node->SetupFx(0);
    // Loads the bus's levels, which the environmental nodes it feeds take too.
    node->Connect();
    node->Release();
    return node;
}

CSxMixBusNode* CSxLEngine::GetEnvMixBus(SxUniqueID environmentID) {
    if (CSxMixBusNode* existing = FindEnvNode(environmentID)) return existing;
    CSxMixBusNode* node = SxNew<CSxMixBusNode>(g_LEngineDefaultPoolId);
    if (!node) return nullptr;
    // Uses the sink's full mask and an empty bus handle, and takes its effects from the
    // environment. A failure at any step destroys the node.
    if (node->Init(s_channelMask, SxFrameLength, BusHandle()) != SX_Success ||
        node->SetupFx(environmentID) != SX_Success || !Append(EnvNodes(), EnvNodeEntry{environmentID, node})) {
        DestroyNode(node);
        return nullptr;
    }
    // Loads the environment's volumes; the levels are those of the bus that feeds it.
    node->Connect();
    node->Release();
    // The first listed bus node that feeds environments supplies the levels. When there is none,
    // no levels are set here.
    for (const BusNodeEntry& entry : BusNodes())
        if (entry.node->Bus().FeedsEnvironmental()) {
            node->SetLevels(entry.node->VolumeDb(), entry.node->LfeDb());
            break;
        }
    return node;
}

// At most 8 channels and SxMaxEnvironmentSends sends are used, and a send with environment 0 ends
// the list. A send whose node cannot be made is skipped.
void CSxLEngine::MixEnvironmentSends(SxAudioBuffer& voice, const SxSpeakerGains* wetGains,
                                     const SxEnvironmentSend* sends, uint32_t count) {
    const uint32_t channels = std::min<uint32_t>(voice.Channels(), 8);
    SxSpeakerGains scaled[8];
    for (uint32_t i = 0; i < count && i < SxMaxEnvironmentSends && sends[i].environmentID != 0; ++i) {
        CSxMixBusNode* node = GetEnvMixBus(sends[i].environmentID);
        if (!node) continue;
        // Each send scales the wet gains per speaker. For example, a wet gain of 0.5 with a send
        // ramping from 1 to 0.8 gives previous 0.5 and current 0.4.
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t s = 0; s < 8; ++s) {
                scaled[c].current[s] = wetGains[c].current[s] * sends[i].current;
                scaled[c].previous[s] = wetGains[c].previous[s] * sends[i].previous;
            }
        node->MixVoice(voice, scaled, s_panningRule);
    }
}

void CSxLEngine::ProcessBusNodes() {
    SxArray<BusNodeEntry>& buses = BusNodes();
    // Walks back to front so children mix into parents before those parents mix out. Environmental
    // nodes mix out right after a bus that feeds them, into that bus's parent.
    for (uint32_t i = buses.Length(); i-- > 0;) {
        const BusNodeEntry entry = buses[i];
        if (entry.flags & kMotionBus) continue;
        MixOut(*entry.node, entry.parent);
        if (!entry.node->Bus().FeedsEnvironmental()) continue;
        SxArray<EnvNodeEntry>& envs = EnvNodes();
        for (uint32_t e = 0; e < envs.Length();) {
            CSxMixBusNode* env = envs[e].node;
            MixOut(*env, entry.parent);
            // An environmental node that is no longer active is destroyed and erased; e is not
            // advanced, because the next node moves into that index.
            if (env->GetState() == CSxMixBusNode::kActive) {
                ++e;
                continue;
            }
            DestroyNode(env);
            envs.Erase(e);
        }
    }
}

void CSxLEngine::RemoveIdleBusNodes() {
    SxArray<BusNodeEntry>& buses = BusNodes();
    // Walks back to front so that Erase(i) does not shift entries still to be visited.
    for (uint32_t i = buses.Length(); i-- > 0;) {
        CSxMixBusNode* node = buses[i].node;
        if (node->GetState() == CSxMixBusNode::kActive || node->RefCount() != 0) continue;
        // A bus that feeds environments stays while any environmental node exists, because
        // ProcessBusNodes mixes those nodes out only after such a bus.
        if (node->Bus().FeedsEnvironmental() && EnvNodes().Length() != 0) continue;
        if (buses[i].parent) buses[i].parent->Release();
        DestroyNode(node);
        buses.Erase(i);
    }
}

// Every node is destroyed without releasing parents, since all entries go. Term leaves the arrays
// empty, so the next Append gives them the pool again.
void CSxLEngine::DestroyBusNodes() {
    SxArray<BusNodeEntry>& buses = BusNodes();
    for (uint32_t i = buses.Length(); i-- > 0;) DestroyNode(buses[i].node);
    buses.Term();
    for (const EnvNodeEntry& entry : EnvNodes()) DestroyNode(entry.node);
    EnvNodes().Term();
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) {
        s_master.SetEffect(slot, nullptr);
        MasterFx()[slot].Drop();
    }
}

void CSxLEngine::IncrMasterBusVolume(float db) { s_master.SetVolumeDb(s_master.VolumeDb() + db); }
void CSxLEngine::IncrMasterBusLFE(float db) { s_master.SetLfeDb(s_master.LfeDb() + db); }

void CSxLEngine::BypassMasterBusFx(uint32_t bits, uint32_t mask) {
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot)
        if (mask & (1u << slot)) s_master.SetBypass(slot, (bits >> slot) & 1);
    // Single slots change only where their bit is set in mask, and bit 4 (0x10) controls
    // bypass-all. For example, bits 0x1 with mask 0x11 bypasses slot 0 and turns bypass-all off.
    if (mask & 0x10) s_master.SetBypassAll((bits >> 4) & 1);
}

SXRESULT CSxLEngine::SetMasterBusFx(uint32_t slot) {
    if (slot >= MasterMixNode::kEffectSlots) return SX_InvalidParameter;
    const BusHandle master = MasterBusHandle();
    const SxFxSlotInfo fx = master.GetFx(slot);
    CSxBusFxSlot& fxSlot = MasterFx()[slot];
    // The master's pointer is cleared before the slot is rebuilt and set again only if a plugin
    // came out. The returned value is always Create's result.
    s_master.SetEffect(slot, nullptr);
    const SXRESULT result =
        fxSlot.Create(fx, slot, master, 0, SxFloatFormat(SxTimingSettings::sampleRate, s_channelMask));
    if (fxSlot.HasPlugin()) {
        s_master.SetEffect(slot, &fxSlot);
        s_master.SetBypass(slot, fx.bypass);
    }
    return result;
}

void CSxLEngine::SetBusVolume(SxUniqueID busID, float db) {
    ForBusNodes(busID, [db](CSxMixBusNode& node) { node.SetVolumeDb(db); });
}
void CSxLEngine::IncrBusVolume(SxUniqueID busID, float db) {
    ForBusNodes(busID, [db](CSxMixBusNode& node) { node.IncrVolumeDb(db); });
}
void CSxLEngine::SetBusLFE(SxUniqueID busID, float db) {
    ForBusNodes(busID, [db](CSxMixBusNode& node) { node.SetLfeDb(db); });
}
void CSxLEngine::IncrBusLFE(SxUniqueID busID, float db) {
    ForBusNodes(busID, [db](CSxMixBusNode& node) { node.IncrLfeDb(db); });
}
// Not the environmental nodes an environmental bus feeds: its bypass keeps the sends away from
// the environments (the environments manager), whose effects run on whatever reaches them.
void CSxLEngine::BypassBusFx(SxUniqueID busID, uint32_t bits, uint32_t mask) {
    for (const BusNodeEntry& entry : BusNodes())
        if (entry.node->Bus().BusID() == busID) entry.node->BypassFx(bits, mask);
}

// Nodes being destroyed are skipped, and environmental nodes are not touched.
void CSxLEngine::SetBusFx(SxUniqueID busID, uint32_t slot) {
    for (const BusNodeEntry& entry : BusNodes())
        if (entry.node->Bus().BusID() == busID && entry.node->GetState() != CSxMixBusNode::kDestroying)
            entry.node->SetInsertFx(slot, 0);
}

// Bus and environmental nodes drop their effects only if they hold this one. The master drops all
// its slots when any single slot holds it.
void CSxLEngine::StopMixBussesUsingFx(const ISxEffectObject* effect) {
    for (const BusNodeEntry& entry : BusNodes())
        if (entry.node->HoldsFx(effect)) entry.node->DropFx();
    for (const EnvNodeEntry& entry : EnvNodes())
        if (entry.node->HoldsFx(effect)) entry.node->DropFx();
    bool master = false;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot)
        master = master || MasterFx()[slot].Holds(effect);
    if (!master) return;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) {
        s_master.SetEffect(slot, nullptr);
        MasterFx()[slot].Drop();
    }
}

void CSxLEngine::ResetMixBussesUsingFx(const ISxEffectObject* effect) {
    if (!effect) return;
    // Besides the nodes that run the effect, those whose bus names it: an effect loaded again
    // after its unload emptied their slots comes back in them.
    for (const BusNodeEntry& entry : BusNodes()) {
        CSxMixBusNode& node = *entry.node;
        if (node.GetState() == CSxMixBusNode::kDestroying) continue;
        // Pass-through nodes and nodes whose bus feeds environments run no bus insert effects, so
        // for them only holding the effect counts.
        const bool runsBusFx = !node.IsPassThrough() && !node.Bus().FeedsEnvironmental();
        if (node.HoldsFx(effect) || (runsBusFx && NamesFx(node.Bus(), 0, effect))) node.SetupFx(0);
    }
    for (const EnvNodeEntry& entry : EnvNodes())
        if (entry.node->HoldsFx(effect) || NamesFx(BusHandle(), entry.environmentID, effect))
            entry.node->SetupFx(entry.environmentID);
    // The whole master is rebuilt when the master bus names the effect or any master slot holds
    // it.
    bool master = NamesFx(MasterBusHandle(), 0, effect);
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot)
        master = master || MasterFx()[slot].Holds(effect);
    if (!master) return;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) SetMasterBusFx(slot);
}

void CSxLEngine::StopMixBussesUsingMedia(const void* holder) {
    // Same pattern as StopMixBussesUsingFx, but the test is whether a slot keeps media from this
    // holder.
    const auto holds = [holder](const CSxBusFxSlot& slot) { return slot.HoldsMediaOf(holder); };
    for (const BusNodeEntry& entry : BusNodes())
        if (entry.node->AnyFxSlot(holds)) entry.node->DropFx();
    for (const EnvNodeEntry& entry : EnvNodes())
        if (entry.node->AnyFxSlot(holds)) entry.node->DropFx();
    bool master = false;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) master = master || holds(MasterFx()[slot]);
    if (!master) return;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) {
        s_master.SetEffect(slot, nullptr);
        MasterFx()[slot].Drop();
    }
}

void CSxLEngine::ResetMixBussesUsingMedia(const uint8_t* data) {
    // The test is whether a slot plays from these bytes. Bus nodes being destroyed are skipped;
    // environmental nodes are checked regardless of state.
    const auto uses = [data](const CSxBusFxSlot& slot) { return slot.UsesMediaData(data); };
    for (const BusNodeEntry& entry : BusNodes())
        if (entry.node->GetState() != CSxMixBusNode::kDestroying && entry.node->AnyFxSlot(uses)) entry.node->SetupFx(0);
    for (const EnvNodeEntry& entry : EnvNodes())
        if (entry.node->AnyFxSlot(uses)) entry.node->SetupFx(entry.environmentID);
    bool master = false;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) master = master || uses(MasterFx()[slot]);
    if (!master) return;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot) SetMasterBusFx(slot);
}

// Visits master slots, then every bus node's slots, then the voices through the installed visitor.
// Master and bus instances are reported with game object 0.
void CSxLEngine::ForEachFxInstance(const ISxEffectObject* effect, SxFxInstanceCallback callback, void* cookie) {
    if (!callback) return;
    for (uint32_t slot = 0; slot < MasterMixNode::kEffectSlots; ++slot)
        if (MasterFx()[slot].Holds(effect)) callback(MasterFx()[slot].Plugin(), 0, cookie);
    for (const BusNodeEntry& entry : BusNodes())
        for (uint32_t slot = 0; slot < CSxMixBusNode::kEffectSlots; ++slot)
            if (entry.node->FxSlot(slot).Holds(effect)) callback(entry.node->FxSlot(slot).Plugin(), 0, cookie);
    if (SxVoiceFxVisitor* visit = s_voiceFxVisitor.Installed()) visit(effect, callback, cookie);
}

}  // namespace SX
