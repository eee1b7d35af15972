/*
 * Keeps a glow state: Update eases the glow from the player's squared distance until the player
 * comes inside the inner distance. After that, the glow only settles towards the scheme's rest
 * value, and Reset returns it to the start.
 */
#include "game/components/ProximityGlow.h"

#include <cmath>

#include "engine/GameObject.h"
#include "engine/IStream.h"
#include "game/world/WorldLogic.h"

namespace QV {

void ProximityGlow::Reset(SD::GameObject* owner) {
    done_ = false;
    smoothedBell_ = 0.0f;
    glow_ = 0.0f;
    approached_ = false;
    if (owner) SetBulbAlpha(owner, 0.0f);
}

bool ProximityGlow::Update(SD::GameObject* owner, float minDistance, float maxDistance, const Scheme& scheme) {
    if (!owner) return false;
    if (done_) {
        glow_ = glow_ * 0.9f + 0.1f * scheme.rest;
        SetBulbAlpha(owner, glow_);
        return false;
    }
    SD::GameObject* player = FindPlayer();
    if (!player) return false;
    const float d2 = SquaredDistance(owner, player);
    if (!(maxDistance > d2)) return false;
    if (d2 - minDistance <= 0.0f) {
        done_ = true;
        return false;
    }
    const bool first = !approached_;
    approached_ = true;
    // t runs from 0 at the outer distance to 1 at the inner one, and the bell peaks at t = 0.5
    // with 0.1. smoothedBell_ settles at ten times the bell, so a player holding at t = 0.5 with
    // the island's scheme eases the glow towards 25 + 2 = 27.
    const float t = 1.0f - (d2 - minDistance) / (maxDistance - minDistance);
    const float x = (t - 0.5f) * 3.0f;
    const float bell = std::pow(2.7182817f, -(x * x)) * 0.1f;
    smoothedBell_ = smoothedBell_ * 0.9f + bell;
    glow_ = 0.9f * glow_ + 0.1f * (smoothedBell_ * scheme.swell + scheme.rest);
    SetBulbAlpha(owner, glow_ * t);
    return first;
}

void SerializeGlowData(SD::IStream& stream, int version, float& minDistance, float& maxDistance, std::string& sound) {
    if (version != 1 && version != 2) return;
    stream.Serialize(minDistance, "Min Distance", "Float");
    stream.Serialize(maxDistance, "Max Distance", "Float");
    if (version == 2) stream.Serialize(sound, "Sound To Emit", "String");
}

}  // namespace QV
