// Covers point-contact pairs: points oriented to the pair's first body, persistent entries kept with their
// low-level constraints while the points stay put, rebuilt when a point is added or a normal turns past
// the match angle, the tangential drift of an anchored entry, wheel pairs that store nothing and write the
// stream, the actor flag that keeps an entry without a constraint, a dominance change that releases every
// constraint, the release pass, and the reported points and forces.

#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/FakeLowLevelPairs.h"
#include "physics-sdk/scenecore/GeometryTestScene.h"
#include "physics-sdk/scenecore/WheelShape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vireo::physicssdk::geometrytest {
namespace {

class PointContactPairsTest : public GeometryTestScene {
protected:
    void SetUp() override {
        GeometryTestScene::SetUp();
        fake.install();
        manager.scene = scene.get();
        body0 = makeBody(awakeDescriptor());
        body1 = makeBody(awakeDescriptor());
        body0->lowLevelBody = 0x300101;
        body1->lowLevelBody = 0x300102;
        body0->dominanceGroup = 1;
        body1->dominanceGroup = 2;
        ShapeCreationRecord record;
        record.body = body0;
        record.skinWidth = 0.01f;
        shape0 = makeShape<BoxShape>(record, body0, Vector3{1.0f, 1.0f, 1.0f});
        record.body = body1;
        record.skinWidth = 0.03f;
        shape1 = makeShape<BoxShape>(record, body1, Vector3{1.0f, 1.0f, 1.0f});
        actorPair.actors[0] = body0;
        actorPair.actors[1] = body1;
        actorPair.scene = scene.get();
        pair = std::make_unique<PointContactPair>(shape0, shape1, &actorPair, &manager);
        scene->setTimeStep(0.25f);
    }
    void TearDown() override {
        pair.reset();
        actorPair.stream.stream.destroy();
        manager.reportList.release();
        GeometryTestScene::TearDown();
    }
    // Two points on top of body 1, normal up for shape 0 (given as shape 1's, so they are turned).
    void addTwoPoints(float offset = 0.0f, const Vector3& normal = {0.0f, 1.0f, 0.0f}) {
        pair->addContactPoint(shape1, shape0, -0.01f, {0.5f + offset, 1.0f, 0.0f}, normal, 7, 8);
        pair->addContactPoint(shape1, shape0, -0.02f, {-0.5f + offset, 1.0f, 0.0f}, normal, 9, 10);
    }
    std::vector<LowLevelHandle> handles() const {
        std::vector<LowLevelHandle> out;
        for (uint32_t i = 0; i < pair->pointConstraints.size(); ++i) {
            out.push_back(pair->pointConstraints[i].handle);
        }
        return out;
    }

    FakeLowLevelPairs fake;
    PairManager manager{nullptr};
    ActorPair actorPair;
    RigidBodyCore* body0 = nullptr;
    RigidBodyCore* body1 = nullptr;
    BoxShape* shape0 = nullptr;
    BoxShape* shape1 = nullptr;
    std::unique_ptr<PointContactPair> pair;
};

TEST_F(PointContactPairsTest, PointsAreOrientedToThePairsFirstBody) {
    addTwoPoints();
    ASSERT_EQ(pair->contactPoints.size(), 2u);
    const ContactPointRecord& r = pair->contactPoints[0];
    EXPECT_EQ(r.shapeA, shape0);
    EXPECT_EQ(r.shapeB, shape1);
    EXPECT_EQ(r.normal.y, -1.0f);
    EXPECT_EQ(r.featureA, 8);
    EXPECT_EQ(r.featureB, 7);
    EXPECT_TRUE(pair->hasFlag(kPairFlagTouchMark | kPairFlagTouchSeen));
}

TEST_F(PointContactPairsTest, PointsThatStayPutKeepTheirEntriesAndAnExtraPointRebuildsAll) {
    addTwoPoints();
    pair->finishStep();
    ASSERT_EQ(fake.pointRecords.size(), 2u);
    const std::vector<LowLevelHandle> first = handles();
    EXPECT_NEAR(fake.pointRecords[0].separation.x, 0.01f + 0.03f - 0.01f, 1e-7);
    EXPECT_EQ(fake.pointRecords[0].bodies[0], body0->lowLevelBody);
    EXPECT_EQ(fake.pointRecords[0].bodies[1], body1->lowLevelBody);
    pair->releaseInactivePointConstraints();

    // Moved by less than the match radius (the skins times the offset scale) on both bodies.
    const float radius = (0.01f + 0.03f) * kConstraintOffsetScale;
    addTwoPoints(0.5f * radius);
    pair->finishStep();
    EXPECT_EQ(handles(), first);
    EXPECT_EQ(fake.pointRecords.size(), 2u);
    EXPECT_TRUE(fake.releasedPoints.empty());
    // The anchored entry's drift: both local points now lie at the same world point, so no offset.
    EXPECT_NEAR(pair->pointConstraints[0].tangential[0], 0.0f, 1e-6);
    pair->releaseInactivePointConstraints();

    addTwoPoints(0.5f * radius);
    pair->addContactPoint(shape0, shape1, 0.0f, {0, 1, 0}, {0, -1, 0}, 1, 2);
    pair->finishStep();
    EXPECT_EQ(fake.releasedPoints, first);
    EXPECT_EQ(pair->pointConstraints.size(), 3u);
    EXPECT_EQ(fake.pointRecords.size(), 5u);
}

TEST_F(PointContactPairsTest, ANormalTurnedPastTheMatchAngleRebuildsTheEntries) {
    addTwoPoints();
    pair->finishStep();
    pair->releaseInactivePointConstraints();
    const std::vector<LowLevelHandle> first = handles();
    // Turned by an angle whose cosine is just below the match cosine.
    const float angle = std::acos(kPointMatchNormalDot) * 1.5f;
    addTwoPoints(0.0f, {std::sin(angle), std::cos(angle), 0.0f});
    pair->finishStep();
    EXPECT_EQ(fake.releasedPoints, first);
    EXPECT_EQ(fake.pointRecords.size(), 4u);
    // Within the angle the entries stay.
    pair->releaseInactivePointConstraints();
    const std::vector<LowLevelHandle> second = handles();
    const float small = std::acos(kPointMatchNormalDot) * 0.5f + angle;
    addTwoPoints(0.0f, {std::sin(small), std::cos(small), 0.0f});
    pair->finishStep();
    EXPECT_EQ(handles(), second);
}

TEST_F(PointContactPairsTest, AWheelPairStoresNoRecordsAndItsPointsGoToTheStreamAndTheWheel) {
    ShapeCreationRecord record;
    record.kind = kShapeWheel;
    record.body = body1;
    WheelCoreDescriptor descriptor;
    descriptor.radius = 0.5f;
    descriptor.suspensionTravel = 0.5f;
    shapes.push_back(
        std::make_unique<WheelShape>(record, descriptor, scene.get(), body1, scene->shapeIds.take()));
    auto* wheel = static_cast<WheelShape*>(shapes.back().get());
    body1->attachShape(wheel);
    PointContactPair wheelPair(shape0, wheel, &actorPair, &manager);
    scene->stepStamp = 3;
    // A hit half a radius below the wheel's centre, on shape 0, its feature 2 and material 6.
    const Vector3 centre = wheel->getGlobalPose()->translation;
    wheelPair.addContactPoint(wheel, shape0, -0.05f, {centre.x, centre.y - 0.25f, centre.z}, {0, 1, 0}, 1, 2,
                              5, 6);
    WheelContactData contact{};
    EXPECT_EQ(wheel->getContact(contact), nullptr) << "published at the wheel's own step";
    wheel->publishContact();
    ASSERT_EQ(wheel->getContact(contact), shape0);
    EXPECT_EQ(contact.point.y, centre.y - 0.25f);
    EXPECT_EQ(contact.otherMaterial, 6u);
    EXPECT_EQ(wheelPair.contactPoints.size(), 0u);
    EXPECT_EQ(wheelPair.stateByte, kPointPairWheelPath);
    EXPECT_EQ(actorPair.stream.pointCount, 1u);
    EXPECT_EQ(actorPair.streamStamp, 3u);
    // The written normal is for the pair's first shape.
    const uint32_t* w = actorPair.stream.words();
    float ny;
    std::memcpy(&ny, w + 1 + 5 + 1, sizeof ny);
    EXPECT_EQ(ny, -1.0f);
}

TEST_F(PointContactPairsTest, AnActorWithTheNoConstraintFlagGetsNoLowLevelConstraint) {
    body1->actorFlags |= 0x2;
    addTwoPoints();
    pair->finishStep();
    EXPECT_EQ(pair->pointConstraints.size(), 2u);
    EXPECT_TRUE(fake.pointRecords.empty());
    EXPECT_EQ(handles(), std::vector<LowLevelHandle>({0, 0}));
}

TEST_F(PointContactPairsTest, ADominanceChangeReleasesEveryConstraintAndTheNextSyncMakesThemAgain) {
    scene->setDominancePair(1, 2, 1.0f, 1.0f);
    addTwoPoints();
    pair->finishStep();
    const std::vector<LowLevelHandle> first = handles();
    for (LowLevelHandle h : first) {
        fake.point(h).floats[16] = 1.0f;
        fake.point(h).floats[17] = 1.0f;
    }
    pair->markRefresh(kRefreshDominance);
    pair->refreshPointPair();
    EXPECT_TRUE(fake.releasedPoints.empty()) << "unchanged dominance keeps them";

    scene->setDominancePair(1, 2, 0.0f, 1.0f);
    pair->markRefresh(kRefreshDominance);
    pair->refreshPointPair();
    EXPECT_EQ(fake.releasedPoints, first);
    EXPECT_EQ(pair->pointConstraints.size(), 0u);
    addTwoPoints();
    pair->finishStep();
    ASSERT_EQ(fake.pointRecords.size(), 4u);
    EXPECT_EQ(fake.pointRecords[2].dominance[0], 0.0f);
    EXPECT_EQ(fake.pointRecords[2].dominance[1], 1.0f);
}

TEST_F(PointContactPairsTest, TheReleasePassDropsUnmatchedEntriesWithConstraintsAndClearsTheActiveMarks) {
    addTwoPoints();
    pair->finishStep();
    pair->releaseInactivePointConstraints();
    EXPECT_EQ(pair->pointConstraints.size(), 2u);
    EXPECT_EQ(pair->pointConstraints[0].active, 0);
    pair->releaseInactivePointConstraints();
    EXPECT_EQ(pair->pointConstraints.size(), 0u);
    EXPECT_EQ(fake.releasedPoints.size(), 2u);
}

TEST_F(PointContactPairsTest, ReportedPointsCarryTheSeparationAndTheForcesSplitAlongTheNormal) {
    addTwoPoints();
    pair->finishStep();
    const Vector3 impulse{4.0f, 1.0f, 0.0f};
    for (LowLevelHandle h : handles()) {
        fake.point(h).vectors[4] = impulse;
    }
    scene->stepStamp = 9;
    actorPair.stream.reset();
    pair->flags |= kPairFlagReportPoints | kPairFlagReportForces;
    pair->prepareForceRecord();
    pair->reportPointContacts();
    EXPECT_EQ(actorPair.stream.pointCount, 2u);
    // Normal (0, -1, 0): the normal part is -i.x over the step per point, along y.
    const Vector3 f0 = actorPair.force0();
    EXPECT_NEAR(f0.y, 2 * -impulse.x * 4.0, 1e-4);
    EXPECT_NEAR(f0.x, 0.0, 1e-5);
    const Vector3 f1 = actorPair.force1();
    const double tangential = std::sqrt(f1.x * f1.x + f1.y * f1.y + f1.z * f1.z);
    EXPECT_NEAR(tangential, 2 * impulse.y * 4.0, 1e-4);
    EXPECT_NEAR(f1.y, 0.0, 1e-4);
}

} // namespace
} // namespace vireo::physicssdk::geometrytest
