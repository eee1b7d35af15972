#pragma once
// What a game-parameter change reaches: node and bus properties, layers, playback
// instances and plug-in parameter objects. The game-parameter manager keeps every value; a
// subscriber that keeps a copy of its own is handed the value, one that computes from the
// values in force is only told what moved.
#include <cstdint>

namespace SX {

class CSxRegisteredObj;

class ISxRTPCSubscriber {
public:
    // Nodes and buses: they have an activity record with a non-zero count. Layers: their
    // container and one of their children play. Others are always reached.
    virtual bool IsActiveForRTPC() const = 0;

protected:
    ~ISxRTPCSubscriber() = default;
};

// A plug-in's parameter block or a playback instance: it stores the property's new value.
class ISxRTPCValueSubscriber : public ISxRTPCSubscriber {
public:
    // The property's new value, for one game object or globally (null).
    virtual void SetRTPCValue(uint32_t propertyID, float value, CSxRegisteredObj* gameObj) = 0;

protected:
    ~ISxRTPCValueSubscriber() = default;
};

// A node, bus or layer: it reads its bound values from the manager whenever it computes what it
// hands on, so a change only tells it to compute again.
class ISxRTPCChangeSubscriber : public ISxRTPCSubscriber {
public:
    // The property moved, for one game object or globally (null).
    virtual void RTPCChanged(uint32_t propertyID, CSxRegisteredObj* gameObj) = 0;

protected:
    ~ISxRTPCChangeSubscriber() = default;
};

// A switch container (or anything else) that follows the switch of a group.
class ISxSwitchSubscriber {
public:
    virtual void OnSwitchChange(uint32_t switchID, CSxRegisteredObj* gameObj) = 0;

protected:
    ~ISxSwitchSubscriber() = default;
};

}  // namespace SX
