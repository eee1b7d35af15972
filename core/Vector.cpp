#include "core/Vector.h"

namespace SD {

float Vec3::AngleBetween(const Vec3& a, const Vec3& b) {
    // In doubles, with one square root of the product of the squared lengths: a float product is
    // exact there and sqrt(x * x) == x, so a vector and itself (or a multiple of it) gives a
    // cosine of exactly 1 rather than the 0.99999994 that float lengths leave, which acos turns
    // into 0.0003 radians.
    const double dot = double(a.x) * b.x + double(a.y) * b.y + double(a.z) * b.z;
    const double aa = double(a.x) * a.x + double(a.y) * a.y + double(a.z) * a.z;
    const double bb = double(b.x) * b.x + double(b.y) * b.y + double(b.z) * b.z;
    const double cosine = dot / std::sqrt(aa * bb);
    // Rounding can still push the cosine just past +-1, where acos has no value.
    if (cosine >= 1.0) return 0.0f;
    if (cosine <= -1.0) return 3.1415927f;
    return static_cast<float>(std::acos(cosine));
}

const Vec4& Vec4::Zero() {
    static const Vec4 zero;
    return zero;
}

}  // namespace SD
