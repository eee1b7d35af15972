#pragma once
// What a player reads off the picture alone, with no knowledge of the world behind it: where the
// picture lies in the window, where his own vehicle stands on it, where the orange of a gathering
// shows, and where the horizon lies (or whether only sky or only ground and sea fill the picture).
// Positions are picture coordinates from -1 to 1, right and up positive.
#include "display/FrameMeasures.h"

namespace displaytest {

// The rows between the black bars the window letterboxes the picture with; empty when the whole
// frame is black (a fade).
qvdisplay::Box PictureArea(const qvdisplay::Frame& frame);

// Where something stands on the picture, and how much of the picture it covers.
struct Spot {
    bool seen = false;
    float x = 0.0f, y = 0.0f;
    float share = 0.0f;
};

// The vehicle's own light orange body in the middle of the picture, leaving out what looks like
// `sky` (a warm sky is near that orange, and would draw the vehicle up into it).
Spot VehicleOnPicture(const qvdisplay::Frame& frame, const qvdisplay::Box& picture, const qvdisplay::Colour& sky);

// The largest patch of the deep orange a gathering shows, the vehicle's own colour and the
// gauge in the picture's lower left corner left out.
Spot OrangeOnPicture(const qvdisplay::Frame& frame, const qvdisplay::Box& picture);

// The horizon: the height at which the picture changes most from the rows above to the rows
// below, at its left and right edges (the vehicle and what it flies at stand in the middle).
// Without such a change the picture is all one: only sky when it looks like `sky`, else only
// ground or sea.
struct Horizon {
    enum class What { kSeen, kOnlySky, kOnlyGround };
    What what = What::kOnlyGround;
    float y = 0.0f;
    qvdisplay::Colour above;  // the mean colour over the horizon where it is seen
};
Horizon HorizonOnPicture(const qvdisplay::Frame& frame, const qvdisplay::Box& picture, const qvdisplay::Colour& sky);

}  // namespace displaytest
