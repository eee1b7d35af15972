#pragma once
// A matrix that moves points by `by`: the fixtures place things with it.
#include "core/Matrix.h"
#include "core/Vector.h"

namespace qvtest {

inline SD::Mtx44 Translation(const SD::Vec3& by) {
    SD::Mtx44 m = SD::Mtx44::Identity();
    m.SetColumn(3, by);
    return m;
}

}  // namespace qvtest
