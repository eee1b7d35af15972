#pragma once
// Blueprint files written by the tests: their text, one written into a test's install tree and
// added to the factory's blueprints, and an object made from a blueprint.
#include <gtest/gtest.h>

#include <string>

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "support/TempTree.h"

namespace enginetest {

inline std::string BlueprintFileText(const std::string& blueprints) {
    return "<?xml version=\"1.0\" ?>\n<GameObjectBlueprints>\n" + blueprints + "</GameObjectBlueprints>\n";
}

// relative is the file's place under the tree's root ("Assets/Objects/...").
inline void AddBlueprintFile(const qvtest::TempTree& tree, SD::Factory_& factory, const std::string& relative,
                             const std::string& blueprints) {
    tree.Write(relative, BlueprintFileText(blueprints));
    factory.AddBlueprint(("../" + relative).c_str());
}

// An object from a blueprint, named, placed and initialised; null, and a failed expectation
// naming the blueprint, when the factory cannot make it.
inline SD::GameObject* Spawn(SD::Factory_& factory, const char* blueprint, const std::string& name, SD::Vec3 position) {
    SD::GameObject* object = factory.CreateObject(blueprint, nullptr);
    EXPECT_NE(object, nullptr) << blueprint;
    if (!object) return nullptr;
    object->GetTransform().SetPos(position);
    object->NameObject(name);
    object->Initialize(false);
    return object;
}

}  // namespace enginetest
