// The registrations that do more than link a component into its list (lights and the shadow
// caster, terrains and their materials), and the visible lights and particle systems of the views.
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "graphics/GameObjectNames.h"
#include "graphics/Graphics.h"

namespace Aperture {

void Graphics_::RegisterLight(Light* light) {
    // A second registration would link the light twice and break the list.
    if (light->graphicsLink.IsLinked()) return;
    sceneLists.Lights().PushBack(light);
    // Each directional light registered makes its owner the shadow caster light, so the last one
    // registered wins.
    if (light->GetType() != Light::kDirectional) return;
    shadowCasterLight = light->GetOwner();
    const std::string& blueprint = NamedGameObjects().shadowCasterBlueprint;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    // The caster object is made from the named blueprint only when a factory exists, the blueprint
    // is named and no caster object exists yet, so a second directional light reuses the first
    // one's object.
    if (!factory || blueprint.empty() || ShadowCasterObject()) return;
    if (SD::GameObject* caster = factory->CreateObject(blueprint.c_str(), nullptr)) caster->Initialize(false);
}

void Graphics_::UnregisterLight(Light* light) {
    sceneLists.Lights().Remove(light);
    // Only removing the light that belongs to the shadow caster's owner changes anything further.
    if (!shadowCasterLight || shadowCasterLight->GetComponent(SD::CID_Light) != light) return;
    shadowCasterLight = nullptr;
    // The loop overwrites, so the last directional light left in the list takes over.
    for (Light* other : sceneLists.Lights())
        if (other->GetType() == Light::kDirectional) shadowCasterLight = other->GetOwner();
    if (shadowCasterLight) return;
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!factory) return;
    // With no directional light left the caster object is destroyed.
    if (SD::GameObject* caster = ShadowCasterObject()) factory->DestroyGameObject(caster);
}

void Graphics_::CullLights() {
    Camera* camera = GetActiveCamera();
    if (!camera) return;
    Scene& main = scenes[kMainScene];
    Scene& reflection = scenes[kReflectionScene];
    for (Light* light : sceneLists.Lights()) {
        // A directional light is kept in both views without a test.
        if (light->GetType() == Light::kDirectional) {
            main.lights.push_back(light);
            reflection.lights.push_back(light);
            continue;
        }
        // A light without an owner is tested as if it stood at the origin, with its far
        // attenuation distance as the range.
        const SD::Mtx44& world =
            light->GetOwner() ? light->GetOwner()->GetTransform().GetGlobalMatrix() : SD::Mtx44::Identity();
        const float range = light->GetAttenFar();
        if (!IsLightCulled(light->cullData, world, camera->GetFrustum().planes, range)) main.lights.push_back(light);
        if (!IsLightCulled(light->cullData, world, camera->GetReflectedFrustum().planes, range))
            reflection.lights.push_back(light);
    }
}

void Graphics_::CullParticleSystems() {
    Camera* camera = GetActiveCamera();
    if (!camera) return;
    Scene& main = scenes[kMainScene];
    Scene& reflection = scenes[kReflectionScene];
    auto cull = [camera](CulledParticles* system, std::vector<CulledParticles*>& mainList,
                         std::vector<CulledParticles*>& reflectionList) {
        float* record = system->cullRecord.cullData;
        const float radius = system->GetCullRadius();
        if (!IsSphereCulled(record, system->GetCullWorld(), camera->GetFrustum().planes, radius))
            mainList.push_back(system);
        if (!IsSphereCulled(record, system->GetCullWorld(), camera->GetReflectedFrustum().planes, radius))
            reflectionList.push_back(system);
    };
    for (CulledParticles* system : sceneLists.PointParticles()) {
        if (!system->IsParticleSystemEnabled()) continue;
        // A point system whose radius is at most kNoBoundsRadius has no bounds to test and goes
        // into both views.
        if (system->GetCullRadius() <= CulledParticles::kNoBoundsRadius) {
            main.pointParticles.push_back(system);
            reflection.pointParticles.push_back(system);
            continue;
        }
        cull(system, main.pointParticles, reflection.pointParticles);
    }
    // A quad system without bounds, unlike a point one, is left out of both views.
    for (CulledParticles* system : sceneLists.QuadParticles())
        if (system->IsParticleSystemEnabled() && system->GetCullRadius() > CulledParticles::kNoBoundsRadius)
            cull(system, main.quadParticles, reflection.quadParticles);
}

void Graphics_::AddTerrain(Terrain* terrain) {
    // The material is looked up on every call, and the link check keeps a repeated add from
    // linking the terrain twice.
    terrain->SetMaterial(FindMaterial(terrain->GetMaterialName()));
    if (!terrain->graphicsLink.IsLinked()) sceneLists.Terrains().PushBack(terrain);
}

void Graphics_::RemoveTerrain(Terrain* terrain) {
    sceneLists.Terrains().Remove(terrain);
    // The material is cleared after the terrain leaves the list.
    terrain->SetMaterial(nullptr);
}

}  // namespace Aperture
