/*
 * Checks matrix products, inverses, determinants, builders, projections and array transforms
 * against hand-worked values, a double-precision reference product, or a second routine that must
 * agree. Elements are stored column by column: row r, column c is m[r + 4 * c], and a point is a
 * column vector on the right of the matrix. Random input comes from fixed seeds, through one
 * helper for arbitrary elements and one for affine matrices that can be inverted. The product
 * tests in the parameterized fixture run twice, with the process-wide four-wide setting off and
 * on.
 */
#include "math/Matrix4x4.h"
#include "math/Rotation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace vireo {
namespace {

// Reference product in double precision, written from the definition.
void matrixTestReferenceProduct(const Matrix4x4& a, const Matrix4x4& b, double out[16]) {
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            double sum = 0.0;
            for (int k = 0; k < 4; ++k) {
                // k walks along row r of a and down column c of b. Widening first makes each
                // product exact, since a double holds the full product of two floats.
                sum += static_cast<double>(a.m[r + 4 * k]) * static_cast<double>(b.m[k + 4 * c]);
            }
            out[r + 4 * c] = sum;
        }
    }
}

// Nothing keeps the result away from a singular matrix, so a test that inverts it has to look at
// the determinant first.
Matrix4x4 matrixTestRandom(std::mt19937& rng, float range = 4.0f) {
    std::uniform_real_distribution<float> dist(-range, range);
    Matrix4x4 m;
    for (float& v : m.m) {
        v = dist(rng);
    }
    return m;
}

Matrix4x4 matrixTestRandomAffine(std::mt19937& rng) {
    std::uniform_real_distribution<float> angle(-3.0f, 3.0f);
    // Scales from 0.5 to 2 keep the determinant between 0.125 and 8, whatever the rotation and
    // translation, so these matrices can be inverted.
    std::uniform_real_distribution<float> scale(0.5f, 2.0f);
    std::uniform_real_distribution<float> pos(-10.0f, 10.0f);
    Quaternion q;
    eulerToQuaternion(q, Vector3{angle(rng), angle(rng), angle(rng)});
    Matrix4x4 m;
    // Draws inside one braced list go left to right, but the order in which the two lists are
    // evaluated as arguments is not fixed. The same seed may therefore give other matrices with
    // another compiler.
    m.setTranslationRotationScale(Vector3{pos(rng), pos(rng), pos(rng)}, q,
                                  Vector3{scale(rng), scale(rng), scale(rng)});
    return m;
}

// A tolerance of 0 demands equal values but accepts -0.0 for 0.0. A NaN element fails with any
// tolerance.
void expectMatrixNear(const Matrix4x4& a, const Matrix4x4& b, float tolerance) {
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(a.m[i], b.m[i], tolerance) << "element " << i;
    }
}

Matrix4x4 matrixTestIdentity() {
    Matrix4x4 m;
    m.setIdentity();
    return m;
}

// Restores the process-wide product selection after each test.
class MatrixProductPath : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The old value must be read before the switch is changed; TearDown puts it back so that
        // later tests are not affected by the parameter.
        saved_ = isSimd4MathEnabled();
        setSimd4MathEnabled(GetParam());
    }
    void TearDown() override { setSimd4MathEnabled(saved_); }
    bool saved_ = false;
};

TEST_P(MatrixProductPath, MultiplyInPlaceMatchesDoublePrecisionDefinition) {
    std::mt19937 rng(7);
    for (int trial = 0; trial < 50; ++trial) {
        const Matrix4x4 a = matrixTestRandom(rng);
        const Matrix4x4 b = matrixTestRandom(rng);
        double expected[16];
        matrixTestReferenceProduct(a, b, expected);
        // The in-place product overwrites its left operand, and a is needed again for the second
        // routine.
        Matrix4x4 product = a;
        product.multiplyInPlace(b);
        Matrix4x4 scalar;
        multiplyMatrix4x4(a, b, scalar);
        for (int i = 0; i < 16; ++i) {
            // A sum is at most 4 * 4 * 4 = 64 in size. Floats just below 64 are about 4e-6 apart,
            // so 1e-4 leaves room for several roundings.
            EXPECT_NEAR(product.m[i], expected[i], 1e-4) << i;
            EXPECT_NEAR(scalar.m[i], expected[i], 1e-4) << i;
        }
    }
}

TEST_P(MatrixProductPath, MultiplyInPlaceAppliesOtherFirst) {
    // this = translation * scale: a point is scaled first, then moved.
    Matrix4x4 m;
    m.setTranslation(Vector3{1.0f, 2.0f, 3.0f});
    Matrix4x4 s;
    s.setScale(Vector3{2.0f, 2.0f, 2.0f});
    m.multiplyInPlace(s);
    // (1, 1, 1) is scaled to (2, 2, 2) and moved to (3, 4, 5). The opposite order would give (4,
    // 6, 8).
    const Vector3 p = m.multiplyPoint3(Vector3{1.0f, 1.0f, 1.0f});
    EXPECT_FLOAT_EQ(p.x, 3.0f);
    EXPECT_FLOAT_EQ(p.y, 4.0f);
    EXPECT_FLOAT_EQ(p.z, 5.0f);
}

TEST_P(MatrixProductPath, MatrixArraysMultiplyLeftToRight) {
    std::mt19937 rng(11);
    const Matrix4x4 m = matrixTestRandom(rng);
    Matrix4x4 a[3], b[3], out[3];
    for (int i = 0; i < 3; ++i) {
        a[i] = matrixTestRandom(rng);
        b[i] = matrixTestRandom(rng);
    }
    multiplyMatrixArrays(m, a, b, out, 3);
    for (int i = 0; i < 3; ++i) {
        double ma[16];
        matrixTestReferenceProduct(m, a[i], ma);
        Matrix4x4 maf;
        for (int k = 0; k < 16; ++k) {
            // The intermediate m * a is rounded to float before the second product, so the
            // reference goes through a float intermediate too.
            maf.m[k] = static_cast<float>(ma[k]);
        }
        double expected[16];
        matrixTestReferenceProduct(maf, b[i], expected);
        for (int k = 0; k < 16; ++k) {
            // Elements can now reach 4 * 64 * 4 = 1024, and the rounding error grows with them,
            // hence a wider tolerance than for a single product.
            EXPECT_NEAR(out[i].m[k], expected[k], 2e-3) << i << "," << k;
        }
    }
}

TEST_P(MatrixProductPath, TransposeSwapsRowsAndColumnsAndMayAlias) {
    std::mt19937 rng(3);
    const Matrix4x4 a = matrixTestRandom(rng);
    Matrix4x4 t;
    transposeMatrix4x4(a, t);
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c) {
            // Transposing moves values without arithmetic, so exact equality is required.
            EXPECT_EQ(t.at(r, c), a.at(c, r));
        }
    }
    Matrix4x4 inPlace = a;
    // Input and output are the same object. Writing an element before its mirror image has been
    // read would lose a value.
    transposeMatrix4x4(inPlace, inPlace);
    expectMatrixNear(inPlace, t, 0.0f);
    // The member form undoes the transposition, which must bring back a exactly.
    inPlace.transpose();
    expectMatrixNear(inPlace, a, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ScalarAndFourWide, MatrixProductPath, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "FourWide" : "Scalar"; });

TEST(MatrixProducts, FourWideRowsProductIsReversedColumnMajorProduct) {
    std::mt19937 rng(5);
    const Matrix4x4 a = matrixTestRandom(rng);
    const Matrix4x4 b = matrixTestRandom(rng);
    Matrix4x4 rows;
    // Reading the sixteen floats as rows transposes a matrix, and (b a)^T = a^T b^T. The row
    // product of a and b is therefore stored exactly like the column-major product b a.
    multiplyMatrix4x4Rows(a, b, rows);
    Matrix4x4 ba;
    multiplyMatrix4x4(b, a, ba);
    expectMatrixNear(rows, ba, 1e-4f);
}

TEST(MatrixProducts, AffineProductIgnoresRowThree) {
    std::mt19937 rng(9);
    const Matrix4x4 a = matrixTestRandomAffine(rng);
    const Matrix4x4 b = matrixTestRandomAffine(rng);
    Matrix4x4 full;
    multiplyMatrix4x4(a, b, full);
    Matrix4x4 noisyA = a;
    // m[3] and m[15] are the first and last elements of row 3. A full product would carry the 5
    // and the 9 into the result.
    noisyA.m[3] = 5.0f; // row 3 of the inputs is taken as (0, 0, 0, 1)
    noisyA.m[15] = 9.0f;
    Matrix4x4 affine;
    multiplyAffineMatrix4x4(noisyA, b, affine);
    expectMatrixNear(affine, full, 1e-4f);
    // Row 3 of the output is written as constants, so exact values are expected here in spite of
    // the tolerance above.
    EXPECT_EQ(affine.m[3], 0.0f);
    EXPECT_EQ(affine.m[15], 1.0f);
}

TEST(MatrixInverse, GeneralInverseTimesMatrixIsIdentity) {
    std::mt19937 rng(21);
    int inverted = 0;
    for (int trial = 0; trial < 100; ++trial) {
        const Matrix4x4 m = matrixTestRandom(rng);
        if (std::fabs(m.determinant()) < 1.0) {
            continue; // badly conditioned draws say nothing about the method
        }
        Matrix4x4 inv;
        ASSERT_TRUE(invertMatrix4x4(m, inv));
        // The inverse is tried on both sides, because rounding can leave a larger error on one
        // side than on the other.
        Matrix4x4 p1 = m;
        p1.multiplyInPlace(inv);
        Matrix4x4 p2 = inv;
        p2.multiplyInPlace(m);
        EXPECT_TRUE(p1.isIdentity(1e-3f));
        EXPECT_TRUE(p2.isIdentity(1e-3f));
        ++inverted;
    }
    // Skipped draws must not eat up the test: more than half of the 100 matrices have to get past
    // the determinant check.
    EXPECT_GT(inverted, 50);
}

TEST(MatrixInverse, GeneralInverseInPlace) {
    std::mt19937 rng(22);
    const Matrix4x4 m = matrixTestRandomAffine(rng);
    Matrix4x4 separate;
    ASSERT_TRUE(invertMatrix4x4(m, separate));
    Matrix4x4 same = m;
    // The result must be identical to the separate one, so writing the output may not disturb
    // input that is still to be read.
    ASSERT_TRUE(invertMatrix4x4(same, same));
    expectMatrixNear(same, separate, 0.0f);
}

TEST(MatrixInverse, PermutationInvertsToItsTranspose) {
    // Rows (0 1 0 0), (0 0 1 0), (1 0 0 0), (0 0 0 1): every pivot needs a swap.
    Matrix4x4 p{};
    p.at(0, 1) = 1.0f;
    p.at(1, 2) = 1.0f;
    p.at(2, 0) = 1.0f;
    p.at(3, 3) = 1.0f;
    Matrix4x4 inv;
    ASSERT_TRUE(invertMatrix4x4(p, inv));
    Matrix4x4 t;
    transposeMatrix4x4(p, t);
    // A permutation matrix is orthogonal, so its inverse is its transpose. The elements are just 0
    // and 1, which allows an exact comparison.
    expectMatrixNear(inv, t, 0.0f);
}

struct SingularCase {
    const char* name;
    Matrix4x4 m;
};

class MatrixSingular : public ::testing::TestWithParam<SingularCase> {};

TEST_P(MatrixSingular, GeneralInverseWritesZerosAndFails) {
    Matrix4x4 out;
    // Starting from the identity proves that the zeros are written by the failing call and were
    // not there before.
    out.setIdentity();
    EXPECT_FALSE(invertMatrix4x4(GetParam().m, out));
    for (float v : out.m) {
        EXPECT_EQ(v, 0.0f);
    }
}

Matrix4x4 matrixTestZeroFirstColumn() {
    Matrix4x4 m = matrixTestIdentity();
    // m[0] to m[3] form column 0. With a zero column the determinant is zero and no pivot can be
    // found there.
    m.m[0] = m.m[1] = m.m[2] = m.m[3] = 0.0f;
    return m;
}

Matrix4x4 matrixTestEqualRows() {
    Matrix4x4 m = matrixTestIdentity();
    for (int c = 0; c < 4; ++c) {
        // Rows 2 and 3 both become (1, 2, 3, 4). The matrix is singular although it has no zero
        // row or column, so the failure shows up during elimination, not at a glance.
        m.at(3, c) = m.at(2, c) = static_cast<float>(c + 1);
    }
    return m;
}

INSTANTIATE_TEST_SUITE_P(Cases, MatrixSingular,
                         ::testing::Values(SingularCase{"ZeroFirstColumn", matrixTestZeroFirstColumn()},
                                           SingularCase{"TwoEqualRows", matrixTestEqualRows()},
                                           SingularCase{"AllZero", Matrix4x4{}}),
                         [](const auto& info) { return info.param.name; });

TEST(MatrixInverse, AffineInverseMatchesGeneralInverse) {
    std::mt19937 rng(31);
    for (int trial = 0; trial < 30; ++trial) {
        const Matrix4x4 m = matrixTestRandomAffine(rng);
        Matrix4x4 affine;
        Matrix4x4 general;
        // The affine routine relies on row 3 being (0, 0, 0, 1), which holds for these matrices.
        // On such input it has to agree with the general one.
        ASSERT_TRUE(invertAffineMatrix4x4(m, affine));
        ASSERT_TRUE(invertMatrix4x4(m, general));
        expectMatrixNear(affine, general, 1e-4f);
        Matrix4x4 product = m;
        product.multiplyInPlace(affine);
        EXPECT_TRUE(product.isIdentity(1e-4f));
    }
}

TEST(MatrixInverse, AffineInverseOfTranslationIsNegativeTranslation) {
    Matrix4x4 t;
    t.setTranslation(Vector3{3.0f, -4.0f, 5.0f});
    Matrix4x4 inv;
    ASSERT_TRUE(invertAffineMatrix4x4(t, inv));
    Matrix4x4 expected;
    expected.setTranslation(Vector3{-3.0f, 4.0f, -5.0f});
    // The linear part is the identity, so inverting comes down to negating the translation and
    // needs no tolerance.
    expectMatrixNear(inv, expected, 0.0f);
}

TEST(MatrixInverse, AffineInverseOfZeroScaleAxisFails) {
    Matrix4x4 s;
    // A zero scale in y flattens space onto a plane, which cannot be undone.
    s.setScale(Vector3{1.0f, 0.0f, 1.0f});
    Matrix4x4 out;
    out.setIdentity();
    EXPECT_FALSE(invertAffineMatrix4x4(s, out));
    // The last element is cleared as well, so the output of a failed call is not a usable affine
    // matrix.
    for (float v : out.m) {
        EXPECT_EQ(v, 0.0f);
    }
}

TEST(MatrixInverse, Matrix3x3InvertAndInvertTranspose) {
    ColumnMatrix3x3 a;
    // The determinant is 2 * (12 - 0) - 1 * (0 - 1) = 25, well away from zero. The matrix is not
    // symmetric, so a transposed result would be noticed.
    a.setRows(Vector3{2.0f, 1.0f, 0.0f}, Vector3{0.0f, 3.0f, 1.0f}, Vector3{1.0f, 0.0f, 4.0f});
    ColumnMatrix3x3 inv = a;
    ASSERT_TRUE(inv.invert());
    ColumnMatrix3x3 product = a;
    product.multiplyInPlace(inv);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_NEAR(product.at(r, c), r == c ? 1.0f : 0.0f, 1e-5f);
        }
    }
    ColumnMatrix3x3 it = a;
    ASSERT_TRUE(it.invertTranspose());
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Row and column are exchanged on the right-hand side: the inverse transpose at (r, c)
            // is the inverse at (c, r).
            EXPECT_FLOAT_EQ(it.at(r, c), inv.at(c, r));
        }
    }
    ColumnMatrix3x3 singular;
    singular.setScale(Vector3{1.0f, 1.0f, 0.0f});
    // The inversion works in place, and on failure it replaces the matrix with zeros. A caller
    // that still needs the original must keep a copy.
    EXPECT_FALSE(singular.invert());
    for (float v : singular.m) {
        EXPECT_EQ(v, 0.0f);
    }
}

TEST(MatrixDeterminant, MatchesKnownValuesAndProductRule) {
    Matrix4x4 s;
    s.setScale(Vector3{2.0f, 3.0f, 4.0f});
    EXPECT_DOUBLE_EQ(s.determinant(), 24.0);
    // Upper triangular: the product of the diagonal.
    Matrix4x4 u = matrixTestIdentity();
    u.at(0, 0) = 2.0f;
    u.at(1, 1) = -3.0f;
    u.at(2, 2) = 0.5f;
    u.at(3, 3) = 7.0f;
    u.at(0, 1) = 11.0f;
    u.at(0, 3) = -5.0f;
    u.at(1, 2) = 13.0f;
    u.at(2, 3) = 17.0f;
    // The product is -21. The large elements above the diagonal must not contribute to it.
    EXPECT_DOUBLE_EQ(u.determinant(), 2.0 * -3.0 * 0.5 * 7.0);
    // One row swap flips the sign.
    Matrix4x4 swapped = matrixTestIdentity();
    swapped.at(0, 0) = swapped.at(1, 1) = 0.0f;
    swapped.at(0, 1) = swapped.at(1, 0) = 1.0f;
    EXPECT_DOUBLE_EQ(swapped.determinant(), -1.0);
    std::mt19937 rng(41);
    // The smaller range keeps the determinants, and with them the rounding errors of the
    // comparison, moderate.
    const Matrix4x4 a = matrixTestRandom(rng, 2.0f);
    const Matrix4x4 b = matrixTestRandom(rng, 2.0f);
    Matrix4x4 ab;
    multiplyMatrix4x4(a, b, ab);
    // ab was rounded to float, so the two sides differ slightly. The relative part of the
    // tolerance serves large determinants and the constant part those close to zero.
    EXPECT_NEAR(ab.determinant(), a.determinant() * b.determinant(),
                1e-3 * std::fabs(ab.determinant()) + 1e-3);
}

// Expected class: 0 for axes of unit length, 1 for one common other scale, 2 for differing scales.
// expectedOut is the common scale in class 1 and 1 in the other two.
struct ScaleCase {
    const char* name;
    Vector3 scale;
    int expectedClass;
    float expectedOut;
};

class MatrixScaleClass : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(MatrixScaleClass, ClassifiesRotatedScale) {
    const ScaleCase& c = GetParam();
    Quaternion q;
    eulerToQuaternion(q, Vector3{0.3f, -1.1f, 2.0f});
    Matrix4x4 m;
    m.setTranslationRotationScale(Vector3{5.0f, 6.0f, 7.0f}, q, c.scale);
    // The marker shows that the scale is written for the classes 0 and 2 as well, where 1 is
    // expected.
    float out = -1.0f;
    EXPECT_EQ(classifyMatrixScale(m, &out, 1e-4f), c.expectedClass);
    EXPECT_NEAR(out, c.expectedOut, 1e-5f);
}

// Mirror falls in class 0 because its axes still have length 1: a flipped sign does not count as a
// scale. ZeroAxis is reported as non-uniform, not as a class of its own.
INSTANTIATE_TEST_SUITE_P(Cases, MatrixScaleClass,
                         ::testing::Values(ScaleCase{"Identity", {1, 1, 1}, 0, 1.0f},
                                           ScaleCase{"Uniform2", {2, 2, 2}, 1, 2.0f},
                                           ScaleCase{"NonUniform", {1, 2, 1}, 2, 1.0f},
                                           ScaleCase{"ZeroAxis", {0, 1, 1}, 2, 1.0f},
                                           ScaleCase{"Mirror", {-1, 1, 1}, 0, 1.0f}),
                         [](const auto& info) { return info.param.name; });

TEST(MatrixCompare, IdentityAndEqualityAreStrict) {
    const Matrix4x4 id = matrixTestIdentity();
    // A difference must be strictly less than the tolerance, so with 0 even the exact identity
    // fails.
    EXPECT_FALSE(id.isIdentity(0.0f));
    EXPECT_TRUE(id.isIdentity(1e-6f));
    Matrix4x4 near = id;
    near.m[7] = 0.5f;
    // The difference at m[7] is exactly 0.5, which is not less than 0.5; the next line passes with
    // slightly more.
    EXPECT_FALSE(near.isIdentity(0.5f));
    EXPECT_TRUE(near.isIdentity(0.5001f));
    EXPECT_FALSE(Matrix4x4::approximatelyEqual(id, near, 0.5f));
    EXPECT_TRUE(Matrix4x4::approximatelyEqual(id, near, 0.6f));
    Matrix4x4 nan = id;
    nan.m[0] = std::numeric_limits<float>::quiet_NaN();
    // Comparisons with NaN are false, so a NaN element must make the whole check fail, even with a
    // generous tolerance.
    EXPECT_FALSE(nan.isIdentity(1.0f));
}

TEST(MatrixBuilders, TranslationRotationScaleComposesInOrder) {
    Quaternion q;
    eulerToQuaternion(q, Vector3{0.4f, 0.9f, -0.2f});
    const Vector3 pos = {1.0f, -2.0f, 3.0f};
    const Vector3 scale = {2.0f, 0.5f, 3.0f};
    Matrix4x4 trs;
    trs.setTranslationRotationScale(pos, q, scale);
    Matrix4x4 t, r, s;
    t.setTranslation(pos);
    quaternionToMatrix4x4(q, r);
    s.setScale(scale);
    Matrix4x4 expected = t;
    // Translation * rotation * scale: a point is scaled first, then rotated, then moved. The chain
    // works because multiplyInPlace returns the matrix itself.
    expected.multiplyInPlace(r).multiplyInPlace(s);
    expectMatrixNear(trs, expected, 1e-5f);
    Matrix4x4 tr;
    tr.setTranslationRotation(pos, q);
    Matrix4x4 scaled = tr;
    // Scaling the columns equals multiplying by the scale matrix on the right, so it completes the
    // same composition.
    scaled.scaleColumns(scale);
    expectMatrixNear(scaled, expected, 1e-5f);

    Matrix4x4 inverse;
    inverse.setInverseTranslationRotation(pos, q);
    Matrix4x4 product = tr;
    // tr is used here and not trs, because the inverse builder takes no scale and could not undo
    // one.
    product.multiplyInPlace(inverse);
    EXPECT_TRUE(product.isIdentity(1e-5f));
}

TEST(MatrixBuilders, TranslateAppendsTranslationOnTheRight) {
    Matrix4x4 s;
    s.setScale(Vector3{2.0f, 3.0f, 4.0f});
    // The new translation is applied before the existing scale, so the origin ends up at (2, 3, 4)
    // and not at (1, 1, 1).
    s.translate(Vector3{1.0f, 1.0f, 1.0f});
    Matrix4x4 expected;
    expected.setScale(Vector3{2.0f, 3.0f, 4.0f});
    Matrix4x4 t;
    t.setTranslation(Vector3{1.0f, 1.0f, 1.0f});
    expected.multiplyInPlace(t);
    expectMatrixNear(s, expected, 0.0f);
}

TEST(MatrixBuilders, RowsAxesAndThreeByThreeConversions) {
    Matrix4x4 rows;
    rows.setRows3(Vector3{1, 2, 3}, Vector3{4, 5, 6}, Vector3{7, 8, 9});
    // at(0, 1) is 2 while at(1, 0) would be 4, so this tells rows from columns.
    EXPECT_EQ(rows.at(0, 1), 2.0f);
    EXPECT_EQ(rows.at(2, 0), 7.0f);
    EXPECT_EQ(rows.m[15], 1.0f);
    EXPECT_EQ(rows.m[12], 0.0f);
    ColumnMatrix3x3 small;
    small.fromMatrix4x4(rows);
    ColumnMatrix3x3 direct;
    direct.setRows(Vector3{1, 2, 3}, Vector3{4, 5, 6}, Vector3{7, 8, 9});
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(small.m[i], direct.m[i]);
    }
    Matrix4x4 back;
    back.fromMatrix3x3(small);
    expectMatrixNear(back, rows, 0.0f);

    Matrix4x4 axes;
    // The position comes first, followed by the three axes as columns. (1, 2, 3) maps to (9, 8, 7)
    // + 1 * (1, 0, 0) + 2 * (0, 0, 1) + 3 * (0, -1, 0) = (10, 5, 9).
    axes.setAxesAndPosition(Vector3{9, 8, 7}, Vector3{1, 0, 0}, Vector3{0, 0, 1}, Vector3{0, -1, 0});
    const Vector3 p = axes.multiplyPoint3(Vector3{1, 2, 3});
    EXPECT_EQ(p.x, 10.0f);
    EXPECT_EQ(p.y, 5.0f);
    EXPECT_EQ(p.z, 9.0f);
}

// Clip-space position of a view-space point.
Vector3 matrixTestClip(const Matrix4x4& proj, const Vector3& p) {
    Vector3 out;
    // A failure here is recorded but does not stop the caller, which goes on with whatever out
    // holds.
    EXPECT_TRUE(proj.perspectiveMultiplyPoint(p, out));
    return out;
}

TEST(MatrixProjection, PerspectiveMapsNearAndFarToClipRange) {
    Matrix4x4 proj;
    proj.setPerspective(90.0f, 2.0f, 1.0f, 100.0f);
    // A 90 degree vertical field of view: the top of the near plane is at y = near.
    const Vector3 nearTop = matrixTestClip(proj, Vector3{0.0f, 1.0f, -1.0f});
    EXPECT_NEAR(nearTop.y, 1.0f, 1e-5f);
    EXPECT_NEAR(nearTop.z, -1.0f, 1e-5f);
    // The view looks down -z. At distance 100 the half height is 100, and the aspect ratio of 2
    // makes the half width 200, so this point lies on the right edge of the far plane.
    const Vector3 farRight = matrixTestClip(proj, Vector3{200.0f, 0.0f, -100.0f});
    EXPECT_NEAR(farRight.x, 1.0f, 1e-4f);
    EXPECT_NEAR(farRight.z, 1.0f, 1e-4f);
}

TEST(MatrixProjection, OrthographicMapsBoxToClipCube) {
    Matrix4x4 proj;
    proj.setOrthographic(-2.0f, 6.0f, -1.0f, 3.0f, 0.5f, 10.0f);
    // Near and far are given as positive distances, while the points in front of the viewer have
    // negative z: 0.5 becomes -0.5 and 10 becomes -10.
    const Vector3 lo = matrixTestClip(proj, Vector3{-2.0f, -1.0f, -0.5f});
    const Vector3 hi = matrixTestClip(proj, Vector3{6.0f, 3.0f, -10.0f});
    EXPECT_NEAR(lo.x, -1.0f, 1e-6f);
    EXPECT_NEAR(lo.y, -1.0f, 1e-6f);
    EXPECT_NEAR(lo.z, -1.0f, 1e-6f);
    EXPECT_NEAR(hi.x, 1.0f, 1e-6f);
    EXPECT_NEAR(hi.y, 1.0f, 1e-6f);
    EXPECT_NEAR(hi.z, 1.0f, 1e-6f);
}

TEST(MatrixProjection, FrustumWithUnitBoundsEqualsCotangentForm) {
    for (float n : {0.1f, 1.0f, 3.0f}) {
        const float f = 50.0f;
        Matrix4x4 frustum;
        // Here the top bound comes before the bottom one, whereas setOrthographic above takes
        // bottom before top.
        frustum.setFrustum(-1.0f, 1.0f, 1.0f, -1.0f, n, f);
        Matrix4x4 cot;
        // n appears twice with different meanings. The first is the cotangent, near distance over
        // half height, which is n / 1 for unit bounds; the second is the near distance itself.
        cot.setPerspectiveCotangent(n, n, f);
        expectMatrixNear(frustum, cot, 1e-5f);
    }
    // An off-centre frustum still maps its near corners to the clip corners.
    Matrix4x4 off;
    off.setFrustum(-1.0f, 3.0f, 2.0f, -0.5f, 1.0f, 10.0f);
    const Vector3 c = matrixTestClip(off, Vector3{3.0f, 2.0f, -1.0f});
    EXPECT_NEAR(c.x, 1.0f, 1e-5f);
    EXPECT_NEAR(c.y, 1.0f, 1e-5f);
    EXPECT_NEAR(c.z, -1.0f, 1e-5f);
}

TEST(MatrixProjection, DegenerateProjectionGivesNonFiniteElements) {
    Matrix4x4 proj;
    // Left equals right, so the width is zero and the division gives a non-finite element. Callers
    // get no other signal from this builder.
    proj.setOrthographic(1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_FALSE(std::isfinite(proj.m[0]));
    proj.setPerspective(60.0f, 0.0f, 1.0f, 10.0f);
    EXPECT_FALSE(std::isfinite(proj.m[0]));
}

TEST(MatrixProjection, PerspectiveDivideByZeroWGivesZeroAndFalse) {
    Matrix4x4 proj;
    proj.setPerspective(60.0f, 1.0f, 1.0f, 10.0f);
    Vector3 out = {5.0f, 5.0f, 5.0f};
    // For this projection w comes from the view-space z, so z = 0 leaves nothing to divide by. The
    // old content of out is replaced with zeros in spite of the failure.
    EXPECT_FALSE(proj.perspectiveMultiplyPoint(Vector3{1.0f, 1.0f, 0.0f}, out));
    EXPECT_EQ(out.x, 0.0f);
    EXPECT_EQ(out.y, 0.0f);
    EXPECT_EQ(out.z, 0.0f);
}

class MatrixArrayTransform : public ::testing::TestWithParam<size_t> {};

TEST_P(MatrixArrayTransform, PointsAndDirectionsMatchSinglePointTransform) {
    const size_t count = GetParam();
    std::mt19937 rng(51);
    const Matrix4x4 m = matrixTestRandomAffine(rng);
    std::uniform_real_distribution<float> dist(-5.0f, 5.0f);
    Vector3 in[9];
    for (Vector3& v : in) {
        v = {dist(rng), dist(rng), dist(rng)};
    }
    // Inputs stay within 5 per axis, scales within 2 and translations within 10, so a real result
    // remains below 28 in size and cannot be mistaken for the marker.
    const Vector3 sentinel = {-123.0f, -123.0f, -123.0f};
    Vector3 points[9], dirs[9];
    for (size_t i = 0; i < 9; ++i) {
        points[i] = dirs[i] = sentinel;
    }
    // Points take the translation and directions do not, which is why they are compared with
    // different single-vector functions below.
    transformPoints(m, in, points, count);
    transformDirections(m, in, dirs, count);
    for (size_t i = 0; i < 9; ++i) {
        if (i < count) {
            const Vector3 p = m.multiplyPoint3(in[i]);
            const Vector3 d = m.multiplyVector3(in[i]);
            EXPECT_FLOAT_EQ(points[i].x, p.x);
            EXPECT_FLOAT_EQ(points[i].y, p.y);
            EXPECT_FLOAT_EQ(points[i].z, p.z);
            EXPECT_FLOAT_EQ(dirs[i].x, d.x);
            EXPECT_FLOAT_EQ(dirs[i].y, d.y);
            EXPECT_FLOAT_EQ(dirs[i].z, d.z);
        } else {
            EXPECT_TRUE(points[i] == sentinel) << "wrote past count at " << i;
            EXPECT_TRUE(dirs[i] == sentinel) << "wrote past count at " << i;
        }
    }
}

// 0 must write nothing; the others lie below, on and just past multiples of four. Counts must stay
// below 9, the array size, so that at least one marker element is left to catch an overrun.
INSTANTIATE_TEST_SUITE_P(Counts, MatrixArrayTransform, ::testing::Values(0u, 1u, 4u, 5u, 8u));

TEST(MatrixArrayTransform, StridedFormsStepByteStridesAndMayWorkInPlace) {
    // The padding after the position makes the stride larger than one Vector3, and its value shows
    // whether neighbouring bytes were overwritten.
    struct Vertex {
        Vector3 position;
        float pad[2];
    };
    Matrix4x4 m;
    m.setTranslation(Vector3{1.0f, 2.0f, 3.0f});
    // Only x is scaled, so x becomes 2x + 1 while y and z are just moved.
    m.m[0] = 2.0f;
    Vertex vertices[6];
    for (int i = 0; i < 6; ++i) {
        vertices[i].position = {static_cast<float>(i), 0.0f, 0.0f};
        vertices[i].pad[0] = vertices[i].pad[1] = 77.0f;
    }
    transformPointsStrided(m, vertices, sizeof(Vertex), vertices, sizeof(Vertex), 6);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(vertices[i].position.x, 2.0f * static_cast<float>(i) + 1.0f);
        EXPECT_EQ(vertices[i].position.y, 2.0f);
        EXPECT_EQ(vertices[i].pad[0], 77.0f);
        EXPECT_EQ(vertices[i].pad[1], 77.0f);
    }
    Vector3 packed[6];
    transformDirectionsStrided(m, vertices, sizeof(Vertex), packed, sizeof(Vector3), 6);
    for (int i = 0; i < 6; ++i) {
        // The vertices were already changed by the in-place call. Vertex 1 is now (3, 2, 3) and
        // gives (6, 2, 3) as a direction; a translation would have made its y 4.
        EXPECT_EQ(packed[i].x, 2.0f * vertices[i].position.x); // no translation
        EXPECT_EQ(packed[i].y, 2.0f);
    }
}

TEST(MatrixCopy, CopyAndAssignKeepEveryElement) {
    std::mt19937 rng(61);
    const Matrix4x4 a = matrixTestRandom(rng);
    Matrix4x4 b;
    copyMatrix4x4(a, b);
    // A copy involves no arithmetic, so the tolerance is 0.
    expectMatrixNear(b, a, 0.0f);
    Matrix4x4 c;
    c.assign(a);
    expectMatrixNear(c, a, 0.0f);
}

} // namespace
} // namespace vireo
