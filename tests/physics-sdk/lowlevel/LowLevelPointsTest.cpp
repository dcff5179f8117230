// Covers the low level's point constraints through their entry points: the record's initialiser, every
// property reading back what the record gave and what a write set (vector 4 and ints 14 and 15 read only,
// other numbers reading 0 and taking nothing), creation refused and logged for a handle naming no scene or
// no body of the scene, release unlinking the point from its body so its handle names nothing, and a scene
// released with live points leaving no block behind (the fixture's count).

#include "physics-sdk/lowlevel/dynamics/LowLevelPoints.h"
#include "physics-sdk/lowlevel/LowLevelEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelPointEntryPoints.h"
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"
#include "physics-sdk/lowlevel/LowLevelTestLayer.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

namespace vireo::physicssdk::lowleveltest {
namespace {

// Takes point constraints from creation through property access to release, in a scene with one
// body. A test fills a record, passes it with the scene handle to creation, and does its reads and
// writes through the returned handle. Where the handle calls cannot show an effect, such as the
// link between point and body, the test looks into the dynamics world directly. Setup empties the
// log, so the refusals can be counted exactly.
class LowLevelPointsTest : public LowLevelLayerFixture {
protected:
    void SetUp() override {
        LowLevelLayerFixture::SetUp();
        sceneHandle = lowLevelCreateScene(0, kBroadPhaseKindSweep, 0, 0, 0);
        ASSERT_NE(sceneHandle, 0u);
        LowLevelBodyDescriptor descriptor;
        // Has to come before the mass is set, so that the other fields hold defined values.
        lowLevelInitBodyDescriptor(&descriptor);
        descriptor.inverseMass = 1.0f;
        body = lowLevelCreateBody(sceneHandle, descriptor);
        ASSERT_NE(body, 0u);
        LogRecorder::taken();
    }
    void TearDown() override {
        // The scene goes before the base teardown, because the fixture counts the blocks still
        // held.
        EXPECT_TRUE(lowLevelReleaseScene(sceneHandle));
        LowLevelLayerFixture::TearDown();
    }
    // Neighbouring fields get different values, so a property reading the wrong one fails. The
    // second body keeps the initialiser's 0, which creation accepts as no body.
    LowLevelPointRecord record() const {
        LowLevelPointRecord r;
        initLowLevelPointRecord(r);
        r.bodies[0] = body;
        // The rotation parts 0.6 and 0.8 give 0.36 + 0.64 = 1, so both frames hold unit
        // quaternions.
        r.frames[0] = RigidPose{{0.5f, -0.5f, 0.25f}, {0.0f, 0.0f, 0.6f, 0.8f}};
        r.frames[1] = RigidPose{{1.0f, 2.0f, 3.0f}, {0.6f, 0.0f, 0.0f, 0.8f}};
        r.separation = Vector3{-0.02f, 0.003f, -0.004f};
        r.coefficients[0] = 0.7f;
        r.coefficients[1] = 0.6f;
        r.coefficients[2] = 0.5f;
        r.coefficients[3] = 0.4f;
        r.combined = 0.3f;
        r.minImpulse = 0.125f;
        r.maxImpulse = 99.0f;
        r.restricted = 1;
        r.reportOption = 1;
        r.dominance[0] = 1.0f;
        r.dominance[1] = 0.0f;
        return r;
    }
    // Needs a live scene, since the result of the lookup is dereferenced directly.
    DynamicsWorld& world() const { return *findSceneByHandle(sceneHandle)->dynamics(); }

    LowLevelHandle sceneHandle = 0;
    LowLevelHandle body = 0;
};

TEST(LowLevelPointRecordTest, TheInitialiserZeroesTheRecordButTheFourCoefficientsAndTheLargestImpulse) {
    LowLevelPointRecord r;
    // The pattern exposes any byte that the initialiser leaves unwritten.
    std::memset(&r, 0xAB, sizeof(r));
    initLowLevelPointRecord(r);
    LowLevelPointRecord expected;
    // Cleared as raw bytes because the comparison below covers the whole record, including any
    // padding between fields.
    std::memset(&expected, 0, sizeof(expected));
    for (float& c : expected.coefficients) {
        c = 1.0f;
    }
    expected.maxImpulse = FLT_MAX;
    EXPECT_EQ(std::memcmp(&r, &expected, sizeof(r)), 0);
}

TEST_F(LowLevelPointsTest, ThePropertiesReadBackTheRecordAndWhatIsWritten) {
    const LowLevelPointRecord r = record();
    const LowLevelHandle point = createLowLevelPoint(sceneHandle, r);
    ASSERT_NE(point, 0u);
    EXPECT_EQ(lowLevelHandleType(point), kLowLevelTypePoint);

    struct FloatCase {
        uint32_t property;
        float fromRecord;
    };
    // Pairs each property number with the record field it must return.
    const FloatCase floats[] = {{5, r.maxImpulse},      {6, r.minImpulse},      {7, r.coefficients[0]},
                                {8, r.coefficients[1]}, {9, r.coefficients[2]}, {10, r.coefficients[3]},
                                {11, r.combined},       {16, r.dominance[0]},   {17, r.dominance[1]}};
    for (const FloatCase& c : floats) {
        EXPECT_EQ(getLowLevelPointFloat(point, c.property), c.fromRecord) << "float " << c.property;
        // The written value depends on the number, for example 45 for property 5, and differs from
        // what the record gave, so a write that did nothing would show.
        setLowLevelPointFloat(point, c.property, 40.0f + static_cast<float>(c.property));
        EXPECT_EQ(getLowLevelPointFloat(point, c.property), 40.0f + static_cast<float>(c.property));
    }
    // Numbers just outside the valid ones: 0 and 4 below 5, 12 and 15 in the gap between 11 and
    // 16, and 18 above 17.
    for (uint32_t other : {0u, 4u, 12u, 15u, 18u}) {
        setLowLevelPointFloat(point, other, 7.0f);
        EXPECT_EQ(getLowLevelPointFloat(point, other), 0.0f) << "float " << other;
    }

    const Vector3 v = getLowLevelPointVector(point, kPointVectorSeparation);
    EXPECT_TRUE(v.x == r.separation.x && v.y == r.separation.y && v.z == r.separation.z);
    for (uint32_t property : {2u, 3u}) {
        setLowLevelPointVector(point, property, Vector3{1.0f, 2.0f, float(property)});
        EXPECT_EQ(getLowLevelPointVector(point, property).z, float(property)) << "vector " << property;
    }
    // Vector 4 is read only, while 5 and 0 name no vector; in each case the nines must leave no
    // trace.
    for (uint32_t readOnly : {4u, 5u, 0u}) {
        setLowLevelPointVector(point, readOnly, Vector3{9.0f, 9.0f, 9.0f});
        const Vector3 read = getLowLevelPointVector(point, readOnly);
        EXPECT_TRUE(read.x == 0.0f && read.y == 0.0f && read.z == 0.0f) << "vector " << readOnly;
    }

    EXPECT_EQ(getLowLevelPointInt(point, kPointIntImpulsesWanted), 1);
    // The record has no such flag set; it follows from the four coefficients being unequal. The
    // values 47 to 50 written to them above are unequal too.
    EXPECT_EQ(getLowLevelPointInt(point, kPointIntPerDirectionFriction), 1) << "the directions differ";
    setLowLevelPointInt(point, kPointIntImpulsesWanted, 0);
    setLowLevelPointInt(point, kPointIntPerDirectionFriction, 0);
    EXPECT_EQ(getLowLevelPointInt(point, kPointIntImpulsesWanted), 0);
    EXPECT_EQ(getLowLevelPointInt(point, kPointIntPerDirectionFriction), 0);
    // The ints 14 and 15 can be read but not written, and 11 names nothing, so a written 5 never
    // comes back.
    for (uint32_t other : {14u, 15u, 11u}) {
        setLowLevelPointInt(point, other, 5);
        EXPECT_EQ(getLowLevelPointInt(point, other), 0) << "int " << other;
    }

    for (uint32_t side : {0u, 1u}) {
        const RigidPose given = getLowLevelPointFrame(point, side);
        // Comparing bytes requires the frame to be stored exactly as given; even renormalising the
        // quaternion could change a last bit and fail.
        EXPECT_EQ(std::memcmp(&given, &r.frames[side], sizeof(given)), 0) << "frame " << side;
        const RigidPose written{{4.0f, 5.0f, float(side)}, {0.0f, 0.8f, 0.0f, 0.6f}};
        setLowLevelPointFrame(point, side, written);
        const RigidPose read = getLowLevelPointFrame(point, side);
        EXPECT_EQ(std::memcmp(&read, &written, sizeof(read)), 0) << "frame " << side;
    }
    releaseLowLevelPoint(point);
}

// Three creations, each with one wrong handle, must return 0 and log one rejection apiece.
TEST_F(LowLevelPointsTest, ACreationNamingNoSceneOrNoBodyOfTheSceneIsRefusedAndLogged) {
    LowLevelPointRecord r = record();
    EXPECT_EQ(createLowLevelPoint(body, r), 0u) << "a body handle is no scene";
    // The first body stays valid, so only the second can cause the refusal.
    r.bodies[1] = makeLowLevelHandle(lowLevelHandleSlot(body), kLowLevelTypeBody, 77);
    EXPECT_EQ(createLowLevelPoint(sceneHandle, r), 0u) << "no body at index 77";
    // This handle has the live body's own slot and index, which shows that the type is checked as
    // well.
    r.bodies[1] = makeLowLevelHandle(lowLevelHandleSlot(body), kLowLevelTypeShape, lowLevelHandleIndex(body));
    EXPECT_EQ(createLowLevelPoint(sceneHandle, r), 0u) << "a handle of another type";
    const auto lines = LogRecorder::taken();
    ASSERT_EQ(lines.size(), 3u);
    for (const auto& line : lines) {
        EXPECT_EQ(line.first, kLowLevelLogRejected) << line.second;
    }
}

TEST_F(LowLevelPointsTest, ReleaseUnlinksThePointAndItsHandleNamesNothing) {
    const LowLevelHandle point = createLowLevelPoint(sceneHandle, record());
    ASSERT_NE(point, 0u);
    // The body outlives the point, so this pointer can be used to inspect the constraint list both
    // before and after the release.
    LowLevelBody* owner = world().findBody(body);
    ASSERT_NE(owner, nullptr);
    EXPECT_FALSE(owner->constraints.empty()) << "linked to its body, whose island builds its row";
    releaseLowLevelPoint(point);
    EXPECT_TRUE(owner->constraints.empty());
    EXPECT_EQ(world().findPoint(point), nullptr);
    // The record set this limit to 99, so reading 0 shows that the stale handle no longer reaches
    // the old values.
    EXPECT_EQ(getLowLevelPointFloat(point, kPointFloatMaxImpulse), 0.0f);
    releaseLowLevelPoint(point); // a second release finds nothing
    // The record is taken again by the next creation.
    EXPECT_EQ(createLowLevelPoint(sceneHandle, record()), point);
    // Left live: the scene's release takes it with the scene, and the fixture counts no block left.
}

} // namespace
} // namespace vireo::physicssdk::lowleveltest
