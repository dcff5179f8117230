#pragma once
// The value records of the particle modules: RangeCurve (a number that may vary over a particle's
// normalised age and between particles: a constant, a curve, a random blend of two curves or of two
// constants) with its two-segment polynomial fast forms, RangeGradient (the same for colours), and the
// per-particle random numbers that modules derive from a particle's fixed seed.
//
// Stored layout of RangeCurve: scalar (f32), maxCurve, minCurve (keyframe curves), mode (i16), then
// alignment to 4; every read rebuilds the fast forms. Stored layout of RangeGradient: maxGradient,
// minGradient (colour gradients), minColor, maxColor (packed colours, never byte-swapped), mode (i16),
// then alignment to 4. Neither declares a version nor holds a reference.

#include "math/AnimationCurve.h"
#include "math/Color.h"
#include "math/ColorGradient.h"
#include "math/Vector.h"
#include "particles/ParticleTransfer.h"
#include "ui/curves/PiecewiseCubicCurve.h"

#include <cstdint>

namespace vireo {

// The label of the key storage that particle curves allocate themselves.
inline constexpr MemoryLabel kParticleCurveKeyLabel = 58;
// Type names of the stored records.
inline constexpr char kRangeCurveTypeName[] = "RangeCurve";
inline constexpr char kRangeGradientTypeName[] = "RangeGradient";

// The per-particle unit scale: 23 random bits onto [0, 1).
inline constexpr float kParticleRandomUnitScale = 1.0f / 8388608.0f;

enum RangeCurveMode : int16_t {
    kRangeConstant = 0,
    kRangeCurve = 1,
    kRangeRandomBetweenCurves = 2,
    kRangeRandomBetweenConstants = 3,
};

struct RangeCurve {
    // Scalar 1, mode constant, the max curve two keys of 1 and the min curve two keys of 0; the fast forms
    // are built but not marked valid, so evaluation goes through the curves until the first rebuild.
    RangeCurve();

    // The value at normalised age t for the particle's random number r.
    float evaluate(float t, float r);
    // From the keyframe curves only: the max curve, or in mode 2 the blend of both by r.
    float evaluateCurves(float t, float r);
    // Rebuilds both fast forms from the curves, scalar and mode; true when both could be built.
    bool buildFastForms();
    // Rebuilds and stores the result in fastFormsValid (every reader and setter calls it).
    void rebuildFastForms() { fastFormsValid = buildFastForms() ? 1 : 0; }
    // A curve holding a key with a time or value that is not finite, or a NaN slope (the curve would
    // evaluate to NaN), becomes the flat curve of its default value (1 for the max curve, 0 for the min);
    // true when one did, the fast forms then rebuilt.
    bool repairNonNumericKeys();
    // The max curve, and in modes 2 and 3 also the min curve, qualify for the fast form.
    bool canUseFastForms() const;
    // The lowest and highest value (scaled; not reordered for a negative scalar). A record with no key in
    // either curve gives (+inf, -inf) x scalar.
    void valueRange(float& low, float& high) const;
    // The largest value the record can take, whatever the order of valueRange's pair.
    float maxValue() const;
    // Fills both general forms from the curves times the scalar: the max curve, then the min curve in
    // modes 2 and 3 (else the max curve again). False when a curve needs more pieces than a form holds;
    // that form is left the zero curve.
    bool buildPolynomials(PiecewiseCubicCurve forms[2]) const;
    // The lowest and highest first (double) time integral over [0, 1] of every value the record can take:
    // a constant v gives v t and v t^2 / 2, so modes 0 and 3 take their constants; curves go through the
    // fast forms when valid, else the general forms. A curve no form holds gives the bound its value
    // range allows (0 to the range's ends, halved for the double integral).
    void integralRange(float& low, float& high) const;
    void doubleIntegralRange(float& low, float& high) const;

    template <typename Kind> void transfer(Kind& kind);

    TwoPieceCubicCurve fastMax;
    TwoPieceCubicCurve fastMin;
    float scalar = 1.0f;
    int16_t mode = kRangeConstant;
    uint8_t fastFormsValid = 0;
    KeyframeCurve maxCurve;
    KeyframeCurve minCurve;
};

// A range curve's forms integrated once or twice over normalised age, for placing particles at an age in
// one go: the two-piece fast forms when asked (the caller checks that every curve it combines has them),
// else the general forms.
struct IntegratedRangeCurve {
    void build(const RangeCurve& curve, bool fast, bool twice);
    // The max form's integral at t weighted by r plus the min form's by 1 - r.
    float at(float t, float r) const { return value(0, t) * r + value(1, t) * (1.0f - r); }
    float value(int form, float t) const;

    TwoPieceCubicCurve fastForms[2];
    PiecewiseCubicCurve forms[2];
    bool useFast = false;
    bool doubled = false;
};

// True when the curve can be integrated in closed form: its fast forms are valid, or its general forms
// hold it.
bool rangeCurveCanIntegrate(const RangeCurve& curve);

enum RangeGradientMode : int16_t {
    kGradientColor = 0,
    kGradientGradient = 1,
    kGradientRandomBetweenColors = 2,
    kGradientRandomBetweenGradients = 3,
};

// The integer form of one gradient for a run of particles: its merged key times with the colour at each
// and the reciprocal spans, so that a look-up needs no division (built by the gradient's own table builder).
struct FastGradient : ColorGradientTable {
    // The colour at t: the blend between the merged keys around it; fewer than two merged times (none at
    // all included) give opaque white.
    uint32_t evaluate(float t) const;
};

struct RangeGradient {
    // The colour at normalised age t for the random byte w (0..255), by mode; any mode above 2 blends the
    // two gradients.
    ColorRGBA32 evaluate(float t, uint32_t w) const;
    // The blend of minColor towards maxColor by weight.
    ColorRGBA32 lerpColors(uint32_t weight) const;
    // The blend of minGradient(t) towards maxGradient(t) by the random byte.
    ColorRGBA32 evaluateGradientPair(float t, uint32_t w) const;
    // Fills forms[0] from maxGradient and, in the gradient-pair modes, forms[1] from minGradient.
    void buildFastForm(FastGradient forms[2]) const;
    // The blend of forms[1] towards forms[0] at t by the random byte.
    static ColorRGBA32 evaluateFastPair(const FastGradient forms[2], float t, uint32_t w);

    template <typename Kind> void transfer(Kind& kind);

    ColorGradient maxGradient;
    ColorGradient minGradient;
    ColorRGBA32 minColor{255, 255, 255, 255};
    ColorRGBA32 maxColor{255, 255, 255, 255};
    int16_t mode = kGradientColor;
};

// The records as named fields of a module.
template <typename Kind> void transferRangeCurveField(Kind& kind, RangeCurve& curve, const char* fieldName) {
    transferParticleRecordField(kind, fieldName, kRangeCurveTypeName, &curve, [&] { curve.transfer(kind); });
}
template <typename Kind>
void transferRangeGradientField(Kind& kind, RangeGradient& gradient, const char* fieldName) {
    transferParticleRecordField(kind, fieldName, kRangeGradientTypeName, &gradient,
                                [&] { gradient.transfer(kind); });
}

// The blend of c0 towards c1 by w in 0..256, two channels at a time in 32-bit unsigned arithmetic.
uint32_t blendPackedColors(uint32_t c0, uint32_t c1, uint32_t w);

// The first xorshift output of the state seeded with s (x = s, then three steps of the seeding rule).
uint32_t particleRandomWord(uint32_t s);
// The per-particle number in [0, 1) of a particle's seed and a per-use salt: seed - salt as the state's
// seed, the first output's low 23 bits times the unit scale.
float particleRandom(uint32_t seed, uint32_t salt);
// Three consecutive outputs of the state seeded with s, each as a unit number.
void randomTripleFromSeed(float out[3], uint32_t s);

// scale = 1 / (y - x), offset = -x scale, mapping a speed of x to 0 and y to 1. A range whose span is not a
// positive finite number (equal ends, a reversed range, or ends so large that their difference rounds to
// 0) gives scale 0 and offset 0: every speed maps to 0 rather than to infinity or NaN.
void speedRangeToScaleOffset(float& scale, float& offset, const Vector2& range);

// The clamped time in 16-bit gradient units (NaN reads as 0).
uint16_t gradientTimeToFixed(float t);

} // namespace vireo
