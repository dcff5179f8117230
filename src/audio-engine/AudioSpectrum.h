#pragma once
// Magnitude spectra of what a unit played last: the newest frames of its history ring, windowed, through
// an in-place radix-2 transform whose twiddles come from a quarter-wave cosine table, one magnitude per
// frequency bin clamped to 1.0. The working state is one process-wide block (analyses never run in
// parallel: their callers are the host's one interface thread).

#include "audio-engine/AudioEngineTypes.h"

#include <cstdint>

namespace vireo {

// One period of the phase cosine in table steps.
constexpr int32_t kFftPhasePeriod = 32768;
constexpr int32_t kFftCosineTableLength = 8192;
constexpr int32_t kFftMaxPoints = 16384;
// A full-scale sine read with the rectangular window spreads half its amplitude to its bin (the other
// half goes to the mirrored bin), so doubling makes it read 1.0.
constexpr float kSpectrumScale = 2.0f;

// Window kinds (any other value is rectangular).
constexpr int32_t kSpectrumWindowRectangular = 0;
constexpr int32_t kSpectrumWindowTriangular = 1;
constexpr int32_t kSpectrumWindowHamming = 2;
constexpr int32_t kSpectrumWindowHann = 3;
constexpr int32_t kSpectrumWindowBlackman = 4;
constexpr int32_t kSpectrumWindowBlackmanHarris = 5;

// 16384 complex values (real, imaginary) followed by cos(i x pi / 16384) for i below 8192.
struct AudioFftState {
    float work[2 * kFftMaxPoints];
    float cosine[kFftCosineTableLength];
};

void initializeCosineTable(AudioFftState* state);
// The cosine of a phase of 32768 steps a period, from the quarter-wave table.
float fftPhaseCosine(const AudioFftState* state, int32_t phase);
// Transforms the first 2^log2Points complex values in place: natural-order input, bit-reversed output.
void fftInPlace(AudioFftState* state, int32_t log2Points);
// The weight of frame i of n under the window kind.
float spectrumWindowWeight(int32_t kind, uint32_t i, uint32_t n);
// Writes n / 2 magnitudes of the n frames of one channel that start at frame start of the interleaved
// ring (length frames of channels floats), wrapping at its end. n is a power of two from 2 to 16384.
AudioEngineResult computeSpectrum(AudioFftState* state, const float* history, uint32_t start, uint32_t length,
                                  float* out, uint32_t n, int32_t channelOffset, int32_t channels,
                                  int32_t windowKind);

// The process-wide working state, made and filled on first use (43 when out of memory); freed when the
// last system shuts down.
AudioEngineResult getSharedFftState(AudioFftState** out);
void releaseSharedFftState();

} // namespace vireo
