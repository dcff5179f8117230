#pragma once
// The joint kinds over Joint (Joint.h):
// - HingeJoint (class 59): the bodies turn about one shared axis, with optional angle limits, a motor and
//   a spring (an SDK hinge joint).
// - FixedJoint (class 138): welds the bodies in the pose they have when it is built (an SDK six-axis
//   joint with every motion locked).
// - SwingTwistJoint (class 144): a ball joint with a twist range about the axis and two swing limits
//   across it, plus angular drives (an SDK six-axis joint, linear motions locked, angular ones limited).
// - SixDofJoint (class 153): the SDK six-axis joint almost field for field.
// - SpringJoint (class 145): the distance between the two attachment points held within a band and pulled
//   there by a spring (an SDK distance joint with both bounds and the spring on).
// Angles are held in degrees (speeds in degrees per second); the SDK receives radians.

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics/Joint.h"
#include "physics/JointRecords.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
struct DistanceJointDescriptor;
struct JointLimitPair;
struct SixAxisJointDescriptor;
} // namespace physicssdk

// The hinge's angle range the SDK receives (degrees); a limit outside it is clamped and reported.
inline constexpr float kHingeAngleMin = -180.0f;
inline constexpr float kHingeAngleMax = 180.0f;
inline constexpr char kHingeLimitMessage[] =
    "A hinge joint's angle limit lies outside -180 to 180 degrees; the physics joint uses the nearest bound";

// The swing-twist joint's drive settings after reset (shared by its swing, twist and orientation drives)
// and its default limits (degrees); the stored twist limits are held within [min, max], the swing limits
// within [0, max].
inline constexpr float kSwingTwistDriveStiffness = 0.0f;
inline constexpr float kSwingTwistDriveDamping = 0.0f;
inline constexpr float kSwingTwistDriveMaxForce = physicssdk::kLargeBound;
inline constexpr float kSwingTwistDefaultTwistLower = -20.0f;
inline constexpr float kSwingTwistDefaultTwistUpper = 70.0f;
inline constexpr float kSwingTwistDefaultSwing = 40.0f;
inline constexpr float kSwingTwistAngleMin = -180.0f;
inline constexpr float kSwingTwistAngleMax = 180.0f;

// The six-axis joint's projection angle after reset (degrees).
inline constexpr float kSixDofDefaultCorrectionAngle = 5.0f;
// The motions of a degree of freedom.
inline constexpr int32_t kJointMotionLocked = 0;
inline constexpr int32_t kJointMotionLimited = 1;
inline constexpr int32_t kJointMotionFree = 2;

// The hinge limits as the SDK takes them: clamped to [kHingeAngleMin, kHingeAngleMax] (each clamp
// reported), in radians, the two bounds exchanged whole when the high one lies below the low one.
physicssdk::JointLimitPair convertHingeLimits(const HingeAngleLimits& limits);

class HingeJoint final : public Joint {
public:
    static constexpr int32_t kClassId = 59;
    static constexpr char kClassName[] = "HingeJoint";

    HingeJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void setBodiesCollide(bool value) override;
    void createOrUpdateJoint() override;
    void updateFrames(int32_t flags) override;

    // Store the switch; a live joint gets its flag bit (limits 1, motor 2, spring 4) changed in place.
    void setLimitsOn(bool value);
    void setMotorOn(bool value);
    void setSpringOn(bool value);
    bool getLimitsOn() const { return limitsOn != 0; }
    bool getMotorOn() const { return motorOn != 0; }
    bool getSpringOn() const { return springOn != 0; }
    // Store; a live joint gets the converted values (the limits re-send the motor too).
    void setMotorSettings(const HingeMotorSettings& value);
    void setSpringSettings(const HingeSpringSettings& value);
    void setAngleLimits(const HingeAngleLimits& value);
    const HingeMotorSettings& getMotorSettings() const { return motorSettings; }
    const HingeSpringSettings& getSpringSettings() const { return springSettings; }
    const HingeAngleLimits& getAngleLimits() const { return angleLimits; }
    // The live joint's angle (degrees) and angular speed (degrees per second); 0 without one.
    float getAngle() const;
    float getAngularVelocity() const;

    void validate() override;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields.
    HingeAngleLimits angleLimits;
    HingeSpringSettings springSettings;
    HingeMotorSettings motorSettings;
    uint8_t limitsOn = 0;
    uint8_t motorOn = 0;
    uint8_t springOn = 0;

private:
    void setLiveFlag(uint32_t bit, bool value);
};

class FixedJoint final : public Joint {
public:
    static constexpr int32_t kClassId = 138;
    static constexpr char kClassName[] = "FixedJoint";

    FixedJoint(MemoryLabel label, ObjectCreationMode mode) : Joint(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void setBodiesCollide(bool value) override;
    void createOrUpdateJoint() override;
    void updateFrames(int32_t flags) override;

    VIREO_DECLARE_OBJECT_TRANSFERS();
};

class SwingTwistJoint final : public Joint {
public:
    static constexpr int32_t kClassId = 144;
    static constexpr char kClassName[] = "SwingTwistJoint";

    SwingTwistJoint(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // The base check, then the twist limits held within [kSwingTwistAngleMin, kSwingTwistAngleMax] and
    // the swing limits within [0, kSwingTwistAngleMax].
    void validate() override;
    void setBodiesCollide(bool value) override;
    // The swing reference axis takes the place of the base joint's derived normal.
    void computeWorldFrame(Vector3& worldAnchor, Vector3& worldAxis, Vector3& worldNormal) override;
    void createOrUpdateJoint() override;
    void updateFrames(int32_t flags) override;
    // Store, then updateFrames(kJointFramesAxes).
    virtual void setSwingReferenceAxis(const Vector3& value);

    // Store; a live joint reloads with its angular motions limited and the record(s) written.
    void setTwistLowerLimit(const AxisLimit& value);
    void setTwistUpperLimit(const AxisLimit& value);
    void setSwingLimitA(const AxisLimit& value);
    void setSwingLimitB(const AxisLimit& value);
    // Store; a live joint's swing, twist and orientation drives take the settings (mode 0).
    void setDriveSettings(const AxisDrive& value);
    void setDriveTargetAngularVelocity(const Vector3& value);
    // Only with a live joint: the rotation normalised, then applyDriveOrientation.
    void setDriveTargetRotation(const Quaternion& value);
    // The drive target orientation in the joint's frame sent to the live joint.
    void applyDriveOrientation();

    const Vector3& getSwingReferenceAxis() const { return swingReferenceAxis; }
    const AxisLimit& getTwistLowerLimit() const { return twistLowerLimit; }
    const AxisLimit& getTwistUpperLimit() const { return twistUpperLimit; }
    const AxisLimit& getSwingLimitA() const { return swingLimitA; }
    const AxisLimit& getSwingLimitB() const { return swingLimitB; }
    const AxisDrive& getDriveSettings() const { return driveSettings; }
    const Quaternion& getDriveTargetRotation() const { return driveTargetRotation; }
    const Vector3& getDriveTargetAngularVelocity() const { return driveTargetAngularVelocity; }
    const Quaternion& getFrameRotation() const { return frameRotation; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Run-time settings, not stored.
    Quaternion driveTargetRotation = kQuaternionIdentity;
    Vector3 driveTargetAngularVelocity{0.0f, 0.0f, 0.0f};
    Quaternion frameRotation = kQuaternionIdentity;
    AxisDrive driveSettings;
    // Stored fields.
    Vector3 swingReferenceAxis{0.0f, 1.0f, 0.0f};
    AxisLimit twistLowerLimit;
    AxisLimit twistUpperLimit;
    AxisLimit swingLimitA;
    AxisLimit swingLimitB;

private:
    void resetLimitsAndDrive();
    // The live descriptor with the three angular motions limited; false without a live joint.
    bool readLiveLimited(physicssdk::SixAxisJointDescriptor& descriptor);
    void writeTwistLimits(physicssdk::SixAxisJointDescriptor& descriptor) const;
    void writeDrives(physicssdk::SixAxisJointDescriptor& descriptor) const;
};

class SixDofJoint final : public Joint {
public:
    static constexpr int32_t kClassId = 153;
    static constexpr char kClassName[] = "SixDofJoint";

    SixDofJoint(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // The base check, then each motion outside locked, limited and free is reported and made free.
    void validate() override;
    void setBodiesCollide(bool value) override;
    // The cross axis takes the place of the derived normal; with axesInWorldSpace the axes are not rotated
    // by the entity.
    void computeWorldFrame(Vector3& worldAnchor, Vector3& worldAxis, Vector3& worldNormal) override;
    void createOrUpdateJoint() override;
    void updateFrames(int32_t flags) override;
    // Store, then the frame update of the axes.
    virtual void setCrossAxis(const Vector3& value);

    // Store, then rebuildLiveJoint.
    void setLinearMotion(int32_t axisIndex, int32_t motion);
    void setAngularMotion(int32_t axisIndex, int32_t motion);
    void setTranslationLimit(const AxisLimit& value);
    void setAngularXLowerLimit(const AxisLimit& value);
    void setAngularXUpperLimit(const AxisLimit& value);
    void setSwingLimitY(const AxisLimit& value);
    void setSwingLimitZ(const AxisLimit& value);
    void setLinearDrive(int32_t axisIndex, const AxisDrive& value);
    void setSwingAxesDrive(const AxisDrive& value);
    void setTwistAxisDrive(const AxisDrive& value);
    void setOrientationDrive(const AxisDrive& value);
    void setUseOrientationDrive(int32_t value);
    void setCorrectionMode(int32_t value);
    void setCorrectionDistance(float value);
    void setCorrectionAngle(float value);
    // Store; a live joint gets the target at once.
    void setDriveTargetPosition(const Vector3& value);
    void setDriveTargetRotation(const Quaternion& value);
    void setDriveTargetVelocity(const Vector3& value);
    void setDriveTargetAngularVelocity(const Vector3& value);
    // Store; the SDK joint is rebuilt from scratch when the entity is active (released otherwise).
    void setAxesInWorldSpace(bool value);
    void setBodiesSwapped(bool value);
    // The kind's fields loaded into the live joint in place (only while it is not stepped yet or active).
    void rebuildLiveJoint();

    const Vector3& getCrossAxis() const { return crossAxis; }
    bool getAxesInWorldSpace() const { return axesInWorldSpace != 0; }
    bool getBodiesSwapped() const { return bodiesSwapped != 0; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields (linear motions x, y, z; angular motions about x (twist), y and z (swings)).
    int32_t linearMotion[3] = {kJointMotionFree, kJointMotionFree, kJointMotionFree};
    int32_t angularMotion[3] = {kJointMotionFree, kJointMotionFree, kJointMotionFree};
    AxisLimit translationLimit;
    AxisLimit angularXLowerLimit;
    AxisLimit angularXUpperLimit;
    AxisLimit swingLimitY;
    AxisLimit swingLimitZ;
    AxisDrive linearDrive[3];
    AxisDrive swingAxesDrive;
    AxisDrive twistAxisDrive;
    AxisDrive orientationDrive;
    int32_t correctionMode = 0;
    float correctionDistance = 0.0f;
    float correctionAngle = kSixDofDefaultCorrectionAngle;
    int32_t useOrientationDrive = 0;
    uint8_t axesInWorldSpace = 0;
    uint8_t bodiesSwapped = 0;
    Vector3 driveTargetPosition{0.0f, 0.0f, 0.0f};
    Quaternion driveTargetRotation = kQuaternionIdentity;
    Vector3 driveTargetVelocity{0.0f, 0.0f, 0.0f};
    Vector3 driveTargetAngularVelocity{0.0f, 0.0f, 0.0f};
    Vector3 crossAxis{0.0f, 0.0f, 0.0f};

private:
    void resetKindFields();
    void writeKindFields(physicssdk::SixAxisJointDescriptor& descriptor) const;
    void rebuildFromScratch();
    int32_t ownSide() const { return bodiesSwapped != 0 ? 1 : 0; }
};

// The spring joint's band and spring after construction and reset.
inline constexpr float kSpringJointDefaultMinimum = 0.0f;
inline constexpr float kSpringJointDefaultMaximum = 0.0f;
inline constexpr float kSpringJointDefaultStiffness = 10.0f;
inline constexpr float kSpringJointDefaultDamping = 0.2f;
inline constexpr char kSpringJointDamagedMessage[] =
    "A spring joint's stored distance, stiffness or damping is negative or not finite; it takes its default";

// The band as the SDK takes it: the smaller of the two distances as the lower bound.
void orderSpringBand(float minimumDistance, float maximumDistance, float& lower, float& upper);

class SpringJoint final : public Joint {
public:
    static constexpr int32_t kClassId = 145;
    static constexpr char kClassName[] = "SpringJoint";

    SpringJoint(MemoryLabel label, ObjectCreationMode mode);
    int32_t getClassId() const override { return kClassId; }

    // The base reset, then the band and the spring take their defaults.
    void reset() override;
    // The base check, then a distance, stiffness or damping that is negative or not finite is reported
    // (one error for the joint) and takes its default.
    void validate() override;
    void setBodiesCollide(bool value) override;
    void createOrUpdateJoint() override;
    void updateFrames(int32_t flags) override;

    // Store; a live joint reloads with the new spring value or the new ordered band.
    void setStiffness(float value);
    void setDamping(float value);
    void setMinimumDistance(float value);
    void setMaximumDistance(float value);
    float getStiffness() const { return stiffness; }
    float getDamping() const { return damping; }
    float getMinimumDistance() const { return minimumDistance; }
    float getMaximumDistance() const { return maximumDistance; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields (the two distances in either order).
    float minimumDistance = kSpringJointDefaultMinimum;
    float maximumDistance = kSpringJointDefaultMaximum;
    float stiffness = kSpringJointDefaultStiffness;
    float damping = kSpringJointDefaultDamping;

private:
    void resetBandAndSpring();
    // The live settings with edit applied, loaded back; nothing without a live joint in the main scene.
    template <typename Edit> void reloadLive(Edit&& edit);
};

void registerJointClasses();

} // namespace vireo
