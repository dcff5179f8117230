// The actor object over the doubles of the body, shape and scene cores with the real primitive shapes:
// the stored forms of the body values both ways (mass and inverse mass, inertia with a zero or infinite
// component, rest speeds squared with -1 taking the SDK parameters, the angular speed limit, pass counts
// at the ends of 1..255), mass from the shapes against closed forms (a shapeless body, unit-density boxes
// and spheres), the pose setters (the same pose does nothing even under another thread's lock, a pose
// differing in its translation alone or its rotation alone, by as little as one bit, is applied, a static
// actor moves its shapes with warning 206, orientations normalised or kept as given), the shape list and
// its object events, flags and groups with their debugger words, wake thresholds and the sleep stamp, the
// kinematic switch, the static actor's refused and silent getters, and save-back: every accepted
// descriptor row, written back and created again, gives the same actor.
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsSdk.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace vireo::physicssdk {

using testing_actors::DoubleSceneCore;
using testing_actors::RecordingBodyCore;

namespace {

// Used in the sphere formula in double precision, so the rounding of the expected mass and moments
// stays far below the float result under test.
constexpr double kActorObjectPi = 3.14159265358979323846;

// Gives each test its own SDK root, lock, scene double and recorders. Tests make actors through
// create() or its wrappers, act on them, then read three records: the body double, the report
// stream and the debugger link.
class ActorObjectTest : public testing::Test {
protected:
    // The order matters: the root layer is installed before the SDK is created, and the lock comes
    // after the SDK because it draws on the SDK's allocator. The debugger link goes in last, so
    // nothing from this setup is recorded in it.
    void SetUp() override {
        installSdkRootLayer();
        int32_t code = 0;
        m_root = createPhysicsSdk(kPhysicsSdkVersion, &m_allocator, &m_stream, kEngineSdkDescriptor, &code);
        ASSERT_NE(m_root, nullptr);
        m_lock = std::make_unique<PhysicsMutex>(); // its record comes from the SDK allocator
        installObjectDebuggerLink(&m_link);
    }
    // Undoes SetUp from the newest object back: the actors go first, while the scene double and
    // the lock they were created with still exist, then the lock, while the SDK whose allocator
    // holds its record is alive, then the root and the services.
    void TearDown() override {
        for (api::ActorObject* actor : m_actors) {
            api::releaseActorObject(actor);
        }
        // The link is a member of this fixture and dies with it, so the installed pointer has to
        // be cleared before it would dangle.
        installObjectDebuggerLink(nullptr);
        m_lock.reset();
        m_root->release();
        if (PhysicsServices* services = getPhysicsServicesForRelease()) {
            services->release();
        }
    }
    // A non-null actor is noted for release in TearDown, so a test must not release it as well. A
    // refused descriptor gives null, which is passed back without being noted, and the caller
    // asserts on it.
    api::ActorObject* create(const ActorDescriptor& descriptor) {
        api::ActorObject* actor = api::createActorObject(&m_sceneCore, m_lock.get(), 77, descriptor);
        if (actor != nullptr) {
            m_actors.push_back(actor);
        }
        return actor;
    }
    // A dynamic actor with the body given and no shapes.
    api::ActorObject* dynamicActor(BodyDescriptor body) {
        // The descriptor points at the by-value parameter, which lives until this function
        // returns; the pointer is therefore good for the create() call and no longer.
        ActorDescriptor descriptor;
        descriptor.body = &body;
        return create(descriptor);
    }
    // The common starting body: mass 2, so an inverse mass of 0.5 that is exact in binary, and
    // three different moments, so that swapped axes would show. The kinematic test counts on the
    // mass of 2.
    api::ActorObject* plainBody() {
        BodyDescriptor body;
        body.mass = 2.0f;
        body.principalInertia.set(1.0f, 2.0f, 3.0f);
        return dynamicActor(body);
    }
    // The cast is unchecked and the pointer is dereferenced at once, so call this for actors
    // created with a body descriptor. The reference reads and writes the live double, not a
    // snapshot.
    RecordingBodyCore& bodyOf(api::ActorObject* actor) {
        return *static_cast<RecordingBodyCore*>(actor->getCore().body);
    }
    // Returns the codes reported since the last call and empties the stream, so consecutive checks
    // in one test see just their own reports. Call it to discard reports as well.
    std::vector<int32_t> takeCodes() {
        std::vector<int32_t> codes;
        for (const auto& report : m_stream.reports) {
            codes.push_back(report.code);
        }
        m_stream.reports.clear();
        return codes;
    }
    // Reads the parameter from the live SDK core, so the expected values follow the SDK's settings
    // instead of repeating numbers here.
    float parameter(uint32_t id) const { return getSdkCore()->getParameter(id); }

    // The SDK is given the addresses of the allocator and the stream, so both must outlive it. As
    // members they do: they are destroyed after TearDown has released the root.
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    RecordingDebuggerLink m_link;
    SdkRoot* m_root = nullptr;
    // Stands in for the scene: it lists the shape cores made, the materials bound and the object
    // events, and its step number is advanced by hand in the sleep tests.
    DoubleSceneCore m_sceneCore;
    std::unique_ptr<PhysicsMutex> m_lock;
    // The actors still to be released, in order of creation. Null results are not stored, so
    // TearDown can release without a check.
    std::vector<api::ActorObject*> m_actors;
};

TEST_F(ActorObjectTest, MassIsStoredAsItsInverseAndReadBackAsOneOverIt) {
    api::ActorObject* actor = plainBody();
    for (float mass : {0.25f, 1.0f, 3.0f, 1.0e6f}) {
        actor->setMass(mass);
        EXPECT_FLOAT_EQ(bodyOf(actor).inverseMass, 1.0f / mass);
        // Two reciprocals lie between the value set and the value read: 3 becomes a rounded 1/3
        // and then 1 over that, so the comparison allows a few units in the last place.
        EXPECT_FLOAT_EQ(actor->getMass(), mass);
        ASSERT_FALSE(m_link.callsOf("sendFloat", "mass").empty());
        // Compared exactly, because the debugger is sent the mass as passed and not the value
        // after its trip through the reciprocal.
        EXPECT_EQ(m_link.callsOf("sendFloat", "mass").back().floats[0], mass);
    }
    // The body's own inverse mass, read through the actor.
    bodyOf(actor).inverseMass = 0.5f;
    // The inverse mass was changed behind the actor's back, and the getter answers 1 / 0.5 = 2.
    // The actor must therefore keep no mass of its own that could go stale.
    EXPECT_FLOAT_EQ(actor->getMass(), 2.0f);
    EXPECT_TRUE(takeCodes().empty());
}

TEST_F(ActorObjectTest, InertiaIsStoredAsReciprocalsWithAZeroComponentZeroingAllThree) {
    struct Row {
        Vector3 inertia;
        Vector3 stored;
    };
    const float infinity = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The rows separate two kinds of zero. A component of zero, NaN or 1e-40 (its reciprocal 1e40
    // exceeds the float range) has no usable inverse, and the whole vector is stored as zero. An
    // infinite component has the valid inverse 0, so the other two keep theirs: (2, inf, 4) gives
    // (0.5, 0, 0.25).
    const Row rows[] = {
        {{2.0f, 4.0f, 8.0f}, {0.5f, 0.25f, 0.125f}},
        {{1.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {{nan, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}},
        {{1.0e-40f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}}, // the reciprocal overflows
        {{2.0f, infinity, 4.0f}, {0.5f, 0.0f, 0.25f}},
    };
    api::ActorObject* actor = plainBody();
    for (const Row& row : rows) {
        actor->setPrincipalInertia(row.inertia);
        const Vector3& stored = bodyOf(actor).inverseInertia;
        // Exact comparison is right here: the finite results come from powers of two, whose
        // reciprocals have no rounding.
        EXPECT_EQ(stored.x, row.stored.x);
        EXPECT_EQ(stored.y, row.stored.y);
        EXPECT_EQ(stored.z, row.stored.z);
        // The getter converts back the same way: a zero stored component gives zero on all three axes.
        const bool anyZero = row.stored.x == 0.0f || row.stored.y == 0.0f || row.stored.z == 0.0f;
        Vector3 back;
        actor->getPrincipalInertia(back);
        // The test on anyZero also keeps the expected value from dividing by zero. For the
        // infinite row the stored (0.5, 0, 0.25) reads back as (0, 0, 0), so that inertia does not
        // survive a round trip.
        EXPECT_EQ(back.x, anyZero ? 0.0f : 1.0f / row.stored.x);
        EXPECT_EQ(back.y, anyZero ? 0.0f : 1.0f / row.stored.y);
        EXPECT_EQ(back.z, anyZero ? 0.0f : 1.0f / row.stored.z);
    }
    EXPECT_TRUE(takeCodes().empty());
}

TEST_F(ActorObjectTest, SpeedsAreStoredSquaredAndMinusOneTakesTheSdkParameter) {
    api::ActorObject* actor = plainBody();
    RecordingBodyCore& body = bodyOf(actor);
    actor->setRestLinearSpeed(0.5f);
    EXPECT_FLOAT_EQ(body.created.restLinearSpeedSquared, 0.25f);
    EXPECT_FLOAT_EQ(actor->getRestLinearSpeed(), 0.5f);
    actor->setRestLinearSpeed(-1.0f);
    // The parameter is already a square and must be stored as it is. Treating -1 as an ordinary
    // speed would store 1 instead.
    EXPECT_FLOAT_EQ(body.created.restLinearSpeedSquared, parameter(api::kSdkParameterRestLinearSpeedSquared));

    // Drops the messages sent so far, so the count of two below covers exactly the two angular
    // calls that follow.
    m_link.calls.clear();
    actor->setRestAngularSpeed(3.0f);
    EXPECT_FLOAT_EQ(body.created.restAngularSpeedSquared, 9.0f);
    EXPECT_FLOAT_EQ(actor->getRestAngularSpeed(), 3.0f);
    actor->setRestAngularSpeed(-1.0f);
    const float angularSquared = parameter(api::kSdkParameterRestAngularSpeedSquared);
    EXPECT_FLOAT_EQ(body.created.restAngularSpeedSquared, angularSquared);
    // The debugger receives the value passed, or the root of the parameter taken in its place.
    const auto sent = m_link.callsOf("sendFloat", "sleepAngularVelocity");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].floats[0], 3.0f);
    // The parameter is kept squared while the debugger shows a speed, hence the root.
    EXPECT_FLOAT_EQ(sent[1].floats[0], std::sqrt(angularSquared));

    // The energy threshold is stored without squaring. Of the two values tried, -1 asks for the
    // parameter, while 0 is a real threshold and must not be taken as unset.
    actor->setRestEnergyThreshold(-1.0f);
    EXPECT_FLOAT_EQ(body.created.restEnergyThreshold, parameter(api::kSdkParameterRestEnergyThreshold));
    actor->setRestEnergyThreshold(0.0f);
    EXPECT_EQ(body.created.restEnergyThreshold, 0.0f);

    actor->setAngularSpeedLimit(7.0f);
    EXPECT_FLOAT_EQ(body.created.angularSpeedLimitSquared, 49.0f);
    EXPECT_FLOAT_EQ(actor->getAngularSpeedLimit(), 7.0f);
    EXPECT_TRUE(takeCodes().empty());
}

// The accepted loop runs up to 255 and the second loop relies on that last value, so the order of
// the two loops and of the counts matters.
TEST_F(ActorObjectTest, PassCountsAreAcceptedFromOneTo255AndRefusedOutside) {
    api::ActorObject* actor = plainBody();
    for (uint32_t count : {1u, 2u, 128u, 254u, 255u}) {
        actor->setSolverPassCount(count);
        EXPECT_EQ(actor->getSolverPassCount(), count);
        EXPECT_TRUE(takeCodes().empty()) << count;
    }
    for (uint32_t count : {0u, 256u, 1000u, 0xFFFFFFFFu}) {
        actor->setSolverPassCount(count);
        // The count left by the loop above must survive each refusal. Clamping would have turned 0
        // into 1, and cutting to a byte would have turned 256 into 0 and 1000 into 232.
        EXPECT_EQ(actor->getSolverPassCount(), 255u);
        EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter}) << count;
    }
}

TEST_F(ActorObjectTest, MassFromShapesOnAShapelessBodyTakesTheMassWithUnitInertia) {
    api::ActorObject* actor = plainBody();
    RecordingBodyCore& body = bodyOf(actor);
    // Starts the mass centre away from the origin, so that the reset checked at the end is a
    // visible change.
    body.massPosition.set(1.0f, 2.0f, 3.0f);
    // The arguments are a density and a total mass. A density alone is useless without a volume to
    // multiply it by, so the call fails and reports.
    EXPECT_FALSE(actor->computeMassFromShapes(1.0f, 0.0f)); // no shape and no mass
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    ASSERT_TRUE(actor->computeMassFromShapes(0.0f, 5.0f));
    // A total mass of 5 is stored as 1 / 5 = 0.2.
    EXPECT_FLOAT_EQ(body.inverseMass, 0.2f);
    EXPECT_EQ(body.inverseInertia.x, 1.0f);
    EXPECT_EQ(body.inverseInertia.y, 1.0f);
    EXPECT_EQ(body.inverseInertia.z, 1.0f);
    EXPECT_TRUE(body.massPosition.isZero());
    EXPECT_EQ(body.massOrientation.w, 1.0f);
}

// Unit-density solids: a box of half extents (a, b, c) has mass 8abc and moments m/3 (b^2 + c^2) and the
// companions; a sphere of radius r has mass 4/3 pi r^3 and moments 2/5 m r^2.
TEST_F(ActorObjectTest, MassFromUnitDensityBoxesAndSpheresMatchesTheClosedForms) {
    // One solid with its expected mass and moments, kept in double so that the reference is finer
    // than the float values compared with it.
    struct Row {
        int32_t kind;
        Vector3 size; // half extents, or the radius in x
        double mass;
        double moments[3];
    };
    // Traced for (0.5, 2, 3): m = 8 * 3 = 24, and m / 3 = 8 gives moments 8 * (4 + 9) = 104, 8 *
    // (0.25 + 9) = 74 and 8 * (0.25 + 4) = 34. The casts make the squares double products too.
    const auto box = [](float a, float b, float c) {
        const double m = 8.0 * a * b * c;
        return Row{kShapeBox,
                   {a, b, c},
                   m,
                   {m / 3 * (double(b) * b + double(c) * c), m / 3 * (double(a) * a + double(c) * c),
                    m / 3 * (double(a) * a + double(b) * b)}};
    };
    // For radius 1 the mass is about 4.18879 and each moment 0.4 of that, about 1.67552. By
    // symmetry the three moments are equal.
    const auto sphere = [](float r) {
        const double m = 4.0 / 3.0 * kActorObjectPi * r * r * r;
        return Row{kShapeSphere, {r, 0.0f, 0.0f}, m, {0.4 * m * r * r, 0.4 * m * r * r, 0.4 * m * r * r}};
    };
    const Row rows[] = {box(1.0f, 1.0f, 1.0f), box(0.5f, 2.0f, 3.0f), sphere(1.0f), sphere(0.25f)};
    for (const Row& row : rows) {
        api::ActorObject* actor = plainBody();
        // Both descriptors are filled for each row but just the one matching row.kind is passed
        // on. For a sphere row the box has two zero extents, which does no harm because it is not
        // used.
        BoxShapeDescriptor boxShape;
        SphereShapeDescriptor sphereShape;
        boxShape.dimensions = row.size;
        sphereShape.radius = row.size.x;
        // Both branches are cast to the common base, since the conditional operator needs one type
        // for its two results. The reference binds to the local descriptor without copying it.
        const ShapeDescriptor& shape = row.kind == kShapeBox
                                           ? static_cast<const ShapeDescriptor&>(boxShape)
                                           : static_cast<const ShapeDescriptor&>(sphereShape);
        ASSERT_NE(actor->createShape(shape), nullptr);
        // Density 1 and total mass 0, the reverse of the shapeless case: here the shapes supply
        // the volume.
        ASSERT_TRUE(actor->computeMassFromShapes(1.0f, 0.0f));
        EXPECT_NEAR(actor->getMass(), row.mass, 1e-4 * row.mass);
        Vector3 moments;
        actor->getPrincipalInertia(moments);
        std::vector<double> got = {moments.x, moments.y, moments.z};
        std::vector<double> expected(row.moments, row.moments + 3);
        // Both triples are sorted so that they are compared by size. Principal axes have no fixed
        // order, and this test does not demand one.
        std::sort(got.begin(), got.end());
        std::sort(expected.begin(), expected.end());
        for (int i = 0; i < 3; ++i) {
            // The tolerance is relative, so the small sphere with moments near 0.0016 is held to
            // the same precision as the box with moments up to 104.
            EXPECT_NEAR(got[i], expected[i], 1e-4 * expected[i]);
        }
    }
    EXPECT_TRUE(takeCodes().empty());
}

// The pose is read back from the actor in its matrix, position and quaternion forms before the
// lock is taken, and those same values are handed to the four setters.
TEST_F(ActorObjectTest, SettingThePoseAnActorHasDoesNothingEvenUnderAnotherThreadsLock) {
    api::ActorObject* actor = plainBody();
    Matrix3x4 pose;
    actor->getWorldPose(pose);
    Vector3 position;
    actor->getWorldPosition(position);
    Quaternion q;
    actor->getWorldOrientationQuat(q);
    // The number of calls so far is noted rather than cleared; any call the setters made on the
    // body would raise it.
    const size_t calls = bodyOf(actor).calls.size();
    m_link.calls.clear();
    WriteLockHolder holder(*m_lock);
    // Without this check a lock that was not taken would let the setters pass for the wrong
    // reason.
    ASSERT_TRUE(holder.acquired());
    actor->setWorldPose(pose);
    actor->setWorldPosition(position);
    actor->setWorldOrientation(pose.rotation);
    actor->setWorldOrientationQuat(q);
    // No report means the setters compared the pose before asking for the lock. With the order
    // reversed they would report code 2, as the last call of this test does for a pose that
    // differs.
    EXPECT_TRUE(takeCodes().empty());
    EXPECT_EQ(bodyOf(actor).calls.size(), calls);
    EXPECT_TRUE(m_link.calls.empty());
    // A different pose is refused with code 2 while the other thread holds the lock.
    actor->setWorldPosition(Vector3{1.0f, 0.0f, 0.0f});
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});
}

TEST_F(ActorObjectTest, APoseThatDiffersOnlyInItsTranslationOrOnlyInItsRotationIsApplied) {
    // A quarter turn about z, and the body's own rotation matrix with one element changed by one bit.
    Matrix3x3 turned;
    turned.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    // Neither flag set selects the third case, the change of a single matrix element.
    struct Case {
        const char* name;
        bool moveTranslation;
        bool useTurn;
    };
    for (const Case& c : {Case{"translation only", true, false}, Case{"rotation only", false, true},
                          Case{"one element by one bit", false, false}}) {
        SCOPED_TRACE(c.name);
        api::ActorObject* actor = plainBody();
        Matrix3x4 pose;
        actor->getWorldPose(pose);
        if (c.moveTranslation) {
            // The step is the smallest a float can make: from 0 it leads to about 1.4e-45. A
            // comparison with a tolerance would take the poses as equal and skip the move.
            pose.translation.y = std::nextafter(pose.translation.y, 1.0f);
        } else if (c.useTurn) {
            pose.rotation = turned;
        } else {
            // Element 4 is the middle of the diagonal. From 1 the next float towards 0 is 1 -
            // 2^-24, about 0.99999994.
            pose.rotation.m[4] = std::nextafter(pose.rotation.m[4], 0.0f);
        }
        // A copy, not a reference: the setter is about to overwrite the body's orientation, and
        // the old value is needed for the comparison below.
        const Quaternion before = bodyOf(actor).orientation;
        // Creation has already made calls on the body; clearing them lets front() be the first
        // call caused by the setter.
        bodyOf(actor).calls.clear();
        actor->setWorldPose(pose);
        EXPECT_TRUE(takeCodes().empty());
        ASSERT_FALSE(bodyOf(actor).calls.empty());
        EXPECT_EQ(bodyOf(actor).calls.front(), "setPose");
        EXPECT_EQ(bodyOf(actor).position.y, pose.translation.y);
        if (c.useTurn) {
            // A quarter turn about z: z and w both the square root of one half.
            EXPECT_NE(bodyOf(actor).orientation.z, before.z);
            EXPECT_NEAR(bodyOf(actor).orientation.z, std::sqrt(0.5f), 1e-6f);
        }
    }
}

// With no body to carry a pose, the actor has to rewrite the world pose of its shape core. The box
// starts at (10, 0, 0) + (0, 2, 0) and is then followed through two moves.
TEST_F(ActorObjectTest, AStaticActorMovesItsShapesWithWarning206) {
    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, 1.0f, 1.0f);
    box.localPose.translation.set(0.0f, 2.0f, 0.0f);
    ActorDescriptor descriptor;
    descriptor.worldPose.translation.set(10.0f, 0.0f, 0.0f);
    descriptor.shapes.pushBack(&box);
    api::ActorObject* actor = create(descriptor);
    ASSERT_NE(actor, nullptr);
    RecordingShapeCore& core = *m_sceneCore.cores.back();
    EXPECT_EQ(core.position.x, 10.0f); // the core holds the world pose
    Matrix3x4 moved;
    moved.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f); // quarter turn about z
    moved.translation.set(0.0f, 0.0f, 5.0f);
    actor->setWorldPose(moved);
    // The move is reported but still carried out, as the pose read next shows.
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorWarning});
    Matrix3x4 now;
    actor->getWorldPose(now);
    EXPECT_EQ(now.translation.z, 5.0f);
    // The shape keeps (0, 2, 0) relative to the actor: the turn takes it to (-2, 0, 0).
    EXPECT_NEAR(core.position.x, -2.0f, 1e-6f);
    EXPECT_NEAR(core.position.y, 0.0f, 1e-6f);
    EXPECT_NEAR(core.position.z, 5.0f, 1e-6f);
    Matrix3x4 local;
    m_sceneCore.cores.back()->object->getShapeInterface().getLocalPose(local);
    // The offset in the actor's frame must come through the move unchanged. Losing the old actor
    // pose before the shapes are moved would spoil it.
    EXPECT_NEAR(local.translation.y, 2.0f, 1e-6f);
    // The position setter keeps the rotation.
    actor->setWorldPosition(Vector3{1.0f, 1.0f, 1.0f});
    actor->getWorldPose(now);
    EXPECT_EQ(now.rotation.m[1], -1.0f);
    // The turned offset (-2, 0, 0) added to the new position (1, 1, 1) gives x = -1. Had the
    // rotation been dropped, the offset would be (0, 2, 0) and x would be 1.
    EXPECT_NEAR(core.position.x, -1.0f, 1e-6f);
}

TEST_F(ActorObjectTest, AMatrixOrientationIsNormalisedAndAQuaternionKeptAsGiven) {
    api::ActorObject* actor = plainBody();
    Matrix3x3 scaled;
    // Twice the identity is no rotation: its trace is 6, and the usual conversion would give w =
    // sqrt(1 + 6) / 2, about 1.32, if the result were not normalised.
    scaled.setElements(2.0f, 0.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f, 0.0f, 2.0f);
    actor->setWorldOrientation(scaled);
    const Quaternion& stored = bodyOf(actor).orientation;
    const float length =
        std::sqrt(stored.x * stored.x + stored.y * stored.y + stored.z * stored.z + stored.w * stored.w);
    EXPECT_NEAR(length, 1.0f, 1e-6f);
    Quaternion unnormalised;
    unnormalised.set(0.0f, 0.0f, 2.0f, 0.0f);
    actor->setWorldOrientationQuat(unnormalised);
    // The length of 2 is kept, so a caller of the quaternion setter must normalise beforehand if
    // it needs a unit quaternion.
    EXPECT_EQ(bodyOf(actor).orientation.z, 2.0f);
    EXPECT_TRUE(takeCodes().empty());
}

TEST_F(ActorObjectTest, TheShapeListCountsZeroOneAndTheCompoundsMembersWithTheSceneToldOfEach) {
    api::ActorObject* actor = plainBody();
    EXPECT_EQ(actor->getShapeCount(), 0u);
    // An actor without shapes gives a null list, so callers have to look at the count before
    // indexing.
    EXPECT_EQ(actor->getShapes(), nullptr);
    SphereShapeDescriptor sphere;
    sphere.materialIndex = 3;
    PhysicsShape* first = actor->createShape(sphere);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(actor->getShapeCount(), 1u);
    ASSERT_NE(actor->getShapes(), nullptr);
    EXPECT_EQ(actor->getShapes()[0], first);
    EXPECT_EQ(first->getActor(), actor);
    PhysicsShape* second = actor->createShape(sphere);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(actor->getShapeCount(), 2u);
    EXPECT_EQ(actor->getShapes()[1], second);
    EXPECT_EQ(m_sceneCore.materials, (std::vector<uint16_t>{3, 3}));
    actor->releaseShape(*first);
    EXPECT_EQ(actor->getShapeCount(), 1u);
    // Releasing the first shape closes the gap: the second moves from index 1 to 0, so indices
    // held across a release go stale.
    EXPECT_EQ(actor->getShapes()[0], second);
    const auto& events = m_sceneCore.scene.events;
    // Two creations and one release. The count is taken before the failed creation further down.
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, kObjectEventShapeCreated);
    EXPECT_EQ(events[0].object, first);
    EXPECT_EQ(events[2].code, kObjectEventShapeReleased);
    // The shape is already released here, so its address is compared but must not be followed.
    EXPECT_EQ(events[2].object, first);
    // An invalid descriptor: code 1, no shape, the hook still told (with null).
    sphere.radius = 0.0f;
    EXPECT_EQ(actor->createShape(sphere), nullptr);
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    EXPECT_EQ(actor->getShapeCount(), 1u);
}

TEST_F(ActorObjectTest, FlagsSetAndUnsetRestoreTheWordAndSendItWholeAndBodyGroupsStopAt31) {
    api::ActorObject* actor = plainBody();
    // Removes the messages sent during creation, which leaves the three flag calls to be counted.
    m_link.calls.clear();
    actor->setActorFlag(0x21);
    actor->setActorFlag(0x4);
    EXPECT_TRUE(actor->testActorFlag(0x20));
    actor->unsetActorFlag(0x21);
    // The bits go 0x21, then 0x21 | 0x4 = 0x25, then 0x25 without 0x21 = 0x4. The debugger
    // receives these whole words and not just the bits that changed.
    EXPECT_EQ(actor->getCore().actorFlags, 0x4u);
    const auto sent = m_link.callsOf("sendInteger", "actorFlags");
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].integer, 0x21);
    EXPECT_EQ(sent[1].integer, 0x25);
    EXPECT_EQ(sent[2].integer, 0x4);
    actor->setBodyGroup(31);
    EXPECT_EQ(actor->getBodyGroup(), 31);
    actor->setBodyGroup(32);
    // 31 is the highest group accepted; 32 is refused with a report and the former group stays.
    EXPECT_EQ(actor->getBodyGroup(), 31);
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
}

TEST_F(ActorObjectTest, AVelocityWakesTheBodyFromTheSleepThresholdOn) {
    api::ActorObject* actor = plainBody();
    RecordingBodyCore& body = bodyOf(actor);
    actor->setRestLinearSpeed(2.0f);
    actor->setRestAngularSpeed(3.0f);
    struct Row {
        bool angular;
        float speed;
        bool wakes;
    };
    // The thresholds are 2 and 3, and reaching one exactly is enough to wake. The angular 2.9 lies
    // above the linear threshold, so mixing up the two would wake the body and fail the row.
    const Row rows[] = {{false, 1.9f, false}, {false, 2.0f, true}, {true, 2.9f, false}, {true, 3.0f, true}};
    ++m_sceneCore.scene.stepNumber; // past any sleep stamp
    for (const Row& row : rows) {
        // Reset for each row, so that a wake-up from the row before cannot count for this one.
        body.wakeCounter = 0.0f;
        const Vector3 v{0.0f, row.speed, 0.0f};
        row.angular ? actor->setAngularVelocity(v) : actor->setLinearVelocity(v);
        EXPECT_EQ(body.wakeCounter, row.wakes ? kWakeCounterResetValue : 0.0f) << row.speed;
    }
}

// No simulation runs here. Sleep is tied to the scene's step number, and raising that number by
// hand plays the part of the next step.
TEST_F(ActorObjectTest, AForceSleptBodyStaysAsleepForTheStepAndWakesInTheNext) {
    api::ActorObject* actor = plainBody();
    RecordingBodyCore& body = bodyOf(actor);
    actor->forceSleep();
    EXPECT_EQ(body.wakeCounter, kShapeValueUnset);
    actor->addForce(Vector3{1.0f, 0.0f, 0.0f}, 0, true);
    // The force still reaches the body while it is held asleep; what is held back is the change of
    // the wake counter.
    EXPECT_EQ(body.calls.back(), "addForceAndTorque");
    EXPECT_EQ(body.wakeCounter, kShapeValueUnset);
    ++m_sceneCore.scene.stepNumber;
    actor->addForce(Vector3{1.0f, 0.0f, 0.0f}, 0, true);
    EXPECT_EQ(body.wakeCounter, kWakeCounterResetValue);
    // wakeUp(0) holds automatic wake-ups for the step; a positive counter frees them at once.
    actor->wakeUp(0.0f);
    actor->addForce(Vector3{1.0f, 0.0f, 0.0f}, 0, true);
    EXPECT_EQ(body.wakeCounter, 0.0f);
    actor->wakeUp(0.1f);
    actor->addForce(Vector3{1.0f, 0.0f, 0.0f}, 0, true);
    // The step number has not moved since wakeUp(0), so it is the positive counter that lifted the
    // hold. The force then raises 0.1 to the full reset value.
    EXPECT_EQ(body.wakeCounter, kWakeCounterResetValue);
}

TEST_F(ActorObjectTest, TheKinematicBitSwitchesTheBodyFirstAndTellsTheDebuggerOtherBitsSendNothing) {
    api::ActorObject* actor = plainBody();
    RecordingBodyCore& body = bodyOf(actor);
    // The flags the body starts with, less the kinematic bit, so the expected words below hold
    // whatever else is set by default.
    const uint32_t initial = body.flags & ~api::kBodyFlagKinematic;
    m_link.calls.clear();
    body.calls.clear();
    actor->setBodyFlag(1);
    EXPECT_TRUE(m_link.calls.empty());
    actor->setBodyFlag(api::kBodyFlagKinematic);
    // Guards the size() - 2 index on the next line, which would wrap round with fewer than two
    // calls.
    ASSERT_GE(body.calls.size(), 2u);
    // The body must switch mode before the flag word is written, so that the flags do not announce
    // a state the body has not yet entered.
    EXPECT_EQ(body.calls[body.calls.size() - 2], "setKinematic");
    EXPECT_EQ(body.calls.back(), "setFlags");
    EXPECT_TRUE(body.kinematic);
    EXPECT_EQ(body.flags, initial | 1u | api::kBodyFlagKinematic);
    const auto sent = m_link.callsOf("sendBool", "kinematic");
    ASSERT_EQ(sent.size(), 1u);
    // Kinematic now: velocities are refused, momentum and moves accepted.
    actor->setLinearVelocity(Vector3{1.0f, 0.0f, 0.0f});
    // Takes the refusal out of the stream, so the empty check at the end covers the momentum, the
    // move and the switch back.
    EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    actor->setLinearMomentum(Vector3{4.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(body.linearVelocity.x, 2.0f); // momentum times the inverse mass 1/2
    actor->moveToPosition(Vector3{0.0f, 1.0f, 0.0f});
    EXPECT_EQ(body.calls.back(), "moveToPosition");
    actor->unsetBodyFlag(api::kBodyFlagKinematic);
    EXPECT_FALSE(body.kinematic);
    EXPECT_EQ(body.flags, initial | 1u);
    EXPECT_TRUE(takeCodes().empty());
}

// The calls are split into two tables by whether they report. Both give neutral answers, so a
// caller cannot tell from the value alone that the actor has no body.
TEST_F(ActorObjectTest, AStaticActorRefusesBodyGettersWithCode1OrAnswersSilently) {
    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.shapes.pushBack(&box);
    api::ActorObject* actor = create(descriptor);
    ASSERT_NE(actor, nullptr);
    // Discards whatever creation reported, since the loop below expects exactly one code from each
    // call.
    takeCodes();
    Vector3 v;
    Matrix3x3 m;
    Matrix3x4 p;
    // The fallback is zero for numbers and vectors, false for the flag test and the identity for
    // matrices, seen here through diagonal elements 0, 4 and 8. The lambdas hold references to the
    // locals above and must not outlive this test.
    const std::vector<std::pair<const char*, std::function<void()>>> reported = {
        {"getLinearDamping", [&] { EXPECT_EQ(actor->getLinearDamping(), 0.0f); }},
        {"getAngularDamping", [&] { EXPECT_EQ(actor->getAngularDamping(), 0.0f); }},
        {"getAngularSpeedLimit", [&] { EXPECT_EQ(actor->getAngularSpeedLimit(), 0.0f); }},
        {"getMotionThreshold", [&] { EXPECT_EQ(actor->getMotionThreshold(), 0.0f); }},
        {"getSolverPassCount", [&] { EXPECT_EQ(actor->getSolverPassCount(), 0u); }},
        {"getReportThreshold", [&] { EXPECT_EQ(actor->getReportThreshold(), 0.0f); }},
        {"kineticEnergy", [&] { EXPECT_EQ(actor->kineticEnergy(), 0.0f); }},
        {"getWorldInertiaMatrix", [&] { EXPECT_EQ(actor->getWorldInertiaMatrix(m).m[0], 1.0f); }},
        {"getWorldInertiaMatrixInverse",
         [&] { EXPECT_EQ(actor->getWorldInertiaMatrixInverse(m).m[4], 1.0f); }},
        {"getCentreOfMassFrame", [&] { EXPECT_EQ(actor->getCentreOfMassFrame(p).rotation.m[8], 1.0f); }},
        {"getCentreOfMassWorldPosition",
         [&] { EXPECT_TRUE(actor->getCentreOfMassWorldPosition(v).isZero()); }},
        {"getLinearVelocity", [&] { EXPECT_TRUE(actor->getLinearVelocity(v).isZero()); }},
        {"getAngularMomentum", [&] { EXPECT_TRUE(actor->getAngularMomentum(v).isZero()); }},
        {"getPrincipalInertia", [&] { EXPECT_TRUE(actor->getPrincipalInertia(v).isZero()); }},
        {"testBodyFlag", [&] { EXPECT_FALSE(actor->testBodyFlag(1)); }},
        {"setMass", [&] { actor->setMass(1.0f); }},
        {"addForce",
         [&] {
             actor->addForce(Vector3{1.0f, 0.0f, 0.0f}, 0, true);
         }},
        {"setBodyGroup", [&] { actor->setBodyGroup(1); }},
    };
    for (const auto& [name, call] : reported) {
        // A non-zero start, so that a zero answer cannot be left over from the call before.
        v.set(9.0f, 9.0f, 9.0f);
        call();
        EXPECT_EQ(takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter}) << name;
    }
    BodyDescriptor saved;
    // A marker: the refused save must leave the descriptor alone, which is checked after the loop.
    saved.mass = 9.0f;
    // These answer without a report. Having no body counts as sleeping, with mass 0 and zero
    // thresholds.
    const std::vector<std::pair<const char*, std::function<void()>>> silent = {
        {"getMass", [&] { EXPECT_EQ(actor->getMass(), 0.0f); }},
        {"isSleeping", [&] { EXPECT_TRUE(actor->isSleeping()); }},
        {"getRestLinearSpeed", [&] { EXPECT_EQ(actor->getRestLinearSpeed(), 0.0f); }},
        {"getRestAngularSpeed", [&] { EXPECT_EQ(actor->getRestAngularSpeed(), 0.0f); }},
        {"getRestEnergyThreshold", [&] { EXPECT_EQ(actor->getRestEnergyThreshold(), 0.0f); }},
        {"getVelocityAtPoint",
         [&] {
             // v still holds (9, 9, 9) from the last pass of the loop above, so the zero is a real
             // answer here too.
             EXPECT_TRUE(actor->getVelocityAtPoint(v, Vector3{1, 1, 1}).isZero());
         }},
        {"saveBodyToDescriptor", [&] { EXPECT_FALSE(actor->saveBodyToDescriptor(saved)); }},
    };
    for (const auto& [name, call] : silent) {
        call();
        EXPECT_TRUE(takeCodes().empty()) << name;
    }
    EXPECT_EQ(saved.mass, 9.0f);
}

// The mass centre is moved off the actor's origin so that the two can be told apart. Taken about
// the origin, the arm would be (1, 1, 0) and the spin would add (-2, 2, 0), giving y = 2 instead
// of 0.
TEST_F(ActorObjectTest, TheVelocityAtAPointAddsTheSpinAboutTheCentreOfMass) {
    BodyDescriptor body;
    body.mass = 1.0f;
    body.principalInertia.set(1.0f, 1.0f, 1.0f);
    body.massFrame.translation.set(1.0f, 0.0f, 0.0f);
    body.linearVelocity.set(0.0f, 0.0f, 1.0f);
    body.angularVelocity.set(0.0f, 0.0f, 2.0f); // about z
    api::ActorObject* actor = dynamicActor(body);
    Vector3 v;
    // The point (1, 1, 0) is one unit along y from the centre (1, 0, 0): w x r = (-2, 0, 0).
    actor->getVelocityAtPoint(v, Vector3{1.0f, 1.0f, 0.0f});
    EXPECT_NEAR(v.x, -2.0f, 1e-6f);
    EXPECT_NEAR(v.y, 0.0f, 1e-6f);
    // The spin about z adds nothing along z, so the linear velocity of 1 comes through unchanged.
    EXPECT_NEAR(v.z, 1.0f, 1e-6f);
    actor->getVelocityAtBodyPoint(v, Vector3{0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(v.x, -2.0f, 1e-6f);
    EXPECT_NEAR(v.z, 1.0f, 1e-6f);
}

// ---- save-back ----

struct SaveRow {
    // Also becomes the suffix of the test name, so it must be unique among the rows and made of
    // characters googletest accepts there.
    const char* name;
    // Edits descriptors that hold their defaults and already have the body and one sphere
    // attached, so a row sets just what it is about.
    std::function<void(BodyDescriptor&, ActorDescriptor&)> fill;
};

// The static is built on the first call, so the suite registration at the end can ask for the size
// without depending on the order of static initialisation.
const std::vector<SaveRow>& saveRows() {
    static const std::vector<SaveRow> rows = {
        {"Defaults",
         [](BodyDescriptor& b, ActorDescriptor&) {
             b.mass = 1.0f;
             b.principalInertia.set(1.0f, 1.0f, 1.0f);
         }},
        {"TurnedMassFrameAndMotion",
         [](BodyDescriptor& b, ActorDescriptor& a) {
             b.mass = 3.0f;
             // Three different moments together with a turned mass frame: a save that lost the
             // turn or swapped two axes would give another actor.
             b.principalInertia.set(1.0f, 2.0f, 4.0f);
             b.massFrame.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
             b.massFrame.translation.set(0.5f, 0.0f, -1.0f);
             b.linearVelocity.set(1.0f, 2.0f, 3.0f);
             b.angularVelocity.set(-1.0f, 0.5f, 0.0f);
             a.worldPose.translation.set(4.0f, 5.0f, 6.0f);
             a.group = 9;
             // The highest body group accepted, so the boundary value makes the round trip as
             // well.
             a.bodyGroup = 31;
             a.flags = 0x20;
             a.sharedShapeWord = 0xABCD;
             a.auxiliaryWord = 12;
         }},
        {"DampingThresholdsAndPasses",
         [](BodyDescriptor& b, ActorDescriptor&) {
             b.mass = 2.0f;
             b.principalInertia.set(3.0f, 3.0f, 3.0f);
             b.linearDamping = 0.3f;
             b.angularDamping = 0.7f;
             // Speeds are stored squared, here 144, 0.0625 and 0.25 for the limit and the two rest
             // speeds, so saving has to take the root and creating has to square again.
             b.angularSpeedLimit = 12.0f;
             b.restLinearSpeed = 0.25f;
             b.restAngularSpeed = 0.5f;
             b.motionThreshold = 0.01f;
             b.reportThreshold = 100.0f;
             // The upper end of the accepted range; the next row takes the lower end.
             b.solverPassCount = 255;
             b.flags = 1 | 8;
             b.wakeCountdown = 0.2f;
         }},
        {"SinglePassAndZeroThresholds",
         [](BodyDescriptor& b, ActorDescriptor&) {
             b.mass = 0.5f;
             // These moments have no exact reciprocal in binary, which is one reason the
             // comparison of inertia needs a tolerance.
             b.principalInertia.set(0.1f, 0.2f, 0.3f);
             b.solverPassCount = 1;
             // Zero is a valid setting for both thresholds and must come back as zero, not be
             // replaced by a default.
             b.reportThreshold = 0.0f;
             b.motionThreshold = 0.0f;
         }},
        {"MassFromTheShapes",
         [](BodyDescriptor& b, ActorDescriptor& a) {
             // The body brings neither mass nor inertia, so both come from the density and the
             // sphere. The saved body then has to carry the computed values, because the second
             // actor is created with density 0.
             b.mass = 0.0f;
             b.principalInertia.setZero();
             a.density = 2.0f;
         }},
    };
    return rows;
}

// The parameter is an index into saveRows() and not the row itself, so the test body and the name
// generator look up the same entry.
class ActorSaveBackTest : public ActorObjectTest, public testing::WithParamInterface<size_t> {};

TEST_P(ActorSaveBackTest, AnAcceptedRowWrittenBackAndCreatedAgainGivesTheSameActor) {
    BodyDescriptor body;
    ActorDescriptor descriptor;
    SphereShapeDescriptor sphere;
    sphere.localPose.translation.set(0.0f, 1.0f, 0.0f);
    descriptor.body = &body;
    descriptor.shapes.pushBack(&sphere);
    saveRows()[GetParam()].fill(body, descriptor);
    // Checks the row itself: a row the descriptor refuses is a mistake in the table, not in the
    // save-back.
    ASSERT_TRUE(descriptor.isValid());
    api::ActorObject* first = create(descriptor);
    ASSERT_NE(first, nullptr);

    BodyDescriptor savedBody;
    ActorDescriptor saved;
    // Saving takes two calls: this one fills the body's values and writeDescriptor the actor's.
    // The test then joins the two and adds the shape by hand.
    ASSERT_TRUE(first->saveBodyToDescriptor(savedBody));
    first->writeDescriptor(saved);
    EXPECT_EQ(saved.body, nullptr); // writeDescriptor leaves the body pointer and the shapes
    EXPECT_EQ(saved.shapes.size(), 0u);
    saved.body = &savedBody;
    saved.shapes.pushBack(&sphere);
    saved.density = 0.0f; // the saved body carries its mass
    ASSERT_TRUE(saved.isValid());
    api::ActorObject* second = create(saved);
    ASSERT_NE(second, nullptr);
    // Covers both creations and both save calls, since nothing has drained the stream before this
    // point.
    EXPECT_TRUE(takeCodes().empty());

    const RecordingBodyCore& a = bodyOf(first);
    const RecordingBodyCore& b = bodyOf(second);
    // Absolute near zero and relative for large values: the margin is 1e-5 at 0 and about 1e-3 at
    // 100. Values that pass through a reciprocal or a root need it.
    const auto near = [](float x, float y) { return std::fabs(x - y) <= 1e-5f * (1.0f + std::fabs(x)); };
    const auto sameVector = [&](const Vector3& x, const Vector3& y) {
        return near(x.x, y.x) && near(x.y, y.y) && near(x.z, y.z);
    };
    EXPECT_TRUE(sameVector(a.position, b.position));
    EXPECT_TRUE(near(a.inverseMass, b.inverseMass));
    EXPECT_TRUE(sameVector(a.inverseInertia, b.inverseInertia));
    EXPECT_TRUE(sameVector(a.massPosition, b.massPosition));
    // The mass frame is compared as a matrix because a quaternion and its negative describe the
    // same rotation and would differ component by component.
    Matrix3x3 ra;
    Matrix3x3 rb;
    first->getCentreOfMassLocalOrientation(ra);
    second->getCentreOfMassLocalOrientation(rb);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(ra.m[i], rb.m[i], 1e-5f) << i;
    }
    EXPECT_TRUE(sameVector(a.linearVelocity, b.linearVelocity));
    EXPECT_TRUE(sameVector(a.angularVelocity, b.angularVelocity));
    // Damping, the motion and report thresholds and the pass count are expected back exactly,
    // while the squared speeds around them get the tolerance because of their root and square.
    EXPECT_EQ(a.created.linearDamping, b.created.linearDamping);
    EXPECT_EQ(a.created.angularDamping, b.created.angularDamping);
    EXPECT_TRUE(near(a.created.angularSpeedLimitSquared, b.created.angularSpeedLimitSquared));
    EXPECT_TRUE(near(a.created.restLinearSpeedSquared, b.created.restLinearSpeedSquared));
    EXPECT_TRUE(near(a.created.restAngularSpeedSquared, b.created.restAngularSpeedSquared));
    EXPECT_EQ(a.created.motionThreshold, b.created.motionThreshold);
    EXPECT_EQ(a.created.reportThreshold, b.created.reportThreshold);
    EXPECT_EQ(a.created.solverPassCount, b.created.solverPassCount);
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.wakeCounter, b.wakeCounter);
    EXPECT_EQ(first->getActorGroup(), second->getActorGroup());
    EXPECT_EQ(first->getBodyGroup(), second->getBodyGroup());
    EXPECT_EQ(first->getCore().actorFlags, second->getCore().actorFlags);
    EXPECT_EQ(first->getSharedShapeWord(), second->getSharedShapeWord());
    EXPECT_EQ(first->getAuxiliaryWord(), second->getAuxiliaryWord());
}

TEST_F(ActorObjectTest, ABodyPutToSleepIsSavedWithWakeCounterZero) {
    api::ActorObject* actor = plainBody();
    actor->forceSleep();
    BodyDescriptor saved;
    ASSERT_TRUE(actor->saveBodyToDescriptor(saved));
    // forceSleep leaves the counter at kShapeValueUnset, which is internal to the body. Saving
    // turns it into 0, so the descriptor stays valid and can be used to create an actor.
    EXPECT_EQ(saved.wakeCountdown, 0.0f);
    EXPECT_TRUE(saved.isValid());
}

TEST_F(ActorObjectTest, WriteDescriptorOnAStaticActorGivesItsPoseAndLeavesTheBodyPointer) {
    BoxShapeDescriptor box;
    box.dimensions.set(1.0f, 1.0f, 1.0f);
    ActorDescriptor descriptor;
    descriptor.worldPose.translation.set(3.0f, 2.0f, 1.0f);
    descriptor.name = "wall";
    descriptor.shapes.pushBack(&box);
    api::ActorObject* actor = create(descriptor);
    ASSERT_NE(actor, nullptr);
    BodyDescriptor marker;
    ActorDescriptor out;
    // A recognisable address, set beforehand, so that both clearing and replacing the pointer
    // would be noticed.
    out.body = &marker;
    actor->writeDescriptor(out);
    EXPECT_EQ(out.body, &marker);
    EXPECT_EQ(out.worldPose.translation.x, 3.0f);
    // Compares the text and not the pointer, so the test does not settle who owns the name.
    EXPECT_STREQ(out.name, "wall");
}

// The range stops before its upper bound, so the indices run from 0 to size() - 1 and a new row in
// the table is picked up without a change here.
INSTANTIATE_TEST_SUITE_P(EveryAcceptedRow, ActorSaveBackTest, testing::Range<size_t>(0, saveRows().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             return saveRows()[info.param].name;
                         });

} // namespace
} // namespace vireo::physicssdk
