// Covers the scene's own query and enumeration operations over the real scene (the SDK root's scene, its
// actors and its scene core): on random scenes of spheres, boxes and capsules, static and dynamic, every
// ray, overlap and sweep asked through the scene answers what the same query asked of its scene core
// answers (counts, shapes hit, distances, hit records); a ray whose max distance is at the threshold is
// refused with code 1; more than 32 planes warn (206) and still overlap; query batches made through the
// scene run and are released once; pair flag records name the scene's shapes (marked as shape pairs) and
// actors, a capacity of 0 writes nothing, and the group pair array refuses a null array with code 1; the
// built-in scheduler's polling runs one task at a time, refuses wait mode 2 and answers 2 while stopped;
// the group-mask filter's settings read back as they were set (a table).
// Joint enumeration returns every live joint once, also after releases and when the joint the walk goes to
// next is released during the walk. And the scene's sweep-cache list: caches made and released on one thread
// while another sweeps through a cache (run under ThreadSanitizer).

#include "physics-sdk/objects/HingeJoint.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/simulation/SceneQueries.h"
#include "physics-sdk/simulation/SceneQueryBatch.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <random>
#include <set>
#include <thread>
#include <vector>

namespace vireo::physicssdk {
namespace {

// The rotation is the identity, so shape axes stay parallel to the world's and the distances in
// the tests below can be worked out from positions and sizes alone.
Matrix3x4 poseAt(const Vector3& position) {
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation = position;
    return pose;
}

// Collects every hit of an all-hits raycast.
class CollectingRayReport final : public RaycastReport {
public:
    bool onHit(const RaycastHit& hit) override {
        // Only the shape and the distance are kept: together they form a pair that sorts and
        // compares as a whole.
        hits.push_back({hit.shape, hit.distance});
        return true;
    }
    std::vector<std::pair<void*, float>> hits;
};

// Collects every batch of an overlap.
class CollectingOverlapReport final : public ShapeOverlapReport {
public:
    bool onShapes(uint32_t count, void* const* shapes) override {
        // Appends instead of assigning, because one query can call this more than once: the
        // overlaps below have room for 4 shapes at a time, so a larger answer arrives in several
        // batches.
        found.insert(found.end(), shapes, shapes + count);
        return true;
    }
    std::vector<void*> found;
};

// Collects every batch of an all-hits sweep.
class CollectingSweepReport final : public SweepBatchReport {
public:
    bool onHits(uint32_t count, const SweepHit* hits) override {
        for (uint32_t i = 0; i < count; ++i) {
            found.push_back({hits[i].hitShape, hits[i].fraction});
        }
        return true;
    }
    std::vector<std::pair<PhysicsShape*, float>> found;
};

// Takes its argument by value, so the caller's list keeps its order. Sorting makes two answers
// comparable without requiring the same order of reports, and duplicates stay in, so a shape
// reported twice by one side only still shows as a difference.
template <typename T> std::vector<T> sorted(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    return values;
}

class SceneInterfaceQueriesTest : public SdkSceneFixture {
protected:
    // Without gravity a dynamic actor does not fall when a scene is stepped, so bodies stay near
    // the place where the test put them.
    SdkScene* makeScene() {
        SceneDescriptor descriptor;
        descriptor.gravity.set(0.0f, 0.0f, 0.0f);
        return createScene(descriptor);
    }
    // A random sphere, box or capsule actor inside the cube of half size 10, static or dynamic.
    static PhysicsActor* addRandomActor(SdkScene* scene, std::mt19937& random) {
        // All three shape descriptors are filled before the kind is drawn. C++ leaves the order of
        // evaluation of the three arguments to set open, so one seed may give differently
        // proportioned boxes under another compiler; the comparisons do not depend on that, as
        // both sides query the same scene.
        std::uniform_real_distribution<float> place(-10.0f, 10.0f);
        std::uniform_real_distribution<float> size(0.2f, 1.5f);
        SphereShapeDescriptor sphere;
        sphere.radius = size(random);
        BoxShapeDescriptor box;
        box.dimensions.set(size(random), size(random), size(random));
        CapsuleShapeDescriptor capsule;
        capsule.radius = size(random);
        capsule.height = size(random);
        ActorDescriptor actor;
        actor.worldPose = poseAt(Vector3{place(random), place(random), place(random)});
        const uint32_t kind = random() % 3;
        // The two branches of a conditional need a common type, hence the casts to the base
        // descriptor. The list holds a pointer to a local, so createActor has to be called before
        // this method returns.
        actor.shapes.pushBack(kind == 0   ? static_cast<ShapeDescriptor*>(&sphere)
                              : kind == 1 ? static_cast<ShapeDescriptor*>(&box)
                                          : static_cast<ShapeDescriptor*>(&capsule));
        BodyDescriptor body;
        // An actor with a body is dynamic and one without is static, so about half of each scene
        // is of either sort. The body descriptor is declared outside the branch because the actor
        // descriptor still points at it in the createActor call.
        if (random() % 2 == 0) {
            actor.body = &body;
            actor.density = 1.0f;
        }
        return scene->createActor(actor);
    }
    // Three independent normal values, scaled to length 1, give a direction spread evenly over the
    // sphere; three uniform values would favour the corners of a cube.
    static Vector3 randomUnit(std::mt19937& random) {
        std::normal_distribution<float> normal(0.0f, 1.0f);
        Vector3 v{normal(random), normal(random), normal(random)};
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return Vector3{v.x / length, v.y / length, v.z / length};
    }
};

// 40 scenes of 40 rounds make 1600 rounds, the figure the hit minimums at the end of the random
// test are derived from.
constexpr uint32_t kSceneCount = 40;
constexpr uint32_t kQueriesPerScene = 40;

// Each round asks every question twice, once through the scene and once through the free function
// on its core, with the same arguments. No expected geometry is worked out here: the test shows
// that the two paths agree, not that either answer is right.
TEST_F(SceneInterfaceQueriesTest, EveryQueryThroughTheSceneAnswersWhatItsSceneCoreAnswersOnRandomScenes) {
    // The seed is fixed, so a failing scene and query number can be reached again by running the
    // test again with the same build.
    std::mt19937 random(20261231u);
    // Queries start in a cube of half size 12 while actors lie in one of half size 10, so some
    // queries begin outside the crowd and look in or away.
    std::uniform_real_distribution<float> place(-12.0f, 12.0f);
    std::uniform_real_distribution<float> size(0.5f, 4.0f);
    uint32_t rayHits = 0;
    uint32_t overlapHits = 0;
    uint32_t sweepHits = 0;
    for (uint32_t s = 0; s < kSceneCount; ++s) {
        SdkScene* scene = makeScene();
        ASSERT_NE(scene, nullptr);
        // Gives 5 to 34 actors. At least one is needed, because the aiming below takes a remainder
        // by the number of centres.
        const uint32_t actors = 5 + random() % 30;
        std::vector<Vector3> centres;
        for (uint32_t a = 0; a < actors; ++a) {
            PhysicsActor* actor = addRandomActor(scene, random);
            ASSERT_NE(actor, nullptr);
            Vector3 centre;
            centres.push_back(actor->getWorldPosition(centre));
        }
        // The centres were read before this step, so bodies that overlapped and were pushed apart
        // may have moved a little since. That does no harm, as the centres are used for aiming
        // only. No further step is made, so both halves of each comparison see the same state.
        stepScene(scene, 1.0f / 60.0f);
        // Refers to something the scene owns, so it must not be used after the release at the end
        // of this loop.
        SceneCore& core = *scene->getLowLevelScene();
        for (uint32_t q = 0; q < kQueriesPerScene; ++q) {
            // Gives 1, 2 or 3, which are the nonzero values of two bits: each shape type alone and
            // both together.
            const uint32_t types = 1 + random() % 3;
            // Every other ray aims near an actor's centre, so that many rays hit something.
            const Vector3 origin{place(random), place(random), place(random)};
            Vector3 direction = randomUnit(random);
            if (q % 2 == 0) {
                const Vector3& target = centres[random() % centres.size()];
                // Half a unit vector moves the aim exactly 0.5 away from the centre. A sphere of
                // radius 1 is still crossed if the ray reaches it, while one of radius 0.2 can be
                // missed, so the aimed rays do not all hit.
                const Vector3 jitter = randomUnit(random);
                const Vector3 to{target.x + 0.5f * jitter.x - origin.x, target.y + 0.5f * jitter.y - origin.y,
                                 target.z + 0.5f * jitter.z - origin.z};
                const float length = std::sqrt(to.x * to.x + to.y * to.y + to.z * to.z);
                // When the origin lies almost on the aimed point the division would give a
                // meaningless direction, so the random unit direction drawn above is kept.
                if (length > 1e-3f) {
                    direction = Vector3{to.x / length, to.y / length, to.z / length};
                }
            }
            const Ray ray{origin, direction};
            // Lies between 12.5 and 30. Origin and target can be further apart than that, so an
            // aimed ray may also end before its target.
            const float reach = 10.0f + size(random) * 5.0f;
            // Adds the scene and query number to any failure reported in this round, since the
            // same lines run 1600 times.
            SCOPED_TRACE(testing::Message() << "scene " << s << " query " << q);

            EXPECT_EQ(scene->raycastAnyShape(ray, types, ~0u, reach, nullptr, nullptr),
                      raycastAnyShape(core, ray, types, ~0u, reach, nullptr, nullptr));
            EXPECT_EQ(scene->raycastAnyBounds(ray, types, ~0u, reach, nullptr),
                      raycastAnyBounds(core, ray, types, ~0u, reach, nullptr));
            CollectingRayReport viaScene;
            CollectingRayReport direct;
            // The returned counts are compared first and the collected hits after that, so a right
            // count with wrong hits fails as well.
            EXPECT_EQ(scene->raycastAllShapes(ray, &viaScene, types, ~0u, reach, 0, nullptr),
                      raycastAllShapes(core, ray, &direct, types, ~0u, reach, 0, nullptr));
            // Distances are compared for exact equality, without a tolerance. That holds only
            // while both paths run the same arithmetic on the same input.
            EXPECT_EQ(sorted(viaScene.hits), sorted(direct.hits));
            rayHits += static_cast<uint32_t>(direct.hits.size());
            CollectingRayReport boundsViaScene;
            CollectingRayReport boundsDirect;
            EXPECT_EQ(scene->raycastAllBounds(ray, &boundsViaScene, types, ~0u, reach, 0, nullptr),
                      raycastAllBounds(core, ray, &boundsDirect, types, ~0u, reach, 0, nullptr));
            EXPECT_EQ(sorted(boundsViaScene.hits), sorted(boundsDirect.hits));
            RaycastHit closestViaScene;
            RaycastHit closestDirect;
            // The scene is given 0 where the core is given kSceneRaycastClosestHint, and the
            // answers must still agree. If the hints the scene passes on change, this pair of
            // arguments has to be looked at again; the bounds variant below uses 0 on both sides.
            EXPECT_EQ(
                scene->raycastClosestShape(ray, types, closestViaScene, ~0u, reach, 0, nullptr, nullptr),
                raycastClosestShape(core, ray, types, closestDirect, ~0u, reach, kSceneRaycastClosestHint,
                                    nullptr, nullptr));
            // The records are compared on a miss too, so in that case both must hold the same
            // values.
            EXPECT_EQ(closestViaScene.shape, closestDirect.shape);
            EXPECT_EQ(closestViaScene.distance, closestDirect.distance);
            RaycastHit boundsHitViaScene;
            RaycastHit boundsHitDirect;
            EXPECT_EQ(scene->raycastClosestBounds(ray, types, boundsHitViaScene, ~0u, reach, 0, nullptr),
                      raycastClosestBounds(core, ray, types, boundsHitDirect, ~0u, reach, 0, nullptr));
            EXPECT_EQ(boundsHitViaScene.distance, boundsHitDirect.distance);

            // The overlap volumes are placed independently of the ray. The same centre and extent
            // serve all four, so the cube just encloses the sphere.
            const Vector3 centre{place(random), place(random), place(random)};
            const float extent = size(random);
            const BoundingSphere sphere{centre, extent};
            const MinMaxBox box{Vector3{centre.x - extent, centre.y - extent, centre.z - extent},
                                Vector3{centre.x + extent, centre.y + extent, centre.z + extent}};
            OrientedBox oriented;
            Matrix3x3 identity;
            identity.setIdentity();
            // The three sizes differ, in the ratio 2 to 1 to 4, so this box is not merely the cube
            // above a second time. Its axes are still those of the world.
            oriented.set(centre, Vector3{extent, 0.5f * extent, 2.0f * extent}, identity);
            // The capsule's segment runs from the centre along x for one extent, with a radius of
            // half that. For an extent of 2 it spans 4 along x, caps included.
            const simulation::CapsuleVolume capsule{{centre, Vector3{centre.x + extent, centre.y, centre.z}},
                                                    0.5f * extent};
            // Drawn once for each round and shared by the four overlaps below, so both sides of a
            // comparison get the same setting.
            const bool exact = random() % 2 == 0;
            // Runs one overlap both ways, each with its own report, since a shared one would mix
            // the two answers. It is a generic lambda because the lambdas passed in have types of
            // their own. Only the direct side is added to the total, so a shape found by both
            // counts once per overlap.
            const auto compareShapes = [&](auto viaSceneCall, auto directCall) {
                CollectingOverlapReport viaSceneReport;
                CollectingOverlapReport directReport;
                EXPECT_EQ(viaSceneCall(&viaSceneReport), directCall(&directReport));
                EXPECT_EQ(sorted(viaSceneReport.found), sorted(directReport.found));
                overlapHits += static_cast<uint32_t>(directReport.found.size());
            };
            compareShapes(
                [&](ShapeOverlapReport* r) {
                    return scene->overlapSphereShapes(sphere, types, 4, nullptr, r, ~0u, nullptr, exact);
                },
                [&](ShapeOverlapReport* r) {
                    return overlapSphereShapes(core, sphere, types, 4, nullptr, r, ~0u, nullptr, exact);
                });
            compareShapes(
                [&](ShapeOverlapReport* r) {
                    return scene->overlapMinMaxBoxShapes(box, types, 4, nullptr, r, ~0u, nullptr, exact);
                },
                [&](ShapeOverlapReport* r) {
                    return overlapMinMaxBoxShapes(core, box, types, 4, nullptr, r, ~0u, nullptr, exact);
                });
            compareShapes(
                [&](ShapeOverlapReport* r) {
                    return scene->overlapOrientedBoxShapes(oriented, types, 4, nullptr, r, ~0u, nullptr,
                                                           exact);
                },
                [&](ShapeOverlapReport* r) {
                    return overlapOrientedBoxShapes(core, oriented, types, 4, nullptr, r, ~0u, nullptr,
                                                    exact);
                });
            compareShapes(
                [&](ShapeOverlapReport* r) {
                    return scene->overlapCapsuleShapes(capsule, types, 4, nullptr, r, ~0u, nullptr, exact);
                },
                [&](ShapeOverlapReport* r) {
                    return overlapCapsuleShapes(core, capsule, types, 4, nullptr, r, ~0u, nullptr, exact);
                });
            // These variants only answer whether anything is met, so there are no lists to sort
            // and no exact setting to pass.
            EXPECT_EQ(scene->overlapSphereAny(sphere, types, ~0u, nullptr),
                      overlapSphereAny(core, sphere, types, ~0u, nullptr));
            EXPECT_EQ(scene->overlapMinMaxBoxAny(box, types, ~0u, nullptr),
                      overlapMinMaxBoxAny(core, box, types, ~0u, nullptr));
            EXPECT_EQ(scene->overlapOrientedBoxAny(oriented, types, ~0u, nullptr),
                      overlapOrientedBoxAny(core, oriented, types, ~0u, nullptr));
            EXPECT_EQ(scene->overlapCapsuleAny(capsule, types, ~0u, nullptr),
                      overlapCapsuleAny(core, capsule, types, ~0u, nullptr));

            // A sweep takes a displacement, not a direction with a length, so the unit direction
            // is scaled by the reach. Hit fractions are parts of this vector: with a reach of 20,
            // a fraction of 0.25 means 5 units travelled. The sweep starts at the volume's own
            // place, not at the ray's origin.
            const Vector3 motion{ray.direction.x * reach, ray.direction.y * reach, ray.direction.z * reach};
            const uint32_t sweepFlags = types | kSceneSweepAllHits;
            CollectingSweepReport boxViaScene;
            CollectingSweepReport boxDirect;
            // The core takes its settings in a structure where the scene takes them one by one.
            // The fields left alone here must therefore have defaults that mean the same as the
            // nulls, the 0 and the ~0u given to the scene.
            SceneSweepArguments arguments;
            arguments.flags = sweepFlags;
            arguments.report = &boxDirect;
            EXPECT_EQ(scene->sweepOrientedBox(oriented, motion, sweepFlags, nullptr, 0, nullptr, &boxViaScene,
                                              ~0u, nullptr),
                      sweepOrientedBox(core, oriented, motion, arguments));
            EXPECT_EQ(sorted(boxViaScene.found), sorted(boxDirect.found));
            sweepHits += static_cast<uint32_t>(boxDirect.found.size());
            SweepHit firstViaScene;
            SweepHit firstDirect;
            // The second form of a sweep: without the all-hits flag and without a report, the
            // single hit is written to an array with room for one.
            SceneSweepArguments first;
            first.flags = types;
            first.hits = &firstDirect;
            first.count = 1;
            EXPECT_EQ(scene->sweepCapsule(capsule, motion, types, nullptr, 1, &firstViaScene, nullptr, ~0u,
                                          nullptr),
                      sweepCapsule(core, capsule, motion, first));
            // As with the closest ray, these also run when nothing is hit, so both records must
            // then agree too.
            EXPECT_EQ(firstViaScene.hitShape, firstDirect.hitShape);
            EXPECT_EQ(firstViaScene.fraction, firstDirect.fraction);
        }
        // Each scene is released before the next is made. The core reference and the actors belong
        // to it and are not touched afterwards.
        m_root->releaseScene(scene);
    }
    // The random scenes are hit often enough for the comparison to mean something.
    EXPECT_GT(rayHits, kSceneCount * kQueriesPerScene / 4);
    // The minimum is 1600 / 4 = 400 for each total. It guards against a change to the placing or
    // the sizes that would leave nearly every query empty, when the comparisons above would pass
    // by agreeing on nothing.
    EXPECT_GT(overlapHits, kSceneCount * kQueriesPerScene / 4);
    EXPECT_GT(sweepHits, kSceneCount * kQueriesPerScene / 4);
}

// Refusals are told apart from plain misses by the error report they make, since both answer
// false, 0 or null.
TEST_F(SceneInterfaceQueriesTest, ARayAtTheDistanceThresholdIsRefusedAndManyPlanesWarnButStillOverlap) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SphereShapeDescriptor ball;
    ball.radius = 1.0f;
    ActorDescriptor actor;
    actor.worldPose = poseAt(Vector3{0, 0, 5});
    actor.shapes.pushBack(&ball);
    PhysicsActor* target = scene->createActor(actor);
    ASSERT_NE(target, nullptr);
    const Ray ray{Vector3{0, 0, 0}, Vector3{0, 0, 1}};
    // The ball spans z = 4 to 6, so a ray of length 10 must hit it. This comes first to show that
    // the refusal below is due to the distance and not to a badly aimed ray.
    ASSERT_TRUE(scene->raycastAnyShape(ray, kQueryAllShapes, ~0u, 10.0f, nullptr, nullptr));
    const size_t before = reportCount();
    EXPECT_FALSE(
        scene->raycastAnyShape(ray, kQueryAllShapes, ~0u, kSceneRaycastMinDistance, nullptr, nullptr));
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(scene->raycastAllShapes(ray, nullptr, kQueryAllShapes, ~0u, -1.0f, 0, nullptr), 0u);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    RaycastHit hit;
    // Every ordered comparison with NaN is false, so a check that merely asks whether the distance
    // is too small would let NaN through. The refusal has to be phrased so that NaN fails it.
    EXPECT_EQ(scene->raycastClosestShape(ray, kQueryAllShapes, hit, ~0u, std::nanf(""), 0, nullptr, nullptr),
              nullptr);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);

    // 33 copies of the same half-space around the ball (z <= 10): the ball is kept; 32 do not warn.
    std::vector<Plane> planes(33);
    for (Plane& plane : planes) {
        // A point is inside when z - 10 is at most 0. The ball's centre gives 5 - 10 = -5, far
        // more than its radius of 1 inside. As the planes are all equal, adding the 33rd changes
        // only the count and not the region.
        plane.set(Vector3{0, 0, 1}, -10.0f);
    }
    void* found[4] = {};
    const size_t beforePlanes = reportCount();
    // Exactly 32 planes must add no report, and the next call with one more must add exactly one.
    // Both still return the ball, so the report is a warning and not a refusal.
    EXPECT_EQ(scene->overlapPlanesShapes(32, planes.data(), kQueryAllShapes, 4, found, nullptr, ~0u, nullptr),
              1u);
    EXPECT_EQ(reportCount(), beforePlanes);
    EXPECT_EQ(scene->overlapPlanesShapes(33, planes.data(), kQueryAllShapes, 4, found, nullptr, ~0u, nullptr),
              1u);
    EXPECT_EQ(reportCount(), beforePlanes + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorWarning);
    EXPECT_EQ(found[0], static_cast<void*>(target->getShapes()[0]));
}

// Records each batched any-hit query's user value and answer.
class RecordingQueryReport final : public SceneQueryReport {
public:
    uint32_t onResult(uint32_t userValue, bool result) override {
        results.push_back({userValue, result});
        return 1;
    }
    // The test below queues any-hit rays only, so the other three callbacks have nothing to
    // record.
    uint32_t onRaycastHit(uint32_t, uint32_t, const RaycastHit*) override { return 1; }
    uint32_t onShapes(uint32_t, uint32_t, void* const*) override { return 1; }
    uint32_t onSweepHits(uint32_t, uint32_t, const SweepHit*) override { return 1; }
    std::vector<std::pair<uint32_t, bool>> results;
};

// Follows a batch through its whole life: made by the scene, filled, executed, finished, read
// through the report and released.
TEST_F(SceneInterfaceQueriesTest, AQueryBatchMadeThroughTheSceneRunsAndIsReleasedOnce) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    SphereShapeDescriptor ball;
    ActorDescriptor actor;
    actor.worldPose = poseAt(Vector3{0, 0, 5});
    actor.shapes.pushBack(&ball);
    ASSERT_NE(scene->createActor(actor), nullptr);
    // The batch is given a pointer to this report, so the report has to live for as long as the
    // batch can call it. Here it is declared before the batch is made and outlives its release.
    RecordingQueryReport report;
    SceneQueryBatchDescriptor descriptor;
    descriptor.report = &report;
    SceneQueryBatch* batch = scene->createQueryBatch(descriptor);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeQueryBatchCreated);
    const Ray ray{Vector3{0, 0, 0}, Vector3{0, 0, 1}};
    const Ray away{Vector3{0, 0, 0}, Vector3{0, 0, -1}};
    // 7 and 8 are values of the test's own choosing. They come back through onResult and tell
    // which ray each answer belongs to.
    batch->queueRaycastAny(ray, 10.0f, nullptr, 7, kQueryAllShapes, ~0u, nullptr);
    batch->queueRaycastAny(away, 10.0f, nullptr, 8, kQueryAllShapes, ~0u, nullptr);
    batch->execute();
    // The results are read only after finish has answered true; before that the report may still
    // be incomplete.
    ASSERT_TRUE(batch->finish(true));
    // The ray along +z runs into the ball at z = 5 and the one along -z leaves it behind. The
    // comparison also requires the answers to arrive in the order in which the rays were queued.
    const std::vector<std::pair<uint32_t, bool>> expected{{7u, true}, {8u, false}};
    EXPECT_EQ(report.results, expected);
    EXPECT_TRUE(scene->releaseQueryBatch(batch));
    EXPECT_EQ(scene->lastChange().kind, kSceneChangeQueryBatchReleased);
    EXPECT_FALSE(scene->releaseQueryBatch(batch));
    EXPECT_FALSE(scene->releaseQueryBatch(nullptr));
}

// ---- pair flag enumeration ----

TEST_F(SceneInterfaceQueriesTest, TheControllersBoxGatheringAndPairFlagsAnswerWhatTheSceneHolds) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    // Unit spheres at x = 0, 3, 6, 9: a box over x in [-1.5, 4] meets the first two by their bounds.
    std::vector<PhysicsActor*> actors;
    for (uint32_t i = 0; i < 4; ++i) {
        SphereShapeDescriptor ball;
        ActorDescriptor actor;
        actor.worldPose = poseAt(Vector3{3.0f * static_cast<float>(i), 0, 0});
        actor.shapes.pushBack(&ball);
        actors.push_back(scene->createActor(actor));
        ASSERT_NE(actors.back(), nullptr);
    }
    // By their bounds the spheres span -1 to 1, 2 to 4, 5 to 7 and 8 to 10 along x, so the third
    // begins one unit beyond the box's end at 4.
    const MinMaxBox box{Vector3{-1.5f, -1.0f, -1.0f}, Vector3{4.0f, 1.0f, 1.0f}};
    PhysicsShape* found[8] = {};
    const uint32_t count =
        scene->overlapBoxShapes(box, kShapeFilterAll, 8, found, nullptr, ~0u, nullptr, nullptr);
    ASSERT_EQ(count, 2u);
    const std::set<PhysicsShape*> expected{actors[0]->getShapes()[0], actors[1]->getShapes()[0]};
    // Compared as sets, because the order in which shapes are written is not part of what is
    // tested.
    EXPECT_EQ((std::set<PhysicsShape*>{found[0], found[1]}), expected);
    // The array's room bounds what is written.
    PhysicsShape* one[1] = {};
    // With two shapes matching and room for one, the answer is 1: the returned number is what was
    // written, not how many match. Either of the two may be the one written.
    EXPECT_EQ(scene->overlapBoxShapes(box, kShapeFilterAll, 1, one, nullptr, ~0u, nullptr, nullptr), 1u);
    EXPECT_EQ(expected.count(one[0]), 1u);
    EXPECT_EQ(scene->overlapBoxShapes(box, kShapeFilterAll, 0, one, nullptr, ~0u, nullptr, nullptr), 0u);
    // Static shapes only: these are all static actors' shapes.
    EXPECT_EQ(scene->overlapBoxShapes(box, kShapeFilterDynamic, 8, found, nullptr, ~0u, nullptr, nullptr),
              0u);
    // The pair flags the controllers read are the scene's shape pair flags.
    PhysicsShape* shapeA = actors[0]->getShapes()[0];
    PhysicsShape* shapeB = actors[1]->getShapes()[0];
    // A pair with no flags set reads as 0, which makes the next two answers the work of the call
    // between. The flags are set for A with B and read back in both orders, so a pair has no
    // direction.
    EXPECT_EQ(scene->pairFlags(shapeA, shapeB), 0u);
    scene->setShapePairFlags(shapeA, shapeB, kPairFlagNeverCollide);
    EXPECT_EQ(scene->pairFlags(shapeA, shapeB), kPairFlagNeverCollide);
    EXPECT_EQ(scene->pairFlags(shapeB, shapeA), kPairFlagNeverCollide);
}

// Sets one shape pair and one actor pair with different flag values, so that each record can be
// traced back to the call that made it.
TEST_F(SceneInterfaceQueriesTest, PairFlagRecordsNameTheScenesShapesAndActorsAndMarkShapePairs) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    std::vector<PhysicsActor*> actors;
    for (uint32_t i = 0; i < 3; ++i) {
        SphereShapeDescriptor ball;
        ActorDescriptor actor;
        actor.worldPose = poseAt(Vector3{3.0f * static_cast<float>(i), 0, 0});
        actor.shapes.pushBack(&ball);
        actors.push_back(scene->createActor(actor));
        ASSERT_NE(actors.back(), nullptr);
    }
    PhysicsShape* shapeA = actors[0]->getShapes()[0];
    PhysicsShape* shapeB = actors[1]->getShapes()[0];
    scene->setShapePairFlags(shapeA, shapeB, 1);
    scene->setActorPairFlags(actors[0], actors[2], 0x1234);
    // Shape pairs and actor pairs are counted together, 1 + 1 = 2, and also come out through the
    // same array.
    ASSERT_EQ(scene->getPairFlagCount(), 2u);

    PairFlagRecord records[4];
    // Fills every byte with a pattern, so that any write into the first record's flags during the
    // call with capacity 0 would show.
    std::memset(records, 0xAB, sizeof(records));
    EXPECT_EQ(scene->getPairFlagArray(records, 0), 0u);
    EXPECT_EQ(records[0].flags, 0xABABABABu); // untouched
    ASSERT_EQ(scene->getPairFlagArray(records, 4), 2u);
    // Both orders of each pair are accepted, because the records do not promise which object is
    // named first.
    const std::set<std::pair<const void*, const void*>> shapes{{shapeA, shapeB}, {shapeB, shapeA}};
    const std::set<std::pair<const void*, const void*>> pairActors{{actors[0], actors[2]},
                                                                   {actors[2], actors[0]}};
    uint32_t shapePairs = 0;
    uint32_t actorPairs = 0;
    for (uint32_t i = 0; i < 2; ++i) {
        const std::pair<const void*, const void*> objects{records[i].first, records[i].second};
        // The extra bit tells which kind of object the two untyped pointers name, so it has to be
        // tested before they are interpreted. A shape pair set with 1 reads back as 1 with that
        // bit added, while an actor pair set with 0x1234 reads back unchanged.
        if ((records[i].flags & kScenePairFlagShapePair) != 0) {
            ++shapePairs;
            EXPECT_EQ(shapes.count(objects), 1u);
            EXPECT_EQ(records[i].flags, 1u | kScenePairFlagShapePair);
        } else {
            ++actorPairs;
            EXPECT_EQ(pairActors.count(objects), 1u);
            EXPECT_EQ(records[i].flags, 0x1234u);
        }
    }
    EXPECT_EQ(shapePairs, 1u);
    EXPECT_EQ(actorPairs, 1u);
    // Two records exist but only one fits, and the answer is the number written.
    EXPECT_EQ(scene->getPairFlagArray(records, 1), 1u);

    scene->setActorGroupPairFlags(1, 2, 0x4);
    uint32_t cursor = 0;
    const size_t before = reportCount();
    // The refused call must leave the enumeration where it was: the next call uses the same
    // cursor, expects the one entry, and only then finds the cursor at 1.
    EXPECT_EQ(scene->getActorGroupPairFlagArray(nullptr, 4, cursor), 0u);
    EXPECT_EQ(reportCount(), before + 1);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    PairFlagEntry groups[4];
    ASSERT_EQ(scene->getActorGroupPairFlagArray(groups, 4, cursor), 1u);
    EXPECT_EQ(groups[0].flags, 0x4u);
    // The smaller and the larger group are picked out so that the entry may name groups 1 and 2 in
    // either order.
    EXPECT_EQ(std::min(groups[0].first, groups[0].second), 1u);
    EXPECT_EQ(std::max(groups[0].first, groups[0].second), 2u);
    EXPECT_EQ(cursor, 1u);
    // The cursor is already past the single entry, so calling on gives 0, which is how a caller
    // knows that the enumeration is over.
    EXPECT_EQ(scene->getActorGroupPairFlagArray(groups, 4, cursor), 0u);
}

// ---- the group-mask filter read back ----

struct FilterSettingsCase {
    // One round trip through the filter: ops goes through the triple, answer through value A, and
    // the two arrays of four words through values B and C.
    uint32_t ops[3];
    bool answer;
    uint32_t constantB[4];
    uint32_t constantC[4];
};

class SceneFilterReadBackTest : public SceneInterfaceQueriesTest,
                                public testing::WithParamInterface<FilterSettingsCase> {};

TEST_P(SceneFilterReadBackTest, TheFilterSettingsReadBackAsTheyWereSet) {
    const FilterSettingsCase& c = GetParam();
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    // All four settings are written before any is read, so a setter that overwrites another's
    // value is noticed.
    scene->setLowLevelTriple(c.ops[0], c.ops[1], c.ops[2]);
    scene->setLowLevelValueA(c.answer);
    scene->setLowLevelValueB(c.constantB);
    scene->setLowLevelValueC(c.constantC);
    // 99 is used by none of the cases, so a getter that leaves one of its outputs unwritten fails
    // the comparison.
    uint32_t ops[3] = {99, 99, 99};
    scene->getLowLevelTriple(ops[0], ops[1], ops[2]);
    EXPECT_EQ(std::vector<uint32_t>(ops, ops + 3), std::vector<uint32_t>(c.ops, c.ops + 3));
    EXPECT_EQ(scene->getLowLevelValueA(), c.answer);
    uint32_t b[4] = {};
    uint32_t cc[4] = {};
    // Compares addresses, not contents: the getter returns the array it was given. The words
    // themselves are compared below.
    EXPECT_EQ(scene->getLowLevelValueB(b), b);
    EXPECT_EQ(scene->getLowLevelValueC(cc), cc);
    EXPECT_EQ(std::vector<uint32_t>(b, b + 4), std::vector<uint32_t>(c.constantB, c.constantB + 4));
    EXPECT_EQ(std::vector<uint32_t>(cc, cc + 4), std::vector<uint32_t>(c.constantC, c.constantC + 4));
}

// The first case holds only zeros, the second gives each position its own value so that swapped
// words show, and the third uses words with the top bit set, which a narrower or signed path could
// damage.
INSTANTIATE_TEST_SUITE_P(Settings, SceneFilterReadBackTest,
                         testing::Values(FilterSettingsCase{{0, 0, 0}, false, {0, 0, 0, 0}, {0, 0, 0, 0}},
                                         FilterSettingsCase{{1, 2, 3}, true, {1, 2, 3, 4}, {5, 6, 7, 8}},
                                         FilterSettingsCase{{6, 5, 4},
                                                            true,
                                                            {0xFFFFFFFFu, 0, 0x80000000u, 1},
                                                            {0x12345678u, 0x9ABCDEF0u, 0, 0xFFFFFFFFu}}));

// ---- polling the built-in scheduler ----

class CountingTask final : public SceneTask {
public:
    // A plain counter is enough because the test first makes sure that the scene has no threads of
    // its own running, so tasks run on the test's thread.
    void run() override { ++runs; }
    uint32_t runs = 0;
};

// The polls answer 1 when a task was run, 0 when none was, and 2 when a waiting poll finds the
// scheduler stopped.
TEST_F(SceneInterfaceQueriesTest, PollingRunsOneBuiltInTaskAtATimeAndRefusesAnUnknownWaitMode) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    // With workers running, they could take the tasks before the polls do and the run counts below
    // would depend on timing.
    ASSERT_EQ(scene->getRunningWorkerCount() + scene->getRunningBackgroundCount(), 0u);
    SceneTaskQueue& scheduler = scene->getBuiltInScheduler();
    CountingTask worker;
    CountingTask background;
    // The first queue is the one worker polls draw from and the second the one background polls
    // draw from. One separate task in each shows which queue a poll has touched.
    ASSERT_TRUE(scheduler.pushFirst(&worker));
    ASSERT_TRUE(scheduler.pushSecond(&background));
    // The built-in scheduler starts stopped: a waiting poll answers 2 at once and no worker task runs
    // until it resumes.
    EXPECT_EQ(scene->pollWorkerTask(1), 2);
    EXPECT_EQ(scene->pollWorkerTask(0), 0);
    EXPECT_EQ(worker.runs, 0u);
    scene->resumeScheduler();
    EXPECT_EQ(scene->pollWorkerTask(0), 1);
    EXPECT_EQ(worker.runs, 1u);
    EXPECT_EQ(background.runs, 0u);
    // Answers 0 although the background task is still queued: a worker poll does not take from the
    // other queue.
    EXPECT_EQ(scene->pollWorkerTask(0), 0);
    EXPECT_EQ(scene->pollBackgroundTask(1), 1);
    EXPECT_EQ(background.runs, 1u);

    const size_t before = reportCount();
    ASSERT_TRUE(scheduler.pushFirst(&worker));
    // A worker task is waiting here, so the answer 0 comes from the refused mode and not from an
    // empty queue. The task is not lost: its count stays at 1 until the stop request below runs
    // it.
    EXPECT_EQ(scene->pollWorkerTask(2), 0);
    EXPECT_EQ(scene->pollBackgroundTask(2), 0);
    EXPECT_EQ(reportCount(), before + 2);
    EXPECT_EQ(lastReportCode(), kPhysicsErrorInvalidParameter);
    EXPECT_EQ(worker.runs, 1u);

    // A stop request runs what is left first; while stopped a task pushed waits for the resume.
    scheduler.requestStop();
    EXPECT_EQ(worker.runs, 2u);
    ASSERT_TRUE(scheduler.pushFirst(&worker));
    EXPECT_EQ(scene->pollWorkerTask(1), 2);
    EXPECT_EQ(worker.runs, 2u);
    scene->resumeScheduler();
    EXPECT_EQ(scene->pollWorkerTask(1), 1);
    EXPECT_EQ(worker.runs, 3u);
}

// ---- joint enumeration and linked actors ----

class SceneJointEnumerationTest : public SceneInterfaceQueriesTest {
protected:
    static PhysicsActor* addBody(SdkScene* scene, const Vector3& position) {
        // Each box reaches 0.2 from its centre, so bodies placed one unit apart leave a gap of 0.6
        // and only joints connect them.
        BoxShapeDescriptor box;
        box.dimensions.set(0.2f, 0.2f, 0.2f);
        BodyDescriptor body;
        body.mass = 1.0f;
        ActorDescriptor actor;
        actor.worldPose = poseAt(position);
        actor.shapes.pushBack(&box);
        actor.body = &body;
        return scene->createActor(actor);
    }
    static std::vector<PhysicsJoint*> walk(SdkScene* scene) {
        std::vector<PhysicsJoint*> seen;
        // The joint returned by beginJointEnumeration is a look ahead: getNextJoint returns the
        // same one again as its first answer. It is therefore only tested for null here; storing
        // it as well would list the first joint twice.
        if (scene->beginJointEnumeration() == nullptr) {
            return seen;
        }
        while (PhysicsJoint* joint = scene->getNextJoint()) {
            seen.push_back(joint);
        }
        return seen;
    }
};

TEST_F(SceneJointEnumerationTest, EveryLiveJointIsEnumeratedOnceAlsoAfterReleasesAndReleasesDuringTheWalk) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    // A scene without joints answers null from both calls, and asking for the next joint after
    // such a start is allowed.
    EXPECT_EQ(scene->beginJointEnumeration(), nullptr);
    EXPECT_EQ(scene->getNextJoint(), nullptr);
    std::set<PhysicsJoint*> live;
    for (uint32_t i = 0; i < 12; ++i) {
        PhysicsActor* actor = addBody(scene, Vector3{static_cast<float>(i), 0, 0});
        ASSERT_NE(actor, nullptr);
        HingeJointDescriptor d;
        // The first actor is left unset, so the joint holds its body to the world, and the first
        // anchor is the body's own position in world coordinates.
        d.actors[1] = actor;
        d.localAnchors[0] = Vector3{static_cast<float>(i), 0, 0};
        PhysicsJoint* joint = scene->createJoint(d);
        ASSERT_NE(joint, nullptr);
        live.insert(joint);
    }
    const auto expectEachLiveOnce = [&] {
        const std::vector<PhysicsJoint*> seen = walk(scene);
        // The size catches a joint returned twice and the set catches one that is missing or
        // already released; neither check would do alone.
        EXPECT_EQ(seen.size(), live.size());
        EXPECT_EQ(std::set<PhysicsJoint*>(seen.begin(), seen.end()), live);
    };
    expectEachLiveOnce();
    // Every third joint released.
    std::vector<PhysicsJoint*> order(live.begin(), live.end());
    // Walks a copy, since the set shrinks in the loop. Of the 12 joints those at 0, 3, 6 and 9 go,
    // which leaves 8.
    for (size_t i = 0; i < order.size(); i += 3) {
        scene->releaseJoint(order[i]);
        live.erase(order[i]);
    }
    expectEachLiveOnce();
    // During a walk: each joint returned releases the joint the walk would answer next (the one a fresh
    // walk finds after it), which the walk then never returns.
    const std::vector<PhysicsJoint*> before = walk(scene);
    ASSERT_GE(before.size(), 4u);
    std::vector<PhysicsJoint*> seen;
    ASSERT_EQ(scene->beginJointEnumeration(), before[0]);
    size_t index = 0;
    while (PhysicsJoint* joint = scene->getNextJoint()) {
        seen.push_back(joint);
        // Moves the index up to the joint just returned. This relies on each returned joint being
        // in the earlier list, further on than the last one.
        while (before[index] != joint) {
            ++index;
        }
        // With 8 joints, the walk gets number 0 and releases 1, then gets 2 and releases 3, and so
        // on, so it sees 0, 2, 4 and 6. The check on the size covers the last joint of an odd
        // number, which has none after it.
        if (index + 1 < before.size()) {
            scene->releaseJoint(before[index + 1]);
            live.erase(before[index + 1]);
            ++index;
        }
    }
    std::vector<PhysicsJoint*> expected;
    for (size_t i = 0; i < before.size(); i += 2) {
        expected.push_back(before[i]);
    }
    // Compared as lists, so the order counts as well. A walk that had stored the released joint as
    // its next stop would return it here or follow a dead pointer.
    EXPECT_EQ(seen, expected);
    expectEachLiveOnce();
}

// ---- the sweep-cache list under threads ----

class SceneSweepCacheThreadTest : public SceneInterfaceQueriesTest {};

// One thread sweeps through a single long-lived cache while the other changes the scene's list of
// caches. The sweep's answer is known in advance, so a disturbed sweep is noticed even without a
// thread checker.
TEST_F(SceneSweepCacheThreadTest, SweepsThroughACacheRunWhileAnotherThreadMakesAndReleasesCaches) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    BoxShapeDescriptor wallShape;
    wallShape.dimensions.set(0.5f, 5.0f, 5.0f);
    ActorDescriptor wall;
    wall.worldPose = poseAt(Vector3{10, 0, 0});
    wall.shapes.pushBack(&wallShape);
    // The wall has no body and is therefore static, which is the only kind the sweep asks for.
    ASSERT_NE(scene->createActor(wall), nullptr);
    SphereShapeDescriptor ballShape;
    ballShape.radius = 0.5f;
    BodyDescriptor body;
    ActorDescriptor ball;
    ball.worldPose = poseAt(Vector3{0, 0, 0});
    ball.shapes.pushBack(&ballShape);
    ball.body = &body;
    ball.density = 1.0f;
    PhysicsActor* mover = scene->createActor(ball);
    ASSERT_NE(mover, nullptr);
    SweepCache* cache = scene->createSweepCache();
    ASSERT_NE(cache, nullptr);
    // The ball at x = 0 of radius 0.5 meets the wall's face at x = 9.5 after 9 of the 20 units.
    const Vector3 motion{20, 0, 0};
    // The ball's front starts at x = 0.5 and the wall's face is at 9.5, so it travels 9 of 20
    // units, a fraction of 0.45. The scene is not stepped, so each sweep starts from the same
    // place.
    const float expected = 9.0f / 20.0f;

    // The sweeping thread only counts its failures and the main thread asserts on them after the
    // join. The counters are atomic because both threads use them.
    std::atomic<bool> done{false};
    std::atomic<uint32_t> wrong{0};
    std::atomic<uint32_t> sweeps{0};
    std::thread sweeper([&] {
        while (!done.load()) {
            SweepHit hit;
            const uint32_t found =
                mover->sweepLinear(motion, kSweepStatics, nullptr, 1, &hit, nullptr, cache);
            if (found != 1 || std::fabs(hit.fraction - expected) > 1e-4f) {
                wrong.fetch_add(1);
            }
            sweeps.fetch_add(1);
        }
    });
    // Only the main thread touches this list. Each round makes 8 caches and releases them newest
    // first, 1600 over the whole loop; the cache in use by the sweeper is never among them.
    std::vector<SweepCache*> made;
    for (uint32_t round = 0; round < 200; ++round) {
        for (uint32_t i = 0; i < 8; ++i) {
            made.push_back(scene->createSweepCache());
        }
        for (uint32_t i = 0; i < 8; ++i) {
            scene->releaseSweepCache(made.back());
            made.pop_back();
        }
    }
    // The loop above may finish before the new thread has done much, so the test waits for 50
    // sweeps before it ends the thread. Without this a run with no sweeps would pass.
    while (sweeps.load() < 50) {
        std::this_thread::yield();
    }
    done.store(true);
    // The thread uses locals by reference and the cache by pointer, so it has to be joined before
    // the count is read for the last time and before the cache is released.
    sweeper.join();
    EXPECT_EQ(wrong.load(), 0u);
    scene->releaseSweepCache(cache);
}

// Linked actors are those reached through joints, directly or by way of others, with the actor
// asked about included.
TEST_F(SceneJointEnumerationTest, AHingedChainsActorsAreLinkedWithEachOtherAndAStaticActorWithItself) {
    SdkScene* scene = makeScene();
    ASSERT_NE(scene, nullptr);
    // Three bodies hinged one to the next, and one apart.
    std::vector<PhysicsActor*> chain;
    for (uint32_t i = 0; i < 3; ++i) {
        chain.push_back(addBody(scene, Vector3{static_cast<float>(i), 0, 0}));
        ASSERT_NE(chain.back(), nullptr);
    }
    PhysicsActor* apart = addBody(scene, Vector3{0, 20, 0});
    ASSERT_NE(apart, nullptr);
    // Two joints connect the three bodies. The ends share no joint, so finding all 3 from either
    // end shows that links are followed through the middle one.
    for (uint32_t i = 0; i + 1 < 3; ++i) {
        HingeJointDescriptor d;
        d.actors[0] = chain[i];
        d.actors[1] = chain[i + 1];
        // For bodies at x = 0 and 1 both anchors fall on x = 0.5, so the joint starts out
        // satisfied and the step below does not have to pull the bodies together.
        d.localAnchors[0] = Vector3{0.5f, 0, 0};
        d.localAnchors[1] = Vector3{-0.5f, 0, 0};
        ASSERT_NE(scene->createJoint(d), nullptr);
    }
    stepScene(scene, 1.0f / 60.0f);
    const std::set<PhysicsActor*> expected(chain.begin(), chain.end());
    for (PhysicsActor* member : chain) {
        EXPECT_EQ(scene->getLinkedActorCount(member), 3u);
        // Two at a time through the cursor.
        std::vector<PhysicsActor*> linked;
        PhysicsActor* out[2] = {};
        uint32_t cursor = 0;
        // With room for 2 and 3 actors to list, the calls answer 2, 1 and 0, and the 0 ends the
        // loop. The array is reused, so each part is copied out before the next call, and only the
        // first n entries are taken.
        while (uint32_t n = scene->getLinkedActors(member, out, 2, cursor)) {
            linked.insert(linked.end(), out, out + n);
        }
        EXPECT_EQ(linked.size(), 3u);
        EXPECT_EQ(std::set<PhysicsActor*>(linked.begin(), linked.end()), expected);
    }
    EXPECT_EQ(scene->getLinkedActorCount(apart), 1u);

    SphereShapeDescriptor ball;
    ActorDescriptor still;
    still.worldPose = poseAt(Vector3{0, -20, 0});
    still.shapes.pushBack(&ball);
    PhysicsActor* fixed = scene->createActor(still);
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(scene->getLinkedActorCount(fixed), 1u);
    PhysicsActor* out[4] = {};
    // Used as the cursor, as in the loop above: it stands at 1 after the single actor, so the next
    // call finds nothing.
    uint32_t count = 0;
    EXPECT_EQ(scene->getLinkedActors(fixed, out, 4, count), 1u);
    EXPECT_EQ(out[0], fixed);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(scene->getLinkedActors(fixed, out, 4, count), 0u);
    // The cursor is set back first, so the last answer of 0 comes from the missing room and not
    // from a finished enumeration.
    count = 0;
    EXPECT_EQ(scene->getLinkedActors(fixed, out, 0, count), 0u);
}

} // namespace
} // namespace vireo::physicssdk
