#pragma once
// PlanarRigidBody (class 50, a component): puts its entity under the 2D simulation. It owns one Box2D body
// in the 2D world, keeps the stored settings of that body (mass, damping, gravity scale, kinematic and
// fixed-rotation flags, interpolation, sleeping and continuous-collision modes), pushes changes of those
// settings and of the entity's transform into the body, and offers the operations scripts use: poses,
// velocities, forces and conversions between body and world space. Angles and angular velocities at these
// operations are in degrees and degrees per second; Box2D works in radians.
//
// The body's mass is always `mass`: the fixtures (density 1) shape only the centre and the inertia
// (updateMassData). Every operation on a missing body does nothing or answers zero values.

#include "core/containers/DynamicArray.h"
#include "core/containers/ListNode.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics2d/PlanarTransformLink.h"
#include "world/entities/Component.h"

#include <cstdint>

class b2Body;

namespace vireo {

class Entity;
class Transform;
class PlanarRigidBody;
class PlanarColliderBase;
struct RootMotionRecord;

inline constexpr uint8_t kPlanarInterpolationNone = 0;
inline constexpr uint8_t kPlanarInterpolationInterpolate = 1;
inline constexpr uint8_t kPlanarInterpolationExtrapolate = 2;
inline constexpr uint8_t kPlanarSleepNever = 0;
inline constexpr uint8_t kPlanarSleepStartAwake = 1;
inline constexpr uint8_t kPlanarSleepStartAsleep = 2;
inline constexpr uint8_t kPlanarCollisionDiscrete = 0;
inline constexpr uint8_t kPlanarCollisionContinuous = 1;
// Force modes: a force over the step, or an impulse at once.
inline constexpr int32_t kPlanarForceModeForce = 0;
inline constexpr int32_t kPlanarForceModeImpulse = 1;

// A position and rotation of a transform.
struct PlanarPose {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion rotation = kQuaternionIdentity;
};

// A list node that knows its body.
struct PlanarBodyListNode : ListNode {
    PlanarRigidBody* owner = nullptr;
};

// What the world keeps per body for the interpolation and the velocity-driven moves.
struct PlanarBodyPoseHistory {
    PlanarBodyListNode listNode;
    PlanarPose poseBeforeStep;
    PlanarPose poseOnTransform;
    PlanarPose poseAfterStep;
    Vector2 savedLinearVelocity{0.0f, 0.0f};
    // Radians per second.
    float savedAngularVelocity = 0.0f;
    bool writingTransform = false;
    bool previousPoseValid = false;
    bool moveToPositionPending = false;
    bool moveToAnglePending = false;
    // The Box2D pose of the last write-back (valid once one was written) and the transform's world pose
    // right after it.
    PlanarPose transformPoseAfterWrite;
    Vector2 writtenBodyPosition{0.0f, 0.0f};
    float writtenBodyAngle = 0.0f;
    bool writtenBodyPoseValid = false;

    // Before each step: the pose after the last step becomes the pose before this one.
    void beginStep() {
        poseBeforeStep = poseAfterStep;
        previousPoseValid = true;
    }
};

class PlanarRigidBody : public Component {
public:
    static constexpr int32_t kClassId = 50;
    static constexpr char kClassName[] = "PlanarRigidBody";

    PlanarRigidBody(MemoryLabel label, ObjectCreationMode mode);
    // Destroys the Box2D body when one is left and unlinks both list nodes.
    ~PlanarRigidBody() override;
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void validate() override { checkConsistency(); }
    void checkConsistency();
    void awake(int32_t mode) override;
    void onDeactivate(int32_t mode) override { destroyBody(mode); }
    uint32_t getEntityFlags() const override;

    // ---- the Box2D body ----
    void createBody();
    void destroyBody(int32_t mode);
    b2Body* getBody() const { return body; }
    // Recomputes the body's mass data from its fixtures and the stored mass (see the header comment).
    void updateMassData();

    // ---- message handlers ----
    void onTransformChanged(uint32_t flags);
    void onRootMotion(RootMotionRecord& record);

    // ---- poses and velocities ----
    Vector2 getPosition();
    void setPosition(const Vector2& position);
    float getRotation();
    void setRotation(float degrees);
    void moveToPosition(const Vector2& target);
    void moveToAngle(float degrees);
    Vector2 getVelocity() const;
    void setVelocity(const Vector2& velocity);
    float getAngularVelocity() const;
    void setAngularVelocity(float degreesPerSecond);

    // ---- mass ----
    float getMass() const { return mass; }
    void setMass(float value);
    Vector2 getCenterOfMass() const;
    void setCenterOfMass(const Vector2& centre);
    Vector2 getWorldCenterOfMass() const;
    float getInertia() const;
    void setInertia(float value);

    // ---- stored settings ----
    float getLinearDamping() const { return linearDamping; }
    void setLinearDamping(float value);
    float getAngularDamping() const { return angularDamping; }
    void setAngularDamping(float value);
    float getGravityScale() const { return gravityScale; }
    void setGravityScale(float value);
    bool isKinematic() const { return kinematic; }
    void setKinematic(bool value);
    bool getFixedRotation() const { return fixedRotation; }
    void setFixedRotation(bool value);
    uint8_t getInterpolationMode() const { return interpolationMode; }
    void setInterpolationMode(uint8_t mode);
    uint8_t getSleepMode() const { return sleepMode; }
    void setSleepMode(uint8_t mode);
    uint8_t getContinuousCollisionMode() const { return continuousCollisionMode; }
    void setContinuousCollisionMode(uint8_t mode);

    // ---- sleeping and activity ----
    bool isSleeping() const;
    bool isAwake() const { return !isSleeping(); }
    void setSleeping(bool sleeping);
    bool isBodyActive() const;
    void setBodyActive(bool active);

    // ---- forces ----
    void applyForce(const Vector2& force, int32_t mode);
    void applyLocalForce(const Vector2& force, int32_t mode);
    void applyForceAtPoint(const Vector2& force, const Vector2& point, int32_t mode);
    void applyTorque(float torque, int32_t mode);
    // The anti-gravity force a root-motion message asked for, applied by the world before each fixed step
    // (it replaces, never adds to, an earlier request of the same frame).
    void applyPendingAntiGravity();
    // The frame ended: the request is dropped.
    void clearPendingAntiGravity();
    const Vector2& getPendingAntiGravity() const { return pendingAntiGravity; }

    // ---- conversions ----
    Vector2 worldToLocalPoint(const Vector2& point) const;
    Vector2 localToWorldPoint(const Vector2& point) const;
    Vector2 worldToLocalVector(const Vector2& vector) const;
    Vector2 localToWorldVector(const Vector2& vector) const;
    Vector2 velocityAtWorldPoint(const Vector2& point) const;
    Vector2 velocityAtLocalPoint(const Vector2& point) const;

    // ---- used by the world step ----
    void finishMoveToPosition();
    void finishMoveToAngle();
    // Teleports a body whose pose became non-finite to the origin and stops it.
    void resetAfterInvalidPose();
    PlanarBodyPoseHistory& getPoseHistory() { return poseHistory; }
    PlanarBodyListNode& getDepthListNode() { return depthListNode; }
    // The entity's transform (through a PlanarTransformLink: the write-back of every step does not search
    // the component list).
    Transform* getTransform() const { return transformLink.find(*this); }

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields.
    float mass = 1.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.05f;
    float gravityScale = 1.0f;
    bool fixedRotation = false;
    bool kinematic = false;
    uint8_t interpolationMode = kPlanarInterpolationNone;
    uint8_t sleepMode = kPlanarSleepStartAwake;
    uint8_t continuousCollisionMode = kPlanarCollisionDiscrete;

    // Run-time fields.
    bool useCustomCenterOfMass = false;
    bool useCustomInertia = false;
    Vector2 customCenterOfMass{0.0f, 0.0f};
    float customInertia = 1.0f;

private:
    // The colliders whose fixtures the body carries, each once.
    DynamicArray<PlanarColliderBase*> collectColliders() const;
    // The transform moved away from the pose the body last saw (see onTransformChanged).
    bool transformMovedSinceSync(const Vector3& worldPosition) const;
    // Re-creates every joint that uses the body (forgetting reference angles unless the game runs).
    void refreshJoints();
    // Destroys the Box2D joints of every joint component that uses the body; the components stay.
    void releaseJoints(bool forgetReference);
    void teleport(const Vector2& position, float radians);

    b2Body* body = nullptr;
    PlanarBodyListNode depthListNode;
    PlanarBodyPoseHistory poseHistory;
    Vector2 pendingAntiGravity{0.0f, 0.0f};
    PlanarTransformLink transformLink;
};

// The entity's own body when not excluded and active, else the first such body up the transform parents.
PlanarRigidBody* findAttachedRigidBody(Entity* entity, const PlanarRigidBody* excluded);

// 2·atan2(z, w): the angle about z of a rotation, in radians; for a half turn about an axis in the plane
// (z and w both zero) the angle of that axis, 2·atan2(y, x).
float planarAngleOfRotation(const Quaternion& rotation);
// The rotation by radians about z.
Quaternion planarRotationAboutZ(float radians);

void registerPlanarRigidBodyClass();
void registerPlanarRigidBodyMessageHandlers();

} // namespace vireo
