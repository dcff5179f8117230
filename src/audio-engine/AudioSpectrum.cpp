/*
 * Turns frames of one channel into a magnitude spectrum. computeSpectrum gathers the frames from
 * the ring into the state's work array, weighted by the window, transforms them in place and reads
 * the bins back through bit-reversed indices. The transform takes its twiddles from the state's
 * cosine table, so a state must have gone through initializeCosineTable first, as
 * getSharedFftState sees to. Each analysis overwrites work, so two cannot use one state at the
 * same time.
 */
#include "audio-engine/AudioSpectrum.h"

#include "audio-engine/AudioEngineMemory.h"

#include <cmath>

namespace vireo {

namespace {

// Memory type of the working state.
constexpr uint32_t kFftStateMemoryType = 0x200000;
// Moving a phase back by this much (8192 steps) turns the cosine into a sine.
constexpr int32_t kFftQuarterPeriod = kFftPhasePeriod / 4;

// Published coefficients of the named window forms.
constexpr float kHammingA0 = 0.54f;
// The two terms add up to 1, so the weight is 1.0 at the middle frame and 0.08 at frame 0.
constexpr float kHammingA1 = 0.46f;
constexpr float kBlackmanA0 = 0.42f;
constexpr float kBlackmanA1 = 0.5f;
constexpr float kBlackmanA2 = 0.08f;
constexpr float kBlackmanHarrisB0 = 0.35875f;
constexpr float kBlackmanHarrisB1 = 0.48829f;
constexpr float kBlackmanHarrisB2 = 0.14128f;
constexpr float kBlackmanHarrisB3 = 0.01168f;

uint32_t spectrumReverseBits(uint32_t value, int32_t bits) {
    uint32_t reversed = 0;
    for (int32_t b = 0; b < bits; ++b) {
        reversed = (reversed << 1) | (value & 1u);
        value >>= 1;
    }
    return reversed;
}

AudioFftState* g_sharedFftState = nullptr;

} // namespace

void initializeCosineTable(AudioFftState* state) {
    for (int32_t i = 0; i < kFftCosineTableLength; ++i)
        state->cosine[i] = float(std::cos(double(i) * M_PI / 16384.0));
}

float fftPhaseCosine(const AudioFftState* state, int32_t phase) {
    // The cut to 16 bits drops whole periods (65536 steps are two) and the cosine is even, so the
    // sign can go; -32768 becomes 32768, which the mask turns into 0.
    int32_t p = int16_t(uint16_t(uint32_t(phase)));
    if (p < 0)
        p = -p;
    const int32_t i = p & 0x7FFF;
    switch ((i >> 13) & 3) {
    case 0:
        return state->cosine[i];
    // The mirrored quarters count down from 16383 and 32767, which keeps the index inside the
    // table: phase 8192 reads entry 8191, phase 16383 entry 0.
    case 1:
        return -state->cosine[16383 - i];
    case 2:
        return -state->cosine[i - 16384];
    default:
        return state->cosine[32767 - i];
    }
}

void fftInPlace(AudioFftState* state, int32_t log2Points) {
    const uint32_t n = 1u << log2Points;
    float* x = state->work;
    for (uint32_t span = n; span >= 2; span >>= 1) {
        const uint32_t half = span / 2;
        const int32_t phaseStep = kFftPhasePeriod / int32_t(span);
        for (uint32_t k = 0; k < half; ++k) {
            const int32_t phase = int32_t(k) * phaseStep;
            const float wr = fftPhaseCosine(state, phase);
            // cos(phase - quarter) is sin(phase), so (wr, wi) is e^(-2 pi i k / span), the twiddle
            // of a forward transform.
            const float wi = -fftPhaseCosine(state, phase - kFftQuarterPeriod);
            for (uint32_t group = 0; group < n; group += span) {
                float* a = x + 2 * (group + k);
                float* b = x + 2 * (group + k + half);
                const float dr = a[0] - b[0], di = a[1] - b[1];
                a[0] += b[0];
                a[1] += b[1];
                b[0] = dr * wr - di * wi;
                b[1] = dr * wi + di * wr;
            }
        }
    }
}

float spectrumWindowWeight(int32_t kind, uint32_t i, uint32_t n) {
    // Dividing by n, not n - 1, makes the window periodic: for n = 8 the Hann weight is 0 at frame
    // 0, 1 at frame 4 and about 0.146 at frame 7.
    const double x = 2.0 * M_PI * double(i) / double(n);
    switch (kind) {
    case kSpectrumWindowTriangular:
        return float(1.0 - std::fabs(2.0 * double(i) / double(n) - 1.0));
    case kSpectrumWindowHamming:
        return float(kHammingA0 - kHammingA1 * std::cos(x));
    case kSpectrumWindowHann:
        return float(0.5 * (1.0 - std::cos(x)));
    case kSpectrumWindowBlackman:
        return float(kBlackmanA0 - kBlackmanA1 * std::cos(x) + kBlackmanA2 * std::cos(2.0 * x));
    case kSpectrumWindowBlackmanHarris:
        return float(kBlackmanHarrisB0 - kBlackmanHarrisB1 * std::cos(x) +
                     kBlackmanHarrisB2 * std::cos(2.0 * x) - kBlackmanHarrisB3 * std::cos(3.0 * x));
    default:
        return 1.0f;
    }
}

AudioEngineResult computeSpectrum(AudioFftState* state, const float* history, uint32_t start, uint32_t length,
                                  float* out, uint32_t n, int32_t channelOffset, int32_t channels,
                                  int32_t windowKind) {
    int32_t log2Points = 0;
    while ((1u << log2Points) < n)
        ++log2Points;
    const float scale = 1.0f / float(n);
    for (uint32_t i = 0; i < n; ++i) {
        const uint32_t frame = (start + i) % length;
        const float sample = history[size_t(frame) * size_t(channels) + size_t(channelOffset)];
        state->work[2 * i] = spectrumWindowWeight(windowKind, i, n) * sample * scale;
        state->work[2 * i + 1] = 0.0f;
    }
    fftInPlace(state, log2Points);
    // Real input mirrors its spectrum, so the upper half is not read. With n = 8, bin 1 (001) lies
    // at place 4 (100) and bin 3 (011) at place 6 (110).
    for (uint32_t bin = 0; bin < n / 2; ++bin) {
        const uint32_t j = spectrumReverseBits(bin, log2Points);
        const float re = state->work[2 * j], im = state->work[2 * j + 1];
        const float magnitude = kSpectrumScale * std::sqrt(re * re + im * im);
        // Bin 0 has no mirrored partner, so a constant 0.5 already reads 1.0 there with the
        // rectangular window. A NaN fails the comparison and is written as 1.0.
        out[bin] = magnitude < 1.0f ? magnitude : 1.0f;
    }
    return kAudioResultOk;
}

AudioEngineResult getSharedFftState(AudioFftState** out) {
    if (!g_sharedFftState) {
        void* block = VIREO_AUDIO_ALLOC(sizeof(AudioFftState), kFftStateMemoryType);
        if (!block)
            return kAudioResultOutOfMemory;
        g_sharedFftState = static_cast<AudioFftState*>(block);
        initializeCosineTable(g_sharedFftState);
    }
    *out = g_sharedFftState;
    return kAudioResultOk;
}

void releaseSharedFftState() {
    if (g_sharedFftState)
        VIREO_AUDIO_FREE(g_sharedFftState);
    // Cleared so that the next getSharedFftState builds a new block; pointers it handed out before
    // are dead from here on.
    g_sharedFftState = nullptr;
}

} // namespace vireo
