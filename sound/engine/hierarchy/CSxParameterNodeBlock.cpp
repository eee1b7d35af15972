// The common node block of a node's bank record: effects, output bus and parent, properties and
// their ranges, positioning, advanced settings, state groups, game-parameter curves and, in banks
// that carry it, the motion bus.
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/hierarchy/SxReadFlag.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/index/SxMissingReference.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

// Reads the common node block in the order it sits in the bank: effects, output bus ID, parent ID,
// two flags, properties, ranges, positioning, advanced settings, state groups, curves, then the
// motion bus. Each step starts where the one before stopped. The first field that fails ends the
// read, and what was already stored or linked stays.
SXRESULT CSxParameterNodeBase::SetNodeBaseParams(SxReadCursor& cursor, bool partial) {
    SXRESULT result = ReadEffects(cursor, partial);
    // A partial block holds only the effects, so the method stops here whatever the effects read
    // returned.
    if (result != SX_Success || partial) return result;

    uint32_t busID, parentID;
    if (!cursor.U32(busID)) return SX_Fail;
    if (busID != 0) {
        // The bus must already be loaded. Its reference is held only while this node is linked
        // under it and is released straight after.
        CSxIndexable* bus = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, busID);
        if (!bus) {
            SxNoteMissingReference(busID, "output bus");
            return SX_Fail;
        }
        result = static_cast<CSxParameterNodeBase*>(bus)->AddChild(ID());
        bus->Release();
        if (result != SX_Success) return result;
        // m_busID is set only once the bus has accepted the node, so a refused link leaves the old
        // value.
        m_busID = busID;
    }
    if (!cursor.U32(parentID)) return SX_Fail;
    if (parentID != 0) {
        // A parent that is not loaded yet adopts its children when it loads.
        if (CSxIndexable* parent = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, parentID)) {
            result = static_cast<CSxParameterNodeBase*>(parent)->AddChild(ID());
            parent->Release();
            if (result != SX_Success) return result;
        }
    }
    // Both flags come from the cursor in this order; the first that cannot be read fails the
    // block.
    if (!SxReadFlag(cursor, m_flagsA, kOverridePriority) || !SxReadFlag(cursor, m_flagsA, kDistanceOffset))
        return SX_Fail;
    if (m_props.Read(cursor) != SX_Success || m_ranges.Read(cursor) != SX_Success) return SX_Fail;
    // Set on every full read, whatever the properties hold.
    m_flagsA |= kUseStates;
    if ((result = ReadPositioning(cursor)) != SX_Success) return result;
    if ((result = ReadAdvancedSettings(cursor)) != SX_Success) return result;
    if ((result = ReadStateGroups(cursor)) != SX_Success) return result;
    if ((result = ReadRTPCCurves(cursor)) != SX_Success) return result;
    return ReadFeedbackBus(cursor);
}

SXRESULT CSxParameterNodeBase::ReadFeedbackBus(SxReadCursor& cursor) {
    // In banks without the motion bus field, no bytes are read.
    if (!SxNodesCarryFeedbackBus()) return SX_Success;
    uint32_t busID;
    if (!cursor.U32(busID)) return SX_Fail;
    // An ID of 0 means no motion bus and is not an error.
    if (busID == 0) return SX_Success;
    CSxIndexable* bus = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, busID);
    if (!bus) {
        SxNoteMissingReference(busID, "motion bus");
        return SX_Fail;
    }
    auto* node = static_cast<CSxParameterNodeBase*>(bus);
    // Only a node of the feedback-bus category may take this node. Any other kind fails without
    // linking, and m_feedbackBusID changes only on success.
    const SXRESULT result = node->NodeCategory() == SxNodeCategory_FeedbackBus ? node->AddChild(ID()) : SX_Fail;
    bus->Release();
    if (result == SX_Success) m_feedbackBusID = busID;
    return result;
}

SXRESULT CSxParameterNodeBase::ReadEffects(SxReadCursor& cursor, bool partial) {
    // Left as it is when the block ends before its flag.
    bool overrides = m_flagsB & kOverrideEffects;
    const SXRESULT result = m_effects.Read(cursor, partial, overrides);
    // A partial read never touches m_flagsB. A full read writes back whatever the effects read
    // left in overrides.
    if (!partial) m_flagsB = overrides ? (m_flagsB | kOverrideEffects) : (m_flagsB & ~kOverrideEffects);
    return result;
}

SXRESULT CSxParameterNodeBase::ReadPositioning(SxReadCursor& cursor) {
    uint8_t is3D;
    if (!SxReadFlag(cursor, m_flagsB, kOverridePositioning)) return SX_Fail;
    // Without the override, nothing more is read and any stored 3D positioning is kept.
    if (!(m_flagsB & kOverridePositioning)) return SX_Success;
    if (!cursor.U8(is3D)) return SX_Fail;
    if (!is3D) {
        // Switching to 2D drops the 3D settings and reads one more flag instead.
        m_positioning.reset();
        return SxReadFlag(cursor, m_flagsB, kPositioning2D) ? SX_Success : SX_Fail;
    }
    // An existing positioning object is reused and overwritten by Read3D.
    if (!m_positioning) m_positioning = std::make_unique<SxPositioning>();
    return m_positioning->Read3D(cursor);
}

SXRESULT CSxParameterNodeBase::ReadAdvancedSettings(SxReadCursor& cursor) {
    // The fields are read in byte order. A failure part way leaves the fields before it already
    // written.
    if (!cursor.U8(m_virtualQueueBehavior) || !SxReadFlag(cursor, m_flagsA, kKillNewest) ||
        !SxReadFlag(cursor, m_flagsA, kUseVirtualBehavior) || !cursor.U16(m_maxInstances) ||
        !SxReadFlag(cursor, m_flagsA, kGlobalLimit) || !cursor.U8(m_belowThresholdBehavior) ||
        !SxReadFlag(cursor, m_flagsA, kOverrideLimit) || !SxReadFlag(cursor, m_flagsA, kOverrideVirtual))
        return SX_Fail;
    return SX_Success;
}

SXRESULT CSxParameterNodeBase::ReadStateGroups(SxReadCursor& cursor) {
    uint32_t groupCount = 0;
    const SXRESULT result = m_states.Read(cursor, this, groupCount);
    // Values are recalculated only when at least one state group was read.
    if (result == SX_Success && groupCount) RecalcNotification();
    return result;
}

SXRESULT CSxParameterNodeBase::ReadRTPCCurves(SxReadCursor& cursor) {
    uint16_t curveCount;
    // Each curve header is 4+4+4+1+2 = 15 bytes, so 3 curves need at least 45 bytes left before
    // anything is read.
    if (!cursor.U16(curveCount) || !cursor.HasRoomFor(curveCount, 15)) return SX_Fail;
    std::vector<SxCurvePoint> points;
    for (uint16_t c = 0; c < curveCount; ++c) {
        uint32_t gameParameter, param, curveID;
        uint8_t scaling;
        uint16_t pointCount;
        // Each point is two floats and a u32, 12 bytes. Checking pointCount × 12 up front is what
        // lets the point reads below go unchecked.
        if (!cursor.U32(gameParameter) || !cursor.U32(param) || !cursor.U32(curveID) || !cursor.U8(scaling) ||
            !cursor.U16(pointCount) || !cursor.HasRoomFor(pointCount, 12))
            return SX_Fail;
        // One buffer serves every curve and is resized to the current curve's point count.
        points.resize(pointCount);
        for (SxCurvePoint& point : points) {
            cursor.F32(point.x);
            cursor.F32(point.y);
            cursor.U32(point.shape);
        }
        // Parameter 5 sets bit 0x20. Parameters of 64 and above get no bit but are still
        // subscribed.
        if (param < 64) m_rtpcBits |= uint64_t(1) << param;
        // A curve with no points still marks its bit but subscribes nothing.
        if (pointCount) {
            // Buses take global values only, and their levels and bypass even while silent.
            const bool bus = NodeCategory() == SxNodeCategory_Bus || NodeCategory() == SxNodeCategory_FeedbackBus;
            const SXRESULT result =
                SxRTPCMgr().SubscribeRTPC(this, param, nullptr, bus ? SxRTPCSubscriber_Bus : SxRTPCSubscriber_Node,
                                          gameParameter, points.data(), pointCount, scaling);
            if (result != SX_Success) return result;
        }
    }
    return SX_Success;
}

}  // namespace SX
