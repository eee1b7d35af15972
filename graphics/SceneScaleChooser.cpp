#include "graphics/SceneScaleChooser.h"

#include <algorithm>
#include <cmath>

namespace Aperture {

SceneScaleChooser::SceneScaleChooser(float start)
    : scale(std::isfinite(start) ? std::clamp(start, kSmallest, kLargest) : kLargest) {}

void SceneScaleChooser::StartJudging(float settle) {
    settling = settle;
    judgedTime = 0.0f;
    judgedFrames = 0;
}

bool SceneScaleChooser::RoomForMore(float meanFrame) const {
    const float up = scale + kStep;
    if (up > kLargest + 0.5f * kStep) return false;
    if (std::fabs(up - barredScale) < 0.5f * kStep && clock < barredUntil) return false;
    // As if the whole frame followed the pixels: the step's frames are dearer by the pixels' ratio.
    const float ratio = (up * up) / (scale * scale);
    return meanFrame * ratio <= kHeadroom * kFrameBudget;
}

bool SceneScaleChooser::AddFrame(float seconds) {
    if (!(seconds > 0.0f) || !std::isfinite(seconds)) return false;
    clock += seconds;
    if (seconds > kLongestJudgedFrame) return false;
    if (settling > 0.0f) {
        settling -= seconds;
        return false;
    }
    judgedTime += seconds;
    ++judgedFrames;
    if (judgedTime < kJudgedSeconds) return false;
    const float meanFrame = judgedTime / static_cast<float>(judgedFrames);
    StartJudging(0.0f);
    if (meanFrame > kFrameBudget && scale > kSmallest + 0.5f * kStep) {
        // A step up that does not hold is barred for a while, so that two scales do not take turns.
        if (clock - steppedUpAt < kFirstBarSeconds) {
            barredScale = scale;
            barredUntil = clock + nextBar;
            nextBar = std::min(2.0f * nextBar, kLongestBarSeconds);
        }
        scale = std::max(kSmallest, scale - kStep);
        StartJudging(kSettleSeconds);
        return true;
    }
    if (RoomForMore(meanFrame)) {
        scale = std::min(kLargest, scale + kStep);
        steppedUpAt = clock;
        StartJudging(kSettleSeconds);
        return true;
    }
    return false;
}

}  // namespace Aperture
