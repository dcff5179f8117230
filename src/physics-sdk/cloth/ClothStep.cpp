// The five phases of a cloth's step (gather, predict, sweep, iterate, finish) and the passes only they
// use: bounds, normals, damping, pressure, drag with attachments, pin timers and sleep counting.
#include "physics-sdk/cloth/ClothMath.h"
#include "physics-sdk/cloth/ClothUtilities.h"
#include "physics-sdk/cloth/CoreCloth.h"
#include "physics-sdk/cloth/RingShapeMatching.h"
#include "physics-sdk/cloth/SceneClothRegistry.h"
#include "physics-sdk/foundation/cooking/ClothMeshData.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"

#include <cmath>

namespace vireo::physicssdk {

namespace {

// The volume's gradient is a sixth of the summed face crosses, so a full Newton step on the volume error
// moves each particle by -6 C w g / sum(w |g|^2).
constexpr float kClothPressureGain = -6.0f;
// wakeUp(0) keeps the cloth awake for this long.
constexpr float kClothWakeEpsilon = 1.0e-6f;
// The scene flag bit that lets cloths gather shapes.
constexpr uint32_t kClothSceneCollides = 0x1;
// The hierarchical solver moves the particles all the way onto its level constraints.
constexpr float kClothHierarchyStiffness = 1.0f;

} // namespace

// ---- sleep ----

void CoreCloth::wakeUp(float counter) {
    // wakeTimer keeps the full waiting time and sleepCounter is what runs down. Callers that pass
    // wakeTimer back in therefore restart the countdown without changing its length.
    wakeTimer = counter > 0.0f ? counter : kClothWakeEpsilon;
    sleepCounter = wakeTimer;
}

// Clearing the velocities keeps a cloth that is woken later from resuming the motion it had when
// it fell asleep.
void CoreCloth::putToSleep() {
    sleepCounter = 0.0f;
    for (ClothParticle& p : particles) {
        p.velocity.setZero();
    }
}

// ---- bounds and normals ----

void CoreCloth::recomputeBounds(float t) {
    Vector3 a = externalAcceleration;
    if ((flags & kClothGravity) != 0 && registry != nullptr) {
        a = clothAdd(a, registry->getGravity());
    }
    // The whole wind vector is used here, while predict applies only its part along the particle's
    // normal, so the predicted box is an estimate and not the exact next position.
    a = clothAdd(a, windAcceleration);
    bounds.clearToEmpty();
    predictedBounds.clearToEmpty();
    for (const ClothParticle& p : particles) {
        if ((p.flags & kParticleRemoved) != 0) {
            continue;
        }
        bounds.includePoint(p.position);
        // Velocity is advanced first and the position then moves with the new velocity, the same
        // order predict uses.
        predictedBounds.includePoint(clothMadd(p.position, clothMadd(p.velocity, a, t), t));
    }
}

// Sums the raw cross products of the triangles around a particle. Their length is twice the
// triangle's area, so large triangles weigh more and a collapsed one adds nothing.
void CoreCloth::rebuildNormals(bool fromRestPositions) {
    if (kind != kClothKindCloth) {
        return;
    }
    for (ClothParticle& p : particles) {
        p.normal.setZero();
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = &primitiveIndices[3 * t];
        const Vector3& a = fromRestPositions ? particles[c[0]].restPosition : particles[c[0]].position;
        const Vector3& b = fromRestPositions ? particles[c[1]].restPosition : particles[c[1]].position;
        const Vector3& d = fromRestPositions ? particles[c[2]].restPosition : particles[c[2]].position;
        const Vector3 n = clothCross(clothSub(b, a), clothSub(d, a));
        for (uint32_t k = 0; k < 3; ++k) {
            particles[c[k]].normal = clothAdd(particles[c[k]].normal, n);
        }
    }
    for (ClothParticle& p : particles) {
        const float ll = clothLengthSq(p.normal);
        // A particle without triangles, or with cancelling ones, keeps its zero normal instead of
        // becoming NaN through the inverse root.
        if (ll > 0.0f && std::isfinite(ll)) {
            p.normal = clothScale(p.normal, fastInverseSqrt(ll));
        }
    }
}

// ---- gather ----

bool CoreCloth::groupsCollide(uint16_t shapeGroup) const {
    // Group 0xFFFF collides with everything. Other groups outside the flag table, or a cloth
    // without a scene, also count as colliding, so the table is read only with valid indices.
    if (shapeGroup == 0xFFFF || collisionGroup == 0xFFFF) {
        return true;
    }
    SceneCore* scene = getScene();
    if (scene == nullptr || shapeGroup >= kShapeGroupCount || collisionGroup >= kShapeGroupCount) {
        return true;
    }
    return scene->getGroupCollisionFlag(collisionGroup, shapeGroup);
}

void CoreCloth::gatherNearbyShapes() {
    if (registry == nullptr || getScene() == nullptr ||
        (registry->getSceneFlags() & kClothSceneCollides) == 0) {
        nearbyShapeCount = 0;
        return;
    }
    // The box spans the current and the predicted positions, so a shape that lies only in the
    // cloth's path is found too.
    MinMaxBox box = bounds;
    box.include(predictedBounds);
    // A core's push moves the particles by its length into what lies around.
    inflateBox(box, 2.0f * halfThickness + (hasCore() ? coreLink.pushDistance : 0.0f));
    // With a mirror the list is used as it already stands. Without one, every live actor's shapes
    // are tested against the box until nearbyShapes is full, and shapes beyond that are left out.
    if (registry->getMirror() == nullptr) {
        nearbyShapeCount = 0;
        SceneCore* scene = getScene();
        void** actors = scene->liveActors.begin();
        const uint32_t actorCount = scene->liveActors.size();
        for (uint32_t a = 0; a < actorCount && nearbyShapeCount < nearbyShapes.size(); ++a) {
            auto* actor = static_cast<ActorCore*>(actors[a]);
            void** shapes = actor->shapes.begin();
            for (uint32_t s = 0; s < actor->shapes.size() && nearbyShapeCount < nearbyShapes.size(); ++s) {
                auto* shape = static_cast<ShapeCore*>(shapes[s]);
                MinMaxBox shapeBounds;
                shape->getWorldBounds(shapeBounds);
                if (MinMaxBox::overlaps(shapeBounds, box)) {
                    nearbyShapes[nearbyShapeCount++] = shape;
                }
            }
        }
    }
    bool wake = false;
    // This loop only decides about waking. Shapes it skips for their flags or group stay in the
    // list.
    for (uint32_t i = 0; i < nearbyShapeCount; ++i) {
        ShapeCore* shape = nearbyShapes[i];
        ActorCore* actor = shape->getOwner();
        if (shape->hasAnyFlag(kShapeFlagNoCollision) ||
            (actor != nullptr && (actor->actorFlags & kActorFlagNoCollision) != 0) ||
            !groupsCollide(shape->group)) {
            continue;
        }
        // Only a moving body near the cloth wakes it: a static shape never does.
        wake = wake || (shape->body != nullptr && shape->body->isAwake());
    }
    if (wake) {
        wakeUp(wakeTimer);
    }
}

// ---- predict ----

void CoreCloth::predict(float dt) {
    // Order matters in this phase. Self-collision and drag alter velocities and positions before
    // the forces are added, the prediction then uses the result, and pressure, hierarchy, tethers
    // and ring smoothing work on the predicted positions. A cloth with a core skips all of it.
    if (dt == 0.0f || hasCore()) {
        return;
    }
    if ((flags & kClothSelfCollision) != 0) {
        collideSelf(dt);
    }
    if ((flags & kClothDragWithAttachments) != 0) {
        dragWithAttachments(dt);
    }
    Vector3 a = externalAcceleration;
    if ((flags & kClothGravity) != 0) {
        a = clothAdd(a, registry->getGravity());
    }
    const Vector3 w = windAcceleration;
    const bool wind = !w.isZero();
    if (!a.isZero() || wind) {
        for (ClothParticle& p : particles) {
            Vector3 total = a;
            if (wind) {
                // Only the wind's component along the normal pushes: wind of 10 meeting the normal
                // at 60 degrees adds 5 along it. Flipping the normal changes nothing, since its
                // sign enters twice.
                total = clothMadd(total, p.normal, clothDot(p.normal, w));
            }
            p.velocity = clothMadd(p.velocity, total, dt);
        }
    }
    // This damping must act before the positions are predicted in order to affect this step. The
    // edge variant, chosen when the centre-of-mass flag is off, runs in finish on the newly
    // derived velocities.
    if ((flags & kClothDamping) != 0 && (flags & kClothCentreOfMassDamping) != 0) {
        dampCentreOfMass();
    }
    predictedBounds.clearToEmpty();
    for (ClothParticle& p : particles) {
        p.flags &= ~kParticleSlow;
        p.predictedPosition =
            (p.flags & kParticleRemoved) != 0 ? p.position : clothMadd(p.position, p.velocity, dt);
        predictedBounds.includePoint(p.predictedPosition);
        // Contacts last one step and are dropped here along with their shape. A particle that is
        // held without being in contact is an attachment and keeps its shape.
        if ((p.flags & kParticleInContact) != 0) {
            p.flags &= ~(kParticleInContact | kParticleHeld);
            p.heldShape = nullptr;
        }
        // The step's impulse starts from zero, because finishContacts hands the stored value to
        // the body.
        p.impulse.setZero();
    }
    if ((flags & kClothPressure) != 0) {
        applyPressure();
    }
    solveHierarchy();
    if ((flags & kClothTethers) != 0) {
        particleGraph.applyTethers(particles.size(), particles.data(), tetherScale);
    }
    if ((flags & kClothShapeMatching) != 0) {
        smoothFoldedRings(particleGraph, particles.size(), particles.data());
    }
}

// Moves the predicted positions through the coarse levels first, so corrections cross the cloth in
// fewer passes than edge by edge.
void CoreCloth::solveHierarchy() {
    if (hierarchy.levelCount <= 0 || hierarchicalIterations == 0 || particles.empty()) {
        return;
    }
    ClothParticle* base = particles.data();
    // The solver runs the count times the level on each level: kept within a signed word.
    constexpr uint32_t kMostIterations = 0x7FFFFFFFu / uint32_t(kClothMaxLevels);
    const auto iterations =
        int32_t(hierarchicalIterations > kMostIterations ? kMostIterations : hierarchicalIterations);
    // The solver reads and writes the particle array in place: it gets the first particle's fields
    // and the particle stride for each.
    hierarchy.solve(particles.size(), &base->predictedPosition, kClothParticleStride, &base->flags,
                    kClothParticleStride, &base->inverseMass, kClothParticleStride, iterations, true, true,
                    kClothHierarchyStiffness);
}

void CoreCloth::sweepPhase() {
    if (!hasCore() && (flags & kClothNoShapeCollision) == 0) {
        sweepAgainstShapes(Vector3{0.0f, 0.0f, 0.0f});
    }
}

void CoreCloth::iterate(float dt) {
    if (hasCore()) {
        return;
    }
    if (kind == kClothKindCloth) {
        projectClothConstraints();
    } else {
        projectSoftBodyConstraints();
    }
    // Holds follow the internal constraints and contact planes come last, so a later correction in
    // this pass cannot undo the contact.
    projectHolds(dt);
    if ((flags & kClothNoShapeCollision) == 0) {
        projectContactPlanes(dt);
    }
}

// ---- finish ----

void CoreCloth::finish(float dt) {
    if ((flags & kClothStatic) != 0) {
        return;
    }
    if (hasCore()) {
        finishCore(dt);
        return;
    }
    // Pins are handled before the sleep test so that the clock keeps running for a sleeping cloth,
    // and so that an expired pin can wake it in this same step.
    expirePins(dt);
    if (isSleeping()) {
        return;
    }
    // Anchors change predicted positions, so they must run before the velocities are derived from
    // them.
    applyAnchorConstraints(particleGraph, particles.size(), particles.data(), friction);
    const float inverseDt = dt > 0.0f ? 1.0f / dt : 0.0f;
    const float slow = sleepSpeedLimit * sleepSpeedLimit;
    for (ClothParticle& p : particles) {
        // Velocity is whatever the solver's total displacement amounts to: 0.02 moved in 0.01
        // gives 2. It has to be read before the old position is overwritten. A dt of zero gives
        // zero velocity.
        p.velocity = clothScale(clothSub(p.predictedPosition, p.position), inverseDt);
        p.position = p.predictedPosition;
        if (clothLengthSq(p.velocity) < slow) {
            p.flags |= kParticleSlow;
        }
    }
    if ((flags & kClothDamping) != 0 && (flags & kClothCentreOfMassDamping) == 0) {
        dampEdges();
    }
    applyContactFriction();
    finishContacts(dt);
    if ((meshFlags & kClothMeshTearable) != 0 && (flags & kClothTearable) != 0) {
        if (kind == kClothKindCloth) {
            tearStretchedEdges();
        } else {
            tearStretchedTetraEdges();
        }
    }
    // Removals counted in finishContacts and splits made by tearing both set topologyChanged, so
    // this refresh comes after the two.
    if (topologyChanged != 0) {
        refreshConstraintActivity();
    }
    // The next predict reads these normals for wind, and the next gather reads the bounds, so both
    // are rebuilt from the final positions.
    rebuildNormals(false);
    recomputeBounds(dt);
    reportPagingCells();
}

void CoreCloth::finishContacts(float dt) {
    // Starts with all bits set and is ANDed with the flags of every particle, so the slow bit
    // survives only when no particle lacks it.
    uint32_t all = ~0u;
    uint32_t removed = 0;
    const bool twoWay = (flags & kClothTwoWayContacts) != 0;
    const uint32_t reactsTo = kind == kClothKindCloth ? kShapeFlagClothTwoWay : kShapeFlagSoftBodyTwoWay;
    for (uint32_t i = 0; i < particles.size(); ++i) {
        ClothParticle& p = particles[i];
        all &= p.flags;
        if ((flags & kClothValidBounds) != 0 && (p.flags & kParticleRemoved) == 0) {
            const Vector3& x = p.position;
            if (x.x < allowedBounds.minimum.x || x.y < allowedBounds.minimum.y ||
                x.z < allowedBounds.minimum.z || x.x > allowedBounds.maximum.x ||
                x.y > allowedBounds.maximum.y || x.z > allowedBounds.maximum.z) {
                markRemoved(i);
            }
        }
        if ((p.flags & kParticleRemoved) != 0) {
            ++removed;
            continue;
        }
        // Without a body there is nothing to push back on, and rigidly held particles pass on no
        // impulse here.
        if ((p.flags & kParticleHeldRigidly) != 0 || p.heldShape == nullptr || p.heldShape->body == nullptr) {
            continue;
        }
        RigidBodyCore* body = p.heldShape->body;
        const bool inContact = (p.flags & kParticleInContact) != 0;
        // A contact reacts at the particle's position and only if the cloth and the shape both
        // allow two-way contacts. An attachment reacts without that opt-in, at its anchor point
        // under the shape's current pose. A particle with both flags set takes neither branch.
        if (inContact && (p.flags & kParticleHeld) == 0) {
            if (twoWay && p.heldShape->hasAnyFlag(reactsTo)) {
                applyBodyReaction(body, clothScale(p.impulse, collisionResponse), p.position);
            }
        } else if ((p.flags & kParticleHeld) != 0 && !inContact) {
            applyBodyReaction(body, clothScale(p.impulse, attachmentResponse),
                              clothTransform(*p.heldShape->getGlobalPose(), p.attachPosition));
        }
    }
    // A single fast particle refills the counter. With a wakeTimer of 0.4 and steps of 0.02, the
    // cloth sleeps after about 20 slow steps in a row.
    if ((all & kParticleSlow) != 0) {
        sleepCounter -= dt;
        if (sleepCounter <= 0.0f) {
            putToSleep();
        }
    } else {
        sleepCounter = wakeTimer;
    }
    resultsPending = 1;
    if (removed != removedCount) {
        removedCount = removed;
        topologyChanged = 1;
    }
}

// ---- passes ----

void CoreCloth::expirePins(float dt) {
    bool dropped = false;
    for (uint32_t i = 0; i < pins.size();) {
        // The test is strict and precedes the clock's advance. With steps of 0.25 from zero, a pin
        // due at 1.0 survives the step that starts at 1.0 and drops in the one that starts at
        // 1.25.
        if (pins[i].releaseTime < clock) {
            if (pins[i].particle < particles.size()) {
                particles[pins[i].particle].flags &= ~kParticlePinned;
            }
            // The last pin fills the gap and i stays put, so the moved pin is tested next. The
            // order of pins is not kept.
            pins[i] = pins.back();
            pins.popBack();
            dropped = true;
        } else {
            ++i;
        }
    }
    if (dropped) {
        wakeUp(wakeTimer);
    }
    clock += dt;
}

// Lets free particles follow the average motion of the shapes that hold the cloth, so that fast
// attachments do not stretch it. Only the part of that motion beyond dragDistance times dt is
// applied.
void CoreCloth::dragWithAttachments(float dt) {
    attachmentsMoved = 0;
    if (dt == 0.0f) {
        return;
    }
    const float limit = dragDistance * dt;
    Matrix3x3 rotationSum;
    rotationSum.setZeroMatrix();
    Vector3 translationSum{0.0f, 0.0f, 0.0f};
    uint32_t count = 0;
    for (const ClothParticle& p : particles) {
        // Attachments only: held, not in contact and not removed. The sum runs over particles, so
        // a shape holding ten of them counts ten times in the mean.
        if ((p.flags & (kParticleHeld | kParticleInContact | kParticleRemoved)) != kParticleHeld ||
            p.heldShape == nullptr) {
            continue;
        }
        const Matrix3x4& current = *p.heldShape->getGlobalPose();
        Matrix3x4 inverse;
        const Matrix3x4& previous = p.heldShape->getPreviousGlobalPose();
        // The inverse of a rigid pose is the transposed rotation and the negated, back-rotated
        // translation. Combined with the current pose it carries a world point along with the
        // shape's motion since the previous pose.
        previous.rotation.transposeInto(inverse.rotation);
        inverse.translation = clothScale(clothInverseRotate(previous, previous.translation), -1.0f);
        Matrix3x3 r;
        current.rotation.multiplyInto(inverse.rotation, r);
        rotationSum.addInPlace(r);
        translationSum = clothAdd(translationSum, clothTransform(current, inverse.translation));
        ++count;
    }
    if (count == 0) {
        return;
    }
    Matrix3x4 mean;
    rotationSum.scaledInto(1.0f / float(count), mean.rotation);
    mean.translation = clothScale(translationSum, 1.0f / float(count));
    for (ClothParticle& p : particles) {
        if ((p.flags & kParticleRemoved) != 0 ||
            ((p.flags & kParticleHeld) != 0 && (p.flags & kParticleInContact) == 0)) {
            continue;
        }
        const Vector3 target = clothTransform(mean, p.position);
        const Vector3 d = clothSub(target, p.position);
        const float distance = std::sqrt(clothLengthSq(d));
        // With a limit of 0.1 and a target 0.25 away, the particle moves 0.15 and trails by 0.1.
        // The second test avoids a division by zero when the limit is zero.
        if (distance >= limit && distance > 0.0f) {
            const Vector3 u = clothScale(d, 1.0f / distance);
            p.position = clothMadd(p.position, u, distance - limit);
            p.velocity = clothRotate(mean, p.velocity);
            // The position has already been carried along u, so any remaining speed that way is
            // removed or the particle would cover that stretch twice.
            const float along = clothDot(p.velocity, u);
            if (along > 0.0f) {
                p.velocity = clothMadd(p.velocity, u, -along);
            }
            attachmentsMoved = 1;
        }
    }
}

// Finds the cloth's overall linear and angular velocity, then pulls each particle's velocity
// towards that rigid motion. Stretching and fluttering fade, while falling and spinning as a whole
// go on.
void CoreCloth::dampCentreOfMass() {
    float total = 0.0f;
    Vector3 centre{0.0f, 0.0f, 0.0f};
    Vector3 velocity{0.0f, 0.0f, 0.0f};
    for (const ClothParticle& p : particles) {
        if ((p.flags & kParticleRemoved) == 0) {
            // An immovable particle has no finite mass to weigh, so it counts with mass 1.
            const float m = p.inverseMass != 0.0f ? 1.0f / p.inverseMass : 1.0f;
            total += m;
            centre = clothMadd(centre, p.position, m);
            velocity = clothMadd(velocity, p.velocity, m);
        }
    }
    if (total == 0.0f) {
        return;
    }
    centre = clothScale(centre, 1.0f / total);
    velocity = clothScale(velocity, 1.0f / total);
    Vector3 angular{0.0f, 0.0f, 0.0f};
    Matrix3x3 inertia;
    inertia.setZeroMatrix();
    for (const ClothParticle& p : particles) {
        if ((p.flags & kParticleRemoved) == 0) {
            const float m = p.inverseMass != 0.0f ? 1.0f / p.inverseMass : 1.0f;
            const Vector3 r = clothSub(p.position, centre);
            angular = clothMadd(angular, clothCross(r, p.velocity), m);
            addPointInertia(inertia, r, m);
        }
    }
    Matrix3x3 inverse;
    invertMatrix3x3(inertia, inverse);
    Vector3 w;
    inverse.transformInto(angular, w);
    for (ClothParticle& p : particles) {
        if ((p.flags & kParticleRemoved) == 0) {
            const Vector3 rigid = clothAdd(velocity, clothCross(w, clothSub(p.position, centre)));
            // With damping 0.25, a rigid speed of 2 and a particle speed of 6, the result is 2 + 4
            // * 0.75 = 5. Damping 1 leaves the rigid motion alone.
            p.velocity = clothMadd(rigid, clothSub(p.velocity, rigid), 1.0f - damping);
        }
    }
}

void CoreCloth::dampEdges() {
    const uint32_t excluded = kParticleHeldRigidly | kParticleRemoved;
    const float half = damping * 0.5f;
    for (const ClothConstraint& c : constraints) {
        const uint32_t edgeCount = kind == kClothKindCloth ? 1 : 6;
        for (uint32_t e = 0; e < edgeCount; ++e) {
            uint32_t a = c.vertexA;
            uint32_t b = c.vertexB;
            if (kind == kClothKindSoftBody) {
                // A negative rest length switches the edge off in this tetrahedron's record.
                if (c.values[e] < 0.0f) {
                    continue;
                }
                a = c.corner(kTetraEdgeCorners[e][0]);
                b = c.corner(kTetraEdgeCorners[e][1]);
            }
            ClothParticle& pa = particles[a];
            ClothParticle& pb = particles[b];
            if ((pa.flags & excluded) != 0 || (pb.flags & excluded) != 0) {
                continue;
            }
            const Vector3 d = clothScale(clothSub(pb.velocity, pa.velocity), half);
            pa.velocity = clothAdd(pa.velocity, d);
            pb.velocity = clothSub(pb.velocity, d);
        }
    }
}

void CoreCloth::applyPressure() {
    if (kind != kClothKindCloth || particles.empty() || triangleCount == 0) {
        return;
    }
    float volume = 0.0f;
    for (ClothParticle& p : particles) {
        // contactNormal serves as scratch space for the summed triangle crosses until this
        // function ends, so it must start at zero.
        p.contactNormal.setZero();
    }
    for (uint32_t t = 0; t < triangleCount; ++t) {
        const uint32_t* c = &primitiveIndices[3 * t];
        const Vector3& a = particles[c[0]].position;
        const Vector3 cross =
            clothCross(clothSub(particles[c[1]].position, a), clothSub(particles[c[2]].position, a));
        // Adds six times the signed volume of the tetrahedron between the triangle and the origin.
        // Corners (1,0,0), (0,1,0), (0,0,1) give cross (1,1,1) and product 1, a volume of 1/6. On
        // a closed mesh the sum does not depend on where the origin lies.
        volume += clothDot(cross, a);
        for (uint32_t k = 0; k < 3; ++k) {
            particles[c[k]].contactNormal = clothAdd(particles[c[k]].contactNormal, cross);
        }
    }
    volume *= 1.0f / 6.0f;
    // With rest volume 2 and pressure 1.5 the target is 3. A volume of 2.4 gives error -0.6, and
    // the negative gain turns it into a push along the crosses.
    const float error = volume - restVolume * pressure;
    float denominator = 0.0f;
    for (const ClothParticle& p : particles) {
        denominator += clothLengthSq(p.contactNormal) * p.inverseMass;
    }
    // Every particle fixed: there is nothing to move (and no division by zero).
    if (denominator == 0.0f || !std::isfinite(denominator)) {
        return;
    }
    const float lambda = error / denominator * kClothPressureGain;
    for (ClothParticle& p : particles) {
        p.predictedPosition = clothMadd(p.predictedPosition, p.contactNormal, p.inverseMass * lambda);
        // The push can carry a particle outside the box built in predict, so the box grows with
        // it.
        predictedBounds.includePoint(p.predictedPosition);
    }
}

} // namespace vireo::physicssdk
