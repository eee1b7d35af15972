/*
 * Works out where a firefly group centres itself: a fixed centre, a followed spline's position, or
 * that position offset ahead of the player. It also samples the spline into a path that
 * NextPathPoint hands out point by point in a loop.
 */
#include "game/fireflies/FireflyGroup.h"

#include <algorithm>

#include "engine/GameObject.h"
#include "engine/Transform.h"
#include "game/world/WorldLogic.h"

namespace QV {

SD::Vec3 FireflyGroup::GetTarget() {
    if (!follow) return centre;
    SD::Spline* followed = spline.Get();
    if (!followed) return centre;
    // A non-zero flag word makes the centre track the spline's own position, with no player
    // offset.
    if (flags != 0) {
        centre = followed->position;
        return centre;
    }
    // Escort groups trace their spline about a point ahead of the player; without a player the
    // centre stays.
    SD::GameObject* player = FindPlayer();
    if (!player) return centre;
    const SD::Transform& transform = player->GetTransform();
    // The spline point plus the player's position, moved ten units along the player's facing.
    centre = followed->position + transform.GetLocalPos() + transform.GetDir() * 10.0f;
    return centre;
}

SD::Vec3 FireflyGroup::NextPathPoint(unsigned& index) const {
    if (path.empty()) return centre;
    if (index >= path.size()) index = 0;
    const SD::Vec3 point = path[index];
    // Wraps: with 4 points, index 3 returns the last point and sets index back to 0.
    index = static_cast<unsigned>((index + 1) % path.size());
    return point;
}

void FireflyGroup::RemoveMember(Firefly* firefly) {
    auto found = std::find(members.begin(), members.end(), firefly);
    if (found != members.end()) members.erase(found);
}

void FireflyGroup::FollowSpline(const SD::SplineHandle& followed) {
    spline = followed;
    follow = true;
    SampleSpline();
}

bool FireflyGroup::FollowSplineByName(const SD::SharedString& name) {
    SD::Spline* found = SD::Spline_System::GetInstance().FindSpline(name);
    if (!found) return false;
    FollowSpline(found->handle);
    return true;
}

void FireflyGroup::SampleSpline() {
    SD::Spline* followed = spline.Get();
    if (!followed) return;
    const double length = followed->totalDuration;
    // Sample i sits at i hundredths of the spline's total duration and is appended to whatever
    // path already holds.
    for (int i = 0; i < kPathSamples; ++i) path.push_back(followed->GetPointAtLength(i * length * 0.01));
}

}  // namespace QV
