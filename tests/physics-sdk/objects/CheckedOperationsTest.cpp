// The checked operations of the shape, primitive-shape, material and actor objects (the actor's own
// setters and its body operations), one table over every setter:
// from a second thread while another holds the scene write lock each reports code 2 with its name and
// changes and sends nothing; on the holder it succeeds (the lock is re-entrant); no setter allocates;
// a refused argument sends nothing and frees the lock; a getter answers while another thread holds it.
#include "physics-sdk/objects/ActorObject.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "support/PhysicsActorDoubles.h"
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <utility>

namespace vireo::physicssdk {
namespace {

// One object of every kind the table reaches, over recording cores, in one scene.
struct CheckedSubjects {
    // The shapes and the material sit directly on the recording cores held here, while the two
    // actors get theirs from the double scene core. All of them share the scene's one write lock,
    // so holding it blocks every subject at once. The scene is kept by address and must outlive
    // this struct.
    explicit CheckedSubjects(ObjectDoubleScene& scene)
        : planeCore(kShapePlane), sphereCore(kShapeSphere), boxCore(kShapeBox), capsuleCore(kShapeCapsule),
          owner(true) {
        plane = make(PlaneShapeDescriptor(), planeCore, scene);
        sphere = make(SphereShapeDescriptor(), sphereCore, scene);
        box = make(BoxShapeDescriptor(), boxCore, scene);
        capsule = make(CapsuleShapeDescriptor(), capsuleCore, scene);
        material = createMaterialObject(&materialCore, 3, &scene);
        // Room for 256 calls is made up front, so recording a call during a test does not make the
        // list grow.
        for (RecordingShapeCore* core : cores()) {
            core->calls.reserve(256);
        }
        materialCore.calls.reserve(256);
        actor = makeActor(scene, 0);
        kinematic = makeActor(scene, api::kBodyFlagKinematic);
    }
    // The objects refer to the cores, and the cores are members that go only after this body has
    // run. Releasing every object here keeps that order right.
    ~CheckedSubjects() {
        for (PhysicsShape* shape : {plane, sphere, box, capsule}) {
            releasePrimitiveShape(shape);
        }
        destroyMaterialObject(material);
        api::releaseActorObject(actor);
        api::releaseActorObject(kinematic);
    }
    // A dynamic actor of one unit sphere, mass 2 and inertia (1, 2, 3), with the body flags given.
    api::ActorObject* makeActor(ObjectDoubleScene& scene, uint32_t bodyFlags) {
        // The body and the sphere descriptor are locals that the actor descriptor only points to,
        // so the actor has to be created before this function returns.
        BodyDescriptor body;
        body.mass = 2.0f;
        body.principalInertia.set(1.0f, 2.0f, 3.0f);
        body.flags = bodyFlags;
        SphereShapeDescriptor sphereShape;
        ActorDescriptor descriptor;
        descriptor.body = &body;
        descriptor.shapes.pushBack(&sphereShape);
        return api::createActorObject(&actorSceneCore, &scene.writeLock, scene.identity, descriptor);
    }
    // The actors' bodies, their shape cores and the scene's change record.
    size_t actorForwardedCalls() {
        // The change marks are counted with the calls, so an operation that only marks a change in
        // the scene still shows up as forwarded.
        size_t count = actorSceneCore.scene.tracker.marks.size();
        for (api::ActorObject* a : {actor, kinematic}) {
            // The cast holds because both actors were created through the double scene core, whose
            // bodies are recording ones.
            count += static_cast<testing_actors::RecordingBodyCore*>(a->getCore().body)->calls.size();
        }
        for (const auto& core : actorSceneCore.cores) {
            count += core->calls.size();
        }
        return count;
    }
    // These shapes are made without an actor, so the write lock and the scene identity that the
    // checked operations use are set by hand.
    PhysicsShape* make(const ShapeDescriptor& descriptor, RecordingShapeCore& core,
                       ObjectDoubleScene& scene) {
        PhysicsShape* shape = createPrimitiveShape(descriptor, &core, &owner);
        ShapeObject* object = shapeObjectOf(shape);
        object->setSceneWriteLock(&scene.writeLock);
        object->setSceneIdentity(scene.identity);
        return shape;
    }
    std::vector<RecordingShapeCore*> cores() { return {&planeCore, &sphereCore, &boxCore, &capsuleCore}; }
    // Every forwarded call so far, over all cores.
    size_t forwardedCalls() {
        // Creation may already have left calls in this total, so it means something only as a
        // difference between two readings around a call.
        size_t count = materialCore.calls.size() + actorForwardedCalls();
        for (RecordingShapeCore* core : cores()) {
            count += core->calls.size();
        }
        return count;
    }

    RecordingShapeCore planeCore;
    RecordingShapeCore sphereCore;
    RecordingShapeCore boxCore;
    RecordingShapeCore capsuleCore;
    RecordingMaterialCore materialCore;
    RecordingShapeOwner owner;
    // This core makes the bodies and shape cores of both actors, so it has to live until the
    // destructor has released them.
    testing_actors::DoubleSceneCore actorSceneCore;
    api::ActorObject* actor = nullptr;     // dynamic
    api::ActorObject* kinematic = nullptr; // dynamic and kinematic
    PhysicsShape* plane = nullptr;
    PhysicsShape* sphere = nullptr;
    PhysicsShape* box = nullptr;
    PhysicsShape* capsule = nullptr;
    MaterialObjectImpl* material = nullptr;
};

// One row drives all the parameterized tests. The call takes the subjects as an argument and
// captures none, so the shared table can be used on the fresh set that each test builds. The
// operation name has two uses: it is looked for in the report and, without its colons, it names
// the test.
struct SetterRow {
    const char* operation; // the name the code-2 report carries
    std::function<void(CheckedSubjects&)> call;
    // Whether the call took effect, for the setters that forward nothing (null: a forwarded call shows it).
    std::function<bool(CheckedSubjects&)> tookEffect = nullptr;
};

// A quarter turn about z with an offset: (1, 0, 0) turns into (0, 1, 0) and then moves to (1, 3,
// 3). A pose with both parts gives the position and the orientation setters a real change to
// carry.
Matrix3x4 checkedTurnedPose() {
    Matrix3x4 pose;
    pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    pose.translation.set(1.0f, 2.0f, 3.0f);
    return pose;
}

// The mesh is only passed by address. As a global it outlives every set of subjects that may keep
// the pointer.
SweptCollisionMesh g_checkedSweptMesh;
const uint32_t kCheckedFilterMask[4] = {1, 2, 3, 4};

// Every checked setter of the shape (on a box, the common part being one for every kind), of the four
// primitive kinds and of the material.
const std::vector<SetterRow>& checkedSetterRows() {
    // The table is built on the first call and then kept, so the instantiation, the name function
    // and every test read the same rows, and an index means the same row throughout.
    static const std::vector<SetterRow> rows = {
        {"PhysicsShape::setGroup", [](CheckedSubjects& s) { s.box->setGroup(5); }},
        {"PhysicsShape::setFlag", [](CheckedSubjects& s) { s.box->setFlag(0x10, true); }},
        {"PhysicsShape::setLocalPose", [](CheckedSubjects& s) { s.box->setLocalPose(checkedTurnedPose()); }},
        {"PhysicsShape::setLocalPosition",
         [](CheckedSubjects& s) {
             s.box->setLocalPosition(Vector3{1.0f, 2.0f, 3.0f});
         }},
        {"PhysicsShape::setLocalOrientation",
         [](CheckedSubjects& s) { s.box->setLocalOrientation(checkedTurnedPose().rotation); }},
        {"PhysicsShape::setWorldPose", [](CheckedSubjects& s) { s.box->setWorldPose(checkedTurnedPose()); }},
        {"PhysicsShape::setWorldPosition",
         [](CheckedSubjects& s) {
             s.box->setWorldPosition(Vector3{4.0f, 5.0f, 6.0f});
         }},
        {"PhysicsShape::setWorldOrientation",
         [](CheckedSubjects& s) { s.box->setWorldOrientation(checkedTurnedPose().rotation); }},
        {"PhysicsShape::setMaterialIndex", [](CheckedSubjects& s) { s.box->setMaterialIndex(7); }},
        {"PhysicsShape::setContactTolerance", [](CheckedSubjects& s) { s.box->setContactTolerance(0.02f); }},
        {"PhysicsShape::setSweptMesh", [](CheckedSubjects& s) { s.box->setSweptMesh(&g_checkedSweptMesh); }},
        {"PhysicsShape::setName", [](CheckedSubjects& s) { s.box->setName("crate"); }},
        {"PhysicsShape::setFilterMask", [](CheckedSubjects& s) { s.box->setFilterMask(kCheckedFilterMask); }},
        {"PhysicsShape::setAuxiliaryWord", [](CheckedSubjects& s) { s.box->setAuxiliaryWord(9); }},
        {"PhysicsPlaneShape::setPlane",
         [](CheckedSubjects& s) {
             // The casts to a kind's own interface in these rows hold because the constructor made
             // each subject from the descriptor of that kind.
             static_cast<PhysicsPlaneShape*>(s.plane)->setPlane(Vector3{0.0f, 1.0f, 0.0f}, 2.0f);
         }},
        {"PhysicsSphereShape::setRadius",
         [](CheckedSubjects& s) { static_cast<PhysicsSphereShape*>(s.sphere)->setRadius(2.0f); }},
        {"PhysicsBoxShape::setDimensions",
         [](CheckedSubjects& s) {
             static_cast<PhysicsBoxShape*>(s.box)->setDimensions(Vector3{1.0f, 2.0f, 3.0f});
         }},
        {"PhysicsCapsuleShape::setDimensions",
         [](CheckedSubjects& s) { static_cast<PhysicsCapsuleShape*>(s.capsule)->setDimensions(0.5f, 2.0f); }},
        {"PhysicsCapsuleShape::setRadius",
         [](CheckedSubjects& s) { static_cast<PhysicsCapsuleShape*>(s.capsule)->setRadius(0.5f); }},
        {"PhysicsCapsuleShape::setHeight",
         [](CheckedSubjects& s) { static_cast<PhysicsCapsuleShape*>(s.capsule)->setHeight(3.0f); }},
        {"PhysicsMaterialObject::applyDescriptor",
         [](CheckedSubjects& s) { s.material->applyDescriptor(MaterialDescriptor()); }},
        {"PhysicsMaterialObject::setDynamicFriction",
         [](CheckedSubjects& s) { s.material->setDynamicFriction(0.5f); }},
        {"PhysicsMaterialObject::setStaticFriction",
         [](CheckedSubjects& s) { s.material->setStaticFriction(0.6f); }},
        {"PhysicsMaterialObject::setRestitution",
         [](CheckedSubjects& s) { s.material->setRestitution(0.7f); }},
        {"PhysicsMaterialObject::setDynamicFrictionAlongDirection",
         [](CheckedSubjects& s) { s.material->setDynamicFrictionAlongDirection(0.1f); }},
        {"PhysicsMaterialObject::setStaticFrictionAlongDirection",
         [](CheckedSubjects& s) { s.material->setStaticFrictionAlongDirection(0.2f); }},
        {"PhysicsMaterialObject::setFrictionDirection",
         [](CheckedSubjects& s) {
             s.material->setFrictionDirection(Vector3{0.0f, 0.0f, 1.0f});
         }},
        {"PhysicsMaterialObject::setFlags", [](CheckedSubjects& s) { s.material->setFlags(1); }},
        {"PhysicsMaterialObject::setFrictionMixMode",
         [](CheckedSubjects& s) { s.material->setFrictionMixMode(2); }},
        {"PhysicsMaterialObject::setRestitutionMixMode",
         [](CheckedSubjects& s) { s.material->setRestitutionMixMode(3); }},
        // The actor object.
        {"PhysicsActor::setName", [](CheckedSubjects& s) { s.actor->setName("crate"); },
         [](CheckedSubjects& s) { return s.actor->getName() != nullptr; }},
        {"PhysicsActor::setWorldPose",
         [](CheckedSubjects& s) { s.actor->setWorldPose(checkedTurnedPose()); }},
        {"PhysicsActor::setWorldPosition",
         [](CheckedSubjects& s) {
             s.actor->setWorldPosition(Vector3{4.0f, 5.0f, 6.0f});
         }},
        {"PhysicsActor::setWorldOrientation",
         [](CheckedSubjects& s) { s.actor->setWorldOrientation(checkedTurnedPose().rotation); }},
        {"PhysicsActor::setWorldOrientationQuat",
         [](CheckedSubjects& s) {
             Quaternion q;
             // The four numbers form a unit quaternion (0.36 + 0.64 = 1), so the setter gets a
             // proper rotation without having to normalize it.
             q.set(0.0f, 0.0f, 0.6f, 0.8f);
             s.actor->setWorldOrientationQuat(q);
         }},
        {"PhysicsActor::setActorGroup", [](CheckedSubjects& s) { s.actor->setActorGroup(7); }},
        {"PhysicsActor::setBodyGroup", [](CheckedSubjects& s) { s.actor->setBodyGroup(31); }},
        {"PhysicsActor::setActorFlag", [](CheckedSubjects& s) { s.actor->setActorFlag(1); }},
        {"PhysicsActor::unsetActorFlag", [](CheckedSubjects& s) { s.actor->unsetActorFlag(1); }},
        {"PhysicsActor::refreshShapes", [](CheckedSubjects& s) { s.actor->refreshShapes(); }},
        {"PhysicsActor::setSharedShapeWord", [](CheckedSubjects& s) { s.actor->setSharedShapeWord(0x55); }},
        {"PhysicsActor::setAuxiliaryWord", [](CheckedSubjects& s) { s.actor->setAuxiliaryWord(9); },
         [](CheckedSubjects& s) { return s.actor->getAuxiliaryWord() == 9; }},
        // The actor's body operations.
        {"PhysicsActor::moveToPose",
         [](CheckedSubjects& s) { s.kinematic->moveToPose(checkedTurnedPose()); }},
        {"PhysicsActor::moveToPosition",
         [](CheckedSubjects& s) {
             // The move operations go to the kinematic actor, since a body that is not kinematic
             // refuses them, as the refusal test below shows.
             s.kinematic->moveToPosition(Vector3{1.0f, 0.0f, 0.0f});
         }},
        {"PhysicsActor::moveToOrientation",
         [](CheckedSubjects& s) { s.kinematic->moveToOrientation(checkedTurnedPose().rotation); }},
        {"PhysicsActor::moveToOrientationQuat",
         [](CheckedSubjects& s) {
             Quaternion q;
             q.set(0.0f, 0.0f, 0.6f, 0.8f);
             s.kinematic->moveToOrientationQuat(q);
         }},
        {"PhysicsActor::setCentreOfMassFrame",
         [](CheckedSubjects& s) { s.actor->setCentreOfMassFrame(checkedTurnedPose()); }},
        {"PhysicsActor::setCentreOfMassLocalPosition",
         [](CheckedSubjects& s) {
             s.actor->setCentreOfMassLocalPosition(Vector3{0.0f, 1.0f, 0.0f});
         }},
        {"PhysicsActor::setCentreOfMassLocalOrientation",
         [](CheckedSubjects& s) { s.actor->setCentreOfMassLocalOrientation(checkedTurnedPose().rotation); }},
        {"PhysicsActor::setCentreOfMassFromWorldPose",
         [](CheckedSubjects& s) { s.actor->setCentreOfMassFromWorldPose(checkedTurnedPose()); }},
        {"PhysicsActor::setCentreOfMassFromWorldPosition",
         [](CheckedSubjects& s) {
             s.actor->setCentreOfMassFromWorldPosition(Vector3{0.0f, 0.0f, 1.0f});
         }},
        {"PhysicsActor::setCentreOfMassFromWorldOrientation",
         [](CheckedSubjects& s) {
             s.actor->setCentreOfMassFromWorldOrientation(checkedTurnedPose().rotation);
         }},
        {"PhysicsActor::setCentreOfMassWorldPose",
         [](CheckedSubjects& s) { s.actor->setCentreOfMassWorldPose(checkedTurnedPose()); }},
        {"PhysicsActor::setCentreOfMassWorldPosition",
         [](CheckedSubjects& s) {
             // Placing the mass frame in the world needs the plain dynamic actor; the same call on
             // the kinematic one is refused.
             s.actor->setCentreOfMassWorldPosition(Vector3{3.0f, 0.0f, 0.0f});
         }},
        {"PhysicsActor::setCentreOfMassWorldOrientation",
         [](CheckedSubjects& s) { s.actor->setCentreOfMassWorldOrientation(checkedTurnedPose().rotation); }},
        {"PhysicsActor::setMass", [](CheckedSubjects& s) { s.actor->setMass(4.0f); }},
        {"PhysicsActor::setPrincipalInertia",
         [](CheckedSubjects& s) {
             s.actor->setPrincipalInertia(Vector3{2.0f, 2.0f, 2.0f});
         }},
        {"PhysicsActor::computeMassFromShapes",
         [](CheckedSubjects& s) { s.actor->computeMassFromShapes(0.0f, 5.0f); }},
        {"PhysicsActor::setLinearDamping", [](CheckedSubjects& s) { s.actor->setLinearDamping(0.5f); }},
        {"PhysicsActor::setAngularDamping", [](CheckedSubjects& s) { s.actor->setAngularDamping(0.5f); }},
        {"PhysicsActor::setLinearVelocity",
         [](CheckedSubjects& s) {
             // Velocities, momenta and forces go to the plain dynamic actor, because a kinematic
             // body refuses them and the row would then fail the tests that expect success.
             s.actor->setLinearVelocity(Vector3{1.0f, 0.0f, 0.0f});
         }},
        {"PhysicsActor::setAngularVelocity",
         [](CheckedSubjects& s) {
             s.actor->setAngularVelocity(Vector3{0.0f, 1.0f, 0.0f});
         }},
        {"PhysicsActor::setAngularSpeedLimit",
         [](CheckedSubjects& s) { s.actor->setAngularSpeedLimit(3.0f); }},
        {"PhysicsActor::setMotionThreshold", [](CheckedSubjects& s) { s.actor->setMotionThreshold(0.1f); }},
        {"PhysicsActor::setLinearMomentum",
         [](CheckedSubjects& s) {
             // With the actor's mass of 2, a momentum of 2 along x amounts to a speed of 1.
             s.actor->setLinearMomentum(Vector3{2.0f, 0.0f, 0.0f});
         }},
        {"PhysicsActor::setAngularMomentum",
         [](CheckedSubjects& s) {
             // The principal inertia about z is 3, so this angular momentum amounts to a turning
             // speed of 1 about that axis.
             s.actor->setAngularMomentum(Vector3{0.0f, 0.0f, 3.0f});
         }},
        {"PhysicsActor::addForceAtPoint",
         [](CheckedSubjects& s) {
             // The two vectors are at right angles, so their cross product is not zero and the
             // call has a turning effect as well as a push.
             s.actor->addForceAtPoint(Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, 0, true);
         }},
        {"PhysicsActor::addForceAtLocalPosition",
         [](CheckedSubjects& s) {
             s.actor->addForceAtLocalPosition(Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, 0, true);
         }},
        {"PhysicsActor::addLocalForceAtPosition",
         [](CheckedSubjects& s) {
             s.actor->addLocalForceAtPosition(Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, 0, true);
         }},
        {"PhysicsActor::addLocalForceAtLocalPosition",
         [](CheckedSubjects& s) {
             s.actor->addLocalForceAtLocalPosition(Vector3{1.0f, 0.0f, 0.0f}, Vector3{0.0f, 1.0f, 0.0f}, 0,
                                                   true);
         }},
        {"PhysicsActor::addForce",
         [](CheckedSubjects& s) {
             // The last argument is false in this row and the three after it, and true in the four
             // rows that take a position, so both values get used.
             s.actor->addForce(Vector3{1.0f, 0.0f, 0.0f}, 0, false);
         }},
        {"PhysicsActor::addLocalForce",
         [](CheckedSubjects& s) {
             s.actor->addLocalForce(Vector3{1.0f, 0.0f, 0.0f}, 0, false);
         }},
        {"PhysicsActor::addTorque",
         [](CheckedSubjects& s) {
             s.actor->addTorque(Vector3{0.0f, 0.0f, 1.0f}, 0, false);
         }},
        {"PhysicsActor::addLocalTorque",
         [](CheckedSubjects& s) {
             s.actor->addLocalTorque(Vector3{0.0f, 0.0f, 1.0f}, 0, false);
         }},
        {"PhysicsActor::setRestLinearSpeed", [](CheckedSubjects& s) { s.actor->setRestLinearSpeed(0.2f); }},
        {"PhysicsActor::setRestAngularSpeed", [](CheckedSubjects& s) { s.actor->setRestAngularSpeed(0.3f); }},
        {"PhysicsActor::setRestEnergyThreshold",
         [](CheckedSubjects& s) { s.actor->setRestEnergyThreshold(0.01f); }},
        {"PhysicsActor::wakeUp", [](CheckedSubjects& s) { s.actor->wakeUp(0.5f); }},
        {"PhysicsActor::forceSleep", [](CheckedSubjects& s) { s.actor->forceSleep(); }},
        {"PhysicsActor::setBodyFlag", [](CheckedSubjects& s) { s.actor->setBodyFlag(1); }},
        {"PhysicsActor::unsetBodyFlag", [](CheckedSubjects& s) { s.kinematic->unsetBodyFlag(128); }},
        {"PhysicsActor::setSolverPassCount", [](CheckedSubjects& s) { s.actor->setSolverPassCount(255); }},
        {"PhysicsActor::setReportThreshold", [](CheckedSubjects& s) { s.actor->setReportThreshold(2.0f); }},
    };
    return rows;
}

// The parameter is an index into the setter table, not a row. Each test runs once for every row,
// with a new environment, scene and set of subjects, so no row sees what another one changed.
class CheckedOperationsTest : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        // The environment has to be ready before any subject is created, so a failure here stops
        // the setup before the objects are built.
        ASSERT_TRUE(m_environment.ready());
        m_subjects = std::make_unique<CheckedSubjects>(m_scene);
        // The first material refresh makes the table's entry; later ones replace it in place.
        m_subjects->material->setDynamicFriction(0.0f);
        // Creating the subjects and the friction call above may have sent calls to the debugger
        // link and reported codes. Both are dropped, so that a test sees only what its own row
        // causes. The cores' records are kept, which is why the tests compare counts.
        m_environment.link.calls.clear();
        m_environment.takeCodes();
    }
    // The subjects go first, while the scene whose lock they point to and the environment they
    // were made in are still alive.
    void TearDown() override { m_subjects.reset(); }
    const SetterRow& row() const { return checkedSetterRows()[GetParam()]; }

    // The order of these three members matters: they are destroyed from last to first, so the
    // subjects go before the scene and the scene before the environment.
    ObjectLayerTestEnvironment m_environment;
    ObjectDoubleScene m_scene;
    std::unique_ptr<CheckedSubjects> m_subjects;
};

TEST_P(CheckedOperationsTest, FromASecondThreadWhileTheLockIsHeldItReportsCode2AndChangesAndSendsNothing) {
    // Three counts are taken before the call, since a setter can show its effect in different
    // places: a core's record, the changes told to the owner, or the stores in the scene's
    // material table.
    const size_t forwarded = m_subjects->forwardedCalls();
    const size_t changes = m_subjects->owner.changes.size();
    const uint32_t stores = m_scene.materialStores;
    {
        // The holder keeps the lock on a thread of its own. The lock is re-entrant, so taking it
        // on the test's thread would let the setter through.
        WriteLockHolder holder(m_scene.writeLock);
        // If the lock were not really held, the setter would succeed and the checks below would
        // fail for a misleading reason.
        ASSERT_TRUE(holder.acquired());
        row().call(*m_subjects);
    }
    // The whole list is compared, so a second report for the same refused call would fail here
    // too.
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});
    EXPECT_EQ(m_subjects->forwardedCalls(), forwarded);
    EXPECT_EQ(m_subjects->owner.changes.size(), changes);
    EXPECT_EQ(m_scene.materialStores, stores);
    EXPECT_TRUE(m_environment.link.calls.empty());
}

TEST_P(CheckedOperationsTest, TheReportOfARefusedCallNamesTheOperation) {
    {
        WriteLockHolder holder(m_scene.writeLock);
        row().call(*m_subjects);
    }
    // This has to be an assertion that stops the test, because the next line reads the first
    // report. It counts on the setup having dropped earlier reports.
    ASSERT_EQ(m_environment.stream.reports.size(), 1u);
    EXPECT_NE(m_environment.stream.reports[0].message.find(row().operation), std::string::npos)
        << m_environment.stream.reports[0].message;
}

TEST_P(CheckedOperationsTest, OnTheThreadThatHoldsTheLockItSucceedsAndReleasesItAgain) {
    const size_t forwarded = m_subjects->forwardedCalls();
    // The test's own thread takes the lock first, so the setter's attempt is a nested one: two
    // holds during the call, one after it, and none after the unlock below.
    ASSERT_TRUE(m_scene.writeLock.tryLockForWrite());
    row().call(*m_subjects);
    m_scene.writeLock.unlock();
    EXPECT_TRUE(m_environment.takeCodes().empty());
    // The names go to the name table, the actor's auxiliary word stays in the actor; every other setter
    // forwards to a core.
    if (row().tookEffect) {
        // Rows with a check of their own change something that no core records, so the forwarded
        // count would not show that they worked.
        EXPECT_TRUE(row().tookEffect(*m_subjects));
    } else {
        // More than one forwarded call is fine, so only growth is asked for. The second half
        // serves the row that names the box; in this test the box has no name before the call, so
        // a name proves that the row took effect.
        EXPECT_TRUE(m_subjects->forwardedCalls() > forwarded || m_subjects->box->getName() != nullptr);
    }
    // Another thread gets the lock only if the setter gave back its nested hold. One hold left
    // over would still block it after the unlock above.
    WriteLockHolder after(m_scene.writeLock);
    EXPECT_TRUE(after.acquired());
}

TEST_P(CheckedOperationsTest, AnAcceptedCallAllocatesNothing) {
    // The name table is made with the shape's first name; a later name only replaces the entry.
    m_subjects->box->setName("first");
    m_subjects->actor->setName("first");
    // The requests are cleared after the first names are set, so what those names allocated is not
    // charged to the row's call.
    m_environment.allocator.clearRequests();
    row().call(*m_subjects);
    EXPECT_TRUE(m_environment.allocator.requests().empty());
    // A refused call might allocate nothing as well. The empty code list shows that the call was
    // accepted, which gives the check above its meaning.
    EXPECT_TRUE(m_environment.takeCodes().empty());
}

// The range is taken from the table's size, so a row added there runs in all four tests with no
// change here.
INSTANTIATE_TEST_SUITE_P(EverySetter, CheckedOperationsTest,
                         testing::Range<size_t>(0, checkedSetterRows().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             // Test names may not contain colons, so PhysicsShape::setGroup
                             // becomes PhysicsShapesetGroup. Names must also differ within the
                             // suite, so two rows cannot share an operation name.
                             std::string name = checkedSetterRows()[info.param].operation;
                             std::string out;
                             for (char c : name) {
                                 if (c != ':') {
                                     out += c;
                                 }
                             }
                             return out;
                         });

// Unlike the table's fixture, this one neither refreshes the material nor drops reported codes.
// The tests that expect an exact code list therefore also rely on creation reporting nothing.
class CheckedRefusalTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_environment.ready());
        m_subjects = std::make_unique<CheckedSubjects>(m_scene);
        m_environment.link.calls.clear();
    }
    void TearDown() override { m_subjects.reset(); }

    ObjectLayerTestEnvironment m_environment;
    ObjectDoubleScene m_scene;
    std::unique_ptr<CheckedSubjects> m_subjects;
};

TEST_F(CheckedRefusalTest, ARefusedArgumentSendsNothingAndFreesTheLockForAnotherThread) {
    // The smallest group that is refused, one past 31.
    m_subjects->box->setGroup(32);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    // These records are checked for being empty, not for being unchanged, so the test also relies
    // on creating the box having forwarded nothing to its core.
    EXPECT_TRUE(m_subjects->boxCore.calls.empty());
    EXPECT_TRUE(m_subjects->owner.changes.empty());
    EXPECT_TRUE(m_environment.link.calls.empty());
    // The refusal happens after the setter was called with the lock free. A return path that kept
    // the lock would make this attempt from another thread fail.
    WriteLockHolder other(m_scene.writeLock);
    EXPECT_TRUE(other.acquired());
}

TEST_F(CheckedRefusalTest, ARefusedActorArgumentOrStateSendsNothingChangesNothingAndFreesTheLock) {
    // NaN answers false to every ordered comparison, so a test such as "less than zero" lets it
    // pass, and infinity passes a test for being positive. Each needs its own entry.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float infinity = std::numeric_limits<float>::infinity();
    // Each entry pairs a label for the failure message with a call that must be refused. Wrong
    // arguments and a wrong body state report the same code, which differs from the one for a lock
    // held elsewhere. For the mass computation exactly one of density and total mass may be given:
    // (0, 5) passes in the setter table, while (0, 0) and (1, 2) are refused here.
    const std::vector<std::pair<const char*, std::function<void(CheckedSubjects&)>>> refusals = {
        {"mass 0", [](CheckedSubjects& s) { s.actor->setMass(0.0f); }},
        {"mass -1", [](CheckedSubjects& s) { s.actor->setMass(-1.0f); }},
        {"mass NaN", [nan](CheckedSubjects& s) { s.actor->setMass(nan); }},
        {"mass infinite", [infinity](CheckedSubjects& s) { s.actor->setMass(infinity); }},
        {"body group 32", [](CheckedSubjects& s) { s.actor->setBodyGroup(32); }},
        {"pass count 0", [](CheckedSubjects& s) { s.actor->setSolverPassCount(0); }},
        {"pass count 256", [](CheckedSubjects& s) { s.actor->setSolverPassCount(256); }},
        {"linear damping -1", [](CheckedSubjects& s) { s.actor->setLinearDamping(-1.0f); }},
        {"angular damping NaN", [nan](CheckedSubjects& s) { s.actor->setAngularDamping(nan); }},
        {"motion threshold -0.5", [](CheckedSubjects& s) { s.actor->setMotionThreshold(-0.5f); }},
        {"report threshold NaN", [nan](CheckedSubjects& s) { s.actor->setReportThreshold(nan); }},
        {"wake counter -1", [](CheckedSubjects& s) { s.actor->wakeUp(-1.0f); }},
        {"density and mass both 0", [](CheckedSubjects& s) { s.actor->computeMassFromShapes(0.0f, 0.0f); }},
        {"density and mass both given",
         [](CheckedSubjects& s) { s.actor->computeMassFromShapes(1.0f, 2.0f); }},
        {"negative density", [](CheckedSubjects& s) { s.actor->computeMassFromShapes(-1.0f, 0.0f); }},
        {"velocity of a kinematic body",
         [](CheckedSubjects& s) {
             s.kinematic->setLinearVelocity(Vector3{1.0f, 0.0f, 0.0f});
         }},
        {"force on a kinematic body",
         [](CheckedSubjects& s) {
             s.kinematic->addForce(Vector3{1.0f, 0.0f, 0.0f}, 0, true);
         }},
        {"angular momentum of a kinematic body",
         [](CheckedSubjects& s) {
             s.kinematic->setAngularMomentum(Vector3{1.0f, 0.0f, 0.0f});
         }},
        {"kinematic move of a body that is not kinematic",
         [](CheckedSubjects& s) {
             // The reverse of the entries above: this actor is dynamic but not kinematic, so the
             // kinematic move is what gets refused.
             s.actor->moveToPosition(Vector3{1.0f, 0.0f, 0.0f});
         }},
        {"mass frame placed on a kinematic body",
         [](CheckedSubjects& s) {
             s.kinematic->setCentreOfMassWorldPosition(Vector3{1.0f, 0.0f, 0.0f});
         }},
        {"shape of an invalid descriptor",
         [](CheckedSubjects& s) {
             SphereShapeDescriptor sphere;
             sphere.radius = -1.0f;
             // Creation has an answer of its own, so the null result is checked inside the call,
             // and the loop below then checks the code and the records as for the other entries.
             EXPECT_EQ(s.actor->createShape(sphere), nullptr);
         }},
    };
    // All entries share one set of subjects. That works only because a refused call changes
    // nothing, so each entry finds the actors as the one before it did.
    for (const auto& [name, call] : refusals) {
        // What earlier entries reported or sent is dropped first, so the exact comparisons below
        // concern this entry alone.
        m_environment.takeCodes();
        m_environment.link.calls.clear();
        const size_t forwarded = m_subjects->actorForwardedCalls();
        // Read from the body itself, so that a mass stored without a recorded call would still be
        // noticed. The value is only copied, never recomputed, so exact equality is right.
        const float inverseMass = m_subjects->actor->getCore().body->getInverseMass();
        call(*m_subjects);
        EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter}) << name;
        EXPECT_EQ(m_subjects->actorForwardedCalls(), forwarded) << name;
        EXPECT_EQ(m_subjects->actor->getCore().body->getInverseMass(), inverseMass) << name;
        EXPECT_TRUE(m_environment.link.calls.empty()) << name;
        // The holder lives for one pass of the loop. It gives the lock back at the end of the
        // pass, so the next entry's call finds it free.
        WriteLockHolder other(m_scene.writeLock);
        EXPECT_TRUE(other.acquired()) << name;
    }
}

TEST_F(CheckedRefusalTest, AGetterAnswersWhileAnotherThreadHoldsTheLock) {
    // The values are written straight into the cores, so the getters can only find them by reading
    // the core, and no setter has to run first.
    m_subjects->boxCore.group = 6;
    m_subjects->boxCore.materialIndex = 4;
    m_subjects->materialCore.values.restitution = 0.25f;
    // The holder stays until the end of the test, so all three getters answer while the lock is
    // taken. None of them may report a code for it.
    WriteLockHolder holder(m_scene.writeLock);
    EXPECT_EQ(m_subjects->box->getGroup(), 6);
    EXPECT_EQ(m_subjects->box->getMaterialIndex(), 4);
    // 0.25 is exact in binary, so plain equality is enough.
    EXPECT_EQ(m_subjects->material->getRestitution(), 0.25f);
    EXPECT_TRUE(m_environment.takeCodes().empty());
}

TEST_F(CheckedRefusalTest, TheSecondFlagWordChangesWithoutTheLockWhileOtherFlagsAreRefused) {
    WriteLockHolder holder(m_scene.writeLock);
    // This flag goes to a word of its own in the core, and the setter takes that path without
    // asking for the lock, so it works although another thread holds it.
    m_subjects->box->setFlag(kShapeFlagSecondWord, true);
    // The whole word is compared, so the call must have set this bit and no other.
    EXPECT_EQ(m_subjects->boxCore.flags2, kShapeFlagSecondWord);
    EXPECT_TRUE(m_environment.takeCodes().empty());
    // The same setter with an ordinary flag does need the lock, and is refused with the code for
    // an invalid operation.
    m_subjects->box->setFlag(1, true);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});
    // Reading a flag needs no lock, so the holder can stay in place while this shows that the
    // refused bit was not set.
    EXPECT_EQ(m_subjects->box->readFlag(1), 0u);
}

} // namespace
} // namespace vireo::physicssdk
