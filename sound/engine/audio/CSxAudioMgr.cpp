/*
 * Runs the sound engine's message queue and its audio frames, and keeps the pending and paused
 * action lists. Game threads append records to a chunk ring under m_queueLock, and RenderAudio
 * closes each batch with an end-of-batch record and wakes the audio thread. The audio thread loops
 * through PerformWithOwnRandom and Perform: each pass applies closed batches, runs due pending
 * actions, then runs the lower engine once per buffer to refill. A posted event's actions become
 * SxPendingAction entries that run at once or wait in a list sorted by launch frame; pauses move
 * them to a list sorted by target. Init comes before Start, and Term stops the thread before it
 * tears down the queue and the lists.
 */
#include "sound/engine/audio/CSxAudioMgr.h"

#include <algorithm>
#include <mutex>

#include "core/Assert.h"
#include "platform/os/Clock.h"
#include "platform/os/Random.h"
#include "sound/engine/audio/ISxFrameStages.h"
#include "sound/engine/base/SxBehavioralExtensions.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/hierarchy/ISxBusRouting.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"
#include "sound/engine/paths/CSxPathMgr.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/playing/SxExternalSources.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/transitions/CSxTransitionMgr.h"
#include "sound/engine/transitions/SxTimingSettings.h"

namespace SX {

namespace {
// Each pending action adds one to its playing ID's count when scheduled and takes it back in Drop;
// a post record's own count is taken back when the record is applied or drained.
void AddPendingCount(SxPlayingID id) { SxPlayingMgr().AddPendingCount(id); }
void RemovePendingCount(SxPlayingID id) { SxPlayingMgr().RemovePendingCount(id); }
}  // namespace

// Term stops the thread first, so the audio thread never reads the queue or the lists while they
// are torn down.
CSxAudioMgr::~CSxAudioMgr() { Term(); }

SXRESULT CSxAudioMgr::Init(const SxInitSettings& settings) {
    // The batch counters start equal, so the reader finds nothing to apply until RenderAudio
    // closes a batch.
    m_batchesQueued = 0;
    m_batchesApplied = 0;
    g_uSxAudioFrameCounter = 0;
    m_lookAhead = settings.continuousPlaybackLookAhead;
    // The division truncates, so a queue size of two and a half chunks gives a ring of two chunks.
    return m_ring.Init(settings.commandQueueSize / SxChunkRing::kChunkSize, g_DefaultPoolId);
}

SXRESULT CSxAudioMgr::Start(const SxThreadProperties& properties) {
    m_spaceAvailable.Reset();
    m_stop = false;
    m_random = static_cast<uint32_t>(platform::QueryCounter());
    // Set before the thread exists, so an Enqueue racing the start may already wait for room; it
    // is cleared again if creation fails.
    m_threadRunning = true;
    SxThread::Create([](void* self) { static_cast<CSxAudioMgr*>(self)->ThreadMain(); }, this, properties, m_thread,
                     "SX::EventManager");
    if (!m_thread) {
        m_threadRunning = false;
        return SX_Fail;
    }
    return SX_Success;
}

void CSxAudioMgr::StopThread() {
    if (!m_thread) return;
    m_stop = true;
    // Wakes the thread's timed wait so that it sees m_stop without waiting out the lower engine's
    // wait time.
    m_wake.Set();
    m_thread->Join();
    m_thread.reset();
    {
        // Under the queue lock: a writer checks the flag and resets the event under it, so
        // the event set below cannot be lost between the two.
        platform::Lock lock(m_queueLock);
        m_threadRunning = false;
    }
    // A writer still waiting for room gives up instead of waiting for ever.
    m_spaceAvailable.Set();
}

// Each pass performs one round of frames, then sleeps until the lower engine's wait time passes or
// RenderAudio, Enqueue or StopThread sets m_wake.
void CSxAudioMgr::ThreadMain() {
    SetCurrentThreadIsAudioThread(true);
    CSxLEngine::StartOutput();
    while (!m_stop) {
        PerformWithOwnRandom();
        m_wake.Wait(CSxLEngine::GetWaitTime());
    }
    SetCurrentThreadIsAudioThread(false);
}

void CSxAudioMgr::Term() {
    StopThread();
    // Draining releases the references held by records that were never applied. Clearing the
    // pending actions puts their nodes on the free list, so the free list is freed last.
    DrainQueue();
    ClearPendingActions();
    while (m_freeNodes) {
        Node* next = m_freeNodes->next;
        MemoryMgr::Free(g_DefaultPoolId, m_freeNodes);
        m_freeNodes = next;
    }
}

void CSxAudioMgr::SetHandler(uint16_t type, SxMsgHandler handler) {
    QV_ASSERT(type < SxMsg_TypeCount, "a handler for a message type the queue does not have");
    // Handlers are read without a lock on the audio thread, so they must all be set before Start.
    m_handlers[type] = handler;
}

uint32_t CSxAudioMgr::ChunkCount() {
    platform::Lock lock(m_queueLock);
    return m_ring.ChunkCount();
}

SXRESULT CSxAudioMgr::Enqueue(SxQueuedMsgHeader& record, uint32_t size) {
    if (size > SxChunkRing::kChunkSize) return SX_MessageTooLarge;
    // The header stores the aligned size, which the reader adds to step to the next record, while
    // Append is given the unaligned size.
    record.size = static_cast<uint16_t>(SxChunkRing::AlignedSize(size));
    std::unique_lock<platform::CriticalSection> lock(m_queueLock);
    SXRESULT result = m_ring.Append(&record, size);
    while (result == SX_InsufficientMemory) {
        // Waiting for room is only safe on a game thread while the audio thread drains.
        if (IsAudioThread() || !m_threadRunning) return SX_InsufficientMemory;
        // The event is reset under the lock, after m_threadRunning is checked, so StopThread's Set
        // cannot fall between the check and the wait.
        m_spaceAvailable.Reset();
        // With this flag set, the reader drains every queued record instead of stopping at the
        // last closed batch, and then signals m_spaceAvailable.
        m_writerWaiting = true;
        lock.unlock();
        m_wake.Set();
        m_spaceAvailable.Wait();
        lock.lock();
        // Another writer may have taken the freed room, so the append is retried in a loop.
        result = m_ring.Append(&record, size);
    }
    return result;
}

SXRESULT CSxAudioMgr::RenderAudio() {
    bool wake = false;
    {
        platform::Lock lock(m_queueLock);
        if (!m_ring.IsEmpty()) {
            // The end record carries only a header. m_batchesQueued counts only end records that
            // made it into the ring.
            SxQueuedMsgHeader end{SxChunkRing::AlignedSize(sizeof(SxQueuedMsgHeader)), SxMsg_EndOfBatch};
            if (m_ring.Append(&end, sizeof end) == SX_Success)
                ++m_batchesQueued;
            else
                m_writerWaiting = true;  // no room to close the batch: the reader takes all that is queued
            wake = true;
        }
    }
    if (wake) m_wake.Set();
    return SX_Success;
}

void CSxAudioMgr::ProcessMsgQueue() {
    // Reads the atomics without the lock: with no writer waiting and every closed batch applied,
    // the records left belong to an unclosed batch and stay queued.
    if (!m_writerWaiting && m_batchesApplied == m_batchesQueued) return;
    std::unique_lock<platform::CriticalSection> lock(m_queueLock);
    bool batchEnded = false;
    while (!batchEnded) {
        const uint8_t* block;
        uint32_t bytes;
        if (!m_ring.PeekBlock(block, bytes)) break;
        // Records are applied outside the queue lock, so game threads can keep appending while
        // handlers run. Commit takes the lock again.
        lock.unlock();
        uint32_t consumed = 0;
        while (consumed < bytes && !batchEnded) {
            const auto& header = *reinterpret_cast<const SxQueuedMsgHeader*>(block + consumed);
            batchEnded = ApplyRecord(header);
            // The size is added after the record is applied, so the end record that stops the loop
            // is committed too. With two closed batches and none applied, the first end record
            // makes the count 1 and the loop goes on; the second makes it 2 and the loop stops.
            consumed += header.size;
        }
        lock.lock();
        m_ring.Commit(consumed);
    }
    m_writerWaiting = false;
    lock.unlock();
    // Set outside the lock; a writer waiting in Enqueue retries its append.
    m_spaceAvailable.Set();
}

bool CSxAudioMgr::ApplyRecord(const SxQueuedMsgHeader& record) {
    switch (record.type) {
        case SxMsg_EndOfBatch:
            ++m_batchesApplied;
            // True only at the end of the last closed batch, and only when no writer waits,
            // because a waiting writer needs the whole ring emptied.
            return m_batchesApplied == m_batchesQueued && !m_writerWaiting;
        case SxMsg_PostEvent:
            ApplyPostEvent(SxMsgAs<SxMsgPostEvent>(record));
            // Returns before the handler and ReleaseReferences, because ApplyPostEvent releases
            // the event and the external sources itself.
            return false;
        case SxMsg_StopPlayingID: {
            Selection selection;
            selection.playingID = SxMsgAs<SxMsgStopPlayingID>(record).playingID;
            StopPending(selection);
            break;
        }
        case SxMsg_ExecuteActionOnEvent:
            ApplyActionOnEvent(SxMsgAs<SxMsgExecuteActionOnEvent>(record));
            break;
        default:
            break;
    }
    // Runs after the reader's own handling of the record, and before ReleaseReferences, so the
    // handler still sees live objects.
    if (record.type < SxMsg_TypeCount && m_handlers[record.type]) m_handlers[record.type](record);
    ReleaseReferences(record);
    return false;
}

void CSxAudioMgr::ApplyActionOnEvent(const SxMsgExecuteActionOnEvent& record) {
    for (uint32_t i = 0; i < record.event->ActionCount(); ++i) {
        ISxEventAction* action = record.event->Action(i);
        // Break is treated as Stop for the pending entries of the event's other actions.
        if (action->ActionType() == SxActionType_Play) continue;  // applied to its target by the hierarchy
        Selection selection;
        selection.actionID = action->ActionID();
        selection.playingID = record.playingID;
        switch (record.kind) {
            case SxActionOnEvent_Stop:
            case SxActionOnEvent_Break:
                StopPending(selection);
                break;
            case SxActionOnEvent_Pause:
                PausePending(selection);
                break;
            case SxActionOnEvent_Resume:
                ResumePending(selection, false);
                break;
            default:
                break;
        }
    }
}

void CSxAudioMgr::ApplyPostEvent(const SxMsgPostEvent& record) {
    ISxPostedEvent* event = record.event;
    // Actions scoped to one game object run only for a registered object.
    const bool registered = record.gameObject == SxAllGameObjects || SxIsGameObjectRegistered(record.gameObject);
    for (uint32_t i = 0; i < event->ActionCount(); ++i) {
        ISxEventAction* action = event->Action(i);
        // The low bit of the action type marks an action scoped to one game object; other actions
        // are scheduled for all game objects.
        const bool scopedToObject = action->ActionType() & 1;
        if (scopedToObject && !registered) continue;
        auto* pending = SxNew<SxPendingAction>(g_DefaultPoolId);
        // When the allocation fails, the action is skipped and nothing is scheduled for it.
        if (!pending) continue;
        pending->action = action;
        pending->playingID = record.playingID;
        pending->callerPlayingID = record.callerPlayingID;
        pending->gameObject = scopedToObject ? record.gameObject : SxAllGameObjects;
        pending->externalSources = record.externalSources;
        // Each pending entry holds its own reference to the external sources; the record's
        // reference is released below.
        if (pending->externalSources.array) pending->externalSources.array->AddRef();
        EnqueueOrExecuteAction(pending);
    }
    // Comes after the loop, so the record's count is held while its actions add their own.
    RemovePendingCount(record.playingID);
    event->Release();
    if (record.externalSources.array) record.externalSources.array->Release();
}

void CSxAudioMgr::ReleaseReferences(const SxQueuedMsgHeader& record) {
    if (record.type == SxMsg_ExecuteActionOnEvent)
        SxMsgAs<SxMsgExecuteActionOnEvent>(record).event->Release();
    else if (record.type == SxMsg_SeekOnEvent)
        SxMsgAs<SxMsgSeekOnEvent>(record).event->Release();
}

// Runs only after StopThread. Post records get the same releases ApplyPostEvent would give, but
// their actions never run.
void CSxAudioMgr::DrainQueue() {
    platform::Lock lock(m_queueLock);
    const uint8_t* block;
    uint32_t bytes;
    while (m_ring.PeekBlock(block, bytes)) {
        for (uint32_t consumed = 0; consumed < bytes;) {
            const auto& header = *reinterpret_cast<const SxQueuedMsgHeader*>(block + consumed);
            if (header.type == SxMsg_PostEvent) {
                const auto& post = SxMsgAs<SxMsgPostEvent>(header);
                RemovePendingCount(post.playingID);
                post.event->Release();
                if (post.externalSources.array) post.externalSources.array->Release();
            } else {
                ReleaseReferences(header);
            }
            consumed += header.size;
        }
        m_ring.Commit(bytes);
    }
    // The ring is terminated, so Init must run again before the queue is used.
    m_ring.Term();
    m_batchesQueued = 0;
    m_batchesApplied = 0;
}

void CSxAudioMgr::PerformWithOwnRandom() {
    // Under the frame's lock: a game thread that performs frames while it holds the audio thread
    // and the audio thread itself never swap the sequence in and out at once.
    platform::Lock lock(g_csMain);
    // The frame's random state is swapped in before Perform and back out after, so draws in the
    // frames follow m_random and not the calling thread's sequence.
    m_random = platform::crt_swap_state(m_random);
    Perform();
    m_random = platform::crt_swap_state(m_random);
}

void CSxAudioMgr::Perform() {
    platform::Lock lock(g_csMain);
    // The message queue and the pending list are processed once more than there are buffers. With
    // two buffers, messages are applied three times, two frames run and the frame counter rises by
    // two; with zero, messages still apply but no frame runs.
    uint32_t buffers = CSxLEngine::GetNumBuffersToRefill();
    for (;;) {
        ProcessMsgQueue();
        ProcessPendingList();
        if (buffers == 0) break;
        SxBehavioralExtensions::Call(false);
        // Transitions and paths are given the number of the frame about to run.
        SxTransitionMgr().ProcessTransitionsList(g_uSxAudioFrameCounter + 1);
        SxPathMgr().ProcessPathsList(g_uSxAudioFrameCounter + 1);
        // The lower engine's frame starts with the limits and by handing the queued commands
        // to its voices, and ends with what the voices reported: instances started, ended or
        // destroyed.
        ISxFrameStages* stages = SxFrameStages();
        if (stages) stages->BeforeLowerFrame();
        CSxLEngine::Perform();
        if (stages) stages->AfterLowerFrame();
        ++g_uSxAudioFrameCounter;
        --buffers;
    }
    // Motion data is sent once after all frames, not per frame.
    if (CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active()) motion->RenderData();
}

// --- pending actions ---

CSxAudioMgr::Node* CSxAudioMgr::NewNode(SxPendingAction* pending) {
    // A node from the free list is reused before new memory is asked for; null only when both are
    // empty and the allocation fails.
    Node* node = m_freeNodes;
    if (node)
        m_freeNodes = node->next;
    else
        node = static_cast<Node*>(MemoryMgr::Malloc(g_DefaultPoolId, sizeof(Node)));
    if (node) *node = Node{nullptr, 0, pending};
    return node;
}

bool CSxAudioMgr::IsListed(const SxPendingAction* pending) const {
    // A linear walk of both lists; it is used only by the asserts.
    for (const Node* list : {m_pending, m_paused})
        for (const Node* node = list; node; node = node->next)
            if (node->action == pending) return true;
    return false;
}

void CSxAudioMgr::FreeNode(Node* node) {
    // Freed nodes go back to the free list and are returned to memory only in Term.
    node->next = m_freeNodes;
    m_freeNodes = node;
}

// The count and the reference are taken first, so the Drop that ends every path below balances
// them.
void CSxAudioMgr::EnqueueOrExecuteAction(SxPendingAction* pending) {
    AddPendingCount(pending->playingID);
    pending->action->AddRef();
    const uint32_t delay = pending->action->DelaySamples();
    // The delay is split into frames of 1024 samples and a sample offset. A delay of 3000 gives 2
    // frames and an offset of 952, so the action launches two frames later.
    uint32_t frames = delay >> 10;
    pending->launchFrame = g_uSxAudioFrameCounter;
    pending->sampleOffset = delay & 1023;
    if (delay <= 1023) return ExecuteNow(pending);
    // A chain of plays launches up to m_lookAhead frames early and adds those frames to its
    // offset. With a delay of 3000 and a look-ahead of 1, it waits 1 frame with an offset of 1976;
    // with a look-ahead of 2 or more, it runs at once with an offset of 3000.
    if (pending->action->ActionType() == SxActionType_PlayAndContinue) {
        const uint32_t lookAhead = frames < m_lookAhead ? frames : m_lookAhead;
        frames -= lookAhead;
        pending->sampleOffset = delay - (frames << 10);
        if (frames == 0) return ExecuteNow(pending);
    }
    pending->launchFrame += frames;
    // If no node can be had, the action is dropped without running.
    if (!InsertByLaunchFrame(pending)) Drop(pending);
}

bool CSxAudioMgr::InsertByLaunchFrame(SxPendingAction* pending) {
    QV_ASSERT(!IsListed(pending), "a pending action listed twice would run twice and be freed twice");
    Node* node = NewNode(pending);
    if (!node) return false;
    node->key = pending->launchFrame;
    Node** link = &m_pending;
    while (*link && (*link)->key <= node->key) link = &(*link)->next;
    node->next = *link;
    *link = node;
    return true;
}

bool CSxAudioMgr::InsertPaused(SxPendingAction* pending) {
    QV_ASSERT(!IsListed(pending), "a pending action listed twice would run twice and be freed twice");
    Node* node = NewNode(pending);
    if (!node) return false;
    // Resumed together, they go back to the pending list in this order: by target element.
    node->key = pending->action->TargetID();
    Node** link = &m_paused;
    while (*link && (*link)->key <= node->key) link = &(*link)->next;
    node->next = *link;
    *link = node;
    return true;
}

void CSxAudioMgr::ExecuteNow(SxPendingAction* pending) {
    pending->action->Execute(*pending);
    // An action that has run is always released and freed.
    Drop(pending);
}

void CSxAudioMgr::Drop(SxPendingAction* pending) {
    // No fade may reach the pending action once it is freed.
    pending->action->ReleaseHeldFades();
    RemovePendingCount(pending->playingID);
    pending->action->Release();
    if (pending->externalSources.array) pending->externalSources.array->Release();
    SxDelete(g_DefaultPoolId, pending);
}

uint32_t CSxAudioMgr::WaitingChainsUnder(SxUniqueID elementID, SxGameObjectID gameObject) const {
    uint32_t count = 0;
    for (const Node* list : {m_pending, m_paused})
        for (const Node* node = list; node; node = node->next) {
            const SxPendingAction& pending = *node->action;
            // Counts only chains of plays; a game object of SxAllGameObjects counts them for every
            // object.
            if (pending.action->ActionType() != SxActionType_PlayAndContinue) continue;
            if (gameObject != SxAllGameObjects && pending.gameObject != gameObject) continue;
            if (pending.action->ContinuesUnder(elementID)) ++count;
        }
    return count;
}

void CSxAudioMgr::ProcessPendingList() {
    // The head holds the earliest launch frame, so the walk stops at the first entry not yet due.
    while (m_pending && m_pending->key <= g_uSxAudioFrameCounter) {
        Node* node = m_pending;
        m_pending = node->next;
        // Out of order, an action due now would wait behind a later one.
        QV_ASSERT(!m_pending || m_pending->key >= node->key, "the pending list is out of launch order");
        SxPendingAction* pending = node->action;
        // The node is freed before the action runs, so any action the execution schedules can
        // reuse it.
        FreeNode(node);
        ExecuteNow(pending);
    }
}

namespace {
// The element and everything it plays through: its parents, then its output bus and the buses
// above that. Stops early when visit answers true.
template <class Visit>
bool ForElementAndAbove(SxUniqueID targetID, Visit visit) {
    // The element itself is checked first. An ID missing from the index checks only itself.
    if (visit(targetID)) return true;
    CSxIndexable* object = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, targetID);
    if (!object) return false;
    const auto* target = static_cast<const CSxParameterNodeBase*>(object);
    bool found = false;
    for (const CSxParameterNodeBase* node = target->Parent(); node && !found; node = node->Parent())
        found = visit(node->ID());
    const SxNodeCategory category = target->NodeCategory();
    // Buses are not routed further. Other elements also check the route VisitRoute reports, with
    // the visitor passed through the void pointer.
    if (!found && category != SxNodeCategory_Bus && category != SxNodeCategory_FeedbackBus)
        found = SxBusRouting().VisitRoute(
            target, [](SxUniqueID id, void* data) { return (*static_cast<Visit*>(data))(id); }, &visit);
    object->Release();
    return found;
}

// What an operation asks of an entry.
enum class Use { StopOrPause, Other };

bool Matches(const SxPendingAction& p, const CSxAudioMgr::Selection& s, Use use) {
    const uint16_t type = p.action->ActionType();
    // A bus's delayed release of its ducking is the bus's own: stops and pauses leave it be.
    if (use == Use::StopOrPause && type == SxActionType_DuckRelease) return false;
    // Each zero or all-objects field accepts anything. The target and exception checks walk the
    // hierarchy, so they come last.
    return (s.playingID == 0 || p.playingID == s.playingID) &&
           (s.gameObject == SxAllGameObjects || p.gameObject == s.gameObject) &&
           (s.actionID == 0 || p.action->ActionID() == s.actionID) && (s.includeResumeActions || (type >> 8) != 0x03) &&
           (s.targetID == 0 || CSxAudioMgr::IsElementOf(p.action->TargetID(), s.targetID)) &&
           (!s.exceptions || !CSxAudioMgr::IsExcepted(p.action->TargetID(), *s.exceptions));
}

CSxAudioMgr::Selection WithoutTarget(const CSxAudioMgr::Selection& s) {
    // The copy keeps every criterion except the target, so a chain aimed elsewhere can be matched
    // on the rest.
    CSxAudioMgr::Selection rest = s;
    rest.targetID = 0;
    return rest;
}

bool IsChain(const SxPendingAction& p) { return p.action->ActionType() == SxActionType_PlayAndContinue; }

// A pending item of a chain that goes through the selected element is held and released with it.
bool MatchesOrContinues(const SxPendingAction& p, const CSxAudioMgr::Selection& s, Use use) {
    if (Matches(p, s, use)) return true;
    // A chain aimed outside the selected element still matches when the rest of the selection
    // matches and one of its later items plays under that element.
    if (s.targetID == 0 || !IsChain(p)) return false;
    return Matches(p, WithoutTarget(s), use) && p.action->ContinuesUnder(s.targetID);
}

// A chain of plays waiting for its next item whose levels go through the stopped element moves
// to the level above it, or goes (true) when nothing is left above.
bool BreaksChain(SxPendingAction& p, const CSxAudioMgr::Selection& s, Use use) {
    if (s.targetID == 0 || !IsChain(p)) return false;
    // BreakToNode is given the entry and its result decides whether the entry goes.
    return Matches(p, WithoutTarget(s), use) && p.action->BreakToNode(s.targetID, p);
}

// Whether a stop drops the entry: a chain aimed at the stopped element itself goes; a chain
// through it first moves past it.
bool StopDrops(SxPendingAction& p, const CSxAudioMgr::Selection& s) {
    // Entries without a target to test, and actions that are not chains, use the plain match.
    if (!IsChain(p) || s.targetID == 0) return Matches(p, s, Use::StopOrPause);
    if (p.action->TargetID() == s.targetID && Matches(p, s, Use::StopOrPause)) return true;
    // The break runs first; the entry then goes when the break leaves nothing or when it matches
    // the full selection.
    return BreaksChain(p, s, Use::StopOrPause) || Matches(p, s, Use::StopOrPause);
}
}  // namespace

bool CSxAudioMgr::IsElementOf(SxUniqueID targetID, SxUniqueID elementID) {
    return ForElementAndAbove(targetID, [elementID](SxUniqueID id) { return id == elementID; });
}

bool CSxAudioMgr::IsExcepted(SxUniqueID targetID, const std::vector<SxUniqueID>& exceptions) {
    // An empty list returns at once and never looks up the index.
    if (exceptions.empty()) return false;
    return ForElementAndAbove(targetID, [&exceptions](SxUniqueID id) {
        return std::find(exceptions.begin(), exceptions.end(), id) != exceptions.end();
    });
}

void CSxAudioMgr::StopPending(const Selection& selection) {
    for (Node** list : {&m_pending, &m_paused})
        for (Node** link = list; *link;) {
            Node* node = *link;
            if (StopDrops(*node->action, selection)) {
                *link = node->next;
                Drop(node->action);
                FreeNode(node);
            } else {
                link = &node->next;
            }
        }
}

void CSxAudioMgr::BreakPending(const Selection& selection) {
    for (Node** list : {&m_pending, &m_paused})
        for (Node** link = list; *link;) {
            Node* node = *link;
            SxPendingAction& pending = *node->action;
            bool drop = false;
            // Plain plays go when they match. Chains need the other criteria and must lie under
            // the element; they then go only when BreakToNode reports nothing left, or when no
            // target is given.
            if (pending.action->ActionType() == SxActionType_Play) {
                drop = Matches(pending, selection, Use::Other);
            } else if (IsChain(pending) && Matches(pending, WithoutTarget(selection), Use::Other)) {
                const bool under = selection.targetID == 0 ||
                                   IsElementOf(pending.action->TargetID(), selection.targetID) ||
                                   pending.action->ContinuesUnder(selection.targetID);
                drop = under && (selection.targetID == 0 || pending.action->BreakToNode(selection.targetID, pending));
            }
            if (drop) {
                *link = node->next;
                Drop(node->action);
                FreeNode(node);
            } else {
                link = &node->next;
            }
        }
}

void CSxAudioMgr::PausePendingAction(const SxPendingAction* pending, uint32_t pauses) {
    // Zero pauses change nothing, and an entry in neither list is left alone.
    if (pauses == 0) return;
    for (Node* node = m_paused; node; node = node->next)
        if (node->action == pending) {
            node->action->pauseCount += pauses;
            return;
        }
    for (Node** link = &m_pending; *link; link = &(*link)->next) {
        Node* node = *link;
        if (node->action != pending) continue;
        *link = node->next;
        FreeNode(node);
        SxPendingAction* paused = const_cast<SxPendingAction*>(pending);
        paused->pausedFrame = g_uSxAudioFrameCounter;
        // Moving the entry counts as the first pause, so two pauses store 1 and the entry needs
        // two resumes, because a count of zero is resumed.
        paused->pauseCount = pauses - 1;
        if (!InsertPaused(paused)) Drop(paused);
        return;
    }
}

void CSxAudioMgr::RemovePendingAction(const SxPendingAction* pending) {
    for (Node** list : {&m_pending, &m_paused})
        for (Node** link = list; *link; link = &(*link)->next) {
            Node* node = *link;
            // Only the first node holding the entry is removed, then the entry is dropped.
            if (node->action != pending) continue;
            *link = node->next;
            FreeNode(node);
            Drop(const_cast<SxPendingAction*>(pending));
            return;
        }
}

void CSxAudioMgr::HeldFadeEnded(SxPendingAction* pending, int32_t kind) {
    uint32_t pauses = 0;
    switch (pending->action->HeldFadeEnded(kind, pauses)) {
        case SxHeldFadeEnd_Drop:
            RemovePendingAction(pending);
            break;
        // The held fade's end reports how many pauses to apply.
        case SxHeldFadeEnd_Pause:
            // Needing the resumes of the pauses its chain had when it was scheduled.
            PausePendingAction(pending, pauses);
            break;
        default:
            break;
    }
}

void CSxAudioMgr::NotifyPlayAndContinuePending(const CSxPBI* instance) {
    for (Node* list : {m_pending, m_paused})
        for (Node* node = list; node; node = node->next)
            if (IsChain(*node->action)) node->action->action->ForgetInstance(instance);
}

void SxPendingAction::TransUpdateValue(int32_t targetID, float, bool done) {
    // Only a finished fade of a chain of plays counts; the target ID reaches HeldFadeEnded as the
    // kind.
    if (!done || action->ActionType() != SxActionType_PlayAndContinue) return;
    SxAudioMgr().HeldFadeEnded(this, targetID);
}

void CSxAudioMgr::PausePending(const Selection& selection) {
    // Entries already paused are counted first, so entries moved from the pending list in the
    // second loop, starting at zero, are not counted twice.
    for (Node* node = m_paused; node; node = node->next)
        if (MatchesOrContinues(*node->action, selection, Use::StopOrPause)) ++node->action->pauseCount;
    for (Node** link = &m_pending; *link;) {
        Node* node = *link;
        if (!MatchesOrContinues(*node->action, selection, Use::StopOrPause)) {
            link = &node->next;
            continue;
        }
        *link = node->next;
        SxPendingAction* pending = node->action;
        FreeNode(node);
        pending->pausedFrame = g_uSxAudioFrameCounter;
        pending->pauseCount = 0;
        if (!InsertPaused(pending)) Drop(pending);
    }
}

void CSxAudioMgr::ResumePending(const Selection& selection, bool master) {
    for (Node* node = m_pending; node; node = node->next)
        if (IsChain(*node->action) && MatchesOrContinues(*node->action, selection, Use::Other))
            node->action->action->ChainResumed(master);
    for (Node** link = &m_paused; *link;) {
        Node* node = *link;
        SxPendingAction* pending = node->action;
        if (!MatchesOrContinues(*pending, selection, Use::Other)) {
            link = &node->next;
            continue;
        }
        // A paused entry with a count left loses one and stays paused, unless the resume is a
        // master one.
        if (pending->pauseCount != 0 && !master) {
            --pending->pauseCount;
            link = &node->next;
            continue;
        }
        *link = node->next;
        FreeNode(node);
        // The launch frame is pushed back by the time spent paused: launch 105, paused at 100 and
        // resumed at 130 gives 135, keeping the five frames it had left.
        pending->launchFrame += g_uSxAudioFrameCounter - pending->pausedFrame;
        if (!InsertByLaunchFrame(pending)) Drop(pending);
    }
}

void CSxAudioMgr::ClearPendingActions() {
    for (Node** list : {&m_pending, &m_paused})
        while (*list) {
            // Each entry is dropped without running, and its node goes to the free list.
            Node* node = *list;
            *list = node->next;
            Drop(node->action);
            FreeNode(node);
        }
}

}  // namespace SX
