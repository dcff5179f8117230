#pragma once
// SuspensionWheelCollider (class 146): a vehicle wheel. It exists only on a rigid body, where it makes an
// SDK wheel shape (its suspension ray, spring and tyre curves, physicssdk::PhysicsWheelShape) and forwards
// the wheel's radius, suspension, tyre friction curves and mass and the drive inputs (drive torque, brake
// torque, steering angle) to it, waking the body after every change so that the change takes effect. It is
// never a trigger and takes no collider material: its shape always uses the scene's fixed material 2.
//
// Radius and suspension travel reach the SDK scaled by the transform's approximate world scale along y;
// a scaled value below kWheelMinimum becomes kWheelSmallValue. The drive inputs live in the SDK shape only:
// a rebuilt shape starts with zero torques and steering. Angles are degrees here and radians in the SDK.
//
// Stored values that are not usable (a negative or non-finite radius, travel, spring or mass, a tyre curve
// the SDK would refuse, such as one whose first slip is at or past its second) are reported once each when
// loaded and take their reset values.

#include "math/Vector.h"
#include "physics/Collider.h"
#include "physics/sdk/SdkJoints.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsWheelShape;
}

// The least wheel mass and the least scaled size; a scaled size below it reaches the SDK as
// kWheelSmallValue (the SDK refuses a zero radius).
inline constexpr float kWheelMinimum = 1.0e-5f;
inline constexpr float kWheelSmallValue = 1.0e-3f;
// The reset suspension travel, and the travel per unit of height a fitted wheel takes.
inline constexpr float kDefaultSuspensionRange = 0.1f;
inline constexpr float kSuspensionFitFactor = 0.1f;
// The reset tyre curves' two values (their slips are the SDK's, their scale 1).
inline constexpr float kEngineCurveFirstValue = 1.0f;
inline constexpr float kEngineCurveSecondValue = 0.5f;
// The rotation rate: radians per second divided by one turn's radians, times the seconds of a minute.
inline constexpr float kRateDivisor = 6.28318530717958648f;
inline constexpr float kRateFactor = 60.0f;
// The degree and radian conversions: degrees of a full turn and pi.
inline constexpr float kFullTurnDegrees = 360.0f;
inline constexpr float kPi = 3.14159265358979323846f;
// The options the wheel's SDK shape is made with: both slips taken as velocities.
inline constexpr uint32_t kSuspensionWheelShapeOptions = 6;
// The scene's fixed material the wheel's shape uses.
inline constexpr uint16_t kSuspensionWheelMaterialIndex = 2;

// The engine's form of the SDK's TyreFrictionCurve: the same five values in the same order.
struct TyreCurveValues {
    float firstSlip;
    float firstValue;
    float secondSlip;
    float secondValue;
    float curveScale;
};

// The wheel's ground contact: the SDK's fifteen contact values and the touched shape's collider.
struct WheelGroundContact {
    Vector3 point;
    Vector3 normal;
    Vector3 longitudinalDirection;
    Vector3 lateralDirection;
    float force = 0.0f;
    float longitudinalSlip = 0.0f;
    float lateralSlip = 0.0f;
    Collider* collider = nullptr;
};

// The reset curve: (1, kEngineCurveFirstValue, the SDK's default second slip, kEngineCurveSecondValue, 1).
TyreCurveValues engineTyreCurveDefault();
// The SDK's own curve defaults.
TyreCurveValues sdkTyreCurveDefault();

class SuspensionWheelCollider : public Collider {
public:
    static constexpr int32_t kClassId = 146;
    static constexpr char kClassName[] = "SuspensionWheelCollider";

    SuspensionWheelCollider(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // As the base, and each unusable stored value reported and reset (see the header comment).
    void validate() override;
    // With a shape: the stored values re-applied through the setters; then the base.
    void awake(int32_t mode) override;
    bool supportsMaterial() const override { return false; }
    // On a rigid body only: without one, an error with the instance id and no shape.
    void buildShape(RigidBody* excluded) override;
    void applyScale() override;
    bool computeLocalPose(Transform& own, Transform& body, physicssdk::Matrix3x4& out) const override;
    // No rigid-body change check and no mass update; the body is always woken.
    void onTransformChanged(uint32_t flags) override;

    // ---- setters: each stores (where it says), reaches a live shape and wakes its body ----
    void setCenter(const Vector3& value);
    void setRadius(float value);
    void setSuspensionRange(float value);
    void setSuspension(const physicssdk::SpringRecord& value);
    void setLongitudinalCurve(const TyreCurveValues& value);
    void setLateralCurve(const TyreCurveValues& value);
    // Stored as max(kWheelMinimum, value).
    void setWheelMass(float value);
    // A torque that is not finite is refused (see acceptTorque).
    void setDriveTorque(float value);
    void setBrakingTorque(float value);
    void setSteeringAngle(float degrees);

    const Vector3& getCenter() const { return center; }
    float getRadius() const { return radius; }
    float getSuspensionRange() const { return suspensionRange; }
    const physicssdk::SpringRecord& getSuspension() const { return suspension; }
    const TyreCurveValues& getLongitudinalCurve() const { return longitudinalCurve; }
    const TyreCurveValues& getLateralCurve() const { return lateralCurve; }
    float getWheelMass() const { return wheelMass; }
    // The SDK's values; 0 without a shape.
    float getDriveTorque() const;
    float getBrakingTorque() const;
    float getSteeringAngle() const; // degrees
    // Turns per minute of the wheel's axle; 0 without a shape.
    float getRotationRate() const;
    bool hasGroundContact() const;
    // False without a shape or without a contact.
    bool getGroundContact(WheelGroundContact& out) const;

    // |value x scale.y|, or kWheelSmallValue when that is below kWheelMinimum.
    float scaledValue(float value) const;
    // Centre, radius and travel from the entity's drawn box (the reset values without one), both curves
    // reset; all through the setters.
    void fitToBounds();

    VIREO_DECLARE_OBJECT_TRANSFERS();

    Vector3 center{0.0f, 0.0f, 0.0f};
    physicssdk::SpringRecord suspension;
    TyreCurveValues longitudinalCurve;
    TyreCurveValues lateralCurve;
    float radius = 1.0f;
    float suspensionRange = kDefaultSuspensionRange;
    float wheelMass = 1.0f;

    // How many drive or braking torques that are not a number were refused.
    uint32_t refusedTorqueCount() const { return m_refusedTorques; }

private:
    physicssdk::PhysicsWheelShape* wheelShape() const;
    void wakeBody() const;
    // False, counted and reported, for a torque that is not finite: the first refusal and each one whose
    // count reaches a power of ten are reported (with the count), so a script that sets one every frame
    // leaves a few lines in the log rather than one per frame.
    bool acceptTorque(const char* field, float value);

    uint32_t m_refusedTorques = 0;
};

void registerSuspensionWheelColliderClass();

} // namespace vireo
