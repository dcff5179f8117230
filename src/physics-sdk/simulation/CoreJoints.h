#pragma once
// The solver-side joint classes: one subclass of the scene core's joint core per joint type, each turning
// its joint's geometry into low-level constraints once per step. Two kinds of low-level object serve them:
// rows (one-dimensional linear or angular constraints, ConstraintRowDescriptor) and solver joints (the
// low level's six-axis joint, LowLevelSixAxisJointDescriptor). A class owns its handles (the joint core's
// `rows` array: solver joints first, then rows), creates each missing one from a filled record at its
// update and otherwise only pushes the changed values to it. A creation that fails leaves that handle null
// and the next update tries again; a handle is never used while null.
//
// Sign convention of the rows (the low level's): a row drives dir0 . v0 - dir1 . v1 (angular rows with the
// angular velocities) towards its target velocity minus a share of its error value, so a row's error is
// the constrained quantity measured on body 0 against body 1. The low level reads the error value as a
// correction speed (its velocity bias scale is 1), so the classes hand it each position error over the
// step's length.
//
// Index:
//   CoreJoints.cpp         the common frame, row filling, the low-level calls, the kind constructor
//   HingeCoreJoint.cpp     the hinge: one solver joint and a motor or spring row
//   DistanceCoreJoint.cpp  the distance joint: one row while the distance is outside its range
//   FixedCoreJoint.cpp     the fixed joint: three linear and three angular rows
//   LinearRowJoints.cpp    cylindrical, point-on-line, point-in-plane and slider joints

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/ConstraintRowLink.h"
#include "physics-sdk/scenecore/JointKinds.h"
#include "physics-sdk/scenecore/SceneJoints.h"

#include <cstdint>

namespace vireo::physicssdk {

struct LowLevelSixAxisJointDescriptor;

// ---- the low-level calls of the joint classes ----

// What the joint classes call of the low level; tests may install a table of their own (a recording or
// failing one). Null handles are never passed to the last five.
struct JointSolverCalls {
    LowLevelHandle (*createRow)(LowLevelHandle scene, const ConstraintRowDescriptor& row);
    void (*releaseRow)(LowLevelHandle row);
    void (*setRowScalar)(LowLevelHandle row, uint32_t index, float value);
    void (*setRowVector)(LowLevelHandle row, uint32_t index, const Vector3& value);
    LowLevelHandle (*createSolverJoint)(LowLevelHandle scene, const LowLevelSixAxisJointDescriptor& joint);
    void (*releaseSolverJoint)(LowLevelHandle joint);
};
// Installs the table (null: the low level's own entry points); the table must outlive its use.
void setJointSolverCalls(const JointSolverCalls* calls);
const JointSolverCalls& getJointSolverCalls();
// The low level's own entry points, for a table that wraps them.
const JointSolverCalls& lowLevelJointSolverCalls();

// Motion words of a solver joint (two bits per axis: linear x, y, z, twist, swing 1, swing 2; 0 free,
// 1 limited, 2 locked).
inline constexpr uint32_t kHingeMotionTwistFree = 2602;    // everything locked but the twist
inline constexpr uint32_t kHingeMotionAllLocked = 2730;    // the hinge held at one angle
inline constexpr uint32_t kHingeMotionTwistLimited = 0x40; // or-ed in: the twist limited

// ---- the types' own records ----

struct JointLimitValue {
    float value = 0.0f; // radians for the hinge
    float restitution = 0.0f;
    float hardness = 1.0f;
};

struct JointMotorValues {
    float targetVelocity = 0.0f;
    float maxForce = 0.0f;
    uint32_t freeSpin = 0;
};

struct JointSpringValues {
    float spring = 0.0f;
    float damper = 0.0f;
    float target = 0.0f;
};

// Hinge flags.
inline constexpr uint32_t kHingeLimitEnabled = 0x1;
inline constexpr uint32_t kHingeMotorEnabled = 0x2;
inline constexpr uint32_t kHingeSpringEnabled = 0x4;

// The hinge's own record, in the order the joint creation fills it.
struct HingeCoreDescriptor {
    JointLimitValue limitLow;
    JointLimitValue limitHigh;
    JointMotorValues motor;
    JointSpringValues spring;
    uint32_t projectionMode = 0;
    float projectionDistance = 1.0f;
    float projectionAngle = 0.0872f;
    uint32_t flags = 0;
};

// Distance flags.
inline constexpr uint32_t kDistanceMaxEnabled = 0x1;
inline constexpr uint32_t kDistanceMinEnabled = 0x2;
inline constexpr uint32_t kDistanceSpringEnabled = 0x4;

// The distance joint's own record, in the order the joint creation fills it.
struct DistanceCoreDescriptor {
    float minDistance = 0.0f;
    float maxDistance = 0.0f;
    JointSpringValues spring;
    uint32_t flags = 0;
};

// ---- the common frame ----

// What every joint class shares: its type, its handle array and the row filling of the joint types.
class CoreJointKind : public JointCore {
public:
    int32_t getJointType() const { return jointType; }
    // The step's update: the correction rate of the step, then the class's update.
    void buildRows(float dt) final;
    // Releases every handle (solver joints and rows), then the limit-plane rows.
    void releaseRows() override;
    // The joint's live handles, for inspection: the solver joints first.
    uint32_t getHandleCount() const { return rowCapacity; }
    LowLevelHandle getHandle(uint32_t index) const { return index < rowCapacity ? rows[index] : 0; }
    // The debug drawing of the types without one of their own (JointDebugDrawing.cpp).
    void visualize(DebugRenderer& renderer) override;

protected:
    CoreJointKind(const JointCoreDescriptor& descriptor, int32_t type, LowLevelHandle* handles,
                  uint32_t handleCount, uint32_t solverJointCount);
    ~CoreJointKind() override;

    // Computes the world geometry and creates each missing handle or updates the existing one.
    virtual void update() = 0;

    // World quantities of actor i (the values themselves without a body).
    Vector3 worldAnchor(uint32_t i) const;
    Vector3 worldJointAxis(uint32_t i) const;
    Vector3 worldNormalAxis(uint32_t i) const;
    Vector3 worldBinormalAxis(uint32_t i) const;
    // The per-actor axes in the body's mass frame: the normal, the joint axis crossed with it, the axis.
    const Vector3& normalAxisOf(uint32_t i) const { return axis0[i & 1]; }
    Vector3 binormalAxisOf(uint32_t i) const;
    const Vector3& jointAxisOf(uint32_t i) const { return axis2[i & 1]; }
    // Actor i's joint frame in its mass frame as a quaternion whose x axis is the joint axis (columns
    // joint axis, normal, joint axis x normal).
    Quaternion frameQuaternion(uint32_t i) const;

    // A record of the kind between the two bodies (either may be null, the world): handles and the
    // dominance factors of their groups.
    void beginRow(ConstraintRowDescriptor& row, uint32_t kind, const RigidBodyCore* first,
                  const RigidBodyCore* second) const;
    // Bounds +-breakForce (linear) or +-breakTorque (angular), breakable below the no-limit value.
    void setBreakBounds(ConstraintRowDescriptor& row, bool linear) const;
    // Creates the row into the handle; false (handle left 0) when the low level refuses it or the joint is
    // in no scene.
    bool createRow(LowLevelHandle& handle, const ConstraintRowDescriptor& row);
    // A solver joint record between the joint's two bodies: the low level's defaults, the bodies' handles
    // and the dominance factors of their groups.
    void beginSolverJoint(LowLevelSixAxisJointDescriptor& joint) const;
    bool createSolverJoint(LowLevelHandle& handle, const LowLevelSixAxisJointDescriptor& joint);
    void releaseRow(LowLevelHandle& handle);
    void releaseSolverJoint(LowLevelHandle& handle);
    static void setRowScalar(LowLevelHandle handle, uint32_t index, float value);
    static void setRowVector(LowLevelHandle handle, uint32_t index, const Vector3& value);
    // A position error as the row's error value (the error over the step's length), into an existing row
    // or into a record.
    void setRowError(LowLevelHandle handle, float error) const;
    void setRecordError(ConstraintRowDescriptor& row, float error) const;
    // Pushes error, directions and points to an existing row in the order scalar 4, vectors 2, 3, 0, 1.
    void updateLinearRow(LowLevelHandle handle, float error, const Vector3& direction0,
                         const Vector3& direction1, const Vector3& point0, const Vector3& point1) const;
    // The low level's handle of the body (0 for the world).
    static LowLevelHandle bodyHandle(const RigidBodyCore* body);
    // The cylindrical joint's four linear rows (two sample points, a U and a V row at each), shared by the
    // cylindrical and the slider joint; handles U0, V0, U1, V1.
    void buildCylindricalRows(LowLevelHandle* handles);
    bool breaksByForce() const { return maxForce < kUnlimitedValue; }
    bool breaksByTorque() const { return maxTorque < kUnlimitedValue; }
    // Raises the wake counters of the joint's awake dynamic bodies; a sleeping body is left asleep. A motor
    // or drive moving its bodies slower than their rest speed calls it, since the sleep test sees only
    // speeds and would stop them.
    void keepAwakeBodiesAwake();

private:
    int32_t jointType;
    float stepRate = 0.0f; // 1 / the step's length, 0 for a step that is not positive
};

// The orientation and mass-frame position of a body (identity and origin for the world).
Quaternion coreJointOrientation(const RigidBodyCore* body);
Vector3 coreJointPosition(const RigidBodyCore* body);
// The rotation error of q (negated when q.w < 0) as the three row errors: its vector part, turned by the
// body when there is one, each component clamped when clamp is set, times the angular error factor.
Vector3 coreJointRotationError(Quaternion q, const RigidBodyCore* frameBody, bool clamp);

// ---- the hinge ----

class HingeCoreJoint final : public CoreJointKind {
public:
    HingeCoreJoint(const JointCoreDescriptor& descriptor, const HingeCoreDescriptor& hinge);
    ~HingeCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor, const HingeCoreDescriptor& hinge);
    void update() override;

    // Stores both limits and sets the limit flag; the solver joint sees them when it is next rebuilt.
    void setLimits(const JointLimitValue& low, const JointLimitValue& high);
    bool getLimits(JointLimitValue& low, JointLimitValue& high) const;
    void setMotor(const JointMotorValues& value);
    bool getMotor(JointMotorValues& out) const;
    void setSpring(const JointSpringValues& value);
    bool getSpring(JointSpringValues& out) const;
    void setFlags(uint32_t value) { hingeFlags = value; }
    uint32_t getFlags() const { return hingeFlags; }
    void getProjection(float& distance, float& angle) const;
    // The hinge angle of body 1 against body 0 about the axis, in [-pi, pi].
    float getAngle();
    // The same from each body's pose at the previous step.
    float getAngleOfSecondPose();
    // Moves the body (one of the joint's two; a kinematic one is left alone) back towards the joint: its
    // anchor to within the projection distance of the other's and, in projection mode 1, its hinge axis to
    // within the projection angle of the other's.
    void projectBody(RigidBodyCore* body) override;

    LowLevelHandle getSolverJoint() const { return handles[0]; }
    LowLevelHandle getMotorRow() const { return handles[1]; }

private:
    void copyFields(const HingeCoreDescriptor& hinge);
    float angleOf(const Quaternion& orientation0, const Quaternion& orientation1) const;
    void buildSolverJoint();
    void buildMotorOrSpringRow();
    void keepTurnedBodiesAwake();
    // True while an active motor with a target speed turns the hinge: not locked, not held at the limit it
    // turns towards.
    bool motorTurnsHinge();

    JointLimitValue limitLow;
    JointLimitValue limitHigh;
    JointMotorValues motor;
    JointSpringValues spring;
    float projectionDistanceLimit = 0.0f;
    float projectionAngleCos = 1.0f;
    float projectionAngleSin = 0.0f;
    uint32_t hingeFlags = 0;
    LowLevelHandle handles[2] = {0, 0}; // the solver joint, the motor or spring row
};

// ---- the distance joint ----

class DistanceCoreJoint final : public CoreJointKind {
public:
    DistanceCoreJoint(const JointCoreDescriptor& descriptor, const DistanceCoreDescriptor& distance);
    ~DistanceCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor, const DistanceCoreDescriptor& distance);
    void update() override;

    // Plain stores: bounds and error follow at the next update, the spring when the row is next created.
    void setMaxDistance(float value) { maxDistance = value; }
    void setMinDistance(float value) { minDistance = value; }
    void setSpring(const JointSpringValues& value) { spring = value; }
    void setFlags(uint32_t value) { distanceFlags = value; }
    float getMaxDistance() const { return maxDistance; }
    float getMinDistance() const { return minDistance; }
    bool getSpring(JointSpringValues& out) const {
        out = spring;
        return true;
    }
    uint32_t getFlags() const { return distanceFlags; }
    LowLevelHandle getRow() const { return row; }

private:
    float maxDistance = 0.0f;
    float minDistance = 0.0f;
    JointSpringValues spring;
    uint32_t distanceFlags = 0;
    LowLevelHandle row = 0;
};

// ---- the fixed joint ----

class FixedCoreJoint final : public CoreJointKind {
public:
    explicit FixedCoreJoint(const JointCoreDescriptor& descriptor);
    ~FixedCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor);
    void update() override;
    // The rest pose is taken again from the bodies' current poses.
    void onFramesChanged() override { captureRestPose(); }

private:
    void orderBodies();
    void captureRestPose();

    Vector3 restPosition{0.0f, 0.0f, 0.0f};
    Quaternion restOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    LowLevelHandle handles[6] = {0, 0, 0, 0, 0, 0}; // three linear rows, then three angular rows
    RigidBodyCore* bodyA = nullptr;                 // null for the world
    RigidBodyCore* bodyB = nullptr;                 // always a body
};

// ---- the joints of linear rows ----

class CylindricalCoreJoint final : public CoreJointKind {
public:
    explicit CylindricalCoreJoint(const JointCoreDescriptor& descriptor);
    ~CylindricalCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor);
    void update() override;

private:
    LowLevelHandle handles[4] = {0, 0, 0, 0};
};

class PointOnLineCoreJoint final : public CoreJointKind {
public:
    explicit PointOnLineCoreJoint(const JointCoreDescriptor& descriptor);
    ~PointOnLineCoreJoint() override;

    void update() override;

private:
    LowLevelHandle handles[2] = {0, 0}; // the normal row, the binormal row
};

class PointInPlaneCoreJoint final : public CoreJointKind {
public:
    explicit PointInPlaneCoreJoint(const JointCoreDescriptor& descriptor);
    ~PointInPlaneCoreJoint() override;

    void update() override;

private:
    LowLevelHandle handles[1] = {0};
};

class SliderCoreJoint final : public CoreJointKind {
public:
    explicit SliderCoreJoint(const JointCoreDescriptor& descriptor);
    ~SliderCoreJoint() override;

    void reload(const JointCoreDescriptor& descriptor);
    void update() override;
    // The rest orientation is taken again from the bodies' current orientations.
    void onFramesChanged() override { captureRestOrientation(); }

private:
    void captureRestOrientation();

    Quaternion restOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    // U0, V0, U1, V1 (the cylindrical rows), then the angular X, Y, Z rows.
    LowLevelHandle handles[7] = {0, 0, 0, 0, 0, 0, 0};
};

// Installs the scene core's constructor of these classes and of ArticulatedCoreJoints.h's (the SDK root's
// start-up calls it).
void installSimulationJointKinds();

} // namespace vireo::physicssdk
