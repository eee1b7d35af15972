#pragma once
// What tests and benchmarks read of a firefly: the behaviour on a lane and every behaviour name
// it knows, its group, the path it follows, how near it counts as arrived, its colour kind, its
// blink colour, the idle behaviour it falls back to and its wings.
#include <vector>

#include "core/SharedString.h"
#include "core/Vector.h"
#include "game/fireflies/Firefly.h"
#include "game/fireflies/FireflyDust.h"
#include "game/fireflies/FireflyGroups.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::Firefly> {
    // The name of the behaviour on a lane, or null.
    static const SD::SharedString* BehaviourOn(const QV::Firefly& firefly, int lane) {
        for (const QV::Firefly::Action& action : firefly.actions_) {
            if (action.lane == lane) return &action.name;
        }
        return nullptr;
    }
    static std::vector<SD::SharedString> BehaviourNames() {
        std::vector<SD::SharedString> names;
        for (const auto& entry : QV::Firefly::Table()) names.push_back(entry.first);
        return names;
    }
    static QV::FireflyGroup* Group(const QV::Firefly& firefly) { return firefly.group_; }
    static const SD::Vec3& PathScale(const QV::Firefly& firefly) { return firefly.pathScale_; }
    static const SD::Vec3& PathForce(const QV::Firefly& firefly) { return firefly.pathForce_; }
    static float ArrivalRadius(const QV::Firefly& firefly) { return firefly.arrivalRadius_; }
    static int ColourKind(const QV::Firefly& firefly) { return firefly.colourKind_; }
    static const SD::Vec3& BlinkColor(const QV::Firefly& firefly) { return firefly.blinkColor_; }
    static const SD::SharedString& DefaultIdleAction(const QV::Firefly& firefly) { return firefly.defaultIdle_; }
    // One of its four wings (back-left, front-left, back-right, front-right), or null.
    static SD::GameObject* Wing(const QV::Firefly& firefly, int i) { return firefly.wingHandles_[i].get(); }
};

// The glow a blink gives the dust about a firefly.
template <>
struct platform::TestProbe<QV::FireflyDust> {
    static float BlinkLevel(const QV::FireflyDust& dust) { return dust.blinkLevel; }
};

// The groups made at a request, which are collected once empty.
template <>
struct platform::TestProbe<QV::FireflyGroups> {
    static const std::vector<QV::FireflyGroupHandle>& RequestGroups(const QV::FireflyGroups& groups) {
        return groups.requestGroups_;
    }
};

namespace qvtest {
using FireflyProbe = platform::TestProbe<QV::Firefly>;
using FireflyDustProbe = platform::TestProbe<QV::FireflyDust>;
using FireflyGroupsProbe = platform::TestProbe<QV::FireflyGroups>;
}  // namespace qvtest
