#pragma once
// The bases of every 2D joint component. PlanarJointBase (class 230, abstract, an enableable component)
// ties the Box2D body of its entity's PlanarRigidBody (body A) to the body of a connected PlanarRigidBody
// (body B) or, without one, to the world's static ground body. It owns at most one live Box2D joint and
// never changes that joint's kind in place: a setting Box2D cannot take over directly destroys the joint
// and builds a new one from the stored settings. PlanarAnchoredJointBase (class 229, abstract) adds the two
// anchor points; the concrete kinds (PlanarJointKinds.h) fill one Box2D definition each.
//
// A joint whose entity carries no PlanarRigidBody is refused with a warning: Box2D needs a body A.
// Main thread only.

#include "core/objects/ObjectReference.h"
#include "math/Vector.h"
#include "world/EnableableComponent.h"

#include <cstdint>

class b2Body;
class b2Joint;
struct b2JointDef;

namespace vireo {

class PlanarRigidBody;

// The warning of a joint whose connected body lies on its own entity (formatted with the entity's name).
inline constexpr char kPlanarJointSameBodyWarning[] =
    "The 2D joint on '%s' connects its rigid body to itself; no joint is made";
// The warning of a joint on an entity without a 2D rigid body (formatted with the entity's name).
inline constexpr char kPlanarJointWithoutBodyWarning[] =
    "The 2D joint on '%s' needs a 2D rigid body on its entity; no joint is made";

class PlanarJointBase : public EnableableComponent {
public:
    static constexpr int32_t kClassId = 230;
    static constexpr char kClassName[] = "PlanarJointBase";

    PlanarJointBase(MemoryLabel label, ObjectCreationMode mode);
    // Destroys a Box2D joint that is still live (the deactivation normally did that already).
    ~PlanarJointBase() override;
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void awake(int32_t mode) override;
    void onEnable() override;
    void onDisable() override;
    void onDeactivate(int32_t mode) override;

    // Builds the kind's definition and ends in createBox2DJoint.
    virtual void createJoint() = 0;
    // Destroys the live Box2D joint. The hinge and the slider remember their reference angle when
    // forgetReference is false and drop it when true.
    virtual void destroyJoint(bool forgetReference);
    // destroyJoint, then createJoint when the entity is active in the hierarchy and the component enabled.
    void recreateJoint(bool forgetReference);

    // The own rigid body's Box2D body (made on demand); null without a rigid body.
    b2Body* getOwnBox2DBody() const;
    // The connected rigid body's Box2D body (made on demand), else the ground body.
    b2Body* getConnectedBox2DBody() const;
    // The connected rigid body when the reference resolves to one.
    PlanarRigidBody* getConnectedRigidBody() const;

    int32_t getConnectedRigidBodyId() const { return connectedRigidBody.instanceId; }
    // Stores the id (0 clears it), then recreateJoint(true).
    void setConnectedRigidBody(int32_t instanceId);
    bool getCollideConnected() const { return collideConnected; }
    // Stores the flag, then recreateJoint(false).
    void setCollideConnected(bool value);
    b2Joint* getBox2DJoint() const { return box2DJoint; }

    VIREO_DECLARE_OBJECT_TRANSFERS();

protected:
    // The shared last step of every creation: bodies, collide flag and user data, CreateJoint, waking.
    void createBox2DJoint(b2JointDef& definition);
    // The preparation every kind runs first: the entity and a connected body's entity are active.
    bool isReadyForCreation() const;
    // Body B's angle minus body A's angle, in radians.
    float measureReferenceAngle() const;

    ObjectReference connectedRigidBody;
    bool collideConnected = false;
    b2Joint* box2DJoint = nullptr;

private:
    // The own PlanarRigidBody, or null with the warning reported.
    PlanarRigidBody* findOwnRigidBodyOrWarn() const;
    void recreateWhenActive();
};

class PlanarAnchoredJointBase : public PlanarJointBase {
public:
    static constexpr int32_t kClassId = 229;
    static constexpr char kClassName[] = "PlanarAnchoredJointBase";

    PlanarAnchoredJointBase(MemoryLabel label, ObjectCreationMode mode) : PlanarJointBase(label, mode) {}
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    void validate() override { checkConsistency(); }
    // The owner link, then non-finite anchors become (0, 0).
    virtual void checkConsistency();

    const Vector2& getAnchor() const { return anchor; }
    const Vector2& getConnectedAnchor() const { return connectedAnchor; }
    // Store the point; with a live joint, recreateJoint(false).
    virtual void setAnchor(const Vector2& value);
    virtual void setConnectedAnchor(const Vector2& value);

    VIREO_DECLARE_OBJECT_TRANSFERS();

protected:
    // The anchors scaled by the approximate world scales of the own entity and of the connected body's
    // entity (the unit scale against the ground body, where the connected anchor is a world position).
    Vector2 scaledAnchor() const;
    Vector2 scaledConnectedAnchor() const;

    Vector2 anchor{0.0f, 0.0f};
    Vector2 connectedAnchor{0.0f, 0.0f};
};

// The joint component behind a Box2D joint (its user data), or null.
PlanarJointBase* planarJointOfBox2DJoint(const b2Joint* joint);

void registerPlanarJointBaseClass();
void registerPlanarAnchoredJointBaseClass();

} // namespace vireo
