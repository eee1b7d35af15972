/*
 * The public bank calls: each builds an SxBankCommand and queues it for the bank manager's thread.
 * It is either sent on with the caller's callback and cookie, or paired with SetCompletion while
 * the calling thread blocks on an event until the bank thread reports the result. Names become IDs
 * here on the calling thread, with wide names narrowed first, so commands carry only IDs, copied
 * ID lists and file-name strings. Bad arguments return SX_InvalidParameter before anything is
 * queued. Queued calls return SX_Fail when no engine exists. ClearBanks chains two waited
 * commands.
 */
#include "sound/engine/bank/SxBankCalls.h"

#include <cstdint>
#include <string>
#include <vector>

#include "core/Assert.h"
#include "platform/os/Threads.h"
#include "sound/engine/base/SxIDFromString.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/bank/CSxBankMgr.h"

namespace SX::SoundEngine {

namespace {

// The record a synchronous call waits on; the completion setter fills it in.
struct SxSyncCaller {
    // Overwritten by SetCompletion before Wait reads it, since Wait reads only after the event is
    // set.
    SXRESULT result = SX_Fail;
    SxMemPoolId pool = SxInvalidPoolId;
    platform::Event done{false, false};
};

// Completion for waited commands. It may run on a thread other than the waiter's, and `cookie`
// points at the SxSyncCaller on the waiting thread's stack. Result and pool are written before Set
// so the waiter sees them once Wait returns. After Set the waiter may return and destroy the
// record, so nothing may touch `caller` past that point.
void SetCompletion(SxBankID, SXRESULT result, SxMemPoolId pool, void* cookie) {
    auto* caller = static_cast<SxSyncCaller*>(cookie);
    caller->result = result;
    caller->pool = pool;
    caller->done.Set();
}

SXRESULT Queue(SxBankCommand command) {
    // Without an engine the command is dropped, so its callback is never called and a waiting
    // caller must not block.
    return SxEngineExists() ? SxBankMgr().QueueBankCommand(std::move(command)) : SX_Fail;
}

SXRESULT Wait(SxBankCommand command, SxMemPoolId* pool = nullptr) {
    // The bank thread completes commands one at a time from its queue, so waiting there for a
    // later command would never end.
    QV_ASSERT(!CSxBankMgr::IsBankThread(), "a waiting bank call on the bank thread would wait for itself");
    SxSyncCaller caller;
    command.callback = SetCompletion;
    command.cookie = &caller;
    const SXRESULT queued = Queue(std::move(command));
    // A command that was not queued gets no completion, so return at once rather than wait
    // forever.
    if (queued != SX_Success) return queued;
    // No timeout: the caller blocks until the bank thread has run the command and completed it.
    caller.done.Wait();
    if (pool) *pool = caller.pool;
    return caller.result;
}

// The callback and cookie travel inside the command; a null callback is allowed and simply reports
// nothing.
SXRESULT Send(SxBankCommand command, SxBankCallbackFunc callback, void* cookie) {
    command.callback = callback;
    command.cookie = cookie;
    return Queue(std::move(command));
}

// Where a call's command goes: each call comes as one that waits for the result and one that
// sends the command on with the caller's callback and cookie (which may be null).
struct Reply {
    bool waits;
    SxBankCallbackFunc callback;
    void* cookie;
};
constexpr Reply kWait{true, nullptr, nullptr};
Reply To(SxBankCallbackFunc callback, void* cookie) { return {false, callback, cookie}; }

// Hands a command over as the reply says; `pool` takes the pool of a bank a waiting call unloads.
SXRESULT HandOver(SxBankCommand command, Reply reply, SxMemPoolId* pool = nullptr) {
    // `pool` reaches only Wait, so a sent unload cannot report its pool through this path.
    return reply.waits ? Wait(std::move(command), pool) : Send(std::move(command), reply.callback, reply.cookie);
}

// Memory fields keep their defaults; LoadFromMemory fills them for in-memory banks.
SxBankCommand LoadCommand(uint32_t openMode, SxBankID bankID, SxMemPoolId pool) {
    SxBankCommand command;
    command.type = SxBankCmd_Load;
    command.openMode = openMode;
    command.bankID = bankID;
    command.pool = pool;
    return command;
}

SXRESULT Load(uint32_t openMode, SxBankID bankID, SxMemPoolId pool, Reply reply) {
    return HandOver(LoadCommand(openMode, bankID, pool), reply);
}

SxBankID IDFromName(const char* name) { return SxEngineExists() ? SxBankMgr().BankIDFromName(name) : 0; }

// Casts each wide character to char and keeps at most 259 of them; a null name gives an empty
// string. For example, L"Seasons.bnk" becomes "Seasons.bnk". The temporary returned lives until
// the end of the caller's full expression, which covers the hashing in IDFromName.
std::string Narrow(const wchar_t* name) {
    std::string out;
    for (; name && *name && out.size() < 259; ++name) out += static_cast<char>(*name);
    return out;
}

SXRESULT LoadByName(const char* name, SxMemPoolId pool, SxBankID& bankID, Reply reply) {
    // bankID is written even if queuing then fails; with no engine it is 0 and Load returns
    // SX_Fail.
    bankID = IDFromName(name);
    return Load(SxBankOpen_ByName, bankID, pool, reply);
}

SXRESULT LoadFromMemory(const void* memory, uint32_t size, SxBankID& bankID, Reply reply) {
    // Memory must be 16-byte aligned and hold the 24 bytes GetBankIDFromInMemorySpace needs. For
    // example, an address ending in 0x8 gives 8 % 16 != 0 and returns SX_InvalidParameter with
    // bankID untouched.
    if (!memory || reinterpret_cast<uintptr_t>(memory) % 16 != 0 || size < 24) return SX_InvalidParameter;
    bankID = CSxBankMgr::GetBankIDFromInMemorySpace(memory, size);
    // In-memory loads carry no pool, unlike loads by ID or name.
    SxBankCommand command = LoadCommand(SxBankOpen_Memory, bankID, SxInvalidPoolId);
    command.memory = memory;
    command.memorySize = size;
    return HandOver(std::move(command), reply);
}

SXRESULT Unload(SxBankID bankID, Reply reply, SxMemPoolId* pool = nullptr) {
    SxBankCommand command;
    command.type = SxBankCmd_Unload;
    command.bankID = bankID;
    return HandOver(std::move(command), reply, pool);
}

SXRESULT PrepareBankContent(SxPreparationType type, SxBankID bankID, SxBankContent content, Reply reply) {
    SxBankCommand command;
    // Any type other than SxPreparation_Load unprepares; the same choice is made for events and
    // game syncs below.
    command.type = type == SxPreparation_Load ? SxBankCmd_PrepareBank : SxBankCmd_UnprepareBank;
    command.bankID = bankID;
    command.content = content;
    return HandOver(std::move(command), reply);
}

// Copies the caller's array so the command owns its IDs once the call returns, as sent commands
// need. A null array or zero count gives an empty list, which the callers reject.
std::vector<uint32_t> Copied(const uint32_t* ids, uint32_t count) {
    std::vector<uint32_t> copied;
    if (ids && count > 0) copied.assign(ids, ids + count);
    return copied;
}

template <typename Char>
std::vector<uint32_t> Hashed(const Char** names, uint32_t count) {
    std::vector<uint32_t> ids;
    // A null names array gives an empty list; otherwise exactly `count` names are hashed in order.
    for (uint32_t i = 0; names && i < count; ++i) ids.push_back(GetIDFromString(names[i]));
    return ids;
}

SXRESULT PrepareEvents(SxPreparationType type, std::vector<uint32_t> ids, Reply reply) {
    // Rejected before queuing, so a sent call gets SX_InvalidParameter and no callback.
    if (ids.empty()) return SX_InvalidParameter;
    SxBankCommand command;
    command.type = type == SxPreparation_Load ? SxBankCmd_PrepareEvents : SxBankCmd_UnprepareEvents;
    command.ids = std::move(ids);
    return HandOver(std::move(command), reply);
}

SXRESULT PrepareSyncs(SxPreparationType type, uint32_t groupType, uint32_t groupID, std::vector<uint32_t> ids,
                      Reply reply) {
    if (ids.empty()) return SX_InvalidParameter;
    SxBankCommand command;
    command.type = SxBankCmd_PrepareGameSyncs;
    command.groupType = groupType;
    command.groupID = groupID;
    command.prepare = type == SxPreparation_Load;
    command.ids = std::move(ids);
    return HandOver(std::move(command), reply);
}

SXRESULT MediaFileCommand(uint32_t type, SxUniqueID mediaID, const char* fileName, Reply reply) {
    // Only an unload works without a file name; load and replace need a non-empty one.
    if (type != SxBankCmd_UnloadMediaFile && (!fileName || !fileName[0])) return SX_InvalidParameter;
    SxBankCommand command;
    command.type = type;
    command.mediaID = mediaID;
    // Copied into the command's string, so the caller's buffer may go once the call returns.
    if (fileName) command.fileName = fileName;
    return HandOver(std::move(command), reply);
}

}  // namespace

// Each media-file call comes as a waiting overload and a callback overload, differing only in the
// Reply.
SXRESULT LoadMediaFile(SxUniqueID mediaID, const char* fileName) {
    return MediaFileCommand(SxBankCmd_LoadMediaFile, mediaID, fileName, kWait);
}
SXRESULT LoadMediaFile(SxUniqueID mediaID, const char* fileName, SxBankCallbackFunc callback, void* cookie) {
    return MediaFileCommand(SxBankCmd_LoadMediaFile, mediaID, fileName, To(callback, cookie));
}
SXRESULT UnloadMediaFile(SxUniqueID mediaID) {
    return MediaFileCommand(SxBankCmd_UnloadMediaFile, mediaID, nullptr, kWait);
}
SXRESULT UnloadMediaFile(SxUniqueID mediaID, SxBankCallbackFunc callback, void* cookie) {
    return MediaFileCommand(SxBankCmd_UnloadMediaFile, mediaID, nullptr, To(callback, cookie));
}
SXRESULT ReplaceMediaFile(SxUniqueID mediaID, const char* fileName) {
    return MediaFileCommand(SxBankCmd_ReplaceMediaFile, mediaID, fileName, kWait);
}
SXRESULT ReplaceMediaFile(SxUniqueID mediaID, const char* fileName, SxBankCallbackFunc callback, void* cookie) {
    return MediaFileCommand(SxBankCmd_ReplaceMediaFile, mediaID, fileName, To(callback, cookie));
}

SXRESULT LoadBank(SxBankID bankID, SxMemPoolId pool) { return Load(SxBankOpen_ByID, bankID, pool, kWait); }
SXRESULT LoadBank(SxBankID bankID, SxBankCallbackFunc callback, void* cookie, SxMemPoolId pool) {
    return Load(SxBankOpen_ByID, bankID, pool, To(callback, cookie));
}
// Bank names go through BankIDFromName, which cuts at the first ".", not through GetIDFromString.
SXRESULT LoadBank(const char* name, SxMemPoolId pool, SxBankID& bankID) {
    return LoadByName(name, pool, bankID, kWait);
}
SXRESULT LoadBank(const wchar_t* name, SxMemPoolId pool, SxBankID& bankID) {
    return LoadByName(Narrow(name).c_str(), pool, bankID, kWait);
}
SXRESULT LoadBank(const char* name, SxBankCallbackFunc callback, void* cookie, SxMemPoolId pool, SxBankID& bankID) {
    return LoadByName(name, pool, bankID, To(callback, cookie));
}
SXRESULT LoadBank(const wchar_t* name, SxBankCallbackFunc callback, void* cookie, SxMemPoolId pool, SxBankID& bankID) {
    return LoadByName(Narrow(name).c_str(), pool, bankID, To(callback, cookie));
}
SXRESULT LoadBank(const void* memory, uint32_t size, SxBankID& bankID) {
    return LoadFromMemory(memory, size, bankID, kWait);
}
SXRESULT LoadBank(const void* memory, uint32_t size, SxBankCallbackFunc callback, void* cookie, SxBankID& bankID) {
    return LoadFromMemory(memory, size, bankID, To(callback, cookie));
}

// On a waited unload, `pool` receives the unloaded bank's pool from the completion.
SXRESULT UnloadBank(SxBankID bankID, SxMemPoolId* pool) { return Unload(bankID, kWait, pool); }
SXRESULT UnloadBank(SxBankID bankID, SxBankCallbackFunc callback, void* cookie) {
    return Unload(bankID, To(callback, cookie));
}
// Without an engine the name hashes to 0, and the unload then fails in Queue with SX_Fail.
SXRESULT UnloadBank(const char* name, SxMemPoolId* pool) { return Unload(IDFromName(name), kWait, pool); }
SXRESULT UnloadBank(const char* name, SxBankCallbackFunc callback, void* cookie) {
    return Unload(IDFromName(name), To(callback, cookie));
}
SXRESULT UnloadBank(const wchar_t* name, SxMemPoolId* pool) {
    return Unload(IDFromName(Narrow(name).c_str()), kWait, pool);
}
SXRESULT UnloadBank(const wchar_t* name, SxBankCallbackFunc callback, void* cookie) {
    return Unload(IDFromName(Narrow(name).c_str()), To(callback, cookie));
}

SXRESULT PrepareBank(SxPreparationType type, SxBankID bankID, SxBankContent content) {
    return PrepareBankContent(type, bankID, content, kWait);
}
SXRESULT PrepareBank(SxPreparationType type, SxBankID bankID, SxBankCallbackFunc callback, void* cookie,
                     SxBankContent content) {
    return PrepareBankContent(type, bankID, content, To(callback, cookie));
}
SXRESULT PrepareBank(SxPreparationType type, const char* name, SxBankContent content) {
    return PrepareBankContent(type, IDFromName(name), content, kWait);
}
SXRESULT PrepareBank(SxPreparationType type, const char* name, SxBankCallbackFunc callback, void* cookie,
                     SxBankContent content) {
    return PrepareBankContent(type, IDFromName(name), content, To(callback, cookie));
}
SXRESULT PrepareBank(SxPreparationType type, const wchar_t* name, SxBankContent content) {
    return PrepareBankContent(type, IDFromName(Narrow(name).c_str()), content, kWait);
}
SXRESULT PrepareBank(SxPreparationType type, const wchar_t* name, SxBankCallbackFunc callback, void* cookie,
                     SxBankContent content) {
    return PrepareBankContent(type, IDFromName(Narrow(name).c_str()), content, To(callback, cookie));
}

// A null array or zero count yields SX_InvalidParameter before anything is queued.
SXRESULT PrepareEvent(SxPreparationType type, const SxUniqueID* eventIDs, uint32_t count) {
    return PrepareEvents(type, Copied(eventIDs, count), kWait);
}
SXRESULT PrepareEvent(SxPreparationType type, const SxUniqueID* eventIDs, uint32_t count, SxBankCallbackFunc callback,
                      void* cookie) {
    return PrepareEvents(type, Copied(eventIDs, count), To(callback, cookie));
}
SXRESULT PrepareEvent(SxPreparationType type, const char** names, uint32_t count) {
    return PrepareEvents(type, Hashed(names, count), kWait);
}
SXRESULT PrepareEvent(SxPreparationType type, const char** names, uint32_t count, SxBankCallbackFunc callback,
                      void* cookie) {
    return PrepareEvents(type, Hashed(names, count), To(callback, cookie));
}
SXRESULT PrepareEvent(SxPreparationType type, const wchar_t** names, uint32_t count) {
    return PrepareEvents(type, Hashed(names, count), kWait);
}
SXRESULT PrepareEvent(SxPreparationType type, const wchar_t** names, uint32_t count, SxBankCallbackFunc callback,
                      void* cookie) {
    return PrepareEvents(type, Hashed(names, count), To(callback, cookie));
}

SXRESULT PrepareGameSyncs(SxPreparationType type, uint32_t groupType, uint32_t groupID, const uint32_t* ids,
                          uint32_t count) {
    return PrepareSyncs(type, groupType, groupID, Copied(ids, count), kWait);
}
SXRESULT PrepareGameSyncs(SxPreparationType type, uint32_t groupType, uint32_t groupID, const uint32_t* ids,
                          uint32_t count, SxBankCallbackFunc callback, void* cookie) {
    return PrepareSyncs(type, groupType, groupID, Copied(ids, count), To(callback, cookie));
}
SXRESULT PrepareGameSyncs(SxPreparationType type, uint32_t groupType, const char* groupName, const char** names,
                          uint32_t count) {
    // The group name is hashed with GetIDFromString, just like the sync names.
    return PrepareSyncs(type, groupType, GetIDFromString(groupName), Hashed(names, count), kWait);
}
SXRESULT PrepareGameSyncs(SxPreparationType type, uint32_t groupType, const char* groupName, const char** names,
                          uint32_t count, SxBankCallbackFunc callback, void* cookie) {
    return PrepareSyncs(type, groupType, GetIDFromString(groupName), Hashed(names, count), To(callback, cookie));
}
SXRESULT PrepareGameSyncs(SxPreparationType type, uint32_t groupType, const wchar_t* groupName, const wchar_t** names,
                          uint32_t count) {
    return PrepareSyncs(type, groupType, GetIDFromString(groupName), Hashed(names, count), kWait);
}
SXRESULT PrepareGameSyncs(SxPreparationType type, uint32_t groupType, const wchar_t* groupName, const wchar_t** names,
                          uint32_t count, SxBankCallbackFunc callback, void* cookie) {
    return PrepareSyncs(type, groupType, GetIDFromString(groupName), Hashed(names, count), To(callback, cookie));
}

// Waiting only: there is no callback form, and it must not be called from the bank thread.
SXRESULT ClearPreparedEvents() {
    SxBankCommand command;
    command.type = SxBankCmd_ClearPreparedEvents;
    return Wait(std::move(command));
}

// The engine is checked up front because the two commands are queued separately. Prepared events
// hold one reference per target node and are cleared first, so those references go back before the
// banks are freed. If that step fails, the banks are left loaded.
SXRESULT ClearBanks() {
    if (!SxEngineExists()) return SX_Fail;
    const SXRESULT result = ClearPreparedEvents();
    if (result != SX_Success) return result;
    SxBankCommand command;
    command.type = SxBankCmd_ClearBanks;
    return Wait(std::move(command));
}

// Returns SX_Success even when no engine exists and nothing was cancelled.
SXRESULT CancelBankCallbackCookie(void* cookie) {
    if (SxEngineExists()) SxBankMgr().Callbacks().CancelCookie(cookie);
    return SX_Success;
}

}  // namespace SX::SoundEngine
