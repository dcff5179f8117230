// The character mover's stored form through the test package writer, in both byte orders: every setting
// read back as written and no collider material or trigger field among them; a table of damaged values
// (sizes negative or not a number, a slope or centre that is not finite): one clear error each and the
// value repaired, while a slope of 120 degrees is kept and reaches the controller as cosine 0; and the
// version 1 form, whose steeper slopes are read as the default slope.

#include "physics-sdk/controller/Controller.h"
#include "physics/CharacterMover.h"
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

// It is unequal even to itself, so an unrepaired value fails expectSettings whatever it is
// compared with.
const float kMoverNotANumber = std::nanf("");

class CharacterMoverStorageTest : public PhysicsTestWorld, public testing::WithParamInterface<bool> {
protected:
    // The reset gives every setting its starting value, so callers change fields after this call
    // and not before.
    static CharacterMover* make() {
        auto* mover = static_cast<CharacterMover*>(
            produceObject(CharacterMover::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mover->reset();
        return mover;
    }
    // Settings that differ from every reset value.
    static CharacterMover* makeStored() {
        // A setting lost in storage then shows as a mismatch, where a default value could match by
        // chance.
        CharacterMover* mover = make();
        mover->height = 1.75f;
        mover->radius = 0.3f;
        mover->maxSlopeAngle = 60.0f;
        mover->stepHeight = 0.25f;
        mover->contactMargin = 0.05f;
        mover->moveThreshold = 0.002f;
        mover->center = {0.0f, 0.9f, -0.1f};
        return mover;
    }
    // Writes the mover into a package in the byte order and reads it back as a new object, checked after
    // its read as the loader does.
    CharacterMover* roundTrip(CharacterMover& mover, bool bigEndian) {
        PackageWriter writer(kPackageNewestFormatVersion, bigEndian);
        writer.addClassType(mover);
        writer.addLiveObject(1, mover);
        bytes = writer.write();
        std::vector<const uint8_t*> blocks;
        // One pointer for each page of the buffer; the last page may be shorter, and the byte
        // count given to openMemory marks the real end.
        for (size_t at = 0; at < bytes.size(); at += kPackageMemoryPageSize) {
            blocks.push_back(bytes.data() + at);
        }
        PackageFile package;
        // Null stands both for a package that did not open and for an object that did not read, so
        // each caller asserts on the result before using it.
        if (!package.openMemory(blocks.data(), static_cast<uint32_t>(bytes.size()), 0, 0, String("mover"))) {
            return nullptr;
        }
        Object* result = nullptr;
        const TypeTree* stored = nullptr;
        bool converted = true;
        package.readObject(1, 4000, kCreateRegistered, false, stored, converted, result);
        if (result != nullptr) {
            result->validate();
        }
        return static_cast<CharacterMover*>(result);
    }
    // The second argument is what the test expects, which for damaged rows is a separately
    // repaired mover and not the one that was stored.
    static void expectSettings(const CharacterMover& read, const CharacterMover& written) {
        EXPECT_FLOAT_EQ(read.height, written.height);
        EXPECT_FLOAT_EQ(read.radius, written.radius);
        EXPECT_FLOAT_EQ(read.maxSlopeAngle, written.maxSlopeAngle);
        EXPECT_FLOAT_EQ(read.stepHeight, written.stepHeight);
        EXPECT_FLOAT_EQ(read.contactMargin, written.contactMargin);
        EXPECT_FLOAT_EQ(read.moveThreshold, written.moveThreshold);
        EXPECT_FLOAT_EQ(read.center.x, written.center.x);
        EXPECT_FLOAT_EQ(read.center.y, written.center.y);
        EXPECT_FLOAT_EQ(read.center.z, written.center.z);
    }

    // Kept in the fixture because the block pointers refer to it while the package is being read;
    // each roundTrip overwrites it.
    DynamicArray<uint8_t> bytes;
};

TEST_P(CharacterMoverStorageTest, EverySettingReadsBackAsWritten) {
    CharacterMover* written = makeStored();
    ReportCapture reports;
    const CharacterMover* read = roundTrip(*written, GetParam());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(reports.count(), 0u);
    expectSettings(*read, *written);
    // The collider's material and trigger fields are not stored with the mover.
    TypeTree tree;
    // The type tree lists the fields that are stored, so a path that finds no node proves the
    // field is absent from the stored form.
    generateTypeTree(*written, tree, 0);
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "material"), nullptr);
    EXPECT_EQ(findTypeTreeNodeByPath(tree, "isTrigger"), nullptr);
    EXPECT_EQ(tree.version, CharacterMover::kTransferVersion);
}

struct MoverDamageCase {
    const char* name;
    std::function<void(CharacterMover&)> damage;
    // Puts the expected value into an undamaged mover. Comparing all settings against that copy
    // also proves the repair left the others alone.
    std::function<void(CharacterMover&)> repair;
};

// One damaged value for each row, to match the single report the test expects. The infinite step
// height falls back to kDefaultMoverRadius, the same constant as the radius, so a change to it
// moves both rows.
const MoverDamageCase kMoverDamageCases[] = {
    {"not-a-number radius", [](CharacterMover& m) { m.radius = kMoverNotANumber; },
     [](CharacterMover& m) { m.radius = kDefaultMoverRadius; }},
    {"negative height", [](CharacterMover& m) { m.height = -2.0f; },
     [](CharacterMover& m) { m.height = kDefaultMoverHeight; }},
    {"infinite step height", [](CharacterMover& m) { m.stepHeight = INFINITY; },
     [](CharacterMover& m) { m.stepHeight = kDefaultMoverRadius; }},
    {"negative contact margin", [](CharacterMover& m) { m.contactMargin = -0.1f; },
     [](CharacterMover& m) { m.contactMargin = kDefaultContactMargin; }},
    {"not-a-number move threshold", [](CharacterMover& m) { m.moveThreshold = kMoverNotANumber; },
     [](CharacterMover& m) { m.moveThreshold = 0.0f; }},
    {"not-a-number slope", [](CharacterMover& m) { m.maxSlopeAngle = kMoverNotANumber; },
     [](CharacterMover& m) { m.maxSlopeAngle = kDefaultMaxSlopeAngle; }},
    {"infinite centre", [](CharacterMover& m) { m.center.y = -INFINITY; },
     [](CharacterMover& m) {
         // The centre is repaired as a whole: with y infinite, the valid z of -0.1 is also set to
         // 0.
         m.center = {0.0f, 0.0f, 0.0f};
     }},
};

TEST_P(CharacterMoverStorageTest, EachDamagedValueIsOneErrorAndIsRepaired) {
    for (const MoverDamageCase& row : kMoverDamageCases) {
        SCOPED_TRACE(row.name);
        CharacterMover* written = makeStored();
        row.damage(*written);
        ReportCapture reports;
        CharacterMover* read = roundTrip(*written, GetParam());
        ASSERT_NE(read, nullptr);
        // Checked before the expected mover is built, so nothing done for that one can enter the
        // count.
        EXPECT_EQ(reports.count(), 1u);
        CharacterMover* expected = makeStored();
        row.repair(*expected);
        expectSettings(*read, *expected);
    }
}

TEST_P(CharacterMoverStorageTest, ASlopeOf120DegreesIsKeptAndReachesTheControllerAsCosineZero) {
    CharacterMover* written = makeStored();
    // The value is finite, so it is a legal setting and not damage: no report, and it is stored
    // unchanged.
    written->maxSlopeAngle = 120.0f;
    ReportCapture reports;
    CharacterMover* read = roundTrip(*written, GetParam());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_FLOAT_EQ(read->maxSlopeAngle, 120.0f);
    // The mover is attached to an entity before it is woken, and its controller is looked at only
    // after that.
    Entity* entity = makeEntity({0.0f, 5.0f, 0.0f});
    entity->attachComponent(read);
    read->awake(kAwakeDefault);
    ASSERT_NE(read->getController(), nullptr);
    // The cosine of 120 degrees is -0.5, yet the controller must hold 0. The limit applies to the
    // controller's value alone, as the mover still reports 120.
    EXPECT_EQ(read->getController()->core()->slopeLimit, 0.0f);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CharacterMoverStorageTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // This becomes the last part of the test's name, so it must be unique
                             // for each parameter and hold no spaces or punctuation.
                             return info.param ? "BigEndian" : "LittleEndian";
                         });

using CharacterMoverOlderVersionTest = PhysicsTestWorld;

TEST_F(CharacterMoverOlderVersionTest, AVersionOneSlopeAboveTheDefaultIsReadAsTheDefault) {
    // Each row is the stored slope and the slope expected after reading. 30 and 45 pass unchanged,
    // while 80 and 120 are replaced. The current form keeps 120, so the replacement belongs to
    // version 1 alone.
    const float slopes[][2] = {
        {30.0f, 30.0f}, {45.0f, 45.0f}, {80.0f, kDefaultMaxSlopeAngle}, {120.0f, kDefaultMaxSlopeAngle}};
    for (const auto& row : slopes) {
        SCOPED_TRACE(row[0]);
        auto* mover = static_cast<CharacterMover*>(
            produceObject(CharacterMover::kClassId, 0, kMemLabelObject, kCreateRegistered));
        mover->reset();
        mover->maxSlopeAngle = row[0];
        // A control value: it must come through unchanged, showing that the old version's rule
        // touches the slope and not the radius.
        mover->radius = 0.7f;
        TypeTree tree;
        generateTypeTree(*mover, tree, 0);
        // Only the version number is altered; the fields and the bytes are those of the current
        // form. A changed slope can thus come only from how the reader treats version 1.
        tree.version = 1;
        const DynamicArray<uint8_t> stored = writeObjectStream(*mover, 0);
        auto* read = static_cast<CharacterMover*>(
            produceObject(CharacterMover::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        readObjectConverting(*read, tree, stored);
        EXPECT_FLOAT_EQ(read->maxSlopeAngle, row[1]);
        EXPECT_FLOAT_EQ(read->radius, 0.7f);
    }
}

} // namespace
} // namespace vireo
