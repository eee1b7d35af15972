/*
 * Prepares a container's nodes value by value, following the prepared values of its group. The
 * first PrepareByValue asks the state manager which values are prepared now, prepares each node of
 * those values, records every node with its value, and subscribes to the group; later calls only
 * count. While the container is prepared, ModifyActiveState prepares or undoes one value's nodes,
 * and the last UnPrepareByValue undoes every recorded node and unsubscribes.
 */
#include "sound/engine/containers/CSxPreparationAware.h"

#include <algorithm>

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"

namespace SX {

// The nodes a preparation holds keep the container (their parent) alive: it goes prepared
// only when the engine frees every object at once, and then its nodes go too.
CSxPreparationAware::~CSxPreparationAware() { Unsubscribe(); }

SXRESULT CSxPreparationAware::PrepareValue(uint32_t value) {
    const std::vector<SxUniqueID> nodes = PreparationNodes(value);
    for (SxUniqueID node : nodes) {
        const SXRESULT result = CSxParameterNodeBase::PrepareNodeData(node);
        // A failure undoes every recorded node of this value, including those this loop just
        // prepared, and passes the result up.
        if (result != SX_Success) {
            UnPrepareValue(value);
            return result;
        }
        m_prepared.push_back({value, node});
    }
    return SX_Success;
}

void CSxPreparationAware::UnPrepareValue(uint32_t value) {
    // The latest first, as they were prepared.
    for (size_t i = m_prepared.size(); i-- > 0;) {
        if (m_prepared[i].value != value) continue;
        const SxUniqueID node = m_prepared[i].node;
        m_prepared.erase(m_prepared.begin() + static_cast<std::ptrdiff_t>(i));
        CSxParameterNodeBase::UnPrepareNodeData(node);
    }
}

SXRESULT CSxPreparationAware::PrepareByValue() {
    if (m_preparationCount > 0) {
        // The count saturates, so it can never wrap back to 0 and look unprepared.
        if (m_preparationCount < UINT32_MAX) ++m_preparationCount;
        return SX_Success;
    }
    const uint32_t group = PreparationGroup();
    const SxGroupType type = PreparationGroupType();
    const std::vector<uint32_t> prepared = SxStateMgr().GetPreparedContent(group, type);
    std::vector<uint32_t> done;
    for (uint32_t value : PreparationValues()) {
        if (std::find(prepared.begin(), prepared.end(), value) == prepared.end()) continue;
        const SXRESULT result = PrepareValue(value);
        if (result != SX_Success) {
            // Values done earlier are undone latest first; the failing value has already undone
            // its own nodes.
            for (auto it = done.rbegin(); it != done.rend(); ++it) UnPrepareValue(*it);
            return result;
        }
        done.push_back(value);
    }
    // The count is set before subscribing, so the UnPrepareByValue after a failed subscription
    // drops it to 0 and undoes every node.
    m_preparationCount = 1;
    const SXRESULT result = SxStateMgr().SubscribePrepare(this, group, type);
    if (result != SX_Success) {
        UnPrepareByValue();
        return result;
    }
    m_subscribed = true;
    // The group and type subscribed are kept, so Unsubscribe reaches the same group even if the
    // container's own answers change later.
    m_subscribedGroup = group;
    m_subscribedType = type;
    return SX_Success;
}

void CSxPreparationAware::UnPrepareByValue() {
    if (m_preparationCount == 0 || --m_preparationCount > 0) return;
    while (!m_prepared.empty()) UnPrepareValue(m_prepared.back().value);
    Unsubscribe();
}

void CSxPreparationAware::Unsubscribe() {
    if (!m_subscribed) return;
    SxStateMgr().UnsubscribePrepare(this, m_subscribedGroup, m_subscribedType);
    m_subscribed = false;
}

SXRESULT CSxPreparationAware::ModifyActiveState(uint32_t value, bool prepare) {
    if (m_preparationCount == 0) return SX_Success;
    if (!prepare) {
        UnPrepareValue(value);
        return SX_Success;
    }
    return PrepareValue(value);
}

}  // namespace SX
