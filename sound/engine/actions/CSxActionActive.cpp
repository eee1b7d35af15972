/*
 * Reads and runs the actions that stop, pause or resume what plays, and holds the list of element
 * IDs such actions leave out. SetActionParams reads the fade curve, the kind's own flag and the
 * exception list from bank data. Execute then picks the nodes by the scope byte and hands each one
 * the same parameter block. It then applies a matching selection to the audio manager's pending
 * actions. The exception list, filled by ReadExceptions or AddException, is also read by the
 * action classes derived from CSxActionExcept.
 */
#include "sound/engine/actions/CSxActionActive.h"

#include <algorithm>

#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/containers/CSxSwitchCntr.h"
#include "sound/engine/dialogue/CSxDynamicSequence.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/registry/CSxRegisteredObj.h"

namespace SX {

// --- exceptions ---

SXRESULT CSxActionExcept::AddException(SxUniqueID id) {
    // A duplicate ID is dropped, so the list holds each ID at most once, and the call returns
    // success either way.
    if (!IsExcepted(id)) m_exceptions.push_back(id);
    return SX_Success;
}

bool CSxActionExcept::IsExcepted(SxUniqueID id) const {
    // This is a linear search over the whole list, so each check costs one pass.
    return std::find(m_exceptions.begin(), m_exceptions.end(), id) != m_exceptions.end();
}

SXRESULT CSxActionExcept::ReadExceptions(SxReadCursor& cursor) {
    uint32_t count;
    // When the count read or the room check fails, the method returns before touching the list, so
    // the old exceptions stay as they were.
    if (!cursor.U32(count) || !cursor.HasRoomFor(count, 4)) return SX_Fail;
    m_exceptions.assign(count, 0);
    for (SxUniqueID& id : m_exceptions) cursor.U32(id);
    return SX_Success;
}

// --- stop, pause, resume ---

SXRESULT CSxActionActive::SetActionParams(SxReadCursor& cursor) {
    if (!ReadCurve(cursor)) return SX_Fail;
    // The kind byte picks the one extra flag. A pause reads whether pending resumes are paused
    // too, and a resume reads the master flag. A stop reads neither, so for a stop the exception
    // list comes right after the curve.
    const uint8_t kind = ActionType() >> 8;
    if (kind == SxActionKind_PauseType && !cursor.U8(m_pauseResumeActions)) return SX_Fail;
    if (kind == SxActionKind_ResumeType && !cursor.U8(m_masterResume)) return SX_Fail;
    return ReadExceptions(cursor);
}

SXRESULT CSxActionActive::Execute(SxPendingAction& pending) {
    // The low byte is the scope. 0x02 and 0x03 name the target node, 0x04 and 0x05 everything, and
    // 0x08 and 0x09 everything but the exceptions. Any other byte returns success without acting.
    const uint8_t scope = ActionType() & 0xFF;
    SxActionParams params;
    // The kind is stored relative to the stop kind, so stop, pause and resume are told apart by
    // their distance from it.
    params.kind = static_cast<SxActionKind>((ActionType() >> 8) - SxActionKind_StopType);
    // Limited to the playing ID its poster named, if any.
    params.playingID = pending.callerPlayingID;
    // A negative fade time is clamped, so -20 becomes a 0 ms transition.
    params.transitionMs = static_cast<uint32_t>(std::max(GetFadeTime(), 0));
    params.curve = FadeCurve();
    params.flags[2] = m_masterResume ? 1 : 0;
    // GameObjectOf hands back a reference that every path below releases, the default case
    // included.
    params.gameObj = GameObjectOf(pending);

    SXRESULT result = SX_Success;
    CSxAudioMgr::Selection selection;
    selection.playingID = pending.callerPlayingID;
    selection.gameObject = pending.gameObject;
    selection.includeResumeActions = m_pauseResumeActions != 0;
    switch (scope) {
        case 0x02:
        case 0x03:
            if (CSxParameterNodeBase* node = FindNode(TargetID())) {
                result = node->ExecuteAction(params);
                node->Release();
            } else {
                // When the node is missing, the result is SX_IDNotFound. The pending actions under
                // the target are still stopped, paused or resumed below, and the not-found result
                // is returned at the end.
                result = SX_IDNotFound;
            }
            selection.targetID = TargetID();
            break;
        case 0x04:
        case 0x05:
            // The dynamic sequences first, so that a stopped one plays no further item.
            CSxDynamicSequence::ApplyActionKindToAll(params.kind, params.gameObj);
            // flags[1] marks an action with no game object. Only in that case are the transitions
            // of every node held or released below.
            params.flags[1] = params.gameObj ? 0 : 1;
            SxExecuteOnAll(params, {});
            // For every object, every node's state transitions are held or released too, as
            // the action's way down from the master bus would.
            if (params.flags[1])
                for (CSxIndexable* node : SxObjectIndex().Table(SxIndex_Node).Items())
                    static_cast<CSxParameterNodeBase*>(node)->PauseTransitions(params.kind == SxActionKind_Pause);
            break;
        case 0x08:
        case 0x09:
            SxExecuteOnAll(params, Exceptions());
            // The selection points at this action's own list rather than a copy, so the list must
            // not change while the pending calls run.
            selection.exceptions = &Exceptions();
            break;
        default:
            if (params.gameObj) params.gameObj->Release();
            return SX_Success;
    }
    // The reference is released before the pending calls, which use only the selection's copy of
    // the game object.
    if (params.gameObj) params.gameObj->Release();
    // The pending actions that the same selection names.
    switch (params.kind) {
        case SxActionKind_Stop:
            SxAudioMgr().StopPending(selection);
            break;
        case SxActionKind_Pause:
            SxAudioMgr().PausePending(selection);
            break;
        case SxActionKind_Resume:
            SxAudioMgr().ResumePending(selection, m_masterResume != 0);
            break;
        default:
            break;
    }
    return result;
}

}  // namespace SX
