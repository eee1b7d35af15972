// A full frame of a scene on the recording device: 1,000 geometry items over ten models, 256
// point and spot lights, 5,000 grass blades and a sun casting three shadow cascades. Beside
// the cost per frame, the frame is split into the device's handling of its commands and the rest,
// beside the anchor: the same commands copied; and each pass is timed alone on the same collected
// scene and reported as its share of the frame ("<pass>_pct").
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/platform/FrameSplit.h"
#include "core/MessageSystem.h"
#include "core/RTTI.h"
#include "engine/ComponentManager.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "graphics/GameObjectNames.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsInspector.h"
#include "graphics/GraphicsStartup.h"
#include "graphics/components/Geometry.h"
#include "graphics/components/Light.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Model.h"
#include "graphics/resources/ResourceManager.h"
#include "platform/window/Window.h"
#include "runtime/Registration.h"
#include "tests/engine/FactoryProbe.h"

namespace {

namespace fs = std::filesystem;
using Aperture::Graphics_;
using Aperture::GraphicsInspector;

// Builds the whole scene once per benchmark run. It makes a temporary tree with bin as the working
// directory and writes a blueprint and two materials. It then makes ten sphere models, 1,000
// geometries, 256 lights, a sun, 5,000 grass blades and a camera at (0, 3, 0).
struct FrameRig {
    FrameRig() {
        // mkdtemp replaces the six X's in place with a unique suffix and creates the directory, so
        // pattern must stay a writable array.
        char pattern[] = "/tmp/qv_frame_bench_XXXXXX";
        root = mkdtemp(pattern);
        fs::create_directories(root / "bin");
        // The copied Graphics folder sits beside bin, which becomes the working directory two
        // steps later.
        fs::copy(fs::path(QV_SOURCE_DIR) / "Graphics", root / "Graphics", fs::copy_options::recursive);
        previous = fs::current_path();
        fs::current_path(root / "bin");
        // The blueprint is written here but read only once the factory has its component types
        // registered.
        std::ofstream(root / "templates.xml")
            << "<?xml version=\"1.0\" ?>\n<GameObjectBlueprints>\n"
               "<GameObjectBlueprint name=\"ObjectTemplates/ShadowCaster\"><Components>"
               "<Name version=\"0\" Play=\"1\" Pause=\"1\" DevPause=\"1\"><String "
               "name=\"Name\">ShadowCaster</String></Name>"
               "</Components></GameObjectBlueprint>\n</GameObjectBlueprints>\n";
        // Brick has Geometry, Material and Shadow passes. Glass has only a Transparent pass. The
        // names Geometry and Material are the ones the opaque pass below hands to DrawBatches.
        std::ofstream(root / "brick.mat")
            << "brick\npass_begin_empty Geometry\neffect forward_phong_illum\npass_end_empty x\n"
               "pass_begin_empty Material\neffect forward_phong_illum\npass_end_empty x\n"
               "pass_begin_empty Shadow\neffect forward_phong_illum\npass_end_empty x\n";
        std::ofstream(root / "glass.mat")
            << "glass\npass_begin_empty Transparent\neffect transparent\npass_end_empty x\n";

        Aperture::NameGameObjects({"", "ShadowCaster", "ObjectTemplates/ShadowCaster"});
        graphics = std::make_unique<Graphics_>();
        graphics->SetWindow(&window, 1280, 800, false);
        graphics->Initialize();
        SD::SupplyEngineClasses(registrations);
        Aperture::InstallGraphics(registrations);
        qvtest::FactoryProbe::SetObjectInFormat(factory, "xml");
        registrations.RegisterComponents(factory);
        factory.AddBlueprint((root / "templates.xml").c_str());

        // Both materials must be loaded before FindMaterial looks them up by name in the model
        // loop.
        graphics->LoadMaterial(SD::FilePath((root / "brick.mat").c_str()));
        graphics->LoadMaterial(SD::FilePath((root / "glass.mat").c_str()));
        auto* manager = graphics->GetDeviceLayer().GetResourceManager();
        // The model number is i, so model9 is the only glass model. Every tenth geometry below
        // uses it, which gives 100 glass items and 900 brick items.
        for (int i = 0; i < 10; ++i) {
            auto* model = manager->CreateModel();
            Aperture::Resource::Mesh* mesh = manager->CreateSphere(8, 8, {0, 0, 0}, 1.0f);
            mesh->SetMaterial(graphics->FindMaterial(i == 9 ? "glass" : "brick"));
            model->AddMesh(mesh);
            model->SetName("model" + std::to_string(i));
            graphics->AddModel(model->GetName(), model);
        }
        // There are 40 per row, 4 apart. x = (i % 40) * 4 - 80 runs from -80 to 76, and z = (i /
        // 40) * 4 + 10 runs from 10 to 106 over 25 rows. For example, i = 20 gives x = 0, z = 10.
        for (int i = 0; i < 1000; ++i) {
            auto* object = new SD::GameObject();
            object->GetTransform().SetPos(
                {static_cast<float>(i % 40) * 4.0f - 80.0f, 0.0f, static_cast<float>(i / 40) * 4.0f + 10.0f});
            // Refreshes the global matrix from the position just set. Without it the transform's
            // matrix would not match the new position.
            object->GetTransform().UpdateGlobalMatrix();
            objects.push_back(object);
            geometries.push_back(std::make_unique<Aperture::Geometry>());
            geometries.back()->SetOwner(object);
            geometries.back()->SetModelName("model" + std::to_string(i % 10));
            geometries.back()->VRegister();
        }
        // There are 16 per row. x runs from -80 to 70 in steps of 10 and z from 10 to 100 in steps
        // of 6. Every fourth light (i % 4 == 0) is a spot, so there are 64 spots and 192 points.
        for (int i = 0; i < 256; ++i) {
            auto* object = new SD::GameObject();
            object->GetTransform().SetPos(
                {static_cast<float>(i % 16) * 10.0f - 80.0f, 5.0f, static_cast<float>(i / 16) * 6.0f + 10.0f});
            object->GetTransform().UpdateGlobalMatrix();
            objects.push_back(object);
            lights.push_back(std::make_unique<Aperture::Light>());
            lights.back()->SetOwner(object);
            lights.back()->SetType(i % 4 == 0 ? Aperture::Light::kSpot : Aperture::Light::kPoint);
            lights.back()->SetColor(1, 1, 1, 1);
            lights.back()->SetAttenFar(8.0f);
            lights.back()->SetOuterAngle(60.0f);
            lights.back()->VRegister();
        }
        // Unlike the other owners, the sun's owner comes from the factory and its light from
        // AddComponent. Factory::Shutdown in the destructor is left to dispose of both, so they
        // are not in objects.
        SD::GameObject* sunOwner = factory.NewGameObject();
        sunOwner->GetTransform().SetPos({0, 1000, 0});
        sun = static_cast<Aperture::Light*>(sunOwner->AddComponent(SD::CID_Light));
        sun->SetOwner(sunOwner);
        sun->SetType(Aperture::Light::kDirectional);
        sun->SetColor(1, 1, 1, 1);
        sun->VRegister();

        graphics->AddTexture("grass", manager->CreateRenderBuffer());
        // There are 100 blades per row, 1 apart. x = i % 100 - 50 gives -50 to 49, and z = i / 100
        // + 10 gives 10 to 59.
        std::vector<Aperture::GrassInstance> blades(5000);
        for (size_t i = 0; i < blades.size(); ++i)
            blades[i].position =
                SD::Vec3(static_cast<float>(i % 100) - 50.0f, 0.0f, static_cast<float>(i / 100) + 10.0f);
        graphics->GetGrassField().SetGrass(geometries[20].get(), blades);  // the one at x = 0, in view

        // The camera stands at the origin's height of 3 with an identity orientation and a 90
        // degree field of view.
        eye.GetTransform().SetOrient(SD::Mtx33::Identity());
        eye.GetTransform().SetPos({0, 3, 0});
        camera.SetOwner(&eye);
        camera.SetFov(90.0f);
        camera.VRegister();
    }
    // Everything registered is unregistered before its owners are deleted, and the factory and
    // graphics shut down before the singletons go. The working directory is restored before the
    // tree under it is removed. The error_code overload of remove_all keeps a failed removal from
    // throwing out of the destructor.
    ~FrameRig() {
        camera.VUnregister();
        sun->VUnregister();
        for (auto& l : lights) l->VUnregister();
        for (auto& g : geometries) g->VUnregister();
        geometries.clear();
        lights.clear();
        for (SD::GameObject* o : objects) delete o;
        factory.Shutdown();
        graphics->Shutdown();
        graphics.reset();
        SD::Message_System::DestroyInstance();
        RTTIClassRegistry::Destroy();
        fs::current_path(previous);
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // Dereferences the device pointer without a check, so it is valid only between Initialize and
    // Shutdown.
    platform::gfx::Device& Device() { return *graphics->GetDeviceLayer().GetDevice(); }

    fs::path root;
    fs::path previous;
    platform::Window window{"bench", 0, 0, 1280, 800};
    std::unique_ptr<Graphics_> graphics;
    SD::Registrations registrations;
    SD::ComponentManager_ components;
    // The factory must outlive the sun, since the sun's owner is one of its objects.
    SD::Factory_ factory{64};
    std::vector<SD::GameObject*> objects;
    std::vector<std::unique_ptr<Aperture::Geometry>> geometries;
    std::vector<std::unique_ptr<Aperture::Light>> lights;
    // Not owned here: the light belongs to its owner made by the factory.
    Aperture::Light* sun = nullptr;
    SD::GameObject eye;
    Aperture::Camera camera;
};

// Returns total wall time for all repeats, not time per run. Because every ratio below uses the
// same repeat count, the count cancels out.
double Seconds(const std::function<void()>& work, int repeats) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_GraphicsFullFrame(benchmark::State& state) {
    FrameRig rig;
    Graphics_& g = *rig.graphics;
    // This is thread CPU time across the whole timed loop divided by iterations. For example,
    // 6,000,000 us over 500 frames gives 12,000 us per frame.
    const double start = bench::ThreadCpuMicroseconds();
    for (auto _ : state) g.Update(0.016f);
    const double frameCpuUs = (bench::ThreadCpuMicroseconds() - start) / static_cast<double>(state.iterations());
    // This reads the device's count for the last frame, which is the final frame of the timed
    // loop.
    state.counters["draw_calls"] = rig.Device().LastFrameDrawCalls();
    bench::SplitFrame(state, rig.Device(), frameCpuUs);

    // Each pass alone on the scene the last frame collected, inside a scene of its own.
    constexpr int kRepeats = 20;
    // Twenty whole frames, the reference for every share. If frame is 0.4 s and shadows take 0.06
    // s, shadows_pct is 15.
    const double frame = Seconds([&] { g.Update(0.016f); }, kRepeats);
    // This refers to the main scene that the frames just run collected, so the passes draw exactly
    // what a frame draws.
    Graphics_::Scene& main = GraphicsInspector(g).Scene(Graphics_::kMainScene);
    // The camera does not move, so the view is taken once and reused by the lights pass.
    const SD::Mtx44 view = rig.camera.GetView();
    // Each repeat is wrapped in BeginScene, EndScene and Present so that the device handles a
    // complete scene, as it does inside a frame.
    auto alone = [&](const std::function<void()>& pass) {
        return Seconds(
            [&] {
                rig.Device().BeginScene();
                pass();
                rig.Device().EndScene();
                rig.Device().Present();
            },
            kRepeats);
    };
    const struct {
        const char* name;
        std::function<void()> pass;
    } passes[] = {
        {"prepare", [&] { g.PrepareScene(0.016f); }},
        {"shadows", [&] { g.RenderShadowCascades(); }},
        {"lights",
         [&] {
             // Sets the sun's constants against this view before the light pre-pass that follows.
             g.SetSunConstants(view, true, true);
             g.RenderLightPrePass(GraphicsInspector(g).LightBuffer(), GraphicsInspector(g).GeometryBuffer(),
                                  main.lights);
         }},
        {"opaque",
         [&] {
             g.DrawBatches("Geometry", main.opaque);
             g.DrawBatches("Material", main.opaque);
         }},
        {"grass", [&] { g.DrawGrass("GrassInOnePass", main.grass, nullptr, GraphicsInspector(g).GeometryBuffer()); }},
        {"sky", [&] { g.DrawSky(GraphicsInspector(g).MainColor()); }},
        {"transparent", [&] { g.DrawTransparent(main.transparent); }},
        {"post", [&] { g.PostProcess(); }},
    };
    for (const auto& p : passes) {
        // Prepare is timed bare, without the scene bracket; every other pass goes through alone.
        // The shares therefore include each pass's own bracket and need not sum to 100.
        const double seconds = p.name == std::string("prepare") ? Seconds(p.pass, kRepeats) : alone(p.pass);
        state.counters[std::string(p.name) + "_pct"] = 100.0 * seconds / frame;
    }
    // PrepareScene above left the scene as a frame finds it.
    state.counters["opaque_items"] = static_cast<double>(main.opaque.items.size());
    // These count what the view collected: lights and blades within view, not the 256 lights and
    // 5,000 blades made.
    state.counters["lights_in_view"] = static_cast<double>(main.lights.size());
    state.counters["grass_in_view"] = static_cast<double>(main.grass.size());
}
// Time is reported in milliseconds.
BENCHMARK(BM_GraphicsFullFrame)->Unit(benchmark::kMillisecond);

}  // namespace
