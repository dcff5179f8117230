#pragma once
// What the foundation's creation, cooking and character-controller code uses of the SDK's scenes, actors,
// shapes and sweep queries: interfaces only, implemented by the layers that build those objects.

#include "physics-sdk/api/PhysicsShape.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/geometry/ActorCore.h"
#include "physics-sdk/geometry/ShapeTypes.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsJoint;
class PhysicsScene;
class SdkRoot;
struct JointDescriptor;
namespace api {
class BodyCore;
}

// Body flags of an actor moved only through PhysicsActor::setKinematicTarget.
inline constexpr uint32_t kBodyFlagsKinematicMover = 0x980;
// Pair flags bit: the two shapes never collide.
inline constexpr uint32_t kPairFlagNeverCollide = 1;
// Shape-type filters of PhysicsScene::overlapBoxShapes.
inline constexpr uint32_t kShapeFilterStatic = 1;
inline constexpr uint32_t kShapeFilterDynamic = 2;
inline constexpr uint32_t kShapeFilterAll = 3;

struct BodyDescriptor {
    Matrix3x4 massFrame;
    float mass = 0.0f;
    Vector3 inertia{0.0f, 0.0f, 0.0f};
    Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    uint32_t bodyFlags = 0;
    uint32_t iterationCount = 0;
};

struct ActorDescriptor {
    Matrix3x4 globalPose;
    const BodyDescriptor* body = nullptr; // null for a static actor
    float density = 0.0f;
    const ShapeDescriptor* const* shapes = nullptr;
    uint32_t shapeCount = 0;
};

class PhysicsActor {
public:
    virtual ~PhysicsActor() = default;
    virtual PhysicsShape* const* shapes() const = 0;
    virtual void setKinematicTarget(const Vector3& position) = 0;
    virtual bool raiseActorFlag(uint32_t flag) = 0;
    virtual bool clearActorFlag(uint32_t flag) = 0;

    // ---- what the joints connecting the actor read and do (neutral answers for an actor without them) ----
    virtual PhysicsScene* getScene() const { return nullptr; }
    virtual Matrix3x4& getWorldPose(Matrix3x4& out) const { return out.initOptionalIdentity(1); }
    virtual Vector3& getWorldPosition(Vector3& out) const { return out.setZero(); }
    // True when the actor has a body.
    virtual bool isDynamic() const { return false; }
    // The body's angular velocity (zero without a body).
    virtual Vector3 getAngularVelocity() const { return Vector3{0.0f, 0.0f, 0.0f}; }
    // The actor core's body as the joint cores take it: null without one.
    virtual api::BodyCore* getBodyCore() const { return nullptr; }
    // The actor core's automatic wake-up: does nothing without a body or while the actor was put to sleep
    // in the current step.
    virtual void wakeCoreUp() {}
};

class PhysicsScene {
public:
    virtual ~PhysicsScene() = default;
    virtual PhysicsActor* createActor(const ActorDescriptor& descriptor) = 0;
    virtual void releaseActor(PhysicsActor* actor) = 0;
    virtual uint32_t shapeCount() const = 0;
    virtual uint32_t overlapBoxShapes(const MinMaxBox& box, uint32_t shapeFilter, uint32_t capacity,
                                      PhysicsShape** out, void* callback, uint32_t activeGroups,
                                      const uint32_t* groupsMask, void* cache) = 0;
    virtual uint32_t pairFlags(const PhysicsShape* a, const PhysicsShape* b) const = 0;
    // The joint of the descriptor's kind between its actors, or null (code 2 while another thread holds
    // the scene write lock, code 1 for a refused descriptor); released only through releaseJoint.
    virtual PhysicsJoint* createJoint(const JointDescriptor&) { return nullptr; }
    virtual void releaseJoint(PhysicsJoint*) {}
    // The SDK root that owns the scene (its parameters drive the debug drawing); null when none does.
    virtual SdkRoot* getSdk() const { return nullptr; }
};

// The sweep and closest-point queries of the process-wide object. Directions are unit vectors; a sweep
// returns true only for a hit within limit, and then fills its outputs.
class SweepQueryUtility {
public:
    virtual ~SweepQueryUtility() = default;
    virtual bool sweepBoxBox(const OrientedBox& moving, const OrientedBox& other, const Vector3& direction,
                             float limit, Vector3& impact, Vector3& normal, float& distance) = 0;
    virtual bool sweepBoxCapsule(const OrientedBox& box, const Segment& capsule, float radius,
                                 const Vector3& direction, float limit, float& distance, Vector3& normal) = 0;
    virtual bool sweepBoxSphere(const OrientedBox& box, const Vector3& centre, float radius,
                                const Vector3& direction, float limit, float& distance, Vector3& normal) = 0;
    virtual bool sweepCapsuleCapsule(const Segment& a, float radiusA, const Segment& b, float radiusB,
                                     const Vector3& direction, float limit, float& distance, Vector3& impact,
                                     Vector3& normal) = 0;
    virtual bool sweepSphereCapsule(const Vector3& centre, float radius, const Segment& capsule,
                                    float capsuleRadius, const Vector3& direction, float limit,
                                    float& distance, Vector3& impact, Vector3& normal) = 0;
    virtual bool sweepBoxTriangles(uint32_t count, const TriangleVertices* world, const float* edges,
                                   const uint32_t* flags, const MinMaxBox& box, const Vector3& direction,
                                   float limit, Vector3& impact, Vector3& normal, float& distance,
                                   uint32_t& hitIndex, uint32_t hint) = 0;
    virtual bool sweepCapsuleTriangles(uint32_t upAxis, uint32_t count, const TriangleVertices* world,
                                       const uint32_t* flags, const Vector3& centre, float radius,
                                       float height, const Vector3& direction, float limit, Vector3& impact,
                                       Vector3& normal, float& distance, uint32_t& hitIndex,
                                       uint32_t hint) = 0;
    virtual void closestPointOnBox(const Vector3& point, const Vector3& centre, const Vector3& halfExtents,
                                   const Matrix3x3& rotation, Vector3& closest) = 0;
    virtual void closestPointSegmentBox(const Segment& segment, const Vector3& centre,
                                        const Vector3& halfExtents, const Matrix3x3& rotation,
                                        float& parameter, Vector3& boxPoint) = 0;
};

} // namespace vireo::physicssdk
