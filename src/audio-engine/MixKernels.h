#pragma once
// The mixer's inner loops: the SSE mix kernels that add a block into an interleaved float buffer, the
// sample format conversion and the four resampling kernels. Buffers are interleaved 32-bit floats.

#include <cstdint>

namespace vireo {

// 1 when the processor reports SSE (CPUID leaf 1, EDX bit 25); the link mix uses the kernels only then.
int32_t audioCpuHasSse();
// Test and benchmark hook: forces the answer (-1 restores the processor's).
void audioSetSseOverride(int32_t value);
// 1 when the processor reports AVX2 (the wider forms of the kernels run then, with the same results).
int32_t audioCpuHasAvx2();
// Test and benchmark hook: 0 keeps the wider forms off, -1 restores the processor's answer (1 cannot turn
// them on where the processor lacks them).
void audioSetAvx2Override(int32_t value);
// 1 when the processor reports SSSE3 (the byte-shuffle form of the resampling mix kernel runs then, with the
// same results); the override works as the AVX2 one.
int32_t audioCpuHasSsse3();
void audioSetSsse3Override(int32_t value);

// out[f][0] += level0 x in[f], out[f][1] += level1 x in[f]. No kernel needs aligned buffers (the link
// mix still starts them on aligned frames, where the loads are cheapest).
void mixMonoToStereoSse(const float* in, float* out, uint32_t frames, float level0, float level1);
// out[f][c] += level c x in[f][c] for two channels.
void mixStereoDiagonalSse(const float* in, float* out, uint32_t frames, float level0, float level1);
// Every one of six outputs += its level x the mono input (levels in groups of four and two).
void mixMonoToSixSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                     const float* levels4to5);
void mixSixDiagonalSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                       const float* levels4to5);
void mixMonoToEightSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                       const float* levels4to7);
void mixEightDiagonalSse(const float* in, float* out, uint32_t frames, const float* levels0to3,
                         const float* levels4to7);

// Converts count samples between the float format (5) and any of formats 1-5, sample i of each side lying
// stride x i samples from its start (strides may be negative; the runs must not overlap). An integer
// source is read as its value x gain / F and a float source as value x gain; an integer destination takes
// value x gain x F truncated toward zero and clamped to its range (F the format's full scale: 2^7, 2^15,
// 2^23, 2^31). 0 on success, and 0 with nothing written when the non-float format lies outside 1-5;
// kAudioResultIntegerConversion (15) with nothing written when neither format is float. 8-bit samples are
// signed here; the WAV writer flips their top bit.
int32_t convertSamples(void* destination, const void* source, int32_t destinationFormat, int32_t sourceFormat,
                       uint32_t count, int32_t destinationStride, int32_t sourceStride, float gain);
// Interleaved frames through convertSamples, channel by channel: destination channels beyond the source's
// are written as silence, source channels beyond the destination's are dropped. The same result codes.
// Float to float of the same channels may work in place.
int32_t convertSampleFrames(void* destination, const void* source, int32_t destinationFormat,
                            int32_t sourceFormat, uint32_t frames, int32_t destinationChannels,
                            int32_t sourceChannels, float gain);

// Resampling kernels: count float frames from the source window (sample format 1-5) starting at the
// 32.32 fixed-point position, which advances by step per frame. Neighbouring frames come from the
// window's guard frames.
void resampleNearest(float* destination, uint32_t count, const void* window, int32_t format,
                     uint64_t* position, uint64_t step, int32_t channels);
void resampleLinear(float* destination, uint32_t count, const void* window, int32_t format,
                    uint64_t* position, uint64_t step, int32_t channels);
// Cubic (four-point Catmull-Rom) interpolation.
void resampleCubic(float* destination, uint32_t count, const void* window, int32_t format, uint64_t* position,
                   uint64_t step, int32_t channels);
// Six-point fifth-order spline (the Lagrange polynomial through frames -2..3).
void resampleSpline(float* destination, uint32_t count, const void* window, int32_t format,
                    uint64_t* position, uint64_t step, int32_t channels);

// Linear resampling mixed straight into an interleaved stereo buffer: a mono source adds level0 x its
// value to each frame's left and level1 x it to the right, a stereo source level c x its channel c. The
// sums equal, to the bit, resampleLinear into a block followed by mixMonoToStereoSse or
// mixStereoDiagonalSse. The output needs no alignment.
bool resampleLinearMixStereoSupports(int32_t format, int32_t channels);
void resampleLinearMixStereo(float* out, uint32_t count, const void* window, int32_t format, int32_t channels,
                             uint64_t* position, uint64_t step, float level0, float level1);

// Bytes of one frame of a PCM format 1-5 with the channel count (0 for the others).
uint32_t audioFrameBytes(int32_t format, int32_t channels);

} // namespace vireo
