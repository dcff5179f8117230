#pragma once
// The wheel shape as the SDK's users see it: its tyre friction curve record, its descriptor (with the
// suspension spring of public/JointRecords.h), the contact record it hands out and its interface
// (PhysicsWheelShape). The object layer's WheelShapeObject.h implements it over the wheel core.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/JointRecords.h"
#include "physics-sdk/public/PhysicsShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class WheelContactCallback;

// Wheel option: the wheel's mass cylinder spans its radius and its suspension travel on each side.
inline constexpr uint32_t kWheelOptionLongMassCylinder = 0x20;

// One tyre friction curve: a rise to firstValue at firstSlip, a step to secondValue at secondSlip, flat
// beyond, the whole scaled by curveScale. Virtual operations in this order: destructor, setToDefault,
// isValid. Copying copies the five values only.
class TyreFrictionCurve {
public:
    TyreFrictionCurve() { setToDefault(); }
    TyreFrictionCurve(const TyreFrictionCurve& other) { copyValues(other); }
    TyreFrictionCurve& operator=(const TyreFrictionCurve& other) {
        copyValues(other);
        return *this;
    }
    virtual ~TyreFrictionCurve() = default;
    virtual void setToDefault();
    // firstSlip above 0 and below secondSlip, both values above 0, curveScale at least 0 (NaN fails).
    virtual bool isValid() const;

    float firstSlip;
    float firstValue;
    float secondSlip;
    float secondValue;
    float curveScale;

private:
    void copyValues(const TyreFrictionCurve& other);
};

class WheelShapeDescriptor final : public ShapeDescriptor {
public:
    WheelShapeDescriptor() : ShapeDescriptor(kShapeWheel) { setWheelDefaults(false); }
    WheelShapeDescriptor(const WheelShapeDescriptor&) = default;
    void setToDefault() override { setToDefault(false); }
    // With keepSpringAndCurves the suspension and both curves keep their values.
    void setToDefault(bool keepSpringAndCurves);
    // The wheel's own checks (radius, travel, inverse mass, torques, steering, spring, both curves), then
    // the common ones.
    bool isValid() const override;

    float radius;
    float suspensionRange;
    SpringRecord suspension;
    TyreFrictionCurve longitudinalCurve;
    TyreFrictionCurve lateralCurve;
    float wheelInverseMass;
    uint32_t wheelOptions;
    float driveTorque;
    float brakingTorque;
    float steeringAngle; // radians
    // The core's contact callback, asked about every contact before the wheel uses it; null for none.
    WheelContactCallback* wheelHook;

private:
    void setWheelDefaults(bool keepSpringAndCurves);
};

// The wheel's contact of the last step, fifteen 32-bit values: the contact point and normal (the two
// vectors the debugger sees), the rolling direction and the direction along the axle in the contact
// plane, the suspension force and the two slips (along the rolling direction, along the axle).
struct WheelContact {
    Vector3 contactPoint;
    Vector3 contactNormal;
    Vector3 longitudinalDirection;
    Vector3 lateralDirection;
    float contactForce;
    float longitudinalSlip;
    float lateralSlip;
};
static_assert(sizeof(WheelContact) == 15 * 4, "the wheel contact record is fifteen 32-bit values");

class PhysicsWheelShape : public PhysicsShape {
public:
    virtual void writeDescriptor(WheelShapeDescriptor& out) const = 0;
    virtual void setRadius(float radius) = 0;
    virtual void setSuspensionRange(float range) = 0;
    virtual float getRadius() const = 0;
    virtual float getSuspensionRange() const = 0;
    virtual void setSuspension(SpringRecord spring) = 0;
    virtual void setLongitudinalCurve(TyreFrictionCurve curve) = 0;
    virtual void setLateralCurve(TyreFrictionCurve curve) = 0;
    virtual void setWheelInverseMass(float inverseMass) = 0;
    virtual void setWheelOptions(uint32_t options) = 0;
    virtual SpringRecord getSuspension() const = 0;
    virtual TyreFrictionCurve getLongitudinalCurve() const = 0;
    virtual TyreFrictionCurve getLateralCurve() const = 0;
    virtual float getWheelInverseMass() const = 0;
    virtual uint32_t getWheelOptions() const = 0;
    virtual void setDriveTorque(float torque) = 0;
    virtual void setBrakingTorque(float torque) = 0;
    virtual void setSteeringAngle(float radians) = 0;
    virtual float getDriveTorque() const = 0;
    virtual float getBrakingTorque() const = 0;
    virtual float getSteeringAngle() const = 0;
    // Radians per second; the core takes it only while the wheel's axle-speed option is set.
    virtual void setWheelSpinSpeed(float speed) = 0;
    virtual float getWheelSpinSpeed() const = 0;
    // The touched shape with the contact in out; null (out untouched) without a contact.
    virtual PhysicsShape* getContact(WheelContact& out) const = 0;
    // The core's contact callback set and read back.
    virtual void coreOperationA(WheelContactCallback* hook) = 0;
    virtual WheelContactCallback* coreOperationB() const = 0;
};

} // namespace vireo::physicssdk
