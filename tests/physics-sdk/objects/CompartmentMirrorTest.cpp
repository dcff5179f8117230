// The scene's mirror manager through stepped scenes: a primary-scene static box is copied into the paging
// cell of a compartment ball, which then rests on it instead of falling (free fall computed here); the
// copy goes with the box's actor or its shape, and when the ball leaves the cell; a kinematic box's copy
// lifts a ball and carries a box as its source moves (the source's own path gives the expected values),
// and is where its source is after every step from the first move to the stop; a copy carries its source's
// shape flags and their changes (a ball falls through the copy of a box without collisions as its twin on
// the source does); static hulls, triangle meshes and heightfields are copied (a body rests on the copy as
// its twin on the source), and kinematic meshes and heightfields lift a ball; changed dimensions and local
// poses reach the copy; synchronous compartments page straight into
// the manager; the compartments' simulation objects drop released primary shapes; a scene without
// compartments has no client, no cell and no copy; a scene with a compartment runs the mirror passes.
#include "physics-sdk/foundation/cooking/CookingEntryPoints.h"
#include "physics-sdk/lowlevel/heightfield/LowLevelHeightfield.h"
#include "physics-sdk/objects/Compartment.h"
#include "physics-sdk/objects/CompartmentStepper.h"
#include "physics-sdk/objects/HeightfieldShapeObject.h"
#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/MeshShapes.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SceneObjectCore.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/objects/SharedGeometry.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/PhysicsShape.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/ManagedObjectTable.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "support/PhysicsByteStream.h"
#include "support/SdkSceneFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <new>
#include <vector>

namespace vireo::physicssdk {

namespace {

constexpr float kMirrorTestStep = 1.0f / 60.0f;
constexpr float kMirrorTestGravity = -9.81f;
constexpr float kMirrorTestBallRadius = 0.5f;
constexpr float kMirrorTestBallStartY = 2.0f;
// The box's top face is at y = 0.5.
constexpr float kMirrorTestBoxTop = 0.5f;
constexpr float kMirrorTestSmallBox = 0.25f;

// Where a ball dropped from rest at y0 would be after t seconds of free fall.
float mirrorTestFreeFall(float y0, float t) {
    return y0 + 0.5f * kMirrorTestGravity * t * t;
}

class CompartmentMirrorTest : public SdkSceneFixture {
protected:
    void makeScene(bool withCompartment, uint32_t sceneFlags = 0) {
        SceneDescriptor descriptor;
        descriptor.gravity = Vector3{0.0f, kMirrorTestGravity, 0.0f};
        descriptor.flags |= sceneFlags;
        scene = createScene(descriptor);
        ASSERT_NE(scene, nullptr);
        if (withCompartment) {
            CompartmentDescriptor compartmentDescriptor;
            compartmentDescriptor.pagingCellSize = 4.0f;
            compartment = scene->createCompartment(compartmentDescriptor);
            ASSERT_NE(compartment, nullptr);
        }
    }
    // A static actor of the primary scene with boxes of half extents (1.5, 0.5, 1.5) at the offsets.
    PhysicsActor* addStaticBoxes(std::initializer_list<Vector3> offsets) {
        BoxShapeDescriptor boxes[4];
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = Vector3{0.0f, 0.0f, 0.0f};
        uint32_t n = 0;
        for (const Vector3& offset : offsets) {
            boxes[n].dimensions = Vector3{1.5f, 0.5f, 1.5f};
            boxes[n].localPose.translation = offset;
            actor.shapes.pushBack(&boxes[n]);
            ++n;
        }
        return scene->createActor(actor);
    }
    // A kinematic actor of the primary scene with one box of half extents (1.5, 0.5, 1.5) at the position.
    PhysicsActor* addKinematicBox(const Vector3& position) {
        BoxShapeDescriptor box;
        box.dimensions = Vector3{1.5f, 0.5f, 1.5f};
        BodyDescriptor body;
        body.flags |= api::kBodyFlagKinematic;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&box);
        actor.body = &body;
        actor.density = 1.0f;
        return scene->createActor(actor);
    }
    // Moves the kinematic actor by the displacement over each of count steps.
    void moveKinematic(PhysicsActor* actor, const Vector3& perStep, int count) {
        for (int i = 0; i < count; ++i) {
            Matrix3x4 pose;
            actor->getWorldPose(pose);
            pose.translation.set(pose.translation.x + perStep.x, pose.translation.y + perStep.y,
                                 pose.translation.z + perStep.z);
            actor->moveToPose(pose);
            stepScene(scene, kMirrorTestStep);
        }
    }
    PhysicsActor* addBall(const Vector3& position, void* into) {
        SphereShapeDescriptor sphere;
        sphere.radius = kMirrorTestBallRadius;
        BodyDescriptor body;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&sphere);
        actor.body = &body;
        actor.density = 1.0f;
        actor.compartment = into;
        return scene->createActor(actor);
    }
    // A dynamic box of half extents (0.25, 0.25, 0.25) in the compartment (or the one given).
    PhysicsActor* addSmallBox(const Vector3& position) { return addSmallBox(position, compartment); }
    PhysicsActor* addSmallBox(const Vector3& position, void* into) {
        BoxShapeDescriptor box;
        box.dimensions = Vector3{kMirrorTestSmallBox, kMirrorTestSmallBox, kMirrorTestSmallBox};
        BodyDescriptor body;
        body.wakeCountdown = 1e9f;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = position;
        actor.shapes.pushBack(&box);
        actor.body = &body;
        actor.density = 1.0f;
        actor.compartment = into;
        return scene->createActor(actor);
    }
    Vector3 positionOf(const PhysicsActor* actor) const {
        Vector3 position;
        return actor->getWorldPosition(position);
    }
    Vector3 velocityOf(const PhysicsActor* actor) const {
        Vector3 velocity;
        return actor->getLinearVelocity(velocity);
    }
    float heightOf(const PhysicsActor* actor) const {
        Vector3 position;
        return actor->getWorldPosition(position).y;
    }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            stepScene(scene, kMirrorTestStep);
        }
    }
    CompartmentMirrorManager& mirrors() { return scene->getExtension().mirrors(); }

    SdkScene* scene = nullptr;
    SceneCompartment* compartment = nullptr;
};

TEST_F(CompartmentMirrorTest, ACompartmentBallRestsOnTheCopyOfAPrimaryBox) {
    makeScene(true);
    PhysicsActor* box = addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}});
    ASSERT_NE(box, nullptr);
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u) << "nothing before the first step pages the ball in";
    const int count = 90;
    steps(count);
    EXPECT_EQ(mirrors().clientCount(), 1u);
    EXPECT_EQ(mirrors().heldCellCount(), 1u);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
    const float fallen = mirrorTestFreeFall(kMirrorTestBallStartY, count * kMirrorTestStep);
    ASSERT_LT(fallen, kMirrorTestBoxTop - 5.0f) << "the test's own check: free fall would pass the box";
    EXPECT_GT(heightOf(ball), kMirrorTestBoxTop + kMirrorTestBallRadius * 0.5f) << "resting on the copy";
    EXPECT_LT(heightOf(ball), kMirrorTestBoxTop + kMirrorTestBallRadius + 0.1f);
    EXPECT_EQ(mirrors().inStepFlag(), 0u) << "cleared at the end of the step";
}

TEST_F(CompartmentMirrorTest, ReleasingTheSourceActorRemovesItsCopyAndTheBallFallsThrough) {
    makeScene(true);
    PhysicsActor* box = addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}});
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(ball, nullptr);
    steps(60);
    ASSERT_EQ(mirrors().mirroredObjectCount(), 1u);
    const float resting = heightOf(ball);
    scene->releaseActor(box);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u);
    steps(60);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u) << "the cell does not copy a released actor again";
    EXPECT_LT(heightOf(ball), kMirrorTestBoxTop - 1.0f)
        << "free fall from " << resting << " gives " << mirrorTestFreeFall(resting, 1.0f);
}

TEST_F(CompartmentMirrorTest, ReleasingOneShapeRemovesOnlyItsCopy) {
    makeScene(true);
    // Both boxes meet the ball's cell (0..4 on every axis).
    PhysicsActor* boxes = addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}, Vector3{3.0f, 0.0f, 3.0f}});
    ASSERT_NE(boxes, nullptr);
    ASSERT_NE(addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment), nullptr);
    steps(2);
    ASSERT_EQ(mirrors().mirroredObjectCount(), 2u);
    boxes->releaseShape(*boxes->getShapes()[1]);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
    steps(2);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
}

TEST_F(CompartmentMirrorTest, ABallLeavingItsCellTakesTheCopyAwayAndABoxAddedLaterIsCopied) {
    makeScene(true);
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
    ASSERT_NE(ball, nullptr);
    steps(1);
    EXPECT_EQ(mirrors().heldCellCount(), 1u);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u) << "no primary shape in the cell";
    ASSERT_NE(addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}}), nullptr);
    steps(1);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 1u) << "the held cell takes the new box";
    ball->setWorldPosition(Vector3{101.0f, kMirrorTestBallStartY, 101.0f});
    steps(1);
    EXPECT_EQ(mirrors().heldCellCount(), 1u) << "the new cell only";
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u);
}

TEST_F(CompartmentMirrorTest, AKinematicPrimaryBoxRisingUnderACompartmentBallLiftsIt) {
    makeScene(true);
    PhysicsActor* box = addKinematicBox(Vector3{1.0f, 0.0f, 1.0f});
    ASSERT_NE(box, nullptr);
    PhysicsActor* ball =
        addBall(Vector3{1.0f, kMirrorTestBoxTop + kMirrorTestBallRadius + 0.05f, 1.0f}, compartment);
    ASSERT_NE(ball, nullptr);
    steps(60);
    ASSERT_EQ(mirrors().mirroredObjectCount(), 1u);
    const float resting = heightOf(ball);
    ASSERT_NEAR(resting, kMirrorTestBoxTop + kMirrorTestBallRadius, 0.05f) << "resting on the copy";
    // 1 m/s upwards for one second: the box's top rises by 1.
    const float speed = 1.0f;
    const int count = 60;
    moveKinematic(box, Vector3{0.0f, speed * kMirrorTestStep, 0.0f}, count);
    const float lift = speed * kMirrorTestStep * count;
    ASSERT_NEAR(positionOf(box).y, lift, 1e-4f) << "the test's own check: the box followed its targets";
    EXPECT_NEAR(heightOf(ball), resting + lift, 0.005f)
        << "carried by the copy, which keeps up with its source";
    EXPECT_NEAR(velocityOf(ball).y, speed, 0.05f);
    EXPECT_NEAR(positionOf(ball).x, 1.0f, 1e-3f);
}

TEST_F(CompartmentMirrorTest, AKinematicPrimaryBoxSlidingUnderACompartmentBoxCarriesIt) {
    makeScene(true);
    PhysicsMaterialObject* material = scene->getMaterialFromIndex(0);
    ASSERT_NE(material, nullptr);
    material->setStaticFriction(0.8f);
    material->setDynamicFriction(0.6f);
    const float friction = material->getDynamicFriction();
    PhysicsActor* box = addKinematicBox(Vector3{1.0f, 0.0f, 1.0f});
    ASSERT_NE(box, nullptr);
    PhysicsActor* rider = addSmallBox(Vector3{0.0f, kMirrorTestBoxTop + kMirrorTestSmallBox + 0.01f, 1.0f});
    ASSERT_NE(rider, nullptr);
    steps(60);
    const Vector3 start = positionOf(rider);
    ASSERT_NEAR(start.y, kMirrorTestBoxTop + kMirrorTestSmallBox, 0.05f) << "resting on the copy";
    // 0.5 m/s along x for two seconds.
    const float speed = 0.5f;
    const int count = 120;
    moveKinematic(box, Vector3{speed * kMirrorTestStep, 0.0f, 0.0f}, count);
    const float path = speed * kMirrorTestStep * count;
    ASSERT_NEAR(positionOf(box).x, 1.0f + path, 1e-4f)
        << "the test's own check: the box followed its targets";
    EXPECT_NEAR(velocityOf(rider).x, speed, 0.02f) << "riding along at the box's speed";
    // Sliding friction brings the rider to the box's speed: it slips behind by at most v^2 / (2 mu g), and
    // by one step of the motion while the copy learns the box's speed.
    const float slip = speed * speed / (2.0f * friction * -kMirrorTestGravity) + speed * kMirrorTestStep;
    const float moved = positionOf(rider).x - start.x;
    EXPECT_GT(moved, path - slip - 0.01f);
    EXPECT_LT(moved, path + 0.01f);
    EXPECT_NEAR(positionOf(rider).y, start.y, 0.01f);
}

// The pose of a turn about y by the angle, at the position.
Matrix3x4 mirrorTestPose(const Vector3& position, float angle) {
    Matrix3x4 pose;
    pose.rotation.fromQuaternion(Quaternion{0.0f, std::sin(0.5f * angle), 0.0f, std::cos(0.5f * angle)});
    pose.translation = position;
    return pose;
}

void expectSamePose(const PhysicsActor& copy, const PhysicsActor& source, float tolerance) {
    Matrix3x4 a;
    Matrix3x4 b;
    copy.getWorldPose(a);
    source.getWorldPose(b);
    EXPECT_NEAR(a.translation.x, b.translation.x, tolerance);
    EXPECT_NEAR(a.translation.y, b.translation.y, tolerance);
    EXPECT_NEAR(a.translation.z, b.translation.z, tolerance);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(a.rotation.m[i], b.rotation.m[i], tolerance) << "rotation entry " << i;
    }
}

// A kinematic source that starts moving, keeps moving and stops has its copy where it is at the end of
// every step: the copy heads for the source's target of the coming step, not for where the source's last
// velocity would take it (which leaves the copy still for the first step, twice as fast for the second
// and one step past the source when it stops).
TEST_F(CompartmentMirrorTest, ACopyIsWhereItsKinematicSourceIsAfterEveryStepFromItsFirstMoveToItsStop) {
    struct Row {
        const char* name;
        Vector3 perStep;
        float turnPerStep;
    };
    const Row rows[] = {
        {"rising", Vector3{0.0f, 1.0f * kMirrorTestStep, 0.0f}, 0.0f},
        {"sliding", Vector3{0.5f * kMirrorTestStep, 0.0f, 0.25f * kMirrorTestStep}, 0.0f},
        {"turning", Vector3{0.0f, 0.0f, 0.0f}, 1.2f * kMirrorTestStep},
        {"sliding and turning", Vector3{0.5f * kMirrorTestStep, 0.0f, 0.0f}, -0.9f * kMirrorTestStep},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeScene(true);
        const Vector3 start{1.0f, 0.0f, 1.0f};
        PhysicsActor* box = addKinematicBox(start);
        ASSERT_NE(box, nullptr);
        ASSERT_NE(addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment), nullptr);
        steps(2);
        const PhysicsActor* copy = mirrors().copyOf(box->getShapes()[0], compartment);
        ASSERT_NE(copy, nullptr);
        expectSamePose(*copy, *box, 1e-5f);
        const int moving = 20;
        for (int i = 1; i <= moving; ++i) {
            SCOPED_TRACE(i);
            const Vector3 position{start.x + row.perStep.x * i, start.y + row.perStep.y * i,
                                   start.z + row.perStep.z * i};
            box->moveToPose(mirrorTestPose(position, row.turnPerStep * i));
            steps(1);
            expectSamePose(*box, *copy, 1e-4f);
            // The test's own check: the source is at its target.
            Matrix3x4 target = mirrorTestPose(position, row.turnPerStep * i);
            EXPECT_NEAR(positionOf(box).x, target.translation.x, 1e-5f);
            EXPECT_NEAR(positionOf(box).z, target.translation.z, 1e-5f);
        }
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE("stopped");
            steps(1);
            expectSamePose(*copy, *box, 1e-4f);
        }
        m_root->releaseScene(scene);
        scene = nullptr;
        compartment = nullptr;
    }
}

// A copy carries its source's shape flags from its making, and takes them again when they change: a
// compartment ball falls through the copy of a box that collides with nothing or is a trigger, and rests on
// it otherwise, as its twin on the source does.
TEST_F(CompartmentMirrorTest, ACopyCarriesItsSourcesShapeFlagsAndTakesTheirChanges) {
    struct Row {
        const char* name;
        uint32_t madeWith; // flags the source is made with besides the defaults
        int changeAtStep;  // -1: no change
        bool collidesAfterChange;
        // 1 resting on the copy, 0 fallen through it, -1 as its twin on the source, whichever that is (a
        // pair made before the flag was set stays in both scenes).
        int ballRests;
    };
    const Row rows[] = {
        {"made colliding", 0, -1, true, 1},
        {"made without collisions", kShapeFlagNoCollision, -1, false, 0},
        {"made a trigger", kShapeFlagTriggerEnter, -1, false, 0},
        {"collisions switched off under the resting ball", 0, 60, false, -1},
        {"collisions switched on before the ball arrives", kShapeFlagNoCollision, 1, true, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeScene(true);
        BoxShapeDescriptor shape;
        shape.dimensions = Vector3{1.5f, 0.5f, 1.5f};
        shape.localPose.translation = Vector3{1.0f, 0.0f, 1.0f};
        shape.flags |= row.madeWith;
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.shapes.pushBack(&shape);
        PhysicsActor* box = scene->createActor(actor);
        ASSERT_NE(box, nullptr);
        PhysicsShape* source = box->getShapes()[0];
        PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
        ASSERT_NE(ball, nullptr);
        // Its twin in the primary scene on the source itself.
        PhysicsActor* twin = addBall(Vector3{0.0f, kMirrorTestBallStartY, 0.0f}, nullptr);
        ASSERT_NE(twin, nullptr);
        const int count = 120;
        for (int i = 0; i < count; ++i) {
            if (i == row.changeAtStep) {
                source->setFlag(kShapeFlagNoCollision, !row.collidesAfterChange);
            }
            steps(1);
            const PhysicsActor* copy = mirrors().copyOf(source, compartment);
            if (copy == nullptr) {
                // A ball that fell through is paged out of the box's cells, and the copy goes.
                EXPECT_LT(heightOf(ball), kMirrorTestBoxTop - 2.0f) << i;
                continue;
            }
            ASSERT_EQ(copy->getShapeCount(), 1u);
            const PhysicsShape& copied = *copy->getShapes()[0];
            // Every flag of the first word as the source has it; the second word's bit set on every copy.
            EXPECT_EQ(copied.readFlag(~kShapeFlagSecondWord), source->readFlag(~kShapeFlagSecondWord)) << i;
            EXPECT_NE(copied.readFlag(kShapeFlagSecondWord), 0u) << i;
        }
        if (row.ballRests == 1) {
            EXPECT_NEAR(heightOf(ball), kMirrorTestBoxTop + kMirrorTestBallRadius, 0.05f);
        } else if (row.ballRests == 0) {
            EXPECT_LT(heightOf(ball), kMirrorTestBoxTop - 1.0f);
        }
        EXPECT_NEAR(heightOf(ball), heightOf(twin), 1e-3f) << "the copy collides as its source does";
        m_root->releaseScene(scene);
        scene = nullptr;
        compartment = nullptr;
    }
}

// Static primary geometry of the mesh kinds, each with its top surface at kMirrorTestMeshTop over
// [0, 8] x [0, 4]: the compartment's body falls in the paging cell at x 0 to 4, a primary-scene twin of it
// at x 4 to 8, so the twin is in no cell the compartment holds (and has no copy of its own there).
constexpr float kMirrorTestMeshTop = 0.25f;
constexpr uint32_t kMirrorTestMeshCellsX = 8;
constexpr uint32_t kMirrorTestMeshCellsZ = 4;
constexpr float kMirrorTestTwinOffset = 4.0f;

class CompartmentMirrorMeshTest : public CompartmentMirrorTest {
protected:
    void SetUp() override {
        CompartmentMirrorTest::SetUp();
        ASSERT_TRUE(initPhysicsCooking(&m_allocator, &m_stream));
    }
    void TearDown() override {
        closePhysicsCooking();
        CompartmentMirrorTest::TearDown();
    }

public:
    // A hull of the box [0, 8] x [top - 1, top] x [0, 4].
    PhysicsActor* addHull() {
        std::vector<Vector3> points;
        for (int i = 0; i < 8; ++i) {
            points.push_back({(i & 1) ? static_cast<float>(kMirrorTestMeshCellsX) : 0.0f,
                              (i & 2) ? kMirrorTestMeshTop : kMirrorTestMeshTop - 1.0f,
                              (i & 4) ? static_cast<float>(kMirrorTestMeshCellsZ) : 0.0f});
        }
        MeshDescription description;
        description.vertexCount = 8;
        description.pointStride = sizeof(Vector3);
        description.points = points.data();
        description.flags = kConvexFlagComputeHull;
        PhysicsByteStream cooked;
        if (!cookConvexMesh(description, cooked)) {
            return nullptr;
        }
        ConvexShapeDescriptor shape;
        shape.mesh = m_root->createConvexMesh(cooked);
        return shape.mesh != nullptr ? addStatic(shape) : nullptr;
    }
    // A grid of unit squares (two triangles each) at y = top, facing up.
    PhysicsActor* addTriangleGrid() {
        const uint32_t nx = kMirrorTestMeshCellsX, nz = kMirrorTestMeshCellsZ;
        std::vector<Vector3> points;
        for (uint32_t z = 0; z <= nz; ++z) {
            for (uint32_t x = 0; x <= nx; ++x) {
                points.push_back({static_cast<float>(x), kMirrorTestMeshTop, static_cast<float>(z)});
            }
        }
        std::vector<uint32_t> indices;
        for (uint32_t z = 0; z < nz; ++z) {
            for (uint32_t x = 0; x < nx; ++x) {
                const uint32_t a = z * (nx + 1) + x, b = a + 1, c = a + nx + 1, d = c + 1;
                indices.insert(indices.end(), {a, c, b, b, c, d});
            }
        }
        MeshDescription description;
        description.vertexCount = static_cast<uint32_t>(points.size());
        description.triangleCount = static_cast<uint32_t>(indices.size() / 3);
        description.pointStride = sizeof(Vector3);
        description.triangleStride = 3 * sizeof(uint32_t);
        description.points = points.data();
        description.triangles = indices.data();
        PhysicsByteStream cooked;
        if (!cookTriangleMesh(description, cooked)) {
            return nullptr;
        }
        TriangleMeshShapeDescriptor shape;
        shape.mesh = m_root->createTriangleMesh(cooked);
        return shape.mesh != nullptr ? addStatic(shape) : nullptr;
    }
    // A flat heightfield (rows along x, columns along z) whose samples of 250 at a height scale of 0.001
    // put its surface at y = top.
    PhysicsActor* addHeightfield() {
        const uint32_t rows = kMirrorTestMeshCellsX + 1, columns = kMirrorTestMeshCellsZ + 1;
        std::vector<HeightfieldSample> samples(size_t{rows} * columns, HeightfieldSample{250, 1, 1});
        HeightFieldDescriptor grid;
        grid.rowCount = rows;
        grid.columnCount = columns;
        grid.sampleStride = sizeof(HeightfieldSample);
        grid.samples = samples.data();
        HeightfieldShapeDescriptor shape;
        shape.heightField = m_root->createHeightField(grid, samples.size() * sizeof(HeightfieldSample));
        shape.heightScale = 0.001f;
        return shape.heightField != nullptr ? addStatic(shape) : nullptr;
    }
    // The shape on an actor at the origin: static, or on a kinematic body when m_kinematicSources is set.
    PhysicsActor* addStatic(ShapeDescriptor& shape) {
        BodyDescriptor body;
        body.flags |= api::kBodyFlagKinematic;
        body.mass = 1.0f;
        body.principalInertia = Vector3{1.0f, 1.0f, 1.0f};
        ActorDescriptor actor;
        actor.worldPose.rotation.setIdentity();
        actor.worldPose.translation = Vector3{0.0f, 0.0f, 0.0f};
        actor.shapes.pushBack(&shape);
        if (m_kinematicSources) {
            actor.body = &body;
            actor.density = 0.0f;
        }
        return scene->createActor(actor);
    }

    bool m_kinematicSources = false;
};

// The copy collides as its source does: the compartment's body comes to rest where its twin does on the
// source in the primary scene (the twin in free fall would be far below).
TEST_F(CompartmentMirrorMeshTest, ACompartmentBodyRestsOnTheCopyOfAStaticHullMeshOrHeightfieldAsOnItsSource) {
    struct Row {
        const char* name;
        PhysicsActor* (CompartmentMirrorMeshTest::*add)();
        bool ball;
    };
    const Row rows[] = {{"convex hull", &CompartmentMirrorMeshTest::addHull, false},
                        {"triangle mesh", &CompartmentMirrorMeshTest::addTriangleGrid, true},
                        {"heightfield", &CompartmentMirrorMeshTest::addHeightfield, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeScene(true);
        ASSERT_NE((this->*row.add)(), nullptr);
        const Vector3 start{1.3f, kMirrorTestBallStartY, 1.7f};
        const Vector3 twinStart{start.x + kMirrorTestTwinOffset, start.y, start.z};
        PhysicsActor* body = row.ball ? addBall(start, compartment) : addSmallBox(start, compartment);
        PhysicsActor* twin = row.ball ? addBall(twinStart, nullptr) : addSmallBox(twinStart, nullptr);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(twin, nullptr);
        const int count = 90;
        steps(count);
        EXPECT_EQ(mirrors().mirroredObjectCount(), 1u) << "the geometry's copy only";
        ASSERT_GT(heightOf(twin), mirrorTestFreeFall(kMirrorTestBallStartY, count * kMirrorTestStep) + 5.0f)
            << "the test's own check: the twin rests on the source";
        EXPECT_NEAR(heightOf(body), heightOf(twin), 1e-3f) << "resting on the copy as the twin on the source";
        m_root->releaseScene(scene);
        scene = nullptr;
        compartment = nullptr;
    }
}

// The copies of a triangle mesh and of a heightfield on a kinematic body follow it: a compartment ball
// resting on the copy is lifted with the source as it rises (the source's own path gives the lift).
TEST_F(CompartmentMirrorMeshTest, TheCopyOfAKinematicTriangleMeshOrHeightfieldLiftsACompartmentBall) {
    struct Row {
        const char* name;
        PhysicsActor* (CompartmentMirrorMeshTest::*add)();
    };
    const Row rows[] = {{"triangle mesh", &CompartmentMirrorMeshTest::addTriangleGrid},
                        {"heightfield", &CompartmentMirrorMeshTest::addHeightfield}};
    m_kinematicSources = true;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeScene(true);
        PhysicsActor* source = (this->*row.add)();
        ASSERT_NE(source, nullptr);
        ASSERT_TRUE(source->isDynamic()) << "the test's own check: the source is on a body";
        PhysicsActor* ball =
            addBall(Vector3{1.3f, kMirrorTestMeshTop + kMirrorTestBallRadius + 0.05f, 1.7f}, compartment);
        ASSERT_NE(ball, nullptr);
        steps(60);
        ASSERT_EQ(mirrors().mirroredObjectCount(), 1u);
        ASSERT_NE(mirrors().copyOf(source->getShapes()[0], compartment), nullptr);
        const float resting = heightOf(ball);
        // Mesh pairs rest at both shapes' skins, below the radius over the surface.
        ASSERT_GT(resting, kMirrorTestMeshTop) << "resting on the copy";
        ASSERT_LT(resting, kMirrorTestMeshTop + kMirrorTestBallRadius + 0.01f);
        ASSERT_NEAR(velocityOf(ball).y, 0.0f, 0.01f) << "at rest";
        const float speed = 1.0f;
        const int count = 60;
        moveKinematic(source, Vector3{0.0f, speed * kMirrorTestStep, 0.0f}, count);
        const float lift = speed * kMirrorTestStep * count;
        ASSERT_NEAR(positionOf(source).y, lift, 1e-4f)
            << "the test's own check: the source followed its targets";
        EXPECT_NEAR(heightOf(ball), resting + lift, 0.005f);
        EXPECT_NEAR(velocityOf(ball).y, speed, 0.05f);
        m_root->releaseScene(scene);
        scene = nullptr;
        compartment = nullptr;
    }
}

// A simulation object of a compartment's scene core that records the shapes it is told to drop.
class ShapeDropRecorder final : public ManagedObject {
public:
    ShapeDropRecorder(ManagedObjectTable* table, uint32_t id, std::vector<ShapeCore*>* dropped)
        : ManagedObject(table, id), m_dropped(dropped) {}
    uint32_t getIterationCount() const override { return 1; }
    bool isIdle() const override { return true; }
    uint32_t getStateFlags() const override { return 0; }
    void onShapeRemoved(ShapeCore* shape) override { m_dropped->push_back(shape); }
    void onShapeRemovedLate(ShapeCore*) override {}
    bool initialise(const ManagedObjectDescriptor&) override { return true; }
    bool visualise(void*) override { return false; }
    void onRelease(uint32_t) override {}
    void prepare() override {}
    void integrate(float) override {}
    void setupConstraints() override {}
    void solve(float) override {}
    void finish(float) override {}
    void fetchResults() override {}
    void afterBroadPhase() override {}
    void runPendingHook() override {}
    void onLinkedShapeRemoved(ShapeCore*) override {}

private:
    std::vector<ShapeCore*>* m_dropped;
};

ShapeCore* mirrorTestShapeCore(PhysicsShape* shape) {
    return api::sceneObjectLowLevelShape(shapeObjectOf(shape)->getCore());
}

// Released primary shapes, one by one or with their actor, are dropped by the simulation objects of the
// compartments; a compartment actor's shape is dropped once, by its own scene core's release.
TEST_F(CompartmentMirrorTest, TheCompartmentsObjectsDropReleasedShapes) {
    makeScene(true);
    static std::vector<ShapeCore*>* dropped = nullptr;
    std::vector<ShapeCore*> log;
    dropped = &log;
    ManagedObjectDescriptor descriptor;
    descriptor.objectSize = sizeof(ShapeDropRecorder);
    descriptor.construct = [](void* memory, ManagedObjectTable* table, uint32_t id,
                              const ManagedObjectDescriptor&) -> ManagedObject* {
        return new (memory) ShapeDropRecorder(table, id, dropped);
    };
    ASSERT_NE(compartment->getLowLevelScene()->registerManagedObject(descriptor), nullptr);
    // Both boxes away from the ball's cell: they have no copies, whose release the compartment's scene core
    // would tell its objects of as well.
    PhysicsActor* boxes = addStaticBoxes({Vector3{20.0f, 0.0f, 20.0f}, Vector3{40.0f, 0.0f, 40.0f}});
    PhysicsActor* other = addStaticBoxes({Vector3{60.0f, 0.0f, 60.0f}, Vector3{80.0f, 0.0f, 80.0f}});
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
    ASSERT_NE(boxes, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_NE(ball, nullptr);
    steps(1);
    ASSERT_TRUE(log.empty());
    ShapeCore* first = mirrorTestShapeCore(boxes->getShapes()[0]);
    ShapeCore* second = mirrorTestShapeCore(boxes->getShapes()[1]);
    ShapeCore* single = mirrorTestShapeCore(other->getShapes()[1]);
    other->releaseShape(*other->getShapes()[1]);
    EXPECT_EQ(log, std::vector<ShapeCore*>({single}));
    scene->releaseActor(boxes);
    EXPECT_EQ(log, std::vector<ShapeCore*>({single, first, second}));
    log.clear();
    ShapeCore* ballShape = mirrorTestShapeCore(ball->getShapes()[0]);
    scene->releaseActor(ball);
    EXPECT_EQ(log, std::vector<ShapeCore*>({ballShape}));
    dropped = nullptr;
}

// What a source's setters change reaches its copy at the next step: the ball resting on the copy of a box
// follows the box's top to where the change puts it.
TEST_F(CompartmentMirrorTest, ACopyTakesItsSourcesChangedDimensionsAndLocalPose) {
    struct Row {
        const char* name;
        bool kinematic;
        void (*change)(PhysicsShape& box);
        float newTop;
    };
    const Row rows[] = {
        {"static box made twice as high", false,
         [](PhysicsShape& box) {
             static_cast<PhysicsBoxShape&>(box).setDimensions(Vector3{1.5f, 1.0f, 1.5f});
         },
         1.0f},
        {"kinematic box's shape lowered by 0.5", true,
         [](PhysicsShape& box) {
             box.setLocalPosition(Vector3{0.0f, -0.5f, 0.0f});
         },
         0.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        makeScene(true);
        PhysicsActor* box = row.kinematic ? addKinematicBox(Vector3{1.0f, 0.0f, 1.0f})
                                          : addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}});
        ASSERT_NE(box, nullptr);
        PhysicsActor* ball =
            addBall(Vector3{1.0f, kMirrorTestBoxTop + kMirrorTestBallRadius + 0.05f, 1.0f}, compartment);
        ASSERT_NE(ball, nullptr);
        steps(60);
        const float offset = heightOf(ball) - kMirrorTestBoxTop;
        ASSERT_NEAR(offset, kMirrorTestBallRadius, 0.05f) << "resting on the copy";
        row.change(*box->getShapes()[0]);
        steps(90);
        EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
        EXPECT_NEAR(heightOf(ball), row.newTop + offset, 0.01f);
        m_root->releaseScene(scene);
        scene = nullptr;
        compartment = nullptr;
    }
}

// A compartment's paging update reports its cells to the mirror manager at once when the compartments step
// synchronously; otherwise they wait in the stepper's queue until it is flushed.
TEST_F(CompartmentMirrorTest, SynchronousCompartmentsPageStraightIntoTheMirrorManager) {
    struct Row {
        uint32_t sceneFlags;
        bool direct;
    };
    const Row rows[] = {{0, false}, {kSceneFlagSynchronousCompartments, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sceneFlags);
        makeScene(true, row.sceneFlags);
        ASSERT_NE(addStaticBoxes({Vector3{101.0f, 0.0f, 101.0f}}), nullptr);
        PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, compartment);
        ASSERT_NE(ball, nullptr);
        steps(1);
        ASSERT_EQ(mirrors().heldCellCount(), 1u);
        ASSERT_EQ(mirrors().mirroredObjectCount(), 0u) << "no primary shape in the first cell";
        // Into the box's cell, then the paging update alone (outside a step).
        ball->setWorldPosition(Vector3{101.0f, kMirrorTestBallStartY, 101.0f});
        CompartmentStepper* stepper = compartment->getStepper();
        stepper->updatePaging();
        EXPECT_EQ(stepper->getPagingEventCount(), row.direct ? 0u : 2u);
        EXPECT_EQ(mirrors().mirroredObjectCount(), row.direct ? 1u : 0u) << "the new cell is filled at once";
        stepper->flushPagingEvents();
        EXPECT_EQ(mirrors().heldCellCount(), 1u) << "the new cell only";
        EXPECT_EQ(mirrors().mirroredObjectCount(), 1u);
        m_root->releaseScene(scene);
        scene = nullptr;
        compartment = nullptr;
    }
}

TEST_F(CompartmentMirrorTest, WithoutCompartmentsNothingIsMirrored) {
    makeScene(false);
    ASSERT_NE(addStaticBoxes({Vector3{1.0f, 0.0f, 1.0f}}), nullptr);
    PhysicsActor* ball = addBall(Vector3{1.0f, kMirrorTestBallStartY, 1.0f}, nullptr);
    ASSERT_NE(ball, nullptr);
    steps(30);
    EXPECT_EQ(mirrors().clientCount(), 0u);
    EXPECT_EQ(mirrors().heldCellCount(), 0u);
    EXPECT_EQ(mirrors().mirroredObjectCount(), 0u);
    EXPECT_EQ(mirrors().inStepFlag(), 0u) << "the passes ran and the step flag was cleared";
}

} // namespace

} // namespace vireo::physicssdk
