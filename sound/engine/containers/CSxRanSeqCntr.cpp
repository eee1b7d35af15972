/*
 * Chooses which child of a random or sequence container plays. The bank block sets the mode,
 * settings and playlist, and each play either picks one child by step or, in continuous mode,
 * appends an item to a chain and picks that item's next child as the chain advances. Step plays
 * keep their state either in one global state or per object, in lists hashed into buckets by the
 * object's address. Continuous items own a state of their own, copied or fresh. Most setting
 * changes and every playlist addition destroy the stored states and stop what the container has
 * played.
 */
#include "sound/engine/containers/CSxRanSeqCntr.h"

#include <algorithm>
#include <cstdint>

#include "platform/os/Random.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/containers/CSxActionPlayAndContinue.h"
#include "sound/engine/containers/CSxContinuousPBI.h"
#include "sound/engine/containers/CSxPlayList.h"
#include "sound/engine/containers/SxContainerBase.h"
#include "sound/engine/containers/SxContainerInfo.h"
#include "sound/engine/containers/SxContinueList.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/CSxRegisteredObj.h"

namespace SX {

namespace {

CSxPlayList* NewPlayList(CSxRanSeqCntr::Mode mode) {
    if (mode == CSxRanSeqCntr::Mode_Sequence) return CSxPlayListSequence::Create();
    return CSxPlayListRandom::Create();
}

// A null object lands in bucket 0, like any address the bucket count divides.
uint32_t Bucket(const CSxRegisteredObj* gameObj) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(gameObj) % CSxRanSeqCntr::kStateBuckets);
}

// Adds a reference to the node it finds and gives null when the ID is not indexed; every child the
// selectors return carries that reference, and the play that uses it releases it.
CSxParameterNodeBase* FindNode(SxUniqueID id) {
    CSxIndexable* found = SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id);
    return static_cast<CSxParameterNodeBase*>(found);
}

// Clamps at zero instead of wrapping, e.g. 30 less 50 leaves 0, so a spent pool reads as empty.
void SubtractSaturated(uint64_t& value, uint64_t amount) { value = value > amount ? value - amount : 0; }

}  // namespace

CSxRanSeqCntr* CSxRanSeqCntr::Create(SxUniqueID id, Mode mode) {
    auto* node = SxNew<CSxRanSeqCntr>(g_DefaultPoolId, id, mode);
    // A failed list creation or Init releases the node before it enters the index, so a null
    // return leaves nothing registered.
    if (!node) return nullptr;
    node->m_playList = NewPlayList(mode);
    if (!node->m_playList || node->m_playList->Init() != SX_Success) {
        node->Release();
        return nullptr;
    }
    SxObjectIndex().AddToIndex(node);
    return node;
}

CSxRanSeqCntr::CSxRanSeqCntr(SxUniqueID id, Mode mode)
    : CSxParentNode(id), m_modeFlags(static_cast<uint8_t>(mode | kResetAtEachPlay | kGlobal)) {}

CSxRanSeqCntr::~CSxRanSeqCntr() {
    DestroyPlayStates();
    if (m_playList) m_playList->Destroy();
}

SXRESULT CSxRanSeqCntr::CanAddChild(CSxParameterNodeBase* child) {
    const SXRESULT accepted = SxContainerCanAddChild(*this, child);
    return accepted == SX_Success ? CSxParentNode::CanAddChild(child) : accepted;
}

// --- the bank block ---

template <typename T>
void CSxRanSeqCntr::SetAndClear(T& field, T value) {
    // Only a real change throws the play states away.
    if (field == value) return;
    field = value;
    ClearPlayStates();
}

SXRESULT CSxRanSeqCntr::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id;
    if (!cursor.U32(id)) return SX_Fail;
    SXRESULT result = SetNodeBaseParams(cursor, false);
    if (result != SX_Success) return result;
    uint16_t loopCount, avoidRepeat;
    float time, min, max;
    uint8_t transitionMode, randomType, playMode, unused, reset, backward, continuous, global;
    // After the common block come a u16 loop count, three f32 transition values (time, min, max),
    // a u16 avoid count and eight u8 settings; a short read fails the block before any of them is
    // applied.
    if (!cursor.U16(loopCount) || !cursor.F32(time) || !cursor.F32(min) || !cursor.F32(max) ||
        !cursor.U16(avoidRepeat) || !cursor.U8(transitionMode) || !cursor.U8(randomType) || !cursor.U8(playMode) ||
        !cursor.U8(unused) || !cursor.U8(reset) || !cursor.U8(backward) || !cursor.U8(continuous) || !cursor.U8(global))
        return SX_Fail;
    // Any play mode byte other than the sequence value gives a random container.
    result = SetMode(playMode == Mode_Sequence ? Mode_Sequence : Mode_Random);
    if (result != SX_Success) return result;
    // The loop count and transition times are set without clearing the play states.
    m_loopCount = loopCount;
    m_transitionTime = time;
    m_transitionMin = min;
    m_transitionMax = max;
    SetAndClear(m_avoidRepeat, avoidRepeat);
    // Out-of-range bytes are masked: the transition mode keeps its low four bits, the random type
    // its low two.
    SetAndClear(m_transitionMode, static_cast<uint8_t>(transitionMode & 0xF));
    SetAndClear(m_randomType, static_cast<uint8_t>(randomType & 3));
    auto flag = [this](uint8_t bit, bool on) {
        SetAndClear(m_modeFlags, static_cast<uint8_t>(on ? (m_modeFlags | bit) : (m_modeFlags & ~bit)));
    };
    flag(kResetAtEachPlay, reset != 0);
    flag(kContinuous, continuous != 0);
    flag(kGlobal, global != 0);
    // The backward-restart bit is set directly, without clearing the play states.
    m_modeFlags = static_cast<uint8_t>(backward ? (m_modeFlags | kRestartBackward) : (m_modeFlags & ~kRestartBackward));
    result = SetChildren(cursor);
    if (result == SX_Success) result = SetPlaylist(cursor);
    // The children hold references to the container: a failed block lets them go so that the
    // reader's release destroys it.
    if (result != SX_Success) RemoveAllChildren();
    return result;
}

SXRESULT CSxRanSeqCntr::SetMode(Mode mode) {
    // The same mode with a list present keeps the list and its states; any other case replaces the
    // list with an empty one.
    if (m_playList && PlayMode() == mode) return SX_Success;
    m_modeFlags = static_cast<uint8_t>((m_modeFlags & ~kPlayModeMask) | mode);
    if (m_playList) m_playList->Destroy();
    m_playList = NewPlayList(mode);
    SXRESULT result = m_playList ? m_playList->Init() : SX_Fail;
    // A list that cannot be created or initialised leaves m_playList null and the result a
    // failure; selections then see no children and SetPlaylist fails.
    if (m_playList && result != SX_Success) {
        m_playList->Destroy();
        m_playList = nullptr;
    }
    ClearPlayStates();
    return result;
}

SXRESULT CSxRanSeqCntr::SetPlaylist(SxReadCursor& cursor) {
    uint16_t count;
    // Each entry is two u32 values, 8 bytes, and room for all of them is checked first, so the
    // unchecked reads below cannot run short.
    if (!cursor.U16(count) || !cursor.HasRoomFor(count, 8)) return SX_Fail;
    if (!m_playList) return SX_Fail;
    for (uint16_t i = 0; i < count; ++i) {
        uint32_t childID = 0, weight = 0;
        cursor.U32(childID);
        cursor.U32(weight);
        // One weight that differs from the default makes the whole container weighted; nothing
        // here clears the flag.
        if (weight != CSxPlayList::kDefaultWeight) m_modeFlags |= kWeighted;
        // Random lists refuse a repeated child; a sequence may list one child several times.
        if (PlayMode() == Mode_Random && m_playList->Exists(childID)) return SX_DuplicateID;
        const SXRESULT result = m_playList->Add(childID, weight);
        if (result != SX_Success) return result;
        // States are sized by the list's length, so they are discarded after each addition.
        ClearPlayStates();
    }
    return SX_Success;
}

// --- play states ---

void CSxRanSeqCntr::DestroyPlayStates() {
    for (CSxContainerBaseInfo*& head : m_states) {
        while (head) {
            CSxContainerBaseInfo* next = head->next;
            head->Destroy();
            head = next;
        }
    }
    m_stateCount = 0;
    if (m_global) m_global->Destroy();
    m_global = nullptr;
}

void CSxRanSeqCntr::ClearPlayStates() {
    DestroyPlayStates();
    // A container that has never played has nothing to stop; otherwise its pending plays and its
    // instances are stopped along with the states.
    if (!m_played) return;
    CSxAudioMgr::Selection selection;
    selection.targetID = ID();
    SxAudioMgr().StopPending(selection);
    SxActionParams stop;
    stop.kind = SxActionKind_Stop;
    stop.curve = static_cast<SxCurveInterpolation>(4);
    ExecuteAction(stop);
}

void CSxRanSeqCntr::UnregisterGameObject(CSxRegisteredObj* gameObj) {
    CSxParentNode::UnregisterGameObject(gameObj);
    // Walks the bucket by link address so the match can be unlinked without a previous pointer;
    // StateFor keeps one state per object, so the first match is the only one.
    for (CSxContainerBaseInfo** link = &m_states[Bucket(gameObj)]; *link; link = &(*link)->next) {
        if ((*link)->key != gameObj) continue;
        CSxContainerBaseInfo* found = *link;
        *link = found->next;
        found->Destroy();
        --m_stateCount;
        return;
    }
}

CSxContainerBaseInfo* CSxRanSeqCntr::ExistingStateFor(CSxRegisteredObj* gameObj) const {
    // In global mode every object shares one state, whatever the object.
    if (m_modeFlags & kGlobal) return m_global;
    for (CSxContainerBaseInfo* info = m_states[Bucket(gameObj)]; info; info = info->next)
        if (info->key == gameObj) return info;
    return nullptr;
}

CSxContainerBaseInfo* CSxRanSeqCntr::NewState() {
    if (PlayMode() == Mode_Sequence) return CSxSequenceInfo::Create();
    const auto count = static_cast<uint16_t>(m_playList->Length());
    CSxRandomInfo* info = CSxRandomInfo::Create(count, m_avoidRepeat);
    // A weighted container starts with the whole list's weight remaining.
    if (info && (m_modeFlags & kWeighted))
        info->totalWeight = info->remainingWeight = static_cast<CSxPlayListRandom*>(m_playList)->TotalWeight();
    return info;
}

CSxContainerBaseInfo* CSxRanSeqCntr::StateFor(CSxRegisteredObj* gameObj) {
    if (CSxContainerBaseInfo* existing = ExistingStateFor(gameObj)) return existing;
    CSxContainerBaseInfo* info = NewState();
    if (!info) return nullptr;
    // The global state is kept without registering with any object.
    if (m_modeFlags & kGlobal) return m_global = info;
    // The object's unregistration must reach the container to drop its state.
    if (gameObj && gameObj->SetNodeAsModified(ID()) != SX_Success) {
        info->Destroy();
        return nullptr;
    }
    info->key = gameObj;
    // New states go to the head of their bucket.
    CSxContainerBaseInfo*& head = m_states[Bucket(gameObj)];
    info->next = head;
    head = info;
    ++m_stateCount;
    return info;
}

// --- choices ---

bool CSxRanSeqCntr::LoopAgain(SxLoopRecord* loop) {
    // Without a loop record (step plays) the walk always starts again. Bit 1 enables looping and
    // bit 2 makes it endless; otherwise the counter counts passes, e.g. a counter of 3 gives true,
    // true, then false, three passes in all.
    if (!loop) return true;
    if (!(loop->flags & 1)) return false;
    if (loop->flags & 2) return true;
    return --loop->counter > 0;
}

uint32_t CSxRanSeqCntr::Weight(uint16_t position) const { return m_playList->GetWeight(position); }

int32_t CSxRanSeqCntr::NextSequencePosition(CSxSequenceInfo& state, bool& cont, SxLoopRecord* loop) {
    cont = true;
    const auto n = static_cast<int32_t>(m_playList->Length());
    if (n == 0) return -1;
    if (state.position >= n) {  // the list shrank under the state: start again
        state.position = -1;
        state.forward = 1;
    }
    if (state.forward) {
        if (state.position + 1 < n) return ++state.position;
        // At the end of a forward pass with backward restart, the walk turns around with no loop
        // check: for three children the positions run 0, 1, 2, 1, 0, 1, 2, and a pass is counted
        // only at the turn back to forward.
        if ((m_modeFlags & kRestartBackward) && n > 1) {
            state.forward = 0;
            return --state.position;
        }
        // A plain forward pass wraps to 0; when the loop is done, cont goes false and the caller
        // checks it.
        state.position = 0;
        if (!LoopAgain(loop)) cont = false;
        return 0;
    }
    if (state.position > 0) return --state.position;
    // One child restarts at 0; with more, the walk restarts at 1, so the child just played at 0
    // does not play twice in a row.
    state.position = static_cast<int16_t>(n > 1 ? 1 : 0);
    state.forward = 1;
    if (!LoopAgain(loop)) {
        cont = false;
        return 0;
    }
    return state.position;
}

bool CSxRanSeqCntr::IsPositionEligible(const CSxRandomInfo& state, uint16_t position) const {
    // Types other than 0 draw each child once per cycle and honour the avoid block; type 0 may
    // repeat children within a cycle, limited only by the avoid block.
    if (m_randomType != 0) return !state.Played(position) && !state.Blocked(position);
    return m_avoidRepeat == 0 || !state.Blocked(position);
}

SXRESULT CSxRanSeqCntr::PushAvoidHistory(CSxRandomInfo& state, uint16_t position) {
    if (m_avoidRepeat == 0) return SX_Success;
    if (state.remainingCount) --state.remainingCount;
    // A history that cannot grow ends the cycle at once, so the next draw starts a new one.
    if (!state.history.AddLast(position)) {
        state.leftInCycle = 0;
        return SX_Fail;
    }
    state.SetBlocked(position, true);
    SubtractSaturated(state.remainingWeight, Weight(position));
    const auto n = static_cast<uint16_t>(m_playList->Length());
    // The block holds at most the avoid count and never more than n-1 children, so one stays
    // drawable: with an avoid count of 5 and three children, the third push frees the oldest and
    // gives back its weight and count.
    if (state.history.Length() > std::min<uint16_t>(m_avoidRepeat, static_cast<uint16_t>(n - 1))) {
        const uint16_t oldest = state.history[0];
        state.history.Erase(0);
        state.SetBlocked(oldest, false);
        state.remainingWeight += Weight(oldest);
        ++state.remainingCount;
    }
    return SX_Success;
}

int32_t CSxRanSeqCntr::NextRandomPosition(CSxRandomInfo& state, bool& cont, SxLoopRecord* loop) {
    cont = true;
    const auto n = static_cast<uint16_t>(m_playList->Length());
    if (n == 0) return -1;
    // A new cycle starts once every child has played or the history failed. Within a chain, loop
    // passes are counted here: no loop bit, or a finite counter that drops to 0, ends the chain.
    if (state.leftInCycle == 0) {
        if (loop) {
            if (!(loop->flags & 1) || (!(loop->flags & 2) && --loop->counter <= 0)) {
                cont = false;
                return 0;
            }
        }
        state.leftInCycle = n;
        state.ClearPlayed();
        state.remainingCount = n;
        if (m_randomType == 1) {
            state.remainingWeight = state.totalWeight;
            for (uint16_t p : state.history) SubtractSaturated(state.remainingWeight, Weight(p));
        }
        const uint32_t held = state.history.Length();
        // Children still blocked by the history do not count as drawable: three children with one
        // blocked leave a count of 2.
        state.remainingCount = static_cast<uint16_t>(state.remainingCount > held ? state.remainingCount - held : 0);
    }
    // Nothing left to draw from (every eligible child weighs 0, or none is eligible): no child.
    int32_t chosen = -1;
    const uint32_t r = static_cast<uint32_t>(platform::crt_rand());
    if (m_modeFlags & kWeighted) {
        if (state.remainingWeight == 0) return -1;
        // Two draws are combined, the first shifted by 15 bits, so the target can reach large
        // weight totals; the modulus keeps it below the remaining weight.
        const uint64_t target =
            ((uint64_t(r) << 15) + static_cast<uint32_t>(platform::crt_rand())) % state.remainingWeight;
        // The sum starts at -1 so that a child of weight w covers w targets: with eligible weights
        // 3 and 5, targets 0 to 2 pick the first (sum 2) and 3 to 7 the second (sum 7).
        int64_t sum = -1;
        for (uint16_t i = 0; i < n; ++i) {
            if (!IsPositionEligible(state, i)) continue;
            sum += Weight(i);
            if (sum >= static_cast<int64_t>(target)) {
                chosen = i;
                break;
            }
        }
    } else {
        if (state.remainingCount == 0) return -1;
        // Unweighted draws take the target-th eligible child, counted from 0: with 3 eligible and
        // r of 7, target 1 picks the second.
        uint32_t target = r % state.remainingCount;
        for (uint16_t i = 0; i < n; ++i) {
            if (!IsPositionEligible(state, i)) continue;
            if (target-- == 0) {
                chosen = i;
                break;
            }
        }
    }
    // No eligible child reached the target, so nothing is chosen.
    if (chosen < 0) return -1;
    const auto position = static_cast<uint16_t>(chosen);
    // Type 0 ends a cycle once every child has played at least once; repeats do not count again.
    if (m_randomType == 0) {
        if (!state.Played(position)) {
            state.SetPlayed(position, true);
            --state.leftInCycle;
        }
        PushAvoidHistory(state, position);
        return position;
    }
    // Other types take the child out of this cycle's pool and block it.
    SubtractSaturated(state.remainingWeight, Weight(position));
    if (state.remainingCount) --state.remainingCount;
    if (state.leftInCycle) --state.leftInCycle;
    state.SetPlayed(position, true);
    if (!state.history.AddLast(position)) {
        state.leftInCycle = 0;
        return position;
    }
    state.SetBlocked(position, true);
    // Even with no avoid count, the last child stays blocked (at most n-1 children are held), so
    // the first draw of a new cycle, which clears only the played marks, cannot repeat it.
    const uint16_t kept = std::min<uint16_t>(m_avoidRepeat ? m_avoidRepeat : 1, static_cast<uint16_t>(n - 1));
    if (state.history.Length() > kept) {
        const uint16_t oldest = state.history[0];
        state.history.Erase(0);
        state.SetBlocked(oldest, false);
        // A freed child goes back into the pool only if it has not yet played in this cycle.
        if (!state.Played(oldest)) {
            state.remainingWeight += Weight(oldest);
            ++state.remainingCount;
        }
    }
    return position;
}

CSxParameterNodeBase* CSxRanSeqCntr::SelectStepChild(CSxRegisteredObj* gameObj, uint16_t& position,
                                                     SxUniqueID& childID) {
    position = 0;
    childID = 0;
    const uint32_t n = m_playList ? m_playList->Length() : 0;
    if (n == 0) return nullptr;
    // A single child plays with no state and no draw.
    if (n == 1) {
        childID = m_playList->ID(0);
        return FindNode(childID);
    }
    CSxContainerBaseInfo* state = StateFor(gameObj);
    if (!state) return nullptr;
    const bool random = PlayMode() == Mode_Random;
    // For random types other than 1, a drawn child whose node cannot be found is replaced by
    // walking forward, with wrapping, to the next eligible position, which is recorded in the
    // avoid history; sequences and type 1 draw again. At most n attempts are made.
    const bool linearAfterFirst = random && m_randomType != 1;
    int32_t at = -1;
    for (uint32_t attempt = 0; attempt < n; ++attempt) {
        bool cont;
        if (attempt == 0 || !linearAfterFirst) {
            at = random ? NextRandomPosition(*static_cast<CSxRandomInfo*>(state), cont, nullptr)
                        : NextSequencePosition(*static_cast<CSxSequenceInfo*>(state), cont, nullptr);
            if (at < 0) return nullptr;  // nothing may be drawn: no child
        } else {
            at = static_cast<int32_t>((static_cast<uint32_t>(at) + 1) % n);
            auto& info = *static_cast<CSxRandomInfo*>(state);
            if (!IsPositionEligible(info, static_cast<uint16_t>(at))) continue;
            PushAvoidHistory(info, static_cast<uint16_t>(at));
        }
        const SxUniqueID id = m_playList->ID(static_cast<uint16_t>(at));
        // A node missing from the index moves on to the next attempt.
        if (CSxParameterNodeBase* child = FindNode(id)) {
            position = static_cast<uint16_t>(at);
            childID = id;
            return child;
        }
    }
    return nullptr;
}

CSxParameterNodeBase* CSxRanSeqCntr::SelectContinuousChild(CSxRegisteredObj* gameObj, uint16_t& position,
                                                           SxUniqueID& childID, SxContinueListItem& item) {
    position = 0;
    childID = 0;
    const uint32_t n = m_playList ? m_playList->Length() : 0;
    if (n == 0) return nullptr;
    if (n == 1) {
        // A single child in a chain plays once per pass: a loop count of 3 gives a counter of 3
        // and three plays. An endless loop never decrements, and a counter at 0 ends the item.
        if (item.loop.counter <= 0) return nullptr;
        if (!(item.loop.flags & 2)) --item.loop.counter;
        childID = m_playList->ID(0);
        return FindNode(childID);
    }
    int32_t at;
    bool cont;
    if (PlayMode() == Mode_Sequence) {
        const bool reset = m_modeFlags & kResetAtEachPlay;
        // Writing back happens only on later steps of a chain that does not reset; its first step
        // copies the object's position and stores nothing.
        bool store = !reset;
        if (!item.state) {
            CSxSequenceInfo* state = CSxSequenceInfo::Create();
            if (!state) return nullptr;
            if (!reset) {
                // The chain goes on from where the object's plays stand, on a copy of its own.
                CSxContainerBaseInfo* current = StateFor(gameObj);
                if (!current || current->InfoType() != CSxContainerBaseInfo::Sequence) {
                    state->Destroy();
                    return nullptr;
                }
                state->forward = static_cast<CSxSequenceInfo*>(current)->forward;
                state->position = static_cast<CSxSequenceInfo*>(current)->position;
                store = false;
            } else if (m_global && m_global->InfoType() == CSxContainerBaseInfo::Sequence) {
                auto* global = static_cast<CSxSequenceInfo*>(m_global);
                state->position = global->position;
                global->position = -1;
            }
            item.state = state;
        }
        auto& state = *static_cast<CSxSequenceInfo*>(item.state);
        // Loop passes are counted against the item's own record.
        at = NextSequencePosition(state, cont, &item.loop);
        if (store) StoreSequencePosition(state, gameObj);
    } else {
        // Every chain draws afresh.
        if (!item.state) item.state = NewState();
        if (!item.state) return nullptr;
        at = NextRandomPosition(*static_cast<CSxRandomInfo*>(item.state), cont, &item.loop);
    }
    // A finished loop or an empty draw ends the item with no child.
    if (!cont || at < 0) return nullptr;
    position = static_cast<uint16_t>(at);
    childID = m_playList->ID(position);
    return FindNode(childID);
}

void CSxRanSeqCntr::StoreSequencePosition(const CSxSequenceInfo& chain, CSxRegisteredObj* gameObj) {
    CSxContainerBaseInfo* existing = ExistingStateFor(gameObj);
    if (!existing || existing->InfoType() != CSxContainerBaseInfo::Sequence) return;
    auto& target = *static_cast<CSxSequenceInfo*>(existing);
    // One step behind the chain, so that the object's next play resumes at its current item.
    target.forward = chain.forward;
    // For example, a forward chain at 0 leaves the object at -1, so its next step play gives 0.
    target.position = static_cast<int16_t>(chain.forward ? chain.position - 1 : chain.position + 1);
    const auto n = static_cast<int32_t>(m_playList->Length());
    // A position at the last item without backward restart starts over at -1, and a backward
    // position at 0 turns forward, matching what NextSequencePosition does at those ends.
    if (target.position + 1 == n && !(m_modeFlags & kRestartBackward)) target.position = -1;
    if (target.position == 0 && !target.forward) target.forward = 1;
}

float CSxRanSeqCntr::TransitionTime(CSxRegisteredObj* gameObj) const {
    // The total is the base time plus the minimum, plus a share of the span scaled by the draw
    // over 32767, plus the subscribed parameter's value times 1000; a negative total clamps to 0.
    // For example, time 100, min 0 and max 50 give 100 plus up to 50 times that share.
    float ms = m_transitionTime + m_transitionMin;
    const float span = m_transitionMax - m_transitionMin;
    if (span != 0.0f) ms += static_cast<float>(platform::crt_rand()) * (1.0f / 32767.0f) * span;
    if (IsRTPCSubscribed(kTransitionTimeParam)) ms += RTPCValue(kTransitionTimeParam, gameObj) * 1000.0f;
    return std::max(ms, 0.0f);
}

CSxPBI* CSxRanSeqCntr::CreatePBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                                 const SxPriorityParams& priority) {
    // Only instances made within a chain get the continuous kind; any other request takes the
    // parent's.
    if (params.continuous != 1 || !params.continueList) return CSxParentNode::CreatePBI(node, source, params, priority);
    return SxNew<CSxContinuousPBI>(g_DefaultPoolId, node, source, params, priority);
}

namespace {
void AppendHistory(SxPlayHistory& history, uint16_t position, bool continuous) {
    // The first 32 positions are stored, each with a bit that tells a continuous play from a step;
    // beyond that only the count grows, saturating at UINT32_MAX.
    if (history.count < 32) {
        history.positions[history.count] = position;
        if (continuous)
            history.continuousMask |= 1u << history.count;
        else
            history.continuousMask &= ~(1u << history.count);
    }
    if (history.count < UINT32_MAX) ++history.count;
}
}  // namespace

SXRESULT CSxRanSeqCntr::Play(SxPBIParams& params) {
    // Marks the container as played, so clearing its states later also stops its instances.
    m_played = true;
    if (m_modeFlags & kContinuous) {
        if (params.continuous == 1 && params.continueList) return PlayContinuous(params);
        // The top of a chain: the list goes with the request, and the chain's instances are
        // made here.
        SxContinueList* list = SxContinueList::Create();
        if (!list) return SX_Fail;
        params.continuous = 1;
        params.continueList = list;
        params.instigator = this;
        const SXRESULT result = PlayContinuous(params);
        // The request stops pointing at the list and the creation's reference goes; the list lives
        // on only through references taken during the play.
        params.continueList = nullptr;
        list->Release();
        return result;
    }
    uint16_t position;
    SxUniqueID childID;
    CSxParameterNodeBase* child = SelectStepChild(params.gameObj, position, childID);
    // Within a chain, the chain goes on with its next item.
    if (!child) return params.continuous == 1 && params.continueList ? SxPlayNextAlternative(params) : SX_Fail;
    AppendHistory(params.history, position, false);
    // The child carries the reference FindNode added, and it is released after the play whatever
    // the result.
    const SXRESULT result = child->Play(params);
    child->Release();
    return result;
}

SXRESULT CSxRanSeqCntr::PlayContinuous(SxPBIParams& params) {
    SxContinueList& list = *params.continueList;
    SxContinueListItem* item = list.Append(this);
    if (!item) return SX_Fail;
    // Bit 1 is set when the loop count is not 1, bit 2 when it is 0 (endless): a count of 3 gives
    // flags 1 and counter 3, a count of 0 gives flags 3 and counter 1, and a count of 1 gives
    // flags 0 and counter 1.
    item->loop.flags = static_cast<uint8_t>((m_loopCount != 1 ? 1 : 0) | (m_loopCount == 0 ? 2 : 0));
    // Passes beyond what the counter holds saturate.
    item->loop.counter = m_loopCount > 1 ? static_cast<int16_t>(std::min<uint32_t>(m_loopCount, INT16_MAX)) : 1;
    // Another chain of the container holds its limit, playing or waiting for its next item:
    // this one does not start.
    if (list.LimitTaken(params.gameObj)) {
        // The item just appended is taken back, leaving the chain as it was.
        list.RemoveLast();
        return SX_Refused;
    }
    uint16_t position;
    SxUniqueID childID;
    CSxParameterNodeBase* child = SelectContinuousChild(params.gameObj, position, childID, *item);
    // With no child, the item leaves the chain and the chain moves on to its next alternative.
    if (!child) {
        list.RemoveLast();
        return SxPlayNextAlternative(params);
    }
    AppendHistory(params.history, position, true);
    // The count of instances made before the play tells whether the child made any.
    const uint32_t made = list.InstancesMade();
    SXRESULT result = child->Play(params);
    child->Release();
    // The item could not play and left the chain to no instance: the next one.
    if (result != SX_Success && list.InstancesMade() == made) result = SxPlayNextAlternative(params);
    return result;
}

}  // namespace SX
