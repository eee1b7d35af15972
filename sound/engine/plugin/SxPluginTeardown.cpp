/*
 * Ends a plug-in's parameters by unsubscribing them from the game-parameter manager, then
 * terminating them through the shared effect allocator.
 */
#include "sound/engine/plugin/SxPluginTeardown.h"

#include "sound/engine/base/SxManagers.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

void SxTermPluginParams(ISxPluginParam* params) {
    if (!params) return;
    SxRTPCMgr().UnSubscribeAll(params);
    params->Term(&g_LEngineFxAllocator);
}

}  // namespace SX
