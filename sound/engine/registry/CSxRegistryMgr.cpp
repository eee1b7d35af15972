/*
 * Keeps registered game objects in a fixed array of singly linked chains keyed by ID modulo
 * kBuckets, and each chain item holds one reference on its object. Init must run before anything
 * registers. It sets the pool that marks the manager live and registers object 0 with one origin
 * position. Term undoes this, after which RegisterObject returns null. The setters find the object
 * by ID and forward to it, returning SX_Fail for an unknown ID. The iterator walks the buckets in
 * index order and each chain from its head, so order follows insertion only within one bucket,
 * newest first.
 */
#include "sound/engine/registry/CSxRegistryMgr.h"

#include "sound/engine/base/SxManagers.h"

namespace SX {

SXRESULT CSxRegistryMgr::Init() {
    // m_pool also serves as the live flag that RegisterObject and Term test against
    // SxInvalidPoolId.
    m_pool = g_DefaultPoolId;
    for (Item*& head : m_buckets) head = nullptr;
    m_count = 0;
    if (m_modifiedNodes.Init(8, 0, m_pool) != SX_Success) return SX_InsufficientMemory;
    // Object 0 is the one UnregisterAll keeps; it gets a single position at the origin.
    CSxRegisteredObj* global = RegisterObject(0);
    if (!global) return SX_Fail;
    SxSoundPosition origin;
    return global->SetPositions(&origin, 1, 0, SxOwnPositions);
}

void CSxRegistryMgr::Term() {
    if (m_pool == SxInvalidPoolId) return;
    // Object 0 goes first, then every chain is emptied from its head, each Unlink moving the head
    // to the next item.
    UnregisterObject(0);
    for (Item*& head : m_buckets)
        while (head) Unlink(&head);
    m_modifiedNodes.Term();
    m_pool = SxInvalidPoolId;
}

CSxRegisteredObj* CSxRegistryMgr::Find(SxGameObjectID id) const {
    // The bucket is the ID modulo 193: IDs 5 and 198 both land in bucket 5 and are told apart by
    // the chain walk.
    for (Item* item = m_buckets[id % kBuckets]; item; item = item->next)
        if (item->id == id) return item->object;
    return nullptr;
}

CSxRegisteredObj* CSxRegistryMgr::RegisterObject(SxGameObjectID id) {
    if (m_pool == SxInvalidPoolId) return nullptr;
    // Registering a known ID returns the same object with no reference added, so one ID never gets
    // two items.
    if (CSxRegisteredObj* existing = Find(id)) return existing;
    CSxRegisteredObj* object = SxNew<CSxRegisteredObj>(g_DefaultPoolId, id);
    if (!object) return nullptr;
    Item* item = static_cast<Item*>(MemoryMgr::Malloc(m_pool, sizeof(Item)));
    if (!item) {
        // The new object starts with a count of 1, so this release destroys it.
        object->Release();
        return nullptr;
    }
    Item*& head = m_buckets[id % kBuckets];
    *item = Item{head, id, object};
    head = item;
    ++m_count;
    return object;
}

// Frees the table item and drops the table's reference.
void CSxRegistryMgr::Unlink(Item** link) {
    Item* item = *link;
    *link = item->next;
    --m_count;
    CSxRegisteredObj* object = item->object;
    MemoryMgr::Free(m_pool, item);
    // The object is released only after its item is unlinked and freed, so if this was the last
    // reference its destructor runs while the table no longer reaches it.
    object->Release();
}

void CSxRegistryMgr::UnregisterObject(SxGameObjectID id) {
    // Walking by pointer-to-link lets a match be unlinked without tracking the previous item.
    for (Item** link = &m_buckets[id % kBuckets]; *link; link = &(*link)->next) {
        if ((*link)->id == id) {
            Unlink(link);
            return;
        }
    }
}

void CSxRegistryMgr::UnregisterAll() {
    for (Item*& head : m_buckets) {
        Item** link = &head;
        while (*link) {
            // Only kept items advance the link; after Unlink, *link already names the next item,
            // so it is checked in place.
            if ((*link)->id == 0)
                link = &(*link)->next;
            else
                Unlink(link);
        }
    }
}

CSxRegisteredObj* CSxRegistryMgr::GetObjAndAddref(SxGameObjectID id) {
    CSxRegisteredObj* object = Find(id);
    // The caller owns the added reference and must Release it.
    if (object) object->AddRef();
    return object;
}

SXRESULT CSxRegistryMgr::SetPosition(SxGameObjectID id, const SxSoundPosition* positions, uint16_t count, uint8_t type,
                                     uint8_t listener) {
    CSxRegisteredObj* object = Find(id);
    return object ? object->SetPositions(positions, count, type, listener) : SX_Fail;
}

SXRESULT CSxRegistryMgr::SetActiveListeners(SxGameObjectID id, uint8_t mask) {
    // Object 0 is refused even though it is registered, so its active-listener mask keeps its
    // initial value.
    CSxRegisteredObj* object = id == 0 ? nullptr : Find(id);
    if (!object) return SX_Fail;
    object->SetActiveListeners(mask);
    return SX_Success;
}

SXRESULT CSxRegistryMgr::SetGameObjectEnvironmentsValues(SxGameObjectID id, const SxEnvironmentValue* values,
                                                         uint32_t count) {
    CSxRegisteredObj* object = Find(id);
    return object ? object->SetEnvironmentValues(values, count) : SX_Fail;
}

SXRESULT CSxRegistryMgr::SetDryLevel(SxGameObjectID id, float value) {
    CSxRegisteredObj* object = Find(id);
    if (!object) return SX_Fail;
    object->SetDryLevel(value);
    return SX_Success;
}

SXRESULT CSxRegistryMgr::SetAttenuationScalingFactor(SxGameObjectID id, float value) {
    CSxRegisteredObj* object = Find(id);
    if (!object) return SX_Fail;
    object->SetAttenuationScalingFactor(value);
    return SX_Success;
}

SXRESULT CSxRegistryMgr::SetObstructionAndOcclusion(SxGameObjectID id, uint32_t listener, float obstruction,
                                                    float occlusion) {
    CSxRegisteredObj* object = Find(id);
    return object ? object->SetObstructionAndOcclusion(listener, obstruction, occlusion) : SX_Fail;
}

void CSxRegistryMgr::ClearSwitch(SxUniqueID nodeID, CSxRegisteredObj* object) {
    if (object) {
        object->ClearSwitch(nodeID);
        return;
    }
    // A null object means every registered object, object 0 included.
    for (Item* head : m_buckets)
        for (Item* item = head; item; item = item->next) item->object->ClearSwitch(nodeID);
}

SXRESULT CSxRegistryMgr::AddModifiedNode(SxUniqueID nodeID) {
    // A failed Set is reported as SX_InsufficientMemory, not SX_Fail.
    return m_modifiedNodes.Set(nodeID) ? SX_Success : SX_InsufficientMemory;
}

CSxRegisteredObj* CSxRegistryMgr::IteratorBegin(Iterator& it) {
    it.bucket = 0;
    it.item = nullptr;
    // The first non-empty bucket gives the first object; with none registered it returns null,
    // leaving bucket at kBuckets.
    for (; it.bucket < kBuckets; ++it.bucket) {
        if (m_buckets[it.bucket]) {
            it.item = m_buckets[it.bucket];
            return m_buckets[it.bucket]->object;
        }
    }
    return nullptr;
}

CSxRegisteredObj* CSxRegistryMgr::IteratorNext(Iterator& it) {
    if (!it.item) return nullptr;
    Item* next = static_cast<Item*>(it.item)->next;
    while (!next && ++it.bucket < kBuckets) next = m_buckets[it.bucket];
    it.item = next;
    return next ? next->object : nullptr;
}

bool SxIsGameObjectRegistered(SxGameObjectID gameObject) {
    // A counted lookup whose reference is dropped at once; only presence is reported.
    CSxRegisteredObj* object = SxRegistryMgr().GetObjAndAddref(gameObject);
    if (!object) return false;
    object->Release();
    return true;
}

}  // namespace SX
