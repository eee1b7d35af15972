#pragma once
// The game's objects the renderer works with, by the names the game gives them once at start-up:
// - the focus object the effects centre on: the far field's focal distance, the shaders'
//   "playerPos", the grass dust that shows near it, the trail that follows it and the fireflies'
//   trails that brighten near it;
// - the shadow caster, the object the shadow pass aims at the sun, made from its blueprint when
//   the first directional light registers and destroyed with the last one.
// The renderer looks each object up by its name whenever it asks, so an object destroyed and made
// again under the name is followed. An empty name names none: the effects go without the focus as
// they would without the object, and no shadow caster is made, so the shadow pass draws nothing.
#include <string>

namespace SD {
class GameObject;
}

namespace Aperture {

struct GameObjectNames {
    std::string focus;
    std::string shadowCaster;
    std::string shadowCasterBlueprint;
};

void NameGameObjects(const GameObjectNames& names);
const GameObjectNames& NamedGameObjects();
// The live objects of the names, or null.
SD::GameObject* FocusObject();
SD::GameObject* ShadowCasterObject();

}  // namespace Aperture
