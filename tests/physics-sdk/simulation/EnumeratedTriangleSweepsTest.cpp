// Sweeps against a shape that enumerates its own triangles: over random motions above a bumpy terrain
// whose enumeration lists, in small batches, only the triangles whose bounds meet the asked world box, a
// box sweep and a capsule sweep each equal the same sweep run on every triangle (a swept world box that
// left out a triangle the motion meets would differ), naming the shape's own triangle as both indices; a
// sweep that meets nothing answers false and gives every block back; a gathering the allocator cannot
// serve answers no hit with a report; and the triangle array reserves exactly, grows from 128 to 258 on the
// 129th triangle and keeps its contents.
#include "support/PhysicsSdkTestSupport.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/simulation/EnumeratedTriangleSweeps.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kTerrainGrid = 12;
// The enumeration reports its indices in lists of at most this many.
constexpr size_t kTerrainBatch = 5;

class TerrainTriangles final : public EnumeratedTriangleShape {
public:
    TerrainTriangles() {
        std::mt19937 engine(51);
        std::uniform_real_distribution<float> bump(-0.4f, 0.4f);
        std::vector<Vector3> vertices;
        for (uint32_t z = 0; z <= kTerrainGrid; ++z) {
            for (uint32_t x = 0; x <= kTerrainGrid; ++x) {
                vertices.push_back(
                    Vector3{static_cast<float>(x) - 6.0f, bump(engine), static_cast<float>(z) - 6.0f});
            }
        }
        for (uint32_t z = 0; z < kTerrainGrid; ++z) {
            for (uint32_t x = 0; x < kTerrainGrid; ++x) {
                const uint32_t a = z * (kTerrainGrid + 1) + x;
                const uint32_t b = a + 1, c = a + kTerrainGrid + 1, d = c + 1;
                // Wound with their normals up.
                Triangle t0, t1;
                t0.set(vertices[a], vertices[c], vertices[b]);
                t1.set(vertices[b], vertices[c], vertices[d]);
                triangles.push_back(t0);
                triangles.push_back(t1);
            }
        }
    }

    void enumerateTriangles(const MinMaxBox& box, TriangleCallback& callback) const override {
        ++enumerations;
        std::vector<uint32_t> list;
        for (uint32_t i = 0; i < triangles.size(); ++i) {
            const Triangle& t = triangles[i];
            const float lo[3] = {std::min({t.a.x, t.b.x, t.c.x}), std::min({t.a.y, t.b.y, t.c.y}),
                                 std::min({t.a.z, t.b.z, t.c.z})};
            const float hi[3] = {std::max({t.a.x, t.b.x, t.c.x}), std::max({t.a.y, t.b.y, t.c.y}),
                                 std::max({t.a.z, t.b.z, t.c.z})};
            if (lo[0] <= box.maximum.x && hi[0] >= box.minimum.x && lo[1] <= box.maximum.y &&
                hi[1] >= box.minimum.y && lo[2] <= box.maximum.z && hi[2] >= box.minimum.z) {
                list.push_back(i);
            }
        }
        for (size_t first = 0; first < list.size(); first += kTerrainBatch) {
            const size_t n = std::min(kTerrainBatch, list.size() - first);
            if (!callback.processTriangles(static_cast<uint32_t>(n), list.data() + first)) {
                return;
            }
        }
    }
    void getWorldTriangle(uint32_t index, Triangle& out) const override { out = triangles[index]; }

    std::vector<Triangle> triangles;
    mutable int enumerations = 0;
};

class EnumeratedTriangleSweepsTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    void TearDown() override { m_services->release(); }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    TerrainTriangles m_shape;
};

Vector3 enumeratedRandom(std::mt19937& engine, float lo, float hi) {
    std::uniform_real_distribution<float> u(lo, hi);
    return Vector3{u(engine), u(engine), u(engine)};
}

Vector3 enumeratedMotion(std::mt19937& engine) {
    return Vector3{enumeratedRandom(engine, -3, 3).x, std::uniform_real_distribution<float>(-6, 1)(engine),
                   enumeratedRandom(engine, -3, 3).z};
}

TEST_F(EnumeratedTriangleSweepsTest, ABoxSweepEqualsTheBoxTriangleSweepOverEveryTriangle) {
    std::mt19937 engine(52);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        Quaternion q{enumeratedRandom(engine, -1, 1).x, enumeratedRandom(engine, -1, 1).y,
                     enumeratedRandom(engine, -1, 1).z, 1.0f};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        Matrix3x3 rotation;
        rotation.fromQuaternion(Quaternion{q.x / n, q.y / n, q.z / n, q.w / n});
        BoxSweepQuery swept;
        swept.box.set(Vector3{enumeratedRandom(engine, -4, 4).x,
                              std::uniform_real_distribution<float>(1, 4)(engine),
                              enumeratedRandom(engine, -4, 4).z},
                      enumeratedRandom(engine, 0.1f, 0.7f), rotation);
        const Vector3 motion = enumeratedMotion(engine);
        SweepHit hit;
        const bool found = m_shape.sweepBox(swept, motion, hit);

        // Every triangle in the box's frame (the rotation's columns are the box axes).
        const OrientedBox& box = swept.box;
        const auto local = [&](const Vector3& p) {
            Vector3 out;
            box.rotation.transposeTransformInto(
                Vector3{p.x - box.centre.x, p.y - box.centre.y, p.z - box.centre.z}, out);
            return out;
        };
        Vector3 localMotion;
        box.rotation.transposeTransformInto(motion, localMotion);
        const Vector3 minimum{-box.extents.x, -box.extents.y, -box.extents.z};
        Vector3 corners[8];
        minMaxBoxCorners(minimum, box.extents, corners);
        float best = kUnlimitedValue;
        bool any = false;
        for (const Triangle& world : m_shape.triangles) {
            Triangle t;
            t.set(local(world.a), local(world.b), local(world.c));
            float distance = 0.0f;
            if (sweepBoxTriangleUnbounded(&distance, nullptr, t, nullptr, kTriangleAllEdgesEnabled, minimum,
                                          box.extents, corners, localMotion, nullptr) &&
                distance < best && distance <= 1.0f) {
                best = distance;
                any = true;
            }
        }
        ASSERT_EQ(found, any) << i;
        if (!found) {
            EXPECT_EQ(hit.fraction, kUnlimitedValue) << i;
            continue;
        }
        ++hits;
        // The shape moves the triangles into the box frame by its inverse pose, the test by the offset:
        // equal up to rounding.
        EXPECT_NEAR(hit.fraction, best, 1e-5f) << i;
        ASSERT_LT(hit.triangleIndex, m_shape.triangles.size()) << i;
        EXPECT_EQ(hit.faceIndex, hit.triangleIndex) << i;
        // The named triangle is met at that fraction on its own.
        const Triangle& named = m_shape.triangles[hit.triangleIndex];
        Triangle t;
        t.set(local(named.a), local(named.b), local(named.c));
        float own = -1.0f;
        ASSERT_TRUE(sweepBoxTriangleUnbounded(&own, nullptr, t, nullptr, kTriangleAllEdgesEnabled, minimum,
                                              box.extents, corners, localMotion, nullptr))
            << i;
        EXPECT_NEAR(own, best, 1e-5f) << i;
        // The normal faces the box, and the point lies on the named triangle's plane.
        EXPECT_LE(hit.normal.dot(motion), 1e-5f) << i;
        Vector3 e0, e1, planeNormal;
        named.b.subtractInto(e0, named.a);
        named.c.subtractInto(e1, named.a);
        e0.crossInto(planeNormal, e1);
        planeNormal.normalize();
        Vector3 offset;
        hit.point.subtractInto(offset, named.a);
        EXPECT_NEAR(planeNormal.dot(offset), 0.0f, 1e-3f) << i;
    }
    EXPECT_GT(hits, 50);
}

TEST_F(EnumeratedTriangleSweepsTest, ACapsuleSweepEqualsTheBatchOverEveryTriangle) {
    std::mt19937 engine(53);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 centre{enumeratedRandom(engine, -4, 4).x,
                             std::uniform_real_distribution<float>(1, 4)(engine),
                             enumeratedRandom(engine, -4, 4).z};
        const Vector3 half = enumeratedRandom(engine, -0.8f, 0.8f);
        const Vector3 motion = enumeratedMotion(engine);
        CapsuleSweepQuery swept;
        swept.capsule = Capsule{Segment{Vector3{centre.x - half.x, centre.y - half.y, centre.z - half.z},
                                        Vector3{centre.x + half.x, centre.y + half.y, centre.z + half.z}},
                                std::uniform_real_distribution<float>(0.1f, 0.6f)(engine)};
        SweepHit hit;
        const bool found = m_shape.sweepCapsule(swept, motion, hit);
        float fraction = 0.0f;
        Vector3 normal, point;
        int32_t index = kSweepNoTriangle;
        const bool expected =
            sweepCapsuleTriangles(static_cast<uint32_t>(m_shape.triangles.size()), m_shape.triangles.data(),
                                  swept.capsule, motion, fraction, normal, point, index) &&
            fraction <= 1.0f;
        ASSERT_EQ(found, expected) << i;
        if (!found) {
            EXPECT_EQ(hit.fraction, kSweepNoHitDistance) << i;
            continue;
        }
        ++hits;
        EXPECT_FLOAT_EQ(hit.fraction, fraction) << i;
        ASSERT_LT(hit.triangleIndex, m_shape.triangles.size()) << i;
        EXPECT_EQ(hit.faceIndex, hit.triangleIndex) << i;
        float own = -1.0f;
        Vector3 ownNormal, ownPoint;
        int32_t ownIndex = kSweepNoTriangle;
        ASSERT_TRUE(sweepCapsuleTriangles(1, &m_shape.triangles[hit.triangleIndex], swept.capsule, motion,
                                          own, ownNormal, ownPoint, ownIndex))
            << i;
        EXPECT_NEAR(own, fraction, 1e-6f) << i;
        EXPECT_LE(hit.normal.dot(motion), 1e-5f) << i;
    }
    EXPECT_GT(hits, 50);
}

TEST_F(EnumeratedTriangleSweepsTest, ASweepThatMeetsNothingAnswersFalseAndGivesEveryBlockBack) {
    // Resting just above the ground and moving up: the swept volume reaches triangles, none is met.
    CapsuleSweepQuery capsule;
    capsule.capsule = Capsule{Segment{Vector3{1.0f, 0.0f, 0.5f}, Vector3{1.0f, 0.6f, 0.5f}}, 0.5f};
    BoxSweepQuery box;
    Matrix3x3 identity;
    identity.setIdentity();
    box.box.set(Vector3{1.0f, 0.8f, 0.5f}, Vector3{0.3f, 0.3f, 0.3f}, identity);
    const size_t liveBefore = m_allocator.liveBlocks();
    SweepHit hit;
    hit.fraction = 0.25f;
    EXPECT_FALSE(m_shape.sweepCapsule(capsule, Vector3{0, 3, 0}, hit));
    EXPECT_EQ(hit.fraction, 0.25f);
    EXPECT_FALSE(m_shape.sweepBox(box, Vector3{0, 3, 0}, hit));
    EXPECT_EQ(hit.fraction, kUnlimitedValue);
    EXPECT_EQ(m_shape.enumerations, 2);
    EXPECT_EQ(m_allocator.liveBlocks(), liveBefore);
    // The gathering asked for its array with the triangle array's tag.
    bool tagged = false;
    for (const auto& request : m_allocator.requests()) {
        tagged = tagged || (request.tag == kPhysicsTagTriangleArray &&
                            request.size == kTriangleGatherReserve * sizeof(Triangle));
    }
    EXPECT_TRUE(tagged);
}

TEST_F(EnumeratedTriangleSweepsTest, AGatheringTheAllocatorCannotServeAnswersNoHitWithAReport) {
    CapsuleSweepQuery swept;
    // Falling straight onto the ground: a hit when the triangles can be gathered.
    swept.capsule = Capsule{Segment{Vector3{0.2f, 2.0f, 0.3f}, Vector3{0.2f, 2.5f, 0.3f}}, 0.3f};
    SweepHit hit;
    ASSERT_TRUE(m_shape.sweepCapsule(swept, Vector3{0, -4, 0}, hit));
    const size_t liveBefore = m_allocator.liveBlocks();
    m_allocator.failAfter(0);
    SweepHit missed;
    EXPECT_FALSE(m_shape.sweepCapsule(swept, Vector3{0, -4, 0}, missed));
    m_allocator.failAfter(-1);
    EXPECT_EQ(missed.fraction, kSweepNoHitDistance);
    EXPECT_FALSE(m_stream.reports.empty());
    EXPECT_EQ(m_allocator.liveBlocks(), liveBefore);
}

TEST_F(EnumeratedTriangleSweepsTest, TheTriangleArrayReservesExactlyAndGrowsToTwiceItsSizePlusTwo) {
    TriangleArray array;
    ASSERT_TRUE(array.reserve(kTriangleGatherReserve));
    EXPECT_EQ(array.capacity(), kTriangleGatherReserve);
    std::vector<Triangle> pushed;
    for (uint32_t i = 0; i <= kTriangleGatherReserve; ++i) {
        const float f = static_cast<float>(i);
        Triangle t;
        t.set(Vector3{f, 0, 0}, Vector3{0, f, 0}, Vector3{0, 0, f});
        pushed.push_back(t);
        ASSERT_TRUE(array.pushBack(t));
        EXPECT_EQ(array.capacity(),
                  i < kTriangleGatherReserve ? kTriangleGatherReserve : 2 * kTriangleGatherReserve + 2)
            << i;
    }
    ASSERT_EQ(array.size(), pushed.size());
    for (uint32_t i = 0; i < array.size(); ++i) {
        EXPECT_EQ(array.data()[i].a.x, pushed[i].a.x);
        EXPECT_EQ(array.data()[i].c.z, pushed[i].c.z);
    }
    // An empty array's first push gives it room for two.
    TriangleArray empty;
    ASSERT_TRUE(empty.pushBack(pushed[3]));
    EXPECT_EQ(empty.capacity(), 2u);
    // A failed growth keeps what the array holds.
    m_allocator.failAfter(0);
    TriangleArray full;
    EXPECT_FALSE(full.reserve(4));
    EXPECT_FALSE(full.pushBack(pushed[0]));
    m_allocator.failAfter(-1);
    EXPECT_EQ(full.size(), 0u);
}

// Triangles of 36 bytes: a count whose bytes pass 32 bits (32 bytes once wrapped) is refused before any
// allocation, and the array keeps what it holds.
TEST_F(EnumeratedTriangleSweepsTest, ATriangleArrayWhoseBytesPassThirtyTwoBitsIsRefusedNotWrapped) {
    const uint32_t count = 119304648;
    ASSERT_EQ(sizeof(Triangle), 36u);
    ASSERT_LT(static_cast<uint32_t>(36u * count), 36u) << "the test's own check: the product wraps";
    TriangleArray array;
    ASSERT_TRUE(array.reserve(4));
    Triangle t;
    t.set(Vector3{1, 0, 0}, Vector3{0, 1, 0}, Vector3{0, 0, 1});
    ASSERT_TRUE(array.pushBack(t));
    m_allocator.clearRequests();
    EXPECT_FALSE(array.reserve(count));
    EXPECT_TRUE(m_allocator.requests().empty());
    EXPECT_EQ(array.capacity(), 4u);
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(array.data()[0].a.x, 1.0f);
}

} // namespace
} // namespace vireo::physicssdk
