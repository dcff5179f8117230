// A shape's cached global pose and the world-space records made from it: the cache is recomputed exactly
// when the body's poseChangeCount changed (a pose written without counting is not seen, a counted one is),
// a new shape recomputes on its first request, a local pose change resets the stamp, a shape without a
// body keeps its stored matrix; random body and local poses against a double-precision composition; the
// previous global pose from the body's previous mass pose; and the box, sphere, capsule and segment
// records, with the degenerate capsule of half height 0, and the sweep box built from parts.
#include "GeometryTestScene.h"

#include "physics-sdk/scenecore/ShapeWorldRecords.h"

#include <gtest/gtest.h>

#include <numbers>
#include <random>

namespace vireo::physicssdk::geometrytest {

class ShapeGlobalPoseTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        body = makeBody(awakeDescriptor());
    }
    ShapeCreationRecord bodyRecord(const Vector3& position, const Quaternion& orientation) const {
        ShapeCreationRecord record;
        record.body = body;
        record.localPosition = position;
        record.localOrientation = orientation;
        return record;
    }
    RigidBodyCore* body = nullptr;
};

TEST_F(ShapeGlobalPoseTest, TheCacheIsRecomputedExactlyWhenTheBodysCounterChanged) {
    BoxShape* box = makeShape<BoxShape>(bodyRecord(Vector3{1.0f, 0.0f, 0.0f}, Quaternion{0, 0, 0, 1}), body,
                                        Vector3{1.0f, 1.0f, 1.0f});
    body->setGlobalPosition(Vector3{0.0f, 5.0f, 0.0f});
    const Matrix3x4* first = box->getGlobalPose();
    EXPECT_EQ(first->translation.x, 1.0f);
    EXPECT_EQ(first->translation.y, 5.0f);
    EXPECT_EQ(box->globalPoseStamp, body->poseChangeCount);

    // The pose written behind the counter's back: the cache does not see it.
    body->pose.position.set(0.0f, 7.0f, 0.0f);
    const Matrix3x4* same = box->getGlobalPose();
    EXPECT_EQ(same, first);
    EXPECT_EQ(same->translation.y, 5.0f);

    // Counted: the next request composes again.
    body->countPoseChange();
    EXPECT_EQ(box->getGlobalPose()->translation.y, 7.0f);
    EXPECT_EQ(box->getGlobalPose(), first);
}

TEST_F(ShapeGlobalPoseTest, ANewShapeRecomputesOnItsFirstRequest) {
    body->setGlobalPosition(Vector3{2.0f, 3.0f, 4.0f});
    SphereShape* sphere =
        makeShape<SphereShape>(bodyRecord(Vector3{1.0f, 1.0f, 1.0f}, Quaternion{0, 0, 0, 1}), body, 1.0f);
    // The constructor put the local pose into the cache; the first request adds the body's.
    EXPECT_EQ(sphere->globalPose.translation.x, 1.0f);
    const Matrix3x4* pose = sphere->getGlobalPose();
    EXPECT_EQ(pose->translation.x, 3.0f);
    EXPECT_EQ(pose->translation.y, 4.0f);
    EXPECT_EQ(pose->translation.z, 5.0f);
}

TEST_F(ShapeGlobalPoseTest, ALocalPoseChangeIsSeenWithoutABodyMove) {
    SphereShape* sphere =
        makeShape<SphereShape>(bodyRecord(Vector3{0, 0, 0}, Quaternion{0, 0, 0, 1}), body, 1.0f);
    sphere->getGlobalPose();
    const int32_t count = body->poseChangeCount;
    sphere->setLocalPosition(Vector3{0.0f, 0.0f, 3.0f});
    EXPECT_EQ(body->poseChangeCount, count);
    EXPECT_EQ(sphere->getGlobalPose()->translation.z, 3.0f);
}

TEST_F(ShapeGlobalPoseTest, AShapeWithoutABodyKeepsItsStoredMatrix) {
    ShapeCreationRecord record;
    record.localPosition.set(1.0f, 2.0f, 3.0f);
    record.localOrientation = axisAngle(1, 0, 0, 0.5);
    SphereShape* sphere = makeShape<SphereShape>(record, nullptr, 1.0f);
    const MatrixPoseD expected = composeD(PoseD{{0, 0, 0}, {0, 0, 0, 1}}, toPoseD(sphere->localPose));
    expectMatrixNear(*sphere->getGlobalPose(), expected, 1e-6);
    sphere->globalPose.translation.set(9.0f, 9.0f, 9.0f);
    body->countPoseChange();
    EXPECT_EQ(sphere->getGlobalPose()->translation.x, 9.0f);
    EXPECT_EQ(sphere->getGlobalPose()->translation.z, 9.0f);
}

TEST_F(ShapeGlobalPoseTest, RandomPosesComposeAsInDoublePrecision) {
    std::mt19937 random(1040);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    auto randomQuaternion = [&] {
        return axisAngle(unit(random), unit(random), unit(random) + 2.0, std::numbers::pi * unit(random));
    };
    auto randomVector = [&](double scale) {
        return Vector3{float(scale * unit(random)), float(scale * unit(random)), float(scale * unit(random))};
    };
    for (int i = 0; i < 500; ++i) {
        CapsuleShape* capsule =
            makeShape<CapsuleShape>(bodyRecord(randomVector(3), randomQuaternion()), body, 0.5f, 1.5f);
        RigidPose bodyPose{randomVector(50), randomQuaternion()};
        body->setGlobalPose(bodyPose);
        const MatrixPoseD expected = composeD(toPoseD(body->pose), toPoseD(capsule->localPose));
        expectMatrixNear(*capsule->getGlobalPose(), expected, 1e-4);

        Segment segment;
        capsuleShapeWorldSegment(*capsule, segment);
        for (int k = 0; k < 3; ++k) {
            const double axis = expected.r[3 * k + 1];
            ASSERT_NEAR(*segment.second.componentAt(k), expected.t[k] + 1.5 * axis, 1e-4);
            ASSERT_NEAR(*segment.first.componentAt(k), expected.t[k] - 1.5 * axis, 1e-4);
        }
    }
}

TEST_F(ShapeGlobalPoseTest, ThePreviousPoseComesFromThePreviousMassPose) {
    BodyCoreDescriptor descriptor = awakeDescriptor();
    descriptor.massLocalPosition.set(0.0f, 1.0f, 0.0f);
    RigidBodyCore* moving = makeBody(descriptor);
    ShapeCreationRecord record;
    record.body = moving;
    record.localPosition.set(2.0f, 0.0f, 0.0f);
    SphereShape* sphere = makeShape<SphereShape>(record, moving, 1.0f);
    moving->setGlobalPosition(Vector3{10.0f, 0.0f, 0.0f});
    // The step moves the mass frame on; the previous pose stays where the step began.
    moving->setMassPose(moving->massPose.rotation, Vector3{20.0f, 1.0f, 0.0f});
    moving->updateActorPose();
    EXPECT_EQ(sphere->getGlobalPose()->translation.x, 22.0f);
    const Matrix3x4& previous = sphere->getPreviousGlobalPose();
    EXPECT_EQ(previous.translation.x, 12.0f);
    EXPECT_EQ(previous.translation.y, 0.0f);
    EXPECT_EQ(sphere->previousPoseStamp, moving->poseChangeCount);
}

TEST_F(ShapeGlobalPoseTest, WorldRecordsOfBoxSphereAndCapsuleShapes) {
    const Quaternion turn = axisAngle(0, 0, 1, std::numbers::pi / 2);
    body->setGlobalPose(RigidPose{{1.0f, 2.0f, 3.0f}, Quaternion{0, 0, 0, 1}});
    BoxShape* box = makeShape<BoxShape>(bodyRecord(Vector3{0, 0, 0}, turn), body, Vector3{1.0f, 2.0f, 3.0f});
    OrientedBox world;
    boxShapeWorldBox(*box, world);
    EXPECT_EQ(world.centre.x, 1.0f);
    EXPECT_EQ(world.extents.y, 2.0f);
    EXPECT_EQ(std::memcmp(&world.rotation, &box->getGlobalPose()->rotation, sizeof(Matrix3x3)), 0);

    SphereShape* sphere =
        makeShape<SphereShape>(bodyRecord(Vector3{0, 1, 0}, Quaternion{0, 0, 0, 1}), body, 0.75f);
    Sphere ball;
    sphereShapeWorldSphere(*sphere, ball);
    EXPECT_EQ(ball.centre.y, 3.0f);
    EXPECT_EQ(ball.radius, 0.75f);

    // A capsule turned a quarter about z lies along -x.
    CapsuleShape* capsule = makeShape<CapsuleShape>(bodyRecord(Vector3{0, 0, 0}, turn), body, 0.25f, 2.0f);
    Capsule pill;
    capsuleShapeWorldCapsule(*capsule, pill);
    EXPECT_NEAR(pill.segment.second.x, -1.0f, 1e-6);
    EXPECT_NEAR(pill.segment.first.x, 3.0f, 1e-6);
    EXPECT_NEAR(pill.segment.first.y, 2.0f, 1e-6);
    EXPECT_EQ(pill.radius, 0.25f);

    CapsuleShape* flat = makeShape<CapsuleShape>(bodyRecord(Vector3{0, 0, 1}, turn), body, 0.25f, 0.0f);
    Segment point;
    capsuleShapeWorldSegment(*flat, point);
    EXPECT_EQ(std::memcmp(&point.first, &point.second, sizeof(Vector3)), 0);
    EXPECT_EQ(std::memcmp(&point.first, &flat->getGlobalPose()->translation, sizeof(Vector3)), 0);

    EXPECT_EQ(bodyPoseAddress(*body), &body->pose);
    EXPECT_EQ(shapeKindData(*capsule), &capsule->radius);
}

TEST(SweepBoxTest, PartsWithNeitherCentreNorRotationGiveABoxAtTheOriginWithIdentityAxes) {
    SweepBox box;
    std::memset(&box, 0x7F, sizeof(box));
    SweepBox::fromParts(box, Vector3{1.0f, 2.0f, 3.0f}, nullptr, nullptr);
    EXPECT_TRUE(box.centre.isZero());
    EXPECT_EQ(box.extents.z, 3.0f);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(box.axes.at(r, c), r == c ? 1.0f : 0.0f);
        }
    }
    // With a rotation the axes are its transpose: row i is the box's axis i in the world.
    Matrix3x3 rotation;
    rotation.fromQuaternion(axisAngle(1, 2, 3, 0.7));
    const Vector3 centre{4.0f, 5.0f, 6.0f};
    SweepBox::fromParts(box, Vector3{1.0f, 1.0f, 1.0f}, &centre, &rotation);
    EXPECT_EQ(box.centre.y, 5.0f);
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(box.axes.at(r, c), rotation.at(c, r));
        }
    }
}

} // namespace vireo::physicssdk::geometrytest
