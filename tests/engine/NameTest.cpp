// Name components: the object's name in the factory from data, and reflection.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"
#include "engine/Name.h"
#include "support/Reflected.h"

namespace {

// Each test gets a factory that can create Name components under kNameID.
class NameTest : public enginetest::EngineFixture {
protected:
    NameTest() { factory.RegisterComponentCreator("Name", SD::kNameID, new SD::ComponentCreator<Name>); }

    // The factory learns the name only when the object is initialised; setting it beforehand is
    // not enough.
    SD::GameObject* Named(const std::string& name) {
        SD::GameObject* object = factory.NewGameObject();
        static_cast<Name*>(object->AddComponent(SD::kNameID))->SetName(name);
        object->Initialize(false);
        return object;
    }
    static Name* NameOf(SD::GameObject* object) { return static_cast<Name*>(object->GetComponent(SD::kNameID)); }
};

TEST_F(NameTest, InitialisationNamesTheObjectInTheFactory) {
    SD::GameObject* lamp = Named("Lamp");
    EXPECT_EQ(lamp->GetName(), "Lamp");
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Lamp"), lamp);
    EXPECT_EQ(factory.GetGameObject(std::string("Lamp")), lamp);

    // A later object of the same name takes the name over.
    SD::GameObject* other = Named("Lamp");
    // The second Lamp wins the lookup even though the first still exists.
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Lamp"), other);

    // Destruction is deferred until the factory updates, and afterwards the name maps to nothing,
    // not back to the first Lamp.
    factory.DestroyGameObject(other);
    factory.Update(0.0f);
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Lamp"), nullptr);
}

TEST_F(NameTest, SetNameAfterInitialisationChangesOnlyTheFieldUntilTheNextOne) {
    SD::GameObject* gate = Named("Gate");
    // After initialisation this changes only the component's field; the object and the factory
    // still say Gate.
    NameOf(gate)->SetName("Door");
    EXPECT_EQ(NameOf(gate)->GetName(), "Door");
    EXPECT_EQ(gate->GetName(), "Gate");
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Gate"), gate);
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Door"), nullptr);

    // Initialising again re-registers the object under the new name and drops the old one.
    NameOf(gate)->Initialize(false);
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Door"), gate);
    EXPECT_EQ(SD::Factory_::GetGameObjectByName("Gate"), nullptr);
}

TEST_F(NameTest, ReflectedAccessorsReadAndWriteTheField) {
    // The class registry exists only between Create and Destroy, so the reflected calls must stay
    // inside that span.
    RTTIClassRegistry::Create();
    SD::GameObject* well = Named("Well");
    Name* name = NameOf(well);
    IRTTIUser::ClassInfo info = name->GetClassInfo();
    EXPECT_EQ(info.name, "Name");
    qvtest::CallReflected(info, "SetName", name, {MFCore::Any(std::string("Spring"))});
    EXPECT_EQ(name->GetName(), "Spring");
    EXPECT_EQ(well->GetName(), "Well");
    // The getter's return value is held by the returned bound function as an Any.
    MFCore::BoundFunction* getter = qvtest::CallReflected(info, "GetName", name);
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(MFCore::Any::Extract<std::string>(*getter->GetResult()), "Spring");
    RTTIClassRegistry::Destroy();
}

}  // namespace
