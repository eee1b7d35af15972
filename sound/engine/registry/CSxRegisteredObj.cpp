/*
 * Implements a registered game object's lifetime and setters: a reference count whose last Release
 * destroys it, storage for positions, environments, obstruction and occlusion, and switch entries,
 * and a node-ID list created on first use. The destructor walks that list and looks each node up
 * in the object index. A node that is a value holder is told the object is going, and the object
 * then leaves the game-parameter manager. SetNodeAsModified must be called for every node that
 * stores values for this object, or that node is not reached on destruction.
 */
#include "sound/engine/registry/CSxRegisteredObj.h"

#include <algorithm>
#include <cmath>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/ISxObjectValueHolder.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

namespace {

// Maps a ratio to 0..255 by truncation: 0.5 gives 127.5, stored as 127; 1.5 clamps to 1 and gives
// 255; NaN gives 0.
uint8_t ToByte(float ratio) {
    // NaN and out-of-range values would wrap as bytes; the range is 0 to 1.
    float clamped = std::isnan(ratio) ? 0.0f : std::clamp(ratio, 0.0f, 1.0f);
    return static_cast<uint8_t>(clamped * 255.0f);
}

}  // namespace

// A destroyed object leaves each node that holds values for it and the game parameters.
CSxRegisteredObj::~CSxRegisteredObj() {
    // The list stays null until the first SetNodeAsModified, so an object that touched no node
    // skips the walk.
    if (m_pModifiedNodes) {
        for (SxUniqueID nodeID : *m_pModifiedNodes) {
            // The lookup adds a reference that keeps the node alive through the callback and is
            // dropped right after it; a node no longer in the index is skipped.
            CSxIndexable* node = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, nodeID);
            if (!node) continue;
            if (auto* holder = dynamic_cast<ISxObjectValueHolder*>(node)) holder->UnregisterGameObject(this);
            node->Release();
        }
    }
    SxRTPCMgr().UnregisterGameObject(this);
    SxDelete(g_DefaultPoolId, m_pModifiedNodes);
}

int32_t CSxRegisteredObj::Release() {
    int32_t count = --m_refCount;
    // Tests the value the decrement returned rather than reading the atomic again, so only the
    // caller whose decrement ends below 1 deletes the object.
    if (count < 1) SxDelete(g_DefaultPoolId, this);
    return count;
}

SXRESULT CSxRegisteredObj::SetPositions(const SxSoundPosition* positions, uint16_t count, uint8_t type,
                                        uint8_t listener) {
    // Old positions go first, so a count of 0 leaves none, and a failed reserve returns with the
    // array already emptied.
    m_positions.RemoveAll();
    if (count && !m_positions.Reserve(count)) return SX_InsufficientMemory;
    for (uint16_t i = 0; i < count; ++i) m_positions.AddLast(positions[i]);
    // Type takes bits 0-2 and listener bits 3-7: type 2 with listener 1 gives 2 | 8 = 10; higher
    // type bits are masked off and a listener above 31 loses its high bits in the byte cast.
    m_positionBits = static_cast<uint8_t>((type & 7) | (listener << 3));
    return SX_Success;
}

SXRESULT CSxRegisteredObj::SetEnvironmentValues(const SxEnvironmentValue* values, uint32_t count) {
    // More than kMaxEnvironments entries is refused whole rather than truncated, leaving the old
    // values.
    if (count > kMaxEnvironments) return SX_Fail;
    uint32_t kept = 0;
    for (uint32_t i = 0; values && i < count; ++i)
        if (values[i].environmentID != 0 && values[i].value > 0.0f) m_environments[kept++] = values[i];
    for (; kept < kMaxEnvironments; ++kept) m_environments[kept] = SxEnvironmentValue{};
    return SX_Success;
}

SXRESULT CSxRegisteredObj::SetObstructionAndOcclusion(uint32_t listener, float obstruction, float occlusion) {
    // The listener indexes fixed per-listener arrays, so it is checked before either write.
    if (listener >= SxMaxListeners) return SX_Fail;
    m_obstruction[listener] = ToByte(obstruction);
    m_occlusion[listener] = ToByte(occlusion);
    return SX_Success;
}

// Linear search; SetSwitch keeps one entry per node, so the first match is the only one.
void CSxRegisteredObj::FindSwitch(const CSxRegisteredObj* object, SxUniqueID nodeID, uint32_t value[2]) {
    value[0] = value[1] = 0;
    if (!object) return;
    for (const SxSwitchEntry& entry : object->m_switches) {
        if (entry.nodeID == nodeID) {
            value[0] = entry.value[0];
            value[1] = entry.value[1];
            return;
        }
    }
}

// Static so a caller can pass a null object and get SX_Fail instead of a dereference.
SXRESULT CSxRegisteredObj::SetSwitch(CSxRegisteredObj* object, SxUniqueID nodeID, const uint32_t value[2]) {
    if (!object) return SX_Fail;
    for (SxSwitchEntry& entry : object->m_switches) {
        if (entry.nodeID == nodeID) {
            entry.value[0] = value[0];
            entry.value[1] = value[1];
            return SX_Success;
        }
    }
    SxSwitchEntry entry;
    entry.nodeID = nodeID;
    entry.value[0] = value[0];
    entry.value[1] = value[1];
    // If AddLast fails on memory, no entry is added.
    return object->m_switches.AddLast(entry) ? SX_Success : SX_Fail;
}

void CSxRegisteredObj::ClearSwitch(SxUniqueID nodeID) {
    for (uint32_t i = 0; i < m_switches.Length(); ++i) {
        if (m_switches[i].nodeID == nodeID) {
            // Only the first entry with the node ID is erased, which suffices because SetSwitch
            // keeps one per node.
            m_switches.Erase(i);
            return;
        }
    }
}

SXRESULT CSxRegisteredObj::SetNodeAsModified(SxUniqueID nodeID) {
    if (!m_pModifiedNodes) {
        // Taken from the default pool, the same pool the destructor frees it to.
        m_pModifiedNodes = SxNew<SxPoolList<SxUniqueID>>(g_DefaultPoolId);
        if (!m_pModifiedNodes) return SX_Fail;
        m_pModifiedNodes->Init(0, 0, g_DefaultPoolId);
    }
    // A failure leaves the node unrecorded, so it would not be told when this object is destroyed.
    return m_pModifiedNodes->Set(nodeID) ? SX_Success : SX_Fail;
}

}  // namespace SX
