/*
 * Implements the switch container. SetInitialValues reads the bank block, subscribes to the switch
 * or state group and fills the per-value child lists and the per-child parameters. Play starts the
 * children of the current value (or of the default switch). With continuous validation each
 * accepted play becomes a Followed record: it holds a game-object reference, an activity count and
 * a pending count on the playing ID, and the container sits in s_following while any record
 * exists. Group changes reach OnSwitchChange, which stops or breaks the children of the old value
 * and plays those of the new one for each followed play. A per-object history pair, read with
 * FindSwitch and written with SetSwitch, holds the last value and its play count; it decides
 * first-only children and detects changes.
 */
#include "sound/engine/containers/CSxSwitchCntr.h"

#include <algorithm>

#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxInitSettings.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/containers/SxContainerBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/playing/CSxPlayingMgr.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

namespace {

// The index adds a reference to the node it returns; every caller releases the node after use.
CSxParameterNodeBase* FindNode(SxUniqueID id) {
    return static_cast<CSxParameterNodeBase*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, id));
}

// A null list counts as empty, so callers can pass the result of ChildrenOf as it is.
bool Contains(const std::vector<SxUniqueID>* list, SxUniqueID id) {
    return list && std::find(list->begin(), list->end(), id) != list->end();
}

}  // namespace

std::vector<CSxSwitchCntr*> CSxSwitchCntr::s_following;

CSxSwitchCntr* CSxSwitchCntr::Create(SxUniqueID id) {
    auto* node = SxNew<CSxSwitchCntr>(g_DefaultPoolId, id);
    if (node) SxObjectIndex().AddToIndex(node);
    return node;
}

// Unsubscribing first stops group notifications from reaching a container being torn down. The
// records are then dropped from the back; each drop gives back its reference, pending count and
// activity, and the last one takes the container out of s_following.
CSxSwitchCntr::~CSxSwitchCntr() {
    Unsubscribe();
    while (!m_followed.empty()) DropFollowed(m_followed.size() - 1);
}

// --- the bank block ---

SXRESULT CSxSwitchCntr::SetInitialValues(const uint8_t* body, uint32_t size) {
    SxReadCursor cursor(body, size);
    uint32_t id, groupID, groupType, defaultSwitch;
    uint8_t continuous;
    if (!cursor.U32(id)) return SX_Fail;
    SXRESULT result = SetNodeBaseParams(cursor, false);
    if (result != SX_Success) return result;
    if (!cursor.U32(groupID) || !cursor.U32(groupType) || !cursor.U32(defaultSwitch) || !cursor.U8(continuous))
        return SX_Fail;
    m_defaultSwitch = defaultSwitch;
    m_continuousValidation = continuous != 0;
    // Only 0 (switch) and 1 (state) are accepted; any higher type fails the block.
    if (groupType > Group_State) return SX_Fail;
    // Subscribe only when not yet subscribed or when the group or type changed, so reloading the
    // same block does not unregister and re-register the listener.
    if (!m_subscribed || groupID != m_groupID || groupType != m_groupType) {
        result = Subscribe(groupID, static_cast<GroupType>(groupType));
        if (result != SX_Success) return result;
    }
    result = SetChildren(cursor);
    uint32_t switchCount = 0;
    // Each switch entry needs at least 8 bytes (u32 ID, u32 count), so a count the remaining body
    // cannot hold fails at once. Example: 3 switches need 24 bytes left.
    if (result == SX_Success && (!cursor.U32(switchCount) || !cursor.HasRoomFor(switchCount, 8))) result = SX_Fail;
    for (uint32_t s = 0; s < switchCount && result == SX_Success; ++s) {
        uint32_t switchID = 0, count = 0;
        // The count child IDs of 4 bytes each are covered by this check, which is why the reads of
        // nodeID below are not tested.
        if (!cursor.U32(switchID) || !cursor.U32(count) || !cursor.HasRoomFor(count, 4)) {
            result = SX_Fail;
            break;
        }
        // A switch ID that appears twice adds to its existing list instead of making a second one.
        if (!ChildrenOf(switchID)) m_switches.push_back({switchID, {}});
        for (uint32_t i = 0; i < count && result == SX_Success; ++i) {
            uint32_t nodeID = 0;
            cursor.U32(nodeID);
            // A zero node ID gives SX_InvalidParameter. A child already in the list gives
            // SX_SwitchNotFound, as an unknown switch does. Either one fails the block.
            result = AddToSwitch(switchID, nodeID);
        }
    }
    uint32_t paramCount = 0;
    // Each parameter entry takes 18 bytes: u32 node, u8 first-only, u8 continue-across, u32
    // behavior, u32 fade-out, u32 fade-in.
    if (result == SX_Success && (!cursor.U32(paramCount) || !cursor.HasRoomFor(paramCount, 18))) result = SX_Fail;
    for (uint32_t i = 0; i < paramCount && result == SX_Success; ++i) {
        ChildParams params{};
        uint8_t firstOnly = 0, continueAcross = 0;
        uint32_t behavior = 0;
        cursor.U32(params.nodeID);
        cursor.U8(firstOnly);
        cursor.U8(continueAcross);
        cursor.U32(behavior);
        cursor.U32(params.fadeOutMs);
        cursor.U32(params.fadeInMs);
        // Packs everything into one byte: bits 0-2 the behavior, bit 3 first-only, bit 4
        // continue-across. Example: behavior 1 with first-only set gives 0x09.
        params.flags = static_cast<uint8_t>((behavior & kBehaviorMask) | (firstOnly ? kFirstOnly : 0) |
                                            (continueAcross ? kContinueAcrossSwitch : 0));
        // A later entry for the same node replaces the earlier one, so each node has at most one
        // ChildParams.
        auto existing = std::find_if(m_childParams.begin(), m_childParams.end(),
                                     [&](const ChildParams& p) { return p.nodeID == params.nodeID; });
        if (existing != m_childParams.end())
            *existing = params;
        else
            m_childParams.push_back(params);
    }
    // The children hold references to the container: a failed block lets them go so that the
    // reader's release destroys it.
    if (result != SX_Success) RemoveAllChildren();
    return result;
}

SXRESULT CSxSwitchCntr::AddToSwitch(uint32_t switchID, SxUniqueID nodeID) {
    if (nodeID == 0) return SX_InvalidParameter;
    for (SwitchList& list : m_switches) {
        if (list.switchID != switchID) continue;
        if (Contains(&list.children, nodeID)) return SX_SwitchNotFound;
        list.children.push_back(nodeID);
        return SX_Success;
    }
    return SX_SwitchNotFound;
}

// Any previous registration goes first, so only one group is followed at a time. m_groupType is
// set before registering because Unsubscribe uses it to choose between the RTPC and state
// managers.
SXRESULT CSxSwitchCntr::Subscribe(uint32_t groupID, GroupType type) {
    Unsubscribe();
    m_groupID = groupID;
    m_groupType = type;
    SXRESULT result = SX_Success;
    if (type == Group_Switch)
        result = SxRTPCMgr().RegisterSwitchSubscriber(this, groupID);
    else
        result = SxStateMgr().RegisterStateListener(this, groupID);
    // Reflects only whether this registration succeeded; on failure nothing is registered.
    m_subscribed = result == SX_Success;
    return result;
}

void CSxSwitchCntr::Unsubscribe() {
    // Returns at once when not registered, so the destructor and Subscribe may both call it.
    if (!m_subscribed) return;
    if (m_groupType == Group_Switch) {
        SxRTPCMgr().UnregisterSwitchSubscriber(this);
    } else {
        SxStateMgr().UnregisterStateListener(this);
    }
    m_subscribed = false;
}

// --- lists ---

const std::vector<SxUniqueID>* CSxSwitchCntr::ChildrenOf(uint32_t switchID) const {
    for (const SwitchList& list : m_switches)
        if (list.switchID == switchID) return &list.children;
    return nullptr;
}

const CSxSwitchCntr::ChildParams* CSxSwitchCntr::ParamsOf(SxUniqueID childID) const {
    for (const ChildParams& params : m_childParams)
        if (params.nodeID == childID) return &params;
    return nullptr;
}

uint8_t CSxSwitchCntr::ChildFlags(SxUniqueID childID) const {
    const ChildParams* params = ParamsOf(childID);
    return params ? params->flags : 0;
}

// value is in and out: on a fallback it becomes the default switch, so callers record the value
// actually used. Example: value 5 with no list and default 2 gives value 2 and the list of 2, or
// null if 2 has none.
const std::vector<SxUniqueID>* CSxSwitchCntr::ListFor(uint32_t& value) const {
    if (const std::vector<SxUniqueID>* list = ChildrenOf(value)) return list;
    value = m_defaultSwitch;
    return ChildrenOf(m_defaultSwitch);
}

uint32_t CSxSwitchCntr::CurrentValue(CSxRegisteredObj* gameObj) const {
    // A state value is global and ignores the game object; a switch value is per object.
    if (m_groupType == Group_State) return SxStateMgr().GetState(m_groupID);
    return SxRTPCMgr().GetSwitchValue(m_groupID, gameObj);
}

SXRESULT CSxSwitchCntr::CanAddChild(CSxParameterNodeBase* child) {
    const SXRESULT accepted = SxContainerCanAddChild(*this, child);
    // The container-wide rule runs first; the base check runs only when it accepts.
    return accepted == SX_Success ? CSxMultiPlayNode::CanAddChild(child) : accepted;
}

void CSxSwitchCntr::RemoveChild(CSxParameterNodeBase* child) {
    // A node with another parent is ignored. Otherwise its parameters go before the base class
    // removes it.
    if (child->Parent() != this) return;
    const SxUniqueID id = child->ID();
    m_childParams.erase(std::remove_if(m_childParams.begin(), m_childParams.end(),
                                       [&](const ChildParams& p) { return p.nodeID == id; }),
                        m_childParams.end());
    CSxMultiPlayNode::RemoveChild(child);
}

// --- preparation ---

SXRESULT CSxSwitchCntr::PrepareData() {
    // With game-sync preparation, media load per prepared value through CSxPreparationAware, using
    // the two methods below.
    return g_bGameSyncPreparation ? PrepareByValue() : CSxParentNode::PrepareData();
}

void CSxSwitchCntr::UnPrepareData() {
    if (g_bGameSyncPreparation)
        UnPrepareByValue();
    else
        CSxParentNode::UnPrepareData();
}

std::vector<uint32_t> CSxSwitchCntr::PreparationValues() const {
    std::vector<uint32_t> values;
    for (const SwitchList& list : m_switches) values.push_back(list.switchID);
    return values;
}

std::vector<SxUniqueID> CSxSwitchCntr::PreparationNodes(uint32_t value) const {
    const std::vector<SxUniqueID>* children = ChildrenOf(value);
    return children ? *children : std::vector<SxUniqueID>();
}

// --- play ---

SXRESULT CSxSwitchCntr::Play(SxPBIParams& params) {
    // A record is pushed before the children play. The game-object reference, the activity count
    // and the pending count it takes are all given back by DropFollowed.
    if (m_continuousValidation) {
        Followed followed{params.gameObj, params.playingID, {}, params.sampleOffset, false};
        std::copy(std::begin(params.customData), std::end(params.customData), followed.customData);
        IncrementActivityCount();
        m_followed.push_back(followed);
        if (m_followed.size() == 1) s_following.push_back(this);
        if (params.gameObj) params.gameObj->AddRef();
        SxPlayingMgr().AddPendingCount(params.playingID);
    }
    SxContinueList* chain = TakeContinuationList(params);
    uint32_t value = CurrentValue(params.gameObj);
    const std::vector<SxUniqueID>* list = ListFor(value);
    // With no list for the value or the default, a chain is still ended (nothing started) so it
    // can go on; a plain play fails.
    if (!list) return chain ? EndContinuation(chain, false, params) : SX_Fail;
    // history[0] is the last value played for the object and history[1] the number of plays in a
    // row on it (0: none). Example: three plays on value 7 give counts 1, 2, 3; a play on 9 then
    // resets to (9, 1). The count stops at UINT32_MAX, so it never wraps to 0 and looks like a
    // first play.
    uint32_t history[2];
    CSxRegisteredObj::FindSwitch(params.gameObj, ID(), history);
    if (history[0] != value || history[1] == 0) {
        history[0] = value;
        history[1] = 1;
    } else if (history[1] < UINT32_MAX) {
        ++history[1];
    }
    const bool firstPlay = history[1] == 1;
    CSxRegisteredObj::SetSwitch(params.gameObj, ID(), history);
    SXRESULT result = SX_Fail;
    bool started = false;
    // A child may leave the list while it plays: walk a copy.
    const std::vector<SxUniqueID> children = *list;
    for (SxUniqueID childID : children) {
        if (!firstPlay && (ChildFlags(childID) & kFirstOnly)) continue;
        // The chain's next item joins the end of the one before: a second child would take
        // that place as well and play over the first.
        if (params.continuousSequence && started) continue;
        CSxParameterNodeBase* child = FindNode(childID);
        if (!child) continue;
        // The one child of a sample-accurate item goes on with the chain itself, so that its
        // start schedules the next item.
        result = PlayChild(*child, params, children.size() > 1 && !params.continuousSequence);
        child->Release();
        started = started || result == SX_Success;
    }
    return chain ? EndContinuation(chain, started, params) : result;
}

// --- actions ---

void CSxSwitchCntr::DropFollowed(size_t index) {
    // Copied before the erase, since a reference into the vector would no longer be valid after
    // it.
    const Followed followed = m_followed[index];
    m_followed.erase(m_followed.begin() + static_cast<std::ptrdiff_t>(index));
    if (m_followed.empty()) s_following.erase(std::find(s_following.begin(), s_following.end(), this));
    DecrementActivityCount();
    SxPlayingMgr().RemovePendingCount(followed.playingID);
    if (followed.gameObj) followed.gameObj->Release();
}

SXRESULT CSxSwitchCntr::ExecuteAction(const SxActionParams& params) {
    // The followed plays are handled before the children receive the same action.
    ApplyToFollowed(params);
    return CSxMultiPlayNode::ExecuteAction(params);
}

void CSxSwitchCntr::ExecuteOnAllFollowed(const SxActionParams& params, const std::vector<SxUniqueID>& exceptions) {
    // Ending a followed play changes the list: walk a copy, each container held meanwhile.
    const std::vector<CSxSwitchCntr*> following = s_following;
    for (CSxSwitchCntr* container : following) container->AddRef();
    for (CSxSwitchCntr* container : following) {
        bool excepted = false;
        // Walks from the container up through its parents; an ID on that path among the exceptions
        // skips the container.
        for (const CSxParameterNodeBase* node = container; node && !excepted; node = node->Parent())
            excepted = std::find(exceptions.begin(), exceptions.end(), node->ID()) != exceptions.end();
        if (!excepted) container->ApplyToFollowed(params);
    }
    for (CSxSwitchCntr* container : following) container->Release();
}

void CSxSwitchCntr::ApplyToFollowed(const SxActionParams& params) {
    const bool ends = params.kind == SxActionKind_Stop || params.kind == SxActionKind_Break;
    // Walks backward so that erasing index i leaves the indices still to visit unchanged.
    for (size_t i = m_followed.size(); i-- > 0;) {
        Followed& followed = m_followed[i];
        // A null game object or a zero playing ID in the action matches every record.
        if (params.gameObj && followed.gameObj != params.gameObj) continue;
        if (params.playingID && followed.playingID != params.playingID) continue;
        if (ends) {
            CSxRegisteredObj* gameObj = followed.gameObj;
            // An extra reference, because DropFollowed releases the record's one while ClearSwitch
            // still needs the object.
            if (gameObj) gameObj->AddRef();
            DropFollowed(i);
            if (gameObj) {
                // Clearing the history makes the object's next play a first play again.
                gameObj->ClearSwitch(ID());
                gameObj->Release();
            }
        } else if (params.kind == SxActionKind_Pause) {
            followed.paused = true;
        } else if (params.kind == SxActionKind_Resume) {
            followed.paused = false;
        }
    }
}

// --- following the group ---

void CSxSwitchCntr::OnStateChanged(uint32_t stateID) { OnSwitchChange(stateID, nullptr); }

void CSxSwitchCntr::OnSwitchChange(uint32_t switchID, CSxRegisteredObj* gameObj) {
    // Without continuous validation, changes are not followed; each Play reads the current value
    // itself.
    if (!m_continuousValidation) return;
    if (gameObj) {
        SwitchChange(switchID, gameObj);
        return;
    }
    // With no followed plays, a change for every object just clears the stored history of all
    // objects.
    if (m_followed.empty()) {
        SxRegistryMgr().ClearSwitch(ID(), nullptr);
        return;
    }
    // A change for every object reaches each object with followed plays, once.
    std::vector<CSxRegisteredObj*> objects;
    for (const Followed& followed : m_followed)
        if (std::find(objects.begin(), objects.end(), followed.gameObj) == objects.end()) {
            objects.push_back(followed.gameObj);
            if (followed.gameObj) followed.gameObj->AddRef();
        }
    for (CSxRegisteredObj* object : objects) {
        SwitchChange(switchID, object);
        if (object) object->Release();
    }
}

SXRESULT CSxSwitchCntr::SwitchChange(uint32_t value, CSxRegisteredObj* gameObj) {
    uint32_t history[2];
    CSxRegisteredObj::FindSwitch(gameObj, ID(), history);
    // The same value as the history, with plays recorded, means nothing changes.
    if (history[1] != 0 && history[0] == value) return SX_Success;
    // A zero count means no value is playing for the object, so there are no children to stop.
    const std::vector<SxUniqueID>* oldList = history[1] != 0 ? ChildrenOf(history[0]) : nullptr;
    uint32_t used = value;
    const std::vector<SxUniqueID>* newList = ListFor(used);
    const std::vector<SxUniqueID> leaving = oldList ? *oldList : std::vector<SxUniqueID>();
    const std::vector<SxUniqueID> arriving = newList ? *newList : std::vector<SxUniqueID>();
    // A child flagged continue-across that is in both lists keeps playing: it is neither stopped
    // nor restarted.
    auto kept = [&](SxUniqueID id) {
        return (ChildFlags(id) & kContinueAcrossSwitch) && Contains(&leaving, id) && Contains(&arriving, id);
    };
    SXRESULT result = SX_Success;
    for (SxUniqueID childID : leaving) {
        if (kept(childID)) continue;
        CSxAudioMgr::Selection selection;
        selection.targetID = childID;
        selection.gameObject = gameObj ? gameObj->ID() : SxAllGameObjects;
        // Delayed plays of the child for this object (or all objects) are cancelled before the
        // child gets its action.
        SxAudioMgr().StopPending(selection);
        CSxParameterNodeBase* child = FindNode(childID);
        if (!child) continue;
        SxActionParams action;
        action.gameObj = gameObj;
        action.curve = SxCurve_Linear;
        action.targetID = ID();
        const ChildParams* params = ParamsOf(childID);
        // Behavior 1 stops the child over its fade-out; any other value breaks it. Example:
        // behavior 1 with a 500 ms fade-out gives a Stop lasting 500 ms.
        if ((ChildFlags(childID) & kBehaviorMask) == 1) {
            action.kind = SxActionKind_Stop;
            action.transitionMs = params ? params->fadeOutMs : 0;
        } else {
            action.kind = SxActionKind_Break;
        }
        result = child->ExecuteAction(action);
        child->Release();
        if (result != SX_Success) break;
    }
    if (gameObj) gameObj->ClearSwitch(ID());
    // The new history holds the value used and counts one play per followed record of the object.
    // With no records it stays cleared, since it is only written when the count is non-zero.
    history[0] = used;
    history[1] = 0;
    // The followed plays of the object start the children that arrive.
    for (size_t i = 0; i < m_followed.size(); ++i) {
        const Followed followed = m_followed[i];
        if (followed.gameObj != gameObj) continue;
        ++history[1];
        for (SxUniqueID childID : arriving) {
            if (kept(childID)) continue;
            CSxParameterNodeBase* child = FindNode(childID);
            if (!child) continue;
            SxPBIParams request;
            request.gameObj = gameObj;
            request.playingID = followed.playingID;
            std::copy(std::begin(followed.customData), std::end(followed.customData), request.customData);
            request.sampleOffset = followed.sampleOffset;
            const ChildParams* params = ParamsOf(childID);
            request.fade.timeMs = params ? params->fadeInMs : 0;
            request.fade.curve = SxCurve_Linear;
            // Every arriving child plays as a first play, fading in over its own fade-in time.
            request.firstPlay = 1;
            request.instigator = this;
            result = child->Play(request);
            child->Release();
        }
    }
    if (history[1]) CSxRegisteredObj::SetSwitch(gameObj, ID(), history);
    return result;
}

void SxExecuteOnAll(const SxActionParams& params, const std::vector<SxUniqueID>& exceptions) {
    // The followed plays of the switch containers are handled first, then what the renderer plays.
    CSxSwitchCntr::ExecuteOnAllFollowed(params, exceptions);
    CSxURenderer::ExecuteOnAll(params, exceptions);
}

}  // namespace SX
