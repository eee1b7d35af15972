#include "core/Vector.h"

namespace SD {

const Vec4& Vec4::Zero() {
    static const Vec4 zero;
    return zero;
}

}  // namespace SD
