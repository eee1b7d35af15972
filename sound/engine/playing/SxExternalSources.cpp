/*
 * Create puts a header and count entries in one default-pool block, copying each entry and giving
 * each file name its own copy. A failure part way frees the names already copied and the block.
 * Release frees everything at the last reference.
 */
#include "sound/engine/playing/SxExternalSources.h"

#include <cwchar>
#include <new>

#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

static_assert(alignof(SxExternalSourceInfo) <= 16, "entries follow the header in one block");
// Entries start at this + 1, so the header size must keep them aligned.
static_assert(sizeof(SxExternalSourceArray) % alignof(SxExternalSourceInfo) == 0, "entries are aligned");

SxExternalSourceArray* SxExternalSourceArray::Create(const SxExternalSourceInfo* sources, uint32_t count) {
    void* block =
        MemoryMgr::Malloc(g_DefaultPoolId, sizeof(SxExternalSourceArray) + count * sizeof(SxExternalSourceInfo));
    if (!block) return nullptr;
    auto* array = new (block) SxExternalSourceArray;
    for (uint32_t i = 0; i < count; ++i) {
        // The entry is copied so the caller's array is left untouched.
        SxExternalSourceInfo entry = sources[i];
        if (entry.fileName) {
            const size_t length = std::wcslen(entry.fileName) + 1;
            auto* name = static_cast<wchar_t*>(MemoryMgr::Malloc(g_DefaultPoolId, length * sizeof(wchar_t)));
            if (!name) {
                // Frees only the names of entries 0 to i-1, which are already stored.
                array->FreeNames(i);
                MemoryMgr::Free(g_DefaultPoolId, block);
                return nullptr;
            }
            std::wmemcpy(name, entry.fileName, length);
            entry.fileName = name;
        }
        array->Entries()[i] = entry;
    }
    // The count is set only after every entry is copied.
    array->m_count = count;
    return array;
}

void SxExternalSourceArray::FreeNames(uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) MemoryMgr::Free(g_DefaultPoolId, const_cast<wchar_t*>(Entries()[i].fileName));
}

void SxExternalSourceArray::Release() {
    if (--m_refCount != 0) return;
    FreeNames(m_count);
    // The array was built with placement new, so it is destroyed by hand before its block is
    // freed.
    this->~SxExternalSourceArray();
    MemoryMgr::Free(g_DefaultPoolId, this);
}

}  // namespace SX
