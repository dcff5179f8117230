#pragma once
// Joints as the SDK's users see them: the JointDescriptor every kind's descriptor extends (defaults and
// the common validity rules, with their tolerances), the joint flags and broken state, and the PhysicsJoint
// interface with the operations every kind carries. The kinds' type numbers are the scene core's
// (scenecore/JointTypes.h, re-exported here); the object layer's JointObject.h implements the interface.
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/public/ActorDescriptors.h"
#include "physics-sdk/public/JointRecords.h"
#include "physics-sdk/scenecore/JointTypes.h"

#include <cstdint>

namespace vireo::physicssdk {

class JointCoreInterface;
class PhysicsActor;
class PhysicsScene;

// JointCoreInterface::getJointState: the joint has broken (a break threshold was exceeded).
inline constexpr int32_t kJointStateBroken = 2;
// jointFlags bit 0: the two connected actors collide with each other; bit 1 is the core's and set by default.
inline constexpr uint32_t kJointFlagCollision = 1;
inline constexpr uint32_t kJointFlagCoreDefault = 2;
// Tolerance of the unit-length and perpendicularity rules of the local frames (squared lengths, dot).
inline constexpr double kJointFrameTolerance = 1.0e-3;
// Range of the solver factor.
inline constexpr float kJointSolverFactorMin = 0.5f;
inline constexpr float kJointSolverFactorMax = 10.0f;

// The common fields of every kind's descriptor. Owns no storage: the name text stays the caller's.
struct JointDescriptor {
    explicit JointDescriptor(int32_t kind) : type(kind) {}
    virtual ~JointDescriptor() = default;
    JointDescriptor(const JointDescriptor&) = default;
    JointDescriptor& operator=(const JointDescriptor&) = default;

    // The common defaults; type is kept.
    virtual void setToDefault();
    // The common rules: two different actors (one may be the world), each with a body; type below 10;
    // unit axes and normals perpendicular to each other within kJointFrameTolerance; break limits above
    // 0; solver factor within [kJointSolverFactorMin, kJointSolverFactorMax]; solver mode flag 0 or 1.
    // A NaN fails every rule it reaches.
    virtual bool isValid() const;

    int32_t type;
    PhysicsActor* actors[2] = {nullptr, nullptr}; // null is the world
    Vector3 localNormals[2] = {{1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
    Vector3 localAxes[2] = {{0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 1.0f}};
    Vector3 localAnchors[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float maxForce = kLargeBound;
    float maxTorque = kLargeBound;
    float solverFactor = 1.0f;
    uint32_t solverModeFlag = 0;
    void* userData = nullptr;
    const char* name = nullptr;
    uint32_t jointFlags = kJointFlagCoreDefault;
};

// The operations every joint kind carries. Getters take no lock and send nothing.
class PhysicsJoint {
public:
    virtual ~PhysicsJoint() = default;
    virtual void getActors(PhysicsActor*& actor0, PhysicsActor*& actor1) const = 0;
    // Refused when broken. The point becomes each actor's local anchor.
    virtual void setWorldAnchor(const Vector3& point) = 0;
    // Refused when broken or for a direction that is not finite or of zero length. Each actor's local
    // frame becomes the direction with a perpendicular normal.
    virtual void setWorldAxis(const Vector3& direction) = 0;
    // The midpoint of the two anchors in world space.
    virtual Vector3 getWorldAnchor() const = 0;
    // Actor 0's axis in world space.
    virtual Vector3 getWorldAxis() const = 0;
    virtual int32_t getState() const = 0;
    // Refused when broken or for a value below 0 or NaN.
    virtual void setBreakLimits(float maxForce, float maxTorque) = 0;
    virtual void getBreakLimits(float& maxForce, float& maxTorque) const = 0;
    virtual void setSolverFactor(float factor) = 0;
    virtual float getSolverFactor() const = 0;
    virtual void setSolverModeFlag(uint32_t flag) = 0;
    virtual bool getSolverModeFlag() const = 0;
    // movesWithSecond: the point moves with the second actor.
    virtual void setLimitOrigin(const Vector3& point, bool movesWithSecond) = 0;
    virtual bool getLimitOrigin(Vector3& out) const = 0;
    virtual bool appendLimitPlane(const Vector3& normal, const Vector3& pointInPlane, float restitution) = 0;
    virtual void clearLimitPlanes() = 0;
    virtual void rewindLimitPlanes() = 0;
    virtual bool limitPlanesRemain() const = 0;
    virtual bool nextLimitPlane(Vector3& normal, float& constant, float& restitution) = 0;
    virtual int32_t getType() const = 0;
    virtual PhysicsJoint* isType(int32_t type) = 0;
    virtual PhysicsScene* getScene() const = 0;
    virtual void setName(const char* name) = 0;
    virtual const char* getName() const = 0;
    // The kind's descriptor. Refused (code 1, nothing changed) when broken, for a descriptor of another
    // kind or an invalid one, or one naming an actor of another scene.
    virtual void applyDescriptor(const JointDescriptor& descriptor) = 0;
    // Fills the kind's descriptor from the core; dispatch and type are left as the caller set them.
    virtual void writeDescriptor(JointDescriptor& out) const = 0;
    // Stores the core in both places; only the factory calls it.
    virtual void attachCore(JointCoreInterface* core) = 0;

    void* userData = nullptr;
    JointCoreInterface* coreCopy = nullptr;
};

} // namespace vireo::physicssdk
