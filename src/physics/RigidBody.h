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

#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics/PhysicsManager.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsActor;
class PhysicsScene;
struct BodyDescriptor;
} // namespace physicssdk

class Transform;

// The wake counter the engine gives a body it wakes (seconds of simulation before it may sleep again).
inline constexpr float kPhysicsWakeCounter = 0.4f;

// Entity message-interest bits the 3D physics reads: a component wants contact messages including
// continuing contact; a component wants contact start and end messages.
inline constexpr uint32_t kEntityFlagReceivesContactStay = 0x1;
inline constexpr uint32_t kEntityFlagReceivesContactStartEnd = 0x2;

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
// Every principal inertia component must exceed this.
inline constexpr float kRigidBodyMinimumInertia = 1.0e-7f;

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

    void reset() override;
    // Owner link check, then the loaded values brought into range (mass above the minimum, resistances
    // not negative, constraints masked, modes known).
    void validate() override;
    void awake(int32_t mode) override;
    void onDeactivate(int32_t mode) override;
    void onEntityFlagsChanged(uint32_t combinedFlags) override { setMessageInterest(combinedFlags); }
    uint32_t getEntityFlags() const override;

    // ---- the actor ----
    // Puts the actor into the main scene or the inactive-body scene (creating it the first time, moving
    // it with its body state otherwise). Null actor with an error report when the SDK refuses it.
    void createActor(bool toMainScene);
    // Removes the colliders' shapes, releases the actor and unlinks the body; with reattachColliders the
    // colliders may then build their shapes again (on this body's new actor or elsewhere).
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

protected:
    // The descriptor of a new body from the stored fields.
    void fillBodyDescriptor(physicssdk::BodyDescriptor& body) const;
    physicssdk::PhysicsScene* sceneOfActor() const;

    RigidBodyListNode depthNode;
    physicssdk::PhysicsActor* actor = nullptr;
    uint8_t inMainScene = 0;
    uint8_t drivenByTransform = 0;
    InterpolationRecord* interpolationRecord = nullptr;
};

void registerRigidBodyClass();
void registerRigidBodyMessageHandlers();

} // namespace vireo
