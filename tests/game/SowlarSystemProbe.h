#pragma once
// What tests do to the season cycle that the game never does: end its instance, and with it the
// world's season that it alone writes, so that the next test starts from the first season; move
// the story on to a stage; and read the story's stage and the storm: its lightning, darkness and
// fog.
#include "core/Season.h"
#include "game/components/SowlarSystem.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::SowlarSystem_> {
    // The next GetInstance makes a new one.
    static void Reset() {
        QV::SowlarSystem_::Instance().reset();
        SD::WorldSeason::Get().Reset();
    }
    static QV::StoryStage Stage(const QV::SowlarSystem_& seasons) { return seasons.stage_; }
    static void SetStoryCounter(QV::SowlarSystem_& seasons, int counter) { seasons.storyCounter_ = counter; }
    static bool IsLightningActive(const QV::SowlarSystem_& seasons) { return seasons.lightningActive_; }
    static float StormDarkness(const QV::SowlarSystem_& seasons) { return seasons.stormDarkness_; }
    static const SD::Vec4& CurrentFog(const QV::SowlarSystem_& seasons) { return seasons.currentFog_; }
};

namespace qvtest {
using SowlarSystemProbe = platform::TestProbe<QV::SowlarSystem_>;
}  // namespace qvtest
