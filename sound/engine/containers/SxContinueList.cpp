/*
 * Holds the reference-counted list of continuation levels that a chain of continuous plays keeps,
 * one item per level, with the newest level at the end. Append and AppendMultiPlay add a level and
 * take a reference on its node. RemoveLast, HandOver and Clear take levels off the end and drop
 * those references. SelectNext works from the end upward: the lowest level chooses first, and a
 * level with nothing left is cut away with its history entry. LimitTaken checks every container
 * level against the instance limit of its limiting node.
 */
#include "sound/engine/containers/SxContinueList.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/containers/CSxContinuousPBI.h"
#include "sound/engine/containers/CSxMultiPlayNode.h"
#include "sound/engine/containers/SxContainerInfo.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"

namespace SX {

CSxParameterNodeBase* SxContinueListItem::Node() const {
    if (container) return container;
    return multiPlay;
}

// Pops entries until the last one is marked continuous in the mask; a count above 32 always falls
// to 32 first, since the mask has only 32 bits. Example: count 3 and mask 0b011; bit 2 is clear,
// so the count becomes 2; bit 1 is set, so it stops there.
void SxCutHistoryToContinuous(SxPlayHistory& history) {
    while (history.count > 0 && !(history.count <= 32 && (history.continuousMask >> (history.count - 1)) & 1))
        --history.count;
}

CSxRanSeqCntr* SxContinueList::SelectNext(SxContinueList*& list, CSxRegisteredObj* gameObj, SxPlayHistory& history,
                                          SxUniqueID& childID, bool early, bool& deferred) {
    deferred = false;
    SxCutHistoryToContinuous(history);
    while (list) {
        SxContinueListItem* item = list->Last();
        // An empty list gives null and leaves list as it was.
        if (!item) return nullptr;
        if (item->multiPlay) {
            // The other children of the container may still play: only a chain above that
            // starts its items at a rate moves on before this one's end.
            const SxContinueListItem* above = early ? item->outer->Last() : nullptr;
            if (early && !(above && above->container &&
                           above->container->TransitionMode() == CSxContinuousPBI::Transition_TriggerRate)) {
                deferred = true;
                return nullptr;
            }
            // The hand-over gives back the reference this list held on the outer chain, so the
            // inner list's own reference is released and the loop goes on in the outer chain; a
            // null result ends the loop.
            SxContinueList* outer = list->HandOver();
            list->Release();
            list = outer;
            continue;
        }
        uint16_t position;
        if (CSxParameterNodeBase* child = item->container->SelectContinuousChild(gameObj, position, childID, *item)) {
            // Only the child's ID and position are kept, so the reference the choice returned is
            // dropped at once.
            child->Release();
            // A level deeper than 32 has no history slot and so leaves no record.
            if (history.count && history.count <= 32) history.positions[history.count - 1] = position;
            return item->container;
        }
        // The level has played its passes: its history entry, and the step entries under it, go
        // before the level itself, so the container above makes the next choice.
        if (history.count) --history.count;
        SxCutHistoryToContinuous(history);
        list->RemoveLast();
    }
    return nullptr;
}

SxContinueList* SxContinueList::Create() { return SxNew<SxContinueList>(g_DefaultPoolId); }

SxContinueList::~SxContinueList() { Clear(); }

void SxContinueList::Release() {
    // fetch_sub returns the count before the decrement, so 1 means this was the last holder;
    // acq_rel makes the other holders' writes visible before deletion.
    if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) SxDelete(g_DefaultPoolId, this);
}

SxContinueListItem* SxContinueList::Append(CSxRanSeqCntr* container) {
    SxContinueListItem item;
    item.container = container;
    // The reference is taken only once the append has succeeded, so a failed append holds nothing.
    if (!m_items.AddLast(item)) return nullptr;
    container->AddRef();
    return Last();
}

SxContinueListItem* SxContinueList::AppendMultiPlay(CSxMultiPlayNode* node, SxContinueList* outer) {
    SxContinueListItem item;
    item.multiPlay = node;
    item.outer = outer;
    if (!m_items.AddLast(item)) return nullptr;
    node->AddRef();
    node->AddContinuationList(outer);
    return Last();
}

SxContinueList* SxContinueList::HandOver() {
    // Expects the last item to be a multi-play level. The item is copied before Erase because
    // Erase changes the array.
    const SxContinueListItem item = m_items[m_items.Length() - 1];
    m_items.Erase(m_items.Length() - 1);
    SxContinueList* outer = item.multiPlay->RemoveContinuationList(item.outer);
    item.multiPlay->Release();
    return outer;
}

void SxContinueList::RemoveLast() {
    SxContinueListItem item = m_items[m_items.Length() - 1];
    m_items.Erase(m_items.Length() - 1);
    // Each kind of level drops exactly what Append or AppendMultiPlay took, and the owned play
    // state is destroyed with it.
    if (item.state) item.state->Destroy();
    if (item.container) item.container->Release();
    if (item.multiPlay) {
        item.multiPlay->UnregisterContinuationList(item.outer);
        item.multiPlay->Release();
    }
}

bool SxContinueList::LimitTaken(CSxRegisteredObj* gameObj) const {
    for (uint32_t i = 0; i < m_items.Length(); ++i) {
        CSxRanSeqCntr* container = m_items[i].container;
        if (!container) continue;
        CSxParameterNodeBase* limiting = container->LimitingNode();
        const bool global = limiting->FlagsA() & CSxParameterNodeBase::kGlobalLimit;
        const uint16_t limit = limiting->InstanceLimit(global ? nullptr : gameObj);
        // A limit of 0 is skipped.
        if (limit == 0) continue;
        // A global limit, or a missing game object, counts waiting chains across all game objects.
        const SxGameObjectID object = global || !gameObj ? SxAllGameObjects : gameObj->ID();
        const uint32_t waiting = SxAudioMgr().WaitingChainsUnder(limiting->ID(), object);
        // Example: with a limit of 4, 3 instances playing and 1 chain waiting, the total is 4 and
        // meets the limit, so this chain gives way.
        if (limiting->InstancesPlaying(gameObj) + waiting >= limit) return true;
    }
    return false;
}

// The destructor calls this, so every reference the items hold is dropped before the list is
// freed.
void SxContinueList::Clear() {
    while (m_items.Length()) RemoveLast();
}

}  // namespace SX
