/*
 * Turns keyframe curves into cubic coefficient arrays and works on those arrays alone from then
 * on. The calls have an order: buildFrom fills the coefficients, then either integrate or
 * integrateTwice overwrites them in place, once, and the evaluator must match the step taken last.
 * evaluate reads coefficients as built, evaluateIntegral and findIntegralRange need integrate, and
 * the double-integral functions need integrateTwice. The range search finds turning points by
 * solving the curve's own cubic for its zeros, through the root solvers in the first half.
 */
#include "ui/curves/PiecewiseCubicCurve.h"

#include <algorithm>
#include <cmath>

namespace vireo {

namespace {

// kNearZero of the screen GUI: where piece B of the two-piece form begins to count (the inline
// TwoPieceCubicCurve::evaluate holds the same 0).
constexpr float kCurveNearZero = 0.0f;
// Below this the quadratic's leading coefficient counts as zero.
constexpr float kQuadraticLeadingTolerance = 1.0e-6f;
// Double, like the arithmetic of the monic solver that uses it, so that the cancelling terms there
// lose less precision.
constexpr double kCubicThird = 1.0 / 3.0;

// The Hermite cubic of the span from key i to key i + 1, t measured from key i.
void curveSpanCubic(const KeyframeCurve& curve, int32_t i, float out[4]) {
    KeyframeCurve::Cache cache{};
    curve.computeCacheSegment(cache, i, i + 1, 0.0f);
    for (int k = 0; k < 4; ++k) {
        out[k] = cache.coefficients[k];
    }
}

float polynomial(const float p[4], float t) {
    return ((p[0] * t + p[1]) * t + p[2]) * t + p[3];
}

void setConstant(float p[4], float value) {
    p[0] = p[1] = p[2] = 0.0f;
    p[3] = value;
}

void scaleCoefficients(float p[4], float scale) {
    for (int k = 0; k < 4; ++k) {
        p[k] *= scale;
    }
}

// (a, b, c, d) to (a/4, b/3, c/2, d): P(t) with t P(t) the integral.
void integrateCoefficients(float p[4]) {
    // For 4t^3 the leading 4 becomes 1, so P(t) is t^3 and t P(t) is t^4. Keeping the factor t
    // outside lets the result fit the same four slots.
    p[0] /= 4.0f;
    p[1] /= 3.0f;
    p[2] /= 2.0f;
}

// (a, b, c, d) to (a/20, b/12, c/6, d/2): Q(t) with t^2 Q(t) the double integral.
void integrateCoefficientsTwice(float p[4]) {
    // A constant 2 becomes 1 in the last slot, and t^2 times 1 is its double integral.
    p[0] /= 20.0f;
    p[1] /= 12.0f;
    p[2] /= 6.0f;
    p[3] /= 2.0f;
}

// The integral over [0, L] of the cubic p (as built): L (d + L (c/2 + L (b/3 + L a/4))).
float integralOver(const float p[4], float length) {
    // Reads coefficients that are not yet integrated, so callers must run it before either
    // integrate step on the same piece.
    return length * (p[3] + length * (p[2] / 2.0f + length * (p[1] / 3.0f + length * p[0] / 4.0f)));
}

// Includes the integral at every stationary point of a piece inside [start, end) and at its end; the
// piece's integrated coefficients give back the curve's cubic (a 4, b 3, c 2, d).
template <typename IntegralAt>
void includePieceExtrema(CurveRange& range, const float integrated[4], float start, float end,
                         IntegralAt integralAt) {
    float roots[3];
    // The slope of the integral is the curve itself, so the integral can only turn where the
    // curve's cubic is zero. Undoing the divisions by 4, 3 and 2 recovers that cubic.
    const int32_t count = solveCubicRoots(integrated[0] * 4.0f, integrated[1] * 3.0f, integrated[2] * 2.0f,
                                          integrated[3], roots);
    for (int32_t i = 0; i < count; ++i) {
        // Roots are measured from the piece's start, while integralAt takes curve time.
        const float at = roots[i] + start;
        // A root outside the piece belongs to the polynomial's continuation, which the curve does
        // not follow there.
        if (start <= at && at < end) {
            range.include(integralAt(at));
        }
    }
    // A piece without a turning point has its extremes at its ends. The start needs no call here:
    // it is the previous piece's end, or the time 0 the caller has included.
    range.include(integralAt(end));
}

} // namespace

void CurveRange::include(float x) {
    // With x as the second argument, a NaN fails both comparisons and leaves the range as it was.
    minimum = std::min(minimum, x);
    maximum = std::max(maximum, x);
}

float solveMonicCubicRealRoot(float a, float b, float c) {
    // x = y - a/3 turns x^3 + a x^2 + b x + c into y^3 + p y + q.
    const double A = a;
    // For x^3 - 6x^2 + 11x - 6, with roots 1, 2 and 3, p is 11 - 12 = -1 and q is -16 + 22 - 6 =
    // 0. The discriminant is then -1/27, which leads to the cosine branch.
    const double p = b - A * A * kCubicThird;
    const double q = 2.0 * A * A * A / 27.0 - A * b * kCubicThird + c;
    const double discriminant = q * q / 4.0 + p * p * p / 27.0;
    double y = 0.0;
    if (discriminant >= 0.0) {
        const double s = std::sqrt(discriminant);
        // Cardano's formula, for one real root or repeated ones. cbrt accepts negative arguments,
        // which pow with exponent 1/3 would not.
        y = std::cbrt(-q / 2.0 + s) + std::cbrt(-q / 2.0 - s);
    } else {
        // A negative discriminant forces p below 0, so the square root is real and the division by
        // r^3 below is defined.
        const double r = std::sqrt(-p / 3.0);
        // Rounding can push the quotient slightly past 1 in size, where acos would give NaN.
        const double cosine = std::clamp(-q / (2.0 * r * r * r), -1.0, 1.0);
        // Of the three real roots this picks the largest. In the example r is 0.577 and the angle
        // 30 degrees, so y is 1 and x is 1 + 2 = 3.
        y = 2.0 * r * std::cos(std::acos(cosine) / 3.0);
    }
    return static_cast<float>(y - A * kCubicThird);
}

int32_t solveCurveQuadratic(float a, float b, float c, float roots[2]) {
    if (std::fabs(a) < kQuadraticLeadingTolerance) {
        // A constant has no single root to report, even when it is zero everywhere.
        if (std::fabs(b) < kQuadraticLeadingTolerance) {
            return 0;
        }
        roots[0] = -c / b;
        return 1;
    }
    const float discriminant = b * b - 4.0f * a * c;
    // Written as a negated test so that a NaN discriminant also ends here.
    if (!(discriminant >= 0.0f)) {
        return 0;
    }
    const float s = std::sqrt(discriminant);
    // A zero discriminant gives the same root twice and still counts as two. The smaller root
    // comes first only when a is positive.
    roots[0] = (-b - s) / (2.0f * a);
    roots[1] = (-b + s) / (2.0f * a);
    return 2;
}

int32_t solveCubicRoots(float a, float b, float c, float d, float roots[3]) {
    if (std::fabs(a) < kCubicLeadingTolerance) {
        return solveCurveQuadratic(b, c, d, roots);
    }
    const float r = solveMonicCubicRealRoot(b / a, c / a, d / a);
    // Overflow or NaN in the coefficients shows up in r, and no root is reported then.
    if (!std::isfinite(r)) {
        return 0;
    }
    roots[0] = r;
    // Dividing the cubic by (x - r) leaves this quadratic. With r = 3 in x^3 - 6x^2 + 11x - 6 it
    // is x^2 - 3x + 2, giving 1 and 2. The roots are therefore not sorted: here 3, 1, 2.
    return 1 + solveCurveQuadratic(a, b + a * r, c + b * r + a * r * r, roots + 1);
}

// ---- the two-piece form ----

bool TwoPieceCubicCurve::canRepresent(const KeyframeCurve& curve) {
    const int32_t keys = curve.keyCount();
    if (keys <= 1) {
        return true;
    }
    if (keys > 3) {
        return false;
    }
    // This form has no constant pieces before the first key or after the last, so the keys must
    // span the whole of [0, 1].
    return std::fabs(curve.key(0).time - kCurveNearZero) < kCurveTimeTolerance &&
           std::fabs(curve.key(keys - 1).time - 1.0f) < kCurveEndTolerance;
}

bool TwoPieceCubicCurve::buildFrom(const KeyframeCurve& curve, float scale) {
    // Tested before the members are reset, which is what leaves them unchanged on failure.
    if (!canRepresent(curve)) {
        return false;
    }
    *this = TwoPieceCubicCurve{};
    const int32_t keys = curve.keyCount();
    if (keys == 0) {
        return true;
    }
    if (keys == 1) {
        // splitTime stays 1, and both pieces hold the same constant, so times past 1 give the
        // key's value too.
        pieceA[3] = pieceB[3] = curve.key(0).value * scale;
        return true;
    }
    curveSpanCubic(curve, 0, pieceA);
    if (keys == 2) {
        // With splitTime left at 1, piece B plays no part for times up to 1.
        std::copy(pieceA, pieceA + 4, pieceB);
    } else {
        curveSpanCubic(curve, 1, pieceB);
        splitTime = curve.key(1).time;
    }
    // The polynomial is linear in its coefficients, so scaling all four scales the curve's value
    // at every time.
    scaleCoefficients(pieceA, scale);
    scaleCoefficients(pieceB, scale);
    return true;
}

bool TwoPieceCubicCurve::buildLinear(KeyframeCurve& curve, float atStart, float atEnd) {
    curve.eraseKeys(0, curve.keyCount());
    Keyframe first(0.0f, atStart);
    Keyframe last(1.0f, atEnd);
    // The keys are 1 apart in time, so the slope equals the difference of the values. From 2 to 5
    // all slopes are 3, and the span's cubic reduces to 3t + 2.
    first.inSlope = first.outSlope = last.inSlope = last.outSlope = atEnd - atStart;
    curve.addKey(first);
    curve.addKey(last);
    curve.invalidateCache();
    return buildFrom(curve, 1.0f);
}

void TwoPieceCubicCurve::integrate() {
    // A second call would divide again, so the coefficients must be as built.
    integrateCoefficients(pieceA);
    integrateCoefficients(pieceB);
}

void TwoPieceCubicCurve::integrateTwice() {
    // Must come first: the next line overwrites the coefficients this integral is taken from.
    splitIntegral = integralOver(pieceA, splitTime);
    integrateCoefficientsTwice(pieceA);
    integrateCoefficientsTwice(pieceB);
}

float TwoPieceCubicCurve::evaluateIntegral(float x) const {
    // Past the split u stops at splitTime, so piece A adds its full integral, and v is 0 before
    // it. For a split at 0.4 and x = 0.7, u is 0.4 and v is 0.3.
    const float u = std::min(x, splitTime);
    const float v = x - splitTime > kCurveNearZero ? x - splitTime : 0.0f;
    return u * polynomial(pieceA, u) + v * polynomial(pieceB, v);
}

float TwoPieceCubicCurve::evaluateDoubleIntegral(float x) const {
    const float u = std::min(x, splitTime);
    const float v = x - splitTime > kCurveNearZero ? x - splitTime : 0.0f;
    // The first term carries the integral reached at the split across the time after it. For a
    // constant 2 split at 0.4 and x = 1: 0.8 * 0.6 + 0.16 + 0.36 = 1, which is 2 x^2 / 2.
    return splitIntegral * v + u * u * polynomial(pieceA, u) + v * v * polynomial(pieceB, v);
}

CurveRange TwoPieceCubicCurve::findIntegralRange() const {
    CurveRange range;
    const auto at = [this](float x) { return evaluateIntegral(x); };
    // The integral starts at 0 at t = 0, which the range holds (an increasing integral has its minimum
    // there).
    range.include(at(0.0f));
    includePieceExtrema(range, pieceA, 0.0f, splitTime, at);
    // A split at 1 leaves piece B no length inside [0, 1].
    if (splitTime < 1.0f) {
        includePieceExtrema(range, pieceB, splitTime, 1.0f, at);
    }
    return range;
}

CurveRange TwoPieceCubicCurve::sampleDoubleIntegralRange() const {
    CurveRange range;
    // Only the sampled times count, so a peak between two samples is not seen at its full height.
    for (int32_t i = 0; i < kCurveSampleCount; ++i) {
        range.include(evaluateDoubleIntegral(kCurveSampleStart + static_cast<float>(i) * kCurveSampleStep));
    }
    return range;
}

// ---- the general form ----

int32_t PiecewiseCubicCurve::countPieces(const KeyframeCurve& curve) {
    const int32_t keys = curve.keyCount();
    if (keys <= 1) {
        return 1;
    }
    // The comparisons are exact, unlike the two-piece form's tolerances. Keys at 0.2, 0.5 and 1
    // need 2 + 1 + 0 = 3 pieces.
    return keys - 1 + (curve.key(0).time != 0.0f ? 1 : 0) + (curve.key(keys - 1).time != 1.0f ? 1 : 0);
}

bool PiecewiseCubicCurve::canRepresent(const KeyframeCurve& curve) {
    return countPieces(curve) <= kPiecewiseCurveMaxPieces;
}

bool PiecewiseCubicCurve::buildFrom(const KeyframeCurve& curve, float scale) {
    if (!canRepresent(curve)) {
        return false;
    }
    *this = PiecewiseCubicCurve{};
    // One piece of zero coefficients over [0, 1]: already the whole answer for a curve without
    // keys.
    pieceCount = 1;
    pieceEnd[0] = kCurveEndTime;
    const int32_t keys = curve.keyCount();
    if (keys == 0) {
        return true;
    }
    if (keys == 1) {
        coefficients[0][3] = curve.key(0).value * scale;
        return true;
    }
    int32_t piece = 0;
    // Before its first key the curve holds that key's value.
    if (curve.key(0).time != 0.0f) {
        setConstant(coefficients[piece], curve.key(0).value);
        pieceEnd[piece] = curve.key(0).time;
        ++piece;
    }
    for (int32_t k = 0; k + 1 < keys; ++k) {
        // The span's t counts from key k, which matches pieceStart because the previous piece
        // ended at that key's time.
        curveSpanCubic(curve, k, coefficients[piece]);
        pieceEnd[piece] = curve.key(k + 1).time;
        ++piece;
    }
    if (curve.key(keys - 1).time != 1.0f) {
        setConstant(coefficients[piece], curve.key(keys - 1).value);
        ++piece;
    }
    pieceCount = piece;
    // Sets the end of the constant tail, which the branch above leaves open, or pins the last
    // span's end to 1.
    pieceEnd[pieceCount - 1] = kCurveEndTime;
    for (int32_t i = 0; i < pieceCount; ++i) {
        scaleCoefficients(coefficients[i], scale);
    }
    return true;
}

void PiecewiseCubicCurve::integrate() {
    integralAtStart[0] = 0.0f;
    for (int32_t i = 1; i < pieceCount; ++i) {
        // Each entry sums the whole pieces before it, from coefficients as built, so this loop
        // must finish before the next one changes them. Constants 2 and 4 split at 0.5 give 0 and
        // 1.
        integralAtStart[i] =
            integralAtStart[i - 1] + integralOver(coefficients[i - 1], pieceEnd[i - 1] - pieceStart(i - 1));
    }
    for (int32_t i = 0; i < pieceCount; ++i) {
        integrateCoefficients(coefficients[i]);
    }
}

void PiecewiseCubicCurve::integrateTwice() {
    integralAtStart[0] = 0.0f;
    for (int32_t i = 1; i < pieceCount; ++i) {
        integralAtStart[i] =
            integralAtStart[i - 1] + integralOver(coefficients[i - 1], pieceEnd[i - 1] - pieceStart(i - 1));
    }
    for (int32_t i = 0; i < pieceCount; ++i) {
        integrateCoefficientsTwice(coefficients[i]);
    }
    doubleIntegralAtStart[0] = 0.0f;
    for (int32_t i = 1; i < pieceCount; ++i) {
        // A piece whose end lies before its start counts as having no length.
        const float length = std::max(pieceEnd[i - 1] - pieceStart(i - 1), 0.0f);
        // Here the coefficients must already be integrated twice, since the last term is the
        // piece's own double integral. The middle term carries the first integral reached at its
        // start across its length.
        doubleIntegralAtStart[i] = doubleIntegralAtStart[i - 1] + integralAtStart[i - 1] * length +
                                   length * length * polynomial(coefficients[i - 1], length);
    }
}

int32_t PiecewiseCubicCurve::findPiece(float x) const {
    for (int32_t i = 0; i < pieceCount; ++i) {
        // A time on a boundary goes to the earlier piece.
        if (pieceEnd[i] >= x) {
            return i;
        }
    }
    // Without any piece the index is still 0, whose zero coefficients make evaluate return 0.
    return std::max(pieceCount - 1, 0);
}

float PiecewiseCubicCurve::evaluate(float x) const {
    const int32_t i = findPiece(x);
    return polynomial(coefficients[i], x - pieceStart(i));
}

float PiecewiseCubicCurve::evaluateIntegral(float x) const {
    const int32_t i = findPiece(x);
    const float e = x - pieceStart(i);
    // The stored sum covers the pieces before this one, and the polynomial adds only the part
    // inside it.
    return integralAtStart[i] + e * polynomial(coefficients[i], e);
}

float PiecewiseCubicCurve::evaluateDoubleIntegral(float x) const {
    const int32_t i = findPiece(x);
    const float e = x - pieceStart(i);
    return doubleIntegralAtStart[i] + integralAtStart[i] * e + e * e * polynomial(coefficients[i], e);
}

CurveRange PiecewiseCubicCurve::findIntegralRange() const {
    CurveRange range;
    const auto at = [this](float x) { return evaluateIntegral(x); };
    range.include(at(0.0f));
    for (int32_t i = 0; i < pieceCount; ++i) {
        // Each call adds its piece's end, which is the next piece's start, so no boundary is
        // missed.
        includePieceExtrema(range, coefficients[i], pieceStart(i), pieceEnd[i], at);
    }
    return range;
}

CurveRange PiecewiseCubicCurve::sampleDoubleIntegralRange() const {
    CurveRange range;
    for (int32_t i = 0; i < kCurveSampleCount; ++i) {
        range.include(evaluateDoubleIntegral(kCurveSampleStart + static_cast<float>(i) * kCurveSampleStep));
    }
    return range;
}

} // namespace vireo
