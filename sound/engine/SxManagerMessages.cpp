/*
 * Installs the audio-manager handlers for game parameters, switches, states, triggers, game-object
 * registry calls and environments; InstallManagerHandlers installs all three groups. Each handler
 * reads its record with SxMsgAs and calls the matching manager through its accessor. The
 * game-parameter and trigger records are ignored when SxMessageObject reports their game object
 * dropped, and the switch record is ignored when it yields no object. Setting and resetting a game
 * parameter each have a plain and a with-transition message type that share one handler, which
 * reads the header's type to choose.
 */
#include "sound/engine/SxManagerMessages.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/environments/CSxEnvironmentsMgr.h"
#include "sound/engine/registry/CSxRegistryMgr.h"
#include "sound/engine/registry/SxMessageObject.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"
#include "sound/engine/states/CSxStateMgr.h"

namespace SX {

namespace {

// The ramp a record asks for; a time of 0 or less sets the value at once.
template <typename Record>
SxRTPCTransitionParams TransitionOf(const Record& r, bool withTransition) {
    // Default-constructed params mean no ramp. For example, 500 ms with a curve gives a 500 ms
    // ramp of that shape, while 0, -1 or the plain message type give the defaults.
    SxRTPCTransitionParams transition;
    if (withTransition && r.transitionMs > 0) {
        transition.durationMs = static_cast<uint32_t>(r.transitionMs);
        transition.shape = static_cast<SxCurveInterpolation>(r.curve);
    }
    return transition;
}

void SetRTPC(const SxQueuedMsgHeader& h) {
    const auto& r = SxMsgAs<SxMsgSetRTPC>(h);
    SxMessageObject object(r.gameObject);
    if (object.Dropped()) return;
    // Only the WithTransition type passes on the record's ramp.
    SxRTPCMgr().SetRTPCInternal(r.gameParameter, r.value, object.Get(),
                                TransitionOf(r, h.type == SxMsg_SetRTPCWithTransition));
}

void ResetRTPC(const SxQueuedMsgHeader& h) {
    const auto& r = SxMsgAs<SxMsgResetRTPC>(h);
    SxMessageObject object(r.gameObject);
    if (object.Dropped()) return;
    SxRTPCMgr().ResetRTPC(r.gameParameter, object.Get(), TransitionOf(r, h.type == SxMsg_ResetRTPCWithTransition));
}

void InstallGameSyncHandlers(CSxAudioMgr& mgr) {
    mgr.SetHandler(SxMsg_SetRTPC, SetRTPC);
    mgr.SetHandler(SxMsg_SetRTPCWithTransition, SetRTPC);
    mgr.SetHandler(SxMsg_ResetRTPC, ResetRTPC);
    mgr.SetHandler(SxMsg_ResetRTPCWithTransition, ResetRTPC);
    mgr.SetHandler(SxMsg_SetSwitch, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetSwitch>(h);
        SxMessageObject object(r.gameObject);
        if (object.Get()) SxRTPCMgr().SetSwitchInternal(r.switchGroup, r.switchState, object.Get());
    });
    mgr.SetHandler(SxMsg_SetState, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetState>(h);
        // States are global, so no game object is resolved.
        SxStateMgr().SetStateInternal(r.group, r.state, r.skipTransition, r.skipNotification);
    });
    mgr.SetHandler(SxMsg_Trigger, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgTrigger>(h);
        SxMessageObject object(r.gameObject);
        if (!object.Dropped()) SxStateMgr().Trigger(r.trigger, object.Get());
    });
}

void InstallRegistryHandlers(CSxAudioMgr& mgr) {
    mgr.SetHandler(SxMsg_RegisterGameObj, [](const SxQueuedMsgHeader& h) {
        SxRegistryMgr().RegisterObject(SxMsgAs<SxMsgGameObject>(h).gameObject);
    });
    mgr.SetHandler(SxMsg_UnregisterGameObj, [](const SxQueuedMsgHeader& h) {
        const SxGameObjectID id = SxMsgAs<SxMsgGameObject>(h).gameObject;
        // SxAllGameObjects unregisters every object instead of one.
        if (id == SxAllGameObjects)
            SxRegistryMgr().UnregisterAll();
        else
            SxRegistryMgr().UnregisterObject(id);
    });
    mgr.SetHandler(SxMsg_SetPosition, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetPosition>(h);
        // A single position is passed with count 1, type 0, and the listener narrowed to 8 bits.
        SxRegistryMgr().SetPosition(r.gameObject, &r.position, 1, 0, static_cast<uint8_t>(r.listener));
    });
    mgr.SetHandler(SxMsg_SetMultiplePositions, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetMultiplePositions>(h);
        // The positions are stored directly after the fixed record in the queued message, with
        // count entries.
        const auto* positions = reinterpret_cast<const SxSoundPosition*>(&r + 1);
        SxRegistryMgr().SetPosition(r.gameObject, positions, r.count, static_cast<uint8_t>(r.type), SxOwnPositions);
    });
    mgr.SetHandler(SxMsg_SetActiveListeners, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetActiveListeners>(h);
        // The cast keeps only the low 8 bits of the mask, so 0x103 becomes 0x03.
        SxRegistryMgr().SetActiveListeners(r.gameObject, static_cast<uint8_t>(r.listenerMask));
    });
    mgr.SetHandler(SxMsg_SetEnvironmentsValues, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetEnvironmentsValues>(h);
        SxRegistryMgr().SetGameObjectEnvironmentsValues(r.gameObject, r.values, r.count);
    });
    mgr.SetHandler(SxMsg_SetDryLevel, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgTargetValue<SxMsg_SetDryLevel>>(h);
        SxRegistryMgr().SetDryLevel(r.target, r.value);
    });
    mgr.SetHandler(SxMsg_SetAttenuationScaling, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgTargetValue<SxMsg_SetAttenuationScaling>>(h);
        SxRegistryMgr().SetAttenuationScalingFactor(r.target, r.value);
    });
    mgr.SetHandler(SxMsg_SetObstructionAndOcclusion, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetObstructionAndOcclusion>(h);
        SxRegistryMgr().SetObstructionAndOcclusion(r.gameObject, r.listener, r.obstruction, r.occlusion);
    });
}

}  // namespace

// Unlike the other two groups, this installer has external linkage.
void InstallEnvironmentHandlers(CSxAudioMgr& mgr) {
    mgr.SetHandler(SxMsg_SetEnvironmentVolumes, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgSetEnvironmentVolumes>(h);
        SxEnvironmentsMgr().SetVolumes(r.environment, r.volumes);
    });
    mgr.SetHandler(SxMsg_BypassEnvironment, [](const SxQueuedMsgHeader& h) {
        const auto& r = SxMsgAs<SxMsgBypassEnvironment>(h);
        SxEnvironmentsMgr().Bypass(r.environment, r.bypass != 0);
    });
}

// Each group sets handlers for its own message types.
void InstallManagerHandlers(CSxAudioMgr& mgr) {
    InstallRegistryHandlers(mgr);
    InstallGameSyncHandlers(mgr);
    InstallEnvironmentHandlers(mgr);
}

}  // namespace SX
