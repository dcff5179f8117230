// Covers the ray, segment and line queries: the triangle test with and without culling, the ray and line
// plane tests, the polygon fan, the sphere and the capsule, each against 10,000 answers of the double-
// precision reference script (ray_queries_reference.py, which regenerates the same inputs from the same
// generator), and the edge cases: parallel rays and lines, edge hits at zero and just outside, back faces,
// rays from inside a sphere or beyond its range, capsule axis, cylinder, tangent and degenerate rays, rays
// grazing a capsule's side nearly along its axis (a table, against the cylinder's closed form), and a fan
// hit on an inner fan edge.
#include "physics-sdk/foundation/cooking/RayQueries.h"

#include "RayQueriesReferenceTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

namespace vireo::physicssdk {
namespace {

// The reference script's generator, step for step.
class ReferenceGenerator {
public:
    explicit ReferenceGenerator(uint64_t seed) : m_state(seed) {}
    // A linear congruential step modulo 2^64; unsigned overflow wraps, which the sequence relies
    // on. The top 31 bits are returned, since the low bits of such a generator have short periods.
    uint64_t next() {
        m_state = m_state * 6364136223846793005ull + 1442695040888963407ull;
        return m_state >> 33;
    }
    // Both ends are included: (-3, 19) covers 23 values. hi must not be below lo, or hi - lo + 1
    // could be zero and the modulo undefined.
    int64_t integer(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(next() % (hi - lo + 1)); }
    // The denominators passed in this file are powers of two, so the quotients are exact and do
    // not depend on rounding in the script or here.
    double fraction(int64_t lo, int64_t hi, double denominator) {
        return static_cast<double>(integer(lo, hi)) / denominator;
    }
    std::vector<double> vector(int64_t lo, int64_t hi, double denominator) {
        std::vector<double> v(3);
        for (double& c : v)
            c = fraction(lo, hi, denominator);
        return v;
    }

private:
    uint64_t m_state;
};

Vector3 toVector(const std::vector<double>& v) {
    return Vector3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

std::vector<double> differenceOf(const std::vector<double>& a, const std::vector<double>& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

// In the script's operation order, in floats.
Vector3 normaliseAsReference(const Vector3& v) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return Vector3{v.x / length, v.y / length, v.z / length};
}

// The tolerance is absolute up to a magnitude of 1 and relative above it: 0.002 for an expected
// 0.1, 0.01 for an expected 5.
void expectNearReference(float actual, float expected, size_t row, const char* what) {
    EXPECT_NEAR(actual, expected, 2.0e-3f * std::max(1.0f, std::fabs(expected)))
        << what << " of case " << row;
}

TEST(RayQueriesReferenceTest, TriangleTestAnswersAsTheReferenceWithAndWithoutCulling) {
    // Case i is tied to row i only by the sequence of draws. Each case takes fourteen here (nine
    // for the corners, three for the origin, two weights), and adding, dropping or reordering one
    // shifts the inputs of every later case.
    ReferenceGenerator rng(0x7269);
    size_t checked = 0;
    for (size_t i = 0; i < 10000; ++i) {
        Vector3 c[3];
        for (Vector3& corner : c)
            corner = toVector(rng.vector(-128, 128, 128));
        const std::vector<double> origin = rng.vector(-256, 256, 128);
        // Weights in sixteenths that sum to 16 place the target in the triangle's plane. It lies
        // inside when none is negative: 4 and 4 leave 8, a point inside, while 10 and 10 leave -4,
        // a point beyond an edge.
        const int64_t wi = rng.integer(-3, 19);
        const int64_t wj = rng.integer(-3, 19);
        const double w[3] = {static_cast<double>(wi), static_cast<double>(wj),
                             static_cast<double>(16 - wi - wj)};
        const float* cf[3] = {&c[0].x, &c[1].x, &c[2].x};
        std::vector<double> target(3);
        for (int k = 0; k < 3; ++k)
            target[k] = (cf[0][k] * w[0] + cf[1][k] * w[1] + cf[2][k] * w[2]) / 16.0;
        const Vector3 direction = toVector(differenceOf(target, origin));
        const auto& row = kTriangleReference[i];
        // The skip comes after the case's draws, so an uncompared row still advances the
        // generator.
        if (row.flag == 255)
            continue;
        ++checked;
        float t = 0, u = 0, v = 0;
        // Even cases run without culling and odd ones with it, so the table's flags depend on the
        // parity of the row.
        const bool hit =
            intersectRayTriangle(toVector(origin), direction, c[0], c[1], c[2], t, u, v, i % 2 == 1);
        ASSERT_EQ(hit, row.flag == 1) << "case " << i;
        if (hit) {
            expectNearReference(t, row.values[0], i, "distance");
            expectNearReference(u, row.values[1], i, "u");
            expectNearReference(v, row.values[2], i, "v");
        }
    }
    // Without this a table full of skipped rows would pass with nothing compared.
    EXPECT_GT(checked, 8000u);
}

TEST(RayQueriesReferenceTest, RayAndLinePlaneTestsAnswerAsTheReference) {
    ReferenceGenerator rng(0x706C);
    for (size_t i = 0; i < 10000; ++i) {
        const Vector3 normal = toVector(rng.vector(-64, 64, 64));
        const float offset = static_cast<float>(rng.fraction(-128, 128, 64));
        const Vector3 a = toVector(rng.vector(-256, 256, 64));
        const Vector3 b = toVector(rng.vector(-256, 256, 64));
        const auto& row = kPlaneReference[i];
        if (row.flag == 255)
            continue;
        Plane plane;
        plane.set(normal, offset);
        float t = 0;
        Vector3 point{};
        // b has two meanings: in even cases it is the ray's direction, in odd cases the second
        // point of the line through a. The ray rows that are compared must all be hits, since the
        // call is asserted true rather than checked against the flag.
        if (i % 2 == 0) {
            ASSERT_TRUE(intersectRayPlane(Segment{a, b}, plane, t, point)) << "case " << i;
        } else {
            intersectLinePlane(a, b, plane, t, point);
        }
        expectNearReference(t, row.values[0], i, "distance");
        expectNearReference(point.x, row.values[1], i, "x");
        expectNearReference(point.y, row.values[2], i, "y");
        expectNearReference(point.z, row.values[3], i, "z");
    }
}

TEST(RayQueriesReferenceTest, PolygonFanTestAnswersAsTheReference) {
    ReferenceGenerator rng(0x6661);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < 10000; ++i) {
        const int64_t n = rng.integer(3, 8);
        // The set drops repeated slots and keeps the rest in ascending order, so the corners go
        // round the polygon by angle. The number of draws varies: repeats can leave fewer than
        // three slots, and the second loop draws until there are three.
        std::set<int64_t> slots;
        for (int64_t k = 0; k < n; ++k)
            slots.insert(rng.integer(0, 15));
        while (slots.size() < 3)
            slots.insert(rng.integer(0, 15));
        const std::vector<double> base = rng.vector(-32, 32, 16);
        const std::vector<double> axisA = rng.vector(-8, 8, 8);
        const std::vector<double> axisB = rng.vector(-8, 8, 8);
        const int64_t rotation = rng.integer(0, 15);
        std::vector<Vector3> points;
        for (int64_t slot : slots) {
            const double angle = 2 * pi * static_cast<double>(slot) / 16;
            // Rounding to 1/256 absorbs last-digit differences between maths libraries, which
            // could otherwise give the script other corners. Slot 1 is 22.5 degrees; its cosine
            // 0.92388 becomes 237/256 = 0.92578.
            const double x = std::nearbyint(std::cos(angle) * 256) / 256;
            const double y = std::nearbyint(std::sin(angle) * 256) / 256;
            points.push_back(
                toVector({base[0] + x * axisA[0] + y * axisB[0], base[1] + x * axisA[1] + y * axisB[1],
                          base[2] + x * axisA[2] + y * axisB[2]}));
        }
        std::vector<uint8_t> order(points.size());
        // Rotating the order changes the corner the fan starts from but not the winding. With 5
        // points and rotation 7 the order is 2, 3, 4, 0, 1.
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = static_cast<uint8_t>((k + rotation) % points.size());
        const std::vector<double> origin = rng.vector(-256, 256, 64);
        // The corners lie at about unit distance in these axes while the target reaches 77/64 =
        // 1.2 along each, so a ray can miss the polygon.
        const double tx = rng.fraction(-77, 77, 64);
        const double ty = rng.fraction(-77, 77, 64);
        const std::vector<double> target = {base[0] + tx * axisA[0] + ty * axisB[0],
                                            base[1] + tx * axisA[1] + ty * axisB[1],
                                            base[2] + tx * axisA[2] + ty * axisB[2]};
        const auto& row = kFanReference[i];
        if (row.flag == 255)
            continue;
        const Segment ray{toVector(origin), toVector(differenceOf(target, origin))};
        float distance = -1.0f;
        // The record holds pointers to the points, the order, the ray and the distance, so all of
        // them must live until the call returns; the answer comes back through the last one.
        const PolygonFanRecord fan{static_cast<uint32_t>(points.size()), points.data(), order.data(), &ray,
                                   &distance};
        ASSERT_EQ(intersectRayPolygonFan(fan), row.flag == 1) << "case " << i;
        if (row.flag == 1) {
            expectNearReference(distance, row.values[0], i, "distance");
        }
    }
}

TEST(RayQueriesReferenceTest, SphereTestAnswersAsTheReference) {
    ReferenceGenerator rng(0x7370);
    for (size_t i = 0; i < 10000; ++i) {
        const std::vector<double> origin = rng.vector(-256, 256, 64);
        const std::vector<double> centre = rng.vector(-128, 128, 64);
        const double radius = rng.fraction(1, 128, 64);
        const double maximum = rng.fraction(0, 128, 16);
        std::vector<double> jitter(3);
        for (double& j : jitter)
            j = rng.fraction(-128, 128, 64) * radius;
        std::vector<double> raw =
            differenceOf({centre[0] + jitter[0], centre[1] + jitter[1], centre[2] + jitter[2]}, origin);
        // Target and origin can coincide, and normaliseAsReference would then divide by zero; the
        // fallback direction has to match the script's.
        if (raw[0] == 0 && raw[1] == 0 && raw[2] == 0)
            raw = {1.0, 0.0, 0.0};
        const auto& row = kSphereReference[i];
        if (row.flag == 255)
            continue;
        float t = 0;
        Vector3 point{};
        const bool hit = intersectRaySphere(toVector(origin), normaliseAsReference(toVector(raw)),
                                            static_cast<float>(maximum), toVector(centre),
                                            static_cast<float>(radius), t, point);
        ASSERT_EQ(hit, row.flag == 1) << "case " << i;
        if (hit) {
            expectNearReference(t, row.values[0], i, "distance");
            expectNearReference(point.x, row.values[1], i, "x");
            expectNearReference(point.y, row.values[2], i, "y");
            expectNearReference(point.z, row.values[3], i, "z");
        }
    }
}

TEST(RayQueriesReferenceTest, CapsuleTestAnswersAsTheReference) {
    ReferenceGenerator rng(0x6361);
    for (size_t i = 0; i < 10000; ++i) {
        const std::vector<double> a = rng.vector(-128, 128, 64);
        std::vector<double> b = rng.vector(-128, 128, 64);
        const int64_t kind = rng.integer(0, 19);
        // b is drawn first and then overwritten, so a capsule with coincident ends uses up the
        // same draws as one without.
        if (kind == 0)
            b = a;
        const double r = rng.fraction(1, 64, 64);
        const std::vector<double> origin = rng.vector(-256, 256, 64);
        const double s = rng.fraction(-16, 80, 64);
        const std::vector<double> jitter = rng.vector(-96, 96, 64);
        std::vector<double> target(3);
        for (int k = 0; k < 3; ++k)
            target[k] = a[k] + s * (b[k] - a[k]) + jitter[k] * r;
        std::vector<double> direction = differenceOf(target, origin);
        // A ray parallel to the axis, in either sense. The extra draw happens in this case alone
        // and before the row is tested for skipping, as the sequence requires.
        if (kind == 1)
            direction = rng.integer(0, 1) ? differenceOf(b, a) : differenceOf(a, b);
        if (direction[0] == 0 && direction[1] == 0 && direction[2] == 0)
            direction = {0.0, 0.0, 1.0};
        const auto& row = kCapsuleReference[i];
        if (row.flag == 255)
            continue;
        const CapsuleRecord capsule{toVector(a), toVector(b), static_cast<float>(r)};
        float first = 0, second = 0;
        const uint32_t count =
            intersectRayCapsule(toVector(origin), toVector(direction), capsule, first, second);
        // This table's flag is the number of hits, 0 to 2, not a yes or no.
        ASSERT_EQ(count, row.flag) << "case " << i;
        if (count >= 1) {
            expectNearReference(first, row.values[0], i, "first");
        }
        // With one hit the second distance is compared only if the ends coincide, where it repeats
        // the first.
        if (count == 2 || (count == 1 && a == b)) {
            expectNearReference(second, row.values[1], i, "second");
        }
    }
}

// ---- edge cases ----

TEST(RayQueriesEdgeTest, ParallelRayMissesAPlaneAndTheLineAnswersItsFirstPoint) {
    Plane plane;
    plane.set(Vector3{0, 0, 1}, -2.0f);
    float t = 7.0f;
    Vector3 point{};
    EXPECT_FALSE(intersectRayPlane(Segment{Vector3{0, 0, 0}, Vector3{1, 0, 0}}, plane, t, point));
    // Both points have z = 3, so the line runs parallel to the plane. The call then leaves t at
    // the 7 set above and gives the first point as the answer.
    intersectLinePlane(Vector3{1, 2, 3}, Vector3{4, 2, 3}, plane, t, point);
    EXPECT_EQ(t, 7.0f);
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(point.y, 2.0f);
    EXPECT_EQ(point.z, 3.0f);
}

struct EdgeHitCase {
    const char* name;
    Vector3 origin;
    bool cull;
    bool hits;
};

class RayTriangleEdgeTest : public ::testing::TestWithParam<EdgeHitCase> {};

// Triangle (0,0,0), (1,0,0), (0,1,0) seen from +z along -z is front-facing; from -z it shows its back.
TEST_P(RayTriangleEdgeTest, EdgeAndBackFaceHitsFollowTheSignBit) {
    const EdgeHitCase& c = GetParam();
    float t = 0, u = 0, v = 0;
    // The ray points towards the triangle from whichever side the origin is on, so the back-face
    // cases do meet it and only culling decides them.
    const Vector3 down{0, 0, c.origin.z > 0 ? -1.0f : 1.0f};
    EXPECT_EQ(intersectRayTriangle(c.origin, down, Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, t, u,
                                   v, c.cull),
              c.hits);
}

// Across this triangle the weight of corner (1,0,0) equals the origin's x. At x = 0 the edge
// belongs to the triangle; at -1e-6 the ray misses with culling on or off, so no tolerance is
// allowed there.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayTriangleEdgeTest,
    ::testing::Values(EdgeHitCase{"Inside", Vector3{0.25f, 0.25f, 1}, true, true},
                      EdgeHitCase{"OnEdgeAtPlusZero", Vector3{0.0f, 0.5f, 1}, true, true},
                      EdgeHitCase{"JustOutsideTheEdgeCulled", Vector3{-1.0e-6f, 0.5f, 1}, true, false},
                      EdgeHitCase{"JustOutsideTheEdgeUnculled", Vector3{-1.0e-6f, 0.5f, 1}, false, false},
                      EdgeHitCase{"BackFaceCulled", Vector3{0.25f, 0.25f, -1}, true, false},
                      EdgeHitCase{"BackFaceUnculled", Vector3{0.25f, 0.25f, -1}, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RayQueriesEdgeTest, SphereIgnoresRaysFromInsideAndBeyondTheRange) {
    float t = -1;
    Vector3 point{};
    const Vector3 along{1, 0, 0};
    // The origin is 0.5 from the centre of a sphere of radius 1; the exit point at 1.5 is not
    // reported. The next ray would meet its sphere at 10 - 1 = 9, past its range of 3, and the
    // third has the same sphere within a range of 100.
    EXPECT_FALSE(intersectRaySphere(Vector3{0, 0, 0}, along, 100, Vector3{0.5f, 0, 0}, 1, t, point));
    EXPECT_FALSE(intersectRaySphere(Vector3{0, 0, 0}, along, 3, Vector3{10, 0, 0}, 1, t, point));
    ASSERT_TRUE(intersectRaySphere(Vector3{0, 0, 0}, along, 100, Vector3{10, 0, 0}, 1, t, point));
    EXPECT_FLOAT_EQ(t, 9.0f);
}

struct CapsuleEdgeCase {
    const char* name;
    Vector3 origin, direction;
    uint32_t hits;
    float first, second;
};

class RayCapsuleEdgeTest : public ::testing::TestWithParam<CapsuleEdgeCase> {};

// Capsule from (0,0,0) to (0,0,4), radius 1.
TEST_P(RayCapsuleEdgeTest, HitsFollowTheCapsuleShape) {
    const CapsuleEdgeCase& c = GetParam();
    const CapsuleRecord capsule{Vector3{0, 0, 0}, Vector3{0, 0, 4}, 1.0f};
    float first = 0, second = 0;
    ASSERT_EQ(intersectRayCapsule(c.origin, c.direction, capsule, first, second), c.hits);
    if (c.hits >= 1) {
        EXPECT_NEAR(first, c.first, 1e-4f);
    }
    if (c.hits == 2) {
        EXPECT_NEAR(second, c.second, 1e-4f);
    }
}

// The axis ray from above (direction against the axis) gives (w + r) and -(e - w + r), w = 10: the
// distances to the far cap, and the negated distance to the near one.
INSTANTIATE_TEST_SUITE_P(
    Cases, RayCapsuleEdgeTest,
    ::testing::Values(
        CapsuleEdgeCase{"AlongTheAxis", Vector3{0, 0, 10}, Vector3{0, 0, -1}, 2, 11.0f, 5.0f},
        CapsuleEdgeCase{"AcrossTheCylinder", Vector3{-5, 0, 2}, Vector3{1, 0, 0}, 2, 4.0f, 6.0f},
        CapsuleEdgeCase{"TangentToTheCylinder", Vector3{-5, 1, 2}, Vector3{1, 0, 0}, 1, 5.0f, 0.0f},
        CapsuleEdgeCase{"PastTheCapsule", Vector3{-5, 3, 2}, Vector3{1, 0, 0}, 0, 0.0f, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct GrazingCapsuleCase {
    const char* name;
    double angleDegrees; // between the ray and the capsule's axis
    double x0, y0;       // the ray's start beside the axis (x0 below -radius: outside)
};

class RayCapsuleGrazingTest : public ::testing::TestWithParam<GrazingCapsuleCase> {};

// A ray nearly along a long capsule's axis meets its side where the closed form of the cylinder says:
// in the plane across the axis it starts at (x0, y0) and moves along x at sin(angle) per unit, so it
// reaches x^2 + y^2 = r^2 at t = (-x0 - sqrt(r^2 - y0^2)) / sin(angle).
TEST_P(RayCapsuleGrazingTest, AGrazingRayMeetsTheSideWhereTheClosedFormSays) {
    const GrazingCapsuleCase& c = GetParam();
    constexpr double kRadius = 1.0;
    // The capsule is long enough for each case to enter through the side. The 1.2 degree ray from
    // -1.5 travels (1.5 - 0.954) / 0.02094 = 26 units and so enters near z = 27, far from both
    // ends.
    const CapsuleRecord capsule{Vector3{0, 0, 0}, Vector3{0, 0, 400}, float(kRadius)};
    const double angle = c.angleDegrees * 3.14159265358979323846 / 180.0;
    const Vector3 origin{float(c.x0), float(c.y0), 1.0f};
    const Vector3 direction{float(std::sin(angle)), 0.0f, float(std::cos(angle))};
    // The closed form from the float inputs, in double.
    const double sine = double(direction.x) / std::hypot(double(direction.x), double(direction.z));
    const double expected =
        (-double(origin.x) - std::sqrt(kRadius * kRadius - double(origin.y) * double(origin.y))) / sine;
    float first = 0, second = 0;
    ASSERT_GE(intersectRayCapsule(origin, direction, capsule, first, second), 1u);
    EXPECT_NEAR(first, expected, 1e-4);
}

// Near the tangent the entry point is sensitive to rounding. At y0 = 0.9956 an error of 1e-6 in
// the offset moves the distance by about 10.6 / 0.0209 * 1e-6 = 5e-4, five times the allowed 1e-4.
INSTANTIATE_TEST_SUITE_P(Angles, RayCapsuleGrazingTest,
                         ::testing::Values(GrazingCapsuleCase{"OnePointTwoDegrees", 1.2, -1.5, 0.3},
                                           GrazingCapsuleCase{"OnePointTwoDegreesNearlyTangent", 1.2, -2.243,
                                                              0.9956},
                                           GrazingCapsuleCase{"OneDegreeNearlyTangent", 1.0, -2.8458, 0.9825},
                                           GrazingCapsuleCase{"TwoDegreesNearlyTangent", 2.0, -2.5, 0.99}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RayQueriesEdgeTest, CapsuleWithCoincidentEndsIsASphere) {
    const CapsuleRecord capsule{Vector3{3, 0, 0}, Vector3{3, 0, 0}, 1.0f};
    float first = 0, second = 0;
    // The ray enters the sphere at 2 and would leave it at 4, yet one hit is reported and both
    // outputs hold the entry.
    ASSERT_EQ(intersectRayCapsule(Vector3{0, 0, 0}, Vector3{1, 0, 0}, capsule, first, second), 1u);
    EXPECT_FLOAT_EQ(first, 2.0f);
    EXPECT_FLOAT_EQ(second, 2.0f);
}

TEST(RayQueriesEdgeTest, FanHitOnAnInnerFanEdgeIsFound) {
    // The square's diagonal from corner 0 to corner 2 is shared by the two fan triangles.
    const Vector3 square[4] = {Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{1, 1, 0}, Vector3{0, 1, 0}};
    const uint8_t order[4] = {0, 1, 2, 3};
    // The fan splits into corners 0, 1, 2 and 0, 2, 3, and the ray meets the line x = y between
    // them. If both triangles excluded their edges the ray would slip through.
    const Segment ray{Vector3{0.5f, 0.5f, 1}, Vector3{0, 0, -1}};
    float distance = 0;
    const PolygonFanRecord fan{4, square, order, &ray, &distance};
    ASSERT_TRUE(intersectRayPolygonFan(fan));
    EXPECT_FLOAT_EQ(distance, 1.0f);
}

} // namespace
} // namespace vireo::physicssdk
