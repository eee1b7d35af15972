/*
 * A linear congruential generator per thread: each draw steps the 32-bit state and returns bits 16
 * to 30, so 0 to 32767.
 */
#include "platform/os/Random.h"

#include <cstdint>

namespace platform {
namespace {
thread_local uint32_t t_state = 1;
}

void crt_srand(unsigned seed) { t_state = seed; }

uint32_t crt_swap_state(uint32_t state) {
    const uint32_t before = t_state;
    t_state = state;
    return before;
}

int crt_rand() {
    t_state = t_state * 214013u + 2531011u;
    return static_cast<int>((t_state >> 16) & 0x7FFFu);
}

}  // namespace platform
