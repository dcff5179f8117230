// The shape record and its settings: construction from the creation record (group 31's pruner mask, group
// 32 refused with code 1, the empty name, the query flag moved out of the shape flags, the stamps one
// behind the body), the setters' pair refreshes (and none for an unchanged flag word), the triangle-mesh
// trigger notice, the swept-skeleton bit of the body with two skeleton-carrying shapes, world bounds of a
// rotated box and against the pruner's cache, pose changes queueing bounds updates, the low-level pose and
// record, and release.
#include "GeometryTestScene.h"

#include "physics-sdk/collision/Pruner.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/lowlevel/CollisionObject.h"

#include <gtest/gtest.h>

#include <numbers>

namespace vireo::physicssdk::geometrytest {

using Call = RecordingLowLevelBodyCalls::Call;

namespace {

// A triangle-mesh shape that counts its trigger notices.
class CountingMeshShape final : public ShapeCore {
public:
    using ShapeCore::ShapeCore;
    // A fixed kind in place of real mesh data lets the test use a shape that passes for a triangle
    // mesh while nothing is cooked or loaded.
    uint32_t getKind() const override { return kShapeTriangleMesh; }
    void getLocalBounds(MinMaxBox& out) const override { out.set(-1, -1, -1, 1, 1, 1); }
    // The address of the notice list stands in for geometry, so nothing may read mesh data through
    // this pointer.
    const void* getGeometry() const override { return &notices; }
    // Appending the argument keeps the number and the order of the notices, so a repeated or
    // missing notice shows up in one vector comparison.
    void setTriggersActive(uint32_t active) override { notices.push_back(active); }
    std::vector<uint32_t> notices;
};

// Makes a distinct, non-null pointer out of a small number: 1 gives address 16, 2 gives 32. No
// object lives there, so the pointer may be stored and compared but not dereferenced. Passing 0
// would give the same as no skeleton.
SkeletonMesh* shapeTestSkeleton(uintptr_t n) {
    return reinterpret_cast<SkeletonMesh*>(n * 16);
}

} // namespace

// Gives each test a fresh awake body. The shapes tied to it come from bodyRecord() plus makeShape,
// and tests that need a shape without a body use a plain record and a null owner instead.
class ShapeCoreTest : public GeometryTestScene {
protected:
    void SetUp() override {
        // The base set-up has to run first, because makeBody works on what it prepares.
        GeometryTestScene::SetUp();
        body = makeBody(awakeDescriptor());
    }
    // Sets just the body and leaves the other fields at their defaults. Callers pass the same body
    // to makeShape again as the owner, and the two have to agree.
    ShapeCreationRecord bodyRecord() const {
        ShapeCreationRecord record;
        record.body = body;
        return record;
    }
    RigidBodyCore* body = nullptr;
};

// One requested group and what must come of it. The expected mask is 1 shifted left by the kept
// group, and reports is the number of invalid-parameter errors that construction raises.
struct GroupCase {
    uint16_t requested;
    uint16_t kept;
    uint32_t prunerMask;
    size_t reports;
};

class ShapeGroupTest : public GeometryTestScene, public testing::WithParamInterface<GroupCase> {};

// The group goes in through the creation record, not through setGroup, so a refused value has no
// earlier group to fall back on: the shape ends up in group 0 with mask 0x1.
TEST_P(ShapeGroupTest, AGroupBelowThirtyTwoSetsThePrunerMaskAndOthersAreRefused) {
    ShapeCreationRecord record;
    record.group = GetParam().requested;
    SphereShape* shape = makeShape<SphereShape>(record, nullptr, 1.0f);
    EXPECT_EQ(shape->group, GetParam().kept);
    EXPECT_EQ(shape->prunerObject.groupMask, GetParam().prunerMask);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), GetParam().reports);
}

// Group 5 gives 1 << 5 = 0x20. Group 31 takes the top bit of the 32-bit mask, and 32 is the first
// value without a bit. 0xFFFF is the largest value the 16-bit field can hold.
INSTANTIATE_TEST_SUITE_P(Groups, ShapeGroupTest,
                         testing::Values(GroupCase{0, 0, 0x1, 0}, GroupCase{5, 5, 0x20, 0},
                                         GroupCase{31, 31, 0x80000000u, 0}, GroupCase{32, 0, 0x1, 1},
                                         GroupCase{0xFFFF, 0, 0x1, 1}));

// The counterpart of the refusal at construction: here a valid group is already set, and the
// setter must leave both it and the mask made from it alone.
TEST_F(ShapeCoreTest, ARefusedGroupKeepsTheOldOneAndStillRefreshes) {
    ShapeCreationRecord record = bodyRecord();
    record.group = 7;
    SphereShape* shape = makeShape<SphereShape>(record, body, 1.0f);
    PairInteraction pair;
    shape->element.pairs.pushBack(&pair);
    // 40 is out of range, so group 7 and its mask 1 << 7 = 128 stay and one error is reported. The
    // pair is marked all the same, because the refresh does not depend on the value being
    // accepted.
    shape->setGroup(40);
    EXPECT_EQ(shape->group, 7);
    EXPECT_EQ(shape->prunerObject.groupMask, 1u << 7);
    EXPECT_EQ(pair.markCount, 1u);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
}

TEST_F(ShapeCoreTest, ConstructionTakesTheRecordAndMovesTheQueryFlag) {
    ShapeCreationRecord record = bodyRecord();
    // Both flags travel in the record's one flag word. The constructor has to split them: the
    // query flag lands in queryFlags and must be gone from shapeFlags, which keeps the
    // visualization flag alone.
    record.shapeFlags = kShapeQueryFlagNotPruned | kShapeFlagVisualization;
    record.materialIndex = 3;
    record.skinWidth = 0.05f;
    record.creationValue = 11;
    record.creationValue2 = 12;
    const uint32_t mask[4] = {1, 2, 3, 4};
    std::copy(mask, mask + 4, record.groupMask);
    SphereShape* shape = makeShape<SphereShape>(record, body, 1.0f);
    EXPECT_EQ(shape->shapeFlags, kShapeFlagVisualization);
    EXPECT_EQ(shape->queryFlags, kShapeQueryFlagNotPruned);
    // No name was set in the record, yet getName() must return a real empty string, so callers can
    // print or compare it without a null check.
    ASSERT_NE(shape->getName(), nullptr);
    EXPECT_STREQ(shape->getName(), "");
    EXPECT_EQ(shape->materialIndex, 3);
    EXPECT_EQ(shape->skinWidth, 0.05f);
    EXPECT_EQ(shape->creationValue, 11u);
    EXPECT_EQ(shape->creationValue2, 12u);
    EXPECT_EQ(shape->groupMask[3], 4u);
    EXPECT_EQ(shape->reservedIndex, kShapeReservedIndexNone);
    // Stale bounds are the one state bit of a new shape. Equality with the whole word also proves
    // that it is not yet queued or listed as moved.
    EXPECT_EQ(shape->shapeState, kShapeStateBoundsStale);
    EXPECT_EQ(shape->prunerObject.owner, shape);
    // A cached value counts as current when its stamp equals the body's counter. Starting one
    // behind makes the first request recompute, whatever the counter stands at when the shape is
    // made.
    EXPECT_EQ(shape->globalPoseStamp, body->poseChangeCount - 1);
    EXPECT_EQ(shape->previousPoseStamp, body->poseChangeCount - 1);
    EXPECT_EQ(shape->boundsStamp, body->poseChangeCount - 1);
    record.name = "wheel arch";
    EXPECT_STREQ(makeShape<SphereShape>(record, body, 1.0f)->getName(), "wheel arch");
}

// One setter call with the exact refresh reasons it must leave on a pair. The call is a plain
// function pointer, so the lambdas in the table cannot capture anything.
struct ShapeSetterCase {
    const char* name;
    void (*apply)(ShapeCore& shape);
    uint32_t reason;
};

class ShapeSetterTest : public ShapeCoreTest, public testing::WithParamInterface<ShapeSetterCase> {};

// Two pairs hang on the same shape, and the joint pair must stay unmarked: the refresh picks pairs
// by kind instead of marking the whole list.
TEST_P(ShapeSetterTest, EachSetterRefreshesTheShapesContactPairs) {
    SphereShape* shape = makeShape<SphereShape>(bodyRecord(), body, 1.0f);
    PairInteraction contact;
    PairInteraction joint;
    joint.kind = kPairKindJoint;
    shape->element.pairs.pushBack(&contact);
    shape->element.pairs.pushBack(&joint);
    GetParam().apply(*shape);
    EXPECT_EQ(contact.markCount, 1u);
    // Equality, not a bit test, so a setter that adds a reason too many fails as well.
    EXPECT_EQ(contact.refreshReasons, GetParam().reason);
    EXPECT_EQ(joint.markCount, 0u);
}

// The group and the group mask share reason 1, while the flag word gives 35 = 32 + 2 + 1, several
// reasons in one mark. The flags case needs a word that differs from the one the shape was made
// with, since an unchanged word marks nothing.
INSTANTIATE_TEST_SUITE_P(
    Setters, ShapeSetterTest,
    testing::Values(ShapeSetterCase{"group", [](ShapeCore& s) { s.setGroup(4); }, 1},
                    ShapeSetterCase{"groupMask",
                                    [](ShapeCore& s) {
                                        const uint32_t mask[4] = {9, 0, 0, 0};
                                        s.setGroupMask(mask);
                                    },
                                    1},
                    ShapeSetterCase{"material", [](ShapeCore& s) { s.setMaterialIndex(2); }, 4},
                    ShapeSetterCase{"skinWidth", [](ShapeCore& s) { s.setSkinWidth(0.1f); }, 128},
                    ShapeSetterCase{"flags", [](ShapeCore& s) { s.setFlags(kShapeFlagNoCollision); }, 35}),
    [](const testing::TestParamInfo<ShapeSetterCase>& info) { return std::string(info.param.name); });

TEST_F(ShapeCoreTest, TheSameFlagWordAgainRefreshesNothingAndTheMeshHearsOfTriggersOnce) {
    ShapeCreationRecord record = bodyRecord();
    record.shapeFlags = kShapeFlagVisualization;
    auto* mesh = makeShape<CountingMeshShape>(record, body);
    PairInteraction pair;
    mesh->element.pairs.pushBack(&pair);
    // The same word as in the record, so the setter has nothing to do: no pair mark and no notice.
    mesh->setFlags(kShapeFlagVisualization);
    EXPECT_EQ(pair.markCount, 0u);
    EXPECT_TRUE(mesh->notices.empty());
    mesh->setFlags(kShapeFlagVisualization | kShapeFlagTriggerEnter);
    // The word changes and the pair is marked again, but the shape already had a trigger bit, so
    // no second notice goes out. Notices follow the change between no trigger bit and some.
    mesh->setFlags(kShapeFlagVisualization | kShapeFlagTriggerEnter | kShapeFlagTriggerStay);
    EXPECT_EQ(mesh->notices, (std::vector<uint32_t>{1}));
    mesh->setFlags(0);
    EXPECT_EQ(mesh->notices, (std::vector<uint32_t>{1, 0}));
    // Four calls, of which the first changed nothing, leave three marks.
    EXPECT_EQ(pair.markCount, 3u);
}

TEST_F(ShapeCoreTest, ClearingOneOfTwoSkeletonsKeepsTheBodysSweptBit) {
    ShapeCreationRecord record = bodyRecord();
    record.sweptSkeleton = shapeTestSkeleton(1);
    SphereShape* first = makeShape<SphereShape>(record, body, 1.0f);
    record.sweptSkeleton = shapeTestSkeleton(2);
    SphereShape* second = makeShape<SphereShape>(record, body, 1.0f);
    ASSERT_TRUE(body->hasStateFlag(kBodyStateHasSweptShapes));
    // The second shape still carries a skeleton, so the body's bit must survive. Clearing it on
    // the first removal would lose the swept state of the other shape.
    first->setSweptSkeleton(nullptr);
    EXPECT_TRUE(body->hasStateFlag(kBodyStateHasSweptShapes));
    EXPECT_EQ(second->element.entryId, kBroadPhaseNoEntry);
    // The bit is set from construction on. Clearing it here lets the later check show that
    // setSweptSkeleton set it again.
    second->clearState(kShapeStateBoundsStale);
    second->setSweptSkeleton(nullptr);
    EXPECT_FALSE(body->hasStateFlag(kBodyStateHasSweptShapes));
    // The bit changed: the shape's bounds are stale and the broad phase takes it again (without low-level
    // geometry and without box bounds nothing is registered).
    EXPECT_TRUE(second->hasState(kShapeStateBoundsStale));
    EXPECT_EQ(second->element.entryId, kBroadPhaseNoEntry);
    // Back to a skeleton: registered with its box and listed as moved.
    second->setSweptSkeleton(shapeTestSkeleton(3));
    EXPECT_NE(second->element.entryId, kBroadPhaseNoEntry);
    EXPECT_TRUE(second->hasState(kShapeStateMovedListed));
    // One entry: the first shape, whose skeleton was cleared while the body's bit stayed, is not
    // on the list.
    EXPECT_EQ(scene->broadPhaseClient.movedShapes.size(), 1u);
}

// The box has no body, so its local pose is its world pose. Half extents (1, 2, 3) turned a
// quarter about z become (2, 1, 3), and the centre stays at the local position because the box
// turns about its own centre.
TEST_F(ShapeCoreTest, ABoxTurnedAQuarterAboutZSwapsItsXAndYExtents) {
    ShapeCreationRecord record;
    record.localPosition.set(1.0f, 2.0f, 3.0f);
    record.localOrientation = axisAngle(0, 0, 1, std::numbers::pi / 2);
    BoxShape* box = makeShape<BoxShape>(record, nullptr, Vector3{1.0f, 2.0f, 3.0f});
    MinMaxBox bounds;
    box->getWorldBounds(bounds);
    Vector3 centre;
    Vector3 extents;
    bounds.centerInto(centre);
    bounds.extentsInto(extents);
    // A tolerance is needed because the cosine of a float quarter turn is not exactly 0.
    EXPECT_NEAR(extents.x, 2.0f, 1e-6);
    EXPECT_NEAR(extents.y, 1.0f, 1e-6);
    EXPECT_NEAR(extents.z, 3.0f, 1e-6);
    EXPECT_NEAR(centre.x, 1.0f, 1e-6);
    EXPECT_NEAR(centre.y, 2.0f, 1e-6);
    EXPECT_NEAR(centre.z, 3.0f, 1e-6);
}

TEST_F(ShapeCoreTest, ABodyShapesBoundsFollowTheBodyAndTheRegisteredCacheIsUsedWhileFresh) {
    ShapeCreationRecord record = bodyRecord();
    record.localPosition.set(0.0f, 1.0f, 0.0f);
    SphereShape* sphere = makeShape<SphereShape>(record, body, 0.5f);
    body->setGlobalPosition(Vector3{10.0f, 0.0f, 0.0f});
    MinMaxBox bounds;
    sphere->getWorldBounds(bounds);
    // Body at x = 10 less radius 0.5 gives 9.5. The local height 1 plus 0.5 gives 1.5. These
    // values are exact in binary, so plain equality holds.
    EXPECT_EQ(bounds.minimum.x, 9.5f);
    EXPECT_EQ(bounds.maximum.y, 1.5f);
    PruningPool pool;
    ASSERT_TRUE(pool.add(sphere->prunerObject, nullptr, nullptr));
    // Planted bounds that the sphere could not produce, so the result tells whether it was read
    // from the pool or computed.
    pool.bounds[sphere->prunerObject.poolIndex].set(1, 2, 3, 4, 5, 6);
    sphere->getWorldBounds(bounds);
    EXPECT_EQ(bounds.minimum.x, 9.5f); // the bounds are stale: computed again
    // With the stale bit gone and the shape still in the pool, the pool's box is trusted as it is
    // and the planted numbers come back.
    sphere->clearState(kShapeStateBoundsStale);
    sphere->getWorldBounds(bounds);
    EXPECT_EQ(bounds.minimum.x, 1.0f);
    EXPECT_EQ(bounds.maximum.z, 6.0f);
    // The pruner object belongs to the shape, so it is taken out before the local pool goes out of
    // scope.
    pool.remove(sphere->prunerObject, nullptr, nullptr);
}

TEST_F(ShapeCoreTest, APoseChangeMarksTheBoundsStaleAndQueuesOneUpdate) {
    SphereShape* sphere = makeShape<SphereShape>(bodyRecord(), body, 0.5f);
    scene->broadPhaseClient.boxBounds = true;
    // Cleared so that the check below sees the bit set by onPoseChanged and not the one left from
    // construction.
    sphere->clearState(kShapeStateBoundsStale);
    sphere->onPoseChanged();
    EXPECT_TRUE(sphere->hasState(kShapeStateBoundsStale | kShapeStateBoundsQueued | kShapeStateUpdateOnce));
    EXPECT_EQ(scene->pendingBoundsShapes.size(), 1u);
    EXPECT_EQ(scene->broadPhaseClient.movedShapes.size(), 1u);
    // The shape is already queued, so the second call must not add it again. A duplicate entry
    // would have its bounds updated twice.
    sphere->onPoseChanged();
    EXPECT_EQ(scene->pendingBoundsShapes.size(), 1u);

    SceneCore passive(kTestContext, kSceneKindPassive);
    ShapeCreationRecord record;
    record.radius = 1.0f;
    // Built directly in the passive scene, with no owner and index 0. It is declared after the
    // scene and so is destroyed before it.
    SphereShape still(record, &passive, nullptr, 0);
    still.onPoseChanged();
    EXPECT_EQ(passive.pendingBoundsShapes.size(), 0u);
}

TEST_F(ShapeCoreTest, TheLowLevelPoseIsTheShapeFrameInTheMassFrame) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    // The mass frame sits at (0, 0, 2). The shape's offset from it is (1, 0, 0) - (0, 0, 2) = (1,
    // 0, -2), and turning that back by the quarter about y gives (2, 0, 1), the position expected
    // below.
    descriptor.massLocalPosition.set(0.0f, 0.0f, 2.0f);
    descriptor.massLocalOrientation = axisAngle(0, 1, 0, std::numbers::pi / 2);
    RigidBodyCore* offsetBody = makeBody(descriptor);
    ShapeCreationRecord record;
    record.body = offsetBody;
    record.localPosition.set(1.0f, 0.0f, 0.0f);
    SphereShape* sphere = makeShape<SphereShape>(record, offsetBody, 0.5f);
    // Drops the calls recorded while the body and shape were made, so the counts below belong to
    // updateLowLevelPose alone.
    calls.records.clear();
    sphere->updateLowLevelPose();
    EXPECT_TRUE(calls.callsOf(Call::SetShapeItem).empty()); // no low-level shape yet
    // Any non-zero handle will do, since the calls are recorded. Zero means that there is no
    // low-level shape, and then the update sends nothing.
    sphere->lowLevelShape = 0x500003;
    sphere->updateLowLevelPose();
    const auto items = calls.callsOf(Call::SetShapeItem, kLowLevelShapeItemPose);
    ASSERT_EQ(items.size(), 1u);
    // The shape's centre (1, 0, 0) of the actor frame is (-1, 0, -2) from the mass frame's origin, which
    // is (2, 0, 1) in the mass frame turned a quarter about y.
    EXPECT_NEAR(items[0].payload[0], 2.0f, 1e-6);
    EXPECT_NEAR(items[0].payload[1], 0.0f, 1e-6);
    EXPECT_NEAR(items[0].payload[2], 1.0f, 1e-6);
    CollisionObjectDescriptor lowLevel;
    sphere->fillLowLevelRecord(lowLevel);
    EXPECT_EQ(lowLevel.kind, kLowLevelShapeRecordKind);
    EXPECT_EQ(lowLevel.body, offsetBody->lowLevelBody);
    // Three position values and four of the quaternion. The creation record and the later update
    // must agree exactly, or a shape would jump at its first pose update.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(lowLevel.pose[i], items[0].payload[i]);
    }
    ShapeCreationRecord staticRecord;
    staticRecord.localPosition.set(4.0f, 5.0f, 6.0f);
    SphereShape* ground = makeShape<SphereShape>(staticRecord, nullptr, 1.0f);
    // The record still holds the sphere's values, so the fields checked next must be written
    // afresh. Without a body the handle is 0 and the pose is the local one. Element 6 is the
    // quaternion's w, 1 for no rotation.
    ground->fillLowLevelRecord(lowLevel);
    EXPECT_EQ(lowLevel.body, 0u);
    EXPECT_EQ(lowLevel.pose[0], 4.0f);
    EXPECT_EQ(lowLevel.pose[6], 1.0f);
}

TEST_F(ShapeCoreTest, ReleaseMarksTheShapeRemovedAndGivesItsIndexBack) {
    SphereShape* sphere = makeShape<SphereShape>(bodyRecord(), body, 0.5f);
    // Read before the release, to compare with the index handed out afterwards.
    const uint32_t index = sphere->shapeIndex;
    // A call that can queue the shape for a bounds update comes first, so the empty queue below
    // means something.
    sphere->onPoseChanged();
    sphere->release();
    // The object can still be read: release marks it and puts it on the released list instead of
    // destroying it at once.
    EXPECT_EQ(sphere->removed, 1);
    EXPECT_EQ(scene->sceneFlags & kSceneFlagShapeReleased, kSceneFlagShapeReleased);
    EXPECT_EQ(scene->releasedElements.size(), 1u);
    EXPECT_EQ(scene->pendingBoundsShapes.size(), 0u);
    // Taking an index changes the pool, so this check comes last. Getting the same number back
    // shows that it was returned.
    EXPECT_EQ(scene->shapeIds.take(), index);
}

} // namespace vireo::physicssdk::geometrytest
