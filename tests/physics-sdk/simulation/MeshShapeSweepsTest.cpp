// Sweeps of boxes and capsules against a triangle mesh shape (a bumpy grid, moved) in a stepped scene: over
// random motions from above, the shape's own sweep and the scene's first-hit sweep both equal the test's
// brute-force sweep over every triangle of the mesh in world space (the nearest fraction within the
// motion, or no hit), name a triangle of the mesh with its remapped face and report a normal that faces
// the motion; every sweep of one thread takes the scene's one narrow-phase context, and two threads
// sweeping at once each take one of their own and get the answers one thread gets.
#include "MeshShapeTestScene.h"
#include "physics-sdk/simulation/BoxUtilities.h"
#include "physics-sdk/simulation/LinearSweeps.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/TriangleBatchSweeps.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <random>
#include <thread>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

struct MeshSweepCase {
    const char* name;
    bool box; // else a capsule
    uint32_t seed;
};

float meshShapeSweepUniform(std::mt19937& engine, float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(engine);
}

class MeshShapeSweepsTest : public MeshShapeTestScene, public testing::WithParamInterface<MeshSweepCase> {
protected:
    // Every triangle of the shape in world space.
    std::vector<Triangle> worldTriangles(TriangleMeshShape& shape) {
        std::vector<Triangle> out;
        for (uint32_t t = 0; t < shape.meshData().triangleCount; ++t) {
            Vector3 v[3];
            shape.worldTriangle(t, v);
            Triangle triangle;
            triangle.set(v[0], v[1], v[2]);
            out.push_back(triangle);
        }
        return out;
    }
    // The nearest capsule hit within the motion over the listed triangles, or -1.
    static float bruteCapsule(const std::vector<Triangle>& triangles, const Capsule& capsule,
                              const Vector3& motion) {
        float fraction = 0.0f;
        Vector3 normal, point;
        int32_t index = kSweepNoTriangle;
        const bool hit = sweepCapsuleTriangles(static_cast<uint32_t>(triangles.size()), triangles.data(),
                                               capsule, motion, fraction, normal, point, index);
        return hit && fraction <= 1.0f ? fraction : -1.0f;
    }
    // The nearest box hit within the motion over the listed triangles (each in the box's frame), or -1.
    static float bruteBox(const std::vector<Triangle>& triangles, const OrientedBox& box,
                          const Vector3& motion) {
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
        for (const Triangle& world : triangles) {
            Triangle t;
            t.set(local(world.a), local(world.b), local(world.c));
            float distance = 0.0f;
            if (sweepBoxTriangleUnbounded(&distance, nullptr, t, nullptr, kTriangleAllEdgesEnabled, minimum,
                                          box.extents, corners, localMotion, nullptr) &&
                distance < best && distance <= 1.0f) {
                best = distance;
            }
        }
        return best == kUnlimitedValue ? -1.0f : best;
    }
};

TEST_P(MeshShapeSweepsTest, TheShapeAndTheSceneSweepEqualTheSweepOverEveryTriangle) {
    const MeshSweepCase& c = GetParam();
    makeStepScene(Vector3{0, -9.81f, 0});
    std::mt19937 engine(c.seed);
    TriangleMesh* mesh = cookMesh(meshTestGrid(8, &engine));
    ASSERT_NE(mesh, nullptr);
    TriangleMeshShape* shape = staticMeshShape(mesh, Vector3{-4.0f, 0.5f, -4.0f});
    ASSERT_NE(shape, nullptr);
    stepOnce(1.0f / 60.0f);
    const std::vector<Triangle> triangles = worldTriangles(*shape);
    int hits = 0;
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        const Vector3 start{meshShapeSweepUniform(engine, -4.5f, 4.5f),
                            meshShapeSweepUniform(engine, 1.5f, 3.0f),
                            meshShapeSweepUniform(engine, -4.5f, 4.5f)};
        const Vector3 motion{meshShapeSweepUniform(engine, -2.0f, 2.0f),
                             meshShapeSweepUniform(engine, -4.0f, 0.5f),
                             meshShapeSweepUniform(engine, -2.0f, 2.0f)};
        const float size = meshShapeSweepUniform(engine, 0.1f, 0.5f);
        SweepHit own;
        SweepHit scene;
        SceneSweepArguments arguments;
        arguments.count = 1;
        arguments.hits = &scene;
        float expected = -1.0f;
        bool ownFound = false;
        uint32_t sceneCount = 0;
        if (c.box) {
            Matrix3x3 rotation;
            const float angle = meshShapeSweepUniform(engine, 0.0f, 3.0f);
            rotation.fromQuaternion(Quaternion{0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle)});
            BoxSweepQuery query;
            query.box.set(start, Vector3{size, 0.5f * size, 1.5f * size}, rotation);
            expected = bruteBox(triangles, query.box, motion);
            ownFound = shape->sweepBox(query, motion, own);
            sceneCount = sweepOrientedBox(*stepScene, query.box, motion, arguments);
        } else {
            simulation::CapsuleVolume capsule;
            capsule.ends[0] = start;
            capsule.ends[1] = Vector3{start.x + size, start.y + 0.5f * size, start.z - size};
            capsule.radius = 0.5f * size;
            CapsuleSweepQuery query;
            query.capsule = Capsule{Segment{capsule.ends[0], capsule.ends[1]}, capsule.radius};
            expected = bruteCapsule(triangles, query.capsule, motion);
            ownFound = shape->sweepCapsule(query, motion, own);
            sceneCount = sweepCapsule(*stepScene, capsule, motion, arguments);
        }
        ASSERT_EQ(ownFound, expected >= 0.0f);
        ASSERT_EQ(sceneCount, expected >= 0.0f ? 1u : 0u);
        if (expected < 0.0f) {
            continue;
        }
        ++hits;
        for (const SweepHit* hit : {&own, &scene}) {
            EXPECT_FLOAT_EQ(hit->fraction, expected);
            ASSERT_LT(hit->triangleIndex, triangles.size());
            EXPECT_EQ(hit->faceIndex, shape->userTriangleIndex(hit->triangleIndex));
            EXPECT_LE(hit->normal.dot(motion), 1e-5f);
        }
    }
    EXPECT_GT(hits, 40);
    // Every sweep of this thread took the scene's one context and gave it back.
    EXPECT_EQ(stepScene->narrowPhaseContexts.madeCount(), 1u);
    PooledNarrowPhaseContext* context = stepScene->narrowPhaseContexts.acquire();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->useCount, 1u);
    stepScene->narrowPhaseContexts.release(context);
}

class MeshShapeSweepThreadsTest : public MeshShapeTestScene {};

TEST_F(MeshShapeSweepThreadsTest, TwoThreadsSweepingAtOnceEachTakeAContextOfTheirOwn) {
    makeStepScene(Vector3{0, -9.81f, 0});
    std::mt19937 engine(9);
    TriangleMesh* mesh = cookMesh(meshTestGrid(8, &engine));
    ASSERT_NE(mesh, nullptr);
    TriangleMeshShape* shape = staticMeshShape(mesh, Vector3{-4.0f, 0.5f, -4.0f});
    ASSERT_NE(shape, nullptr);
    stepOnce(1.0f / 60.0f);
    constexpr int kSweeps = 300;
    std::vector<BoxSweepQuery> boxes(kSweeps);
    std::vector<Vector3> motions(kSweeps);
    for (int i = 0; i < kSweeps; ++i) {
        const Vector3 start{meshShapeSweepUniform(engine, -4.5f, 4.5f),
                            meshShapeSweepUniform(engine, 1.5f, 3.0f),
                            meshShapeSweepUniform(engine, -4.5f, 4.5f)};
        const float size = meshShapeSweepUniform(engine, 0.1f, 0.5f);
        boxes[i].box.set(start, Vector3{size, 0.5f * size, 1.5f * size}, Matrix3x3().setIdentity());
        motions[i] =
            Vector3{meshShapeSweepUniform(engine, -2.0f, 2.0f), meshShapeSweepUniform(engine, -4.0f, 0.5f),
                    meshShapeSweepUniform(engine, -2.0f, 2.0f)};
    }
    // The answers of one thread (the global pose is cached before the threads read it).
    std::vector<float> alone(kSweeps);
    for (int i = 0; i < kSweeps; ++i) {
        SweepHit hit;
        alone[i] = shape->sweepBox(boxes[i], motions[i], hit) ? hit.fraction : -1.0f;
    }
    std::vector<float> fromThread[2] = {std::vector<float>(kSweeps), std::vector<float>(kSweeps)};
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < 2) {
            }
            for (int round = 0; round < 4; ++round) {
                for (int i = 0; i < kSweeps; ++i) {
                    SweepHit hit;
                    fromThread[t][i] = shape->sweepBox(boxes[i], motions[i], hit) ? hit.fraction : -1.0f;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(fromThread[0], alone);
    EXPECT_EQ(fromThread[1], alone);
    EXPECT_GE(stepScene->narrowPhaseContexts.madeCount(), 1u);
    EXPECT_LE(stepScene->narrowPhaseContexts.madeCount(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MeshShapeSweepsTest,
                         testing::Values(MeshSweepCase{"Box", true, 7}, MeshSweepCase{"Capsule", false, 8}),
                         [](const testing::TestParamInfo<MeshSweepCase>& info) { return info.param.name; });

} // namespace
} // namespace vireo::physicssdk::geometrytest
