#pragma once
// The engine's xorshift128 generator. Each thread draws from a state of its own, so the
// worker threads may draw concurrently; the state functions act on the calling thread's.
#include <cstdint>

#include "core/Vector.h"

namespace SD {

struct RandomState {
    uint32_t x, y, z, w;
};

// The published start values.
constexpr RandomState kRandomStartState{123456789u, 362436069u, 521288629u, 88675123u};

// Seeds from four successive C run-time values (platform::crt_rand, itself per thread); zeros
// keep the start values. Start-up seeds the main thread, each worker seeds itself as it starts.
void SeedRandom();
void SetRandomState(const RandomState& state);
RandomState GetRandomState();

// The sequences of work that draws numbers of its own, whatever thread runs it: the engine
// generator's state and the C run-time style generator's (platform::crt_rand), which some
// effects draw from. All zero until split off.
struct RandomSequences {
    RandomState engine{0, 0, 0, 0};
    uint32_t runTime = 0;
    bool IsSplit() const { return (engine.x | engine.y | engine.z | engine.w) != 0; }
};

// Sequences of their own, made from five draws of the calling thread's engine sequence,
// scrambled: a thread seeded the same hands out the same sequences in the same order, and none
// repeats the thread's own numbers.
RandomSequences SplitRandomSequences();

// While it lives, the calling thread draws from `sequences` with both generators, which keep
// where the draws left them; the thread's own states are put back after. Work that may run on
// any thread (a particle update on whichever worker takes it) so draws the same numbers
// wherever it runs.
class ScopedRandomSequences {
public:
    explicit ScopedRandomSequences(RandomSequences& sequences);
    ~ScopedRandomSequences();
    ScopedRandomSequences(const ScopedRandomSequences&) = delete;
    ScopedRandomSequences& operator=(const ScopedRandomSequences&) = delete;

private:
    RandomSequences& sequences_;
    RandomSequences thread_;
};

// One step of the generator.
uint32_t RandomNext();

// The next output times 2^-15: a value in [0, 131072), exact in double precision.
double RandomRaw();
// The same value as a float; callers take it modulo their range.
float Rand();

// [min, max] both ends included; the full unsigned range (span wraps to 0) gives the raw output.
unsigned RandomInt(unsigned a, unsigned b);
// [min, max); equal bounds give that bound.
float RandomFloat(float a, float b);
double RandomDouble(double a, double b);

// One RandomFloat per pair of bounds (either order), drawn from the last component to the
// first, so the first draw of the sequence always lands in the last component.
Vec3 RandomVec3(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax);
Vec4 RandomVec4(float xMin, float xMax, float yMin, float yMax, float zMin, float zMax, float wMin, float wMax);

}  // namespace SD
