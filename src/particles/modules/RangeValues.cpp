/*
 * Evaluates, bounds and integrates numbers and colours that vary over normalised age and between
 * particles. RangeCurve::evaluate picks a path by mode; its curve modes use cubic forms with the
 * scalar already multiplied in while fastFormsValid is set, so a change of curve, scalar or mode
 * needs rebuildFastForms before the next evaluation. The integral code works on copies of those
 * forms or on general piecewise forms, the max curve in slot 0 and the min curve in slot 1.
 * Gradients blend packed colours with integer weights. Random numbers are computed afresh from a
 * seed and keep no state, so a particle gets the same number at each step.
 */
#include "particles/modules/RangeValues.h"

#include "particles/ParticleTransfer.h"
#include "serialize/ValueTypeTransfers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vireo {

namespace {

// The multiplier of the seeding rule.
constexpr uint32_t kRangeSeedMultiplier = 0x6C078965u;

void rangeSetDefaultCurve(KeyframeCurve& curve, float value) {
    curve.keys.setLabel(kParticleCurveKeyLabel);
    curve.keys.clear();
    curve.keys.pushBack(Keyframe(0.0f, value));
    curve.keys.pushBack(Keyframe(1.0f, value));
    curve.invalidateCache();
}

// The fast form of one curve times s; false (form untouched) when the curve does not qualify.
bool rangeBuildFastForm(TwoPieceCubicCurve& form, const KeyframeCurve& curve, float s) {
    return form.buildFrom(curve, s);
}

// Widens (low, high) by every value the curve takes between and at its keys.
void rangeWidenByCurve(const KeyframeCurve& curve, float& low, float& high) {
    // fmin and fmax return the other operand when one is NaN, so a NaN sample leaves the bounds as
    // they were.
    auto widen = [&low, &high](float v) {
        low = std::fmin(low, v);
        high = std::fmax(high, v);
    };
    const int n = curve.keyCount();
    // Without keys the bounds stay untouched, which is how valueRange comes to return its
    // infinities.
    if (n == 0) {
        return;
    }
    widen(curve.key(0).value);
    for (int i = 0; i + 1 < n; ++i) {
        CurveCache<float> cache;
        // The cubic runs in time since key i, highest power first, not in a 0 to 1 fraction; that
        // is why the roots below are compared with length.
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
        // A vanishing cubic term is handled as a quadratic, since dividing by 2 qa would blow up.
        // With a = 0, b = -1, c = 1, d = 0 over a length of 1, the root is -1 / -2 = 0.5 and the
        // value there 0.25, above both end keys of 0.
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
            // A root at length itself is left out because the right key's value is added after the
            // loop.
            if (roots[r] >= 0.0f && roots[r] < length) {
                widen(valueAt(roots[r]));
            }
        }
        widen(curve.key(i + 1).value);
    }
}

// The same step as RandomGenerator::nextUInt32, on words passed by reference so that repeated
// calls continue one sequence.
uint32_t rangeXorshiftOutput(uint32_t& x, uint32_t& y, uint32_t& z, uint32_t& w) {
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return w;
}

} // namespace

// ---- RangeCurve ----

RangeCurve::RangeCurve() : maxCurve(kParticleCurveKeyLabel), minCurve(kParticleCurveKeyLabel) {
    rangeSetDefaultCurve(maxCurve, 1.0f);
    rangeSetDefaultCurve(minCurve, 0.0f);
    buildFastForms();
}

namespace {

// A key that evaluates to a number: finite time and value, slopes that are not NaN (+infinity marks a
// stepped key).
bool rangeKeyIsNumeric(const Keyframe& key) {
    return std::isfinite(key.time) && std::isfinite(key.value) && !std::isnan(key.inSlope) &&
           !std::isnan(key.outSlope);
}

// A curve with a key that is not numeric becomes the flat curve of value; true when it did.
bool rangeRepairCurve(KeyframeCurve& curve, float value) {
    for (const Keyframe& key : curve.keys) {
        if (!rangeKeyIsNumeric(key)) {
            // One bad key discards the whole curve. The return must follow directly, because
            // clearing the keys invalidates the loop's iterator.
            curve.keys.clear();
            curve.keys.pushBack(Keyframe(0.0f, value));
            curve.keys.pushBack(Keyframe(1.0f, value));
            curve.invalidateCache();
            return true;
        }
    }
    return false;
}

} // namespace

bool RangeCurve::repairNonNumericKeys() {
    // Both repairs run before the test; with the calls inside the || a repaired max curve would
    // leave the min curve unchecked.
    const bool maxRepaired = rangeRepairCurve(maxCurve, 1.0f);
    const bool minRepaired = rangeRepairCurve(minCurve, 0.0f);
    if (maxRepaired || minRepaired) {
        rebuildFastForms();
        return true;
    }
    return false;
}

float RangeCurve::evaluate(float t, float r) {
    if (mode == kRangeConstant) {
        return scalar;
    }
    if (mode == kRangeRandomBetweenConstants) {
        // Only the first key of each curve counts in this mode, and an empty curve counts as 0.
        // With scalar 2, keys 1 and 3 and r = 0.25 the result is 2 * 0.75 + 6 * 0.25 = 3.
        const float low = minCurve.keyCount() > 0 ? minCurve.key(0).value : 0.0f;
        const float high = maxCurve.keyCount() > 0 ? maxCurve.key(0).value : 0.0f;
        return (low * scalar) * (1.0f - r) + (high * scalar) * r;
    }
    if (fastFormsValid == 0) {
        return evaluateCurves(t, r);
    }
    // The scalar is already inside the forms and must not be applied again. In the single-curve
    // mode both forms come from the max curve, so r has no effect beyond rounding.
    return fastMin.evaluate(t) * (1.0f - r) + fastMax.evaluate(t) * r;
}

// Reads the max curve over t even in the two constant modes, which is why evaluate answers those
// before it comes here.
float RangeCurve::evaluateCurves(float t, float r) {
    const float v = maxCurve.evaluate(t) * scalar;
    if (mode == kRangeRandomBetweenCurves) {
        return (minCurve.evaluate(t) * scalar) * (1.0f - r) + v * r;
    }
    return v;
}

bool RangeCurve::canUseFastForms() const {
    if (!TwoPieceCubicCurve::canRepresent(maxCurve)) {
        return false;
    }
    const bool twoCurves = mode == kRangeRandomBetweenCurves || mode == kRangeRandomBetweenConstants;
    return !twoCurves || TwoPieceCubicCurve::canRepresent(minCurve);
}

bool RangeCurve::buildFastForms() {
    const bool twoCurves = mode == kRangeRandomBetweenCurves || mode == kRangeRandomBetweenConstants;
    const bool maxBuilt = rangeBuildFastForm(fastMax, maxCurve, scalar);
    // Filling fastMin from the max curve in the single-curve modes spares evaluate a branch on
    // mode. The results are kept in locals so that the second form is built even when the first
    // fails.
    const bool minBuilt = rangeBuildFastForm(fastMin, twoCurves ? minCurve : maxCurve, scalar);
    return maxBuilt && minBuilt;
}

void RangeCurve::valueRange(float& low, float& high) const {
    // Starting from inverted infinities lets the first value seen set both bounds.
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
    // valueRange reads the max curve whatever the mode, while a constant record ignores its
    // curves, so this case has to be answered first.
    if (mode == kRangeConstant) {
        return scalar;
    }
    float low = 0.0f;
    float high = 0.0f;
    valueRange(low, high);
    // A negative scalar turns the pair round: values 1 and 3 times -2 arrive as -2 and -6, and the
    // larger is the first. Empty curves give an infinity, or NaN with a scalar of 0, and both
    // become 0 below.
    const float top = std::fmax(low, high);
    return std::isfinite(top) ? top : 0.0f;
}

bool RangeCurve::buildPolynomials(PiecewiseCubicCurve forms[2]) const {
    const bool twoCurves = mode == kRangeRandomBetweenCurves || mode == kRangeRandomBetweenConstants;
    bool built = true;
    for (int i = 0; i < 2; ++i) {
        forms[i] = PiecewiseCubicCurve{};
        if (!forms[i].buildFrom(i == 1 && twoCurves ? minCurve : maxCurve, scalar)) {
            // Clears whatever the failed build wrote, so that a caller ignoring the result
            // integrates zero instead of part of a curve. The loop goes on, and the other form is
            // still filled.
            forms[i] = PiecewiseCubicCurve{};
            built = false;
        }
    }
    return built;
}

namespace {

// The integral range of values constant over [0, 1]: from 0 to each value times the factor (1 for the
// first integral, one half for the second).
void rangeConstantIntegrals(const float* values, int count, float factor, float& low, float& high) {
    // Zero belongs to the range because an integral is 0 at age 0: values 2 and 4 with factor 0.5
    // give 0 to 2, not 1 to 2.
    low = 0.0f;
    high = 0.0f;
    for (int i = 0; i < count; ++i) {
        low = std::fmin(low, values[i] * factor);
        high = std::fmax(high, values[i] * factor);
    }
}

// The constants of a record whose value does not change with time (modes 0 and 3); false for curves.
bool rangeConstantValues(const RangeCurve& record, float values[2], int& count) {
    if (record.mode == kRangeConstant) {
        values[0] = record.scalar;
        count = 1;
        return true;
    }
    if (record.mode == kRangeRandomBetweenConstants) {
        // An empty curve counts as 0 here as in evaluate, so the bounds agree with the values.
        values[0] = (record.minCurve.keyCount() > 0 ? record.minCurve.key(0).value : 0.0f) * record.scalar;
        values[1] = (record.maxCurve.keyCount() > 0 ? record.maxCurve.key(0).value : 0.0f) * record.scalar;
        count = 2;
        return true;
    }
    return false;
}

// The integral range of the record's curves, integrated once or twice.
void rangeCurveIntegrals(const RangeCurve& record, bool twice, float& low, float& high) {
    float constants[2];
    int constantCount = 0;
    const float factor = twice ? 0.5f : 1.0f;
    if (rangeConstantValues(record, constants, constantCount)) {
        rangeConstantIntegrals(constants, constantCount, factor, low, high);
        return;
    }
    CurveRange ranges[2];
    if (record.fastFormsValid != 0) {
        // Works on copies because integration changes a form in place, and evaluate still needs
        // the record's own forms. The integration comes before the range call, which reads its
        // result.
        TwoPieceCubicCurve forms[2] = {record.fastMax, record.fastMin};
        for (int i = 0; i < 2; ++i) {
            if (twice) {
                forms[i].integrateTwice();
                ranges[i] = forms[i].sampleDoubleIntegralRange();
            } else {
                forms[i].integrate();
                ranges[i] = forms[i].findIntegralRange();
            }
        }
    } else {
        PiecewiseCubicCurve forms[2];
        if (!record.buildPolynomials(forms)) {
            // No form holds the curve: the integrals stay between 0 and the value range's ends.
            float valueLow = 0.0f;
            float valueHigh = 0.0f;
            record.valueRange(valueLow, valueHigh);
            // An infinite end, as from a curve without keys, is replaced by 0. Values between 1
            // and 3 give the bound 0 to 3, or 0 to 1.5 when integrated twice: wide, but no
            // integral over [0, 1] can leave it.
            const float ends[2] = {std::isfinite(valueLow) ? valueLow : 0.0f,
                                   std::isfinite(valueHigh) ? valueHigh : 0.0f};
            rangeConstantIntegrals(ends, 2, factor, low, high);
            return;
        }
        for (int i = 0; i < 2; ++i) {
            if (twice) {
                forms[i].integrateTwice();
                ranges[i] = forms[i].sampleDoubleIntegralRange();
            } else {
                forms[i].integrate();
                ranges[i] = forms[i].findIntegralRange();
            }
        }
    }
    // A particle's value blends the two forms with weights r and 1 - r, so it lies between them at
    // each age and the outer bounds cover all r in [0, 1].
    low = std::fmin(ranges[0].minimum, ranges[1].minimum);
    high = std::fmax(ranges[0].maximum, ranges[1].maximum);
}

} // namespace

// Both flags are stored because value has to read the same set of forms, with the evaluation that
// matches how often they were integrated. With fast set, the record's fast forms are copied
// without a look at fastFormsValid.
void IntegratedRangeCurve::build(const RangeCurve& curve, bool fast, bool twice) {
    useFast = fast;
    doubled = twice;
    if (fast) {
        fastForms[0] = curve.fastMax;
        fastForms[1] = curve.fastMin;
    } else {
        // The result is dropped: a curve that does not fit leaves a zero form and adds no
        // displacement. rangeCurveCanIntegrate tells beforehand whether that would happen.
        curve.buildPolynomials(forms);
    }
    for (int i = 0; i < 2; ++i) {
        if (fast) {
            twice ? fastForms[i].integrateTwice() : fastForms[i].integrate();
        } else {
            twice ? forms[i].integrateTwice() : forms[i].integrate();
        }
    }
}

float IntegratedRangeCurve::value(int form, float t) const {
    if (useFast) {
        return doubled ? fastForms[form].evaluateDoubleIntegral(t) : fastForms[form].evaluateIntegral(t);
    }
    return doubled ? forms[form].evaluateDoubleIntegral(t) : forms[form].evaluateIntegral(t);
}

bool rangeCurveCanIntegrate(const RangeCurve& curve) {
    if (curve.fastFormsValid != 0) {
        return true;
    }
    // A trial build whose forms are thrown away; a record without valid fast forms pays for two
    // builds on each call.
    PiecewiseCubicCurve forms[2];
    return curve.buildPolynomials(forms);
}

void RangeCurve::integralRange(float& low, float& high) const {
    rangeCurveIntegrals(*this, false, low, high);
}

void RangeCurve::doubleIntegralRange(float& low, float& high) const {
    rangeCurveIntegrals(*this, true, low, high);
}

template <typename Kind> void RangeCurve::transfer(Kind& kind) {
    kind.transfer(scalar, "scalar");
    transferKeyframeCurveField(kind, maxCurve, "maxCurve");
    transferKeyframeCurveField(kind, minCurve, "minCurve");
    kind.transfer(mode, "mode");
    kind.align();
    // Comes after all fields are read, since the forms depend on the curves, the scalar and the
    // mode together.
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
        // The blend divides by 256 while w ends at 255, so the max colour is not quite reached:
        // from 0 to 255 with w = 255 a channel gives 65025 >> 8 = 254.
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
    // Matches the default case of evaluate: modes outside the three named ones use both gradients.
    // In those three forms[1] is left as it was, so evaluateFastPair must not be used with them.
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
    // Clamping to the first and last key keeps the unsigned subtraction below from wrapping and
    // lets times outside the keys take the end colours.
    const uint32_t q = std::clamp<uint32_t>(gradientTimeToFixed(t), times[0], times[n - 1]);
    for (uint32_t i = 1; i < n; ++i) {
        if (q <= times[i]) {
            // A time equal to a key belongs to the span that ends there. With a reciprocal of 512,
            // 16384 units past the previous key give 8388608 >> 16 = 128, halfway on the 256 scale
            // of blendPackedColors.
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

// The transfer templates are defined in a source file, so each archive kind needs an explicit
// instantiation here; a kind left out fails at link time when used. The last line has no semicolon
// because the use supplies it.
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
    // Each channel has eight spare bits above it, and a negative difference wraps modulo 2^32
    // until the mask removes the excess. From 200 to 100 with w = 128, the other channels 0, the
    // shifted product is 0xFFFFCE; adding 200 gives 0x1000096, whose low byte is 150.
    const uint32_t low = (c0 & 0x00FF00FFu) + ((((c1 & 0x00FF00FFu) - (c0 & 0x00FF00FFu)) * w) >> 8);
    // This pair is moved down eight bits before the multiplication, so the product lands back in
    // its own place and needs no shift afterwards.
    const uint32_t high = (c0 & 0xFF00FF00u) + ((((c1 >> 8) & 0x00FF00FFu) - ((c0 & 0xFF00FF00u) >> 8)) * w);
    return (low & 0x00FF00FFu) | (high & 0xFF00FF00u);
}

// Equals the first nextUInt32 of a RandomGenerator seeded with s, without touching any shared
// generator.
uint32_t particleRandomWord(uint32_t s) {
    uint32_t x = s;
    uint32_t y = x * kRangeSeedMultiplier + 1u;
    uint32_t z = y * kRangeSeedMultiplier + 1u;
    uint32_t w = z * kRangeSeedMultiplier + 1u;
    return rangeXorshiftOutput(x, y, z, w);
}

float particleRandom(uint32_t seed, uint32_t salt) {
    // The unsigned subtraction may wrap, which is well defined. Different salts start different
    // states, so the uses of one particle's seed draw separate numbers.
    return static_cast<float>(particleRandomWord(seed - salt) & 0x7FFFFFu) * kParticleRandomUnitScale;
}

void randomTripleFromSeed(float out[3], uint32_t s) {
    uint32_t x = s;
    uint32_t y = x * kRangeSeedMultiplier + 1u;
    uint32_t z = y * kRangeSeedMultiplier + 1u;
    uint32_t w = z * kRangeSeedMultiplier + 1u;
    for (int i = 0; i < 3; ++i) {
        // The state carries over between the rounds; the first number equals particleRandom(s, 0).
        out[i] = static_cast<float>(rangeXorshiftOutput(x, y, z, w) & 0x7FFFFFu) * kParticleRandomUnitScale;
    }
}

void speedRangeToScaleOffset(float& scale, float& offset, const Vector2& range) {
    const float span = range.y - range.x;
    // Written as a negated comparison so that a NaN span is caught as well.
    if (!(span > 0.0f) || !std::isfinite(span)) {
        scale = 0.0f;
        offset = 0.0f;
        return;
    }
    // A range of 2 to 6 gives scale 0.25 and offset -0.5, so a speed of 4 maps to 0.5.
    scale = 1.0f / span;
    offset = -range.x * scale;
    // A tiny positive span passes the first test, yet its reciprocal can overflow: 1e-40 would
    // give infinity.
    if (!std::isfinite(scale) || !std::isfinite(offset)) {
        scale = 0.0f;
        offset = 0.0f;
    }
}

uint16_t gradientTimeToFixed(float t) {
    return quantizeUnitToUInt16(t);
}

} // namespace vireo
