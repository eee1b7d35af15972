/*
 * Builds and animates leaf clusters. VInitialize makes 64 children from the blueprint on eight
 * rings of eight angles and records each rest place. VUpdate sets every leaf to its rest plus one
 * shared bob and may tint the tree. Subclasses supply only the blueprint and the Shape numbers.
 */
#include "game/components/StarfallLeaves.h"

#include <cmath>
#include <string>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/components/SowlarSystem.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"

namespace QV {

void StarfallLeaves::VInitialize(bool) {
    SD::GameObject* tree = GetOwner();
    SD::Factory_* factory = SD::Factory_::GetInstance();
    if (!tree || !factory) return;
    const Shape& shape = GetShape();
    for (int i = 0; i < 8; ++i) {
        for (int j = 0; j < 8; ++j) {
            // Ring 0 multiplies every offset by 0, so its eight leaves all sit at (0, height, 0).
            const float theta = 45.0f * static_cast<float>(j);
            SD::GameObject* leaf = factory->CreateObject(Blueprint(), tree);
            if (!leaf) continue;
            leaf->Initialize(false);
            // Each factor is a draw folded by fmod into its range, plus its base. For the plain
            // tree (spread 2, base 1), a draw of 5.5 gives a = 2.5.
            const float a = static_cast<float>(std::fmod(SD::RandomRaw(), shape.spread)) + shape.spreadBase;
            const float b = static_cast<float>(std::fmod(SD::RandomRaw(), shape.drop)) + shape.dropBase;
            const float c = static_cast<float>(std::fmod(SD::RandomRaw(), shape.spread)) + shape.spreadBase;
            SD::Transform& transform = leaf->GetTransform();
            transform.SetScale(SD::Vec3(shape.scale, shape.scale, shape.scale));
            const float ring = static_cast<float>(i);
            // The angle goes to sin and cos as it stands, in degrees taken for radians.
            const SD::Vec3 at(c * ring * std::sin(theta), shape.height - b * ring, a * ring * std::cos(theta));
            transform.SetPos(at);
            // The slot is j + 8i: ring 2, angle 3 fills slot 19.
            rest_[j + 8 * i] = at;
            transform.RotateLocalXRad(a);
            transform.RotateLocalYRad(static_cast<float>(std::fmod(SD::RandomRaw(), 360.0)) * SD::kDegrees - SD::kPi);
            transform.RotateLocalZRad(theta * SD::kDegrees);
        }
    }
}

void StarfallLeaves::VUpdate(float) {
    SD::GameObject* tree = GetOwner();
    if (!tree) return;
    const Shape& shape = GetShape();
    // One offset serves every leaf and all three axes, so the cluster moves together along the
    // diagonal.
    const float bob = shape.bob * std::sin(shape.bobRate * CoreSeconds());
    SD::Vec4 colour;
    if (shape.colour == 1) {
        const SD::Vec3& at = tree->GetTransform().GetLocalPos();
        colour = SD::Vec4(at.x, at.y, at.z, 1.0f);
    } else if (shape.colour == 2) {
        const SD::Vec3& at = tree->GetTransform().GetPos();
        colour = SD::Vec4(at.x, at.y, at.z, 1.0f);
    }
    // Only the leaves it made have a rest place: other children past those are left alone.
    int i = 0;
    for (SD::GameObject* leaf : tree->GetChildren()) {
        if (i == kLeaves) break;
        leaf->GetTransform().SetPos(rest_[i++] + SD::Vec3(bob, bob, bob));
    }
    // The tint is set only when the shape asks for one and at least one leaf was moved.
    if (shape.colour != 0 && i > 0) looks::SetGeometryColor(tree, colour);
}

const char* StarfallTreeLeafLogic::Blueprint() const {
    // The season is read only when VInitialize asks for the blueprint, so the leaves keep the look
    // they were made with.
    const bool summer = SowlarSystem_::GetInstance().GetSeasonAtPlayer() == SD::Season::kSummer;
    return summer ? "World/SummerLeaves" : "World/SpringLeaves";
}

const StarfallLeaves::Shape& StarfallTreeLeafLogic::GetShape() const {
    // In field order: spread 2, base 1, drop 1.5, base 1, height 53, scale 47.5, bob 0.8, bob rate
    // 0.4, no tint.
    static const Shape shape{2.0f, 1.0f, 1.5f, 1.0f, 53.0f, 47.5f, 0.8f, 0.4f, 0};
    return shape;
}

const StarfallLeaves::Shape& SummerStarfallTreeLeafLogic::GetShape() const {
    static const Shape shape{0.02f, 0.01f, 0.015f, 0.01f, 0.9f, 1.0f, 0.01f, 1.0f, 1};
    return shape;
}

const StarfallLeaves::Shape& SpringStarfallTreeLeafLogic::GetShape() const {
    static const Shape shape{0.02f, 0.01f, 0.015f, 0.01f, 0.9f, 1.0f, 0.0125f, 1.0f, 2};
    return shape;
}

}  // namespace QV
