#pragma once
// The actions that act on what plays: stop, pause and resume, and the base of every kind that
// takes a list of exceptions. They stand above the dynamic sequences, which a stop, pause or
// resume of everything reaches too.
#include <cstdint>
#include <functional>
#include <vector>

#include "sound/engine/events/CSxAction.h"

namespace SX {

// An action with a list of element IDs its scope leaves out.
class CSxActionExcept : public CSxAction {
public:
    using CSxAction::CSxAction;
    SXRESULT AddException(SxUniqueID id);
    const std::vector<SxUniqueID>& Exceptions() const { return m_exceptions; }

protected:
    // Every node that holds values for the game object, or (null) every node that holds values
    // for all objects or for any; with except, those in the list are left out.
    void ForModifiedNodes(CSxRegisteredObj* gameObj, bool except, const std::function<void(CSxParameterNodeBase*)>& fn);
    // u32 count, count u32 IDs.
    SXRESULT ReadExceptions(SxReadCursor& cursor);
    bool IsExcepted(SxUniqueID id) const;

private:
    std::vector<SxUniqueID> m_exceptions;
};

// Stop, pause and resume: on the target, on everything, or on everything but the exceptions,
// and on the pending actions the same selection names.
class CSxActionActive : public CSxActionExcept {
public:
    using CSxActionExcept::CSxActionExcept;
    SXRESULT Execute(SxPendingAction& pending) override;

protected:
    // u8 fade curve, the kind's own flag (pause: also pause pending resumes; resume: master
    // resume), the exception list.
    SXRESULT SetActionParams(SxReadCursor& cursor) override;

    uint8_t m_masterResume = 0;
    uint8_t m_pauseResumeActions = 1;
};

}  // namespace SX
