#include "core/DueSaves.h"

#include <atomic>

namespace SD {
namespace {

// A holder's slot. Its description is read whole or not at all: its version is odd while the
// holder writes it, and a reader that saw it change reads again. Each character is stored with
// release and loaded with acquire (no fences, which ThreadSanitizer cannot follow): a reader that
// loads a character of a rewrite under way then sees the version it made odd.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<unsigned> version{0};
    std::atomic<size_t> length{0};  // 0: nothing due
    std::atomic<char> text[DueSave::kLongest];
};

Slot g_slots[DueSave::kSlots];
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<size_t>::is_always_lock_free && std::atomic<char>::is_always_lock_free,
              "read in a signal handler");

// Tries at reading a slot its holder keeps rewriting before it is passed over.
constexpr int kReadTries = 100;

void Write(Slot& slot, const std::string& what) {
    slot.version.fetch_add(1, std::memory_order_relaxed);
    const size_t length = what.size() < DueSave::kLongest ? what.size() : DueSave::kLongest;
    for (size_t i = 0; i < length; ++i) slot.text[i].store(what[i], std::memory_order_release);
    slot.length.store(length, std::memory_order_release);
    slot.version.fetch_add(1, std::memory_order_release);
}

}  // namespace

void DueSave::Set(const std::string& what) {
    if (what == what_) return;
    what_ = what;
    for (int i = 0; i < kSlots && slot_ < 0 && !what.empty(); ++i) {
        bool taken = false;
        if (g_slots[i].taken.compare_exchange_strong(taken, true)) slot_ = i;
    }
    if (slot_ < 0) return;
    Write(g_slots[slot_], what);
    if (!what.empty()) return;
    g_slots[slot_].taken.store(false);
    slot_ = -1;
}

size_t DescribeDueSaves(char* out, size_t room) {
    size_t used = 0;
    const auto append = [&](const char* text, size_t length) {
        for (size_t i = 0; i < length && used < room; ++i) out[used++] = text[i];
    };
    for (Slot& slot : g_slots) {
        char text[DueSave::kLongest];
        size_t length = 0;
        for (int tries = 0; tries < kReadTries; ++tries) {
            const unsigned before = slot.version.load(std::memory_order_acquire);
            length = slot.length.load(std::memory_order_acquire);
            for (size_t i = 0; i < length; ++i) text[i] = slot.text[i].load(std::memory_order_acquire);
            if (before % 2 == 0 && slot.version.load(std::memory_order_relaxed) == before) break;
            length = 0;
        }
        if (length == 0) continue;
        if (used > 0) append(", ", 2);
        append(text, length);
    }
    return used;
}

}  // namespace SD
