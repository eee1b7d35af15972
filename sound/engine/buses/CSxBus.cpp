/*
 * Implements the bus nodes. A playing instance routes to a bus, and CountPlay walks up through
 * ParentBus from there, applying the first limit the walk meets and counting plays that switch
 * ducking on and off. A ducking bus keeps one DuckItem in each target bus. The item's transition
 * moves the target's TotalDuck, and RecalcNotification sends that to the lower engine and to the
 * active instances. The first bus created is the master.
 */
#include "sound/engine/buses/CSxBus.h"

#include <algorithm>

#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/buses/CSxActionDuck.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/hierarchy/CSxSIS.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/hierarchy/SxEffectRecord.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/index/SxMissingReference.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/transitions/CSxTransition.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxPBI.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

namespace {

// The master pointer holds no reference of its own. It is only touched under the node table's
// lock.
CSxBus* g_masterBus = nullptr;

// Audio buses and motion buses each stay in their own tree.
CSxBus* FindBus(SxUniqueID id, SxNodeCategory category = SxNodeCategory_Bus) {
    // The caller owns the returned reference. A node of another category is released here and
    // reported as not found.
    CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id);
    if (!found) return nullptr;
    if (static_cast<CSxParameterNodeBase*>(found)->NodeCategory() != category) {
        found->Release();
        return nullptr;
    }
    return static_cast<CSxBus*>(found);
}

// True when the bus is the one given or lies above it.
bool RoutesThrough(const CSxBus* routing, const CSxBus* bus) {
    for (const CSxBus* b = routing; b; b = b->ParentBus())
        if (b == bus) return true;
    return false;
}

}  // namespace

CSxBus* CSxBus::Create(SxUniqueID id) {
    auto* bus = SxNew<CSxBus>(g_DefaultPoolId, id);
    if (!bus) return nullptr;
    // The bus is indexed before the master check, so the first bus created while no master exists
    // becomes the master.
    SxObjectIndex().AddToIndex(bus);
    SxUnderTableLock(SxIndex_Node, [bus] {
        if (!g_masterBus) g_masterBus = bus;
    });
    return bus;
}

CSxBus::CSxBus(SxUniqueID id) : CSxParentNode(id) {}

CSxBus::~CSxBus() {
    // These items were placed here by the buses that duck this one.
    for (DuckItem* item : m_duckItems) SxDelete(g_DefaultPoolId, item);
    // Its bypass of the environments goes with it.
    if (m_environmental) SxEnvironmentsMgr().BusGone(ID());
    SxUnderTableLock(SxIndex_Node, [this] {
        if (g_masterBus == this) g_masterBus = nullptr;
    });
}

// The master pointer is kept under the node table's lock.
bool CSxBus::IsMasterBus() const {
    return SxUnderTableLock(SxIndex_Node, [this] { return g_masterBus == this; });
}

CSxBus* CSxBus::GetMasterBusAndAddRef() {
    return SxUnderTableLock(SxIndex_Node, [] {
        // The reference is taken inside the lock, so the master can't go between reading the
        // pointer and the AddRef. The result is null when no master exists.
        if (g_masterBus) g_masterBus->AddRef();
        return g_masterBus;
    });
}

void CSxBus::ClearMasterBus() {
    SxUnderTableLock(SxIndex_Node, [] { g_masterBus = nullptr; });
}

SXRESULT CSxBus::AddChild(SxUniqueID childID) {
    if (childID == 0) return SX_InvalidID;
    CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, childID);
    if (!found) return SX_IDNotFound;
    // Only nodes of the bus's own category are linked as children. Anything else returns success
    // without being linked.
    const bool isBus = static_cast<CSxParameterNodeBase*>(found)->NodeCategory() == NodeCategory();
    found->Release();
    return isBus ? CSxParentNode::AddChild(childID) : SX_Success;
}

// --- the bank block ---

SXRESULT CSxBus::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id, parentID;
    // The block opens with the bus's own ID, then its parent's ID. A parent ID of zero means the
    // bus has no parent.
    if (!cursor.U32(id) || !cursor.U32(parentID)) return SX_Fail;
    if (parentID) {
        CSxBus* parent = FindBus(parentID, NodeCategory());
        // A parent that isn't loaded, or is of another category, is noted and fails the whole
        // block.
        if (!parent) {
            SxNoteMissingReference(parentID, "parent bus");
            return SX_Fail;
        }
        const SXRESULT linked = parent->AddChild(ID());
        parent->Release();
        if (linked != SX_Success) return linked;
    }
    uint8_t killNewest, useVirtual, ownLimit, environmental;
    uint16_t unused;
    if (m_busProps.Read(cursor) != SX_Success || !cursor.U8(killNewest) || !cursor.U8(useVirtual) ||
        !cursor.U16(m_maxInstances) || !cursor.U8(ownLimit) || !cursor.U16(m_channels) || !cursor.U16(unused) ||
        !cursor.U8(environmental))
        return SX_Fail;
    m_killNewest = killNewest != 0;
    m_useVirtual = useVirtual != 0;
    // Only bit 0 of this byte counts.
    m_ownInstanceLimit = (ownLimit & 1) != 0;
    m_environmental = environmental != 0;
    uint32_t recoveryMs, targetCount;
    if (!cursor.U32(recoveryMs) || !cursor.F32(m_maxDuckVolume) || !cursor.U32(targetCount) ||
        !cursor.HasRoomFor(targetCount, 17))
        return SX_Fail;
    // The recovery time is kept in samples. At a 48000 Hz rate, 500 ms gives 500 x 48 = 24000
    // samples.
    m_recoverySamples = recoveryMs * (SxTimingSettings::sampleRate / 1000);
    for (uint32_t i = 0; i < targetCount; ++i) {
        uint32_t busID = 0, fadeOut = 0, fadeIn = 0;
        float volume = 0.0f;
        uint8_t curve = 0;
        cursor.U32(busID);
        cursor.F32(volume);
        cursor.U32(fadeOut);
        cursor.U32(fadeIn);
        cursor.U8(curve);
        // A repeated target bus replaces its earlier entry. A full target list fails the block.
        const SXRESULT added = AddDuckTarget(busID, volume, fadeOut, fadeIn, static_cast<SxCurveInterpolation>(curve));
        if (added != SX_Success) return added;
    }
    uint8_t effectCount, bypassBits;
    // Effect records are 7 bytes each.
    if (!cursor.U8(effectCount) || !cursor.U8(bypassBits) || !cursor.HasRoomFor(effectCount, 7)) return SX_Fail;
    SetBankBypassBits(bypassBits);
    // This runs after the bank bits and m_environmental are set, so the environments see this
    // bank's bypass.
    TellEnvironmentsBypass();
    for (uint8_t i = 0; i < effectCount; ++i) {
        const SxEffectRecord record = ReadEffectRecord(cursor);
        // A zero effect ID leaves its slot empty.
        if (record.slot >= 4) return SX_Fail;
        if (record.effectID) SetEffectSlot(record.slot, record.effectID, record.shareSet != 0);
    }
    // Unlike the other nodes, a bus lists its game-parameter curves before its state groups.
    SXRESULT result = ReadRTPCCurves(cursor);
    if (result == SX_Success) result = ReadStateGroups(cursor);
    return result == SX_Success ? ReadFeedbackBus(cursor) : result;
}

SXRESULT CSxBus::AddDuckTarget(SxUniqueID busID, float volume, uint32_t fadeOutMs, uint32_t fadeInMs,
                               SxCurveInterpolation curve) {
    const DuckTarget target{busID, volume, fadeOutMs, fadeInMs, curve};
    // Replacing an entry in place needs no room, so the size limit applies only to a new bus.
    for (DuckTarget& existing : m_targets) {
        if (existing.busID != busID) continue;
        existing = target;
        return SX_Success;
    }
    if (m_targets.size() >= kMaxDuckEntries) return SX_Fail;
    m_targets.push_back(target);
    return SX_Success;
}

// --- routing and counting ---

CSxBus* CSxBus::RoutingBusAndAddRef(const CSxParameterNodeBase* node) {
    // The nearest node up the parent chain that names an override bus decides the routing. If that
    // bus isn't an audio bus in the index, the result is null rather than the master.
    for (const CSxParameterNodeBase* n = node; n; n = n->Parent())
        if (n->OverrideBusID()) return FindBus(n->OverrideBusID());
    return GetMasterBusAndAddRef();
}

SXRESULT CSxBus::CountPlay(const CSxParameterNodeBase* node, bool started, SxPlayCountRecord& record, bool makeRoom) {
    SXRESULT result = SX_Success;
    CSxBus* routing = RoutingBusAndAddRef(node);
    bool limitReleased = false;
    // Every bus up the chain counts the play whatever the limit returned. The caller receives the
    // limit's result.
    for (CSxBus* bus = routing; bus; bus = bus->ParentBus()) {
        if (started) {
            // busLimitApplied lives in the record, so one play is limited once, by the first bus
            // that limits its own, even across calls.
            if (bus->LimitsItsOwn() && !record.busLimitApplied) {
                record.busLimitApplied = true;
                result = bus->ApplyInstanceLimit(record, makeRoom);
            }
            if (++bus->m_playCount == 1) bus->ChangeDuckState(Duck_Ducking);
            continue;
        }
        if (bus->LimitsItsOwn() && !limitReleased) {
            limitReleased = true;
            // A stop releases only the first limiting bus, matching the start. The count stays at
            // or above zero.
            if (bus->m_limiterCount) --bus->m_limiterCount;
        }
        if (bus->m_playCount && --bus->m_playCount == 0) {
            // Recovery needs a recovery time, targets and a queued release. Without any one of
            // them, the ducking ends at once.
            const bool recover = bus->m_recoverySamples && !bus->m_targets.empty() && bus->ScheduleRelease();
            bus->ChangeDuckState(recover ? Duck_Recovering : Duck_Idle);
        }
    }
    if (routing) routing->Release();
    return result;
}

CSxBus* CSxBus::LimitingBusAndAddRef(const CSxParameterNodeBase* node) {
    CSxBus* bus = RoutingBusAndAddRef(node);
    CSxBus* limiting = bus;
    while (limiting && !limiting->LimitsItsOwn()) limiting = limiting->ParentBus();
    // When the routing bus limits its own, its reference is returned. Otherwise the found bus
    // gains a reference and the routing bus gives up its own. The result is null when no bus in
    // the chain limits its own.
    if (limiting != bus) {
        if (limiting) limiting->AddRef();
        if (bus) bus->Release();
    }
    return limiting;
}

uint16_t CSxBus::MaxInstances() const {
    // A zero bank limit means no limit, and a game parameter can't change that.
    if (m_maxInstances != 0 && IsRTPCSubscribed(SxRTPC_MaxInstances))
        return static_cast<uint16_t>(RTPCValue(SxRTPC_MaxInstances, nullptr));
    return m_maxInstances;
}

SXRESULT CSxBus::ApplyInstanceLimit(SxPlayCountRecord& record, bool makeRoom) {
    const uint32_t count = ++m_limiterCount;
    const uint16_t limit = MaxInstances();
    // count includes the new play, less the instances already kicked for this record. With a limit
    // of 4, a count of 5 and no kicks yet gives 5 - 0 > 4, so an instance is kicked.
    if (!makeRoom || limit == 0 || count - record.busKickCount <= limit) return SX_Success;
    // Too many: the weakest instance through this bus makes room, or the new one is refused.
    const SXRESULT result = CSxURenderer::KickOut(record.priority, nullptr, ID(), m_killNewest, m_useVirtual, true);
    if (result == SX_Success) ++record.busKickCount;
    return result;
}

bool CSxBus::IsInLimitChain(const CSxParameterNodeBase* node, SxUniqueID busID) {
    CSxBus* routing = RoutingBusAndAddRef(node);
    bool found = false;
    // The search stops after the first bus that limits its own, that bus included. For routing A,
    // then limiting B, then the master, B is found but the master is not.
    for (const CSxBus* bus = routing; bus && !found; bus = bus->ParentBus()) {
        found = bus->ID() == busID;
        if (bus->m_ownInstanceLimit) break;
    }
    if (routing) routing->Release();
    return found;
}

bool CSxBus::HasEffect() const {
    // An environmental bus counts as a mix bus even with no effect slot filled.
    if (m_environmental) return true;
    for (uint32_t slot = 0; slot < 4; ++slot)
        if (EffectID(slot)) return true;
    return false;
}

bool CSxBus::IsBusFxBypassed(uint32_t slot) const {
    // Slots 0 to 3 are the effects, and slot 4 is the whole bus.
    if (slot > 4) return false;
    const uint32_t param = SxRTPC_BypassFX0 + slot;
    // A game parameter always decides slot 4. It decides slots 0 to 3 only while an effect sits in
    // them.
    if ((slot == 4 || EffectID(slot)) && IsRTPCSubscribed(param)) return RTPCValue(param, nullptr) != 0.0f;
    const CSxSIS* sis = AllObjectsSIS();
    // Otherwise there is one bit per slot, taken from the all-objects SIS when one exists, else
    // from the bank.
    return ((sis ? sis->BypassBits() : EffectBypassBits()) >> slot) & 1;
}

void CSxBus::TellEnvironmentsBypass() const {
    if (m_environmental) SxEnvironmentsMgr().SetBypassedByBus(ID(), IsBusFxBypassed(0) || IsBusFxBypassed(4));
}

void CSxBus::NotifyEffectChanged(uint32_t slot, bool effect) const {
    // A false effect argument means a bypass change. Only slots 0 and 4 concern the environments.
    if (!effect && (slot == 0 || slot == 4)) TellEnvironmentsBypass();
    const bool master = IsMasterBus();
    if (effect) {
        if (master)
            CSxLEngine::SetMasterBusFx(slot);
        else
            CSxLEngine::SetBusFx(ID(), slot);
        // The bus may have become a mix bus, or stopped being one: its levels move with it.
        const_cast<CSxBus*>(this)->RecalcNotification();
    } else if (slot <= 4) {
        // bits holds the new value and 1 << slot is the mask, so only this slot changes.
        const uint32_t bits = IsBusFxBypassed(slot) ? 1u << slot : 0u;
        if (master)
            CSxLEngine::BypassMasterBusFx(bits, 1u << slot);
        else
            CSxLEngine::BypassBusFx(ID(), bits, 1u << slot);
    }
}

void CSxBus::AddOwnLevels(SxAudioSums& sums, uint32_t mask, float& factor) const {
    SxAudioSums unusedOffsets;
    GetOwnAudioParameters(sums, mask, nullptr, false, unusedOffsets, factor);
    const float duck = TotalDuck();
    // The duck lowers volume and LFE alike.
    if (mask & SxParamMask_Volume) sums.volume += duck + m_busProps.GetFloat(SxProp_Volume);
    if (mask & SxParamMask_LFE) sums.lfe += duck + m_busProps.GetFloat(SxProp_LFE);
    if (mask & SxParamMask_Pitch) sums.pitch += m_busProps.GetFloat(SxProp_Pitch);
    if (mask & SxParamMask_LPF) sums.lpf += m_busProps.GetFloat(SxProp_LPF);
}

void CSxBus::AddBusParameters(const CSxParameterNodeBase* node, SxAudioSums& sums, uint32_t mask, float& volumeFactor) {
    CSxBus* routing = RoutingBusAndAddRef(node);
    for (const CSxBus* bus = routing; bus; bus = bus->ParentBus()) {
        // From the first mix bus up, volume and LFE are applied by the lower engine's nodes.
        if (bus->HasEffect()) mask &= ~(SxParamMask_Volume | SxParamMask_LFE);
        float factor = 1.0f;
        bus->AddOwnLevels(sums, mask, factor);
        if (mask & SxParamMask_Volume) volumeFactor *= factor;
    }
    if (routing) routing->Release();
}

float CSxBus::MixLevelDb(uint32_t mask) const {
    SxAudioSums sums;
    float factor = 1.0f;
    // Sums this bus and the plain buses above it, stopping before the next mix bus.
    for (const CSxBus* bus = this; bus && (bus == this || !bus->HasEffect()); bus = bus->ParentBus())
        bus->AddOwnLevels(sums, mask, factor);
    const float db = mask == SxParamMask_Volume ? sums.volume : sums.lfe;
    // A factor other than 1 scales the level above a -96.3 dB floor. For example, -10 dB with a
    // factor of 0.5 gives 86.3 x 0.5 - 96.3 = -53.15 dB, and a negative factor gives the floor
    // itself.
    return factor == 1.0f ? db : (db + 96.3f) * std::max(factor, 0.0f) - 96.3f;
}

void CSxBus::RecalcNotification() {
    if (HasEffect()) {
        if (IsMasterBus()) {
            CSxLEngine::SetMasterBusVolume(MixVolumeDb());
            CSxLEngine::SetMasterBusLFE(MixLfeDb());
        } else {
            CSxLEngine::SetBusVolume(ID(), MixVolumeDb());
            CSxLEngine::SetBusLFE(ID(), MixLfeDb());
        }
    }
    for (CSxPBI* instance = CSxURenderer::FirstActive(); instance; instance = CSxURenderer::NextActive(instance)) {
        CSxBus* routing = RoutingBusAndAddRef(instance->Node());
        // Instances routed through this bus, directly or from below it, recompute their
        // parameters.
        if (RoutesThrough(routing, this)) instance->InvalidateParameters();
        if (routing) routing->Release();
    }
    // A mix bus below takes the levels of the plain buses above it.
    for (uint32_t i = 0; i < ChildCount(); ++i) Child(i)->RecalcNotification();
}

// --- ducking ---

float CSxBus::OwnVolumeDb() const {
    SxAudioSums sums;
    float factor = 1.0f;
    AddOwnLevels(sums, SxParamMask_Volume, factor);
    return sums.volume;
}

float CSxBus::OwnPitch() const {
    SxAudioSums sums;
    float factor = 1.0f;
    AddOwnLevels(sums, SxParamMask_Pitch, factor);
    return sums.pitch;
}

float CSxBus::TotalDuck() const {
    float sum = 0.0f;
    for (const DuckItem* item : m_duckItems) sum += item->Volume();
    // The sum is held at or above m_maxDuckVolume. Items at -6 and -8 with a floor of -10 give
    // -10, not -14.
    return std::max(m_maxDuckVolume, sum);
}

void CSxBus::ChangeDuckState(DuckState state) {
    m_duckState = state;
    ApplyDuckTargets();
}

void CSxBus::EndRecovery() {
    // A bus that began playing again during recovery is ducking, and it stays that way.
    if (m_duckState == Duck_Recovering) ChangeDuckState(Duck_Idle);
}

bool CSxBus::ScheduleRelease() {
    CSxActionDuck* release = CSxActionDuck::Create(ID(), m_recoverySamples);
    // A false result makes CountPlay end the ducking at once.
    if (!release) return false;
    auto* pending = SxNew<SxPendingAction>(g_DefaultPoolId);
    if (pending) {
        pending->action = release;
        SxAudioMgr().EnqueueOrExecuteAction(pending);
    }
    // Create's reference is dropped whether or not the pending entry was made.
    release->Release();
    return pending != nullptr;
}

CSxBus::DuckItem* CSxBus::FindDuckItem(SxUniqueID from) {
    for (DuckItem* item : m_duckItems)
        if (item->From() == from) return item;
    return nullptr;
}

SXRESULT CSxBus::ApplyDuckTargets() {
    SXRESULT result = SX_Success;
    for (const DuckTarget& target : m_targets) {
        CSxBus* bus = FindBus(target.busID);
        // A target bus that isn't in the index is skipped without failing.
        if (!bus) continue;
        DuckItem* item = bus->FindDuckItem(ID());
        switch (m_duckState) {
            case Duck_Idle:
                // The item fades back to 0 over the fade-in time. It stays in the target's list
                // until the target is destroyed.
                if (item) item->Move(0.0f, target.fadeInMs, target.curve);
                break;
            case Duck_Ducking:
                // Without room in the list or memory, the target isn't ducked and the call fails.
                if (!item && bus->m_duckItems.size() < kMaxDuckEntries) {
                    item = SxNew<DuckItem>(g_DefaultPoolId, *bus, ID());
                    if (item) bus->m_duckItems.push_back(item);
                }
                if (item)
                    item->Move(target.volume, target.fadeOutMs, target.curve);
                else
                    result = SX_Fail;
                break;
            case Duck_Recovering:
                // The item is frozen at its current volume until EndRecovery turns the bus idle.
                if (item) item->Hold();
                break;
        }
        bus->Release();
    }
    return result;
}

CSxBus::DuckItem::~DuckItem() {
    if (m_transition) m_transition->RemoveTransitionUser(this);
}

void CSxBus::DuckItem::TransUpdateValue(int32_t, float value, bool done) {
    // Notification happens only when the total moves, and the m_maxDuckVolume floor can hide a
    // change.
    const float before = m_owner.TotalDuck();
    m_volume = value;
    // Clearing the pointer makes the next Move start a new transition.
    if (done) m_transition = nullptr;
    const float after = m_owner.TotalDuck();
    if (after != before) m_owner.RecalcNotification();
}

void CSxBus::DuckItem::Move(float target, uint32_t timeMs, SxCurveInterpolation curve) {
    if (m_transition) {
        // A fade that is already running is retargeted rather than replaced.
        SxTransitionMgr().ChangeParameter(m_transition, 0, target, timeMs, curve, SxValueMeaning_Default);
        return;
    }
    if (target != m_volume && timeMs != 0) {
        SxTransitionParams params;
        params.user = this;
        params.startValue = m_volume;
        params.targetValue = target;
        params.durationMs = timeMs;
        params.shape = curve;
        m_transition = SxTransitionMgr().AddTransitionToList(params, true, CSxTransitionMgr::kFadeList);
        // A zero time, an unchanged value or a failed transition jumps straight to the target
        // below.
        if (m_transition) return;
    }
    TransUpdateValue(0, target, true);
}

void CSxBus::DuckItem::Hold() {
    // Ends the fade, leaving m_volume where it stopped.
    if (!m_transition) return;
    m_transition->RemoveTransitionUser(this);
    m_transition = nullptr;
}

}  // namespace SX
