#pragma once
// What a node asks of the playback instances above it: to make one, to play one of its
// sources, to stop, pause or resume its instances, to make room under an instance limit, and to
// tell the voices that one of its effects changed. The upper renderer (upper/CSxURenderer.h)
// implements it and installs it while it runs, a seam (docs/seams.md); empty, nothing plays: no
// instance is made, a play fails, a limit finds nothing to stop, and stop, pause and resume find
// nothing to act on.
#include <cstdint>

#include "sound/engine/base/SxTypes.h"
#include "sound/engine/hierarchy/SxPBIParams.h"

namespace SX {

class CSxPBI;
class CSxParameterNodeBase;
class CSxRegisteredObj;
class CSxSoundBase;
class CSxSource;
struct SxPriorityParams;

class ISxNodePlayer {
public:
    // A new playback instance of the plain kind; null when memory runs out.
    virtual CSxPBI* NewInstance(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                                const SxPriorityParams& priority) = 0;
    // 1 played; 3 refused by the voice limit with a kill behaviour; 2 when the instance cannot
    // be made.
    virtual SXRESULT Play(CSxSoundBase* node, CSxSource* source, SxPBIParams& params) = 0;
    // On the node's instances for the game object (null: any) and playing ID (0: any).
    virtual SXRESULT Stop(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade,
                          SxPlayingID playingID) = 0;
    virtual SXRESULT Pause(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade,
                           SxPlayingID playingID) = 0;
    virtual SXRESULT Resume(CSxSoundBase* node, CSxRegisteredObj* gameObj, const SxFadeParams& fade, bool masterResume,
                            SxPlayingID playingID) = 0;
    // Makes room for a new instance of the priority under the node (upper/CSxURenderer.h, KickOut).
    virtual SXRESULT KickOut(float priority, CSxRegisteredObj* gameObj, SxUniqueID nodeID, bool allowEqual,
                             bool useVirtual, bool busLimit) = 0;
    // The effect in a slot of the node changed (effect) or its bypass did.
    virtual void EffectChanged(const CSxParameterNodeBase& node, uint32_t slot, bool effect) = 0;

protected:
    ~ISxNodePlayer() = default;
};

// Installs the player: while one is installed another is refused, and null too.
bool SxSetNodePlayer(ISxNodePlayer* player);
// Removes `player` only if it is the one installed.
void SxRemoveNodePlayer(ISxNodePlayer* player);
ISxNodePlayer& SxNodePlayer();

}  // namespace SX
