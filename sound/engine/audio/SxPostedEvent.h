#pragma once
// What the audio manager needs of an event and its actions. The object hierarchy implements
// these; the manager only schedules and runs them.
#include <cstdint>

#include "sound/engine/audio/SxQueuedMsg.h"
#include "sound/engine/base/SxTypes.h"
#include "sound/engine/transitions/ITransitionable.h"

namespace SX {

struct SxPendingAction;
class CSxPBI;

// Action types the manager tells apart (the low byte is the scope; bit 0: one game object).
constexpr uint16_t SxActionType_Play = 0x0403;
constexpr uint16_t SxActionType_PlayAndContinue = 0x0503;
// A bus's delayed release of its ducking.
constexpr uint16_t SxActionType_DuckRelease = 0x1820;

class ISxEventAction {
public:
    // Both answer the new count.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual uint16_t ActionType() const = 0;
    virtual SxUniqueID ActionID() const = 0;
    // The element the action works on (0: none).
    virtual SxUniqueID TargetID() const { return 0; }
    // Delay before the action runs, in samples at the output rate.
    virtual uint32_t DelaySamples() const = 0;
    virtual SXRESULT Execute(SxPendingAction& pending) = 0;
    // An element with that ID is stopped while the action waits and its target is not that
    // element: true when the action is to go as well. Only chains of plays answer true.
    virtual bool BreakToNode(SxUniqueID, SxPendingAction&) { return false; }
    // Whether a chain of plays the action continues goes through that element (its pauses and
    // resumes then reach the action too).
    virtual bool ContinuesUnder(SxUniqueID) const { return false; }
    // What a chain of plays does when a fade of that kind it holds ends (see SxHeldFadeEnd); a
    // pause gives the resumes its chain needs, which the chain then no longer counts.
    virtual uint32_t HeldFadeEnded(int32_t /*kind*/, uint32_t& /*pauses*/) { return 0; }
    // The chain of plays is resumed while the action waits: it lets go of the pause/resume fade
    // it holds and needs one resume less (none after a master resume).
    virtual void ChainResumed(bool /*master*/) {}
    // The pending action goes: a chain of plays lets go of every fade it holds.
    virtual void ReleaseHeldFades() {}
    // The playback instance goes away: a chain of plays that would fade it out forgets it.
    virtual void ForgetInstance(const CSxPBI*) {}

protected:
    ~ISxEventAction() = default;
};

class ISxPostedEvent {
public:
    // Both answer the new count.
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    virtual uint32_t ActionCount() const = 0;
    virtual ISxEventAction* Action(uint32_t index) const = 0;

protected:
    ~ISxPostedEvent() = default;
};

// What a chain of plays asks of the audio manager when a fade it holds ends: nothing, drop its
// pending action (the chain was stopped) or pause it (the chain was paused).
enum SxHeldFadeEnd : uint32_t { SxHeldFadeEnd_None = 0, SxHeldFadeEnd_Drop = 1, SxHeldFadeEnd_Pause = 2 };

// A pending action is the user of the fades its chain of plays holds: their end reaches it.
struct SxPendingAction final : public ITransitionable {
    SxPendingAction() = default;
    SxPendingAction(const SxPendingAction&) = delete;
    SxPendingAction& operator=(const SxPendingAction&) = delete;
    ~SxPendingAction() = default;
    void TransUpdateValue(int32_t targetID, float value, bool done) override;

    ISxEventAction* action = nullptr;  // one reference held
    uint32_t launchFrame = 0;
    uint32_t sampleOffset = 0;  // 0 to 1023 within the launch frame
    uint32_t pausedFrame = 0;
    SxPlayingID playingID = 0;
    uint32_t pauseCount = 0;  // resumes still needed before it runs again
    SxPlayingID callerPlayingID = 0;
    SxGameObjectID gameObject = SxAllGameObjects;
    SxExternalSourceData externalSources;  // one reference to the array held
};

}  // namespace SX
