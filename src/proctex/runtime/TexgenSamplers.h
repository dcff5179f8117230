#pragma once
// Point samplers of the expression interpreters: nearest texel of a tiled image at (u, v), both wrapped
// into [0, 1). frac of a coordinate can round to 1.0 in binary32 (and NaN or infinity give no index at
// all), so the linear index is clamped to the image's last pixel rather than read past it.

#include "proctex/runtime/TexgenEvalContext.h"

#include <cstdint>

namespace vireo {

inline constexpr float kTexgenByteToUnit = 1.0f / 255.0f;
inline constexpr float kTexgenGrayToUnit = 1.0f / 32767.0f; // the 15-bit internal grey form

// The tiled pixel index of the texel that (u, v) names, in [0, width x height).
uint32_t texgenSampleIndex(const TexgenSampler& sampler, float u, float v);
void sampleColor(float* out, const TexgenSampler* sampler, float u, float v);
void sampleGray(float* out, const TexgenSampler* sampler, float u, float v);

} // namespace vireo
