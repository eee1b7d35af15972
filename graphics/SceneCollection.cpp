// Scene registration of geometry and the collection of render items per view.
#include <cstring>

#include "core/Assert.h"
#include "core/Logger.h"
#include "engine/DataFileScope.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/GrassScatter.h"
#include "graphics/photon/GrassDust.h"
#include "graphics/resources/Material.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Model.h"
#include "platform/gfx/ViewMath.h"

namespace Aperture {
namespace {

// Copies the bytes of a matrix with the same layout; no element is transposed.
platform::gfx::Matrix ToDeviceMatrix(const SD::Mtx44& m) {
    platform::gfx::Matrix out;
    std::memcpy(out.m, m.m, sizeof(out.m));
    return out;
}

}  // namespace

// An unknown name falls back to the model named "sphere" and the geometry is renamed to it; with
// no such model the geometry is still listed without a model, so CollectGeometry skips it, and an
// empty name falls back without a warning.
void Graphics_::RegisterGeometry(Geometry* geometry) {
    const std::string& name = geometry->GetModelName();
    Resource::iModel* model = FindModel(name);
    if (!model) {
        model = FindModel("sphere");
        // Once for each name: a blueprint made again and again names the same model.
        if (!name.empty() && unknownModelsTold.insert(name).second)
            SD_WARNING(Debug::kLogData, "Geometry of %s: \"Model Name\" %s names no model; %s is used",
                       SD::DescribeOwner(*geometry).c_str(), name.c_str(), model ? "sphere" : "none");
    }
    if (model) {
        geometry->SetModel(model);
        geometry->SetModelName(model->GetName());
    }
    sceneLists.Geometries().PushBack(geometry);
    if (model && IsGrassIsland(model->GetName())) PlantGrass(*geometry, *model);
}

void Graphics_::PlantGrass(const Geometry& geometry, const Resource::iModel& model) {
    SD::GameObject* owner = geometry.GetOwner();
    // Without an owner there is no placement, so the geometry gets no grass.
    if (!owner) return;
    SD::Transform& transform = owner->GetTransform();
    // The global matrix is brought up to date first so the scatter sees the current placement.
    transform.UpdateGlobalMatrix();
    ScatteredGrass grass = ScatterGrass(model, transform.GetGlobalMatrix());
    if (grass.refused)
        SD_WARNING(Debug::kLogData,
                   "Grass island of %s: its placement or scale is not a finite number; it has no grass",
                   SD::DescribeOwner(geometry).c_str());
    else if (grass.asked > double(kMaxBladesPerIsland))
        SD_WARNING(Debug::kLogData, "Grass island of %s: its size asks for %.0f blades; %zu are spread over it",
                   SD::DescribeOwner(geometry).c_str(), grass.asked, grass.blades.size());
    // Dust spawn points go only to an owner that carries a grass dust component; the blades are
    // handed to the field either way, refused included.
    if (auto* dust = static_cast<Photon::GrassDust*>(owner->GetComponent(SD::kGrassDustID)))
        for (const SD::Vec3& point : grass.dustPoints) dust->AddSpawnPoint(point);
    grassField.SetGrass(&geometry, grass.blades);
}

void Graphics_::UnregisterGeometry(Geometry* geometry) {
    grassField.RemoveGrass(geometry);
    sceneLists.Geometries().Remove(geometry);
}

void Graphics_::CollectGeometry(const Frustum& frustum, Geometry& geometry, Scene& scene, Collected what) {
    // A geometry is marked visible when any frustum collecting it passes it; PrepareScene resets
    // every flag to false first.
    if (!geometry.GetModel() || geometry.IsCulled(frustum)) return;
    geometry.SetVisible(true);
    // Grass is gathered only for the views, not for shadow casters.
    const GrassTree* tree = what == Collected::kViewItems ? grassField.FindTree(&geometry) : nullptr;
    if (tree) {
        scene.grassOwners.push_back(&geometry);
        tree->TraverseFromRoot(frustum.planes, [&scene](GrassTree::Node* node) { scene.AppendGrass(node); });
    }
    // Views keep every pass of a material, casters only the shadow pass: a transparent,
    // shadow-casting material gives a view a transparent and a shadow item, but a cascade only a
    // shadow item.
    const uint32_t wanted = what == Collected::kViewItems ? ~0u : uint32_t{Resource::Material::kShadowPass};
    for (Resource::Mesh* mesh : geometry.GetModel()->GetMeshes()) {
        const Resource::Material* material = mesh->GetMaterial();
        if (!material) continue;
        const RenderItem item(mesh, &geometry);
        const uint32_t passes = material->ScenePasses() & wanted;
        if (passes & Resource::Material::kTransparentPass) scene.transparent.push_back(item);
        if (passes & Resource::Material::kReflectivePass) scene.reflective.push_back(item);
        if (passes & (Resource::Material::kGeometryPass | Resource::Material::kMaterialPass))
            scene.opaque.items.push_back(item);
        if (passes & Resource::Material::kShadowPass) scene.shadow.items.push_back(item);
    }
}

void Graphics_::CollectViewItems() {
    Camera* camera = GetActiveCamera();
    if (!camera) return;
    for (Geometry* geometry : sceneLists.Geometries()) {
        // Each geometry is tested against both the camera's frustum and its reflected one, filling
        // the main and reflection scenes.
        CollectGeometry(camera->GetFrustum(), *geometry, scenes[kMainScene], Collected::kViewItems);
        CollectGeometry(camera->GetReflectedFrustum(), *geometry, scenes[kReflectionScene], Collected::kViewItems);
    }
    // Build comes before ordering, which sorts inside the batches Build cuts; each scene is
    // ordered by its own view.
    scenes[kMainScene].opaque.Build();
    scenes[kMainScene].opaque.OrderNearestFirst(camera->GetView());
    scenes[kReflectionScene].opaque.Build();
    scenes[kReflectionScene].opaque.OrderNearestFirst(camera->GetReflectedView());
}

void Graphics_::SetCascadeMatrices(int cascade, const SD::Mtx44& view, const SD::Mtx44& cascadeProjection) {
    QV_ASSERT(cascade >= 0 && cascade < kCascadeCount, "a cascade is one of the three");
    const platform::gfx::Matrix product =
        platform::gfx::MatrixMultiply(ToDeviceMatrix(view), ToDeviceMatrix(cascadeProjection));
    SD::Mtx44 m;
    std::memcpy(m.m, product.m, sizeof(m.m));
    // The frustum comes from view times projection; marking the cascade set lets
    // CollectShadowCasters use it.
    Frustum::Build(m, cascadeFrusta[cascade]);
    cascadesSet[cascade] = true;
}

void Graphics_::CollectShadowCasters() {
    // Only cascades fitted at some point and redrawn this frame collect casters; the others keep
    // the shadow lists PrepareScene emptied, which Build leaves without batches.
    for (Geometry* geometry : sceneLists.Geometries())
        for (int c = 0; c < kCascadeCount; ++c)
            if (cascadesSet[c] && cascadeRedrawn[c])
                CollectGeometry(cascadeFrusta[c], *geometry, scenes[kCascadeScene1 + c], Collected::kCasters);
    // Nearest the sun first in every cascade.
    for (int c = 0; c < kCascadeCount; ++c) {
        scenes[kCascadeScene1 + c].shadow.Build();
        // All cascades share one sun view, so depth is measured along the same axis.
        scenes[kCascadeScene1 + c].shadow.OrderNearestFirst(shadowView);
    }
}

void Graphics_::PrepareScene(float dt) {
    // A frame that draws no maps (shadows off, nothing to fit) leaves the next to redraw all three.
    mapsDrawnLastFrame = mapsDrawn;
    // RenderShadowCascades sets mapsDrawn again when it draws; until then this frame counts as
    // drawing none.
    mapsDrawn = false;
    for (Scene& scene : scenes) scene.Clear();
    for (Geometry* geometry : sceneLists.Geometries()) geometry->SetVisible(false);
    // Without a render area there is no projection to build the views from.
    if (renderWidth == 0 || renderHeight == 0) return;
    sceneLists.Cameras().ForEach([dt](Camera* camera) { camera->VUpdate(dt); });
    const SD::Mtx44 viewProjection = BuildProjection();
    for (Camera* camera : sceneLists.Cameras()) {
        camera->UpdateViewMatrix();
        camera->UpdateFrusta(viewProjection);
    }
    if (!GetActiveCamera()) return;
    CollectViewItems();
    CullLights();
    CullParticleSystems();
    if (renderShadows) {
        // Fitting must come first: it sets the cascade frusta and which cascades are redrawn.
        FitShadowCascades();
        CollectShadowCasters();
    }
}

}  // namespace Aperture
