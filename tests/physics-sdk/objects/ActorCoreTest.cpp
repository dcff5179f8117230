// The object layer's actor core over doubles of the body, shape and scene cores, with the real primitive
// shape objects: the body values converted
// at creation (rest speeds squared, defaults from SDK parameters 2, 3, 7 and 77, a pass count above 255
// clamped, inverse mass and a zero inertia component giving a zero inverse inertia), mass from the shapes
// against closed forms (one box, two half boxes that make one, two spheres apart, a shape of its own mass,
// density derived from a total mass, the inertia about the origin, a plane that gives no mass), compounds
// and warning 206 for static actors of several shapes, the shape cores' records, removal refused for the
// last shape of a static actor and for another actor's shape (both actors keep theirs), nested shape
// changes refused with code 2, the kinetic energy with a turned mass frame and with infinite mass, and the
// sleep stamp that holds automatic wake-ups for the rest of a step; a descriptor whose stored kind names
// another kind's class (a table of kinds) refused with code 1 and no shape.
#include "physics-sdk/objects/ActorCore.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace vireo::physicssdk {

using testing_actors::DoubleSceneCore;
using testing_actors::RecordingBodyCore;

namespace {

constexpr double kActorCorePi = 3.14159265358979323846;

BoxShapeDescriptor actorBoxAt(float a, float b, float c, float x, float y, float z) {
    BoxShapeDescriptor box;
    box.dimensions.set(a, b, c);
    box.localPose.translation.set(x, y, z);
    return box;
}

} // namespace

class ObjectActorCoreTest : public testing::Test {
protected:
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
    }
    void TearDown() override {
        m_actors.clear();
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    api::ActorCore& newActor() {
        m_actors.push_back(std::make_unique<api::ActorCore>(&m_sceneCore));
        m_actors.back()->setOwner(nullptr, nullptr, nullptr, &m_userData);
        return *m_actors.back();
    }
    int reportsOf(int32_t code) const {
        int n = 0;
        for (const auto& report : m_stream.reports) {
            n += report.code == code ? 1 : 0;
        }
        return n;
    }
    float parameter(uint32_t id) const { return getSdkCore()->getParameter(id); }

    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    SdkRoot* m_root = nullptr;
    DoubleSceneCore m_sceneCore;
    void* m_userData = nullptr;
    std::vector<std::unique_ptr<api::ActorCore>> m_actors;
};

TEST_F(ObjectActorCoreTest, BodyValuesAreStoredInTheirConvertedForms) {
    BodyDescriptor body;
    body.mass = 4.0f;
    body.principalInertia.set(2.0f, 0.0f, 4.0f);
    body.restLinearSpeed = 0.5f;
    body.restAngularSpeed = 0.0f;
    body.angularSpeedLimit = 3.0f;
    body.restEnergyThreshold = -1.0f;
    body.solverPassCount = 300; // past the descriptor's own check: the copy clamps it
    ActorDescriptor descriptor;
    descriptor.body = &body;
    descriptor.userData = &m_sceneCore;
    descriptor.worldPose.translation.set(1.0f, 2.0f, 3.0f);
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    const api::BodyCoreRecord& made = m_sceneCore.lastBody->created;
    EXPECT_FLOAT_EQ(made.inverseMass, 0.25f);
    EXPECT_TRUE(made.inverseInertia.isZero()); // one zero component: all three stored as 0
    EXPECT_FLOAT_EQ(made.restLinearSpeedSquared, 0.25f);
    EXPECT_FLOAT_EQ(made.restAngularSpeedSquared, parameter(api::kSdkParameterRestAngularSpeedSquared));
    EXPECT_FLOAT_EQ(made.angularSpeedLimitSquared, 9.0f);
    EXPECT_FLOAT_EQ(made.restEnergyThreshold, parameter(api::kSdkParameterRestEnergyThreshold));
    EXPECT_EQ(made.solverPassCount, 255u);
    EXPECT_EQ(made.position.y, 2.0f);
    EXPECT_EQ(m_userData, &m_sceneCore);
    EXPECT_EQ(m_sceneCore.scene.liveIds, 1);
}

TEST_F(ObjectActorCoreTest, UnsetSpeedsTakeTheSdkParametersAsSquares) {
    BodyDescriptor body;
    body.mass = 1.0f;
    body.principalInertia.set(1.0f, 2.0f, 4.0f);
    body.restLinearSpeed = -1.0f;
    ActorDescriptor descriptor;
    descriptor.body = &body;
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    const api::BodyCoreRecord& made = m_sceneCore.lastBody->created;
    const float limit = parameter(api::kSdkParameterAngularSpeedLimit);
    EXPECT_FLOAT_EQ(made.restLinearSpeedSquared, parameter(api::kSdkParameterRestLinearSpeedSquared));
    EXPECT_FLOAT_EQ(made.angularSpeedLimitSquared, limit * limit);
    EXPECT_FLOAT_EQ(made.inverseInertia.y, 0.5f);
    EXPECT_FLOAT_EQ(made.inverseInertia.z, 0.25f);
}

TEST_F(ObjectActorCoreTest, MassFromOneBoxMatchesTheClosedForm) {
    BodyDescriptor body;
    BoxShapeDescriptor box = actorBoxAt(1.0f, 2.0f, 3.0f, 0.5f, -1.0f, 2.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    descriptor.density = 2.0f;
    descriptor.shapes.pushBack(&box);
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    const RecordingBodyCore& made = *m_sceneCore.lastBody;
    const double mass = 2.0 * 8.0 * 1 * 2 * 3;
    EXPECT_NEAR(1.0 / made.inverseMass, mass, 1e-3);
    // Principal moments (in some order) are m/3 (b^2 + c^2), m/3 (a^2 + c^2), m/3 (a^2 + b^2).
    std::vector<double> expected = {mass / 3 * (4 + 9), mass / 3 * (1 + 9), mass / 3 * (1 + 4)};
    std::vector<double> got = {1.0 / made.inverseInertia.x, 1.0 / made.inverseInertia.y,
                               1.0 / made.inverseInertia.z};
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-3 * expected[i]);
    }
    EXPECT_NEAR(made.massPosition.x, 0.5f, 1e-6f);
    EXPECT_NEAR(made.massPosition.y, -1.0f, 1e-6f);
    EXPECT_NEAR(made.massPosition.z, 2.0f, 1e-6f);
}

TEST_F(ObjectActorCoreTest, TwoHalfBoxesGiveTheMassOfTheWholeBoxAboutItsCentre) {
    // Halves of the box of half extents (2, 1, 1) centred at (3, 0, 0): each (1, 1, 1) at x = 2 and 4.
    BodyDescriptor body;
    BoxShapeDescriptor left = actorBoxAt(1.0f, 1.0f, 1.0f, 2.0f, 0.0f, 0.0f);
    BoxShapeDescriptor right = actorBoxAt(1.0f, 1.0f, 1.0f, 4.0f, 0.0f, 0.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    descriptor.density = 1.0f;
    descriptor.shapes.pushBack(&left);
    descriptor.shapes.pushBack(&right);
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    const RecordingBodyCore& made = *m_sceneCore.lastBody;
    const double mass = 8.0 * 2 * 1 * 1;
    EXPECT_NEAR(1.0 / made.inverseMass, mass, 1e-4);
    EXPECT_NEAR(made.massPosition.x, 3.0f, 1e-5f);
    std::vector<double> expected = {mass / 3 * 2, mass / 3 * 5, mass / 3 * 5};
    std::vector<double> got = {1.0 / made.inverseInertia.x, 1.0 / made.inverseInertia.y,
                               1.0 / made.inverseInertia.z};
    std::sort(got.begin(), got.end());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-3 * expected[i]);
    }
    EXPECT_EQ(actor.getShapeCount(), 2u);
    EXPECT_EQ(actor.getShape()->getKind(), kShapeOwnerOnly);
}

TEST_F(ObjectActorCoreTest, ASphereOfItsOwnMassContributesThatMassAndTheDensityFollowsATotalMass) {
    // Two unit spheres at x = -2 and x = +2; the second says mass 3 whatever the density. With density 0
    // and total mass 10, the density is derived: the shapes' relative masses are (4/3 pi, 3).
    BodyDescriptor body;
    body.mass = 10.0f;
    SphereShapeDescriptor a;
    a.localPose.translation.set(-2.0f, 0.0f, 0.0f);
    SphereShapeDescriptor b;
    b.localPose.translation.set(2.0f, 0.0f, 0.0f);
    b.mass = 3.0f;
    ActorDescriptor descriptor;
    descriptor.body = &body;
    descriptor.shapes.pushBack(&a);
    descriptor.shapes.pushBack(&b);
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    const RecordingBodyCore& made = *m_sceneCore.lastBody;
    const double ma = 4.0 / 3.0 * kActorCorePi, mb = 3.0;
    const double scale = 10.0 / (ma + mb);
    const double x = (-2.0 * ma + 2.0 * mb) / (ma + mb);
    EXPECT_NEAR(1.0 / made.inverseMass, 10.0, 1e-4);
    EXPECT_NEAR(made.massPosition.x, x, 1e-5);
    // About the centre: the x moment is the spheres' own 2/5 m r^2; y and z add m d^2 of each sphere.
    const double own = 0.4 * (ma + mb) * scale;
    const double offsets = scale * (ma * (-2.0 - x) * (-2.0 - x) + mb * (2.0 - x) * (2.0 - x));
    std::vector<double> expected = {own, own + offsets, own + offsets};
    std::vector<double> got = {1.0 / made.inverseInertia.x, 1.0 / made.inverseInertia.y,
                               1.0 / made.inverseInertia.z};
    std::sort(got.begin(), got.end());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-3 * expected[i]);
    }
}

TEST_F(ObjectActorCoreTest, InertiaAboutTheOriginKeepsTheTranslationAndAddsTheOffset) {
    BoxShapeDescriptor box = actorBoxAt(1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 3.0f);
    api::ActorCore& actor = newActor();
    BodyDescriptor body;
    body.mass = 1.0f;
    body.principalInertia.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    ASSERT_NE(actor.addShape(box), nullptr);
    float total = 0.0f;
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    Vector3 moments;
    ASSERT_EQ(actor.computeMassFromShapes(1.0f, total, pose, moments, true), api::kMassFromShapesDone);
    const double m = 8.0;
    EXPECT_NEAR(total, m, 1e-5);
    EXPECT_TRUE(pose.translation.isZero());
    std::vector<double> expected = {m / 3 * 2, m / 3 * 2 + m * 9, m / 3 * 2 + m * 9};
    std::vector<double> got = {moments.x, moments.y, moments.z};
    std::sort(got.begin(), got.end());
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(got[i], expected[i], 1e-3 * expected[i]);
    }
}

TEST_F(ObjectActorCoreTest, MassFromShapesFailsWithoutShapesOrWithAShapeThatGivesNone) {
    api::ActorCore& actor = newActor();
    BodyDescriptor body;
    body.mass = 1.0f;
    body.principalInertia.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    float total = 0.0f;
    Matrix3x4 pose;
    pose.rotation.setIdentity();
    pose.translation.setZero();
    Vector3 moments;
    EXPECT_EQ(actor.computeMassFromShapes(1.0f, total, pose, moments, false), api::kMassFromShapesNoMass);
    PlaneShapeDescriptor plane;
    ASSERT_NE(actor.addShape(plane), nullptr);
    EXPECT_EQ(actor.computeMassFromShapes(1.0f, total, pose, moments, false),
              api::kMassFromShapesShapeFailed);
}

// A box descriptor relabelled as each kind: only the box's own label makes a shape.
class ObjectActorCoreKindTest : public ObjectActorCoreTest, public testing::WithParamInterface<int32_t> {};

TEST_P(ObjectActorCoreKindTest, ADescriptorOfAnotherKindsClassIsRefusedWithCodeOne) {
    api::ActorCore& actor = newActor();
    ActorDescriptor descriptor;
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    BoxShapeDescriptor box = actorBoxAt(0.5f, 0.5f, 0.5f, 0.0f, 0.0f, 0.0f);
    box.type = GetParam();
    const int before = reportsOf(kPhysicsErrorInvalidParameter);
    EXPECT_EQ(actor.addShape(box), nullptr);
    EXPECT_EQ(reportsOf(kPhysicsErrorInvalidParameter), before + 1);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ObjectActorCoreKindTest,
                         testing::Values(kShapePlane, kShapeSphere, kShapeCapsule, kShapeConvex,
                                         kShapeTriangleMesh, kShapeHeightfield, kShapeWheel));

TEST_F(ObjectActorCoreTest, StaticActorsOfSeveralShapesGetACompoundAndWarnOnlyForTypeOne) {
    for (uint32_t type : {kActorTypeWarnStatic, kActorTypeQuiet}) {
        m_stream.reports.clear();
        BoxShapeDescriptor a = actorBoxAt(1, 1, 1, 0, 0, 0), b = actorBoxAt(1, 1, 1, 2, 0, 0),
                           c = actorBoxAt(1, 1, 1, 4, 0, 0);
        ActorDescriptor descriptor;
        descriptor.type = type;
        descriptor.worldPose.translation.set(10.0f, 0.0f, 0.0f);
        descriptor.shapes.pushBack(&a);
        descriptor.shapes.pushBack(&b);
        descriptor.shapes.pushBack(&c);
        api::ActorCore& actor = newActor();
        ASSERT_TRUE(actor.initFromDescriptor(descriptor));
        EXPECT_EQ(actor.getShapeCount(), 3u);
        EXPECT_EQ(actor.getShape()->getKind(), kShapeOwnerOnly);
        EXPECT_EQ(reportsOf(kPhysicsErrorWarning), type == kActorTypeWarnStatic ? 1 : 0);
        // A static actor's shapes are placed in the world: actor pose times local pose.
        EXPECT_EQ(m_sceneCore.shapeRecords.back().localPosition.x, 14.0f);
    }
}

TEST_F(ObjectActorCoreTest, AStaticActorNeverLosesItsLastShape) {
    BoxShapeDescriptor a = actorBoxAt(1, 1, 1, 0, 0, 0), b = actorBoxAt(1, 1, 1, 2, 0, 0);
    ActorDescriptor descriptor;
    descriptor.shapes.pushBack(&a);
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    EXPECT_FALSE(actor.removeShape(actor.getShape()));
    EXPECT_EQ(reportsOf(kPhysicsErrorInvalidParameter), 1);
    ShapeCoreInterface* second = actor.addShape(b);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(reportsOf(kPhysicsErrorWarning), 1);
    EXPECT_EQ(actor.getShape()->getKind(), kShapeOwnerOnly);
    EXPECT_TRUE(actor.removeShape(second));
    EXPECT_EQ(actor.getShapeCount(), 1u);
    EXPECT_FALSE(actor.removeShape(actor.getShapeCores()[0]));
    EXPECT_EQ(actor.getShapeCount(), 1u);
    EXPECT_EQ(m_sceneCore.scene.tracker.forgotten.size(), 1u);
}

TEST_F(ObjectActorCoreTest, AnotherActorsShapeIsRefusedAndBothActorsKeepTheirShapes) {
    BoxShapeDescriptor a = actorBoxAt(1, 1, 1, 0, 0, 0), b = actorBoxAt(1, 1, 1, 2, 0, 0);
    BodyDescriptor body;
    ActorDescriptor descriptor;
    descriptor.body = &body;
    descriptor.density = 1.0f;
    descriptor.shapes.pushBack(&a);
    descriptor.shapes.pushBack(&b);
    api::ActorCore& first = newActor();
    api::ActorCore& second = newActor();
    ASSERT_TRUE(first.initFromDescriptor(descriptor));
    ASSERT_TRUE(second.initFromDescriptor(descriptor));
    ShapeCoreInterface* foreign = second.getShapeCores()[1];
    const int liveBefore = m_sceneCore.liveCores();
    EXPECT_FALSE(first.removeShape(foreign));
    EXPECT_EQ(reportsOf(kPhysicsErrorInvalidParameter), 1);
    EXPECT_EQ(first.getShapeCount(), 2u);
    EXPECT_EQ(second.getShapeCount(), 2u);
    EXPECT_EQ(second.getShapeCores()[1], foreign);
    EXPECT_EQ(m_sceneCore.liveCores(), liveBefore);
    // A single-shape dynamic actor refuses a shape that is not its own as well.
    api::ActorCore& single = newActor();
    ActorDescriptor one;
    one.body = &body;
    one.density = 1.0f;
    one.shapes.pushBack(&a);
    ASSERT_TRUE(single.initFromDescriptor(one));
    EXPECT_FALSE(single.removeShape(foreign));
    EXPECT_TRUE(single.removeShape(single.getShape()));
    EXPECT_EQ(single.getShapeCount(), 0u);
}

TEST_F(ObjectActorCoreTest, AShapeChangeInsideAnotherIsRefusedWithCodeTwo) {
    BoxShapeDescriptor box = actorBoxAt(1, 1, 1, 0, 0, 0);
    SphereShapeDescriptor sphere;
    api::ActorCore& target = newActor();
    api::ActorCore& actor = newActor();
    BodyDescriptor body;
    body.mass = 1.0f;
    body.principalInertia.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    ASSERT_TRUE(target.initFromDescriptor(descriptor));
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    // The scene core's shape creation is the callback inside the first change.
    m_sceneCore.onCreateShapeCore = [&] { EXPECT_EQ(target.addShape(box), nullptr); };
    ASSERT_NE(actor.addShape(sphere), nullptr);
    m_sceneCore.onCreateShapeCore = nullptr;
    EXPECT_EQ(reportsOf(kPhysicsErrorInvalidOperation), 1);
    EXPECT_EQ(target.getShapeCount(), 0u);
    EXPECT_FALSE(api::isShapeChangeInProgress());
    EXPECT_NE(target.addShape(box), nullptr);
}

TEST_F(ObjectActorCoreTest, KineticEnergyTurnsTheAngularVelocityIntoTheMassFrame) {
    BodyDescriptor body;
    body.mass = 2.0f;
    body.principalInertia.set(1.0f, 2.0f, 3.0f);
    // The mass frame turned a quarter about z: its x axis is the world's y axis.
    body.massFrame.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    body.linearVelocity.set(1.0f, 2.0f, 2.0f);
    body.angularVelocity.set(0.0f, 1.0f, 0.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    // w along world y lies along the mass frame's x axis, whose moment is 1: E = (m v.v + 1 w^2) / 2.
    EXPECT_NEAR(actor.kineticEnergy(), 0.5 * (2.0 * 9.0 + 1.0), 1e-5);
    // Infinite mass (inverse mass 0): rotation energy only, finite.
    m_sceneCore.lastBody->inverseMass = 0.0f;
    EXPECT_NEAR(actor.kineticEnergy(), 0.5, 1e-6);
}

TEST_F(ObjectActorCoreTest, TheSleepStampHoldsAutomaticWakeUpsForTheRestOfTheStep) {
    BodyDescriptor body;
    body.mass = 1.0f;
    body.principalInertia.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    RecordingBodyCore& made = *m_sceneCore.lastBody;
    made.wakeCounter = -1.0f;
    actor.setSleepStamp(true);
    actor.wakeUp();
    EXPECT_EQ(made.wakeCounter, -1.0f);
    ++m_sceneCore.scene.stepNumber;
    actor.wakeUp();
    EXPECT_EQ(made.wakeCounter, kWakeCounterResetValue);
    made.wakeCounter = 0.0f;
    actor.setSleepStamp(false);
    actor.wakeUp();
    EXPECT_EQ(made.wakeCounter, kWakeCounterResetValue);
}

TEST_F(ObjectActorCoreTest, PlacingTheMassFrameMovesTheActorSoThatTheFrameLandsOnThePose) {
    BodyDescriptor body;
    body.mass = 1.0f;
    body.principalInertia.set(1.0f, 1.0f, 1.0f);
    // Mass frame: a quarter turn about z, at (1, 2, 0) in the actor.
    body.massFrame.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    body.massFrame.translation.set(1.0f, 2.0f, 0.0f);
    ActorDescriptor descriptor;
    descriptor.body = &body;
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    // Target: a half turn about x at (5, 0, -3).
    Matrix3x4 target;
    target.rotation.setElements(1.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 0.0f, 0.0f, -1.0f);
    target.translation.set(5.0f, 0.0f, -3.0f);
    actor.placeMassFrame(target);
    const Matrix3x4 landed = actor.getMassFrameWorldPose();
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(landed.rotation.m[i], target.rotation.m[i], 1e-6f) << i;
    }
    EXPECT_NEAR(landed.translation.x, 5.0f, 1e-5f);
    EXPECT_NEAR(landed.translation.y, 0.0f, 1e-5f);
    EXPECT_NEAR(landed.translation.z, -3.0f, 1e-5f);
    // The actor origin: target minus the target rotation applied to the frame's offset rotated back.
    // Actor rotation A = T M^T (M the frame's turn); origin = t - A (1, 2, 0).
    Matrix3x4 world;
    actor.getWorldPose(world);
    const Vector3 offset = actor.localToWorldDirection(Vector3{1.0f, 2.0f, 0.0f});
    EXPECT_NEAR(world.translation.x + offset.x, 5.0f, 1e-5f);
    EXPECT_NEAR(world.translation.y + offset.y, 0.0f, 1e-5f);
    EXPECT_NEAR(world.translation.z + offset.z, -3.0f, 1e-5f);
}

TEST_F(ObjectActorCoreTest, DestructionFreesShapesBodyIdAndName) {
    BoxShapeDescriptor a = actorBoxAt(1, 1, 1, 0, 0, 0), b = actorBoxAt(1, 1, 1, 2, 0, 0);
    BodyDescriptor body;
    ActorDescriptor descriptor;
    descriptor.body = &body;
    descriptor.density = 1.0f;
    descriptor.name = "crate";
    descriptor.shapes.pushBack(&a);
    descriptor.shapes.pushBack(&b);
    const size_t blocksBefore = m_allocator.liveBlocks();
    api::ActorCore& actor = newActor();
    ASSERT_TRUE(actor.initFromDescriptor(descriptor));
    EXPECT_STREQ(getObjectName(&actor), "crate");
    EXPECT_EQ(m_sceneCore.liveCores(), 3); // the compound and its two members
    const void* key = &actor;
    m_actors.clear();
    EXPECT_EQ(getObjectName(key), nullptr);
    EXPECT_EQ(m_sceneCore.liveCores(), 0);
    EXPECT_EQ(m_allocator.liveBlocks(), blocksBefore); // both shape objects freed
    EXPECT_EQ(m_sceneCore.scene.liveIds, 0);
}

} // namespace vireo::physicssdk
