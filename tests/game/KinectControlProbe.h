#pragma once
// What tests read of the sensor control: whether the player stands centred, how long no one was
// tracked, the next pulse ring to use and a ring's object.
#include "engine/GameObject.h"
#include "game/player/KinectControl.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::KinectControl> {
    static bool IsCentred(const QV::KinectControl& control) { return control.centred_ != 0.0f; }
    static float IdleTime(const QV::KinectControl& control) { return control.idle_; }
    static int NextRing(const QV::KinectControl& control) { return control.nextRing_; }
    static SD::GameObject* Ring(const QV::KinectControl& control, int index) {
        return control.rings_[index].object.get();
    }
};

namespace qvtest {
using KinectControlProbe = platform::TestProbe<QV::KinectControl>;
}  // namespace qvtest
