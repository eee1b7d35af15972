// The component kinds every library supplies to the whole game: each under a number of its own,
// made as the kind that answers with that number; and the numbers saved data holds stay.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "app/GameStartup.h"
#include "core/Logger.h"
#include "engine/Component.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/LevelLayerFile.h"
#include "runtime/Registration.h"
#include "support/TempTree.h"
#include "tests/support/RuntimeSystemProbes.h"
#include "tests/engine/FactoryProbe.h"

namespace {

// A kind made under a number it does not answer with would be filed, found and removed as the
// wrong component.
TEST(ComponentKinds, EachKindIsMadeUnderTheNumberItAnswersWith) {
    SD::Registrations registrations;
    SD::SupplyEngineClasses(registrations);
    QV::SupplyWholeGame(registrations);
    EXPECT_TRUE(qvtest::RegistrationsProbe::RefusedSupplies(registrations).empty())
        << qvtest::RegistrationsProbe::RefusedSupplies(registrations)[0];
    SD::Factory_ factory(16);
    registrations.RegisterComponents(factory);
    std::set<unsigned> numbers;
    for (const SD::ComponentRegistration& kind : registrations.SuppliedComponents()) {
        EXPECT_TRUE(numbers.insert(kind.id).second) << kind.name;
        std::unique_ptr<SD::Component> made(factory.CreateComponent(kind.id));
        ASSERT_NE(made, nullptr) << kind.name;
        EXPECT_EQ(made->VGetID(), kind.id) << kind.name;
    }
    factory.Shutdown();
}

// A kind's number never moves: saved scripts reach a component by it (Assets/LuaScripts/
// PlayerReset.lua asks for GetComponent(12)). A small level saved with the numbers its kinds had
// (each object named by its component's number and kind: "12 PlayerLogic") must still load with
// every kind under that number.
TEST(ComponentKinds, ALevelSavedWithTheNumbersStillLoadsEachKindUnderItsNumber) {
    Debug::GlobalLogger logger;
    SD::Registrations registrations;
    SD::SupplyEngineClasses(registrations);
    QV::SupplyWholeGame(registrations);
    SD::Factory_ factory(64);
    registrations.RegisterComponents(factory);
    // Placed as the game places its data.
    qvtest::TempTree tree;
    const std::string data = qvtest::SourceDir() + "/tests/data/ComponentNumbers/";
    std::filesystem::create_directories(tree.Path("Assets/Objects"));
    std::filesystem::create_directories(tree.Path("Assets/Levels/ComponentNumbers"));
    std::filesystem::copy_file(data + "Pinned.xml", tree.Path("Assets/Objects/Pinned.xml"));
    std::filesystem::copy_file(data + "objects.xml", tree.Path("Assets/Levels/ComponentNumbers/objects.xml"));
    qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
    factory.AddBlueprint("../Assets/Objects/Pinned.xml");
    SD::LevelLayerFile level;
    ASSERT_TRUE(level.LoadFromFile("../Assets/Levels/ComponentNumbers/objects.xml"));
    std::set<std::string> pinned;
    for (const SD::ObjectPool::Slot& slot : factory.GetPool().GetSlots()) {
        std::istringstream name(slot.object ? slot.object->GetName() : std::string());
        unsigned number = 0;
        std::string kind;
        // Objects that the level's components make of their own carry other names.
        if (!(name >> number >> kind)) continue;
        pinned.insert(kind);
        const auto id = static_cast<SD::ComponentID>(number);
        EXPECT_EQ(factory.GetComponentName(id), kind) << number;
        const SD::Component* component = slot.object->GetComponent(id);
        ASSERT_NE(component, nullptr) << slot.object->GetName();
        EXPECT_EQ(component->VGetID(), id) << slot.object->GetName();
    }
    EXPECT_EQ(pinned.size(), 16u) << "every object of the level is named by its number and kind";
    level.Unload();
    factory.Shutdown();
}

}  // namespace
