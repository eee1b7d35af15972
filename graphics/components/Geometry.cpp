/*
 * Holds a model name, the loaded model and a tint, joins the graphics system's geometry list, and
 * gives the renderer a world matrix sheared by the wind. ComputeBounds refreshes the owner's
 * transform chain, takes that sheared matrix and merges each mesh's eight transformed corners into
 * a world box. IsCulled stores that box in cullData and tests it against a frustum.
 */
#include "graphics/components/Geometry.h"

#include <algorithm>
#include <cmath>

#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "engine/MathSerialize.h"
#include "engine/Transform.h"
#include "graphics/Graphics.h"
#include "graphics/resources/Mesh.h"
#include "graphics/resources/Model.h"

namespace Aperture {

void Geometry::VSerialize(SD::IStream& stream, int) {
    stream.Serialize(modelName, "Model Name", "String");
    SD::SerializeFloat4(stream, color, "color", "Color", SD::NumberRange::Colour());
}

void Geometry::VRegister() { Graphics_::GetInstance()->RegisterGeometry(this); }

void Geometry::VUnregister() {
    if (Graphics_* graphics = Graphics_::Peek()) graphics->UnregisterGeometry(this);
}

void Geometry::RegisterFunctions() {
    RTTI_GETTER(&Geometry::GetColorR);
    RTTI_SETTER(&Geometry::SetColorR);
    RTTI_GETTER(&Geometry::GetColorG);
    RTTI_SETTER(&Geometry::SetColorG);
    RTTI_GETTER(&Geometry::GetColorB);
    RTTI_SETTER(&Geometry::SetColorB);
    RTTI_GETTER(&Geometry::GetColorA);
    RTTI_SETTER(&Geometry::SetColorA);
}

const SD::Mtx44& Geometry::GetRenderWorld() const {
    if (!GetOwner()) return SD::Mtx44::Identity();
    const SD::Mtx44& world = GetOwner()->GetTransform().GetGlobalMatrix();
    // With no wind the transform's own matrix is returned and leanedWorld is left untouched.
    if (windStrength == 0.0f || windDirection.LengthSq() == 0.0f) return world;
    // A shear of the model's space: x and z move with the height y.
    const float lean = std::min(std::fabs(windStrength) * kWindLeanPerStrength, kMaxWindLean);
    const SD::Vec3 along = windDirection.GetNormalized() * (windStrength < 0.0f ? -lean : lean);
    SD::Mtx44 shear = SD::Mtx44::Identity();
    shear.m[1] = along.x;
    shear.m[9] = along.z;
    // The result lives in the mutable member, so the returned reference is overwritten by the next
    // call that leans.
    leanedWorld = world * shear;
    return leanedWorld;
}

namespace {

// The object's global matrix and its ancestors', the root's first: each takes its parent's.
void UpdateFromRoot(SD::GameObject* object) {
    if (!object) return;
    UpdateFromRoot(object->GetParent());
    object->GetTransform().UpdateGlobalMatrix();
}

}  // namespace

void Geometry::ComputeBounds(AABB& box) {
    // The box is reset first, so a geometry without an owner or a model yields the default box.
    box = AABB();
    if (!GetOwner()) return;
    UpdateFromRoot(GetOwner());
    if (!model) return;
    // The box of what is drawn: a model leaning in the wind reaches past its upright box.
    const SD::Mtx44& world = GetRenderWorld();
    for (const Resource::Mesh* mesh : model->GetMeshes()) {
        AABB local;
        AABB::FromCorners(mesh->GetBoundsMax(), mesh->GetBoundsMin(), local);
        // All eight corners are transformed, because the extremes of a rotated or sheared box can
        // lie at any of them.
        for (unsigned corner = 0; corner < 8; ++corner)
            AABB::Merge(box, world.TransformPoint(AABB::GetCorner(local, corner)));
    }
}

bool Geometry::IsCulled(const Frustum& frustum) {
    AABB box;
    ComputeBounds(box);
    cullData[0] = box.min.x;
    cullData[1] = box.min.y;
    cullData[2] = box.min.z;
    cullData[3] = box.max.x;
    cullData[4] = box.max.y;
    cullData[5] = box.max.z;
    return IsBoxCulled(box, frustum);
}

}  // namespace Aperture
