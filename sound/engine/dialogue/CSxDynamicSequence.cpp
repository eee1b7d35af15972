/*
 * Plays a playlist, filled by the game, one audio node at a time on a game object. The game edits
 * the playlist between LockPlaylist and UnlockPlaylist, which hold a recursive mutex and record
 * the owning thread and lock depth. The audio thread takes items through GetNextToPlay under the
 * same mutex. Play and PlayNext start items; each instance reports back through ItemInstanceEnded,
 * which announces the item's end and starts the next one while the sequence plays and is not
 * paused. Pause and Resume nest through a counter, Stop and Break end the sequence along with its
 * pending actions and current item, and Close drops the creation reference.
 */
#include "sound/engine/dialogue/CSxDynamicSequence.h"

#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/dialogue/CSxDynamicSequencePBI.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/transitions/SxTimingSettings.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

namespace {
// The node comes back with a reference added; every caller releases it.
CSxParameterNodeBase* FindNode(SxUniqueID id) {
    return static_cast<CSxParameterNodeBase*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id));
}
}  // namespace

bool SxDynSeqPlaylist::Enqueue(SxUniqueID audioNodeID, uint32_t delayMs, void* customInfo) {
    // Returns false when the array cannot grow, and the playlist is then unchanged.
    return m_items.AddLast(SxDynSeqItem{audioNodeID, delayMs, customInfo});
}

SxDynSeqItem SxDynSeqPlaylist::TakeFirst() {
    // Expects a non-empty playlist; the caller checks the length first.
    const SxDynSeqItem item = m_items[0];
    m_items.Erase(0);
    return item;
}

CSxDynamicSequence* CSxDynamicSequence::Create(SxPlayingID playingID, uint32_t type) {
    auto* sequence = SxNew<CSxDynamicSequence>(g_DefaultPoolId, playingID, type);
    // The sequence is indexed only when allocation succeeded.
    if (sequence) SxObjectIndex().AddToIndex(sequence);
    return sequence;
}

CSxDynamicSequence::CSxDynamicSequence(SxPlayingID playingID, uint32_t type)
    : CSxPBIAware(playingID, SxIndex_DynamicSequence), m_type(type) {}

CSxDynamicSequence::~CSxDynamicSequence() {
    // Drops the reference that SetGameObject took.
    if (m_gameObj) m_gameObj->Release();
}

CSxPBI* CSxDynamicSequence::CreatePBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                                      const SxPriorityParams& priority) {
    // A sequence of type 0 chains its items sample-accurately: their instances keep that timing.
    SxPBIParams own = params;
    own.sampleAccurate = m_type == 0 ? 1 : params.sampleAccurate;
    return SxNew<CSxDynamicSequencePBI>(g_DefaultPoolId, node, source, own, priority, *this);
}

// --- the game's side ---

SxDynSeqPlaylist* CSxDynamicSequence::LockPlaylist() {
    // The recursive mutex stays held after this returns, until UnlockPlaylist. The separate owner
    // mutex guards the owner and depth fields, so the unlock can check who holds the lock; nested
    // locks from one thread raise the depth.
    m_lock.lock();
    std::lock_guard<std::mutex> guard(m_ownerLock);
    m_owner = std::this_thread::get_id();
    ++m_lockDepth;
    return &m_playlist;
}

SXRESULT CSxDynamicSequence::UnlockPlaylist(bool& waiting) {
    {
        std::lock_guard<std::mutex> guard(m_ownerLock);
        // Only the thread that holds the lock may let it go.
        if (m_lockDepth == 0 || m_owner != std::this_thread::get_id()) return SX_Fail;
        if (--m_lockDepth == 0) m_owner = std::thread::id();
    }
    // Read while the lock is still held, so the game learns that the audio thread found the
    // playlist empty and may need to send ResumeWaiting.
    waiting = m_state.load() == State_Waiting;
    m_lock.unlock();
    return SX_Success;
}

// --- the audio thread's side ---

void CSxDynamicSequence::SetGameObject(CSxRegisteredObj* gameObj) {
    // The new reference is added before the old one is released, so passing the current object
    // again cannot free it.
    if (gameObj) gameObj->AddRef();
    if (m_gameObj) m_gameObj->Release();
    m_gameObj = gameObj;
}

void CSxDynamicSequence::Execute(Command command, uint32_t transitionMs, SxCurveInterpolation curve) {
    // A command that is not listed does nothing.
    switch (command) {
        case Command_Play:
            Play(transitionMs, curve);
            break;
        case Command_Pause:
            Pause(transitionMs, curve);
            break;
        case Command_Resume:
            Resume(transitionMs, curve);
            break;
        case Command_Close:
            Close();
            break;
        case Command_Stop:
            Stop(transitionMs, curve);
            break;
        case Command_Break:
            Break();
            break;
        case Command_ResumeWaiting:
            ResumeWaiting();
            break;
    }
}

void CSxDynamicSequence::NotifyItemEnd(SxUniqueID node, void* customInfo) {
    SxPlayingMgr().NotifyEndOfDynamicSequenceItem(ID(), node, customInfo);
}

SxUniqueID CSxDynamicSequence::GetNextToPlay(uint32_t& delayMs, void*& customInfo) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    // A stopped sequence, or one with no game object, gives 0 and changes neither the playlist nor
    // the state.
    if (m_state == State_Stopped || !m_gameObj) return 0;
    while (m_playlist.Length()) {
        const SxDynSeqItem item = m_playlist.TakeFirst();
        if (item.audioNodeID == 0) {
            // An item with node 0 plays nothing; its end is announced at once and the next item is
            // taken.
            NotifyItemEnd(0, item.customInfo);
            continue;
        }
        delayMs = item.delayMs;
        customInfo = item.customInfo;
        return item.audioNodeID;
    }
    // An empty playlist leaves the sequence waiting until ResumeWaiting finds new items.
    m_state = State_Waiting;
    return 0;
}

SXRESULT CSxDynamicSequence::PlayItem(SxUniqueID id, uint32_t delayMs, uint32_t transitionMs,
                                      SxCurveInterpolation curve) {
    if (!m_gameObj) return SX_Fail;
    CSxParameterNodeBase* node = FindNode(id);
    if (!node) return SX_IDNotFound;
    SxPBIParams params;
    params.instigator = this;
    params.gameObj = m_gameObj;
    params.fade = SxFadeParams{transitionMs, curve};
    params.playingID = ID();
    // The delay becomes a start offset in samples. Example: at 48000 Hz the rate gives 48 samples
    // per ms, so a 250 ms delay gives 12000.
    params.sampleOffset = SxTimingSettings::sampleRate / 1000 * delayMs;
    params.firstPlay = 1;
    const SXRESULT result = node->Play(params);
    node->Release();
    return result;
}

SXRESULT CSxDynamicSequence::PlayNext(uint32_t transitionMs, SxCurveInterpolation curve) {
    for (;;) {
        uint32_t delayMs = 0;
        void* customInfo = nullptr;
        const SxUniqueID node = GetNextToPlay(delayMs, customInfo);
        if (node == 0) return SX_Success;
        m_current = SxDynSeqItem{node, delayMs, customInfo};
        // A successful call is not enough: a live instance must also exist, or the item counts as
        // ended.
        if (PlayItem(node, delayMs, transitionMs, curve) == SX_Success && m_liveInstances) return SX_Success;
        // Nothing of the item plays: it has ended, and the next one is tried.
        m_current = SxDynSeqItem();
        NotifyItemEnd(node, customInfo);
    }
}

SXRESULT CSxDynamicSequence::Play(uint32_t transitionMs, SxCurveInterpolation curve) {
    // A sequence that is already playing, or one that is paused, is left as it is.
    if (m_state == State_Playing || m_pauseCount) return SX_Success;
    m_state = State_Playing;
    return PlayNext(transitionMs, curve);
}

void CSxDynamicSequence::ItemInstanceEnded(bool startFailed) {
    // The count never goes below 0.
    if (m_liveInstances) --m_liveInstances;
    // An engine that terminates starts nothing more.
    if (startFailed || m_liveInstances || CSxURenderer::IsTerminating()) return;
    const SxDynSeqItem ended = m_current;
    // The current item is cleared even when stopped; the end is then not announced.
    m_current = SxDynSeqItem();
    if (m_state == State_Stopped) return;
    NotifyItemEnd(ended.audioNodeID, ended.customInfo);
    // The next item starts with no fade.
    if (m_state == State_Playing && m_pauseCount == 0) PlayNext(0, SxCurve_Linear);
}

void CSxDynamicSequence::ActOnCurrent(SxActionKind kind, uint32_t transitionMs, SxCurveInterpolation curve) {
    // With no current item, or a node no longer found, nothing is done.
    if (m_current.audioNodeID == 0) return;
    CSxParameterNodeBase* node = FindNode(m_current.audioNodeID);
    if (!node) return;
    SxActionParams params;
    params.kind = kind;
    params.gameObj = m_gameObj;
    params.playingID = ID();
    params.transitionMs = transitionMs;
    params.curve = curve;
    params.targetID = m_current.audioNodeID;
    node->ExecuteAction(params);
    node->Release();
}

void CSxDynamicSequence::Pause(uint32_t transitionMs, SxCurveInterpolation curve) {
    if (m_state == State_Stopped) return;
    // Only the first of nested pauses acts; later ones only count.
    if (++m_pauseCount != 1) return;
    CSxAudioMgr::Selection selection;
    selection.playingID = ID();
    SxAudioMgr().PausePending(selection);
    ActOnCurrent(SxActionKind_Pause, transitionMs, curve);
}

void CSxDynamicSequence::Resume(uint32_t transitionMs, SxCurveInterpolation curve) {
    // An unmatched resume is ignored, and only the resume that brings the count to 0 acts.
    if (m_pauseCount == 0 || --m_pauseCount != 0) return;
    CSxAudioMgr::Selection selection;
    selection.playingID = ID();
    SxAudioMgr().ResumePending(selection, false);
    ActOnCurrent(SxActionKind_Resume, transitionMs, curve);
    GoOn(transitionMs, curve);
}

void CSxDynamicSequence::GoOn(uint32_t transitionMs, SxCurveInterpolation curve) {
    // An item that ended while paused, or a sequence not playing, goes on now.
    if (m_state != State_Playing)
        Play(transitionMs, curve);
    else if (m_liveInstances == 0)
        PlayNext(transitionMs, curve);
}

void CSxDynamicSequence::Stop(uint32_t transitionMs, SxCurveInterpolation curve) {
    // Unlike Break, this acts even on a stopped sequence, and the current item stops with the
    // given fade.
    m_state = State_Stopped;
    m_pauseCount = 0;
    CSxAudioMgr::Selection selection;
    selection.playingID = ID();
    SxAudioMgr().StopPending(selection);
    ActOnCurrent(SxActionKind_Stop, transitionMs, curve);
}

void CSxDynamicSequence::Break() {
    if (m_state == State_Stopped) return;
    m_state = State_Stopped;
    m_pauseCount = 0;
    CSxAudioMgr::Selection selection;
    selection.playingID = ID();
    SxAudioMgr().StopPending(selection);
    // The current item gets a break action, with no fade.
    ActOnCurrent(SxActionKind_Break, 0, SxCurve_Linear);
}

void CSxDynamicSequence::Close() {
    // Marked before Release, since Release may free the sequence; nothing runs after it.
    m_closed = true;
    SxPlayingMgr().RemovePendingCount(ID());
    // The creation's reference: the sequence goes once its items and the game let go of it.
    Release();
}

void CSxDynamicSequence::ResumeWaiting() {
    if (m_state != State_Waiting) return;
    bool empty;
    {
        std::lock_guard<std::recursive_mutex> guard(m_lock);
        // The lock is held only to read the length; Play takes it again through GetNextToPlay,
        // which the recursive mutex allows.
        empty = m_playlist.Length() == 0;
    }
    if (!empty) Play(0, SxCurve_Linear);
}

void CSxDynamicSequence::ApplyActionKind(SxActionKind kind, CSxRegisteredObj* gameObj) {
    // A null game object applies to every sequence; otherwise only the sequence with that game
    // object is affected.
    if (gameObj && gameObj != m_gameObj) return;
    switch (kind) {
        case SxActionKind_Stop:
            m_state = State_Stopped;
            m_pauseCount = 0;
            break;
        case SxActionKind_Pause:
            if (m_state != State_Stopped) ++m_pauseCount;
            break;
        case SxActionKind_Resume:
            // A resume here goes on with no fade.
            if (m_pauseCount != 0 && --m_pauseCount == 0) GoOn(0, SxCurve_Linear);
            break;
        default:
            break;
    }
}

void CSxDynamicSequence::ApplyActionKindToAll(SxActionKind kind, CSxRegisteredObj* gameObj) {
    // Under the table's lock: the game may let a sequence go meanwhile.
    SxIDTable& table = SxObjectIndex().Table(SxIndex_DynamicSequence);
    platform::Lock lock(table.Lock());
    for (CSxIndexable* item : table.Items()) static_cast<CSxDynamicSequence*>(item)->ApplyActionKind(kind, gameObj);
}

}  // namespace SX
