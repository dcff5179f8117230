#pragma once
// Joint (class 57, abstract, a component): the base of the 3D constraint components. A joint lives on an
// entity that carries a RigidBody and ties that body to a second RigidBody (the other body) or to the
// world. It owns at most one live SDK joint, made in the main scene from a descriptor of the kind's
// choosing. The base keeps the attachment frame (anchor and axis in the entity's space, the other anchor in
// the other body's space or the world), turns it into the descriptor's per-actor local frames, fills the
// descriptor fields every kind shares, keeps the breaking thresholds, and runs the protocols every kind
// follows to create, update and re-frame its SDK joint. Each kind adds its own settings.
//
// A body that loses its actor (its entity became inactive, or it is destroyed) takes with it every SDK
// joint that holds the actor: the joints release theirs first and build a new one when the body has an
// actor in the main scene again (releaseJointsOfActor, rebuildJointsOfBody; the rigid body calls them).
//
// A joint whose entity has no RigidBody makes no SDK joint (a warning is reported at each attempt).
// Main thread only.

#include "core/containers/ListNode.h"
#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "world/entities/Component.h"

#include <cstdint>
#include <limits>

namespace vireo {

namespace physicssdk {
class PhysicsActor;
class PhysicsJoint;
class PhysicsScene;
struct JointDescriptor;
} // namespace physicssdk

class RigidBody;
class Transform;

// The breaking force or torque of a joint that never breaks (+infinity; the SDK gets kLargeBound instead).
inline constexpr float kJointUnbreakable = std::numeric_limits<float>::infinity();

// Flags of fillDescriptorFrames and updateFrames: rebuild the normals and axes; rebuild the anchors.
inline constexpr int32_t kJointFramesAxes = 1;
inline constexpr int32_t kJointFramesAnchors = 2;
inline constexpr int32_t kJointFramesAll = kJointFramesAxes | kJointFramesAnchors;

// SDK joint states the components read: not stepped yet since it was made, active (the SDK's broken state
// is physicssdk::kJointStateBroken).
inline constexpr int32_t kJointStateUnstepped = 0;
inline constexpr int32_t kJointStateActive = 1;

// The warning of a joint whose entity has no rigid body (formatted with the entity's name).
inline constexpr char kJointWithoutBodyWarning[] =
    "The joint on '%s' needs a rigid body on its entity; no physics joint is made";

// Angles: degrees on the engine side, radians in the SDK (computed in double, rounded to float).
float jointDegreesToRadians(float degrees);
float jointRadiansToDegrees(float radians);

// The head layouts of the kinds' stored forms: other body, anchor, axis, derive flag and other anchor;
// the same without the axis; the other body alone.
enum class JointHeadForm { kFull, kWithoutAxis, kOtherBodyOnly };

class Joint : public Component {
public:
    static constexpr int32_t kClassId = 57;
    static constexpr char kClassName[] = "Joint";

    Joint(MemoryLabel label, ObjectCreationMode mode);
    // Releases the SDK joint through the scene that made it.
    ~Joint() override;
    int32_t getClassId() const override { return kClassId; }

    // Anchor at the top of the entity's drawn bounds (the origin without bounds), other anchor zero and
    // derived, axis x. Thresholds, bodiesCollide and the other body keep their values.
    void reset() override;
    // Owner link check; an other body that is the entity's own body is cleared; damaged stored values
    // (non-finite vectors, a negative or NaN threshold, a switch byte other than 0 and 1) are reported,
    // one error each, and repaired.
    void validate() override;
    // Component awake, then createOrUpdateJoint when the entity is active in the hierarchy, else
    // releaseJoint.
    void awake(int32_t mode) override;
    // Whatever the mode: releaseJoint.
    void onDeactivate(int32_t mode) override;

    // ---- the operations every kind carries ----
    // Store, then updateFrames with the axes, the anchors, or both.
    virtual void setAxis(const Vector3& value);
    virtual void setAnchor(const Vector3& value);
    virtual void setOtherAnchor(const Vector3& value);
    virtual void setDeriveOtherAnchor(bool value);
    // Stores the byte; the kinds also rewrite the live joint's collision flag.
    virtual void setBodiesCollide(bool value);
    // The joint's world anchor, axis and normal (unit, perpendicular) from the stored frame.
    virtual void computeWorldFrame(Vector3& worldAnchor, Vector3& worldAxis, Vector3& worldNormal);
    // Builds the kind's descriptor and loads it into the live SDK joint or creates one.
    virtual void createOrUpdateJoint() = 0;
    // Rebuilds the live joint's frames (kJointFrames... flags) from the stored settings; nothing unless the
    // entity is active and the SDK joint live.
    virtual void updateFrames(int32_t flags) = 0;

    const Vector3& getAxis() const { return axis; }
    const Vector3& getAnchor() const { return anchor; }
    const Vector3& getOtherAnchor() const { return otherAnchor; }
    bool getDeriveOtherAnchor() const { return deriveOtherAnchor != 0; }
    bool getBodiesCollide() const { return bodiesCollide != 0; }
    // Store; a live joint gets both thresholds, +infinity as kLargeBound.
    void setBreakingForce(float value);
    void setBreakingTorque(float value);
    float getBreakingForce() const { return breakingForce; }
    float getBreakingTorque() const { return breakingTorque; }
    // Stores the reference (none = the world), then createOrUpdateJoint when the entity is active.
    void setOtherBody(const ObjectReference& reference);
    // The other body, or null for none, a missing object or an object of another class.
    RigidBody* getOtherBody() const;
    const ObjectReference& getOtherBodyReference() const { return otherBody; }

    // The world point of the other side's anchor; with derive the stored other anchor is first recomputed
    // from the own anchor.
    Vector3 computeOtherAnchorWorld(bool derive);
    // The local frames of both sides (kJointFrames... flags) from the world frame.
    void fillDescriptorFrames(physicssdk::JointDescriptor& descriptor, int32_t flags);
    // The fields every kind shares: thresholds, user data, collision flag, both actors (the own body's in
    // the second entry when bodiesSwapped), the live joint released when its actors changed, and the
    // frames when none were built yet or no joint is live.
    void fillDescriptor(physicssdk::JointDescriptor& descriptor, bool bodiesSwapped);
    // Releases the live SDK joint (through the scene that made it, when that scene still exists).
    void releaseJoint();
    physicssdk::PhysicsJoint* getSdkJoint() const { return sdkJoint; }

    // The scene's joint-break report: the SDK releases the broken joint itself, so the component only
    // forgets it.
    void forgetBrokenSdkJoint();
    // A body's actor is about to go: a live joint that holds it is released and waits for the body.
    void releaseIfHoldingActor(const physicssdk::PhysicsActor* actor);
    // A body got an actor in the main scene: a joint that waits for it and belongs to it builds again.
    void rebuildIfWaitingFor(const RigidBody& body);
    bool isWaitingForBody() const { return waitingForBody != 0; }

    // Stored fields.
    uint8_t deriveOtherAnchor = 1;
    Vector3 anchor{0.0f, 0.0f, 0.0f};
    Vector3 otherAnchor{0.0f, 0.0f, 0.0f};
    Vector3 axis{1.0f, 0.0f, 0.0f};
    float breakingForce = kJointUnbreakable;
    float breakingTorque = kJointUnbreakable;
    uint8_t bodiesCollide = 0;
    // Resolved at each use through the instance-id map, so a destroyed body reads as none.
    ObjectReference otherBody;

protected:
    // The opening steps of createOrUpdateJoint: false (nothing to do) without a main scene or without an
    // own body (the warning reported); else the descriptor holds the live joint's settings when it can
    // be read (not broken).
    bool beginCreateOrUpdate(physicssdk::JointDescriptor& descriptor);
    // The closing step: the descriptor loaded into the live joint, else a new SDK joint created.
    void loadOrCreate(const physicssdk::JointDescriptor& descriptor);
    // The opening steps of updateFrames: false unless the entity is active and the joint live; else the
    // descriptor holds the live settings.
    bool beginFrameUpdate(physicssdk::JointDescriptor& descriptor);
    // The closing steps of updateFrames: the rebuilt frames (own frames into side ownSide) loaded.
    void finishFrameUpdate(physicssdk::JointDescriptor& descriptor, int32_t flags, int32_t ownSide);
    // The live settings into descriptor when the joint is live and not broken.
    bool readLiveDescriptor(physicssdk::JointDescriptor& descriptor) const;
    // The live joint's collision flag set to value (nothing without a live joint), then the base store.
    void applyBodiesCollide(physicssdk::JointDescriptor& descriptor, bool value);
    // fillDescriptorFrames with the own body's frames in side ownSide (0 or 1) and the other's in the
    // other side.
    void buildFrames(physicssdk::JointDescriptor& descriptor, int32_t flags, int32_t ownSide);
    RigidBody* getOwnBody() const;
    // The other body when it takes part in the joint: resolved, its entity active, with an actor.
    RigidBody* otherBodyTakingPart() const;
    Transform* getTransform() const;

    // The stored head and tail every kind writes around its own fields.
    template <typename Kind> void transferHead(Kind& kind, JointHeadForm form);
    template <typename Kind> void transferTail(Kind& kind);

    physicssdk::PhysicsJoint* sdkJoint = nullptr;
    // The scene that made sdkJoint: the joint is released through it only while it is still the main scene.
    physicssdk::PhysicsScene* sdkJointScene = nullptr;
    uint8_t framesBuilt = 0;

private:
    // The link in the process-wide list of joints the body call-outs walk.
    struct RegistryLink : ListNode {
        Joint* owner = nullptr;
    };
    friend void releaseJointsOfActor(const physicssdk::PhysicsActor* actor);
    friend void rebuildJointsOfBody(const RigidBody& body);

    RegistryLink registryLink;
    // Set when a body's actor went and took the SDK joint along; cleared by every createOrUpdateJoint.
    uint8_t waitingForBody = 0;
};

// The component behind an SDK joint (its user data), or null.
Joint* jointOfSdkJoint(const physicssdk::PhysicsJoint* joint);

// The rigid body's call-outs: before its actor is released, and after it has a new actor in the main scene.
void releaseJointsOfActor(const physicssdk::PhysicsActor* actor);
void rebuildJointsOfBody(const RigidBody& body);

// Registers class 57 (abstract), registering Component first when it is missing.
void registerJointClass();

} // namespace vireo
