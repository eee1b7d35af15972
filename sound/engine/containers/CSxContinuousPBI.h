#pragma once
// The instance of a sound played within a chain of continuous containers. It asks the chain
// for the next item and schedules it as a pending play-and-continue action: before its end for
// a crossfade (the next item fades in while this one fades out) or a trigger rate (the next
// item starts at the rate, whatever this one does), as soon as it starts for a sample-accurate
// transition (the next item's instance joins this one's voice), at its end otherwise (at once,
// or after the container's delay). The item goes on under the fades the chain runs: one that
// starts while the item before fades out for a stop or a pause follows that fade.
#include <cstdint>

#include "sound/engine/upper/CSxPBI.h"

namespace SX {

class CSxActionPlayAndContinue;
class SxContinueList;

class CSxContinuousPBI : public CSxPBI {
public:
    enum TransitionType : uint8_t {
        Transition_None = 0,
        Transition_Crossfade = 1,
        Transition_CrossfadePower = 2,
        Transition_Delay = 3,
        Transition_SampleAccurate = 4,
        Transition_TriggerRate = 5,
    };
    // Below this time left a crossfade waits for the end instead.
    static constexpr float kMinCrossfadeTimeLeftMs = 50.0f;
    static constexpr int32_t kFrameSamples = 1024;

    // Takes a reference to the request's list unless another instance of the request holds it.
    CSxContinuousPBI(CSxSoundBase* node, CSxSource* source, const SxPBIParams& params,
                     const SxPriorityParams& priority);
    ~CSxContinuousPBI() override;

    // Follows the chain's fades the request carries: a stop fade already ended stops the item
    // at once, a pause fade already ended starts it paused; one still running is followed. An
    // item of a paused chain with no pause fade to follow starts paused.
    SXRESULT Init(const SxPathHandOver* handedPath) override;

    // Crossfades and trigger rates schedule the next item here.
    void NotifyTimeLeft(float timeLeftMs) override;
    // The other transitions schedule it at the end, unless the instance was stopped.
    void Term(bool initFailed) override;
    // The chain is cut back above the breaking node: no further item of the levels below it.
    void PlayToEnd(SxUniqueID breakerID) override;
    // Refused under a chain whose items overlap or follow sample-accurately: the timing of the
    // next item was set from this one's length.
    void SeekTime(int32_t ms, bool snap) override;
    void SeekPercent(float fraction, bool snap) override;

    // Asks the chain's levels, from the lowest up, for the next child; a level with nothing
    // left goes. Once per instance; early (before the end), a switch or layer container on the
    // way may leave it to the end.
    void PrepareNextItem(bool early);
    TransitionType Transition() const { return m_transition; }
    // Made to keep to sample-accurate timing: seeks are allowed under a sample-accurate
    // container, and a trigger rate's shortest step is 8 samples at 48 kHz rather than a frame.
    bool SampleAccurate() const { return m_sampleAccurate; }
    // The delay of the next item of a trigger rate of that many ms, from the frame after the
    // one this instance started in.
    int32_t TriggerRateDelay(float rateMs) const;

private:
    struct ScheduleArgs {
        int32_t delaySamples = 0;
        SxFadeParams fadeIn;
        bool fadeOutThis = false;
        SxFadeParams fadeOut;
        uint32_t continuousSequence = 0;
        bool pauseAtOnce = false;
        bool passPlayStopFade = false;
        bool passPauseFade = false;
    };
    bool MaySeek() const;
    // Makes the pending action of the next item; false when memory fails.
    bool Schedule(const ScheduleArgs& args);
    void ReleaseList();

    SxContinueList* m_list = nullptr;
    CSxPBIAware* m_instigator = nullptr;  // one reference held
    // The chain's fades the request carried, taken over by Init: play/stop, pause/resume.
    CSxTransition* m_takenFades[2] = {};
    SxPlayHistory m_history;
    SxUniqueID m_nextItem = 0;
    float m_transitionMs = 0.0f;
    TransitionType m_transition = Transition_None;
    bool m_prepared = false;
    bool m_scheduled = false;
    bool m_sampleAccurate = false;
};

}  // namespace SX
