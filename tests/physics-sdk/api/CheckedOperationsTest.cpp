// The checked operations of the shape, primitive-shape and material objects, one table over every setter:
// from a second thread while another holds the scene write lock each reports code 2 with its name and
// changes and sends nothing; on the holder it succeeds (the lock is re-entrant); no setter allocates;
// a refused argument sends nothing and frees the lock; a getter answers while another thread holds it.
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vireo::physicssdk {
namespace {

// One object of every kind the table reaches, over recording cores, in one scene.
struct CheckedSubjects {
    // The scene passed in must outlive this object, since each shape is given the address of its
    // write lock. The cores and the owner are members declared ahead of the object pointers, so
    // they are already built when the body hands out their addresses.
    explicit CheckedSubjects(ObjectDoubleScene& scene)
        : planeCore(kShapePlane), sphereCore(kShapeSphere), boxCore(kShapeBox), capsuleCore(kShapeCapsule),
          owner(true) {
        plane = make(PlaneShapeDescriptor(), planeCore, scene);
        sphere = make(SphereShapeDescriptor(), sphereCore, scene);
        box = make(BoxShapeDescriptor(), boxCore, scene);
        capsule = make(CapsuleShapeDescriptor(), capsuleCore, scene);
        // The material gets the scene at creation, whereas the shapes are handed the scene's lock
        // and identity afterwards, in make().
        material = createMaterialObject(&materialCore, 3, &scene);
        for (RecordingShapeCore* core : cores()) {
            // Room for 256 entries is set aside now, so the log vector itself does not have to
            // grow while a setter under test is being recorded.
            core->calls.reserve(256);
        }
        materialCore.calls.reserve(256);
    }
    // Members are destroyed only after this body has run, so the shapes and the material are
    // released while the cores and the owner they were created with still exist.
    ~CheckedSubjects() {
        for (PhysicsShape* shape : {plane, sphere, box, capsule}) {
            releasePrimitiveShape(shape);
        }
        destroyMaterialObject(material);
    }
    // Creates one shape over its recording core and ties it to the scene. The lock goes in by
    // address, so the lock a test holds is the very one the setters try; a shape with a lock of
    // its own would not be refused when the scene's is taken.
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
        // The total runs over all five cores, so a call that reached the wrong object's core shows
        // up as well. Tests compare it with an earlier total and not with zero, because set-up may
        // already have forwarded calls.
        size_t count = materialCore.calls.size();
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
    // One owner serves all four shapes, so its list of changes covers whichever shape a row
    // touches.
    RecordingShapeOwner owner;
    PhysicsShape* plane = nullptr;
    PhysicsShape* sphere = nullptr;
    PhysicsShape* box = nullptr;
    PhysicsShape* capsule = nullptr;
    MaterialObjectImpl* material = nullptr;
};

// One row is run through every test of CheckedOperationsTest. The operation text is used twice: it
// has to occur word for word in the report's message, and without its colons it becomes the test's
// name, so it must be unique in the table.
struct SetterRow {
    const char* operation; // the name the code-2 report carries
    std::function<void(CheckedSubjects&)> call;
};

// A quarter turn about the z axis with the offset (1, 2, 3). It is a proper rotation, and it
// differs from the identity in both parts, so setting it is a real change of pose.
Matrix3x4 checkedTurnedPose() {
    Matrix3x4 pose;
    pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    pose.translation.set(1.0f, 2.0f, 3.0f);
    return pose;
}

// Lives at namespace scope because the shape is given its address, which therefore stays valid for
// as long as any subject exists.
SweptCollisionMesh g_checkedSweptMesh;
const uint32_t kCheckedFilterMask[4] = {1, 2, 3, 4};

// Every checked setter of the shape (on a box, the common part being one for every kind), of the four
// primitive kinds and of the material.
const std::vector<SetterRow>& checkedSetterRows() {
    // Built on the first call and kept until the program ends, so the references that row() hands
    // out stay valid, and the test range and the test names are drawn from the same rows.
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
             // The subjects are stored as plain PhysicsShape pointers, and static_cast checks
             // nothing at run time. The cast holds because plane was created from a
             // PlaneShapeDescriptor; the sphere, box and capsule rows rely on the same pairing.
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
    };
    return rows;
}

// The parameter is an index into the setter table, not the row itself. Each test of each row gets
// its own environment, scene and subjects, so no setter sees what another one left behind.
class CheckedOperationsTest : public testing::TestWithParam<size_t> {
protected:
    void SetUp() override {
        // A fatal failure here leaves m_subjects null. GoogleTest then skips the test body, and
        // the reset in TearDown does nothing on a null pointer.
        ASSERT_TRUE(m_environment.ready());
        m_subjects = std::make_unique<CheckedSubjects>(m_scene);
        // The first material refresh makes the table's entry; later ones replace it in place.
        m_subjects->material->setDynamicFriction(0.0f);
        // Whatever set-up sent over the link and reported is dropped here, so the tests can expect
        // an empty link and an exact list of codes.
        m_environment.link.calls.clear();
        m_environment.takeCodes();
    }
    // The subjects go first, while the scene whose lock they point at and the environment are both
    // still there.
    void TearDown() override { m_subjects.reset(); }
    const SetterRow& row() const { return checkedSetterRows()[GetParam()]; }

    ObjectLayerTestEnvironment m_environment;
    ObjectDoubleScene m_scene;
    std::unique_ptr<CheckedSubjects> m_subjects;
};

TEST_P(CheckedOperationsTest, FromASecondThreadWhileTheLockIsHeldItReportsCode2AndChangesAndSendsNothing) {
    // The baselines are taken before the lock is held, because creation and the first material
    // refresh may already have left entries in these counts.
    const size_t forwarded = m_subjects->forwardedCalls();
    const size_t changes = m_subjects->owner.changes.size();
    const uint32_t stores = m_scene.materialStores;
    {
        // The holder takes the lock on a thread of its own, which makes the test's thread the
        // second one. Were it taken here directly, the re-entrant lock would let the setter
        // through.
        WriteLockHolder holder(m_scene.writeLock);
        ASSERT_TRUE(holder.acquired());
        row().call(*m_subjects);
    }
    // Comparing the whole list demands exactly one report, so a setter that reported twice would
    // fail too.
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
    // This has to be a fatal check, since the next line reads element 0, which does not exist if
    // nothing was reported.
    ASSERT_EQ(m_environment.stream.reports.size(), 1u);
    EXPECT_NE(m_environment.stream.reports[0].message.find(row().operation), std::string::npos)
        << m_environment.stream.reports[0].message;
}

TEST_P(CheckedOperationsTest, OnTheThreadThatHoldsTheLockItSucceedsAndReleasesItAgain) {
    const size_t forwarded = m_subjects->forwardedCalls();
    // Taken on the test's own thread, so the setter has to enter a lock that its caller already
    // holds.
    ASSERT_TRUE(m_scene.writeLock.tryLockForWrite());
    row().call(*m_subjects);
    // Gives back only the level taken above. If the setter had kept its own level, the lock would
    // still be held after this line.
    m_scene.writeLock.unlock();
    EXPECT_TRUE(m_environment.takeCodes().empty());
    // The name goes to the name table; every other setter forwards to a core.
    EXPECT_TRUE(m_subjects->forwardedCalls() > forwarded || m_subjects->box->getName() != nullptr);
    // The check must come from another thread: a second try on this one would succeed even with a
    // level left over, because the lock is re-entrant.
    WriteLockHolder after(m_scene.writeLock);
    EXPECT_TRUE(after.acquired());
}

TEST_P(CheckedOperationsTest, AnAcceptedCallAllocatesNothing) {
    // The name table is made with the shape's first name; a later name only replaces the entry.
    m_subjects->box->setName("first");
    // Clearing comes after the first naming, so the requests made by set-up and by creating the
    // name table are not counted against the setter.
    m_environment.allocator.clearRequests();
    row().call(*m_subjects);
    EXPECT_TRUE(m_environment.allocator.requests().empty());
    // Shows that the call was accepted. A refused call could also allocate nothing and would
    // otherwise pass this test.
    EXPECT_TRUE(m_environment.takeCodes().empty());
}

// The range is half open, from 0 up to but not including the table's size, so a row added to the
// table is tested without a change here.
INSTANTIATE_TEST_SUITE_P(EverySetter, CheckedOperationsTest,
                         testing::Range<size_t>(0, checkedSetterRows().size()),
                         [](const testing::TestParamInfo<size_t>& info) {
                             std::string name = checkedSetterRows()[info.param].operation;
                             std::string out;
                             for (char c : name) {
                                 // GoogleTest does not accept colons in a test name, so
                                 // "PhysicsShape::setGroup" becomes "PhysicsShapesetGroup".
                                 if (c != ':') {
                                     out += c;
                                 }
                             }
                             return out;
                         });

// The same subjects without a table row. Set-up calls no setter here, so the tests can expect the
// box core's log and the owner's changes to be empty instead of comparing them with a baseline.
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
    // The lock is free, so the call gets past it and is refused for its value: 32 gives the
    // invalid-parameter code, where a held lock gives the invalid-operation code.
    m_subjects->box->setGroup(32);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter});
    EXPECT_TRUE(m_subjects->boxCore.calls.empty());
    EXPECT_TRUE(m_subjects->owner.changes.empty());
    EXPECT_TRUE(m_environment.link.calls.empty());
    // Acquiring from another thread proves that the early return on a refused argument also gives
    // the lock back.
    WriteLockHolder other(m_scene.writeLock);
    EXPECT_TRUE(other.acquired());
}

TEST_F(CheckedRefusalTest, AGetterAnswersWhileAnotherThreadHoldsTheLock) {
    // The values are written straight into the cores, past the setters, so the getters have
    // something other than a default to return and no lock is involved.
    m_subjects->boxCore.group = 6;
    m_subjects->boxCore.materialIndex = 4;
    m_subjects->materialCore.values.restitution = 0.25f;
    WriteLockHolder holder(m_scene.writeLock);
    EXPECT_EQ(m_subjects->box->getGroup(), 6);
    EXPECT_EQ(m_subjects->box->getMaterialIndex(), 4);
    // Exact comparison is sound because 0.25 has an exact binary form.
    EXPECT_EQ(m_subjects->material->getRestitution(), 0.25f);
    EXPECT_TRUE(m_environment.takeCodes().empty());
}

TEST_F(CheckedRefusalTest, TheSecondFlagWordChangesWithoutTheLockWhileOtherFlagsAreRefused) {
    WriteLockHolder holder(m_scene.writeLock);
    // This flag takes a path that does not try the lock, so it reaches the core's flags2 although
    // another thread is holding the lock.
    m_subjects->box->setFlag(kShapeFlagSecondWord, true);
    EXPECT_EQ(m_subjects->boxCore.flags2, kShapeFlagSecondWord);
    EXPECT_TRUE(m_environment.takeCodes().empty());
    // An ordinary flag under the same holder is the counterpart: it is refused, and reading it
    // back gives 0, so nothing was stored.
    m_subjects->box->setFlag(1, true);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidOperation});
    EXPECT_EQ(m_subjects->box->readFlag(1), 0u);
}

} // namespace
} // namespace vireo::physicssdk
