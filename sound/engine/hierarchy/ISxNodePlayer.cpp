/*
 * Holds the installed node player and returns a fallback that plays nothing while none is
 * installed, so callers always get a reference.
 */
#include "sound/engine/hierarchy/ISxNodePlayer.h"

#include "platform/Seam.h"

namespace SX {

namespace {

class NoPlayer final : public ISxNodePlayer {
public:
    CSxPBI* NewInstance(CSxSoundBase*, CSxSource*, const SxPBIParams&, const SxPriorityParams&) override {
        return nullptr;
    }
    // Play and KickOut fail because nothing can be started or stopped to make room. Stop, pause
    // and resume succeed with nothing to act on.
    SXRESULT Play(CSxSoundBase*, CSxSource*, SxPBIParams&) override { return SX_Fail; }
    SXRESULT Stop(CSxSoundBase*, CSxRegisteredObj*, const SxFadeParams&, SxPlayingID) override { return SX_Success; }
    SXRESULT Pause(CSxSoundBase*, CSxRegisteredObj*, const SxFadeParams&, SxPlayingID) override { return SX_Success; }
    SXRESULT Resume(CSxSoundBase*, CSxRegisteredObj*, const SxFadeParams&, bool, SxPlayingID) override {
        return SX_Success;
    }
    SXRESULT KickOut(float, CSxRegisteredObj*, SxUniqueID, bool, bool, bool) override { return SX_Fail; }
    void EffectChanged(const CSxParameterNodeBase&, uint32_t, bool) override {}
};

NoPlayer g_noPlayer;
// Set and read on the audio thread, under the engine's global audio lock.
platform::Seam<ISxNodePlayer> g_nodePlayer{"SX::ISxNodePlayer"};

}  // namespace

bool SxSetNodePlayer(ISxNodePlayer* player) { return g_nodePlayer.Install(player); }
void SxRemoveNodePlayer(ISxNodePlayer* player) { g_nodePlayer.Remove(player); }

// g_noPlayer is static, so the returned reference outlives any install or removal.
ISxNodePlayer& SxNodePlayer() { return g_nodePlayer.InstalledOr(g_noPlayer); }

}  // namespace SX
