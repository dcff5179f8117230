// The physics manager's settings and stored form: gravity (an equal value wakes nothing, another wakes
// every dynamic actor, a non-finite one is refused), the five SDK parameters in their SDK forms and without
// an SDK, the solver pass count at its limits, the layer matrix (symmetric pairs, the scene as the answer,
// layers out of range refused), reset's padding of the rows, the default material of the scene, the
// interpolation time late in a long run, and the stored form in both byte orders: written and read back,
// read through the type tree under the former name of its first setting, and a table of damaged files
// (gravity not finite, row counts 0, 31, 33, 0x7FFFFFFF and past the end, solver passes out of range): one
// clear error each, 32 rows, nothing read past the bytes.

#include "physics/PhysicsTestWorld.h"

#include "physics-sdk/objects/MaterialObject.h"
#include "physics-sdk/objects/PrimitiveShapes.h"
#include "physics-sdk/objects/SdkRoot.h"
#include "physics-sdk/objects/SdkScene.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {
namespace {

using physicssdk::MaterialDescriptor;

// Puts a sphere actor straight into the main scene, with no entity or component around it, so a
// test sees only what the manager does to SDK actors. With a body descriptor the actor is dynamic,
// without one it is static.
physicssdk::PhysicsActor* managerTestAddSphere(bool dynamic, float x) {
    physicssdk::ActorDescriptor actor;
    actor.worldPose.rotation.setIdentity();
    actor.worldPose.translation.set(x, 0.0f, 0.0f);
    physicssdk::SphereShapeDescriptor sphere;
    sphere.radius = 0.5f;
    actor.shapes.pushBack(&sphere);
    // Declared outside the branch because the actor descriptor keeps only its address, which has
    // to stay valid until createActor has run.
    physicssdk::BodyDescriptor body;
    if (dynamic) {
        actor.body = &body;
        actor.density = 1.0f;
    }
    return getMainPhysicsScene()->createActor(actor);
}

// The manager's stored form as its layout describes it, written word by word in either byte order.
struct StoredManager {
    float gravity[3] = {0.0f, -9.81f, 0.0f};
    int32_t materialFile = 0;
    int32_t materialLocal = 0;
    // In stored order: negatedParameter4, restSpeed, restAngularSpeed, angularSpeedLimit,
    // parameter1. These are the plain values, not the negated or squared forms the SDK holds.
    float settings[5] = {2.0f, 0.5f, 0.75f, 7.0f, 0.01f};
    int32_t solverPasses = 6;
    uint8_t triggersWithoutFlag64 = 1;
    // Kept apart from the size of rows, so that a damaged file can claim a count its bytes do not
    // hold.
    uint32_t rowCount = 32;
    std::vector<uint32_t> rows = std::vector<uint32_t>(32, 0xFFFFFFFFu);

    // An undamaged form takes 180 bytes: 12 for gravity, 8 for the material, 20 for the settings,
    // 4 for the solver passes, 4 for the flag with its padding, 4 for the count and 128 for the
    // rows.
    std::vector<uint8_t> bytes(bool bigEndian) const {
        std::vector<uint8_t> out;
        auto word = [&](uint32_t value) {
            for (int i = 0; i < 4; ++i) {
                // Big-endian shifts run 24, 16, 8, 0 and little-endian 0, 8, 16, 24, so a count of
                // 32 is 00 00 00 20 or 20 00 00 00.
                const int shift = bigEndian ? 24 - 8 * i : 8 * i;
                out.push_back(static_cast<uint8_t>(value >> shift));
            }
        };
        auto real = [&](float value) {
            uint32_t bits;
            // The bits are copied, not the value converted, so a NaN goes into the file as it is.
            std::memcpy(&bits, &value, 4);
            word(bits);
        };
        for (float g : gravity) {
            real(g);
        }
        word(static_cast<uint32_t>(materialFile));
        word(static_cast<uint32_t>(materialLocal));
        for (float s : settings) {
            real(s);
        }
        word(static_cast<uint32_t>(solverPasses));
        out.push_back(triggersWithoutFlag64);
        // The flag is one byte and the next field starts on a multiple of four: 44 bytes before
        // it, one for it and three zeros make 48.
        out.resize(out.size() + 3, 0);
        word(rowCount);
        for (uint32_t row : rows) {
            word(row);
        }
        return out;
    }
};

// Reads the bytes into the manager with the reader of their byte order; false when the cursor failed.
bool readManager(PhysicsManager& manager, const std::vector<uint8_t>& stored, bool bigEndian) {
    // The paged source works on a pointer to this array, so the array has to outlive the reader.
    DynamicArray<uint8_t> bytes;
    for (uint8_t byte : stored) {
        bytes.pushBack(byte);
    }
    ByteArrayPagedInput source(&bytes);
    if (bigEndian) {
        SwappedStreamReader reader;
        // The cursor is opened over exactly the given bytes, so a read beyond them makes it fail,
        // which is what the return value tells.
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        manager.transferStreamReadSwapped(reader);
        return !reader.cursor.hasFailed();
    }
    StreamReader reader(0);
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    manager.transferStreamRead(reader);
    return !reader.cursor.hasFailed();
}

class PhysicsManagerTest : public PhysicsTestWorld {
protected:
    // Makes a manager beside the fixture's own and resets it, so that a read starts from full
    // rows. The five settings live in the one SDK, so reading into this manager also changes what
    // the fixture's manager answers for them.
    PhysicsManager* makeManager() {
        auto* made = static_cast<PhysicsManager*>(
            produceObject(PhysicsManager::kClassId, 0, kMemLabelObject, kCreateRegistered));
        made->reset();
        return made;
    }
};

// ---- gravity ----

TEST_F(PhysicsManagerTest, AnEqualGravityWakesNoBodyAndAnotherWakesEveryDynamicActor) {
    physicssdk::PhysicsActor* bodies[3] = {managerTestAddSphere(true, 0.0f), managerTestAddSphere(true, 3.0f),
                                           managerTestAddSphere(false, 6.0f)};
    ASSERT_NE(bodies[0], nullptr);
    ASSERT_NE(bodies[1], nullptr);
    ASSERT_NE(bodies[2], nullptr);
    bodies[0]->forceSleep();
    bodies[1]->forceSleep();
    ASSERT_TRUE(bodies[0]->isSleeping());
    // Handing back the current value must end before anything is woken; the sleeping spheres show
    // whether it did.
    manager->setGravity(manager->getGravity());
    EXPECT_TRUE(bodies[0]->isSleeping());
    EXPECT_TRUE(bodies[1]->isSleeping());

    manager->setGravity({1.0f, -2.0f, 0.5f});
    EXPECT_FALSE(bodies[0]->isSleeping());
    EXPECT_FALSE(bodies[1]->isSleeping());
    // The static sphere gives the change of gravity an actor to meet that has no sleep to end.
    EXPECT_FALSE(bodies[2]->isDynamic());
    // Read from the scene, since the manager's own field would not show that the value was passed
    // on.
    physicssdk::Vector3 gravity{};
    getMainPhysicsScene()->getGravity(gravity);
    EXPECT_EQ(gravity.x, 1.0f);
    EXPECT_EQ(gravity.y, -2.0f);
    EXPECT_EQ(gravity.z, 0.5f);
}

TEST_F(PhysicsManagerTest, AGravityThatIsNotFiniteIsRefusedWithOneError) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (const Vector3 bad :
         {Vector3{nan, 0.0f, 0.0f}, Vector3{0.0f, inf, 0.0f}, Vector3{0.0f, 0.0f, -inf}}) {
        // A new capture in each pass starts the count at zero, so each bad component has to report
        // by itself.
        ReportCapture reports;
        manager->setGravity(bad);
        EXPECT_EQ(reports.count(), 1u);
        // The vector is refused as a whole: y stays at the default also when x or z is the
        // component that is not finite.
        EXPECT_EQ(manager->getGravity().y, kPhysicsDefaultGravityY);
    }
}

// ---- the five SDK parameters ----

TEST_F(PhysicsManagerTest, TheFiveSettingsLiveInTheSdkInTheirSdkForms) {
    physicssdk::SdkRoot* sdk = getEnginePhysicsSdk();
    manager->setNegatedParameter4(3.0f);
    manager->setRestSpeed(0.3f);
    manager->setRestAngularSpeed(0.7f);
    manager->setAngularSpeedLimit(9.0f);
    manager->setParameter1(0.02f);
    // Parameter 4 is held negated, 2 and 3 are held squared so that 0.3 becomes about 0.09, and 7
    // and 1 are held as they were set.
    EXPECT_EQ(sdk->getParameter(4), -3.0f);
    EXPECT_EQ(sdk->getParameter(2), 0.3f * 0.3f);
    EXPECT_EQ(sdk->getParameter(3), 0.7f * 0.7f);
    EXPECT_EQ(sdk->getParameter(7), 9.0f);
    EXPECT_EQ(sdk->getParameter(1), 0.02f);
    EXPECT_EQ(manager->getNegatedParameter4(), 3.0f);
    // The getter takes the root of the stored square. Squaring rounds, so the expectation goes the
    // same way round instead of assuming exactly 0.3 comes back.
    EXPECT_EQ(manager->getRestSpeed(), std::sqrt(0.3f * 0.3f));
    EXPECT_EQ(manager->getRestAngularSpeed(), std::sqrt(0.7f * 0.7f));
    EXPECT_EQ(manager->getAngularSpeedLimit(), 9.0f);
    EXPECT_EQ(manager->getParameter1(), 0.02f);
    manager->reset();
    EXPECT_EQ(sdk->getParameter(1), kPhysicsContactSkin) << "reset puts parameter1 back";
}

TEST_F(PhysicsManagerTest, WithoutAnSdkTheSettingsAnswerTheirNeutralValuesAndStoredFieldsStillChange) {
    // From here on there is neither SDK nor scene, and each call below has to cope with that.
    shutdownPhysicsModule();
    EXPECT_EQ(manager->getParameter1(), 1.0f);
    EXPECT_EQ(manager->getNegatedParameter4(), 0.0f);
    EXPECT_EQ(manager->getRestSpeed(), 0.0f);
    EXPECT_EQ(manager->getRestAngularSpeed(), 0.0f);
    EXPECT_EQ(manager->getAngularSpeedLimit(), 0.0f);
    manager->setRestSpeed(5.0f);
    // 40 is within the limits, so only the absence of the SDK can keep it out; gravity and the
    // layer rows below do change without one.
    manager->setSolverPassCount(40);
    EXPECT_EQ(manager->getSolverPassCount(), kPhysicsSolverPassesDefault) << "only while an SDK exists";
    manager->setGravity({0.0f, -1.0f, 0.0f});
    EXPECT_EQ(manager->getGravity().y, -1.0f);
    manager->setLayerCollisionIgnored(2, 5, true);
    EXPECT_TRUE(manager->isLayerCollisionIgnored(5, 2)) << "the rows answer without a scene";
    // Nothing is compared after these calls; they only have to return without a scene to work on.
    manager->simulateStep();
    manager->interpolatePoses();
    manager->applyDefaultMaterial();
}

// ---- solver passes ----

TEST_F(PhysicsManagerTest, TheSolverPassCountIsKeptWithinOneToAHundred) {
    struct Case {
        int32_t set;
        int32_t stored;
    };
    // The cases stand on both limits, just outside them and at the ends of the integer range,
    // where a clamp that did arithmetic on the value could overflow.
    for (const Case c :
         {Case{0, 1}, Case{-5, 1}, Case{1, 1}, Case{6, 6}, Case{100, 100}, Case{101, 100}, Case{250, 100},
          Case{std::numeric_limits<int32_t>::min(), 1}, Case{std::numeric_limits<int32_t>::max(), 100}}) {
        manager->setSolverPassCount(c.set);
        EXPECT_EQ(manager->getSolverPassCount(), c.stored) << c.set;
    }
}

// ---- the layer matrix ----

TEST_F(PhysicsManagerTest, IgnoringALayerPairClearsBothRowsAndTheScenesPairAndIsAnsweredEitherWayRound) {
    manager->setLayerCollisionIgnored(3, 7, true);
    // A reference to the live rows, so the checks after the pair is allowed again see the new
    // values without fetching them anew.
    const DynamicArray<uint32_t>& rows = manager->getLayerCollisionMasks();
    // A set bit means the layers collide. Row 3 loses bit 7 and becomes 0xFFFFFF7F, row 7 loses
    // bit 3 and becomes 0xFFFFFFF7.
    EXPECT_EQ(rows[3], 0xFFFFFFFFu & ~(1u << 7));
    EXPECT_EQ(rows[7], 0xFFFFFFFFu & ~(1u << 3));
    EXPECT_TRUE(manager->isLayerCollisionIgnored(7, 3));
    EXPECT_TRUE(manager->isLayerCollisionIgnored(3, 7));
    // The scene answers whether the groups collide, the opposite sense of the manager's "ignored".
    EXPECT_FALSE(getMainPhysicsScene()->getGroupCollision(7, 3));
    // Undone with the layers swapped, so both orders have to mean the same pair.
    manager->setLayerCollisionIgnored(7, 3, false);
    EXPECT_EQ(rows[3], 0xFFFFFFFFu);
    EXPECT_EQ(rows[7], 0xFFFFFFFFu);
    EXPECT_FALSE(manager->isLayerCollisionIgnored(3, 7));
}

TEST_F(PhysicsManagerTest, EveryLayerPairStaysSymmetricInTheRowsAndTheScene) {
    // Ignore the pairs whose sum is a multiple of three, one order or the other.
    for (int32_t a = 0; a < kPhysicsLayerCount; ++a) {
        for (int32_t b = 0; b < kPhysicsLayerCount; ++b) {
            if ((a + b) % 3 == 0) {
                // The smaller layer goes first whichever way the loops meet the pair: (1, 2) and
                // (2, 1) both become (1, 2). The mirrored bit can therefore only come from the
                // setter itself.
                manager->setLayerCollisionIgnored(a < b ? a : b, a < b ? b : a, true);
            }
        }
    }
    const DynamicArray<uint32_t>& rows = manager->getLayerCollisionMasks();
    for (int32_t a = 0; a < kPhysicsLayerCount; ++a) {
        for (int32_t b = 0; b < kPhysicsLayerCount; ++b) {
            // The diagonal is included: layer 3 ignores itself since 3 + 3 is a multiple of three,
            // while layer 1 still collides with itself.
            const bool ignored = (a + b) % 3 == 0;
            EXPECT_EQ(((rows[static_cast<size_t>(a)] >> b) & 1u) == 0, ignored) << a << ", " << b;
            EXPECT_EQ(manager->isLayerCollisionIgnored(a, b), ignored) << a << ", " << b;
            EXPECT_EQ(
                getMainPhysicsScene()->getGroupCollision(static_cast<uint16_t>(a), static_cast<uint16_t>(b)),
                !ignored);
        }
    }
}

TEST_F(PhysicsManagerTest, LayersOutsideZeroToThirtyOneAreRefusedWithOneErrorAndChangeNothing) {
    struct Case {
        int32_t a;
        int32_t b;
    };
    for (const Case c : {Case{32, 0}, Case{0, 32}, Case{-1, 4}, Case{5, -1}, Case{1000, 1000}}) {
        ReportCapture reports;
        manager->setLayerCollisionIgnored(c.a, c.b, true);
        EXPECT_EQ(reports.count(), 1u) << c.a << ", " << c.b;
        EXPECT_TRUE(reports.contains("0-31"));
        // Asking about a layer out of range answers "not ignored" and reports too, which brings
        // the count to two.
        EXPECT_FALSE(manager->isLayerCollisionIgnored(c.a, c.b));
        EXPECT_EQ(reports.count(), 2u);
    }
    for (uint32_t row : manager->getLayerCollisionMasks()) {
        EXPECT_EQ(row, 0xFFFFFFFFu);
    }
    ReportCapture reports;
    // Layer 31 uses the top bit of a row, the last one that a 32-bit mask can hold.
    manager->setLayerCollisionIgnored(31, 0, true);
    EXPECT_EQ(reports.count(), 0u) << "31 is the last layer";
    EXPECT_TRUE(manager->isLayerCollisionIgnored(0, 31));
}

TEST_F(PhysicsManagerTest, ResetBringsTheRowsToThirtyTwoKeepingThoseThereAndCollidingWithAllInTheRest) {
    // Five rows leave 27 for reset to add; a row that is there is kept even if it is zero.
    manager->layerCollisionMasks.resize(5, 0);
    manager->layerCollisionMasks[4] = 0x1234u;
    manager->reset();
    ASSERT_EQ(manager->getLayerCollisionMasks().size(), 32u);
    EXPECT_EQ(manager->getLayerCollisionMasks()[4], 0x1234u);
    EXPECT_EQ(manager->getLayerCollisionMasks()[5], 0xFFFFFFFFu);
    // Too many rows are cut back as well, from 40 to 32.
    manager->layerCollisionMasks.resize(40, 7);
    manager->reset();
    EXPECT_EQ(manager->getLayerCollisionMasks().size(), 32u);
}

TEST_F(PhysicsManagerTest, APairOfCollidersIsIgnoredThroughTheirShapesAndOnlyWhileBothHaveOne) {
    auto* a = add<BoxCollider>(makeEntity({0.0f, 0.0f, 0.0f}));
    auto* b = add<BoxCollider>(makeEntity({0.5f, 0.0f, 0.0f}));
    ASSERT_NE(a->getLiveShape(), nullptr);
    ASSERT_NE(b->getLiveShape(), nullptr);
    manager->ignoreColliderPair(*a, *b, true);
    EXPECT_EQ(getMainPhysicsScene()->getShapePairFlags(a->getLiveShape(), b->getLiveShape()),
              physicssdk::kPairFlagNeverCollide);
    // The pair is given the other way round, yet it clears the same flags: the order of the two
    // colliders carries no meaning.
    manager->ignoreColliderPair(*b, *a, false);
    EXPECT_EQ(getMainPhysicsScene()->getShapePairFlags(a->getLiveShape(), b->getLiveShape()), 0u);
    // Disabling takes the live shape away, so there is no shape pair left to flag and the call has
    // to report instead.
    b->setEnabled(false);
    ASSERT_EQ(b->getLiveShape(), nullptr);
    ReportCapture reports;
    manager->ignoreColliderPair(*a, *b, true);
    EXPECT_EQ(reports.count(), 1u);
}

// ---- the default material ----

TEST_F(PhysicsManagerTest, WithoutAProjectMaterialTheScenesDefaultMaterialTakesTheDefaultFriction) {
    // Index 0 is the scene's default material.
    const MaterialDescriptor values = sceneMaterialValues(getMainPhysicsScene(), 0);
    EXPECT_EQ(values.dynamicFriction, kPhysicsDefaultSceneFriction);
    EXPECT_EQ(values.staticFriction, kPhysicsDefaultSceneFriction);
    EXPECT_EQ(values.restitution, 0.0f);
    EXPECT_EQ(values.frictionDirection.x, 1.0f);
    EXPECT_EQ(values.materialFlags, 0u);
    // Null tells that the values above are the built-in ones and not copied from a project
    // material.
    EXPECT_EQ(manager->getAppliedDefaultMaterial(), nullptr);
}

TEST_F(PhysicsManagerTest, AProjectMaterialIsCopiedIntoTheScenesDefaultMaterial) {
    PhysicsMaterial* ice = makeMaterial("Ice");
    // Three different values, so that friction values copied into each other's place would show.
    ice->setDynamicFriction(0.02f);
    ice->setStaticFriction(0.03f);
    ice->setRestitution(0.4f);
    // Only the reference is set here; the scene's material takes the new values through the call
    // that follows.
    manager->defaultMaterial.instanceId = ice->getInstanceId();
    manager->applyDefaultMaterial();
    EXPECT_EQ(manager->getAppliedDefaultMaterial(), ice);
    const MaterialDescriptor values = sceneMaterialValues(getMainPhysicsScene(), 0);
    EXPECT_EQ(values.dynamicFriction, 0.02f);
    EXPECT_EQ(values.staticFriction, 0.03f);
    EXPECT_EQ(values.restitution, 0.4f);
}

// ---- the interpolation time ----

TEST(PhysicsInterpolationTimeTest, TheShareOfTheFixedStepGrowsEvenlyAlsoAfterADayOfPlay) {
    const float step = 0.02f;
    // At ten days, 864000 seconds, neighbouring floats lie 0.0625 apart, more than three whole
    // steps, so the even growth below depends on subtracting in double.
    for (double start : {0.0, 3600.0, 86400.0, 10.0 * 86400.0}) {
        float previous = -1.0f;
        for (int ms = 0; ms <= 20; ++ms) {
            const PhysicsInterpolationTime t =
                computePhysicsInterpolationTime(start + 0.001 * ms, start, step);
            // The elapsed time is the millisecond count to float precision, wherever the clocks stand.
            EXPECT_NEAR(t.elapsed, 0.001f * static_cast<float>(ms), 1e-6f) << start << " + " << ms << " ms";
            // Shares are never negative, so -1 marks the first pass, which has no earlier share to
            // compare with.
            if (previous >= 0.0f) {
                // One millisecond of a 20 millisecond step is 0.05.
                EXPECT_NEAR(t.fraction - previous, 0.05f, 1e-4f) << start << " + " << ms << " ms";
            }
            previous = t.fraction;
        }
    }
}

TEST(PhysicsInterpolationTimeTest, TheShareIsClampedToTheStep) {
    struct Case {
        double frame;
        double fixed;
        float delta;
        float fraction;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // 0.05 over 0.02 is 2.5 and becomes 1, a frame before the step becomes 0, and a step of zero
    // length gives the full share rather than a division by zero. NaN has to be caught on purpose,
    // since comparisons with it are false and a plain clamp could let it through.
    for (const Case c :
         {Case{1.05, 1.0, 0.02f, 1.0f}, Case{0.99, 1.0, 0.02f, 0.0f}, Case{1.01, 1.0, 0.0f, 1.0f},
          Case{nan, 1.0, 0.02f, 0.0f}, Case{1.0, 1.0, 0.02f, 0.0f}}) {
        EXPECT_EQ(computePhysicsInterpolationTime(c.frame, c.fixed, c.delta).fraction, c.fraction)
            << c.frame << " " << c.fixed << " " << c.delta;
    }
}

// ---- the stored form ----

class PhysicsManagerStorageTest : public PhysicsManagerTest, public testing::WithParamInterface<bool> {};

TEST_P(PhysicsManagerStorageTest, TheStoredFormReadsBackIntoTheFieldsAndTheSdk) {
    const bool bigEndian = GetParam();
    StoredManager stored;
    stored.gravity[0] = 0.5f;
    stored.gravity[1] = -4.0f;
    stored.gravity[2] = 0.25f;
    stored.materialFile = 0;
    stored.materialLocal = 0;
    // The two rest speeds, 0.25 and 0.5, have exact squares and roots in binary, so they come back
    // from their squared SDK form unchanged and can be compared for equality.
    stored.settings[0] = 1.5f;
    stored.settings[1] = 0.25f;
    stored.settings[2] = 0.5f;
    stored.settings[3] = 12.0f;
    stored.settings[4] = 0.03f;
    stored.solverPasses = 17;
    stored.triggersWithoutFlag64 = 0;
    stored.rows[2] = 0xF0F0F0F0u;
    PhysicsManager* read = makeManager();
    ReportCapture reports;
    ASSERT_TRUE(readManager(*read, stored.bytes(bigEndian), bigEndian));
    EXPECT_EQ(reports.count(), 0u);
    EXPECT_EQ(read->getGravity().x, 0.5f);
    EXPECT_EQ(read->getGravity().y, -4.0f);
    EXPECT_EQ(read->getGravity().z, 0.25f);
    EXPECT_EQ(read->getNegatedParameter4(), 1.5f);
    EXPECT_EQ(read->getRestSpeed(), 0.25f);
    EXPECT_EQ(read->getRestAngularSpeed(), 0.5f);
    EXPECT_EQ(read->getAngularSpeedLimit(), 12.0f);
    EXPECT_EQ(read->getParameter1(), 0.03f);
    EXPECT_EQ(read->getSolverPassCount(), 17);
    EXPECT_FALSE(read->getTriggersWithoutFlag64());
    ASSERT_EQ(read->getLayerCollisionMasks().size(), 32u);
    EXPECT_EQ(read->getLayerCollisionMasks()[2], 0xF0F0F0F0u);

    // The little-endian form is what the writer writes.
    if (!bigEndian) {
        // The five settings are fetched back from the SDK for writing, so equal bytes cover the
        // conversions in both directions as well as the padding after the flag.
        const DynamicArray<uint8_t> written = writeObjectStream(*read, 0);
        const std::vector<uint8_t> expected = stored.bytes(false);
        // The sizes are compared first because memcmp reads that many bytes from both sides.
        ASSERT_EQ(written.size(), expected.size());
        EXPECT_EQ(std::memcmp(written.data(), expected.data(), expected.size()), 0);
    }
}

// One damaged file.
struct DamagedManager {
    const char* name;
    // Each function changes the stored form and builds the bytes itself. The changed form stays
    // with the caller, which takes the expected rows from it.
    void (*damage)(StoredManager&, std::vector<uint8_t>&, bool bigEndian);
    size_t errors;
    // The rows the manager keeps: those of the file that remain, then rows colliding with all.
    uint32_t keptRows;
};

// Only a value is damaged and the layout stays whole, so all 32 rows are expected to survive.
void damageGravity(StoredManager& m, std::vector<uint8_t>& b, bool big) {
    m.gravity[1] = std::numeric_limits<float>::quiet_NaN();
    b = m.bytes(big);
}
// Rows that differ from each other and from a row colliding with all.
void damageDistinctRows(StoredManager& m, uint32_t count) {
    m.rows.assign(count, 0);
    for (uint32_t i = 0; i < count; ++i) {
        // Each row carries its own index, row 3 being 0xA5000003, so a row read from the wrong
        // place is noticed.
        m.rows[i] = 0xA5000000u | i;
    }
}
template <uint32_t Count> void damageRowCount(StoredManager& m, std::vector<uint8_t>& b, bool big) {
    m.rowCount = Count;
    // Counts up to 64 come with as many rows as they claim, so 31 and 33 are wrong only in number.
    // The huge count gets 32 real rows and so promises far more than the bytes hold.
    damageDistinctRows(m, Count <= 64 ? Count : 32);
    b = m.bytes(big);
}
void damageRowsPastTheEnd(StoredManager& m, std::vector<uint8_t>& b, bool big) {
    // 40 rows are claimed and 10 are there. None of the ten is kept, as the table's last column
    // says.
    m.rowCount = 40;
    damageDistinctRows(m, 10);
    b = m.bytes(big);
}
void damageSolverPasses(StoredManager& m, std::vector<uint8_t>& b, bool big) {
    // A pass count out of range is brought within the limits without a report, which is why both
    // solver cases expect no errors.
    m.solverPasses = -5;
    b = m.bytes(big);
}
void damageHugeSolverPasses(StoredManager& m, std::vector<uint8_t>& b, bool big) {
    m.solverPasses = 0x7FFFFFFF;
    b = m.bytes(big);
}

TEST_P(PhysicsManagerStorageTest, DamagedFilesAreReadWithinTheirBytesWithOneClearErrorEach) {
    const bool bigEndian = GetParam();
    // A count that the bytes cannot hold keeps no row at all, one that is merely wrong keeps what
    // fits: 31 of 31, 32 of 33.
    const DamagedManager cases[] = {
        {"gravity NaN", damageGravity, 1, 32},
        {"0 rows", damageRowCount<0>, 1, 0},
        {"31 rows", damageRowCount<31>, 1, 31},
        {"33 rows", damageRowCount<33>, 1, 32},
        {"0x7FFFFFFF rows", damageRowCount<0x7FFFFFFFu>, 1, 0},
        {"rows past the end", damageRowsPastTheEnd, 1, 0},
        {"solver passes -5", damageSolverPasses, 0, 32},
        {"solver passes 0x7FFFFFFF", damageHugeSolverPasses, 0, 32},
    };
    for (const DamagedManager& c : cases) {
        StoredManager stored;
        std::vector<uint8_t> bytes;
        c.damage(stored, bytes, bigEndian);
        PhysicsManager* read = makeManager();
        ReportCapture reports;
        // The result is ignored because a damaged file may or may not fail the cursor; what counts
        // is the manager's state after validate.
        readManager(*read, bytes, bigEndian);
        read->validate();
        EXPECT_EQ(reports.count(), c.errors) << c.name << (reports.count() ? ": " + reports.messages[0] : "");
        const DynamicArray<uint32_t>& rows = read->getLayerCollisionMasks();
        ASSERT_EQ(rows.size(), 32u) << c.name;
        for (uint32_t i = 0; i < 32; ++i) {
            // For "31 rows", rows 0 to 30 come from the file and row 31 collides with all. The
            // size check keeps the index within the stored rows.
            const uint32_t expected = i < c.keptRows && i < stored.rows.size() ? stored.rows[i] : 0xFFFFFFFFu;
            EXPECT_EQ(rows[i], expected) << c.name << ", row " << i;
        }
        EXPECT_TRUE(std::isfinite(read->getGravity().y)) << c.name;
        EXPECT_GE(read->getSolverPassCount(), kPhysicsSolverPassesMin) << c.name;
        EXPECT_LE(read->getSolverPassCount(), kPhysicsSolverPassesMax) << c.name;
        // Handing the repaired rows to the scene is the last use they have to stand up to.
        read->applyLayerCollisionMatrix();
    }
}

TEST_P(PhysicsManagerStorageTest, AFileCutAnywhereIsReadWithinItsBytesAndKeepsThirtyTwoRows) {
    const bool bigEndian = GetParam();
    StoredManager stored;
    const std::vector<uint8_t> whole = stored.bytes(bigEndian);
    // Runs over the cuts from 0 to 179 bytes, so the end falls inside each field once per byte;
    // the whole file is left out because it is not damaged.
    for (size_t size = 0; size < whole.size(); ++size) {
        PhysicsManager* read = makeManager();
        ReportCapture reports;
        // The prefix is copied into a vector of its own, so the bytes behind the cut are not there
        // to be read by accident.
        readManager(*read, std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(size)),
                    bigEndian);
        read->validate();
        EXPECT_GE(reports.count(), 1u) << size;
        EXPECT_EQ(read->getLayerCollisionMasks().size(), 32u) << size;
        EXPECT_TRUE(std::isfinite(read->getGravity().x) && std::isfinite(read->getGravity().y)) << size;
        // Destroyed in each pass, or 180 registered managers would pile up within one test.
        destroyObject(read);
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, PhysicsManagerStorageTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) {
                             // The name becomes the suffix of the test, so a failure tells which
                             // reader was in use.
                             return info.param ? "Swapped" : "Plain";
                         });

TEST_F(PhysicsManagerTest, TheTypeTreeNamesTheFieldsAndTheFirstSettingIsReadUnderItsFormerName) {
    // Values other than the defaults, so that a read which skipped these fields could not pass.
    manager->setNegatedParameter4(2.5f);
    manager->setSolverPassCount(9);
    manager->setLayerCollisionIgnored(1, 2, true);
    TypeTree tree;
    generateTypeTree(*manager, tree, 0);
    struct Node {
        const char* path;
        const char* type;
        uint32_t flags;
    };
    for (const Node n :
         {Node{"gravity", "Vector3f", 0x800},
          Node{"defaultMaterial", "ObjectReference<PhysicsMaterial>", 0x800},
          Node{"negatedParameter4", "float", 0}, Node{"restSpeed", "float", 0},
          Node{"restAngularSpeed", "float", 0}, Node{"angularSpeedLimit", "float", 0},
          Node{"parameter1", "float", 0}, Node{"solverPassCount", "int", 0},
          Node{"triggersWithoutFlag64", "unsigned char", 0}, Node{"layerCollisionMasks", "vector", 0}}) {
        const TypeTreeNode* node = findTypeTreeNodeByPath(tree, n.path);
        ASSERT_NE(node, nullptr) << n.path;
        // Only this one bit is compared, so other flags on a node, such as the alignment checked
        // below, do not disturb the table.
        EXPECT_EQ(node->metaFlags & 0x800u, n.flags) << n.path;
        if (std::strcmp(n.path, "gravity") != 0) {
            EXPECT_STREQ(node->typeName.c_str(), n.type) << n.path;
        }
    }
    // This flag stands for the three padding bytes that follow the single stored byte.
    EXPECT_NE(findTypeTreeNodeByPath(tree, "triggersWithoutFlag64")->metaFlags & kMetaAlignAfter, 0u);
    // Written before the rename and before the setting changes, so the bytes hold 2.5.
    const DynamicArray<uint8_t> bytes = writeObjectStream(*manager, 0);
    // Stored under the former name, the setting is still found.
    TypeTreeNode* first = findTypeTreeNodeByPath(tree, "negatedParameter4");
    // Only the name in the tree changes, not the bytes, which makes them look like a file stored
    // under the former name.
    first->fieldName = String(kPhysicsManagerFormerNegatedParameter4Name);
    // The setting lives in the SDK both managers share. Without another value here, the new
    // manager would answer 2.5 even if the read had found nothing.
    manager->setNegatedParameter4(0.5f);
    PhysicsManager* read = makeManager();
    readObjectConverting(*read, tree, bytes);
    EXPECT_EQ(read->getNegatedParameter4(), 2.5f);
    EXPECT_EQ(read->getSolverPassCount(), 9);
    // Row 1 has lost bit 2 and is 0xFFFFFFFB, row 2 has lost bit 1 and is 0xFFFFFFFD; row 3 shows
    // that the rest stayed full.
    EXPECT_EQ(read->getLayerCollisionMasks()[1], ~(1u << 2));
    EXPECT_EQ(read->getLayerCollisionMasks()[2], ~(1u << 1));
    EXPECT_EQ(read->getLayerCollisionMasks()[3], 0xFFFFFFFFu);
}

} // namespace
} // namespace vireo
