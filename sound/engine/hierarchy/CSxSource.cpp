/*
 * Fills and reads one sound source. A flags word packs the kind into bits 2 to 6 beside single-bit
 * options. The one data pointer is a heap copy of a file name for a streamed source, and
 * caller-supplied media for any other kind. Every setter runs Reset first, which frees an earlier
 * name copy and clears the old flags. The plug-in parameter block has its own buffer and its own
 * free.
 */
#include "sound/engine/hierarchy/CSxSource.h"

#include <cstring>

#include "sound/engine/base/ISxMediaPreparation.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

namespace {
// Bytes of the name including its terminator: "ab" has three characters, so 6 bytes when wchar_t
// is 2 bytes.
size_t NameBytes(const wchar_t* name) {
    size_t n = 0;
    while (name[n]) ++n;
    return (n + 1) * sizeof(wchar_t);
}
}  // namespace

void CSxSource::Reset() {
    // The kind must be read before the flags are cleared. Only a streamed source's pointer is a
    // copy this class made, so other kinds' data is left to whoever supplied it.
    if (Kind() == kKindStreamed && m_ownData) MemoryMgr::Free(g_DefaultPoolId, m_ownData);
    m_mediaID = 0;
    m_fileID = 0xFFFFFFFFu;
    m_offset = 0;
    m_size = 0;
    m_flags &= ~kAllFlags;
    m_ownData = nullptr;
}

void CSxSource::SetSource(uint32_t pluginID, SxUniqueID mediaID, uint32_t fileID, uint32_t offset, uint32_t size,
                          uint32_t flags) {
    Reset();
    m_pluginID = pluginID;
    m_mediaID = mediaID;
    m_fileID = fileID;
    m_offset = offset;
    m_size = size;
    // Flags outside bits 0 to 10 are dropped and kFilled is always set, even when the passed kind
    // is 0.
    m_flags = (flags & kAllFlags) | kFilled;
}

void CSxSource::SetSourceInMemory(uint32_t pluginID, void* data, SxUniqueID mediaID, uint32_t fileID, uint32_t offset,
                                  uint32_t size, uint32_t flags) {
    SetSource(pluginID, mediaID, fileID, offset, size, flags);
    m_ownData = data;
}

SXRESULT CSxSource::SetSourceByName(SxUniqueID mediaID, uint32_t pluginID, const wchar_t* name, bool lfe, bool flag2,
                                    bool owned) {
    Reset();
    m_mediaID = mediaID;
    m_pluginID = pluginID;
    // The IDs are already stored when a null name is refused, but the flags stay cleared, so the
    // source is not marked filled.
    if (!name) return SX_InvalidParameter;
    const size_t bytes = NameBytes(name);
    void* copy = MemoryMgr::Malloc(g_DefaultPoolId, bytes);
    if (!copy) return SX_InsufficientMemory;
    std::memcpy(copy, name, bytes);
    m_ownData = copy;
    m_flags = (kKindStreamed << kKindShift) | kFilled | (lfe ? kLFE : 0) | (flag2 ? kFlag2 : 0) |
              (owned ? kOwnedByInstance : 0);
    return SX_Success;
}

void CSxSource::FreePluginParams() {
    if (m_params) MemoryMgr::Free(g_DefaultPoolId, m_params);
    m_params = nullptr;
    m_paramsSize = 0;
}

bool CSxSource::SetPluginParams(const uint8_t* block, uint32_t size) {
    FreePluginParams();
    // A null or empty block is not an error: the source simply has no parameters, which is also
    // how Clone copies a source without any.
    if (!block || size == 0) return true;
    m_params = static_cast<uint8_t*>(MemoryMgr::Malloc(g_DefaultPoolId, size));
    if (!m_params) return false;
    std::memcpy(m_params, block, size);
    m_paramsSize = size;
    return true;
}

void CSxSource::SetSourceByID(SxUniqueID id) {
    Reset();
    FreePluginParams();
    m_mediaID = id;
    m_pluginID = 0xFFFFFFFFu;
    m_flags = (kKindPlugin << kKindShift) | kLFE | kFilled;
}

CSxSource* CSxSource::Clone() const {
    CSxSource* copy = SxNew<CSxSource>(g_DefaultPoolId);
    if (!copy) return nullptr;
    copy->m_mediaID = m_mediaID;
    copy->m_fileID = m_fileID;
    copy->m_offset = m_offset;
    copy->m_size = m_size;
    copy->m_pluginID = m_pluginID;
    // A streamed name is duplicated, while any other pointer is shared with this source.
    if (const wchar_t* name = FileName()) {
        const size_t bytes = NameBytes(name);
        void* nameCopy = MemoryMgr::Malloc(g_DefaultPoolId, bytes);
        if (!nameCopy) {
            SxDelete(g_DefaultPoolId, copy);
            return nullptr;
        }
        std::memcpy(nameCopy, name, bytes);
        copy->m_ownData = nameCopy;
    } else {
        copy->m_ownData = m_ownData;
    }
    copy->m_flags = m_flags;
    if (!copy->SetPluginParams(m_params, m_paramsSize)) {
        SxDelete(g_DefaultPoolId, copy);
        return nullptr;
    }
    return copy;
}

bool CSxSource::HoldsBankMedia() const {
    // In-memory media without own data comes from a bank; a streamed file counts only when its
    // head is prefetched.
    if (Kind() == kKindInMemory) return !m_ownData;
    return Kind() == kKindStreamed && (m_flags & kPrefetch);
}

SXRESULT CSxSource::PrepareData() const {
    if (!HoldsBankMedia()) return SX_Success;
    return SxMediaPreparation().PrepareMedia(m_mediaID);
}

void CSxSource::UnPrepareData() const {
    if (HoldsBankMedia()) SxMediaPreparation().UnprepareMedia(m_mediaID);
}

void CSxSource::GetMedia(const uint8_t*& data, uint32_t& size) const {
    // A streamed source's own data is its file name, not audio, so it yields nothing.
    if (m_ownData && Kind() != kKindStreamed) {
        data = static_cast<const uint8_t*>(m_ownData);
        size = m_size;
    } else {
        data = nullptr;
        size = 0;
    }
}

}  // namespace SX
