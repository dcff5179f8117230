// The shape object over a recording core: isKind, the trigger companion at the debugger, the two flag
// words, the pose rules of static and dynamic actors, the swept-mesh reference count, the refusal of
// groups above 31, the change bits each setter reports after its forward and debugger call, and the
// primitive kinds' setters, world queries and unit-density mass properties against closed forms, what
// creation announces to the debugger and release withdraws, and the triangle collection into the scene's
// shared buffer (refilled by the next shape, nothing on an empty query, nothing but code 3 when the
// indices do not fit).
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/objects/HullAndClothMeshes.h"
#include "physics-sdk/objects/ObjectNameTable.h"
#include "support/PhysicsObjectDoubles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

namespace vireo::physicssdk {
namespace {

// A 90-degree turn about z and a translation: the actor's pose in the pose tests.
Matrix3x4 shapeTestActorPose() {
    Matrix3x4 pose;
    // Read row by row, this sends x to y and y to -x. The pose helpers below also treat element 3
    // * r + c as row r, column c.
    pose.rotation.setElements(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    pose.translation.set(10.0f, 0.0f, -2.0f);
    return pose;
}

// A 90-degree turn about x and a translation.
Matrix3x4 shapeTestOtherPose() {
    Matrix3x4 pose;
    pose.rotation.setElements(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0.0f, 1.0f, 0.0f);
    pose.translation.set(1.0f, 2.0f, 3.0f);
    return pose;
}

// The poses compared here have been through products and inverses in float, so each element gets a
// tolerance of 1e-5 instead of an exact match.
void expectPoseNear(const Matrix3x4& actual, const Matrix3x4& expected) {
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(actual.rotation.m[i], expected.rotation.m[i], 1e-5f) << "rotation element " << i;
    }
    EXPECT_NEAR(actual.translation.x, expected.translation.x, 1e-5f);
    EXPECT_NEAR(actual.translation.y, expected.translation.y, 1e-5f);
    EXPECT_NEAR(actual.translation.z, expected.translation.z, 1e-5f);
}

// a then b, written out element by element: (Ra Rb, Ra tb + ta).
Matrix3x4 shapeTestCompose(const Matrix3x4& a, const Matrix3x4& b) {
    // Serves as the independent reference for the shape's own pose arithmetic. With
    // shapeTestActorPose as a and shapeTestOtherPose as b, the offset (1, 2, 3) turns to (-2, 1,
    // 3) and the sum with (10, 0, -2) is (8, 1, 1).
    Matrix3x4 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            for (int k = 0; k < 3; ++k) {
                sum += a.rotation.m[3 * r + k] * b.rotation.m[3 * k + c];
            }
            out.rotation.m[3 * r + c] = sum;
        }
    }
    const float* t = &b.translation.x;
    float result[3];
    for (int r = 0; r < 3; ++r) {
        result[r] = a.rotation.m[3 * r] * t[0] + a.rotation.m[3 * r + 1] * t[1] +
                    a.rotation.m[3 * r + 2] * t[2] + (&a.translation.x)[r];
    }
    out.translation.set(result[0], result[1], result[2]);
    return out;
}

// The rigid inverse: (R^T, -R^T t).
Matrix3x4 shapeTestInverse(const Matrix3x4& pose) {
    // The transpose is the inverse only while the rotation is orthonormal, which both test poses
    // are; a scaled matrix would give a wrong result.
    Matrix3x4 out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            out.rotation.m[3 * r + c] = pose.rotation.m[3 * c + r];
        }
    }
    const float* t = &pose.translation.x;
    float result[3];
    for (int r = 0; r < 3; ++r) {
        // Uses the transposed rotation already stored in out, so the loop above has to finish
        // first. For shapeTestActorPose the translation (10, 0, -2) becomes (0, 10, 2).
        result[r] = -(out.rotation.m[3 * r] * t[0] + out.rotation.m[3 * r + 1] * t[1] +
                      out.rotation.m[3 * r + 2] * t[2]);
    }
    out.translation.set(result[0], result[1], result[2]);
    return out;
}

// Fixture that builds real shape objects over recording cores and owners. A test drives a shape
// through its public interface, then reads what arrived at the core, at the owner's list of
// changes and at the debugger link.
class ShapeObjectTest : public testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body; tear-down still runs, with
    // an empty m_shapes.
    void SetUp() override { ASSERT_TRUE(m_environment.ready()); }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so every shape still has its core, its
        // owner and the scene's write lock while it is released. A test that releases a shape
        // itself must therefore keep it out of m_shapes.
        for (PhysicsShape* shape : m_shapes) {
            releasePrimitiveShape(shape);
        }
    }
    // Creates a shape, attaches it to the test scene and hands its release to TearDown. The
    // descriptor type selects the primitive, so it has to agree with the kind the core was built
    // with.
    template <class Descriptor>
    PhysicsShape* make(const Descriptor& descriptor, RecordingShapeCore& core, RecordingShapeOwner& owner) {
        PhysicsShape* shape = createPrimitiveShape(descriptor, &core, &owner);
        EXPECT_NE(shape, nullptr);
        ShapeObject* object = shapeObjectOf(shape);
        object->setSceneWriteLock(&m_scene.writeLock);
        object->setSceneIdentity(m_scene.identity);
        m_shapes.push_back(shape);
        // Drops the debugger traffic of creation, so that tests can count calls from zero. Only
        // the link is cleared: the records of the core and the owner are left as creation made
        // them.
        m_environment.link.calls.clear();
        return shape;
    }
    const void* identityOf(PhysicsShape* shape) { return shapeObjectOf(shape)->identity(); }
    // Cores and owners outlive the shapes over them (released at tear-down).
    RecordingShapeCore& coreFor(int32_t kind) { return m_cores.emplace_back(kind); }
    RecordingShapeOwner& ownerFor(bool dynamic) { return m_owners.emplace_back(dynamic); }

    // Members are destroyed in reverse order, so the environment, declared first, goes last and
    // outlasts the scene, cores and owners.
    ObjectLayerTestEnvironment m_environment;
    ObjectDoubleScene m_scene;
    // A deque keeps references to its elements valid when more are appended. Tests hold several
    // cores and owners by reference while asking for further ones, which a growing vector would
    // invalidate.
    std::deque<RecordingShapeCore> m_cores;
    std::deque<RecordingShapeOwner> m_owners;
    std::vector<PhysicsShape*> m_shapes;
};

TEST_F(ShapeObjectTest, TrianglesInBoundsFillTheScenesSharedBufferUntilTheNextCollection) {
    RecordingShapeOwner& owner = ownerFor(false);
    RecordingShapeCore& firstCore = coreFor(kShapeBox);
    RecordingShapeCore& secondCore = coreFor(kShapeBox);
    ShapeObject* first = shapeObjectOf(make(BoxShapeDescriptor{}, firstCore, owner));
    ShapeObject* second = shapeObjectOf(make(BoxShapeDescriptor{}, secondCore, owner));
    // Two batches of three and one index have to come out as one run of four, in the order they
    // were reported.
    firstCore.triangleBatches = {{1, 2, 3}, {7}};
    firstCore.triangleAnswer = true;
    MinMaxBox bounds;
    bounds.set(-1.0f, -1.0f, -1.0f, 2.0f, 2.0f, 2.0f);
    uint32_t count = 0;
    const uint32_t* indices = nullptr;
    ASSERT_TRUE(first->collectTrianglesInBounds(bounds, 5u, count, indices));
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + count), (std::vector<uint32_t>{1, 2, 3, 7}));
    // The caller receives a pointer into the owner's buffer and not a copy, so indices must be
    // read before any shape of the scene collects again.
    EXPECT_EQ(indices, owner.triangleIndices.data);
    EXPECT_EQ(firstCore.triangleBounds.maximum.x, 2.0f);
    EXPECT_EQ(firstCore.triangleFlags, 5u);

    // Another shape of the scene refills the same buffer.
    secondCore.triangleBatches = {{9}};
    secondCore.triangleAnswer = true;
    ASSERT_TRUE(second->collectTrianglesInBounds(bounds, 0u, count, indices));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(indices[0], 9u);

    // A query that answers false gives nothing, whatever it reported on the way.
    secondCore.triangleAnswer = false;
    // The core still has its batch {9} to report. Both outputs held the previous result, so this
    // also shows that a failed query resets them to 0 and null.
    EXPECT_FALSE(second->collectTrianglesInBounds(bounds, 0u, count, indices));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(indices, nullptr);

    // Indices that do not fit are not handed out as if they were all.
    owner.triangleIndices.destroy();
    // The buffer was just destroyed, so 64 indices need fresh memory. firstCore still answers true
    // from the first part of the test, which leaves the allocation as the only reason for the
    // query to fail.
    firstCore.triangleBatches = {std::vector<uint32_t>(64, 4u)};
    // Empties the list of recorded codes, so the check below sees those of the failing query
    // alone.
    m_environment.takeCodes();
    PhysicsAllocatorAdapter scratch(&m_environment.allocator);
    setSecondaryAllocator(&scratch);
    // From here the first allocation is already refused; -1 lifts the limit again. The limit and
    // the secondary allocator are both reset before the expectations, and before scratch goes out
    // of scope while still installed.
    m_environment.allocator.failAfter(0);
    EXPECT_FALSE(first->collectTrianglesInBounds(bounds, 0u, count, indices));
    m_environment.allocator.failAfter(-1);
    setSecondaryAllocator(nullptr);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(indices, nullptr);
    EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorOutOfMemory});
    EXPECT_EQ(owner.triangleIndices.count, 0u);
}

TEST_F(ShapeObjectTest, IsKindAnswersTheShapeOnlyForItsOwnKind) {
    RecordingShapeOwner& owner = ownerFor(false);
    RecordingShapeCore& core = coreFor(kShapeBox);
    PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
    // The range goes past the box kind on both sides and includes a negative number, so unknown
    // kinds are seen to answer null as well.
    for (int32_t kind = -1; kind <= 10; ++kind) {
        EXPECT_EQ(shape->isKind(kind), kind == kShapeBox ? shape : nullptr) << kind;
    }
}

TEST_F(ShapeObjectTest, TheTriggerCompanionIsAnnouncedOnceAndRemovedWhenTheTriggerBitsAreCleared) {
    RecordingShapeOwner& owner = ownerFor(false);
    RecordingShapeCore& core = coreFor(kShapeSphere);
    PhysicsShape* shape = make(SphereShapeDescriptor(), core, owner);
    // The companion has no object of its own at the debugger's end of the test: its identity is
    // the shape's address plus one byte, used as a key and not dereferenced.
    const void* companion = static_cast<const char*>(identityOf(shape)) + 1;
    shape->setFlag(1, true);
    shape->setFlag(2, true);
    const auto created = m_environment.link.callsOf("createObject");
    // Setting the second trigger bit finds the companion already announced, so two setFlag calls
    // give one createObject.
    ASSERT_EQ(created.size(), 1u);
    EXPECT_EQ(created[0].identity, companion);
    EXPECT_EQ(created[0].group, kShapeDebugGroupTrigger);
    // Clearing bit 1 is enough to withdraw the companion: bit 2 is still set in the core
    // afterwards, as the final check on core.flags shows.
    shape->setFlag(1, false);
    const auto removed = m_environment.link.callsOf("removeObject");
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0].identity, companion);
    EXPECT_EQ(core.flags, 2u);
}

TEST_F(ShapeObjectTest, TheSecondFlagWordIsReadAloneAndWrittenBackCombined) {
    RecordingShapeOwner& owner = ownerFor(false);
    RecordingShapeCore& core = coreFor(kShapeBox);
    PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
    core.flags = 0x8 | kShapeFlagSecondWord; // a stray copy in the first word is not read
    EXPECT_EQ(shape->readFlag(kShapeFlagSecondWord), 0u);
    shape->setFlag(kShapeFlagSecondWord, true);
    EXPECT_EQ(shape->readFlag(kShapeFlagSecondWord), kShapeFlagSecondWord);
    // Takes the stray bit out of the first word again. The descriptor can then get
    // kShapeFlagSecondWord from the second word alone, which proves that writeDescriptor joins the
    // two.
    core.flags = 0x8;
    BoxShapeDescriptor written;
    static_cast<PhysicsBoxShape*>(shape)->writeDescriptor(written);
    EXPECT_EQ(written.flags, 0x8u | kShapeFlagSecondWord);
}

TEST_F(ShapeObjectTest, AStaticActorsShapeKeepsItsWorldPoseAndAnswersItsLocalPoseThroughTheActor) {
    RecordingShapeOwner& owner = ownerFor(false);
    owner.pose = shapeTestActorPose();
    RecordingShapeCore& core = coreFor(kShapeBox);
    PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
    const Matrix3x4 world = shapeTestOtherPose();
    shape->setWorldPose(world);
    Matrix3x4 read;
    shape->getWorldPose(read);
    expectPoseNear(read, world);
    shape->getLocalPose(read);
    // The actor's pose has to be undone first: inverse(actor) then world. The world position (1,
    // 2, 3) comes out as the local position (2, 9, 5).
    expectPoseNear(read, shapeTestCompose(shapeTestInverse(owner.pose), world));
    EXPECT_EQ(core.position.x, world.translation.x); // the core holds the world pose
}

TEST_F(ShapeObjectTest, ADynamicActorsShapeKeepsItsLocalPoseAndAnswersItsWorldPoseThroughTheActor) {
    RecordingShapeOwner& owner = ownerFor(true);
    owner.pose = shapeTestActorPose();
    RecordingShapeCore& core = coreFor(kShapeBox);
    PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
    const Matrix3x4 local = shapeTestOtherPose();
    shape->setLocalPose(local);
    Matrix3x4 read;
    shape->getLocalPose(read);
    expectPoseNear(read, local);
    shape->getWorldPose(read);
    // The stored pose is now the local one, so the actor's pose is applied in front of it: local
    // position (1, 2, 3) reads back as (8, 1, 1) in the world.
    expectPoseNear(read, shapeTestCompose(owner.pose, local));
    // A world position keeps the world orientation.
    shape->setWorldPosition(Vector3{-4.0f, 5.0f, 6.0f});
    // The shape stores a local pose, so the new world position must pass through the actor's
    // inverse: (-4, 5, 6) is kept as (5, 14, 8) and has to read back unchanged, with the rotation
    // untouched.
    shape->getWorldPose(read);
    Matrix3x4 expected = shapeTestCompose(owner.pose, local);
    expected.translation.set(-4.0f, 5.0f, 6.0f);
    expectPoseNear(read, expected);
}

TEST_F(ShapeObjectTest, EveryPoseSetterSendsTheNewLocalPoseAndReportsThePoseBit) {
    RecordingShapeOwner& owner = ownerFor(true);
    RecordingShapeCore& core = coreFor(kShapeBox);
    PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
    const Matrix3x4 local = shapeTestOtherPose();
    // Only setLocalPose is exercised here; the pose rows of kChangeBitRows check the change bit
    // for setLocalPosition and setWorldOrientation.
    shape->setLocalPose(local);
    const auto sent = m_environment.link.callsOf("sendPose");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].group, kShapeDebugGroupObject);
    // The pose travels as nine rotation elements followed by the translation, so index 9 is the
    // translation's x.
    EXPECT_NEAR(sent[0].floats[9], local.translation.x, 1e-6f);
    EXPECT_EQ(owner.changes, std::vector<uint32_t>{kShapeChangedPose});
}

TEST_F(ShapeObjectTest, ClearingTheSweptMeshGivesBackTheShapesHoldOnIt) {
    RecordingShapeOwner& owner = ownerFor(true);
    RecordingShapeCore& core = coreFor(kShapeBox);
    PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
    SweptCollisionMesh first;
    SweptCollisionMesh second;
    shape->setSweptMesh(&first);
    // Replacing a mesh must both take a hold on the new one and give up the old one; missing
    // either step leaves a count of 1 on first or 0 on second.
    shape->setSweptMesh(&second);
    EXPECT_EQ(first.referenceCount, 0u);
    EXPECT_EQ(second.referenceCount, 1u);
    EXPECT_EQ(shape->getSweptMesh(), &second);
    // The meshes are locals and die before TearDown releases the shape, so the shape must let go
    // of them within the test.
    shape->setSweptMesh(nullptr);
    EXPECT_EQ(second.referenceCount, 0u);
    EXPECT_EQ(core.sweptMesh, nullptr);
    EXPECT_EQ(shape->getSweptMesh(), nullptr);
}

TEST_F(ShapeObjectTest, GroupsAboveTheLastOfThe32AreRefusedAndTheLastIsForwarded) {
    RecordingShapeOwner& owner = ownerFor(true);
    RecordingShapeCore& core = coreFor(kShapeBox);
    PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
    // 32 is the first number refused and 0xFFFF the largest the parameter can carry. takeCodes
    // empties the list, so each pass sees its own code.
    for (uint16_t group : {uint16_t(32), uint16_t(0xFFFF)}) {
        shape->setGroup(group);
        EXPECT_EQ(m_environment.takeCodes(), std::vector<int32_t>{kPhysicsErrorInvalidParameter}) << group;
    }
    EXPECT_EQ(core.group, 0);
    shape->setGroup(31);
    EXPECT_EQ(core.group, 31);
    const auto sent = m_environment.link.callsOf("sendInteger");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].integer, 31);
    // One entry for three calls: a refused group reaches neither the core, the debugger nor the
    // owner's changes.
    EXPECT_EQ(owner.changes, std::vector<uint32_t>{kShapeChangedGroup});
}

// One setter call with the change bit it must report. The call is a plain function pointer, so the
// lambdas in the table cannot capture; setter is only the label for failure messages.
struct ChangeBitRow {
    const char* setter;
    void (*call)(PhysicsShape&);
    uint32_t bit;
};

// Lives at namespace scope so that the captureless setFilterMask lambda can reach it.
const uint32_t kShapeTestMask[4] = {5, 6, 7, 8};

const ChangeBitRow kChangeBitRows[] = {
    {"setFlag", [](PhysicsShape& s) { s.setFlag(0x10, true); }, kShapeChangedFlags},
    {"setGroup", [](PhysicsShape& s) { s.setGroup(3); }, kShapeChangedGroup},
    {"setFilterMask", [](PhysicsShape& s) { s.setFilterMask(kShapeTestMask); }, kShapeChangedFilterMask},
    {"setMaterialIndex", [](PhysicsShape& s) { s.setMaterialIndex(2); }, kShapeChangedMaterial},
    {"setContactTolerance", [](PhysicsShape& s) { s.setContactTolerance(0.1f); },
     kShapeChangedContactTolerance},
    {"setSweptMesh", [](PhysicsShape& s) { s.setSweptMesh(nullptr); }, kShapeChangedSweptMesh},
    {"setLocalPosition",
     [](PhysicsShape& s) {
         s.setLocalPosition(Vector3{1.0f, 0.0f, 0.0f});
     },
     kShapeChangedPose},
    {"setWorldOrientation", [](PhysicsShape& s) { s.setWorldOrientation(shapeTestOtherPose().rotation); },
     kShapeChangedPose},
    {"setAuxiliaryWord", [](PhysicsShape& s) { s.setAuxiliaryWord(4); }, kShapeChangedAuxiliaryWord},
    {"setDimensions",
     [](PhysicsShape& s) {
         // The cast holds because the loop that runs this table makes nothing but box shapes. A
         // row for another primitive would need its own shape.
         static_cast<PhysicsBoxShape&>(s).setDimensions(Vector3{1.0f, 1.0f, 1.0f});
     },
     kShapeChangedGeometry},
};

TEST_F(ShapeObjectTest, EachSetterReportsItsOwnChangeBitOnce) {
    for (const ChangeBitRow& row : kChangeBitRows) {
        // A fresh owner and core for each row keep the recorded changes and calls from adding up,
        // so a setter that reports twice or forwards twice is caught.
        RecordingShapeOwner& owner = ownerFor(true);
        RecordingShapeCore& core = coreFor(kShapeBox);
        PhysicsShape* shape = make(BoxShapeDescriptor(), core, owner);
        row.call(*shape);
        EXPECT_EQ(owner.changes, std::vector<uint32_t>{row.bit}) << row.setter;
        EXPECT_EQ(core.calls.size(), 1u) << row.setter;
    }
}

TEST_F(ShapeObjectTest, TheCapsuleDimensionsSendRadiusThenHeightAndReportTheGeometryBitOnce) {
    RecordingShapeOwner& owner = ownerFor(true);
    RecordingShapeCore& core = coreFor(kShapeCapsule);
    auto* capsule = static_cast<PhysicsCapsuleShape*>(make(CapsuleShapeDescriptor(), core, owner));
    capsule->setDimensions(0.25f, 3.0f);
    const auto sent = m_environment.link.callsOf("sendFloat");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].name, "radius");
    EXPECT_EQ(sent[0].floats[0], 0.25f);
    EXPECT_EQ(sent[1].name, "height");
    EXPECT_EQ(sent[1].floats[0], 3.0f);
    // The two dimensions are sent to the debugger separately but count as a single geometry change
    // for the owner.
    EXPECT_EQ(owner.changes, std::vector<uint32_t>{kShapeChangedGeometry});
    EXPECT_EQ(capsule->getRadius(), 0.25f);
    EXPECT_EQ(capsule->getHeight(), 3.0f);
}

TEST_F(ShapeObjectTest, ThePlaneAnswersItsDistanceWhileTheCoreAndTheDebuggerSeeItNegated) {
    RecordingShapeOwner& owner = ownerFor(false);
    RecordingShapeCore& core = coreFor(kShapePlane);
    auto* plane = static_cast<PhysicsPlaneShape*>(make(PlaneShapeDescriptor(), core, owner));
    // The caller's form is normal . x = d and the core's is normal . x + stored = 0. A distance of
    // 2 is therefore stored and sent as -2, and getPlane must negate it back.
    plane->setPlane(Vector3{0.0f, 1.0f, 0.0f}, 2.0f);
    const Plane read = plane->getPlane();
    EXPECT_EQ(read.normal.y, 1.0f);
    EXPECT_EQ(read.d, 2.0f);
    EXPECT_EQ(core.planeNegatedDistance, -2.0f);
    const auto sent = m_environment.link.callsOf("sendFourFloats");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].floats, (std::vector<float>{0.0f, 1.0f, 0.0f, -2.0f}));
}

TEST_F(ShapeObjectTest, TheBoxWorldBoxOfAnActorAtTheOriginIsItsLocalPoseAndDimensions) {
    RecordingShapeOwner& owner = ownerFor(true);
    RecordingShapeCore& core = coreFor(kShapeBox);
    BoxShapeDescriptor descriptor;
    auto* box = static_cast<PhysicsBoxShape*>(make(descriptor, core, owner));
    // The owner's pose is left as constructed, so the world box must have the local pose itself,
    // centred at (1, 2, 3).
    box->setLocalPose(shapeTestOtherPose());
    box->setDimensions(Vector3{0.5f, 1.5f, 2.5f});
    OrientedBox world;
    box->getWorldOBB(world);
    const Matrix3x4 local = shapeTestOtherPose();
    EXPECT_NEAR(world.centre.y, local.translation.y, 1e-6f);
    EXPECT_NEAR(world.centre.z, local.translation.z, 1e-6f);
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(world.rotation.m[i], local.rotation.m[i], 1e-6f);
    }
    // Extents are half lengths, as the dimensions are, so 2.5 passes through without halving.
    EXPECT_EQ(world.extents.z, 2.5f);
}

TEST_F(ShapeObjectTest, UnitDensityMassesMatchTheSolidsClosedForms) {
    RecordingShapeOwner& owner = ownerFor(true);
    const float pi = std::numbers::pi_v<float>;
    RecordingShapeCore& sphereCore = coreFor(kShapeSphere);
    auto* sphere = static_cast<SphereShapeImpl*>(make(SphereShapeDescriptor(), sphereCore, owner));
    // Written straight to the core after creation: the mass properties must come from the core's
    // present values, not from the descriptor.
    sphereCore.radius = 2.0f;
    ShapeMassProperties mass;
    ASSERT_TRUE(sphere->computeMassProperties(mass));
    const float sphereMass = 4.0f / 3.0f * pi * 8.0f;
    EXPECT_NEAR(mass.mass, sphereMass, 1e-4f);
    // A solid sphere has 2/5 m r^2 about each axis: with r = 2 the mass is about 33.51 and the
    // moment about 53.62.
    EXPECT_NEAR(mass.inertia.m[0], 0.4f * sphereMass * 4.0f, 1e-3f);

    RecordingShapeCore& boxCore = coreFor(kShapeBox);
    auto* box = static_cast<BoxShapeImpl*>(make(BoxShapeDescriptor(), boxCore, owner));
    boxCore.dimensions.set(1.0f, 2.0f, 3.0f); // a 2 x 4 x 6 box
    ASSERT_TRUE(box->computeMassProperties(mass));
    EXPECT_NEAR(mass.mass, 48.0f, 1e-4f);
    // A box has m (b^2 + c^2) / 12 about an axis, b and c being the full sides across it. About x
    // that is 48 * 52 / 12 = 208, and about z 48 * 20 / 12 = 80.
    EXPECT_NEAR(mass.inertia.m[0], 48.0f * (16.0f + 36.0f) / 12.0f, 1e-3f);
    EXPECT_NEAR(mass.inertia.m[8], 48.0f * (4.0f + 16.0f) / 12.0f, 1e-3f);

    // The capsule counts as a cylinder along y of length 2 radius + height.
    RecordingShapeCore& capsuleCore = coreFor(kShapeCapsule);
    auto* capsule = static_cast<CapsuleShapeImpl*>(make(CapsuleShapeDescriptor(), capsuleCore, owner));
    capsuleCore.radius = 0.5f;
    capsuleCore.height = 2.0f;
    ASSERT_TRUE(capsule->computeMassProperties(mass));
    // 2 * 0.5 + 2 = 3: the caps lengthen the cylinder by a radius at each end. The mass is then
    // about 2.356, the moment about the y axis 0.2945 and about x 1.914.
    const float length = 3.0f;
    const float cylinderMass = pi * 0.25f * length;
    EXPECT_NEAR(mass.mass, cylinderMass, 1e-5f);
    EXPECT_NEAR(mass.inertia.m[4], 0.5f * cylinderMass * 0.25f, 1e-5f);
    EXPECT_NEAR(mass.inertia.m[0], cylinderMass * (3.0f * 0.25f + length * length) / 12.0f, 1e-5f);
}

TEST_F(ShapeObjectTest, ATurnedBoxHasItsTensorTurnedWithIt) {
    RecordingShapeOwner& owner = ownerFor(true);
    RecordingShapeCore& core = coreFor(kShapeBox);
    auto* box = static_cast<BoxShapeImpl*>(make(BoxShapeDescriptor(), core, owner));
    core.dimensions.set(1.0f, 2.0f, 3.0f);
    box->setLocalPose(shapeTestOtherPose()); // local y becomes world z
    ShapeMassProperties mass;
    ASSERT_TRUE(box->computeMassProperties(mass));
    // The turn exchanges the y and z moments: world y now has the box's own z moment, 80, and
    // world z its own y moment, 160. An unturned tensor would show them the other way round.
    EXPECT_NEAR(mass.inertia.m[4], 48.0f * (4.0f + 16.0f) / 12.0f, 1e-3f);
    EXPECT_NEAR(mass.inertia.m[8], 48.0f * (4.0f + 36.0f) / 12.0f, 1e-3f);
    // The offset appears in the centre only. The moments above are about the box's own centre;
    // moving them to the actor's origin would add 48 * (1 + 4) = 240 to the z moment.
    EXPECT_NEAR(mass.centre.z, 3.0f, 1e-6f);
}

TEST_F(ShapeObjectTest, CreationAnnouncesDeclaresThenSendsAndReleaseWithdrawsEverything) {
    RecordingShapeOwner& owner = ownerFor(false);
    RecordingShapeCore& core = coreFor(kShapeSphere);
    core.radius = 0.75f;
    core.flags = 1; // a trigger: its companion is announced before the values are sent
    SphereShapeDescriptor descriptor;
    descriptor.name = "ball";
    m_environment.link.calls.clear();
    // Calls the factory directly, because make() would clear the very calls under test and would
    // queue the shape for a second release in TearDown.
    PhysicsShape* shape = createPrimitiveShape(descriptor, &core, &owner);
    ASSERT_NE(shape, nullptr);
    const void* id = shapeObjectOf(shape)->identity();
    const void* companion = static_cast<const char*>(id) + 1;
    const void* geometry = static_cast<const char*>(id) + 2;
    const auto& calls = m_environment.link.calls;
    // Fatal on purpose: the checks below index the first four calls.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ(calls[0].operation, "createObject");
    EXPECT_EQ(calls[0].identity, id);
    EXPECT_EQ(calls[1].operation, "createObject");
    EXPECT_EQ(calls[1].identity, geometry);
    EXPECT_EQ(calls[1].typeCode, kShapeDebugTypeGeometryChild);
    EXPECT_EQ(calls[2].operation, "attachObject");
    EXPECT_EQ(calls[2].other, geometry);
    EXPECT_EQ(calls[3].operation, "declareFlagNames");
    // The kind announces itself once more with its own type code and declares its radius as 0.
    const auto created = m_environment.link.callsOf("createObject");
    ASSERT_EQ(created.size(), 4u); // shape, geometry, the kind, the trigger companion
    EXPECT_EQ(created[2].identity, id);
    EXPECT_EQ(created[2].typeCode, kShapeDebugTypeSphere);
    EXPECT_EQ(created[3].identity, companion);
    const auto radii = m_environment.link.callsOf("sendFloat", "radius");
    // The radius goes out twice, first as an initial declaration of 0 and then as the core's real
    // value, 0.75.
    ASSERT_EQ(radii.size(), 2u);
    EXPECT_TRUE(radii[0].initial);
    EXPECT_EQ(radii[0].floats[0], 0.0f);
    EXPECT_FALSE(radii[1].initial);
    EXPECT_EQ(radii[1].floats[0], 0.75f);
    const auto names = m_environment.link.callsOf("sendString");
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].name, "name=ball");
    EXPECT_STREQ(shape->getName(), "ball");

    SweptCollisionMesh swept;
    // Gives the shape a hold to lose, so that release can be seen to bring the count back to 0.
    shape->setSweptMesh(&swept);
    m_environment.link.calls.clear();
    releasePrimitiveShape(shape);
    EXPECT_EQ(swept.referenceCount, 0u);
    const auto removed = m_environment.link.callsOf("removeObject");
    ASSERT_EQ(removed.size(), 3u);
    // Withdrawal runs in the reverse order of announcement: companion, geometry, then the shape
    // they belong to.
    EXPECT_EQ(removed[0].identity, companion);
    EXPECT_EQ(removed[1].identity, geometry);
    EXPECT_EQ(removed[2].identity, id);
    // The shape is gone by now; both addresses serve only as keys into the name table. A name left
    // behind would pass to whatever object is next created at that address.
    EXPECT_EQ(getObjectName(id), nullptr);
    EXPECT_EQ(getObjectName(shape), nullptr);
}

} // namespace
} // namespace vireo::physicssdk
