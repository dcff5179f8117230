// The segment sweep against an edge and the triangle normal: the edge cases as a table (an edge on one side
// of the motion's plane, an edge met exactly at p0 with its outputs written, an edge behind the segment with
// its negative distance written), random sweeps against a 3x3 solve in double precision, the two variants'
// agreement on a tie between the x and y axes, and the triangle normal with a degenerate triangle left zero.
#include "physics-sdk/simulation/EdgeSweep.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace vireo::physicssdk {
namespace {

struct EdgeSweepCase {
    const char* name;
    Vector3 p0, p1, n, a, b;
    uint32_t answer;
    bool distanceWritten;
    float distance;
    bool pointWritten;
    Vector3 point;
};

class EdgeSweepCaseTest : public testing::TestWithParam<EdgeSweepCase> {};

TEST_P(EdgeSweepCaseTest, TheSweepAnswersAndWritesAsTheCaseSays) {
    const EdgeSweepCase& c = GetParam();
    for (bool contacts : {false, true}) {
        float distance = -99.0f;
        Vector3 point{-99.0f, -99.0f, -99.0f};
        const uint32_t answer =
            contacts ? sweepSegmentAgainstEdgeForContacts(c.p0, c.p1, c.n, c.a, c.b, distance, point)
                     : sweepSegmentAgainstEdge(c.p0, c.p1, c.n, c.a, c.b, distance, point);
        EXPECT_EQ(answer, c.answer);
        if (c.distanceWritten) {
            EXPECT_NEAR(distance, c.distance, 1e-6f);
        } else {
            EXPECT_EQ(distance, -99.0f);
        }
        if (c.pointWritten) {
            EXPECT_NEAR(point.x, c.point.x, 1e-6f);
            EXPECT_NEAR(point.y, c.point.y, 1e-6f);
            EXPECT_NEAR(point.z, c.point.z, 1e-6f);
        } else {
            EXPECT_EQ(point.x, -99.0f);
        }
    }
}

// The segment from (0, 0, 0) to (2, 0, 0) moves along +y; the plane of its motion is z = 0.
INSTANTIATE_TEST_SUITE_P(
    EdgeCases, EdgeSweepCaseTest,
    testing::Values(
        EdgeSweepCase{"EdgeAhead",
                      {0, 0, 0},
                      {2, 0, 0},
                      {0, 1, 0},
                      {1, 3, -1},
                      {1, 3, 1},
                      1,
                      true,
                      3.0f,
                      true,
                      {1, 0, 0}},
        EdgeSweepCase{
            "EdgeOnOneSide", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 3, 1}, {1, 3, 2}, 0, false, 0, false, {}},
        EdgeSweepCase{"EdgeMetAtTheStart",
                      {0, 0, 0},
                      {2, 0, 0},
                      {0, 1, 0},
                      {0, 3, -1},
                      {0, 3, 1},
                      0,
                      true,
                      3.0f,
                      true,
                      {0, 0, 0}},
        EdgeSweepCase{"EdgeBehind",
                      {0, 0, 0},
                      {2, 0, 0},
                      {0, 1, 0},
                      {1, -2, -1},
                      {1, -2, 1},
                      0,
                      true,
                      -2.0f,
                      false,
                      {}},
        EdgeSweepCase{"EdgeBeyondTheEnd",
                      {0, 0, 0},
                      {2, 0, 0},
                      {0, 1, 0},
                      {3, 1, -1},
                      {3, 1, 1},
                      0,
                      true,
                      1.0f,
                      true,
                      {3, 0, 0}},
        EdgeSweepCase{
            "EdgeInThePlane", {0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {0, 2, 0}, {2, 3, 0}, 0, false, 0, false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// p0 + t d + l n = a + s (b - a), solved by Cramer's rule: false when the system is singular.
bool edgeSweepSolve(const Vector3& p0, const Vector3& p1, const Vector3& n, const Vector3& a,
                    const Vector3& b, double& t, double& l, double& s) {
    const double d[3] = {p1.x - p0.x, p1.y - p0.y, p1.z - p0.z};
    const double e[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    const double r[3] = {a.x - p0.x, a.y - p0.y, a.z - p0.z};
    // Columns: d, n, -e.
    const double m[3][3] = {{d[0], n.x, -e[0]}, {d[1], n.y, -e[1]}, {d[2], n.z, -e[2]}};
    auto det = [](const double(&x)[3][3]) {
        return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
               x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
               x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
    };
    const double whole = det(m);
    if (std::fabs(whole) < 1e-9) {
        return false;
    }
    double out[3];
    for (int column = 0; column < 3; ++column) {
        double replaced[3][3];
        for (int row = 0; row < 3; ++row) {
            for (int k = 0; k < 3; ++k) {
                replaced[row][k] = k == column ? r[row] : m[row][k];
            }
        }
        out[column] = det(replaced) / whole;
    }
    t = out[0];
    l = out[1];
    s = out[2];
    return true;
}

TEST(EdgeSweepTest, RandomSweepsMeetTheEdgeWhereTheLinearSolveSays) {
    std::mt19937 random(124);
    std::uniform_real_distribution<float> coordinate(-3.0f, 3.0f);
    int hits = 0;
    for (int i = 0; i < 2000; ++i) {
        const Vector3 p0{coordinate(random), coordinate(random), coordinate(random)};
        const Vector3 p1{coordinate(random), coordinate(random), coordinate(random)};
        Vector3 n{coordinate(random), coordinate(random), coordinate(random)};
        n.normalize();
        const Vector3 a{coordinate(random), coordinate(random), coordinate(random)};
        const Vector3 b{coordinate(random), coordinate(random), coordinate(random)};
        double t = 0;
        double l = 0;
        double s = 0;
        if (!edgeSweepSolve(p0, p1, n, a, b, t, l, s)) {
            continue;
        }
        // Stay clear of the boundaries, where float rounding decides.
        if (std::fabs(s) < 1e-3 || std::fabs(s - 1) < 1e-3 || std::fabs(t) < 1e-3 ||
            std::fabs(t - 1) < 1e-3 || std::fabs(l) < 1e-3) {
            continue;
        }
        const bool expected = s > 0 && s < 1 && t > 0 && t < 1 && l > 0;
        for (bool contacts : {false, true}) {
            float distance = 0.0f;
            Vector3 point;
            const uint32_t answer = contacts
                                        ? sweepSegmentAgainstEdgeForContacts(p0, p1, n, a, b, distance, point)
                                        : sweepSegmentAgainstEdge(p0, p1, n, a, b, distance, point);
            ASSERT_EQ(answer, expected ? 1u : 0u) << i;
            if (answer == 1) {
                const double scale = 1.0 + std::fabs(l);
                EXPECT_NEAR(distance, l, 2e-3 * scale) << i;
                EXPECT_NEAR(point.x, p0.x + t * (p1.x - p0.x), 2e-3 * scale) << i;
                EXPECT_NEAR(point.z, p0.z + t * (p1.z - p0.z), 2e-3 * scale) << i;
            }
        }
        hits += expected ? 1 : 0;
    }
    EXPECT_GT(hits, 50);
}

TEST(EdgeSweepTest, BothVariantsSolveATieBetweenXAndYToTheSameCrossing) {
    // The motion's plane normal m = normalize(d x n) has |x| = |y|: the primitives' variant solves in
    // (y, z), contact generation's in (x, z); an exact crossing gives both the same answer, and an edge
    // parallel to the plane is refused by both.
    const Vector3 p0{0, 0, 0};
    const Vector3 p1{1, 1, 0};
    const Vector3 n{0, 0, 1};
    const Vector3 a{0.5f, 0.5f, 1.0f};
    const Vector3 b{0.5f, 0.5f, 3.0f};
    float first = 0.0f;
    float second = 0.0f;
    Vector3 point;
    // The edge runs along the plane (m . u = 0).
    EXPECT_EQ(sweepSegmentAgainstEdge(p0, p1, n, a, b, first, point), 0u);
    EXPECT_EQ(sweepSegmentAgainstEdgeForContacts(p0, p1, n, a, b, second, point), 0u);
    // A crossing edge: both answer the same distance and point.
    const Vector3 c{0.5f, 1.5f, 2.0f};
    const Vector3 e{0.5f, -0.5f, 2.0f};
    ASSERT_EQ(sweepSegmentAgainstEdge(p0, p1, n, c, e, first, point), 1u);
    Vector3 other;
    ASSERT_EQ(sweepSegmentAgainstEdgeForContacts(p0, p1, n, c, e, second, other), 1u);
    EXPECT_NEAR(first, 2.0f, 1e-6f);
    EXPECT_NEAR(second, 2.0f, 1e-6f);
    EXPECT_NEAR(point.x, 0.5f, 1e-6f);
    EXPECT_NEAR(other.y, 0.5f, 1e-6f);
}

TEST(EdgeSweepTest, TheTriangleNormalIsTheUnitCrossProductAndZeroForADegenerateTriangle) {
    Vector3 normal;
    computeTriangleNormal(Vector3{0, 0, 0}, Vector3{1, 0, 0}, Vector3{0, 1, 0}, normal);
    EXPECT_EQ(normal.x, 0.0f);
    EXPECT_EQ(normal.y, 0.0f);
    EXPECT_EQ(normal.z, 1.0f);
    computeTriangleNormal(Vector3{1, 2, 3}, Vector3{2, 4, 6}, Vector3{3, 6, 9}, normal);
    EXPECT_TRUE(normal.isZero());
    computeTriangleNormal(Vector3{1, 0, 0}, Vector3{0, 2, 0}, Vector3{0, 0, 3}, normal);
    // (b - a) x (c - a) = (6, 3, 2), of length 7.
    EXPECT_NEAR(normal.x, 6.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(normal.y, 3.0f / 7.0f, 1e-6f);
    EXPECT_NEAR(normal.z, 2.0f / 7.0f, 1e-6f);
}

} // namespace
} // namespace vireo::physicssdk
