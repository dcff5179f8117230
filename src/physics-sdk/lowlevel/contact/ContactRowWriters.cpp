// The contact manifold's two row writers: one normal row per contact point and two friction rows per anchor
// (writePointRows), or one compact block per friction patch (writeCompactRows). Both divide by the step, so a
// step that is not a positive finite number writes nothing.

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/contact/ContactManifold.h"
#include "physics-sdk/lowlevel/contact/ContactMath.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace vireo::physicssdk {

namespace {

// What both writers share for one manifold and step.
struct ContactRowSetUp {
    SolverBody* body0;
    SolverBody* body1;
    const ShapePose* pose0;
    const ShapePose* pose1;
    float inverseDt;
    float contactDistance;
    float restitution;
    float staticFriction;
    float dynamicFriction;
    float bounceThreshold;
    uint8_t flags; // kRowFlagBody0 / kRowFlagBody1
    bool feedback;
    bool reportWanted;
    bool friction;
};

// The quantities of one contact point's normal row.
struct ContactNormalRow {
    Vector3 angularAxis0;
    Vector3 angularAxis1;
    Vector3 inertiaAxis0;
    Vector3 inertiaAxis1;
    float effectiveMass;
    float biasVelocity;
    float targetVelocity;
};

// The quantities of one friction row.
struct ContactFrictionRow {
    Vector3 tangent;
    Vector3 arm0;
    Vector3 arm1;
    float biasVelocity;
};

bool contactRowsStepUsable(float dt) {
    return dt > 0.0f && std::isfinite(dt);
}

SolverBody* contactRowsSolverBody(const ConstraintRowBuffer& buffer, const CollisionObject* shape) {
    const LowLevelBody* body = shape != nullptr ? shape->body : nullptr;
    return buffer.bodyOrStatic(body != nullptr ? body->solverBody : nullptr);
}

Vector3 contactRowsCross(const Vector3& a, const Vector3& b) {
    Vector3 out;
    a.crossInto(out, b);
    return out;
}

Vector3 contactRowsTimes(const Matrix3x3& m, const Vector3& v) {
    Vector3 out;
    m.transformInto(v, out);
    return out;
}

// Component by component, so that a row's vector computed in registers stays there instead of being copied
// through memory as an 8-byte and a 4-byte word.
void contactRowsCopy(Vector3& to, const Vector3& from) {
    to.set(from.x, from.y, from.z);
}

// Always inlined: returned through memory, the row's 4-byte fields were read back as 8-byte words, each
// waiting for the two stores it spans to reach the cache (forwarding across two stores fails), and so for
// every older store of the block, some of them to lines still loading.
[[gnu::always_inline]] inline ContactNormalRow contactRowsNormal(const ContactRowSetUp& setUp,
                                                                 const Vector3& point, const Vector3& normal,
                                                                 float separation) {
    ContactNormalRow row{};
    Vector3 arm0;
    Vector3 arm1;
    point.subtractInto(arm0, setUp.pose0->bodyPosition);
    point.subtractInto(arm1, setUp.pose1->bodyPosition);
    row.angularAxis0 = contactRowsCross(arm0, normal);
    row.angularAxis1 = contactRowsCross(arm1, normal);
    row.inertiaAxis0 = contactRowsTimes(setUp.body0->inverseInertiaWorld, row.angularAxis0);
    row.inertiaAxis1 = contactRowsTimes(setUp.body1->inverseInertiaWorld, row.angularAxis1);
    const float normalSquared = normal.lengthSquared();
    const float flag0 = (setUp.flags & kRowFlagBody0) != 0 ? 1.0f : 0.0f;
    const float flag1 = (setUp.flags & kRowFlagBody1) != 0 ? 1.0f : 0.0f;
    const float k =
        (normalSquared * setUp.body0->inverseMass + row.angularAxis0.dot(row.inertiaAxis0)) * flag0 +
        (normalSquared * setUp.body1->inverseMass + row.angularAxis1.dot(row.inertiaAxis1)) * flag1;
    row.effectiveMass = k != 0.0f ? 1.0f / k : 0.0f;
    row.biasVelocity = (setUp.contactDistance + separation) * setUp.inverseDt;
    row.targetVelocity = 0.0f;
    if (setUp.restitution > 0.0f) {
        // The speed the bodies met at: their velocities before this step's accelerations. The step's
        // gravity pressed them together while they touched and slows the bounce only once they part.
        const float approach = normal.dot(setUp.body0->stepStartLinearVelocity()) +
                               row.angularAxis0.dot(setUp.body0->stepStartAngularVelocity()) -
                               (normal.dot(setUp.body1->stepStartLinearVelocity()) +
                                row.angularAxis1.dot(setUp.body1->stepStartAngularVelocity()));
        if (approach < setUp.bounceThreshold) {
            // The bounce keeps the push out of a penetration, which the solver gives the poses and never
            // the velocities that carry on, so the bounce starts at the surface rather than as deep as the
            // step found the bodies; it drops the allowance to close a gap.
            row.biasVelocity = std::min(row.biasVelocity, 0.0f);
            row.targetVelocity = -(setUp.restitution * approach);
        }
    }
    return row;
}

// The record of point k of contact patch g, reset for this step, or null without feedback.
ContactPointFeedback* contactRowsFeedback(ContactManifold& manifold, const ContactRowSetUp& setUp, uint32_t g,
                                          uint32_t k) {
    if (!setUp.feedback) {
        return nullptr;
    }
    ContactPointFeedback& record = manifold.feedbackGroups[g].records[k];
    record.impulse = 0.0f;
    record.unused = 0;
    return &record;
}

// The two tangents of a friction patch: along the relative sliding velocity when there is one.
void contactRowsTangents(const ContactRowSetUp& setUp, const Vector3& normal, bool compact, Vector3& tangent1,
                         Vector3& tangent2) {
    Vector3 sliding;
    setUp.body0->linearVelocity.subtractInto(sliding, setUp.body1->linearVelocity);
    Vector3 along;
    normal.scaledInto(along, sliding.dot(normal));
    sliding.subtractInPlace(along);
    const float squared = sliding.lengthSquared();
    if (squared > kContactTangentMinSquaredSpeed) {
        sliding.scaledInto(tangent1, 1.0f / std::sqrt(squared));
        tangent1.crossInto(tangent2, normal);
        return;
    }
    if (compact) {
        buildPerpendicularAxes(normal, tangent1, tangent2);
        return;
    }
    if (std::fabs(normal.z) > kContactTangentPlaneSplit) {
        tangent1.set(0.0f, -normal.z, normal.y);
    } else {
        tangent1.set(-normal.y, normal.x, 0.0f);
    }
    tangent1.normalize();
    tangent1.crossInto(tangent2, normal);
}

// The two friction rows of one anchor: the drift of body 1's anchor point from body 0's, in the tangent
// plane, is what the rows' bias removes.
void contactRowsAnchorRows(const ContactRowSetUp& setUp, const FrictionPatch& patch, uint32_t anchor,
                           const Vector3& tangent1, const Vector3& tangent2, ContactFrictionRow* rows) {
    const Vector3 arm1 = contactFromFrame(setUp.pose1->bodyRotation, patch.anchors[anchor][1]);
    Vector3 q1;
    arm1.addInto(q1, setUp.pose1->bodyPosition);
    const Vector3 q0 =
        contactPointFromFrame(setUp.pose0->bodyRotation, setUp.pose0->bodyPosition, patch.anchors[anchor][0]);
    Vector3 drift;
    q1.subtractInto(drift, q0);
    Vector3 onBody0 = q1;
    Vector3 step;
    tangent1.scaledInto(step, drift.dot(tangent1));
    onBody0.subtractInPlace(step);
    tangent2.scaledInto(step, drift.dot(tangent2));
    onBody0.subtractInPlace(step);
    Vector3 arm0;
    onBody0.subtractInto(arm0, setUp.pose0->bodyPosition);
    const Vector3* tangents[2] = {&tangent1, &tangent2};
    for (int t = 0; t < 2; ++t) {
        rows[t].tangent = *tangents[t];
        rows[t].arm0 = arm0;
        rows[t].arm1 = arm1;
        rows[t].biasVelocity = -(drift.dot(*tangents[t])) * setUp.inverseDt;
    }
}

ContactRowSetUp contactRowsSetUp(ContactManifold& manifold, const ConstraintRowBuffer& buffer, float dt,
                                 const ShapePose& pose0, const ShapePose& pose1) {
    PairRecord& pair = *manifold.owner;
    ContactRowSetUp setUp{};
    setUp.body0 = contactRowsSolverBody(buffer, manifold.shapeA);
    setUp.body1 = contactRowsSolverBody(buffer, manifold.shapeB);
    setUp.pose0 = &pose0;
    setUp.pose1 = &pose1;
    setUp.inverseDt = 1.0f / dt;
    setUp.contactDistance = pair.contactDistance();
    setUp.restitution = pair.restitution();
    setUp.staticFriction = pair.staticFriction();
    setUp.dynamicFriction = pair.dynamicFriction();
    setUp.bounceThreshold = manifold.bounceThreshold;
    setUp.flags = static_cast<uint8_t>((pair.scaleA != 0.0f ? kRowFlagBody0 : 0) |
                                       (pair.scaleB != 0.0f ? kRowFlagBody1 : 0));
    setUp.reportWanted = setUp.body0->reportThreshold < kNoReportThreshold ||
                         setUp.body1->reportThreshold < kNoReportThreshold;
    setUp.feedback = (pair.flags & kPairFlagFeedback) != 0 || setUp.reportWanted;
    setUp.friction = setUp.staticFriction > 0.0f || setUp.dynamicFriction > 0.0f;
    if (setUp.feedback) {
        manifold.feedbackGroups.reserve(manifold.contactPatches.count);
        manifold.feedbackGroups.count = manifold.contactPatches.count;
        pair.flags |= kPairFlagFeedbackValid;
    }
    return setUp;
}

// The points and impulses a patch kept of the last solve, taken out of the patch while its rows are written
// (the patch then keeps this step's points). Each kept point's impulse goes to one new point at most.
struct ContactWarmStart {
    Vector3 points0[kFrictionPatchKeptPoints];
    Vector3 points1[kFrictionPatchKeptPoints];
    float impulses[kFrictionPatchKeptPoints];
    bool taken[kFrictionPatchKeptPoints];
    uint32_t count;

    explicit ContactWarmStart(FrictionPatch& patch) : count(patch.keptCount) {
        for (uint32_t i = 0; i < count; ++i) {
            points0[i] = patch.keptPoints[i][0];
            points1[i] = patch.keptPoints[i][1];
            impulses[i] = patch.keptImpulses[i];
            taken[i] = false;
        }
        patch.keptCount = 0;
    }
    // The impulse of the nearest untaken kept point within the match distance of the point in both bodies'
    // frames (a point that slid along either body is a new one), or 0.
    float impulseAt(const Vector3& local0, const Vector3& local1) {
        float best = kContactWarmStartMatchDistance * kContactWarmStartMatchDistance;
        uint32_t found = count;
        for (uint32_t i = 0; i < count; ++i) {
            const float squared =
                std::max(points0[i].distanceSquared(local0), points1[i].distanceSquared(local1));
            if (!taken[i] && squared < best) {
                best = squared;
                found = i;
            }
        }
        if (found == count) {
            return 0.0f;
        }
        taken[found] = true;
        return impulses[found];
    }
};

// The impulse a normal row of the patch at the point starts from; the point is kept for the next step.
float contactRowsStartingImpulse(const ContactRowSetUp& setUp, FrictionPatch& patch, ContactWarmStart& warm,
                                 const Vector3& point) {
    const Vector3 local0 = contactPointToFrame(setUp.pose0->bodyRotation, setUp.pose0->bodyPosition, point);
    const Vector3 local1 = contactPointToFrame(setUp.pose1->bodyRotation, setUp.pose1->bodyPosition, point);
    if (patch.keptCount < kFrictionPatchKeptPoints) {
        patch.keptPoints[patch.keptCount][0] = local0;
        patch.keptPoints[patch.keptCount][1] = local1;
        patch.keptImpulses[patch.keptCount] = 0.0f;
        ++patch.keptCount;
    }
    return warm.impulseAt(local0, local1);
}

// How fast the patch's surfaces slid past each other when the step began: the largest speed, in the
// tangent plane, of body 0's anchor points relative to body 1's, from the velocities the bodies began the
// step with (this step's gravity would make a body at rest on a slope look sliding).
float contactRowsStartSlidingSpeed(const ContactRowSetUp& setUp, const FrictionPatch& patch) {
    float fastest = 0.0f;
    for (uint32_t anchor = 0; anchor < patch.anchorCount; ++anchor) {
        const Vector3 arm1 = contactFromFrame(setUp.pose1->bodyRotation, patch.anchors[anchor][1]);
        const Vector3 arm0 = contactFromFrame(setUp.pose0->bodyRotation, patch.anchors[anchor][0]);
        Vector3 spin0;
        setUp.body0->stepStartAngularVelocity().crossInto(spin0, arm0);
        Vector3 spin1;
        setUp.body1->stepStartAngularVelocity().crossInto(spin1, arm1);
        Vector3 relative;
        setUp.body0->stepStartLinearVelocity().subtractInto(relative, setUp.body1->stepStartLinearVelocity());
        relative.addInPlace(spin0);
        relative.subtractInPlace(spin1);
        Vector3 along;
        patch.worldNormal.scaledInto(along, relative.dot(patch.worldNormal));
        relative.subtractInPlace(along);
        fastest = std::max(fastest, relative.length());
    }
    return fastest;
}

// The friction limit of each of the patch's anchors, as a share of the patch's normal impulse.
//
// A contact whose surfaces were sliding when the step began takes the pair's dynamic coefficient, one at
// rest the static coefficient, and the rows hold that one value as both their static and their dynamic
// limit. The solver runs friction in every pass and drops a row past its static limit to the dynamic one:
// with two different limits, an early pass in which one anchor still carries the whole load would drop
// it, and a contact that static friction holds would slide on the dynamic friction instead.
//
// The solver limits every anchor's rows by the coefficient times the patch's whole normal impulse, so with
// the pair's coefficient a patch of two anchors would hold twice the friction the pair has; each anchor
// takes its share instead.
float contactRowsFrictionLimit(const ContactRowSetUp& setUp, const FrictionPatch& patch) {
    const float coefficient = contactRowsStartSlidingSpeed(setUp, patch) > kContactKineticSpeed
                                  ? setUp.dynamicFriction
                                  : setUp.staticFriction;
    return patch.anchorCount > 1 ? coefficient / static_cast<float>(patch.anchorCount) : coefficient;
}

// Touched patches become rows-written and are written; the others become stale.
template <typename WritePatch>
void contactRowsForEachTouchedPatch(ContactManifold& manifold, WritePatch&& write) {
    for (uint32_t i = 0; i < manifold.frictionPatches.count; ++i) {
        FrictionPatch& patch = manifold.frictionPatches[i];
        if (patch.state == kFrictionPatchTouched) {
            patch.state = kFrictionPatchRowsWritten;
            write(patch);
        } else {
            patch.state = kFrictionPatchStale;
        }
    }
}

} // namespace

// ---- one row per point ----

uint32_t ContactManifold::writePointRows(ConstraintRowBuffer& buffer, float dt, const ShapePose& pose0,
                                         const ShapePose& pose1, LowLevelBody*, LowLevelBody*) {
    if (!contactRowsStepUsable(dt)) {
        return 0;
    }
    const ContactRowSetUp setUp = contactRowsSetUp(*this, buffer, dt, pose0, pose1);
    const uint8_t flags = static_cast<uint8_t>(setUp.flags | kRowFlagIncomplete);
    uint32_t tracked = 0;
    contactRowsForEachTouchedPatch(*this, [&](FrictionPatch& patch) {
        const float frictionLimit = contactRowsFrictionLimit(setUp, patch);
        ContactWarmStart warm(patch);
        patch.rowsCompact = 0;
        patch.rowsOffset = buffer.length;
        patch.rowsNormalCount = 0;
        for (ContactPatch* contact = patch.contactPatches; contact != nullptr; contact = contact->next) {
            const uint32_t g = static_cast<uint32_t>(contact - contactPatches.data);
            for (uint32_t k = 0; k < contact->pointCount; ++k) {
                const ContactNormalRow values =
                    contactRowsNormal(setUp, contact->points[k], contact->normal, contact->separations[k]);
                const float starting = contactRowsStartingImpulse(setUp, patch, warm, contact->points[k]);
                ++patch.rowsNormalCount;
                GenericRow& row = *buffer.appendGenericRow();
                row.type = kRowContactNormal;
                row.rowsFollowing = static_cast<uint8_t>(contact->pointCount - 1 - k);
                row.flags = flags;
                row.body0 = setUp.body0;
                row.body1 = setUp.body1;
                row.setVector(kRowAxis0, contact->normal);
                row.word(kRowBiasVelocity) = values.biasVelocity;
                row.setVector(kRowAxis1, contact->normal);
                row.word(kRowEffectiveMass) = values.effectiveMass;
                row.setVector(kRowAngularAxis0, values.angularAxis0);
                row.word(kRowBiasFactor) = values.effectiveMass * kContactBiasFactor;
                row.setVector(kRowAngularAxis1, values.angularAxis1);
                row.setVector(kRowInertiaAxis0, values.inertiaAxis0);
                row.setVector(kRowInertiaAxis1, values.inertiaAxis1);
                row.word(kRowMaxImpulse) = FLT_MAX;
                row.word(kRowMinImpulse) = 0.0f;
                row.word(kRowTargetVelocity) = values.targetVelocity;
                row.word(kRowAccumulatedImpulse) = starting;
                row.word(kRowUnbiasedImpulse) = starting;
                row.patchKey = &patch;
                row.feedback = contactRowsFeedback(*this, setUp, g, k);
                tracked += row.feedback != nullptr ? 1 : 0;
            }
        }
        if (!setUp.friction || patch.anchorCount == 0) {
            return;
        }
        Vector3 tangent1;
        Vector3 tangent2;
        contactRowsTangents(setUp, patch.worldNormal, false, tangent1, tangent2);
        const uint32_t frictionRows = 2u * patch.anchorCount;
        for (uint32_t anchor = 0; anchor < patch.anchorCount; ++anchor) {
            ContactFrictionRow values[2];
            contactRowsAnchorRows(setUp, patch, anchor, tangent1, tangent2, values);
            for (uint32_t t = 0; t < 2; ++t) {
                GenericRow& row = *buffer.appendGenericRow();
                row.type = kRowContactFriction;
                row.rowsFollowing = static_cast<uint8_t>(frictionRows - 1 - (2 * anchor + t));
                row.flags = flags;
                row.body0 = setUp.body0;
                row.body1 = setUp.body1;
                row.setVector(kRowAxis0, values[t].tangent);
                row.word(kRowBiasVelocity) = values[t].biasVelocity;
                row.setVector(kRowAxis1, values[t].tangent);
                row.setVector(kRowAngularAxis0, values[t].arm0);
                row.word(kRowBiasFactor) = frictionLimit;
                row.setVector(kRowAngularAxis1, values[t].arm1);
                row.word(kRowSoftness) = frictionLimit;
                row.patchKey = &patch;
                row.feedback = &patch;
            }
        }
    });
    return tracked;
}

// ---- compact blocks ----

uint32_t ContactManifold::writeCompactRows(ConstraintRowBuffer& buffer, float dt, const ShapePose& pose0,
                                           const ShapePose& pose1, LowLevelBody* a, LowLevelBody* b) {
    if (!contactRowsStepUsable(dt)) {
        return 0;
    }
    if (contactPatches.count > kContactCompactMostPatches) {
        return writePointRows(buffer, dt, pose0, pose1, a, b);
    }
    const ContactRowSetUp setUp = contactRowsSetUp(*this, buffer, dt, pose0, pose1);
    uint32_t tracked = 0;
    contactRowsForEachTouchedPatch(*this, [&](FrictionPatch& patch) {
        uint32_t normalCount = 0;
        for (const ContactPatch* contact = patch.contactPatches; contact != nullptr;
             contact = contact->next) {
            normalCount += contact->pointCount;
        }
        const uint32_t frictionCount = setUp.friction ? 2u * patch.anchorCount : 0u;
        const float frictionLimit = contactRowsFrictionLimit(setUp, patch);
        ContactWarmStart warm(patch);
        patch.rowsCompact = 1;
        patch.rowsOffset = buffer.length;
        patch.rowsNormalCount = normalCount;
        auto* header = static_cast<ContactBlockHeader*>(
            buffer.appendBytes(static_cast<uint32_t>(contactBlockBytes(normalCount, frictionCount))));
        header->type = kRowContactBlock;
        header->flags = setUp.flags;
        header->normalCount = static_cast<uint8_t>(normalCount);
        header->frictionCount = static_cast<uint8_t>(frictionCount);
        header->body0 = setUp.body0;
        header->body1 = setUp.body1;
        header->patchKey = &patch;
        header->staticFriction = frictionLimit;
        header->dynamicFriction = frictionLimit;
        header->extraBody0 = a != nullptr ? a->solverBody : nullptr;
        header->extraBody1 = b != nullptr ? b->solverBody : nullptr;
        auto* normalRow = reinterpret_cast<ContactBlockNormalRow*>(header + 1);
        for (ContactPatch* contact = patch.contactPatches; contact != nullptr; contact = contact->next) {
            const uint32_t g = static_cast<uint32_t>(contact - contactPatches.data);
            for (uint32_t k = 0; k < contact->pointCount; ++k, ++normalRow) {
                const ContactNormalRow values =
                    contactRowsNormal(setUp, contact->points[k], contact->normal, contact->separations[k]);
                normalRow->normal = contact->normal;
                normalRow->biasImpulse = values.effectiveMass * kContactBiasFactor * values.biasVelocity;
                contactRowsCopy(normalRow->angularAxis0, values.angularAxis0);
                contactRowsCopy(normalRow->angularAxis1, values.angularAxis1);
                contactRowsCopy(normalRow->inertiaAxis0, values.inertiaAxis0);
                contactRowsCopy(normalRow->inertiaAxis1, values.inertiaAxis1);
                normalRow->targetVelocity = values.targetVelocity;
                normalRow->effectiveMass = values.effectiveMass;
                const float starting = contactRowsStartingImpulse(setUp, patch, warm, contact->points[k]);
                normalRow->accumulatedImpulse = starting;
                normalRow->unbiasedImpulse = starting;
                normalRow->feedback = contactRowsFeedback(*this, setUp, g, k);
                tracked += normalRow->feedback != nullptr && setUp.reportWanted ? 1 : 0;
            }
        }
        if (frictionCount == 0) {
            return;
        }
        Vector3 tangent1;
        Vector3 tangent2;
        contactRowsTangents(setUp, patch.worldNormal, true, tangent1, tangent2);
        auto* frictionRow = reinterpret_cast<ContactBlockFrictionRow*>(normalRow);
        for (uint32_t anchor = 0; anchor < patch.anchorCount; ++anchor) {
            ContactFrictionRow values[2];
            contactRowsAnchorRows(setUp, patch, anchor, tangent1, tangent2, values);
            for (const ContactFrictionRow& value : values) {
                frictionRow->tangent = value.tangent;
                frictionRow->biasVelocity = value.biasVelocity;
                frictionRow->angularAxis0 = value.arm0;
                frictionRow->angularAxis1 = value.arm1;
                frictionRow->patch = &patch;
                ++frictionRow;
            }
        }
    });
    return tracked;
}

// ---- loads started early ----

namespace {

// Starts loading every cache line of count records from data, without waiting for them.
template <typename Record> void contactRowsPrefetch(const Record* data, uint32_t count) {
    constexpr size_t kLine = 64;
    const auto* begin = reinterpret_cast<const char*>(data);
    const char* end = begin + sizeof(Record) * count;
    for (const char* at = begin; at < end; at += kLine) {
        __builtin_prefetch(at);
    }
}

} // namespace

// The feedback records too: the row writers reset a record for every point, and a store still waiting for
// its line holds up the writer's later loads of what it just stored.
void ContactManifold::prefetchContacts() const {
    contactRowsPrefetch(frictionPatches.data, frictionPatches.count);
    contactRowsPrefetch(contactPatches.data, contactPatches.count);
    contactRowsPrefetch(feedbackGroups.data, std::min(contactPatches.count, feedbackGroups.capacity));
}

// ---- impulses kept for the next step ----

void ContactManifold::keepImpulses(const ConstraintRowBuffer& buffer) {
    for (uint32_t i = 0; i < frictionPatches.count; ++i) {
        FrictionPatch& patch = frictionPatches[i];
        if (patch.state != kFrictionPatchRowsWritten || patch.rowsNormalCount == 0) {
            continue;
        }
        const uint8_t* at = buffer.data + patch.rowsOffset;
        const uint32_t kept = std::min<uint32_t>(patch.keptCount, patch.rowsNormalCount);
        if (patch.rowsCompact != 0) {
            const auto* normals =
                reinterpret_cast<const ContactBlockNormalRow*>(at + sizeof(ContactBlockHeader));
            for (uint32_t k = 0; k < kept; ++k) {
                patch.keptImpulses[k] = normals[k].accumulatedImpulse;
            }
        } else {
            // The row-per-point writer puts a patch's normal rows one after another.
            const auto* rows = reinterpret_cast<const GenericRow*>(at);
            for (uint32_t k = 0; k < kept; ++k) {
                patch.keptImpulses[k] = rows[k].word(kRowAccumulatedImpulse);
            }
        }
    }
}

} // namespace vireo::physicssdk
