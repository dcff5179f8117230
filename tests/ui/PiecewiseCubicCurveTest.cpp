// Piecewise cubic curves: the two-piece and general forms built from keyframe curves, their integrals and
// double integrals against the test's own closed forms, the range searches, the root solver, what cannot
// be represented, and the values beyond the last piece's end.
#include "ui/curves/PiecewiseCubicCurve.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vireo {
namespace {

// Keyframe curves are turned into a two-piece form and a general form, and both are checked
// against hand-computed values, the keyframe curve or each other. buildFrom multiplies the curve
// by a scale and returns false if the form cannot hold it. integrate and integrateTwice then
// rewrite the object in place, so a test that needs both results copies the built curve first.
// evaluateIntegral and findIntegralRange belong after integrate, evaluateDoubleIntegral and
// sampleDoubleIntegralRange after integrateTwice.
KeyframeCurve curveOf(const std::vector<Keyframe>& keys) {
    KeyframeCurve curve;
    for (const Keyframe& key : keys) {
        curve.addKey(key);
    }
    return curve;
}

// Uses one slope on both sides of the key. With the default of 0, two neighbouring keys are joined
// by a smooth step that is flat at both ends.
Keyframe keyAt(float time, float value, float slope = 0.0f) {
    Keyframe key(time, value);
    key.inSlope = key.outSlope = slope;
    return key;
}

constexpr float kTolerance = 1.0e-4f;

} // namespace

TEST(PiecewiseCubicCurveTest, AConstantCurveIntegratesToALineAndAParabola) {
    // One key of value 2, scaled by 3, is the constant 6 over the whole range, although the key
    // sits at 0.5. Its integral is 6x and its double integral 3x², so x = 0.5 gives 3 and 0.75.
    const KeyframeCurve curve = curveOf({keyAt(0.5f, 2.0f)});
    TwoPieceCubicCurve two;
    ASSERT_TRUE(two.buildFrom(curve, 3.0f));
    // Copied before integrate(), which replaces the coefficients that integrateTwice() needs to
    // start from.
    TwoPieceCubicCurve twoTwice = two;
    two.integrate();
    twoTwice.integrateTwice();
    PiecewiseCubicCurve general;
    ASSERT_TRUE(general.buildFrom(curve, 3.0f));
    EXPECT_EQ(general.pieceCount, 1);
    PiecewiseCubicCurve generalTwice = general;
    general.integrate();
    generalTwice.integrateTwice();
    for (float x : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(two.evaluateIntegral(x), 6.0f * x, kTolerance);
        EXPECT_NEAR(general.evaluateIntegral(x), 6.0f * x, kTolerance);
        EXPECT_NEAR(twoTwice.evaluateDoubleIntegral(x), 3.0f * x * x, kTolerance);
        EXPECT_NEAR(generalTwice.evaluateDoubleIntegral(x), 3.0f * x * x, kTolerance);
    }
}

TEST(PiecewiseCubicCurveTest, ALinearCurveCopiesItsPieceAndIntegratesToAHalf) {
    KeyframeCurve curve;
    TwoPieceCubicCurve two;
    // Also fills the empty keyframe curve with the two keys of the line, which the general form is
    // built from further down.
    ASSERT_TRUE(two.buildLinear(curve, 0.0f, 1.0f));
    EXPECT_EQ(curve.keyCount(), 2);
    // The split lies at the end of the range, so the first piece covers all of it and the second
    // is a plain copy.
    EXPECT_EQ(two.splitTime, 1.0f);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(two.pieceA[k], two.pieceB[k]);
    }
    EXPECT_NEAR(two.evaluate(0.3f), 0.3f, kTolerance);
    TwoPieceCubicCurve twice = two;
    two.integrate();
    twice.integrateTwice();
    // For the line x the integral is x²/2 and the double integral x³/6, which at 1 give 0.5 and
    // 1/6.
    EXPECT_NEAR(two.evaluateIntegral(1.0f), 0.5f, kTolerance);
    EXPECT_NEAR(twice.evaluateDoubleIntegral(1.0f), 1.0f / 6.0f, kTolerance);
    PiecewiseCubicCurve general;
    ASSERT_TRUE(general.buildFrom(curve, 1.0f));
    general.integrateTwice();
    EXPECT_NEAR(general.evaluateDoubleIntegral(1.0f), 1.0f / 6.0f, kTolerance);
}

TEST(PiecewiseCubicCurveTest, KeysInsideTheRangeGiveConstantPiecesAtBothEnds) {
    const KeyframeCurve curve = curveOf({keyAt(0.2f, 1.0f), keyAt(0.8f, 3.0f, 0.0f)});
    EXPECT_FALSE(TwoPieceCubicCurve::canRepresent(curve));
    TwoPieceCubicCurve two;
    // This curve needs three pieces, one more than the form holds, so buildFrom refuses just as
    // canRepresent does.
    EXPECT_FALSE(two.buildFrom(curve, 1.0f));
    PiecewiseCubicCurve general;
    ASSERT_TRUE(general.buildFrom(curve, 1.0f));
    ASSERT_EQ(general.pieceCount, 3);
    // The pieces are the constant 1 up to 0.2, the step up to 0.8 and the constant 3 after it. At
    // 0.5, halfway through a step with flat ends, the value is the mean of 1 and 3.
    EXPECT_FLOAT_EQ(general.pieceEnd[0], 0.2f);
    EXPECT_FLOAT_EQ(general.pieceEnd[1], 0.8f);
    EXPECT_FLOAT_EQ(general.pieceEnd[2], kCurveEndTime);
    EXPECT_NEAR(general.evaluate(0.1f), 1.0f, kTolerance);
    EXPECT_NEAR(general.evaluate(0.5f), 2.0f, kTolerance);
    EXPECT_NEAR(general.evaluate(0.9f), 3.0f, kTolerance);
    general.integrate();
    // 0.2 of 1, the smooth step from 1 to 3 over 0.6 (its mean is 2), and 0.2 of 3.
    EXPECT_NEAR(general.evaluateIntegral(1.0f), 0.2f + 0.6f * 2.0f + 0.2f * 3.0f, kTolerance);
}

TEST(PiecewiseCubicCurveTest, TheTwoFormsAgreeOnThreeKeys) {
    // Three keys with the outer ones at 0 and 1 make two spans, the most that the two-piece form
    // can take.
    const KeyframeCurve curve =
        curveOf({keyAt(0.0f, 1.0f, 2.0f), keyAt(0.4f, -1.0f, 0.5f), keyAt(1.0f, 2.0f, -1.0f)});
    TwoPieceCubicCurve two;
    PiecewiseCubicCurve general;
    ASSERT_TRUE(two.buildFrom(curve, 2.0f));
    ASSERT_TRUE(general.buildFrom(curve, 2.0f));
    EXPECT_FLOAT_EQ(two.splitTime, 0.4f);
    TwoPieceCubicCurve twoTwice = two;
    PiecewiseCubicCurve generalTwice = general;
    for (float x = 0.0f; x <= 1.0f; x += 0.05f) {
        SCOPED_TRACE(x);
        KeyframeCurve copy = curve;
        // The pieces carry the scale of 2 and the keyframe curve does not, hence the factor. The
        // tolerance is wider here than between the two forms.
        EXPECT_NEAR(two.evaluate(x), 2.0f * copy.evaluate(x), 1.0e-3f);
        EXPECT_NEAR(general.evaluate(x), two.evaluate(x), kTolerance);
    }
    two.integrate();
    general.integrate();
    twoTwice.integrateTwice();
    generalTwice.integrateTwice();
    for (float x = 0.0f; x <= 1.0f; x += 0.05f) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(general.evaluateIntegral(x), two.evaluateIntegral(x), kTolerance);
        EXPECT_NEAR(generalTwice.evaluateDoubleIntegral(x), twoTwice.evaluateDoubleIntegral(x), kTolerance);
    }
    // The ranges are read only now because they describe the integrated curves, not the curves as
    // built.
    const CurveRange a = two.findIntegralRange();
    const CurveRange b = general.findIntegralRange();
    EXPECT_NEAR(a.minimum, b.minimum, kTolerance);
    EXPECT_NEAR(a.maximum, b.maximum, kTolerance);
    const CurveRange c = twoTwice.sampleDoubleIntegralRange();
    const CurveRange d = generalTwice.sampleDoubleIntegralRange();
    EXPECT_NEAR(c.minimum, d.minimum, kTolerance);
    EXPECT_NEAR(c.maximum, d.maximum, kTolerance);
}

TEST(PiecewiseCubicCurveTest, NineSpansAreTooManyPieces) {
    std::vector<Keyframe> eight;
    std::vector<Keyframe> nine;
    // The vectors are named for their spans: nine keys make eight spans and ten keys make nine.
    // The outer keys sit at 0 and 1, so no constant end pieces are added to the count.
    for (int i = 0; i <= 8; ++i) {
        eight.push_back(keyAt(static_cast<float>(i) / 8.0f, static_cast<float>(i)));
    }
    for (int i = 0; i <= 9; ++i) {
        nine.push_back(keyAt(static_cast<float>(i) / 9.0f, static_cast<float>(i)));
    }
    PiecewiseCubicCurve general;
    EXPECT_TRUE(general.buildFrom(curveOf(eight), 1.0f));
    EXPECT_EQ(general.pieceCount, 8);
    EXPECT_FALSE(PiecewiseCubicCurve::canRepresent(curveOf(nine)));
    EXPECT_FALSE(general.buildFrom(curveOf(nine), 1.0f));
    // Still 8 from the successful build: a refused build leaves the earlier piece count in place.
    EXPECT_EQ(general.pieceCount, 8);
    EXPECT_FALSE(TwoPieceCubicCurve::canRepresent(curveOf(eight)));
}

// The fault: beyond every piece's end the integrals were 1 whatever the curve; the last piece carries on.
TEST(PiecewiseCubicCurveTest, BeyondTheLastEndTheLastPieceCarriesOn) {
    const KeyframeCurve curve = curveOf({keyAt(0.0f, 2.0f), keyAt(1.0f, 2.0f)});
    PiecewiseCubicCurve general;
    ASSERT_TRUE(general.buildFrom(curve, 1.0f));
    PiecewiseCubicCurve twice = general;
    general.integrate();
    twice.integrateTwice();
    // For the constant 2 the integral is 2x and the double integral x², so continuing to 1.5 gives
    // 3 and 2.25.
    EXPECT_NEAR(general.evaluateIntegral(1.5f), 3.0f, kTolerance);
    EXPECT_NEAR(twice.evaluateDoubleIntegral(1.5f), 2.25f, kTolerance);
    TwoPieceCubicCurve two;
    ASSERT_TRUE(two.buildFrom(curve, 1.0f));
    two.integrate();
    EXPECT_NEAR(two.evaluateIntegral(1.5f), general.evaluateIntegral(1.5f), kTolerance);
}

// The fault: the integral range left out t = 0, where every integral is 0: a positive curve's integral
// rises from 0, so its minimum is 0 (not its value at the first piece's end).
TEST(PiecewiseCubicCurveTest, TheIntegralRangeHoldsTimeZero) {
    const KeyframeCurve curve = curveOf({keyAt(0.0f, 2.0f), keyAt(1.0f, 2.0f)});
    PiecewiseCubicCurve general;
    TwoPieceCubicCurve two;
    ASSERT_TRUE(general.buildFrom(curve, 1.0f));
    ASSERT_TRUE(two.buildFrom(curve, 1.0f));
    general.integrate();
    two.integrate();
    // The integral 2x runs from 0 to 2 over the unit range, and both forms must report exactly
    // that span.
    for (const CurveRange& range : {general.findIntegralRange(), two.findIntegralRange()}) {
        EXPECT_NEAR(range.minimum, 0.0f, kTolerance);
        EXPECT_NEAR(range.maximum, 2.0f, kTolerance);
    }
    // A curve falling below 0 in the middle: the integral's least value is at the curve's root.
    const KeyframeCurve dip = curveOf({keyAt(0.0f, 1.0f, -4.0f), keyAt(1.0f, 1.0f, 4.0f)});
    ASSERT_TRUE(general.buildFrom(dip, 1.0f));
    general.integrate();
    const CurveRange range = general.findIntegralRange();
    // Reference extremes by brute force: both start at 0, the integral's value at time zero, and
    // are widened by samples taken every 0.001.
    float least = 0.0f;
    float most = 0.0f;
    for (float x = 0.0f; x <= 1.0f; x += 0.001f) {
        least = std::min(least, general.evaluateIntegral(x));
        most = std::max(most, general.evaluateIntegral(x));
    }
    EXPECT_NEAR(range.minimum, least, 1.0e-3f);
    EXPECT_NEAR(range.maximum, most, 1.0e-3f);
}

TEST(PiecewiseCubicCurveTest, CubicRootsComeFromTheRealRootAndTheDeflatedQuadratic) {
    float roots[3];
    // Coefficients go from the highest power down. This is (x - 1)(x - 2)(x - 3) multiplied out;
    // the roots are sorted first so that the check does not depend on the order they are found in.
    ASSERT_EQ(solveCubicRoots(1.0f, -6.0f, 11.0f, -6.0f, roots), 3);
    std::sort(roots, roots + 3);
    EXPECT_NEAR(roots[0], 1.0f, 1.0e-3f);
    EXPECT_NEAR(roots[1], 2.0f, 1.0e-3f);
    EXPECT_NEAR(roots[2], 3.0f, 1.0e-3f);
    // x^3 + x: one real root.
    EXPECT_EQ(solveCubicRoots(1.0f, 0.0f, 1.0f, 0.0f, roots), 1);
    EXPECT_NEAR(roots[0], 0.0f, 1.0e-5f);
    // Quadratic and linear cases.
    ASSERT_EQ(solveCubicRoots(0.0f, 1.0f, 0.0f, -4.0f, roots), 2);
    EXPECT_NEAR(std::max(roots[0], roots[1]), 2.0f, 1.0e-5f);
    ASSERT_EQ(solveCubicRoots(0.0f, 0.0f, 2.0f, -1.0f, roots), 1);
    EXPECT_NEAR(roots[0], 0.5f, 1.0e-6f);
    // A constant 1 has no root, and neither has x² + 1 among the real numbers, so both must return
    // a count of 0.
    EXPECT_EQ(solveCubicRoots(0.0f, 0.0f, 0.0f, 1.0f, roots), 0);
    EXPECT_EQ(solveCubicRoots(0.0f, 1.0f, 0.0f, 1.0f, roots), 0);
}

} // namespace vireo
