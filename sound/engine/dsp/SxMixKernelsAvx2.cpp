// The eight-wide variant of the ramped mixes, the stereo interleave and the 16-bit conversion;
// this file is compiled for AVX2 with fused multiply-add and runs only where the processor has
// both.
#include <immintrin.h>

#include <cstdint>

#include "sound/engine/dsp/SxMixKernelPaths.h"

namespace SX::SxMixKernels::avx2 {

using VF = __m256;
constexpr uint32_t W = 8;

inline VF Load(const float* p) { return _mm256_loadu_ps(p); }
inline void Store(float* p, VF v) { _mm256_storeu_ps(p, v); }
inline VF Add(VF a, VF b) { return _mm256_add_ps(a, b); }
inline VF Mul(VF a, VF b) { return _mm256_mul_ps(a, b); }
inline VF Set1(float v) { return _mm256_set1_ps(v); }

inline VF MulAdd(VF a, VF b, VF c) { return _mm256_fmadd_ps(a, b, c); }
// This is a single rounding, like _mm256_fmadd_ps, so a sample finished one at a time gets what a
// vector lane would.
inline float MulAdd1(float a, float b, float c) { return __builtin_fmaf(a, b, c); }
inline VF Lanes() { return _mm256_setr_ps(0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f); }

inline __m256i Scale8(const float* in) {
    VF v = _mm256_mul_ps(_mm256_loadu_ps(in), _mm256_set1_ps(32767.0f));
    v = _mm256_and_ps(v, _mm256_cmp_ps(v, v, _CMP_ORD_Q));
    // The cap matters only at the top: an overflowing or infinite lane converts to INT_MIN, which
    // the pack would turn into -32768. 2.0 gives 65534, capped to 32767.
    return _mm256_cvtps_epi32(_mm256_min_ps(v, _mm256_set1_ps(32767.0f)));
}

// The pack works per 128-bit half; the permute puts the four quarters back in order.
inline void Convert16(const float* in, int16_t* out) {
    const __m256i packed = _mm256_packs_epi32(Scale8(in), Scale8(in + 8));
    // 0xD8 picks quarters 0, 2, 1, 3: packed holds in[0..3], in[8..11], in[4..7], in[12..15], and
    // the permute puts them in order.
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute4x64_epi64(packed, 0xD8));
}

inline VF From16(const int16_t* in) {
    // Eight 16-bit samples are sign-extended to 32 bits and converted without scaling.
    return _mm256_cvtepi32_ps(_mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in))));
}

inline void Interleave2(VF l, VF r, float* out) {
    const VF lo = _mm256_unpacklo_ps(l, r), hi = _mm256_unpackhi_ps(l, r);
    // lo holds l0 r0 l1 r1 | l4 r4 l5 r5 and hi holds l2 r2 l3 r3 | l6 r6 l7 r7; 0x20 joins their
    // low halves and 0x31 their high halves.
    _mm256_storeu_ps(out, _mm256_permute2f128_ps(lo, hi, 0x20));
    _mm256_storeu_ps(out + 8, _mm256_permute2f128_ps(lo, hi, 0x31));
}

#include "sound/engine/dsp/SxMixKernelBody.h"

}  // namespace SX::SxMixKernels::avx2

namespace SX::SxMixKernels {

const SxKernelPath& SxKernelPathAvx2() {
    // The 5.1 interleave and the layout converters come from the SSE2 table; the static table is
    // built once, on the first call.
    const SxKernelPath& base = SxKernelPathSse2();
    static const SxKernelPath path = {"avx2",
                                      true,
                                      &avx2::MixRamp,
                                      &avx2::MixRampPair,
                                      &avx2::MixConstant,
                                      &avx2::InterleaveStereo,
                                      base.interleaveFivePointOne,
                                      &avx2::FloatTo16,
                                      &avx2::Pcm16ToFloat,
                                      base.stereoTo51Pcm16,
                                      base.fivePointOneToStereoPcm16,
                                      &avx2::Scale,
                                      &avx2::AllFinite};
    return path;
}

}  // namespace SX::SxMixKernels
