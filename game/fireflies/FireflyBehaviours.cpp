// The named behaviours of a firefly. Each runs once a frame while it sits on a lane; they move
// the firefly only through forces on its body and chain by putting behaviours on lanes.
#include <algorithm>
#include <cmath>

#include "core/EngineCore.h"
#include "core/MessageIds.h"
#include "core/MessageSystem.h"
#include "core/Random.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyGroup.h"
#include "game/fireflies/FireflyGroups.h"
#include "game/fireflies/FireflyManager.h"
#include "game/fireflies/FireflyMessages.h"
#include "game/world/ObjectLooks.h"
#include "game/world/WorldLogic.h"
#include "graphics/photon/FireflyEffects.h"
#include "platform/os/Random.h"
#include "runtime/SplineSystem.h"

namespace QV {
namespace {

// The name is chosen by the first letter only: 'B' gives Blink, 'J' gives JoinPlayer, and anything
// else gives WatchForPlayer, so the callers pass only those three texts.
const SD::SharedString& Name(const char* text) {
    // The few names the behaviours hand on, made once.
    static const SD::SharedString blink("Blink"), joinPlayer("JoinPlayer"), watch("WatchForPlayer");
    if (text[0] == 'B') return blink;
    if (text[0] == 'J') return joinPlayer;
    return watch;
}

// A per-axis product, used to scale path points and path forces axis by axis.
SD::Vec3 Mul(const SD::Vec3& a, const SD::Vec3& b) { return SD::Vec3(a.x * b.x, a.y * b.y, a.z * b.z); }

// Blink sizes grow from 37.5 near the player to 315 at distance 3500 and beyond.
float BlinkSizeAt(float squaredDistance) {
    const float q = std::clamp(squaredDistance, 10000.0f, 12250000.0f);
    // The size is linear in the squared distance, not the distance: a squared distance of 6125000,
    // halfway through the range, gives (92.5 + 25) × 1.5 = 176.25.
    return ((q - 10000.0f) / 12240000.0f * 185.0f + 25.0f) * 1.5f;
}

// The glow sprite's opacity and size; a firefly without one has nothing to show.
void ShowGlow(SD::GameObject* owner, float alpha, float size) {
    auto* glow = static_cast<Aperture::Photon::FireflyBlink*>(owner->GetComponent(SD::CID_FireflyBlink));
    if (!glow) return;
    glow->SetAlpha(alpha);
    glow->SetSize(size);
}

}  // namespace

// Within 150 units (squared 22500) of the group's target nothing happens. Farther out, the firefly
// blocks the idle lane and is pulled toward the target at flySpeed_.
void Firefly::SeekGroup() {
    if (!group_) return;
    const SD::Vec3 d = group_->GetTarget() - Position();
    if (d.LengthSq() < 22500.0f) return;
    BlockIdle();
    AddForce(d.GetNormalized() * flySpeed_);
}

void Firefly::CountDownToBlink(float dt) {
    blinkCountdown_ -= dt;
    if (blinkCountdown_ > 0.0f) return;
    // Each later interval is 2.5 plus a draw kept below 3.5 by fmod, and the blink replaces
    // whatever sits on the blink lane.
    blinkCountdown_ = std::fmod(SD::Rand(), 3.5f) + 2.5f;
    PutOnLane(kLaneBlink, Name("Blink"));
}

void Firefly::Fly(float) {
    if (!group_) return;
    const SD::Vec3 d = group_->GetTarget() - Position();
    const float squared = d.LengthSq();
    const float r2 = arrivalRadius_ * arrivalRadius_;
    // While the player coasts, fireflies of a group with no flags push away once inside the
    // arrival radius and otherwise stay put.
    if (!ThrottlePressed() && group_->flags == 0) {
        // Escort fireflies keep their distance while the player coasts.
        if (squared > r2) return;
        BlockIdle();
        if (squared > 0.0f) AddForce(-d.GetNormalized() * flySpeed_);
        return;
    }
    if (squared < r2) return;
    BlockIdle();
    // The pull grows with the squared distance: at 60 units (squared 3600) it is twice flySpeed_,
    // so 1600 at the default 800.
    AddForce(d.GetNormalized() * (flySpeed_ * (1.0f + squared / 3600.0f)));
}

void Firefly::Blink(float) {
    SD::GameObject* owner = GetOwner();
    // The first step saves the body colour, announces the blink, starts a 0.1-second lerp to the
    // blink colour, hides the glow and sizes the flare by the distance to the player.
    if (blinkStage_ == -1) {
        SD::Vec4 colour;
        if (looks::GeometryColor(owner, &colour)) savedColour_ = SD::Vec3(colour.x, colour.y, colour.z);
        if (SD::Message_System* messages = SD::Message_System::GetInstance()) {
            BlinkEvent event(owner->GetHandle());
            messages->SendMessage(event);
        }
        colourLerp_.Start(savedColour_, blinkColor_, 0.1);
        ShowGlow(owner, 0.0f, 0.0f);
        SD::GameObject* player = FindPlayer();
        // Without a player the blink is the size it has beside one.
        const float q = player ? (Position() - player->GetTransform().GetLocalPos()).LengthSq() : 0.0f;
        blinkSize_ = BlinkSizeAt(q);
        blinkStage_ = 1;
    }
    if (blinkStage_ == 1) {
        SetColours(colourLerp_.GetValue());
        if (!colourLerp_.IsComplete()) return;
        // Once the blink colour is reached, the fade back to the saved colour takes
        // blinkFadeSpeed_.
        colourLerp_.Start(blinkColor_, savedColour_, blinkFadeSpeed_);
        blinkStage_ = 2;
        return;
    }
    if (blinkStage_ == 2) {
        if (!colourLerp_.IsComplete()) {
            // The glow flares to the blink's size and fades as the colour returns.
            const float t = colourLerp_.GetFraction();
            ShowGlow(owner, 1.0f - t, blinkSize_ * t);
            SetColours(colourLerp_.GetValue());
            return;
        }
        ShowGlow(owner, 0.0f, 0.0f);
        SetColours(savedColour_);
        blinkStage_ = -1;
        // Resetting the stage lets the next Blink start afresh; EndSelf makes Step remove this
        // action.
        EndSelf();
    }
}

void Firefly::Twitch(float) {
    // The firefly waits twitchInterval_ since the last twitch, which is 0 at first, so the first
    // twitch comes at once.
    if (SD::Core::GetWorldTime() - lastTwitch_ <= twitchInterval_) return;
    SD::Vec3 direction(std::fmod(SD::Rand(), 2.0f) - 1.0f, std::fmod(SD::Rand(), 2.0f) - 1.0f,
                       std::fmod(SD::Rand(), 2.0f) - 1.0f);
    // A zero direction is skipped so that normalizing never divides by zero.
    if (direction.LengthSq() > 0.0f) AddForce(direction.GetNormalized() * twitchPower_);
    lastTwitch_ = SD::Core::GetWorldTime();
    // The next wait is 0.5 plus a draw kept below 1 by fmod.
    twitchInterval_ = std::fmod(SD::Rand(), 1.0f) + 0.5f;
}

void Firefly::Twirl(float) {
    if (twirlStage_ == -1) {
        twirlLerp_.Start(0.0f, 1.0f, 1.0);
        twirlRight_ = transform_->GetRight();
        twirlUp_ = transform_->GetUp();
        twirlStage_ = 1;
    }
    const float a = twirlLerp_.GetFraction() * 2.0f;
    // Over the one-second lerp the angle runs from 0 to 2 radians, so the push turns from the
    // firefly's up toward its right.
    const SD::Vec3 swirl = twirlRight_ * std::sin(a) + twirlUp_ * std::cos(a);
    if (swirl.LengthSq() > 0.0f) AddForce(swirl.GetNormalized() * 200.0f);
    if (!twirlLerp_.IsComplete()) return;
    twirlStage_ = -1;
    EndSelf();
}

void Firefly::WatchForPlayer(float dt) {
    CountDownToBlink(dt);
    SeekGroup();
}

// JoinSun behaves exactly as WatchForPlayer.
void Firefly::JoinSun(float dt) { WatchForPlayer(dt); }

void Firefly::Still(float) {}

void Firefly::FlyToObj(float dt) {
    flyToObjTime_ += dt;
    if (group_) {
        const SD::Vec3 d = group_->GetTarget() - Position();
        const float squared = d.LengthSq();
        // The firefly pulls for at most 5 seconds of steps, until within 10 units of the target.
        // The force grows with the squared distance: at squared 10000 it is 4 times flySpeed_.
        if (flyToObjTime_ < 5.0f && squared >= 100.0f) {
            BlockIdle();
            AddForce(d.GetNormalized() * (squared * 0.0004f * flySpeed_));
            return;
        }
    }
    // Without a group, or once the time is up or the target is reached, the firefly ends and hands
    // on to JoinPlayer on the fly lane.
    flyToObjTime_ = 0.0f;
    EndSelf();
    PutOnLane(kLaneFly, Name("JoinPlayer"));
}

void Firefly::DetachFromPlayer(float dt) {
    // detachRestart_ starts a fresh one-second countdown each time this behaviour begins again.
    if (detachRestart_) {
        detachCountdown_ = 1.0f;
        detachRestart_ = false;
    }
    detachCountdown_ -= dt;
    if (detachCountdown_ > 0.0f) return;
    detachRestart_ = true;
    // The firefly does not end itself; on the fly lane, WatchForPlayer overwrites it.
    PutOnLane(kLaneFly, Name("WatchForPlayer"));
}

void Firefly::JoinPlayer(float) {
    // The escort set is picked at random for this attachment.
    const int set = static_cast<int>(SD::RandomInt(0, 3));
    Firefly_Manager::GetInstance().AttachToEscort(this, set, SD::SharedString());
}

void Firefly::FollowPath(float dt) {
    if (!group_) return;
    // Only the first run chooses a spline at random and fixes the origin that path points are
    // offset from.
    if (pathStart_) {
        pathStart_ = false;
        static const SD::SharedString paths[] = {SD::SharedString("FigureEight"), SD::SharedString("Circle")};
        group_->FollowSplineByName(paths[SD::RandomInt(0, 1)]);
        pathOrigin_ = Position();
        pathTarget_ = Position();
    }
    // A new target is taken once the firefly is within 10 units of the current one and the group
    // has a path; the point is scaled per axis by pathScale_.
    if ((pathTarget_ - Position()).LengthSq() < 100.0f && !group_->path.empty())
        pathTarget_ = pathOrigin_ + Mul(group_->NextPathPoint(pathIndex_), pathScale_);
    BlockIdle();
    const SD::Vec3 d = pathTarget_ - Position();
    // pathForce_ weights each axis, and its default y of 0 leaves vertical motion to other forces.
    if (d.LengthSq() > 0.0f) AddForce(Mul(d.GetNormalized(), pathForce_));
    CountDownToBlink(dt);
}

void Firefly::GoUp(float) {
    BlockIdle();
    AddForce(SD::Vec3(0.0f, flySpeed_, 0.0f));
    // Roughly one step in thirty puts a blink on the blink lane while the firefly rises.
    if (platform::crt_rand() % 30 == 0) PutOnLane(kLaneBlink, Name("Blink"));
}

}  // namespace QV
