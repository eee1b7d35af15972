#pragma once
// What tests read of the player's vehicle and set on it: whether it is steered back to the world
// or held by a cinematic, whether its controls are on, the free camera that watches a return to
// the world, the boost left, the crystals' charge, the control modes and the facing axis.
#include <cstddef>

#include "core/Vector.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/player/PlayerLogic.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::PlayerLogic> {
    static bool IsReturning(const QV::PlayerLogic& p) { return p.returning_; }
    static bool IsCinematic(const QV::PlayerLogic& p) { return p.cinematic_; }
    static bool ControlsEnabled(const QV::PlayerLogic& p) { return p.controlsEnabled_; }
    static SD::GameObject* FreeCamera(const QV::PlayerLogic& p) { return p.freeCamera_.get(); }
    static float BoostTime(const QV::PlayerLogic& p) { return p.boostTime_; }
    static void SetBoostTime(QV::PlayerLogic& p, float seconds) { p.boostTime_ = seconds; }
    static float CrystalCharge(const QV::PlayerLogic& p) { return p.crystalCharge_; }
    static unsigned ModeIndex(const QV::PlayerLogic& p) { return p.modeIndex_; }
    static size_t ModeCount(const QV::PlayerLogic& p) { return p.modes_.size(); }
    static const SD::Vec3& Facing(const QV::PlayerLogic& p) { return p.facing_; }
    // Degrees: x pitch (positive dives), y yaw (positive turns from +z towards +x), z roll.
    static void TurnTo(QV::PlayerLogic& p, const SD::Vec3& angles) {
        p.flight_.angles = angles;
        p.flight_.angularVelocity = SD::Vec3();
        QV::ApplyAngles(angles, p.GetOwner()->GetTransform());
        p.facing_ = p.GetOwner()->GetTransform().GetDir();
    }
};

namespace qvtest {
using PlayerLogicProbe = platform::TestProbe<QV::PlayerLogic>;
}  // namespace qvtest
