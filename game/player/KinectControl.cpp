/*
 * Turns hand positions, taken relative to the sensor's joint midpoint, into a throttle, yaw and
 * pitch gesture, and moves the HUD pieces that follow the hands. StepInput reads a gesture only
 * while a player is tracked and centred_ is nonzero. It then smooths each hand into a cursor and,
 * when a hand has moved more than 0.2 from its last note, plays a note and takes the next pulse
 * ring. Cursor images are looked up by name on each call. Rings are made once and reused in turn.
 */
#include "game/player/KinectControl.h"

#include <algorithm>
#include <cmath>

#include "engine/Factory.h"
#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/hud/HudSprites.h"
#include "runtime/Kinect.h"

namespace QV {
namespace {

float Clamp(float v, float low, float high) { return std::clamp(v, low, high); }

struct CursorImage {
    const char* name;
    float turn;  // radians per call
    float gain;  // alpha per call while the hand moves fast
};
// Row 0 is the left hand and row 1 the right, matching the hand index of StepInput and
// SpawnNotePulse.
const CursorImage kCursors[2][3] = {
    {{"KinectImage", -0.075f, 0.035f}, {"KinectImage1_2", 0.035f, 0.03f}, {"KinectImage1_3", -0.015f, 0.025f}},
    {{"KinectImage2", 0.07f, 0.035f}, {"KinectImage2_2", -0.04f, 0.03f}, {"KinectImage2_3", 0.01f, 0.025f}},
};

void AddAlpha(SD::GameObject* object, float delta) {
    if (object) SetSpriteOpacity(object, Clamp(GetSpriteOpacity(object) + delta, 0.0f, 1.0f));
}

// Alpha taken from each hand cursor per step of a return to the world.
constexpr float kReturnCursorFade = 0.02f;

float SquaredLength(const SD::Vec2& v) { return v.x * v.x + v.y * v.y; }

}  // namespace

KinectGesture ReadKinectGesture(const SD::Vec3& l, const SD::Vec3& r, float& ramp) {
    const bool handsUp = l.y > 0.02f && r.y > 0.02f;
    const bool handsDown = l.y < -0.02f && r.y < -0.02f;
    const bool bothRight = l.x > 0.0f && r.x > 0.0f;
    const bool bothLeft = l.x < 0.0f && r.x < 0.0f;
    const bool crossed = l.x > 0.0f && r.x < 0.0f;

    KinectGesture g;
    // The later checks can overwrite yaw: hands both on one side replace it with that hand's x
    // times 7. For l (-0.3, 0.1) and r (0.3, -0.2) the slope gives yaw -0.1665.
    if (crossed) {
        g.yaw = r.y > l.y ? 1.0f : -1.0f;
    } else if (r.x != l.x) {
        // Hands one above the other (no run across) give no slope to steer by.
        const float slope = (r.y - l.y) / (r.x - l.x) * 0.333f;
        if (std::fabs(slope) > 0.05f) g.yaw = Clamp(slope, -1.0f, 1.0f);
    }
    if (bothLeft)
        g.yaw = Clamp(l.x * 7.0f, -1.0f, 1.0f);
    else if (bothRight)
        g.yaw = Clamp(r.x * 7.0f, -1.0f, 1.0f);

    const float depth = (l.z + r.z) * 0.5f;
    const bool pushed = depth < -0.15f;
    // From 0.5 the ramp reaches 1 after 67 calls. Its value is the throttle only in the
    // hands-low-and-close case, because a push or a sideways reach replaces it below.
    if (pushed || bothLeft || bothRight || (handsDown && std::fabs(r.x - l.x) < 0.3f)) {
        ramp = Clamp(ramp + 0.0075f, 0.0f, 1.0f);
        g.throttle = ramp;
    } else {
        ramp = 0.5f;
        g.throttle = 0.0f;
    }
    if (pushed) {
        // A depth of -0.4 gives 1.2, and the 1.75 cap is reached near -0.583.
        g.throttle = Clamp(-3.0f * depth, 0.0f, 1.75f);
    } else if (bothLeft || bothRight) {
        const float reach = std::max(l.x * l.x + l.y * l.y + l.z * l.z, r.x * r.x + r.y * r.y + r.z * r.z);
        g.throttle = Clamp(3.0f * reach, -1.0f, 1.75f);
    }

    // The mean height squared gives pitch: hands at -0.3 give -0.207. Raised hands pitch only
    // while pushed, and hands at neither height leave pitch 0.
    const float m = (l.y + r.y) * 0.5f;
    if (handsDown)
        g.pitch = Clamp(-2.3f * m * m, -1.0f, 1.0f);
    else if (handsUp)
        g.pitch = pushed ? Clamp(2.3f * m * m, -1.0f, 1.0f) : 0.0f;
    return g;
}

bool IsKinectPlayerTracked() {
    SD::Kinect_* kinect = SD::Kinect_::GetInstance();
    return kinect && kinect->IsConnected() && kinect->GetTrackedSkeleton() >= 0 &&
           (kinect->IsFirstPlayerTracked() || kinect->IsSecondPlayerTracked());
}

void KinectControl::CreatePulseRings() {
    SD::Factory_* factory = SD::Factory_::GetInstance();
    for (Ring& ring : rings_) {
        SD::GameObject* object = factory ? factory->CreateObject("Hud/KinectPulse", nullptr) : nullptr;
        if (object) {
            object->Initialize(false);
            SetSpriteOpacity(object, 0.0f);
        }
        // SpawnNotePulse only moves a ring whose handle yields an object, so a ring that failed to
        // be made stays idle.
        ring = Ring{object ? object->GetHandle() : SD::GameObjectHandle(), nullptr};
    }
    nextRing_ = 0;
}

KinectGesture KinectControl::StepInput(float dt) {
    const bool tracked = IsKinectPlayerTracked();
    KinectGesture gesture;
    SD::Vec3 l, r;
    // Without a reading, l and r keep their default value, and both the smoothing and the note
    // check use it.
    if (tracked && centred_ != 0.0f) {
        SD::Kinect_* kinect = SD::Kinect_::GetInstance();
        const SD::Vec3 centre = kinect->GetJointMidpoint();
        l = kinect->GetJointPosition(SD::Kinect_::kLeftHand) - centre;
        r = kinect->GetJointPosition(SD::Kinect_::kRightHand) - centre;
        gesture = ReadKinectGesture(l, r, ramp_);
    }
    const SD::Vec2 offsets[2] = {SD::Vec2(l.x, l.y), SD::Vec2(r.x, r.y)};
    for (int hand = 0; hand < 2; ++hand) {
        // A hand that jumps 0.5 moves its cursor 0.1 on that call. Adding 0.5 puts a hand at the
        // body centre at (0.5, 0.5).
        smoothed_[hand] = smoothed_[hand] * 0.8f + offsets[hand] * 0.2f;
        UpdateHandCursor(hand, smoothed_[hand] + SD::Vec2(0.5f, 0.5f), dt, tracked);
    }
    for (int hand = 0; hand < 2; ++hand) {
        // The raw offsets are checked, not the smoothed ones, and each hand is checked alone, so
        // one call can take two rings.
        if (SquaredLength(offsets[hand] - lastNote_[hand]) <= kNoteDistanceSquared) continue;
        if (playNote) playNote();
        lastNote_[hand] = offsets[hand];
        SpawnNotePulse(offsets[hand], hand == 0);
    }
    return gesture;
}

void KinectControl::UpdateHandCursor(int hand, const SD::Vec2& cursor, float dt, bool tracked) {
    // A paused frame has no time to measure a speed in.
    const float speed = dt > 0.0f ? std::sqrt(SquaredLength(cursor - previousCursor_[hand])) / dt : 0.0f;
    // Each image turns by its own angle per call whatever dt is. Above a speed of 0.3 it brightens
    // by its gain up to 0.7. Otherwise it fades by 0.035 while above 0.3, or always when no player
    // is tracked or centred_ is zero.
    for (const CursorImage& image : kCursors[hand]) {
        SD::GameObject* object = SD::Factory_::GetGameObjectByName(image.name);
        if (!object) continue;
        SD::Transform& t = object->GetTransform();
        t.SetPos(SD::Vec3(cursor.x, cursor.y, t.GetPosZ()));
        t.RotateLocalZRad(image.turn);
        t.SetScale(SD::Vec3(0.12f, 0.192f, 1.0f));
        const float alpha = GetSpriteOpacity(object);
        if (speed > 0.3f) {
            if (alpha < 0.7f) AddAlpha(object, image.gain);
        } else if (alpha > 0.3f || !tracked || centred_ == 0.0f) {
            AddAlpha(object, -0.035f);
        }
    }
    previousCursor_[hand] = cursor;
}

void KinectControl::FadeHandCursors() {
    for (const auto& hand : kCursors)
        for (const CursorImage& image : hand) {
            SD::GameObject* object = SD::Factory_::GetGameObjectByName(image.name);
            if (object && GetSpriteOpacity(object) > 0.0f) AddAlpha(object, -kReturnCursorFade);
        }
}

void KinectControl::SpawnNotePulse(const SD::Vec2& offset, bool left) {
    Ring& ring = rings_[nextRing_];
    ring.follows = left ? "KinectImage" : "KinectImage2";
    if (SD::GameObject* object = ring.object.get()) {
        SD::Transform& t = object->GetTransform();
        t.SetPos(SD::Vec3(offset.x + 0.5f, offset.y + 0.5f, t.GetPosZ()));
        t.SetScale(SD::Vec3(0.12f, 0.192f, 1.0f));
        SetSpriteOpacity(object, 1.0f);
    }
    // With ten rings, the eleventh note takes back the first ring even if it still shows.
    nextRing_ = (nextRing_ + 1) % kRingCount;
}

}  // namespace QV
