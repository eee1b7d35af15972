// A continuous sequence stopped or paused with a fade while its item ends: the next item is
// scheduled under that fade and follows it. Played through the voices to the captured device,
// what is heard after the fade, and when the next item starts after a resume, show whether the
// chain kept to the fade: a stop's fade ends the chain, a pause's fade pauses the item that waits
// when it ends, and a resume before then lets the item come on time.
#include <cmath>

#include "SxVoiceFixture.h"
#include "sound/engine/containers/CSxPlayList.h"
#include "sound/engine/transitions/SxTimingSettings.h"

using namespace sxtest;

namespace {

constexpr SxUniqueID kContainer = 50;
constexpr uint32_t kItemSamples = 14400;  // 300 ms
constexpr size_t kWindow = 1024;
constexpr double kSilent = 1e-3;

class ChainFadesHeard : public VoiceFixture {
protected:
    // One tone sound played for ever by a continuous sequence with the transition mode and time.
    void Load(uint8_t transitionMode, float transitionMs) {
        LoadTone(kItemSamples);
        bw::RanSeq sequence;
        sequence.playMode = 1;
        sequence.continuous = true;
        sequence.resetAtEachPlay = true;
        sequence.loopCount = 0;
        sequence.transitionMode = transitionMode;
        sequence.transitionMs = transitionMs;
        sequence.children = {kSound};
        sequence.playList = {{kSound, CSxPlayList::kDefaultWeight}};
        bw::NodeBase child;
        child.parentID = kContainer;
        bw::Source source;
        source.pluginID = 1 << 16 | 1;
        source.mediaID = kMedia;
        source.size = static_cast<uint32_t>(g_media.size());
        LoadRecords({
            bw::Record(SxHirc_Sound, bw::SoundBody(kSound, source, child)),
            bw::Record(SxHirc_RanSeq, bw::RanSeqBody(kContainer, bw::NodeBase(), sequence)),
            bw::Record(SxHirc_Action, bw::ActionBody(kEvent + 1, 0x0403, kContainer, {}, {}, bw::PlayParams(4, 0))),
            bw::Record(SxHirc_Event, bw::EventBody(kEvent, {kEvent + 1})),
        });
        SoundEngine::RegisterGameObj(kGameObject);
    }
    // The peak of each captured window of a frame's length over a number of frames; each
    // action runs on the event before the frame of its number.
    struct Step {
        uint32_t frame;
        SxActionOnEventKind kind;
        int32_t fadeMs;
    };
    std::vector<double> PlayWindows(uint32_t frames, const std::vector<Step>& steps) {
        control::StartCapture();
        SoundEngine::PostEvent(kEvent, kGameObject);
        for (uint32_t frame = 0; frame < frames; ++frame) {
            for (const Step& step : steps)
                if (step.frame == frame) SoundEngine::ExecuteActionOnEvent(kEvent, step.kind, kGameObject, step.fadeMs);
            Frame();
        }
        const std::vector<float> left = TakeLeft();
        std::vector<double> peaks;
        for (size_t w = 0; w + kWindow <= left.size(); w += kWindow) peaks.push_back(PeakOf(left, w, w + kWindow));
        return peaks;
    }
};

// The first window at or after from that is heard, or the count when none is.
size_t FirstHeard(const std::vector<double>& peaks, size_t from) {
    while (from < peaks.size() && peaks[from] < kSilent) ++from;
    return from;
}
size_t FirstSilent(const std::vector<double>& peaks, size_t from) {
    while (from < peaks.size() && peaks[from] >= kSilent) ++from;
    return from;
}
double Loudest(const std::vector<double>& peaks, size_t from, size_t to) {
    double loudest = 0.0;
    for (size_t w = from; w < std::min(to, peaks.size()); ++w) loudest = std::max(loudest, peaks[w]);
    return loudest;
}
uint32_t FadeFrames(uint32_t ms) { return SxTimingSettings::MillisecondsToFrames(ms); }

TEST_F(ChainFadesHeard, AStopFadeTheItemEndsUnderEndsTheChainWithIt) {
    // The item ends 14 frames in; the next is due at the frames in flight or, for an item cut
    // short by the stop, at once.
    struct Case {
        const char* name;
        uint32_t stopFrame, fadeMs;
        bool goesOn;  // the next items play while the fade still runs
    };
    const Case cases[] = {
        {"the fade ends before the next item's turn: it is dropped", 8, 200, false},
        {"the fade outlasts the item: the next ones fade out with it", 3, 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(0, 0.0f);
        const std::vector<double> peaks = PlayWindows(200, {{c.stopFrame, SxActionOnEvent_Stop, int32_t(c.fadeMs)}});
        ASSERT_GE(peaks.size(), 190u);
        const double full = Loudest(peaks, 0, c.stopFrame);
        const size_t fadeEnd = c.stopFrame + FadeFrames(c.fadeMs);
        constexpr size_t kFirstItemOver = 20;
        if (c.goesOn) {
            // The level falls with the fade's linear gain, item after item.
            for (size_t w = kFirstItemOver; w + 4 < fadeEnd; ++w) {
                const double left = 1.0 - double(w - c.stopFrame) / FadeFrames(c.fadeMs);
                EXPECT_GT(peaks[w], kSilent) << "window " << w;
                EXPECT_LT(peaks[w], full * left + 0.03) << "window " << w;
            }
        } else {
            EXPECT_EQ(FirstHeard(peaks, kFirstItemOver), peaks.size()) << "nothing more of the chain is heard";
        }
        EXPECT_EQ(FirstHeard(peaks, fadeEnd + 4), peaks.size()) << "silent once the fade has ended";
        SoundEngine::StopAll();
        Frame();
        Restart();
    }
}

TEST_F(ChainFadesHeard, APauseFadeTheItemEndsUnderPausesTheNextItemWhenItEnds) {
    // The item ends 14 frames in under a pause fading over 1000 ms from frame 8; the next item
    // waits 1500 ms (70 frames) from that end. A resume before the fade ends lets it come on
    // time; the fade's end pauses it until the resume, which it then waits the rest after.
    constexpr uint32_t kPauseFrame = 8, kFadeMs = 1000;
    const uint32_t waitFrames = static_cast<uint32_t>(SxTimeConv::MillisecondsToSamples(1500.0f)) >> 10;
    const uint32_t fadeEnd = kPauseFrame + FadeFrames(kFadeMs);
    struct Case {
        const char* name;
        uint32_t resumeFrame;
        uint32_t paused;  // frames the waiting item spends paused
    };
    const Case cases[] = {
        {"resumed while the fade runs", 30, 0},
        {"resumed after the fade's end", 80, 80 - fadeEnd},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(3, 1500.0f);
        const std::vector<double> peaks = PlayWindows(
            200, {{kPauseFrame, SxActionOnEvent_Pause, int32_t(kFadeMs)}, {c.resumeFrame, SxActionOnEvent_Resume, 0}});
        ASSERT_GE(peaks.size(), 190u);
        const size_t firstEnd = FirstSilent(peaks, FirstHeard(peaks, 0));
        ASSERT_LT(firstEnd, 30u) << "the first item plays out under the fade";
        const size_t nextStart = FirstHeard(peaks, firstEnd);
        ASSERT_LT(nextStart, peaks.size()) << "the next item is heard after the resume";
        const long expected = static_cast<long>(firstEnd + waitFrames + c.paused);
        EXPECT_NEAR(static_cast<long>(nextStart), expected, 2);
        SoundEngine::StopAll();
        Frame();
        Restart();
    }
}

}  // namespace
