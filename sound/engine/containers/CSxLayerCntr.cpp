/*
 * Builds a layer container from its bank body: node parameters, then children, then layers, each
 * created, owned and read in turn. Play starts every child from a copy of the child list and ends
 * any continuation chain with whether a child started. A child's parameters take what every layer
 * adds. When a child is removed, its association is dropped from each layer first.
 */
#include "sound/engine/containers/CSxLayerCntr.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/containers/CSxLayer.h"
#include "sound/engine/containers/SxContainerBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

CSxLayerCntr* CSxLayerCntr::Create(SxUniqueID id) {
    auto* node = SxNew<CSxLayerCntr>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

// The owner is cleared before release, so a layer still referenced elsewhere keeps no pointer to
// this container.
CSxLayerCntr::~CSxLayerCntr() {
    for (CSxLayer* layer : m_layers) {
        layer->SetOwner(nullptr);
        layer->Release();
    }
}

SXRESULT CSxLayerCntr::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id, layerCount = 0;
    if (!cursor.U32(id)) return SX_Fail;
    SXRESULT result = SetNodeBaseParams(cursor, false);
    if (result != SX_Success) return result;
    result = SetChildren(cursor);
    // Each layer body holds at least its ID and three counts.
    if (result == SX_Success && (!cursor.U32(layerCount) || !cursor.HasRoomFor(layerCount, 14))) result = SX_Fail;
    for (uint32_t i = 0; i < layerCount && result == SX_Success; ++i) {
        uint32_t layerID;
        // A copy reads the ID without advancing, since the layer's own reader reads the ID again.
        SxReadCursor peek = cursor;
        if (!peek.U32(layerID)) {
            result = SX_Fail;
            break;
        }
        CSxLayer* layer = CSxLayer::Create(layerID);
        if (!layer) {
            result = SX_Fail;
            break;
        }
        layer->SetOwner(this);
        result = layer->SetInitialValues(cursor);
        // A failed layer is released and never added; the layers read before it stay in the list.
        if (result != SX_Success) {
            layer->SetOwner(nullptr);
            layer->Release();
            break;
        }
        m_layers.push_back(layer);
    }
    // The children hold references to the container: a failed block lets them go so that the
    // reader's release destroys it.
    if (result != SX_Success) RemoveAllChildren();
    return result;
}

SXRESULT CSxLayerCntr::CanAddChild(CSxParameterNodeBase* child) {
    const SXRESULT accepted = SxContainerCanAddChild(*this, child);
    // The common container check runs first; only when it accepts does the multi-play node decide.
    return accepted == SX_Success ? CSxMultiPlayNode::CanAddChild(child) : accepted;
}

void CSxLayerCntr::RemoveChild(CSxParameterNodeBase* child) {
    // Every layer drops the child's association before the child leaves.
    for (CSxLayer* layer : m_layers) layer->RemoveChildAssoc(child->ID());
    CSxMultiPlayNode::RemoveChild(child);
}

SXRESULT CSxLayerCntr::Play(SxPBIParams& params) {
    // A child may leave the container while it plays: walk a copy.
    std::vector<CSxParameterNodeBase*> children;
    for (uint32_t i = 0; i < ChildCount(); ++i) children.push_back(Child(i));
    SxContinueList* chain = TakeContinuationList(params);
    SXRESULT result = SX_Success;
    bool started = false;
    for (CSxParameterNodeBase* child : children) {
        child->AddRef();
        // The last argument tells whether more than one child plays together.
        result = PlayChild(*child, params, children.size() > 1);
        child->Release();
        if (result != SX_Success) break;
        started = true;
    }
    // Without a chain, the result of the last child played is returned; a failure stops the
    // remaining children.
    return chain ? EndContinuation(chain, started, params) : result;
}

void CSxLayerCntr::AddChildParameters(SxUniqueID childID, SxAudioSums& sums, uint32_t mask, CSxRegisteredObj* gameObj,
                                      float& volumeFactor) const {
    // Each layer's crossfade ratio multiplies into the volume factor in turn, so two layers at 0.5
    // give 0.25.
    for (const CSxLayer* layer : m_layers) layer->AddParameters(childID, sums, mask, gameObj, volumeFactor);
}

}  // namespace SX
