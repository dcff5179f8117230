#pragma once
// The wheel shape: a shape without a solid volume whose collision geometry is the segment from the wheel
// centre down its up axis (local y). Contact generation offers each hit on that segment to recordContact;
// the hit nearest the centre becomes the wheel's one contact of the step. The scene core then has every
// contact wheel build up to four one-dimensional rows of the low-level solver (suspension, rim contact,
// longitudinal and lateral tire friction) in two passes, lets the solver run, and finishStep reads the rows'
// impulses back, integrates the axle speed and rolling angle from the motor and brake torques and clears
// the contact for the next step. publishContact copies the contact where the user reads it.
//
// Tire forces come from two curves (along the rolling direction and along the axle): a smooth rise to a
// peak value at the peak slip, a smooth step to the tail value at the tail slip, flat beyond.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cstdint>

namespace vireo::physicssdk {

class DebugRenderer;
class RigidBodyCore;
class SceneCore;
class WheelShape;

// Memory tag of a wheel shape.
inline constexpr int32_t kPhysicsTagWheelShape = 11;

// Wheel flags.
inline constexpr uint32_t kWheelSuspensionAlongAxis = 0x01;
inline constexpr uint32_t kWheelLateralSlipIsVelocity = 0x02;
inline constexpr uint32_t kWheelLongitudinalSlipIsVelocity = 0x04;
inline constexpr uint32_t kWheelAxleSpeedOverride = 0x10;
inline constexpr uint32_t kWheelMaterialFriction = 0x20;
inline constexpr uint32_t kWheelClampedFriction = 0x40;

// The tire model's constants.
// A projected axle not longer than this has no contact-plane directions.
inline constexpr float kWheelDegenerateAxis = 1e-3f;
// Below this ground speed the slip angle is taken as a right angle.
inline constexpr float kWheelSlipMinSpeed = 1e-5f;
// The time scale that turns a friction impulse into a row spring outside clamped mode.
inline constexpr float kWheelTireTimeScale = 1.0f;
// The rolling angle is kept within (kWheelAngleMin, kWheelAngleWrap].
inline constexpr float kWheelAngleWrap = 6.28318530718f;
inline constexpr float kWheelAngleMin = 0.0f;
// The SDK parameter whose zero value keeps the wheels' own drawing off.
inline constexpr uint32_t kSdkParameterVisualizeWheels = 39;
// Colours and circle styles of the wheel's drawing.
inline constexpr uint32_t kWheelColourPlain = 0xFFFFFFFFu;
inline constexpr uint32_t kWheelColourMovedAnchor = 0xFFFF0000u;
inline constexpr uint32_t kWheelCircleFirst = 21;
inline constexpr uint32_t kWheelCircleSecond = 3;
// The segment-to-oriented-box distance below which a wheel overlaps the box.
inline constexpr float kWheelBoxTolerance = 1e-6f;

// One tire curve: its table of operations (evaluation) and five values.
struct TireCurve {
    TireCurve();
    virtual ~TireCurve() = default;
    TireCurve(const TireCurve&) = default;
    TireCurve& operator=(const TireCurve&) = default;
    // The force factor at slip x (odd in x).
    virtual float evaluate(float x) const;

    float peakSlip;
    float peakValue;
    float tailSlip;
    float tailValue;
    float stiffnessFactor;
};

// Defaults of a tire curve's values that the curve itself does not fix.
inline constexpr float kTireCurveDefaultPeakSlip = 1.0f;
inline constexpr float kTireCurveDefaultPeakValue = 0.02f;
inline constexpr float kTireCurveDefaultTailSlip = 2.0f;
inline constexpr float kTireCurveDefaultTailValue = 0.01f;
inline constexpr float kTireCurveDefaultStiffnessFactor = 1000000.0f;

class WheelContactCallback {
public:
    virtual ~WheelContactCallback() = default;
    // False drops the contact; the position, force and material may be changed.
    virtual bool onWheelContact(void* wheel, const Vector3& point, const Vector3& normal,
                                float& contactPosition, float& contactForce, void* otherShape,
                                uint16_t& otherMaterial, uint32_t contactFeature) = 0;
};

// The wheel core's creation values (shape type 4): the object layer's WheelShapeDescriptor turned into
// the core's terms.
struct WheelCoreDescriptor {
    WheelCoreDescriptor();
    ~WheelCoreDescriptor() = default;

    uint32_t shapeType;
    float radius = 1.0f;
    float suspensionTravel = 1.0f;
    float spring = 0.0f;
    float damper = 0.0f;
    float target = 0.0f;
    TireCurve longitudinalCurve;
    TireCurve lateralCurve;
    float inverseWheelMass = 1.0f;
    uint32_t wheelFlags = 0;
    float motorTorque = 0.0f;
    float brakeTorque = 0.0f;
    float steerAngle = 0.0f;
    WheelContactCallback* contactCallback = nullptr;
};

// The wheel's contact of a step as the core keeps it (the object layer's WheelContact is its public copy).
struct WheelContactState {
    Vector3 point;
    Vector3 normal;
    Vector3 lateralDirection;
    Vector3 longitudinalDirection;
    float contactForce;
    ShapeCore* otherShape;
    uint16_t otherMaterial;
    float longitudinalSlip;
    float lateralSlip;
    float lateralImpulse;
    float longitudinalImpulse;
    float axleSpeed;
    uint32_t contactFeature;
    float contactPosition; // kUnlimitedValue: no contact
    Vector3 anchorPoint;
};

// The user-facing copy of a contact.
struct WheelContactData {
    Vector3 point;
    Vector3 normal;
    Vector3 longitudinalDirection;
    Vector3 lateralDirection;
    float contactForce;
    float longitudinalSlip;
    float lateralSlip;
    float longitudinalImpulse;
    float lateralImpulse;
    uint32_t otherMaterial;
    float contactPosition;
};

struct WheelSegment {
    Vector3 start;
    Vector3 end;
};

// A sphere, a segment-cored capsule and an oriented box of the overlap queries.
struct WheelQuerySphere {
    Vector3 centre;
    float radius;
};
struct WheelQueryCapsule {
    Vector3 start;
    Vector3 end;
    float radius;
};

class WheelShape final : public ShapeCore {
public:
    WheelShape(const ShapeCreationRecord& record, const WheelCoreDescriptor& descriptor, SceneCore* scene,
               ActorCore* owner, uint32_t index);
    ~WheelShape() override;

    uint32_t getKind() const override { return kShapeWheel; }
    void getLocalBounds(MinMaxBox& out) const override;
    const void* getGeometry() const override { return &radius; }
    bool isValid() const override;

    // ---- settings ----
    void setRadius(float value) { radius = value; }
    float getRadius() const { return radius; }
    void setSuspensionTravel(float value) { suspensionTravel = value; }
    float getSuspensionTravel() const { return suspensionTravel; }
    void setInverseWheelMass(float value) { inverseWheelMass = value; }
    float getInverseWheelMass() const { return inverseWheelMass; }
    void setWheelFlags(uint32_t value) { wheelFlags = value; }
    uint32_t getWheelFlags() const { return wheelFlags; }
    void setMotorTorque(float value) { motorTorque = value; }
    float getMotorTorque() const { return motorTorque; }
    void setBrakeTorque(float value) { brakeTorque = value; }
    float getBrakeTorque() const { return brakeTorque; }
    void setSteerAngle(float value) { steerAngle = value; }
    float getSteerAngle() const { return steerAngle; }
    void setSuspension(float spring, float damper, float target);
    void getSuspension(float (&out)[3]) const;
    void setContactCallback(WheelContactCallback* callback) { contactCallback = callback; }
    WheelContactCallback* getContactCallback() const { return contactCallback; }
    void setLongitudinalCurve(const TireCurve& curve) { copyCurveValues(curve, longitudinalCurve); }
    void getLongitudinalCurve(TireCurve& out) const { copyCurveValues(longitudinalCurve, out); }
    void setLateralCurve(const TireCurve& curve) { copyCurveValues(curve, lateralCurve); }
    void getLateralCurve(TireCurve& out) const { copyCurveValues(lateralCurve, out); }
    float getAxleSpeed() const { return published.axleSpeed; }
    // Only with kWheelAxleSpeedOverride: the axle speed now and as published.
    void setAxleSpeed(float value);
    float getAxleAngle() const { return axleAngle; }

    // ---- the step ----
    // The published contact into out and the hit shape; null (out untouched) without a contact.
    ShapeCore* getContact(WheelContactData& out) const;
    // Offers one hit; null when it is not nearer the centre than the one kept, else this wheel.
    WheelShape* recordContact(RigidBodyCore* const (&bodies)[2], const Vector3& point, const Vector3& normal,
                              float ignored, ShapeCore* otherShape, uint16_t otherMaterial,
                              uint32_t contactFeature);
    // Pass 0: callback, tire model and friction rows; pass 1: suspension and rim rows.
    void updateConstraints(uint32_t pass);
    void finishStep(float dt, float inverseDt);
    void publishContact();
    void releaseRows();
    void releaseSuspensionRows();

    // ---- geometry and queries ----
    WheelSegment getSegment();
    bool overlapsSphere(const WheelQuerySphere& sphere);
    bool overlapsBox(const MinMaxBox& box);
    bool overlapsOrientedBox(const OrientedBox& box);
    bool overlapsCapsule(const WheelQueryCapsule& capsule);
    void getWorldBounds(MinMaxBox& out);
    // Centre then radius; an invalid operation is reported when the radius is negative (still written).
    void getWorldSphere(Vector4& out);
    void getLocalSphere(Vector4& out) const;
    // With the shape's visualisation flag: the suspension line and the wheel's two circles in its rolling
    // frame (red while the contact point has left its anchor).
    void drawDebug(DebugRenderer& renderer);
    void visualize(DebugRenderer& renderer) override { drawDebug(renderer); }

    // Where the wheel sits in the scene core's wheelShapes list.
    uint32_t wheelIndex = 0;

    WheelContactState published;
    WheelContactState current;
    WheelCoreDescriptor descriptorCopy;
    float radius;
    float suspensionTravel;
    float suspension[3];
    TireCurve longitudinalCurve;
    TireCurve lateralCurve;
    float inverseWheelMass;
    uint32_t wheelFlags;
    float motorTorque;
    float brakeTorque;
    float steerAngle;
    WheelContactCallback* contactCallback;
    float axleAngle = 0.0f;
    float groundSpeed = 0.0f;
    RigidBodyCore* body0 = nullptr;
    RigidBodyCore* body1 = nullptr;
    LowLevelHandle suspensionRow = 0;
    LowLevelHandle rimRow = 0;
    LowLevelHandle longitudinalRow = 0;
    LowLevelHandle lateralRow = 0;

private:
    static void copyCurveValues(const TireCurve& from, TireCurve& to);
    bool hasFlag(uint32_t bit) const { return (wheelFlags & bit) != 0; }
    void updateSuspensionRows(const Vector3& up, const Vector3& p0, const Vector3& p1);
    void updateMaterialSuspensionRow(const Vector3& p0, const Vector3& p1);
    void updateFrictionRows(const Vector3& axle, const Vector3& v, const Vector3& p0, const Vector3& p1,
                            float loadFactor, float dt);
    void integrateAxleSpeed(float dt);
    // Updates the row in place or creates it with the creation-only values.
    struct RowSettings {
        Vector3 axis;
        float value;
        float targetVelocity;
        float minImpulse;
        float maxImpulse;
        float spring;
        float damper;
        uint32_t flags[2];
        bool friction;        // the target velocity and the bounds or spring are refreshed too
        bool refreshesSpring; // a friction row whose spring (not its bounds) carries its strength
    };
    void writeRow(LowLevelHandle& row, const Vector3& p0, const Vector3& p1, const RowSettings& settings);
};

} // namespace vireo::physicssdk
