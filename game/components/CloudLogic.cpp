/*
 * Moves a cloud with the player. In the follow state it sits at the player's position plus a
 * random offset plus a growing drift, turning about its local z. Once it is more than kReach from
 * the player on x or z it fades out its geometry alpha, then re-rolls its values and reappears
 * above the player.
 */
#include "game/components/CloudLogic.h"

#include <cmath>

#include "core/MathUtil.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"

namespace QV {

void CloudLogic::Reset() {
    drift_ =
        SD::Vec3(SD::RandomFloat(-150.0f, 150.0f), SD::RandomFloat(0.0f, 0.001f), SD::RandomFloat(-150.0f, 150.0f));
    offset_ =
        SD::Vec3(SD::RandomFloat(-kReach, kReach), SD::RandomFloat(4000.0f, 7500.0f), SD::RandomFloat(-kReach, kReach));
    // For a non-negative raw value the turn rate falls in [0.001, 0.005).
    turnRate_ = static_cast<float>(std::fmod(SD::RandomRaw(), 0.004)) + 0.001f;
    drifted_ = SD::Vec3();
    if (GetOwner())
        looks::SetGeometryColor(GetOwner(), SD::Vec4(SD::RandomFloat(1.0f, 1.1f), SD::RandomFloat(1.0f, 1.1f),
                                                     SD::RandomFloat(1.0f, 1.1f), 1.0f));
    state_ = kFollow;
}

void CloudLogic::VInitialize(bool) {
    Reset();
    if (GetOwner())
        GetOwner()->GetTransform().RotateLocalYRad(static_cast<float>(std::fmod(SD::RandomRaw(), 360.0)) *
                                                   SD::kDegrees);
}

void CloudLogic::VUpdate(float dt) {
    SD::GameObject* player = FindPlayer();
    SD::GameObject* owner = GetOwner();
    if (!player || !owner) return;
    SD::Transform& transform = owner->GetTransform();
    if (state_ == kFollow) {
        const SD::Vec3 apart = transform.GetLocalPos() - player->GetTransform().GetLocalPos();
        // Left behind on either side, not only one.
        if (std::fabs(apart.x) > kReach || std::fabs(apart.z) > kReach) {
            state_ = kFade;
            return;
        }
        drifted_ += drift_ * dt;
        // Position is rebuilt from the player every step, so drifted_ is the cloud's only motion
        // of its own. It leaves kReach only when offset_ plus drifted_ passes that distance.
        transform.SetPos(player->GetTransform().GetLocalPos() + offset_ + drifted_);
        transform.RotateLocalZRad(turnRate_ * dt);
        return;
    }
    SD::Vec4 colour;
    looks::GeometryColor(owner, &colour);
    if (colour.w > 0.0f) {
        // Alpha falls by 0.01 per unit of dt, so from 1 it takes 100 units to vanish.
        colour.w -= 0.01f * dt;
        looks::SetGeometryColor(owner, colour);
        return;
    }
    // The new cloud starts about the player; left where it faded it would fade again at once.
    Reset();
    transform.SetPos(player->GetTransform().GetLocalPos() + offset_);
}

}  // namespace QV
