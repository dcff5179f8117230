#include "particles/modules/RangeValues.h"

#include "particles/ParticleTransfer.h"
#include "serialize/ValueTypeTransfers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

namespace {

// How far the first key may lie from time 0 and the last from time 1 for a curve to get a fast form.
constexpr float kRangeFastFormTimeTolerance = 1.0e-4f;
// The multiplier of the seeding rule.
constexpr uint32_t kRangeSeedMultiplier = 0x6C078965u;

void rangeSetDefaultCurve(KeyframeCurve& curve, float value) {
    curve.keys.setLabel(kParticleCurveKeyLabel);
    curve.keys.clear();
    curve.keys.pushBack(Keyframe(0.0f, value));
    curve.keys.pushBack(Keyframe(1.0f, value));
    curve.invalidateCache();
}

bool rangeCurveQualifies(const KeyframeCurve& curve) {
    const int n = curve.keyCount();
    if (n > 3) {
        return false;
    }
    if (n < 2) {
        return true;
    }
    return std::fabs(curve.key(0).time) <= kRangeFastFormTimeTolerance &&
           std::fabs(curve.key(n - 1).time - 1.0f) <= kRangeFastFormTimeTolerance;
}

// The fast form of one curve times s; false (form untouched) when the curve does not qualify.
bool rangeBuildFastForm(TwoSegmentPolynomial& form, const KeyframeCurve& curve, float s) {
    if (!rangeCurveQualifies(curve)) {
        return false;
    }
    form = TwoSegmentPolynomial();
    const int n = curve.keyCount();
    if (n == 1) {
        form.segment0[3] = curve.key(0).value;
        form.segment1[3] = curve.key(0).value;
    } else if (n >= 2) {
        for (int i = 0; i < 2; ++i) {
            float* segment = i == 0 ? form.segment0 : form.segment1;
            if (i + 1 < n) {
                CurveCache<float> cache;
                curve.computeCacheSegment(cache, i, i + 1, 0.0f);
                for (int c = 0; c < 4; ++c) {
                    segment[c] = cache.coefficients[c];
                }
            } else {
                for (int c = 0; c < 4; ++c) {
                    segment[c] = form.segment0[c];
                }
            }
        }
        form.split = n == 3 ? curve.key(1).time : 1.0f;
    }
    for (int c = 0; c < 4; ++c) {
        form.segment0[c] *= s;
        form.segment1[c] *= s;
    }
    return true;
}

// Widens (low, high) by every value the curve takes between and at its keys.
void rangeWidenByCurve(const KeyframeCurve& curve, float& low, float& high) {
    auto widen = [&low, &high](float v) {
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    };
    const int n = curve.keyCount();
    if (n == 0) {
        return;
    }
    widen(curve.key(0).value);
    for (int i = 0; i + 1 < n; ++i) {
        CurveCache<float> cache;
        curve.computeCacheSegment(cache, i, i + 1, 0.0f);
        const float a = cache.coefficients[0];
        const float b = cache.coefficients[1];
        const float c = cache.coefficients[2];
        const float d = cache.coefficients[3];
        const float length = curve.key(i + 1).time - curve.key(i).time;
        auto valueAt = [&](float u) { return ((a * u + b) * u + c) * u + d; };
        // The derivative 3a u^2 + 2b u + c: its roots inside the segment are the extremes.
        const float qa = 3.0f * a;
        const float qb = 2.0f * b;
        float roots[2];
        int rootCount = 0;
        if (std::fabs(qa) > 1.0e-12f) {
            const float disc = qb * qb - 4.0f * qa * c;
            if (disc >= 0.0f) {
                const float root = std::sqrt(disc);
                roots[rootCount++] = (-qb + root) / (2.0f * qa);
                roots[rootCount++] = (-qb - root) / (2.0f * qa);
            }
        } else if (std::fabs(qb) > 1.0e-12f) {
            roots[rootCount++] = -c / qb;
        }
        for (int r = 0; r < rootCount; ++r) {
            if (roots[r] >= 0.0f && roots[r] < length) {
                widen(valueAt(roots[r]));
            }
        }
        widen(curve.key(i + 1).value);
    }
}

uint32_t rangeXorshiftOutput(uint32_t& x, uint32_t& y, uint32_t& z, uint32_t& w) {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

} // namespace

// ---- TwoSegmentPolynomial ----

float TwoSegmentPolynomial::evaluate(float t) const {
    if (split < t) {
        const float u = t - split;
        return ((segment1[0] * u + segment1[1]) * u + segment1[2]) * u + segment1[3];
    }
    return ((segment0[0] * t + segment0[1]) * t + segment0[2]) * t + segment0[3];
}

// ---- RangeCurve ----

RangeCurve::RangeCurve() : maxCurve(kParticleCurveKeyLabel), minCurve(kParticleCurveKeyLabel) {
    rangeSetDefaultCurve(maxCurve, 1.0f);
    rangeSetDefaultCurve(minCurve, 0.0f);
    buildFastForms();
}

float RangeCurve::evaluate(float t, float r) {
    if (mode == kRangeConstant) {
        return scalar;
    }
    if (mode == kRangeRandomBetweenConstants) {
        const float low = minCurve.keyCount() > 0 ? minCurve.key(0).value : 0.0f;
        const float high = maxCurve.keyCount() > 0 ? maxCurve.key(0).value : 0.0f;
        return (low * scalar) * (1.0f - r) + (high * scalar) * r;
    }
    if (fastFormsValid == 0) {
        return evaluateCurves(t, r);
    }
    return fastMin.evaluate(t) * (1.0f - r) + fastMax.evaluate(t) * r;
}

float RangeCurve::evaluateCurves(float t, float r) {
    const float v = maxCurve.evaluate(t) * scalar;
    if (mode == kRangeRandomBetweenCurves) {
        return (minCurve.evaluate(t) * scalar) * (1.0f - r) + v * r;
    }
    return v;
}

bool RangeCurve::canUseFastForms() const {
    if (!rangeCurveQualifies(maxCurve)) {
        return false;
    }
    const bool twoCurves = mode == kRangeRandomBetweenCurves || mode == kRangeRandomBetweenConstants;
    return !twoCurves || rangeCurveQualifies(minCurve);
}

bool RangeCurve::buildFastForms() {
    const bool twoCurves = mode == kRangeRandomBetweenCurves || mode == kRangeRandomBetweenConstants;
    const bool maxBuilt = rangeBuildFastForm(fastMax, maxCurve, scalar);
    const bool minBuilt = rangeBuildFastForm(fastMin, twoCurves ? minCurve : maxCurve, scalar);
    return maxBuilt && minBuilt;
}

void RangeCurve::valueRange(float& low, float& high) const {
    low = std::numeric_limits<float>::infinity();
    high = -std::numeric_limits<float>::infinity();
    rangeWidenByCurve(maxCurve, low, high);
    if (mode == kRangeRandomBetweenCurves || mode == kRangeRandomBetweenConstants) {
        rangeWidenByCurve(minCurve, low, high);
    }
    low *= scalar;
    high *= scalar;
}

float RangeCurve::maxValue() const {
    if (mode == kRangeConstant) {
        return scalar;
    }
    float low = 0.0f;
    float high = 0.0f;
    valueRange(low, high);
    const float top = std::fmax(low, high);
    return std::isfinite(top) ? top : 0.0f;
}

template <typename Kind> void RangeCurve::transfer(Kind& kind) {
    kind.transfer(scalar, "scalar");
    transferParticleCurveField(kind, maxCurve, "maxCurve");
    transferParticleCurveField(kind, minCurve, "minCurve");
    kind.transfer(mode, "mode");
    kind.align();
    if constexpr (Kind::kIsReading) {
        rebuildFastForms();
    }
}

// ---- RangeGradient ----

ColorRGBA32 RangeGradient::evaluate(float t, uint32_t w) const {
    switch (mode) {
    case kGradientColor:
        return maxColor;
    case kGradientGradient:
        return maxGradient.evaluate(t);
    case kGradientRandomBetweenColors:
        return ColorRGBA32::fromWord(blendPackedColors(minColor.toWord(), maxColor.toWord(), w));
    default:
        return ColorRGBA32::fromWord(
            blendPackedColors(minGradient.evaluate(t).toWord(), maxGradient.evaluate(t).toWord(), w));
    }
}

ColorRGBA32 RangeGradient::lerpColors(uint32_t weight) const {
    return ColorRGBA32::fromWord(blendPackedColors(minColor.toWord(), maxColor.toWord(), weight));
}

ColorRGBA32 RangeGradient::evaluateGradientPair(float t, uint32_t w) const {
    return ColorRGBA32::fromWord(
        blendPackedColors(minGradient.evaluate(t).toWord(), maxGradient.evaluate(t).toWord(), w));
}

void RangeGradient::buildFastForm(FastGradient forms[2]) const {
    maxGradient.buildEvaluationTable(forms[0]);
    if (mode != kGradientColor && mode != kGradientGradient && mode != kGradientRandomBetweenColors) {
        minGradient.buildEvaluationTable(forms[1]);
    }
}

ColorRGBA32 RangeGradient::evaluateFastPair(const FastGradient forms[2], float t, uint32_t w) {
    return ColorRGBA32::fromWord(blendPackedColors(forms[1].evaluate(t), forms[0].evaluate(t), w));
}

uint32_t FastGradient::evaluate(float t) const {
    const uint32_t n = count > 16u ? 16u : count;
    if (n == 0) {
        return 0xFFFFFFFFu;
    }
    const uint32_t q = std::clamp<uint32_t>(gradientTimeToFixed(t), times[0], times[n - 1]);
    for (uint32_t i = 1; i < n; ++i) {
        if (q <= times[i]) {
            const uint32_t weight = ((q - times[i - 1]) * reciprocals[i]) >> 16;
            return blendPackedColors(colors[i - 1], colors[i], weight);
        }
    }
    return 0xFFFFFFFFu;
}

template <typename Kind> void RangeGradient::transfer(Kind& kind) {
    transferParticleGradientField(kind, maxGradient, "maxGradient");
    transferParticleGradientField(kind, minGradient, "minGradient");
    transferValueField(kind, minColor, "minColor");
    transferValueField(kind, maxColor, "maxColor");
    kind.transfer(mode, "mode");
    kind.align();
}

#define VIREO_RANGE_VALUE_TRANSFERS(Type)                                                                    \
    template void Type::transfer<TypeTreeBuilder>(TypeTreeBuilder&);                                         \
    template void Type::transfer<StreamReader>(StreamReader&);                                               \
    template void Type::transfer<SwappedStreamReader>(SwappedStreamReader&);                                 \
    template void Type::transfer<StreamWriter>(StreamWriter&);                                               \
    template void Type::transfer<ConvertingReader>(ConvertingReader&);                                       \
    template void Type::transfer<ReferenceRemapper>(ReferenceRemapper&)

VIREO_RANGE_VALUE_TRANSFERS(RangeCurve);
VIREO_RANGE_VALUE_TRANSFERS(RangeGradient);

// ---- colours and random numbers ----

uint32_t blendPackedColors(uint32_t c0, uint32_t c1, uint32_t w) {
    const uint32_t low = (c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * w) >> 8);
    const uint32_t high = (c0 & 0xFF00FF00u) + ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * w);
    return (low & 0x00FF00FFu) | (high & 0xFF00FF00u);
}

uint32_t particleRandomWord(uint32_t s) {
    uint32_t x = s;
    uint32_t y = x * kRangeSeedMultiplier + 1u;
    uint32_t z = y * kRangeSeedMultiplier + 1u;
    uint32_t w = z * kRangeSeedMultiplier + 1u;
    return rangeXorshiftOutput(x, y, z, w);
}

float particleRandom(uint32_t seed, uint32_t salt) {
    return static_cast<float>(particleRandomWord(seed - salt) & 0x7FFFFFu) * kParticleRandomUnitScale;
}

void randomTripleFromSeed(float out[3], uint32_t s) {
    uint32_t x = s;
    uint32_t y = x * kRangeSeedMultiplier + 1u;
    uint32_t z = y * kRangeSeedMultiplier + 1u;
    uint32_t w = z * kRangeSeedMultiplier + 1u;
    for (int i = 0; i < 3; ++i) {
        out[i] = static_cast<float>(rangeXorshiftOutput(x, y, z, w) & 0x7FFFFFu) * kParticleRandomUnitScale;
    }
}

void speedRangeToScaleOffset(float& scale, float& offset, const Vector2& range) {
    const float span = range.y - range.x;
    if (!(span > 0.0f) || !std::isfinite(span)) {
        scale = 0.0f;
        offset = 0.0f;
        return;
    }
    scale = 1.0f / span;
    offset = -range.x * scale;
    if (!std::isfinite(scale) || !std::isfinite(offset)) {
        scale = 0.0f;
        offset = 0.0f;
    }
}

uint16_t gradientTimeToFixed(float t) {
    return quantizeUnitToUInt16(t);
}

} // namespace vireo
