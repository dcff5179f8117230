#pragma once
// Piecewise cubic curves for fast evaluation: a keyframe curve over the normalised time
// [0, 1] turned into cubic polynomials, integrated in place once or twice, evaluated, and searched for the
// range of its integrals. The two-piece form holds curves of at most three keys; the general form up to
// eight pieces. Coefficients (a, b, c, d) are highest power first: a t^3 + b t^2 + c t + d, t measured from
// the piece's start.

#include "math/AnimationCurve.h"

#include <cstdint>

namespace vireo {

// The first key's time may differ from 0, and the last key's from 1, by less than these for the two-piece
// form.
inline constexpr float kCurveTimeTolerance = 1.0e-4f;
inline constexpr float kCurveEndTolerance = 1.0e-4f;
// The end time of the last piece of the general form.
inline constexpr float kCurveEndTime = 1.0f;
// Below this leading coefficient a cubic is solved as a quadratic.
inline constexpr float kCubicLeadingTolerance = 1.0e-6f;
// The range searches start at (kRangeSearchStart, -kRangeSearchStart).
inline constexpr float kRangeSearchStart = 3.0e38f;
// The double integrals are sampled at 20 times from kCurveSampleStart by kCurveSampleStep (0 to 1).
inline constexpr float kCurveSampleStart = 0.0f;
inline constexpr float kCurveSampleStep = 1.0f / 19.0f;
inline constexpr int32_t kCurveSampleCount = 20;
inline constexpr int32_t kPiecewiseCurveMaxPieces = 8;

// A minimum and a maximum.
struct CurveRange {
    float minimum = kRangeSearchStart;
    float maximum = -kRangeSearchStart;

    // minimum = min(minimum, x), maximum = max(maximum, x).
    void include(float x);
};

// The real roots (0 to 3) of a x^3 + b x^2 + c x + d, written to roots; a below kCubicLeadingTolerance in
// size solves the quadratic.
int32_t solveCubicRoots(float a, float b, float c, float d, float roots[3]);
// The roots of a x^2 + b x + c: one (-c / b) when a is below its small tolerance and b is not, two when
// the discriminant is not negative, else none.
int32_t solveCurveQuadratic(float a, float b, float c, float roots[2]);
// One real root of x^3 + a x^2 + b x + c (closed form).
float solveMonicCubicRealRoot(float a, float b, float c);

struct TwoPieceCubicCurve {
    float pieceA[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    float pieceB[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Where piece B starts: piece A is evaluated at t, piece B at t - splitTime.
    float splitTime = 1.0f;
    // The first integral of piece A over [0, splitTime] (filled by integrateTwice).
    float splitIntegral = 0.0f;

    // True for 0 or 1 key; for 2 or 3 keys when the first key is at 0 and the last at 1 (within their
    // tolerances); false for more.
    static bool canRepresent(const KeyframeCurve& curve);
    // False (the curve untouched) when it cannot be represented.
    bool buildFrom(const KeyframeCurve& curve, float scale);
    // Replaces curve by two keys at 0 and 1 of the values (a straight line) and builds from it at scale 1.
    bool buildLinear(KeyframeCurve& curve, float atStart, float atEnd);
    void integrate();
    void integrateTwice();
    // The curve's value at t (the coefficients as built). Inline: the particle modules evaluate it for
    // every particle and step. Piece B counts from where t passes splitTime.
    float evaluate(float t) const {
        const float u = t - splitTime;
        const float* p = u > 0.0f ? pieceB : pieceA;
        const float at = u > 0.0f ? u : t;
        return ((p[0] * at + p[1]) * at + p[2]) * at + p[3];
    }
    float evaluateIntegral(float x) const;
    float evaluateDoubleIntegral(float x) const;
    // The exact extrema of the first integral over [0, 1] (integrated coefficients), t = 0 included.
    CurveRange findIntegralRange() const;
    CurveRange sampleDoubleIntegralRange() const;
};

struct PiecewiseCubicCurve {
    float coefficients[kPiecewiseCurveMaxPieces][4] = {};
    float integralAtStart[kPiecewiseCurveMaxPieces] = {};
    float doubleIntegralAtStart[kPiecewiseCurveMaxPieces] = {};
    float pieceEnd[kPiecewiseCurveMaxPieces] = {};
    int32_t pieceCount = 0;

    // The pieces the curve needs: keys - 1, one more when the first key is not at 0, one more when the
    // last is not at 1.
    static int32_t countPieces(const KeyframeCurve& curve);
    // True when the curve needs at most 8 pieces.
    static bool canRepresent(const KeyframeCurve& curve);
    // False (the form untouched) when the curve cannot be represented.
    bool buildFrom(const KeyframeCurve& curve, float scale);
    void integrate();
    void integrateTwice();
    float pieceStart(int32_t piece) const { return piece > 0 ? pieceEnd[piece - 1] : 0.0f; }
    // The piece that holds x: the first whose end is at or above x; beyond every end, the last (its
    // polynomial carries on past the end, as the two-piece form's last piece does).
    int32_t findPiece(float x) const;
    float evaluate(float x) const;
    float evaluateIntegral(float x) const;
    float evaluateDoubleIntegral(float x) const;
    // The exact extrema of the first integral over the pieces (integrated coefficients), t = 0 included.
    CurveRange findIntegralRange() const;
    CurveRange sampleDoubleIntegralRange() const;
};

} // namespace vireo
