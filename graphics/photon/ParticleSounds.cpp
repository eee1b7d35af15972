/*
 * Returns the sound implementation installed through a seam, or a shared silent one whose default
 * methods play nothing.
 */
#include "graphics/photon/ParticleSounds.h"

#include "platform/Seam.h"

namespace Aperture::Photon {
namespace {

ParticleSounds& Silent() {
    // Built on first use; the returned reference stays valid for the rest of the program.
    static ParticleSounds silent;
    return silent;
}

platform::Seam<ParticleSounds> installed{"Aperture::Photon::ParticleSounds"};

}  // namespace

ParticleSounds& GetParticleSounds() {
    ParticleSounds* sounds = installed.Installed();
    return sounds ? *sounds : Silent();
}
bool SetParticleSounds(ParticleSounds* sounds) { return installed.Install(sounds); }
void RemoveParticleSounds(ParticleSounds* sounds) { installed.Remove(sounds); }

}  // namespace Aperture::Photon
