#pragma once
// The spring-damper effector: joins a point on one body to a point on another (either may be the world)
// and each step pushes them apart or pulls them together with a force that is a piecewise-linear function
// of their distance, plus a piecewise-linear damping term of their closing speed. The body-frame helpers
// below map points and directions between a body's mass frame and the world; the wheels and the joint core
// use them too.

#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/scenecore/SceneJoints.h"

namespace vireo::physicssdk {

class RigidBodyCore;

// World point of a point in the body's mass frame (the point itself without a body), and back; directions
// turn only.
Vector3 toWorld(const RigidBodyCore* body, const Vector3& point);
Vector3 toLocal(const RigidBodyCore* body, const Vector3& point);
Vector3 dirToWorld(const RigidBodyCore* body, const Vector3& direction);
Vector3 dirToLocal(const RigidBodyCore* body, const Vector3& direction);
// The velocity of the body's material point at r from its mass-frame origin: v + w x r (0 without a body).
Vector3 pointVelocity(const RigidBodyCore* body, const Vector3& r);

// The effector's spring and damper settings and its two world anchors, in the order of the effector
// descriptor.
struct SpringDamperSettings {
    Vector3 worldAnchor0{0.0f, 0.0f, 0.0f};
    Vector3 worldAnchor1{0.0f, 0.0f, 0.0f};
    float compressSaturateDistance = 0.0f;
    float restDistance = 0.0f;
    float stretchSaturateDistance = 0.0f;
    float maxCompressForce = 0.0f;
    float maxStretchForce = 0.0f;
    float compressSaturateVelocity = 0.0f;
    float stretchSaturateVelocity = 0.0f;
    float maxCompressDamping = 0.0f;
    float maxStretchDamping = 0.0f;
};

class SpringDamperEffector final : public EffectorBase {
public:
    SpringDamperEffector() = default;

    // The bodies with their attachment points given in the world.
    void setBodies(RigidBodyCore* first, const Vector3& worldPoint0, RigidBodyCore* second,
                   const Vector3& worldPoint1);
    void getBodies(RigidBodyCore*& first, Vector3& worldPoint0, RigidBodyCore*& second,
                   Vector3& worldPoint1) const;
    void setLinearSpring(float compressSaturate, float rest, float stretchSaturate, float maxCompress,
                         float maxStretch);
    void getLinearSpring(float& compressSaturate, float& rest, float& stretchSaturate, float& maxCompress,
                         float& maxStretch) const;
    void setLinearDamper(float compressSaturate, float stretchSaturate, float maxCompress, float maxStretch);
    void getLinearDamper(float& compressSaturate, float& stretchSaturate, float& maxCompress,
                         float& maxStretch) const;
    // The world anchors and the nine values; the bodies are not written.
    void saveToDescriptor(SpringDamperSettings& descriptor) const;
    // Pushes -F dt at the first point and F dt at the second onto the awake, non-kinematic bodies.
    void apply() override;

    // The spring's force at distance d and the damper's at damping input u (positive pulls together).
    float springForce(float d) const;
    float dampingForce(float u) const;

    Vector3 anchor0{0.0f, 0.0f, 0.0f};
    Vector3 anchor1{0.0f, 0.0f, 0.0f};
    float compressSaturateDistance = 0.0f;
    float restDistance = 0.0f;
    float stretchSaturateDistance = 0.0f;
    float maxCompressForce = 0.0f;
    float maxStretchForce = 0.0f;
    float compressSaturateVelocity = 0.0f;
    float stretchSaturateVelocity = 0.0f;
    float maxCompressDamping = 0.0f;
    float maxStretchDamping = 0.0f;
};

} // namespace vireo::physicssdk
