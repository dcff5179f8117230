/*
 * Turns two anchored points and a set of force limits into one impulse per step. Anchors are
 * stored in each body's mass frame, so they follow the body; a null body stands for the world, and
 * its anchor is then a world point. Setting the bodies also registers the effector in their
 * observer lists, which has to stay in step with the two body pointers. At apply time the anchors
 * go back to the world, their distance and relative velocity feed the two force curves, and the
 * summed force times the scene's time step goes to both bodies with opposite signs.
 */
#include "physics-sdk/scenecore/SpringDamperEffector.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"

#include <initializer_list>

namespace vireo::physicssdk {

// ---- body frames ----

Vector3 toWorld(const RigidBodyCore* body, const Vector3& point) {
    if (body == nullptr) {
        return point;
    }
    Vector3 out;
    return body->massPose.rotation.rotateThenTranslate(out, point, body->massPose.position);
}

// Undoes toWorld in reverse order: the position comes off first, then the rotation. For an
// unrotated body at (5,0,0), world point (7,0,0) becomes (2,0,0).
Vector3 toLocal(const RigidBodyCore* body, const Vector3& point) {
    if (body == nullptr) {
        return point;
    }
    Vector3 offset;
    point.subtractInto(offset, body->massPose.position);
    return dirToLocal(body, offset);
}

Vector3 dirToWorld(const RigidBodyCore* body, const Vector3& direction) {
    if (body == nullptr) {
        return direction;
    }
    Vector3 out;
    return body->massPose.rotation.rotateInto(out, direction);
}

Vector3 dirToLocal(const RigidBodyCore* body, const Vector3& direction) {
    if (body == nullptr) {
        return direction;
    }
    Quaternion inverse;
    // The conjugate is the inverse rotation only while the pose's quaternion has unit length.
    body->massPose.rotation.conjugateInto(inverse);
    Vector3 out;
    return inverse.rotateInto(out, direction);
}

Vector3 pointVelocity(const RigidBodyCore* body, const Vector3& r) {
    if (body == nullptr) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    Vector3 turning;
    body->angularVelocity.crossInto(turning, r);
    Vector3 out;
    return body->linearVelocity.addInto(out, turning);
}

// ---- the effector base ----

EffectorBase::~EffectorBase() {
    // Takes this effector out of the observer lists of the bodies it still points to, so they keep
    // no pointer to a destroyed object.
    setBodies(nullptr, nullptr);
}

void EffectorBase::setBodies(RigidBodyCore* first, RigidBodyCore* second) {
    // The old bodies are dereferenced here, so they must still be alive or have been cleared
    // through forgetBody. Removing before adding keeps a body that is set again from gathering
    // extra entries. A body used in both slots is added twice, and this loop also visits it twice.
    for (RigidBodyCore* old : {body0, body1}) {
        if (old != nullptr) {
            old->observers.removeSwapLast(this, nullptr);
        }
    }
    body0 = first;
    body1 = second;
    for (RigidBodyCore* added : {body0, body1}) {
        if (added != nullptr) {
            added->observers.pushBack(this);
        }
    }
}

// Clears the pointers only and leaves the body's observer list alone. Afterwards neither setBodies
// nor the destructor touches that body.
void EffectorBase::forgetBody(const RigidBodyCore* body) {
    if (body0 == body) {
        body0 = nullptr;
    }
    if (body1 == body) {
        body1 = nullptr;
    }
}

void EffectorBase::release() {
    // The object is gone after this call, so no member may be used past it.
    sdkDelete(this);
}

// ---- the spring-damper ----

void SpringDamperEffector::setBodies(RigidBodyCore* first, const Vector3& worldPoint0, RigidBodyCore* second,
                                     const Vector3& worldPoint1) {
    EffectorBase::setBodies(first, second);
    // Converted with the poses at the time of the call; later movement of a body carries its
    // anchor along.
    anchor0 = toLocal(first, worldPoint0);
    anchor1 = toLocal(second, worldPoint1);
}

void SpringDamperEffector::getBodies(RigidBodyCore*& first, Vector3& worldPoint0, RigidBodyCore*& second,
                                     Vector3& worldPoint1) const {
    first = body0;
    second = body1;
    worldPoint0 = toWorld(body0, anchor0);
    worldPoint1 = toWorld(body1, anchor1);
}

void SpringDamperEffector::setLinearSpring(float compressSaturate, float rest, float stretchSaturate,
                                           float maxCompress, float maxStretch) {
    compressSaturateDistance = compressSaturate;
    restDistance = rest;
    stretchSaturateDistance = stretchSaturate;
    maxCompressForce = maxCompress;
    maxStretchForce = maxStretch;
}

void SpringDamperEffector::getLinearSpring(float& compressSaturate, float& rest, float& stretchSaturate,
                                           float& maxCompress, float& maxStretch) const {
    compressSaturate = compressSaturateDistance;
    rest = restDistance;
    stretchSaturate = stretchSaturateDistance;
    maxCompress = maxCompressForce;
    maxStretch = maxStretchForce;
}

void SpringDamperEffector::setLinearDamper(float compressSaturate, float stretchSaturate, float maxCompress,
                                           float maxStretch) {
    compressSaturateVelocity = compressSaturate;
    stretchSaturateVelocity = stretchSaturate;
    maxCompressDamping = maxCompress;
    maxStretchDamping = maxStretch;
}

void SpringDamperEffector::getLinearDamper(float& compressSaturate, float& stretchSaturate,
                                           float& maxCompress, float& maxStretch) const {
    compressSaturate = compressSaturateVelocity;
    stretchSaturate = stretchSaturateVelocity;
    maxCompress = maxCompressDamping;
    maxStretch = maxStretchDamping;
}

void SpringDamperEffector::saveToDescriptor(SpringDamperSettings& descriptor) const {
    RigidBodyCore* first = nullptr;
    RigidBodyCore* second = nullptr;
    // The anchors are worked out from the current poses, so they differ from the points given to
    // setBodies once a body has moved. The two body pointers are dropped.
    getBodies(first, descriptor.worldAnchor0, second, descriptor.worldAnchor1);
    descriptor.compressSaturateDistance = compressSaturateDistance;
    descriptor.restDistance = restDistance;
    descriptor.stretchSaturateDistance = stretchSaturateDistance;
    descriptor.maxCompressForce = maxCompressForce;
    descriptor.maxStretchForce = maxStretchForce;
    descriptor.compressSaturateVelocity = compressSaturateVelocity;
    descriptor.stretchSaturateVelocity = stretchSaturateVelocity;
    descriptor.maxCompressDamping = maxCompressDamping;
    descriptor.maxStretchDamping = maxStretchDamping;
}

// Signed along the line from the first point to the second: negative draws the points together,
// positive drives them apart.
float SpringDamperEffector::springForce(float d) const {
    if (d > restDistance) {
        if (!(maxStretchForce > 0.0f)) {
            return 0.0f;
        }
        // With rest 2, saturation 4 and maximum 10, distance 3 gives -10 * 1 / 2 = -5, and from 4
        // on it stays at -10. The division is reached only when rest < d < saturation, so the
        // divisor is above zero.
        return d < stretchSaturateDistance
                   ? -maxStretchForce * (d - restDistance) / (stretchSaturateDistance - restDistance)
                   : -maxStretchForce;
    }
    if (!(maxCompressForce > 0.0f)) {
        return 0.0f;
    }
    // Both differences are negative here, so the result is positive: with saturation 1, rest 2 and
    // maximum 10, distance 1.5 gives 10 * -0.5 / -1 = 5. A saturation distance not below rest
    // leaves no ramp, only the full force.
    return d > compressSaturateDistance
               ? maxCompressForce * (d - restDistance) / (compressSaturateDistance - restDistance)
               : maxCompressForce;
}

// Same sign rule as springForce, so the result opposes the motion: separating points (u above 0)
// get a negative force.
float SpringDamperEffector::dampingForce(float u) const {
    if (u > 0.0f) {
        if (!(maxStretchDamping > 0.0f)) {
            return 0.0f;
        }
        return u < stretchSaturateVelocity ? -u * maxStretchDamping / stretchSaturateVelocity
                                           : -maxStretchDamping;
    }
    if (!(maxCompressDamping > 0.0f)) {
        return 0.0f;
    }
    // The ramp needs a negative compressSaturateVelocity: with -2 and maximum 10, u = -1 gives 5.
    // At or below -2 the force stays at 10.
    return u > compressSaturateVelocity ? u * maxCompressDamping / compressSaturateVelocity
                                        : maxCompressDamping;
}

void SpringDamperEffector::apply() {
    const Vector3 p0 = toWorld(body0, anchor0);
    const Vector3 p1 = toWorld(body1, anchor1);
    Vector3 r0;
    Vector3 r1;
    // Without a body r0 stays unset, which is fine because pointVelocity returns zero before
    // reading it.
    if (body0 != nullptr) {
        p0.subtractInto(r0, body0->massPose.position);
    }
    if (body1 != nullptr) {
        p1.subtractInto(r1, body1->massPose.position);
    }
    const Vector3 va = pointVelocity(body0, r0);
    const Vector3 vb = pointVelocity(body1, r1);
    Vector3 delta;
    p1.subtractInto(delta, p0);
    const float d = delta.length();
    Vector3 direction{0.0f, 0.0f, 0.0f};
    // Coinciding points have no line to act along; the zero direction avoids dividing by zero and
    // makes the impulse zero whatever the curves return.
    if (d > 0.0f) {
        delta.scaledInto(direction, 1.0f / d);
    }
    Vector3 relative;
    vb.subtractInto(relative, va);
    // The damping input is the relative speed along the line times the distance.
    const float u = direction.dot(relative) * d;
    const float f = springForce(d) + dampingForce(u);
    // Without a scene the step is 0, and so is the impulse.
    const float dt = scene != nullptr ? scene->timeStep : 0.0f;
    Vector3 impulse;
    direction.scaledInto(impulse, f * dt);
    // Each side is tested on its own, so a sleeping or kinematic body gets nothing while the other
    // still receives its full impulse.
    if (body0 != nullptr && body0->isAwake() && !body0->isKinematic()) {
        Vector3 opposite;
        impulse.negatedInto(opposite);
        body0->addForceAtPoint(opposite, p0, kForceModeImpulse);
    }
    if (body1 != nullptr && body1->isAwake() && !body1->isKinematic()) {
        body1->addForceAtPoint(impulse, p1, kForceModeImpulse);
    }
}

} // namespace vireo::physicssdk
