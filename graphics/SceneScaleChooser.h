#pragma once
// The share of the render area that the scene is drawn at on a device that rasterises on the
// processor, where a frame's cost follows its pixels: the largest share, in steps of an eighth
// between a half and the whole, that keeps the frames at 30 a second. It is judged from the
// frames' own times over a couple of seconds at a time and changes by one step at most a
// judgement, so the picture does not pump; a step up is taken only when even a frame whose whole
// cost followed its pixels would keep the pace, and a step up that had to be taken back is not
// tried again for a while, longer each time.
#include <cstdint>

namespace Aperture {

class SceneScaleChooser {
public:
    static constexpr float kSmallest = 0.5f;
    static constexpr float kLargest = 1.0f;
    static constexpr float kStep = 0.125f;
    // The pace to hold: 30 frames a second.
    static constexpr float kFrameBudget = 1.0f / 30.0f;
    // A judgement weighs this much of the game's time.
    static constexpr float kJudgedSeconds = 2.0f;
    // After a change the first frames (new buffers, a stall) are not judged.
    static constexpr float kSettleSeconds = 0.5f;
    // A frame this long is a stall (loading, a hitch), not the pace: it is left out.
    static constexpr float kLongestJudgedFrame = 0.25f;
    // A step up is tried when a frame scaled by the step's pixels still leaves this share of the
    // budget spare.
    static constexpr float kHeadroom = 0.9f;
    // A step up taken back bars that step for this long, twice as long for each further time.
    static constexpr float kFirstBarSeconds = 30.0f;
    static constexpr float kLongestBarSeconds = 480.0f;

    explicit SceneScaleChooser(float start = kLargest);

    // One frame drawn at the current scale took `seconds` of the game's time; a paused frame
    // (0) or a stall is not judged. True when the scale changed with this frame.
    bool AddFrame(float seconds);
    float Scale() const { return scale; }

private:
    void StartJudging(float settle);
    // The step up from the current scale when the frames leave room for it.
    bool RoomForMore(float meanFrame) const;

    float scale;
    float settling = 0.0f;
    float judgedTime = 0.0f;
    uint32_t judgedFrames = 0;
    float clock = 0.0f;
    // The scale last left by stepping down right after stepping up to it, and until when that
    // step up is barred.
    float barredScale = 0.0f;
    float barredUntil = 0.0f;
    float nextBar = kFirstBarSeconds;
    // When the last step up was taken; a step down soon after takes it back.
    float steppedUpAt = -kFirstBarSeconds;
};

}  // namespace Aperture
