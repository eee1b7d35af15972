// The light pre-pass: the point and spot lights of a view accumulated into its light buffer
// from the geometry buffer, as instanced volumes. The sun is no part of it: the surfaces it
// lights compute it from the constants set here.
#include <cmath>

#include "engine/GameObject.h"
#include "graphics/Graphics.h"
#include "graphics/resources/Buffers.h"
#include "graphics/resources/Effect.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Texture.h"
#include "graphics/resources/Vertex.h"

namespace Aperture {
namespace {

// The instance part of a light volume record.
constexpr uint32_t kLightFloats = 30;
// A point light's volume is the cube sphere of unit radius: its flat faces lie at least 0.9475
// of the radius from the centre, so a volume this much wider than the light's reach holds it.
constexpr float kSphereOverReach = 1.0f / 0.94f;
// The point the sun faces. SetSunConstants takes the sun's direction from the shadow caster's
// position minus this point.
const SD::Vec3 kSunTarget{-1000.0f, 0.0f, -2500.0f};

// A colour counts as black only when all four channels, alpha included, are within 0.0001 of zero.
// So (0, 0, 0, 0.5) is not black.
bool IsBlack(const SD::Vec4& c) {
    return std::fabs(c.x) < 0.0001f && std::fabs(c.y) < 0.0001f && std::fabs(c.z) < 0.0001f && std::fabs(c.w) < 0.0001f;
}

// Fills one kLightFloats record at r. Floats 0–11 hold the volume's three scaled axes, 12–15 its
// translation, 16–19 the colour and 20–22 the lighting position. Then come the near and far
// attenuation, a spot's axis, and the cosines of its half cone angles. A light with no owner sits
// at the origin, unrotated.
void WriteVolume(const Light& light, float* r) {
    SD::Vec3 position(0.0f, 0.0f, 0.0f);
    SD::Mtx33 orient = SD::Mtx33::Identity();
    if (SD::GameObject* owner = light.GetOwner()) {
        position = owner->GetTransform().GetPos();
        orient = owner->GetTransform().GetOrient();
    }
    const float range = light.GetAttenFar();
    const bool spot = light.GetType() == Light::kSpot;
    // Take an outer angle of pi/2 and a range of 10: tan(pi/4) is 1, so the width is 20. A spot's
    // volume is then 20 across x and z and 10 along y. A point light of range 10 instead gets 10 /
    // 0.94, about 10.64, on every axis.
    const float width = 2.0f * std::tan(light.GetOuterAngle() * 0.5f) * range;
    const float reach = kSphereOverReach * range;
    const float scales[3] = {spot ? width : reach, spot ? range : reach, spot ? width : reach};
    for (int axis = 0; axis < 3; ++axis) {
        const SD::Vec3 column = orient.GetColumn(axis) * scales[axis];
        // Each column is stored with a w of 0, so these rows carry size and direction only. The
        // translation comes from floats 12–15, with w 1.
        r[axis * 4 + 0] = column.x, r[axis * 4 + 1] = column.y, r[axis * 4 + 2] = column.z, r[axis * 4 + 3] = 0.0f;
    }
    r[12] = position.x, r[13] = position.y, r[14] = position.z, r[15] = 1.0f;
    const SD::Vec4& color = light.GetColor();
    r[16] = color.x, r[17] = color.y, r[18] = color.z, r[19] = color.w;
    // A spot light is placed at its info's viewPosition, a point light at its owner's position.
    const SD::Vec3 at = spot ? light.GetInfo().viewPosition : position;
    r[20] = at.x, r[21] = at.y, r[22] = at.z;
    r[23] = light.GetAttenNear();
    r[24] = range;
    // Only a spot has an axis: the orientation's y column, the same axis its volume is stretched
    // along by the range. Point lights write zeros here and in the two cosines.
    const SD::Vec3 axis = spot ? orient.GetColumn(1) : SD::Vec3(0.0f, 0.0f, 0.0f);
    r[25] = axis.x, r[26] = axis.y, r[27] = axis.z;
    // A half-angle cosine lets the shader compare against the cone's edge. An inner angle of 60
    // degrees gives cos 30, about 0.866.
    r[28] = spot ? std::cos(light.GetInnerAngle() * 0.5f) : 0.0f;
    r[29] = spot ? std::cos(light.GetOuterAngle() * 0.5f) : 0.0f;
}

}  // namespace

// Direction and colour stay zero when the view is unlit or there is no shadow-casting light.
// Passing w 0 to ViewTransform turns the direction by the view without moving it by the view's
// translation.
void Graphics_::SetSunConstants(const SD::Mtx44& view, bool lit, bool shadows) {
    SD::Vec3 direction(0.0f, 0.0f, 0.0f);
    SD::Vec4 color(0.0f, 0.0f, 0.0f, 0.0f);
    if (lit && shadowCasterLight) {
        // A sun standing on the point it faces has no direction and lights nothing.
        direction = ViewTransform(view, shadowCasterLight->GetTransform().GetPos() - kSunTarget, 0.0f);
        if (direction.LengthSq() > 0.0f) {
            direction.NormalizeThis();
            color = SD::Vec4(1.0f, 1.0f, 1.0f, 1.0f);
            // The colour is white unless the caster carries a Light component, whose colour then
            // replaces it.
            if (auto* light = static_cast<Light*>(shadowCasterLight->GetComponent(SD::CID_Light)))
                color = light->GetColor();
        }
    }
    // Both vectors are written with a w of 0, so the light colour's alpha is dropped.
    sharedEffect->SetVector4("sun_direction", direction.x, direction.y, direction.z, 0.0f);
    sharedEffect->SetVector4("sun_color", color.x, color.y, color.z, 0.0f);
    sharedEffect->SetFloat("sun_shadows", shadows ? 1.0f : 0.0f);
    // The atlas and cascade matrices are set only when shadows are on. kProjections names three
    // cascades, so kCascadeCount must not exceed three.
    if (!shadows) return;
    static const char* const kProjections[3] = {"shadow_projection", "shadow_projection2", "shadow_projection3"};
    sharedEffect->SetTexture("shadowDepth", shadowAtlas);
    for (int c = 0; c < kCascadeCount; ++c) sharedEffect->SetMatrix(kProjections[c], cascadeProjections[c]);
    sharedEffect->SetMatrix("shadow_view", shadowView);
}

// Lights other than point and spot are counted in neither tally and never written. A view with no
// point or spot lights returns before binding the target.
void Graphics_::RenderLightPrePass(RenderTarget* lightTarget, Resource::RenderBuffer* geometry,
                                   const std::vector<Light*>& lights) {
    const size_t n = std::min(lights.size(), kMaxPrepassLights);
    if (n == 0 || !lightTarget) return;
    size_t points = 0, spots = 0;
    for (size_t i = 0; i < n; ++i) {
        if (lights[i]->GetType() == Light::kPoint) ++points;
        if (lights[i]->GetType() == Light::kSpot) ++spots;
    }
    if (points + spots == 0) return;
    platform::gfx::Device* d = device.GetDevice();
    Resource::Effect* pointEffect = GetEffect("light_prepass");
    // Only the point effect gets the offset. For a 1280 by 720 target it is 0.5/1280, about
    // 0.00039, and 0.5/720, about 0.00069.
    if (pointEffect)
        pointEffect->SetHalfTexelOffset(0.5f / static_cast<float>(lightTarget->GetWidth()),
                                        0.5f / static_cast<float>(lightTarget->GetHeight()));
    lightTarget->Bind();

    d->SetVertexDeclaration(Resource::LightVertex::GetDeclaration());
    // Each call locks the whole instance buffer and packs the matching lights' records from index
    // 0. The spot call therefore rewrites the records the point call used; each draw uses only its
    // own count. A failed lock leaves written at 0.
    auto drawVolumes = [&](Resource::Effect* effect, Resource::Mesh* volume, int kind, const char* technique) {
        if (!effect || !volume || !lightInstances) return;
        effect->SetTechnique(technique);
        effect->SetTexture("geometry", geometry);
        const unsigned passes = effect->Begin();
        auto* records = static_cast<float*>(lightInstances->LockAll());
        uint32_t written = 0;
        if (records) {
            for (size_t i = 0; i < n; ++i) {
                const Light& light = *lights[i];
                if (light.GetType() != kind) continue;
                // Black point lights add nothing.
                if (kind == Light::kPoint && IsBlack(light.GetColor())) continue;
                WriteVolume(light, records + written * kLightFloats);
                ++written;
            }
            lightInstances->Unlock();
        }
        // The view covers only the written records. Five point lights, two of them black, draw
        // three instances.
        Resource::DrawInstancedBuffers(volume->GetVertexBuffer(), effect, passes, volume->GetIndexBuffer(),
                                       lightInstances->View(0, written), lightInstances->RecordSize());
        effect->End();
    };
    if (points > 0) drawVolumes(pointEffect, lightSphere, Light::kPoint, "RenderLightBuffer");
    if (spots > 0) drawVolumes(GetEffect("light_prepass_spot"), lightCone, Light::kSpot, "RenderLightBuffer");
    lightTarget->Unbind();
}

}  // namespace Aperture
