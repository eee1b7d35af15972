#pragma once
// Sent by the Kinect system each time it has opened a sensor.
#include "core/Message.h"
#include "core/MessageIds.h"

namespace SD {

class KinectDeviceChange : public IMessage {
public:
    KinectDeviceChange() : IMessage(MessageIds::KinectDeviceChange) {}
};

}  // namespace SD
