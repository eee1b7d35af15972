/*
 * Keeps a parent's children as plain pointers in a vector sorted by ID, and links and unlinks
 * them. AddChild finds the child in the object index and asks the virtual CanAddChild, which the
 * actor mixer narrows by refusing buses. It then inserts the child, points it back at this node
 * and takes one reference on this node for each link; RemoveChild undoes all three. Actions,
 * instance walks and data preparation fan out from the parent to every child. The actor mixer
 * reads its bank body and unlinks every child when any part fails.
 */
#include "sound/engine/hierarchy/CSxParentNode.h"

#include <algorithm>

#include "core/Assert.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/SxPrepareAll.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

CSxParentNode::~CSxParentNode() {
    // Only the children's back-pointers are cleared here, so no child is left naming a node that
    // is gone.
    for (CSxParameterNodeBase* child : m_children) child->SetParent(nullptr);
}

SXRESULT CSxParentNode::CanAddChild(CSxParameterNodeBase* child) {
    // The checks run in this order, so a child that already has a parent answers
    // SX_ChildAlreadyHasParent even when it also sits in this list.
    if (child->Parent()) return SX_ChildAlreadyHasParent;
    if (std::find(m_children.begin(), m_children.end(), child) != m_children.end()) return SX_ChildAlreadyPresent;
    if (IsSelfOrAncestor(child)) return SX_CannotBeOwnParent;
    return SX_Success;
}

SXRESULT CSxParentNode::AddChild(SxUniqueID childID) {
    if (childID == 0) return SX_InvalidID;
    CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, childID);
    if (!found) return SX_IDNotFound;
    auto* child = static_cast<CSxParameterNodeBase*>(found);
    SXRESULT result = CanAddChild(child);
    if (result == SX_Success) {
        // With children 3 and 9, adding child 5 inserts it between them, which keeps the list
        // sorted by ID.
        auto at = std::lower_bound(m_children.begin(), m_children.end(), childID,
                                   [](const CSxParameterNodeBase* n, SxUniqueID id) { return n->ID() < id; });
        m_children.insert(at, child);
        child->SetParent(this);
        // Each link holds one reference on this node, and RemoveChild gives it back.
        AddRef();
    }
    // The lookup reference is released whether or not the child was linked.
    found->Release();
    return result;
}

void CSxParentNode::RemoveChild(CSxParameterNodeBase* child) {
    // A child of some other parent is ignored.
    if (child->Parent() != this) return;
    auto it = std::find(m_children.begin(), m_children.end(), child);
    QV_ASSERT(it != m_children.end(), "a node names as its parent one that does not list it");
    // When the child is missing from the list, the node also returns without releasing a
    // reference.
    if (it == m_children.end()) return;
    m_children.erase(it);
    child->SetParent(nullptr);
    Release();
}

SXRESULT CSxParentNode::SetChildren(SxReadCursor& cursor) {
    uint32_t count;
    // Each ID is 4 bytes, so after this check the unchecked reads below cannot run past the end.
    if (!cursor.U32(count) || !cursor.HasRoomFor(count, 4)) return SX_Fail;
    m_children.reserve(m_children.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t childID = 0;
        cursor.U32(childID);
        const SXRESULT result = AddChild(childID);
        // Children added before a failure stay linked; the caller unlinks them.
        if (result != SX_Success) return result;
    }
    return SX_Success;
}

void CSxParentNode::RemoveAllChildren() {
    while (!m_children.empty()) RemoveChild(m_children.back());
}

SXRESULT CSxParentNode::ExecuteAction(const SxActionParams& params) {
    if (params.flags[1]) PauseTransitions(params.kind == SxActionKind_Pause);
    SXRESULT result = SX_Success;
    // A child may leave the list while the action runs on it: walk a copy.
    const std::vector<CSxParameterNodeBase*> children = m_children;
    // The loop walks from the last child to the first, and each failure overwrites result. The
    // result returned is therefore that of the earliest child in the list that failed.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const SXRESULT r = (*it)->ExecuteAction(params);
        if (r != SX_Success) result = r;
    }
    return result;
}

void CSxParentNode::ForEachInstanceBelow(void (CSxNodeInstance::*action)()) {
    for (CSxParameterNodeBase* child : m_children) child->ForEachInstanceBelow(action);
}

SXRESULT CSxParentNode::PrepareData() {
    return SxPrepareAll(
        m_children, [](CSxParameterNodeBase* child) { return child->PrepareData(); },
        [](CSxParameterNodeBase* child) { child->UnPrepareData(); });
}

void CSxParentNode::UnPrepareData() {
    for (CSxParameterNodeBase* child : m_children) child->UnPrepareData();
}

CSxActorMixer* CSxActorMixer::Create(SxUniqueID id) {
    auto* node = SxNew<CSxActorMixer>(g_DefaultPoolId, id);
    // The node is entered in the index only when allocation succeeded.
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

SXRESULT CSxActorMixer::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id;
    // The ID in the body is read past and not compared with the node's own.
    if (!cursor.U32(id)) return SX_Fail;
    SXRESULT result = SetNodeBaseParams(cursor, false);
    if (result == SX_Success) result = SetChildren(cursor);
    if (result != SX_Success) RemoveAllChildren();
    return result;
}

SXRESULT CSxActorMixer::CanAddChild(CSxParameterNodeBase* child) {
    // A bus is refused before the generic checks run.
    if (child->NodeCategory() == SxNodeCategory_Bus) return SX_WrongChildKind;
    return CSxParentNode::CanAddChild(child);
}

}  // namespace SX
