#include "sound/engine/plugin/SxPluginTeardown.h"

#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

void SxTermPluginParams(ISxPluginParam* params) {
    if (!params) return;
    if (g_pRTPCMgr) g_pRTPCMgr->UnSubscribeAll(params);
    params->Term(&g_LEngineFxAllocator);
}

}  // namespace SX
