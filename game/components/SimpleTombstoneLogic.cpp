/*
 * Drives a ProximityGlow from the player's distance and plays a sound on each frame its Update
 * reports true.
 */
#include "game/components/SimpleTombstoneLogic.h"

#include "game/world/AudioLogic.h"

namespace QV {

void SimpleTombstoneLogic::VInitialize(bool) { glow_.Reset(GetOwner()); }

void SimpleTombstoneLogic::VSerialize(SD::IStream& stream, int version) {
    SerializeGlowData(stream, version, minDistance_, maxDistance_, sound_);
}

void SimpleTombstoneLogic::VUpdate(float) {
    if (!glow_.Update(GetOwner(), minDistance_, maxDistance_, {14.0f, 5.5f})) return;
    // A sound named in the data is posted by name; otherwise kDefaultSound is posted by ID.
    if (!sound_.empty())
        AudioLogic_::PostEvent(sound_.c_str(), GetOwner());
    else
        AudioLogic_::PostEventID(kDefaultSound, GetOwner());
}

}  // namespace QV
