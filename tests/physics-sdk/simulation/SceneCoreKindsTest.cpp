// The scene core's shape and joint creation over the kinds the SDK's start-up installs, in a factory-made
// scene core with a low-level scene of its own: a table of every solid shape kind (plane, sphere, box,
// capsule, a cooked convex hull, a cooked triangle mesh, a heightfield grid; static and on a body) made
// through createShape, each allocated under its kind's memory tag, counted, held in the pruner of its slot
// and known to the broad phase, and released down to the blocks held before; a table of refused records
// of the convex, mesh and heightfield kinds (no data, unloaded data, unusable scales) each reported with
// code 1 and leaving no block, id, count, pruner object or queued bounds update behind; the ten joint
// creation slots each building a joint of its own type under the slot's memory tag and registering it;
// and a thousand scenes holding bodies, every shape kind, joints and materials leaving no block behind.
#include "HeightfieldShapeTestScene.h"
#include "MeshShapeTestScene.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/objects/ConvexMeshCore.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/simulation/CoreJoints.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace vireo::physicssdk::geometrytest {
namespace {

// The shapes' memory tags by kind, and the joint creation slots' tags in slot order.
constexpr int32_t kKindsTestPlaneTag = 42;
constexpr int32_t kKindsTestSphereTag = 46;
constexpr int32_t kKindsTestBoxTag = 6;
constexpr int32_t kKindsTestCapsuleTag = 7;
constexpr int32_t kKindsTestConvexTag = 15;
constexpr int32_t kKindsTestMeshTag = 50;
constexpr int32_t kKindsTestHeightfieldTag = 52;
constexpr int32_t kKindsTestJointTags[10] = {85, 87, 89, 90, 93, 86, 88, 91, 92, 94};

class SceneCoreKindsTest : public MeshShapeTestScene {
protected:
    void SetUp() override {
        MeshShapeTestScene::SetUp();
        // A cube hull of half size 0.5, a 4 x 4 cell grid mesh and a 5 x 5 flat heightfield grid.
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back(Vector3{(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
        }
        MeshDescription description;
        description.vertexCount = 8;
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        ASSERT_TRUE(cookConvexMesh(description, cooked));
        hull.userObject = &hull;
        ASSERT_TRUE(hull.load(cooked));
        mesh = cookMesh(meshTestGrid(4, nullptr));
        ASSERT_NE(mesh, nullptr);
        ASSERT_TRUE(
            grid.load(gridSamples.descriptor(), gridSamples.samples.size() * sizeof(HeightfieldSample)));
    }
    void TearDown() override {
        releaseKindsScene();
        hull.releaseData();
        MeshShapeTestScene::TearDown();
    }

    // The record of the kind: a static one unless a body is given.
    ShapeCreationRecord kindRecord(uint32_t kind, RigidBodyCore* body) {
        ShapeCreationRecord record;
        record.kind = kind;
        record.body = body;
        record.radius = 0.5f;
        record.halfHeight = 0.5f;
        record.halfExtents.set(0.5f, 0.5f, 0.5f);
        record.convexMesh = &hull;
        record.triangleMesh = mesh;
        record.heightField = &grid;
        record.holeMaterial = kTestHoleMaterial;
        return record;
    }
    ShapeCore* createKindShape(const ShapeCreationRecord& record) {
        auto* shape = static_cast<ShapeCore*>(stepScene->createShape(record));
        if (shape != nullptr) {
            kindShapes.push_back(shape);
        }
        return shape;
    }
    // The shape's release (it unregisters and releases itself), its owner letting go of it, then the shape
    // and a static owner made with it freed.
    static void releaseKindShape(ShapeCore* shape) {
        ActorCore* owner = shape->getOwner();
        shape->release();
        if (RigidBodyCore* carrier = owner->getBody()) {
            carrier->onShapeRemoved(shape);
        } else {
            owner->detachShape(shape);
        }
        shape->~ShapeCore();
        physicsFree(shape);
        if (owner->isStatic()) {
            owner->~ActorCore();
            physicsFree(owner);
        }
    }
    void releaseKindShapes() {
        for (ShapeCore* shape : kindShapes) {
            releaseKindShape(shape);
        }
        kindShapes.clear();
    }
    void releaseKindsScene() {
        for (JointCore* joint : kindJoints) {
            destroyCoreJoint(joint);
        }
        kindJoints.clear();
        releaseKindShapes();
        releaseStepScene();
    }
    uint32_t prunedIn(uint32_t slot) const { return stepScene->pruningManager.pruner(slot)->pool().total; }
    RigidBodyCore* kindBody(const Vector3& position) {
        return makeBody(boxBodyDescriptor(Vector3{0.5f, 0.5f, 0.5f}, position, 1.0f));
    }

    ConvexMeshCore hull;
    TriangleMesh* mesh = nullptr;
    HeightfieldTestGrid gridSamples{5, 5};
    HeightFieldData grid;
    std::vector<ShapeCore*> kindShapes;
    std::vector<JointCore*> kindJoints;
};

// ---- shapes ----

struct KindShapeCase {
    const char* name;
    uint32_t kind;
    bool onBody;
    int32_t tag;
};

class SceneCoreShapeKindTest : public SceneCoreKindsTest,
                               public testing::WithParamInterface<KindShapeCase> {};

TEST_P(SceneCoreShapeKindTest, TheKindIsMadeUnderItsTagRegisteredAndReleasedDownToTheBlocksBefore) {
    const KindShapeCase& c = GetParam();
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* body = c.onBody ? kindBody(Vector3{0, 2, 0}) : nullptr;
    // A first shape of the kind made and released, so that the scene's lists hold their storage.
    ShapeCore* warmUp = createKindShape(kindRecord(c.kind, body));
    ASSERT_NE(warmUp, nullptr);
    releaseKindShapes();
    const size_t blocks = allocator.liveBlocks();
    const uint32_t shapeIds = stepScene->shapeIds.liveCount();
    const uint32_t actorIds = stepScene->actorIds.liveCount();

    ShapeCore* shape = createKindShape(kindRecord(c.kind, body));
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(shape->getKind(), c.kind);
    EXPECT_EQ(allocator.tagOf(shape), c.tag);
    if (c.onBody) {
        EXPECT_EQ(shape->getOwner(), body);
        EXPECT_EQ(body->getShapeCount(), 1u);
    } else {
        EXPECT_TRUE(shape->getOwner()->isStatic());
        EXPECT_EQ(stepScene->actorIds.liveCount(), actorIds + 1);
    }
    EXPECT_EQ(stepScene->shapeIds.liveCount(), shapeIds + 1);
    EXPECT_EQ(stepScene->getShapeCount(), 1u);
    EXPECT_EQ(stepScene->dynamicShapeCount, c.onBody ? 1u : 0u);
    EXPECT_EQ(stepScene->staticShapeCount, c.onBody ? 0u : 1u);
    EXPECT_EQ(shape->prunerObject.prunerSlot, c.onBody ? kPrunerSlotDynamic : kPrunerSlotStatic);
    EXPECT_TRUE(shape->prunerObject.isRegistered());
    EXPECT_EQ(prunedIn(c.onBody ? kPrunerSlotDynamic : kPrunerSlotStatic), 1u);
    EXPECT_NE(shape->element.entryId, kBroadPhaseNoEntry);
    EXPECT_EQ(stream.reports.size(), 0u);

    releaseKindShapes();
    EXPECT_EQ(stepScene->getShapeCount(), 0u);
    EXPECT_EQ(stepScene->dynamicShapeCount + stepScene->staticShapeCount, 0u);
    EXPECT_EQ(prunedIn(kPrunerSlotStatic) + prunedIn(kPrunerSlotDynamic), 0u);
    EXPECT_EQ(stepScene->shapeIds.liveCount(), shapeIds);
    EXPECT_EQ(stepScene->actorIds.liveCount(), actorIds);
    if (body != nullptr) {
        EXPECT_EQ(body->getShapeCount(), 0u);
    }
    EXPECT_EQ(allocator.liveBlocks(), blocks);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, SceneCoreShapeKindTest,
    testing::Values(KindShapeCase{"Plane", kShapePlane, false, kKindsTestPlaneTag},
                    KindShapeCase{"StaticSphere", kShapeSphere, false, kKindsTestSphereTag},
                    KindShapeCase{"SphereOnABody", kShapeSphere, true, kKindsTestSphereTag},
                    KindShapeCase{"BoxOnABody", kShapeBox, true, kKindsTestBoxTag},
                    KindShapeCase{"CapsuleOnABody", kShapeCapsule, true, kKindsTestCapsuleTag},
                    KindShapeCase{"StaticConvex", kShapeConvex, false, kKindsTestConvexTag},
                    KindShapeCase{"ConvexOnABody", kShapeConvex, true, kKindsTestConvexTag},
                    KindShapeCase{"StaticTriangleMesh", kShapeTriangleMesh, false, kKindsTestMeshTag},
                    KindShapeCase{"StaticHeightfield", kShapeHeightfield, false, kKindsTestHeightfieldTag}),
    [](const testing::TestParamInfo<KindShapeCase>& info) { return std::string(info.param.name); });

enum class KindsRefusal {
    NoConvexMesh,
    UnloadedConvexMesh,
    UnloadedConvexMeshOnABody,
    NoTriangleMesh,
    EmptyTriangleMesh,
    NoHeightField,
    NotANumberHeightScale,
    InfiniteRowScale,
};

struct KindRefusedCase {
    const char* name;
    uint32_t kind;
    KindsRefusal refusal;
};

class SceneCoreRefusedKindTest : public SceneCoreKindsTest,
                                 public testing::WithParamInterface<KindRefusedCase> {};

TEST_P(SceneCoreRefusedKindTest, IsReportedAndLeavesNoBlockIdCountPrunerObjectOrQueuedUpdate) {
    const KindRefusedCase& c = GetParam();
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* body =
        c.refusal == KindsRefusal::UnloadedConvexMeshOnABody ? kindBody(Vector3{0, 2, 0}) : nullptr;
    ConvexMeshCore unloaded;
    TriangleMesh empty;
    ShapeCreationRecord record = kindRecord(c.kind, body);
    switch (c.refusal) {
    case KindsRefusal::NoConvexMesh:
        record.convexMesh = nullptr;
        break;
    case KindsRefusal::UnloadedConvexMesh:
    case KindsRefusal::UnloadedConvexMeshOnABody:
        record.convexMesh = &unloaded;
        break;
    case KindsRefusal::NoTriangleMesh:
        record.triangleMesh = nullptr;
        break;
    case KindsRefusal::EmptyTriangleMesh:
        record.triangleMesh = &empty;
        break;
    case KindsRefusal::NoHeightField:
        record.heightField = nullptr;
        break;
    case KindsRefusal::NotANumberHeightScale:
        record.heightScale = std::numeric_limits<float>::quiet_NaN();
        break;
    case KindsRefusal::InfiniteRowScale:
        record.rowScale = std::numeric_limits<float>::infinity();
        break;
    }
    // A first refusal lets the scene's lists and id tables take their storage; the second must leave
    // nothing behind.
    EXPECT_EQ(stepScene->createShape(record), nullptr);
    stream.reports.clear();
    const size_t blocks = allocator.liveBlocks();
    const uint32_t shapeIds = stepScene->shapeIds.liveCount();
    const uint32_t actorIds = stepScene->actorIds.liveCount();
    const size_t queued = stepScene->pendingBoundsShapes.size();
    EXPECT_EQ(stepScene->createShape(record), nullptr);
    EXPECT_EQ(reportsWithCode(kPhysicsErrorInvalidParameter), 1u);
    EXPECT_EQ(allocator.liveBlocks(), blocks);
    EXPECT_EQ(stepScene->shapeIds.liveCount(), shapeIds);
    EXPECT_EQ(stepScene->actorIds.liveCount(), actorIds);
    EXPECT_EQ(stepScene->getShapeCount(), 0u);
    EXPECT_EQ(stepScene->dynamicShapeCount + stepScene->staticShapeCount, 0u);
    EXPECT_EQ(prunedIn(kPrunerSlotStatic) + prunedIn(kPrunerSlotDynamic), 0u);
    EXPECT_EQ(stepScene->pendingBoundsShapes.size(), queued);
    EXPECT_EQ(stepScene->broadPhaseClient.pendingShapes.size(), 0u);
    if (body != nullptr) {
        EXPECT_EQ(body->getShapeCount(), 0u);
    }
    // The scene steps on without the refused shape.
    stepOnce(1.0f / 60.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SceneCoreRefusedKindTest,
    testing::Values(
        KindRefusedCase{"ConvexWithoutAMesh", kShapeConvex, KindsRefusal::NoConvexMesh},
        KindRefusedCase{"ConvexOverAnUnloadedMesh", kShapeConvex, KindsRefusal::UnloadedConvexMesh},
        KindRefusedCase{"ConvexOverAnUnloadedMeshOnABody", kShapeConvex,
                        KindsRefusal::UnloadedConvexMeshOnABody},
        KindRefusedCase{"TriangleMeshWithoutAMesh", kShapeTriangleMesh, KindsRefusal::NoTriangleMesh},
        KindRefusedCase{"TriangleMeshOverAnEmptyMesh", kShapeTriangleMesh, KindsRefusal::EmptyTriangleMesh},
        KindRefusedCase{"HeightfieldWithoutAGrid", kShapeHeightfield, KindsRefusal::NoHeightField},
        KindRefusedCase{"HeightfieldWithANotANumberHeightScale", kShapeHeightfield,
                        KindsRefusal::NotANumberHeightScale},
        KindRefusedCase{"HeightfieldWithAnInfiniteRowScale", kShapeHeightfield,
                        KindsRefusal::InfiniteRowScale}),
    [](const testing::TestParamInfo<KindRefusedCase>& info) { return std::string(info.param.name); });

// ---- joints ----

TEST_F(SceneCoreKindsTest, EachJointSlotBuildsAJointOfItsOwnTypeUnderItsTagAndRegistersIt) {
    makeStepScene(Vector3{0, 0, 0});
    RigidBodyCore* a = kindBody(Vector3{-0.75f, 0, 0});
    RigidBodyCore* b = kindBody(Vector3{0.75f, 0, 0});
    ASSERT_NE(b, nullptr);
    // Twice: the first pass lets the scene's joint lists take their storage, the second must give back
    // every block its joints took.
    for (int pass = 0; pass < 2; ++pass) {
        const size_t blocks = allocator.liveBlocks();
        std::set<int32_t> types;
        for (uint32_t slot = 0; slot < kJointCreationSlotCount; ++slot) {
            JointCoreDescriptor descriptor;
            descriptor.bodies[0] = a;
            descriptor.bodies[1] = slot % 2 == 0 ? b : nullptr;
            JointCore* joint = stepScene->createJoint(slot, descriptor, nullptr);
            ASSERT_NE(joint, nullptr) << slot;
            kindJoints.push_back(joint);
            EXPECT_EQ(allocator.tagOf(joint), kKindsTestJointTags[slot]) << slot;
            const auto* typed = dynamic_cast<const CoreJointKind*>(joint);
            ASSERT_NE(typed, nullptr) << slot << " builds one of the core joint classes";
            EXPECT_EQ(jointCreationSlotOfType(typed->getJointType()), slot) << slot;
            types.insert(typed->getJointType());
            EXPECT_EQ(stepScene->getJointCount(), slot + 1);
            EXPECT_EQ(stepScene->jointListHead, joint);
            EXPECT_EQ(joint->scene, stepScene);
            EXPECT_NE(joint->state & kJointStateRegistered, 0u);
        }
        EXPECT_EQ(types.size(), size_t{kJointCreationSlotCount}) << "every slot builds another type";
        for (JointCore* joint : kindJoints) {
            destroyCoreJoint(joint);
        }
        kindJoints.clear();
        EXPECT_EQ(stepScene->getJointCount(), 0u);
        EXPECT_EQ(stepScene->jointListHead, nullptr);
        if (pass == 1) {
            EXPECT_EQ(allocator.liveBlocks(), blocks);
        }
    }
}

// ---- lifecycle ----

TEST_F(SceneCoreKindsTest, AThousandScenesWithBodiesEveryShapeKindJointsAndMaterialsLeaveNoBlockBehind) {
    const auto oneScene = [this](uint32_t round) {
        makeStepScene(Vector3{0, -9.81f, 0});
        ASSERT_NE(stepScene, nullptr);
        RigidBodyCore* a = kindBody(Vector3{0, 1, 0});
        RigidBodyCore* b = kindBody(Vector3{1.5f, 1, 0});
        ASSERT_NE(b, nullptr);
        for (uint32_t kind : {kShapePlane, kShapeTriangleMesh, kShapeHeightfield}) {
            ASSERT_NE(createKindShape(kindRecord(kind, nullptr)), nullptr) << kind;
        }
        ASSERT_NE(createKindShape(kindRecord(kShapeConvex, a)), nullptr);
        ASSERT_NE(createKindShape(kindRecord(uint32_t(kShapeSphere) + round % 3, b)), nullptr);
        for (uint32_t slot : {round % 10, (round + 5) % 10}) {
            JointCoreDescriptor descriptor;
            descriptor.bodies[0] = a;
            descriptor.bodies[1] = slot == round % 10 ? b : nullptr;
            JointCore* joint = stepScene->createJoint(slot, descriptor, nullptr);
            ASSERT_NE(joint, nullptr) << slot;
            kindJoints.push_back(joint);
        }
        uint16_t index = 0;
        for (int i = 0; i < 3; ++i) {
            ASSERT_NE(stepScene->createMaterial(MaterialCoreDescriptor{}, index), nullptr);
        }
        stepScene->releaseMaterial(stepScene->getMaterial(2));
        // Every tenth scene is stepped, so that pairs, contacts and joint rows exist when it goes.
        if (round % 10 == 0) {
            stepOnce(1.0f / 60.0f);
            stepOnce(1.0f / 60.0f);
        }
        releaseKindsScene();
    };
    // A first stepped scene lets the process-wide scratch of the step and the contact routines take its
    // storage.
    oneScene(0);
    const size_t blocks = allocator.liveBlocks();
    for (uint32_t round = 0; round < 1000; ++round) {
        oneScene(round);
        if (HasFatalFailure()) {
            return;
        }
    }
    EXPECT_EQ(allocator.liveBlocks(), blocks);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
