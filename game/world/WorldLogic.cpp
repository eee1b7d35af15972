/*
 * Small helpers shared by the world logic: the play-state test, name lookups of the player and its
 * camera, distance checks, a group's state, the bulb alpha, the core clock and a random angle.
 */
#include "game/world/WorldLogic.h"

#include <cmath>

#include "core/EngineCore.h"
#include "core/Random.h"
#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Group.h"
#include "engine/PlayStateQuery.h"
#include "engine/Transform.h"
#include "game/world/ObjectLooks.h"

namespace QV {

bool IsRunning() { return SD::GetCurrentPlayState() == SD::kPlayStatePlay; }

SD::GameObject* FindPlayer() { return SD::Factory_::GetGameObjectByName("Player"); }

SD::GameObject* FindPlayerCam() { return SD::Factory_::GetGameObjectByName("PlayerCam"); }

float SquaredDistance(SD::GameObject* a, SD::GameObject* b) {
    return (a->GetTransform().GetLocalPos() - b->GetTransform().GetLocalPos()).LengthSq();
}

bool Near(SD::GameObject* object, SD::GameObject* other, float radius) {
    // Squares are compared to avoid a square root; a null other is never near.
    return other && radius * radius > SquaredDistance(object, other);
}

bool GroupInactive(SD::GameObject* object) {
    auto* group = static_cast<SD::Group*>(object->GetComponent(SD::CID_Group));
    return group && !group->IsActive();
}

void SetBulbAlpha(SD::GameObject* object, float alpha) { looks::SetGeometryAlpha(object, alpha); }

float CoreSeconds() { return static_cast<float>(SD::Core::GetTime()); }

// fmod by 2·limit gives [0, 2·limit), which is then shifted down by limit: with limit 0.5, a raw
// value of 7 gives fmod 0 and so -0.5.
float RandomAngle(float limit) { return std::fmod(static_cast<float>(SD::RandomRaw()), 2.0f * limit) - limit; }

}  // namespace QV
