#pragma once
// RigidBody (class 54, a component): makes its entity a simulated 3D body. It owns one SDK actor with a
// body; the colliders on its entity and below it put their shapes on that actor. The actor lives in the
// main scene while the entity is active in the hierarchy and in the inactive-body scene otherwise, so
// that a body keeps its velocities and sleep state across a deactivation. The component stores the
// settings saved with the scene, forwards every setting and query to the actor, follows its transform,
// and takes part in the manager's write-back (its depth node) and interpolation (its record).
//
// Every operation but the ones that say so expects the actor: a live, awoken body always has one. When
// the SDK refuses to make it (an error is reported) the body has none, and the operations that reach the
// actor do nothing and answer neutral values.

#include "core/containers/DynamicArray.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics/PhysicsManager.h"
#include "world/PhysicsMessages.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsActor;
class PhysicsScene;
struct BodyDescriptor;
} // namespace physicssdk

class Transform;

// The actor groups that select which contact events the scene reports for an actor: none, start and
// end, and start, end and continuing contact.
inline constexpr uint16_t kActorGroupNoContacts = 0;
inline constexpr uint16_t kActorGroupContactStartEnd = 1;
inline constexpr uint16_t kActorGroupContactStay = 2;
// The actor group for an entity's message-interest bits.
uint16_t actorGroupForMessageInterest(uint32_t interestBits);

// SDK body flags the engine uses: gravity off, the three position locks, the three rotation locks and
// kinematic; all six locks together.
inline constexpr uint32_t kBodyFlagGravityOff = 1;
inline constexpr uint32_t kBodyFlagLockPositionX = 2;
inline constexpr uint32_t kBodyFlagLockPositionY = 4;
inline constexpr uint32_t kBodyFlagLockPositionZ = 8;
inline constexpr uint32_t kBodyFlagLockRotationX = 16;
inline constexpr uint32_t kBodyFlagLockRotationY = 32;
inline constexpr uint32_t kBodyFlagLockRotationZ = 64;
inline constexpr uint32_t kBodyFlagKinematic = 128;
inline constexpr uint32_t kBodyConstraintMask = 0x7E;
inline constexpr uint32_t kBodyRotationLockMask = 0x70;
// SDK actor flags the engine uses: collisions off, and the second actor flag exposed as a property.
inline constexpr uint32_t kActorFlagCollisionsOff = 1;
inline constexpr uint32_t kActorFlagSecondProperty = 32;

// Interpolation modes.
inline constexpr uint8_t kRigidBodyInterpolationNone = 0;
inline constexpr uint8_t kRigidBodyInterpolate = 1;
inline constexpr uint8_t kRigidBodyExtrapolate = 2;

// Swept-collision (collision detection) modes: discrete, continuous, continuous with the dynamic flag.
inline constexpr int32_t kSweptCollisionDiscrete = 0;
inline constexpr int32_t kSweptCollisionContinuous = 1;
inline constexpr int32_t kSweptCollisionContinuousDynamic = 2;

// Defaults and bounds of the stored settings.
inline constexpr float kRigidBodyDefaultMass = 1.0f;
inline constexpr float kRigidBodyDefaultAngularResistance = 0.05f;
// A loaded mass at or below this is replaced by kRigidBodyDefaultMass.
inline constexpr float kRigidBodyMinimumMass = 1.0e-7f;
// A loaded mass above this is replaced by kRigidBodyDefaultMass: its inverse is too small for the solver's
// floats against the masses around it (a body of 1e38 leaves the scene's bounds in its first step).
inline constexpr float kRigidBodyMaximumMass = 1.0e9f;
// Every principal inertia component must exceed this.
inline constexpr float kRigidBodyMinimumInertia = 1.0e-7f;

// The message a body sends to its entity and every entity below it when it awakes on activation: the
// colliders there move their shapes onto it.
struct MessageIdentifier;
extern MessageIdentifier kRigidBodyChangedMessage;

// A transform change flag: a kinematic body follows the change through its kinematic target only.
inline constexpr uint32_t kTransformChangedKinematicTargetOnly = 0x10;
// The time scale at which the frame runs zero-length physics steps; the animator move scales the share
// of gravity it leaves to the simulation by it.
inline constexpr double kPhysicsStillTimeScale = 0.0;
// Lengths at or below this count as none in the explosion force (radius, direction).
inline constexpr float kRigidBodyBlastMinimum = 1.0e-5f;
// The most hits sweepAll reports.
inline constexpr uint32_t kRigidBodySweepHitCapacity = 128;

struct PhysicsHit;
struct RootMotionRecord;
class Collider;

class RigidBody : public Component {
public:
    static constexpr int32_t kClassId = 54;
    static constexpr char kClassName[] = "RigidBody";
    // The transfer version; version 1 stored a freeze-rotation boolean in place of the constraints.
    static constexpr int32_t kTransferVersion = 2;

    RigidBody(MemoryLabel label, ObjectCreationMode mode);
    // Releases the actor (the colliders' shapes go with it) and unlinks the body from the manager.
    ~RigidBody() override;
    int32_t getClassId() const override { return kClassId; }

    // Every setting to its default, through the setters when there is an actor.
    void reset() override;
    // Owner link check, then the loaded values brought into range: a mass not above the minimum takes
    // the default; a negative or non-finite resistance, a switch byte other than 0 and 1, an unknown
    // interpolation or collision-detection mode are reported (one error each) and repaired; the
    // constraints are masked.
    void validate() override;
    void awake(int32_t mode) override;
    void onDeactivate(int32_t mode) override;
    void onEntityFlagsChanged(uint32_t combinedFlags) override { setMessageInterest(combinedFlags); }
    uint32_t getEntityFlags() const override;

    // ---- the actor ----
    // Puts the actor into the main scene or the inactive-body scene (creating it the first time, moving
    // it with its body state otherwise). No actor, with an error report, when the SDK refuses it.
    void createActor(bool toMainScene);
    // Removes the colliders' shapes, releases the actor and unlinks the body; with reattachColliders the
    // colliders may then build their shapes again (on another body or as static shapes).
    void releaseActor(bool reattachColliders);
    physicssdk::PhysicsActor* getActor() const { return actor; }
    bool isInMainScene() const { return inMainScene != 0; }
    // The actor group for the entity's message-interest bits; nothing without an actor.
    void setMessageInterest(uint32_t interestBits);
    // Creates or frees the interpolation record as interpolation mode and scene ask.
    void updateInterpolationRecord();
    // Relinks the body in the manager's depth bucket of its hierarchy depth (only in the main scene).
    void updateDepthLink();
    InterpolationRecord* getInterpolationRecord() const { return interpolationRecord; }
    RigidBodyListNode& getDepthNode() { return depthNode; }
    bool isDrivenByTransform() const { return drivenByTransform != 0; }
    Transform* getTransform() const;
    // While automatic mass is on: the stored mass over the shapes that give mass (the stored mass, a
    // centre at the origin and unit inertia when none does).
    void computeMassFromShapes();
    // The actor's world pose from the transform (and, for a kinematic body, its target).
    void applyTransformToActor();

    // ---- message handlers ----
    void onTransformChanged(uint32_t flags);
    void onAnimatorMove(RootMotionRecord& record);

    // ---- stored settings ----
    void setMass(float value);
    float getMass() const;
    void setLinearResistance(float value);
    float getLinearResistance() const;
    void setAngularResistance(float value);
    float getAngularResistance() const;
    void setGravityEnabled(bool value);
    bool getGravityEnabled() const;
    void setIsKinematic(bool value);
    bool isKinematic() const;
    void setConstraints(int32_t value);
    int32_t getConstraints() const;
    void setRotationLocked(bool value);
    bool getRotationLocked() const;
    void setSweptCollisionMode(int32_t mode);
    int32_t getSweptCollisionMode() const { return sweptCollisionMode; }
    void setInterpolation(uint8_t mode);
    uint8_t getInterpolation() const { return interpolation; }
    bool hasAutomaticMass() const { return automaticMass != 0; }

    // ---- forwarded settings and state ----
    void setVelocity(const Vector3& velocity);
    Vector3 getVelocity() const;
    void setAngularVelocity(const Vector3& velocity);
    Vector3 getAngularVelocity() const;
    void setCentreOfMass(const Vector3& position);
    Vector3 getCentreOfMass() const;
    Vector3 getWorldCentreOfMass() const;
    // Every component must exceed kRigidBodyMinimumInertia, else an error and no change (automatic mass
    // is off either way).
    void setPrincipalInertia(const Vector3& inertia);
    Vector3 getPrincipalInertia() const;
    void setInertiaFrameRotation(const Quaternion& rotation);
    Quaternion getInertiaFrameRotation() const;
    void setAngularSpeedLimit(float limit);
    float getAngularSpeedLimit() const;
    void setSolverPassCount(int32_t count);
    int32_t getSolverPassCount() const;
    void setRestSpeed(float speed);
    float getRestSpeed() const;
    void setRestAngularSpeed(float speed);
    float getRestAngularSpeed() const;
    void setDensity(float density);
    bool isSleeping() const;
    void sleep();
    void wakeUp();
    void setCollisionsEnabled(bool value);
    bool getCollisionsEnabled() const;
    void setActorFlag32Cleared(bool value);
    bool getActorFlag32Cleared() const;

    // ---- pose ----
    Vector3 getPosition() const;
    Quaternion getRotation() const;
    void setPosition(const Vector3& position);
    void setRotation(const Quaternion& rotation);
    void moveKinematicPosition(const Vector3& position);
    void moveKinematicRotation(const Quaternion& rotation);

    // ---- forces (nothing for a kinematic body) ----
    void addForce(const Vector3& force, int32_t mode);
    void addLocalForce(const Vector3& force, int32_t mode);
    void addTorque(const Vector3& torque, int32_t mode);
    void addLocalTorque(const Vector3& torque, int32_t mode);
    void addForceAtPoint(const Vector3& force, const Vector3& point, int32_t mode);
    Vector3 getVelocityAtPoint(const Vector3& point) const;
    Vector3 getVelocityAtLocalPoint(const Vector3& point) const;
    // A force along the direction from the (shifted) centre to the body's nearest point, falling off
    // with the distance over the radius.
    void addBlastForce(float force, const Vector3& centre, float radius, float upwardsModifier, int32_t mode);

    // ---- queries ----
    // The nearest point of the shapes' world bounds (the world centre of mass without shapes) and its
    // squared distance.
    void nearestPointOnBounds(const Vector3& point, Vector3& closest, float& squaredDistance) const;
    // The closest hit of the body's shapes swept along direction; false without an actor or a hit.
    bool sweepClosest(const Vector3& direction, float maxDistance, PhysicsHit& hit) const;
    // Every hit of the sweep (up to kRigidBodySweepHitCapacity), in one vector shared by every call:
    // copy it before the next.
    const DynamicArray<PhysicsHit>& sweepAll(const Vector3& direction, float maxDistance) const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields.
    float mass = kRigidBodyDefaultMass;
    float linearResistance = 0.0f;
    float angularResistance = kRigidBodyDefaultAngularResistance;
    uint8_t automaticMass = 1;
    uint8_t gravityEnabled = 1;
    uint8_t isKinematicFlag = 0;
    int32_t constraints = 0;
    int32_t sweptCollisionMode = kSweptCollisionDiscrete;
    int32_t appliedSweptCollisionMode = kSweptCollisionDiscrete;
    uint8_t interpolation = kRigidBodyInterpolationNone;

private:
    // The descriptor of a new body from the stored fields.
    void fillBodyDescriptor(physicssdk::BodyDescriptor& body) const;
    physicssdk::PhysicsScene* sceneOfActor() const;
    // The colliders whose shapes lie on the actor, their shapes removed.
    void detachColliders(DynamicArray<Collider*>& colliders);
    void offerReattachment(const DynamicArray<Collider*>& colliders, RigidBody* excluded);
    // Each collider on the actor builds its shape again (after a change of the swept collision mode).
    void rebuildColliderShapes();
    void markInterpolationSkipped();
    void wakeActor();
    void applyConstraintsToActor(int32_t value);
    void applyGravityToActor();
    void applyKinematicToActor();
    // The stored settings pushed into the actor after a load.
    void reapplyStoredSettings();
    // A version 1 file's freeze-rotation boolean as constraints (converting reads only).
    template <typename Kind> void transferOlderConstraints(Kind& kind);

    RigidBodyListNode depthNode;
    physicssdk::PhysicsActor* actor = nullptr;
    uint8_t inMainScene = 0;
    uint8_t drivenByTransform = 0;
    InterpolationRecord* interpolationRecord = nullptr;
};

void registerRigidBodyClass();
void registerRigidBodyMessageHandlers();

} // namespace vireo
