/*
 * Reads an event action's record into a property bundle and a range bundle, turns its delays from
 * milliseconds into samples, and draws randomized integer properties within their ranges.
 * SetInitialValues reads the common part and then calls the virtual SetActionParams for the kind's
 * own block, which the play kind uses for its fade curve and bank ID. The play kind's Execute
 * rolls its probability, finds the target node and calls its Play, then releases each reference it
 * took.
 */
#include "sound/engine/events/CSxAction.h"

#include <algorithm>
#include <cmath>

#include "platform/os/Random.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

// The all-objects marker yields null without a lookup; any other object comes back with a
// reference the caller must release.
CSxRegisteredObj* CSxAction::GameObjectOf(const SxPendingAction& pending) {
    if (pending.gameObject == SxAllGameObjects) return nullptr;
    return SxRegistryMgr().GetObjAndAddref(pending.gameObject);
}

CSxParameterNodeBase* CSxAction::FindNode(SxUniqueID id) {
    return static_cast<CSxParameterNodeBase*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id));
}

namespace {

// Clamps a 64-bit result into the int32 range, so a sum of two full-range ints cannot wrap.
int32_t Saturated(int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX)); }

// Milliseconds become samples at the output rate (whole samples per millisecond first), held to
// what a sample count of the scheduler holds.
void ConvertDelay(SxPropValue& value) { value.i = Saturated(int64_t(SxTimingSettings::sampleRate / 1000) * value.i); }
}  // namespace

SXRESULT CSxAction::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id;
    uint16_t type;
    SXRESULT result = SX_Fail;
    // Emptied first so that reading a second record keeps nothing of the first.
    m_props.Clear();
    m_ranges.Clear();
    // The ID and type are read only to move past them.
    if (cursor.U32(id) && cursor.U16(type) && cursor.U32(m_targetID) && m_props.Read(cursor) == SX_Success &&
        m_ranges.Read(cursor) == SX_Success)
        result = SetActionParams(cursor);
    // Runs even when reading failed. At 48000 Hz there are 48 samples per millisecond, so a 100 ms
    // delay becomes 4800 samples.
    if (SxPropValue* delay = m_props.Find(SxProp_DelayTime)) ConvertDelay(*delay);
    if (SxRangeBundle::Entry* range = m_ranges.Find(SxProp_DelayTime)) {
        ConvertDelay(range->min);
        ConvertDelay(range->max);
    }
    return result;
}

SXRESULT CSxAction::SetActionParams(SxReadCursor&) { return SX_Success; }

bool CSxAction::ReadCurve(SxReadCursor& cursor) {
    uint8_t curve;
    if (!cursor.U8(curve)) return false;
    // Only the low five bits take the curve; bit 5 and above keep their value.
    m_flags = static_cast<uint8_t>((m_flags & ~0x1F) | (curve & 0x1F));
    return true;
}

void CSxAction::SetSxPropInt(uint32_t id, int32_t value, int32_t min, int32_t max) {
    SxPropValue v;
    v.i = value;
    const SxPropValue* old = m_props.Find(id);
    // Written only when the property is missing or different.
    if (!old || old->i != value) m_props.Set(id, v);
    // A zero range is stored only to overwrite one already present, so a property that never had a
    // range still has none.
    if (min != 0 || max != 0 || m_ranges.Find(id)) {
        SxPropValue lo, hi;
        lo.i = min;
        hi.i = max;
        m_ranges.Set(id, lo, hi);
    }
}

int32_t CSxAction::RandomizedInt(uint32_t id) const {
    const int32_t base = m_props.GetInt(id);
    const SxRangeBundle::Entry* range = m_ranges.Find(id);
    if (!range) return base;
    // In 64 bits: the bank's value and offsets may each be as large as 32 bits hold.
    const int64_t m = range->min.i, M = range->max.i;
    // Equal bounds need no draw: the fixed offset is simply added.
    if (M == m) return Saturated(base + m);
    const double d = static_cast<double>(M - m);
    // The draw is scaled into the span and rounded: with base 100, range -10..10 and a scaled draw
    // of 0.5, 0.5*20+0.5 = 10.5 truncates to 10, giving 100-10+10 = 100.
    return Saturated(base + m + static_cast<int64_t>(platform::crt_rand() * (1.0 / 32767.0) * d + 0.5));
}

// --- play ---

SXRESULT CSxActionPlay::SetActionParams(SxReadCursor& cursor) {
    if (!ReadCurve(cursor) || !cursor.U32(m_bankID)) return SX_Fail;
    m_flags |= 1 << 5;
    return SX_Success;
}

SXRESULT CSxActionPlay::Execute(SxPendingAction& pending) {
    if (const SxPropValue* probability = Props().Find(SxProp_Probability)) {
        // A probability of 0 skips the action without drawing.
        if (probability->f == 0.0f) return SX_Success;
        // Two draws combine into one wider value, which is scaled into a percentage; the action is
        // skipped when that lies above the probability.
        const double r = static_cast<double>(platform::crt_rand()) * 32768.0 + platform::crt_rand();
        if (r * (1.0 / 1073741823.0) * 100.0 > probability->f) return SX_Success;
    }
    CSxParameterNodeBase* node = FindNode(TargetID());
    if (!node) return SX_IDNotFound;
    SxPBIParams params;
    // A range can make the fade time negative; it is held at 0.
    params.fade.timeMs = static_cast<uint32_t>(std::max(GetFadeTime(), 0));
    params.fade.curve = FadeCurve();
    params.externalSources = pending.externalSources.array;
    // The pending action's external sources are held for the duration of Play.
    if (params.externalSources) params.externalSources->AddRef();
    params.playingID = pending.playingID;
    params.sampleOffset = pending.sampleOffset;
    params.gameObj = GameObjectOf(pending);
    params.instigator = node;
    params.firstPlay = 1;
    const SXRESULT result = node->Play(params);
    // Each reference taken above is released, whatever Play returned.
    if (params.gameObj) params.gameObj->Release();
    node->Release();
    if (params.externalSources) params.externalSources->Release();
    return result;
}

}  // namespace SX
