// Covers the contact points of both contact stores over real low-level steps: a unit box resting on a
// static box through the box-box kernel, its contact constraint made by handle as the pair interactions
// make it, with a patch store and with a point store and with either box first. Every point handle the
// constraint answers resolves: its two frames name the same world point, one of the four lower corners on
// the ground's top face, their x axis the face's normal pointing from the second side to the first, the
// separation is the gap at the box's pose plus the contact distance, the normal impulses sum to the weight
// times the step, and the pair's values answer the rest; handles taken before the dynamics step answer the
// same points after it; a patch point takes no writes; a constraint whose points are changed before the
// solve keeps a point store and still holds the box up.

#include "LowLevelTestLayer.h"

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelObjectEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/StepTask.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"
#include "physics-sdk/lowlevel/narrowphase/BoxBoxContacts.h"
#include "physics-sdk/lowlevel/solver/ConstraintRows.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace vireo::physicssdk::lowleveltest {
namespace {

constexpr float kStoresStep = 1.0f / 60.0f;
constexpr float kStoresGravity = -9.81f;
constexpr float kStoresMass = 2.0f;
constexpr float kStoresContactDistance = 0.01f;
constexpr float kStoresStaticFriction = 0.6f;
constexpr float kStoresDynamicFriction = 0.4f;

uint32_t storesFloatBits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The world point and x axis of a local frame on a side (the world frame itself for the ground).
struct WorldFrame {
    Vector3 point;
    Vector3 normal;
};

WorldFrame worldFrameOf(const RigidPose& local, const LowLevelBody* body) {
    Quaternion rotation = local.rotation;
    Vector3 point = local.position;
    if (body != nullptr) {
        body->orientation.multiplyInto(rotation, local.rotation);
        point = body->orientation.rotateVector(local.position);
        point.addInPlace(body->position);
    }
    return WorldFrame{point, rotation.rotateVector(Vector3{1.0f, 0.0f, 0.0f})};
}

struct StoreCase {
    const char* what;
    bool perPoint;
    bool boxFirst; // the box is the constraint's first side
};

const StoreCase kStoreCases[] = {
    {"patch store, box first", false, true},
    {"patch store, ground first", false, false},
    {"point store, box first", true, true},
    {"point store, ground first", true, false},
};

class ContactPointStoresStepTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        kernelBefore = contactFunction(kShapeKindBox, kShapeKindBox);
        setContactFunction(kShapeKindBox, kShapeKindBox, &collideBoxBox);
        sceneHandle = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(sceneHandle, 0u);
        scene = findSceneByHandle(sceneHandle);
        ASSERT_NE(scene, nullptr);
        // The ground: 10 x 1 x 10, its top face at y = 0.
        ground = addObject(Vector3{5.0f, 0.5f, 5.0f}, nullptr, Vector3{0.0f, -0.5f, 0.0f});
        LowLevelBodyDescriptor descriptor{};
        descriptor.position = Vector3{0.0f, 0.5f, 0.0f};
        descriptor.orientation = Quaternion{0, 0, 0, 1};
        descriptor.inverseMass = 1.0f / kStoresMass;
        const float inertia = 12.0f / (kStoresMass * 2.0f);
        descriptor.inverseInertia = Vector3{inertia, inertia, inertia};
        descriptor.linearAcceleration = Vector3{0.0f, kStoresGravity, 0.0f};
        descriptor.linearSpeedLimit = FLT_MAX;
        descriptor.angularSpeedLimit = FLT_MAX;
        descriptor.iterationCount = 8;
        descriptor.reportThreshold = kNoReportThreshold;
        body = scene->createBody(descriptor);
        ASSERT_NE(body, nullptr);
        box = addObject(Vector3{0.5f, 0.5f, 0.5f}, body, Vector3{0.0f, 0.0f, 0.0f});
    }
    void TearDown() override {
        if (constraint != 0) {
            releaseLowLevelObject(constraint);
        }
        EXPECT_TRUE(lowLevelReleaseScene(sceneHandle));
        setContactFunction(kShapeKindBox, kShapeKindBox, kernelBefore);
        LogRecorder::taken();
        LowLevelLayerFixture::TearDown();
    }

    LowLevelHandle addObject(const Vector3& halfExtents, LowLevelBody* owner, const Vector3& position) {
        LowLevelShapeDescriptor shape;
        shape.kind = kShapeKindBox;
        shape.values[0] = halfExtents.x;
        shape.values[1] = halfExtents.y;
        shape.values[2] = halfExtents.z;
        ShapeRecord* record = scene->createShape(shape);
        EXPECT_NE(record, nullptr);
        CollisionObjectDescriptor placed;
        placed.kind = kGeometryKindCollisionObject;
        placed.body = owner != nullptr ? owner->handle() : 0;
        placed.shape = record != nullptr ? record->handle() : 0;
        placed.pose[0] = position.x;
        placed.pose[1] = position.y;
        placed.pose[2] = position.z;
        CollisionObject* object = scene->createCollisionObject(placed);
        EXPECT_NE(object, nullptr);
        return object != nullptr ? object->handle() : 0;
    }

    // The pair's contact constraint as a pair interaction asks for it: impulses wanted, option word 1 for a
    // point store, option word 2 for points changed before the solve.
    void makeConstraint(bool boxFirst, uint32_t optionWord1, uint32_t optionWord2 = 0) {
        LowLevelConstraintDesc desc;
        initLowLevelConstraintDesc(&desc);
        desc.kind = kLowLevelConstraintKindContact;
        desc.body0 = boxFirst ? box : ground;
        desc.body1 = boxFirst ? ground : box;
        desc.firstMaterialValue = storesFloatBits(kStoresStaticFriction);
        desc.secondMaterialValue = storesFloatBits(kStoresDynamicFriction);
        desc.offset = kStoresContactDistance;
        desc.optionWords[0] = 1;
        desc.optionWords[1] = optionWord1;
        desc.optionWords[2] = optionWord2;
        constraint = createLowLevelConstraint(sceneHandle, desc);
        ASSERT_NE(constraint, 0u);
        activateLowLevelObject(constraint);
        boxSide = boxFirst ? 0 : 1;
    }
    void runGroup(LowLevelHandle group) {
        ASSERT_NE(group, 0u);
        EXPECT_EQ(waitLowLevelTasks(group), kStepTaskStateCompleted);
        releaseLowLevelTasks(group);
    }
    // The pair update of a step; the dynamics step follows in solve().
    void updatePairs() { runGroup(startLowLevelTaskGroup(sceneHandle, kStoresStep)); }
    void solve() { runGroup(startLowLevelFinalGroup(sceneHandle, kStoresStep)); }
    void steps(int count) {
        for (int i = 0; i < count; ++i) {
            updatePairs();
            solve();
        }
    }
    std::vector<LowLevelHandle> points() const {
        std::vector<LowLevelHandle> out(getLowLevelObjectData(constraint));
        if (!out.empty()) {
            fillLowLevelObjectHandles(constraint, out.data());
        }
        return out;
    }
    const LowLevelBody* bodyOfSide(uint32_t side) const { return side == boxSide ? body : nullptr; }
    WorldFrame worldFrame(LowLevelHandle point, uint32_t side) const {
        return worldFrameOf(getLowLevelPointFrame(point, side), bodyOfSide(side));
    }
    // The point's world frame on side 0, which must agree with the one on side 1.
    WorldFrame checkedFrame(LowLevelHandle point) const {
        const WorldFrame on0 = worldFrame(point, 0);
        const WorldFrame on1 = worldFrame(point, 1);
        EXPECT_NEAR(on0.point.distanceTo(on1.point), 0.0f, 2e-3f) << "one point on both sides";
        EXPECT_NEAR(on0.normal.dot(on1.normal), 1.0f, 1e-5f) << "one normal on both sides";
        return on0;
    }

    NarrowPhaseFunction kernelBefore = nullptr;
    LowLevelHandle sceneHandle = 0;
    LowLevelScene* scene = nullptr;
    LowLevelBody* body = nullptr;
    LowLevelHandle ground = 0;
    LowLevelHandle box = 0;
    LowLevelHandle constraint = 0;
    uint32_t boxSide = 0;
};

class ContactPointStoresCaseTest : public ContactPointStoresStepTest,
                                   public ::testing::WithParamInterface<StoreCase> {};

TEST_P(ContactPointStoresCaseTest, EveryPointOfARestingBoxAnswersItsCornerNormalSeparationAndImpulse) {
    const StoreCase& c = GetParam();
    SCOPED_TRACE(c.what);
    makeConstraint(c.boxFirst, c.perPoint ? 1 : 0);
    steps(120);
    const PairRecord* pair = scene->findPair(constraint);
    ASSERT_NE(pair, nullptr);
    ASSERT_EQ(pair->pointStore() != nullptr, c.perPoint);
    EXPECT_NEAR(body->linearVelocity.length(), 0.0f, 1e-2f) << "at rest";

    const std::vector<LowLevelHandle> handles = points();
    ASSERT_EQ(handles.size(), 4u) << "the four lower corners";
    // The normal points from the second side towards the first.
    const float up = c.boxFirst ? 1.0f : -1.0f;
    const float gap = body->position.y - 0.5f;
    bool corners[2][2] = {{false, false}, {false, false}};
    double normalImpulse = 0.0;
    for (const LowLevelHandle point : handles) {
        const WorldFrame frame = checkedFrame(point);
        EXPECT_NEAR(frame.normal.x, 0.0f, 1e-5f);
        EXPECT_NEAR(frame.normal.y, up, 1e-5f);
        EXPECT_NEAR(frame.normal.z, 0.0f, 1e-5f);
        // On the ground's top face, within the box's resting depth of it.
        EXPECT_NEAR(frame.point.y, 0.0f, 2.0f * kStoresContactDistance);
        const float dx = frame.point.x - body->position.x;
        const float dz = frame.point.z - body->position.z;
        EXPECT_NEAR(std::fabs(dx), 0.5f, 1e-3f);
        EXPECT_NEAR(std::fabs(dz), 0.5f, 1e-3f);
        corners[dx > 0 ? 1 : 0][dz > 0 ? 1 : 0] = true;

        const Vector3 separation = getLowLevelPointVector(point, kPointVectorSeparation);
        EXPECT_NEAR(separation.x, gap + kStoresContactDistance, 1e-3f);
        EXPECT_LT(std::fabs(separation.x), kStoresContactDistance) << "within the contact distance";
        normalImpulse += getLowLevelPointVector(point, kPointVectorImpulse).x;

        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatFriction1), kStoresStaticFriction);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatFriction1Second), kStoresStaticFriction);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatFriction2), kStoresDynamicFriction);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatFriction2Second), kStoresDynamicFriction);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatRestitution), 0.0f);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatMaxImpulse), kUnlimitedValue);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatMinImpulse), 0.0f);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatParticipationA), 1.0f);
        EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatParticipationB), 1.0f);
        EXPECT_EQ(getLowLevelPointInt(point, kPointIntImpulsesWanted), 1);
        EXPECT_EQ(getLowLevelPointInt(point, kPointIntPerDirectionFriction), 0);
        EXPECT_EQ(getLowLevelPointVector(point, kPointVectorUser).length(), 0.0f);
    }
    for (const auto& row : corners) {
        EXPECT_TRUE(row[0] && row[1]) << "each corner once";
    }
    EXPECT_NEAR(normalImpulse, kStoresMass * -kStoresGravity * kStoresStep, 2e-3);
}

TEST_P(ContactPointStoresCaseTest, HandlesTakenBeforeTheDynamicsStepAnswerTheSamePointsAfterIt) {
    const StoreCase& c = GetParam();
    SCOPED_TRACE(c.what);
    makeConstraint(c.boxFirst, c.perPoint ? 1 : 0);
    steps(60);
    updatePairs();
    const std::vector<LowLevelHandle> before = points();
    ASSERT_EQ(before.size(), 4u);
    std::vector<WorldFrame> frames;
    std::vector<Vector3> separations;
    for (const LowLevelHandle point : before) {
        frames.push_back(worldFrameOf(getLowLevelPointFrame(point, 1 - boxSide), nullptr));
        separations.push_back(getLowLevelPointVector(point, kPointVectorSeparation));
    }
    solve();
    // The dynamics step cleared the scene's registry of points: the constraint answers them again.
    const std::vector<LowLevelHandle> after = points();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        const WorldFrame frame = worldFrameOf(getLowLevelPointFrame(after[i], 1 - boxSide), nullptr);
        EXPECT_EQ(frame.point.x, frames[i].point.x) << i;
        EXPECT_EQ(frame.point.y, frames[i].point.y) << i;
        EXPECT_EQ(frame.point.z, frames[i].point.z) << i;
        EXPECT_EQ(frame.normal.y, frames[i].normal.y) << i;
        EXPECT_EQ(getLowLevelPointVector(after[i], kPointVectorSeparation).x, separations[i].x) << i;
        EXPECT_GT(getLowLevelPointVector(after[i], kPointVectorImpulse).x, 0.0f) << i;
    }
}

TEST_F(ContactPointStoresStepTest, APatchPointTakesNoWrites) {
    makeConstraint(true, 0);
    steps(10);
    const std::vector<LowLevelHandle> handles = points();
    ASSERT_FALSE(handles.empty());
    const LowLevelHandle point = handles[0];
    const RigidPose frame = getLowLevelPointFrame(point, 0);
    setLowLevelPointFloat(point, kPointFloatFriction1, 0.0f);
    setLowLevelPointVector(point, kPointVectorSeparation, Vector3{1.0f, 2.0f, 3.0f});
    setLowLevelPointVector(point, kPointVectorUser, Vector3{1.0f, 2.0f, 3.0f});
    setLowLevelPointInt(point, kPointIntPerDirectionFriction, 1);
    RigidPose moved;
    setIdentityPose(moved);
    setLowLevelPointFrame(point, 0, moved);
    EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatFriction1), kStoresStaticFriction);
    EXPECT_NE(getLowLevelPointVector(point, kPointVectorSeparation).y, 2.0f);
    EXPECT_EQ(getLowLevelPointVector(point, kPointVectorUser).length(), 0.0f);
    EXPECT_EQ(getLowLevelPointInt(point, kPointIntPerDirectionFriction), 0);
    EXPECT_EQ(getLowLevelPointFrame(point, 0).position.x, frame.position.x);
    EXPECT_EQ(getLowLevelPointFrame(point, 0).position.y, frame.position.y);
}

TEST_F(ContactPointStoresStepTest, AConstraintWhosePointsAreChangedKeepsAPointStoreAndHoldsTheBoxUp) {
    makeConstraint(true, 0, 1);
    const PairRecord* pair = scene->findPair(constraint);
    ASSERT_NE(pair, nullptr);
    EXPECT_NE(pair->pointStore(), nullptr);
    steps(120);
    // Free fall would have taken it 19.6 m down; resting, it sits within its contact distance of the top.
    EXPECT_NEAR(body->position.y, 0.5f - kStoresContactDistance, kStoresContactDistance);
    EXPECT_EQ(points().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(Stores, ContactPointStoresCaseTest, ::testing::ValuesIn(kStoreCases),
                         [](const ::testing::TestParamInfo<StoreCase>& info) {
                             return std::string(info.param.perPoint ? "PointStore" : "PatchStore") +
                                    (info.param.boxFirst ? "BoxFirst" : "GroundFirst");
                         });

} // namespace
} // namespace vireo::physicssdk::lowleveltest
