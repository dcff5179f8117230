#include "audio-engine/MixKernels.h"

#include "audio-engine/AudioEngineTypes.h"

#include <cmath>
#include <cpuid.h>
#include <cstddef>
#include <cstring>
#include <emmintrin.h>
#include <immintrin.h>
#include <xmmintrin.h>

namespace vireo {

namespace {

int32_t g_kernelSseOverride = -1;
int32_t g_kernelAvx2Override = -1;
int32_t g_kernelSsse3Override = -1;

int32_t kernelDetectSse() {
    unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return 0;
    return (edx >> 25) & 1u;
}

inline float kernelClamp(float value) {
    return value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
}

// Reads sample s of a PCM source as a float in [-1, 1).
template <int32_t Format> inline float kernelLoad(const void* data, ptrdiff_t index) {
    if constexpr (Format == kSampleFormatPcm8) {
        return float(static_cast<const int8_t*>(data)[index]) * (1.0f / 128.0f);
    } else if constexpr (Format == kSampleFormatPcm16) {
        return float(static_cast<const int16_t*>(data)[index]) * (1.0f / 32768.0f);
    } else if constexpr (Format == kSampleFormatPcm24) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data) + index * 3;
        int32_t value =
            int32_t(uint32_t(bytes[0]) << 8 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 24);
        return float(value >> 8) * (1.0f / 8388608.0f);
    } else if constexpr (Format == kSampleFormatPcm32) {
        return float(static_cast<const int32_t*>(data)[index]) * (1.0f / 2147483648.0f);
    } else {
        return static_cast<const float*>(data)[index];
    }
}

// ---- format conversion ----

// The full-scale factor of a sample format: what a float of 1.0 stands for.
constexpr float kConvertFullScale[6] = {1.0f, 128.0f, 32768.0f, 8388608.0f, 2147483648.0f, 1.0f};

// Sample i of an integer run, sign-extended.
template <int32_t Format> inline int32_t convertReadInteger(const void* data, ptrdiff_t index) {
    if constexpr (Format == kSampleFormatPcm8) {
        return static_cast<const int8_t*>(data)[index];
    } else if constexpr (Format == kSampleFormatPcm16) {
        return static_cast<const int16_t*>(data)[index];
    } else if constexpr (Format == kSampleFormatPcm24) {
        const uint8_t* bytes = static_cast<const uint8_t*>(data) + index * 3;
        return int32_t(uint32_t(bytes[0]) << 8 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 24) >> 8;
    } else {
        return static_cast<const int32_t*>(data)[index];
    }
}

// Stores v (the float already scaled to full scale) truncated toward zero and clamped to the format.
template <int32_t Format> inline void convertWriteInteger(void* data, ptrdiff_t index, float v) {
    if constexpr (Format == kSampleFormatPcm32) {
        // Tested as a float, so that the conversion cannot overflow.
        static_cast<int32_t*>(data)[index] = v >= 2147483648.0f   ? 2147483647
                                             : v < -2147483648.0f ? -2147483647
                                                                  : int32_t(v);
        return;
    }
    constexpr int32_t kLowest = Format == kSampleFormatPcm8    ? -128
                                : Format == kSampleFormatPcm16 ? -32768
                                                               : -8388608;
    constexpr int32_t kHighest = -kLowest - 1;
    // Clamped as a float first, so that no value (NaN included) reaches an out-of-range conversion.
    const int32_t sample = !(v > float(kLowest)) ? kLowest : v >= float(kHighest) ? kHighest : int32_t(v);
    if constexpr (Format == kSampleFormatPcm8) {
        static_cast<int8_t*>(data)[index] = int8_t(sample);
    } else if constexpr (Format == kSampleFormatPcm16) {
        static_cast<int16_t*>(data)[index] = int16_t(sample);
    } else {
        uint8_t* bytes = static_cast<uint8_t*>(data) + index * 3;
        bytes[0] = uint8_t(sample);
        bytes[1] = uint8_t(sample >> 8);
        bytes[2] = uint8_t(sample >> 16);
    }
}

// The bytes one sample of a format 1-5 takes.
constexpr size_t kConvertSampleBytes[6] = {0, 1, 2, 3, 4, 4};

template <int32_t Source>
void convertToFloat(float* destination, const void* source, uint32_t count, ptrdiff_t dstStride,
                    ptrdiff_t srcStride, float gain) {
    if constexpr (Source == kSampleFormatFloat) {
        const auto* in = static_cast<const float*>(source);
        for (uint32_t i = 0; i < count; ++i)
            destination[ptrdiff_t(i) * dstStride] = in[ptrdiff_t(i) * srcStride] * gain;
    } else {
        const float m = gain / kConvertFullScale[Source];
        for (uint32_t i = 0; i < count; ++i)
            destination[ptrdiff_t(i) * dstStride] =
                float(convertReadInteger<Source>(source, ptrdiff_t(i) * srcStride)) * m;
    }
}

template <int32_t Destination>
void convertFromFloat(void* destination, const float* source, uint32_t count, ptrdiff_t dstStride,
                      ptrdiff_t srcStride, float gain) {
    const float m = gain * kConvertFullScale[Destination];
    for (uint32_t i = 0; i < count; ++i)
        convertWriteInteger<Destination>(destination, ptrdiff_t(i) * dstStride,
                                         source[ptrdiff_t(i) * srcStride] * m);
}

// The samples may be the same buffer (each is read before it is written).
void scaleFloatSamples(float* destination, const float* source, size_t samples, float gain) {
    const __m128 scale = _mm_set1_ps(gain);
    size_t i = 0;
    for (; i + 4 <= samples; i += 4)
        _mm_storeu_ps(destination + i, _mm_mul_ps(_mm_loadu_ps(source + i), scale));
    for (; i < samples; ++i)
        destination[i] = source[i] * gain;
}

// ---- resampling ----

enum class KernelInterpolation { None, Linear, Cubic, Spline };

template <KernelInterpolation Mode, int32_t Format, int32_t Channels>
void kernelResample(float* destination, uint32_t count, const void* window, uint64_t* position, uint64_t step,
                    int32_t runtimeChannels) {
    const int32_t channels = Channels > 0 ? Channels : runtimeChannels;
    uint64_t pos = *position;
    for (uint32_t f = 0; f < count; ++f) {
        // The whole-frame part may reach a few frames before the window (its guard frames).
        int64_t frame = int64_t(pos) >> 32;
        float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
        for (int32_t c = 0; c < channels; ++c) {
            auto at = [&](int64_t offset) {
                return kernelLoad<Format>(window, ptrdiff_t((frame + offset) * channels + c));
            };
            float value;
            if constexpr (Mode == KernelInterpolation::None) {
                value = at(0);
            } else if constexpr (Mode == KernelInterpolation::Linear) {
                float a = at(0);
                value = a + (at(1) - a) * t;
            } else if constexpr (Mode == KernelInterpolation::Cubic) {
                float y0 = at(-1), y1 = at(0), y2 = at(1), y3 = at(2);
                float c1 = 0.5f * (y2 - y0);
                float c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
                float c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
                value = ((c3 * t + c2) * t + c1) * t + y1;
            } else {
                // Six-point fifth-order Lagrange polynomial through frames -2..3 in nested form: exact
                // on every polynomial of degree five or less, y[0] at t = 0 and y[1] at t = 1.
                float ym2 = at(-2), ym1 = at(-1), y0 = at(0), y1 = at(1), y2 = at(2), y3 = at(3);
                float c1 = ym2 * (1.0f / 20.0f) - ym1 * 0.5f - y0 * (1.0f / 3.0f) + y1 - y2 * 0.25f +
                           y3 * (1.0f / 30.0f);
                float c2 = -ym2 * (1.0f / 24.0f) + ym1 * (2.0f / 3.0f) - y0 * 1.25f + y1 * (2.0f / 3.0f) -
                           y2 * (1.0f / 24.0f);
                float c3 = -ym2 * (1.0f / 24.0f) - ym1 * (1.0f / 24.0f) + y0 * (5.0f / 12.0f) -
                           y1 * (7.0f / 12.0f) + y2 * (7.0f / 24.0f) - y3 * (1.0f / 24.0f);
                float c4 = ym2 * (1.0f / 24.0f) - ym1 * (1.0f / 6.0f) + y0 * 0.25f - y1 * (1.0f / 6.0f) +
                           y2 * (1.0f / 24.0f);
                float c5 = -ym2 * (1.0f / 120.0f) + ym1 * (1.0f / 24.0f) - y0 * (1.0f / 12.0f) +
                           y1 * (1.0f / 12.0f) - y2 * (1.0f / 24.0f) + y3 * (1.0f / 120.0f);
                value = y0 + t * (c1 + t * (c2 + t * (c3 + t * (c4 + t * c5))));
            }
            destination[size_t(f) * size_t(channels) + size_t(c)] = value;
        }
        pos += step;
    }
    *position = pos;
}

// Linear mono and stereo 16-bit and float sources, four output frames per pass with SSE arithmetic.
template <int32_t Format, int32_t Channels>
void kernelResampleLinearFast(float* destination, uint32_t count, const void* window, uint64_t* position,
                              uint64_t step) {
    uint64_t pos = *position;
    uint32_t f = 0;
    // 16-bit sources take the fraction's top 31 bits (exact in the conversion from a signed word).
    constexpr bool kTopBits = Format == kSampleFormatPcm16;
    const __m128 fractionScale = _mm_set1_ps(kTopBits ? 1.0f / 2147483648.0f : 1.0f / 4294967296.0f);
    for (; f + 4 <= count; f += 4) {
        alignas(16) float a[Channels][4], b[Channels][4], t[4];
        for (int32_t k = 0; k < 4; ++k) {
            ptrdiff_t frame = ptrdiff_t(int64_t(pos) >> 32);
            t[k] = kTopBits ? float(int32_t(uint32_t(pos) >> 1)) : float(uint32_t(pos));
            for (int32_t c = 0; c < Channels; ++c) {
                a[c][k] = kernelLoad<Format>(window, frame * Channels + c);
                b[c][k] = kernelLoad<Format>(window, (frame + 1) * Channels + c);
            }
            pos += step;
        }
        __m128 weight = _mm_mul_ps(_mm_load_ps(t), fractionScale);
        __m128 v0 = _mm_load_ps(a[0]);
        v0 = _mm_add_ps(v0, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(b[0]), v0), weight));
        if constexpr (Channels == 1) {
            _mm_storeu_ps(destination + f, v0);
        } else {
            __m128 v1 = _mm_load_ps(a[1]);
            v1 = _mm_add_ps(v1, _mm_mul_ps(_mm_sub_ps(_mm_load_ps(b[1]), v1), weight));
            _mm_storeu_ps(destination + f * 2, _mm_unpacklo_ps(v0, v1));
            _mm_storeu_ps(destination + f * 2 + 4, _mm_unpackhi_ps(v0, v1));
        }
    }
    *position = pos;
    if (f < count)
        kernelResample<KernelInterpolation::Linear, Format, Channels>(destination + f * Channels, count - f,
                                                                      window, position, step, Channels);
}

template <KernelInterpolation Mode, int32_t Format>
void kernelResampleChannels(float* destination, uint32_t count, const void* window, uint64_t* position,
                            uint64_t step, int32_t channels) {
    if constexpr (Mode == KernelInterpolation::Linear &&
                  (Format == kSampleFormatPcm16 || Format == kSampleFormatFloat)) {
        if (channels == 1)
            return kernelResampleLinearFast<Format, 1>(destination, count, window, position, step);
        if (channels == 2)
            return kernelResampleLinearFast<Format, 2>(destination, count, window, position, step);
    }
    if (channels == 1)
        return kernelResample<Mode, Format, 1>(destination, count, window, position, step, 1);
    if (channels == 2)
        return kernelResample<Mode, Format, 2>(destination, count, window, position, step, 2);
    kernelResample<Mode, Format, 0>(destination, count, window, position, step, channels);
}

template <KernelInterpolation Mode>
void kernelResampleFormat(float* destination, uint32_t count, const void* window, int32_t format,
                          uint64_t* position, uint64_t step, int32_t channels) {
    switch (format) {
    case kSampleFormatPcm8:
        kernelResampleChannels<Mode, kSampleFormatPcm8>(destination, count, window, position, step, channels);
        break;
    case kSampleFormatPcm16:
        kernelResampleChannels<Mode, kSampleFormatPcm16>(destination, count, window, position, step,
                                                         channels);
        break;
    case kSampleFormatPcm24:
        kernelResampleChannels<Mode, kSampleFormatPcm24>(destination, count, window, position, step,
                                                         channels);
        break;
    case kSampleFormatPcm32:
        kernelResampleChannels<Mode, kSampleFormatPcm32>(destination, count, window, position, step,
                                                         channels);
        break;
    case kSampleFormatFloat:
        kernelResampleChannels<Mode, kSampleFormatFloat>(destination, count, window, position, step,
                                                         channels);
        break;
    default:
        std::memset(destination, 0, size_t(count) * size_t(channels) * sizeof(float));
        *position += step * count;
        break;
    }
}

// ---- resampling mixed straight into a stereo buffer ----

// Fractions as floats from four 32.32 positions' low words, as the linear kernel forms them: for 16-bit
// sources the top 31 bits, times scale; otherwise float(low word) x scale rounded once as the plain
// conversion rounds (the two 16-bit halves convert exactly and their sum rounds once). Scales are powers
// of two.
template <int32_t Format> inline __m128 fusedFractions(__m128i low, __m128 scale) {
    if constexpr (Format == kSampleFormatPcm16)
        return _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(low, 1)), scale);
    const __m128 high = _mm_cvtepi32_ps(_mm_srli_epi32(low, 16));
    const __m128 rest = _mm_cvtepi32_ps(_mm_and_si128(low, _mm_set1_epi32(0xFFFF)));
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(high, _mm_set1_ps(65536.0f)), rest), scale);
}

inline __m128i fusedLoad32(const void* at) {
    int32_t value;
    std::memcpy(&value, at, sizeof value);
    return _mm_cvtsi32_si128(value);
}

inline __m128i fusedGather32(const void* p0, const void* p1, const void* p2, const void* p3) {
    return _mm_unpacklo_epi64(_mm_unpacklo_epi32(fusedLoad32(p0), fusedLoad32(p1)),
                              _mm_unpacklo_epi32(fusedLoad32(p2), fusedLoad32(p3)));
}

// a + d x t for a 16-bit sample a and the difference d to the next one (32-bit lanes), in sample units:
// the plain arithmetic on samples scaled by 2^-15 gives the same value times 2^-15 to the bit (scaling by
// a power of two commutes with each rounding), so the caller folds 2^-15 into its levels.
inline __m128 fusedLerp16(__m128i a, __m128i d, __m128 t) {
    return _mm_add_ps(_mm_cvtepi32_ps(a), _mm_mul_ps(_mm_cvtepi32_ps(d), t));
}

// From 32-bit lanes holding a 16-bit sample (low half) and the next one (high half): the first sample and
// the difference, each in one multiply-add of the halves.
inline __m128i fusedFirstOfPairs(__m128i pairs) {
    return _mm_madd_epi16(pairs, _mm_set1_epi32(1));
}
inline __m128i fusedDifferenceOfPairs(__m128i pairs) {
    return _mm_madd_epi16(pairs, _mm_set1_epi32(0x0001FFFF));
}

inline __m128 fusedLerp(__m128 a, __m128 b, __m128 weight) {
    return _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), weight));
}

inline void fusedAdd(float* target, __m128 value) {
    _mm_storeu_ps(target, _mm_add_ps(_mm_loadu_ps(target), value));
}

template <int32_t Format, int32_t Channels>
void kernelResampleLinearMixStereo(float* out, uint32_t count, const void* window, uint64_t* position,
                                   uint64_t step, float level0, float level1) {
    uint64_t pos = *position;
    // 16-bit samples are interpolated in sample units; the levels carry their scale.
    const float sampleScale = Format == kSampleFormatPcm16 ? 1.0f / 32768.0f : 1.0f;
    const __m128 levels = _mm_mul_ps(_mm_setr_ps(level0, level1, level0, level1), _mm_set1_ps(sampleScale));
    const __m128 fractionScale =
        _mm_set1_ps(Format == kSampleFormatPcm16 ? 1.0f / 2147483648.0f : 1.0f / 4294967296.0f);
    const uint64_t step2 = step * 2, step3 = step * 3, step4 = step * 4;
    // The low words of the four positions of a pass, advanced in the vector.
    __m128i low = _mm_setr_epi32(int32_t(uint32_t(pos)), int32_t(uint32_t(pos + step)),
                                 int32_t(uint32_t(pos + step2)), int32_t(uint32_t(pos + step3)));
    const __m128i lowStep = _mm_set1_epi32(int32_t(uint32_t(step4)));
    const int16_t* samples16 = static_cast<const int16_t*>(window);
    const float* samplesFloat = static_cast<const float*>(window);
    uint32_t f = 0;
    for (; f + 4 <= count; f += 4) {
        const ptrdiff_t i0 = ptrdiff_t(int64_t(pos) >> 32), i1 = ptrdiff_t(int64_t(pos + step) >> 32),
                        i2 = ptrdiff_t(int64_t(pos + step2) >> 32),
                        i3 = ptrdiff_t(int64_t(pos + step3) >> 32);
        pos += step4;
        const __m128 weight = fusedFractions<Format>(low, fractionScale);
        low = _mm_add_epi32(low, lowStep);
        float* target = out + size_t(f) * 2;
        if constexpr (Channels == 1) {
            __m128 value;
            if constexpr (Format == kSampleFormatPcm16) {
                // One 32-bit load holds a frame and the next one.
                const __m128i pairs =
                    fusedGather32(samples16 + i0, samples16 + i1, samples16 + i2, samples16 + i3);
                value = fusedLerp16(fusedFirstOfPairs(pairs), fusedDifferenceOfPairs(pairs), weight);
            } else {
                __m128 lowPairs =
                    _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(samplesFloat + i0));
                lowPairs = _mm_loadh_pi(lowPairs, reinterpret_cast<const __m64*>(samplesFloat + i1));
                __m128 highPairs =
                    _mm_loadl_pi(_mm_setzero_ps(), reinterpret_cast<const __m64*>(samplesFloat + i2));
                highPairs = _mm_loadh_pi(highPairs, reinterpret_cast<const __m64*>(samplesFloat + i3));
                value = fusedLerp(_mm_shuffle_ps(lowPairs, highPairs, _MM_SHUFFLE(2, 0, 2, 0)),
                                  _mm_shuffle_ps(lowPairs, highPairs, _MM_SHUFFLE(3, 1, 3, 1)), weight);
            }
            fusedAdd(target, _mm_mul_ps(_mm_unpacklo_ps(value, value), levels));
            fusedAdd(target + 4, _mm_mul_ps(_mm_unpackhi_ps(value, value), levels));
        } else {
            const __m128 w0 = _mm_unpacklo_ps(weight, weight), w1 = _mm_unpackhi_ps(weight, weight);
            __m128 v0, v1;
            if constexpr (Format == kSampleFormatPcm16) {
                // 16-bit lanes: l0 r0 l0' r0' l1 r1 l1' r1' (primes: the next frame), reordered to
                // l0 r0 l1 r1 l0' r0' l1' r1' and paired as l0 l0' r0 r0' l1 l1' r1 r1'.
                auto frames = [&](ptrdiff_t first, ptrdiff_t second, __m128 w) {
                    const __m128i both = _mm_shuffle_epi32(
                        _mm_unpacklo_epi64(
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples16 + first * 2)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(samples16 + second * 2))),
                        _MM_SHUFFLE(3, 1, 2, 0));
                    const __m128i pairs = _mm_unpacklo_epi16(both, _mm_srli_si128(both, 8));
                    return fusedLerp16(fusedFirstOfPairs(pairs), fusedDifferenceOfPairs(pairs), w);
                };
                v0 = frames(i0, i1, w0);
                v1 = frames(i2, i3, w1);
            } else {
                auto frames = [&](ptrdiff_t first, ptrdiff_t second, __m128 w) {
                    const __m128 frame0 = _mm_loadu_ps(samplesFloat + first * 2);
                    const __m128 frame1 = _mm_loadu_ps(samplesFloat + second * 2);
                    return fusedLerp(_mm_movelh_ps(frame0, frame1), _mm_movehl_ps(frame1, frame0), w);
                };
                v0 = frames(i0, i1, w0);
                v1 = frames(i2, i3, w1);
            }
            fusedAdd(target, _mm_mul_ps(v0, levels));
            fusedAdd(target + 4, _mm_mul_ps(v1, levels));
        }
    }
    for (; f < count; ++f) {
        const int64_t frame = int64_t(pos) >> 32;
        const float t = float(uint32_t(pos)) * (1.0f / 4294967296.0f);
        float* target = out + size_t(f) * 2;
        for (int32_t c = 0; c < 2; ++c) {
            const int32_t channel = Channels == 1 ? 0 : c;
            const float a = kernelLoad<Format>(window, ptrdiff_t(frame * Channels + channel));
            const float value =
                a + (kernelLoad<Format>(window, ptrdiff_t((frame + 1) * Channels + channel)) - a) * t;
            target[c] += (c == 0 ? level0 : level1) * value;
        }
        pos += step;
    }
    *position = pos;
}

// ---- the same for mono 16-bit sources with SSSE3 byte shuffles ----
// At a step below two frames the four frames of a pass and their neighbours lie within the eight samples
// from the first one, so one plain load and a byte shuffle fetch the four sample pairs in place of four
// separate reads. Which sample each lane takes follows from the fraction alone: k steps are q_k whole
// frames and a remainder r_k, and lane k lies one frame further on when its position's low word wrapped,
// that is when it is below r_k. The arithmetic is the SSE kernel's, so the sums are the same to the bit.

#define VIREO_SSSE3 __attribute__((target("ssse3")))

VIREO_SSSE3 void kernelResampleLinearMixStereoMono16Ssse3(float* out, uint32_t count, const void* window,
                                                          uint64_t* position, uint64_t step, float level0,
                                                          float level1) {
    constexpr uint64_t kShuffleStepLimit = uint64_t{2} << 32;
    if (step >= kShuffleStepLimit)
        return kernelResampleLinearMixStereo<kSampleFormatPcm16, 1>(out, count, window, position, step,
                                                                    level0, level1);
    uint64_t pos = *position;
    const __m128 levels =
        _mm_mul_ps(_mm_setr_ps(level0, level1, level0, level1), _mm_set1_ps(1.0f / 32768.0f));
    const __m128 fractionScale = _mm_set1_ps(1.0f / 2147483648.0f);
    const __m128i sign = _mm_set1_epi32(INT32_MIN);
    // Per lane k: the bytes of the pair at q_k frames from the first one, and r_k offset by the sign bit
    // for a signed comparison (r_k = 0 never counts as wrapped).
    alignas(16) uint8_t control[16];
    alignas(16) int32_t remainders[4];
    for (uint32_t k = 0; k < 4; ++k) {
        const uint64_t span = step * k;
        const uint8_t byte = uint8_t((span >> 32) * 2);
        for (uint32_t b = 0; b < 4; ++b)
            control[k * 4 + b] = uint8_t(byte + b);
        remainders[k] = int32_t(uint32_t(span) ^ 0x80000000u);
    }
    const __m128i pairControl = _mm_load_si128(reinterpret_cast<const __m128i*>(control));
    const __m128i wrapBound = _mm_load_si128(reinterpret_cast<const __m128i*>(remainders));
    const __m128i nextFrameBytes = _mm_set1_epi8(2);
    __m128i low = _mm_setr_epi32(int32_t(uint32_t(pos)), int32_t(uint32_t(pos + step)),
                                 int32_t(uint32_t(pos + step * 2)), int32_t(uint32_t(pos + step * 3)));
    const __m128i lowStep = _mm_set1_epi32(int32_t(uint32_t(step * 4)));
    // The same low words offset by the sign bit, for the comparison with the remainders.
    __m128i lowBiased = _mm_xor_si128(low, sign);
    const uint64_t passStep = step * 4;
    const int16_t* samples16 = static_cast<const int16_t*>(window);
    // The eight samples from a pass's first frame may reach past the last frame the call reads; the passes
    // for which they do load the eight that end at that frame instead (when the call reads that many) and
    // move their lanes' bytes along by as many samples.
    const int64_t callFirst = int64_t(pos) >> 32;
    const int64_t lastFrame = count > 0 ? (int64_t(pos + step * (count - 1)) >> 32) + 1 : 0;
    const int64_t room = int64_t(uint64_t(lastFrame - 6) << 32) - int64_t(pos);
    const uint32_t fullPasses = count / 4;
    uint32_t passes = room > 0 && step > 0 ? uint32_t((uint64_t(room) + passStep - 1) / passStep) : 0;
    passes = passes < fullPasses ? passes : fullPasses;
    auto pass = [&](float* target, int64_t loadFrame, __m128i byteShift) VIREO_SSSE3 {
        const __m128 weight = fusedFractions<kSampleFormatPcm16>(low, fractionScale);
        const __m128i wrapped = _mm_cmplt_epi32(lowBiased, wrapBound);
        lowBiased = _mm_add_epi32(lowBiased, lowStep);
        low = _mm_add_epi32(low, lowStep);
        const __m128i lanes =
            _mm_add_epi8(_mm_add_epi8(pairControl, byteShift), _mm_and_si128(wrapped, nextFrameBytes));
        const __m128i pairs =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(samples16 + loadFrame)), lanes);
        const __m128 value = fusedLerp16(fusedFirstOfPairs(pairs), fusedDifferenceOfPairs(pairs), weight);
        fusedAdd(target, _mm_mul_ps(_mm_unpacklo_ps(value, value), levels));
        fusedAdd(target + 4, _mm_mul_ps(_mm_unpackhi_ps(value, value), levels));
    };
    const __m128i noShift = _mm_setzero_si128();
    float* target = out;
    uint32_t p = 0;
    for (; p + 2 <= passes; p += 2) {
        pass(target, int64_t(pos) >> 32, noShift);
        pass(target + 8, int64_t(pos + passStep) >> 32, noShift);
        pos += passStep * 2;
        target += 16;
    }
    for (; p < passes; ++p) {
        pass(target, int64_t(pos) >> 32, noShift);
        pos += passStep;
        target += 8;
    }
    if (lastFrame - 7 >= callFirst) {
        const int64_t loadFrame = lastFrame - 7;
        for (; p < fullPasses; ++p) {
            pass(target, loadFrame, _mm_set1_epi8(char(((int64_t(pos) >> 32) - loadFrame) * 2)));
            pos += passStep;
            target += 8;
        }
    }
    *position = pos;
    const uint32_t f = p * 4;
    if (f < count)
        kernelResampleLinearMixStereo<kSampleFormatPcm16, 1>(out + size_t(f) * 2, count - f, window, position,
                                                             step, level0, level1);
}

#undef VIREO_SSSE3

// ---- the same, eight output frames a pass with AVX2 ----
// Compiled for AVX2 alone (no fused multiply-add), so every lane rounds exactly as the SSE kernel and the
// plain arithmetic do; called only when the processor reports AVX2.

#define VIREO_AVX2 __attribute__((target("avx2")))

// The whole-frame parts (signed) and the low words of eight 32.32 positions held as two vectors of four
// 64-bit lanes, in frame order.
VIREO_AVX2 inline __m256i wideOddWords(__m256i first, __m256i second) {
    const __m256 mixed =
        _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(3, 1, 3, 1));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), _MM_SHUFFLE(3, 1, 2, 0));
}
VIREO_AVX2 inline __m256i wideEvenWords(__m256i first, __m256i second) {
    const __m256 mixed =
        _mm256_shuffle_ps(_mm256_castsi256_ps(first), _mm256_castsi256_ps(second), _MM_SHUFFLE(2, 0, 2, 0));
    return _mm256_permute4x64_epi64(_mm256_castps_si256(mixed), _MM_SHUFFLE(3, 1, 2, 0));
}

template <int32_t Format> VIREO_AVX2 inline __m256 wideFractions(__m256i low) {
    if constexpr (Format == kSampleFormatPcm16)
        return _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(low, 1)),
                             _mm256_set1_ps(1.0f / 70368744177664.0f));
    const __m256 high = _mm256_cvtepi32_ps(_mm256_srli_epi32(low, 16));
    const __m256 rest = _mm256_cvtepi32_ps(_mm256_and_si256(low, _mm256_set1_epi32(0xFFFF)));
    return _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(high, _mm256_set1_ps(65536.0f)), rest),
                         _mm256_set1_ps(1.0f / 4294967296.0f));
}

VIREO_AVX2 inline __m256 wideLerp16(__m256i a, __m256i b, __m256 weight) {
    const __m256 first = _mm256_mul_ps(_mm256_cvtepi32_ps(a), _mm256_set1_ps(1.0f / 32768.0f));
    return _mm256_add_ps(first, _mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(b, a)), weight));
}

VIREO_AVX2 inline __m256 wideLerp(__m256 a, __m256 b, __m256 weight) {
    return _mm256_add_ps(a, _mm256_mul_ps(_mm256_sub_ps(b, a), weight));
}

// The low and high 16-bit halves of 32-bit lanes, sign-extended.
VIREO_AVX2 inline __m256i wideLowHalves(__m256i pairs) {
    return _mm256_srai_epi32(_mm256_slli_epi32(pairs, 16), 16);
}
VIREO_AVX2 inline __m256i wideHighHalves(__m256i pairs) {
    return _mm256_srai_epi32(pairs, 16);
}

// Adds left/right values of eight frames (one vector each) times the levels into eight stereo frames.
VIREO_AVX2 inline void wideAddStereo(float* target, __m256 left, __m256 right, __m256 levels) {
    const __m256 low = _mm256_unpacklo_ps(left, right), high = _mm256_unpackhi_ps(left, right);
    const __m256 first = _mm256_permute2f128_ps(low, high, 0x20);
    const __m256 second = _mm256_permute2f128_ps(low, high, 0x31);
    _mm256_storeu_ps(target, _mm256_add_ps(_mm256_loadu_ps(target), _mm256_mul_ps(first, levels)));
    _mm256_storeu_ps(target + 8, _mm256_add_ps(_mm256_loadu_ps(target + 8), _mm256_mul_ps(second, levels)));
}

// Eight frames a pass; the frames left over go through the SSE kernel, which rounds the same way.
template <int32_t Format, int32_t Channels>
VIREO_AVX2 void kernelResampleLinearMixStereoAvx2(float* out, uint32_t count, const void* window,
                                                  uint64_t* position, uint64_t step, float level0,
                                                  float level1) {
    uint64_t pos = *position;
    const __m256 levels = _mm256_setr_ps(level0, level1, level0, level1, level0, level1, level0, level1);
    __m256i first = _mm256_setr_epi64x(int64_t(pos), int64_t(pos + step), int64_t(pos + step * 2),
                                       int64_t(pos + step * 3));
    __m256i second = _mm256_add_epi64(first, _mm256_set1_epi64x(int64_t(step * 4)));
    const __m256i passStep = _mm256_set1_epi64x(int64_t(step * 8));
    const int32_t* pairs16 = static_cast<const int32_t*>(window);
    const int16_t* samples16 = static_cast<const int16_t*>(window);
    const float* samplesFloat = static_cast<const float*>(window);
    // At a step of one frame or less the eight frames of a pass lie within nine frames from the first one,
    // which two plain loads and a lane permute fetch in place of a gather; but those nine may reach past
    // the last frame the call reads (a slow step), so passes that close to the end gather.
    constexpr bool kContiguousForm = Channels == 1 || Format == kSampleFormatPcm16;
    const bool slowStep = step <= (uint64_t{1} << 32);
    const int64_t lastFrame = count > 0 ? (int64_t(pos + step * (count - 1)) >> 32) + 1 : 0;
    uint32_t f = 0;
    for (; f + 8 <= count; f += 8) {
        const __m256i frames = wideOddWords(first, second);
        const __m256 weight = wideFractions<Format>(wideEvenWords(first, second));
        first = _mm256_add_epi64(first, passStep);
        second = _mm256_add_epi64(second, passStep);
        float* target = out + size_t(f) * 2;
        const int64_t firstFrame = int64_t(pos) >> 32;
        pos += step * 8;
        __m256 left, right;
        if (kContiguousForm && slowStep && firstFrame + 8 <= lastFrame) {
            const __m256i lanes = _mm256_sub_epi32(frames, _mm256_set1_epi32(int32_t(firstFrame)));
            if constexpr (Format == kSampleFormatPcm16 && Channels == 1) {
                const int16_t* at = samples16 + firstFrame;
                const __m256i now =
                    _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)));
                const __m256i next =
                    _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1)));
                left = right = wideLerp16(_mm256_permutevar8x32_epi32(now, lanes),
                                          _mm256_permutevar8x32_epi32(next, lanes), weight);
            } else if constexpr (Format == kSampleFormatPcm16) {
                const int32_t* at = pairs16 + firstFrame;
                const __m256i now = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at)), lanes);
                const __m256i next = _mm256_permutevar8x32_epi32(
                    _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1)), lanes);
                left = wideLerp16(wideLowHalves(now), wideLowHalves(next), weight);
                right = wideLerp16(wideHighHalves(now), wideHighHalves(next), weight);
            } else {
                const float* at = samplesFloat + firstFrame;
                left = right = wideLerp(_mm256_permutevar8x32_ps(_mm256_loadu_ps(at), lanes),
                                        _mm256_permutevar8x32_ps(_mm256_loadu_ps(at + 1), lanes), weight);
            }
            wideAddStereo(target, left, right, levels);
            continue;
        }
        if constexpr (Format == kSampleFormatPcm16 && Channels == 1) {
            // One 32-bit read at a frame holds it and the next one.
            const __m256i pairs = _mm256_i32gather_epi32(reinterpret_cast<const int*>(window), frames, 2);
            left = right = wideLerp16(wideLowHalves(pairs), wideHighHalves(pairs), weight);
        } else if constexpr (Format == kSampleFormatPcm16) {
            // One 32-bit read holds a frame's two channels.
            const __m256i now = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pairs16), frames, 4);
            const __m256i next = _mm256_i32gather_epi32(reinterpret_cast<const int*>(pairs16 + 1), frames, 4);
            left = wideLerp16(wideLowHalves(now), wideLowHalves(next), weight);
            right = wideLerp16(wideHighHalves(now), wideHighHalves(next), weight);
        } else if constexpr (Channels == 1) {
            const __m256 now = _mm256_i32gather_ps(samplesFloat, frames, 4);
            const __m256 next = _mm256_i32gather_ps(samplesFloat + 1, frames, 4);
            left = right = wideLerp(now, next, weight);
        } else {
            const __m256i samples = _mm256_slli_epi32(frames, 1);
            left = wideLerp(_mm256_i32gather_ps(samplesFloat, samples, 4),
                            _mm256_i32gather_ps(samplesFloat + 2, samples, 4), weight);
            right = wideLerp(_mm256_i32gather_ps(samplesFloat + 1, samples, 4),
                             _mm256_i32gather_ps(samplesFloat + 3, samples, 4), weight);
        }
        wideAddStereo(target, left, right, levels);
    }
    *position = pos;
    // The upper halves of the vector registers are cleared before any SSE code runs: left in use, they
    // make every legacy SSE instruction after them (the SSE tail here, the rest of the mix, the caller's
    // code) wait on them. The compiler adds the clearing at a plain return but not before the tail call.
    _mm256_zeroupper();
    if (f < count)
        kernelResampleLinearMixStereo<Format, Channels>(out + size_t(f) * 2, count - f, window, position,
                                                        step, level0, level1);
}

#undef VIREO_AVX2
} // namespace

int32_t audioCpuHasSse() {
    static const int32_t detected = kernelDetectSse();
    return g_kernelSseOverride >= 0 ? g_kernelSseOverride : detected;
}

void audioSetSseOverride(int32_t value) {
    g_kernelSseOverride = value;
}

int32_t audioCpuHasAvx2() {
    static const int32_t detected = __builtin_cpu_supports("avx2") ? 1 : 0;
    return g_kernelAvx2Override >= 0 ? (g_kernelAvx2Override & detected) : detected;
}

void audioSetAvx2Override(int32_t value) {
    g_kernelAvx2Override = value;
}

int32_t audioCpuHasSsse3() {
    static const int32_t detected = __builtin_cpu_supports("ssse3") ? 1 : 0;
    return g_kernelSsse3Override >= 0 ? (g_kernelSsse3Override & detected) : detected;
}

void audioSetSsse3Override(int32_t value) {
    g_kernelSsse3Override = value;
}

void mixMonoToStereoSse(const float* in, float* out, uint32_t frames, float level0, float level1) {
    const __m128 levels = _mm_setr_ps(level0, level1, level0, level1);
    uint32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        __m128 mono = _mm_loadu_ps(in + f);
        __m128 low = _mm_unpacklo_ps(mono, mono);
        __m128 high = _mm_unpackhi_ps(mono, mono);
        _mm_storeu_ps(out + f * 2, _mm_add_ps(_mm_loadu_ps(out + f * 2), _mm_mul_ps(low, levels)));
        _mm_storeu_ps(out + f * 2 + 4, _mm_add_ps(_mm_loadu_ps(out + f * 2 + 4), _mm_mul_ps(high, levels)));
    }
    for (; f < frames; ++f) {
        out[f * 2] += level0 * in[f];
        out[f * 2 + 1] += level1 * in[f];
    }
}

void mixStereoDiagonalSse(const float* in, float* out, uint32_t frames, float level0, float level1) {
    const __m128 levels = _mm_setr_ps(level0, level1, level0, level1);
    uint32_t f = 0;
    for (; f + 2 <= frames; f += 2)
        _mm_storeu_ps(out + f * 2,
                      _mm_add_ps(_mm_loadu_ps(out + f * 2), _mm_mul_ps(_mm_loadu_ps(in + f * 2), levels)));
    for (; f < frames; ++f) {
        out[f * 2] += level0 * in[f * 2];
        out[f * 2 + 1] += level1 * in[f * 2 + 1];
    }
}

void mixMonoToSixSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                     const float* levels4to5) {
    const __m128 low = _mm_loadu_ps(levels0to3);
    const float l4 = levels4to5[0], l5 = levels4to5[1];
    for (uint32_t f = 0; f < frames; ++f) {
        float* frame = out + f * 6;
        __m128 value = _mm_set1_ps(in[f]);
        _mm_storeu_ps(frame, _mm_add_ps(_mm_loadu_ps(frame), _mm_mul_ps(value, low)));
        frame[4] += l4 * in[f];
        frame[5] += l5 * in[f];
    }
}

void mixSixDiagonalSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                       const float* levels4to5) {
    const __m128 low = _mm_loadu_ps(levels0to3);
    const float l4 = levels4to5[0], l5 = levels4to5[1];
    for (uint32_t f = 0; f < frames; ++f) {
        float* frame = out + f * 6;
        const float* source = in + f * 6;
        _mm_storeu_ps(frame, _mm_add_ps(_mm_loadu_ps(frame), _mm_mul_ps(_mm_loadu_ps(source), low)));
        frame[4] += l4 * source[4];
        frame[5] += l5 * source[5];
    }
}

void mixMonoToEightSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                       const float* levels4to7) {
    const __m128 low = _mm_loadu_ps(levels0to3);
    const __m128 high = _mm_loadu_ps(levels4to7);
    for (uint32_t f = 0; f < frames; ++f) {
        float* frame = out + f * 8;
        __m128 value = _mm_set1_ps(in[f]);
        _mm_storeu_ps(frame, _mm_add_ps(_mm_loadu_ps(frame), _mm_mul_ps(value, low)));
        _mm_storeu_ps(frame + 4, _mm_add_ps(_mm_loadu_ps(frame + 4), _mm_mul_ps(value, high)));
    }
}

void mixEightDiagonalSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                         const float* levels4to7) {
    const __m128 low = _mm_loadu_ps(levels0to3);
    const __m128 high = _mm_loadu_ps(levels4to7);
    for (uint32_t f = 0; f < frames; ++f) {
        float* frame = out + f * 8;
        const float* source = in + f * 8;
        _mm_storeu_ps(frame, _mm_add_ps(_mm_loadu_ps(frame), _mm_mul_ps(_mm_loadu_ps(source), low)));
        _mm_storeu_ps(frame + 4,
                      _mm_add_ps(_mm_loadu_ps(frame + 4), _mm_mul_ps(_mm_loadu_ps(source + 4), high)));
    }
}

int32_t convertSamples(void* destination, const void* source, int32_t destinationFormat, int32_t sourceFormat,
                       uint32_t count, int32_t destinationStride, int32_t sourceStride, float gain) {
    if (destinationFormat != kSampleFormatFloat && sourceFormat != kSampleFormatFloat)
        return kAudioResultIntegerConversion;
    const ptrdiff_t to = destinationStride;
    const ptrdiff_t from = sourceStride;
    if (destinationFormat == kSampleFormatFloat) {
        auto* out = static_cast<float*>(destination);
        switch (sourceFormat) {
        case kSampleFormatPcm8:
            convertToFloat<kSampleFormatPcm8>(out, source, count, to, from, gain);
            break;
        case kSampleFormatPcm16:
            convertToFloat<kSampleFormatPcm16>(out, source, count, to, from, gain);
            break;
        case kSampleFormatPcm24:
            convertToFloat<kSampleFormatPcm24>(out, source, count, to, from, gain);
            break;
        case kSampleFormatPcm32:
            convertToFloat<kSampleFormatPcm32>(out, source, count, to, from, gain);
            break;
        case kSampleFormatFloat:
            if (to == 1 && from == 1)
                scaleFloatSamples(out, static_cast<const float*>(source), count, gain);
            else
                convertToFloat<kSampleFormatFloat>(out, source, count, to, from, gain);
            break;
        default:
            break;
        }
        return kAudioResultOk;
    }
    const auto* in = static_cast<const float*>(source);
    switch (destinationFormat) {
    case kSampleFormatPcm8:
        convertFromFloat<kSampleFormatPcm8>(destination, in, count, to, from, gain);
        break;
    case kSampleFormatPcm16:
        convertFromFloat<kSampleFormatPcm16>(destination, in, count, to, from, gain);
        break;
    case kSampleFormatPcm24:
        convertFromFloat<kSampleFormatPcm24>(destination, in, count, to, from, gain);
        break;
    case kSampleFormatPcm32:
        convertFromFloat<kSampleFormatPcm32>(destination, in, count, to, from, gain);
        break;
    default:
        break;
    }
    return kAudioResultOk;
}

int32_t convertSampleFrames(void* destination, const void* source, int32_t destinationFormat,
                            int32_t sourceFormat, uint32_t frames, int32_t destinationChannels,
                            int32_t sourceChannels, float gain) {
    if (destinationFormat != kSampleFormatFloat && sourceFormat != kSampleFormatFloat)
        return kAudioResultIntegerConversion;
    if (destinationFormat < kSampleFormatPcm8 || destinationFormat > kSampleFormatFloat ||
        sourceFormat < kSampleFormatPcm8 || sourceFormat > kSampleFormatFloat || destinationChannels <= 0 ||
        sourceChannels <= 0)
        return kAudioResultOk;
    // Float to float of the same channels (the mixer's float output) is one run.
    if (destinationFormat == sourceFormat && destinationChannels == sourceChannels)
        return convertSamples(destination, source, destinationFormat, sourceFormat,
                              frames * uint32_t(destinationChannels), 1, 1, gain);
    const size_t destinationBytes = kConvertSampleBytes[destinationFormat];
    const size_t sourceBytes = kConvertSampleBytes[sourceFormat];
    const int32_t shared = destinationChannels < sourceChannels ? destinationChannels : sourceChannels;
    for (int32_t c = 0; c < shared; ++c)
        convertSamples(static_cast<uint8_t*>(destination) + size_t(c) * destinationBytes,
                       static_cast<const uint8_t*>(source) + size_t(c) * sourceBytes, destinationFormat,
                       sourceFormat, frames, destinationChannels, sourceChannels, gain);
    // Silence in the channels the source does not have: a float zero is stored as an integer zero.
    const float silence = 0.0f;
    for (int32_t c = shared; c < destinationChannels; ++c)
        convertSamples(static_cast<uint8_t*>(destination) + size_t(c) * destinationBytes, &silence,
                       destinationFormat, kSampleFormatFloat, frames, destinationChannels, 0, 1.0f);
    return kAudioResultOk;
}

void resampleNearest(float* destination, uint32_t count, const void* window, int32_t format,
                     uint64_t* position, uint64_t step, int32_t channels) {
    kernelResampleFormat<KernelInterpolation::None>(destination, count, window, format, position, step,
                                                    channels);
}
void resampleLinear(float* destination, uint32_t count, const void* window, int32_t format,
                    uint64_t* position, uint64_t step, int32_t channels) {
    kernelResampleFormat<KernelInterpolation::Linear>(destination, count, window, format, position, step,
                                                      channels);
}
void resampleCubic(float* destination, uint32_t count, const void* window, int32_t format, uint64_t* position,
                   uint64_t step, int32_t channels) {
    kernelResampleFormat<KernelInterpolation::Cubic>(destination, count, window, format, position, step,
                                                     channels);
}
void resampleSpline(float* destination, uint32_t count, const void* window, int32_t format,
                    uint64_t* position, uint64_t step, int32_t channels) {
    kernelResampleFormat<KernelInterpolation::Spline>(destination, count, window, format, position, step,
                                                      channels);
}

bool resampleLinearMixStereoSupports(int32_t format, int32_t channels) {
    return (format == kSampleFormatPcm16 || format == kSampleFormatFloat) && (channels == 1 || channels == 2);
}

namespace {

// Asks for the source lines a call will read before it reads the first. A mix visits each voice for one
// short run of frames, so with many voices their runs are too many streams for the processor's own
// prefetcher to follow, and each run would otherwise wait for its lines one after another.
void prefetchResampleSource(const void* window, uint64_t position, uint64_t step, uint32_t count,
                            size_t frameBytes) {
    constexpr size_t kLine = 64;
    constexpr size_t kMostLines = 64;
    const auto* bytes = static_cast<const char*>(window);
    const size_t first = size_t(position >> 32) * frameBytes;
    const size_t end = (size_t((position + step * count) >> 32) + 2) * frameBytes;
    const size_t last = end - first > kMostLines * kLine ? first + kMostLines * kLine : end;
    for (size_t at = first & ~(kLine - 1); at < last; at += kLine)
        __builtin_prefetch(bytes + at, 0, 3);
}

} // namespace

void resampleLinearMixStereo(float* out, uint32_t count, const void* window, int32_t format, int32_t channels,
                             uint64_t* position, uint64_t step, float level0, float level1) {
    if (resampleLinearMixStereoSupports(format, channels))
        prefetchResampleSource(window, *position, step, count,
                               size_t(channels) * (format == kSampleFormatPcm16 ? 2 : 4));
    if (audioCpuHasAvx2() == 1) {
        if (format == kSampleFormatPcm16 && channels == 1)
            return kernelResampleLinearMixStereoAvx2<kSampleFormatPcm16, 1>(out, count, window, position,
                                                                            step, level0, level1);
        if (format == kSampleFormatPcm16 && channels == 2)
            return kernelResampleLinearMixStereoAvx2<kSampleFormatPcm16, 2>(out, count, window, position,
                                                                            step, level0, level1);
        if (format == kSampleFormatFloat && channels == 1)
            return kernelResampleLinearMixStereoAvx2<kSampleFormatFloat, 1>(out, count, window, position,
                                                                            step, level0, level1);
        if (format == kSampleFormatFloat && channels == 2)
            return kernelResampleLinearMixStereoAvx2<kSampleFormatFloat, 2>(out, count, window, position,
                                                                            step, level0, level1);
    }
    if (format == kSampleFormatPcm16 && channels == 1 && audioCpuHasSsse3() == 1)
        kernelResampleLinearMixStereoMono16Ssse3(out, count, window, position, step, level0, level1);
    else if (format == kSampleFormatPcm16 && channels == 1)
        kernelResampleLinearMixStereo<kSampleFormatPcm16, 1>(out, count, window, position, step, level0,
                                                             level1);
    else if (format == kSampleFormatPcm16 && channels == 2)
        kernelResampleLinearMixStereo<kSampleFormatPcm16, 2>(out, count, window, position, step, level0,
                                                             level1);
    else if (format == kSampleFormatFloat && channels == 1)
        kernelResampleLinearMixStereo<kSampleFormatFloat, 1>(out, count, window, position, step, level0,
                                                             level1);
    else if (format == kSampleFormatFloat && channels == 2)
        kernelResampleLinearMixStereo<kSampleFormatFloat, 2>(out, count, window, position, step, level0,
                                                             level1);
    else
        *position += step * count;
}

uint32_t audioFrameBytes(int32_t format, int32_t channels) {
    return uint32_t(audioSampleFormatBits(format) / 8 * channels);
}

int32_t audioSampleFormatBits(int32_t format) {
    switch (format) {
    case kSampleFormatPcm8:
        return 8;
    case kSampleFormatPcm16:
        return 16;
    case kSampleFormatPcm24:
        return 24;
    case kSampleFormatPcm32:
    case kSampleFormatFloat:
        return 32;
    default:
        return 0;
    }
}

} // namespace vireo
