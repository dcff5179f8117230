// Bounding spheres and point boxes. For a table of point sets (one point, two points, cube corners,
// coplanar and collinear sets, duplicates, random clouds small and large) the returned sphere holds every
// point and is never larger than the sphere of Ritter's method as this test computes it; where the exact
// sphere is returned on a small set it is the smallest of the spheres through two, three and four of the
// points (brute force). One and two points return Ritter's sphere, cube corners the circumscribed sphere,
// cocircular points whose exact construction degenerates Ritter's. The pointer array is allocated with its
// tag and freed, and without memory Ritter's sphere is the answer. Merging spheres keeps the larger of two
// nested ones and otherwise gives the sphere tangent to both; point bounds are the per-axis extremes; empty
// input changes nothing.
#include "physics-sdk/foundation/cooking/BoundingSphere.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace vireo::physicssdk {

namespace {

using SpherePoints = std::vector<Vector3>;

// Ritter's method as the test understands it: the farthest of the axis-extreme pairs (the first extreme
// point wins ties, x before y before z), then one growing pass.
BoundingSphere sphereRitterModel(const SpherePoints& points) {
    // The arrays hold point indices, all starting at point 0, so the list must not be empty:
    // points[low[axis]] is read below without a check. The loop can then start at point 1.
    size_t low[3] = {0, 0, 0}, high[3] = {0, 0, 0};
    for (size_t i = 1; i < points.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            if (points[i][k] < points[low[k]][k]) {
                low[k] = i;
            }
            if (points[i][k] > points[high[k]][k]) {
                high[k] = i;
            }
        }
    }
    int axis = 0;
    for (int k = 1; k < 3; ++k) {
        // Each pair is judged by the full distance between its two points, not by their spread
        // along the axis that chose them. The strict comparison keeps the earlier axis on a tie:
        // the unit cube corners give three pairs at distance 1, so x stays.
        if (points[high[k]].distanceSquared(points[low[k]]) >
            points[high[axis]].distanceSquared(points[low[axis]])) {
            axis = k;
        }
    }
    const Vector3& a = points[low[axis]];
    const Vector3& b = points[high[axis]];
    BoundingSphere s{{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, 0.0f};
    // The centre is halfway between a and b, so a lies on the sphere too, up to rounding; the pass
    // below visits a again and grows the sphere if rounding left it outside.
    s.radius = std::sqrt(b.distanceSquared(s.centre));
    for (const Vector3& p : points) {
        const float d = std::sqrt(p.distanceSquared(s.centre));
        if (d > s.radius) {
            // With the centre at 0, radius 1 and p at distance 3, r is 2 and t is 1/3, so the
            // centre moves to 1 and the sphere spans -1 to 3. The old sphere stays inside the new
            // one, so points already visited stay covered and one pass is enough. d exceeds a
            // radius that is at least 0, so the division is defined.
            const float r = (s.radius + d) / 2;
            // The new sphere touches the old one on the far side from p and passes through p.
            const float t = (d - r) / d;
            s.centre.set(s.centre.x + (p.x - s.centre.x) * t, s.centre.y + (p.y - s.centre.y) * t,
                         s.centre.z + (p.z - s.centre.z) * t);
            s.radius = r;
        }
    }
    return s;
}

// A sphere in double precision, used by the brute-force search so that its own rounding stays far
// below the tolerances of the float results it is compared with.
struct SphereDouble {
    double c[3];
    double r;
};

bool sphereDoubleHoldsAll(const SphereDouble& s, const SpherePoints& points) {
    for (const Vector3& p : points) {
        const double dx = p.x - s.c[0], dy = p.y - s.c[1], dz = p.z - s.c[2];
        // The points that define a candidate lie exactly on its surface, where rounding could put
        // them just outside and reject the right sphere. The relative slack covers large radii;
        // the absolute one is needed for radius 0, where the relative part vanishes.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > s.r * (1 + 1e-9) + 1e-9) {
            return false;
        }
    }
    return true;
}

// Solves the 3 x 3 system m x = rhs by Cramer's rule; false when it is singular.
bool sphereSolve3(const double m[3][3], const double rhs[3], double x[3]) {
    const auto det = [](const double a[3][3]) {
        // Cofactor expansion along the first row.
        return a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) -
               a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    };
    const double d = det(m);
    // Collinear or coplanar points bring the determinant to about zero, and dividing by it would
    // give a meaningless centre. Skipping such a set loses no answer, because its smaller subsets
    // are tried as candidates of their own. The limit is absolute, so it depends on the scale of
    // the points.
    if (std::fabs(d) < 1e-12) {
        return false;
    }
    for (int k = 0; k < 3; ++k) {
        double replaced[3][3];
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j) {
                // Column k gives way to the right-hand side; the determinant of that matrix over d
                // is the k-th unknown.
                replaced[i][j] = j == k ? rhs[i] : m[i][j];
            }
        }
        x[k] = det(replaced) / d;
    }
    return true;
}

// The smallest sphere through 1 to 4 of the points that holds them all: the minimal sphere is one of these.
double sphereBruteForceRadius(const SpherePoints& points) {
    // Every subset of one to four points is tried and each improving candidate is checked against
    // all points, so the work grows with about the fifth power of n. For 16 points there are 16 +
    // 120 + 560 + 1820 = 2516 subsets, which is why the caller stops at that size. An empty list
    // returns infinity.
    const size_t n = points.size();
    double best = INFINITY;
    const auto consider = [&](const SphereDouble& s) {
        // The radius is compared first, so the scan over all points runs only for a candidate that
        // would improve the result.
        if (s.r < best && sphereDoubleHoldsAll(s, points)) {
            best = s.r;
        }
    };
    // Component k of the vector from point i to point j, widened to double before the subtraction
    // so that nearby points far from the origin lose no digits.
    const auto diff = [&](size_t i, size_t j, int k) { return double(points[j][k]) - points[i][k]; };
    for (size_t i = 0; i < n; ++i) {
        // A sphere of radius 0 holds all points only when they coincide, so this candidate answers
        // for a single point and for pure duplicates.
        consider({{points[i].x, points[i].y, points[i].z}, 0.0});
        for (size_t j = i + 1; j < n; ++j) {
            SphereDouble s;
            double r2 = 0;
            for (int k = 0; k < 3; ++k) {
                s.c[k] = (double(points[i][k]) + points[j][k]) / 2;
                // Sums the square of half the distance: (0, 0, 0) and (3, 4, 0) give (9 + 16) / 4
                // = 6.25, so the radius is 2.5.
                r2 += diff(i, j, k) * diff(i, j, k) / 4;
            }
            s.r = std::sqrt(r2);
            consider(s);
            for (size_t l = j + 1; l < n; ++l) {
                // The circumcentre of three: in their plane, equidistant from all three.
                double u[3], v[3], w[3];
                for (int k = 0; k < 3; ++k) {
                    u[k] = diff(i, j, k);
                    v[k] = diff(i, l, k);
                }
                w[0] = u[1] * v[2] - u[2] * v[1];
                w[1] = u[2] * v[0] - u[0] * v[2];
                w[2] = u[0] * v[1] - u[1] * v[0];
                const double m[3][3] = {{u[0], u[1], u[2]}, {v[0], v[1], v[2]}, {w[0], w[1], w[2]}};
                // Taking point i as the origin, being as far from i as from j means |x|² = |x -
                // u|², which reduces to u·x = |u|² / 2; v gives the same for point l. The third
                // row, w·x = 0, keeps the solution in the plane of the three points.
                const double rhs[3] = {(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]) / 2,
                                       (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) / 2, 0.0};
                double x[3];
                if (sphereSolve3(m, rhs, x)) {
                    // x is relative to point i, so the point is added back for the centre, and the
                    // length of x is already the radius.
                    consider({{points[i].x + x[0], points[i].y + x[1], points[i].z + x[2]},
                              std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2])});
                }
                for (size_t q = l + 1; q < n; ++q) {
                    double t[3];
                    for (int k = 0; k < 3; ++k) {
                        t[k] = diff(i, q, k);
                    }
                    // For four points the plane condition gives way to a third equidistance
                    // equation, for point q; the first two rows and their right-hand sides carry
                    // over unchanged.
                    const double m4[3][3] = {{u[0], u[1], u[2]}, {v[0], v[1], v[2]}, {t[0], t[1], t[2]}};
                    const double rhs4[3] = {rhs[0], rhs[1], (t[0] * t[0] + t[1] * t[1] + t[2] * t[2]) / 2};
                    if (sphereSolve3(m4, rhs4, x)) {
                        consider({{points[i].x + x[0], points[i].y + x[1], points[i].z + x[2]},
                                  std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2])});
                    }
                }
            }
        }
    }
    return best;
}

// The seed is fixed by the caller, so a failing set can be produced again. Each coordinate stays
// within scale of the offset.
SpherePoints sphereRandomBox(uint32_t seed, size_t count, float scale, Vector3 offset) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> u(-scale, scale);
    SpherePoints points(count);
    for (Vector3& p : points) {
        p.set(offset.x + u(random), offset.y + u(random), offset.z + u(random));
    }
    return points;
}

SpherePoints sphereRandomShell(uint32_t seed, size_t count, float radius) {
    std::mt19937 random(seed);
    std::normal_distribution<float> g(0.0f, 1.0f);
    SpherePoints points(count);
    for (Vector3& p : points) {
        // Three independent normal values have no preferred direction, so normalising them spreads
        // the points evenly over the sphere; uniform coordinates would crowd towards the corners
        // of a cube.
        p.set(g(random), g(random), g(random));
        p.normalize();
        p.scaleInPlace(radius);
    }
    return points;
}

// count points on a circle of the radius in the plane through centre with normal (0, sin a, cos a).
SpherePoints sphereCircle(size_t count, float radius, Vector3 centre, double tilt, uint32_t shuffleSeed) {
    SpherePoints points;
    const double step = 2 * std::acos(-1.0) / count;
    for (size_t i = 0; i < count; ++i) {
        // x and y are coordinates along the in-plane axes (1, 0, 0) and (0, cos a, -sin a), both
        // perpendicular to the normal.
        const double x = radius * std::cos(i * step), y = radius * std::sin(i * step);
        points.push_back(Vector3{float(centre.x + x), float(centre.y + y * std::cos(tilt)),
                                 float(centre.z - y * std::sin(tilt))});
    }
    // Without the shuffle the points would arrive in order around the circle. Ritter's growing
    // pass depends on the order of its input, so each seed gives a different course through the
    // same circle.
    std::shuffle(points.begin(), points.end(), std::mt19937(shuffleSeed));
    return points;
}

SpherePoints sphereCubeCorners(float edge, Vector3 offset) {
    SpherePoints points;
    for (int i = 0; i < 8; ++i) {
        // Each bit of i selects the far side on one axis: i = 5 gives x and z plus edge, y
        // unchanged. The offset is therefore the low corner, not the centre.
        points.push_back(Vector3{offset.x + ((i & 1) ? edge : 0), offset.y + ((i & 2) ? edge : 0),
                                 offset.z + ((i & 4) ? edge : 0)});
    }
    return points;
}

// The smallest radius that would hold all points about the given centre; the tests compare it with
// the stored radius to check containment.
float sphereFarthest(const BoundingSphere& s, const SpherePoints& points) {
    float farthest = 0.0f;
    for (const Vector3& p : points) {
        farthest = std::max(farthest, std::sqrt(p.distanceSquared(s.centre)));
    }
    return farthest;
}

} // namespace

class BoundingSphereTest : public testing::Test {
protected:
    // The sphere functions take no allocator argument, yet their requests show up in m_allocator,
    // so the services have to be created with it before a test calls them.
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        // Drops the requests made while creating the services, so that tests can count exactly
        // those of the functions they call.
        m_allocator.clearRequests();
    }
    void TearDown() override {
        m_services->release();
        // Checked only after the release, since the services may hold blocks of their own until
        // then.
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

TEST_F(BoundingSphereTest, TheSphereHoldsEveryPointAndIsNeverLargerThanRitters) {
    struct Case {
        const char* what;
        SpherePoints points;
    };
    std::vector<Case> cases = {
        {"one point", {{1.5f, -2, 3}}},
        {"two points", {{0, 0, 0}, {3, 4, 0}}},
        {"unit cube corners", sphereCubeCorners(1, {0, 0, 0})},
        {"offset cube corners", sphereCubeCorners(2, {3, -1, 2})},
        {"square and its centre", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0.5f, 0.5f, 0}}},
        {"tilted hexagon", sphereCircle(6, 2, {1, 2, 3}, 0.7, 1)},
        {"coplanar random",
         [] {
             SpherePoints p = sphereRandomBox(5, 12, 1, {0, 0, 0});
             for (Vector3& v : p) {
                 // Flattening the cloud makes every set of four points coplanar, so the sphere has
                 // to come from two or three of them. With 12 points the set is also small enough
                 // for the brute-force check.
                 v.z = 0.25f;
             }
             return p;
         }()},
        {"collinear", {{0, 0, 0}, {1, 1, 1}, {3, 3, 3}, {-2, -2, -2}, {0.5f, 0.5f, 0.5f}}},
        {"duplicates", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {4, 5, 1}, {4, 5, 1}}},
        {"tetrahedron", {{1, 1, 1}, {1, -1, -1}, {-1, 1, -1}, {-1, -1, 1}}},
        {"large cocircular", sphereCircle(64, 1000, {5, -3, 7}, 0.3, 2)},
        {"shell of 2000", sphereRandomShell(3, 2000, 7)},
        {"box of 5000", sphereRandomBox(4, 5000, 10, {100, -50, 20})},
        {"thin slab of 3000",
         [] {
             SpherePoints p = sphereRandomBox(6, 3000, 3, {0, 0, 0});
             for (Vector3& v : p) {
                 // Leaves y within 0.03 of zero while x and z reach 3.
                 v.y *= 0.01f;
             }
             return p;
         }()},
    };
    for (uint32_t seed = 0; seed < 40; ++seed) {
        // The sets have 3 to 14 points, so each one stays within the limit of the brute-force
        // comparison.
        cases.push_back({"small random set", sphereRandomBox(100 + seed, 3 + seed % 12, 2, {0, 0, 0})});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SpherePoints& points = c.points;
        BoundingSphere got{};
        const uint32_t result = computeBoundingSphere(got, uint32_t(points.size()), points.data());
        ASSERT_NE(result, kSphereResultNone);
        const BoundingSphere ritter = sphereRitterModel(points);
        // Float error grows with the size of the sphere, so the tolerances do too: radius 1000
        // allows 1e-3. The floor of 1 keeps a usable tolerance for a single point, whose radius is
        // 0.
        const float scale = std::max(1.0f, ritter.radius);
        BoundingSphere approximate{};
        ASSERT_TRUE(computeRitterSphere(approximate, uint32_t(points.size()), points.data()));
        // The library's Ritter sphere is matched to the model first, because the model's radius is
        // the upper bound in the checks that follow.
        EXPECT_NEAR(approximate.radius, ritter.radius, 1e-6f * scale);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(approximate.centre[k], ritter.centre[k], 1e-6f * scale);
        }
        EXPECT_LE(sphereFarthest(got, points), got.radius + 1e-6f * scale);
        EXPECT_LE(got.radius, ritter.radius * (1 + 1e-6f) + 1e-7f);
        if (result == kSphereResultRitter) {
            EXPECT_NEAR(got.radius, ritter.radius, 1e-6f * scale);
        } else if (points.size() <= 16) {
            // The exact method is expected to add kSphereRadiusEpsilon to the smallest radius, so
            // the brute-force value gets the same addition before the comparison.
            EXPECT_NEAR(got.radius, sphereBruteForceRadius(points) + kSphereRadiusEpsilon, 2e-5 * scale);
        }
    }
}

TEST_F(BoundingSphereTest, OneAndTwoPointsGiveRittersSphere) {
    const Vector3 one[] = {{1.5f, -2, 3}};
    BoundingSphere got{};
    EXPECT_EQ(computeBoundingSphere(got, 1, one), kSphereResultRitter);
    EXPECT_EQ(got.radius, 0.0f);
    EXPECT_EQ(got.centre.x, 1.5f);
    EXPECT_EQ(got.centre.y, -2.0f);
    EXPECT_EQ(got.centre.z, 3.0f);
    BoundingSphere exact{};
    // Called directly, the exact method reports the added epsilon itself as the radius of one
    // point, where Ritter's radius is exactly 0.
    computeMinimalSphere(exact, one, 1);
    EXPECT_EQ(exact.radius, kSphereRadiusEpsilon);

    const Vector3 two[] = {{0, 0, 0}, {3, 4, 0}};
    EXPECT_EQ(computeBoundingSphere(got, 2, two), kSphereResultRitter);
    EXPECT_FLOAT_EQ(got.radius, 2.5f);
    EXPECT_FLOAT_EQ(got.centre.x, 1.5f);
    EXPECT_FLOAT_EQ(got.centre.y, 2.0f);
    computeMinimalSphere(exact, two, 2);
    EXPECT_FLOAT_EQ(exact.radius, 2.5f + kSphereRadiusEpsilon);
}

TEST_F(BoundingSphereTest, CubeCornersGiveTheCircumscribedSphere) {
    // The last cube lies about the origin, well inside where a start sphere of the empty radius would hide
    // support points.
    for (float edge : {1.0f, 2.0f, 0.5f, 0.01f}) {
        // The offset is the low corner, so minus half the edge centres the cube on the origin:
        // edge 0.01 puts the corners at plus and minus 0.005.
        const Vector3 offset = edge < 0.1f ? Vector3{-edge / 2, -edge / 2, -edge / 2} : Vector3{3, -1, 2};
        const SpherePoints corners = sphereCubeCorners(edge, offset);
        BoundingSphere got{};
        // Half the space diagonal: edge 2 gives about 1.732.
        const float circumscribed = edge * std::sqrt(3.0f) / 2;
        // A precondition of the next check: if Ritter's sphere were the smaller one, it would be
        // the right answer and kSphereResultExact could not be expected.
        ASSERT_GE(sphereRitterModel(corners).radius, circumscribed + kSphereRadiusEpsilon);
        EXPECT_EQ(computeBoundingSphere(got, 8, corners.data()), kSphereResultExact);
        EXPECT_NEAR(got.radius, circumscribed + kSphereRadiusEpsilon, 1e-6f);
        EXPECT_NEAR(got.centre.x, offset.x + edge / 2, 1e-6f);
        EXPECT_NEAR(got.centre.y, offset.y + edge / 2, 1e-6f);
        EXPECT_NEAR(got.centre.z, offset.z + edge / 2, 1e-6f);
    }
}

TEST_F(BoundingSphereTest, CocircularPointsWhoseExactSphereDegeneratesGetRittersSphere) {
    // Far from the origin rounding can push a fourth point of a circle outside the circle through three,
    // and the sphere through four coplanar points is then not finite (or huge). Some of these sets do so.
    int degenerate = 0;
    for (uint32_t seed = 0; seed < 64; ++seed) {
        // The seed sets both the tilt, from 0 to 6.3 radians, and the order of the points, so 64
        // different roundings of the same circle are tried.
        const SpherePoints points = sphereCircle(48, 3000, {1000, 2000, -500}, 0.1 * seed, seed);
        BoundingSphere exact{};
        computeMinimalSphere(exact, points.data(), uint32_t(points.size()));
        BoundingSphere ritter{};
        ASSERT_TRUE(computeRitterSphere(ritter, uint32_t(points.size()), points.data()));
        // Skips the sets whose exact sphere is usable. The centre is tested as well as the radius,
        // since either may fail to be finite.
        if (std::isfinite(exact.radius) && std::isfinite(exact.centre.x) && std::isfinite(exact.centre.y) &&
            std::isfinite(exact.centre.z) && exact.radius <= ritter.radius) {
            continue;
        }
        ++degenerate;
        BoundingSphere got{};
        EXPECT_EQ(computeBoundingSphere(got, uint32_t(points.size()), points.data()), kSphereResultRitter);
        // Exact equality is right here: the fallback must hand back the very sphere that
        // computeRitterSphere gives for the same points.
        EXPECT_EQ(got.radius, ritter.radius);
        EXPECT_LE(sphereFarthest(got, points), got.radius * (1 + 1e-6f));
    }
    // Guards against an empty pass: if no set degenerated, the checks inside the loop would never
    // have run.
    EXPECT_GT(degenerate, 0);
}

TEST_F(BoundingSphereTest, TheExactMethodAllocatesItsPointersAndFallsBackWithoutMemory) {
    const SpherePoints points = sphereRandomBox(9, 50, 1, {0, 0, 0});
    // A baseline rather than zero, because the services may own live blocks at this point.
    const size_t liveBefore = m_allocator.liveBlocks();
    BoundingSphere got{};
    computeBoundingSphere(got, 50, points.data());
    const auto requests = m_allocator.requests();
    ASSERT_EQ(requests.size(), 1u);
    // One pointer for each of the 50 points; the points themselves are not copied into the block.
    EXPECT_EQ(requests[0].size, 50 * sizeof(Vector3*));
    EXPECT_EQ(requests[0].tag, kPhysicsTagSpherePointers);
    EXPECT_EQ(m_allocator.liveBlocks(), liveBefore);

    // Allocation fails from here until failAfter(-1) below. Ritter's sphere is computed in this
    // state as well, since that method has to work without memory to serve as the fallback.
    m_allocator.failAfter(0);
    BoundingSphere ritter{};
    computeRitterSphere(ritter, 50, points.data());
    BoundingSphere exact{};
    computeMinimalSphere(exact, points.data(), 50);
    // With no memory the exact method signals failure through an empty sphere, not through a
    // return value.
    EXPECT_TRUE(exact.isEmpty());
    EXPECT_EQ(computeBoundingSphere(got, 50, points.data()), kSphereResultRitter);
    EXPECT_EQ(got.radius, ritter.radius);
    m_allocator.failAfter(-1);
}

TEST_F(BoundingSphereTest, EmptyInputLeavesTheOutputsAlone) {
    const Vector3 one[] = {{1, 2, 3}};
    // Recognisable start values, so that any write to the outputs would show in the checks below.
    // A zero count and a null pointer are each tried with the other argument valid.
    BoundingSphere untouched{{7, 8, 9}, 4};
    EXPECT_EQ(computeBoundingSphere(untouched, 0, one), kSphereResultNone);
    EXPECT_EQ(computeBoundingSphere(untouched, 5, nullptr), kSphereResultNone);
    EXPECT_FALSE(computeRitterSphere(untouched, 3, nullptr));
    EXPECT_FALSE(computeRitterSphere(untouched, 0, one));
    EXPECT_EQ(untouched.radius, 4.0f);
    EXPECT_EQ(untouched.centre.x, 7.0f);
    Vector3 low{1, 1, 1}, high{2, 2, 2};
    computePointBounds(low, high, 0, one);
    computePointBounds(low, high, 1, nullptr);
    EXPECT_EQ(low.x, 1.0f);
    EXPECT_EQ(high.z, 2.0f);
    EXPECT_TRUE(m_allocator.requests().empty());
}

TEST_F(BoundingSphereTest, MergedSpheresKeepTheOuterOneOrTouchBoth) {
    const BoundingSphere big{{0, 0, 0}, 5};
    const BoundingSphere inner{{1, 0, 0}, 1};
    BoundingSphere out{};
    // The inner sphere reaches 1 + 1 = 2 from the big one's centre, well within 5. The swapped
    // call below checks that the result does not depend on which argument is the larger.
    mergeSpheres(out, big, inner);
    EXPECT_EQ(out.radius, 5.0f);
    EXPECT_EQ(out.centre.x, 0.0f);
    mergeSpheres(out, inner, big);
    EXPECT_EQ(out.radius, 5.0f);
    EXPECT_EQ(out.centre.x, 0.0f);
    // Identical spheres have a centre distance of 0, so there is no direction to move the centre
    // along; the result must come from the containment case.
    mergeSpheres(out, inner, inner);
    EXPECT_EQ(out.radius, 1.0f);
    EXPECT_EQ(out.centre.x, 1.0f);
    // Along x the two spheres span -1 to 12, so the merged diameter is 13, the radius 6.5 and the
    // centre 5.5.
    mergeSpheres(out, BoundingSphere{{0, 0, 0}, 1}, BoundingSphere{{10, 0, 0}, 2});
    EXPECT_FLOAT_EQ(out.radius, 6.5f);
    EXPECT_FLOAT_EQ(out.centre.x, 5.5f);
    EXPECT_EQ(out.centre.y, 0.0f);

    // Random pairs: the result holds both and is as small as the closed form says.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> u(-3, 3), r(0.1f, 3);
    for (int i = 0; i < 500; ++i) {
        const BoundingSphere a{{u(random), u(random), u(random)}, r(random)};
        const BoundingSphere b{{u(random), u(random), u(random)}, r(random)};
        mergeSpheres(out, a, b);
        const double d = std::sqrt(double(a.centre.distanceSquared(b.centre)));
        // The maximum also covers nested pairs: radii 5 and 1 at distance 1 give (5 + 1 + 1) / 2 =
        // 3.5, less than 5, so the outer radius wins.
        const double expected = std::max({double(a.radius), double(b.radius), (a.radius + d + b.radius) / 2});
        EXPECT_NEAR(out.radius, expected, 1e-5) << i;
        for (const BoundingSphere* s : {&a, &b}) {
            // A sphere lies inside another when the distance between the centres plus its own
            // radius does not exceed the other's radius.
            EXPECT_LE(std::sqrt(out.centre.distanceSquared(s->centre)) + s->radius, out.radius + 1e-5f) << i;
        }
    }
}

TEST_F(BoundingSphereTest, PointBoundsAreThePerAxisExtremes) {
    for (size_t count : {1u, 2u, 7u, 1000u}) {
        const SpherePoints points = sphereRandomBox(uint32_t(count), count, 5, {1, 2, 3});
        // The outputs start at zero, and zero must not leak into the box: with a single point both
        // corners have to equal that point.
        Vector3 low{}, high{};
        computePointBounds(low, high, uint32_t(count), points.data());
        for (int k = 0; k < 3; ++k) {
            // Starts from the first point for the same reason. Minimum and maximum only pick
            // existing values, so the comparisons below can be exact.
            float expectedLow = points[0][k], expectedHigh = points[0][k];
            for (const Vector3& p : points) {
                expectedLow = std::min(expectedLow, p[k]);
                expectedHigh = std::max(expectedHigh, p[k]);
            }
            EXPECT_EQ(low[k], expectedLow);
            EXPECT_EQ(high[k], expectedHigh);
        }
    }
}

} // namespace vireo::physicssdk
