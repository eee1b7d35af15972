/*
 * Routes the particle effects' sounds from the graphics layer into the sound system through one
 * adapter of the graphics layer's ParticleSounds interface; installing hands its address to the
 * graphics layer, removing takes it back.
 */
#include "app/ParticleSoundBridge.h"

#include "engine/ComponentID.h"
#include "engine/GameObject.h"
#include "graphics/photon/ParticleSounds.h"
#include "sound/engine/SxSoundEngine.h"
#include "sound/system/GhostEngine.h"
#include "sound/system/Phantom.h"
#include "sound/system/SoundManager.h"

namespace QV {
namespace {

class SoundSystemParticleSounds : public Aperture::Photon::ParticleSounds {
public:
    // Returns false for a null object or one without a Phantom component, so nothing is played for
    // it.
    bool PlayEmitter(SD::GameObject* object) override {
        auto* phantom = object ? dynamic_cast<SD::Phantom*>(object->GetComponent(SD::CID_Phantom)) : nullptr;
        if (!phantom) return false;
        phantom->Play();
        return true;
    }
    void PostEvent(const char* event, SD::GameObject* object) override {
        SD::GhostEngine_* ghost = SD::GhostEngine_::Existing();
        // With no object, or no GhostEngine in existence, the event still posts, to the default
        // sound object.
        const SX::SxGameObjectID id = object && ghost ? ghost->SoundObjectID(object) : SD::kDefaultSoundObject;
        SX::SoundEngine::PostEvent(event, id);
    }
};

SoundSystemParticleSounds& Bridge() {
    // A function-local static, built on first use, so installing and removing pass the same
    // address.
    static SoundSystemParticleSounds sounds;
    return sounds;
}

}  // namespace

void InstallParticleSounds() { Aperture::Photon::SetParticleSounds(&Bridge()); }

void RemoveParticleSounds() { Aperture::Photon::RemoveParticleSounds(&Bridge()); }

}  // namespace QV
