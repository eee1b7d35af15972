/*
 * Keeps the music contexts that events start, steps them once per audio frame and releases each
 * one that is done, balancing the playing manager's active count and the segment-info table as it
 * goes. Install wires the frame step and the state, record and execute-on-all hooks into the sound
 * engine. State changes that must wait for a sync point are queued as numbered records, scheduled
 * on the context whose sync point comes first, and later executed or rescheduled by number.
 * Segment positions are copied each frame into a locked table that game threads read.
 */
#include "sound/music/CSxMusicRenderer.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <new>
#include <vector>

#include "core/Logger.h"
#include "platform/os/Clock.h"
#include "platform/os/Threads.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/engine/base/SxAudioThread.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/dsp/SxAudioBuffer.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/records/SxHircReader.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/upper/CSxURenderer.h"
#include "sound/music/CSxMusicContainers.h"
#include "sound/music/CSxMusicCtx.h"
#include "sound/music/CSxMusicSegment.h"
#include "sound/music/CSxMusicTrack.h"
#include "sound/music/SxGridNotifier.h"
#include "sound/music/SxMusicEngine.h"

namespace SX {
namespace {

enum SxMusicHircType : uint8_t {
    SxHirc_MusicSegment = 10,
    SxHirc_MusicTrack = 11,
    SxHirc_MusicSwitch = 12,
    SxHirc_MusicRanSeq = 13,
};

std::atomic<bool> g_initialized{false};
std::atomic<float> g_lookAheadScale{1.0f};
// Term waits this long in all for the audio thread to release the stopped music.
constexpr uint32_t kTermWaitMs = 1000;
// Term sleeps in slices of this length and rechecks the count between them, so it waits at most
// 1000 / 20 = 50 times.
constexpr uint32_t kTermWaitStepMs = 20;

// Takes over the reference of a new node: on failure nothing is stored in *out and the node is
// released. A null node means SX_Fail.
template <typename Node>
SXRESULT ReadNew(Node* node, const uint8_t* body, uint32_t size, CSxIndexable** out) {
    if (!node) return SX_Fail;
    SXRESULT result;
    // A record whose reading runs out of memory is refused like any other that fails.
    try {
        result = node->SetInitialValues(body, size);
    } catch (const std::bad_alloc&) {
        result = SX_InsufficientMemory;
    }
    if (result != SX_Success) {
        node->Release();
        return result;
    }
    *out = node;
    return SX_Success;
}

// One row per play that asked for segment info; stamp is the counter reading when info was
// captured, the base for extrapolation.
struct SegmentInfoRecord {
    SxPlayingID playingID;
    SxSegmentInfo info;
    int64_t stamp;
};

struct PendingStateChange {
    uint32_t record;
    uint32_t group;
    uint32_t state;
    bool executed;  // applied, or superseded by a newer change of the group
};

// The contexts and deferred state changes belong to the audio thread (under the global audio
// lock); the segment-info table is read by game threads under its own lock.
struct RendererState {
    std::vector<std::unique_ptr<CSxMusicCtx>> contexts;
    // Mirrors contexts.size() for readers outside the audio lock, such as Term's wait loop;
    // removed is set at each release to wake that wait early.
    std::atomic<uint32_t> count{0};
    platform::Event removed{false, false};
    std::vector<PendingStateChange> pending;  // oldest first
    uint32_t nextRecord = 1;
    platform::CriticalSection infoLock;
    std::vector<SegmentInfoRecord> infos;
};

RendererState& State() {
    static RendererState state;
    return state;
}

void RemoveInfo(SxPlayingID playingID) {
    RendererState& s = State();
    platform::Lock lock(s.infoLock);
    s.infos.erase(std::remove_if(s.infos.begin(), s.infos.end(),
                                 [&](const SegmentInfoRecord& r) { return r.playingID == playingID; }),
                  s.infos.end());
}

// The info row goes first and the active count taken in PlayNode is dropped only after the context
// is destroyed; count and the event come last so Term's wait sees the release.
void ReleaseContext(std::unique_ptr<CSxMusicCtx> ctx) {
    const SxPlayingID playingID = ctx->PlayingID();
    if (ctx->CallbackFlags() & SxMusicCallback_SegmentInfo) RemoveInfo(playingID);
    ctx.reset();
    if (playingID) SxPlayingMgr().RemoveItemActiveCount(playingID);
    State().count.fetch_sub(1);
    State().removed.Set();
}

void ReleaseAll() {
    std::vector<std::unique_ptr<CSxMusicCtx>> contexts;
    contexts.swap(State().contexts);
    for (auto& ctx : contexts) ReleaseContext(std::move(ctx));
}

// A null game object and playing ID 0 are wildcards, and both filters must pass. Example: gameObj
// null and playingID 7 match every context of playing ID 7 on any object.
bool Matches(const CSxMusicCtx& ctx, const SxActionParams& params) {
    return (!params.gameObj || ctx.GameObj() == params.gameObj) &&
           (params.playingID == 0 || ctx.PlayingID() == params.playingID);
}

template <typename Fn>
void ForMatching(const SxActionParams& params, Fn fn) {
    for (const auto& ctx : State().contexts)
        if (Matches(*ctx, params)) fn(*ctx);
}

// Seek passes bits 0 and 1 of seekBits as two flags and notifies the playing manager only when the
// seek succeeded and the context has a playing ID; unlisted kinds are ignored.
void ApplyAction(CSxMusicCtx& ctx, const SxActionParams& params) {
    switch (params.kind) {
        case SxActionKind_Stop:
            ctx.Stop(params.transitionMs, params.curve);
            break;
        case SxActionKind_Pause:
            ctx.Pause(params.transitionMs, params.curve);
            break;
        case SxActionKind_Resume:
            ctx.Resume(params.flags[2] != 0, params.transitionMs, params.curve);
            break;
        case SxActionKind_Seek:
            if (ctx.Seek(params.seekValue, params.seekBits & 1, params.seekBits & 2) && ctx.PlayingID())
                SxPlayingMgr().NotifyMusic(ctx.PlayingID());
            break;
        default:
            break;
    }
}

// Stop, pause and resume over everything (stop all, a playing ID's stop, global actions): the
// music contexts follow, except those whose node lies under an exception.
void OnExecuteOnAll(const SxActionParams& params, const std::vector<SxUniqueID>& exceptions) {
    // Climbs from the context's node through every parent; the context is skipped when the node or
    // any ancestor is in exceptions, so a container's ID spares all music started below it.
    ForMatching(params, [&](CSxMusicCtx& ctx) {
        for (const CSxParameterNodeBase* node = &ctx.Node(); node; node = node->Parent())
            if (std::find(exceptions.begin(), exceptions.end(), node->ID()) != exceptions.end()) return;
        ApplyAction(ctx, params);
    });
}

// What the sound engine asks of the music: state changes its music waits for, the records of
// music nodes, and actions over everything.
class MusicSeams final : public ISxStateHook, public ISxHircObjectReader, public ISxExecuteOnAllListener {
public:
    void ExecuteOnAll(const SxActionParams& params, const std::vector<SxUniqueID>& exceptions) override {
        OnExecuteOnAll(params, exceptions);
    }
    bool TakeOverStateChange(uint32_t groupID, uint32_t stateID) override {
        return CSxMusicRenderer::SetStateHook(groupID, stateID);
    }
    SXRESULT ReadHircObject(uint8_t type, const uint8_t* body, uint32_t size, SxBankID bank,
                            CSxIndexable** object) override {
        return CSxMusicRenderer::HircObjectHook(type, body, size, bank, object);
    }
};

MusicSeams g_musicSeams;

// The three hooks are set to the one g_musicSeams object, so a second Init installs the same
// object again.
void Install() {
    // Installing again (a second Init) must not step the music twice a frame.
    SoundEngine::RemoveBehavioralExtension(&CSxMusicRenderer::PerformFrame);
    SoundEngine::AddBehavioralExtension(&CSxMusicRenderer::PerformFrame);
    SoundEngine::SetStateHook(&g_musicSeams);
    SoundEngine::SetHircObjectHook(&g_musicSeams);
    CSxURenderer::SetExecuteOnAllHook(&g_musicSeams);
}

}  // namespace

// Always succeeds. A new scale reaches only tracks read afterwards, since each track computes its
// look-ahead when it first loads.
SXRESULT CSxMusicRenderer::Init(float lookAheadScale) {
    {
        platform::Lock lock(g_csMain);
        g_lookAheadScale = lookAheadScale;
        g_initialized = true;
    }
    Install();
    return SX_Success;
}

void CSxMusicRenderer::Term() {
    if (!g_initialized) return;
    RendererState& s = State();
    if (s.count > 0 && SoundEngine::IsInitialized()) {
        SoundEngine::StopAll();
        // The audio thread releases the stopped contexts in its next frames; without one (or
        // when it is stuck) the wait ends and they are released here.
        for (uint32_t waited = 0; s.count > 0 && waited < kTermWaitMs; waited += kTermWaitStepMs)
            s.removed.Wait(kTermWaitStepMs);
    }
    // From here under g_csMain: leftover contexts are released on this thread, and pending state
    // changes are dropped without being applied.
    platform::Lock lock(g_csMain);
    if (!s.contexts.empty())
        SD_WARNING(Debug::kLogSevere, "music engine: %zu music contexts still playing at termination are released",
                   s.contexts.size());
    ReleaseAll();
    s.pending.clear();
    SoundEngine::RemoveBehavioralExtension(&CSxMusicRenderer::PerformFrame);
    // Only the music's own: a hook installed before it stays.
    SoundEngine::RemoveStateHook(&g_musicSeams);
    SoundEngine::RemoveHircObjectHook(&g_musicSeams);
    CSxURenderer::RemoveExecuteOnAllHook(&g_musicSeams);
    {
        platform::Lock infoLock(s.infoLock);
        s.infos.clear();
    }
    g_lookAheadScale = 1.0f;
    g_initialized = false;
}

bool CSxMusicRenderer::IsInitialized() { return g_initialized; }

float CSxMusicRenderer::LookAheadScale() { return g_lookAheadScale; }

uint32_t CSxMusicRenderer::ContextCount() { return State().count; }

// Refused before Init. When Create fails the active count taken just before is given back, so the
// event is not held by a context that never existed.
SXRESULT CSxMusicRenderer::PlayNode(CSxMusicNode& node, const SxPBIParams& params) {
    if (!g_initialized) return SX_Fail;
    SxMusicPlayParams play;
    play.gameObj = params.gameObj;
    play.playingID = params.playingID;
    play.externalSources = params.externalSources;
    play.sampleOffset = params.sampleOffset;
    // The context keeps the event alive until it is released.
    if (play.playingID) SxPlayingMgr().AddItemActiveCount(play.playingID, &play.callbackFlags);
    std::unique_ptr<CSxMusicCtx> ctx = CSxMusicCtx::Create(node, play);
    if (!ctx) {
        if (play.playingID) SxPlayingMgr().RemoveItemActiveCount(play.playingID);
        return SX_Fail;
    }
    RendererState& s = State();
    // The row starts empty and stamped now; a reader gets a zero info until the first frame fills
    // it.
    if (play.callbackFlags & SxMusicCallback_SegmentInfo) {
        platform::Lock lock(s.infoLock);
        s.infos.push_back({play.playingID, SxSegmentInfo{}, platform::QueryCounter()});
    }
    if (play.playingID) SxPlayingMgr().NotifyMusic(play.playingID);
    s.contexts.push_back(std::move(ctx));
    s.count.fetch_add(1);
    return SX_Success;
}

// Only contexts started on this very node, compared by address, are touched; it returns SX_Success
// even when none matched.
SXRESULT CSxMusicRenderer::ExecuteNodeAction(CSxMusicNode& node, const SxActionParams& params) {
    ForMatching(params, [&](CSxMusicCtx& ctx) {
        if (&ctx.Node() == &node) ApplyAction(ctx, params);
    });
    return SX_Success;
}

void CSxMusicRenderer::PerformFrame(bool lastCall) {
    RendererState& s = State();
    if (lastCall) {
        ReleaseAll();
        s.pending.clear();
        return;
    }
    for (size_t i = 0; i < s.contexts.size(); ++i) {
        CSxMusicCtx& ctx = *s.contexts[i];
        // Taken before the frame is stepped: the position where the frame about to be rendered
        // starts, stamped now, from which a reader extrapolates.
        SxSegmentInfo info;
        // Every row of the playing ID is refreshed; the info lock is held only for the copy, never
        // across Execute.
        if ((ctx.CallbackFlags() & SxMusicCallback_SegmentInfo) && ctx.GetPlayingSegmentInfo(info)) {
            platform::Lock lock(s.infoLock);
            for (SegmentInfoRecord& record : s.infos) {
                if (record.playingID != ctx.PlayingID()) continue;
                record.info = info;
                record.stamp = platform::QueryCounter();
            }
        }
        ctx.Execute();
    }
    // Done contexts are removed after all were stepped; i advances only when a context stays,
    // because erase shifts the next one into slot i.
    for (size_t i = 0; i < s.contexts.size();) {
        if (!s.contexts[i]->IsDone()) {
            ++i;
            continue;
        }
        std::unique_ptr<CSxMusicCtx> done = std::move(s.contexts[i]);
        s.contexts.erase(s.contexts.begin() + static_cast<std::ptrdiff_t>(i));
        ReleaseContext(std::move(done));
    }
}

namespace {

// The music context whose sync point for the group comes first, and its delay; null when the
// change need not wait (a sync point within the next frame is as good as now).
CSxMusicCtx* FirstStateSync(uint32_t groupID, int64_t& best) {
    // The smallest delay wins and ties keep the earlier context in the list. The result is null
    // when that delay is at most one frame: were a frame 1024 samples, a delay of 1024 applies now
    // and 1025 waits.
    CSxMusicCtx* chosen = nullptr;
    for (const auto& ctx : State().contexts) {
        int64_t delay;
        if (!ctx->DelayToStateSync(groupID, delay)) continue;
        if (!chosen || delay < best) {
            chosen = ctx.get();
            best = delay;
        }
    }
    return chosen && best - static_cast<int64_t>(SxFrameLength) > 0 ? chosen : nullptr;
}

}  // namespace

// Records are numbered in increasing order, so pending stays oldest first; the chosen context
// keeps the record number and hands it back when the sync point arrives.
bool CSxMusicRenderer::SetStateHook(uint32_t groupID, uint32_t stateID) {
    RendererState& s = State();
    int64_t best = 0;
    CSxMusicCtx* chosen = FirstStateSync(groupID, best);
    if (!chosen) return false;
    const uint32_t record = s.nextRecord++;
    s.pending.push_back({record, groupID, stateID, false});
    chosen->ScheduleStateChange(best, record);
    return true;
}

// An unknown record is ignored. The entry is copied before erase invalidates it, and older changes
// of its group are marked executed. Example: A then B of one group are pending and B's time comes
// first; B applies, and when A's time comes A is only erased.
void CSxMusicRenderer::ExecutePendingStateChange(uint32_t record) {
    RendererState& s = State();
    auto it = std::find_if(s.pending.begin(), s.pending.end(),
                           [&](const PendingStateChange& p) { return p.record == record; });
    if (it == s.pending.end()) return;
    const PendingStateChange change = *it;
    // The older changes of the group are superseded by this one.
    for (auto older = s.pending.begin(); older != it; ++older)
        if (older->group == change.group) older->executed = true;
    s.pending.erase(it);
    if (change.executed) return;
    SxStateMgr().SetStateInternal(change.group, change.state, false, true);
}

// A superseded entry is just erased. Otherwise the record keeps its place in the queue and goes to
// whichever context now gives the group the first sync point, or is applied at once, which also
// supersedes older changes of the group.
void CSxMusicRenderer::RescheduleOrExecutePendingStateChange(uint32_t record) {
    RendererState& s = State();
    auto it = std::find_if(s.pending.begin(), s.pending.end(),
                           [&](const PendingStateChange& p) { return p.record == record; });
    if (it == s.pending.end()) return;
    if (it->executed) {
        s.pending.erase(it);
        return;
    }
    int64_t delay = 0;
    if (CSxMusicCtx* chosen = FirstStateSync(it->group, delay))
        chosen->ScheduleStateChange(delay, record);
    else
        ExecutePendingStateChange(record);
}

// Extrapolation adds the time since the stamp, converted from counter ticks to ms, only while the
// active, pre-entry or post-exit length is positive. Example: at 10,000,000 ticks per second,
// 50,000 ticks since the stamp add 5 ms. Fails when no row holds the playing ID.
SXRESULT CSxMusicRenderer::GetPlayingSegmentInfo(SxPlayingID playingID, SxSegmentInfo& info, bool extrapolate) {
    RendererState& s = State();
    platform::Lock lock(s.infoLock);
    for (const SegmentInfoRecord& record : s.infos) {
        if (record.playingID != playingID) continue;
        info = record.info;
        if (extrapolate && (info.iActiveMs > 0 || info.iPreEntryMs > 0 || info.iPostExitMs > 0)) {
            const double perMs = static_cast<double>(platform::CounterFrequency()) / 1000.0;
            info.iPositionMs +=
                static_cast<int32_t>(static_cast<double>(platform::QueryCounter() - record.stamp) / perMs);
        }
        return SX_Success;
    }
    return SX_Fail;
}

// *object is cleared first so every failure leaves it null. The ID is peeked from the body, and
// node readers get the whole body again from its start.
SXRESULT CSxMusicRenderer::HircObjectHook(uint8_t type, const uint8_t* body, uint32_t size, SxBankID,
                                          CSxIndexable** object) {
    *object = nullptr;
    if (type < SxHirc_MusicSegment || type > SxHirc_MusicRanSeq) return SX_Refused;
    SxReadCursor cursor(body, size);
    uint32_t id;
    if (!cursor.U32(id)) return SX_Fail;
    // An indexed node is returned with the reference just added; a track is re-read in reload mode
    // under g_csMain, and a failed re-read drops that reference.
    if (CSxIndexable* existing = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id)) {
        if (type == SxHirc_MusicTrack) {
            auto* track = dynamic_cast<CSxMusicTrack*>(existing);
            SXRESULT result = SX_Fail;
            if (track) {
                platform::Lock lock(g_csMain);
                result = track->SetInitialValues(body, size, true);
            }
            if (result != SX_Success) {
                SD_WARNING(Debug::kLogSevere, "music track %u could not be read again: %d", id, result);
                existing->Release();
                return result;
            }
        }
        *object = existing;
        return SX_Success;
    }
    platform::Lock lock(g_csMain);
    switch (type) {
        case SxHirc_MusicSegment:
            return ReadNew(CSxMusicSegment::Create(id), body, size, object);
        case SxHirc_MusicTrack:
            return ReadNew(CSxMusicTrack::Create(id), body, size, object);
        case SxHirc_MusicSwitch:
            return ReadNew(CSxMusicSwitchCntr::Create(id), body, size, object);
        // The range check leaves only type 13 for the default branch.
        default:
            return ReadNew(CSxMusicRanSeqCntr::Create(id), body, size, object);
    }
}

}  // namespace SX
