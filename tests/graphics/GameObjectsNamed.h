#pragma once
// Names the renderer's game objects for the length of a test, as the game names them at start-up,
// and gives back the names it found.
#include "graphics/GameObjectNames.h"

namespace gfxtest {

class GameObjectsNamed {
public:
    explicit GameObjectsNamed(const Aperture::GameObjectNames& names) : before_(Aperture::NamedGameObjects()) {
        Aperture::NameGameObjects(names);
    }
    ~GameObjectsNamed() { Aperture::NameGameObjects(before_); }
    GameObjectsNamed(const GameObjectsNamed&) = delete;
    GameObjectsNamed& operator=(const GameObjectsNamed&) = delete;

private:
    Aperture::GameObjectNames before_;
};

// The names the sample game gives, for the tests of the shadow caster.
inline Aperture::GameObjectNames SampleShadowCaster() { return {"", "ShadowCaster", "ObjectTemplates/ShadowCaster"}; }

}  // namespace gfxtest
