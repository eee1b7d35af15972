#pragma once
// A newcomer who knows nothing of the world but the picture: he has read that the orange swarms
// are to be flown through and that Space flies, and steers for the largest patch of a gathering's
// orange he sees so that it stands where his vehicle stands on the picture. He learns what level
// flight looks like from its first second (the horizon's height) and keeps to it with nothing in
// sight, turning after a while to look for a swarm to the side he last saw one on; he never lets
// the horizon stray far from there, dives when he sees only sky (the colour he last saw over the
// horizon, which the seasons change) and climbs when he sees only ground or sea. Each look is a
// choice of keys made from one frame; he holds the throttle all the time.
#include <algorithm>

#include "display/FrameMeasures.h"
#include "tests/app/Newcomer.h"
#include "tests/display/PictureReading.h"

namespace displaytest {

class PictureNewcomer {
public:
    // How long he watches level flight before he steers.
    static constexpr float kLearning = 1.0f;
    // How far off the vehicle a swarm may stand before he turns or climbs, in picture units.
    static constexpr float kSlack = 0.06f;
    // The farthest he lets the horizon move from where level flight shows it, and how near he
    // holds it to where he wants it.
    static constexpr float kSteep = 0.5f;
    static constexpr float kNoseSlack = 0.05f;
    // He sees where the nose and the swarm are going this far ahead: past the time his fingers
    // take, so that he lets go before they get where he wants them.
    static constexpr float kLookAhead =
        static_cast<float>(qvtest::kPersonsReactionSeconds + qvtest::kPersonsHoldSeconds);
    // How long he flies on with nothing in sight before he turns to look around.
    static constexpr float kPatience = 3.0f;

    // The keys he chooses from the frame, `waited` seconds after his last look.
    qvtest::HeldControls Choose(const qvdisplay::Frame& frame, float waited) {
        qvtest::HeldControls choice;
        choice.throttle = true;
        flown_ += waited;
        const qvdisplay::Box picture = PictureArea(frame);
        if (picture.Width() <= 0) return choice;
        const Horizon horizon = HorizonOnPicture(frame, picture, sky_);
        // The sky's colour changes with the seasons: he knows it by what stands over the horizon.
        if (horizon.what == Horizon::What::kSeen) sky_ = horizon.above;
        const Spot vehicle = VehicleOnPicture(frame, picture, sky_);
        if (vehicle.seen) vehicle_ = vehicle;
        if (flown_ <= kLearning) {
            if (horizon.what == Horizon::What::kSeen) {
                level_ = (level_ * learnt_ + horizon.y) / (learnt_ + 1);
                ++learnt_;
            }
            return choice;
        }
        swarm = OrangeOnPicture(frame, picture);
        float wanted = 0.0f;
        if (swarm.seen) {
            nothingInSight_ = 0.0f;
            const float across = swarm.x - vehicle_.x;
            const float drifting = across + (across - lastAcross_) * kLookAhead / std::max(waited, 1e-3f);
            lastAcross_ = across;
            lastSide_ = across < 0.0f ? -1 : 1;
            if (drifting > kSlack) choice.turn = 1;
            if (drifting < -kSlack) choice.turn = -1;
            wanted = std::clamp(swarm.y - vehicle_.y, -kSteep, kSteep);
        } else {
            nothingInSight_ += waited;
            lastAcross_ = 0.0f;
            if (nothingInSight_ > kPatience) choice.turn = lastSide_;
        }
        switch (horizon.what) {
            case Horizon::What::kOnlySky:
                choice.climb = -1;
                break;
            case Horizon::What::kOnlyGround:
                choice.climb = 1;
                break;
            case Horizon::What::kSeen: {
                // The nose up lowers the horizon on the picture.
                const float nose = level_ - horizon.y;
                const float swinging = nose + (nose - lastNose_) * kLookAhead / std::max(waited, 1e-3f);
                lastNose_ = nose;
                if (swinging < wanted - kNoseSlack) choice.climb = 1;
                // The view lifts over ground rising before the vehicle, lowering the horizon as a
                // raised nose would: with a swarm above he never dives.
                if (swinging > wanted + kNoseSlack && !(swarm.seen && swarm.y > vehicle_.y + kSlack)) choice.climb = -1;
                break;
            }
        }
        return choice;
    }

    // The swarm he saw at his last look.
    Spot swarm;

private:
    float flown_ = 0.0f;
    Spot vehicle_;
    float level_ = 0.0f;
    int learnt_ = 0;
    qvdisplay::Colour sky_;
    float nothingInSight_ = 0.0f;
    float lastAcross_ = 0.0f;
    float lastNose_ = 0.0f;
    int lastSide_ = 1;
};

}  // namespace displaytest
