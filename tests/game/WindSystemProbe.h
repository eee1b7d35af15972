#pragma once
// What tests read of the wind system: the area, the field, the time not yet stepped and the
// neighbours a cell of the field takes its step from.
#include "game/systems/WindSystem.h"
#include "platform/TestProbe.h"

template <>
struct platform::TestProbe<QV::WindSystem_> {
    static const SD::Vec2& AreaMin(const QV::WindSystem_& wind) { return wind.areaMin_; }
    static const SD::Vec2& AreaMax(const QV::WindSystem_& wind) { return wind.areaMax_; }
    static const QV::WindField* Field(const QV::WindSystem_& wind) { return wind.field_.get(); }
    static double Accumulator(const QV::WindSystem_& wind) { return wind.accumulator_; }
};

template <>
struct platform::TestProbe<QV::WindField> {
    static const QV::WindField::Neighbours& NeighboursOf(const QV::WindField& field, int row, int col) {
        return field.lists_[field.current_][row * QV::WindField::kSide + col];
    }
};

namespace qvtest {
using WindFieldProbe = platform::TestProbe<QV::WindField>;
using WindSystemProbe = platform::TestProbe<QV::WindSystem_>;
}  // namespace qvtest
