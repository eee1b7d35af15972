#pragma once
// Takes down a plug-in that the lower engine made, a bus or insert effect or a source, in the
// order its parts rely on each other: the plug-in, which may still use its context and
// parameters while it terminates; then the context; then the parameters, which leave the game
// parameters they follow before they go.
#include "sound/engine/memory/SxMemoryMgr.h"
#include "sound/engine/plugin/ISxPlugin.h"
#include "sound/engine/plugin/SxFXMemAlloc.h"

namespace SX {

// The parameters' part; null is left alone.
void SxTermPluginParams(ISxPluginParam* params);

// Each part may be null; all three are null afterwards.
template <typename Plugin, typename Context>
void SxTermPluginInstance(Plugin*& plugin, Context*& context, ISxPluginParam*& params) {
    if (plugin) plugin->Term(&g_LEngineFxAllocator);
    plugin = nullptr;
    SxDelete(g_LEngineDefaultPoolId, context);
    context = nullptr;
    SxTermPluginParams(params);
    params = nullptr;
}

}  // namespace SX
