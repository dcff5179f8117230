/*
 * Turns the contact points found for a shape pair into persistent low-level point constraints.
 * Points are gathered by addContactPoint; finishStep then matches them to the entries kept from
 * earlier steps, creates or updates the low-level points and empties the gathered list. The
 * following releaseInactivePointConstraints clears the active marks, which the next matching needs
 * in order to claim entries again. Contacts with a wheel shape take another path: they go to the
 * contact stream and the wheel, and never become point constraints.
 */
#include "physics-sdk/scenecore/PointContactPairs.h"

#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/ContactReports.h"
#include "physics-sdk/scenecore/LowLevelPairLink.h"
#include "physics-sdk/scenecore/MaterialCombination.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/scenecore/WheelShape.h"

#include <cstring>
#include <utility>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kActorFlagNoPointConstraints = 0x2;

// A shape without a body gets the identity pose, so its local coordinates are world coordinates
// and the frame helpers need no special case for it.
RigidPose pointMassPose(const ShapeCore* shape) {
    RigidPose pose;
    if (shape != nullptr && shape->body != nullptr) {
        return shape->body->massPose;
    }
    return setIdentityPose(pose);
}

// The conjugate equals the inverse only for a unit quaternion, so the pose's rotation must be
// normalised. With no rotation and the body at (1, 0, 0), world point (3, 0, 0) becomes (2, 0, 0).
Vector3 intoFrame(const RigidPose& pose, const Vector3& worldPoint) {
    Quaternion inverse;
    pose.rotation.conjugateInto(inverse);
    Vector3 offset;
    worldPoint.subtractInto(offset, pose.position);
    return inverse.rotateVector(offset);
}

Vector3 rotateIntoFrame(const RigidPose& pose, const Vector3& worldVector) {
    Quaternion inverse;
    pose.rotation.conjugateInto(inverse);
    return inverse.rotateVector(worldVector);
}

Vector3 fromFrame(const RigidPose& pose, const Vector3& localPoint) {
    Vector3 out = pose.rotation.rotateVector(localPoint);
    return out.addInPlace(pose.position);
}

float dot3(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

bool isWheel(const ShapeCore* shape) {
    return shape->getKind() == static_cast<uint32_t>(kShapeWheel);
}

// A flag on either shape or either owner is enough to refuse the constraint; a shape without an
// owner is judged by its own flags alone.
bool takesPointConstraint(const PointConstraintEntry& entry) {
    const ActorCore* a = entry.shapeA->getOwner();
    const ActorCore* b = entry.shapeB->getOwner();
    return !entry.shapeA->hasAnyFlag(kShapeFlagNoPointConstraints) &&
           !entry.shapeB->hasAnyFlag(kShapeFlagNoPointConstraints) &&
           (a == nullptr || (a->actorFlags & kActorFlagNoPointConstraints) == 0) &&
           (b == nullptr || (b->actorFlags & kActorFlagNoPointConstraints) == 0);
}

// Both sides default to 1 when the scene or one of the actors is missing; only a full pair asks
// the scene for its dominance values.
void pointDominance(const PairInteraction& pair, float (&out)[2]) {
    out[0] = out[1] = 1.0f;
    if (pair.scene != nullptr && pair.actors[0] != nullptr && pair.actors[1] != nullptr) {
        pair.scene->getDominancePair(pair.actors[0]->dominanceGroup, pair.actors[1]->dominanceGroup, out);
    }
}

} // namespace

// Floats are compared by their bits, so 0.0 and -0.0 count as different while a NaN equals the
// same NaN. A kept record with a null model never matches, even if the model passed in is null
// too.
bool sphereMeshTouchMatches(const SphereMeshTouch& kept, const void* model, const Matrix3x4& meshPose,
                            const Vector3& centre, float radius, uint32_t sphereStamp, uint32_t meshStamp) {
    return kept.model != nullptr && kept.model == model && kept.stamps[0] == sphereStamp &&
           kept.stamps[1] == meshStamp && std::memcmp(&kept.radius, &radius, sizeof radius) == 0 &&
           std::memcmp(&kept.centre, &centre, sizeof centre) == 0 &&
           std::memcmp(&kept.meshPose, &meshPose, sizeof meshPose) == 0;
}

PointContactPair::PointContactPair(ShapeCore* shape0, ShapeCore* shape1, ActorPair* pairOfActors,
                                   PairManager* owner) {
    initKindOneLevel(shape0, shape1, pairOfActors, owner, kPairKindPointContact);
}

PointContactPair::~PointContactPair() {
    // The low-level points go first, because their handles are stored in the array whose storage
    // is released at the end.
    releasePointConstraints();
    contactPoints.release();
    sphereMeshTriangles.release();
    if (stateByte == kPointPairWheelPath) {
        releaseWheelRows();
    }
    pointConstraints.release();
}

void PointContactPair::forwardWheelContact(ShapeCore* shape, ShapeCore* other, const Vector3& point,
                                           const Vector3& normal, uint32_t feature, uint32_t otherFeature,
                                           int32_t extra, int32_t otherExtra) {
    // When both shapes are wheels, the first one given takes the contact. The wheel is told the
    // feature and extra value of the shape it hit, not its own, which is why the two selections
    // below are crossed.
    const bool first = isWheel(shape);
    if (!first && !isWheel(other)) {
        return;
    }
    auto* wheel = static_cast<WheelShape*>(first ? shape : other);
    ShapeCore* hit = first ? other : shape;
    RigidBodyCore* const bodies[2] = {wheel->body, hit->body};
    wheel->recordContact(bodies, point, normal, 0.0f, hit, static_cast<uint16_t>(first ? otherExtra : extra),
                         first ? otherFeature : feature);
}

void PointContactPair::releaseWheelRows() {
    for (ShapeCore* shape : shapes) {
        if (shape != nullptr && isWheel(shape)) {
            static_cast<WheelShape*>(shape)->releaseRows();
        }
    }
}

// The two touch flags are set before the paths split, so a wheel contact counts as touching
// although it adds no record to contactPoints.
void PointContactPair::addContactPoint(ShapeCore* shape, ShapeCore* other, float separation,
                                       const Vector3& point, const Vector3& normal, uint32_t feature,
                                       uint32_t otherFeature, int32_t extra, int32_t otherExtra) {
    setFlag(kPairFlagTouchMark | kPairFlagTouchSeen);
    // The swap below changes the features and extras in place, but forwardWheelContact needs the
    // arguments in the order the caller gave them, together with the unflipped normal.
    ShapeCore* const givenShape = shape;
    ShapeCore* const givenOther = other;
    const uint32_t givenFeature = feature;
    const uint32_t givenOtherFeature = otherFeature;
    const int32_t givenExtra = extra;
    const int32_t givenOtherExtra = otherExtra;
    // Oriented so that the first shape is on the pair's first body.
    const bool swap = shape->body != shapes[0]->body;
    ShapeCore* a = swap ? other : shape;
    ShapeCore* b = swap ? shape : other;
    Vector3 n = normal;
    if (swap) {
        n.set(-normal.x, -normal.y, -normal.z);
        std::swap(feature, otherFeature);
        std::swap(extra, otherExtra);
    }
    if (stateByte == kPointPairWheelPath || isWheel(shape) || isWheel(other)) {
        if (actorPair != nullptr) {
            actorPair->beginStreamStep();
            actorPair->stream.addPoint(a, b, separation, point, n, feature, otherFeature, 0.0f);
        }
        forwardWheelContact(givenShape, givenOther, point, normal, givenFeature, givenOtherFeature,
                            givenExtra, givenOtherExtra);
        // From here on every point of this pair takes this branch, and the destructor knows that
        // it has wheel rows to release.
        stateByte = kPointPairWheelPath;
        return;
    }
    // Features are cut to their low 16 bits here, so 65537 would be stored as 1.
    contactPoints.pushBack(ContactPointRecord{a, b, point, n, separation, extra, otherExtra,
                                              static_cast<uint16_t>(feature),
                                              static_cast<uint16_t>(otherFeature)});
}

// Expresses the world point and normal in the mass frame of each body. Matching compares these
// local values, so a contact that moves along with its bodies is still recognised after they have
// moved.
void PointContactPair::localForm(const ContactPointRecord& record, Vector3& localA, Vector3& localB,
                                 Vector3& normalA, Vector3& normalB) const {
    const RigidPose poseA = pointMassPose(record.shapeA);
    const RigidPose poseB = pointMassPose(record.shapeB);
    localA = intoFrame(poseA, record.point);
    localB = intoFrame(poseB, record.point);
    normalA = rotateIntoFrame(poseA, record.normal);
    normalB = rotateIntoFrame(poseB, record.normal);
}

void PointContactPair::buildPointConstraints() {
    for (uint32_t i = 0; i < contactPoints.size(); ++i) {
        const ContactPointRecord& record = contactPoints[i];
        PointConstraintEntry entry{};
        entry.shapeA = record.shapeA;
        entry.shapeB = record.shapeB;
        entry.point = record.point;
        localForm(record, entry.localPointA, entry.localPointB, entry.normalA, entry.normalB);
        // Stored with both skin widths added: widths of 0.025 each and a separation of -0.01 give
        // 0.04. reportPointContacts subtracts the widths again to get -0.01 back.
        entry.targetSeparation = record.shapeA->skinWidth + record.shapeB->skinWidth + record.separation;
        FrictionParameters combined;
        Vector3 directions[2];
        if (scene != nullptr) {
            const uint32_t pair =
                packMaterialPair(record.shapeA->materialIndex, record.shapeB->materialIndex);
            prepareContactFrictionByIndices(*scene, materialShapePairOf(record.shapeA, record.shapeB), pair,
                                            record.normal, combined, directions[0], directions[1]);
            float restitution = 0.0f;
            combineRestitutionByIndices(*scene, pair, restitution);
            entry.combined = restitution;
            // The preparation keeps 0x10 and 0x20; bit 0 is the materials' anisotropy.
            combined.frictionFlags |=
                (lookupMaterialRecord(*scene, record.shapeA->materialIndex).materialFlags |
                 lookupMaterialRecord(*scene, record.shapeB->materialIndex).materialFlags) &
                kMaterialAnisotropic;
        } else {
            // Without a scene there are no materials to look up, but the frame built below still
            // needs two tangent directions.
            buildPerpendicularAxes(record.normal, directions[0], directions[1]);
        }
        float values[4] = {combined.staticFrictionU, combined.staticFrictionV, combined.dynamicFrictionU,
                           combined.dynamicFrictionV};
        // Tested after the values are copied, so the flag overrides whatever friction the
        // materials combined to.
        if ((combined.frictionFlags & kMaterialComboNoFriction) != 0) {
            values[0] = values[1] = values[2] = values[3] = 0.0f;
        }
        for (uint32_t k = 0; k < 4; ++k) {
            entry.coefficients[k] = values[k];
        }
        entry.restricted = (combined.frictionFlags & kMaterialComboRestricted) != 0 ? 1 : 0;
        // An entry with this mark has its tangential offsets set to zero at each match instead of
        // measuring drift from the anchors.
        entry.noAnchor = (combined.frictionFlags & kMaterialAnisotropic) != 0 ? 1 : 0;
        Matrix3x3 axes;
        // The normal is the frame's first axis and the friction directions are the second and
        // third. The separation vector, the impulse split and the drift measurement all depend on
        // this order.
        axes.setColumn(0, record.normal).setColumn(1, directions[0]).setColumn(2, directions[1]);
        Quaternion::fromMatrix3x3(entry.frame, axes);
        entry.featureA = record.featureA;
        entry.featureB = record.featureB;
        // Handle 0 makes syncPointConstraints create the low-level point, and the active mark
        // keeps it from skipping the entry.
        entry.handle = 0;
        entry.active = 1;
        pointConstraints.pushBack(entry);
    }
}

void PointContactPair::matchPointConstraints() {
    // Any change in the number of contacts, including a drop to none, discards all entries. The
    // rebuilt ones start with fresh anchors, so the measured drift starts over.
    if (pointConstraints.size() != contactPoints.size()) {
        releasePointConstraints();
        buildPointConstraints();
        return;
    }
    for (uint32_t i = 0; i < contactPoints.size(); ++i) {
        const ContactPointRecord& record = contactPoints[i];
        Vector3 localA;
        Vector3 localB;
        Vector3 normalA;
        Vector3 normalB;
        localForm(record, localA, localB, normalA, normalB);
        // Half the sum of the skin widths: 0.025 and 0.025 give r = 0.025, compared squared as
        // 0.000625. With both widths 0 the strict comparison never holds, so the entries are
        // rebuilt each time.
        const float r = (record.shapeA->skinWidth + record.shapeB->skinWidth) * kConstraintOffsetScale;
        PointConstraintEntry* found = nullptr;
        for (uint32_t e = 0; e < pointConstraints.size() && found == nullptr; ++e) {
            PointConstraintEntry& entry = pointConstraints[e];
            // A nonzero mark means another contact of this pass has already claimed the entry, so
            // two contacts close together cannot share one.
            if (entry.active != 0) {
                continue;
            }
            Vector3 dA;
            Vector3 dB;
            entry.localPointA.subtractInto(dA, localA);
            entry.localPointB.subtractInto(dB, localB);
            // Point and normal must agree on both bodies; if one body slides under the other, the
            // contact leaves its anchor on at least one side. The first entry that fits is taken,
            // not the nearest.
            if (dot3(dA, dA) < r * r && dot3(dB, dB) < r * r &&
                dot3(entry.normalA, normalA) > kPointMatchNormalDot &&
                dot3(entry.normalB, normalB) > kPointMatchNormalDot) {
                found = &entry;
            }
        }
        // One unmatched contact rebuilds the whole set. Entries already updated in this loop are
        // dropped with the rest, so the partial work does no harm.
        if (found == nullptr) {
            releasePointConstraints();
            buildPointConstraints();
            return;
        }
        found->active = 1;
        // Only the world point, target separation and tangential offsets follow the new contact.
        // Anchors, frame, friction, restitution and features stay as they were built.
        found->point = record.point;
        found->targetSeparation = record.shapeA->skinWidth + record.shapeB->skinWidth + record.separation;
        if (found->noAnchor != 0) {
            found->tangential[0] = found->tangential[1] = 0.0f;
        } else {
            // The two anchors marked the same world point when the entry was built, so their
            // present distance is the slip since then. If A has moved 0.01 further than B along
            // the second frame axis, tangential[0] is 0.01; the part along the normal is ignored.
            const Vector3 worldA = fromFrame(pointMassPose(record.shapeA), found->localPointA);
            const Vector3 worldB = fromFrame(pointMassPose(record.shapeB), found->localPointB);
            Vector3 drift;
            worldA.subtractInto(drift, worldB);
            const Vector3 axis1 = found->frame.rotateVector(Vector3{0.0f, 1.0f, 0.0f});
            const Vector3 axis2 = found->frame.rotateVector(Vector3{0.0f, 0.0f, 1.0f});
            found->tangential[0] = dot3(drift, axis1);
            found->tangential[1] = dot3(drift, axis2);
        }
    }
}

void PointContactPair::syncPointConstraints() {
    if (hasFlag(kPairFlagDisabled)) {
        return;
    }
    ContactModifyCallback* callback =
        hasFlag(kPairFlagContactModify) && manager != nullptr ? manager->contactModifyCallback : nullptr;
    const LowLevelPairCalls& ll = getLowLevelPairCalls();
    for (uint32_t i = 0; i < pointConstraints.size(); ++i) {
        PointConstraintEntry& entry = pointConstraints[i];
        // An entry skipped before its low-level point exists keeps handle 0, and
        // reportPointContacts still reports it with a zero impulse.
        if (entry.active == 0 || !takesPointConstraint(entry)) {
            continue;
        }
        const uint32_t reportOption = hasFlag(kPairFlagReportForces | kPairFlagReportPointForces) ? 1 : 0;
        const RigidPose poseA = pointMassPose(entry.shapeA);
        const RigidPose poseB = pointMassPose(entry.shapeB);
        RigidPose frames[2];
        Quaternion inverse;
        // The entry's frame is in world space; multiplying by the conjugate of each body's
        // rotation gives the same axes in that body's space, paired with the anchor that is
        // already local.
        poseA.rotation.conjugateInto(inverse);
        inverse.multiplyInto(frames[0].rotation, entry.frame);
        frames[0].position = entry.localPointA;
        poseB.rotation.conjugateInto(inverse);
        inverse.multiplyInto(frames[1].rotation, entry.frame);
        frames[1].position = entry.localPointB;
        const Vector3 separation{entry.targetSeparation, entry.tangential[0], entry.tangential[1]};
        // An existing point only gets new frames, separation and impulse option. Friction,
        // restitution and dominance are written at creation, so changing them takes a release and
        // a rebuild.
        if (entry.handle != 0) {
            ll.setPointFrame(entry.handle, 0, frames[0]);
            ll.setPointFrame(entry.handle, 1, frames[1]);
            ll.setPointVector(entry.handle, kPointVectorSeparation, separation);
            ll.setPointInt(entry.handle, kPointIntImpulsesWanted, static_cast<int32_t>(reportOption));
        } else {
            LowLevelPointRecord record;
            initLowLevelPointRecord(record);
            for (uint32_t side = 0; side < 2; ++side) {
                const ShapeCore* shape = side == 0 ? entry.shapeA : entry.shapeB;
                record.bodies[side] = shape->body != nullptr ? shape->body->lowLevelBody : 0;
                record.frames[side] = frames[side];
            }
            record.separation = separation;
            for (uint32_t k = 0; k < 4; ++k) {
                record.coefficients[k] = entry.coefficients[k];
            }
            record.combined = entry.combined;
            record.restricted = entry.restricted;
            record.reportOption = reportOption;
            pointDominance(*this, record.dominance);
            // If creation fails the handle stays 0, and the next sync tries again as long as the
            // entry is matched.
            entry.handle = scene != nullptr ? ll.createPoint(scene->getLowLevelScene(), record) : 0;
        }
        // The callback runs after the point is created or updated, so that its changes are not
        // overwritten by the writes above.
        if (callback != nullptr && entry.handle != 0) {
            runContactModifyCallback(entry.handle, *callback, shapeReferenceOf(entry.shapeA),
                                     shapeReferenceOf(entry.shapeB));
        }
    }
}

void PointContactPair::releaseInactivePointConstraints() {
    for (uint32_t i = 0; i < pointConstraints.size();) {
        PointConstraintEntry& entry = pointConstraints[i];
        // An entry that is kept loses its active mark, ready for the next matching. After a
        // removal the index stays put, because the last entry has moved into the gap: with marks
        // 1, 0, 1 and handles set, the second is released and the third is then examined at
        // position 1.
        if (entry.active != 0 || entry.handle == 0) {
            entry.active = 0;
            ++i;
            continue;
        }
        getLowLevelPairCalls().releasePoint(entry.handle);
        pointConstraints.removeSwapAt(i);
    }
}

void PointContactPair::releasePointConstraints() {
    for (uint32_t i = 0; i < pointConstraints.size(); ++i) {
        if (pointConstraints[i].handle != 0) {
            getLowLevelPairCalls().releasePoint(pointConstraints[i].handle);
        }
    }
    pointConstraints.clear();
}

void PointContactPair::refreshPointPair() {
    const uint32_t reasons = refreshReasons;
    // Cleared before the work starts, so a reason marked while refreshing is kept for the next
    // refresh.
    refreshReasons = 0;
    refreshReportFlags(reasons);
    if ((reasons & kRefreshDominance) != 0 && pointConstraints.size() != 0 &&
        pointConstraints[0].handle != 0) {
        float dominance[2];
        pointDominance(*this, dominance);
        const LowLevelPairCalls& ll = getLowLevelPairCalls();
        const LowLevelHandle first = pointConstraints[0].handle;
        // Every point of the pair is created with the same dominance, so the first one stands for
        // all. On a difference the empty list no longer matches the gathered contacts, and the
        // next matching rebuilds with the new values.
        if (ll.getPointFloat(first, kPointFloatParticipationA) != dominance[0] ||
            ll.getPointFloat(first, kPointFloatParticipationB) != dominance[1]) {
            releasePointConstraints();
        }
    }
}

void PointContactPair::reportPointContacts() {
    const uint32_t f = prepareForceRecord();
    // Impulses times the inverse time step give forces: an impulse of 0.5 at 60 steps per second
    // is reported as 30. Without a scene the factor is 0, and so are the forces.
    const float invDt = scene != nullptr ? scene->getInverseTimeStep() : 0.0f;
    const LowLevelPairCalls& ll = getLowLevelPairCalls();
    for (uint32_t i = 0; i < pointConstraints.size(); ++i) {
        const PointConstraintEntry& entry = pointConstraints[i];
        Vector3 impulse{0.0f, 0.0f, 0.0f};
        if (entry.handle != 0) {
            impulse = ll.getPointVector(entry.handle, kPointVectorImpulse);
        }
        const Vector3 worldImpulse = entry.frame.rotateVector(impulse);
        const Vector3 normal = entry.frame.rotateVector(Vector3{1.0f, 0.0f, 0.0f});
        if ((f & kPairFlagReportPoints) != 0 && actorPair != nullptr) {
            const float separation =
                entry.targetSeparation - entry.shapeA->skinWidth - entry.shapeB->skinWidth;
            const float force = (f & kPairFlagReportPointForces) != 0 ? impulse.x * invDt : 0.0f;
            actorPair->stream.addPoint(entry.shapeA, entry.shapeB, separation, entry.point, normal,
                                       static_cast<uint32_t>(entry.featureA),
                                       static_cast<uint32_t>(entry.featureB), force);
        }
        if ((f & kPairFlagReportForces) != 0) {
            // The first sum takes the force along the normal, the second the friction remainder. A
            // frame impulse of (2, 1, 0) with an inverse step of 60 adds 120 along the normal and
            // 60 along the first tangent.
            Vector3 normalPart = normal;
            normalPart.scaleInPlace(impulse.x);
            Vector3 tangentPart;
            worldImpulse.subtractInto(tangentPart, normalPart);
            normalPart.scaleInPlace(invDt);
            tangentPart.scaleInPlace(invDt);
            addForce0(normalPart);
            addForce1(tangentPart);
        }
    }
    // Added once after the loop, since the pair's own sums already hold the total of all its
    // points.
    if (actorPair != nullptr) {
        actorPair->addForce0(force0());
        actorPair->addForce1(force1());
    }
}

void PointContactPair::finishStep() {
    matchPointConstraints();
    syncPointConstraints();
    // Cleared last because matching, and any rebuild it starts, reads these records.
    contactPoints.clear();
}

bool PointContactPair::finishInteractionPass() {
    const bool touching = hasFlag(kPairFlagTouchSeen);
    finishStep();
    // Must follow finishStep: run earlier, it would release entries that this step's contacts had
    // not yet claimed.
    releaseInactivePointConstraints();
    return touching;
}

} // namespace vireo::physicssdk
