// One frame of play with 100 wind spheres about the player: physics (the player against the
// spheres), the player, the follow and chase cameras and the winds, the messages, the wind
// field and the season cycle. Anchor: the same frame without the wind spheres.
#include <benchmark/benchmark.h>

#include <memory>

#include "core/EngineCore.h"
#include "core/MessageSystem.h"
#include "engine/ComponentCreator.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "engine/Transformer.h"
#include "game/cameras/ChaseCameras.h"
#include "game/cameras/VernholmCameraLogic.h"
#include "game/components/SowlarSystem.h"
#include "game/components/WindLogic.h"
#include "game/player/PlayerLogic.h"
#include "game/systems/WindSystem.h"
#include "physics/Body.h"
#include "physics/Collider.h"
#include "physics/PhysicsSystem.h"
#include "physics/Shapes.h"
#include "runtime/InterpolatorSystem.h"
#include "tests/engine/FactoryProbe.h"
#include "tests/game/SowlarSystemProbe.h"

namespace {

// Adds a collider component and gives it a sphere of the given radius. The cast holds because
// PlayFrame registers CID_Collider with the Collider creator, and ownership of the shape passes to
// the collider through the unique_ptr.
void AddSphere(SD::GameObject* object, float radius, bool ghost) {
    auto* collider = static_cast<Gedankenexperiment::Collider*>(object->AddComponent(SD::CID_Collider));
    auto sphere = std::make_unique<Gedankenexperiment::Sphere>();
    sphere->radius = radius;
    collider->SetShape(std::move(sphere));
    collider->ghost = ghost;
}

// The core and message system come first. Everything else is built in an inner scope, so the
// component manager and factory are gone before the physics, message and interpolator singletons
// are destroyed at the end. range(0) is the number of wind spheres.
void PlayFrame(benchmark::State& state) {
    const int spheres = static_cast<int>(state.range(0));
    std::unique_ptr<SD::Core> core(SD::Core::CreateInstance());
    SD::Message_System::GetInstance()->Initialize();
    {
        SD::ComponentManager_ components;
        SD::Transformer_ transformer;
        SD::Factory_ factory(1024);
        factory.RegisterComponentCreator("Transform", SD::CID_Transform, new SD::ComponentCreator<SD::Transform>);
        factory.RegisterComponentCreator("Body", SD::CID_Body, new SD::ComponentCreator<Gedankenexperiment::Body>);
        factory.RegisterComponentCreator("Collider", SD::CID_Collider,
                                         new SD::ComponentCreator<Gedankenexperiment::Collider>);
        factory.RegisterComponentCreator("PlayerLogic", SD::CID_Player, new SD::ComponentCreator<QV::PlayerLogic>);
        factory.RegisterComponentCreator("VernholmCameraLogic", SD::CID_VernholmCameraLogic,
                                         new SD::ComponentCreator<QV::VernholmCameraLogic>);
        factory.RegisterComponentCreator("ObscuraCameraLogic", SD::CID_ObscuraCamera,
                                         new SD::ComponentCreator<QV::ObscuraCameraLogic>);
        factory.RegisterComponentCreator("WindLogic", SD::CID_WindLogic, new SD::ComponentCreator<QV::WindLogic>);
        // No blueprints: the winds' visible streams are not made.
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");

        // The player has a body, a sphere collider of radius 5 and the player logic; its mass is
        // set only after Initialize.
        SD::GameObject* player = factory.NewGameObject();
        player->AddComponent(SD::CID_Body);
        AddSphere(player, 5.0f, false);
        player->AddComponent(SD::CID_Player);
        player->NameObject("Player");
        player->Initialize(false);
        static_cast<Gedankenexperiment::Body*>(player->GetComponent(SD::CID_Body))->SetMass(1.0f);

        SD::GameObject* follow = factory.NewGameObject();
        follow->AddComponent(SD::CID_VernholmCameraLogic);
        follow->NameObject("PlayerCam");
        follow->Initialize(false);
        // The follow camera is given the player as its target after its own Initialize.
        static_cast<QV::VernholmCameraLogic*>(follow->GetComponent(SD::CID_VernholmCameraLogic))->SetTarget(player);
        SD::GameObject* chase = factory.NewGameObject();
        chase->AddComponent(SD::CID_ObscuraCamera);
        chase->Initialize(false);

        // Winds in a grid of spheres about the player, each touching it.
        for (int i = 0; i < spheres; ++i) {
            SD::GameObject* sphere = factory.NewGameObject();
            // The wind spheres are ghosts, unlike the player's collider.
            AddSphere(sphere, 50.0f, true);
            auto* wind = static_cast<QV::WindLogic*>(sphere->AddComponent(SD::CID_WindLogic));
            // The positions form a 10-wide grid one unit apart: i % 10 gives x and i / 10 gives z,
            // so i = 37 sits at (7, 0, 3). The farthest centre from the player at (5, 0, 5) is
            // about 7.1 away, well inside the 55 reach of radius 50 plus 5.
            sphere->GetTransform().SetPos(SD::Vec3(static_cast<float>(i % 10), 0.0f, static_cast<float>(i / 10)));
            sphere->Initialize(false);
            wind->SetPower(20.0f);
            // A duration of 1e9 seconds outlasts any run at 1/60 s per frame.
            wind->SetDuration(1.0e9f);
            wind->SetDirection(SD::Vec3(1.0f, 0.0f, 0.0f));
        }
        // The tree is built once, after every collider exists, and is not rebuilt while timing.
        Gedankenexperiment::Physics_System::GetInstance()->BuildTree();

        QV::WindSystem_ windField;
        windField.Initialize();
        QV::SowlarSystem_& seasons = QV::SowlarSystem_::GetInstance();
        seasons.Initialize();
        seasons.ResetCycle();
        constexpr float dt = 1.0f / 60.0f;
        for (auto _ : state) {
            // Each frame runs one fixed step over physics and the component manager, then the
            // other systems in this same order.
            SD::RunFixedSteps(1, {Gedankenexperiment::Physics_System::GetInstance(), &components});
            SD::InterpolatorSystem::GetInstance().Update(dt);
            components.Update(dt);
            SD::Message_System::GetInstance()->Update(dt);
            windField.Advance(dt);
            seasons.Update(dt);
            // Keep the player among the spheres.
            auto* body = static_cast<Gedankenexperiment::Body*>(player->GetComponent(SD::CID_Body));
            // After each frame the player is put back at (5, 0, 5), moving at 10 along z, so every
            // frame starts from the same overlap with all the spheres.
            body->SetPosition(SD::Vec3(5.0f, 0.0f, 5.0f));
            body->SetVelocity(SD::Vec3(0.0f, 0.0f, 10.0f));
        }
        // The season singleton is reset through the probe before the factory shuts down.
        qvtest::SowlarSystemProbe::Reset();
        factory.Shutdown();
    }
    Gedankenexperiment::Physics_System::DestroyInstance();
    SD::Message_System::DestroyInstance();
    SD::InterpolatorSystem::DestroyInstance();
}

// Arg(0) is the anchor with no wind spheres, and Arg(100) fills the whole grid.
BENCHMARK(PlayFrame)->Arg(0)->Arg(100);

}  // namespace
