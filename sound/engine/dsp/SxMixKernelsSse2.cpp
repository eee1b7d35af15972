// The baseline variant of the mixing kernels: four floats per instruction. The master
// interleave of 5.1 and the layout converters live only here; the wider variants use them too.
#include <emmintrin.h>

#include <cstdint>

#include "sound/engine/dsp/SxMixKernelPaths.h"

namespace SX::SxMixKernels::sse2 {

using VF = __m128;
constexpr uint32_t W = 4;

inline VF Load(const float* p) { return _mm_loadu_ps(p); }
inline void Store(float* p, VF v) { _mm_storeu_ps(p, v); }
inline VF Add(VF a, VF b) { return _mm_add_ps(a, b); }
inline VF Mul(VF a, VF b) { return _mm_mul_ps(a, b); }
inline VF Set1(float v) { return _mm_set1_ps(v); }

// No fused multiply-add in this set: a product rounded, then the sum.
inline VF MulAdd(VF a, VF b, VF c) { return Add(Mul(a, b), c); }
// Two roundings, like the unfused MulAdd, so the scalar tail agrees with the vector lanes.
inline float MulAdd1(float a, float b, float c) { return a * b + c; }
inline VF Lanes() { return _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f); }

// Not-a-number lanes become 0.
inline VF ZeroNaN(VF v) { return _mm_and_ps(v, _mm_cmpord_ps(v, v)); }

inline __m128i Scale4(const float* in) {
    const VF v = ZeroNaN(_mm_mul_ps(_mm_loadu_ps(in), _mm_set1_ps(32767.0f)));
    // Capped before converting because an overflowing or infinite lane converts to INT_MIN, which
    // the pack would saturate to -32768. 1.5 gives 49150.5, capped to 32767, while -1.5 converts
    // to -49150 and saturates to -32768.
    return _mm_cvtps_epi32(_mm_min_ps(v, _mm_set1_ps(32767.0f)));
}

inline void Convert16(const float* in, int16_t* out) {
    // Sixteen floats per call, saturated to 16 bits by the packs.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(Scale4(in), Scale4(in + 4)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_packs_epi32(Scale4(in + 8), Scale4(in + 12)));
}

// Each sample doubled into a 32-bit lane and shifted back down keeps its sign.
inline VF From16(const int16_t* in) {
    const __m128i x = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(in));
    // SSE2 has no sign-extending widen. For example, -2 (0xFFFE) becomes 0xFFFEFFFE, and the
    // arithmetic shift leaves 0xFFFFFFFE, which is -2.
    return _mm_cvtepi32_ps(_mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16));
}

inline void Interleave2(VF l, VF r, float* out) {
    // Four frames of l and r become eight floats: l0 r0 l1 r1, then l2 r2 l3 r3.
    _mm_storeu_ps(out, _mm_unpacklo_ps(l, r));
    _mm_storeu_ps(out + 4, _mm_unpackhi_ps(l, r));
}

#include "sound/engine/dsp/SxMixKernelBody.h"

// Planar L, R, C, SL, SR, LFE to device frames L, R, C, LFE, SL, SR, four frames per pass.
void InterleaveFivePointOne(const float* planar, float* out, uint32_t frames, float gain, float step, float gainLfe,
                            float stepLfe) {
    // Lane k holds the gain of frame i + k; each pass adds four steps to every lane.
    alignas(16) float lanes[4] = {gain, gain + step, gain + 2 * step, gain + 3 * step};
    alignas(16) float lanesLfe[4] = {gainLfe, gainLfe + stepLfe, gainLfe + 2 * stepLfe, gainLfe + 3 * stepLfe};
    VF g = Load(lanes), gLfe = Load(lanesLfe);
    const VF advance = Set1(4 * step), advanceLfe = Set1(4 * stepLfe);
    const float* L = planar;
    const float* R = planar + frames;
    const float* C = planar + 2 * frames;
    const float* SL = planar + 3 * frames;
    const float* SR = planar + 4 * frames;
    const float* LFE = planar + 5 * frames;
    uint32_t i = 0;
    for (; i + 4 <= frames; i += 4) {
        // lr0 is L0 R0 L1 R1 and lr1 is L2 R2 L3 R3; cd pairs the centre with the LFE, which alone
        // takes gLfe, and s pairs the surrounds.
        const VF lr0 = _mm_unpacklo_ps(Mul(Load(L + i), g), Mul(Load(R + i), g));
        const VF lr1 = _mm_unpackhi_ps(Mul(Load(L + i), g), Mul(Load(R + i), g));
        const VF cd0 = _mm_unpacklo_ps(Mul(Load(C + i), g), Mul(Load(LFE + i), gLfe));
        const VF cd1 = _mm_unpackhi_ps(Mul(Load(C + i), g), Mul(Load(LFE + i), gLfe));
        const VF s0 = _mm_unpacklo_ps(Mul(Load(SL + i), g), Mul(Load(SR + i), g));
        const VF s1 = _mm_unpackhi_ps(Mul(Load(SL + i), g), Mul(Load(SR + i), g));
        float* o = out + 6 * i;
        // The three stores give L0 R0 C0 LFE0, SL0 SR0 L1 R1 and C1 LFE1 SL1 SR1, so 12 floats
        // hold two device frames.
        Store(o, _mm_movelh_ps(lr0, cd0));
        Store(o + 4, _mm_shuffle_ps(s0, lr0, _MM_SHUFFLE(3, 2, 1, 0)));
        Store(o + 8, _mm_movehl_ps(s0, cd0));
        Store(o + 12, _mm_movelh_ps(lr1, cd1));
        Store(o + 16, _mm_shuffle_ps(s1, lr1, _MM_SHUFFLE(3, 2, 1, 0)));
        Store(o + 20, _mm_movehl_ps(s1, cd1));
        g = Add(g, advance);
        gLfe = Add(gLfe, advanceLfe);
    }
    // At most three frames remain, and lane k of the saved gains belongs to frame i + k, so the
    // tail continues the ramp.
    Store(lanes, g);
    Store(lanesLfe, gLfe);
    for (uint32_t k = 0; i + k < frames; ++k) {
        const uint32_t f = i + k;
        float* o = out + 6 * f;
        o[0] = L[f] * lanes[k];
        o[1] = R[f] * lanes[k];
        o[2] = C[f] * lanes[k];
        o[3] = LFE[f] * lanesLfe[k];
        o[4] = SL[f] * lanes[k];
        o[5] = SR[f] * lanes[k];
    }
}

inline __m128i ClampTruncate4(VF v) {
    // Unlike FloatTo16, this clamps before scaling and truncates: 0.5 gives 16383.5, kept as
    // 16383, and -1.2 gives -32767, never -32768.
    v = _mm_max_ps(_mm_min_ps(ZeroNaN(v), _mm_set1_ps(1.0f)), _mm_set1_ps(-1.0f));
    return _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(32767.0f)));
}

// Each stereo pair is one 32-bit unit; a 5.1 frame is three of them: the pair, then silence.
void StereoTo51Pcm16(const float* in, int16_t* out, uint32_t frames) {
    // Four 5.1 frames make 12 units, or three vectors: P0 0 0 P1, then 0 0 P2 0, then 0 P3 0 0.
    // Each mask keeps only the units where a pair belongs.
    const __m128i first = _mm_setr_epi32(-1, 0, 0, -1), second = _mm_setr_epi32(0, 0, -1, 0),
                  third = _mm_setr_epi32(0, -1, 0, 0);
    uint32_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        // pairs is L0 R0 L1 R1 L2 R2 L3 R3 as 16-bit values, so its 32-bit unit j is the pair of
        // frame j. The values already fit, so the pack never saturates.
        const __m128i pairs = _mm_packs_epi32(ClampTruncate4(Load(in + 2 * k)), ClampTruncate4(Load(in + 2 * k + 4)));
        __m128i* o = reinterpret_cast<__m128i*>(out + 6 * k);
        _mm_storeu_si128(o, _mm_and_si128(_mm_shuffle_epi32(pairs, _MM_SHUFFLE(1, 0, 0, 0)), first));
        _mm_storeu_si128(o + 1, _mm_and_si128(_mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 2, 2)), second));
        _mm_storeu_si128(o + 2, _mm_and_si128(_mm_shuffle_epi32(pairs, _MM_SHUFFLE(3, 3, 3, 3)), third));
    }
    for (; k < frames; ++k) {
        int16_t* o = out + 6 * k;
        o[0] = ClampTruncate16(in[2 * k]);
        o[1] = ClampTruncate16(in[2 * k + 1]);
        o[2] = o[3] = o[4] = o[5] = 0;
    }
}

// Two device frames per vector: (L, R) + 0.707 (C, C) + 0.707 (SL, SR).
inline VF FoldTwoFrames(const float* f) {
    const VF v0 = Load(f), v1 = Load(f + 4), v2 = Load(f + 8);
    // From L0 R0 C0 LFE0 | SL0 SR0 L1 R1 | C1 LFE1 SL1 SR1, front is L0 R0 L1 R1, centre is C0 C0
    // C1 C1 and surround is SL0 SR0 SL1 SR1; the LFE is left out.
    const VF front = _mm_shuffle_ps(v0, v1, _MM_SHUFFLE(3, 2, 1, 0));
    const VF centre = _mm_shuffle_ps(v0, v2, _MM_SHUFFLE(0, 0, 2, 2));
    const VF surround = _mm_shuffle_ps(v1, v2, _MM_SHUFFLE(3, 2, 1, 0));
    const VF k = _mm_set1_ps(0.707f);
    return Add(Add(front, Mul(k, centre)), Mul(k, surround));
}

void FivePointOneToStereoPcm16(const float* in, int16_t* out, uint32_t frames) {
    uint32_t k = 0;
    for (; k + 4 <= frames; k += 4) {
        const __m128i a = ClampTruncate4(FoldTwoFrames(in + 6 * k));
        // Four frames are 24 floats, so two folds of 12; the pack joins them into four stereo
        // frames.
        const __m128i b = ClampTruncate4(FoldTwoFrames(in + 6 * k + 12));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * k), _mm_packs_epi32(a, b));
    }
    for (; k < frames; ++k) {
        const float* f = in + 6 * k;
        // The same sums as FoldTwoFrames, in the same order. L of 1 with C of 1 gives 1.707, which
        // is clamped to 1 and written as 32767.
        out[2 * k] = ClampTruncate16(f[0] + 0.707f * f[2] + 0.707f * f[4]);
        out[2 * k + 1] = ClampTruncate16(f[1] + 0.707f * f[2] + 0.707f * f[5]);
    }
}

}  // namespace SX::SxMixKernels::sse2

namespace SX::SxMixKernels {

const SxKernelPath& SxKernelPathSse2() {
    // The baseline table: every entry comes from this file, and the wider tables take the entries
    // they lack from it.
    static const SxKernelPath path = {"sse2",
                                      false,
                                      &sse2::MixRamp,
                                      &sse2::MixRampPair,
                                      &sse2::MixConstant,
                                      &sse2::InterleaveStereo,
                                      &sse2::InterleaveFivePointOne,
                                      &sse2::FloatTo16,
                                      &sse2::Pcm16ToFloat,
                                      &sse2::StereoTo51Pcm16,
                                      &sse2::FivePointOneToStereoPcm16,
                                      &sse2::Scale,
                                      &sse2::AllFinite};
    return path;
}

}  // namespace SX::SxMixKernels
