// Media files: a whole file read as the bytes of one media item and kept in the media table
// beside the media of the banks, added, dropped and replaced by the bank commands 9 to 11.
#include <cstdint>
#include <limits>
#include <new>
#include <utility>

#include "core/Logger.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/bank/SxBankSource.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

void CSxBankMgr::FreeOwnMedia(MediaEntry& media) {
    if (media.file.block)
        media.file = MediaFile();
    else
        MemoryMgr::Free(m_mediaPool, media.own);
    media.own = nullptr;
    media.ownSize = 0;
    media.replaced.clear();
    for (uint8_t* bytes : media.replacedPoolBytes) MemoryMgr::Free(m_mediaPool, bytes);
    media.replacedPoolBytes.clear();
}

SXRESULT CSxBankMgr::LoadMediaFile(const std::string& name, MediaFile& out) {
    out = MediaFile();
    // Media files are found where bank files are, through the same opener.
    std::unique_ptr<ISxBankSource> source = SxOpenBank(name.c_str(), 0);
    if (!source) {
        SD_WARNING(Debug::kLogSevere, "Media file %s could not be opened", name.c_str());
        return SX_FileNotFound;
    }
    const uint64_t size = source->Remaining();
    if (size == 0 || size > std::numeric_limits<uint32_t>::max() - 16u) {
        SD_WARNING(Debug::kLogSevere, "Media file %s holds %s bytes: no media", name.c_str(),
                   size == 0 ? "no" : "more than 4 GB of");
        return SX_InvalidFile;
    }
    MediaFile file;
    file.block.reset(new (std::nothrow) uint8_t[size + 16]);
    if (!file.block) return SX_InsufficientMemory;
    const auto base = reinterpret_cast<uintptr_t>(file.block.get());
    file.data = file.block.get() + ((16 - base % 16) % 16);
    file.size = static_cast<uint32_t>(size);
    uint32_t read = 0;
    const SXRESULT result = source->Read(file.data, file.size, read);
    if (result != SX_Success || read != file.size) {
        SD_WARNING(Debug::kLogSevere, "Media file %s: %u of its %u bytes could be read", name.c_str(), read, file.size);
        return result != SX_Success ? result : SX_Fail;
    }
    out = std::move(file);
    return SX_Success;
}

SXRESULT CSxBankMgr::AddMediaFile(SxUniqueID mediaID, const std::string& name) {
    {
        platform::Lock lock(m_mediaLock);
        auto found = m_media.find(mediaID);
        if (found != m_media.end()) {
            ++found->second.refs;
            ++found->second.fileLoads;
            return SX_Success;
        }
    }
    // Read without the lock: the audio thread looks media up meanwhile. Only this thread makes
    // entries, so none for the ID appears while it reads.
    MediaFile file;
    const SXRESULT result = LoadMediaFile(name, file);
    if (result != SX_Success) return result;
    platform::Lock lock(m_mediaLock);
    try {
        MediaEntry& media = m_media[mediaID];
        media.own = file.data;
        media.ownSize = file.size;
        media.file = std::move(file);
        media.refs = 1;
        media.fileLoads = 1;
    } catch (const std::bad_alloc&) {
        return SX_InsufficientMemory;
    }
    return SX_Success;
}

SXRESULT CSxBankMgr::RemoveMediaFile(SxUniqueID mediaID) {
    platform::Lock bankLock(m_bankLock);
    platform::Lock lock(m_mediaLock);
    auto found = m_media.find(mediaID);
    if (found == m_media.end()) return SX_IDNotFound;
    if (found->second.fileLoads == 0) {
        SD_WARNING(Debug::kLogSevere, "Media %u: no media file was loaded for it, nothing to unload", mediaID);
        return SX_IDNotFound;
    }
    --found->second.fileLoads;
    DropMediaReference(mediaID);
    return m_media.count(mediaID) ? SX_Fail : SX_Success;
}

SXRESULT CSxBankMgr::ReplaceMediaFile(SxUniqueID mediaID, const std::string& name) {
    bool held;
    {
        platform::Lock lock(m_mediaLock);
        auto found = m_media.find(mediaID);
        held = found != m_media.end() && found->second.refs > 0;
    }
    if (!held) return AddMediaFile(mediaID, name);
    MediaFile file;
    const SXRESULT result = LoadMediaFile(name, file);
    if (result != SX_Success) return result;
    // Under the engine's lock no frame renders while the bytes change hands and the effects that
    // read the old bytes are made again. The bank lock comes before the media lock, as everywhere:
    // the effects made again give their media back through ReleaseMedia, which takes both.
    platform::Lock audio(g_csMain);
    platform::Lock bankLock(m_bankLock);
    platform::Lock lock(m_mediaLock);
    MediaEntry& media = m_media[mediaID];
    const uint8_t* old = media.own;
    try {
        if (media.file.block)
            media.replaced.push_back(std::move(media.file));
        else if (media.own)
            media.replacedPoolBytes.push_back(media.own);
    } catch (const std::bad_alloc&) {
        return SX_InsufficientMemory;
    }
    media.own = file.data;
    media.ownSize = file.size;
    media.file = std::move(file);
    if (old) CSxURenderer::ResetEffectsUsingMedia(old);
    return SX_Success;
}

}  // namespace SX
