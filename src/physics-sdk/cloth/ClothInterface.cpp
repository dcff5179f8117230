// The operations through which the public cloth object reads and changes particles (one by one or in
// bulk), holds, forces and pins, and the parameter setters with their rules. User indices are user
// vertex numbers and pass through externalToInternal.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/ParticleContacts.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

namespace {

// True only for a hold on a shape made through the interface. A hold made by the sweep also has
// the contact flag, and a hold at a world position has no shape.
bool interfaceHeldByShape(const ClothParticle& p) {
    return (p.flags & kParticleHeld) != 0 && p.heldShape != nullptr && (p.flags & kParticleInContact) == 0;
}

// A particle held at a world position or by a contact still counts as free, so an attachment to a
// shape may replace that hold.
bool interfaceFree(const ClothParticle& p) {
    return (p.flags & kParticleRemoved) == 0 && !interfaceHeldByShape(p);
}

// Old hold flags are cleared first so that nothing of an earlier hold survives. Without the
// two-way flag the hold is rigid, and projectHolds then sets the particle on its target without
// computing an impulse.
void interfaceApplyHoldFlags(ClothParticle& p, uint32_t holdFlags) {
    p.flags &= ~(kParticleInContact | kParticleHeldRigidly | kParticleHoldTearable);
    p.flags |= kParticleHeld;
    if ((holdFlags & kClothHoldTwoWay) == 0) {
        p.flags |= kParticleHeldRigidly;
    }
    if ((holdFlags & kClothHoldBreakable) != 0) {
        p.flags |= kParticleHoldTearable;
    }
}

} // namespace

bool ClothReceiveBuffers::isValid() const {
    // Positions and normals share one vertex count, so either of them calls for that output. A
    // count output without its data is refused just like data without its count.
    const bool vertexData = positions != nullptr || normals != nullptr;
    if ((vertexCountOut != nullptr) != vertexData || (indexCountOut != nullptr) != (indices != nullptr) ||
        (parentIndexCountOut != nullptr) != (parentIndices != nullptr)) {
        return false;
    }
    return (positions == nullptr || positionStride != 0) && (normals == nullptr || normalStride != 0) &&
           (indices == nullptr || indexStride != 0) && (parentIndices == nullptr || parentIndexStride != 0);
}

bool ClothSplitRecordBuffer::isValid() const {
    // A record with neither count nor data is valid, so a caller can set an empty one.
    if ((recordCountOut != nullptr) != (records != nullptr)) {
        return false;
    }
    return records == nullptr || recordStride != 0;
}

// ---- single particles ----

void CoreCloth::addForceToParticle(const Vector3& force, uint32_t u, uint32_t mode) {
    if ((flags & kClothStatic) != 0 || u >= externalToInternal.size()) {
        return;
    }
    ClothParticle& p = particles[externalToInternal[u]];
    if ((p.flags & kParticleRemoved) != 0) {
        return;
    }
    // Without a registry the step is 0, so forces and accelerations add nothing, while impulses
    // and velocity changes still work in full.
    const float step = registry != nullptr ? registry->getStepLength() : 0.0f;
    switch (mode) {
    case kClothForce:
        // A force acts over one step: force 10, inverse mass 0.5 and step 0.02 add 0.1 to the
        // velocity. An inverse mass of 0 leaves the particle unmoved.
        p.velocity = clothMadd(p.velocity, force, p.inverseMass * step);
        break;
    case kClothImpulse:
        p.velocity = clothMadd(p.velocity, force, p.inverseMass);
        break;
    case kClothVelocityChange:
        p.velocity = clothAdd(p.velocity, force);
        break;
    case kClothAcceleration:
        p.velocity = clothMadd(p.velocity, force, step);
        break;
    default:
        // An unknown mode leaves early, so the cloth is not woken for nothing.
        return;
    }
    wakeUp(wakeTimer);
}

// Writes the position alone: the predicted position and velocity stay as they were, the cloth is
// not woken, and an index out of range is ignored.
void CoreCloth::setPosition(const Vector3& position, uint32_t u) {
    if (u < externalToInternal.size()) {
        particles[externalToInternal[u]].position = position;
    }
}

// An index out of range gives the zero vector, which a caller cannot tell from a particle at the
// origin.
Vector3 CoreCloth::getPosition(uint32_t u) const {
    return u < externalToInternal.size() ? particles[externalToInternal[u]].position
                                         : Vector3{0.0f, 0.0f, 0.0f};
}

void CoreCloth::setVelocity(const Vector3& velocity, uint32_t u) {
    if (u < externalToInternal.size()) {
        particles[externalToInternal[u]].velocity = velocity;
    }
}

Vector3 CoreCloth::getVelocity(uint32_t u) const {
    return u < externalToInternal.size() ? particles[externalToInternal[u]].velocity
                                         : Vector3{0.0f, 0.0f, 0.0f};
}

void CoreCloth::attachToPosition(uint32_t u, const Vector3& worldPosition) {
    if (u < externalToInternal.size()) {
        attachParticleToPosition(externalToInternal[u], worldPosition);
    }
}

// Takes an internal particle index, unlike attachToPosition, which maps a user vertex first.
void CoreCloth::attachParticleToPosition(uint32_t particle, const Vector3& worldPosition) {
    if (particle >= particles.size()) {
        return;
    }
    ClothParticle& p = particles[particle];
    // A particle attached to a shape must be detached first, so that its references are given
    // back. One held at a world position can simply be given a new point.
    if ((p.flags & kParticleRemoved) != 0 || interfaceHeldByShape(p)) {
        return;
    }
    // With no shape, projectHolds reads attachPosition as a world point; a shape left over from a
    // contact would make it be taken as local.
    p.heldShape = nullptr;
    p.attachPosition = worldPosition;
    p.flags = (p.flags & ~kParticleInContact) | kParticleHeld | kParticleHeldRigidly;
    wakeUp(wakeTimer);
}

void CoreCloth::attachToShapeAt(uint32_t u, ShapeCore* shape, const Vector3& localPosition,
                                uint32_t holdFlags) {
    if (u < externalToInternal.size()) {
        attachParticleToShapeAt(externalToInternal[u], shape, localPosition, holdFlags);
    }
}

void CoreCloth::attachParticleToShapeAt(uint32_t particle, ShapeCore* shape, const Vector3& localPosition,
                                        uint32_t holdFlags) {
    if (particle >= particles.size() || shape == nullptr) {
        return;
    }
    ClothParticle& p = particles[particle];
    // Refusing a second attachment keeps one hold per particle, and so one reference to give back
    // when it ends.
    if ((p.flags & kParticleRemoved) != 0 || interfaceHeldByShape(p)) {
        return;
    }
    ClothCompartmentMirror* mirror = registry != nullptr ? registry->getMirror() : nullptr;
    if (mirror != nullptr) {
        if (p.heldShape != nullptr) {
            mirror->releaseMirror(this, p.heldShape);
        }
        // From here on the shape is the one the mirror supplies, so heldShape and the soft body's
        // links name that one and not the caller's. For this reason detachFromShape has to look
        // the mirror up before it compares.
        shape = mirror->acquireMirror(this, shape);
        if (shape == nullptr) {
            return;
        }
    }
    if (kind == kClothKindSoftBody) {
        // One reference is taken per attached particle, and detachParticle and detachFromShape
        // give it back. The sweep filter skips the shapes in this set.
        softBodyShapeLinks.addRef(shape);
    }
    p.heldShape = shape;
    // The point is in the shape's frame, and projectHolds applies the current pose in each pass,
    // so the hold moves with the shape.
    p.attachPosition = localPosition;
    interfaceApplyHoldFlags(p, holdFlags);
    wakeUp(wakeTimer);
}

void CoreCloth::detachParticle(uint32_t u) {
    if (u >= externalToInternal.size()) {
        return;
    }
    ClothParticle& p = particles[externalToInternal[u]];
    // This must come before the flags and the shape are cleared, since both are needed to tell
    // whether there is a reference to give back. A mere contact also has a shape but took no
    // reference.
    if (p.heldShape != nullptr && (p.flags & kParticleHeld) != 0) {
        ClothCompartmentMirror* mirror = registry != nullptr ? registry->getMirror() : nullptr;
        if (mirror != nullptr) {
            mirror->releaseMirror(this, p.heldShape);
        }
        if (kind == kClothKindSoftBody && softBodyShapeLinks.contains(p.heldShape)) {
            softBodyShapeLinks.releaseRef(p.heldShape);
        }
    }
    p.flags &= ~(kParticleHeld | kParticleHeldRigidly | kParticleHoldTearable);
    p.heldShape = nullptr;
    wakeUp(wakeTimer);
}

uint32_t CoreCloth::getHoldState(uint32_t u) const {
    if (u >= externalToInternal.size()) {
        return kClothHoldNone;
    }
    const ClothParticle& p = particles[externalToInternal[u]];
    // A hold that the sweep made for a contact is reported as no hold, because the user did not
    // ask for it.
    if ((p.flags & kParticleHeld) == 0 || (p.flags & kParticleInContact) != 0) {
        return kClothHoldNone;
    }
    return p.heldShape != nullptr ? kClothHoldShape : kClothHoldWorld;
}

ShapeCore* CoreCloth::getHoldShape(uint32_t u) const {
    // getHoldState has already rejected an index out of range, so the lookup here cannot run past
    // the array.
    return getHoldState(u) == kClothHoldShape ? particles[externalToInternal[u]].heldShape : nullptr;
}

Vector3 CoreCloth::getHoldPosition(uint32_t u) const {
    if (getHoldState(u) != kClothHoldNone) {
        // The point is local to the shape for a shape hold and in world space for a world hold;
        // getHoldState tells which.
        return particles[externalToInternal[u]].attachPosition;
    }
    reportPhysicsError(kPhysicsErrorWarning, __FILE__, __LINE__, nullptr, "cloth vertex %u is not held", u);
    // After the warning the caller still gets the vertex position, or the zero vector if the index
    // is out of range.
    return getPosition(u);
}

void CoreCloth::pinParticle(uint32_t u, float duration, float weight) {
    // The comparisons are written negated so that a NaN is refused as well.
    if (!(weight > 0.0f) || !(duration >= 0.0f) || u >= externalToInternal.size()) {
        return;
    }
    const uint32_t particle = externalToInternal[u];
    const float release = clock + duration;
    for (ClothPin& pin : pins) {
        if (pin.particle == particle) {
            // A particle has one pin at most, and pinning it again replaces the release time,
            // which can also bring it forward: pinned at clock 5 for 2 it is due at 7, and pinned
            // again at 6 for 0.5 it is due at 6.5.
            pin.releaseTime = release;
            return;
        }
    }
    pins.pushBack(ClothPin{particle, release});
    particles[particle].flags |= kParticlePinned;
}

bool CoreCloth::tearParticle(uint32_t u, const Vector3* normal) {
    // Tearing needs a mesh made tearable as well as a cloth that is not static; the kind then
    // chooses the split routine.
    if ((flags & kClothStatic) != 0 || u >= externalToInternal.size() ||
        (meshFlags & kClothMeshTearable) == 0) {
        return false;
    }
    const uint32_t particle = externalToInternal[u];
    return kind == kClothKindCloth ? splitClothParticle(particle, normal)
                                   : splitSoftBodyParticle(particle, normal);
}

// ---- the whole cloth ----

void CoreCloth::addForces(const ClothForceArray& forces) {
    if ((flags & kClothStatic) != 0 || forces.data == nullptr) {
        return;
    }
    const float step = registry != nullptr ? registry->getStepLength() : 0.0f;
    // The stride is rounded down to whole 32-bit words, so 14 becomes 12. A stride of 0 gives each
    // particle the first vector.
    const size_t stride = forces.stride & ~3u;
    const auto* bytes = static_cast<const uint8_t*>(forces.data);
    for (uint32_t i = 0; i < particles.size(); ++i) {
        ClothParticle& p = particles[i];
        Vector3 f;
        // Copying bytes avoids any demand on the alignment of the caller's buffer. The vector is
        // read even for a removed particle, so the buffer must cover the whole particle array.
        std::memcpy(&f, bytes + stride * i, sizeof(f));
        if ((p.flags & kParticleRemoved) != 0) {
            continue;
        }
        switch (forces.mode) {
        case kClothForce:
            p.velocity = clothMadd(p.velocity, f, p.inverseMass * step);
            break;
        case kClothImpulse:
            p.velocity = clothMadd(p.velocity, f, p.inverseMass);
            break;
        case kClothVelocityChange:
            p.velocity = clothAdd(p.velocity, f);
            break;
        case kClothAcceleration:
            p.velocity = clothMadd(p.velocity, f, step);
            break;
        default:
            // The mode is the same for the whole array, so an unknown one leaves at the first live
            // particle, before any velocity has changed.
            return;
        }
    }
    wakeUp(wakeTimer);
}

void CoreCloth::setPositions(const void* buffer, uint32_t stride) {
    if (buffer == nullptr || stride < 4) {
        return;
    }
    // The buffer is in user vertex order and needs one position for each user vertex. Where
    // several vertices map to one particle, the last one written stays.
    for (uint32_t u = 0; u < externalToInternal.size(); ++u) {
        std::memcpy(&particles[externalToInternal[u]].position,
                    static_cast<const uint8_t*>(buffer) + size_t(u) * stride, sizeof(Vector3));
    }
}

void CoreCloth::getPositions(void* buffer, uint32_t stride) const {
    if (buffer == nullptr || stride < 4) {
        return;
    }
    // Vertices that share a particle each receive its position, so the output has one entry per
    // user vertex.
    for (uint32_t u = 0; u < externalToInternal.size(); ++u) {
        std::memcpy(static_cast<uint8_t*>(buffer) + size_t(u) * stride,
                    &particles[externalToInternal[u]].position, sizeof(Vector3));
    }
}

void CoreCloth::setVelocities(const void* buffer, uint32_t stride) {
    if (buffer == nullptr || stride < 4) {
        return;
    }
    // As with setPositions, the cloth is not woken; a caller that wants it to move at once has to
    // wake it.
    for (uint32_t u = 0; u < externalToInternal.size(); ++u) {
        std::memcpy(&particles[externalToInternal[u]].velocity,
                    static_cast<const uint8_t*>(buffer) + size_t(u) * stride, sizeof(Vector3));
    }
}

void CoreCloth::getVelocities(void* buffer, uint32_t stride) const {
    if (buffer == nullptr || stride < 3) {
        return;
    }
    for (uint32_t u = 0; u < externalToInternal.size(); ++u) {
        std::memcpy(static_cast<uint8_t*>(buffer) + size_t(u) * stride,
                    &particles[externalToInternal[u]].velocity, sizeof(Vector3));
    }
}

// Unlike getPositions this copies in internal particle order without the vertex map, and returns
// how many positions were written.
uint32_t CoreCloth::getParticlePositions(void* buffer, uint32_t stride) const {
    if (buffer == nullptr || stride < 4) {
        return 0;
    }
    // The smaller count limits the copy, so with more particles than user vertices the surplus is
    // left out, and the buffer needs no more room than the vertex count.
    const uint32_t n =
        externalToInternal.size() < particles.size() ? externalToInternal.size() : particles.size();
    for (uint32_t i = 0; i < n; ++i) {
        std::memcpy(static_cast<uint8_t*>(buffer) + size_t(i) * stride, &particles[i].position,
                    sizeof(Vector3));
    }
    return n;
}

void CoreCloth::attachToShape(ShapeCore* shape, uint32_t holdFlags) {
    if (shape == nullptr) {
        return;
    }
    for (uint32_t i = 0; i < particles.size(); ++i) {
        ClothParticle& p = particles[i];
        Vector3 corrected;
        Vector3 normal;
        // Only particles that touch the shape within half the thickness are attached; those
        // already attached to a shape keep their hold.
        if (interfaceFree(p) &&
            collideParticleWithShape(*shape, p.position, halfThickness, corrected, normal)) {
            // A free particle may still carry the shape of a contact. Clearing it first keeps
            // attachParticleToShapeAt from releasing a mirror for a shape that was never acquired
            // for this hold.
            p.flags &= ~kParticleHeld;
            p.heldShape = nullptr;
            // The hold point is the particle's present position, not the corrected one, so
            // attaching does not shift the particle.
            attachParticleToShapeAt(i, shape, clothInverseTransform(*shape->getGlobalPose(), p.position),
                                    holdFlags);
        }
    }
    wakeUp(wakeTimer);
}

void CoreCloth::attachToCollidingShapes(uint32_t holdFlags) {
    // The list must be gathered anew, because the cloth or the shapes may have moved since it was
    // last filled.
    gatherNearbyShapes();
    for (uint32_t i = 0; i < particles.size(); ++i) {
        ClothParticle& p = particles[i];
        if (!interfaceFree(p)) {
            continue;
        }
        for (uint32_t s = 0; s < nearbyShapeCount; ++s) {
            ShapeCore* shape = nearbyShapes[s];
            Vector3 corrected;
            Vector3 normal;
            // The cheap tests on triggers and groups come first, so the geometric test runs only
            // for shapes the cloth can collide with.
            if (shape->triggerBits() != 0 || !groupsCollide(shape->group) ||
                !collideParticleWithShape(*shape, p.position, halfThickness, corrected, normal)) {
                continue;
            }
            p.flags &= ~kParticleHeld;
            p.heldShape = nullptr;
            attachParticleToShapeAt(i, shape, clothInverseTransform(*shape->getGlobalPose(), p.position),
                                    holdFlags);
            // A particle is attached to one shape only: the first in list order that it touches.
            break;
        }
    }
    wakeUp(wakeTimer);
}

void CoreCloth::detachFromShape(ShapeCore* shape) {
    ClothCompartmentMirror* mirror = registry != nullptr ? registry->getMirror() : nullptr;
    if (mirror != nullptr) {
        // Particles refer to the mirrored shape, so the caller's pointer would match none of them.
        // If there is no mirrored shape, nothing is attached to it.
        shape = mirror->findMirror(this, shape);
    }
    if (shape == nullptr) {
        return;
    }
    bool any = false;
    for (ClothParticle& p : particles) {
        if (p.heldShape != shape) {
            continue;
        }
        // The match above also finds mere contacts. They lose the shape too, but only holds give
        // back references and count as a reason to wake the cloth.
        if ((p.flags & kParticleHeld) != 0) {
            any = true;
            if (mirror != nullptr) {
                mirror->releaseMirror(this, shape);
            }
            if (kind == kClothKindSoftBody && softBodyShapeLinks.contains(shape)) {
                softBodyShapeLinks.releaseRef(shape);
            }
        }
        p.flags &= ~(kParticleHeld | kParticleHeldRigidly);
        p.heldShape = nullptr;
    }
    // removeNearbyShape moves the last entry into the freed slot, so the index advances only when
    // nothing was removed; otherwise the moved entry would be skipped.
    for (uint32_t i = 0; i < nearbyShapeCount;) {
        if (nearbyShapes[i] == shape) {
            removeNearbyShape(shape);
        } else {
            ++i;
        }
    }
    if (any) {
        wakeUp(wakeTimer);
    }
}

// Works in two passes, because the share of each particle depends on the total mass in the sphere:
// the first collects particles and weights, the second changes velocities. A radius that is zero,
// negative or NaN does nothing.
void CoreCloth::applyForceInSphere(const Vector3& centre, const Vector3& direction, float magnitude,
                                   float radius, uint32_t mode, bool radial) {
    if ((flags & kClothStatic) != 0 || !(radius > 0.0f)) {
        return;
    }
    forceWeights.clear();
    float totalMass = 0.0f;
    const float rr = radius * radius;
    for (uint32_t i = 0; i < particles.size(); ++i) {
        const ClothParticle& p = particles[i];
        if ((p.flags & (kParticleHeld | kParticleRemoved)) != 0) {
            continue;
        }
        const float d2 = clothLengthSq(clothSub(p.position, centre));
        if (d2 < rr) {
            // The weight falls with the squared distance, from 1 at the centre to 0 at the rim: at
            // distance 1 in a radius of 2 it is 0.75.
            forceWeights.pushBack(ClothForceWeight{int32_t(i), 1.0f - d2 / rr});
            // A particle with zero inverse mass has no finite mass, so it adds nothing to the
            // total.
            totalMass += p.inverseMass != 0.0f ? 1.0f / p.inverseMass : 0.0f;
        }
    }
    if (forceWeights.empty()) {
        return;
    }
    float perWeight;
    if (mode == kClothForce || mode == kClothImpulse) {
        // Dividing by the total mass turns the force into a common change of velocity: 12 spread
        // over three particles of mass 2 gives 2 for each, before the weight. If no particle has a
        // finite mass, the magnitude is used as it stands.
        perWeight = totalMass != 0.0f ? magnitude / totalMass : magnitude;
    } else if (mode == kClothVelocityChange || mode == kClothAcceleration) {
        perWeight = magnitude;
    } else {
        return;
    }
    const float step = registry != nullptr ? registry->getStepLength() : 0.0f;
    for (const ClothForceWeight& fw : forceWeights) {
        ClothParticle& p = particles[uint32_t(fw.particle)];
        Vector3 v = radial ? clothSub(p.position, centre) : direction;
        const float length = std::sqrt(clothLengthSq(v));
        // The vector is normalized here, so the length of the direction does not count twice. A
        // particle exactly at the centre of a radial force has no direction and is not pushed.
        if (length > 0.0f) {
            v = clothScale(v, fw.weight * perWeight / length);
        }
        // Forces and accelerations act over the step, while impulses and velocity changes take
        // effect at once.
        if (mode == kClothForce || mode == kClothAcceleration) {
            v = clothScale(v, step);
        }
        p.velocity = clothAdd(p.velocity, v);
    }
    wakeUp(wakeTimer);
}

void CoreCloth::addForceAtPosition(const Vector3& centre, const Vector3& direction, float radius,
                                   uint32_t mode) {
    // The length of the direction vector serves as the magnitude, so (0, 3, 0) pushes upward with
    // 3.
    applyForceInSphere(centre, direction, std::sqrt(clothLengthSq(direction)), radius, mode, false);
}

void CoreCloth::addRadialForceAtPosition(const Vector3& centre, float magnitude, float radius,
                                         uint32_t mode) {
    // The zero direction is a filler: in radial mode each particle is pushed along the line from
    // the centre to itself.
    applyForceInSphere(centre, Vector3{0.0f, 0.0f, 0.0f}, magnitude, radius, mode, true);
}

void CoreCloth::setAnchorPositions(const void* data, uint32_t stride) {
    particleGraph.setAnchorPositions(data, particles.size(), stride, externalToInternal.data(),
                                     externalToInternal.size());
    // New anchors should also count for a cloth at rest, so it is woken; the three setters below
    // do the same.
    wakeUp(wakeTimer);
}

void CoreCloth::setAnchorNormals(const void* data, uint32_t stride) {
    particleGraph.setAnchorNormals(data, particles.size(), stride, externalToInternal.data(),
                                   externalToInternal.size());
    wakeUp(wakeTimer);
}

void CoreCloth::setGraphAttachments(const void* data, uint32_t stride) {
    particleGraph.setAttachments(data, particles.size(), stride, externalToInternal.data(),
                                 externalToInternal.size());
    wakeUp(wakeTimer);
}

void CoreCloth::setGraphAttachmentsAndDisableSmoothing(const void* data, uint32_t stride) {
    particleGraph.setAttachmentsAndDisableSmoothing(data, particles.size(), stride, externalToInternal.data(),
                                                    externalToInternal.size());
    wakeUp(wakeTimer);
}

// ---- parameters ----

void CoreCloth::setThickness(float t) {
    // A negative or NaN thickness is ignored and the old one stays. The value is stored halved, as
    // the distance kept on one side of the particle: 0.02 becomes 0.01.
    if (t >= 0.0f) {
        halfThickness = t * 0.5f;
    }
}

void CoreCloth::setSelfCollisionThickness(float t) {
    // Self-collision keeps the full value, as the distance between two particles covers half the
    // thickness of each.
    if (t >= 0.0f) {
        selfContactDistance = t;
    }
}

bool CoreCloth::setReceiveBuffers(const ClothReceiveBuffers& record) {
    // The check comes before the assignment, so a refused record leaves the earlier buffers in
    // force.
    if (!record.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "a cloth's receive buffers need their count outputs and non-zero strides");
        return false;
    }
    // The record holds pointers to the caller's memory, which must stay valid for as long as the
    // cloth writes there.
    receiveBuffers = record;
    return true;
}

bool CoreCloth::setClothSplitBuffer(const ClothSplitRecordBuffer& record) {
    if (!record.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "a cloth's split buffer needs its count output and a non-zero stride");
        return false;
    }
    // Cloth and soft body splits are kept in separate buffers, so setting one leaves the other
    // alone.
    clothSplitBuffer = record;
    return true;
}

bool CoreCloth::setSoftBodySplitBuffer(const ClothSplitRecordBuffer& record) {
    if (!record.isValid()) {
        reportPhysicsError(kPhysicsErrorInvalidParameter, __FILE__, __LINE__, nullptr,
                           "a soft body's split buffer needs its count output and a non-zero stride");
        return false;
    }
    softBodySplitBuffer = record;
    return true;
}

} // namespace vireo::physicssdk
