// The linear sweeps of spheres, capsules and boxes against boxes and triangles, checked against a model of
// the test's own: for random motions the reported fraction equals the first time of overlap that the test
// finds in double precision (the convex distance of the two shapes, minimised by ternary search over the
// motion, then bisected from the start to its minimum), within 1e-4 of the motion; motions that miss by a
// clear margin report no hit. Grazing cases (the minimum distance within 1e-3 of zero) and hits at the very
// end of the motion are left out, as float and double may disagree there. Also: the sphere batch picks the
// triangle that opposes the motion more directly of two hit at the same distance, and a zero-length capsule
// sweeps exactly as its sphere; a batch past the stack budget takes its scratch from the secondary
// allocator and gives it back, also when nothing is hit, and one whose scratch size passes 32 bits (280 n)
// is refused, reported and swept against nothing rather than given a wrapped, too small block.
#include "support/PhysicsSdkTestSupport.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

// ---- the double-precision model ----

struct D3 {
    double x, y, z;
};
D3 d3(const Vector3& v) {
    return {v.x, v.y, v.z};
}
D3 operator+(D3 a, D3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
D3 operator-(D3 a, D3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
D3 operator*(D3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double dotD(D3 a, D3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
D3 crossD(D3 a, D3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double lengthD(D3 a) {
    return std::sqrt(dotD(a, a));
}

struct ModelBox {
    D3 centre;
    D3 extents;
    D3 axis[3];
};

double pointBoxDistance(D3 p, const ModelBox& box) {
    double squared = 0.0;
    const D3 offset = p - box.centre;
    const double e[3] = {box.extents.x, box.extents.y, box.extents.z};
    for (int i = 0; i < 3; ++i) {
        const double local = dotD(offset, box.axis[i]);
        const double excess = std::fabs(local) - e[i];
        if (excess > 0.0) {
            squared += excess * excess;
        }
    }
    return std::sqrt(squared);
}

// Closest point of a triangle (Ericson's region walk).
D3 closestOnTriangle(D3 p, D3 a, D3 b, D3 c) {
    const D3 ab = b - a, ac = c - a, ap = p - a;
    const double d1 = dotD(ab, ap), d2 = dotD(ac, ap);
    if (d1 <= 0 && d2 <= 0)
        return a;
    const D3 bp = p - b;
    const double d3v = dotD(ab, bp), d4 = dotD(ac, bp);
    if (d3v >= 0 && d4 <= d3v)
        return b;
    const double vc = d1 * d4 - d3v * d2;
    if (vc <= 0 && d1 >= 0 && d3v <= 0)
        return a + ab * (d1 / (d1 - d3v));
    const D3 cp = p - c;
    const double d5 = dotD(ab, cp), d6 = dotD(ac, cp);
    if (d6 >= 0 && d5 <= d6)
        return c;
    const double vb = d5 * d2 - d1 * d6;
    if (vb <= 0 && d2 >= 0 && d6 <= 0)
        return a + ac * (d2 / (d2 - d6));
    const double va = d3v * d6 - d5 * d4;
    if (va <= 0 && (d4 - d3v) >= 0 && (d5 - d6) >= 0)
        return b + (c - b) * ((d4 - d3v) / ((d4 - d3v) + (d5 - d6)));
    const double denom = 1.0 / (va + vb + vc);
    return a + ab * (vb * denom) + ac * (vc * denom);
}

// The minimum of a convex function on [lo, hi], and where it is.
double ternaryMinimum(const std::function<double(double)>& f, double lo, double hi, int steps, double* at) {
    for (int i = 0; i < steps; ++i) {
        const double m1 = lo + (hi - lo) / 3.0, m2 = hi - (hi - lo) / 3.0;
        if (f(m1) <= f(m2))
            hi = m2;
        else
            lo = m1;
    }
    const double x = 0.5 * (lo + hi);
    if (at != nullptr)
        *at = x;
    return f(x);
}

// The separation of two convex sets on an axis: gap / |axis| (negative when the projections overlap).
double axisGap(D3 axis, double minA, double maxA, double minB, double maxB) {
    const double length = lengthD(axis);
    return std::max(minB - maxA, minA - maxB) / length;
}

void boxProjection(const ModelBox& box, D3 axis, double& lo, double& hi) {
    const double c = dotD(box.centre, axis);
    const double r = std::fabs(dotD(box.axis[0], axis)) * box.extents.x +
                     std::fabs(dotD(box.axis[1], axis)) * box.extents.y +
                     std::fabs(dotD(box.axis[2], axis)) * box.extents.z;
    lo = c - r;
    hi = c + r;
}

// A convex lower bound of the distance that is <= 0 exactly when the sets overlap (separating axes).
double separationOnAxes(const std::vector<D3>& axes, const std::function<void(D3, double&, double&)>& first,
                        const std::function<void(D3, double&, double&)>& second) {
    double best = -1e300;
    for (const D3& axis : axes) {
        if (lengthD(axis) < 1e-9)
            continue;
        double a0, a1, b0, b1;
        first(axis, a0, a1);
        second(axis, b0, b1);
        best = std::max(best, axisGap(axis, a0, a1, b0, b1));
    }
    return best;
}

// ---- random shapes ----

struct SweepRandom {
    std::mt19937 engine;
    explicit SweepRandom(uint32_t seed) : engine(seed) {}
    float uniform(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(engine); }
    Vector3 vector(float lo, float hi) { return Vector3{uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
    Matrix3x3 rotation() {
        Quaternion q{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        q = Quaternion{q.x / n, q.y / n, q.z / n, q.w / n};
        Matrix3x3 m;
        m.fromQuaternion(q);
        return m;
    }
};

ModelBox modelBox(const OrientedBox& box) {
    ModelBox out{d3(box.centre), d3(box.extents), {}};
    for (int i = 0; i < 3; ++i) {
        Vector3 column;
        box.rotation.columnInto(i, column);
        out.axis[i] = d3(column);
    }
    return out;
}

enum class Mover { Sphere, Capsule, Box };
enum class Target { Box, Triangle };

struct SweepPairCase {
    const char* name;
    Mover mover;
    Target target;
    uint32_t seed;
};

struct SweepScene {
    // The moving shape at its start.
    Vector3 centre;
    float radius = 0.0f;
    Vector3 halfAxis; // capsule: the core runs centre +- halfAxis
    OrientedBox movingBox;
    // The static shape.
    OrientedBox box;
    Triangle triangle;
    Vector3 motion;
};

SweepScene makeScene(SweepRandom& random, const SweepPairCase& c) {
    SweepScene s;
    s.box.set(Vector3{0, 0, 0}, random.vector(0.2f, 1.5f), random.rotation());
    s.box.centre = random.vector(-0.3f, 0.3f);
    s.triangle.set(random.vector(-1.5f, 1.5f), random.vector(-1.5f, 1.5f), random.vector(-1.5f, 1.5f));
    // A start five units out, aimed near the origin so that about half of the motions hit.
    Vector3 out = random.vector(-1.0f, 1.0f);
    out.normalize();
    s.centre = Vector3{out.x * 5.0f, out.y * 5.0f, out.z * 5.0f};
    const Vector3 aim = random.vector(-1.6f, 1.6f);
    const float length = random.uniform(3.0f, 8.0f);
    Vector3 toward{aim.x - s.centre.x, aim.y - s.centre.y, aim.z - s.centre.z};
    toward.setLength(length);
    s.motion = toward;
    s.radius = random.uniform(0.1f, 0.6f);
    s.halfAxis = random.vector(-0.7f, 0.7f);
    s.movingBox.set(s.centre, random.vector(0.1f, 0.8f), random.rotation());
    if (c.target == Target::Triangle) {
        // The batches sweep only against triangles that face the motion.
        const Vector3 n = Vector3{0, 0, 0}.setCross(
            Vector3{s.triangle.b.x - s.triangle.a.x, s.triangle.b.y - s.triangle.a.y,
                    s.triangle.b.z - s.triangle.a.z},
            Vector3{s.triangle.c.x - s.triangle.a.x, s.triangle.c.y - s.triangle.a.y,
                    s.triangle.c.z - s.triangle.a.z});
        if (n.dot(s.motion) > 0.0f) {
            const Triangle original = s.triangle;
            s.triangle.set(original.a, original.c, original.b);
        }
    }
    return s;
}

// The model's distance between the shapes with the mover displaced by t of the motion (a convex function
// of t that is <= 0 exactly when they overlap).
double modelDistance(const SweepScene& s, const SweepPairCase& c, double t) {
    const D3 shift = d3(s.motion) * t;
    const ModelBox target = modelBox(s.box);
    const D3 a = d3(s.triangle.a), b = d3(s.triangle.b), cc = d3(s.triangle.c);
    if (c.mover == Mover::Box) {
        OrientedBox moved = s.movingBox;
        ModelBox mover = modelBox(moved);
        mover.centre = mover.centre + shift;
        std::vector<D3> axes;
        const auto moverRange = [&](D3 axis, double& lo, double& hi) { boxProjection(mover, axis, lo, hi); };
        if (c.target == Target::Box) {
            for (int i = 0; i < 3; ++i)
                axes.push_back(mover.axis[i]), axes.push_back(target.axis[i]);
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    axes.push_back(crossD(mover.axis[i], target.axis[j]));
            return separationOnAxes(axes, moverRange, [&](D3 axis, double& lo, double& hi) {
                boxProjection(target, axis, lo, hi);
            });
        }
        const D3 edges[3] = {b - a, cc - b, a - cc};
        axes.push_back(crossD(b - a, cc - a));
        for (int i = 0; i < 3; ++i) {
            axes.push_back(mover.axis[i]);
            for (const D3& e : edges)
                axes.push_back(crossD(mover.axis[i], e));
        }
        return separationOnAxes(axes, moverRange, [&](D3 axis, double& lo, double& hi) {
            const double pa = dotD(a, axis), pb = dotD(b, axis), pc = dotD(cc, axis);
            lo = std::min({pa, pb, pc});
            hi = std::max({pa, pb, pc});
        });
    }
    const D3 centre = d3(s.centre) + shift;
    const D3 half = c.mover == Mover::Capsule ? d3(s.halfAxis) : D3{0, 0, 0};
    const auto pointDistance = [&](D3 p) {
        if (c.target == Target::Box)
            return pointBoxDistance(p, target);
        return lengthD(p - closestOnTriangle(p, a, b, cc));
    };
    if (c.mover == Mover::Sphere)
        return pointDistance(centre) - s.radius;
    return ternaryMinimum([&](double u) { return pointDistance(centre + half * (2.0 * u - 1.0)); }, 0.0, 1.0,
                          60, nullptr) -
           s.radius;
}

// The fraction the code under test reports, or a negative value for no hit.
float sweptFraction(const SweepScene& s, const SweepPairCase& c) {
    const float L = s.motion.length();
    const Vector3 d{s.motion.x / L, s.motion.y / L, s.motion.z / L};
    SweepBox target;
    SweepBox::fromOrientedBox(target, s.box);
    float distance = 0.0f, fraction = 0.0f;
    Vector3 normal, point;
    int32_t index = kSweepNoTriangle;
    const Capsule capsule{
        Segment{Vector3{s.centre.x - s.halfAxis.x, s.centre.y - s.halfAxis.y, s.centre.z - s.halfAxis.z},
                Vector3{s.centre.x + s.halfAxis.x, s.centre.y + s.halfAxis.y, s.centre.z + s.halfAxis.z}},
        s.radius};
    switch (c.mover) {
    case Mover::Sphere:
        if (c.target == Target::Box)
            return sweepSphereBox(target, Sphere{s.centre, s.radius}, d, L, distance, normal) ? distance / L
                                                                                              : -1.0f;
        return sweepSphereTriangles(d, distance, 1, &s.triangle, s.centre, s.radius, L, point, normal, index)
                   ? distance / L
                   : -1.0f;
    case Mover::Capsule:
        if (c.target == Target::Box)
            return sweepCapsuleBox(target, capsule, d, L, distance, normal) ? distance / L : -1.0f;
        return sweepCapsuleTriangles(1, &s.triangle, capsule, s.motion, fraction, normal, point, index)
                   ? fraction
                   : -1.0f;
    case Mover::Box:
        if (c.target == Target::Box)
            return sweepOrientedBoxes(s.movingBox, s.box, s.motion, fraction, normal, point) ? fraction
                                                                                             : -1.0f;
        {
            // Box-local: the triangle and the motion in the moving box's frame.
            SweepBox local;
            SweepBox::fromOrientedBox(local, s.movingBox);
            const auto toBox = [&](const Vector3& p) {
                Vector3 out;
                local.axes.transformInto(
                    Vector3{p.x - local.centre.x, p.y - local.centre.y, p.z - local.centre.z}, out);
                return out;
            };
            Triangle t;
            t.set(toBox(s.triangle.a), toBox(s.triangle.b), toBox(s.triangle.c));
            Vector3 localMotion;
            local.axes.transformInto(s.motion, localMotion);
            const Vector3 minimum{-local.extents.x, -local.extents.y, -local.extents.z};
            Vector3 corners[8];
            minMaxBoxCorners(minimum, local.extents, corners);
            return sweepBoxTriangleUnbounded(&fraction, nullptr, t, nullptr, kTriangleAllEdgesEnabled,
                                             minimum, local.extents, corners, localMotion, nullptr) &&
                           fraction <= 1.0f
                       ? fraction
                       : -1.0f;
        }
    }
    return -1.0f;
}

class LinearSweepModelTest : public testing::TestWithParam<SweepPairCase> {};

TEST_P(LinearSweepModelTest, TheFractionIsTheFirstOverlapTimeOfTheDoubleModel) {
    const SweepPairCase& c = GetParam();
    SweepRandom random(c.seed);
    // 10,000 motions in all; the capsule model's nested minimisation is the slow one.
    const int kMotions = c.mover == Mover::Capsule ? 800 : 2100;
    constexpr double kGrazing = 1e-3;
    int hits = 0, misses = 0;
    for (int i = 0; i < kMotions; ++i) {
        const SweepScene s = makeScene(random, c);
        const auto distanceAt = [&](double t) { return modelDistance(s, c, t); };
        ASSERT_GT(distanceAt(0.0), 0.0) << "the scenes start apart";
        double closestAt = 0.0;
        const double closest = ternaryMinimum(distanceAt, 0.0, 1.0, 80, &closestAt);
        const float reported = sweptFraction(s, c);
        if (closest > kGrazing) {
            EXPECT_LT(reported, 0.0f) << "motion " << i << " misses by " << closest;
            ++misses;
            continue;
        }
        if (closest > -kGrazing) {
            continue;
        }
        double lo = 0.0, hi = closestAt;
        for (int k = 0; k < 60; ++k) {
            const double mid = 0.5 * (lo + hi);
            (distanceAt(mid) <= 0.0 ? hi : lo) = mid;
        }
        if (hi > 1.0 - kGrazing) {
            continue;
        }
        EXPECT_NEAR(reported, hi, 1e-4) << "motion " << i;
        ++hits;
    }
    // Both outcomes were exercised in earnest.
    EXPECT_GT(hits, kMotions / 8);
    EXPECT_GT(misses, kMotions / 8);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, LinearSweepModelTest,
    testing::Values(SweepPairCase{"SphereBox", Mover::Sphere, Target::Box, 11},
                    SweepPairCase{"CapsuleBox", Mover::Capsule, Target::Box, 12},
                    SweepPairCase{"BoxBox", Mover::Box, Target::Box, 13},
                    SweepPairCase{"SphereTriangle", Mover::Sphere, Target::Triangle, 14},
                    SweepPairCase{"CapsuleTriangle", Mover::Capsule, Target::Triangle, 15},
                    SweepPairCase{"BoxTriangle", Mover::Box, Target::Triangle, 16}),
    [](const testing::TestParamInfo<SweepPairCase>& info) { return std::string(info.param.name); });

TEST(TriangleBatchSweepTest, OfTwoTrianglesHitAtOneDistanceTheMoreHeadOnOneWins) {
    // A ridge: two triangles falling away on either side of the edge the sphere meets first, one gently,
    // one steeply.
    const Triangle triangles[2] = {
        Triangle{Vector3{-1, 0, -1}, Vector3{1, 0, -1}, Vector3{0, -1.5f, -3}},
        Triangle{Vector3{-1, 0, -1}, Vector3{0, -0.5f, 1}, Vector3{1, 0, -1}},
    };
    float distance = 0.0f;
    Vector3 point, normal;
    int32_t index = kSweepNoTriangle;
    const Vector3 down{0, -1, 0};
    // The sphere above the shared edge meets both triangles there at once.
    ASSERT_TRUE(sweepSphereTriangles(down, distance, 2, triangles, Vector3{0, 2, -1}, 0.5f, 10.0f, point,
                                     normal, index));
    Vector3 n0, n1;
    triangles[0].unitNormal(n0);
    triangles[1].unitNormal(n1);
    const int32_t headOn = std::fabs(n0.dot(down)) > std::fabs(n1.dot(down)) ? 0 : 1;
    EXPECT_EQ(index, headOn);
    EXPECT_NEAR(distance, 1.5f, 1e-4f);
}

TEST(TriangleBatchSweepTest, AZeroLengthCapsuleSweepsExactlyAsItsSphere) {
    SweepRandom random(21);
    for (int i = 0; i < 200; ++i) {
        Triangle triangles[4];
        for (Triangle& t : triangles) {
            t.set(random.vector(-2, 2), random.vector(-2, 2), random.vector(-2, 2));
        }
        const Vector3 centre = random.vector(-4, 4);
        const Vector3 motion = random.vector(-6, 6);
        const float radius = random.uniform(0.1f, 1.0f);
        float fraction = -1.0f, distance = -1.0f;
        Vector3 capsulePoint, capsuleNormal, spherePoint, sphereNormal;
        int32_t capsuleIndex = kSweepNoTriangle, sphereIndex = kSweepNoTriangle;
        const bool capsuleHit =
            sweepCapsuleTriangles(4, triangles, Capsule{Segment{centre, centre}, radius}, motion, fraction,
                                  capsuleNormal, capsulePoint, capsuleIndex);
        const float L = motion.length();
        const float inverse = 1.0f / L;
        const Vector3 d{motion.x * inverse, motion.y * inverse, motion.z * inverse};
        const bool sphereHit = sweepSphereTriangles(d, distance, 4, triangles, centre, radius, L, spherePoint,
                                                    sphereNormal, sphereIndex);
        ASSERT_EQ(capsuleHit, sphereHit);
        if (sphereHit) {
            EXPECT_FLOAT_EQ(fraction, distance / L);
            EXPECT_EQ(capsuleIndex, sphereIndex);
        }
    }
}

// ---- scratch ----

// Counts the secondary allocator's requests and frees.
class CountingScratch final : public SecondaryAllocator {
public:
    void* allocate(size_t size, uint32_t) override {
        ++allocations;
        largest = size > largest ? size : largest;
        return std::malloc(size == 0 ? 1 : size);
    }
    void* reallocate(void* pointer, size_t size) override { return std::realloc(pointer, size); }
    void* allocateTagged(size_t size, int32_t, const char*, int32_t, int32_t) override {
        return allocate(size, 0);
    }
    void free(void* pointer) override {
        ++frees;
        std::free(pointer);
    }
    int allocations = 0, frees = 0;
    size_t largest = 0;
};

class SweepScratchTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        setSecondaryAllocator(&m_scratch);
    }
    void TearDown() override {
        setSecondaryAllocator(nullptr);
        m_services->release();
    }
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    CountingScratch m_scratch;
};

TEST_F(SweepScratchTest, ABatchPastTheStackBudgetBorrowsItsScratchAndGivesItBackAlsoWithoutAHit) {
    const uint32_t count = getPhysicsQueryStackBudget() / 280 + 1;
    std::vector<Triangle> triangles(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Far below the capsule's path: nothing is hit.
        const float x = static_cast<float>(i);
        triangles[i].set(Vector3{x, -50, 0}, Vector3{x, -50, 1}, Vector3{x + 1, -50, 0});
    }
    const Capsule capsule{Segment{Vector3{0, 0, 0}, Vector3{0, 1, 0}}, 0.5f};
    float fraction = 0.0f;
    Vector3 normal, point;
    int32_t index = kSweepNoTriangle;
    EXPECT_FALSE(sweepCapsuleTriangles(count, triangles.data(), capsule, Vector3{5, 0, 0}, fraction, normal,
                                       point, index));
    EXPECT_EQ(m_scratch.allocations, 1);
    EXPECT_EQ(m_scratch.frees, 1);
    EXPECT_GE(m_scratch.largest, size_t{280} * count);
}

TEST_F(SweepScratchTest, ScratchWhoseSizePassesThirtyTwoBitsIsRefusedNotWrapped) {
    // 280 n passes 2^32 here; in 32 bits it would come to 24 bytes.
    const uint32_t count = 15339169;
    ASSERT_LT(static_cast<uint32_t>(280u * count), 280u);
    SweepScratch scratch(count);
    EXPECT_FALSE(scratch.ok());
    EXPECT_EQ(m_scratch.allocations, 0);
    ASSERT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_stream.reports.back().code, 4);
    // Within the limit and the allocator's means, a heap batch is served.
    SweepScratch served(1000);
    EXPECT_TRUE(served.ok());
    EXPECT_TRUE(served.onHeap());
}

} // namespace
} // namespace vireo::physicssdk
