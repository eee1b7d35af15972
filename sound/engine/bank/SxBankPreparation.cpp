// Preparation: the structure of banks, and the media of events and game syncs, loaded ahead of
// play and counted, so that the last unpreparation frees them.
#include <algorithm>
#include <string>
#include <unordered_set>

#include "core/Logger.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/bank/CSxBankMgr.h"
#include "sound/engine/bank/SxBankSource.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/events/CSxAction.h"
#include "sound/engine/events/CSxEvent.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/states/CSxStateMgr.h"

namespace SX {

namespace {
constexpr uint16_t kPlayAction = 0x0403;
constexpr SxBankID kNoBank = 0xFFFFFFFFu;
// Stops at UINT32_MAX instead of wrapping to 0, which would look like no preparations at all.
void Saturated(uint32_t& count) {
    if (count < UINT32_MAX) ++count;
}
}  // namespace

// Structure-only content adds a count and reads the bank once; content All also needs its media. A
// known bank gets counted under the lock, and then only reads its media if they are still missing.
// The file is opened and read outside the lock.
SXRESULT CSxBankMgr::PrepareBank(SxBankID bankID, uint32_t content, bool byCommand) {
    const bool withMedia = content == SxBankContent_All;
    CSxLoadedBank* bank = nullptr;
    {
        platform::Lock lock(m_bankLock);
        auto found = m_banks.find(bankID);
        if (found != m_banks.end()) {
            bank = found->second;
            Saturated(bank->m_preparations);
            if (byCommand) Saturated(bank->m_bankPreparations);
            // Here the count already covers this call, so every failure below hands it back
            // through UnprepareBank.
            if (!withMedia || bank->Has(SxBankFlag_MediaPrepared)) return SX_Success;
        }
    }
    std::unique_ptr<ISxBankSource> source = OpenByID(bankID);
    if (!source) {
        if (bank) UnprepareBank(bankID, byCommand);
        return SX_FileNotFound;
    }
    if (bank) {
        // Present already: only its media are added.
        const SXRESULT result = ReadBank(*source, *bank, SxBankLoad_MediaOnly);
        if (result != SX_Success) UnprepareBank(bankID, byCommand);
        return result;
    }
    // The new bank is read before it is put in the map, so other callers never see it half built.
    bank = NewBank(bankID, SxInvalidPoolId);
    if (!bank) return SX_Fail;
    // A read that fails leaves no counts to undo: the bank is only discarded.
    const SXRESULT result = ReadBank(*source, *bank, withMedia ? SxBankLoad_Prepare : SxBankLoad_StructureOnly);
    if (result != SX_Success) {
        DiscardBank(bank);
        return result;
    }
    // Each count starts at 1 here because no entry existed before.
    bank->m_preparations = 1;
    bank->m_bankPreparations = byCommand ? 1 : 0;
    platform::Lock lock(m_bankLock);
    m_banks.emplace(bankID, bank);
    return SX_Success;
}

// Unknown IDs are not an error. The byCommand count and the total count only fall, never below 0.
// When the total reaches 0, a bank that is also loaded stays in the map and loses only its
// prepared media; any other bank leaves the map and is freed.
SXRESULT CSxBankMgr::UnprepareBank(SxBankID bankID, bool byCommand) {
    CSxLoadedBank* bank;
    {
        platform::Lock lock(m_bankLock);
        auto found = m_banks.find(bankID);
        if (found == m_banks.end()) return SX_Success;
        bank = found->second;
        if (byCommand && bank->m_bankPreparations > 0) --bank->m_bankPreparations;
        if (bank->m_preparations > 0) --bank->m_preparations;
        if (bank->m_preparations > 0) return SX_Success;
        if (bank->Has(SxBankFlag_Loaded))
            bank = nullptr;
        else
            m_banks.erase(found);
    }
    if (!bank) {
        // Still loaded: only the media the preparation copied go.
        platform::Lock lock(m_bankLock);
        // The entry was kept above, so operator[] finds it rather than inserting one.
        CSxLoadedBank* loaded = m_banks[bankID];
        if (loaded->Has(SxBankFlag_MediaPrepared)) {
            for (const SxMediaIndexEntry& entry : loaded->m_mediaIndex) DropMediaReference(entry.mediaID);
            loaded->Clear(SxBankFlag_MediaPrepared);
        }
        return SX_Success;
    }
    if (bank->Has(SxBankFlag_MediaPrepared))
        for (const SxMediaIndexEntry& entry : bank->m_mediaIndex) DropMediaReference(entry.mediaID);
    // A source may still play media of a bank that was loaded too: its data goes with the
    // last reference.
    ReleaseObjects(*bank);
    bank->Set(SxBankFlag_Unloading);
    ReleaseBank(bank);
    return SX_Success;
}

// Searches every loaded bank's media index and returns the first bank met that lists the media; 0
// when none does.
SxBankID CSxBankMgr::BankListing(SxUniqueID mediaID) {
    platform::Lock lock(m_bankLock);
    for (const auto& entry : m_banks)
        for (const SxMediaIndexEntry& media : entry.second->m_mediaIndex)
            if (media.mediaID == mediaID) return entry.first;
    return 0;
}

// Reads the media in m_collected from their bank files, one pass per bank, then takes one
// reference per item. Media already owned or held are skipped. Items without a usable bank ID are
// looked up in the loaded banks, and one found in none fails the whole call.
SXRESULT CSxBankMgr::PrepareCollectedMedia() {
    // The media no bank in memory holds, per bank file to read them from.
    std::unordered_map<SxBankID, std::unordered_set<SxUniqueID>> byBank;
    for (const CollectedMedia& item : m_collected) {
        {
            platform::Lock lock(m_mediaLock);
            auto found = m_media.find(item.media);
            if (found != m_media.end() && (found->second.own || !found->second.holders.empty())) continue;
        }
        // Both 0 and kNoBank mean "no bank named", so the loaded banks are searched instead.
        const SxBankID bank = item.bank != 0 && item.bank != kNoBank ? item.bank : BankListing(item.media);
        if (bank == 0) {
            SD_WARNING(Debug::kLogSevere, "media %u to prepare is in no bank known", item.media);
            return SX_IDNotFound;
        }
        byBank[bank].insert(item.media);
    }
    std::vector<SxUniqueID> copied;
    SXRESULT result = SX_Success;
    for (const auto& bankMedia : byBank) {
        std::unique_ptr<ISxBankSource> source = OpenByID(bankMedia.first);
        CSxLoadedBank* reader = source ? NewBank(bankMedia.first, SxInvalidPoolId) : nullptr;
        if (!reader) {
            result = source ? SX_Fail : SX_FileNotFound;
            break;
        }
        // These point at locals for the length of this one read and are cleared before the next
        // bank.
        m_mediaFilter = &bankMedia.second;
        m_copied = &copied;
        result = ReadBank(*source, *reader, SxBankLoad_MediaOnly);
        m_mediaFilter = nullptr;
        m_copied = nullptr;
        DiscardBank(reader);
        if (result != SX_Success) break;
    }
    // Each item takes its own reference, for the node that asked; the reading pass lets go of
    // its own after.
    size_t taken = 0;
    while (result == SX_Success && taken < m_collected.size()) {
        result = TakeMedia(m_collected[taken].media);
        if (result == SX_Success) ++taken;
    }
    // On failure the references already taken go back, last first: if the third of three items
    // fails, taken is 2 and items 1 and 0 are dropped.
    if (result != SX_Success)
        while (taken-- > 0) DropMediaReference(m_collected[taken].media);
    for (SxUniqueID media : copied) DropMediaReference(media);
    return result;
}

// Another preparation of a known event only adds to its count. For a new event, each play action
// prepares its bank's structure and then its target node's data, and every step that succeeds is
// recorded in prepared, so a failure part-way undoes exactly what was done.
SXRESULT CSxBankMgr::PrepareEvent(SxUniqueID eventID) {
    auto known = m_preparedEvents.find(eventID);
    if (known != m_preparedEvents.end()) {
        Saturated(known->second.count);
        return SX_Success;
    }
    // The reference taken here on the event is given back in UnprepareEvent.
    CSxIndexable* object = SxObjectIndex().GetPtrAndAddRef(SxIndex_Event, eventID);
    if (!object) return SX_IDNotFound;
    PreparedEvent prepared;
    prepared.event = object;
    auto* event = static_cast<CSxEvent*>(object);
    SXRESULT result = SX_Success;
    SxBankID bankID = 0;  // the bank of the last play action: the one a failure names
    for (uint32_t i = 0; i < event->ActionCount() && result == SX_Success; ++i) {
        auto* play = dynamic_cast<CSxActionPlay*>(event->GetAction(i));
        if (!play || play->ActionType() != kPlayAction) continue;
        bankID = play->BankID();
        if (bankID != kNoBank && bankID != 0) {
            result = PrepareBank(bankID, SxBankContent_StructureOnly, false);
            if (result != SX_Success) break;
            prepared.banks.push_back(bankID);
        }
        CSxIndexable* target = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, play->TargetID());
        if (!target) continue;
        // The target lists its media, found in the action's bank.
        m_collectBank = bankID;
        // The audio lock is held only for this one target, up to the end of the loop body.
        platform::Lock lock(g_csMain);
        auto* node = static_cast<CSxParameterNodeBase*>(target);
        result = node->PrepareData();
        if (result == SX_Success)
            prepared.targets.push_back(node);
        else
            target->Release();
    }
    m_collectBank = 0;
    if (result != SX_Success) {
        const std::string from = bankID != 0 && bankID != kNoBank ? BankLabel(bankID) : "the loaded banks";
        SD_WARNING(Debug::kLogSevere, "event %u could not be prepared from %s: %s", eventID, from.c_str(),
                   FailureWords(result).c_str());
        // Undoes the banks and targets recorded so far; the failed target was already released
        // above.
        UnprepareEvent(prepared);
        return result;
    }
    prepared.count = 1;
    m_preparedEvents.emplace(eventID, std::move(prepared));
    return SX_Success;
}

// Undoes the steps in reverse order. The nodes are handled under the audio lock, the banks outside
// it, and the event's own reference last. Resetting prepared afterwards leaves an empty record.
void CSxBankMgr::UnprepareEvent(PreparedEvent& prepared) {
    {
        platform::Lock lock(g_csMain);
        for (auto it = prepared.targets.rbegin(); it != prepared.targets.rend(); ++it) {
            (*it)->UnPrepareData();
            (*it)->Release();
        }
    }
    for (auto it = prepared.banks.rbegin(); it != prepared.banks.rend(); ++it) UnprepareBank(*it, false);
    platform::Lock lock(g_csMain);
    prepared.event->Release();
    prepared = PreparedEvent();
}

// Prepares each event and then reads the media collected while m_collecting is set.
SXRESULT CSxBankMgr::PrepareEvents(const SxBankCommand& command) {
    m_collected.clear();
    m_collecting = true;
    SXRESULT result = SX_Success;
    size_t prepared = 0;
    for (; prepared < command.ids.size() && result == SX_Success; ++prepared)
        result = PrepareEvent(command.ids[prepared]);
    // The for loop counts the call that failed, and that event already undid itself: if ids a, b,
    // c fail at b, prepared goes from 2 to 1 and only a is unprepared.
    if (result != SX_Success) --prepared;
    // Media are read only after every event succeeded, with one read per bank for all of them.
    if (result == SX_Success) result = PrepareCollectedMedia();
    // Undone while still collecting: the media references are already given back.
    if (result != SX_Success)
        UnprepareEvents(std::vector<uint32_t>(command.ids.begin(), command.ids.begin() + prepared));
    m_collecting = false;
    m_collected.clear();
    return result;
}

SXRESULT CSxBankMgr::UnprepareEvents(const std::vector<uint32_t>& ids) {
    for (uint32_t id : ids) {
        auto found = m_preparedEvents.find(id);
        // Stops at the first unknown ID, so the IDs before it stay unprepared and the rest are
        // left untouched.
        if (found == m_preparedEvents.end()) return SX_IDNotFound;
        // Counts start at 1, so the entry is freed exactly when the last preparation goes.
        if (--found->second.count > 0) continue;
        UnprepareEvent(found->second);
        m_preparedEvents.erase(found);
    }
    return SX_Success;
}

// Ignores the counts: each event is undone once, whatever its count.
SXRESULT CSxBankMgr::ClearPreparedEvents() {
    for (auto& entry : m_preparedEvents) UnprepareEvent(entry.second);
    m_preparedEvents.clear();
    return SX_Success;
}

// Unpreparing just clears each game sync. Preparing first sets them all under the audio lock, then
// reads the media collected. On failure only the game syncs that succeeded are cleared.
SXRESULT CSxBankMgr::PrepareGameSyncs(const SxBankCommand& command) {
    const auto type = static_cast<SxGroupType>(command.groupType);
    auto setAll = [&](size_t count, bool prepare) {
        platform::Lock lock(g_csMain);
        for (size_t i = 0; i < count; ++i) SxStateMgr().PrepareGameSync(type, command.groupID, command.ids[i], prepare);
    };
    if (!command.prepare) {
        setAll(command.ids.size(), false);
        return SX_Success;
    }
    // The nodes that follow the group list their media; they are read once all are prepared.
    m_collected.clear();
    m_collecting = true;
    SXRESULT result = SX_Success;
    size_t prepared = 0;
    {
        platform::Lock lock(g_csMain);
        for (; prepared < command.ids.size() && result == SX_Success; ++prepared)
            result = SxStateMgr().PrepareGameSync(type, command.groupID, command.ids[prepared], true);
        // Same correction as in PrepareEvents, because the failed game sync is counted by the
        // loop.
        if (result != SX_Success) --prepared;
    }
    if (result == SX_Success) result = PrepareCollectedMedia();
    // Undone while still collecting: the media references are already given back.
    if (result != SX_Success) setAll(prepared, false);
    m_collecting = false;
    m_collected.clear();
    return result;
}

}  // namespace SX
