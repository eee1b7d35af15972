#pragma once
// The internal action that plays the next item of a continuous chain when it falls due: it
// fades out the item that plays (for a crossfade), then plays the chosen child with the chain's
// list, history and fade-in. A stop of a node while it waits cuts the chain back to the level
// above that node. It holds the fades its chain was in when it was scheduled (a stop or pause
// fading the item before out): the end of a stop fade drops it, the end of a pause fade pauses
// it, and the item it plays goes on under the fade that still runs.
#include <cstdint>

#include "sound/engine/events/CSxAction.h"
#include "sound/engine/hierarchy/SxPBIParams.h"
#include "sound/engine/upper/SxPathFollower.h"

namespace SX {

class CSxPBI;
class CSxPBIAware;
class CSxTransition;
class ITransitionable;
class SxContinueList;

class CSxActionPlayAndContinue : public CSxActionPlay {
public:
    // With a reference to the list; null when memory fails.
    static CSxActionPlayAndContinue* Create(SxContinueList* list);
    CSxActionPlayAndContinue(SxContinueList* list);
    ~CSxActionPlayAndContinue() override;

    void SetHistory(const SxPlayHistory& history) { m_history = history; }
    // Keeps a reference to the node that makes the chain's instances.
    void SetInstigator(CSxPBIAware* instigator);
    void SetFadeIn(const SxFadeParams& fade) { m_fadeIn = fade; }
    // The instance that plays the current item, stopped with the fade when this one runs.
    void SetPreviousInstance(CSxPBI* instance, const SxFadeParams& fadeOut);
    // The instance goes away: it is not stopped later.
    void ForgetInstance(const CSxPBI* instance) override;
    // The fades of the chain the item is scheduled under (null: none): the play/stop fade and
    // the pause/resume fade, with the user their ends reach (the pending action).
    void HoldFades(CSxTransition* playStop, CSxTransition* pauseResume, ITransitionable* user);
    bool HoldsFade(uint32_t index) const { return m_fadeFlags & (1u << index); }
    uint32_t HeldFadeEnded(int32_t kind, uint32_t& pauses) override;
    // The chain is resumed: the end of its pause fade no longer pauses the item.
    void ReleaseFadeTransition();
    // With that, the item starts with one pause less (none after a master resume).
    void ChainResumed(bool master) override;
    void ReleaseHeldFades() override;
    void SetDelaySamples(int32_t samples) { SetSxPropInt(SxProp_DelayTime, samples, 0, 0); }
    // The next item's instances join the voice of the sequence's current one.
    void SetContinuousSequence(uint32_t sequence) { m_continuousSequence = sequence; }
    // The pauses of the chain the next item starts under.
    void SetPauseCount(uint32_t pauses) { m_pauseCount = pauses; }
    uint32_t PauseCount() const { return m_pauseCount; }
    // The path the item before runs, for the next item to go on along it.
    void HoldPath(const SxPathFollower& follower) { m_path.Take(follower); }
    // The next item's instance keeps to the timing of sample-accurate chains.
    void SetSampleAccurate(bool sampleAccurate) { m_sampleAccurate = sampleAccurate; }

    SXRESULT Execute(SxPendingAction& pending) override;
    // A node stopped while this waits. True when the pending action is to be dropped: every
    // level of the chain lies under the node (or none is left); false when it is kept, unchanged
    // when neither the chain nor its target lies under the node, else aimed at the next child of
    // the first level above the node.
    bool BreakToNode(SxUniqueID stoppedID, SxPendingAction& pending) override;
    bool ContinuesUnder(SxUniqueID elementID) const override;

    SxContinueList* List() const { return m_list; }

private:
    void DropList();
    void ReleaseFade(uint32_t index);

    SxContinueList* m_list;
    SxPlayHistory m_history;
    CSxPBIAware* m_instigator = nullptr;
    SxFadeParams m_fadeIn;
    CSxPBI* m_previous = nullptr;
    SxFadeParams m_fadeOut;
    uint32_t m_continuousSequence = 0;
    uint32_t m_pauseCount = 0;
    bool m_sampleAccurate = false;
    SxPathHandOver m_path;
    // [0] the play/stop fade, [1] the pause/resume fade; bit i of the flags: [i] is held.
    CSxTransition* m_fades[2] = {};
    uint8_t m_fadeFlags = 0;
    ITransitionable* m_fadeUser = nullptr;
};

// What a chain's next item is scheduled with: the pauses of its chain, whether an item that
// waits is paused at once by them (its resumes release it; otherwise the item starts paused, or
// under the chain's pause fade), and the chain's fades it holds.
struct SxChainItemTiming {
    int32_t delaySamples = 0;
    uint32_t pauseCount = 0;
    bool pauseAtOnce = false;
    CSxTransition* playStopFade = nullptr;
    CSxTransition* pauseFade = nullptr;
};

// Hands the action of a chain's next item, due after the delay, to the audio manager for the
// game object. False when memory fails: the action is not used.
bool SxScheduleChainItem(CSxActionPlayAndContinue& action, SxPlayingID playingID, CSxRegisteredObj* gameObj,
                         const SxChainItemTiming& timing);

// A continuous request whose item could not play (and made no instance that goes on with the
// chain): the next item the chain's levels give, from the lowest up, is scheduled after the
// lowest level's delay (10 frames for other transitions). 1 when one is scheduled, 2 when the
// chain has nothing left.
SXRESULT SxPlayNextAlternative(SxPBIParams& params);

}  // namespace SX
