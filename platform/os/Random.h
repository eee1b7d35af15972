#pragma once
// The engine's C run-time style generator: RAND_MAX 32767, state per thread.
#include <cstdint>

namespace platform {

void crt_srand(unsigned seed);
int crt_rand();
// Puts `state` in the calling thread's place and returns the state that was there: code that
// draws for something of its own on whatever thread runs it (the sound's frames, on the audio
// thread or on a test's) keeps a sequence of its own by swapping it in and out.
uint32_t crt_swap_state(uint32_t state);

}  // namespace platform
