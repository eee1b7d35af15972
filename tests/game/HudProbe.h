#pragma once
// What tests read of the display's widgets and system: whether a check box is ticked, which item
// a collector shows, the slider's knob and the flat colliders the system knows.
#include <vector>

#include "engine/GameObject.h"
#include "game/hud/CheckBox.h"
#include "game/hud/HudCollector.h"
#include "game/hud/HudSystem.h"
#include "game/hud/Slider.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::CheckBox> {
    static bool IsChecked(const QV::CheckBox& box) { return box.checked_; }
};

template <>
struct platform::TestProbe<QV::HudCollector> {
    static int CurrentIndex(const QV::HudCollector& collector) { return collector.current_; }
};

template <>
struct platform::TestProbe<QV::HudSystem> {
    static const std::vector<QV::Collider2D*>& Colliders2D(const QV::HudSystem& hud) { return hud.colliders2D_; }
};

template <>
struct platform::TestProbe<QV::Slider> {
    static SD::GameObject* Knob(const QV::Slider& slider) { return slider.knob_.get(); }
};

namespace qvtest {
using CheckBoxProbe = platform::TestProbe<QV::CheckBox>;
using HudCollectorProbe = platform::TestProbe<QV::HudCollector>;
using HudSystemProbe = platform::TestProbe<QV::HudSystem>;
using SliderProbe = platform::TestProbe<QV::Slider>;
}  // namespace qvtest
