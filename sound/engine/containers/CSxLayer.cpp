/*
 * Reads a layer's bindings, crossfade parameter and child associations from a bank cursor. Each
 * bound node parameter with curve points is subscribed with the game-parameter manager, and the
 * crossfade parameter is followed on a property of its own. The layer container asks each layer,
 * through AddParameters, what it gives an instance of a child: bound values go into the sums, and
 * the child's curve, read at the crossfade parameter's value, scales the volume factor. A change
 * to the crossfade, an association or a followed value makes the playing associated children
 * recompute.
 */
#include "sound/engine/containers/CSxLayer.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/attenuations/SxRTPCList.h"
#include "sound/engine/containers/CSxLayerCntr.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

namespace {
// The crossfade's subscription has a property of its own, one past the node parameters a
// binding may name.
constexpr uint32_t kCrossfadeProperty = 64;
}  // namespace

// The layer enters the object index only when allocation succeeded, so a null return leaves
// nothing to remove.
CSxLayer* CSxLayer::Create(SxUniqueID id) {
    auto* layer = SxNew<CSxLayer>(g_DefaultPoolId, id);
    if (layer) SxObjectIndex().AddToIndex(layer);
    return layer;
}

// Drops every subscription this layer made, the bindings' and the crossfade's alike.
CSxLayer::~CSxLayer() { SxRTPCMgr().UnSubscribeAll(this); }

SXRESULT CSxLayer::SetInitialValues(SxReadCursor& cursor) {
    uint32_t id;
    uint16_t bindingCount;
    // Each binding takes at least 15 bytes: three u32 (4 + 4 + 4), a u8 scaling and a u16 point
    // count (1 + 2).
    if (!cursor.U32(id) || !cursor.U16(bindingCount) || !cursor.HasRoomFor(bindingCount, 15)) return SX_Fail;
    // One buffer is reused for every binding's and every association's curve points.
    std::vector<SxCurvePoint> points;
    for (uint16_t b = 0; b < bindingCount; ++b) {
        uint32_t gameParameter, param, curveID;
        uint8_t scaling;
        uint16_t pointCount;
        if (!cursor.U32(gameParameter) || !cursor.U32(param) || !cursor.U32(curveID) || !cursor.U8(scaling) ||
            !cursor.U16(pointCount) || !SxReadCurvePoints(cursor, pointCount, points))
            return SX_Fail;
        // A node parameter has a bit of its own: one past the mask is refused, not wrapped.
        if (param >= 64) return SX_Fail;
        // The bit is set even for a binding with no points, which subscribes nothing;
        // AddParameters still asks the manager for its value.
        m_rtpcBits |= uint64_t(1) << param;
        if (pointCount) {
            // A failure returns at once; the subscriptions made so far stay until the destructor.
            const SXRESULT result = SxRTPCMgr().SubscribeRTPC(this, param, nullptr, SxRTPCSubscriber_Layer,
                                                              gameParameter, points.data(), pointCount, scaling);
            if (result != SX_Success) return result;
        }
    }
    uint32_t crossfade, associationCount;
    if (!cursor.U32(crossfade)) return SX_Fail;
    const SXRESULT followed = SetCrossfadingRTPC(crossfade);
    if (followed != SX_Success) return followed;
    // Each association takes at least 8 bytes: the u32 child ID and the u32 point count.
    if (!cursor.U32(associationCount) || !cursor.HasRoomFor(associationCount, 8)) return SX_Fail;
    for (uint32_t a = 0; a < associationCount; ++a) {
        uint32_t childID, pointCount;
        if (!cursor.U32(childID) || !cursor.U32(pointCount) || !SxReadCurvePoints(cursor, pointCount, points))
            return SX_Fail;
        const SXRESULT result = SetChildAssoc(childID, points.data(), pointCount);
        if (result != SX_Success) return result;
    }
    return SX_Success;
}

SXRESULT CSxLayer::SetCrossfadingRTPC(uint32_t parameter) {
    // Setting the same parameter again changes nothing and notifies no child.
    if (parameter == m_crossfade) return SX_Success;
    // The old parameter is let go before the new one is followed; if following fails, the layer is
    // left with no crossfade at all.
    SxRTPCMgr().UnSubscribeRTPC(this, kCrossfadeProperty);
    m_crossfade = parameter;
    if (parameter) {
        const SXRESULT result = SxRTPCMgr().FollowRTPC(this, kCrossfadeProperty, SxRTPCSubscriber_Layer, parameter);
        if (result != SX_Success) {
            m_crossfade = 0;
            return result;
        }
    }
    NotifyChildren();
    return SX_Success;
}

// Linear search; SetChildAssoc keeps child IDs unique, so the first match is the only one.
const CSxLayer::Association* CSxLayer::Find(SxUniqueID childID) const {
    for (const Association& association : m_associations)
        if (association.childID == childID) return &association;
    return nullptr;
}

SXRESULT CSxLayer::SetChildAssoc(SxUniqueID childID, const SxCurvePoint* points, uint32_t count) {
    CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, childID);
    auto* child = static_cast<CSxParameterNodeBase*>(found);
    // A child loaded under another parent cannot be one of this layer's.
    const bool elsewhere = child && m_owner && child->Parent() && child->Parent() != m_owner;
    // The reference is held only to read the parent. An unloaded child, an unowned layer or a
    // child with no parent passes the check.
    if (found) found->Release();
    if (elsewhere) return SX_Fail;
    // The curve is built before any association is touched, so a failed Set leaves the existing
    // one in place. With zero points the table stays empty, and AddParameters then skips the
    // crossfade.
    auto curve = std::make_unique<CSxConversionTable>();
    if (count) {
        const SXRESULT result = curve->Set(points, count, 0);
        if (result != SX_Success) return result;
    }
    // An existing association is replaced in place, keeping its position in the list.
    for (Association& association : m_associations) {
        if (association.childID != childID) continue;
        association.curve = std::move(curve);
        NotifyChildren();
        return SX_Success;
    }
    m_associations.push_back({childID, std::move(curve)});
    NotifyChildren();
    return SX_Success;
}

SXRESULT CSxLayer::RemoveChildAssoc(SxUniqueID childID) {
    auto it = std::find_if(m_associations.begin(), m_associations.end(),
                           [&](const Association& a) { return a.childID == childID; });
    if (it == m_associations.end()) return SX_AssociationNotFound;
    // Removal does not make the children recompute.
    m_associations.erase(it);
    return SX_Success;
}

void CSxLayer::AddParameters(SxUniqueID childID, SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj,
                             float& volumeFactor) const {
    const Association* association = Find(childID);
    if (!association) return;
    // The manager's lookup takes a non-const subscriber.
    auto* self = const_cast<CSxLayer*>(this);
    // A node parameter with no binding adds 0.
    auto bound = [&](uint32_t param) {
        return (m_rtpcBits >> param) & 1 ? SxRTPCMgr().GetRTPCConvertedValueForSubscriber(self, param, gameObj) : 0.0f;
    };
    if (mask & SxParamMask_Volume) sums.volume += bound(SxRTPC_Volume);
    if (mask & SxParamMask_LFE) sums.lfe += bound(SxRTPC_LFE);
    if (mask & SxParamMask_Pitch) sums.pitch += bound(SxRTPC_Pitch);
    if (mask & SxParamMask_LPF) sums.lpf += bound(SxRTPC_LPF);
    // Example: a curve value of -96.3 dB gives 0, -48.15 dB gives 0.5, and 0 dB or more is clamped
    // to 1.
    if (m_crossfade && association->curve->Count()) {
        const float dB = association->curve->Convert(SxRTPCMgr().GetRTPCValue(m_crossfade, gameObj));
        volumeFactor *= std::clamp((dB + 96.3f) / 96.3f, 0.0f, 1.0f);
    }
}

// Only a child that is playing recomputes.
void CSxLayer::NotifyChildren() {
    for (const Association& association : m_associations) {
        CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, association.childID);
        if (!found) continue;
        auto* child = static_cast<CSxParameterNodeBase*>(found);
        if (child->IsPlaying()) child->RecalcNotification();
        found->Release();
    }
}

// Active while any associated child is playing.
bool CSxLayer::IsActiveForRTPC() const {
    for (const Association& association : m_associations) {
        CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, association.childID);
        if (!found) continue;
        const bool playing = static_cast<CSxParameterNodeBase*>(found)->IsPlaying();
        found->Release();
        if (playing) return true;
    }
    return false;
}

// Whatever the property or game object, every playing associated child recomputes.
void CSxLayer::RTPCChanged(uint32_t, CSxRegisteredObj*) { NotifyChildren(); }

}  // namespace SX
