/*
 * Multiplies the render colours and sizes of a range of particles by factors looked up from
 * gradients and curves. Each apply first tries a shortcut for a constant factor; failing that, it
 * derives a position in [0, 1] from age or speed and a random value from the particle's seed, then
 * samples with both. Index i means the same particle in the store and in the render array, so the
 * two must stay in step. The factors multiply what is already there, so several modules can run
 * one after another on the same array.
 */
#include "particles/modules/AppearanceModules.h"

#include "particles/ParticleStore.h"
#include "serialize/ValueTypeTransfers.h"

#include <algorithm>
#include <cmath>

namespace vireo {

uint32_t tintPackedColor(uint32_t p, uint32_t c) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t a = (p >> shift) & 0xFFu;
        const uint32_t b = (c >> shift) & 0xFFu;
        // Adding 1 to b lets a shift stand in for a division by 255: a = 200 with b = 127 gives
        // 200 x 128 >> 8 = 100. The product is at most 255 x 256, so it cannot overflow.
        out |= ((a * (b + 1u)) >> 8) << shift;
    }
    return out;
}

uint32_t particleRandomByte(uint32_t seed, uint32_t offset) {
    // The sum wraps modulo 2^32, which is well defined for unsigned values. The byte depends on
    // seed and offset alone, so a particle keeps its choice from frame to frame.
    return (particleRandomWord(seed + offset) >> 15) & 0xFFu;
}

float particleNormalizedAge(const ParticleStore& store, size_t i) {
    const float start = store.startLifetimes[i];
    // lifetimes holds the time left: a start of 4 with 1 left gives 0.75. The result is not
    // clamped, so a negative time left would give more than 1.
    return start > 0.0f ? (start - store.lifetimes[i]) / start : 0.0f;
}

float particleNormalizedSpeed(const ParticleStore& store, size_t i, float scale, float offset) {
    const float speed = lengthVector3(store.velocities[i] + store.animatedVelocities[i]);
    // For example, speed 5 with scale 0.25 and offset -0.5 gives 0.75.
    const float u = speed * scale + offset;
    // Not a number takes the lower end.
    return u > 0.0f ? std::fmin(u, 1.0f) : 0.0f;
}

void clampSpeedRange(Vector2& range) {
    const float highest = range.y - kMinSpeedSpan;
    // The negated comparison is deliberate, since x > highest would be false for not a number and
    // let it through. A range of (3, 3) becomes about (2.999, 3).
    if (!(range.x <= highest)) {
        range.x = highest;
    }
}

float particleCurveValue(RangeCurve& curve, float u, float r) {
    if (curve.mode == kRangeConstant) {
        return curve.scalar;
    }
    if (curve.fastFormsValid != 0) {
        if (curve.mode == kRangeRandomBetweenCurves || curve.mode == kRangeRandomBetweenConstants) {
            // r is the weight of the upper curve: with 4 above, 2 below and r = 0.25 the value is
            // 4 x 0.25 + 2 x 0.75 = 2.5.
            return curve.fastMax.evaluate(u) * r + curve.fastMin.evaluate(u) * (1.0f - r);
        }
        return curve.fastMax.evaluate(u);
    }
    return curve.evaluateCurves(u, r);
}

// ---- the colour modules ----

namespace {

// The colour of a gradient at t for random byte w, by a path chosen once per call.
class AppearanceGradientSampler {
public:
    // The fast forms are built once here, so create the sampler outside the particle loop. It
    // keeps a reference to the gradient, which must outlive it.
    explicit AppearanceGradientSampler(const RangeGradient& gradient) : gradient(gradient) {
        gradient.buildFastForm(forms);
    }
    uint32_t sample(float t, uint32_t w) const {
        // A single gradient needs only the first form and ignores w; the random pair uses both
        // forms, and other modes evaluate the gradient itself. The plain colour mode does not get
        // here from the apply methods, as appearanceTintAll has already handled it.
        if (gradient.mode == kGradientGradient) {
            return forms[0].evaluate(t);
        }
        if (gradient.mode == kGradientRandomBetweenGradients) {
            return RangeGradient::evaluateFastPair(forms, t, w).toWord();
        }
        return gradient.evaluate(t, w).toWord();
    }

private:
    const RangeGradient& gradient;
    FastGradient forms[2];
};

// A single colour tints every particle alike: neither the age nor the random byte is needed.
bool appearanceTintAll(const RangeGradient& gradient, uint32_t* colors, size_t first, size_t end) {
    // A false return means that nothing was written, so the caller can still run its per-particle
    // loop without tinting twice.
    if (gradient.mode != kGradientColor) {
        return false;
    }
    const uint32_t c = gradient.maxColor.toWord();
    for (size_t i = first; i < end; ++i) {
        colors[i] = tintPackedColor(colors[i], c);
    }
    return true;
}

// A constant curve scales every particle alike (a value not above 0 hides them).
bool appearanceScaleAll(const RangeCurve& curve, float* sizes, size_t first, size_t end) {
    if (curve.mode != kRangeConstant) {
        return false;
    }
    // Written as a test for above 0, this also turns not a number into 0.
    const float factor = curve.scalar > 0.0f ? curve.scalar : 0.0f;
    for (size_t i = first; i < end; ++i) {
        sizes[i] *= factor;
    }
    return true;
}

} // namespace

void ColorByAgeModule::apply(const ParticleStore& store, uint32_t* colors, size_t first, size_t end) const {
    if (appearanceTintAll(color, colors, first, end)) {
        return;
    }
    const AppearanceGradientSampler sampler(color);
    for (size_t i = first; i < end; ++i) {
        // Each module has its own offset, so that one seed gives separate random values for age
        // and for speed.
        const uint32_t w = particleRandomByte(store.randomSeeds[i], kColorByAgeRandomOffset);
        colors[i] = tintPackedColor(colors[i], sampler.sample(particleNormalizedAge(store, i), w));
    }
}

void ColorFromSpeedModule::apply(const ParticleStore& store, uint32_t* colors, size_t first,
                                 size_t end) const {
    if (appearanceTintAll(color, colors, first, end)) {
        return;
    }
    float scale = 0.0f;
    float offset = 0.0f;
    // The mapping depends only on the range, so it is worked out once before the loop and shared
    // by all particles.
    speedRangeToScaleOffset(scale, offset, range);
    const AppearanceGradientSampler sampler(color);
    for (size_t i = first; i < end; ++i) {
        const uint32_t w = particleRandomByte(store.randomSeeds[i], kColorFromSpeedRandomOffset);
        colors[i] =
            tintPackedColor(colors[i], sampler.sample(particleNormalizedSpeed(store, i, scale, offset), w));
    }
}

// ---- the size modules ----

void SizeByAgeModule::apply(const ParticleStore& store, float* sizes, size_t first, size_t end) {
    if (appearanceScaleAll(size, sizes, first, end)) {
        return;
    }
    for (size_t i = first; i < end; ++i) {
        const float r = particleRandom(store.randomSeeds[i], kSizeByAgeRandomOffset);
        const float value = particleCurveValue(size, particleNormalizedAge(store, i), r);
        // A value not above 0 hides the particle rather than mirroring it.
        sizes[i] *= value > 0.0f ? value : 0.0f;
    }
}

void SizeFromSpeedModule::apply(const ParticleStore& store, float* sizes, size_t first, size_t end) {
    if (appearanceScaleAll(size, sizes, first, end)) {
        return;
    }
    float scale = 0.0f;
    float offset = 0.0f;
    speedRangeToScaleOffset(scale, offset, speedRange);
    for (size_t i = first; i < end; ++i) {
        const float r = particleRandom(store.randomSeeds[i], kSizeFromSpeedRandomOffset);
        const float value = particleCurveValue(size, particleNormalizedSpeed(store, i, scale, offset), r);
        sizes[i] *= value > 0.0f ? value : 0.0f;
    }
}

// ---- stored layouts ----

template <typename Kind> void ColorByAgeModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeGradientField(kind, color, "color");
}

template <typename Kind> void ColorFromSpeedModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeGradientField(kind, color, "color");
    transferValueField(kind, range, "range");
    // Stored data may hold a range that is too narrow or reversed, so it is corrected straight
    // after reading; the other transfer kinds leave the field as it is.
    if constexpr (Kind::kIsReading) {
        validate();
    }
}

template <typename Kind> void SizeByAgeModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, size, "size");
}

template <typename Kind> void SizeFromSpeedModule::transfer(Kind& kind) {
    transferBase(kind);
    transferRangeCurveField(kind, size, "size");
    transferValueField(kind, speedRange, "speedRange");
    if constexpr (Kind::kIsReading) {
        validate();
    }
}

// The transfer templates are defined in this source file, so other translation units can link only
// to the kinds instantiated here. A new transfer kind needs a line in this list. The last line has
// no semicolon because each use supplies it.
#define VIREO_APPEARANCE_MODULE_TRANSFERS(Module)                                                            \
    template void Module::transfer<TypeTreeBuilder>(TypeTreeBuilder&);                                       \
    template void Module::transfer<StreamReader>(StreamReader&);                                             \
    template void Module::transfer<SwappedStreamReader>(SwappedStreamReader&);                               \
    template void Module::transfer<StreamWriter>(StreamWriter&);                                             \
    template void Module::transfer<ConvertingReader>(ConvertingReader&);                                     \
    template void Module::transfer<ReferenceRemapper>(ReferenceRemapper&)

VIREO_APPEARANCE_MODULE_TRANSFERS(ColorByAgeModule);
VIREO_APPEARANCE_MODULE_TRANSFERS(ColorFromSpeedModule);
VIREO_APPEARANCE_MODULE_TRANSFERS(SizeByAgeModule);
VIREO_APPEARANCE_MODULE_TRANSFERS(SizeFromSpeedModule);

#undef VIREO_APPEARANCE_MODULE_TRANSFERS

} // namespace vireo
