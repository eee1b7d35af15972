// The width-independent loops of the mixing kernels, included inside the namespace of each
// instruction-set variant after it defines: VF (a vector of W floats), W, Load, Store, Add, Mul,
// MulAdd (a x b + c, fused where the set has it) with its scalar twin MulAdd1, Lanes (0, 1, ...,
// W-1), Set1, Convert16 (16 floats to 16-bit samples), From16 (W 16-bit samples to W floats,
// unscaled) and Interleave2 (two vectors to 2W interleaved floats). No header is included here:
// every function this file makes belongs to the variant's own namespace, so no copy built for a
// wider instruction set can stand in for the baseline one.
//
// A ramp's gain at frame k is gain + k x step, computed for each frame from its index (exact as
// a float below 2^24), so no gain depends on the one before it and the frame's place in a vector
// does not change its sample: the scalar tail gives what a vector lane would. The variants that
// fuse give one set of samples among them, the baseline (which cannot fuse) another, within a
// rounding of it.

// Rounded to nearest, saturated to 16 bits, not-a-number to 0: the scalar twin of Convert16.
inline int16_t ScaleTo16(float v) {
    const float x = v * 32767.0f;
    if (!(x == x)) return 0;
    if (x >= 32767.0f) return 32767;
    if (x <= -32768.0f) return -32768;
    return static_cast<int16_t>(_mm_cvtss_si32(_mm_set_ss(x)));
}

// Clamped to [-1, 1] (not-a-number to 0), x 32767, truncated toward zero.
inline int16_t ClampTruncate16(float v) {
    if (!(v == v)) return 0;
    const float c = v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v);
    return static_cast<int16_t>(c * 32767.0f);
}

// Frame k of a ramp: dst[k] + src[k] x (gain + k x step).
inline float RampSample1(float src, float dst, float gain, float step, uint32_t k) {
    return MulAdd1(src, MulAdd1(static_cast<float>(k), step, gain), dst);
}

// The frames before dst reaches a whole vector's boundary (none when dst is not on a float's),
// at most `frames`: mixed one by one, they leave the vector loops' loads and stores inside cache
// lines.
inline uint32_t FramesBeforeBoundary(const float* dst, uint32_t frames) {
    constexpr uintptr_t kBytes = W * sizeof(float);
    const uintptr_t past = reinterpret_cast<uintptr_t>(dst) % kBytes;
    const auto n = static_cast<uint32_t>(past % sizeof(float) != 0 ? 0 : (kBytes - past) % kBytes / sizeof(float));
    return n < frames ? n : frames;
}

// The vectors of a ramp's pass, their indices W apart: only the index's own addition runs from
// pass to pass, once per pass. The baseline set, with few registers, takes one (with two its
// compiler keeps the indices on the stack, a store and a load on that chain every pass).
constexpr uint32_t P = W < 8 ? 1 : 2;

// One ramp's gains for the vectors at frame indices k.
struct RampGains {
    VF gain, step;
    VF At(VF k) const { return MulAdd(k, step, gain); }
};

// N vectors of a ramp from frame i; k holds the first one's indices and moves on past them.
template <uint32_t N>
inline void RampPass(const float* src, float* dst, uint32_t i, const RampGains& g, VF& k) {
    const VF width = Set1(static_cast<float>(W));
    VF at[N], mixed[N];
    at[0] = k;
    for (uint32_t p = 1; p < N; ++p) at[p] = Add(at[p - 1], width);
    for (uint32_t p = 0; p < N; ++p) mixed[p] = MulAdd(Load(src + i + p * W), g.At(at[p]), Load(dst + i + p * W));
    for (uint32_t p = 0; p < N; ++p) Store(dst + i + p * W, mixed[p]);
    k = Add(at[N - 1], width);
}

void MixRamp(const float* src, float* dst, uint32_t frames, float gain, float step) {
    uint32_t i = 0;
    for (const uint32_t head = FramesBeforeBoundary(dst, frames); i < head; ++i)
        dst[i] = RampSample1(src[i], dst[i], gain, step, i);
    const RampGains g{Set1(gain), Set1(step)};
    VF k = Add(Lanes(), Set1(static_cast<float>(i)));
    for (; i + P * W <= frames; i += P * W) RampPass<P>(src, dst, i, g, k);
    for (; i + W <= frames; i += W) RampPass<1>(src, dst, i, g, k);
    for (; i < frames; ++i) dst[i] = RampSample1(src[i], dst[i], gain, step, i);
}

// Two ramps' N vectors from frame i, as RampPass. Both channels are loaded before either is
// stored: a load after a store to an address a multiple of 4 KB away (the channels of a buffer
// are 4 KB apart) may wait for the store. With one source, each of its vectors is loaded once.
template <bool kOneSource, uint32_t N>
inline void PairPass(const float* srcA, const float* srcB, float* dstA, float* dstB, uint32_t i, const RampGains& a,
                     const RampGains& b, VF& k) {
    const VF width = Set1(static_cast<float>(W));
    VF at[N], mixedA[N], mixedB[N];
    at[0] = k;
    for (uint32_t p = 1; p < N; ++p) at[p] = Add(at[p - 1], width);
    for (uint32_t p = 0; p < N; ++p) {
        const VF x = Load(srcA + i + p * W);
        const VF y = kOneSource ? x : Load(srcB + i + p * W);
        mixedA[p] = MulAdd(x, a.At(at[p]), Load(dstA + i + p * W));
        mixedB[p] = MulAdd(y, b.At(at[p]), Load(dstB + i + p * W));
    }
    for (uint32_t p = 0; p < N; ++p) Store(dstA + i + p * W, mixedA[p]), Store(dstB + i + p * W, mixedB[p]);
    k = Add(at[N - 1], width);
}

// Two channels, each with the samples MixRamp gives it, sharing the frames' indices.
template <bool kOneSource>
void MixRampPairOf(const float* srcA, const float* srcB, float* dstA, float* dstB, uint32_t frames, float gainA,
                   float stepA, float gainB, float stepB) {
    uint32_t i = 0;
    for (const uint32_t head = FramesBeforeBoundary(dstA, frames); i < head; ++i) {
        dstA[i] = RampSample1(srcA[i], dstA[i], gainA, stepA, i);
        dstB[i] = RampSample1(srcB[i], dstB[i], gainB, stepB, i);
    }
    const RampGains a{Set1(gainA), Set1(stepA)}, b{Set1(gainB), Set1(stepB)};
    VF k = Add(Lanes(), Set1(static_cast<float>(i)));
    for (; i + P * W <= frames; i += P * W) PairPass<kOneSource, P>(srcA, srcB, dstA, dstB, i, a, b, k);
    for (; i + W <= frames; i += W) PairPass<kOneSource, 1>(srcA, srcB, dstA, dstB, i, a, b, k);
    for (; i < frames; ++i) {
        dstA[i] = RampSample1(srcA[i], dstA[i], gainA, stepA, i);
        dstB[i] = RampSample1(srcB[i], dstB[i], gainB, stepB, i);
    }
}

// The channels' fields are passed on as values: read through the references, the compiler would
// read them again after every store, and those reads wait on the stores.
void MixRampPair(const SxRampedChannel& a, const SxRampedChannel& b, uint32_t frames) {
    if (a.src == b.src)
        MixRampPairOf<true>(a.src, b.src, a.dst, b.dst, frames, a.gain, a.step, b.gain, b.step);
    else
        MixRampPairOf<false>(a.src, b.src, a.dst, b.dst, frames, a.gain, a.step, b.gain, b.step);
}

void MixConstant(const float* src, float* dst, uint32_t frames, float gain) {
    const VF g = Set1(gain);
    uint32_t i = 0;
    for (; i + W <= frames; i += W) Store(dst + i, MulAdd(Load(src + i), g, Load(dst + i)));
    for (; i < frames; ++i) dst[i] = MulAdd1(src[i], gain, dst[i]);
}

void Scale(float* samples, uint32_t count, float gain) {
    const VF g = Set1(gain);
    uint32_t i = 0;
    for (; i + W <= count; i += W) Store(samples + i, Mul(Load(samples + i), g));
    for (; i < count; ++i) samples[i] *= gain;
}

// A sample times 0 is 0 when finite and not a number otherwise, and a sum with one not-a-number
// in it is not a number: four sums side by side, so that no add waits on the one before.
bool AllFinite(const float* samples, uint32_t count) {
    const VF zero = Set1(0.0f);
    VF sums[4] = {zero, zero, zero, zero};
    uint32_t i = 0;
    for (; i + 4 * W <= count; i += 4 * W)
        for (uint32_t s = 0; s < 4; ++s) sums[s] = Add(sums[s], Mul(Load(samples + i + s * W), zero));
    float sum = 0.0f;
    for (; i < count; ++i) sum += samples[i] * 0.0f;
    alignas(64) float lanes[W];
    Store(lanes, Add(Add(sums[0], sums[1]), Add(sums[2], sums[3])));
    for (uint32_t k = 0; k < W; ++k) sum += lanes[k];
    return sum == 0.0f;
}

// The master's gain ramps 4s per four frames: (g, g+s, g+2s, g+3s), the next four lanes 4s above.
void InterleaveStereo(const float* left, const float* right, float* out, uint32_t frames, float gain, float step) {
    alignas(64) float lanes[W];
    lanes[0] = gain;
    lanes[1] = gain + step;
    lanes[2] = gain + 2 * step;
    lanes[3] = gain + 3 * step;
    for (uint32_t j = 4; j < W; ++j) lanes[j] = lanes[j - 4] + 4 * step;
    VF g = Load(lanes);
    const VF advance = Set1(4 * step);
    uint32_t i = 0;
    for (; i + W <= frames; i += W) {
        Interleave2(Mul(Load(left + i), g), Mul(Load(right + i), g), out + 2 * i);
        for (uint32_t a = 0; a < W / 4; ++a) g = Add(g, advance);
    }
    if (i == frames) return;
    Store(lanes, g);
    for (uint32_t k = 0; i + k < frames; ++k) {
        out[2 * (i + k)] = left[i + k] * lanes[k];
        out[2 * (i + k) + 1] = right[i + k] * lanes[k];
    }
}

void FloatTo16(const float* in, int16_t* out, uint32_t count) {
    uint32_t i = 0;
    for (; i + 16 <= count; i += 16) Convert16(in + i, out + i);
    for (; i < count; ++i) out[i] = ScaleTo16(in[i]);
}

// Each sample converts exactly and takes one multiply, so every width gives the same floats.
void Pcm16ToFloat(const int16_t* in, float* out, uint32_t count) {
    constexpr float kScale = 1.0f / 32768.0f;
    const VF scale = Set1(kScale);
    uint32_t i = 0;
    for (; i + W <= count; i += W) Store(out + i, Mul(From16(in + i), scale));
    for (; i < count; ++i) {
        int16_t sample;
        __builtin_memcpy(&sample, in + i, sizeof sample);  // media are only 2-byte aligned
        out[i] = static_cast<float>(sample) * kScale;
    }
}
