/*
 * Counts instances for an instance limit, either in one global counter or in a list of per-object
 * counts that each lookup searches linearly.
 */
#include "sound/engine/hierarchy/CSxNodeLimiter.h"

#include <algorithm>

namespace SX {

uint32_t CSxNodeLimiter::Add(CSxRegisteredObj* gameObj, bool global) {
    if (global) return ++m_globalCount;
    auto entry = std::find_if(m_objectCounts.begin(), m_objectCounts.end(),
                              [&](const ObjectCount& c) { return c.gameObj == gameObj; });
    // A new object starts at 0, so its first Add answers 1.
    if (entry == m_objectCounts.end()) {
        m_objectCounts.push_back(ObjectCount{gameObj, 0});
        entry = m_objectCounts.end() - 1;
    }
    return ++entry->playCount;
}

void CSxNodeLimiter::Remove(CSxRegisteredObj* gameObj, bool global) {
    if (global) {
        if (m_globalCount) --m_globalCount;
        return;
    }
    auto entry = std::find_if(m_objectCounts.begin(), m_objectCounts.end(),
                              [&](const ObjectCount& c) { return c.gameObj == gameObj; });
    // An entry is dropped when its count reaches 0; an object without an entry is ignored.
    if (entry != m_objectCounts.end() && --entry->playCount == 0) m_objectCounts.erase(entry);
}

uint32_t CSxNodeLimiter::Counted(CSxRegisteredObj* gameObj, bool global) const {
    // A global limit answers the single counter, whatever object is passed.
    if (global) return m_globalCount;
    const auto entry = std::find_if(m_objectCounts.begin(), m_objectCounts.end(),
                                    [&](const ObjectCount& c) { return c.gameObj == gameObj; });
    return entry != m_objectCounts.end() ? entry->playCount : 0;
}

}  // namespace SX
