// Box and capsule sweeps against a triangle mesh through its collision model: over random motions above a
// bumpy, turned and moved terrain the result equals that of the same sweep run on every triangle of the
// mesh (a gathering that lost a triangle the motion meets would differ): the fraction, a triangle met at it
// and its remapped face; a sweep whose gathered triangles are all missed answers false, leaves the hit alone
// and gives its block back; and the box enclosing a capsule holds its core and radius.
#include "support/PhysicsSdkTestSupport.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/MeshSweeps.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace vireo::physicssdk {
namespace {

constexpr uint32_t kGrid = 16;

class MeshSweepsTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
        std::mt19937 engine(41);
        std::uniform_real_distribution<float> bump(-0.4f, 0.4f);
        for (uint32_t z = 0; z <= kGrid; ++z) {
            for (uint32_t x = 0; x <= kGrid; ++x) {
                m_vertices.push_back(
                    Vector3{static_cast<float>(x) - 8.0f, bump(engine), static_cast<float>(z) - 8.0f});
            }
        }
        for (uint32_t z = 0; z < kGrid; ++z) {
            for (uint32_t x = 0; x < kGrid; ++x) {
                const uint32_t a = z * (kGrid + 1) + x;
                const uint32_t b = a + 1, c = a + kGrid + 1, d = c + 1;
                // Wound with their normals up.
                m_triangles.insert(m_triangles.end(), {a, c, b, b, c, d});
            }
        }
        m_view.triangleCount = static_cast<uint32_t>(m_triangles.size() / 3);
        m_view.vertexCount = static_cast<uint32_t>(m_vertices.size());
        m_view.triangles = m_triangles.data();
        m_view.vertices = m_vertices.data();
        ASSERT_TRUE(m_model.buildForMesh(&m_view, false));
        for (uint32_t i = 0; i < m_view.triangleCount; ++i) {
            m_remap.push_back(1000 + 3 * i);
        }
        m_source.model = &m_model;
        Quaternion turn{0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)};
        m_source.meshToWorld.rotation.fromQuaternion(turn);
        m_source.meshToWorld.translation.set(1.0f, -2.0f, 0.5f);
        m_source.remap = m_remap.data();
        m_source.remapCount = static_cast<uint32_t>(m_remap.size());
        for (uint32_t i = 0; i < m_view.triangleCount; ++i) {
            Triangle t;
            m_source.meshToWorld.transformPointInto(m_vertices[m_triangles[3 * i]], t.a);
            m_source.meshToWorld.transformPointInto(m_vertices[m_triangles[3 * i + 1]], t.b);
            m_source.meshToWorld.transformPointInto(m_vertices[m_triangles[3 * i + 2]], t.c);
            m_world.push_back(t);
        }
    }
    void TearDown() override { m_services->release(); }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
    std::vector<Vector3> m_vertices;
    std::vector<uint32_t> m_triangles;
    std::vector<uint32_t> m_remap;
    std::vector<Triangle> m_world;
    MeshView m_view;
    MeshCollisionModel m_model;
    MeshSweepSource m_source;
};

Vector3 meshSweepRandom(std::mt19937& engine, float lo, float hi) {
    std::uniform_real_distribution<float> u(lo, hi);
    return Vector3{u(engine), u(engine), u(engine)};
}

TEST_F(MeshSweepsTest, ACapsuleSweepEqualsTheBatchOverEveryTriangle) {
    MeshSweepQuery query;
    std::mt19937 engine(42);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        const Vector3 centre{meshSweepRandom(engine, -6, 6).x,
                             std::uniform_real_distribution<float>(1, 4)(engine),
                             meshSweepRandom(engine, -6, 6).z};
        const Vector3 half = meshSweepRandom(engine, -0.8f, 0.8f);
        const Vector3 motion{meshSweepRandom(engine, -3, 3).x,
                             std::uniform_real_distribution<float>(-6, 1)(engine),
                             meshSweepRandom(engine, -3, 3).z};
        CapsuleSweepQuery swept;
        swept.capsule = Capsule{Segment{Vector3{centre.x - half.x, centre.y - half.y, centre.z - half.z},
                                        Vector3{centre.x + half.x, centre.y + half.y, centre.z + half.z}},
                                std::uniform_real_distribution<float>(0.1f, 0.6f)(engine)};
        SweepHit hit;
        const bool found = sweepMeshCapsule(query, m_source, swept, motion, hit);
        float fraction = 0.0f;
        Vector3 normal, point;
        int32_t index = kSweepNoTriangle;
        const bool expected = sweepCapsuleTriangles(static_cast<uint32_t>(m_world.size()), m_world.data(),
                                                    swept.capsule, motion, fraction, normal, point, index) &&
                              fraction <= 1.0f;
        ASSERT_EQ(found, expected) << i;
        if (!found) {
            EXPECT_EQ(hit.fraction, kSweepNoHitDistance);
            continue;
        }
        ++hits;
        EXPECT_FLOAT_EQ(hit.fraction, fraction) << i;
        // Of triangles met at one fraction (a shared edge or corner) either may be named: the named one is
        // met there on its own.
        ASSERT_LT(hit.triangleIndex, m_world.size());
        float own = -1.0f;
        Vector3 ownNormal, ownPoint;
        int32_t ownIndex = kSweepNoTriangle;
        ASSERT_TRUE(sweepCapsuleTriangles(1, &m_world[hit.triangleIndex], swept.capsule, motion, own,
                                          ownNormal, ownPoint, ownIndex))
            << i;
        EXPECT_NEAR(own, fraction, 1e-6f) << i;
        EXPECT_EQ(hit.faceIndex, 1000 + 3 * hit.triangleIndex) << i;
        EXPECT_LE(hit.normal.dot(motion), 1e-5f) << i;
    }
    EXPECT_GT(hits, 50);
}

TEST_F(MeshSweepsTest, ABoxSweepEqualsTheBoxTriangleSweepOverEveryTriangle) {
    MeshSweepQuery query;
    std::mt19937 engine(43);
    int hits = 0;
    for (int i = 0; i < 300; ++i) {
        OrientedBox box;
        Matrix3x3 rotation;
        Quaternion q{meshSweepRandom(engine, -1, 1).x, meshSweepRandom(engine, -1, 1).y,
                     meshSweepRandom(engine, -1, 1).z, 1.0f};
        const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
        rotation.fromQuaternion(Quaternion{q.x / n, q.y / n, q.z / n, q.w / n});
        box.set(Vector3{meshSweepRandom(engine, -6, 6).x, std::uniform_real_distribution<float>(1, 4)(engine),
                        meshSweepRandom(engine, -6, 6).z},
                meshSweepRandom(engine, 0.1f, 0.7f), rotation);
        const Vector3 motion{meshSweepRandom(engine, -3, 3).x,
                             std::uniform_real_distribution<float>(-6, 1)(engine),
                             meshSweepRandom(engine, -3, 3).z};
        BoxSweepQuery swept;
        swept.box = box;
        SweepHit hit;
        const bool found = sweepMeshBox(query, m_source, swept, motion, hit);
        // Every triangle in the box's frame.
        Matrix3x3 axes;
        box.rotation.transposeInto(axes);
        const auto local = [&](const Vector3& p) {
            Vector3 out;
            axes.transformInto(Vector3{p.x - box.centre.x, p.y - box.centre.y, p.z - box.centre.z}, out);
            return out;
        };
        Vector3 localMotion;
        axes.transformInto(motion, localMotion);
        const Vector3 minimum{-box.extents.x, -box.extents.y, -box.extents.z};
        Vector3 corners[8];
        minMaxBoxCorners(minimum, box.extents, corners);
        float best = kUnlimitedValue;
        int32_t bestIndex = -1;
        for (uint32_t t = 0; t < m_world.size(); ++t) {
            Triangle lt;
            lt.set(local(m_world[t].a), local(m_world[t].b), local(m_world[t].c));
            float distance = 0.0f;
            if (sweepBoxTriangleUnbounded(&distance, nullptr, lt, nullptr, kTriangleAllEdgesEnabled, minimum,
                                          box.extents, corners, localMotion, nullptr) &&
                distance < best && distance <= 1.0f) {
                best = distance;
                bestIndex = static_cast<int32_t>(t);
            }
        }
        ASSERT_EQ(found, bestIndex >= 0) << i;
        if (!found) {
            continue;
        }
        ++hits;
        EXPECT_FLOAT_EQ(hit.fraction, best) << i;
        EXPECT_EQ(hit.faceIndex, 1000 + 3 * hit.triangleIndex) << i;
        EXPECT_LE(hit.normal.dot(motion), 1e-5f) << i;
    }
    EXPECT_GT(hits, 50);
}

TEST_F(MeshSweepsTest, GatheredTrianglesAllMissedAnswerFalseAndGiveTheBlockBack) {
    MeshSweepQuery query;
    CapsuleSweepQuery swept;
    // Resting just above the ground and moving up: the swept box reaches triangles, none is met.
    swept.capsule = Capsule{Segment{Vector3{1.0f, 0.0f, 0.5f}, Vector3{1.0f, 0.6f, 0.5f}}, 0.5f};
    const size_t liveBefore = m_allocator.liveBlocks();
    SweepHit hit;
    hit.fraction = 0.25f;
    EXPECT_FALSE(sweepMeshCapsule(query, m_source, swept, Vector3{0, 3, 0}, hit));
    EXPECT_EQ(hit.fraction, 0.25f);
    EXPECT_EQ(m_allocator.liveBlocks(), liveBefore);
}

TEST(CapsuleEnclosingBoxTest, TheBoxHoldsTheCoreAndRadiusAlongThreeUnitAxes) {
    const Capsule capsule{Segment{Vector3{1, 2, 3}, Vector3{2, 4, 1}}, 0.5f};
    OrientedBox box;
    capsuleEnclosingBox(box, capsule);
    Vector3 axes[3];
    for (int i = 0; i < 3; ++i) {
        box.rotation.columnInto(i, axes[i]);
        EXPECT_NEAR(axes[i].length(), 1.0f, 1e-5f);
    }
    EXPECT_NEAR(axes[0].dot(axes[1]), 0.0f, 1e-5f);
    EXPECT_NEAR(axes[0].dot(axes[2]), 0.0f, 1e-5f);
    EXPECT_NEAR(axes[1].dot(axes[2]), 0.0f, 1e-5f);
    // Both ends and their radius fit inside along every axis.
    for (const Vector3& end : {capsule.segment.first, capsule.segment.second}) {
        for (int i = 0; i < 3; ++i) {
            const float along = std::fabs(
                axes[i].dot(Vector3{end.x - box.centre.x, end.y - box.centre.y, end.z - box.centre.z}));
            EXPECT_LE(along + capsule.radius, box.extents[i] + 1e-5f);
        }
    }
}

} // namespace
} // namespace vireo::physicssdk
