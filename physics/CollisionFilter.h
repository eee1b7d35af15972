#pragma once
// Which colliders meet: each collider belongs to the categories set in `category` and meets the
// colliders of the categories set in `mask`. A pair is tested only when each belongs to a
// category the other meets, so either side can refuse the pair. The physics gives no bit a
// meaning; the game names its categories and sets them on its objects' colliders. By default a
// collider is of the first category and meets every category.
#include <cstdint>

namespace Gedankenexperiment {

struct CollisionFilter {
    static constexpr uint32_t kDefaultCategory = 1u;
    static constexpr uint32_t kEveryCategory = ~0u;

    uint32_t category = kDefaultCategory;
    uint32_t mask = kEveryCategory;
};

inline bool Meet(const CollisionFilter& a, const CollisionFilter& b) {
    return (a.category & b.mask) != 0 && (b.category & a.mask) != 0;
}

}  // namespace Gedankenexperiment
