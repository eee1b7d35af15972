/*
 * Keeps objects in numbered slots and hands out handles made of a slot index and a generation.
 * Resolve gives the object only while both still match, and Release moves the generation on, so
 * older handles read as null.
 */
#include "engine/ObjectPool.h"

#include <cstddef>

namespace SD {

GameObject* GameObjectHandle::get() const { return pool_ ? pool_->Resolve(index_, generation_) : nullptr; }

ObjectPool::ObjectPool(uint32_t capacity) : capacity_(capacity < 1 ? 1 : capacity) {
    slots_.resize(static_cast<size_t>(capacity_) + 1);
}

GameObjectHandle ObjectPool::Acquire(GameObject* object) {
    for (uint32_t tried = 0; tried < capacity_; ++tried) {
        Slot& slot = slots_[cursor_];
        if (!slot.object) {
            slot.object = object;
            ++liveCount_;
            if (liveCount_ > peakCount_) peakCount_ = liveCount_;
            return GameObjectHandle(cursor_, slot.generation, this);
        }
        // Wraps the cursor within 1 to capacity and never onto slot 0: with capacity 4, cursor 4
        // becomes 4 % 4 + 1 = 1 and cursor 2 becomes 3.
        cursor_ = cursor_ % capacity_ + 1;
    }
    return GameObjectHandle();
}

void ObjectPool::Release(GameObject* object, const GameObjectHandle& handle) {
    if (handle.GetIndex() >= slots_.size()) return;
    Slot& slot = slots_[handle.GetIndex()];
    // A stale handle or a second release fails this test and changes nothing.
    if (slot.object != object || slot.generation != handle.GetGeneration()) return;
    slot.object = nullptr;
    ++slot.generation;
    --liveCount_;
}

GameObject* ObjectPool::Resolve(uint32_t index, uint32_t generation) const {
    if (index >= slots_.size()) return nullptr;
    const Slot& slot = slots_[index];
    return slot.object && slot.generation == generation ? slot.object : nullptr;
}

}  // namespace SD
