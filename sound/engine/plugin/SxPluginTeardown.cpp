#include "sound/engine/plugin/SxPluginTeardown.h"

#include "sound/engine/CSxEngine.h"
#include "sound/engine/rtpc/CSxRTPCMgr.h"

namespace SX {

void SxTermPluginParams(ISxPluginParam* params) {
    if (!params) return;
    SxEngine().RTPCMgr().UnSubscribeAll(params);
    params->Term(&g_LEngineFxAllocator);
}

}  // namespace SX
