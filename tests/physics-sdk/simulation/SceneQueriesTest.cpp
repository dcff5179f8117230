// The scene core's raycasts, overlap queries and sweeps. On 200 random scenes of spheres, capsules, boxes,
// planes, convex hulls, a bumpy triangle mesh and heightfields with holes (static and dynamic, some invisible
// to raycasts, some of actors kept out of collision) the any, all and closest raycasts (exact and by bounds)
// and the sphere, box, oriented-box and capsule overlap queries equal a brute-force loop over every shape's
// own test, and the all-hits sweep's count (in batches of three, the last partial one counted and reported)
// and the first-hit sweep's fraction equal the loop over the shapes' own sweeps, with and without
// front-to-back shortening and the bounds pre-test. A capsule swept at a plane stops at the analytic
// fraction. The ray's entry into a box is where the slabs say; the raycast cache answers before the
// traversal and is overwritten by the actual result; a direction not of unit length is refused with code 1;
// the overlap batches are of 64 for a count of 0, a report answering false ends the query, no report fills
// only the first batch, an inexact query hands over every shape whose bounds touch, the planes query keeps
// the shapes whose bounds reach inside; the static mesh triangles under a box are those whose shadow meets
// it; a zero motion sweeps nothing and the ignored actor's shapes are never hit; the groups-mask filter
// keeps out the shapes that fail it.
#include "physics-sdk/simulation/SceneQueries.h"

#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/foundation/TriangleMesh.h"
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/simulation/HeightfieldShapeTestScene.h"
#include "physics-sdk/simulation/SimpleShapes.h"
#include "physics-sdk/simulation/TriangleMeshShape.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace vireo::physicssdk {
namespace {

// Scene seeds run from 1 to this number, and each seed runs the raycast, overlap and sweep
// comparisons, so 200 makes 600 test cases.
constexpr uint32_t kRandomSceneCount = 200;
constexpr float kDistanceTolerance = 1.0e-4f;

// The shape kinds a random scene holds.
enum class TestKind { Sphere, Capsule, Box, Plane };

// Copies the hits it is handed, so a test can look at them after the query has returned. The
// answer of onHit is keepGoing, and its default of true lets the query run to its end.
struct Report final : RaycastReport {
    bool onHit(const RaycastHit& hit) override {
        hits.push_back(hit);
        return keepGoing;
    }
    std::vector<RaycastHit> hits;
    bool keepGoing = true;
};

// Keeps the batch sizes in order of arrival and the shapes as a set. A shape handed over twice
// would vanish in the set, so the tests compare the query's returned count as well.
struct ShapesReport final : ShapeOverlapReport {
    bool onShapes(uint32_t count, void* const* shapes) override {
        batches.push_back(count);
        for (uint32_t i = 0; i < count; ++i) {
            shapesSeen.insert(shapes[i]);
        }
        // The batch has been pushed by now, so stopAfter counts batches including this one. With
        // stopAfter = 1 the first call compares 1 < 1 and answers false, while the default, the
        // largest size_t, lets every batch through.
        return batches.size() < stopAfter;
    }
    std::vector<uint32_t> batches;
    std::set<void*> shapesSeen;
    size_t stopAfter = ~size_t(0);
};

// Takes the hit shape pointers out of the array during the call and keeps no pointer into it,
// because the caller's buffer can be filled again for the next batch.
struct SweepReport final : SweepBatchReport {
    bool onHits(uint32_t count, const SweepHit* hits) override {
        batches.push_back(count);
        for (uint32_t i = 0; i < count; ++i) {
            shapesHit.insert(hits[i].hitShape);
        }
        return true;
    }
    std::vector<uint32_t> batches;
    std::set<void*> shapesHit;
};

// Four independent normal samples scaled to unit length are spread evenly over all rotations,
// which uniform samples per component would not be. The braced list fixes the order of the four
// draws from left to right.
Quaternion randomRotation(std::mt19937& random) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    Quaternion q{n(random), n(random), n(random), n(random)};
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

// Normal samples per axis give directions without a preference for the corners of a cube. The unit
// length matters to the callers: the raycasts refuse a ray whose direction is not normalised.
Vector3 randomUnit(std::mt19937& random) {
    std::normal_distribution<float> n(0.0f, 1.0f);
    Vector3 v{n(random), n(random), n(random)};
    v.normalize();
    return v;
}

Vector3 randomPoint(std::mt19937& random, float reach) {
    std::uniform_real_distribution<float> u(-reach, reach);
    return Vector3{u(random), u(random), u(random)};
}

// Shared ground of the query tests: one empty scene, helpers that add shapes to it, and
// brute-force loops giving the expected answers. The add helpers record what they make in
// m_simulationShapes, so the loops see the same shapes as the scene's pruners.
class SceneQueriesTest : public SdkSceneFixture {
protected:
    void SetUp() override {
        SdkSceneFixture::SetUp();
        SceneDescriptor descriptor;
        m_scene = createScene(descriptor);
        ASSERT_NE(m_scene, nullptr);
        // The queries under test are free functions over the low-level scene, so most tests use
        // m_core and touch m_scene no further.
        m_core = m_scene->getLowLevelScene();
        // addHull and addTerrainMesh cook their data, so the cooking library has to be up before a
        // test body runs. It reports through the fixture's own allocator and stream.
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    }
    void TearDown() override {
        // The shapes go before the meshes and hulls they read, and those before the cooking library.
        releaseShapes();
        // m_heightfields is left out here because its grids are loaded straight from samples,
        // without cooking. They go with the fixture object itself.
        m_hulls.clear();
        m_meshes.clear();
        closePhysicsCooking();
        SdkSceneFixture::TearDown();
    }

    // A shape of the kind, static or on a body of its own; its user-facing object is itself, so hits name
    // it.
    SimulationShape* addShape(TestKind kind, const Vector3& position, const Quaternion& rotation, float size,
                              bool dynamic, uint32_t flags = 0) {
        // One size drives the dimensions of every kind but the plane. A size of 2 gives a sphere
        // of radius 2, a capsule of radius 1 and half height 2, or a box of half extents 2, 1 and
        // 1.5. The box's three extents differ, so a mistaken axis or rotation changes the answers.
        ShapeCreationRecord record;
        record.shapeFlags = flags;
        switch (kind) {
        case TestKind::Sphere:
            record.kind = kShapeSphere;
            record.radius = size;
            break;
        case TestKind::Capsule:
            record.kind = kShapeCapsule;
            record.radius = 0.5f * size;
            record.halfHeight = size;
            break;
        case TestKind::Box:
            record.kind = kShapeBox;
            record.halfExtents.set(size, 0.5f * size, 0.75f * size);
            break;
        case TestKind::Plane:
            record.kind = kShapePlane;
            record.planeNormal = Vector3{0.0f, 1.0f, 0.0f};
            // Points on the plane satisfy y + distance = 0, so a position at y = -12 gives a
            // distance of 12. The position's x and z have no effect on a horizontal plane.
            record.planeDistance = -position.y;
            break;
        }
        if (kind == TestKind::Plane) {
            // The height is already in the plane's distance, so the pose stays the identity. The
            // rotation is ignored, and the plane is static whatever the caller asked for.
            return addRecord(record, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, false);
        }
        return addRecord(record, position, rotation, dynamic);
    }

    // The record's shape at the pose, static or on a body of its own.
    SimulationShape* addRecord(ShapeCreationRecord& record, const Vector3& position,
                               const Quaternion& rotation, bool dynamic) {
        // A dynamic shape gets the pose through its body and sits at the body's origin, while a
        // static one carries the pose in its own local transform. Both forms put the shape at the
        // same place in the world.
        if (dynamic) {
            BodyCoreDescriptor body;
            body.globalPosition = position;
            body.globalOrientation = rotation;
            body.inverseMass = 1.0f;
            body.inverseInertia.set(1.0f, 1.0f, 1.0f);
            body.wakeCounter = 0.4f;
            body.solverIterationCount = 4;
            record.body = m_core->createBody(body);
            // A record with a null body describes a static shape. Going on after a failed
            // createBody would therefore add a static shape at the origin instead of the dynamic
            // one asked for, so the failure goes back to the caller as a null shape.
            if (record.body == nullptr) {
                return nullptr;
            }
        } else {
            record.localPosition = position;
            record.localOrientation = rotation;
        }
        auto* shape = static_cast<SimulationShape*>(keepShape(m_core->createShape(record)));
        if (shape != nullptr) {
            shape->interfaceObject = shape;
            // The brute-force loops walk this list. A shape that is in the scene but missing here
            // would turn up as an unexpected hit.
            m_simulationShapes.push_back(shape);
        }
        return shape;
    }

    // A static heightfield of rows x columns random samples (a few cells holes), its corner at corner.
    SimulationShape* addHeightfield(std::mt19937& random, uint32_t rows, uint32_t columns,
                                    const Vector3& corner, float rowScale, float heightScale,
                                    float columnScale) {
        // Heights of up to 2000 steps either way are scaled by heightScale: with 0.002 the surface
        // stays within 4 m of the corner's height. Both ways of splitting a cell occur, so the
        // queries meet either diagonal.
        geometrytest::HeightfieldTestGrid grid(rows, columns);
        // The solid under the surface counts for overlaps: a thickness below brings the bounds down with it.
        grid.thickness = -30.0f;
        std::uniform_int_distribution<int> height(-2000, 2000);
        std::uniform_int_distribution<int> percent(0, 99);
        for (uint32_t r = 0; r < rows; ++r) {
            for (uint32_t c = 0; c < columns; ++c) {
                grid.at(r, c).height = static_cast<int16_t>(height(random));
                grid.setTessellated(r, c, percent(random) < 50);
                // About one cell in ten gets the hole material on one of its two triangles, picked
                // by the parity of another draw, so the other triangle of the cell stays solid.
                if (percent(random) < 10) {
                    grid.setMaterial(r, c, static_cast<uint32_t>(percent(random) % 2),
                                     static_cast<uint8_t>(geometrytest::kTestHoleMaterial));
                }
            }
        }
        m_heightfields.push_back(std::make_unique<HeightFieldData>());
        // The grid object has to outlive the shape, which is given a raw pointer to it, so it is
        // stored in the fixture before it is loaded. The samples in the local grid are gone when
        // this method returns.
        if (!m_heightfields.back()->load(grid.descriptor(),
                                         grid.samples.size() * sizeof(HeightfieldSample))) {
            return nullptr;
        }
        ShapeCreationRecord record;
        record.kind = kShapeHeightfield;
        record.heightField = m_heightfields.back().get();
        record.rowScale = rowScale;
        record.heightScale = heightScale;
        record.columnScale = columnScale;
        record.holeMaterial = geometrytest::kTestHoleMaterial;
        record.localPosition = corner;
        auto* shape = static_cast<SimulationShape*>(keepShape(m_core->createShape(record)));
        if (shape != nullptr) {
            shape->interfaceObject = shape;
            m_simulationShapes.push_back(shape);
        }
        return shape;
    }

    // A convex hull of 24 random points in a ball of the radius about the position.
    SimulationShape* addHull(std::mt19937& random, const Vector3& position, const Quaternion& rotation,
                             float radius, bool dynamic) {
        std::vector<Vector3> points;
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // Rejection sampling: points are drawn in the cube from -1 to 1 and kept when they fall in
        // the unit ball, roughly one in two. Scaling the kept points by the radius leaves them
        // evenly spread over the ball.
        while (points.size() < 24) {
            const Vector3 p{unit(random), unit(random), unit(random)};
            if (p.lengthSquared() <= 1.0f) {
                points.push_back(Vector3{radius * p.x, radius * p.y, radius * p.z});
            }
        }
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(points.size());
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        // The points have no triangles and some lie inside the others, so the cooker is asked to
        // work out the hull itself. The hull can thus have fewer than 24 vertices.
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        m_hulls.push_back(std::make_unique<ConvexMeshCore>());
        // Loading is tried only when cooking succeeded. On failure the empty hull stays in m_hulls
        // until TearDown, and the caller's assertion on the null shape ends the test.
        if (!cookConvexMesh(description, cooked) || !m_hulls.back()->load(cooked)) {
            return nullptr;
        }
        ShapeCreationRecord record;
        record.kind = kShapeConvex;
        record.convexMesh = m_hulls.back().get();
        return addRecord(record, position, rotation, dynamic);
    }

    // A static terrain mesh of n x n vertices over [-10, 10] x [-10, 10] about height y, bumped up and down
    // by at most bumpHeight; each cell's first triangle is its corner at the smaller x and z.
    SimulationShape* addTerrainMesh(std::mt19937& random, uint32_t n, float y, float bumpHeight = 1.5f) {
        std::vector<Vector3> vertices;
        std::vector<uint32_t> triangles;
        std::uniform_real_distribution<float> bump(-bumpHeight, bumpHeight);
        // n vertices make n - 1 cells per side, so n must be at least 2. With n = 6 the cells are
        // 4 m wide, with n = 11 they are 2 m.
        const float step = 20.0f / float(n - 1);
        for (uint32_t i = 0; i < n; ++i) {
            for (uint32_t j = 0; j < n; ++j) {
                vertices.push_back(
                    Vector3{-10.0f + step * float(i), y + bump(random), -10.0f + step * float(j)});
            }
        }
        for (uint32_t i = 0; i + 1 < n; ++i) {
            for (uint32_t j = 0; j + 1 < n; ++j) {
                const uint32_t a = i * n + j;
                // i runs along x and j along z, so a + 1 is the next vertex in z and a + n the
                // next in x. For n = 6 the first cell gives the triangles 0, 1, 6 and 1, 7, 6.
                // Both are wound the same way, with their normals towards positive y, and they
                // share the diagonal from a + 1 to a + n.
                triangles.insert(triangles.end(), {a, a + 1, a + n, a + 1, a + n + 1, a + n});
            }
        }
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(vertices.size());
        description.triangleCount = static_cast<uint32_t>(triangles.size() / 3);
        description.pointStride = sizeof(Vector3);
        description.triangleStride = 3 * sizeof(uint32_t);
        description.points = vertices.data();
        description.triangles = triangles.data();
        PhysicsByteStream cooked;
        m_meshes.push_back(std::make_unique<TriangleMesh>());
        if (!cookTriangleMesh(description, cooked) || !m_meshes.back()->loadCookedTriangleMesh(cooked)) {
            return nullptr;
        }
        ShapeCreationRecord record;
        record.kind = kShapeTriangleMesh;
        record.triangleMesh = m_meshes.back().get();
        return addRecord(record, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, false);
    }

    // 8 to 20 shapes in a 20 m cube, one scene in four with a ground plane below them, one in three with a
    // heightfield across their lower half.
    void buildRandomScene(uint32_t seed) {
        // The seed alone decides the scene, so a failing seed can be run again by itself. This
        // holds within one build: the standard leaves the distributions' algorithms and the
        // evaluation order of function arguments open, so another compiler may build a different
        // scene from the same seed.
        std::mt19937 random(seed);
        std::uniform_int_distribution<int> count(8, 20);
        // Values 0 to 2 are cast to TestKind, which covers Sphere, Capsule and Box. The cast
        // relies on Plane being the last enumerator, so a new kind put in front of it would change
        // what this loop creates.
        std::uniform_int_distribution<int> kind(0, 2);
        std::uniform_real_distribution<float> size(0.3f, 2.0f);
        std::uniform_int_distribution<int> percent(0, 99);
        const int n = count(random);
        for (int i = 0; i < n; ++i) {
            // The flag affects raycasts alone: bruteRayHits skips such shapes, while the overlap
            // and sweep expectations still include them.
            const uint32_t flags = percent(random) < 10 ? kShapeFlagRaycastExcluded : 0u;
            ASSERT_NE(addShape(static_cast<TestKind>(kind(random)), randomPoint(random, 10.0f),
                               randomRotation(random), size(random), percent(random) < 50, flags),
                      nullptr);
        }
        if (percent(random) < 25) {
            ASSERT_NE(
                addShape(TestKind::Plane, Vector3{0.0f, -12.0f, 0.0f}, Quaternion{0, 0, 0, 1}, 1.0f, false),
                nullptr);
        }
        // The draw happens once, when the loop starts, and leaves 0, 1 or 2 hulls.
        for (int i = percent(random) % 3; i > 0; --i) {
            ASSERT_NE(addHull(random, randomPoint(random, 9.0f), randomRotation(random), size(random),
                              percent(random) < 50),
                      nullptr);
        }
        if (percent(random) < 33) {
            // The terrain sits near the top of the scene: height 7 with bumps of up to 1.5 puts
            // its vertices between 5.5 and 8.5.
            ASSERT_NE(addTerrainMesh(random, 6, 7.0f), nullptr);
        }
        if (percent(random) < 33) {
            // Eleven row steps of 2 m span 22 m and nine column steps of 2.2 m span 19.8 m, so the
            // grid lies under nearly the whole cube. Its surface runs between y = -10 and y = -2.
            ASSERT_NE(addHeightfield(random, 12, 10, Vector3{-11.0f, -6.0f, -10.0f}, 2.0f, 0.002f, 2.2f),
                      nullptr);
        }
        if (percent(random) < 30) {
            // One actor kept out of collision: the overlaps and sweeps leave it out, the raycasts do not.
            m_simulationShapes.front()->getOwner()->actorFlags |= kActorFlagNoCollision;
        }
        // The commit comes after the last shape is added and before the first query. The tests
        // that add shapes themselves keep the same order.
        m_core->pruningManager.commit();
    }

    // A shape counts as dynamic when it has a body and as static otherwise. The mask may name both
    // groups, so any common bit is enough.
    static bool ofTypes(const SimulationShape& shape, uint32_t shapeTypes) {
        return (shapeTypes & (shape.body != nullptr ? kQueryDynamicShapes : kQueryStaticShapes)) != 0;
    }
    static bool actorExcluded(const SimulationShape& shape) {
        return (shape.getOwner()->actorFlags & kActorFlagNoCollision) != 0;
    }

    // ---- brute force ----

    std::set<void*> bruteRayHits(const Ray& ray, float maxDistance, uint32_t shapeTypes, bool bounds,
                                 float& nearest) {
        // Gives the expected answer for all three raycast forms at once: the set for the all-hits
        // query, its emptiness for the any query, and nearest for the closest one. With no hit,
        // nearest stays at kUnlimitedValue and is not to be compared. Shapes of actors kept out of
        // collision stay in, unlike in bruteOverlaps.
        std::set<void*> out;
        nearest = kUnlimitedValue;
        for (SimulationShape* shape : m_simulationShapes) {
            if (!ofTypes(*shape, shapeTypes) || shape->hasAnyFlag(kShapeFlagRaycastExcluded)) {
                continue;
            }
            RaycastHit hit;
            float distance = 0.0f;
            if (bounds) {
                // In bounds mode the shape's own geometry plays no part, only the ray's entry into
                // its world box. This leans on rayEntersBounds, which RayBoundsEntryTest checks
                // against distances worked out by hand.
                MinMaxBox box;
                shape->getWorldBounds(box);
                if (!rayEntersBounds(ray, box, maxDistance, distance)) {
                    continue;
                }
            } else {
                if (!shape->raycast(ray, maxDistance, kHitDistance, hit, false)) {
                    continue;
                }
                distance = hit.distance;
            }
            out.insert(shape);
            nearest = std::min(nearest, distance);
        }
        return out;
    }

    // The test is called with each shape that has the right type and whose actor takes part in
    // collision. Shapes hidden from raycasts are kept, since that flag is no concern of an
    // overlap.
    template <typename Test> std::set<void*> bruteOverlaps(uint32_t shapeTypes, Test test) {
        std::set<void*> out;
        for (SimulationShape* shape : m_simulationShapes) {
            if (ofTypes(*shape, shapeTypes) && !actorExcluded(*shape) && test(*shape)) {
                out.insert(shape);
            }
        }
        return out;
    }

    // Plain pointers without ownership, used as the reference list of the brute-force loops.
    std::vector<SimulationShape*> m_simulationShapes;
    // The grids of the heightfields; the fixture releases the shapes before they go.
    std::vector<std::unique_ptr<HeightFieldData>> m_heightfields;
    // The shapes refer to these objects by raw pointer. Holding them through unique_ptr keeps
    // their addresses fixed when a vector grows, which storing them by value would not.
    std::vector<std::unique_ptr<ConvexMeshCore>> m_hulls;
    std::vector<std::unique_ptr<TriangleMesh>> m_meshes;
    SdkScene* m_scene = nullptr;
    SceneCore* m_core = nullptr;
};

// ---- random scenes against brute force ----

class RandomSceneQueriesTest : public SceneQueriesTest, public testing::WithParamInterface<uint32_t> {};

// Every ray runs through the all, any and closest queries twice, once against the exact shapes and
// once against their bounds, and all six answers are judged by the brute-force loop.
TEST_P(RandomSceneQueriesTest, RaycastsEqualEveryShapesOwnRaycast) {
    buildRandomScene(GetParam());
    // The query seed differs from the scene's seed, so the rays do not replay the random numbers
    // that placed the shapes. Seed 1 gives 7920 here.
    std::mt19937 random(GetParam() * 7919u + 1u);
    // The masks 1 to 3 are the non-empty combinations of the two lowest bits. An empty mask would
    // select no shape at all.
    std::uniform_int_distribution<uint32_t> types(1, 3);
    std::uniform_real_distribution<float> reach(2.0f, 40.0f);
    for (int i = 0; i < 12; ++i) {
        // Origins reach to 14 while shape centres stay within 10, so rays start both among the
        // shapes and outside them.
        const Ray ray{randomPoint(random, 14.0f), randomUnit(random)};
        // Rays 0, 3, 6 and 9 have no length limit. The others end after 2 to 40 m, so hits beyond
        // the limit have to be dropped.
        const float maxDistance = i % 3 == 0 ? kUnlimitedValue : reach(random);
        const uint32_t shapeTypes = types(random);
        for (const bool bounds : {false, true}) {
            SCOPED_TRACE(testing::Message() << "ray " << i << (bounds ? " by bounds" : " exact"));
            float nearest = 0.0f;
            const std::set<void*> expected = bruteRayHits(ray, maxDistance, shapeTypes, bounds, nearest);

            Report all;
            const uint32_t count =
                bounds ? raycastAllBounds(*m_core, ray, &all, shapeTypes, ~0u, maxDistance, 0, nullptr)
                       : raycastAllShapes(*m_core, ray, &all, shapeTypes, ~0u, maxDistance, 0, nullptr);
            std::set<void*> reported;
            for (const RaycastHit& hit : all.hits) {
                reported.insert(hit.shape);
                EXPECT_NE(hit.flags & kHitDistance, 0u);
            }
            // The count and the set are checked apart, since a set hides repeats: with three
            // expected shapes and one of them reported twice, the count would be 4 although the
            // set still matches.
            EXPECT_EQ(count, expected.size());
            EXPECT_EQ(reported, expected);

            const bool any =
                bounds ? raycastAnyBounds(*m_core, ray, shapeTypes, ~0u, maxDistance, nullptr)
                       : raycastAnyShape(*m_core, ray, shapeTypes, ~0u, maxDistance, nullptr, nullptr);
            EXPECT_EQ(any, !expected.empty());

            RaycastHit hit;
            void* closest =
                bounds ? raycastClosestBounds(*m_core, ray, shapeTypes, hit, ~0u, maxDistance, 0, nullptr)
                       : raycastClosestShape(*m_core, ray, shapeTypes, hit, ~0u, maxDistance, 0, nullptr,
                                             nullptr);
            if (expected.empty()) {
                EXPECT_EQ(closest, nullptr);
            } else {
                ASSERT_NE(closest, nullptr);
                // Two shapes can be hit at almost the same distance, and rounding may decide
                // between them. The test therefore asks that the closest shape be one of the
                // expected ones at the nearest distance, without naming which.
                EXPECT_EQ(expected.count(closest), 1u);
                EXPECT_NEAR(hit.distance, nearest, kDistanceTolerance * std::max(1.0f, nearest));
                EXPECT_EQ(hit.shape, closest);
            }
        }
    }
}

// Each volume is tested through its all-shapes query, whose count and set must match, and through
// its any query, which must be true just when that set is not empty.
TEST_P(RandomSceneQueriesTest, OverlapQueriesEqualEveryShapesOwnOverlapTest) {
    buildRandomScene(GetParam());
    std::mt19937 random(GetParam() * 104729u + 3u);
    std::uniform_int_distribution<uint32_t> types(1, 3);
    std::uniform_real_distribution<float> size(0.5f, 5.0f);
    for (int i = 0; i < 8; ++i) {
        const uint32_t shapeTypes = types(random);
        const Vector3 centre = randomPoint(random, 12.0f);
        const float extent = size(random);
        Matrix3x3 rotation;
        rotation.fromQuaternion(randomRotation(random));

        const BoundingSphere sphere{centre, extent};
        MinMaxBox box;
        // The box is lopsided on purpose of the comparison: with an extent of 4 it reaches 4
        // either way in x, 2 either way in y, and from -4 to +1 in z around the centre. Swapped
        // axes or a centre wrongly assumed in the middle would change the result.
        box.set(centre.x - extent, centre.y - 0.5f * extent, centre.z - extent, centre.x + extent,
                centre.y + 0.5f * extent, centre.z + 0.25f * extent);
        OrientedBox oriented;
        oriented.set(centre, Vector3{extent, 0.5f * extent, 0.3f * extent}, rotation);
        simulation::CapsuleVolume capsule;
        capsule.ends[0] = centre;
        // The second end lies two extents from the first in a random direction, so the drawn
        // centre is one end of the capsule and not its middle.
        centre.addInto(capsule.ends[1], randomUnit(random).scaleInPlace(2.0f * extent));
        capsule.radius = 0.4f * extent;

        // Puts the expected set of one volume beside the two queries that must reproduce it. The
        // functions capture the volumes of this round by reference, so a case must not be kept
        // beyond the round.
        struct Case {
            const char* name;
            std::set<void*> expected;
            std::function<uint32_t(ShapesReport&)> all;
            std::function<bool()> any;
        };
        const Case cases[] = {
            {"sphere", bruteOverlaps(shapeTypes, [&](SimulationShape& s) { return s.overlapSphere(sphere); }),
             [&](ShapesReport& r) {
                 return overlapSphereShapes(*m_core, sphere, shapeTypes, 0, nullptr, &r, ~0u, nullptr, true);
             },
             [&] { return overlapSphereAny(*m_core, sphere, shapeTypes, ~0u, nullptr); }},
            {"box", bruteOverlaps(shapeTypes, [&](SimulationShape& s) { return s.overlapMinMaxBox(box); }),
             [&](ShapesReport& r) {
                 return overlapMinMaxBoxShapes(*m_core, box, shapeTypes, 0, nullptr, &r, ~0u, nullptr, true);
             },
             [&] { return overlapMinMaxBoxAny(*m_core, box, shapeTypes, ~0u, nullptr); }},
            {"oriented box",
             bruteOverlaps(shapeTypes, [&](SimulationShape& s) { return s.overlapOrientedBox(oriented); }),
             [&](ShapesReport& r) {
                 return overlapOrientedBoxShapes(*m_core, oriented, shapeTypes, 0, nullptr, &r, ~0u, nullptr,
                                                 true);
             },
             [&] { return overlapOrientedBoxAny(*m_core, oriented, shapeTypes, ~0u, nullptr); }},
            {"capsule",
             bruteOverlaps(shapeTypes, [&](SimulationShape& s) { return s.overlapCapsule(capsule); }),
             [&](ShapesReport& r) {
                 return overlapCapsuleShapes(*m_core, capsule, shapeTypes, 0, nullptr, &r, ~0u, nullptr,
                                             true);
             },
             [&] { return overlapCapsuleAny(*m_core, capsule, shapeTypes, ~0u, nullptr); }},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "volume " << i << " " << c.name);
            ShapesReport report;
            // A random scene holds at most 20 + 1 + 2 + 1 + 1 = 25 shapes, fewer than the default
            // batch of 64, so each query here reports in a single batch. Splitting into batches is
            // covered by a test of its own.
            EXPECT_EQ(c.all(report), c.expected.size());
            EXPECT_EQ(report.shapesSeen, c.expected);
            EXPECT_EQ(c.any(), !c.expected.empty());
        }
    }
}

// Boxes and capsules take turns, three sweeps each. The expected hits come from each shape's own
// sweep over the full motion, with no shortening between shapes.
TEST_P(RandomSceneQueriesTest, SweepsEqualEveryShapesOwnSweep) {
    buildRandomScene(GetParam());
    // The largest seed gives 200 * 15485863 + 5 = 3097172605, which still fits in 32 bits, so no
    // two scenes share a query seed by wrapping round.
    std::mt19937 random(GetParam() * 15485863u + 5u);
    std::uniform_real_distribution<float> size(0.3f, 2.0f);
    std::uniform_real_distribution<float> length(2.0f, 25.0f);
    for (int i = 0; i < 6; ++i) {
        const Vector3 start = randomPoint(random, 12.0f);
        Vector3 motion = randomUnit(random);
        motion.scaleInPlace(length(random));
        const bool box = i % 2 == 0;
        OrientedBox volumeBox;
        Matrix3x3 rotation;
        rotation.fromQuaternion(randomRotation(random));
        volumeBox.set(start, Vector3{size(random), size(random), size(random)}, rotation);
        simulation::CapsuleVolume capsule;
        capsule.ends[0] = start;
        start.addInto(capsule.ends[1], randomUnit(random).scaleInPlace(size(random)));
        capsule.radius = size(random);
        // Both volumes are set up in each round although one is swept, which keeps the number of
        // random draws the same for the two kinds.
        BoxSweepQuery boxQuery;
        boxQuery.box = volumeBox;
        CapsuleSweepQuery capsuleQuery;
        capsuleQuery.capsule = Capsule{Segment{capsule.ends[0], capsule.ends[1]}, capsule.radius};

        std::set<void*> expected;
        float nearest = kUnlimitedValue;
        for (SimulationShape* shape : m_simulationShapes) {
            if (actorExcluded(*shape)) {
                continue;
            }
            SweepHit hit;
            if (box ? shape->sweepBox(boxQuery, motion, hit)
                    : shape->sweepCapsule(capsuleQuery, motion, hit)) {
                expected.insert(shape);
                // The fraction is the part of the motion covered before contact, so it can be
                // compared between shapes without knowing the motion's length.
                nearest = std::min(nearest, hit.fraction);
            }
        }
        SCOPED_TRACE(testing::Message() << "sweep " << i << (box ? " box" : " capsule"));
        auto sweep = [&](SceneSweepArguments& arguments) {
            return box ? sweepOrientedBox(*m_core, volumeBox, motion, arguments)
                       : sweepCapsule(*m_core, capsule, motion, arguments);
        };

        // Every hit, in batches of three: the last, partial batch is reported and counted too.
        SweepHit buffer[3];
        SweepReport report;
        SceneSweepArguments all;
        all.flags = kSceneSweepStatics | kSceneSweepDynamics | kSceneSweepAllHits;
        all.count = 3;
        all.hits = buffer;
        all.report = &report;
        // Seven expected shapes would arrive as batches of 3, 3 and 1. The returned count must
        // include the last, incomplete batch, and the sum of the batch sizes below shows that it
        // was reported as well.
        EXPECT_EQ(sweep(all), expected.size());
        uint32_t reported = 0;
        for (uint32_t n : report.batches) {
            reported += n;
        }
        EXPECT_EQ(reported, expected.size());
        EXPECT_EQ(report.shapesHit, expected);

        // Sorting with shortening and the bounds pre-test may save work but must not alter the
        // answer, so the same sweep runs without them, with the first, and with both.
        for (const uint32_t extra :
             {0u, kSceneSweepSortAndShorten, kSceneSweepSortAndShorten | kSceneSweepBoundsPretest}) {
            SweepHit hit;
            SceneSweepArguments first;
            first.flags = kSceneSweepStatics | kSceneSweepDynamics | extra;
            first.hits = &hit;
            const uint32_t found = sweep(first);
            EXPECT_EQ(found, expected.empty() ? 0u : 1u) << "flags " << first.flags;
            // The hit is read when the sweep found one and one was expected. Without an expected
            // hit, nearest still holds kUnlimitedValue and would only add a misleading second
            // failure.
            if (found == 1 && !expected.empty()) {
                EXPECT_NEAR(hit.fraction, nearest, kDistanceTolerance) << "flags " << first.flags;
                EXPECT_EQ(expected.count(hit.hitShape), 1u);
            }
        }
    }
}

// testing::Range leaves out its end value, hence the + 1 to include the seed 200.
INSTANTIATE_TEST_SUITE_P(Seeds, RandomSceneQueriesTest, testing::Range(1u, kRandomSceneCount + 1u));

// ---- sweeps at a plane ----

struct PlaneSweepCase {
    const char* name;
    Vector3 lowEnd; // the capsule's end nearer the plane y = 0
    Vector3 highEnd;
    float radius;
    // The y component must be negative, because the expected fraction is a division by the
    // downward speed. Sideways motion does not change when the capsule reaches a flat plane.
    Vector3 motion;
};

class CapsuleSweepAtPlaneTest : public SceneQueriesTest,
                                public testing::WithParamInterface<PlaneSweepCase> {};

TEST_P(CapsuleSweepAtPlaneTest, StopsAtTheAnalyticFraction) {
    const PlaneSweepCase& c = GetParam();
    ASSERT_NE(addShape(TestKind::Plane, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, false), nullptr);
    m_core->pruningManager.commit();
    simulation::CapsuleVolume capsule;
    capsule.ends[0] = c.lowEnd;
    capsule.ends[1] = c.highEnd;
    capsule.radius = c.radius;
    // The lowest point of the capsule reaches the plane when the lower end's height minus the radius is
    // covered by the motion's downward component.
    const float lowest = std::min(c.lowEnd.y, c.highEnd.y) - c.radius;
    // The cases work out as (3 - 0.5) / 10 = 0.25 upright, (2 - 0.25) / 4 = 0.4375 lying, (4 - 1)
    // / 6 = 0.5 tilted and (1.5 - 0.5) / 1.25 = 0.8 slow.
    const float expected = lowest / -c.motion.y;
    SweepHit hit;
    SceneSweepArguments arguments;
    arguments.hits = &hit;
    ASSERT_EQ(sweepCapsule(*m_core, capsule, c.motion, arguments), 1u);
    EXPECT_NEAR(hit.fraction, expected, 1.0e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CapsuleSweepAtPlaneTest,
    testing::Values(PlaneSweepCase{"upright", {0, 3, 0}, {0, 5, 0}, 0.5f, {0, -10, 0}},
                    PlaneSweepCase{"lying", {-1, 2, 2}, {1, 2, 2}, 0.25f, {0, -4, 0}},
                    PlaneSweepCase{"tilted falling sideways", {0, 4, 0}, {1, 6, 1}, 1.0f, {3, -6, 2}},
                    PlaneSweepCase{"slow", {5, 1.5f, -5}, {5, 3, -5}, 0.5f, {0, -1.25f, 0}}),
    [](const testing::TestParamInfo<PlaneSweepCase>& info) {
        // GoogleTest allows letters, digits and underscores in parameter names, so "tilted falling
        // sideways" has to become tilted_falling_sideways.
        std::string name = info.param.name;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

// ---- the ray's entry into bounds ----

struct BoundsEntryCase {
    const char* name;
    Ray ray;
    float maxDistance;
    bool enters;
    // Compared only when the ray is expected to enter. The cases that miss carry a 0 with no
    // meaning.
    float entry;
};

class RayBoundsEntryTest : public testing::TestWithParam<BoundsEntryCase> {};

TEST_P(RayBoundsEntryTest, TheEntryIsWhereTheRayFirstReachesTheBox) {
    const BoundsEntryCase& c = GetParam();
    MinMaxBox box;
    // The box spans 1 to 3 in x, -1 to 1 in y and -1 to 2 in z. A ray along x from the origin
    // therefore enters at distance 1, and a limit of 0.5 ends it before the box.
    box.set(1, -1, -1, 3, 1, 2);
    // Starts at a value no case expects. Were it 0, a call that left the output unwritten would
    // still pass the case starting inside the box, whose entry is 0.
    float entry = -1.0f;
    EXPECT_EQ(rayEntersBounds(c.ray, box, c.maxDistance, entry), c.enters);
    if (c.enters) {
        EXPECT_NEAR(entry, c.entry, 1.0e-6f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RayBoundsEntryTest,
    testing::Values(
        BoundsEntryCase{"along_x", {{0, 0, 0}, {1, 0, 0}}, kUnlimitedValue, true, 1.0f},
        BoundsEntryCase{"from_inside", {{2, 0, 0}, {0, 1, 0}}, kUnlimitedValue, true, 0.0f},
        BoundsEntryCase{"short", {{0, 0, 0}, {1, 0, 0}}, 0.5f, false, 0.0f},
        BoundsEntryCase{"pointing_away", {{0, 0, 0}, {-1, 0, 0}}, kUnlimitedValue, false, 0.0f},
        BoundsEntryCase{"parallel_outside", {{0, 2, 0}, {1, 0, 0}}, kUnlimitedValue, false, 0.0f},
        // x reaches 1 at t = 1 / 0.6, where y = -1 + 0.8 t = 1/3 lies inside.
        BoundsEntryCase{"slanted", {{0, -1, 0}, {0.6f, 0.8f, 0}}, kUnlimitedValue, true, 1.0f / 0.6f},
        BoundsEntryCase{"past_the_far_side", {{2, 0, 5}, {0, 0, 1}}, kUnlimitedValue, false, 0.0f}),
    [](const testing::TestParamInfo<BoundsEntryCase>& info) { return std::string(info.param.name); });

// ---- raycast details ----

TEST_F(SceneQueriesTest, ACachedShapeThatIsHitAnswersBeforeTheTraversal) {
    // The cached sphere's group mask word keeps it out of the traversal's groups: only the cache can find it.
    SimulationShape* cached =
        addShape(TestKind::Sphere, Vector3{0, 0, 5}, Quaternion{0, 0, 0, 1}, 1.0f, false);
    ASSERT_NE(cached, nullptr);
    // The query below asks for group 0x1, and 0x1 & 0x2 is 0, so the traversal passes over this
    // shape although the ray runs straight through it.
    cached->prunerObject.groupMask = 0x2;
    m_core->pruningManager.commit();
    const Ray ray{{0, 0, 0}, {0, 0, 1}};
    ShapeCore* cache = cached;
    EXPECT_TRUE(raycastAnyShape(*m_core, ray, kQueryAllShapes, 0x1, kUnlimitedValue, nullptr, &cache));
    EXPECT_EQ(cache, cached);
    ShapeCore* none = nullptr;
    // The counterpart with an empty cache: the same ray and group now miss, which shows that the
    // hit above came from the cached shape and not from the traversal.
    EXPECT_FALSE(raycastAnyShape(*m_core, ray, kQueryAllShapes, 0x1, kUnlimitedValue, nullptr, &none));
}

TEST_F(SceneQueriesTest, AMissedCacheIsOverwrittenWithTheShapeActuallyHit) {
    // The box lies 10 m to the side of the ray along z, so as a cached shape it is tried and
    // missed. The two spheres stand one behind the other on the ray.
    SimulationShape* aside = addShape(TestKind::Box, Vector3{10, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, false);
    SimulationShape* far = addShape(TestKind::Sphere, Vector3{0, 0, 9}, Quaternion{0, 0, 0, 1}, 1.0f, true);
    SimulationShape* near = addShape(TestKind::Sphere, Vector3{0, 0, 4}, Quaternion{0, 0, 0, 1}, 1.0f, false);
    ASSERT_TRUE(aside != nullptr && far != nullptr && near != nullptr);
    m_core->pruningManager.commit();
    const Ray ray{{0, 0, 0}, {0, 0, 1}};
    ShapeCore* cache = aside;
    EXPECT_TRUE(raycastAnyShape(*m_core, ray, kQueryAllShapes, ~0u, kUnlimitedValue, nullptr, &cache));
    // The any query may stop at whichever sphere it meets first, so both are accepted. What
    // matters is that the missed box no longer sits in the cache.
    EXPECT_TRUE(cache == near || cache == far);
    // The closest search starts from the cached far sphere and still ends at the near one.
    cache = far;
    RaycastHit hit;
    EXPECT_EQ(
        raycastClosestShape(*m_core, ray, kQueryAllShapes, hit, ~0u, kUnlimitedValue, 0, nullptr, &cache),
        near);
    EXPECT_EQ(cache, near);
    // The near sphere's surface is at 4 - 1 = 3, against 9 - 1 = 8 for the cached far one. The
    // cached hit may shorten the search but must not end it.
    EXPECT_NEAR(hit.distance, 3.0f, kDistanceTolerance);
    cache = aside;
    const Ray away{{0, 0, 0}, {0, 0, -1}};
    EXPECT_EQ(
        raycastClosestShape(*m_core, away, kQueryAllShapes, hit, ~0u, kUnlimitedValue, 0, nullptr, &cache),
        nullptr);
    // A closest search without a hit clears the cache, so the box that was missed does not remain
    // as the next starting guess.
    EXPECT_EQ(cache, nullptr);
}

TEST_F(SceneQueriesTest, ADirectionNotOfUnitLengthIsRefusedWithCodeOne) {
    ASSERT_NE(addShape(TestKind::Sphere, Vector3{0, 0, 5}, Quaternion{0, 0, 0, 1}, 1.0f, false), nullptr);
    m_core->pruningManager.commit();
    // The sphere at z = 5 lies in the ray's path, so the empty answers below come from the refusal
    // of a direction of length 2 and not from a plain miss.
    const Ray ray{{0, 0, 0}, {0, 0, 2}};
    RaycastHit hit;
    EXPECT_FALSE(raycastAnyShape(*m_core, ray, kQueryAllShapes, ~0u, kUnlimitedValue, nullptr, nullptr));
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    // The all-hits and closest forms answer a refusal with their own empty results, 0 and null.
    // The error code is looked at after the first call alone.
    EXPECT_EQ(raycastAllShapes(*m_core, ray, nullptr, kQueryAllShapes, ~0u, kUnlimitedValue, 0, nullptr), 0u);
    EXPECT_EQ(raycastClosestBounds(*m_core, ray, kQueryAllShapes, hit, ~0u, kUnlimitedValue, 0, nullptr),
              nullptr);
}

TEST_F(SceneQueriesTest, TheGroupsMaskFilterKeepsOutTheShapesThatFailIt) {
    SimulationShape* passes =
        addShape(TestKind::Sphere, Vector3{0, 0, 8}, Quaternion{0, 0, 0, 1}, 1.0f, false);
    SimulationShape* fails =
        addShape(TestKind::Sphere, Vector3{0, 0, 4}, Quaternion{0, 0, 0, 1}, 1.0f, false);
    ASSERT_TRUE(passes != nullptr && fails != nullptr);
    // The failing sphere stands in front of the passing one, so the closest raycast has to reject
    // it and go on to the sphere behind.
    passes->groupMask[0] = 0x1;
    fails->groupMask[0] = 0x2;
    m_core->pruningManager.commit();
    // The filter (query or 0) and (shape or 0) passes when the result has a bit set.
    m_core->filterOps[0] = static_cast<uint32_t>(FilterOp::Or);
    m_core->filterOps[1] = static_cast<uint32_t>(FilterOp::Or);
    m_core->filterOps[2] = static_cast<uint32_t>(FilterOp::And);
    // With the query word 0x1 the passing shape gives 0x1 & 0x1 = 1, and the failing one 0x1 & 0x2
    // = 0.
    m_core->filterBool = 1;
    const GroupMask query = {0x1, 0, 0, 0};
    const Ray ray{{0, 0, 0}, {0, 0, 1}};
    RaycastHit hit;
    EXPECT_EQ(
        raycastClosestShape(*m_core, ray, kQueryAllShapes, hit, ~0u, kUnlimitedValue, 0, &query, nullptr),
        passes);
    ShapesReport report;
    // The sphere covers z from 3 to 9 and so touches both shapes, which span 3 to 5 and 7 to 9.
    // The count of 1 is the work of the filter.
    const BoundingSphere sphere{{0, 0, 6}, 3.0f};
    EXPECT_EQ(overlapSphereShapes(*m_core, sphere, kQueryAllShapes, 0, nullptr, &report, ~0u, &query, true),
              1u);
    EXPECT_EQ(report.shapesSeen, std::set<void*>{passes});
}

// ---- overlap batches ----

TEST_F(SceneQueriesTest, OverlapBatchesAreOf64ForACountOfZeroAndEndWhenTheReportSaysSo) {
    // A grid of ten by ten small spheres, half of them static and half dynamic. With 50 of each,
    // the first batch of 64 has to hold shapes of both groups, so a batch is not cut off where one
    // group ends.
    for (int i = 0; i < 100; ++i) {
        ASSERT_NE(addShape(TestKind::Sphere, Vector3{float(i % 10), float(i / 10), 0}, Quaternion{0, 0, 0, 1},
                           0.2f, i % 2 == 0),
                  nullptr);
    }
    m_core->pruningManager.commit();
    const BoundingSphere everything{{5, 5, 0}, 50.0f};
    ShapesReport all;
    EXPECT_EQ(overlapSphereShapes(*m_core, everything, kQueryAllShapes, 0, nullptr, &all, ~0u, nullptr, true),
              100u);
    EXPECT_EQ(all.batches, (std::vector<uint32_t>{64, 36}));
    ShapesReport once;
    // The report refuses after its first batch. The returned 64 counts what was handed over up to
    // then, not the 100 shapes that overlap.
    once.stopAfter = 1;
    EXPECT_EQ(
        overlapSphereShapes(*m_core, everything, kQueryAllShapes, 0, nullptr, &once, ~0u, nullptr, true),
        64u);
    EXPECT_EQ(once.batches.size(), 1u);
    // With a buffer and no report there is nowhere to pass a full batch on to, so the query ends
    // when the ten places are taken.
    void* buffer[10];
    EXPECT_EQ(
        overlapSphereShapes(*m_core, everything, kQueryAllShapes, 10, buffer, nullptr, ~0u, nullptr, true),
        10u);
    // A small stack budget moves the query's own buffer to the SDK allocator: the answers stay the same.
    setQueryStackBudget(16);
    ShapesReport heap;
    EXPECT_EQ(
        overlapSphereShapes(*m_core, everything, kQueryAllShapes, 0, nullptr, &heap, ~0u, nullptr, true),
        100u);
    EXPECT_EQ(heap.shapesSeen, all.shapesSeen);
    // The budget is set through a free function and not on the scene, so it would carry over into
    // later tests. The checks since it was lowered are EXPECTs, which do not leave the test early,
    // so this line is reached even when they fail.
    setQueryStackBudget(kQueryDefaultStackBudget);
}

TEST_F(SceneQueriesTest, AnInexactOverlapHandsOverEveryShapeWhoseBoundsTouch) {
    // A sphere whose corner of its bounds, not the sphere itself, lies within the query sphere.
    SimulationShape* ball = addShape(TestKind::Sphere, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, false);
    ASSERT_NE(ball, nullptr);
    m_core->pruningManager.commit();
    // The centre is 1.05 * sqrt(3) = 1.82 from the ball's centre, more than the radii's sum of
    // 1.2, so the spheres miss each other. The bounds' corner at (1, 1, 1) is only 0.05 * sqrt(3)
    // = 0.09 away, well within 0.2.
    const BoundingSphere nearCorner{{1.05f, 1.05f, 1.05f}, 0.2f};
    ShapesReport exact;
    EXPECT_EQ(
        overlapSphereShapes(*m_core, nearCorner, kQueryAllShapes, 0, nullptr, &exact, ~0u, nullptr, true),
        0u);
    ShapesReport bounds;
    EXPECT_EQ(
        overlapSphereShapes(*m_core, nearCorner, kQueryAllShapes, 0, nullptr, &bounds, ~0u, nullptr, false),
        1u);
    // The any form takes no exactness argument and answers by the exact shape, so the touching
    // bounds do not count.
    EXPECT_FALSE(overlapSphereAny(*m_core, nearCorner, kQueryAllShapes, ~0u, nullptr));
}

TEST_F(SceneQueriesTest, ThePlanesQueryKeepsTheShapesWhoseBoundsReachInside) {
    std::vector<SimulationShape*> shapes;
    for (int i = 0; i < 10; ++i) {
        shapes.push_back(
            addShape(TestKind::Box, Vector3{float(3 * i), 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, i % 2 == 1));
        ASSERT_NE(shapes.back(), nullptr);
    }
    m_core->pruningManager.commit();
    // The slab 5 <= x <= 16: inside is where dot(n, p) + d <= 0.
    const Plane planes[2] = {Plane{{-1, 0, 0}, 5.0f}, Plane{{1, 0, 0}, -16.0f}};
    std::set<void*> expected;
    for (SimulationShape* shape : shapes) {
        MinMaxBox bounds;
        shape->getWorldBounds(bounds);
        // The boxes reach 1 m either way along x from centres at 0, 3, 6 and so on up to 27. Those
        // at 6, 9, 12 and 15 meet the slab; the one at 3 ends at x = 4 and the one at 18 begins at
        // 17.
        if (bounds.maximum.x >= 5.0f && bounds.minimum.x <= 16.0f) {
            expected.insert(shape);
        }
    }
    ShapesReport report;
    EXPECT_EQ(overlapPlanesShapes(*m_core, 2, planes, kQueryAllShapes, 0, nullptr, &report, ~0u, nullptr),
              expected.size());
    EXPECT_EQ(report.shapesSeen, expected);
}

// ---- triangles of static meshes ----

// Whether the triangle's (x, z) shadow meets the rectangle: no separating axis among the rectangle's two
// and the triangle's three edge normals.
bool shadowMeetsRectangle(const TriangleVertices& t, float x0, float x1, float z0, float z1) {
    // Two convex shapes in a plane are apart exactly when some edge normal of either one separates
    // their projections, so these five axes settle the question. The test serves as a reference
    // that shares no code with the query.
    const float corners[4][2] = {{x0, z0}, {x1, z0}, {x1, z1}, {x0, z1}};
    const float points[3][2] = {{t.a.x, t.a.z}, {t.b.x, t.b.z}, {t.c.x, t.c.z}};
    std::vector<std::array<float, 2>> axes = {{1, 0}, {0, 1}};
    for (int e = 0; e < 3; ++e) {
        const float* p = points[e];
        const float* q = points[(e + 1) % 3];
        // The edge (dx, dz) turned by a right angle is (dz, -dx): an edge from (0, 0) to (2, 0)
        // gives the axis (0, -2). The axis keeps its length, because both shapes are projected
        // onto it and scaled alike.
        axes.push_back({q[1] - p[1], p[0] - q[0]});
    }
    for (const auto& axis : axes) {
        float lo0 = kUnlimitedValue, hi0 = -kUnlimitedValue, lo1 = kUnlimitedValue, hi1 = -kUnlimitedValue;
        for (const auto& c : corners) {
            const float d = axis[0] * c[0] + axis[1] * c[1];
            lo0 = std::min(lo0, d);
            hi0 = std::max(hi0, d);
        }
        for (const auto& p : points) {
            const float d = axis[0] * p[0] + axis[1] * p[1];
            lo1 = std::min(lo1, d);
            hi1 = std::max(hi1, d);
        }
        // The comparison is strict, so a triangle that merely touches the rectangle counts as
        // meeting it.
        if (hi0 < lo1 || hi1 < lo0) {
            return false;
        }
    }
    return true;
}

TEST_F(SceneQueriesTest, TheStaticMeshTrianglesUnderABoxComeOutInWorldSpace) {
    // The seed does not influence the mesh, since a bump height of 0 makes each draw 0. The
    // generator is there because addTerrainMesh asks for one.
    std::mt19937 random(27127);
    // A flat 10 x 10 cell mesh of 2 m cells at y = 0, and a dynamic box that is no mesh.
    SimulationShape* mesh = addTerrainMesh(random, 11, 0.0f, 0.0f);
    ASSERT_NE(mesh, nullptr);
    // The box stands inside the first rectangle, so a query that also took in shapes other than
    // static meshes would show up there.
    ASSERT_NE(addShape(TestKind::Box, Vector3{-4, 0, 4}, Quaternion{0, 0, 0, 1}, 1.0f, true), nullptr);
    m_core->pruningManager.commit();
    struct Case {
        float x0, x1, z0, z1;
    };
    // The first rectangle crosses four cells by three and meets all their 24 triangles but one, at
    // the corner of largest x and z. The second lies within the first triangle of a single cell,
    // as 0.9 + 0.7 stays below the diagonal x + z = 2. The third is off the mesh and must find
    // none.
    for (const Case& c :
         {Case{-6.7f, -1.9f, 2.3f, 6.9f}, Case{0.3f, 0.9f, 0.2f, 0.7f}, Case{11.0f, 12.0f, 0, 1}}) {
        SCOPED_TRACE(testing::Message()
                     << "x " << c.x0 << " .. " << c.x1 << ", z " << c.z0 << " .. " << c.z1);
        std::vector<Vector3> expected;
        auto& shape = static_cast<TriangleMeshShape&>(*mesh);
        // 10 x 10 cells of two triangles make the 200, so this bound has to change along with the
        // vertex count passed to addTerrainMesh.
        for (uint32_t t = 0; t < 200; ++t) {
            Vector3 corners[3];
            shape.worldTriangle(t, corners);
            TriangleVertices triangle;
            triangle.set(corners[0], corners[1], corners[2]);
            if (shadowMeetsRectangle(triangle, c.x0, c.x1, c.z0, c.z1)) {
                // Triangles are recognised by their centroid, so neither their order nor their
                // first corner matters. The two centroids within a cell lie about 0.67 m apart in
                // x and in z, far more than the tolerance used below.
                expected.push_back(Vector3{(corners[0].x + corners[1].x + corners[2].x) / 3.0f, 0.0f,
                                           (corners[0].z + corners[1].z + corners[2].z) / 3.0f});
            }
        }
        MinMaxBox box;
        // The height range from -1 to 1 encloses the flat mesh at y = 0, which leaves x and z to
        // decide.
        box.set(c.x0, -1.0f, c.z0, c.x1, 1.0f, c.z1);
        WorldTriangleList found;
        ASSERT_EQ(collectMeshTriangles(*m_core, box, found), expected.size());
        for (uint32_t i = 0; i < found.size(); ++i) {
            const TriangleVertices& t = found[i];
            EXPECT_EQ(t.a.y, 0.0f);
            const Vector3 centroid{(t.a.x + t.b.x + t.c.x) / 3.0f, 0.0f, (t.a.z + t.b.z + t.c.z) / 3.0f};
            EXPECT_TRUE(std::any_of(expected.begin(), expected.end(),
                                    [&](const Vector3& e) {
                                        return std::fabs(e.x - centroid.x) < 1e-4f &&
                                               std::fabs(e.z - centroid.z) < 1e-4f;
                                    }))
                << "triangle " << i;
        }
    }
}

// ---- sweep details ----

TEST_F(SceneQueriesTest, AZeroMotionSweepsNothingAndTheIgnoredActorIsNeverHit) {
    SimulationShape* own = addShape(TestKind::Box, Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}, 1.0f, true);
    SimulationShape* other = addShape(TestKind::Box, Vector3{0, 0, 6}, Quaternion{0, 0, 0, 1}, 1.0f, false);
    ASSERT_TRUE(own != nullptr && other != nullptr);
    m_core->pruningManager.commit();
    simulation::CapsuleVolume capsule;
    capsule.ends[0] = Vector3{0, 0, 0};
    capsule.ends[1] = Vector3{0, 0.5f, 0};
    capsule.radius = 0.5f;
    SweepHit hit;
    SceneSweepArguments arguments;
    arguments.hits = &hit;
    // The capsule starts inside this actor's box, which would otherwise be the nearest hit of the
    // sweep.
    arguments.ignoredActor = own->getOwner();
    EXPECT_EQ(sweepCapsule(*m_core, capsule, Vector3{0, 0, 0}, arguments), 0u);
    ASSERT_EQ(sweepCapsule(*m_core, capsule, Vector3{0, 0, 10}, arguments), 1u);
    EXPECT_EQ(hit.hitShape, static_cast<void*>(other));
    // 6 - 1 (the box's half extent along z is 0.75) - 0.5 radius = 4.75 of 10.
    EXPECT_NEAR(hit.fraction, (6.0f - 0.75f - 0.5f) / 10.0f, 1.0e-4f);
    // The all-hits form goes through the same ignored actor. Adding the bit leaves the default
    // flags in place, and the count of 1 shows that the actor's own box is missing from this list
    // too.
    arguments.flags |= kSceneSweepAllHits;
    SweepReport report;
    arguments.report = &report;
    EXPECT_EQ(sweepCapsule(*m_core, capsule, Vector3{0, 0, 10}, arguments), 1u);
    EXPECT_EQ(report.shapesHit, std::set<void*>{other});
}

TEST_F(SceneQueriesTest, AllHitsWithoutAReportFillOnlyTheFirstBatch) {
    // The seven spheres stand at z = 3, 5 and so on up to 15, and the motion of 30 passes through
    // all of them.
    for (int i = 0; i < 7; ++i) {
        ASSERT_NE(
            addShape(TestKind::Sphere, Vector3{0, 0, float(3 + 2 * i)}, Quaternion{0, 0, 0, 1}, 0.5f, false),
            nullptr);
    }
    m_core->pruningManager.commit();
    simulation::CapsuleVolume capsule;
    capsule.ends[0] = Vector3{0, 0, 0};
    // Both ends coincide, which turns the capsule into a ball of radius 0.5.
    capsule.ends[1] = Vector3{0, 0, 0};
    capsule.radius = 0.5f;
    SweepHit buffer[4];
    SceneSweepArguments arguments;
    arguments.flags = kSceneSweepStatics | kSceneSweepAllHits;
    arguments.count = 4;
    arguments.hits = buffer;
    // Four places and no report to empty them into: the sweep ends with a count of 4 although
    // seven spheres lie in its path.
    EXPECT_EQ(sweepCapsule(*m_core, capsule, Vector3{0, 0, 30}, arguments), 4u);
    // With a count of 0 and no buffer the sweep uses storage of its own, large enough here to hand
    // all seven hits to the report in one batch.
    arguments.count = 0;
    arguments.hits = nullptr;
    SweepReport report;
    arguments.report = &report;
    EXPECT_EQ(sweepCapsule(*m_core, capsule, Vector3{0, 0, 30}, arguments), 7u);
    EXPECT_EQ(report.batches, std::vector<uint32_t>{7});
}

} // namespace
} // namespace vireo::physicssdk
