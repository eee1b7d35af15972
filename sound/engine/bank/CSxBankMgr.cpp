/*
 * Runs the bank manager: a worker thread takes queued bank commands one at a time (loads, unloads,
 * preparations, media files) and reports each through the callback registered with its cookie.
 * Banks are kept in m_banks under m_bankLock. An unloaded bank releases its objects, moves to
 * m_unloading and is freed only when its last reference goes, which the audio thread drops after
 * running a release record queued behind earlier messages. Objects are released in batches under
 * the main audio lock. Term stops the thread before it discards whatever banks and media remain.
 */
#include "sound/engine/bank/CSxBankMgr.h"

#include <cstring>

#include "core/Logger.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/bank/SxBankSource.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxIDFromString.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/index/CSxIndexable.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/records/SxHircReader.h"

namespace SX {

namespace {
// Set on the bank thread, where a waiting bank call would wait for itself.
thread_local bool t_bankThread = false;
// Objects released per hold of the main audio lock, so the audio thread can take the lock between
// batches: 600 objects go as 255, 255 and 90.
constexpr uint32_t kReleaseBatch = 255;

// Lets ClearBanks wait for each unload in turn; SetWaiter is the direct unload callback that
// signals it.
struct UnloadWaiter {
    platform::Event done{false, false};
};
void SetWaiter(SxBankID, SXRESULT, SxMemPoolId, void* cookie) { static_cast<UnloadWaiter*>(cookie)->done.Set(); }
}  // namespace

// Goes through the manager, so the last reference frees the bank and reports its unload.
void CSxLoadedBank::Release() { SxBankMgr().ReleaseBank(this); }

CSxBankMgr::~CSxBankMgr() { Term(); }

// A second Init while the thread exists is refused. The result depends only on whether Create
// produced a thread.
SXRESULT CSxBankMgr::Init(const SxThreadProperties& thread, SxMemPoolId mediaPool) {
    if (m_thread) return SX_Fail;
    m_mediaPool = mediaPool;
    m_stop = false;
    SxSetNodesCarryFeedbackBus(false);  // until a bank header says otherwise
    SxThread::Create([](void* self) { static_cast<CSxBankMgr*>(self)->ThreadMain(); }, this, thread, m_thread,
                     "SX::BankManager");
    return m_thread ? SX_Success : SX_Fail;
}

// The wake is needed so the thread leaves its wait and sees m_stop. It is joined before the reset,
// so no command is still running.
void CSxBankMgr::StopThread() {
    if (!m_thread) return;
    m_stop = true;
    m_wake.Set();
    m_thread->Join();
    m_thread.reset();
}

// The thread is stopped first, so no command runs during teardown. Commands still queued are
// dropped without their callbacks.
void CSxBankMgr::Term() {
    StopThread();
    {
        std::lock_guard<std::mutex> lock(m_queueLock);
        m_queue.clear();
    }
    ClearPreparedEvents();
    std::vector<CSxLoadedBank*> banks;
    {
        platform::Lock lock(m_bankLock);
        for (auto& entry : m_banks) banks.push_back(entry.second);
        m_banks.clear();
        banks.insert(banks.end(), m_unloading.begin(), m_unloading.end());
        m_unloading.clear();
    }
    // Preparation counts and unload callbacks are cleared, so each bank is discarded without being
    // kept or reported.
    for (CSxLoadedBank* bank : banks) {
        bank->m_preparations = 0;
        bank->m_unloadCallback = nullptr;
        DiscardBank(bank);
    }
    {
        platform::Lock lock(m_bankLock);
        m_refusals.clear();
        m_skipped.clear();
    }
    platform::Lock lock(m_mediaLock);
    for (auto& entry : m_media) FreeOwnMedia(entry.second);
    m_media.clear();
    m_bankNames.clear();
}

// The cookie is registered before the command is queued. If the push fails it is removed again, so
// the registry holds cookies of queued commands only.
SXRESULT CSxBankMgr::QueueBankCommand(SxBankCommand command) {
    std::lock_guard<std::mutex> lock(m_queueLock);
    if (command.callback) {
        const SXRESULT result = m_callbacks.AddCookie(command.cookie);
        if (result != SX_Success) return result;
    }
    try {
        m_queue.push_back(std::move(command));
    } catch (const std::bad_alloc&) {
        if (command.callback) m_callbacks.RemoveCookie(command.cookie);
        return SX_Fail;
    }
    m_wake.Set();
    return SX_Success;
}

// m_executing is set under the same lock as the pop, so a command that has been taken is never
// missing from both the queue and this flag.
bool CSxBankMgr::Idle() {
    std::lock_guard<std::mutex> lock(m_queueLock);
    return m_queue.empty() && !m_executing;
}

bool CSxBankMgr::IsBankThread() { return t_bankThread; }

void CSxBankMgr::ThreadMain() {
    t_bankThread = true;
    while (!m_stop) {
        m_wake.Wait();
        // The queue is drained after each wake, so several commands behind one wake all run. The
        // lock is not held during Execute, so new commands can be queued meanwhile.
        while (!m_stop) {
            SxBankCommand command;
            {
                std::lock_guard<std::mutex> lock(m_queueLock);
                if (m_queue.empty()) break;
                command = std::move(m_queue.front());
                m_queue.pop_front();
                m_executing = true;
            }
            Execute(command);
            std::lock_guard<std::mutex> lock(m_queueLock);
            m_executing = false;
        }
    }
}

void CSxBankMgr::Complete(const SxBankCommand& command, SxBankID bankID, SXRESULT result, SxMemPoolId pool) {
    m_callbacks.DoCallback(command.callback, bankID, result, pool, command.cookie);
}

void CSxBankMgr::Execute(SxBankCommand& command) {
    switch (command.type) {
        case SxBankCmd_Load: {
            const SXRESULT result = Load(command);
            return Complete(command, command.bankID, result, command.pool);
        }
        case SxBankCmd_Unload: {
            const SXRESULT result = Unload(command);
            // A bank that is unloading reports when the audio thread has freed it.
            if (result != SX_DataNeeded) Complete(command, command.bankID, result, command.pool);
            return;
        }
        case SxBankCmd_UnloadDone:
            return Complete(command, command.bankID, command.result, command.pool);
        case SxBankCmd_PrepareEvents:
        case SxBankCmd_UnprepareEvents: {
            const SXRESULT result =
                command.type == SxBankCmd_PrepareEvents ? PrepareEvents(command) : UnprepareEvents(command.ids);
            // The ID is reported only when exactly one was given; otherwise the report carries 0.
            return Complete(command, command.ids.size() == 1 ? command.ids[0] : 0, result, SxInvalidPoolId);
        }
        case SxBankCmd_PrepareGameSyncs:
            return Complete(command, 0, PrepareGameSyncs(command), SxInvalidPoolId);
        case SxBankCmd_ClearPreparedEvents:
            return Complete(command, 0, ClearPreparedEvents(), SxInvalidPoolId);
        case SxBankCmd_PrepareBank:
            return Complete(command, command.bankID, PrepareBank(command.bankID, command.content, true),
                            SxInvalidPoolId);
        case SxBankCmd_UnprepareBank:
            return Complete(command, command.bankID, UnprepareBank(command.bankID, true), SxInvalidPoolId);
        case SxBankCmd_ClearBanks:
            return Complete(command, 0, ClearBanks(), SxInvalidPoolId);
        case SxBankCmd_LoadMediaFile:
            return Complete(command, 0, AddMediaFile(command.mediaID, command.fileName), SxInvalidPoolId);
        case SxBankCmd_UnloadMediaFile:
            return Complete(command, 0, RemoveMediaFile(command.mediaID), SxInvalidPoolId);
        case SxBankCmd_ReplaceMediaFile:
            return Complete(command, 0, ReplaceMediaFile(command.mediaID, command.fileName), SxInvalidPoolId);
        default:
            return;
    }
}

SxBankID CSxBankMgr::GetBankIDFromInMemorySpace(const void* memory, uint32_t size) {
    // Reads the bank ID from the 4 bytes at offset 12, in host byte order. Null memory or fewer
    // than 24 bytes gives 0.
    if (!memory || size < 24) return 0;
    uint32_t id;
    std::memcpy(&id, static_cast<const uint8_t*>(memory) + 12, 4);
    return id;
}

SxBankID CSxBankMgr::BankIDFromName(const char* name) {
    if (!name) return 0;
    char buffer[260];
    // The name is cut to 259 characters and at its first dot, so "Music", "Music.bnk" and
    // "Music.v2.bnk" all hash "Music". The name is stored as "Music.bnk"; emplace keeps the first
    // name stored for an ID.
    std::strncpy(buffer, name, sizeof buffer - 1);
    buffer[sizeof buffer - 1] = 0;
    if (char* dot = std::strchr(buffer, '.')) *dot = 0;
    const SxBankID id = SoundEngine::GetIDFromString(buffer);
    platform::Lock lock(m_bankLock);
    m_bankNames.emplace(id, std::string(buffer) + ".bnk");
    return id;
}

std::string CSxBankMgr::FailureWords(SXRESULT result) {
    switch (result) {
        case SX_FileNotFound:
            return "the file could not be opened";
        case SX_InvalidFile:
            return "it is damaged or no bank";
        case SX_PartialRead:
            return "it is cut short";
        case SX_WrongBankVersion:
            return "it was made for another version";
        case SX_InsufficientMemory:
            return "there is not enough memory";
        // A record that does not read, or whose object cannot take its place under its parent.
        case SX_Fail:
        case SX_CannotBeOwnParent:
        case SX_WrongChildKind:
        case SX_ChildAlreadyHasParent:
        case SX_ChildAlreadyPresent:
        case SX_MaxChildrenReached:
            return "a part of it is refused";
        default:
            return "failure " + std::to_string(static_cast<int>(result));
    }
}

// Gives "bank 42", or "bank 42 (Music.bnk)" once BankIDFromName has seen the name.
std::string CSxBankMgr::BankLabel(SxBankID bankID) {
    std::string label = "bank " + std::to_string(bankID);
    platform::Lock lock(m_bankLock);
    auto found = m_bankNames.find(bankID);
    return found == m_bankNames.end() ? label : label + " (" + found->second + ")";
}

// Empty when no refusal is recorded for the bank.
std::string CSxBankMgr::Refusal(SxBankID bankID) {
    platform::Lock lock(m_bankLock);
    auto found = m_refusals.find(bankID);
    return found == m_refusals.end() ? std::string() : found->second;
}

std::unique_ptr<ISxBankSource> CSxBankMgr::OpenByID(SxBankID bankID) {
    std::string name;
    {
        platform::Lock lock(m_bankLock);
        auto found = m_bankNames.find(bankID);
        if (found != m_bankNames.end()) name = found->second;
    }
    // With no stored name, a null name is passed and the bank is opened by its ID.
    return SxOpenBank(name.empty() ? nullptr : name.c_str(), bankID);
}

std::unique_ptr<ISxBankSource> CSxBankMgr::Open(const SxBankCommand& command) {
    if (command.openMode == SxBankOpen_Memory)
        return std::unique_ptr<ISxBankSource>(new SxMemoryBankSource(command.memory, command.memorySize));
    if (command.openMode == SxBankOpen_ByID) return SxOpenBank(nullptr, command.bankID);
    return OpenByID(command.bankID);
}

CSxLoadedBank* CSxBankMgr::NewBank(SxBankID bankID, SxMemPoolId pool) {
    return SxNew<CSxLoadedBank>(g_DefaultPoolId, bankID, pool);
}

// A record that is there but not loaded belongs to a preparation. It is reused with one more
// reference instead of a new record being made.
SXRESULT CSxBankMgr::Load(const SxBankCommand& command) {
    CSxLoadedBank* bank;
    {
        platform::Lock lock(m_bankLock);
        auto found = m_banks.find(command.bankID);
        bank = found != m_banks.end() ? found->second : nullptr;
        if (bank && bank->Has(SxBankFlag_Loaded)) return SX_BankAlreadyLoaded;
        // What an earlier read refused belongs to that read: this load may fail before it reads.
        m_refusals.erase(command.bankID);
    }
    const bool prepared = bank != nullptr;
    if (!bank) {
        bank = NewBank(command.bankID, command.pool);
        if (!bank) return SX_Fail;
    } else {
        bank->m_refs.fetch_add(1);
    }
    std::unique_ptr<ISxBankSource> source = Open(command);
    SXRESULT result = source ? SX_Success : SX_FileNotFound;
    if (!source) SD_WARNING(Debug::kLogSevere, "%s could not be opened", BankLabel(command.bankID).c_str());
    if (result == SX_Success) result = ReadBank(*source, *bank, SxBankLoad_Load);
    if (result != SX_Success) {
        SD_WARNING(Debug::kLogSevere, "%s is not loaded: %s", BankLabel(command.bankID).c_str(),
                   FailureWords(result).c_str());
        // On failure, a prepared record keeps its place but loses the objects read and the load's
        // reference; a new record is discarded entirely.
        if (prepared) {
            ReleaseObjects(*bank);
            bank->m_refs.fetch_sub(1);
        } else {
            DiscardBank(bank);
        }
        return result;
    }
    bank->Set(SxBankFlag_Loaded);
    platform::Lock lock(m_bankLock);
    // For a prepared bank the entry already exists and emplace leaves it as it is.
    m_banks.emplace(command.bankID, bank);
    return SX_Success;
}

// The list is emptied before any release, so the bank holds no object that is being released. The
// lock is taken once per batch.
void CSxBankMgr::ReleaseObjects(CSxLoadedBank& bank) {
    std::vector<CSxIndexable*> objects;
    objects.swap(bank.m_objects);
    for (size_t i = 0; i < objects.size();) {
        platform::Lock lock(g_csMain);
        for (uint32_t n = 0; n < kReleaseBatch && i < objects.size(); ++n, ++i) objects[i]->Release();
    }
}

// Media is withdrawn before the data is freed, because the holder records point into that data.
void CSxBankMgr::DiscardBank(CSxLoadedBank* bank) {
    ReleaseObjects(*bank);
    WithdrawMedia(*bank);
    FreeBankData(*bank);
    SxDelete(g_DefaultPoolId, bank);
}

void CSxBankMgr::FreeBankData(CSxLoadedBank& bank) {
    // Data loaded in place belongs to the caller and is not freed. Data in the bank's own pool
    // goes with that pool.
    if (bank.m_data && !bank.m_dataInPlace) {
        void* data = const_cast<uint8_t*>(bank.m_data);
        if (bank.m_ownPool) {
            MemoryMgr::DestroyPool(bank.m_pool);
            bank.m_pool = SxInvalidPoolId;
            bank.m_ownPool = false;
        } else {
            MemoryMgr::Free(bank.m_pool, data);
        }
    }
    // The fields are reset, so a second call frees nothing.
    bank.m_data = nullptr;
    bank.m_dataSize = 0;
    bank.m_dataInPlace = false;
}

// Under the bank lock, the bank is flagged as unloading and listed in m_unloading, so GetMedia
// skips its bytes from then on.
void CSxBankMgr::StartUnload(CSxLoadedBank* bank, SxBankCallbackFunc callback, void* cookie, bool direct) {
    ReleaseObjects(*bank);
    {
        platform::Lock lock(m_bankLock);
        bank->m_unloadCallback = callback;
        bank->m_unloadCookie = cookie;
        bank->m_unloadCallbackDirect = direct;
        bank->Set(SxBankFlag_Unloading);
        bank->Clear(SxBankFlag_Loaded);
        m_unloading.push_back(bank);
    }
    // The audio thread drops the last reference after what was queued before it, so that no
    // message still on its way meets a freed bank.
    SxMsgBankRelease record;
    record.bank = bank;
    if (SxAudioMgr().Enqueue(record.header, sizeof record) != SX_Success) {
        // If the record cannot be queued, the reference is dropped here instead.
        ReleaseBank(bank);
        return;
    }
    SxAudioMgr().RenderAudio();
}

// An unknown bank unloads successfully. A record that is only prepared is taken out of the table
// with success.
SXRESULT CSxBankMgr::Unload(const SxBankCommand& command) {
    CSxLoadedBank* bank;
    {
        platform::Lock lock(m_bankLock);
        auto found = m_banks.find(command.bankID);
        if (found == m_banks.end()) return SX_Success;
        bank = found->second;
        if (!bank->Has(SxBankFlag_Loaded)) {
            m_banks.erase(found);
            return SX_Success;
        }
        if (bank->m_preparations == 0) m_banks.erase(found);
    }
    // A bank that is still prepared keeps its record and loses only its objects and the load's
    // reference.
    if (bank->m_preparations > 0) {
        // Still prepared: the record stays for its preparations, without its loaded objects.
        ReleaseObjects(*bank);
        bank->Clear(SxBankFlag_Loaded);
        bank->m_refs.fetch_sub(1);
        return SX_Success;
    }
    StartUnload(bank, command.callback, command.cookie, false);
    // Tells Execute to wait for ReleaseBank's report.
    return SX_DataNeeded;
}

SXRESULT CSxBankMgr::SetBankLoadIOSettings(float throughput, uint8_t priority) {
    // The negated test also refuses NaN as well as negative throughput. Priority runs from 0 to
    // 100.
    if (!(throughput >= 0.0f) || priority > 100) return SX_InvalidParameter;
    m_bankThroughput = throughput;
    m_bankPriority = priority;
    return SX_Success;
}

void CSxBankMgr::ReleaseBank(CSxLoadedBank* bank) {
    SxBankCommand done;
    bool report = false;
    bool direct = false;
    {
        platform::Lock lock(m_bankLock);
        // fetch_sub answers the previous count, so more than 1 means other references remain.
        if (bank->m_refs.fetch_sub(1) > 1) return;
        WithdrawMedia(*bank);
        FreeBankData(*bank);
        // A prepared bank keeps its record once its media and data are gone.
        if (bank->m_preparations > 0) return;
        m_unloading.erase(std::remove(m_unloading.begin(), m_unloading.end(), bank), m_unloading.end());
        // The report is copied out before the bank is deleted, and it is sent only after the lock
        // is released.
        done.type = SxBankCmd_UnloadDone;
        done.callback = bank->m_unloadCallback;
        done.cookie = bank->m_unloadCookie;
        done.bankID = bank->ID();
        done.pool = bank->m_pool;
        done.result = SX_Success;
        report = done.callback != nullptr;
        direct = bank->m_unloadCallbackDirect;
        SxDelete(g_DefaultPoolId, bank);
    }
    if (!report) return;
    if (direct) {
        done.callback(done.bankID, done.result, done.pool, done.cookie);
        return;
    }
    // The caller's callback runs on the bank thread, where no lock is held; its cookie was
    // counted when the unload was queued.
    std::lock_guard<std::mutex> lock(m_queueLock);
    m_queue.push_back(std::move(done));
    m_wake.Set();
}

// Only loaded banks that are not prepared are unloaded. This happens in reverse table order, one
// at a time, with each unload awaited before the next starts, so a single waiter serves them all.
SXRESULT CSxBankMgr::ClearBanks() {
    std::vector<CSxLoadedBank*> banks;
    {
        platform::Lock lock(m_bankLock);
        for (auto it = m_banks.begin(); it != m_banks.end();) {
            if (it->second->Has(SxBankFlag_Loaded) && it->second->m_preparations == 0) {
                banks.push_back(it->second);
                it = m_banks.erase(it);
            } else {
                ++it;
            }
        }
    }
    UnloadWaiter waiter;
    for (auto it = banks.rbegin(); it != banks.rend(); ++it) {
        StartUnload(*it, SetWaiter, &waiter, true);
        waiter.done.Wait();
    }
    return SX_Success;
}

}  // namespace SX
