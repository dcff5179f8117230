// The stored forms of the rigid body and the four primitive colliders through the test package writer, in
// both byte orders: every value read back as written, the version 1 body's freeze-rotation boolean read as
// the three rotation locks, and a table of damaged files (negative or not-a-number resistances and sizes,
// an unknown interpolation or collision-detection mode, capsule axes 3 and -1, switch bytes of 2): one
// clear error for each, the damaged value repaired, and the file's other objects read whole.

#include "physics/PhysicsTestWorld.h"
#include "resources/PackageReader.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/PackageWriter.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <functional>
#include <vector>

namespace vireo {
namespace {

// The objects of one stored scene: a body and one collider of each primitive kind, with values that differ
// from every default.
struct StoredSet {
    // All five start null. A set whose package did not open keeps them so, and a single object
    // that could not be read leaves its own pointer null, so a reader of the set checks before
    // using it.
    RigidBody* body = nullptr;
    BoxCollider* box = nullptr;
    SphereCollider* sphere = nullptr;
    CapsuleCollider* capsule = nullptr;
    SegmentCollider* segment = nullptr;

    // This order is a contract with roundTrip: position i is stored under local id i + 1 and cast
    // back to its type by the same position. The body is therefore id 1 and the segment id 5. A
    // new kind needs a place here, a larger results array and a cast.
    std::vector<Object*> objects() const { return {body, box, sphere, capsule, segment}; }
};

// Each component may differ by a few units in the last place, as EXPECT_FLOAT_EQ allows. A
// not-a-number component fails even against another one.
void expectVector(const Vector3& actual, const Vector3& expected) {
    EXPECT_FLOAT_EQ(actual.x, expected.x);
    EXPECT_FLOAT_EQ(actual.y, expected.y);
    EXPECT_FLOAT_EQ(actual.z, expected.z);
}

// The parameter is the byte order handed to the package writer: true for big-endian, false for
// little-endian.
class BodyAndColliderStorageTest : public PhysicsTestWorld, public testing::WithParamInterface<bool> {
protected:
    // The cast relies on T::kClassId naming the same class as T. The reset comes before makeSet
    // assigns its values, so it cannot undo them, and fields makeSet leaves alone hold their reset
    // values.
    template <typename T> static T* make() {
        auto* object = static_cast<T*>(produceObject(T::kClassId, 0, kMemLabelObject, kCreateRegistered));
        object->reset();
        return object;
    }
    static StoredSet makeSet() {
        StoredSet set;
        set.body = make<RigidBody>();
        set.body->mass = 2.5f;
        set.body->linearResistance = 0.25f;
        set.body->angularResistance = 0.75f;
        set.body->gravityEnabled = 0;
        set.body->isKinematicFlag = 1;
        set.body->interpolation = kRigidBodyExtrapolate;
        // One position lock and one rotation lock together, so a reader that kept just one group
        // of flags would fail the comparison.
        set.body->constraints = static_cast<int32_t>(kBodyFlagLockPositionY | kBodyFlagLockRotationZ);
        set.body->sweptCollisionMode = kSweptCollisionContinuousDynamic;
        set.box = make<BoxCollider>();
        set.box->size = {1.0f, 2.0f, 3.0f};
        set.box->center = {0.5f, -0.5f, 0.25f};
        set.box->triggerMode = 1;
        set.sphere = make<SphereCollider>();
        set.sphere->radius = 1.25f;
        set.sphere->center = {0.0f, 1.0f, 0.0f};
        set.sphere->enabled = 0;
        set.capsule = make<CapsuleCollider>();
        set.capsule->radius = 0.3f;
        set.capsule->height = 2.2f;
        set.capsule->axis = kCapsuleAxisZ;
        set.capsule->center = {0.0f, 0.0f, -1.0f};
        set.segment = make<SegmentCollider>();
        set.segment->length = 4.0f;
        set.segment->center = {1.0f, 1.0f, 1.0f};
        return set;
    }
    // Writes the set into one package (local ids 1..5) in the byte order and reads it back as new objects,
    // each checked after its read as the loader does.
    StoredSet roundTrip(const StoredSet& set, bool bigEndian) {
        const std::vector<Object*> objects = set.objects();
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        for (Object* object : objects) {
            writer.addClassType(*object);
        }
        for (size_t i = 0; i < objects.size(); ++i) {
            // The id is the index plus one, and the reading loop below asks for the objects by the
            // same rule.
            writer.addLiveObject(static_cast<int32_t>(i + 1), *objects[i]);
        }
        bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        // The package takes its memory as a list of page pointers. A file of two and a half pages
        // gives three pointers, the last to a partly filled page, which is why the true byte count
        // is passed to openMemory as well.
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        StoredSet read;
        // On failure the all-null set goes back, and the first assertion in expectSameValues then
        // reports it.
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0,
                                String("scene3d"))) {
            return read;
        }
        Object* results[5] = {};
        // Besides its local id each object gets a number of its own: 3000, 3002, 3004, 3006 and
        // 3008 for the five.
        for (size_t i = 0; i < objects.size(); ++i) {
            const TypeTree* stored = nullptr;
            bool converted = true;
            package.readObject(static_cast<int32_t>(i + 1), 3000 + 2 * static_cast<int32_t>(i),
                               kCreateRegistered, false, stored, converted, results[i]);
            // An object that failed to read is skipped here, so it shows as a failed assertion on
            // its null pointer and not as a crash.
            if (results[i] != nullptr) {
                results[i]->validate();
            }
        }
        // The casts are unchecked and hold because the results keep the order of
        // StoredSet::objects().
        read.body = static_cast<RigidBody*>(results[0]);
        read.box = static_cast<BoxCollider*>(results[1]);
        read.sphere = static_cast<SphereCollider*>(results[2]);
        read.capsule = static_cast<CapsuleCollider*>(results[3]);
        read.segment = static_cast<SegmentCollider*>(results[4]);
        return read;
    }
    // Every value of the read set equals the written one, but those the skip set names.
    static void expectSameValues(const StoredSet& read, const StoredSet& written, const Object* skip) {
        // A failed ASSERT leaves just this function, not the test that called it. Callers that go
        // on to use the read set must test the pointers again.
        ASSERT_NE(read.body, nullptr);
        ASSERT_NE(read.box, nullptr);
        ASSERT_NE(read.sphere, nullptr);
        ASSERT_NE(read.capsule, nullptr);
        ASSERT_NE(read.segment, nullptr);
        // The skip pointer is compared with the written objects, since the read ones are new
        // instances. It leaves out the whole object, not one field: with a damaged box size, the
        // box's centre and trigger are not compared here either. Null matches none of them, so
        // everything is compared.
        if (skip != written.body) {
            EXPECT_FLOAT_EQ(read.body->mass, written.body->mass);
            EXPECT_FLOAT_EQ(read.body->linearResistance, written.body->linearResistance);
            EXPECT_FLOAT_EQ(read.body->angularResistance, written.body->angularResistance);
            EXPECT_EQ(read.body->gravityEnabled, written.body->gravityEnabled);
            EXPECT_EQ(read.body->isKinematicFlag, written.body->isKinematicFlag);
            EXPECT_EQ(read.body->interpolation, written.body->interpolation);
            EXPECT_EQ(read.body->constraints, written.body->constraints);
            EXPECT_EQ(read.body->sweptCollisionMode, written.body->sweptCollisionMode);
        }
        if (skip != written.box) {
            expectVector(read.box->size, written.box->size);
            expectVector(read.box->center, written.box->center);
            EXPECT_EQ(read.box->triggerMode, written.box->triggerMode);
            EXPECT_EQ(read.box->enabled, written.box->enabled);
        }
        if (skip != written.sphere) {
            EXPECT_FLOAT_EQ(read.sphere->radius, written.sphere->radius);
            expectVector(read.sphere->center, written.sphere->center);
            EXPECT_EQ(read.sphere->enabled, written.sphere->enabled);
        }
        if (skip != written.capsule) {
            EXPECT_FLOAT_EQ(read.capsule->radius, written.capsule->radius);
            EXPECT_FLOAT_EQ(read.capsule->height, written.capsule->height);
            EXPECT_EQ(read.capsule->axis, written.capsule->axis);
            expectVector(read.capsule->center, written.capsule->center);
        }
        if (skip != written.segment) {
            EXPECT_FLOAT_EQ(read.segment->length, written.segment->length);
            expectVector(read.segment->center, written.segment->center);
        }
    }

    // The package reads through pointers into this buffer, so it must stay unchanged while
    // roundTrip's package is open. The next roundTrip replaces it, by which time the earlier
    // package is gone.
    DynamicArray<uint8_t> bytes;
};

TEST_P(BodyAndColliderStorageTest, EveryStoredValueReadsBackAsWritten) {
    const StoredSet written = makeSet();
    // Created after the set is built, so what it counts comes from writing, reading and checking.
    ReportCapture reports;
    const StoredSet read = roundTrip(written, GetParam());
    EXPECT_EQ(reports.count(), 0u);
    expectSameValues(read, written, nullptr);
}

// One damaged value: how to damage the set, and the repaired value to find.
struct DamageCase {
    const char* name;
    // Changes one value and returns the object that holds it, which the test passes to
    // expectSameValues as the one to skip.
    std::function<Object*(StoredSet&)> damage;
    // Called when all five objects were read, so the rows dereference without checks.
    std::function<void(const StoredSet&)> expectRepaired;
};

// Every ordered comparison with this value is false, so a check written as "less than zero" lets
// it through. The rows using it need a check that catches it as well as negatives.
const float kNotANumber = std::nanf("");

// Each row damages exactly one value, because the test expects exactly one report. Bad numbers and
// modes fall back to a fixed value, while a switch byte of 2 counts as on and becomes 1.
const DamageCase kDamageCases[] = {
    {"negative linear resistance",
     [](StoredSet& set) {
         set.body->linearResistance = -1.0f;
         return set.body;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.body->linearResistance, 0.0f); }},
    {"not-a-number angular resistance",
     [](StoredSet& set) {
         set.body->angularResistance = kNotANumber;
         return set.body;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.body->angularResistance, 0.0f); }},
    {"interpolation 7",
     [](StoredSet& set) {
         // makeSet stored extrapolation, so finding no interpolation shows that the fallback was
         // applied.
         set.body->interpolation = 7;
         return set.body;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.body->interpolation, kRigidBodyInterpolationNone); }},
    {"collision detection mode 9",
     [](StoredSet& set) {
         set.body->sweptCollisionMode = 9;
         return set.body;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.body->sweptCollisionMode, kSweptCollisionDiscrete); }},
    {"gravity byte 2",
     [](StoredSet& set) {
         // makeSet stores 0 here, so a result of 1 shows the byte was taken as on and not dropped
         // back to off.
         set.body->gravityEnabled = 2;
         return set.body;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.body->gravityEnabled, 1); }},
    {"capsule axis 3",
     [](StoredSet& set) {
         // This row and the next lie on either side of the valid axes, so a check of the upper
         // bound alone would miss -1. Both fall back to Y, not to the Z that makeSet stored.
         set.capsule->axis = 3;
         return set.capsule;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.capsule->axis, kCapsuleAxisY); }},
    {"capsule axis -1",
     [](StoredSet& set) {
         set.capsule->axis = -1;
         return set.capsule;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.capsule->axis, kCapsuleAxisY); }},
    {"negative box size",
     [](StoredSet& set) {
         set.box->size.y = -2.0f;
         return set.box;
     },
     [](const StoredSet& read) {
         // Only the bad component is replaced: (1, -2, 3) becomes (1, 1, 3). The sign is not
         // simply dropped, which would give 2.
         expectVector(read.box->size, {1.0f, 1.0f, 3.0f});
     }},
    {"not-a-number sphere radius",
     [](StoredSet& set) {
         set.sphere->radius = kNotANumber;
         return set.sphere;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.sphere->radius, kSweptMeshScale); }},
    {"negative capsule height",
     [](StoredSet& set) {
         set.capsule->height = -3.0f;
         return set.capsule;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.capsule->height, 1.0f); }},
    {"not-a-number segment length",
     [](StoredSet& set) {
         set.segment->length = kNotANumber;
         return set.segment;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.segment->length, 1.0f); }},
    {"enabled byte 2",
     [](StoredSet& set) {
         set.sphere->enabled = 2;
         return set.sphere;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.sphere->enabled, 1); }},
    {"trigger byte 2",
     [](StoredSet& set) {
         set.box->triggerMode = 2;
         return set.box;
     },
     [](const StoredSet& read) { EXPECT_EQ(read.box->triggerMode, 1); }},
};

TEST_P(BodyAndColliderStorageTest, EachDamagedValueIsOneErrorAndTheOtherObjectsLoad) {
    for (const DamageCase& row : kDamageCases) {
        SCOPED_TRACE(row.name);
        // A fresh set for each row keeps the damage of earlier rows out, which would otherwise
        // raise the report count above one.
        StoredSet written = makeSet();
        const Object* damaged = row.damage(written);
        ReportCapture reports;
        const StoredSet read = roundTrip(written, GetParam());
        // Exactly one also means that reading and validating do not both report the same value,
        // and that the four intact objects report nothing.
        EXPECT_EQ(reports.count(), 1u);
        expectSameValues(read, written, damaged);
        // Needed because a failed assertion inside expectSameValues does not end this loop.
        if (read.body != nullptr && read.box != nullptr && read.sphere != nullptr &&
            read.capsule != nullptr && read.segment != nullptr) {
            row.expectRepaired(read);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, BodyAndColliderStorageTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

using BodyOlderVersionTest = PhysicsTestWorld;

TEST_F(BodyOlderVersionTest, AVersionOneBodysFreezeRotationBecomesTheRotationLocks) {
    for (const bool freeze : {false, true}) {
        auto* body = static_cast<RigidBody*>(
            produceObject(RigidBody::kClassId, 0, kMemLabelObject, kCreateRegistered));
        body->reset();
        // In a little-endian stream the integer 1 is the bytes 1, 0, 0, 0, the same as a boolean
        // byte of 1 followed by three bytes of padding. The current writer can thus produce the
        // old form's data.
        body->constraints = freeze ? 1 : 0;
        TypeTree tree;
        generateTypeTree(*body, tree, 0);
        tree.version = 1;
        // Version 1 kept a boolean (its byte, then the padding to 4) where the constraints are now.
        TypeTreeNode* field = findTypeTreeNodeByPath(tree, "constraints");
        ASSERT_NE(field, nullptr);
        // Only the description is changed to the old field; the bytes come from the object itself.
        // The reader must find the field by its old name and type and convert it.
        field->fieldName = "freezeRotation";
        field->typeName = kTypeNameBool;
        field->byteSize = 1;
        // Without this flag the reader would move on by one byte instead of four, and whatever
        // follows would be read from the wrong place.
        field->metaFlags |= kMetaAlignAfter;
        const DynamicArray<uint8_t> stored = writeObjectStream(*body, 0);
        auto* read = static_cast<RigidBody*>(
            produceObject(RigidBody::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        readObjectConverting(*read, tree, stored);
        // One old boolean turns into all three rotation locks or none; the raw value 1 must not
        // come through as a constraint flag.
        EXPECT_EQ(read->constraints, freeze ? static_cast<int32_t>(kBodyRotationLockMask) : 0);
        EXPECT_FLOAT_EQ(read->mass, kRigidBodyDefaultMass);
    }
}

} // namespace
} // namespace vireo
