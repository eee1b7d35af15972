// The plain loops the kernels are measured against, written as anyone would write them and
// left to the compiler (which fuses multiplies with adds where the set has them), giving the
// kernels' samples bit for bit. KernelBench.cpp includes this
// file once per instruction set, inside a namespace of its own, with the compiler targeting
// that set; the loops run on whole groups of 8 frames, as the mixer's frames are.

// dst[k] += src[k] x gain(k) into two channels, each gain ramping from its start by its step a
// frame, computed for each frame where it is used. The sets with fused multiply-add fuse both
// the gain and the mix.
__attribute__((noinline)) void MonoToStereo(const float* __restrict src, float* __restrict left,
                                            float* __restrict right, uint32_t frames, float gainL, float stepL,
                                            float gainR, float stepR) {
    for (uint32_t k = 0; k < frames; ++k) {
        const float at = static_cast<float>(k);
        left[k] += src[k] * (gainL + at * stepL);
        right[k] += src[k] * (gainR + at * stepR);
    }
}

// x 32767, clamped, rounded to nearest even by adding and taking away 1.5 x 2^23 (exact below
// 2^22), narrowed; not-a-number gives 0. Of the plain ways to write it, the one the compiler
// vectorises best here.
__attribute__((noinline)) void FloatTo16(const float* __restrict in, int16_t* __restrict out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const float v = in[i] * 32767.0f;
        const float high = v < 32767.0f ? v : 32767.0f;
        const float clamped = high > -32768.0f ? high : -32768.0f;
        const float rounded = (clamped + 12582912.0f) - 12582912.0f;
        out[i] = v == v ? static_cast<int16_t>(static_cast<int32_t>(rounded)) : 0;
    }
}

// The same samples rounded by the library's nearbyint, which the vectoriser turns into one
// rounding instruction where the set has one (not in the baseline set, where it stays a call).
__attribute__((noinline)) void FloatTo16Nearest(const float* __restrict in, int16_t* __restrict out, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        const float v = in[i] * 32767.0f;
        const float clamped = std::min(std::max(v, -32768.0f), 32767.0f);
        out[i] = v == v ? static_cast<int16_t>(std::nearbyint(clamped)) : 0;
    }
}
