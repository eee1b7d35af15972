#pragma once
// A playback instance as the node it plays sees it: a link in the node's list of instances, the
// game object and playing ID it plays for, and what the node asks of it when the node's values
// change or an action reaches it. The playback instance (upper/CSxPBI.h) is the one kind; the
// nodes stand below the instances, which read them every frame.
#include <cstdint>

#include "sound/engine/base/SxTypes.h"

namespace SX {

class CSxRegisteredObj;

class CSxNodeInstance {
public:
    CSxNodeInstance() = default;
    CSxNodeInstance(const CSxNodeInstance&) = delete;
    CSxNodeInstance& operator=(const CSxNodeInstance&) = delete;

    CSxNodeInstance* NextOfNode() const { return m_nextOfNode; }

    virtual CSxRegisteredObj* GameObj() const = 0;
    virtual SxPlayingID PlayingID() const = 0;
    // The node's values changed: the instance recomputes them before it renders next.
    virtual void InvalidateParameters() = 0;
    // The node's priority or distance offset changed.
    virtual void RefreshPriority() = 0;
    // A volume factor kept under a key (upper/CSxPBI.h says how keys and flags combine).
    virtual void SetVolumeModifier(float factor, const void* key, uint32_t flags, bool exclusive) = 0;
    // Ends the loop so that the sound plays out; on behalf of the node with that ID.
    virtual void PlayToEnd(SxUniqueID breakerID) = 0;
    virtual void SeekTime(int32_t ms, bool snap) = 0;
    virtual void SeekPercent(float fraction, bool snap) = 0;

protected:
    ~CSxNodeInstance() = default;

private:
    friend class CSxSoundBase;
    CSxNodeInstance* m_nextOfNode = nullptr;
    CSxNodeInstance* m_prevOfNode = nullptr;
};

}  // namespace SX
