/*
 * Gathers every registration the whole game starts with into one set: the physics, graphics, sound
 * system and game classes supply theirs in turn, the particle sound bridge is installed, and the
 * configuration file and the settings the game cannot start without are declared required, each
 * with a description of what it holds.
 */
#include "app/GameStartup.h"

#include "app/ParticleSoundBridge.h"
#include "game/GameRegistration.h"
#include "graphics/GraphicsStartup.h"
#include "physics/PhysicsRegistration.h"
#include "runtime/Registration.h"
#include "sound/system/SoundSystemRegistration.h"

namespace QV {

void SupplyWholeGame(SD::Registrations& registrations) {
    Gedankenexperiment::SupplyPhysicsClasses(registrations);
    Aperture::InstallGraphics(registrations);
    SD::SupplySoundSystem(registrations);
    QV::SupplyGameClasses(registrations);
    // Not a registration: it hands the graphics layer its particle sound hook directly.
    InstallParticleSounds();
    registrations.RequireConfiguration(
        "where the game's scripts, sound banks and objects are (the [Global], [GhostEngine] and [Factory] sections)");
    registrations.RequireSetting("Factory", "ObjectManifest",
                                 "the blueprint files every object of the game is made from");
    registrations.RequireSetting("Global", "LuaFilePath", "the folder of the game's scripts");
    registrations.RequireSetting("GhostEngine", "BasePath", "the folder of the sound banks");
    registrations.RequireSetting("GhostEngine", "Banks", "the sound banks the game plays from");
}

}  // namespace QV
