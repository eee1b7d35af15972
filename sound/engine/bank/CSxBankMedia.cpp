// The media table: per media ID, its own copy of the bytes or the loaded banks whose data
// holds them. The audio thread takes media for its sources; the bank thread enters and
// withdraws the media of the banks it loads and frees.
#include <algorithm>
#include <cstring>
#include <new>

#include "core/Logger.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

namespace {
// An entry's bytes must lie inside the bank's data; the index need not be sorted.
bool InsideData(const SxMediaIndexEntry& entry, uint32_t dataSize) {
    // The sum is taken in 64 bits so it cannot wrap: offset 0xFFFFFF00 with size 0x200 gives
    // 0x100000100 and is refused, where a 32-bit sum of 0x100 would pass.
    return uint64_t(entry.offset) + entry.size <= dataSize;
}
}  // namespace

// Every entry is checked before the table is touched, so a bad bank is refused with nothing
// entered. m_mediaIndexed counts the entries entered, and WithdrawMedia undoes exactly that many
// after a failure.
SXRESULT CSxBankMgr::IndexMedia(CSxLoadedBank& bank) {
    for (const SxMediaIndexEntry& entry : bank.m_mediaIndex) {
        if (!InsideData(entry, bank.m_dataSize)) {
            SD_WARNING(Debug::kLogSevere, "%s: media %u (offset %u, %u bytes) lies outside its %u bytes of data",
                       BankLabel(bank.ID()).c_str(), entry.mediaID, entry.offset, entry.size, bank.m_dataSize);
            return SX_InvalidFile;
        }
    }
    platform::Lock lock(m_mediaLock);
    try {
        // The loop starts at the current count instead of 0, so entries already entered are not
        // entered twice.
        for (; bank.m_mediaIndexed < bank.m_mediaIndex.size(); ++bank.m_mediaIndexed) {
            const SxMediaIndexEntry& entry = bank.m_mediaIndex[bank.m_mediaIndexed];
            MediaEntry& media = m_media[entry.mediaID];
            // When the table already owns a copy of the media, the bank is not recorded as a
            // holder and only the reference is counted. The count stops at UINT32_MAX instead of
            // wrapping.
            if (!media.own) media.holders.push_back({&bank, bank.m_data + entry.offset, entry.size});
            if (media.refs < UINT32_MAX) ++media.refs;
        }
    } catch (const std::bad_alloc&) {
        return SX_InsufficientMemory;  // the caller withdraws what was entered
    }
    return SX_Success;
}

// Copies each media's bytes into a 16-byte aligned buffer from the media pool, so the entry no
// longer depends on the bank's data. With m_mediaFilter set, only the IDs it lists are copied.
SXRESULT CSxBankMgr::CopyMedia(CSxLoadedBank& bank) {
    for (const SxMediaIndexEntry& entry : bank.m_mediaIndex)
        if (!InsideData(entry, bank.m_dataSize)) return SX_InvalidFile;
    platform::Lock lock(m_mediaLock);
    std::vector<SxUniqueID> taken;
    for (const SxMediaIndexEntry& entry : bank.m_mediaIndex) {
        if (m_mediaFilter && m_mediaFilter->count(entry.mediaID) == 0) continue;
        MediaEntry& media = m_media[entry.mediaID];
        // A zero-size entry gets no buffer, but its reference is still counted.
        if (!media.own && entry.size > 0) {
            media.own = static_cast<uint8_t*>(MemoryMgr::Malign(m_mediaPool, entry.size, 16));
            if (!media.own) {
                // An entry created by this call with no references is erased. The references this
                // call took are then dropped in reverse order, which frees any copies that nothing
                // else holds.
                if (media.refs == 0) m_media.erase(entry.mediaID);
                for (auto it = taken.rbegin(); it != taken.rend(); ++it) DropMediaReference(*it);
                return SX_InsufficientMemory;
            }
            std::memcpy(media.own, bank.m_data + entry.offset, entry.size);
            media.ownSize = entry.size;
        }
        ++media.refs;
        taken.push_back(entry.mediaID);
        // m_copied, when set, collects the IDs taken so that they can be dropped later.
        if (m_copied) m_copied->push_back(entry.mediaID);
    }
    // Only a copy of the whole bank, with no filter, marks its media as prepared.
    if (!m_mediaFilter) bank.Set(SxBankFlag_MediaPrepared);
    return SX_Success;
}

// Drops one reference. At zero, the table's own copy is freed and the entry erased: a count of 1
// goes to 0 and the entry goes. An entry already at 0 is freed without a decrement.
void CSxBankMgr::DropMediaReference(SxUniqueID mediaID) {
    platform::Lock lock(m_mediaLock);
    auto found = m_media.find(mediaID);
    if (found == m_media.end()) return;
    if (found->second.refs > 0) --found->second.refs;
    if (found->second.refs > 0) return;
    FreeOwnMedia(found->second);
    m_media.erase(found);
}

// For each entry IndexMedia counted, removes one holder record of this bank and drops one
// reference. Resetting the count makes a second call do nothing.
void CSxBankMgr::WithdrawMedia(CSxLoadedBank& bank) {
    platform::Lock lock(m_mediaLock);
    for (uint32_t i = 0; i < bank.m_mediaIndexed; ++i) {
        auto found = m_media.find(bank.m_mediaIndex[i].mediaID);
        if (found == m_media.end()) continue;
        auto& holders = found->second.holders;
        auto holder =
            std::find_if(holders.begin(), holders.end(), [&](const MediaHolder& h) { return h.bank == &bank; });
        if (holder != holders.end()) holders.erase(holder);
        DropMediaReference(found->first);
    }
    bank.m_mediaIndexed = 0;
}

// The output is cleared first, so a false answer leaves it empty. The bank lock is taken before
// the media lock, as in TakeMedia and ReleaseMedia.
bool CSxBankMgr::GetMedia(SxUniqueID mediaID, SxMediaRef& out) {
    out = SxMediaRef();
    platform::Lock bankLock(m_bankLock);
    platform::Lock lock(m_mediaLock);
    auto found = m_media.find(mediaID);
    if (found == m_media.end()) return false;
    MediaEntry& media = found->second;
    // The table's own copy wins over any bank's bytes. out.bank stays null, so releasing it drops
    // no bank reference.
    if (media.own) {
        ++media.refs;
        out.data = media.own;
        out.size = media.ownSize;
        return true;
    }
    for (const MediaHolder& holder : media.holders) {
        // Holders that are unloading are skipped. If every holder is unloading, no media is found
        // and no reference is taken.
        if (holder.bank->Has(SxBankFlag_Unloading)) continue;
        ++media.refs;
        // The bank reference keeps the holder's data alive until ReleaseMedia(mediaID, media)
        // gives it back.
        holder.bank->AddRef();
        out.data = holder.data;
        out.size = holder.size;
        out.bank = holder.bank;
        return true;
    }
    return false;
}

void CSxBankMgr::ReleaseMedia(SxUniqueID mediaID) {
    platform::Lock bankLock(m_bankLock);
    DropMediaReference(mediaID);
}

void CSxBankMgr::ReleaseMedia(SxUniqueID mediaID, const SxMediaRef& media) {
    ReleaseMedia(mediaID);
    if (media.bank) media.bank->Release();
}

// While preparations are being collected, the request is recorded with the bank being collected
// instead of being taken now.
SXRESULT CSxBankMgr::PrepareMedia(SxUniqueID mediaID) {
    if (!m_collecting) return TakeMedia(mediaID);
    try {
        m_collected.push_back({m_collectBank, mediaID});
    } catch (const std::bad_alloc&) {
        return SX_InsufficientMemory;
    }
    return SX_Success;
}

// Turns a bank-held entry into one the table owns, by copying the first holder's bytes, and then
// counts a reference. A zero-size holder is not copied.
SXRESULT CSxBankMgr::TakeMedia(SxUniqueID mediaID) {
    const uint8_t* replaced = nullptr;
    {
        platform::Lock bankLock(m_bankLock);
        platform::Lock lock(m_mediaLock);
        auto found = m_media.find(mediaID);
        if (found == m_media.end()) return SX_IDNotFound;
        MediaEntry& media = found->second;
        if (!media.own) {
            if (media.holders.empty()) return SX_IDNotFound;
            const MediaHolder& holder = media.holders.front();
            if (holder.size > 0) {
                media.own = static_cast<uint8_t*>(MemoryMgr::Malign(m_mediaPool, holder.size, 16));
                if (!media.own) return SX_InsufficientMemory;
                std::memcpy(media.own, holder.data, holder.size);
                media.ownSize = holder.size;
                replaced = holder.data;
            }
        }
        ++media.refs;
    }
    // The media is handed out from the table's copy now: effects playing from the bank's bytes
    // are made again on the copy, so the bank no longer holds them.
    if (replaced) {
        // The effects are reset after the bank and media locks have been released, under the main
        // audio lock alone.
        platform::Lock lock(g_csMain);
        CSxURenderer::ResetEffectsUsingMedia(replaced);
    }
    return SX_Success;
}

// While collecting, nothing is released, just as PrepareMedia took nothing at that time.
void CSxBankMgr::UnprepareMedia(SxUniqueID mediaID) {
    if (!m_collecting) ReleaseMedia(mediaID);
}

}  // namespace SX
