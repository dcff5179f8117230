// Box and capsule sweeps against a triangle mesh through its collision model, as an embedded mesh (corners
// read from the model's mesh, a face its triangle) and as a fetched one (triangles and faces from the
// shape's accessor, faces through a remap table): over random motions above a bumpy, turned and moved
// terrain the result equals that of the same sweep run on every triangle of the mesh (a gathering that lost
// a triangle the motion meets would differ): the fraction, a triangle met at it and its face; a sweep whose
// gathered triangles are all missed answers false, leaves the hit alone and gives its block and its
// context back; every sweep of the thread takes the one context of the pool; a fetched mesh without a model
// is never hit; the box enclosing a capsule holds its core and radius; and a thread's touched-triangle list
// keeps every triangle of a query that touches more triangles than the thread's reserved visit stamps.
#include "support/PhysicsSdkTestSupport.h"

#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/cooking/MeshCollisionModel.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/scenecore/NarrowPhaseContextPool.h"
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

// The low-level layer over the SDK's allocator: the narrow-phase contexts' blocks come from it.
void* meshSweepsLowLevelAllocate(size_t size) {
    return physicsAllocate(size, 0);
}
void meshSweepsLowLevelFree(void* block) {
    physicsFree(block);
}

// SDK services and the low-level layer for the sweeps.
class MeshSweepsLayer {
public:
    MeshSweepsLayer() {
        int32_t error = 0;
        services = createPhysicsServices(kPhysicsServicesVersion, &stream, &allocator, &error);
        LowLevelLayerDescriptor layer;
        layer.allocate = &meshSweepsLowLevelAllocate;
        layer.free = &meshSweepsLowLevelFree;
        initializeLowLevelLayer(layer);
    }
    ~MeshSweepsLayer() {
        shutdownLowLevelLayer();
        if (services != nullptr) {
            services->release();
        }
    }
    MeshSweepsLayer(const MeshSweepsLayer&) = delete;
    MeshSweepsLayer& operator=(const MeshSweepsLayer&) = delete;

    CountingPhysicsAllocator allocator;
    RecordingPhysicsOutputStream stream;
    PhysicsServices* services = nullptr;
};

// The test's world triangles as a fetched mesh's accessor hands them out, faces through the remap table.
class MeshSweepsFetchedMesh final : public FetchedMeshShape {
public:
    MeshSweepsFetchedMesh(const MeshCollisionModel* model, const Matrix3x4& pose,
                          const std::vector<Triangle>& world, const std::vector<uint32_t>& remap)
        : m_model(model), m_pose(pose), m_world(world), m_remap(remap) {}
    const MeshCollisionModel* referencedCollisionModel() override { return m_model; }
    const Matrix3x4& meshWorldPose() override { return m_pose; }
    Triangle worldTriangle(uint32_t triangle) override {
        ++fetches;
        return m_world[triangle];
    }
    uint32_t faceOfTriangle(uint32_t triangle) override { return m_remap[triangle]; }

    int fetches = 0;

private:
    const MeshCollisionModel* m_model;
    const Matrix3x4& m_pose;
    const std::vector<Triangle>& m_world;
    const std::vector<uint32_t>& m_remap;
};

// Which variant a case sweeps: the embedded mesh or the fetched one.
struct MeshSweepsVariant {
    const char* name;
    bool fetched;
};

class MeshSweepsTest : public testing::TestWithParam<MeshSweepsVariant> {
protected:
    void SetUp() override {
        ASSERT_NE(m_layer.services, nullptr);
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
        Quaternion turn{0.0f, std::sin(0.3f), 0.0f, std::cos(0.3f)};
        m_pose.rotation.fromQuaternion(turn);
        m_pose.translation.set(1.0f, -2.0f, 0.5f);
        m_embedded.model = &m_model;
        m_embedded.meshToWorld = m_pose;
        for (uint32_t i = 0; i < m_view.triangleCount; ++i) {
            Triangle t;
            m_pose.transformPointInto(m_vertices[m_triangles[3 * i]], t.a);
            m_pose.transformPointInto(m_vertices[m_triangles[3 * i + 1]], t.b);
            m_pose.transformPointInto(m_vertices[m_triangles[3 * i + 2]], t.c);
            m_world.push_back(t);
        }
    }
    void TearDown() override {
        // Every sweep of this thread took the pool's one context and gave it back: holding it now is the
        // first hold.
        PooledNarrowPhaseContext* context = m_contexts.acquire();
        ASSERT_NE(context, nullptr);
        EXPECT_EQ(context->useCount, 1u);
        m_contexts.release(context);
        EXPECT_EQ(m_contexts.madeCount(), 1u);
    }

    bool sweepCapsule(const CapsuleSweepQuery& swept, const Vector3& motion, SweepHit& hit) {
        return GetParam().fetched ? m_fetched.sweepCapsule(&m_contexts, swept, motion, hit)
                                  : m_embedded.sweepCapsule(&m_contexts, swept, motion, hit);
    }
    bool sweepBox(const BoxSweepQuery& swept, const Vector3& motion, SweepHit& hit) {
        return GetParam().fetched ? m_fetched.sweepBox(&m_contexts, swept, motion, hit)
                                  : m_embedded.sweepBox(&m_contexts, swept, motion, hit);
    }
    // The face a hit names: the remapped triangle of the fetched mesh, the triangle itself of the embedded.
    uint32_t expectedFace(uint32_t triangle) const {
        return GetParam().fetched ? m_remap[triangle] : triangle;
    }

    MeshSweepsLayer m_layer;
    std::vector<Vector3> m_vertices;
    std::vector<uint32_t> m_triangles;
    std::vector<uint32_t> m_remap;
    std::vector<Triangle> m_world;
    MeshView m_view;
    MeshCollisionModel m_model;
    Matrix3x4 m_pose;
    MeshShape m_embedded;
    MeshSweepsFetchedMesh m_fetched{&m_model, m_pose, m_world, m_remap};
    NarrowPhaseContextPool m_contexts;
};

Vector3 meshSweepRandom(std::mt19937& engine, float lo, float hi) {
    std::uniform_real_distribution<float> u(lo, hi);
    return Vector3{u(engine), u(engine), u(engine)};
}

TEST_P(MeshSweepsTest, ACapsuleSweepEqualsTheBatchOverEveryTriangle) {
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
        const bool found = sweepCapsule(swept, motion, hit);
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
        EXPECT_EQ(hit.faceIndex, expectedFace(hit.triangleIndex)) << i;
        EXPECT_LE(hit.normal.dot(motion), 1e-5f) << i;
    }
    EXPECT_GT(hits, 50);
    EXPECT_TRUE(!GetParam().fetched || m_fetched.fetches > 0) << "the fetched mesh's triangles come from it";
}

TEST_P(MeshSweepsTest, ABoxSweepEqualsTheBoxTriangleSweepOverEveryTriangle) {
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
        const bool found = sweepBox(swept, motion, hit);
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
        EXPECT_EQ(hit.faceIndex, expectedFace(hit.triangleIndex)) << i;
        EXPECT_LE(hit.normal.dot(motion), 1e-5f) << i;
    }
    EXPECT_GT(hits, 50);
    EXPECT_TRUE(!GetParam().fetched || m_fetched.fetches > 0) << "the fetched mesh's triangles come from it";
}

TEST_P(MeshSweepsTest, GatheredTrianglesAllMissedAnswerFalseAndGiveTheBlockBack) {
    CapsuleSweepQuery swept;
    // Resting just above the ground and moving up: the swept box reaches triangles, none is met.
    swept.capsule = Capsule{Segment{Vector3{1.0f, 0.0f, 0.5f}, Vector3{1.0f, 0.6f, 0.5f}}, 0.5f};
    SweepHit first;
    ASSERT_FALSE(sweepCapsule(swept, Vector3{0, 3, 0}, first)) << "the pool's context made";
    const size_t liveBefore = m_layer.allocator.liveBlocks();
    SweepHit hit;
    hit.fraction = 0.25f;
    EXPECT_FALSE(sweepCapsule(swept, Vector3{0, 3, 0}, hit));
    EXPECT_EQ(hit.fraction, 0.25f);
    EXPECT_EQ(m_layer.allocator.liveBlocks(), liveBefore);
}

TEST(FetchedMeshSweepTest, CandidatesAllMissedGiveTheBlockAndTheThreadsContextBack) {
    MeshSweepsLayer layer;
    // Flat ground at y = 0, normals up.
    std::vector<Vector3> vertices{Vector3{-4, 0, -4}, Vector3{4, 0, -4}, Vector3{-4, 0, 4}, Vector3{4, 0, 4}};
    std::vector<uint32_t> corners{0, 2, 1, 1, 2, 3};
    MeshView view;
    view.triangleCount = 2;
    view.vertexCount = 4;
    view.triangles = corners.data();
    view.vertices = vertices.data();
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&view, false));
    const Matrix3x4 pose = Matrix3x4().initOptionalIdentity(1);
    std::vector<Triangle> world(2);
    world[0].set(vertices[0], vertices[2], vertices[1]);
    world[1].set(vertices[1], vertices[2], vertices[3]);
    const std::vector<uint32_t> remap{7, 9};
    MeshSweepsFetchedMesh fetched(&model, pose, world, remap);
    const MeshShape embedded{&model, pose};
    NarrowPhaseContextPool contexts;
    // Length 1, radius 0.5, tilted by 45 degrees with its lowest point 0.1 above the ground: a corner of the
    // box around it lies (sqrt 2 - 1) / 2 below that point, in the ground, so the ground's triangles are
    // candidates; moving up, none is met.
    const float reach = 0.5f / std::sqrt(2.0f);
    CapsuleSweepQuery swept;
    swept.capsule =
        Capsule{Segment{Vector3{-reach, 0.6f, 0.0f}, Vector3{reach, 0.6f + 2.0f * reach, 0.0f}}, 0.5f};
    const Vector3 up{0.0f, 3.0f, 0.0f};
    SweepHit first;
    ASSERT_FALSE(embedded.sweepCapsule(&contexts, swept, up, first)) << "the pool's context is made";
    const size_t liveBefore = layer.allocator.liveBlocks();
    SweepHit hit;
    hit.fraction = 0.25f;
    EXPECT_FALSE(fetched.sweepCapsule(&contexts, swept, up, hit));
    EXPECT_GT(fetched.fetches, 0) << "candidates were gathered";
    EXPECT_FALSE(embedded.sweepCapsule(&contexts, swept, up, hit));
    EXPECT_EQ(hit.fraction, 0.25f);
    EXPECT_EQ(layer.allocator.liveBlocks(), liveBefore);
    PooledNarrowPhaseContext* context = contexts.acquire();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->useCount, 1u) << "no sweep kept the thread's context";
    EXPECT_EQ(context->workspace.owner, &contexts) << "the pool made the context";
    contexts.release(context);
    EXPECT_EQ(contexts.madeCount(), 1u);
}

TEST(FetchedMeshSweepTest, AMeshWhoseDataReferencesNoModelIsNeverHitAndLeavesTheHitAlone) {
    MeshSweepsLayer layer;
    const Matrix3x4 pose = Matrix3x4().initOptionalIdentity(1);
    const std::vector<Triangle> none;
    const std::vector<uint32_t> noRemap;
    MeshSweepsFetchedMesh mesh(nullptr, pose, none, noRemap);
    NarrowPhaseContextPool contexts;
    BoxSweepQuery box;
    box.box.set(Vector3{0, 1, 0}, Vector3{0.5f, 0.5f, 0.5f}, Matrix3x3().setIdentity());
    CapsuleSweepQuery capsule;
    capsule.capsule = Capsule{Segment{Vector3{0, 1, 0}, Vector3{0, 2, 0}}, 0.5f};
    SweepHit hit;
    hit.fraction = 0.5f;
    EXPECT_FALSE(mesh.sweepBox(&contexts, box, Vector3{0, -3, 0}, hit));
    EXPECT_FALSE(mesh.sweepCapsule(&contexts, capsule, Vector3{0, -3, 0}, hit));
    EXPECT_EQ(hit.fraction, 0.5f);
    EXPECT_EQ(contexts.madeCount(), 0u);
}

// The thread's touched-triangle list grows on its own storage: laid over a buffer of the visit stamps'
// capacity, (vertex count + 256) rounded down to 256 words, a query over a grid with more triangles than
// that would keep only the first ones and lose the rest's contacts.
TEST(NarrowPhaseContextListTest, AQueryKeepsEveryTouchedTriangleWhenTheyOutnumberTheReservedStamps) {
    MeshSweepsLayer layer;
    constexpr uint32_t kCells = 30;
    std::vector<Vector3> vertices;
    std::vector<uint32_t> corners;
    for (uint32_t z = 0; z <= kCells; ++z) {
        for (uint32_t x = 0; x <= kCells; ++x) {
            vertices.push_back(Vector3{static_cast<float>(x), 0.0f, static_cast<float>(z)});
        }
    }
    for (uint32_t z = 0; z < kCells; ++z) {
        for (uint32_t x = 0; x < kCells; ++x) {
            const uint32_t a = z * (kCells + 1) + x;
            const uint32_t b = a + 1, c = a + kCells + 1, d = c + 1;
            corners.insert(corners.end(), {a, c, b, b, c, d});
        }
    }
    MeshView view;
    view.triangleCount = static_cast<uint32_t>(corners.size() / 3);
    view.vertexCount = static_cast<uint32_t>(vertices.size());
    view.triangles = corners.data();
    view.vertices = vertices.data();
    MeshCollisionModel model;
    ASSERT_TRUE(model.buildForMesh(&view, false));
    NarrowPhaseContextPool contexts;
    ScopedNarrowPhaseContext scope(&contexts);
    ASSERT_NE(scope.get(), nullptr);
    ContactWorkspace& context = *scope.get();
    context.reserveVisitStamps(view.vertexCount);
    ASSERT_LT(context.visitCapacity(), view.triangleCount) << "the grid must outnumber the stamps";
    BoxMeshCollider& collider = context.boxCollider;
    collider.setFirstContact(false);
    collider.setTemporalCoherence(false);
    collider.setPrimitiveTests(true);
    OrientedBox everything;
    everything.set(Vector3{15.0f, 0.0f, 15.0f}, Vector3{20.0f, 1.0f, 20.0f}, Matrix3x3().setIdentity());
    context.array.clear();
    context.meshTouchCache.resultList = &context.array;
    ASSERT_TRUE(collider.collide(context.meshTouchCache, everything, &model, nullptr, nullptr));
    ASSERT_EQ(context.array.count, view.triangleCount);
    std::vector<bool> seen(view.triangleCount, false);
    for (uint32_t i = 0; i < context.array.count; ++i) {
        const uint32_t t = context.array.data[i];
        ASSERT_LT(t, view.triangleCount);
        EXPECT_FALSE(seen[t]) << t;
        seen[t] = true;
    }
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

INSTANTIATE_TEST_SUITE_P(Variants, MeshSweepsTest,
                         testing::Values(MeshSweepsVariant{"Embedded", false},
                                         MeshSweepsVariant{"Fetched", true}),
                         [](const testing::TestParamInfo<MeshSweepsVariant>& info) {
                             return info.param.name;
                         });

} // namespace
} // namespace vireo::physicssdk
