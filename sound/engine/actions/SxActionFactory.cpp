/*
 * Maps an action type to its class and allocates the object from the default pool. SxCreateAction
 * also registers the result in the object index when the ID is not zero. The kind is the type's
 * high byte, so every scope of one kind yields the same class. The scope stays inside the action
 * for its Execute to read.
 */
#include "sound/engine/actions/SxActionFactory.h"

#include "sound/engine/actions/CSxActionKinds.h"
#include "sound/engine/base/SxManagers.h"
#include "sound/engine/index/CSxObjectIndex.h"
#include "sound/engine/memory/SxMemoryMgr.h"

namespace SX {

namespace {

CSxAction* NewAction(uint16_t actionType, SxUniqueID id) {
    const uint8_t kind = static_cast<uint8_t>(actionType >> 8);
    switch (kind) {
        case SxActionKind_PlayType:
            // Every kind allocates from the same pool. A failed allocation comes back as null and
            // is passed on to the caller.
            return SxNew<CSxActionPlay>(g_DefaultPoolId, actionType, id);
        case SxActionKind_StopType:
        case SxActionKind_PauseType:
        case SxActionKind_ResumeType:
            return SxNew<CSxActionActive>(g_DefaultPoolId, actionType, id);
        case SxActionKind_MuteType:
        case SxActionKind_UnmuteType:
            return SxNew<CSxActionMute>(g_DefaultPoolId, actionType, id);
        case SxActionKind_SetStateType:
        case SxActionKind_SetSwitchType:
            return SxNew<CSxActionSetGroupValue>(g_DefaultPoolId, actionType, id);
        case SxActionKind_SetGameParameterType:
        case SxActionKind_ResetGameParameterType:
            return SxNew<CSxActionSetGameParameter>(g_DefaultPoolId, actionType, id);
        case SxActionKind_BreakType:
            return SxNew<CSxActionBreak>(g_DefaultPoolId, actionType, id);
        case SxActionKind_BypassFXType:
        case SxActionKind_ResetBypassFXType:
            return SxNew<CSxActionBypassFX>(g_DefaultPoolId, actionType, id);
        case SxActionKind_UseStateType:
        case SxActionKind_UnuseStateType:
            return SxNew<CSxActionUseState>(g_DefaultPoolId, actionType, id);
        case SxActionKind_TriggerType:
            return SxNew<CSxActionTrigger>(g_DefaultPoolId, actionType, id);
        case SxActionKind_SeekType:
            return SxNew<CSxActionSeek>(g_DefaultPoolId, actionType, id);
        default:
            // Kinds 0x08 to 0x0F share one class. Type 0x0D03 has kind 0x0D and becomes a property
            // action. Any kind outside every case returns null.
            if (kind >= SxActionKind_SetPitchType && kind <= SxActionKind_ResetLPFType)
                return SxNew<CSxActionSetAkProp>(g_DefaultPoolId, actionType, id);
            return nullptr;
    }
}

}  // namespace

CSxAction* SxCreateAction(uint16_t actionType, SxUniqueID id) {
    CSxAction* action = NewAction(actionType, id);
    // An action with ID 0 is never indexed, so only the caller holds it. A null action is returned
    // without touching the index.
    if (action && id != 0) SxObjectIndex().AddToIndex(action);
    return action;
}

}  // namespace SX
