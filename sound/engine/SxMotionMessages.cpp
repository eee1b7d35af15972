/*
 * Registers the audio manager's handlers for the three motion messages that the motion engine's
 * API queues. Each handler views the queued header as its concrete record and passes the fields on
 * to the motion device manager. A handler skips the call when no manager is found.
 */
#include "sound/engine/SxMotionMessages.h"

#include "sound/engine/audio/CSxAudioMgr.h"
#include "sound/engine/audio/SxQueuedMsg.h"
#include "sound/engine/motion/CSxMotionDeviceMgr.h"

namespace SX {

void InstallMotionHandlers(CSxAudioMgr& mgr) {
    mgr.SetHandler(SxMsg_MotionPlayerDevice, [](const SxQueuedMsgHeader& h) {
        const auto& m = SxMsgAs<SxMsgMotionPlayerDevice>(h);
        // The add flag picks one of the two directions of a single message. Each direction looks
        // up the manager in its own way and does nothing when the lookup yields null.
        if (m.add) {
            if (CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Get())
                motion->AddPlayerMotionDevice(m.player, m.companyID, m.deviceID, m.initData);
        } else if (CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Active()) {
            motion->RemovePlayerMotionDevice(m.player, m.companyID, m.deviceID);
        }
    });
    mgr.SetHandler(SxMsg_MotionSetPlayerListener, [](const SxQueuedMsgHeader& h) {
        const auto& m = SxMsgAs<SxMsgMotionSetPlayerListener>(h);
        if (CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Get()) motion->SetPlayerListener(m.player, m.listener);
    });
    mgr.SetHandler(SxMsg_MotionSetPlayerVolume, [](const SxQueuedMsgHeader& h) {
        const auto& m = SxMsgAs<SxMsgMotionSetPlayerVolume>(h);
        if (CSxMotionDeviceMgr* motion = CSxMotionDeviceMgr::Get()) motion->SetPlayerVolume(m.player, m.volumeDb);
    });
}

}  // namespace SX
