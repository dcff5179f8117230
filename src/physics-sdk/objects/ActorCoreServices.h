#pragma once
// What the object layer's actor core calls of the simulation side: the scene core an actor lives in, the
// body core of a dynamic actor, and the scene's change record, with the records the actor core fills to
// create shape and body cores. Shape cores are ShapeCoreInterface (ShapeCoreInterface.h), the shape
// objects in front of them ShapeObject (ShapeObject.h). Interfaces only; the simulation side implements
// them. They live in the api namespace because the core layer's own records (scenecore/) carry some of the
// same names.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/objects/ShapeCoreInterface.h"

#include <cstdint>

namespace vireo::physicssdk {

class ConvexMeshData;
class HeightFieldData;
class PhysicsScene;
class ShapeObject;
class SweepCache;
class SweepReport;
struct SweepHit;
class ShapeOwnerActor;
struct SweptMeshInternal;
class WheelShapeDescriptor;

namespace api {

class ActorObject;

// The body of a dynamic actor. Every value a setter stores is returned unchanged by its getter.
class BodyCoreInterface {
public:
    virtual ~BodyCoreInterface() = default;
    // Frees the body the way its scene core made it.
    virtual void destroy() = 0;
    virtual void getPosition(Vector3& out) const = 0;
    virtual void getOrientation(Quaternion& out) const = 0;
    virtual void setPosition(const Vector3& position) = 0;
    virtual void setOrientation(const Quaternion& orientation) = 0;
    virtual void setPose(const Vector3& position, const Quaternion& orientation) = 0;
    virtual void getLinearVelocity(Vector3& out) const = 0;
    virtual void setLinearVelocity(const Vector3& velocity) = 0;
    virtual void getAngularVelocity(Vector3& out) const = 0;
    virtual void setAngularVelocity(const Vector3& velocity) = 0;
    virtual void addForceAtPoint(const Vector3& force, const Vector3& point, int32_t mode) = 0;
    virtual void addForceAndTorque(const Vector3* force, const Vector3* torque, int32_t mode) = 0;
    virtual float getWakeCounter() const = 0;
    virtual void setWakeCounter(float value) = 0;
    virtual bool isSleeping() const = 0;
    virtual float getInverseMass() const = 0;
    virtual void setInverseMass(float value) = 0;
    virtual void getInverseInertia(Vector3& out) const = 0;
    virtual void setInverseInertia(const Vector3& value) = 0;
    virtual void getMassFramePosition(Vector3& out) const = 0;
    virtual void getMassFrameOrientation(Quaternion& out) const = 0;
    virtual void setMassFramePosition(const Vector3& position) = 0;
    virtual void setMassFrameOrientation(const Quaternion& orientation) = 0;
    virtual void setMassFrame(const Vector3& position, const Quaternion& orientation) = 0;
    virtual float getLinearDamping() const = 0;
    virtual void setLinearDamping(float value) = 0;
    virtual float getAngularDamping() const = 0;
    virtual void setAngularDamping(float value) = 0;
    virtual float getRestEnergyThreshold() const = 0;
    virtual void setRestEnergyThreshold(float value) = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setFlags(uint32_t flags) = 0;
    virtual float getRestLinearSpeedSquared() const = 0;
    virtual void setRestLinearSpeedSquared(float value) = 0;
    virtual float getRestAngularSpeedSquared() const = 0;
    virtual void setRestAngularSpeedSquared(float value) = 0;
    virtual float getAngularSpeedLimitSquared() const = 0;
    virtual void setAngularSpeedLimitSquared(float value) = 0;
    virtual uint32_t getSolverPassCount() const = 0;
    virtual void setSolverPassCount(uint32_t value) = 0;
    virtual float getMotionThreshold() const = 0;
    virtual void setMotionThreshold(float value) = 0;
    virtual void setKinematic(bool kinematic) = 0;
    virtual void moveToPosition(const Vector3& position) = 0;
    virtual void moveToOrientation(const Quaternion& orientation) = 0;
    virtual void moveToPose(const Vector3& position, const Quaternion& orientation) = 0;
    virtual float getReportThreshold() const = 0;
    virtual void setReportThreshold(float value) = 0;
    virtual void setBodyGroup(uint16_t group) = 0;
    virtual void raiseFlags(uint32_t bits) = 0;
};

// The record the actor core fills to create a shape core: the common values, then the kind's own.
struct ShapeCoreRecord {
    int32_t kind = 0;
    BodyCoreInterface* body = nullptr;
    ActorObject* owner = nullptr;
    // The actor's current shape core: a new shape joins it when it is a compound (kShapeOwnerOnly).
    ShapeCoreInterface* compound = nullptr;
    Vector3 localPosition{0.0f, 0.0f, 0.0f};
    Quaternion localOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    uint16_t actorGroup = 0;
    uint16_t bodyGroup = 0;
    uint32_t sharedShapeWord = 0;
    uint32_t actorFlags = 0;
    uint16_t group = 0;
    uint16_t materialIndex = 0;
    uint32_t flags = 0;
    float contactTolerance = 0.0f;
    SweptMeshInternal* sweptMesh = nullptr;
    uint32_t filterMask[4] = {0, 0, 0, 0};
    uint32_t auxiliaryWord = 0;
    uint32_t capacity = 0; // compound cores
    ShapeObject* object = nullptr;
    // The kinds' sizes: sphere and capsule radius, capsule height and flags, box half extents, the plane's
    // normal with its constant's sign flipped.
    float radius = 0.0f;
    float height = 0.0f;
    uint32_t capsuleFlags = 0;
    Vector3 dimensions{0.0f, 0.0f, 0.0f};
    Vector3 planeNormal{0.0f, 0.0f, 0.0f};
    float planeNegatedDistance = 0.0f;
    // The mesh kinds: the application's mesh object, the SDK-side data behind it (a convex mesh's data or
    // a triangle mesh, never owned), the mesh flag word and a triangle mesh's mode word.
    void* meshObject = nullptr;
    const ConvexMeshData* convexMesh = nullptr;
    TriangleMesh* triangleMesh = nullptr;
    uint32_t meshFlags = 0;
    uint32_t meshMode = 0;
    // A heightfield's grid (shared, not owned), its three scales, material settings and flags.
    const HeightFieldData* heightField = nullptr;
    float heightScale = 1.0f;
    float rowScale = 1.0f;
    float columnScale = 1.0f;
    uint16_t materialIndexHighBits = 0;
    uint16_t auxMaterialIndex = 0;
    uint32_t heightFieldFlags = 0;
    // A wheel's descriptor (kind 4 only): the scene core takes every wheel value from it.
    const WheelShapeDescriptor* wheel = nullptr;
};

// The record the actor core fills to create a body core.
struct BodyCoreRecord {
    Vector3 position{0.0f, 0.0f, 0.0f};
    Quaternion orientation{0.0f, 0.0f, 0.0f, 1.0f};
    Vector3 massFramePosition{0.0f, 0.0f, 0.0f};
    Quaternion massFrameOrientation{0.0f, 0.0f, 0.0f, 1.0f};
    float inverseMass = 1.0f;
    Vector3 inverseInertia{1.0f, 1.0f, 1.0f};
    Vector3 linearVelocity{0.0f, 0.0f, 0.0f};
    Vector3 angularVelocity{0.0f, 0.0f, 0.0f};
    float wakeCounter = 0.0f;
    float linearDamping = 0.0f;
    float angularDamping = 0.0f;
    float angularSpeedLimitSquared = 0.0f;
    float restLinearSpeedSquared = 0.0f;
    float restAngularSpeedSquared = 0.0f;
    float restEnergyThreshold = 0.0f;
    float motionThreshold = 0.0f;
    float sleepDamping = 0.0f;
    float reportThreshold = 0.0f;
    uint32_t solverPassCount = 0;
    uint32_t flags = 0;
    uint16_t bodyGroup = 0;
    ActorObject* owner = nullptr;
};

// The scene-side record of what changed on each actor since the scene last looked.
class SceneChangeTracker {
public:
    virtual ~SceneChangeTracker() = default;
    virtual void markActorChanged(const ActorObject* actor, uint32_t mask) = 0;
    virtual void forgetShape(const ShapeObject* shape) = 0;
};

// What an actor's scene offers its actors.
class ActorScene {
public:
    virtual ~ActorScene() = default;
    virtual uint32_t allocateActorId() = 0;
    virtual void freeActorId(uint32_t id) = 0;
    virtual uint32_t getStepNumber() const = 0;
    virtual SceneChangeTracker& getChangeTracker() = 0;
    // The scene as the application sees it.
    virtual PhysicsScene* getInterface() = 0;
    // The scene's object-event hook (1: a shape was created, 18: a shape release was asked; object may be
    // null).
    virtual void notifyObjectEvent(uint32_t event, void* object) = 0;
    // The scene's identity at the remote debugger link.
    virtual const void* getDebuggerIdentity() const = 0;
    // The one triangle-index buffer of the scene, refilled by each triangle collection of its shapes.
    virtual GrowableArray& getTriangleIndexBuffer() = 0;
};

// The simulation-side scene of a scene or of a compartment.
class SceneCoreInterface {
public:
    virtual ~SceneCoreInterface() = default;
    virtual ActorScene* getScene() = 0;
    virtual uint32_t getMode() const = 0;
    // The compartment's identity at the remote debugger link; null for a scene's own core.
    virtual const void* getCompartmentIdentity() const = 0;
    virtual ShapeCoreInterface* createShapeCore(const ShapeCoreRecord& descriptor) = 0;
    virtual BodyCoreInterface* createBody(const BodyCoreRecord& descriptor) = 0;
    virtual void useMaterial(uint16_t materialIndex) = 0;
    // A world box or capsule swept along motion against the scene's shapes of the group mask, the
    // sweeping actor's own left out; the arguments as PhysicsActor::sweepLinear takes them, with the
    // cache's data when there is a cache. Answers the number of hits written.
    virtual uint32_t sweepBox(const OrientedBox& box, const Vector3& motion, uint32_t flags, void* userData,
                              uint32_t capacity, SweepHit* hits, SweepReport* report, uint32_t groupMask,
                              const ActorObject* sweeping, void* cacheData) = 0;
    virtual uint32_t sweepCapsule(const Capsule& capsule, const Vector3& motion, uint32_t flags,
                                  void* userData, uint32_t capacity, SweepHit* hits, SweepReport* report,
                                  uint32_t groupMask, const ActorObject* sweeping, void* cacheData) = 0;
    // Refills the cache for the swept bounds.
    virtual void updateSweepCache(SweepCache* cache, const MinMaxBox& sweptBounds) = 0;
    // The groups a shape of the group collides with, one bit each.
    virtual uint32_t getGroupMask(uint16_t shapeGroup) const = 0;
};

} // namespace api
} // namespace vireo::physicssdk
