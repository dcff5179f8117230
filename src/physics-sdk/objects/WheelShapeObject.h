#pragma once
// The wheel shape kind of the object layer: the shape object over the wheel core (scenecore/WheelShape.h)
// behind the public face's tyre friction curve, descriptor, contact record and interface
// (public/PhysicsWheelShape.h). The object layer only stores, forwards and returns the wheel's values; what
// they do is the core's. Setters are checked operations (the scene write lock only, no argument check);
// getters take no lock. The wheel's mass is a unit-density solid cylinder along its local y axis.

#include "physics-sdk/objects/ShapeObject.h"
#include "physics-sdk/public/PhysicsWheelShape.h"

#include <cstdint>

namespace vireo::physicssdk {

class WheelContactCallback;
class WheelShape;
struct WheelCoreDescriptor;

// Allocation tag of a wheel shape object.
inline constexpr int32_t kPhysicsTagWheelShapeObject = 57;
// Debugger type code of the wheel's report.
inline constexpr uint32_t kShapeDebugTypeWheel = 9;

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
