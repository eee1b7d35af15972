/*
 * Keeps the engine-wide list of playing instances and decides whether a new play may start. Play
 * checks the memory thresholds, the voice count and the node's play count, resolves an external
 * source, creates the instance and appends it to a doubly linked active list. Stop, Pause, Resume
 * and ExecuteOnAll walk that list. Each frame the audio manager calls FrameStages: before the
 * lower engine renders, ProcessLimiters enforces the voice, node and bus limits; after it renders,
 * ProcessCommands drains the start and end entries that instances posted, destroying the instances
 * that ended. All state is static and shared, Init must run before any play, and Term deletes
 * whatever instances remain.
 */
#include "sound/engine/upper/CSxURenderer.h"

#include <algorithm>
#include <functional>

#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/audio/ISxFrameStages.h"
#include "sound/engine/base/SxEngineLimits.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/hierarchy/CSxSoundBase.h"
#include "sound/engine/hierarchy/CSxSource.h"
#include "sound/engine/hierarchy/ISxBusRouting.h"
#include "sound/engine/hierarchy/ISxNodePlayer.h"
#include "sound/engine/lower/CSxLEngine.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/upper/CSxLEngineCmds.h"

namespace SX {

// True only while Term's deletion loop runs, so IsTerminating can tell callees reached from Term
// that nothing new should start.
bool CSxURenderer::s_terminating = false;
// Head and tail of the active list, linked through m_prevActive and m_nextActive. AddAndStartPBI
// only appends, so the list is in start order, which the tie-breaking in the eviction scans relies
// on.
CSxPBI* CSxURenderer::s_head = nullptr;
CSxPBI* CSxURenderer::s_tail = nullptr;
// Raised by AddAndStartPBI and lowered by Unlink; CheckMaxVoices subtracts s_virtualCount from it
// to count audible voices.
uint32_t CSxURenderer::s_activeCount = 0;
uint32_t CSxURenderer::s_virtualCount = 0;
// Handed out by NextSequenceNumber; Enforce uses it to order instances of equal priority.
uint32_t CSxURenderer::s_sequence = 0;
// 1.0 or more turns the check off, because `over` in CheckMemoryThreshold returns false for such a
// threshold.
float CSxURenderer::s_defaultPoolThreshold = 1.0f;
float CSxURenderer::s_lowerEngineThreshold = 1.0f;
// FIFO of posted entries, singly linked through entry->next. The entries are members of the
// instances (m_startedEntry, m_destroyEntry), so nothing is allocated to queue them.
CSxPBI::RendererEntry* CSxURenderer::s_cmdHead = nullptr;
CSxPBI::RendererEntry* CSxURenderer::s_cmdTail = nullptr;
platform::Seam<ISxExecuteOnAllListener> CSxURenderer::s_executeOnAllListener{"SX::ISxExecuteOnAllListener"};

namespace {
// A null game object or a playing ID of 0 matches any instance.
bool Matches(const CSxPBI& instance, CSxRegisteredObj* gameObj, SxPlayingID playingID) {
    return (!gameObj || instance.GameObj() == gameObj) && (playingID == 0 || instance.PlayingID() == playingID);
}

// The nearest node, this one first, that overrides the virtual-voice settings, or the top.
uint8_t VirtualBehavior(CSxParameterNodeBase* node) {
    while (node->Parent() && !(node->FlagsA() & CSxParameterNodeBase::kOverrideVirtual)) node = node->Parent();
    // The code treats 0 as "never evicted", 1 as "stop" and 2 as "go virtual" (see Enforce). The
    // node must not be null.
    return node->BelowThresholdBehavior();
}

// The renderer as the nodes below reach it.
class NodePlayer final : public ISxNodePlayer {
public:
    CSxPBI* NewInstance(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                        const SxPriorityParams& priority) override {
        // May return null when the pool is exhausted; Play checks for that.
        return SxNew<CSxPBI>(g_DefaultPoolId, node, source, params, priority);
    }
    SXRESULT Play(CSxSoundBase* node, CSxSource* source, SxPBIParams& params) override {
        return CSxURenderer::Play(node, source, params);
    }
    SXRESULT Stop(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade,
                  SxPlayingID playingID) override {
        return CSxURenderer::Stop(node, gameObj, fade, playingID);
    }
    SXRESULT Pause(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade,
                   SxPlayingID playingID) override {
        return CSxURenderer::Pause(node, gameObj, fade, playingID);
    }
    SXRESULT Resume(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade, bool masterResume,
                    SxPlayingID playingID) override {
        return CSxURenderer::Resume(node, gameObj, fade, masterResume, playingID);
    }
    SXRESULT KickOut(float priority, CSxRegisteredObj* gameObj, SxUniqueID nodeID, bool allowEqual, bool useVirtual,
                     bool busLimit) override {
        return CSxURenderer::KickOut(priority, gameObj, nodeID, allowEqual, useVirtual, busLimit);
    }
    void EffectChanged(const CSxParameterNodeBase& node, uint32_t slot, bool effect) override {
        // Forwarded only while a voice layer exists; otherwise the change is dropped.
        if (ISxVoiceLayer* voices = CSxLEngineCmds::VoiceLayer()) voices->EffectChanged(node, slot, effect);
    }
};

// The renderer's part of the audio manager's frame.
class FrameStages final : public ISxFrameStages {
public:
    void BeforeLowerFrame() override {
        // Limits are settled before the frame's queued lower-engine commands are executed.
        CSxURenderer::ProcessLimiters();
        CSxLEngineCmds::ExecuteCommands();
    }
    void AfterLowerFrame() override {
        // After the lower engine has rendered, the ended voices reported back are destroyed here,
        // so an instance's memory is freed only once its voice has finished with it.
        CSxLEngineCmds::ExecuteQuietStops();
        CSxURenderer::ProcessCommands();
    }
};

// Registered by Init and unregistered by Term; they hold no state of their own.
NodePlayer g_nodePlayer;
FrameStages g_frameStages;
}  // namespace

void CSxURenderer::SetMemoryThresholds(float defaultPoolThreshold, float lowerEngineThreshold) {
    s_defaultPoolThreshold = defaultPoolThreshold;
    s_lowerEngineThreshold = lowerEngineThreshold;
}

// Resets every counter and list head without touching instances already linked. The hooks are
// installed before CSxLEngineCmds::Init runs, and its result is what the caller receives.
SXRESULT CSxURenderer::Init(float defaultPoolThreshold, float lowerEngineThreshold) {
    SetMemoryThresholds(defaultPoolThreshold, lowerEngineThreshold);
    s_head = s_tail = nullptr;
    s_activeCount = 0;
    s_virtualCount = 0;
    s_sequence = 0;
    s_cmdHead = s_cmdTail = nullptr;
    SxSetNodePlayer(&g_nodePlayer);
    SxSetFrameStages(&g_frameStages);
    return CSxLEngineCmds::Init();
}

void CSxURenderer::Term() {
    // The hooks go first, so no new play or frame callback reaches the renderer while instances
    // are deleted. Queued entries are dropped rather than processed, since their instances are
    // deleted below anyway.
    SxRemoveFrameStages(&g_frameStages);
    SxRemoveNodePlayer(&g_nodePlayer);
    CSxLEngineCmds::Term();
    s_cmdHead = s_cmdTail = nullptr;
    s_terminating = true;
    // Each pass takes the current head, because Unlink moves s_head to the next instance.
    while (s_head) {
        CSxPBI* instance = s_head;
        Unlink(instance);
        instance->Term(false);
        SxDelete(g_DefaultPoolId, instance);
    }
    s_terminating = false;
}

SXRESULT CSxURenderer::CheckMaxVoices(float priority) {
    // Unsigned arithmetic: with a maximum of 10, 12 active and 3 virtual, 12 - 3 + 1 = 10 ≤ 10, so
    // the play fits without any eviction.
    if (s_activeCount - s_virtualCount + 1 <= g_u16MaxNumVoices) return SX_Success;
    // The weakest instance that may be evicted; among equals the later-started one.
    CSxPBI* victim = nullptr;
    // 101 starts above any priority up to 100. Using `<=` lets a later instance of equal priority
    // replace an earlier one as the victim.
    float lowest = 101.0f;
    for (CSxPBI* instance = s_head; instance; instance = instance->m_nextActive) {
        if (instance->IsStoppedByLimit() || instance->IsSentVirtual() || instance->IsVirtual() ||
            VirtualBehavior(instance->Node()) == 0)
            continue;
        if (instance->Priority() <= lowest) {
            lowest = instance->Priority();
            victim = instance;
        }
    }
    // The victim must be strictly weaker than the new play. Otherwise the caller receives
    // SX_MustBeVirtual and decides what to do.
    if (!victim || !(victim->Priority() < priority)) return SX_MustBeVirtual;
    // Only a victim whose behaviour is 1 is stopped here (reason 1); the new play is let through
    // in either case.
    if (VirtualBehavior(victim->Node()) == 1) victim->StopByLimit(1);
    return SX_Success;
}

bool CSxURenderer::CheckMemoryThreshold(float priority) {
    // Reports a pool as over its threshold only when the check is on, the pool exists, the query
    // succeeds and something is reserved. For example, 900 used of 1000 reserved is 0.9, which is
    // over a threshold of 0.85.
    auto over = [](SxMemPoolId pool, float threshold) {
        SxPoolMemInfo info;
        if (threshold >= 1.0f || pool == SxInvalidPoolId || MemoryMgr::GetPoolMemoryUsed(pool, info) != SX_Success ||
            info.reservedBytes == 0)
            return false;
        return static_cast<double>(info.usedBytes) / info.reservedBytes > threshold;
    };
    if (!over(g_DefaultPoolId, s_defaultPoolThreshold) && !over(g_LEngineDefaultPoolId, s_lowerEngineThreshold))
        return true;
    // The weakest audible instance, the later-started among equals, makes room when it is weaker:
    // a virtual one, or one going virtual this frame, holds no voice memory to give up.
    CSxPBI* victim = nullptr;
    float lowest = 101.0f;
    for (CSxPBI* instance = s_head; instance; instance = instance->m_nextActive) {
        // Skipping only priorities strictly above `lowest` means a later instance of equal
        // priority becomes the victim.
        if (instance->IsStoppedByLimit() || instance->IsSentVirtual() || instance->IsVirtual() ||
            instance->Priority() > lowest)
            continue;
        victim = instance;
        lowest = instance->Priority();
    }
    if (!victim || !(victim->Priority() < priority)) return false;
    // Reason 2 marks an eviction made for memory; Play returns SX_Refused when no victim is found.
    victim->StopByLimit(2);
    return true;
}

SXRESULT CSxURenderer::ResolveExternalSource(const CSxSource& source, const SxPBIParams& params, CSxSource*& out) {
    // Only the first entry whose cookie equals the source's file ID is used. On success the caller
    // owns the copy; Play deletes it if creating the instance fails.
    if (!params.externalSources) return SX_Fail;
    const SxExternalSourceArray& array = *params.externalSources;
    for (uint32_t i = 0; i < array.Count(); ++i) {
        const SxExternalSourceInfo& entry = array[i];
        if (entry.cookie != source.FileID()) continue;
        CSxSource* copy = SxNew<CSxSource>(g_DefaultPoolId);
        if (!copy) return SX_InsufficientMemory;
        const uint32_t lfe = source.Flags() & CSxSource::kLFE;
        if (entry.fileName) {
            // The codec sits in the upper 16 bits with the low bit set; codec 4, for example,
            // gives 0x40001.
            if (copy->SetSourceByName(source.MediaID(), entry.codecID << 16 | 1, entry.fileName, lfe != 0,
                                      source.Flags() & CSxSource::kFlag2, true) != SX_Success) {
                SxDelete(g_DefaultPoolId, copy);
                return SX_InsufficientMemory;
            }
        } else if (entry.inMemory && entry.inMemorySize) {
            copy->SetSourceInMemory(
                entry.codecID << 16 | 1, entry.inMemory, source.MediaID(), entry.fileID, 0, entry.inMemorySize,
                (CSxSource::kKindInMemory << CSxSource::kKindShift) | CSxSource::kOwnedByInstance | lfe);
        } else if (entry.fileID) {
            copy->SetSource(entry.codecID << 16 | 1, source.MediaID(), entry.fileID, 0, 0,
                            (CSxSource::kKindStreamed << CSxSource::kKindShift) | CSxSource::kOwnedByInstance | lfe);
        } else {
            SxDelete(g_DefaultPoolId, copy);
            return SX_Fail;
        }
        out = copy;
        return SX_Success;
    }
    return SX_Fail;
}

SXRESULT CSxURenderer::KickOut(float priority, CSxRegisteredObj* gameObj, SxUniqueID nodeID, bool allowEqual,
                               bool useVirtual, bool busLimit) {
    // Whether the instance's node, or an ancestor up to the one that limits it, is the node.
    auto under = [&](const CSxPBI& instance) {
        // Node ID 0 matches everywhere. Otherwise the walk checks the instance's node first and
        // stops after a node that overrides the limit, so instances under a nested limiter are not
        // counted here.
        if (nodeID == 0) return true;
        if (busLimit) return SxBusRouting().IsInLimitChain(instance.Node(), nodeID);
        for (CSxParameterNodeBase* node = instance.Node(); node; node = node->Parent()) {
            if (node->ID() == nodeID) return true;
            if (node->FlagsA() & CSxParameterNodeBase::kOverrideLimit) break;
        }
        return false;
    };
    CSxPBI* victim = nullptr;
    float lowest = 101.0f;
    for (CSxPBI* instance = s_head; instance; instance = instance->m_nextActive) {
        if (gameObj && instance->GameObj() != gameObj) continue;
        if (instance->IsStoppedByLimit() || instance->IsSentVirtual() || instance->IsVirtual()) continue;
        // Strictly weaker always replaces the current victim. With allowEqual an equal priority
        // does too, so the latest-started among equals is chosen; without it, the earliest.
        if (!(instance->Priority() < lowest || (allowEqual && instance->Priority() == lowest))) continue;
        // Instances whose behaviour is 0 are protected only when useVirtual is set.
        if (!under(*instance) || (useVirtual && VirtualBehavior(instance->Node()) == 0)) continue;
        victim = instance;
        lowest = instance->Priority();
    }
    // With a new priority of 50 and a victim of 50, the play succeeds and evicts without
    // allowEqual, but is refused with it.
    if (!victim || victim->Priority() > priority || (allowEqual && victim->Priority() == priority))
        return useVirtual ? SX_MustBeVirtual : SX_Fail;
    // With useVirtual and a victim behaviour of 2, success is returned and nothing is stopped.
    if (!useVirtual || VirtualBehavior(victim->Node()) == 1) victim->StopByLimit(0);
    return SX_Success;
}

SXRESULT CSxURenderer::Play(CSxSoundBase* node, CSxSource* source, SxPBIParams& params) {
    const SxPriorityParams priority = SxCurrentPriority(node, params.gameObj);

    // Checked before the play count changes, so a memory refusal needs no undo. The check may
    // already have evicted a weaker instance.
    if (!CheckMemoryThreshold(priority.priority)) return SX_Refused;
    const SXRESULT voices = CheckMaxVoices(priority.priority);
    SxPlayCountRecord count;
    count.priority = priority.priority;
    count.gameObj = params.gameObj;
    // The play count is raised before the result is checked, so every later failure path below the
    // increment must call undoCount.
    const SXRESULT counted = node->IncrementPlayCount(count);
    auto undoCount = [&] {
        SxPlayCountRecord undo;
        undo.gameObj = params.gameObj;
        node->DecrementPlayCount(undo);
    };
    const bool mustBeVirtual = voices == SX_MustBeVirtual || counted == SX_MustBeVirtual;
    // A refusal from the play count, or a required virtual play whose behaviour is 1, rejects the
    // new instance instead of starting it; behaviour 2 or 0 lets it proceed.
    if ((counted != SX_Success && counted != SX_MustBeVirtual) || (mustBeVirtual && VirtualBehavior(node) == 1)) {
        undoCount();
        return SX_Refused;
    }

    CSxSource* playSource = source;
    // After resolving, playSource != source marks a copy owned by this call until the instance
    // takes it.
    if (source->IsExternal()) {
        const SXRESULT resolved = ResolveExternalSource(*source, params, playSource);
        if (resolved != SX_Success) {
            undoCount();
            return resolved;
        }
    }
    // When an instigator is given, it creates the instance instead of the node.
    CSxPBIAware* maker = params.instigator ? params.instigator : node;
    CSxPBI* instance = maker->CreatePBI(node, playSource, params, priority);
    if (!instance) {
        if (playSource != source) SxDelete(g_DefaultPoolId, playSource);
        undoCount();
        return SX_Fail;
    }
    if (instance->Init(params.pathHandOver) != SX_Success) {
        // Term(true) on an instance that was never added to the active list.
        instance->Term(true);
        SxDelete(g_DefaultPoolId, instance);
        return SX_Fail;
    }
    // Set before AddAndStartPBI, so playback begins at that offset.
    instance->SetSampleOffset(params.sampleOffset);
    // The item of a paused chain starts paused (its play state), for as many resumes as the
    // chain needs.
    AddAndStartPBI(instance, params.fade, params.playMode);
    return SX_Success;
}

void CSxURenderer::AddAndStartPBI(CSxPBI* instance, const SxFadeParams& fade, uint32_t playMode) {
    // Appending at the tail keeps the list in start order. The instance is linked and counted
    // before PrepareToPlay runs.
    instance->m_prevActive = s_tail;
    instance->m_nextActive = nullptr;
    (s_tail ? s_tail->m_nextActive : s_head) = instance;
    s_tail = instance;
    ++s_activeCount;
    instance->PrepareToPlay();
    instance->RefreshParameters();
    // Play mode 1 is passed to PlayWithFade as true; every other mode as false.
    instance->PlayWithFade(fade, playMode == 1);
}

void CSxURenderer::Unlink(CSxPBI* instance) {
    (instance->m_prevActive ? instance->m_prevActive->m_nextActive : s_head) = instance->m_nextActive;
    (instance->m_nextActive ? instance->m_nextActive->m_prevActive : s_tail) = instance->m_prevActive;
    // Clearing the links lets a later read of NextActive on this instance see null.
    instance->m_nextActive = instance->m_prevActive = nullptr;
    --s_activeCount;
}

template <typename Fn>
static SXRESULT ForNodeInstances(CSxSoundBase* node, CSxRegisteredObj* gameObj, SxPlayingID playingID, Fn fn) {
    for (CSxPBI* instance = CSxURenderer::FirstActive(); instance;) {
        // The next instance is read before fn runs, so fn may unlink or destroy the current one.
        // The function returns success even when nothing matched.
        CSxPBI* next = CSxURenderer::NextActive(instance);
        if (instance->Node() == node && Matches(*instance, gameObj, playingID)) fn(*instance);
        instance = next;
    }
    return SX_Success;
}

SXRESULT CSxURenderer::Stop(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade,
                            SxPlayingID playingID) {
    return ForNodeInstances(node, gameObj, playingID, [&](CSxPBI& i) { i.StopWithFade(fade, true); });
}

SXRESULT CSxURenderer::Pause(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade,
                             SxPlayingID playingID) {
    return ForNodeInstances(node, gameObj, playingID, [&](CSxPBI& i) { i.PauseWithFade(fade); });
}

SXRESULT CSxURenderer::Resume(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade,
                              bool masterResume, SxPlayingID playingID) {
    return ForNodeInstances(node, gameObj, playingID, [&](CSxPBI& i) { i.ResumeWithFade(fade, masterResume); });
}

void CSxURenderer::ExecuteOnAll(const SxActionParams& params, const std::vector<SxUniqueID>& exceptions) {
    // The listener is told before the renderer's own instances are acted on.
    if (ISxExecuteOnAllListener* listener = s_executeOnAllListener.Installed())
        listener->ExecuteOnAll(params, exceptions);
    const SxFadeParams fade{params.transitionMs, params.curve};
    auto excepted = [&](const CSxPBI& instance) {
        // An instance is excepted when its node, or any ancestor of it, appears in the exceptions.
        for (const CSxParameterNodeBase* node = instance.Node(); node; node = node->Parent())
            if (std::find(exceptions.begin(), exceptions.end(), node->ID()) != exceptions.end()) return true;
        return false;
    };
    for (CSxPBI* instance = s_head; instance;) {
        CSxPBI* next = instance->m_nextActive;
        if (Matches(*instance, params.gameObj, params.playingID) && !excepted(*instance)) {
            switch (params.kind) {
                case SxActionKind_Stop:
                    instance->StopWithFade(fade, true);
                    break;
                case SxActionKind_Pause:
                    instance->PauseWithFade(fade);
                    break;
                case SxActionKind_Resume:
                    instance->ResumeWithFade(fade, params.flags[2] != 0);
                    break;
                case SxActionKind_Seek:
                    if (params.seekBits & 1) {
                        // Bit 0 selects a percentage, clamped to 0 to 1, so 1.5 becomes 1.0. Bit 1
                        // is passed through to the seek.
                        instance->SeekPercent(std::clamp(params.seekValue, 0.0f, 1.0f), params.seekBits & 2);
                    } else {
                        const auto ms = static_cast<int32_t>(params.seekValue);
                        // Milliseconds are truncated and negatives become 0: -250.7 gives -250,
                        // then 0.
                        instance->SeekTime(ms < 0 ? 0 : ms, params.seekBits & 2);
                    }
                    break;
                default:
                    break;
            }
        }
        instance = next;
    }
}

void CSxURenderer::Enforce(std::vector<CSxPBI*>& instances, uint32_t max, bool killNewest, bool useVirtual,
                           uint32_t reason) {
    // A maximum of 0 means no limit.
    if (max == 0 || instances.size() <= max) return;
    // Priority descending; among equals the oldest first with kill-newest, else the newest. A
    // heap sort: the audio thread's stack is small and this sort does not recurse.
    auto before = [&](const CSxPBI* a, const CSxPBI* b) {
        if (a->Priority() != b->Priority()) return a->Priority() > b->Priority();
        // Priority descending; among equals, killNewest puts the older instances first, so the
        // newest fall past the limit.
        return killNewest ? a->SequenceNumber() < b->SequenceNumber() : a->SequenceNumber() > b->SequenceNumber();
    };
    std::make_heap(instances.begin(), instances.end(), before);
    std::sort_heap(instances.begin(), instances.end(), before);
    uint32_t audible = 0;
    for (CSxPBI* instance : instances) {
        // Only audible entries fill slots. With a maximum of 2 and the order A (virtual), B, C, D,
        // A takes no slot, B and C fill both, and D is past the limit. A virtual instance that was
        // sent virtual last frame still counts.
        if (audible < max) {
            if ((!instance->IsVirtual() || instance->m_wasLimited) && !instance->IsStoppedByLimit() &&
                !instance->IsSentVirtual())
                ++audible;
            continue;
        }
        if (instance->IsStoppedByLimit()) continue;
        // Without useVirtual the behaviour is forced to 1 (stop). Behaviour 0 leaves the instance
        // as it is.
        const uint8_t behavior = useVirtual ? VirtualBehavior(instance->Node()) : 1;
        if (behavior == 1)
            instance->StopByLimit(reason);
        else if (behavior == 2)
            instance->m_sentVirtual = true;
    }
}

void CSxURenderer::ProcessLimiters() {
    std::vector<CSxPBI*> all;
    // The instances of limiting nodes, with the limiter each counts in: the node, and the game
    // object for a per-object limit.
    struct Limited {
        const void* limiter;
        CSxRegisteredObj* gameObj;
        CSxPBI* instance;
        uint16_t max;
        bool killNewest, useVirtual;
    };
    std::vector<Limited> limited;
    all.reserve(s_activeCount);
    for (CSxPBI* instance = s_head; instance; instance = instance->m_nextActive) {
        // Last frame's virtual decision is kept in m_wasLimited, and m_sentVirtual is cleared so
        // this frame's Enforce calls rebuild it.
        instance->m_wasLimited = instance->m_sentVirtual;
        instance->m_sentVirtual = false;
        all.push_back(instance);
        CSxParameterNodeBase* limiting = instance->Node()->LimitingNode();
        const uint8_t flags = limiting->FlagsA();
        const bool global = flags & CSxParameterNodeBase::kGlobalLimit;
        // A global limit groups every game object together under a null object.
        CSxRegisteredObj* gameObj = global ? nullptr : instance->GameObj();
        // An instance may enter `limited` twice: once for its node and once for its bus.
        if (limiting->MaxInstances() != 0)
            limited.push_back(Limited{limiting, gameObj, instance, limiting->InstanceLimit(gameObj),
                                      bool(flags & CSxParameterNodeBase::kKillNewest),
                                      bool(flags & CSxParameterNodeBase::kUseVirtualBehavior)});
        // The bus that counts the instance against its own limit.
        const SxBusLimit bus = SxBusRouting().LimitingBus(instance->Node());
        if (bus.limiter && bus.maxInstances != 0)
            limited.push_back(
                Limited{bus.limiter, nullptr, instance, bus.maxInstances, bus.killNewest, bus.useVirtual});
    }
    // The voice limit keeps the oldest among equals and uses the virtual behaviour.
    Enforce(all, g_u16MaxNumVoices, true, true, 1);
    // Side by side by limiter (heap sort again: no recursion on the audio thread's stack).
    auto byLimiter = [](const Limited& a, const Limited& b) {
        // std::less gives a total order even for unrelated pointers, so entries sharing a limiter
        // and game object end up contiguous.
        const std::less<const void*> less;
        return a.limiter != b.limiter ? less(a.limiter, b.limiter) : less(a.gameObj, b.gameObj);
    };
    std::make_heap(limited.begin(), limited.end(), byLimiter);
    std::sort_heap(limited.begin(), limited.end(), byLimiter);
    std::vector<CSxPBI*> group;
    for (size_t i = 0; i < limited.size();) {
        const Limited key = limited[i];
        group.clear();
        // The inner loop advances i over one run of equal keys. The group's maximum and behaviours
        // come from its first entry.
        for (; i < limited.size() && limited[i].limiter == key.limiter && limited[i].gameObj == key.gameObj; ++i)
            group.push_back(limited[i].instance);
        Enforce(group, key.max, key.killNewest, key.useVirtual, 0);
    }
}

void CSxURenderer::Post(CSxPBI::RendererEntry& entry) {
    // The queued flag keeps an entry from being linked twice. A second post before processing only
    // replaces its value: two PostStarted calls in one frame leave one entry with the latest time.
    if (entry.queued) return;
    entry.queued = true;
    entry.next = nullptr;
    (s_cmdTail ? s_cmdTail->next : s_cmdHead) = &entry;
    s_cmdTail = &entry;
}

void CSxURenderer::PostStarted(CSxPBI& instance, float timeLeftMs) {
    instance.m_startedEntry.value = timeLeftMs;
    Post(instance.m_startedEntry);
}

void CSxURenderer::PostDestroyed(CSxPBI& instance, uint32_t argument) {
    // The argument travels as a float; ProcessCommands treats a value of 1.0 as a finished end.
    instance.m_destroyEntry.value = static_cast<float>(argument);
    Post(instance.m_destroyEntry);
}

void CSxURenderer::DestroyInstance(CSxPBI* instance) {
    Unlink(instance);
    // The lower-engine commands still queued for this instance are dropped before it is deleted.
    CSxLEngineCmds::DequeuePBI(*instance);
    instance->Term(false);
    SxDelete(g_DefaultPoolId, instance);
}

void CSxURenderer::ProcessCommands() {
    while (s_cmdHead) {
        CSxPBI::RendererEntry* entry = s_cmdHead;
        s_cmdHead = entry->next;
        if (!s_cmdHead) s_cmdTail = nullptr;
        entry->queued = false;
        CSxPBI* instance = entry->instance;
        // Command 3 is a start: the instance is marked started and is told its time left only when
        // that is positive. Any other command destroys the instance.
        if (entry->command == 3) {
            instance->m_lifecycle |= CSxPBI::kStarted;
            if (entry->value > 0.0f) instance->NotifyTimeLeft(entry->value);
            continue;
        }
        if (entry->value == 1.0f) {
            instance->m_lifecycle =
                static_cast<uint8_t>((instance->m_lifecycle & ~CSxPBI::kStarted) | CSxPBI::kFinished);
        }
        // Its start, if still queued behind, goes with it.
        if (instance->m_startedEntry.queued) {
            CSxPBI::RendererEntry** link = &s_cmdHead;
            CSxPBI::RendererEntry* previous = nullptr;
            while (*link != &instance->m_startedEntry) {
                previous = *link;
                link = &(*link)->next;
            }
            *link = instance->m_startedEntry.next;
            // The predecessor becomes the new tail when the removed entry was the last one.
            if (s_cmdTail == &instance->m_startedEntry) s_cmdTail = previous;
        }
        DestroyInstance(instance);
    }
}

void CSxURenderer::StopAllOfBank(const void* bank) {
    for (CSxPBI* instance = s_head; instance; instance = instance->m_nextActive) {
        if (!instance->HoldsMediaOf(bank)) continue;
        // The loop then reads m_nextActive, so StopInstance must leave the instance linked.
        // Pending plays of the same node are dropped by target ID.
        instance->StopInstance(false);
        CSxAudioMgr::Selection selection;
        selection.targetID = instance->Node()->ID();
        SxAudioMgr().StopPending(selection);
    }
    // The mix busses are handled after every instance, whether or not any instance matched.
    CSxLEngine::StopMixBussesUsingMedia(bank);
}

void CSxURenderer::ResetEffectsUsingMedia(const uint8_t* oldData) {
    ISxVoiceLayer* voices = CSxLEngineCmds::VoiceLayer();
    // Without a voice layer no instance is touched, but the mix busses below are still reset.
    for (CSxPBI* instance = s_head; instance && voices; instance = instance->m_nextActive)
        if (instance->EffectUsesMedia(oldData)) {
            instance->ForgetEffectMedia(oldData);
            // Each of slots 0 to 3 of the instance's node is reported as changed.
            for (uint32_t slot = 0; slot < 4; ++slot) voices->EffectChanged(*instance->Node(), slot, true);
        }
    CSxLEngine::ResetMixBussesUsingMedia(oldData);
}

}  // namespace SX
