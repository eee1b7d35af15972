// Collection of 1,000 and 5,000 geometry components into the active camera's main view and
// reflection, with the batch build of both opaque lists. Anchor beside it: the frustum test of the
// same geometries alone.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

#include "bench/graphics/OneEffectLookups.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "tests/graphics/GraphicsInspector.h"
#include "graphics/components/Geometry.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Model.h"
#include "graphics/resources/ResourceManager.h"
#include "platform/window/Window.h"

namespace {

namespace fs = std::filesystem;

// Ten models of one sphere each over five materials with an opaque and a shadow pass;
// geometries on a grid in front of a camera looking along +z, a quarter of them out of view.
struct CollectionRig {
    // The count argument sets how many geometries are made. The window is only 64 by 64.
    explicit CollectionRig(int count) : window("bench", 0, 0, 64, 64) {
        char pattern[] = "/tmp/qv_collection_bench_XXXXXX";
        root = mkdtemp(pattern);
        // A one-technique effect and a material with Geometry and Shadow passes on it are written
        // into the temporary folder.
        std::ofstream(root / "lit.fx") << "technique SingleInstance\npass p0\n";
        std::ofstream(root / "m.mat") << "m\npass_begin_empty Geometry\neffect lit\npass_end_empty x\n"
                                         "pass_begin_empty Shadow\neffect lit\npass_end_empty x\n";
        // The device layer is set up directly and is given its own resource manager, without
        // Graphics_::Initialize.
        auto& layer = graphics.GetDeviceLayer();
        layer.SetParameters(&window, false, 64, 64, 1.0f);
        layer.Create(false);
        auto* manager = layer.CreateResourceManager();
        // The lookups member holds a reference to this field, which is null when it is built.
        // After this assignment, every FindEffect returns this effect.
        effect = manager->CreateEffect(SD::FilePath((root / "lit.fx").c_str()));
        Aperture::Resource::Material::RegisterValueReaders();
        std::vector<Aperture::Resource::Material*> materials;
        // Five materials are read from the one file. Model i takes material i % 5.
        for (int i = 0; i < 5; ++i)
            materials.push_back(manager->CreateMaterial(SD::FilePath((root / "m.mat").c_str())));
        for (int i = 0; i < 10; ++i) {
            auto* model = manager->CreateModel();
            Aperture::Resource::Mesh* mesh = manager->CreateSphere(4, 4, {0, 0, 0}, 1.0f);
            mesh->SetMaterial(materials[i % 5]);
            model->AddMesh(mesh);
            model->SetName("model" + std::to_string(i));
            graphics.AddModel(model->GetName(), model);
        }
        // There are 100 per row, 4 apart. x runs from -300 to 96 and z = (i / 100) * 4 + 10, so
        // 1,000 geometries fill ten rows with z from 10 to 46.
        for (int i = 0; i < count; ++i) {
            auto* object = new SD::GameObject();
            object->GetTransform().SetPos(
                {static_cast<float>(i % 100) * 4.0f - 300.0f, 0.0f, static_cast<float>(i / 100) * 4.0f + 10.0f});
            objects.push_back(object);
            geometries.push_back(std::make_unique<Aperture::Geometry>());
            geometries.back()->SetOwner(object);
            geometries.back()->SetModelName("model" + std::to_string(i % 10));
            geometries.back()->VRegister();
        }
        SD::Mtx44 m(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.001f, 1, 0, 0, -1.001f, 0);
        // This frustum is used only by the cull-only reference.
        Aperture::Frustum::Build(m, view);
        // The active camera at the origin looking along +z, wide enough to see most of the grid.
        eye.GetTransform().SetOrient(SD::Mtx33::Identity());
        // The view and frusta are built once here because nothing moves during timing.
        camera.SetOwner(&eye);
        camera.SetFov(90.0f);
        camera.VRegister();
        camera.UpdateViewMatrix();
        camera.UpdateFrusta(graphics.BuildProjection());
    }
    // The camera and geometries are unregistered before their owners are deleted.
    ~CollectionRig() {
        camera.VUnregister();
        for (auto& g : geometries) g->VUnregister();
        for (SD::GameObject* o : objects) delete o;
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    fs::path root;
    platform::Window window;
    Aperture::Graphics_ graphics;
    Aperture::Resource::Effect* effect = nullptr;
    // Must be declared after effect so that the referenced field exists when the lookups install
    // themselves.
    benchsupport::OneEffectLookups lookups{effect};
    std::vector<SD::GameObject*> objects;
    std::vector<std::unique_ptr<Aperture::Geometry>> geometries;
    Aperture::Frustum view;
    SD::GameObject eye;
    Aperture::Camera camera;
};

void BM_CollectGeometry(benchmark::State& state) {
    CollectionRig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // Both scenes are emptied each iteration, so every collection starts from nothing rather
        // than adding to the last one.
        Aperture::GraphicsInspector(rig.graphics).Scene(Aperture::Graphics_::kMainScene).Clear();
        Aperture::GraphicsInspector(rig.graphics).Scene(Aperture::Graphics_::kReflectionScene).Clear();
        rig.graphics.CollectViewItems();
        benchmark::DoNotOptimize(
            Aperture::GraphicsInspector(rig.graphics).Scene(Aperture::Graphics_::kMainScene).opaque.batches.data());
    }
}
BENCHMARK(BM_CollectGeometry)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_CollectGeometryAnchorCullOnly(benchmark::State& state) {
    CollectionRig rig(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        size_t culled = 0;
        // IsCulled's bool adds 0 or 1, so culled ends as the number of geometries outside the
        // frustum.
        for (auto& g : rig.geometries) culled += g->IsCulled(rig.view);
        benchmark::DoNotOptimize(culled);
    }
}
BENCHMARK(BM_CollectGeometryAnchorCullOnly)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

}  // namespace
