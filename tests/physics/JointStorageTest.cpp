// The stored forms of the joint kinds and the steady force: every stored field read back through a test
// package in either byte order (the other body's reference included), the fields a kind does not store
// back at their construction values (the hinge's second coefficients, the fixed joint's anchor, the spring
// joint's axis), the type tree's node flags and the drive record's version, a version 1 drive record of mode
// 1 read with no force limit, every stream cut short read within its bytes, and a table of damaged stored
// values (a six-axis motion of 7, a breaking force of -1, NaN thresholds, forces and limits, NaN, infinite
// and negative spring distances, stiffness and damping): one clear error each, the value repaired, the
// package's other objects read as they were.

#include "JointTestWorld.h"

#include "physics/SteadyForce.h"
#include "resources/PackageReader.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/PackageReferences.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <functional>
#include <limits>
#include <vector>

namespace vireo {
namespace {

// NaN compares unequal even to itself, so the tests that store it check the value it was repaired
// to. A stored NaN could never pass an EXPECT_EQ against itself.
constexpr float kStorageNaN = std::numeric_limits<float>::quiet_NaN();
// Instance ids the read objects get: local id n becomes kStorageFirstReadId + 2 n.
constexpr int32_t kStorageFirstReadId = 7000;

// The tests share one route. make() creates objects, the test sets their fields directly,
// roundTrip() stores them and reads copies back under ids from readIdOf(), and deleteAll() frees
// both sets. Nothing is freed automatically here, so each test has to delete what it made and what
// it read.
class JointStorageTest : public JointTestWorld {
protected:
    // reset() runs before the caller sees the object, so a test may set only the fields it cares
    // about and expect defaults in the rest. The caller must hand the result to deleteObject().
    template <typename T> static T* make() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    // Writes the objects into one package (local ids 1, 2, ...; a reference to one of them is stored as
    // its local id) and reads each back as a new object, load check included.
    std::vector<Object*> roundTrip(const std::vector<Object*>& objects, bool bigEndian) {
        // The map works in both directions. Writing turns an instance id into a local id through
        // pairs, and reading turns that local id into the copy's instance id through readIds. A
        // reference to the first object is thus stored as 1 and comes back as 7002, the copy and
        // not the original.
        PackageReferenceMap references;
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        // Every object is entered in the map before any is written. With a single merged loop, a
        // reference to an object later in the list would not yet have an entry when its holder is
        // stored.
        for (size_t i = 0; i < objects.size(); ++i) {
            writer.addClassType(*objects[i]);
            references.pairs[objects[i]->getInstanceId()] = {0, static_cast<int32_t>(i + 1)};
            references.readIds[{0, static_cast<int32_t>(i + 1)}] = readIdOf(i);
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            const DynamicArray<uint8_t> data =
                writeObjectDataWithReferences(*objects[i], bigEndian, references);
            const auto classId = static_cast<int16_t>(objects[i]->getClassId());
            writer.addObject(static_cast<int32_t>(i + 1), classId, classId, data.data(),
                             static_cast<uint32_t>(data.size()));
        }
        // The image goes into the fixture's member, and the block pointers below point straight
        // into it. It must not be changed or resized while the package is in use.
        bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        // One pointer is taken per memory page, and the last page may be partly filled. An image
        // one byte longer than two pages gives three pointers, which is why openMemory() also
        // receives the exact byte count.
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        std::vector<Object*> read;
        // A package that does not open gives an empty result, so callers compare the size with the
        // number of objects written before they index into it.
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("joints"))) {
            return read;
        }
        // The provider is a global setting and references is a local variable. The previous
        // provider has to be put back before this function returns, or later lookups would go
        // through a dead object. Any early return added between the two calls must restore it too.
        PersistentObjectProvider* previous = getPersistentObjectProvider();
        setPersistentObjectProvider(&references);
        // Objects are read in the order they were written, and a failed read still pushes its null
        // pointer. Index i of the result therefore matches index i of the input, which the
        // callers' casts depend on.
        for (size_t i = 0; i < objects.size(); ++i) {
            Object* object = nullptr;
            const TypeTree* stored = nullptr;
            bool converted = true;
            package.readObject(static_cast<int32_t>(i + 1), readIdOf(i), kCreateRegistered, false, stored,
                               converted, object);
            // The load check is called here by hand after the fields are read, so reports and
            // repairs from both steps fall within roundTrip().
            if (object != nullptr) {
                object->validate();
            }
            read.push_back(object);
        }
        setPersistentObjectProvider(previous);
        return read;
    }
    // The index counts from 0 and local ids from 1, so index 0 gives 7002 and index 6 gives 7014.
    // The written objects are still alive during the read, so these ids must not collide with
    // theirs.
    static int32_t readIdOf(size_t index) {
        return kStorageFirstReadId + 2 * static_cast<int32_t>(index + 1);
    }
    // Null entries are skipped because roundTrip() leaves one for each object that could not be
    // read.
    static void deleteAll(const std::vector<Object*>& objects) {
        for (Object* object : objects) {
            if (object != nullptr) {
                deleteObject(object);
            }
        }
    }

    // The package image of the latest roundTrip() call; each call replaces it.
    DynamicArray<uint8_t> bytes;
};

// Compares exactly, without a tolerance: storing and reading a float in either byte order must not
// change its bits. One EXPECT per field names the field that differs.
void storageExpectLimit(const AxisLimit& actual, const AxisLimit& expected) {
    EXPECT_EQ(actual.value, expected.value);
    EXPECT_EQ(actual.coefficient, expected.coefficient);
    EXPECT_EQ(actual.stiffness, expected.stiffness);
    EXPECT_EQ(actual.damping, expected.damping);
}

// Like the limit comparison, but it also covers the integer mode, which decides how an old
// record's force limit is read.
void storageExpectDrive(const AxisDrive& actual, const AxisDrive& expected) {
    EXPECT_EQ(actual.mode, expected.mode);
    EXPECT_EQ(actual.stiffness, expected.stiffness);
    EXPECT_EQ(actual.damping, expected.damping);
    EXPECT_EQ(actual.maxForce, expected.maxForce);
}

// Fields get distinct, mostly non-default values, so a field that is skipped, swapped with a
// neighbour or read in the wrong byte order shows up as a mismatch.
TEST_F(JointStorageTest, EveryStoredFieldReadsBackInEitherByteOrder) {
    for (bool bigEndian : {false, true}) {
        SCOPED_TRACE(bigEndian);
        auto* body = make<RigidBody>();
        auto* hinge = make<HingeJoint>();
        // The body is first in the written list, so this reference is stored as local id 1 and
        // must come back as readIdOf(0), which is 7002.
        hinge->otherBody = referenceTo(body);
        hinge->anchor = {0.5f, 1.5f, -2.0f};
        // The axis deliberately has length 2. It must come back as it was stored, so neither the
        // transfer nor the load check may normalize it.
        hinge->axis = {0.0f, 2.0f, 0.0f};
        hinge->deriveOtherAnchor = 0;
        hinge->otherAnchor = {3.0f, 4.0f, 5.0f};
        hinge->springOn = 1;
        hinge->springSettings = {1.5f, 0.25f, 30.0f};
        hinge->motorOn = 1;
        hinge->motorSettings = {45.0f, 9.0f, 1};
        hinge->limitsOn = 1;
        // The order is low angle, its two coefficients, then the high angle and its two. The 0.7
        // and 0.8 are the second coefficients, set to non-zero values so that the zeros read back
        // prove they were not stored.
        hinge->angleLimits = {-20.0f, 0.1f, 0.7f, 50.0f, 0.2f, 0.8f};
        hinge->breakingForce = 100.0f;
        hinge->breakingTorque = 200.0f;
        hinge->bodiesCollide = 1;
        auto* fixed = make<FixedJoint>();
        fixed->otherBody = referenceTo(body);
        // A non-default anchor on a kind that does not store one. Reading back zero only means
        // something because the written value was different.
        fixed->anchor = {1.0f, 1.0f, 1.0f};
        fixed->breakingTorque = 3.0f;
        auto* swing = make<SwingTwistJoint>();
        swing->swingReferenceAxis = {0.0f, 0.0f, 1.0f};
        swing->twistLowerLimit = {-10.0f, 0.1f, 0.2f, 0.3f};
        swing->twistUpperLimit = {20.0f, 0.4f, 0.5f, 0.6f};
        swing->swingLimitA = {30.0f, 0.7f, 0.8f, 0.9f};
        swing->swingLimitB = {40.0f, 1.0f, 1.1f, 1.2f};
        auto* six = make<SixDofJoint>();
        six->crossAxis = {0.0f, 0.0f, 1.0f};
        // Only some entries of the motion and drive arrays are changed. An untouched one, such as
        // linearMotion[0], must still read back as its default, which catches values landing at
        // the wrong index.
        six->linearMotion[1] = kJointMotionLimited;
        six->angularMotion[2] = kJointMotionLocked;
        six->translationLimit = {0.5f, 0.1f, 0.2f, 0.3f};
        six->angularXLowerLimit = {-15.0f, 0.0f, 1.0f, 2.0f};
        six->angularXUpperLimit = {15.0f, 0.0f, 3.0f, 4.0f};
        six->swingLimitY = {25.0f, 0.0f, 5.0f, 6.0f};
        six->swingLimitZ = {35.0f, 0.0f, 7.0f, 8.0f};
        six->linearDrive[2] = {2, 1.0f, 2.0f, 3.0f};
        six->twistAxisDrive = {1, 4.0f, 5.0f, 6.0f};
        six->swingAxesDrive = {3, 7.0f, 8.0f, 9.0f};
        six->orientationDrive = {2, 10.0f, 11.0f, 12.0f};
        six->driveTargetPosition = {1.0f, 2.0f, 3.0f};
        // A unit quaternion, as 0.36 + 0.64 = 1, with different y and w so that a mix-up of
        // components is visible.
        six->driveTargetRotation = {0.0f, 0.6f, 0.0f, 0.8f};
        six->driveTargetVelocity = {4.0f, 5.0f, 6.0f};
        six->driveTargetAngularVelocity = {7.0f, 8.0f, 9.0f};
        six->useOrientationDrive = 1;
        six->correctionMode = 2;
        six->correctionDistance = 0.3f;
        six->correctionAngle = 12.0f;
        six->axesInWorldSpace = 1;
        six->bodiesSwapped = 1;
        auto* spring = make<SpringJoint>();
        spring->otherBody = referenceTo(body);
        spring->anchor = {0.25f, -1.0f, 2.0f};
        // Set away from the default (1, 0, 0), which is what the copy must show because this kind
        // does not store its axis.
        spring->axis = {0.0f, 0.0f, 3.0f};
        spring->deriveOtherAnchor = 0;
        spring->otherAnchor = {-3.0f, 1.0f, 0.5f};
        // The minimum is larger than the maximum on purpose. Both are finite and not negative, so
        // the load check must leave them alone and not swap or clamp them: 3 and 1 are expected
        // back.
        spring->minimumDistance = 3.0f;
        spring->maximumDistance = 1.0f;
        spring->stiffness = 40.0f;
        spring->damping = 2.5f;
        spring->breakingForce = 60.0f;
        spring->bodiesCollide = 1;
        auto* force = make<SteadyForce>();
        force->worldForce = {1.0f, 2.0f, 3.0f};
        force->localForce = {4.0f, 5.0f, 6.0f};
        force->worldTorque = {7.0f, 8.0f, 9.0f};
        force->localTorque = {10.0f, 11.0f, 12.0f};
        // The positions here fix the indices used below: hinge 1, fixed 2, swing 3, six-axis 4,
        // force 5 and spring 6. The casts from Object are unchecked, so a change of order has to
        // be made in both places.
        const std::vector<Object*> written = {body, hinge, fixed, swing, six, force, spring};
        const std::vector<Object*> read = roundTrip(written, bigEndian);
        ASSERT_EQ(read.size(), written.size());
        // These asserts stop the test before the casts below would dereference a null pointer.
        for (Object* object : read) {
            ASSERT_NE(object, nullptr);
        }

        auto* h = static_cast<HingeJoint*>(read[1]);
        EXPECT_EQ(h->getOtherBodyReference().instanceId, readIdOf(0));
        EXPECT_EQ(h->getAnchor(), (Vector3{0.5f, 1.5f, -2.0f}));
        EXPECT_EQ(h->getAxis(), (Vector3{0.0f, 2.0f, 0.0f}));
        EXPECT_FALSE(h->getDeriveOtherAnchor());
        EXPECT_EQ(h->getOtherAnchor(), (Vector3{3.0f, 4.0f, 5.0f}));
        EXPECT_TRUE(h->getSpringOn());
        EXPECT_EQ(h->getSpringSettings().targetAngle, 30.0f);
        EXPECT_EQ(h->getSpringSettings().damping, 0.25f);
        EXPECT_TRUE(h->getMotorOn());
        EXPECT_EQ(h->getMotorSettings().targetVelocity, 45.0f);
        EXPECT_EQ(h->getMotorSettings().maxForce, 9.0f);
        EXPECT_EQ(h->getMotorSettings().motorFlag, 1);
        EXPECT_TRUE(h->getLimitsOn());
        EXPECT_EQ(h->getAngleLimits().lowAngle, -20.0f);
        EXPECT_EQ(h->getAngleLimits().highAngle, 50.0f);
        EXPECT_EQ(h->getAngleLimits().lowCoefficient1, 0.1f);
        EXPECT_EQ(h->getAngleLimits().highCoefficient1, 0.2f);
        // The second coefficients are not stored.
        EXPECT_EQ(h->getAngleLimits().lowCoefficient2, 0.0f);
        EXPECT_EQ(h->getAngleLimits().highCoefficient2, 0.0f);
        EXPECT_EQ(h->getBreakingForce(), 100.0f);
        EXPECT_EQ(h->getBreakingTorque(), 200.0f);
        EXPECT_TRUE(h->getBodiesCollide());

        auto* f = static_cast<FixedJoint*>(read[2]);
        EXPECT_EQ(f->getOtherBodyReference().instanceId, readIdOf(0));
        // The fixed joint stores no frame: it is built at the entity's origin.
        EXPECT_EQ(f->getAnchor(), (Vector3{0.0f, 0.0f, 0.0f}));
        EXPECT_TRUE(f->getDeriveOtherAnchor());
        // The breaking force was never set on the fixed joint, so the default must survive the
        // trip beside the torque of 3 that was set.
        EXPECT_EQ(f->getBreakingForce(), kJointUnbreakable);
        EXPECT_EQ(f->getBreakingTorque(), 3.0f);

        auto* s = static_cast<SwingTwistJoint*>(read[3]);
        // No other body was set on this joint. An empty reference must come back as instance id 0
        // and not be resolved to some object in the package.
        EXPECT_EQ(s->getOtherBodyReference().instanceId, 0);
        EXPECT_EQ(s->getSwingReferenceAxis(), (Vector3{0.0f, 0.0f, 1.0f}));
        storageExpectLimit(s->getTwistLowerLimit(), {-10.0f, 0.1f, 0.2f, 0.3f});
        storageExpectLimit(s->getTwistUpperLimit(), {20.0f, 0.4f, 0.5f, 0.6f});
        storageExpectLimit(s->getSwingLimitA(), {30.0f, 0.7f, 0.8f, 0.9f});
        storageExpectLimit(s->getSwingLimitB(), {40.0f, 1.0f, 1.1f, 1.2f});

        auto* d = static_cast<SixDofJoint*>(read[4]);
        EXPECT_EQ(d->getCrossAxis(), (Vector3{0.0f, 0.0f, 1.0f}));
        EXPECT_EQ(d->linearMotion[0], kJointMotionFree);
        EXPECT_EQ(d->linearMotion[1], kJointMotionLimited);
        EXPECT_EQ(d->angularMotion[2], kJointMotionLocked);
        storageExpectLimit(d->translationLimit, {0.5f, 0.1f, 0.2f, 0.3f});
        storageExpectLimit(d->angularXLowerLimit, {-15.0f, 0.0f, 1.0f, 2.0f});
        storageExpectLimit(d->angularXUpperLimit, {15.0f, 0.0f, 3.0f, 4.0f});
        storageExpectLimit(d->swingLimitY, {25.0f, 0.0f, 5.0f, 6.0f});
        storageExpectLimit(d->swingLimitZ, {35.0f, 0.0f, 7.0f, 8.0f});
        // A drive that was left alone equals a default-constructed record, while its neighbour at
        // index 2 carries the changed values.
        storageExpectDrive(d->linearDrive[0], AxisDrive());
        storageExpectDrive(d->linearDrive[2], {2, 1.0f, 2.0f, 3.0f});
        storageExpectDrive(d->twistAxisDrive, {1, 4.0f, 5.0f, 6.0f});
        storageExpectDrive(d->swingAxesDrive, {3, 7.0f, 8.0f, 9.0f});
        storageExpectDrive(d->orientationDrive, {2, 10.0f, 11.0f, 12.0f});
        EXPECT_EQ(d->driveTargetPosition, (Vector3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(d->driveTargetRotation.y, 0.6f);
        EXPECT_EQ(d->driveTargetRotation.w, 0.8f);
        EXPECT_EQ(d->driveTargetVelocity, (Vector3{4.0f, 5.0f, 6.0f}));
        EXPECT_EQ(d->driveTargetAngularVelocity, (Vector3{7.0f, 8.0f, 9.0f}));
        EXPECT_EQ(d->useOrientationDrive, 1);
        EXPECT_EQ(d->correctionMode, 2);
        EXPECT_EQ(d->correctionDistance, 0.3f);
        EXPECT_EQ(d->correctionAngle, 12.0f);
        EXPECT_TRUE(d->getAxesInWorldSpace());
        EXPECT_TRUE(d->getBodiesSwapped());

        auto* p = static_cast<SpringJoint*>(read[6]);
        EXPECT_EQ(p->getOtherBodyReference().instanceId, readIdOf(0));
        EXPECT_EQ(p->getAnchor(), (Vector3{0.25f, -1.0f, 2.0f}));
        // The spring joint stores no axis.
        EXPECT_EQ(p->getAxis(), (Vector3{1.0f, 0.0f, 0.0f}));
        EXPECT_FALSE(p->getDeriveOtherAnchor());
        EXPECT_EQ(p->getOtherAnchor(), (Vector3{-3.0f, 1.0f, 0.5f}));
        EXPECT_EQ(p->getMinimumDistance(), 3.0f);
        EXPECT_EQ(p->getMaximumDistance(), 1.0f);
        EXPECT_EQ(p->getStiffness(), 40.0f);
        EXPECT_EQ(p->getDamping(), 2.5f);
        EXPECT_EQ(p->getBreakingForce(), 60.0f);
        EXPECT_EQ(p->getBreakingTorque(), kJointUnbreakable);
        EXPECT_TRUE(p->getBodiesCollide());

        auto* g = static_cast<SteadyForce*>(read[5]);
        EXPECT_EQ(g->getWorldForce(), (Vector3{1.0f, 2.0f, 3.0f}));
        EXPECT_EQ(g->getLocalForce(), (Vector3{4.0f, 5.0f, 6.0f}));
        EXPECT_EQ(g->getWorldTorque(), (Vector3{7.0f, 8.0f, 9.0f}));
        EXPECT_EQ(g->getLocalTorque(), (Vector3{10.0f, 11.0f, 12.0f}));
        // Both sets go before the next pass, since the big-endian run reads its copies under the
        // same instance ids.
        deleteAll(read);
        deleteAll(written);
    }
}

TEST_F(JointStorageTest, TheTypeTreesMarkTheHeadAndRecordMembersAndVersionTheDriveRecord) {
    SixDofJoint six(kMemLabelObject, kCreateRegistered);
    TypeTree sixTree;
    // The tree is generated from the object's own stored layout, so finding a path shows that the
    // field is stored and a null result shows that it is not.
    generateTypeTree(six, sixTree, 0);
    for (const char* path :
         {"otherBody", "anchor", "axis", "deriveOtherAnchor", "otherAnchor", "linearDriveX.mode",
          "linearDriveX.maxForce", "swingLimitY.value", "swingLimitY.damping"}) {
        SCOPED_TRACE(path);
        const TypeTreeNode* node = findTypeTreeNodeByPath(sixTree, path);
        ASSERT_NE(node, nullptr);
        // Tests a single bit, so other flags on the same node do not matter.
        EXPECT_NE(node->metaFlags & 0x800u, 0u);
    }
    // The node is asserted first because the next line dereferences the result of the same lookup.
    ASSERT_NE(findTypeTreeNodeByPath(sixTree, "orientationDrive"), nullptr);
    EXPECT_EQ(findTypeTreeNodeByPath(sixTree, "orientationDrive")->version, kAxisDriveVersion);
    HingeJoint hinge(kMemLabelObject, kCreateRegistered);
    TypeTree hingeTree;
    generateTypeTree(hinge, hingeTree, 0);
    ASSERT_NE(findTypeTreeNodeByPath(hingeTree, "motorSettings.targetVelocity"), nullptr);
    EXPECT_NE(findTypeTreeNodeByPath(hingeTree, "motorSettings.targetVelocity")->metaFlags & 0x800u, 0u);
    EXPECT_NE(findTypeTreeNodeByPath(hingeTree, "motorSettings.motorFlag")->metaFlags & 0x100u, 0u);
    // The mask 0x900 joins the two bits tested above, 0x800 and 0x100. The result must be zero, so
    // this member carries neither of them.
    EXPECT_EQ(findTypeTreeNodeByPath(hingeTree, "motorSettings.maxForce")->metaFlags & 0x900u, 0u);
    FixedJoint fixed(kMemLabelObject, kCreateRegistered);
    TypeTree fixedTree;
    generateTypeTree(fixed, fixedTree, 0);
    // Finding otherBody shows that the tree was filled; without it, the missing anchor below could
    // simply mean an empty tree.
    EXPECT_NE(findTypeTreeNodeByPath(fixedTree, "otherBody"), nullptr);
    EXPECT_EQ(findTypeTreeNodeByPath(fixedTree, "anchor"), nullptr);
    SpringJoint spring(kMemLabelObject, kCreateRegistered);
    TypeTree springTree;
    generateTypeTree(spring, springTree, 0);
    EXPECT_EQ(findTypeTreeNodeByPath(springTree, "axis"), nullptr);
    for (const char* path : {"otherBody", "anchor", "deriveOtherAnchor", "otherAnchor", "stiffness",
                             "damping", "minimumDistance", "maximumDistance"}) {
        SCOPED_TRACE(path);
        const TypeTreeNode* node = findTypeTreeNodeByPath(springTree, path);
        ASSERT_NE(node, nullptr);
        EXPECT_NE(node->metaFlags & 0x800u, 0u);
    }
}

// A version 1 record of mode 1 must lose its stored force limit on reading, while mode 2 keeps it.
// The second drive is there as the control.
TEST_F(JointStorageTest, AVersionOneDriveRecordOfModeOneHasNoForceLimit) {
    SixDofJoint stored(kMemLabelObject, kCreateRegistered);
    stored.linearDrive[0] = {1, 1.0f, 2.0f, 5.0f};
    stored.linearDrive[1] = {2, 1.0f, 2.0f, 7.0f};
    TypeTree tree;
    generateTypeTree(stored, tree, 0);
    for (const char* record : {"linearDriveX", "linearDriveY"}) {
        TypeTreeNode* node = findTypeTreeNodeByPath(tree, record);
        ASSERT_NE(node, nullptr);
        // Only the version in the tree is changed; the bytes are written as usual. The reader
        // therefore sees the current layout labelled as version 1, which isolates the rule that
        // depends on the version.
        node->version = 1;
    }
    const DynamicArray<uint8_t> data = writeObjectStream(stored, 0);
    SixDofJoint read(kMemLabelObject, kCreateRegistered);
    readObjectConverting(read, tree, data);
    EXPECT_EQ(read.linearDrive[0].mode, 1);
    // The stored 5 is replaced by the large bound because version 1 and mode 1 coincide. The
    // damping of 2 from the same record is kept, so the conversion touches the force limit alone.
    EXPECT_EQ(read.linearDrive[0].maxForce, physicssdk::kLargeBound);
    EXPECT_EQ(read.linearDrive[0].damping, 2.0f);
    // Also labelled version 1, but of mode 2, so the stored 7 stays.
    EXPECT_EQ(read.linearDrive[1].maxForce, 7.0f);
    // The current version keeps what was stored.
    TypeTree current;
    // A fresh tree is needed because the first one had its versions overwritten. The same bytes
    // now give 5 where they gave the large bound before, so the version alone makes the
    // difference.
    generateTypeTree(stored, current, 0);
    SixDofJoint again(kMemLabelObject, kCreateRegistered);
    readObjectConverting(again, current, data);
    EXPECT_EQ(again.linearDrive[0].maxForce, 5.0f);
}

TEST_F(JointStorageTest, EveryStreamCutShortIsReadWithinItsBytes) {
    // Each maker returns a new object on every call. One serves as the source of the stream and a
    // fresh one receives each cut, so no read sees values left by an earlier one.
    const std::vector<std::function<Object*()>> makers = {
        [] { return make<HingeJoint>(); },      [] { return make<FixedJoint>(); },
        [] { return make<SwingTwistJoint>(); }, [] { return make<SixDofJoint>(); },
        [] { return make<SteadyForce>(); },     [] { return make<SpringJoint>(); }};
    for (const auto& maker : makers) {
        Object* stored = maker();
        // The flag goes to the writer only, and the read call is the same for both streams. No
        // field values are compared here, just whether the read reports success.
        for (uint32_t flags : {0u, kTransferSwapBytes}) {
            const DynamicArray<uint8_t> full = writeObjectStream(*stored, flags);
            // Every length from 0 up to one byte short of the full stream is tried, which covers
            // cuts between fields as well as cuts inside one.
            for (size_t length = 0; length < full.size(); ++length) {
                // The prefix is copied into an array of its own, so the reader is given the
                // shortened size and not the full stream's.
                DynamicArray<uint8_t> cut;
                for (size_t i = 0; i < length; ++i) {
                    cut.pushBack(full[i]);
                }
                Object* read = maker();
                ReportCapture reports;
                const bool whole = readObjectStream(*read, cut);
                // Only the closing alignment bytes may be missing from a read that succeeds.
                if (length + 4 <= full.size()) {
                    EXPECT_FALSE(whole) << length;
                }
                // The load check has to cope with an object of which only some fields were read.
                read->validate();
                deleteObject(read);
            }
        }
        deleteObject(stored);
    }
}

// ---- damaged stored values ----

struct DamagedRow {
    // Shown in the failure trace together with the byte order, so it should tell the rows apart.
    const char* name;
    // The damaged object, made and damaged.
    std::function<Object*()> make;
    // The repaired value checked on the object read back.
    std::function<void(Object&)> check;
};

// Each row damages one object that sits between two intact ones. The neighbours show that a repair
// neither shifts the reading position nor spills into another object.
TEST_F(JointStorageTest, DamagedStoredValuesAreReportedOnceRepairedAndTheOtherObjectsStillRead) {
    const std::vector<DamagedRow> rows = {
        {"six-axis motion 7",
         [] {
             auto* joint = make<SixDofJoint>();
             joint->linearMotion[1] = 7;
             return joint;
         },
         [](Object& o) { EXPECT_EQ(static_cast<SixDofJoint&>(o).linearMotion[1], kJointMotionFree); }},
        {"six-axis angular motion -1",
         [] {
             auto* joint = make<SixDofJoint>();
             // A negative motion, the counterpart of the 7 above: the range has to be checked at
             // both ends.
             joint->angularMotion[0] = -1;
             return joint;
         },
         [](Object& o) { EXPECT_EQ(static_cast<SixDofJoint&>(o).angularMotion[0], kJointMotionFree); }},
        {"breaking force -1",
         [] {
             auto* joint = make<HingeJoint>();
             joint->breakingForce = -1.0f;
             return joint;
         },
         [](Object& o) { EXPECT_EQ(static_cast<Joint&>(o).getBreakingForce(), kJointUnbreakable); }},
        {"breaking torque NaN",
         [] {
             auto* joint = make<FixedJoint>();
             // NaN makes every ordered comparison false, so a check written only as "less than
             // zero" would catch the -1 of the previous row but let this value through.
             joint->breakingTorque = kStorageNaN;
             return joint;
         },
         [](Object& o) { EXPECT_EQ(static_cast<Joint&>(o).getBreakingTorque(), kJointUnbreakable); }},
        {"steady force NaN",
         [] {
             auto* force = make<SteadyForce>();
             // Only y is damaged, yet the whole vector is expected to become zero: the valid 1 in
             // x is dropped as well.
             force->localForce = {1.0f, kStorageNaN, 0.0f};
             return force;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<SteadyForce&>(o).getLocalForce(), (Vector3{0.0f, 0.0f, 0.0f}));
         }},
        {"steady torque infinite",
         [] {
             auto* force = make<SteadyForce>();
             force->worldTorque = {std::numeric_limits<float>::infinity(), 0.0f, 0.0f};
             return force;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<SteadyForce&>(o).getWorldTorque(), (Vector3{0.0f, 0.0f, 0.0f}));
         }},
        {"hinge motor force NaN",
         [] {
             auto* joint = make<HingeJoint>();
             // An unusable motor force falls back to 0, unlike the six-axis drive's force limit
             // further down, which falls back to the large bound.
             joint->motorSettings.maxForce = kStorageNaN;
             return joint;
         },
         [](Object& o) { EXPECT_EQ(static_cast<HingeJoint&>(o).getMotorSettings().maxForce, 0.0f); }},
        {"swing limit NaN",
         [] {
             auto* joint = make<SwingTwistJoint>();
             joint->swingLimitA.value = kStorageNaN;
             return joint;
         },
         [](Object& o) { EXPECT_EQ(static_cast<SwingTwistJoint&>(o).getSwingLimitA().value, 0.0f); }},
        {"joint anchor NaN",
         [] {
             auto* joint = make<SwingTwistJoint>();
             joint->anchor = {kStorageNaN, 0.0f, 0.0f};
             return joint;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<Joint&>(o).getAnchor(), (Vector3{0.0f, 0.0f, 0.0f}));
         }},
        {"six-axis drive force NaN",
         [] {
             auto* joint = make<SixDofJoint>();
             joint->orientationDrive.maxForce = kStorageNaN;
             return joint;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<SixDofJoint&>(o).orientationDrive.maxForce, physicssdk::kLargeBound);
         }},
        {"spring distances NaN",
         [] {
             auto* joint = make<SpringJoint>();
             // Two damaged fields in one object. Both are repaired, but the shared check below
             // still allows just one report.
             joint->minimumDistance = kStorageNaN;
             joint->maximumDistance = kStorageNaN;
             return joint;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<SpringJoint&>(o).getMinimumDistance(), kSpringJointDefaultMinimum);
             EXPECT_EQ(static_cast<SpringJoint&>(o).getMaximumDistance(), kSpringJointDefaultMaximum);
         }},
        {"spring maximum infinite",
         [] {
             auto* joint = make<SpringJoint>();
             // The valid minimum of 2 must be kept while the infinite maximum returns to its
             // default, so the two distances are repaired separately.
             joint->minimumDistance = 2.0f;
             joint->maximumDistance = std::numeric_limits<float>::infinity();
             return joint;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<SpringJoint&>(o).getMinimumDistance(), 2.0f);
             EXPECT_EQ(static_cast<SpringJoint&>(o).getMaximumDistance(), kSpringJointDefaultMaximum);
         }},
        {"spring minimum -1",
         [] {
             auto* joint = make<SpringJoint>();
             joint->minimumDistance = -1.0f;
             return joint;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<SpringJoint&>(o).getMinimumDistance(), kSpringJointDefaultMinimum);
         }},
        {"spring stiffness and damping NaN and -2",
         [] {
             auto* joint = make<SpringJoint>();
             // Two different kinds of damage, NaN and a negative number, in two fields. Each
             // returns to its own default, again under a single report.
             joint->stiffness = kStorageNaN;
             joint->damping = -2.0f;
             return joint;
         },
         [](Object& o) {
             EXPECT_EQ(static_cast<SpringJoint&>(o).getStiffness(), kSpringJointDefaultStiffness);
             EXPECT_EQ(static_cast<SpringJoint&>(o).getDamping(), kSpringJointDefaultDamping);
         }},
    };
    for (const DamagedRow& row : rows) {
        for (bool bigEndian : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (bigEndian ? " big-endian" : ""));
            auto* before = make<HingeJoint>();
            before->breakingForce = 11.0f;
            Object* damaged = row.make();
            auto* after = make<SteadyForce>();
            after->worldForce = {2.0f, 0.0f, 0.0f};
            // Declared outside the block so that the copies outlive the capture, which covers
            // nothing but the round trip.
            std::vector<Object*> read;
            {
                ReportCapture reports;
                read = roundTrip({before, damaged, after}, bigEndian);
                // Exactly one report for all three objects: none would mean the damage passed
                // unnoticed, and more would mean a repeated report or a complaint about an intact
                // neighbour.
                EXPECT_EQ(reports.count(), 1u);
            }
            ASSERT_EQ(read.size(), 3u);
            for (Object* object : read) {
                ASSERT_NE(object, nullptr);
            }
            EXPECT_EQ(static_cast<HingeJoint*>(read[0])->getBreakingForce(), 11.0f);
            row.check(*read[1]);
            EXPECT_EQ(static_cast<SteadyForce*>(read[2])->getWorldForce(), (Vector3{2.0f, 0.0f, 0.0f}));
            // Every pass reuses the read ids 7002, 7004 and 7006, so the copies have to be gone
            // before the next one starts.
            deleteAll(read);
            deleteAll({before, damaged, after});
        }
    }
}

// Goes one step past the table above: a repaired joint must also be usable, with the SDK accepting
// the descriptor built from its values.
TEST_F(JointStorageTest, ARepairedJointBuildsItsSdkJoint) {
    auto* stored = make<SixDofJoint>();
    stored->linearMotion[0] = 7;
    stored->breakingForce = -1.0f;
    const std::vector<Object*> read = roundTrip({stored}, false);
    ASSERT_EQ(read.size(), 1u);
    ASSERT_NE(read[0], nullptr);
    RigidBody* body = makeBox({0.0f, 0.0f, 0.0f});
    auto* joint = static_cast<SixDofJoint*>(read[0]);
    // The SDK joint is expected to exist right after the joint is attached to the entity that
    // holds the body, with no simulation step in between.
    body->getEntity()->attachComponent(joint);
    ASSERT_NE(joint->getSdkJoint(), nullptr);
    // Read from the live SDK joint and not from the component, so it shows that the repaired
    // motion, and not the stored 7, is what reached the SDK.
    EXPECT_EQ(liveDescriptor<physicssdk::SixAxisJointDescriptor>(*joint).linearMotionX, kJointMotionFree);
    // Only the written original is deleted here; the copy has been attached to the box's entity.
    deleteObject(stored);
}

} // namespace
} // namespace vireo
