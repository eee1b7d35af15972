/*
 * Holds one process-wide copy of the object names and asks the factory on each lookup, so nothing
 * found is kept.
 */
#include "graphics/GameObjectNames.h"

#include "engine/Factory.h"

namespace Aperture {
namespace {

GameObjectNames& Names() {
    static GameObjectNames names;
    return names;
}

SD::GameObject* Named(const std::string& name) {
    // An empty name gives null without asking the factory.
    return name.empty() ? nullptr : SD::Factory_::GetGameObjectByName(name.c_str());
}

}  // namespace

void NameGameObjects(const GameObjectNames& names) { Names() = names; }

const GameObjectNames& NamedGameObjects() { return Names(); }

SD::GameObject* FocusObject() { return Named(Names().focus); }

SD::GameObject* ShadowCasterObject() { return Named(Names().shadowCaster); }

}  // namespace Aperture
