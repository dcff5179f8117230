#pragma once
// The draw-time modules of a particle's looks: ColorByAgeModule and ColorFromSpeedModule tint the render
// colours by a gradient over the particle's normalised age or its speed mapped into [0, 1];
// SizeByAgeModule and SizeFromSpeedModule scale the render sizes by a curve over the same. They act only on
// the render values of one draw (ParticleVertices.h), never on the stored particles, so applying them every
// frame does not accumulate. The renderer runs colour by age, colour from speed, size by age and size from
// speed in that order, each only when enabled.
//
// Stored layouts (no version): the module base, then color (range gradient) for the colour modules, size
// (range curve) for the size modules, and for the speed modules the speed range (Vector2) after it.

#include "math/Vector.h"
#include "particles/modules/ParticleModule.h"
#include "particles/modules/RangeValues.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

class ParticleStore;

// The per-particle random offsets: added to the seed for the colour modules' random byte, subtracted from
// it for the size modules' random number.
inline constexpr uint32_t kColorByAgeRandomOffset = 0x591BC05Cu;
inline constexpr uint32_t kColorFromSpeedRandomOffset = 0x40EB95E4u;
inline constexpr uint32_t kSizeByAgeRandomOffset = 0x72D37BCFu;
inline constexpr uint32_t kSizeFromSpeedRandomOffset = 0x0C7A8091u;
// The narrowest span a speed range keeps after a read, so that mapping it never divides by zero.
inline constexpr float kMinSpeedSpan = 1.0e-3f;

// p' = (p x (c + 1)) >> 8 per 8-bit channel, alpha included: 255 keeps a channel, 0 clears it.
uint32_t tintPackedColor(uint32_t p, uint32_t c);
// The random byte of a particle's seed and a module's offset: bits 15..22 of the first output.
uint32_t particleRandomByte(uint32_t seed, uint32_t offset);
// The normalised age of particle i (0 for a start lifetime that is not positive).
float particleNormalizedAge(const ParticleStore& store, size_t i);
// |velocity + animated velocity| x scale + offset, clamped into [0, 1].
float particleNormalizedSpeed(const ParticleStore& store, size_t i, float scale, float offset);
// The value of a range curve at u for random number r: the scalar in mode 0, else the fast forms when
// valid (blended by r in the random modes), else the keyframe curves.
float particleCurveValue(RangeCurve& curve, float u, float r);
// Lowers range.x to range.y - kMinSpeedSpan when it is above that (not a number included).
void clampSpeedRange(Vector2& range);

class ColorByAgeModule : public ParticleModule {
public:
    ColorByAgeModule() : ParticleModule(false) {}
    void apply(const ParticleStore& store, uint32_t* colors, size_t first, size_t end) const;
    template <typename Kind> void transfer(Kind& kind);
    RangeGradient color;
};

class ColorFromSpeedModule : public ParticleModule {
public:
    ColorFromSpeedModule() : ParticleModule(false) {}
    void apply(const ParticleStore& store, uint32_t* colors, size_t first, size_t end) const;
    void validate() { clampSpeedRange(range); }
    template <typename Kind> void transfer(Kind& kind);
    RangeGradient color;
    Vector2 range{0.0f, 1.0f};
};

class SizeByAgeModule : public ParticleModule {
public:
    SizeByAgeModule() : ParticleModule(false) {}
    void apply(const ParticleStore& store, float* sizes, size_t first, size_t end);
    template <typename Kind> void transfer(Kind& kind);
    RangeCurve size;
};

class SizeFromSpeedModule : public ParticleModule {
public:
    SizeFromSpeedModule() : ParticleModule(false) {}
    void apply(const ParticleStore& store, float* sizes, size_t first, size_t end);
    void validate() { clampSpeedRange(speedRange); }
    template <typename Kind> void transfer(Kind& kind);
    RangeCurve size;
    Vector2 speedRange{0.0f, 1.0f};
};

} // namespace vireo
