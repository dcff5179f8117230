#pragma once
// Collider (class 56, abstract, a component): what every 3D collider kind shares. A collider owns at most
// one live SDK shape. The shape lies on the actor of the RigidBody the collider belongs to (its entity's
// own body, else the nearest active body up the transform parents) or, when there is none, on a static
// actor of its own in the main scene. The base keeps the material reference, the trigger and enabled
// switches, the shape's life cycle (build, destroy, rebuild), the part of the shape descriptor every kind
// fills the same way, the reactions to transform, layer and rigid-body changes, the swept-collision mesh
// of fast bodies, bounds and ray queries. Each kind supplies its own descriptor and size rules.
//
// Back pointers: a shape's user data is its collider; the user data of the actor it lies on is the owning
// RigidBody, or null for the collider's own static actor.
//
// The shape exists only while the owner entity is active in the hierarchy and the collider is enabled.
// Failures (an invalid descriptor, a body without an actor, a refused static actor, a non-finite pose)
// are reported as errors and leave the collider without a shape; later rebuilds try again.

#include "core/objects/ObjectReference.h"
#include "math/Bounds.h"
#include "math/Quaternion.h"
#include "math/Vector.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "world/entities/Component.h"

#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsActor;
class PhysicsShape;
class PhysicsHullMesh;
class ShapeDescriptor;
} // namespace physicssdk

class RigidBody;
class Transform;
struct PhysicsHit;

// The segment collider's class id: its shapes give no mass.
inline constexpr int32_t kSegmentColliderClassId = 140;

// The scale at which a shape's swept-collision mesh is built; also the sphere's and capsule's default
// radius.
inline constexpr float kSweptMeshScale = 0.5f;
// Transform change flags the colliders read: position, rotation, scale, parent changed, and the mark of a
// change a collider setter reports itself.
inline constexpr uint32_t kColliderChangePosition = 0x1;
inline constexpr uint32_t kColliderChangeRotation = 0x2;
inline constexpr uint32_t kColliderChangeScale = 0x8;
inline constexpr uint32_t kColliderChangeParent = 0x20;
inline constexpr uint32_t kColliderChangeBySetter = 0x80000000u;
// Shape flags the colliders add: the flag that triggers also carry while the manager's
// triggersWithoutFlag64 setting is 0, and the flag of shapes on a body in continuous dynamic mode.
inline constexpr uint32_t kShapeFlagTriggerExtra = 0x40;
inline constexpr uint32_t kShapeFlagSweptDynamic = 0x2000;

class Collider : public Component {
public:
    static constexpr int32_t kClassId = 56;
    static constexpr char kClassName[] = "Collider";

    Collider(MemoryLabel label, ObjectCreationMode mode);
    // Removes the shape through the base destroyShape: a kind with a clean-up of its own runs it in its
    // own destructor first (the kind's override cannot be reached from here).
    ~Collider() override;
    int32_t getClassId() const override { return kClassId; }

    void reset() override;
    // Owner link check; stored switch bytes other than 0 and 1 are reported and read as set.
    void validate() override;
    // Resolves the owner; builds the shape when the entity is active and the collider enabled, else
    // removes it.
    void awake(int32_t mode) override;
    // The entity left the active hierarchy or the collider is being destroyed: the shape goes.
    void onDeactivate(int32_t mode) override;
    // The entity's message-interest bits changed (see setMessageInterest).
    void onEntityFlagsChanged(uint32_t combinedFlags) override { setMessageInterest(combinedFlags); }
    uint32_t getEntityFlags() const override;

    // ---- the collider family's operations ----
    // Nothing when unchanged; else stores the value, removes the shape and builds a new one when the
    // entity is active and the collider is now enabled.
    virtual void setEnabled(bool value);
    // Whether the kind uses the material reference (the base: true).
    virtual bool supportsMaterial() const { return true; }
    // Stores the value; a live shape takes the trigger flags and its body recomputes its mass.
    virtual void setTriggerMode(bool value);
    // Centre and extents of the shape's world bounds; without a shape the transform's position and zero.
    virtual CenterExtentBox getWorldBounds() const;
    // Removes a live shape, fills the kind's descriptor and calls createShape; excluded is a departing
    // body the shape must not go onto.
    virtual void buildShape(RigidBody* excluded) = 0;
    // Re-sends the scaled dimensions to the live shape.
    virtual void applyScale() = 0;
    virtual void destroyShape();
    // With a shape: removes it and builds it again (perhaps on another actor).
    virtual void rebuildShape();
    // The collider-to-body pose (scale never enters it); false, with an error, when it is not finite.
    virtual bool computeLocalPose(Transform& own, Transform& body, physicssdk::Matrix3x4& out) const;
    // The reaction to a transform change (flags of kColliderChange...).
    virtual void onTransformChanged(uint32_t flags);
    // Moves a static shape to the transform's pose.
    virtual void updateStaticPose();
    // Where the kind's shape lies in the world when it is static: the transform's pose (a kind adds its
    // centre and axis).
    virtual void getStaticFrame(Quaternion& rotation, Vector3& position) const;
    // The kind's swept-collision mesh at the scale; null for kinds without one.
    virtual physicssdk::PhysicsHullMesh* createSweptMesh(float scale) const {
        (void)scale;
        return nullptr;
    }

    // ---- the common shape builder and its helpers ----
    // Completes the descriptor (trigger flags, user data, material, group, pose, swept mesh) and creates
    // the shape on the body's actor or on a static actor of its own.
    void createShape(physicssdk::ShapeDescriptor& descriptor, bool useColliderMaterial, RigidBody* excluded);
    // The body a new shape goes onto: the entity's own active body, else the nearest up the parents.
    RigidBody* findRigidBody(const RigidBody* excluded) const;
    // The body whose actor carries the live shape; null without a shape or for a static one.
    RigidBody* getOwningRigidBody() const;
    // The live shape, built first when missing while the entity is active and the collider enabled.
    physicssdk::PhysicsShape* getShape();
    physicssdk::PhysicsShape* getLiveShape() const { return shape; }
    void buildShapeIfActive(RigidBody* excluded);
    // Stores the reference (with an error for a kind without material support) and re-applies the index.
    void setMaterial(const ObjectReference& reference);
    const ObjectReference& getMaterial() const { return material; }
    // The SDK index of the resolved material; 0 (the scene's default material) without one.
    uint16_t getMaterialIndex() const;
    // Mass and centre of the owning body recomputed from its shapes.
    void updateBodyMass();
    // A new swept mesh for the live shape of a body in a continuous mode, the old one released.
    void rebuildSweptMesh();
    // A parent change that changes the body rebuilds the shape.
    void checkRigidBodyChange(uint32_t flags);
    // As computeLocalPose, with the collider's frame at the world point of a centre.
    bool computeCentredLocalPose(Transform& own, Transform& body, const Vector3& centre,
                                 physicssdk::Matrix3x4& out) const;
    // The static shape at the world point of a centre with the transform's rotation.
    void setStaticPoseWithCentre(const Vector3& centre);
    // The nearest point of the shape's world bounds (or of the transform's position) and its squared
    // distance.
    void nearestPointOnBounds(const Vector3& point, Vector3& closest, float& squaredDistance) const;
    // The shape's own ray test; false without a shape.
    bool raycast(const Vector3& origin, const Vector3& direction, float maximumDistance,
                 PhysicsHit& hit) const;
    // The entity's message-interest bits as the actor group of a static shape's actor.
    void setMessageInterest(uint32_t interestBits);

    bool isTrigger() const { return triggerMode != 0; }
    bool isEnabled() const { return enabled != 0; }
    // Entity active in the hierarchy and collider enabled: the shape may exist.
    bool mayHaveShape() const;
    Transform* getTransform() const;

    VIREO_DECLARE_OBJECT_TRANSFERS();

    // Stored fields.
    ObjectReference material;
    uint8_t triggerMode = 0;
    uint8_t enabled = 1;

protected:
    // A pose from a collider frame (world rotation and position) relative to a body transform; false
    // with an error when any of its entries is not finite.
    static bool relativePose(Transform& body, const Quaternion& frameRotation, const Vector3& framePosition,
                             physicssdk::Matrix3x4& out);
    // The shape on the static actor of this collider: its world pose.
    void setStaticFrame(const Quaternion& rotation, const Vector3& position);
    // Reports a stored switch byte other than 0 and 1 and reads it as set.
    void checkStoredSwitch(uint8_t& value, const char* field) const;

    physicssdk::PhysicsShape* shape = nullptr;
};

// The body (if any) whose actor carries a shape: the actor's user data.
RigidBody* rigidBodyOfActor(const physicssdk::PhysicsActor* actor);

void registerColliderClass();
void registerColliderMessageHandlers();

} // namespace vireo
