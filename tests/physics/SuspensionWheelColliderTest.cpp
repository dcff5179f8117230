// The suspension wheel collider: no shape (and an error for each attempt) without a rigid body; the SDK
// radius and travel scaled by the transform's y scale with the small value (not the minimum) in place of
// a size too small, zero included; the descriptor it builds (inverse mass, options, material, spring and
// curves); the steering angle read back in degrees and the drive inputs answering 0 without a shape; every
// setter waking a sleeping body, also with an unchanged value; the stored form written and read back in
// both byte orders; a table of damaged stored values each reported once and replaced by its reset value
// (tyre curves whose first slip is at or past the second among them); a torque that is not finite refused
// and reported once with a count (again at 10, 100, ...); fitting without a drawn box; and a
// four-wheeled body rolling freely down a 10-degree ramp gaining speed as g sin(10 deg) t while its wheels
// turn at the speed's rate.

#include "physics/SuspensionWheelCollider.h"
#include "physics-sdk/objects/WheelShapeObject.h"
#include "physics-sdk/public/SceneInterfaces.h"
#include "physics/PhysicsTestWorld.h"
#include "serialize/StreamReader.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace vireo {
namespace {

using physicssdk::PhysicsWheelShape;
using physicssdk::SpringRecord;

constexpr float kWheelTestGravity = 9.81f;
constexpr double kWheelTestPi = 3.14159265358979323846;
constexpr float kWheelTestNaN = std::numeric_limits<float>::quiet_NaN();

class SuspensionWheelColliderTest : public PhysicsTestWorld {
protected:
    void SetUp() override {
        PhysicsTestWorld::SetUp();
        manager->setGravity({0.0f, -kWheelTestGravity, 0.0f});
    }
    // A body with a wheel on a child entity at offset (scaled as given).
    SuspensionWheelCollider* addWheelOnBody(const Vector3& position,
                                            const Vector3& offset = {0.0f, 0.0f, 0.0f},
                                            const Vector3& scale = {1.0f, 1.0f, 1.0f}) {
        Entity* carrier = makeEntity(position);
        m_body = add<RigidBody>(carrier);
        Entity* wheelEntity = makeEntity(position + offset, carrier);
        transformOf(wheelEntity)->setLocalScale(scale);
        return add<SuspensionWheelCollider>(wheelEntity);
    }
    static PhysicsWheelShape* sdkWheel(const SuspensionWheelCollider* wheel) {
        return static_cast<PhysicsWheelShape*>(wheel->getLiveShape());
    }
    // The plain reader, or the byte-swapped one for a stream written swapped.
    static bool readStream(Object& object, DynamicArray<uint8_t>& bytes, uint32_t flags) {
        if ((flags & kTransferSwapBytes) == 0) {
            return readObjectStream(object, bytes);
        }
        ByteArrayPagedInput source(&bytes);
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        object.transferStreamReadSwapped(reader);
        return !reader.cursor.hasFailed();
    }
    // The stream of another byte order: every stored field is a 32-bit word but the closing enabled byte,
    // whose word (the byte and its alignment) stays as it is.
    static DynamicArray<uint8_t> bigEndianForm(const DynamicArray<uint8_t>& plain) {
        DynamicArray<uint8_t> out;
        const size_t words = plain.size() / 4;
        for (size_t w = 0; w < words; ++w) {
            for (size_t b = 0; b < 4; ++b) {
                out.pushBack(w + 1 == words ? plain[4 * w + b] : plain[4 * w + 3 - b]);
            }
        }
        return out;
    }
    void step(int count) {
        for (int i = 0; i < count; ++i) {
            manager->simulateStep();
        }
    }

    RigidBody* m_body = nullptr;
};

TEST_F(SuspensionWheelColliderTest, AWheelWithoutARigidBodyReportsAnErrorAndHasNoShape) {
    Entity* entity = makeEntity({0.0f, 1.0f, 0.0f});
    ReportCapture reports;
    auto* wheel = add<SuspensionWheelCollider>(entity);
    EXPECT_EQ(wheel->getLiveShape(), nullptr);
    // Each attempt to build the shape says why it has none, and nothing else is reported.
    ASSERT_GE(reports.count(), 1u);
    for (const std::string& message : reports.messages) {
        EXPECT_NE(message.find("rigid body"), std::string::npos) << message;
    }
    EXPECT_EQ(wheel->getSteeringAngle(), 0.0f);
    EXPECT_EQ(wheel->getDriveTorque(), 0.0f);
    EXPECT_EQ(wheel->getRotationRate(), 0.0f);
    EXPECT_FALSE(wheel->hasGroundContact());
}

TEST_F(SuspensionWheelColliderTest, RadiusAndTravelAreScaledByYAndASizeTooSmallSendsTheSmallValue) {
    struct Row {
        float scaleY;
        float size;
        float sent;
    };
    const Row rows[] = {{1.0f, 0.0f, kWheelSmallValue},
                        {1.0f, 0.5f, 0.5f},
                        {2.0f, 0.5f, 1.0f},
                        {-2.0f, 0.25f, 0.5f},
                        {1.0f, -0.75f, 0.75f},
                        {1.0f, 0.5f * kWheelMinimum, kWheelSmallValue},
                        {1.0e-6f, 1.0f, kWheelSmallValue},
                        {3.0f, kWheelMinimum, 3.0f * kWheelMinimum}};
    static_assert(kWheelSmallValue != kWheelMinimum, "the small value is a constant of its own");
    for (const Row& row : rows) {
        SuspensionWheelCollider* wheel = addWheelOnBody({0.0f, 5.0f, 0.0f}, {}, {1.0f, row.scaleY, 1.0f});
        wheel->setRadius(row.size);
        wheel->setSuspensionRange(row.size);
        ASSERT_NE(sdkWheel(wheel), nullptr);
        EXPECT_FLOAT_EQ(sdkWheel(wheel)->getRadius(), row.sent) << row.scaleY << " " << row.size;
        EXPECT_FLOAT_EQ(sdkWheel(wheel)->getSuspensionRange(), row.sent) << row.scaleY << " " << row.size;
        // A rebuilt shape takes the same values from its descriptor.
        wheel->rebuildShape();
        EXPECT_FLOAT_EQ(sdkWheel(wheel)->getRadius(), row.sent);
    }
}

TEST_F(SuspensionWheelColliderTest, TheShapeIsMadeFromTheCollidersValues) {
    SuspensionWheelCollider* wheel = addWheelOnBody({0.0f, 5.0f, 0.0f});
    wheel->setWheelMass(4.0f);
    wheel->setSuspension(SpringRecord{300.0f, 12.0f, 0.05f});
    const TyreCurveValues curve{0.5f, 2.0f, 1.5f, 1.0f, 3.0f};
    wheel->setLateralCurve(curve);
    wheel->rebuildShape();
    ASSERT_NE(sdkWheel(wheel), nullptr);
    physicssdk::WheelShapeDescriptor out;
    sdkWheel(wheel)->writeDescriptor(out);
    EXPECT_EQ(out.wheelInverseMass, 0.25f);
    EXPECT_EQ(out.wheelOptions, kSuspensionWheelShapeOptions);
    EXPECT_EQ(out.materialIndex, kSuspensionWheelMaterialIndex);
    EXPECT_EQ(out.suspension.stiffness, 300.0f);
    EXPECT_EQ(out.suspension.damping, 12.0f);
    EXPECT_EQ(out.suspension.springTarget, 0.05f);
    EXPECT_EQ(out.lateralCurve.firstSlip, 0.5f);
    EXPECT_EQ(out.lateralCurve.firstValue, 2.0f);
    EXPECT_EQ(out.lateralCurve.secondSlip, 1.5f);
    EXPECT_EQ(out.lateralCurve.secondValue, 1.0f);
    EXPECT_EQ(out.lateralCurve.curveScale, 3.0f);
    const TyreCurveValues reset = engineTyreCurveDefault();
    EXPECT_EQ(out.longitudinalCurve.firstValue, reset.firstValue);
    EXPECT_EQ(out.longitudinalCurve.curveScale, 1.0f);
    EXPECT_EQ(out.driveTorque, 0.0f);
    EXPECT_EQ(out.userData, wheel);
    // The mass keeps its least value, and 1 over it reaches the SDK.
    wheel->setWheelMass(0.0f);
    EXPECT_EQ(wheel->getWheelMass(), kWheelMinimum);
    EXPECT_EQ(sdkWheel(wheel)->getWheelInverseMass(), 1.0f / kWheelMinimum);
}

TEST_F(SuspensionWheelColliderTest, TheSteeringAngleReadsBackInDegreesAndARebuiltShapeStartsStraight) {
    SuspensionWheelCollider* wheel = addWheelOnBody({0.0f, 5.0f, 0.0f});
    for (float degrees : {30.0f, -12.5f, 0.0f, 89.0f, 179.0f}) {
        wheel->setSteeringAngle(degrees);
        EXPECT_NEAR(wheel->getSteeringAngle(), degrees, 1e-4f);
        EXPECT_NEAR(sdkWheel(wheel)->getSteeringAngle(), degrees * kWheelTestPi / 180.0, 1e-6);
    }
    wheel->setDriveTorque(7.0f);
    wheel->setBrakingTorque(2.0f);
    EXPECT_EQ(wheel->getDriveTorque(), 7.0f);
    EXPECT_EQ(wheel->getBrakingTorque(), 2.0f);
    wheel->rebuildShape();
    EXPECT_EQ(wheel->getSteeringAngle(), 0.0f);
    EXPECT_EQ(wheel->getDriveTorque(), 0.0f);
    EXPECT_EQ(wheel->getBrakingTorque(), 0.0f);
}

// A script that sets a torque that is not a number every frame: each is refused (the wheel keeps its last
// torque), and only the first refusal and those whose count reaches 10 and 100 are reported, with the count.
TEST_F(SuspensionWheelColliderTest, ATorqueThatIsNotFiniteIsRefusedAndReportedOnceWithACount) {
    SuspensionWheelCollider* wheel = addWheelOnBody({0.0f, 5.0f, 0.0f});
    wheel->setDriveTorque(7.0f);
    ReportCapture reports;
    for (int frame = 0; frame < 52; ++frame) {
        wheel->setDriveTorque(std::numeric_limits<float>::quiet_NaN());
    }
    EXPECT_EQ(wheel->getDriveTorque(), 7.0f);
    EXPECT_EQ(wheel->refusedTorqueCount(), 52u);
    ASSERT_EQ(reports.count(), 2u);
    EXPECT_TRUE(reports.contains("wheel collider's drive torque is set to nan, which is not finite; it is "
                                 "refused (1 refused torques so far)"));
    EXPECT_TRUE(reports.contains("(10 refused torques so far)"));
    wheel->setBrakingTorque(-std::numeric_limits<float>::infinity());
    EXPECT_EQ(wheel->refusedTorqueCount(), 53u);
    EXPECT_EQ(reports.count(), 2u);
}

TEST_F(SuspensionWheelColliderTest, FittingWithoutADrawnBoxTakesTheResetSizesAndCurves) {
    SuspensionWheelCollider* wheel = addWheelOnBody({0.0f, 5.0f, 0.0f});
    wheel->setCenter({1.0f, 2.0f, 3.0f});
    wheel->setRadius(0.25f);
    wheel->setSuspensionRange(0.5f);
    wheel->setLateralCurve({0.5f, 2.0f, 1.5f, 1.0f, 3.0f});
    wheel->fitToBounds();
    EXPECT_EQ(wheel->getCenter().x, 0.0f);
    EXPECT_EQ(wheel->getCenter().y, 0.0f);
    EXPECT_EQ(wheel->getCenter().z, 0.0f);
    EXPECT_EQ(wheel->getRadius(), 1.0f);
    EXPECT_EQ(wheel->getSuspensionRange(), kDefaultSuspensionRange);
    EXPECT_EQ(wheel->getLateralCurve().firstValue, kEngineCurveFirstValue);
    EXPECT_EQ(wheel->getLateralCurve().secondValue, kEngineCurveSecondValue);
    EXPECT_EQ(sdkWheel(wheel)->getRadius(), 1.0f);
    EXPECT_EQ(sdkWheel(wheel)->getLateralCurve().curveScale, 1.0f);
}

TEST_F(SuspensionWheelColliderTest, EverySetterWakesTheBodyAlsoWithAnUnchangedValue) {
    SuspensionWheelCollider* wheel = addWheelOnBody({0.0f, 5.0f, 0.0f});
    const std::vector<std::pair<const char*, std::function<void()>>> setters = {
        {"center", [&] { wheel->setCenter(wheel->getCenter()); }},
        {"radius", [&] { wheel->setRadius(wheel->getRadius()); }},
        {"travel", [&] { wheel->setSuspensionRange(wheel->getSuspensionRange()); }},
        {"spring", [&] { wheel->setSuspension(wheel->getSuspension()); }},
        {"longitudinal", [&] { wheel->setLongitudinalCurve(wheel->getLongitudinalCurve()); }},
        {"lateral", [&] { wheel->setLateralCurve(wheel->getLateralCurve()); }},
        {"mass", [&] { wheel->setWheelMass(wheel->getWheelMass()); }},
        {"drive", [&] { wheel->setDriveTorque(0.0f); }},
        {"brake", [&] { wheel->setBrakingTorque(0.0f); }},
        {"steering", [&] { wheel->setSteeringAngle(0.0f); }},
    };
    physicssdk::PhysicsActor* actor = m_body->getActor();
    ASSERT_NE(actor, nullptr);
    for (const auto& [name, set] : setters) {
        actor->forceSleep();
        ASSERT_TRUE(actor->isSleeping()) << name;
        set();
        EXPECT_FALSE(actor->isSleeping()) << name;
    }
}

TEST_F(SuspensionWheelColliderTest, TheStoredFormReadsBackInBothByteOrders) {
    auto* stored = static_cast<SuspensionWheelCollider*>(
        produceObject(SuspensionWheelCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
    stored->reset();
    stored->center = {1.0f, -2.0f, 3.0f};
    stored->radius = 0.35f;
    stored->suspensionRange = 0.15f;
    stored->suspension = SpringRecord{250.0f, 9.0f, 0.02f};
    stored->wheelMass = 3.5f;
    stored->longitudinalCurve = {0.4f, 1.2f, 0.9f, 0.6f, 1.5f};
    stored->lateralCurve = {0.3f, 1.1f, 0.8f, 0.7f, 2.5f};
    stored->enabled = 0;
    const DynamicArray<uint8_t> plain = writeObjectStream(*stored, 0);
    for (uint32_t flags : {0u, kTransferSwapBytes}) {
        DynamicArray<uint8_t> bytes = flags == 0 ? plain : bigEndianForm(plain);
        auto* read = static_cast<SuspensionWheelCollider*>(
            produceObject(SuspensionWheelCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        ASSERT_TRUE(readStream(*read, bytes, flags)) << flags;
        EXPECT_EQ(read->center.x, 1.0f);
        EXPECT_EQ(read->center.y, -2.0f);
        EXPECT_EQ(read->center.z, 3.0f);
        EXPECT_EQ(read->radius, 0.35f);
        EXPECT_EQ(read->suspensionRange, 0.15f);
        EXPECT_EQ(read->suspension.stiffness, 250.0f);
        EXPECT_EQ(read->suspension.damping, 9.0f);
        EXPECT_EQ(read->suspension.springTarget, 0.02f);
        EXPECT_EQ(read->wheelMass, 3.5f);
        EXPECT_EQ(read->longitudinalCurve.secondSlip, 0.9f);
        EXPECT_EQ(read->longitudinalCurve.curveScale, 1.5f);
        EXPECT_EQ(read->lateralCurve.firstSlip, 0.3f);
        EXPECT_EQ(read->lateralCurve.secondValue, 0.7f);
        EXPECT_EQ(read->enabled, 0);
        // The wheel stores no material and no trigger switch: its size is its own fields only.
        EXPECT_EQ(bytes.size() % 4, 0u);
        deleteObject(read);
    }
    deleteObject(stored);
}

TEST_F(SuspensionWheelColliderTest, EachDamagedStoredValueIsReportedOnceAndTakesItsReset) {
    struct Row {
        const char* name;
        std::function<void(SuspensionWheelCollider&)> damage;
        std::function<bool(const SuspensionWheelCollider&)> repaired;
    };
    const TyreCurveValues reset = engineTyreCurveDefault();
    const auto isReset = [reset](const TyreCurveValues& c) {
        return c.firstSlip == reset.firstSlip && c.firstValue == reset.firstValue &&
               c.secondSlip == reset.secondSlip && c.secondValue == reset.secondValue &&
               c.curveScale == reset.curveScale;
    };
    const std::vector<Row> rows = {
        {"first slip at the second",
         [](SuspensionWheelCollider& w) { w.longitudinalCurve.firstSlip = w.longitudinalCurve.secondSlip; },
         [&](const SuspensionWheelCollider& w) { return isReset(w.longitudinalCurve); }},
        {"first slip past the second",
         [](SuspensionWheelCollider& w) { w.lateralCurve.firstSlip = w.lateralCurve.secondSlip + 3.0f; },
         [&](const SuspensionWheelCollider& w) { return isReset(w.lateralCurve); }},
        {"curve value NaN", [](SuspensionWheelCollider& w) { w.lateralCurve.secondValue = kWheelTestNaN; },
         [&](const SuspensionWheelCollider& w) { return isReset(w.lateralCurve); }},
        {"curve scale negative", [](SuspensionWheelCollider& w) { w.longitudinalCurve.curveScale = -1.0f; },
         [&](const SuspensionWheelCollider& w) { return isReset(w.longitudinalCurve); }},
        {"radius negative", [](SuspensionWheelCollider& w) { w.radius = -1.0f; },
         [](const SuspensionWheelCollider& w) { return w.radius == 1.0f; }},
        {"travel infinite",
         [](SuspensionWheelCollider& w) { w.suspensionRange = std::numeric_limits<float>::infinity(); },
         [](const SuspensionWheelCollider& w) { return w.suspensionRange == kDefaultSuspensionRange; }},
        {"mass 0", [](SuspensionWheelCollider& w) { w.wheelMass = 0.0f; },
         [](const SuspensionWheelCollider& w) { return w.wheelMass == 1.0f; }},
        {"damping NaN", [](SuspensionWheelCollider& w) { w.suspension.damping = kWheelTestNaN; },
         [](const SuspensionWheelCollider& w) {
             return w.suspension.stiffness == 1.0f && w.suspension.damping == 0.0f;
         }},
        {"centre NaN", [](SuspensionWheelCollider& w) { w.center.y = kWheelTestNaN; },
         [](const SuspensionWheelCollider& w) { return w.center.y == 0.0f; }},
    };
    for (const Row& row : rows) {
        auto* wheel = static_cast<SuspensionWheelCollider*>(
            produceObject(SuspensionWheelCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
        wheel->reset();
        row.damage(*wheel);
        DynamicArray<uint8_t> bytes = writeObjectStream(*wheel, 0);
        auto* read = static_cast<SuspensionWheelCollider*>(
            produceObject(SuspensionWheelCollider::kClassId, 0, kMemLabelObject, kCreateRegistered));
        read->reset();
        ASSERT_TRUE(readStream(*read, bytes, 0)) << row.name;
        ReportCapture reports;
        read->validate();
        EXPECT_EQ(reports.count(), 1u) << row.name;
        EXPECT_TRUE(row.repaired(*read)) << row.name;
        deleteObject(read);
        deleteObject(wheel);
    }
}

TEST_F(SuspensionWheelColliderTest, AFourWheeledBodyRollsDownATenDegreeRampAsGTimesTheSineOfTheSlope) {
    const double slope = 10.0 * kWheelTestPi / 180.0;
    // The ramp: a static box turned about x, its top face through the origin, falling toward +z.
    const Quaternion tilt{float(std::sin(slope / 2.0)), 0.0f, 0.0f, float(std::cos(slope / 2.0))};
    const Vector3 up{0.0f, float(std::cos(slope)), float(std::sin(slope))};
    const Vector3 downhill{0.0f, float(-std::sin(slope)), float(std::cos(slope))};
    Entity* rampEntity = makeEntity(up * -1.0f);
    transformOf(rampEntity)->setWorldRotation(tilt);
    add<BoxCollider>(rampEntity)->setSize({40.0f, 2.0f, 200.0f});

    const float radius = 0.3f;
    const float travel = 0.2f;
    // Set down a little into its springs (by the two shapes' contact skins, where the springs rest).
    const float height = 0.2f + radius + travel - 0.05f;
    Entity* car = makeEntity(up * height);
    transformOf(car)->setWorldRotation(tilt);
    auto* body = add<RigidBody>(car);
    add<BoxCollider>(car)->setSize({2.0f, 0.3f, 1.0f});
    std::vector<SuspensionWheelCollider*> wheels;
    for (const auto& corner : {Vector3{-0.8f, -0.2f, -0.6f}, Vector3{0.8f, -0.2f, -0.6f},
                               Vector3{-0.8f, -0.2f, 0.6f}, Vector3{0.8f, -0.2f, 0.6f}}) {
        Entity* wheelEntity = makeEntity({0.0f, 0.0f, 0.0f}, car);
        transformOf(wheelEntity)->setLocalPosition(corner);
        transformOf(wheelEntity)->setLocalRotation(kQuaternionIdentity);
        auto* wheel = add<SuspensionWheelCollider>(wheelEntity);
        wheel->setRadius(radius);
        wheel->setSuspensionRange(travel);
        wheel->setSuspension(SpringRecord{400.0f, 40.0f, 0.0f});
        wheels.push_back(wheel);
    }
    const double expected = kWheelTestGravity * std::sin(slope);
    int steps = 0;
    for (double t : {1.0, 2.0}) {
        for (; steps * double(kStep) < t - 1e-9; ++steps) {
            // The game sets the drive inputs every step: a rolling wheel, no drive and no brake.
            for (SuspensionWheelCollider* wheel : wheels) {
                wheel->setDriveTorque(0.0f);
                wheel->setBrakingTorque(0.0f);
            }
            step(1);
        }
        const double along = body->getVelocity().x * downhill.x + body->getVelocity().y * downhill.y +
                             body->getVelocity().z * downhill.z;
        EXPECT_NEAR(along, expected * t, 0.1 * expected * t) << "after " << t << " s";
        for (SuspensionWheelCollider* wheel : wheels) {
            EXPECT_TRUE(wheel->hasGroundContact());
            // A wheel rolling without slip turns at the ground speed over its radius.
            const double turnsPerMinute = along / radius / (2.0 * kWheelTestPi) * 60.0;
            EXPECT_NEAR(wheel->getRotationRate(), turnsPerMinute, 0.1 * turnsPerMinute);
            WheelGroundContact contact;
            EXPECT_TRUE(wheel->getGroundContact(contact));
            EXPECT_EQ(contact.collider, rampEntity->findComponentDerivedFrom(Collider::kClassId));
        }
    }
}

} // namespace
} // namespace vireo
