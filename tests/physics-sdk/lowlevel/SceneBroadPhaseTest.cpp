// Covers the broad phases' proxies that take their bounds from collision objects (kind 3) inside a
// low-level scene: 1,000 random boxes and spheres in random groups, each a collision object on a body,
// moved through LowLevelBody::setPose for 200 steps (with some objects' local poses, shape sizes and bodies
// changed along the way) through each broad phase (the sweep-and-prune scene and the grid scene); after
// every updateBroadPhase the pairs equal the test's brute-force inclusive-overlap set over different
// groups, and the created and deleted reports equal its differences. Also: a kind-3 descriptor naming no
// collision object is refused; releasing a kind-3 proxy takes its id out of the object's, body's and
// shape's lists; and a body moved to NaN or infinite poses leaves its proxy at its last finite bounds
// (one level-1 line per update) until a finite pose moves it on.
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/StepTask.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/broadphase/GridBroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

using ObjectPair = std::pair<uint32_t, uint32_t>;

// Puts the smaller index first, so a pair met as (7, 3) and one met as (3, 7) become the same set
// element {3, 7}.
ObjectPair sceneOrderedPair(uint32_t a, uint32_t b) {
    return a < b ? ObjectPair{a, b} : ObjectPair{b, a};
}

// The test's own model of one object: its body, its local offset, its shape's half extents and group.
struct ModelObject {
    // Index into the fixture's bodies. It starts as the object's own slot and becomes 1000 or more
    // while the object sits on a spare body.
    uint32_t body = 0;
    // Translation in the body's frame. In these tests bodies and local poses are never rotated, so
    // it can be added straight to the body's position.
    float offset[3] = {0, 0, 0};
    // A sphere stores its radius in all three entries, so the expected bounds need no separate
    // sphere case.
    float half[3] = {0, 0, 0};
    bool sphere = false;
    uint32_t group = 0;
    CollisionObject* object = nullptr;
    ShapeRecord* shape = nullptr;
    // Kept so that the handles in the pair reports can be compared with the proxy each slot really
    // owns.
    BroadPhaseProxy* proxy = nullptr;
};

// The position is the test's own copy of the body's pose. Every change to it needs a matching
// setPose, or the brute-force set describes a different scene from the one being updated.
struct ModelBody {
    float position[3] = {0, 0, 0};
    LowLevelBody* body = nullptr;
};

constexpr uint32_t kSceneTestObjects = 1000;
// These bodies follow the objects' own ones, at indices 1000 to 1049, and carry nothing until
// moveSome puts an object on them.
constexpr uint32_t kSceneTestSpareBodies = 50;
constexpr uint32_t kSceneTestSteps = 200;
constexpr uint32_t kSceneTestGroups = 4;
// Multiples of 0.25 of this size are exact in a float, and so are the sums and differences the
// model forms from them. Boxes that just touch therefore compare as equal, and no tolerance is
// needed.
constexpr int32_t kSceneTestQuarters = 160; // positions on a 1/4 grid in [-40, 40]

// The parameter is the broad phase kind. A test fills bodies first, then objects, and then
// alternates moveSome with stepAndCheck; the set in pairs carries the expected state from one
// check to the next.
class SceneBroadPhaseTest : public LowLevelLayerFixture, public ::testing::WithParamInterface<uint32_t> {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        scene = createLowLevelScene(7, GetParam(), 0, 0, 0);
        ASSERT_NE(scene, nullptr);
        // The static_cast has no run-time check, so it is valid only under this test of the
        // parameter. The sweep kind runs without any further set-up.
        if (GetParam() == kBroadPhaseKindGrid) {
            auto* grid = static_cast<GridBroadPhase*>(scene->broadPhase());
            grid->setUpAxis(1);
            grid->setCellCountU(16);
            grid->setCellCountV(16);
            grid->setSpanU(64.0f);
            grid->setSpanV(64.0f);
        }
    }
    void TearDown() override {
        // The scene goes before the layer it was created in, the reverse of SetUp.
        scene->release();
        LowLevelLayerFixture::TearDown();
    }

    // Draws whole quarters and scales them, so a draw of -37 gives -9.25. Each call advances the
    // shared generator, so adding or reordering calls changes all the later values of the run.
    float coordinate() {
        return static_cast<float>(
                   std::uniform_int_distribution<int32_t>(-kSceneTestQuarters, kSceneTestQuarters)(random)) *
               0.25f;
    }
    // Both limits are in quarters and inclusive: (1, 6) gives 0.25 to 1.5, and (-3, 3) gives -0.75
    // to 0.75.
    float smallValue(int32_t lowQuarters, int32_t highQuarters) {
        return static_cast<float>(std::uniform_int_distribution<int32_t>(lowQuarters, highQuarters)(random)) *
               0.25f;
    }

    // Writes the drawn position into the model as well as the descriptor, but leaves the model's
    // body pointer to the caller, which has to store the result.
    LowLevelBody* makeBody(ModelBody& model) {
        LowLevelBodyDescriptor descriptor{};
        // The identity rotation keeps boxes aligned with the world axes, which the expected bounds
        // rely on.
        descriptor.orientation = Quaternion{0, 0, 0, 1};
        for (int i = 0; i < 3; ++i) {
            model.position[i] = coordinate();
        }
        descriptor.position = Vector3{model.position[0], model.position[1], model.position[2]};
        return scene->createBody(descriptor);
    }

    // The slot must already exist in objects, and the body of the same index must have been
    // created. Shape, collision object and proxy are made in that order because each later one
    // names an earlier one by its handle.
    void makeObject(uint32_t slot) {
        ModelObject& model = objects[slot];
        model.body = slot;
        model.group = std::uniform_int_distribution<uint32_t>(0, kSceneTestGroups - 1)(random);
        // One draw in five gives 0, so about a fifth of the objects are spheres.
        model.sphere = std::uniform_int_distribution<int>(0, 4)(random) == 0;
        LowLevelShapeDescriptor shape;
        shape.kind = model.sphere ? kShapeKindSphere : kShapeKindBox;
        if (model.sphere) {
            // The lowest radius is 0.25, whereas a box may draw 0 on any axis and become a flat,
            // line-like or point-like box.
            const float r = smallValue(1, 6);
            model.half[0] = model.half[1] = model.half[2] = r;
            shape.values[0] = r;
        } else {
            for (int i = 0; i < 3; ++i) {
                model.half[i] = smallValue(0, 8);
                shape.values[i] = model.half[i];
            }
        }
        model.shape = scene->createShape(shape);
        ASSERT_NE(model.shape, nullptr);
        CollisionObjectDescriptor descriptor;
        descriptor.kind = kGeometryKindCollisionObject;
        descriptor.body = bodies[slot].body->handle();
        descriptor.shape = model.shape->handle();
        descriptor.userValue = slot;
        model.object = scene->createCollisionObject(descriptor);
        ASSERT_NE(model.object, nullptr);
        // The slot goes in as the proxy's value. It comes back as value0 or value1 in the pair
        // reports, where it serves as an index into objects.
        model.proxy =
            scene->broadPhase()->createProxy(makeShapeProxyDesc(model.object->handle(), model.group, slot));
        ASSERT_NE(model.proxy, nullptr);
        ASSERT_EQ(model.proxy->kind(), kProxyKindShape);
    }

    // Expected box of one object, from the model alone. With position 2, offset -0.5 and half
    // extent 0.75 on an axis, the centre is 1.5 and the box runs from 0.75 to 2.25.
    void bounds(const ModelObject& model, float (&lo)[3], float (&hi)[3]) const {
        for (int i = 0; i < 3; ++i) {
            const float centre = bodies[model.body].position[i] + model.offset[i];
            lo[i] = centre - model.half[i];
            hi[i] = centre + model.half[i];
        }
    }

    // Sorts the boxes by lower x and compares each one with those that start before it ends, which
    // gives the same set as testing all pairs with far fewer comparisons.
    std::set<ObjectPair> bruteForcePairs() const {
        std::vector<std::pair<float, uint32_t>> order;
        std::vector<std::array<float, 6>> boxes(objects.size());
        for (uint32_t i = 0; i < objects.size(); ++i) {
            float lo[3];
            float hi[3];
            bounds(objects[i], lo, hi);
            boxes[i] = {lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]};
            // The object index travels with its lower x, since after sorting the place in order no
            // longer says which object it is.
            order.emplace_back(lo[0], i);
        }
        std::sort(order.begin(), order.end());
        std::set<ObjectPair> pairs;
        for (uint32_t i = 0; i < order.size(); ++i) {
            const auto& a = boxes[order[i].second];
            // a[3] is the upper x. Everything later starts at least as far along, so the first box
            // beyond it ends the search: for a box spanning 0 to 2, one starting at 2 is still
            // tested and one starting at 2.25 stops the loop.
            for (uint32_t j = i + 1; j < order.size() && order[j].first <= a[3]; ++j) {
                const auto& b = boxes[order[j].second];
                // Objects of the same group never pair, however much they overlap.
                if (objects[order[i].second].group == objects[order[j].second].group) {
                    continue;
                }
                bool overlap = true;
                for (int k = 0; k < 3; ++k) {
                    // Entries 0 to 2 are lower bounds and 3 to 5 upper ones. Using <= in both
                    // directions counts touching faces and lets boxes of zero thickness overlap.
                    overlap = overlap && a[k] <= b[k + 3] && b[k] <= a[k + 3];
                }
                if (overlap) {
                    // The sweep meets objects in x order, so the first index may be the larger one
                    // and has to be put in order.
                    pairs.insert(sceneOrderedPair(order[i].second, order[j].second));
                }
            }
        }
        return pairs;
    }

    // Reads the reports of the latest update, so it has to run before the next one. It returns a
    // vector rather than a set so that a pair reported twice stays visible to the caller.
    std::vector<ObjectPair> reported(bool created) const {
        BroadPhase* broadPhase = scene->broadPhase();
        const uint32_t count = created ? broadPhase->createdPairCount() : broadPhase->deletedPairCount();
        // The write calls get a bare pointer and no size, so the buffer is sized from the count
        // read just before.
        std::vector<BroadPhasePairReport> reports(count);
        if (count != 0) {
            EXPECT_TRUE(created ? broadPhase->writeCreatedPairs(reports.data())
                                : broadPhase->writeDeletedPairs(reports.data()));
        }
        std::vector<ObjectPair> pairs;
        for (const BroadPhasePairReport& report : reports) {
            pairs.push_back(sceneOrderedPair(report.value0, report.value1));
            // Checked on the report's own sides, before ordering matters: handle0 must belong to
            // the object named by value0, so a report with its handles swapped fails.
            EXPECT_EQ(report.handle0, objects[report.value0].proxy->handle());
            EXPECT_EQ(report.handle1, objects[report.value1].proxy->handle());
        }
        return pairs;
    }

    // Most moves go through the bodies; some through an object's local pose, its shape's size or its body.
    void moveSome() {
        // Twenty equally likely values, so each one is a 5 percent chance.
        std::uniform_int_distribution<int> choice(0, 19);
        for (uint32_t b = 0; b < bodies.size(); ++b) {
            const int kind = choice(random);
            // Half of the bodies stay where they are in a step, so pairs that persist are tested
            // along with pairs that change.
            if (kind < 10) {
                continue;
            }
            for (int i = 0; i < 3; ++i) {
                // Values 10 to 17 shift each axis by at most 0.75, while 18 and 19 jump to a new
                // random place. The small shifts add up and may carry a body outside the starting
                // range.
                bodies[b].position[i] = kind < 18 ? bodies[b].position[i] + smallValue(-3, 3) : coordinate();
            }
            const ModelBody& model = bodies[b];
            model.body->setPose(Vector3{model.position[0], model.position[1], model.position[2]},
                                Quaternion{0, 0, 0, 1});
        }
        // Runs after the bodies have moved, so one object may change through its body and through
        // its own data before a single update. Values 3 and above leave it alone.
        for (uint32_t o = 0; o < objects.size(); ++o) {
            ModelObject& model = objects[o];
            const int kind = choice(random);
            if (kind == 0) {
                for (float& value : model.offset) {
                    value = smallValue(-4, 4);
                }
                // Three position values, then a quaternion in x, y, z, w order, here the identity.
                const float pose[7] = {model.offset[0], model.offset[1], model.offset[2], 0, 0, 0, 1};
                model.object->setLocalPose(pose);
            } else if (kind == 1) {
                // The setter has to match the kind the shape was created with, so the sphere flag
                // decides between radius and half extents.
                if (model.sphere) {
                    const float r = smallValue(1, 6);
                    model.half[0] = model.half[1] = model.half[2] = r;
                    model.shape->setRadius(r);
                } else {
                    float half[3];
                    for (int i = 0; i < 3; ++i) {
                        model.half[i] = half[i] = smallValue(0, 8);
                    }
                    model.shape->setHalfExtents(half);
                }
            } else if (kind == 2) {
                // To one of the spare bodies, or back to its own.
                const uint32_t target = model.body != o
                                            ? o
                                            : kSceneTestObjects + std::uniform_int_distribution<uint32_t>(
                                                                      0, kSceneTestSpareBodies - 1)(random);
                // Object 12 on body 12 might go to body 1030, and the next time this case is drawn
                // it returns to 12. Several objects may share one spare body.
                model.body = target;
                // Neither body's pose changes here, so the proxy follows to its new place only if
                // setBody itself causes it to be refreshed.
                model.object->setBody(bodies[target].body);
            }
        }
    }

    // Runs one update and compares its reports with the model. The model must already hold every
    // change made to the scene since the previous call.
    void stepAndCheck(uint32_t step) {
        const LowLevelHandle task = scene->updateBroadPhase();
        ASSERT_NE(task, 0u);
        // The task is looked up by its handle, so its state has to be read before the release
        // below.
        EXPECT_EQ(scene->findTask(task)->queryState(), kStepTaskStateCompleted);
        scene->releaseTask(task);
        const std::set<ObjectPair> now = bruteForcePairs();
        std::set<ObjectPair> expectCreated;
        std::set<ObjectPair> expectDeleted;
        // Pairs new since the last check. If the last set was {1-2, 3-4} and the present one is
        // {3-4, 5-6}, this gives 5-6, and the call below gives 1-2. set_difference needs sorted
        // input, which std::set supplies.
        std::set_difference(now.begin(), now.end(), pairs.begin(), pairs.end(),
                            std::inserter(expectCreated, expectCreated.end()));
        std::set_difference(pairs.begin(), pairs.end(), now.begin(), now.end(),
                            std::inserter(expectDeleted, expectDeleted.end()));
        const std::vector<ObjectPair> created = reported(true);
        const std::vector<ObjectPair> deleted = reported(false);
        const std::set<ObjectPair> createdSet(created.begin(), created.end());
        const std::set<ObjectPair> deletedSet(deleted.begin(), deleted.end());
        // Turning the reports into sets would hide a duplicate, so the sizes are compared before
        // the contents.
        ASSERT_EQ(created.size(), createdSet.size()) << "a pair reported twice as created at step " << step;
        ASSERT_EQ(deleted.size(), deletedSet.size()) << "a pair reported twice as deleted at step " << step;
        ASSERT_EQ(createdSet, expectCreated) << "created pairs at step " << step;
        ASSERT_EQ(deletedSet, expectDeleted) << "deleted pairs at step " << step;
        // Becomes the baseline for the next step. Leaving it out would make every lasting pair
        // look newly created again.
        pairs = now;
    }

    LowLevelScene* scene = nullptr;
    // The fixed seed and a new fixture for each test give both broad phases the same sequence of
    // draws with a given standard library.
    std::mt19937 random{20261230};
    // Object i starts on body i, so objects and bodies share indices up to the number of objects.
    std::vector<ModelBody> bodies;
    std::vector<ModelObject> objects;
    // Expected pairs as of the last check, empty at first.
    std::set<ObjectPair> pairs;
};

TEST_P(SceneBroadPhaseTest, PairsOfMovingBodiesMatchTheBruteForceSetAfterEveryUpdate) {
    bodies.resize(kSceneTestObjects + kSceneTestSpareBodies);
    for (ModelBody& model : bodies) {
        model.body = makeBody(model);
        ASSERT_NE(model.body, nullptr);
    }
    objects.resize(kSceneTestObjects);
    for (uint32_t slot = 0; slot < kSceneTestObjects; ++slot) {
        makeObject(slot);
    }
    // With no earlier pairs, every overlap in the starting layout is expected as created and
    // nothing as deleted.
    stepAndCheck(0);
    size_t mostPairs = pairs.size();
    for (uint32_t step = 1; step <= kSceneTestSteps; ++step) {
        moveSome();
        stepAndCheck(step);
        // A failed ASSERT inside stepAndCheck returns from that function alone. Without this test
        // the loop would go on from a stale baseline and fail at every later step.
        if (HasFatalFailure()) {
            return;
        }
        mostPairs = std::max(mostPairs, pairs.size());
    }
    // Guards against a run that passes because hardly anything ever overlaps.
    EXPECT_GT(mostPairs, 100u) << "the boxes should meet often enough to test the pairs";
}

TEST_P(SceneBroadPhaseTest, ReleasingAShapeProxyTakesItsIdOutOfEveryList) {
    bodies.resize(1);
    bodies[0].body = makeBody(bodies[0]);
    objects.resize(1);
    makeObject(0);
    // The proxy lists hold 16-bit ids, so the index part of the handle is narrowed to that width
    // for the comparison.
    const uint16_t id = static_cast<uint16_t>(lowLevelHandleIndex(objects[0].proxy->handle()));
    EXPECT_EQ(objects[0].object->proxies.count(), 1u);
    EXPECT_EQ(bodies[0].body->proxies.count(), 1u);
    EXPECT_EQ(objects[0].shape->proxies.count(), 1u);
    bool seen = false;
    // The variable keeps the result for the last entry visited. The list was just checked to hold
    // one id, so that is the whole answer.
    objects[0].object->proxies.forEach([&](uint16_t entry) { seen = entry == id; });
    EXPECT_TRUE(seen);
    scene->broadPhase()->releaseProxy(objects[0].proxy);
    EXPECT_EQ(objects[0].object->proxies.count(), 0u);
    EXPECT_EQ(bodies[0].body->proxies.count(), 0u);
    EXPECT_EQ(objects[0].shape->proxies.count(), 0u);
    scene->releaseTask(scene->updateBroadPhase());
}

TEST_P(SceneBroadPhaseTest, AShapeProxyNamingNoCollisionObjectIsRefused) {
    // Reading the recorded lines also clears them, so the count below covers the refused proxy and
    // nothing earlier.
    LogRecorder::taken();
    LowLevelShapeDescriptor shape;
    shape.kind = kShapeKindSphere;
    shape.values[0] = 1.0f;
    ShapeRecord* record = scene->createShape(shape);
    ASSERT_NE(record, nullptr);
    // A shape's handle is not a collision object's.
    EXPECT_EQ(scene->broadPhase()->createProxy(makeShapeProxyDesc(record->handle(), 0, 0)), nullptr);
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].first, kLowLevelLogRejected);
}

TEST_P(SceneBroadPhaseTest, NonFinitePosesKeepTheLastFiniteBoundsUntilAFinitePoseMovesTheBodyOn) {
    bodies.resize(2);
    objects.resize(2);
    for (uint32_t i = 0; i < 2; ++i) {
        bodies[i].body = makeBody(bodies[i]);
        makeObject(i);
        // Changes the model alone. The proxy made by makeObject still carries its random group,
        // which is why it is replaced below.
        objects[i].group = i;
    }
    // Both at the origin, groups 0 and 1: they pair.
    for (uint32_t i = 0; i < 2; ++i) {
        scene->broadPhase()->releaseProxy(objects[i].proxy);
        objects[i].proxy =
            scene->broadPhase()->createProxy(makeShapeProxyDesc(objects[i].object->handle(), i, i));
        // Whatever sizes were drawn, both boxes contain the origin, so they overlap even if a half
        // extent is 0.
        bodies[i].body->setPose(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1});
    }
    scene->releaseTask(scene->updateBroadPhase());
    EXPECT_EQ(scene->broadPhase()->createdPairCount(), 1u);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Between them the three poses put a non-finite value on each axis, and the last one mixes an
    // infinity with a NaN.
    const Vector3 poses[] = {Vector3{nan, 0, 0}, Vector3{inf, 0, 0}, Vector3{0, -inf, nan}};
    for (const Vector3& pose : poses) {
        LogRecorder::taken();
        bodies[0].body->setPose(pose, Quaternion{0, 0, 0, 1});
        scene->releaseTask(scene->updateBroadPhase());
        // The pair was reported by the first update and the bounds have not moved since, so
        // neither list may name it again.
        EXPECT_EQ(scene->broadPhase()->createdPairCount(), 0u);
        EXPECT_EQ(scene->broadPhase()->deletedPairCount(), 0u) << "the pair stays at the last finite bounds";
        const auto lines = LogRecorder::taken();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].first, kLowLevelLogRejected);
    }
    // No half extent exceeds 2, so this box starts at 98 or beyond while the other ends at 2 or
    // before, and the pair must break.
    bodies[0].body->setPose(Vector3{100, 0, 0}, Quaternion{0, 0, 0, 1});
    scene->releaseTask(scene->updateBroadPhase());
    EXPECT_EQ(scene->broadPhase()->deletedPairCount(), 1u);
    // The loop's last read emptied the recorder, so this covers the finite update alone: recovery
    // leaves no line.
    EXPECT_TRUE(LogRecorder::taken().empty());
}

// Runs each TEST_P above once per broad phase kind. The lambda's result ends the test's name, so a
// failure shows which kind it came from.
INSTANTIATE_TEST_SUITE_P(BothBroadPhases, SceneBroadPhaseTest,
                         ::testing::Values(kBroadPhaseKindSweep, kBroadPhaseKindGrid),
                         [](const ::testing::TestParamInfo<uint32_t>& info) {
                             return info.param == kBroadPhaseKindSweep ? "Sweep" : "Grid";
                         });

} // namespace
} // namespace vireo::physicssdk::lowleveltest
