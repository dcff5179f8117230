// The SDK's math against a rendering of the same formulas in binary32 (Python, each operation rounded to
// a 32-bit float in the order the formulas fix; the extended-precision operations in double and rounded
// once): bit-equal where the operation order is fixed, within the last bit for the arctangent. Then the
// edge cases: zero and NaN vectors, the quaternion of the identity and of a half turn, the round trip
// between matrix and quaternion, the perpendicular axes of the coordinate axes, the empty box's centre,
// the box's corners and inclusion rules, rigid inverses and the swept box.
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

namespace vireo::physicssdk {

namespace {

// Runs a table of SDK operations on fixed inputs and compares the bits of each result with stored
// binary32 patterns, one parameterised test per table row. The tests after the table check edge
// cases, round trips and containment against values worked out by hand or by a second route. These
// shared constants feed many rows, and the stored patterns belong to exactly these inputs, so
// changing one means computing the patterns again. The last test also creates the physics
// services, because it counts the assertion that a checked normalisation reports.
const Vector3 kA{0.3f, -1.7f, 2.25f};
const Vector3 kB{-0.8f, 0.45f, 1.1f};
// The squared length is 0.0324 + 0.1764 + 0.0961 + 0.6889 = 0.9938, a little short of 1, so a
// matrix made from it is not quite a rotation. The rigid inverse test divides by the length first.
const Quaternion kQ{0.18f, -0.42f, 0.31f, 0.83f};

std::vector<float> mathV(const Vector3& v) {
    return {v.x, v.y, v.z};
}
std::vector<float> mathQ(const Quaternion& q) {
    return {q.x, q.y, q.z, q.w};
}
std::vector<float> mathM(const Matrix3x3& m) {
    return std::vector<float>(m.m, m.m + 9);
}
// Takes the elements row by row. The copy does not check the count, so the list must hold nine:
// more would run past the array, fewer would leave elements unset.
Matrix3x3 mathMatrix(std::initializer_list<float> e) {
    Matrix3x3 m;
    std::copy(e.begin(), e.end(), m.m);
    return m;
}
Matrix3x3 mathRotationOfQ() {
    Matrix3x3 m;
    return m.fromQuaternion(kQ);
}
uint32_t mathBits(float f) {
    return sdkFloatBits(f);
}
// Counts the representable floats between two values of the same sign, since neighbours differ by
// 1 in their bits: 0x3F800000 and 0x3F800001 are 1 apart. The patterns are widened to 64 bits
// before subtracting because the difference may not fit in 32. +0 and -0 come out 2^31 apart, so
// in the table the sign of a zero counts.
int64_t mathUlpDistance(float a, float b) {
    return std::llabs(static_cast<int64_t>(static_cast<int32_t>(mathBits(a))) -
                      static_cast<int64_t>(static_cast<int32_t>(mathBits(b))));
}

struct MathCase {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    std::function<std::vector<float>()> compute;
    std::vector<uint32_t> expected; // binary32 patterns from the Python rendering
    // The largest distance allowed for each component; 0 demands identical bits.
    int64_t ulps;
};

const std::vector<MathCase>& mathCases() {
    // Built on the first call and then kept, so an index means the same row when a test is named
    // and when it runs. Two rows may differ for the same quantity: distanceSquared and
    // squaredDistanceTo take the same points, yet their patterns end in C4 and C3, so neither can
    // stand in for the other.
    static const std::vector<MathCase> cases = {
        {"dot", [] { return std::vector<float>{kA.dot(kB)}; }, {0x3FBC28F7}, 0},
        {"cross",
         [] {
             Vector3 o;
             return mathV(kA.crossInto(o, kB));
         },
         {0xC0387AE2, 0xC00851EC, 0xBF9CCCCD},
         0},
        {"length", [] { return std::vector<float>{kA.length()}; }, {0x40357FE1}, 0},
        {"normalize",
         [] {
             // normalize works in place, so it gets a copy of the constant.
             Vector3 v = kA;
             return mathV(v.normalize());
         },
         {0x3DD8A605, 0xBF197599, 0x3F4B1BA4},
         0},
        {"divide",
         [] {
             Vector3 v = kA;
             return mathV(v.divideInPlace(0.7f));
         },
         {0x3EDB6DB8, 0xC01B6DB7, 0x404DB6DC},
         0},
        {"distanceSquared", [] { return std::vector<float>{kA.distanceSquared(kB)}; }, {0x40E4F5C4}, 0},
        {"distanceTo", [] { return std::vector<float>{kA.distanceTo(kB)}; }, {0x402B3149}, 0},
        {"squaredDistanceTo", [] { return std::vector<float>{kA.squaredDistanceTo(kB)}; }, {0x40E4F5C3}, 0},
        {"fromQuaternion",
         [] { return mathM(mathRotationOfQ()); },
         {0x3EE8F5C2, 0xBF2A71DE, 0xBF15E9E1, 0x3EBA0F90, 0x3F3E353F, 0xBF0F27BB, 0x3F4F0D83, 0x3D1D4950,
          0x3F15182A},
         0},
        {"fromMatrixPositiveTrace",
         [] {
             Quaternion q;
             // The trace is 3 - 4 * 0.3049 = 1.78, so this row takes the positive-trace case; the
             // next three have negative traces and each has a different largest diagonal element.
             return mathQ(Quaternion::fromMatrix3x3(q, mathRotationOfQ()));
         },
         {0x3E377F02, 0xBED6142D, 0x3E9E02B4, 0x3F556F1A},
         0},
        {"fromMatrixAxisX",
         [] {
             Quaternion q;
             // The trace is -0.85 and the first diagonal element is largest, so x is found first:
             // sqrt(1 + 0.9 + 0.85 + 0.9) / 2 = 0.955. The matrix is symmetric, so w, which comes
             // from differences of mirrored elements, is exactly 0.
             return mathQ(Quaternion::fromMatrix3x3(
                 q, mathMatrix({0.9f, 0.1f, 0.05f, 0.1f, -0.85f, 0.2f, 0.05f, 0.2f, -0.9f})));
         },
         {0x3F748B2D, 0x3D5664FA, 0x3CD664FA, 0x00000000},
         0},
        {"fromMatrixAxisY",
         [] {
             Quaternion q;
             return mathQ(Quaternion::fromMatrix3x3(
                 q, mathMatrix({-0.8f, 0.1f, 0.05f, 0.1f, 0.95f, 0.2f, 0.05f, 0.2f, -0.85f})));
         },
         {0x3D57E0CF, 0x3F72DCE9, 0x3DD7E0CF, 0x00000000},
         0},
        {"fromMatrixAxisZ",
         [] {
             Quaternion q;
             return mathQ(Quaternion::fromMatrix3x3(
                 q, mathMatrix({-0.9f, 0.1f, 0.05f, 0.1f, -0.8f, 0.2f, 0.05f, 0.2f, 0.97f})));
         },
         {0x3CD5CF3A, 0x3DD5CF3A, 0x3F753675, 0x00000000},
         0},
        {"transform",
         [] {
             Vector3 o;
             return mathV(mathRotationOfQ().transformInto(kA, o));
         },
         {0xBD49AFC0, 0xC01A62CC, 0x3FBE6EEA},
         0},
        {"determinant",
         [] {
             return std::vector<float>{
                 determinant3x3(mathMatrix({2.0f, -0.5f, 0.25f, 0.75f, 1.5f, -1.25f, -0.3f, 0.6f, 1.8f}))};
         },
         {0x40F39999},
         0},
        {"inverse",
         [] {
             return mathM(
                 inverse3x3(mathMatrix({2.0f, -0.5f, 0.25f, 0.75f, 1.5f, -1.25f, -0.3f, 0.6f, 1.8f})));
         },
         {0x3EE80A17, 0x3E0D3DCB, 0x3D0683FF, 0xBE032718, 0x3EF72C24, 0x3EB4C15F, 0x3DF220CC, 0xBE0D3DCC,
          0x3EE2FEBE},
         0},
        {"threePlanes",
         [] {
             Plane p0, p1, p2;
             p0.set(Vector3{1.0f, 0.0f, 0.0f}, -2.0f);
             p1.set(Vector3{0.0f, 1.0f, 0.0f}, 3.0f);
             p2.set(Vector3{0.6f, 0.0f, 0.8f}, -1.5f);
             // Points on a plane satisfy normal . p + d = 0. The first two planes give x = 2 and y
             // = -3; the third gives 0.6 * 2 + 0.8 z - 1.5 = 0, so z = 0.375.
             return mathV(threePlanesPoint(p0, p1, p2));
         },
         {0x40000000, 0xC0400000, 0x3EC00000},
         0},
        {"planeFromPoints",
         [] {
             Plane p;
             // The normal follows (second - first) x (third - first), here (-0.91, -1.91, 0.76)
             // before normalising, so swapping two points would flip it. d is minus the normal's
             // dot product with a point of the plane, about 0.109.
             p.setFromPoints(Vector3{0.1f, 0.2f, 0.3f}, Vector3{1.4f, -0.3f, 0.6f},
                             Vector3{-0.2f, 0.9f, 1.7f});
             return std::vector<float>{p.normal.x, p.normal.y, p.normal.z, p.d};
         },
         {0xBECF40F4, 0xBF5980A6, 0x3EAD174C, 0x3DDF3243},
         0},
        {"unitNormal",
         [] {
             TriangleVertices t;
             // These are the points of the plane row above, and the expected normal has the same
             // bits.
             t.set(Vector3{0.1f, 0.2f, 0.3f}, Vector3{1.4f, -0.3f, 0.6f}, Vector3{-0.2f, 0.9f, 1.7f});
             Vector3 o;
             return mathV(t.unitNormal(o));
         },
         {0xBECF40F4, 0xBF5980A6, 0x3EAD174C},
         0},
        {"perpendicularYz",
         [] {
             Vector3 n{0.2f, -0.3f, 0.93f}, u, v;
             // z dominates this normal, so u lies in the yz plane with x exactly 0. The next row's
             // normal has a small z and gets a u in the xy plane.
             buildPerpendicularAxes(n.normalize(), u, v);
             return std::vector<float>{u.x, u.y, u.z, v.x, v.y, v.z};
         },
         {0x00000000, 0xBF73A32E, 0xBE9D2F79, 0x3F7ACD0B, 0x3D7C23F5, 0xBE4368AA},
         0},
        {"perpendicularXy",
         [] {
             Vector3 n{0.8f, 0.5f, -0.33f}, u, v;
             buildPerpendicularAxes(n.normalize(), u, v);
             return std::vector<float>{u.x, u.y, u.z, v.x, v.y, v.z};
         },
         {0xBF07AE02, 0x3F59166B, 0x00000000, 0x3E8F5B4E, 0x3E333221, 0x3F71A492},
         0},
        {"quaternionPair",
         [] {
             // The routine writes through a bare pointer, so the twelve floats must exist before
             // the call.
             std::vector<float> out(12);
             quaternionPairMatrix(out.data(), kQ, Quaternion{-0.25f, 0.5f, 0.1f, 0.82f});
             return out;
         },
         {0x3F5089A0, 0x3F083E42, 0xBE0538F0, 0xBE119CE2, 0x3EF81D7D, 0x3D597F68, 0x3C35DCCA, 0x3E310CB3,
          0x3F777318, 0x3F0D566D, 0xBF29F55A, 0x3E3EAB36},
         0},
        {"swingTwist",
         [] {
             Quaternion swing, twist;
             splitSwingTwistX(kQ, swing, twist);
             std::vector<float> out = mathQ(swing);
             // Kept in a named vector because both iterators of the insert must come from the same
             // one; two separate calls would give iterators into different vectors.
             const std::vector<float> t = mathQ(twist);
             out.insert(out.end(), t.begin(), t.end());
             return out;
         },
         {0x00000000, 0xBEF3CB47, 0x3E5B13BA, 0x3F596B52, 0x3E590702, 0x00000000, 0x00000000, 0x3F7A2F2F},
         0},
        {"shortestArc",
         [] {
             Vector3 u = kA, v = kB;
             Quaternion q;
             // w is the cosine of half the angle between the vectors: their cosine is about 0.362,
             // and sqrt((1 + 0.362) / 2) = 0.825.
             return mathQ(shortestArcQuaternion(q, u.normalize(), v.normalize()));
         },
         {0xBEDC1AC2, 0xBEA2A4FC, 0xBE3B144F, 0x3F533E51},
         0},
        {"cubeMapFace",
         [] {
             float u = 0.0f, v = 0.0f;
             // z has the largest magnitude and is negative, which gives face 5; u = -0.4 / 0.9 and
             // v = 0.3 / 0.9. The call stands on its own line because it fills u and v, which the
             // list below then reads.
             const int face = cubeMapFace(Vector3{-0.4f, 0.3f, -0.9f}, u, v);
             return std::vector<float>{u, v, static_cast<float>(face)};
         },
         {0xBEE38E3A, 0x3EAAAAAB, 0x40A00000},
         0},
        {"atan2", [] { return std::vector<float>{atan2Float(-0.7f, -0.2f)}; }, {0xBFECAF2D}, 1},
    };
    return cases;
}

} // namespace

// The parameter is an index into the table, not the row itself.
class SdkMathTableTest : public testing::TestWithParam<size_t> {};

TEST_P(SdkMathTableTest, TheResultMatchesTheBinary32Rendering) {
    const MathCase& c = mathCases()[GetParam()];
    const std::vector<float> got = c.compute();
    // Stops the test on a wrong count, since the loop would otherwise read past the end of the
    // expected patterns.
    ASSERT_EQ(got.size(), c.expected.size()) << c.name;
    for (size_t i = 0; i < got.size(); ++i) {
        float want;
        // Copying the bytes turns the stored pattern into a float without breaking the aliasing
        // rules.
        std::memcpy(&want, &c.expected[i], 4);
        EXPECT_LE(mathUlpDistance(got[i], want), c.ulps)
            << c.name << "[" << i << "] " << std::hex << mathBits(got[i]) << " != " << c.expected[i];
    }
}

// The range ends at the table's size, so a new row gets its test without a change here.
INSTANTIATE_TEST_SUITE_P(Operations, SdkMathTableTest, testing::Range<size_t>(0, mathCases().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return std::string(mathCases()[info.param].name);
                         });

TEST(SdkMathTest, ZeroAndNanVectorsKeepTheirValues) {
    Vector3 zero{0.0f, 0.0f, 0.0f};
    // Dividing by a zero length would give NaN, and isZero is false for NaN, so the next check
    // would catch it.
    zero.normalize();
    EXPECT_TRUE(zero.isZero());
    EXPECT_EQ(zero.normalizeReturnLength(), 0.0f);
    EXPECT_TRUE(zero.isZero());
    EXPECT_TRUE((Vector3{0.0f, -0.0f, 0.0f}.isZero()));
    EXPECT_FALSE((Vector3{std::numeric_limits<float>::quiet_NaN(), 0.0f, 0.0f}.isZero()));
    Vector3 negated;
    Vector3{0.0f, -1.0f, 2.0f}.negatedInto(negated);
    // Negating +0 must set the sign bit, which a comparison with 0 would not reveal.
    EXPECT_EQ(negated.signBitX(), 1u);
    EXPECT_EQ(negated.signBitY(), 0u);
    // This pattern is the largest finite float.
    EXPECT_EQ(mathBits(kCoordinateMax), 0x7F7FFFFFu);
}

TEST(SdkMathTest, TheIdentityAndAHalfTurnGiveTheirQuaternions) {
    Matrix3x3 identity;
    identity.setIdentity();
    Quaternion q;
    // The trace is 3, so w = sqrt(1 + 3) / 2 = 1 without rounding. The vectors compare with ==, so
    // a -0 would pass for 0 here, unlike in the table.
    EXPECT_EQ(mathQ(Quaternion::fromMatrix3x3(q, identity)), (std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f}));
    // A half turn about y: trace -1, so the largest diagonal element (row 1) is chosen.
    const Matrix3x3 halfTurn = mathMatrix({-1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, -1.0f});
    EXPECT_EQ(mathQ(Quaternion::fromMatrix3x3(q, halfTurn)), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f}));
}

TEST(SdkMathTest, AMatrixOfAUnitQuaternionGivesTheSameRotationBack) {
    // The third quaternion gives a matrix whose diagonal and trace are 0, right at the border
    // between the positive-trace case and the others.
    for (Quaternion in : {Quaternion{0.0f, 0.0f, 0.0f, 1.0f}, Quaternion{0.6f, 0.0f, 0.0f, 0.8f},
                          Quaternion{-0.5f, 0.5f, 0.5f, -0.5f}, Quaternion{0.1f, -0.7f, 0.1f, 0.7f}}) {
        const float n = std::sqrt(in.x * in.x + in.y * in.y + in.z * in.z + in.w * in.w);
        in = Quaternion{in.x / n, in.y / n, in.z / n, in.w / n};
        Matrix3x3 m;
        Quaternion out;
        Quaternion::fromMatrix3x3(out, m.fromQuaternion(in));
        // q and -q give the same matrix, so the result may come back negated. The sign of the dot
        // product lines the two up before the components are compared.
        const float sign = (out.x * in.x + out.y * in.y + out.z * in.z + out.w * in.w) < 0.0f ? -1.0f : 1.0f;
        EXPECT_NEAR(sign * out.x, in.x, 1e-6f);
        EXPECT_NEAR(sign * out.y, in.y, 1e-6f);
        EXPECT_NEAR(sign * out.z, in.z, 1e-6f);
        EXPECT_NEAR(sign * out.w, in.w, 1e-6f);
    }
}

TEST(SdkMathTest, TheCoordinateAxesGetTheirPerpendicularAxes) {
    Vector3 u, v;
    buildPerpendicularAxes(Vector3{0.0f, 0.0f, 1.0f}, u, v);
    // v is the axis crossed with u, (0, 0, 1) x (0, -1, 0) = (1, 0, 0), so axis, u and v form a
    // right-handed set.
    EXPECT_EQ(mathV(u), (std::vector<float>{0.0f, -1.0f, 0.0f}));
    EXPECT_EQ(mathV(v), (std::vector<float>{1.0f, 0.0f, 0.0f}));
    buildPerpendicularAxes(Vector3{1.0f, 0.0f, 0.0f}, u, v);
    EXPECT_EQ(mathV(u), (std::vector<float>{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(mathV(v), (std::vector<float>{0.0f, 0.0f, 1.0f}));
}

TEST(SdkMathTest, BoxesFollowTheirCornerAndInclusionRules) {
    MinMaxBox empty;
    empty.clearToEmpty();
    Vector3 centre;
    // An empty box has no real middle; it must report the origin.
    EXPECT_EQ(mathV(empty.centerInto(centre)), (std::vector<float>{0.0f, 0.0f, 0.0f}));
    MinMaxBox box;
    box.set(-1.0f, -2.0f, -3.0f, 1.0f, 2.0f, 3.0f);
    Vector3 corners[8];
    ASSERT_TRUE(box.corners(corners));
    EXPECT_FALSE(box.corners(nullptr));
    // Corner i has max.x for i in {1, 2, 5, 6}, max.y for {2, 3, 6, 7}, max.z for i >= 4.
    for (int i = 0; i < 8; ++i) {
        // Corners 0 to 3 run around the lower z face and 4 to 7 around the upper one, so the index
        // bits do not map straight to the axes: corner 2 has both max.x and max.y.
        const bool hx = i == 1 || i == 2 || i == 5 || i == 6;
        const bool hy = i == 2 || i == 3 || i == 6 || i == 7;
        EXPECT_EQ(mathV(corners[i]),
                  (std::vector<float>{hx ? 1.0f : -1.0f, hy ? 2.0f : -2.0f, i >= 4 ? 3.0f : -3.0f}));
    }
    // The bounds are inclusive: a box lies inside itself.
    EXPECT_TRUE(box.isInside(box));
    MinMaxBox cube;
    // The returned value is half the cube's edge, the largest of the half sizes 1, 2 and 3.
    EXPECT_EQ(box.cubeAround(cube), 3.0f);
    EXPECT_TRUE(box.isInside(cube));
    // The first point put into an empty box must become both of its corners, with nothing left
    // over from the empty state.
    empty.includePoint(Vector3{4.0f, -5.0f, 6.0f});
    EXPECT_EQ(mathV(empty.minimum), (std::vector<float>{4.0f, -5.0f, 6.0f}));
    EXPECT_EQ(mathV(empty.maximum), (std::vector<float>{4.0f, -5.0f, 6.0f}));
    empty.include(box);
    // Each axis keeps the smaller minimum: min(4, -1), min(-5, -2), min(6, -3).
    EXPECT_EQ(mathV(empty.minimum), (std::vector<float>{-1.0f, -5.0f, -3.0f}));
    EXPECT_EQ(box.centerAlong(2), 0.0f);
}

TEST(SdkMathTest, ARigidInverseUndoesTheTransform) {
    const float n = std::sqrt(kQ.x * kQ.x + kQ.y * kQ.y + kQ.z * kQ.z + kQ.w * kQ.w);
    Matrix3x3 r;
    // Transposing undoes a rotation only if the matrix is a true rotation, so the quaternion is
    // brought to unit length first.
    r.fromQuaternion(Quaternion{kQ.x / n, kQ.y / n, kQ.z / n, kQ.w / n});
    // The empty braces leave zeros in entries 3, 7 and 11, which are not set below.
    ColumnMatrix4x4 pose{};
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            pose.e[4 * col + row] = r.at(row, col);
        }
    }
    pose.e[12] = 1.5f;
    pose.e[13] = -2.0f;
    pose.e[14] = 0.25f;
    pose.e[15] = 1.0f;
    ColumnMatrix4x4 inverse;
    inverse.setRigidInverse(pose);
    Vector3 moved, back;
    pose.transformPoint(kA, moved);
    inverse.transformPoint(moved, back);
    EXPECT_NEAR(back.x, kA.x, 1e-5f);
    EXPECT_NEAR(back.y, kA.y, 1e-5f);
    EXPECT_NEAR(back.z, kA.z, 1e-5f);
    ColumnMatrix4x4 relative;
    // The second output is not wanted here, so null is passed. A pose relative to itself is the
    // identity, whose ones sit at indices 0, 5, 10 and 15, the multiples of 5.
    relativeTransforms(&relative, nullptr, &pose, &pose);
    for (int i = 0; i < 16; ++i) {
        EXPECT_NEAR(relative.e[i], (i % 5 == 0) ? 1.0f : 0.0f, 1e-6f) << i;
    }
}

TEST(SdkMathTest, ASweptBoxContainsTheBoxAtBothEnds) {
    OrientedBox box;
    box.set(Vector3{1.0f, 2.0f, 3.0f}, Vector3{0.5f, 1.0f, 2.0f}, mathRotationOfQ());
    // The direction has unit length, 0.36 + 0.64 = 1, so the 4 passed below is the distance
    // travelled.
    Vector3 direction{0.6f, 0.0f, 0.8f};
    OrientedBox swept;
    OrientedBox::sweptBounds(swept, box, direction, 4.0f);
    // Every corner of the box at the start and at the end lies inside the swept box.
    for (float travelled : {0.0f, 4.0f}) {
        for (int i = 0; i < 8; ++i) {
            Vector3 p = box.centre;
            Vector3 axis;
            for (int k = 0; k < 3; ++k) {
                box.rotation.columnInto(k, axis);
                // Bit k of i chooses the side along axis k: i = 5 takes plus, minus, plus.
                const float sign = ((i >> k) & 1) != 0 ? 1.0f : -1.0f;
                // Scaling changes axis itself, so the column is fetched anew on each pass.
                p.addInPlace(axis.scaleInPlace(sign * box.extents[k]));
            }
            Vector3 shift;
            p.addInPlace(direction.scaledInto(shift, travelled));
            Vector3 local;
            p.subtractInto(local, swept.centre);
            for (int k = 0; k < 3; ++k) {
                swept.rotation.columnInto(k, axis);
                // The dot product is the corner's offset from the swept centre along one of its
                // axes. It must stay within that half size, with 1e-4 of slack for rounding,
                // because corners may lie right on a face.
                EXPECT_LE(std::fabs(local.dot(axis)), swept.extents[k] + 1e-4f)
                    << travelled << " " << i << " " << k;
            }
        }
    }
}

TEST(SdkMathTest, ANormalizedZeroVectorIsAReportedAssertion) {
    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    int32_t error = 0;
    // The services are created first, with a recording stream and a counting allocator, so the
    // test can read back the report and the blocks still held.
    PhysicsServices* services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
    ASSERT_NE(services, nullptr);
    const Vector3 out = normalizeChecked(Vector3{0.0f, 0.0f, 0.0f});
    EXPECT_TRUE(out.isZero());
    EXPECT_EQ(stream.assertions.size(), 1u);
    EXPECT_EQ(services->takeLastError(), kPhysicsErrorAssertion);
    // The services hold blocks of their own, so they must be released before the count of live
    // blocks can be 0.
    services->release();
    EXPECT_EQ(allocator.liveBlocks(), 0u);
}

} // namespace vireo::physicssdk
