#include "core/DueSaves.h"

#include <unistd.h>

#include <atomic>

namespace SD {
namespace {

// One copy of a holder's description and of the file its save leaves beside its target while it
// writes. Read whole or not at all: its version is odd while the holder writes it, and a reader
// that saw it change reads again. Each character is stored with release and loaded with acquire
// (no fences, which ThreadSanitizer cannot follow): a reader that loads a character of a rewrite
// under way then sees the version it made odd.
struct Copy {
    std::atomic<unsigned> version{0};
    std::atomic<size_t> length{0};  // 0: nothing due
    std::atomic<char> text[DueSave::kLongest];
    std::atomic<size_t> besideLength{0};
    std::atomic<char> beside[DueSave::kLongestPath];
    std::atomic<bool> landed{false};
};

// A holder's slot. The holder writes the copy readers are not pointed at and then points them at
// it, so a signal handler that interrupts the holder half way through a rewrite, on the holder's
// own thread, still reads the description as it stood before the rewrite.
struct Slot {
    std::atomic<bool> taken{false};
    std::atomic<int> current{0};  // the copy readers read
    Copy copies[2];
};

Slot g_slots[DueSave::kSlots];
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<unsigned>::is_always_lock_free &&
                  std::atomic<int>::is_always_lock_free && std::atomic<size_t>::is_always_lock_free &&
                  std::atomic<char>::is_always_lock_free,
              "read in a signal handler");

// Tries at reading a slot its holder, on another thread, keeps rewriting before it is passed over.
constexpr int kReadTries = 100;

size_t Store(std::atomic<char>* to, size_t room, const std::string& what) {
    const size_t length = what.size() < room ? what.size() : room;
    for (size_t i = 0; i < length; ++i) to[i].store(what[i], std::memory_order_release);
    return length;
}

void Write(Slot& slot, const std::string& what, const std::string& beside, bool landed) {
    Copy& copy = slot.copies[1 - slot.current.load(std::memory_order_relaxed)];
    copy.version.fetch_add(1, std::memory_order_relaxed);
    copy.landed.store(landed, std::memory_order_release);
    copy.length.store(Store(copy.text, DueSave::kLongest, what), std::memory_order_release);
    // A path cut short would name another file: one too long is not kept.
    copy.besideLength.store(
        beside.size() < DueSave::kLongestPath ? Store(copy.beside, DueSave::kLongestPath, beside) : 0,
        std::memory_order_release);
    copy.version.fetch_add(1, std::memory_order_release);
    slot.current.store(&copy == &slot.copies[0] ? 0 : 1, std::memory_order_release);
}

// Reads the description of the slot (`text`, its length returned; 0 when nothing is due or when
// whether it landed is not `landed`) and the file its save leaves beside, terminated, into
// `beside`.
size_t Read(Slot& slot, bool landed, char* text, char* beside) {
    for (int tries = 0; tries < kReadTries; ++tries) {
        Copy& copy = slot.copies[slot.current.load(std::memory_order_acquire)];
        const unsigned before = copy.version.load(std::memory_order_acquire);
        const bool itLanded = copy.landed.load(std::memory_order_acquire);
        const size_t length = itLanded == landed ? copy.length.load(std::memory_order_acquire) : 0;
        const size_t besideLength = copy.besideLength.load(std::memory_order_acquire);
        for (size_t i = 0; i < length; ++i) text[i] = copy.text[i].load(std::memory_order_acquire);
        for (size_t i = 0; i < besideLength; ++i) beside[i] = copy.beside[i].load(std::memory_order_acquire);
        beside[besideLength] = '\0';
        if (before % 2 == 0 && copy.version.load(std::memory_order_relaxed) == before) return length;
    }
    beside[0] = '\0';
    return 0;
}

// The descriptions of the saves landed, or of those still due, ", " between them, into `out`.
size_t Describe(bool landed, char* out, size_t room) {
    size_t used = 0;
    const auto append = [&](const char* text, size_t length) {
        for (size_t i = 0; i < length && used < room; ++i) out[used++] = text[i];
    };
    for (Slot& slot : g_slots) {
        char text[DueSave::kLongest];
        char beside[DueSave::kLongestPath];
        const size_t length = Read(slot, landed, text, beside);
        if (length == 0) continue;
        if (used > 0) append(", ", 2);
        append(text, length);
    }
    return used;
}

}  // namespace

void DueSave::Set(const std::string& what, const std::string& beside) { Keep(what, beside, false); }

void DueSave::Landed(const std::string& where) { Keep(where, "", true); }

void DueSave::Keep(const std::string& what, const std::string& beside, bool landed) {
    if (what == what_ && beside == beside_ && landed == landed_) return;
    what_ = what;
    beside_ = what.empty() ? std::string() : beside;
    landed_ = landed;
    for (int i = 0; i < kSlots && slot_ < 0 && !what.empty(); ++i) {
        bool taken = false;
        if (g_slots[i].taken.compare_exchange_strong(taken, true)) slot_ = i;
    }
    if (slot_ < 0) return;
    Write(g_slots[slot_], what, beside_, landed_);
    if (!what.empty()) return;
    g_slots[slot_].taken.store(false);
    slot_ = -1;
}

size_t DescribeDueSaves(char* out, size_t room) { return Describe(false, out, room); }

size_t DescribeLandedSaves(char* out, size_t room) { return Describe(true, out, room); }

void RemoveFilesOfDueSaves() {
    for (Slot& slot : g_slots) {
        char text[DueSave::kLongest];
        char beside[DueSave::kLongestPath];
        if (Read(slot, false, text, beside) > 0 && beside[0] != '\0') unlink(beside);
    }
}

}  // namespace SD
