// A cloth against the scene's rigid shapes: the sweep phase that finds each particle's contact, the hold
// and contact-plane projections of every iteration, contact friction and the reactions that two-way
// coupling hands to the touched bodies.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/ParticleContacts.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

namespace vireo::physicssdk {

namespace {

// The wake counter a reaction gives the body it wakes.
constexpr float kClothBodyWakeCounter = 0.4f;
// The actor flag of an actor whose contacts with cloth push nothing.
constexpr uint32_t kActorFlagNoClothReaction = 0x2;
// Colours of a contact in attachPosition (read by the debug view): a swept hit, a resting contact.
constexpr Vector3 kContactColourSwept{0.0f, 0.0f, 1.0f};
constexpr Vector3 kContactColourResting{0.0f, 1.0f, 0.0f};

Vector3 contactsCentreOfMass(const RigidBodyCore& body) {
    return body.massPose.position;
}

} // namespace

// Velocity of the body's material at a world point: the linear velocity plus the spin crossed with
// the arm from the centre of mass. A shape without a body counts as standing still.
Vector3 bodyPointVelocity(const RigidBodyCore* body, const Vector3& point) {
    if (body == nullptr) {
        return Vector3{0.0f, 0.0f, 0.0f};
    }
    return clothAdd(body->linearVelocity,
                    clothCross(body->angularVelocity, clothSub(point, contactsCentreOfMass(*body))));
}

bool CoreCloth::shapePassesSweepFilter(ShapeCore& shape) const {
    // A soft body skips the shapes it is linked to; otherwise a contact would push its particles
    // out of the very shape that holds them.
    if ((kind == kClothKindSoftBody && softBodyShapeLinks.contains(&shape)) || coreLink.isCoreShape(&shape)) {
        return false;
    }
    if (!groupsCollide(shape.group) || shape.hasAnyFlag(kShapeFlagNoCollision | kShapeFlagTriggers)) {
        return false;
    }
    const ActorCore* actor = shape.getOwner();
    if (actor != nullptr && (actor->actorFlags & kActorFlagNoCollision) != 0) {
        return false;
    }
    return !shape.hasAnyFlag(kind == kClothKindCloth ? kShapeFlagNoClothCollision
                                                     : kShapeFlagNoSoftBodyCollision);
}

// One sweep record per particle passes through all nearby shapes, and its final state decides
// between no contact, removal, a contact plane and a hold. Both ends of the motion are shifted by
// -offset for the sweep, and the hit point is shifted back before anything is stored.
void CoreCloth::sweepAgainstShapes(const Vector3& offset) {
    // attachmentsMoved is cleared at the end of the pass, so it affects a single sweep, while the
    // flag affects each one.
    const bool currentPoseOnly = attachmentsMoved != 0 || (flags & kClothIgnoreShapeMotion) != 0;
    const uint32_t drains = kind == kClothKindCloth ? kShapeFlagClothDrain : kShapeFlagSoftBodyDrain;
    for (uint32_t i = 0; i < particles.size(); ++i) {
        ClothParticle& p = particles[i];
        if ((p.flags & (kParticleRemoved | kParticleHeld | kParticleHeldRigidly)) != 0) {
            continue;
        }
        ParticleSweep sweep;
        initParticleSweep(sweep, clothSub(p.position, offset), clothSub(p.predictedPosition, offset),
                          halfThickness);
        for (uint32_t s = 0; s < nearbyShapeCount; ++s) {
            ShapeCore* shape = nearbyShapes[s];
            if (shape != nullptr && shapePassesSweepFilter(*shape)) {
                sweepParticleAgainstShape(*shape, sweep, currentPoseOnly);
            }
        }
        // A hit time of -1 means nothing was touched. The contact of an earlier sweep must go
        // here, or the plane and friction passes would go on using its old plane and shape.
        if (sweep.hitTime == -1.0f) {
            if ((p.flags & kParticleInContact) != 0) {
                p.flags &= ~(kParticleInContact | kParticleHeld);
                p.heldShape = nullptr;
            }
            continue;
        }
        // Touching a drain removes the particle, so no contact is recorded for it.
        if ((sweep.hitShapeFlags & drains) != 0) {
            markRemoved(i);
            continue;
        }
        p.flags |= kParticleInContact;
        const Vector3 hitPoint = clothAdd(sweep.hitPoint, offset);
        // Up to time 1 the particle gets a world plane: normal (0, 1, 0) and hit point (3, 2, 5)
        // store the offset 2. Such a contact has no use for attachPosition as a hold point, so the
        // field carries the debug colour instead.
        if (sweep.hitTime <= 1.0f) {
            p.heldShape = sweep.hitShape;
            p.contactNormal = sweep.hitNormal;
            p.contactPlaneOffset = clothDot(sweep.hitNormal, hitPoint);
            p.attachPosition = sweep.hitTime != 1.0f ? kContactColourSwept : kContactColourResting;
        } else if (kind == kClothKindCloth) {
            // For a hit time above 1 a cloth particle is held at the hit point, stored in the
            // shape's frame so that it follows the shape. It has both the held and the contact
            // flag, which tells it apart from a hold the user made.
            p.flags |= kParticleHeld;
            p.heldShape = sweep.hitShape;
            p.attachPosition = clothInverseTransform(*sweep.hitShape->getGlobalPose(), hitPoint);
        }
    }
    attachmentsMoved = 0;
}

void CoreCloth::projectHolds(float dt) {
    bool wake = false;
    for (ClothParticle& p : particles) {
        if ((p.flags & kParticleRemoved) != 0 || (p.flags & kParticleHeld) == 0) {
            continue;
        }
        // Without a shape the stored point is already in world space; with one it is local and
        // goes through the shape's current pose.
        Vector3 target = p.attachPosition;
        float bodyWeight = 0.0f;
        if (p.heldShape != nullptr) {
            target = clothTransform(*p.heldShape->getGlobalPose(), p.attachPosition);
            if (p.heldShape->body != nullptr) {
                bodyWeight = p.heldShape->body->inverseMass;
                // One awake body among the holding shapes is enough to keep the whole cloth awake.
                wake = wake || p.heldShape->body->isAwake();
            }
        }
        // A rigid hold takes the target outright and leaves the impulse alone, so the body's mass
        // plays no part.
        if ((p.flags & kParticleHeldRigidly) != 0) {
            p.predictedPosition = target;
            continue;
        }
        const float w = p.inverseMass;
        // If neither side can move there is nothing to share out, and the division below would be
        // by zero.
        if (w + bodyWeight != 0.0f) {
            const Vector3 d = clothSub(target, p.predictedPosition);
            // The correction is split by inverse mass: with 1 for the particle and 3 for the body,
            // the particle covers a quarter of the gap. A shape without a body weighs in with 0,
            // so a movable particle goes all the way.
            p.predictedPosition = clothMadd(p.predictedPosition, d, w / (w + bodyWeight));
            // This overwrites the impulse, whereas the contact passes add to it. dt must not be
            // zero.
            p.impulse = clothScale(d, -1.0f / (w + bodyWeight) / dt);
        }
    }
    if (wake) {
        wakeUp(wakeTimer);
    }
}

void CoreCloth::projectContactPlanes(float dt) {
    for (ClothParticle& p : particles) {
        // Masking all three flags and comparing with the contact flag alone also rejects removed
        // and held particles in one test.
        if ((p.flags & (kParticleRemoved | kParticleHeld | kParticleInContact)) != kParticleInContact) {
            continue;
        }
        // Signed distance from the plane, negative behind it. With normal (0, 1, 0), offset 2 and
        // a predicted height of 1.5 this gives -0.5, and the particle is lifted back to 2.
        const float a = clothDot(p.predictedPosition, p.contactNormal) - p.contactPlaneOffset;
        if (a < 0.0f) {
            p.predictedPosition = clothMadd(p.predictedPosition, p.contactNormal, -a);
            if (p.inverseMass != 0.0f) {
                // The distance is negative here, so the added impulse points against the normal,
                // into the shape.
                p.impulse = clothMadd(p.impulse, p.contactNormal, a / p.inverseMass / dt);
            }
        }
    }
}

void CoreCloth::applyContactFriction() {
    if (friction == 0.0f) {
        return;
    }
    for (ClothParticle& p : particles) {
        if ((p.flags & (kParticleRemoved | kParticleHeld | kParticleInContact)) != kParticleInContact ||
            p.heldShape == nullptr) {
            continue;
        }
        // Friction works on the velocity relative to the touched surface, so a particle on a
        // moving body is dragged along instead of being braked to rest.
        const Vector3 vs = bodyPointVelocity(p.heldShape->body, p.position);
        const Vector3 vr = clothSub(p.velocity, vs);
        float vn = clothDot(vr, p.contactNormal);
        Vector3 vt = clothMadd(vr, p.contactNormal, -vn);
        const Vector3 f = clothScale(vt, friction);
        // Friction is the fraction of sliding speed lost per call: at 0.25 a slide of 4 becomes 3,
        // and at 1 it stops.
        vt = clothSub(vt, f);
        // Motion into the surface is dropped, while motion away from it is kept so that the
        // particle can leave.
        vn = maxFloat(vn, 0.0f);
        p.velocity = clothAdd(clothMadd(vt, p.contactNormal, vn), vs);
        if (p.inverseMass != 0.0f) {
            p.impulse = clothMadd(p.impulse, f, 1.0f / p.inverseMass);
        }
    }
}

void CoreCloth::applyBodyReaction(RigidBodyCore* body, const Vector3& impulse, const Vector3& point) {
    if (body == nullptr) {
        return;
    }
    const Vector3 dv = clothScale(impulse, body->inverseMass);
    // A sleeping body takes the linear change only if its squared size exceeds the sleep
    // threshold, so a faint touch does not disturb it.
    if (body->isAwake() || clothLengthSq(dv) > body->sleepLinearVelocitySq) {
        const Vector3 v = clothAdd(body->linearVelocity, dv);
        body->setLinearVelocity(v);
        if (body->sleepLinearVelocitySq <= clothLengthSq(v)) {
            body->wakeUp(kClothBodyWakeCounter);
        }
    }
    const Vector3 torque = clothCross(clothSub(point, contactsCentreOfMass(*body)), impulse);
    Vector3 dw;
    body->getWorldInverseInertia().transformInto(torque, dw);
    // The spin is judged on its own. If the linear part has just woken the body, even a small
    // change of spin is applied.
    if (!body->isAwake() && clothLengthSq(dw) <= body->sleepAngularVelocitySq) {
        return;
    }
    const Vector3 w = clothAdd(body->angularVelocity, dw);
    body->setAngularVelocity(w);
    if (body->sleepAngularVelocitySq <= clothLengthSq(w)) {
        body->wakeUp(kClothBodyWakeCounter);
    }
}

// The first nearbyShapeCount slots are the live ones; the array may be longer, and spare slots are
// reused before it grows. A null or already listed shape is ignored, and nearbyUserShapes is kept
// in step by index.
void CoreCloth::addNearbyShape(ShapeCore* shape) {
    if (shape == nullptr || (kind == kClothKindSoftBody && softBodyShapeLinks.contains(shape))) {
        return;
    }
    for (uint32_t i = 0; i < nearbyShapeCount && i < nearbyShapes.size(); ++i) {
        if (nearbyShapes[i] == shape) {
            return;
        }
    }
    if (nearbyShapeCount < nearbyShapes.size()) {
        nearbyShapes[nearbyShapeCount] = shape;
    } else {
        nearbyShapes.pushBack(shape);
    }
    if (nearbyUserShapes.size() < nearbyShapeCount + 1) {
        nearbyUserShapes.resize(nearbyShapeCount + 1, nullptr);
    }
    nearbyUserShapes[nearbyShapeCount] = shape;
    ++nearbyShapeCount;
}

void CoreCloth::removeNearbyShape(ShapeCore* shape) {
    for (uint32_t i = 0; i < nearbyShapeCount; ++i) {
        if (nearbyShapes[i] != shape) {
            continue;
        }
        // The last live entry fills the gap, so the order is not kept, and a caller looping by
        // index must look at the same index again after a removal.
        const uint32_t last = nearbyShapeCount - 1;
        nearbyShapes[i] = nearbyShapes[last];
        nearbyShapes[last] = nullptr;
        if (i < nearbyUserShapes.size() && last < nearbyUserShapes.size()) {
            nearbyUserShapes[i] = nearbyUserShapes[last];
            nearbyUserShapes[last] = nullptr;
        }
        --nearbyShapeCount;
        return;
    }
}

} // namespace vireo::physicssdk
