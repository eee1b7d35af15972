/*
 * Installs the audio-manager handlers for messages that act on what plays, and starts and stops
 * the hierarchy. SxInitHierarchy installs the handlers for stop-all, stop by playing ID, actions
 * and seeks on a posted event, and effect changes, plus the dynamic-sequence handlers. It then
 * starts bus routing, initialises the upper renderer and returns that result. Messages naming a
 * game object resolve it through SxMessageObject and are ignored when it is dropped.
 * SxTermHierarchy undoes the last two steps in reverse.
 */
#include "sound/engine/SxHierarchyHooks.h"

#include "sound/engine/actions/SxActionFactory.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/buses/SxBusRouting.h"
#include "sound/engine/containers/CSxSwitchCntr.h"
#include "sound/engine/SxDynamicSequenceApi.h"
#include "sound/engine/events/CSxEvent.h"
#include "sound/engine/hierarchy/CSxParameterNodeBase.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/registry/CSxRegisteredObj.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/registry/SxMessageObject.h"
#include "sound/engine/upper/CSxURenderer.h"

namespace SX {

namespace {

void StopAll(const SxQueuedMsgHeader& header) {
    const SxGameObjectID id = SxMsgAs<SxMsgGameObject>(header).gameObject;
    // The action type differs between stopping every game object and stopping one; if creation
    // fails, the message is ignored.
    CSxAction* action = SxCreateAction(id == SxAllGameObjects ? 0x0104 : 0x0105, 0);
    if (!action) return;
    {
        const SxMessageObject object(id);
        if (!object.Dropped()) {
            SxPendingAction pending;
            pending.gameObject = id;
            action->Execute(pending);
        }
    }
    action->Release();
}

void StopPlayingID(const SxQueuedMsgHeader& header) {
    const auto& record = SxMsgAs<SxMsgStopPlayingID>(header);
    SxActionParams params;
    params.playingID = record.playingID;
    // Negative transitions are clamped to 0.
    params.transitionMs = record.transitionMs > 0 ? static_cast<uint32_t>(record.transitionMs) : 0;
    params.curve = static_cast<SxCurveInterpolation>(record.curve);
    SxExecuteOnAll(params, {});
}

// The play actions of an event and what they target.
template <typename Fn>
void ForEachPlayTarget(ISxPostedEvent* event, Fn fn) {
    // Only play actions count. The callback still runs, with node null, when the target is not in
    // the node table, and the node's added reference is released after the callback.
    for (uint32_t i = 0; i < event->ActionCount(); ++i) {
        ISxEventAction* action = event->Action(i);
        if (action->ActionType() != SxActionType_Play) continue;
        auto* node =
            static_cast<CSxParameterNodeBase*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, action->TargetID()));
        fn(action->TargetID(), node);
        if (node) node->Release();
    }
}

void ActionOnEvent(const SxQueuedMsgHeader& header) {
    const auto& record = SxMsgAs<SxMsgExecuteActionOnEvent>(header);
    // Any kind numbered above Break is ignored.
    if (record.kind > SxActionOnEvent_Break) return;
    const SxMessageObject object(record.gameObject);
    if (object.Dropped()) return;
    SxActionParams params;
    params.kind = static_cast<SxActionKind>(record.kind);
    params.gameObj = object.Get();
    params.playingID = record.playingID;
    params.transitionMs = record.transitionMs > 0 ? static_cast<uint32_t>(record.transitionMs) : 0;
    params.curve = static_cast<SxCurveInterpolation>(record.curve);
    ForEachPlayTarget(record.event, [&](SxUniqueID target, CSxParameterNodeBase* node) {
        CSxAudioMgr::Selection selection;
        selection.playingID = record.playingID;
        selection.gameObject = record.gameObject;
        selection.targetID = target;
        // Pending work for the same playing ID, game object and target is handled first; any kind
        // other than pause, resume or break goes to StopPending.
        if (params.kind == SxActionKind_Pause)
            SxAudioMgr().PausePending(selection);
        else if (params.kind == SxActionKind_Resume)
            SxAudioMgr().ResumePending(selection, false);
        else if (params.kind == SxActionKind_Break)
            SxAudioMgr().BreakPending(selection);
        else
            SxAudioMgr().StopPending(selection);
        params.targetID = target;
        // Targets missing from the node table get only the pending-work step.
        if (node) node->ExecuteAction(params);
    });
}

void SeekOnEvent(const SxQueuedMsgHeader& header) {
    const auto& record = SxMsgAs<SxMsgSeekOnEvent>(header);
    const SxMessageObject object(record.gameObject);
    if (object.Dropped()) return;
    SxActionParams params;
    params.kind = SxActionKind_Seek;
    params.gameObj = object.Get();
    // The position is either a fraction or milliseconds converted to float. seekBits sets bit 0
    // for a fraction and bit 1 for snapping, so a snapped fraction gives 3 and plain milliseconds
    // give 0.
    params.seekValue = record.isFraction ? record.position.fraction : static_cast<float>(record.position.positionMs);
    params.seekBits = static_cast<uint8_t>((record.isFraction ? 1 : 0) | (record.snapToMarker ? 2 : 0));
    ForEachPlayTarget(record.event, [&](SxUniqueID, CSxParameterNodeBase* node) {
        if (node) node->ExecuteAction(params);
    });
}

void SetEffect(const SxQueuedMsgHeader& header) {
    const auto& record = SxMsgAs<SxMsgSetEffect>(header);
    auto* node = static_cast<CSxParameterNodeBase*>(SxObjectIndex().GetPtrAndAddRef(SxIndex_Node, record.nodeID));
    // An effect change for a node that is not in the index is ignored.
    if (!node) return;
    node->SetEffect(record.slot, record.effectID, true);
    node->Release();
}

}  // namespace

SXRESULT SxInitHierarchy(CSxAudioMgr& mgr, float defaultPoolThreshold, float lowerEngineThreshold) {
    mgr.SetHandler(SxMsg_StopAll, StopAll);
    mgr.SetHandler(SxMsg_StopPlayingID, StopPlayingID);
    mgr.SetHandler(SxMsg_ExecuteActionOnEvent, ActionOnEvent);
    mgr.SetHandler(SxMsg_SeekOnEvent, SeekOnEvent);
    mgr.SetHandler(SxMsg_SetEffect, SetEffect);
    // The dynamic-sequence handlers go in with the rest, before routing and the renderer start.
    SxInstallDynamicSequenceHandlers(mgr);
    SxStartBusRouting();
    return CSxURenderer::Init(defaultPoolThreshold, lowerEngineThreshold);
}

void SxTermHierarchy() {
    // The renderer ends before bus routing, which is the reverse of the order in SxInitHierarchy.
    CSxURenderer::Term();
    SxStopBusRouting();
}

}  // namespace SX
