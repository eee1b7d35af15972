// The level editor's physics as start-up supplies the editor: the cursor's ghost collider reports
// what it touches to the editor, collider positions are read and written, and a collider's bar
// shows what its shape has.
#include <gtest/gtest.h>

#include <string>

#include "EditorTestSupport.h"
#include "core/EngineCore.h"
#include "game/GameRegistration.h"
#include "game/editor/EditorScene.h"
#include "game/editor/ObjectLabel.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"
#include "physics/PhysicsTestSupport.h"
#include "runtime/Registration.h"
#include "support/CapturedLog.h"

namespace {

using physicstest::Blueprint;

// Adds physics to the editor fixture: body and collider creators, and a blueprint file with
// "Pointer" (a body and a sphere collider), "Crate" (a box collider) and "Bare" (a transform
// alone).
class EditorPhysicsTest : public gametest::EditorFixture {
protected:
    EditorPhysicsTest() {
        factory.RegisterComponentCreator("Body", SD::CID_Body, new SD::ComponentCreator<Gedankenexperiment::Body>);
        factory.RegisterComponentCreator("Collider", SD::CID_Collider,
                                         new SD::ComponentCreator<Gedankenexperiment::Collider>);
        // The file goes under the temporary tree's Assets and is added by the "../Assets" path,
        // the same form the fixture's manifest and config paths use.
        tree.Write("Assets/Objects/physics.xml",
                   "<GameObjectBlueprints>" +
                       Blueprint("Pointer", physicstest::TransformXml({}) + physicstest::BodyXml(1, {0, 50, 0}) +
                                                physicstest::SphereXml(1, 0.5f)) +
                       Blueprint("Crate", physicstest::TransformXml({}) + physicstest::BoxXml({2, 2, 2}, 0.5f)) +
                       Blueprint("Bare", physicstest::TransformXml({})) + "</GameObjectBlueprints>");
        factory.AddBlueprint("../Assets/Objects/physics.xml");
    }
    // The physics system is a single instance; destroying it here leaves the next test no bodies
    // or tree from this one.
    ~EditorPhysicsTest() override { Gedankenexperiment::Physics_System::DestroyInstance(); }

    // Builds an object with no parent, then places and names it before initializing it, so tests
    // can find it by name and it starts at the given point.
    SD::GameObject* Make(const char* blueprint, const char* name, SD::Vec3 p) {
        SD::GameObject* object = factory.CreateObject(blueprint, nullptr);
        object->GetTransform().SetPos(p);
        object->NameObject(name);
        object->Initialize(false);
        return object;
    }
};

// Start-up's registrations give a core the "LevelEditor" system; it must be the editor's single
// instance, and the core, ending with its block, must leave no instance behind.
TEST_F(EditorPhysicsTest, StartUpSuppliesTheEditor) {
    SD::Registrations registrations;
    QV::SupplyGameClasses(registrations);
    {
        SD::Core core;
        SD::ISystem* supplied = registrations.AddSuppliedSystem(core, "LevelEditor");
        ASSERT_NE(supplied, nullptr);
        EXPECT_EQ(supplied, QV::LevelEditor::GetInstance()) << "start-up's editor is the instance";
    }
    EXPECT_EQ(QV::LevelEditor::GetInstance(), nullptr) << "the core deleted its editor";
}

TEST_F(EditorPhysicsTest, TheCursorSelectsByTouchAndCollidersMoveWithIt) {
    namespace scene = QV::editorscene;
    // The pointer starts at x 50, far from the crate at the origin, so the first check finds
    // nothing; at x 2.5 its sphere of radius 1 reaches the crate.
    SD::GameObject* pointer = Make("Pointer", "Pointer", {50, 0, 0});
    SD::GameObject* crate = Make("Crate", "Crate", {0, 0, 0});
    SD::GameObject* bare = Make("Bare", "Bare", {0, 0, 0});
    // Makes the pointer's collider the cursor's ghost, which reports what it touches to the
    // editor.
    scene::AttachCursorBody(pointer);
    scene::AttachCursorBody(bare);  // logged, nothing else
    auto* collider = static_cast<Gedankenexperiment::Collider*>(pointer->GetComponent(SD::CID_Collider));
    EXPECT_TRUE(collider->ghost);
    // Touches are checked against the physics tree, so it is built once both colliders exist.
    Gedankenexperiment::Physics_System::GetInstance()->BuildTree();

    scene::CheckCollisionsNow();
    EXPECT_EQ(qvtest::LevelEditorProbe::Touched(*editor), nullptr);
    scene::SetColliderPosition(pointer, {2.5f, 0, 0});
    SD::Vec3 read;
    ASSERT_TRUE(scene::ColliderPosition(pointer, &read));
    EXPECT_EQ(read, SD::Vec3(2.5f, 0, 0));
    // An object with no collider has no position to read, and setting one changes nothing the test
    // can see.
    EXPECT_FALSE(scene::ColliderPosition(bare, &read));
    scene::SetColliderPosition(bare, {1, 1, 1});
    scene::CheckCollisionsNow();
    EXPECT_EQ(qvtest::LevelEditorProbe::Touched(*editor), crate);
    EXPECT_EQ(collider->position, SD::Vec3(2.5f, 0, 0)) << "a ghost is not pushed out";
}

// The bar reads every value each time it draws: a box has no radius to show, and a sphere's reads
// through its own collider.
TEST_F(EditorPhysicsTest, AColliderBarShowsWhatItsShapeHasAndReadsItQuietly) {
    namespace tw = platform::tweak;
    // Any "Tweak bar getter" line in the log means a read failed while drawing; the end counts
    // them.
    qvtest::CapturedLog log;
    SD::GameObject* crate = Make("Crate", "Crate", {0, 0, 0});
    SD::GameObject* pointer = Make("Pointer", "Pointer", {9, 0, 0});
    struct Case {
        SD::GameObject* object;
        const char* radius;  // null: no radius on the bar
    };
    for (const Case& c : {Case{crate, nullptr}, Case{pointer, "1"}}) {
        SCOPED_TRACE(c.object->GetBlueprintName());
        tweakables.ShowObject(c.object);
        tw::Bar* bar = tw::FindBar(QV::ObjectLabel(c.object));
        ASSERT_NE(bar, nullptr);
        // Three passes stand for three draws, each reading every variable on the bar.
        for (int frame = 0; frame < 3; ++frame)
            for (const tw::ItemInfo& item : tw::Items(bar)) {
                std::string text;
                if (item.kind == tw::ItemKind::kVariable) {
                    EXPECT_TRUE(tw::ReadValue(bar, item.name, &text)) << item.name;
                }
            }
        std::string radius;
        // ReadValue returns false when the bar has no item of that name, as for the crate's box.
        EXPECT_EQ(tw::ReadValue(bar, "Radius", &radius), c.radius != nullptr);
        if (c.radius) {
            EXPECT_EQ(radius, c.radius);
        }
    }
    EXPECT_EQ(qvtest::Occurrences(log.Text(), "Tweak bar getter"), 0u) << log.Text();
}

}  // namespace
