/*
 * Reads and runs the actions that set or reset a value on nodes: mute, the four properties, game
 * parameters, states, switches and effect bypass. It also runs the use-state, trigger, break and
 * seek actions. The value actions follow one pattern. SetActionParams reads a curve, a
 * kind-specific block and the exceptions, and Execute picks nodes by the scope byte. Execute then
 * calls the virtual set or reset hooks that each subclass maps onto a node call. Game-object and
 * node references are held in small scope guards, so every early return gives them back.
 */
#include "sound/engine/actions/CSxActionKinds.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/os/Random.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/containers/CSxSwitchCntr.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"

namespace SX {

namespace {

// The reference of a game object or node taken for one call, given back at scope end.
struct GameObjectRef {
    // Null when there is no object. The destructor then has nothing to release.
    CSxRegisteredObj* object;
    ~GameObjectRef() {
        if (object) object->Release();
    }
};
struct NodeRef {
    CSxParameterNodeBase* node;
    ~NodeRef() {
        if (node) node->Release();
    }
};

// The fields are read in the order meaning byte, value, random minimum, random maximum. The
// meaning is stored only after all four reads succeed.
bool ReadValueBlock(SxReadCursor& cursor, SxValueMeaning& meaning, float& value, float& min, float& max) {
    uint8_t byte;
    if (!cursor.U8(byte) || !cursor.F32(value) || !cursor.F32(min) || !cursor.F32(max)) return false;
    meaning = static_cast<SxValueMeaning>(byte);
    return true;
}

}  // namespace

float SxRandomizedValue(float value, float min, float max) {
    // An empty range adds min with no draw: value 3, min 0.5, max 0.5 gives 3.5.
    if (max == min) return value + min;
    // The raw draw is scaled by 1/32767 and spread over the range. With value 1, min -2, max 2, a
    // draw of 16383 gives 1 - 2 + 0.49998 * 4, about 0.9999.
    return value + min + static_cast<float>(platform::crt_rand() * (1.0 / 32767.0) * (max - min));
}

// --- set and reset values ---

SXRESULT CSxActionSetValue::SetActionParams(SxReadCursor& cursor) {
    if (!ReadCurve(cursor)) return SX_Fail;
    // This calls the virtual hook, so mute reads nothing here and the property action reads its
    // value block.
    const SXRESULT result = ReadValueBlock(cursor);
    return result == SX_Success ? ReadExceptions(cursor) : result;
}

// A negative fade time becomes 0 ms rather than wrapping in the unsigned cast.
uint32_t CSxActionSetValue::FadeMs() const { return static_cast<uint32_t>(std::max(GetFadeTime(), 0)); }

SXRESULT CSxActionSetValue::Execute(SxPendingAction& pending) {
    // An even kind byte sets and an odd one resets. Mute 0x06 sets, unmute 0x07 resets, and 0x08
    // and 0x09 are set and reset pitch.
    const bool set = ((ActionType() >> 8) & 1) == 0;
    const uint8_t scope = ActionType() & 0xFF;
    GameObjectRef gameObj{GameObjectOf(pending)};
    switch (scope) {
        case 0x02:
        case 0x03: {
            NodeRef target{FindNode(TargetID())};
            if (!target.node) break;
            // Scope 0x02 sets with a null object and resets the global value. Scope 0x03 sets or
            // resets for the posting game object, which may itself be null.
            if (scope == 0x02)
                set ? SetOnObject(target.node, nullptr) : ResetGlobal(target.node);
            else
                set ? SetOnObject(target.node, gameObj.object) : ResetOnObject(target.node, gameObj.object);
            // A missing target ends the action silently, and the call still returns SX_Success.
            break;
        }
        case 0x04:
        case 0x08:
            // A set in these scopes does nothing. Only a reset walks the modified nodes, and scope
            // 0x08 skips the excepted IDs.
            if (!set) ResetOnModifiedNodes(nullptr, scope == 0x08);
            break;
        case 0x05:
        case 0x09:
            // A per-object reset with no game object does nothing.
            if (!set && gameObj.object) ResetOnModifiedNodes(gameObj.object, scope == 0x09);
            break;
        default:
            break;
    }
    return SX_Success;
}

void CSxActionExcept::ForModifiedNodes(CSxRegisteredObj* gameObj, bool except,
                                       const std::function<void(CSxParameterNodeBase*)>& fn) {
    auto visit = [&](SxUniqueID id) {
        // Exceptions are matched by ID before the node is looked up, so an excepted node is never
        // fetched.
        if (except && IsExcepted(id)) return;
        NodeRef node{FindNode(id)};
        if (node.node) fn(node.node);
    };
    auto visitList = [&](const SxPoolList<SxUniqueID>* nodes) {
        if (!nodes) return;
        // A reset may add the node to a list it walks: walk a copy.
        std::vector<SxUniqueID> ids;
        // The IDs are copied before visiting, so changes to the list made by fn cannot disturb the
        // walk.
        for (SxUniqueID id : *nodes) ids.push_back(id);
        for (SxUniqueID id : ids) visit(id);
    };
    // With a game object, only that object's list is walked.
    if (gameObj) {
        visitList(gameObj->ModifiedNodes());
        return;
    }
    // Without one, the registry's own list is walked first, then each registered object's list. A
    // node listed in several of these lists gets fn once per list.
    visitList(&SxRegistryMgr().ModifiedNodes());
    CSxRegistryMgr::Iterator it;
    for (CSxRegisteredObj* object = SxRegistryMgr().IteratorBegin(it); object;
         object = SxRegistryMgr().IteratorNext(it))
        visitList(object->ModifiedNodes());
}

void CSxActionSetValue::ResetOnModifiedNodes(CSxRegisteredObj* gameObj, bool except) {
    ForModifiedNodes(gameObj, except,
                     [&](CSxParameterNodeBase* node) { gameObj ? ResetOnObject(node, gameObj) : ResetAll(node); });
}

// --- effect bypass ---

SXRESULT CSxActionBypassFX::SetActionParams(SxReadCursor& cursor) {
    uint8_t bypass, mask;
    // Unlike the other value actions, no fade curve is read; the data starts with the bypass byte
    // and the mask.
    if (!cursor.U8(bypass) || !cursor.U8(mask)) return SX_Fail;
    m_bypass = bypass != 0;
    m_mask = mask;
    return ReadExceptions(cursor);
}

SXRESULT CSxActionBypassFX::Execute(SxPendingAction& pending) {
    const bool reset = (ActionType() >> 8) == SxActionKind_ResetBypassFXType;
    const uint8_t scope = ActionType() & 0xFF;
    GameObjectRef gameObj{GameObjectOf(pending)};
    // Only the odd scopes 0x03, 0x05 and 0x09 pass the posting object. The others act with a null
    // object.
    CSxRegisteredObj* object = scope == 0x03 || scope == 0x05 || scope == 0x09 ? gameObj.object : nullptr;
    switch (scope) {
        case 0x02:
        case 0x03:
            if (NodeRef target{FindNode(TargetID())}; target.node) {
                // With mask 0x05, a set passes 0x05 when bypassing and 0 when not, both limited to
                // slots 0 and 2. A reset returns those same slots.
                if (reset)
                    target.node->ResetBypass(m_mask, object);
                else
                    target.node->SetBypass(m_bypass ? m_mask : 0, m_mask, object);
            }
            break;
        case 0x04:
        case 0x05:
        case 0x08:
        case 0x09:
            // Outside the target scopes, only a reset acts, and the per-object scopes need a game
            // object. Scopes 0x08 and up skip the exceptions.
            if (!reset || ((scope == 0x05 || scope == 0x09) && !object)) break;
            ForModifiedNodes(object, scope >= 0x08,
                             [&](CSxParameterNodeBase* node) { node->ResetBypass(m_mask, object); });
            break;
        default:
            break;
    }
    return SX_Success;
}

void CSxActionMute::SetOnObject(CSxParameterNodeBase* node, CSxRegisteredObj* gameObj) {
    node->Mute(gameObj, FadeCurve(), FadeMs());
}
void CSxActionMute::ResetOnObject(CSxParameterNodeBase* node, CSxRegisteredObj* gameObj) {
    node->Unmute(gameObj, FadeCurve(), FadeMs());
}
void CSxActionMute::ResetGlobal(CSxParameterNodeBase* node) { node->Unmute(nullptr, FadeCurve(), FadeMs()); }
void CSxActionMute::ResetAll(CSxParameterNodeBase* node) { node->UnmuteAll(FadeCurve(), FadeMs()); }

CSxActionSetAkProp::CSxActionSetAkProp(uint16_t actionType, SxUniqueID id) : CSxActionSetValue(actionType, id) {
    // Kinds 0x08 to 0x0F in pairs: pitch, volume, LFE, low-pass.
    static constexpr uint32_t kProps[] = {SxProp_Pitch, SxProp_Volume, SxProp_LFE, SxProp_LPF};
    // Kind 0x0B gives (0x0B - 0x08) / 2 = 1, volume, and kind 0x0F gives 3, low-pass. The & 3
    // keeps any kind inside the four-entry table.
    m_propertyID = kProps[(((actionType >> 8) - SxActionKind_SetPitchType) / 2) & 3];
}

SXRESULT CSxActionSetAkProp::ReadValueBlock(SxReadCursor& cursor) {
    // The SX:: qualifier reaches the free reader; the member of the same name would otherwise hide
    // it.
    return SX::ReadValueBlock(cursor, m_meaning, m_value, m_min, m_max) ? SX_Success : SX_Fail;
}

void CSxActionSetAkProp::SetOnObject(CSxParameterNodeBase* node, CSxRegisteredObj* gameObj) {
    // Each execution makes a fresh random draw within the range.
    node->SetSxPropOnObject(m_propertyID, gameObj, m_meaning, SxRandomizedValue(m_value, m_min, m_max), FadeCurve(),
                            FadeMs());
}
void CSxActionSetAkProp::ResetOnObject(CSxParameterNodeBase* node, CSxRegisteredObj* gameObj) {
    // A reset for one object writes the default meaning with 0.
    node->SetSxPropOnObject(m_propertyID, gameObj, SxValueMeaning_Default, 0.0f, FadeCurve(), FadeMs());
}
void CSxActionSetAkProp::ResetGlobal(CSxParameterNodeBase* node) {
    node->ResetSxProp(m_propertyID, FadeCurve(), FadeMs());
}
// A property reset here is the same for all objects as for the global value.
void CSxActionSetAkProp::ResetAll(CSxParameterNodeBase* node) { ResetGlobal(node); }

// --- game parameters ---

SXRESULT CSxActionSetGameParameter::SetActionParams(SxReadCursor& cursor) {
    if (!ReadCurve(cursor) || !ReadValueBlock(cursor, m_meaning, m_value, m_min, m_max)) return SX_Fail;
    return ReadExceptions(cursor);
}

SXRESULT CSxActionSetGameParameter::Execute(SxPendingAction& pending) {
    const uint8_t scope = ActionType() & 0xFF;
    // Only the target scopes act; every other scope returns success without changing anything.
    if ((scope != 0x02 && scope != 0x03)) return SX_Success;
    GameObjectRef gameObj{GameObjectOf(pending)};
    SxRTPCTransitionParams transition;
    transition.durationMs = static_cast<uint32_t>(std::max(GetFadeTime(), 0));
    transition.shape = FadeCurve();
    // Only kind 0x13 sets, with a fresh draw. Kind 0x14 resets the game parameter to its default
    // for the object.
    if ((ActionType() >> 8) == SxActionKind_SetGameParameterType)
        SxRTPCMgr().SetRTPCInternal(TargetID(), SxRandomizedValue(m_value, m_min, m_max), gameObj.object, transition,
                                    m_meaning);
    else
        SxRTPCMgr().ResetRTPC(TargetID(), gameObj.object, transition);
    return SX_Success;
}

// --- states, switches, triggers ---

SXRESULT CSxActionSetGroupValue::SetActionParams(SxReadCursor& cursor) {
    return cursor.U32(m_groupID) && cursor.U32(m_valueID) ? SX_Success : SX_Fail;
}

SXRESULT CSxActionSetGroupValue::Execute(SxPendingAction& pending) {
    // A state is set without the game object. A switch below is set on the posting object.
    if ((ActionType() >> 8) == SxActionKind_SetStateType) {
        SxStateMgr().SetStateInternal(m_groupID, m_valueID, false, false);
        return SX_Success;
    }
    GameObjectRef gameObj{GameObjectOf(pending)};
    SxRTPCMgr().SetSwitchInternal(m_groupID, m_valueID, gameObj.object);
    return SX_Success;
}

SXRESULT CSxActionUseState::Execute(SxPendingAction&) {
    if (CSxParameterNodeBase* node = FindNode(TargetID())) {
        // Only the exact type 0x1002 turns state use on. Any other type, even kind 0x10 with a
        // different scope byte, turns it off.
        node->SetUseState(ActionType() == kUseType);
        node->Release();
    }
    return SX_Success;
}

SXRESULT CSxActionTrigger::Execute(SxPendingAction& pending) {
    GameObjectRef gameObj{GameObjectOf(pending)};
    SxStateMgr().Trigger(TargetID(), gameObj.object);
    return SX_Success;
}

// --- break and seek ---

SXRESULT CSxActionBreak::Execute(SxPendingAction& pending) {
    NodeRef target{FindNode(TargetID())};
    // A missing target returns before the game object is taken.
    if (!target.node) return SX_IDNotFound;
    GameObjectRef gameObj{GameObjectOf(pending)};
    SxActionParams params;
    params.kind = SxActionKind_Break;
    params.gameObj = gameObj.object;
    params.playingID = pending.callerPlayingID;
    params.curve = FadeCurve();
    params.targetID = TargetID();
    const SXRESULT result = target.node->ExecuteAction(params);
    // If the node fails, the pending actions are left untouched and its result is returned.
    if (result != SX_Success) return result;
    // What waits to play under the target ends as well.
    CSxAudioMgr::Selection selection;
    selection.targetID = TargetID();
    selection.gameObject = pending.gameObject;
    selection.playingID = pending.callerPlayingID;
    SxAudioMgr().BreakPending(selection);
    return SX_Success;
}

SXRESULT CSxActionSeek::SetActionParams(SxReadCursor& cursor) {
    uint8_t percentage, snap;
    // No fade curve is read. The data starts with the percentage byte.
    if (!cursor.U8(percentage) || !cursor.F32(m_value) || !cursor.F32(m_min) || !cursor.F32(m_max) || !cursor.U8(snap))
        return SX_Fail;
    m_percentage = percentage != 0;
    m_snap = snap != 0;
    return ReadExceptions(cursor);
}

SXRESULT CSxActionSeek::Execute(SxPendingAction& pending) {
    const uint8_t scope = ActionType() & 0xFF;
    GameObjectRef gameObj{GameObjectOf(pending)};
    SxActionParams params;
    params.kind = SxActionKind_Seek;
    params.gameObj = gameObj.object;
    params.playingID = pending.callerPlayingID;
    params.curve = FadeCurve();
    const float value = SxRandomizedValue(m_value, m_min, m_max);
    // Milliseconds are whole: the fraction of a millisecond is dropped.
    params.seekValue = m_percentage ? value : static_cast<float>(static_cast<int32_t>(value));
    // Bit 0 marks a percentage and bit 1 snapping. Both set give 3.
    params.seekBits = static_cast<uint8_t>((m_percentage ? 1 : 0) | (m_snap ? 2 : 0));
    switch (scope) {
        case 0x02:
        case 0x03: {
            NodeRef target{FindNode(TargetID())};
            if (!target.node) return SX_IDNotFound;
            params.curve = static_cast<SxCurveInterpolation>(4);
            return target.node->ExecuteAction(params);
        }
        case 0x04:
        case 0x05:
            // flags[1] marks a seek with no game object, as in the stop, pause and resume actions.
            params.flags[1] = gameObj.object ? 0 : 1;
            SxExecuteOnAll(params, {});
            return SX_Success;
        case 0x08:
        case 0x09:
            // Unlike stop, pause and resume, a seek never reaches the pending actions in any
            // scope.
            SxExecuteOnAll(params, Exceptions());
            return SX_Success;
        default:
            return SX_Success;
    }
}

}  // namespace SX
