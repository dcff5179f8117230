#pragma once
// The wheel shape kind of the object layer: its tyre friction curve record, its descriptor, the contact
// record it hands out, its interface (PhysicsWheelShape) and the shape object over the wheel core
// (scenecore/WheelShape.h). The object layer only stores, forwards and returns the wheel's values; what
// they do is the core's. Setters are checked operations (the scene write lock only, no argument check);
// getters take no lock. The wheel's mass is a unit-density solid cylinder along its local y axis.

#include "physics-sdk/objects/JointCoreInterface.h"
#include "physics-sdk/objects/ShapeObject.h"

#include <cstdint>

namespace vireo::physicssdk {

class WheelContactCallback;
class WheelShape;
struct WheelCoreDescriptor;

// Allocation tag of a wheel shape object.
inline constexpr int32_t kPhysicsTagWheelShapeObject = 57;
// Debugger type code of the wheel's report.
inline constexpr uint32_t kShapeDebugTypeWheel = 9;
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

class WheelShapeImpl final : public ShapeImpl<PhysicsWheelShape> {
public:
    WheelShapeImpl();

    void writeDescriptor(WheelShapeDescriptor& out) const override;
    void setRadius(float radius) override;
    void setSuspensionRange(float range) override;
    float getRadius() const override;
    float getSuspensionRange() const override;
    void setSuspension(SpringRecord spring) override;
    void setLongitudinalCurve(TyreFrictionCurve curve) override;
    void setLateralCurve(TyreFrictionCurve curve) override;
    void setWheelInverseMass(float inverseMass) override;
    void setWheelOptions(uint32_t options) override;
    SpringRecord getSuspension() const override;
    TyreFrictionCurve getLongitudinalCurve() const override;
    TyreFrictionCurve getLateralCurve() const override;
    float getWheelInverseMass() const override;
    uint32_t getWheelOptions() const override;
    void setDriveTorque(float torque) override;
    void setBrakingTorque(float torque) override;
    void setSteeringAngle(float radians) override;
    float getDriveTorque() const override;
    float getBrakingTorque() const override;
    float getSteeringAngle() const override;
    void setWheelSpinSpeed(float speed) override;
    float getWheelSpinSpeed() const override;
    PhysicsShape* getContact(WheelContact& out) const override;
    void coreOperationA(WheelContactCallback* hook) override;
    WheelContactCallback* coreOperationB() const override;

    bool computeMassProperties(ShapeMassProperties& out) const override;
    void mirrorKind(bool announce, bool declare) const override;

    // The wheel core behind the shape core (set when the shape is initialised).
    WheelShape* wheelCore() const { return m_wheel; }
    void attachWheelCore(WheelShape* wheel) { m_wheel = wheel; }

private:
    void sendCurve(const TyreFrictionCurve& curve, bool declare, const char* const (&names)[5]) const;

    WheelShape* m_wheel = nullptr;
};

// The two halves of the wheel's creation as the actor core's shape factory runs them around making the
// core: the object allocated with its tag and constructed (null when the allocation fails, code 3), then
// given its core and owner and initialised from the descriptor (null when the object is not a wheel or
// the core is not a wheel core).
ShapeObject* constructWheelShape();
PhysicsShape* initialiseWheelShape(ShapeObject* object, const ShapeDescriptor& descriptor,
                                   ShapeCoreInterface* core, ShapeOwnerActor* owner);
// Every wheel value of the descriptor in the core's terms.
void fillWheelCoreDescriptor(const WheelShapeDescriptor& in, WheelCoreDescriptor& out);
// Destroys a wheel shape object and frees its memory (false, nothing done, for another kind).
bool releaseWheelShape(PhysicsShape* shape);

} // namespace vireo::physicssdk
