// Light probes: the numeric helpers, the walk through the tetrahedral cells and the blend of the probes'
// coefficients, against weights the test computes from the geometry itself; the coefficient setter and
// the stored form.
#include "render/LightingTestWorld.h"

#include "gfx/textures/TexturePackages.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <ostream>

namespace vireo {

namespace {

// Probe k's coefficient i is 100 k + i, so every blend is told apart.
ProbeCoefficients probeTestCoefficients(int k) {
    ProbeCoefficients c;
    for (int i = 0; i < kProbeCoefficientCount; ++i) {
        // Coefficient 26 of probe 3 is 326, the number the round-trip test looks for.
        c.values[i] = static_cast<float>(100 * k + i);
    }
    return c;
}

// The inner cell over four probes: the inverse of the matrix whose columns are the first three probes
// less the fourth.
ProbeTetrahedron probeTestInnerCell(const LightProbeSet& set, int a, int b, int c, int d) {
    // The neighbours keep their defaults here; the caller links the cells afterwards. The set's
    // positions must already be filled, since the matrix is built from them.
    ProbeTetrahedron cell;
    cell.vertices[0] = a;
    cell.vertices[1] = b;
    cell.vertices[2] = c;
    cell.vertices[3] = d;
    // The fourth probe is the origin of the cell's frame: the inverse times (p - p3) gives the
    // weights of the first three probes, and the fourth weight is one minus their sum.
    const Vector3 p3 = set.positions[static_cast<size_t>(d)];
    const Vector3 cols[3] = {set.positions[static_cast<size_t>(a)] - p3,
                             set.positions[static_cast<size_t>(b)] - p3,
                             set.positions[static_cast<size_t>(c)] - p3};
    ColumnMatrix3x3 m;
    for (int column = 0; column < 3; ++column) {
        m.at(0, column) = cols[column].x;
        m.at(1, column) = cols[column].y;
        m.at(2, column) = cols[column].z;
    }
    // The inversion works in place, so m holds the inverse from here on. Four probes in one plane
    // give a zero determinant and no inverse.
    EXPECT_TRUE(m.invert());
    // The cell's matrix has three rows of four. An inner cell fills only the left 3x3 part; the
    // fourth column holds the constant terms an outer cell needs.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            cell.matrix.at(row, column) = m.at(row, column);
        }
    }
    return cell;
}

// Barycentric weights of p in the tetrahedron, by ratios of signed volumes.
Vector4 probeTestVolumeWeights(const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d,
                               const Vector3& p) {
    // This is six times the signed volume. The factor and the sign both cancel in the ratios
    // below, so the winding of the four corners does not matter.
    auto volume = [](const Vector3& q0, const Vector3& q1, const Vector3& q2, const Vector3& q3) {
        return dotVector3(crossVector3(q1 - q0, q2 - q0), q3 - q0);
    };
    const float total = volume(a, b, c, d);
    // Each weight puts p in place of its own corner. With p at a, the first ratio is total / total
    // = 1 and the others have two equal corners, so they are 0. A weight turns negative once p
    // passes the face opposite its corner.
    return {volume(p, b, c, d) / total, volume(a, p, c, d) / total, volume(a, b, p, d) / total,
            volume(a, b, c, p) / total};
}

} // namespace

// Probes 0-3 at the origin and the unit axes, probe 4 at (1, 1, 1). Cell 0 is (0, 1, 2, 3), cell 1
// (4, 1, 2, 3) across the face opposite probe 0, and cell 2 the outer cell below the face z = 0 of cell 0,
// its hull rays pointing down, so its height equation is linear (a quadratic with no square term).
class LightProbeWalkTest : public LightingTestWorld {
protected:
    void SetUp() override {
        LightingTestWorld::SetUp();
        set = static_cast<LightProbeSet*>(
            produceObject(LightProbeSet::kClassId, 0, kMemLabelObject, kCreateRegistered));
        const Vector3 positions[5] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
        // The three arrays run in parallel, one entry per probe, and the index k is what the
        // cells' vertices name.
        for (int k = 0; k < 5; ++k) {
            set->positions.pushBack(positions[k]);
            set->coefficients.pushBack(probeTestCoefficients(k));
            set->hullRays.pushBack({0.0f, 0.0f, -1.0f});
        }
        ProbeTetrahedron inner0 = probeTestInnerCell(*set, 0, 1, 2, 3);
        // Neighbour k lies across the face opposite vertex k: entry 0 leads over the face of
        // probes 1, 2, 3, and entry 3 leaves through z = 0, the face opposite probe 3.
        inner0.neighbours[0] = 1;
        inner0.neighbours[3] = 2;
        // Probe 4 comes first so that the shared face is opposite entry 0 in this cell too, which
        // is where the link back to cell 0 belongs.
        ProbeTetrahedron inner1 = probeTestInnerCell(*set, 4, 1, 2, 3);
        inner1.neighbours[0] = 0;
        ProbeTetrahedron outer;
        outer.vertices[0] = 0;
        outer.vertices[1] = 1;
        outer.vertices[2] = 2;
        // The negative index names no probe: an outer cell blends only the three probes of its
        // face.
        outer.vertices[3] = -2;
        outer.neighbours[3] = 0;
        // The face's outward normal n = (0, 0, -1), ray r: dot(point - b0 - t r, n) = 0, so a = 0,
        // b = dot(r, n) = 1 and c = -dot(point, n) = z.
        outer.matrix.at(1, 3) = 1.0f;
        // Row 1 gives b from its constant column and row 2 gives c from the point's z. A point at
        // z = -5 solves t - 5 = 0, a height of 5.
        outer.matrix.at(2, 2) = 1.0f;
        // The order of these pushes sets the cell numbers that the neighbour links above and the
        // hints expected in the tests rely on.
        set->tetrahedra.pushBack(inner0);
        set->tetrahedra.pushBack(inner1);
        set->tetrahedra.pushBack(outer);
    }

    // The coefficients the weights give over the probes.
    static float blend(const int* probes, const float* weights, int count, int coefficient) {
        float sum = 0.0f;
        for (int v = 0; v < count; ++v) {
            // The probe's value is worked out from its formula and not read from the set, so the
            // expected blend does not depend on the stored coefficients.
            sum += weights[v] * static_cast<float>(100 * probes[v] + coefficient);
        }
        return sum;
    }

    LightProbeSet* set = nullptr;
};

TEST_F(LightProbeWalkTest, APointAtAProbeGetsThatProbesCoefficients) {
    int32_t hint = -1;
    Vector4 weights;
    float sh[kProbeCoefficientCount];
    interpolateLightProbes(*set, {1.0f, 0.0f, 0.0f}, nullptr, hint, weights, sh, nullptr);
    // The point is a corner of all three cells, so any of them is a right answer; each gives probe
    // 1 the whole weight.
    EXPECT_GE(hint, 0);
    for (int i = 0; i < kProbeCoefficientCount; ++i) {
        EXPECT_NEAR(sh[i], 100.0f + static_cast<float>(i), 1e-3f);
    }
}

TEST_F(LightProbeWalkTest, APointInTheNeighbouringCellIsFoundByWalkingAndBlendsItsFourProbes) {
    RenderTestMeshRenderer* renderer = makeRenderer("r", {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(renderer->probeCellHint, -1);
    // The coordinates add up to 1.55, so probe 0's weight in cell 0 would be -0.55 and the point
    // lies beyond the face opposite it. In cell 1 the weights are 0.275, 0.325, 0.225 and 0.175,
    // all positive.
    const Vector3 point{0.6f, 0.5f, 0.45f};
    int32_t hint = -1;
    Vector4 weights;
    float sh[kProbeCoefficientCount];
    interpolateLightProbes(*set, point, renderer, hint, weights, sh, nullptr);
    ASSERT_EQ(hint, 1);
    EXPECT_EQ(renderer->probeCellHint, 1);
    const Vector4 expected = probeTestVolumeWeights({1, 1, 1}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, point);
    EXPECT_NEAR(weights.x, expected.x, 1e-5f);
    EXPECT_NEAR(weights.y, expected.y, 1e-5f);
    EXPECT_NEAR(weights.z, expected.z, 1e-5f);
    EXPECT_NEAR(weights.w, expected.w, 1e-5f);
    // The probes stand in cell 1's vertex order, which is also the order of the weights.
    const int probes[4] = {4, 1, 2, 3};
    const float w[4] = {expected.x, expected.y, expected.z, expected.w};
    for (int i = 0; i < kProbeCoefficientCount; ++i) {
        EXPECT_NEAR(sh[i], blend(probes, w, 4, i), 2e-3f) << "coefficient " << i;
    }
    // The next frame starts from the cached cell and takes no step.
    int32_t steps = -1;
    // The search gets a copy of the renderer's cached cell. Steps starts at -1, so a 0 afterwards
    // shows that the search wrote it.
    int32_t again = renderer->probeCellHint;
    findProbeCell(*set, point, again, weights, nullptr, steps);
    EXPECT_EQ(again, 1);
    EXPECT_EQ(steps, 0);
}

TEST_F(LightProbeWalkTest, APointOutsideTheHullLandsInTheOuterCellWithThreeProbes) {
    // In cell 0 the weight of probe 3 is the point's z, -5, the only negative one, so the way out
    // is through neighbour 3 into the outer cell.
    const Vector3 point{0.2f, 0.3f, -5.0f};
    int32_t hint = -1;
    Vector4 weights;
    float height = 0.0f;
    float sh[kProbeCoefficientCount];
    interpolateLightProbes(*set, point, nullptr, hint, weights, sh, &height);
    ASSERT_EQ(hint, 2);
    EXPECT_NEAR(height, 5.0f, 1e-5f);
    // Straight below the face: the weights of (0.2, 0.3) in the triangle of probes 0, 1, 2.
    EXPECT_NEAR(weights.x, 0.5f, 1e-5f);
    EXPECT_NEAR(weights.y, 0.2f, 1e-5f);
    EXPECT_NEAR(weights.z, 0.3f, 1e-5f);
    EXPECT_EQ(weights.w, 0.0f);
    const int probes[3] = {0, 1, 2};
    const float w[3] = {0.5f, 0.2f, 0.3f};
    // The weights give 0.5 * 0 + 0.2 * 100 + 0.3 * 200 = 80, so coefficient i comes out as 80 + i.
    for (int i = 0; i < kProbeCoefficientCount; ++i) {
        EXPECT_NEAR(sh[i], blend(probes, w, 3, i), 1e-3f);
    }
}

TEST_F(LightProbeWalkTest, ASetWithoutCellsGivesZeroAndNoCell) {
    set->tetrahedra.clear();
    // The hint, the weights and one coefficient start with plausible values, so the test shows
    // that the call overwrites them and does not merely leave them alone.
    int32_t hint = 0;
    Vector4 weights{1.0f, 1.0f, 1.0f, 1.0f};
    float sh[kProbeCoefficientCount];
    sh[4] = 7.0f;
    interpolateLightProbes(*set, {0.1f, 0.1f, 0.1f}, nullptr, hint, weights, sh, nullptr);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(weights.x, 0.0f);
    EXPECT_EQ(sh[4], 0.0f);
}

TEST_F(LightProbeWalkTest, ACellNamingAMissingProbeEndsTheWalkWithoutReadingPastTheProbes) {
    // The hint starts the walk at the altered cell, whose unaltered form holds the point with
    // weights 0.7, 0.1, 0.1 and 0.1. With five probes, index 99 has to give the same result as
    // having no cell.
    set->tetrahedra[0].vertices[3] = 99;
    int32_t hint = 0;
    Vector4 weights;
    float sh[kProbeCoefficientCount];
    interpolateLightProbes(*set, {0.1f, 0.1f, 0.1f}, nullptr, hint, weights, sh, nullptr);
    EXPECT_EQ(hint, -1);
    EXPECT_EQ(sh[0], 0.0f);
}

TEST_F(LightProbeWalkTest, CoefficientsOfTheWrongCountAreRefused) {
    ReportCapture reports;
    float data[5 * kProbeCoefficientCount] = {};
    data[0] = 42.0f;
    // The count is in floats over all probes, and one too few is refused as a whole: the first
    // value stays 0 and does not become 42. The reports are counted before the null call, so the
    // test does not settle whether null data is reported.
    EXPECT_FALSE(set->setCoefficients(data, 5 * kProbeCoefficientCount - 1));
    EXPECT_EQ(reports.count(), 1u);
    EXPECT_EQ(set->coefficients[0].values[0], 0.0f);
    EXPECT_FALSE(set->setCoefficients(nullptr, 5 * kProbeCoefficientCount));
    EXPECT_TRUE(set->setCoefficients(data, 5 * kProbeCoefficientCount));
    EXPECT_EQ(set->coefficients[0].values[0], 42.0f);
}

TEST_F(LightProbeWalkTest, TheStoredSetRoundTripsThroughAPackageInBothByteOrders) {
    set->setName("probes");
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian ? "big-endian package" : "little-endian package");
        const DynamicArray<uint8_t> bytes = writeTexturePackage(*set, bigEndian);
        // The capture starts after the writing, so it counts the reports of the reading and of
        // this byte order alone.
        ReportCapture reports;
        Object* object = readTexturePackageObject(bytes, 1, 43);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(reports.count(), 0u) << (reports.count() != 0 ? reports.messages[0] : "");
        auto* read = static_cast<LightProbeSet*>(object);
        EXPECT_STREQ(read->getName(), "probes");
        ASSERT_EQ(read->positions.size(), 5u);
        ASSERT_EQ(read->coefficients.size(), 5u);
        ASSERT_EQ(read->tetrahedra.size(), 3u);
        ASSERT_EQ(read->hullRays.size(), 5u);
        EXPECT_EQ(read->positions[4].z, 1.0f);
        EXPECT_EQ(read->coefficients[3].values[26], 326.0f);
        EXPECT_EQ(read->hullRays[2].z, -1.0f);
        // Inner and outer cells are both compared, so the negative vertex has to survive the byte
        // swap as well. The floats are compared exactly because storing them involves no
        // arithmetic.
        for (size_t t = 0; t < 3; ++t) {
            for (int k = 0; k < 4; ++k) {
                EXPECT_EQ(read->tetrahedra[t].vertices[k], set->tetrahedra[t].vertices[k]);
                EXPECT_EQ(read->tetrahedra[t].neighbours[k], set->tetrahedra[t].neighbours[k]);
            }
            for (int e = 0; e < 12; ++e) {
                EXPECT_EQ(read->tetrahedra[t].matrix.m[e], set->tetrahedra[t].matrix.m[e]);
            }
        }
        deleteObjectWithoutUnregister(object);
    }
}

// The root1 field is the value expected in the first output, and it is ignored when there are no
// roots.
struct QuadraticCase {
    float a, b, c;
    int32_t roots;
    float root1;
};

class SolveQuadraticTest : public testing::TestWithParam<QuadraticCase> {};

TEST_P(SolveQuadraticTest, FindsTheRealRoots) {
    const QuadraticCase& c = GetParam();
    // No equation in the table is satisfied by -99, so a root that is counted but never written
    // fails the check.
    float r1 = -99.0f;
    float r2 = -99.0f;
    EXPECT_EQ(solveQuadratic(c.a, c.b, c.c, r1, r2), c.roots);
    if (c.roots > 0) {
        EXPECT_NEAR(r1, c.root1, 1e-5f);
        EXPECT_NEAR(c.a * r1 * r1 + c.b * r1 + c.c, 0.0f, 1e-4f);
    }
    if (c.roots == 2) {
        EXPECT_NEAR(c.a * r2 * r2 + c.b * r2 + c.c, 0.0f, 1e-4f);
    }
}

// The first row is linear, 2x - 4 = 0, with one root. In the third the larger root, 2, comes
// first. A constant alone has no root, and the double root -1 in the last row counts as two.
INSTANTIATE_TEST_SUITE_P(Table, SolveQuadraticTest,
                         testing::Values(QuadraticCase{0.0f, 2.0f, -4.0f, 1, 2.0f},
                                         QuadraticCase{1.0f, 0.0f, 1.0f, 0, 0.0f},
                                         QuadraticCase{1.0f, -3.0f, 2.0f, 2, 2.0f},
                                         QuadraticCase{0.0f, 0.0f, 5.0f, 0, 0.0f},
                                         QuadraticCase{2.0f, 4.0f, 2.0f, 2, -1.0f}));

TEST(SolveCubicTest, FindsARealRootInEachBranch) {
    // The arguments are the coefficients after a leading x^3, so this is x^3 - 8 = 0.
    EXPECT_NEAR(solveCubic(0.0f, 0.0f, -8.0f), 2.0f, 1e-5f);
    // Three real roots (1, 2, 3): the trigonometric branch.
    const float r = solveCubic(-6.0f, 11.0f, -6.0f);
    // Any of the three roots will do, so the result is put back into the polynomial and not
    // compared with one value.
    EXPECT_NEAR(r * r * r - 6.0f * r * r + 11.0f * r - 6.0f, 0.0f, 1e-3f);
    // One real root, negative: x^3 + 8 = 0.
    EXPECT_NEAR(solveCubic(0.0f, 0.0f, 8.0f), -2.0f, 1e-5f);
}

TEST(TriangleBarycentricTest, GivesTheWeightsOfAPointInEachProjection) {
    // Each triangle lies in one coordinate plane, x = 0, y = 0, then z = 0, so it has area in only
    // one of the three axis projections. The first point has the weights 0.25, 0.25 and 0.5.
    const Vector3 planes[3][3] = {{{0, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                                  {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}},
                                  {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    const Vector3 points[3] = {{0.0f, 0.25f, 0.5f}, {0.5f, 0.0f, 0.25f}, {0.25f, 0.5f, 0.0f}};
    for (int i = 0; i < 3; ++i) {
        Vector4 w;
        triangleBarycentric(planes[i], points[i], w);
        const Vector3 back = planes[i][0] * w.x + planes[i][1] * w.y + planes[i][2] * w.z;
        EXPECT_NEAR(back.x, points[i].x, 1e-6f);
        EXPECT_NEAR(back.y, points[i].y, 1e-6f);
        EXPECT_NEAR(back.z, points[i].z, 1e-6f);
        // The first corner is the origin in every case, so a wrong w.x would not show in the
        // rebuilt point; only the sum catches it.
        EXPECT_NEAR(w.x + w.y + w.z, 1.0f, 1e-6f);
    }
}

} // namespace vireo
