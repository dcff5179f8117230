// The distortion effect's SSE kernel (DistortionKernel.h).

#include "audio-engine/effects/DistortionKernel.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace vireo {

// Spreads the constants over vector registers once, then takes |x| by masking off the sign bit, so
// the curve is symmetric and x keeps its sign. With k = 1, x = -0.5 gives about -0.5 * 2 / 1.5 =
// -0.667. Loads and stores are unaligned, so the buffers need no special alignment, and a channel
// count of zero or less writes nothing.
void distortSamplesVector(const float* input, float* output, uint32_t frames, int32_t channels, float k) {
    const size_t count = size_t(frames) * size_t(channels > 0 ? channels : 0);
    const __m128 drive = _mm_set1_ps(k);
    const __m128 gain = _mm_set1_ps(k + 1.0f);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 magnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128 x0 = _mm_loadu_ps(input + i);
        const __m128 x1 = _mm_loadu_ps(input + i + 4);
        const __m128 d0 = _mm_add_ps(_mm_mul_ps(_mm_and_ps(x0, magnitude), drive), one);
        const __m128 d1 = _mm_add_ps(_mm_mul_ps(_mm_and_ps(x1, magnitude), drive), one);
        _mm_storeu_ps(output + i, _mm_mul_ps(_mm_mul_ps(x0, gain), _mm_rcp_ps(d0)));
        _mm_storeu_ps(output + i + 4, _mm_mul_ps(_mm_mul_ps(x1, gain), _mm_rcp_ps(d1)));
    }
    // Handles the last one to seven samples with the same formula.
    for (; i < count; ++i) {
        const __m128 x = _mm_load_ss(input + i);
        const __m128 d = _mm_add_ss(_mm_mul_ss(_mm_and_ps(x, magnitude), drive), one);
        _mm_store_ss(output + i, _mm_mul_ss(_mm_mul_ss(x, gain), _mm_rcp_ss(d)));
    }
}

} // namespace vireo
