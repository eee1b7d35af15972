#pragma once
// How many blocks a block allocator has taken back: every block it records was handed out, and
// each is live until freed once.
#include <algorithm>

#include "core/BlockAllocator.h"

namespace qvtest {

inline int FreedBlocks(const SD::BlockAllocator& allocator) {
    const auto& records = allocator.Records();
    return static_cast<int>(
        std::count_if(records.begin(), records.end(), [](const SD::BlockAllocator::Record& r) { return !r.live; }));
}

}  // namespace qvtest
