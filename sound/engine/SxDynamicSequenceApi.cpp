/*
 * Holds the public dynamic-sequence calls and the audio-thread handlers they feed. Each public
 * call first checks that the engine exists, then looks the sequence up in the object index and
 * checks its closed flag, all on the caller's thread. It then queues a record. The handler looks
 * the sequence up again by playing ID and drops the record if the sequence has gone. Every lookup
 * adds a reference that its caller releases, except in LockPlaylist, whose reference stays until
 * UnlockPlaylist.
 */
#include "sound/engine/SxDynamicSequenceApi.h"

#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/dialogue/CSxDynamicSequence.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/registry/CSxRegistryMgr.h"

namespace SX {

namespace {

// Returns null when the ID is not in the dynamic-sequence table; otherwise the caller owns one
// added reference.
CSxDynamicSequence* FindSequence(SxPlayingID id) {
    return static_cast<CSxDynamicSequence*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_DynamicSequence, id));
}

// Only builds and enqueues the record and returns Enqueue's result; it does no lookup of its own.
SXRESULT QueueCommand(SxPlayingID id, CSxDynamicSequence::Command command, int32_t transitionMs = 0,
                      SxCurveInterpolation curve = SxCurve_Linear) {
    SxMsgDynamicSequenceCommand record;
    record.sequence = id;
    record.command = command;
    record.transitionMs = transitionMs;
    record.curve = curve;
    return SxAudioMgr().Enqueue(record.header, sizeof record);
}

// Unknown and closed sequences refuse every call.
SXRESULT Command(SxPlayingID id, CSxDynamicSequence::Command command, int32_t transitionMs = 0,
                 SxCurveInterpolation curve = SxCurve_Linear) {
    if (!SxEngineExists()) return SX_Fail;
    CSxDynamicSequence* sequence = FindSequence(id);
    if (!sequence) return SX_Fail;
    if (sequence->IsClosed()) {
        sequence->Release();
        return SX_Fail;
    }
    // Marking the sequence closed here, before the record is queued, makes every later call fail
    // at once, even while the close still waits in the queue.
    if (command == CSxDynamicSequence::Command_Close) sequence->MarkClosed();
    // The reference is dropped before queueing; the handler takes its own.
    sequence->Release();
    return QueueCommand(id, command, transitionMs, curve);
}

}  // namespace

void SxInstallDynamicSequenceHandlers(CSxAudioMgr& mgr) {
    mgr.SetHandler(SxMsg_DynamicSequenceGameObject, [](const SxQueuedMsgHeader& h) {
        const auto& record = SxMsgAs<SxMsgDynamicSequenceGameObject>(h);
        CSxDynamicSequence* sequence = FindSequence(record.sequence);
        if (!sequence) return;
        CSxRegisteredObj* object = SxRegistryMgr().GetObjAndAddref(record.gameObject);
        // A game object that is not registered reaches SetGameObject as null.
        sequence->SetGameObject(object);
        if (object) object->Release();
        sequence->Release();
    });
    mgr.SetHandler(SxMsg_DynamicSequenceCommand, [](const SxQueuedMsgHeader& h) {
        const auto& record = SxMsgAs<SxMsgDynamicSequenceCommand>(h);
        CSxDynamicSequence* sequence = FindSequence(record.sequence);
        if (!sequence) return;
        // Negative transition times become 0: -250 ms runs as 0, and 300 ms stays 300.
        sequence->Execute(static_cast<CSxDynamicSequence::Command>(record.command),
                          record.transitionMs > 0 ? static_cast<uint32_t>(record.transitionMs) : 0,
                          static_cast<SxCurveInterpolation>(record.curve));
        sequence->Release();
    });
}

namespace SoundEngine::DynamicSequence {

SxPlayingID Open(SxGameObjectID gameObject, uint32_t callbackFlags, SxCallbackFunc callback, void* cookie,
                 uint32_t type) {
    if (!SxEngineExists()) return 0;
    // The ID is drawn even when a later step fails, so a failed Open still uses one up.
    const SxPlayingID id = NextPlayingID();
    CSxDynamicSequence* sequence = CSxDynamicSequence::Create(id, type);
    if (!sequence) return 0;
    SxPostInfo post;
    post.playingID = id;
    post.gameObj = gameObject;
    post.callback = callback;
    post.pCookie = cookie;
    post.flags = callbackFlags;
    // On this failure and on the queueing failure below, the reference from Create is released and
    // 0 is returned; on success it is kept.
    if (SxPlayingMgr().AddPlayingID(post) != SX_Success) {
        sequence->Release();
        return 0;
    }
    SxMsgDynamicSequenceGameObject record;
    record.sequence = id;
    record.gameObject = gameObject;
    if (SxAudioMgr().Enqueue(record.header, sizeof record) != SX_Success) {
        // Undoes the pending count that AddPlayingID added, so the playing ID does not stay
        // pending.
        SxPlayingMgr().RemovePendingCount(id);
        sequence->Release();
        return 0;
    }
    return id;
}

SXRESULT Play(SxPlayingID id, int32_t transitionMs, SxCurveInterpolation curve) {
    return Command(id, CSxDynamicSequence::Command_Play, transitionMs, curve);
}
SXRESULT Pause(SxPlayingID id, int32_t transitionMs, SxCurveInterpolation curve) {
    return Command(id, CSxDynamicSequence::Command_Pause, transitionMs, curve);
}
SXRESULT Resume(SxPlayingID id, int32_t transitionMs, SxCurveInterpolation curve) {
    return Command(id, CSxDynamicSequence::Command_Resume, transitionMs, curve);
}
SXRESULT Stop(SxPlayingID id, int32_t transitionMs, SxCurveInterpolation curve) {
    return Command(id, CSxDynamicSequence::Command_Stop, transitionMs, curve);
}
// Break and Close carry no transition.
SXRESULT Break(SxPlayingID id) { return Command(id, CSxDynamicSequence::Command_Break, 0, SxCurve_Linear); }
SXRESULT Close(SxPlayingID id) { return Command(id, CSxDynamicSequence::Command_Close, 0, SxCurve_Linear); }

SxDynSeqPlaylist* LockPlaylist(SxPlayingID id) {
    if (!SxEngineExists()) return nullptr;
    // The look-up's reference stays with the lock until the unlock.
    CSxDynamicSequence* sequence = FindSequence(id);
    if (!sequence) return nullptr;
    if (sequence->IsClosed()) {
        sequence->Release();
        return nullptr;
    }
    // The reference from FindSequence is not released here; UnlockPlaylist releases it.
    return sequence->LockPlaylist();
}

SXRESULT UnlockPlaylist(SxPlayingID id) {
    if (!SxEngineExists()) return SX_Fail;
    CSxDynamicSequence* sequence = FindSequence(id);
    if (!sequence) return SX_Fail;
    bool waiting = false;
    // UnlockPlaylist sets waiting; a sequence that was waiting gets a ResumeWaiting command after
    // the unlock, and the result of queueing it is not checked.
    const SXRESULT result = sequence->UnlockPlaylist(waiting);
    if (result == SX_Success) {
        // On success there are two releases: this one for the lock's reference and the one below
        // for this lookup. On failure only the lookup's reference is released.
        sequence->Release();  // the lock's
        if (waiting) QueueCommand(id, CSxDynamicSequence::Command_ResumeWaiting);
    }
    sequence->Release();
    return result;
}

}  // namespace SoundEngine::DynamicSequence

}  // namespace SX
