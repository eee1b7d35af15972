#include "sound/engine/audio/ISxFrameStages.h"

#include "platform/Seam.h"

namespace SX {

namespace {

// Installed and read on the audio thread, under the engine's global audio lock.
platform::Seam<ISxFrameStages> g_frameStages{"SX::ISxFrameStages"};

}  // namespace

bool SxSetFrameStages(ISxFrameStages* stages) { return g_frameStages.Install(stages); }
void SxRemoveFrameStages(ISxFrameStages* stages) { g_frameStages.Remove(stages); }
ISxFrameStages* SxFrameStages() { return g_frameStages.Installed(); }

}  // namespace SX
