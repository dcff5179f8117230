#pragma once
// The soft-clipping curve of the distortion effect as a vector kernel: out = x (k + 1) / (k |x| + 1) with
// the processor's reciprocal estimate in place of the division (relative error at most 1.5 x 2^-12).

#include <cstdint>

namespace vireo {

// Shapes frames x channels interleaved samples, all channels alike, eight at a time and the rest one by
// one; input and output are distinct buffers of that many floats.
void distortSamplesVector(const float* input, float* output, uint32_t frames, int32_t channels, float k);

} // namespace vireo
