#pragma once
// What the object layer's actor core calls of the simulation side: the scene core an actor lives in, the
// body core of a dynamic actor, the shape cores (single or compound) and the shape objects in front of
// them, and the scene's change record. Interfaces only; the simulation side implements them. They live in
// the api namespace because the core layer's own records (geometry/) carry some of the same names.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/cooking/MassProperties.h"

#include <cstdint>

namespace vireo::physicssdk {

class PhysicsShape;
class PhysicsScene;
class ShapeDescriptor;

namespace api {

class ActorObject;
class ShapeCore;

// The body of a dynamic actor. Every value a setter stores is returned unchanged by its getter.
class BodyCore {
public:
    virtual ~BodyCore() = default;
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

// The front of one shape as the actor core uses it: its mass at unit density and its own mass settings,
// its interface, and the actor link.
class ShapeObject {
public:
    virtual ~ShapeObject() = default;
    // Frees the object the way its kind made it.
    virtual void destroy() = 0;
    virtual PhysicsShape* getInterface() = 0;
    // The shape's mass properties at density 1 in the actor's frame; false when it cannot give them.
    virtual bool computeMassProperties(MassProperties& out) const = 0;
    // The descriptor's mass (not above 0: none given) and density.
    virtual float getMass() const = 0;
    virtual float getDensity() const = 0;
    virtual void attachCore(ShapeCore* core) = 0;
    virtual void setActor(ActorObject* actor) = 0;
    // The kind's own initialisation from the descriptor; false when it fails.
    virtual bool initFromDescriptor(const ShapeDescriptor& descriptor) = 0;
};

// The compound kind of shape core.
inline constexpr uint32_t kShapeCoreCompound = 9;

// The simulation side of one shape, or of a compound of several.
class ShapeCore {
public:
    virtual ~ShapeCore() = default;
    // Frees the core the way its scene core made it (a member leaves its compound).
    virtual void destroy() = 0;
    virtual uint32_t getKind() const = 0;
    virtual ShapeObject* getObject() const = 0;
    // The single core's one object, or the members' objects of a compound.
    virtual ShapeObject* const* getObjectArray() const = 0;
    virtual PhysicsShape* getInterface() const = 0;
    virtual uint32_t getFlags() const = 0;
    virtual void setActorFlags(uint32_t flags) = 0;
    virtual void setGroup(uint16_t group) = 0;
    virtual void setBodyGroup(uint16_t group) = 0;
    virtual void setSharedWord(uint32_t word) = 0;
    virtual void refresh() = 0;
    // Marks the core as going away with its actor.
    virtual void markGoingWithActor() = 0;
    // Compound cores only (kind 9): the members; a member core leaves its compound when destroyed.
    virtual uint32_t getCount() const { return 0; }
    virtual ShapeCore* const* getMembers() const { return nullptr; }
    virtual void addMember(ShapeCore*) {}
};

// The record the actor core fills to create a shape core.
struct ShapeCoreDescriptor {
    uint32_t kind = 0;
    BodyCore* body = nullptr;
    ActorObject* owner = nullptr;
    ShapeCore* compound = nullptr; // the actor's current shape core: a new shape joins it when compound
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
    uint32_t capacity = 0; // compound cores
    ShapeObject* object = nullptr;
};

// The record the actor core fills to create a body core.
struct BodyCoreDescriptor {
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
};

// The simulation-side scene of a scene or of a compartment.
class SceneCore {
public:
    virtual ~SceneCore() = default;
    virtual ActorScene* getScene() = 0;
    virtual uint32_t getMode() const = 0;
    virtual ShapeCore* createShapeCore(const ShapeCoreDescriptor& descriptor) = 0;
    virtual BodyCore* createBody(const BodyCoreDescriptor& descriptor) = 0;
    virtual void useMaterial(uint16_t materialIndex) = 0;
};

// The shape objects of one kind (0-7): made by the kind's code for the actor core's shape factory. Null
// when the kind has none registered or the allocation fails.
using ShapeObjectMaker = ShapeObject* (*)(const ShapeDescriptor& descriptor);
void setShapeObjectMaker(uint32_t kind, ShapeObjectMaker maker);
ShapeObjectMaker getShapeObjectMaker(uint32_t kind);

} // namespace api
} // namespace vireo::physicssdk
