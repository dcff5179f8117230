/*
 * Turns the points a contact function reports for one shape pair into contact patches and
 * persistent friction patches, and hands the points out again as entries. An update empties the
 * contact patches and entries, lets the contact function call back into the manifold with each
 * point, drops friction patches that no longer hold, then links the new contact patches to the
 * friction patches that remain or are added. That order matters, since the links are raw pointers
 * into the contact patch array and must be rebuilt after it has been refilled. Solver feedback
 * marks friction patches as sliding, which the next grouping answers with new anchors. Handles and
 * entries are built on request and reused while the world's entry generation is unchanged.
 */
#include "physics-sdk/lowlevel/contact/ContactManifold.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/contact/ContactMath.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/ExternalEntries.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo::physicssdk {

// ---- friction patches and feedback records ----

namespace {

void contactManifoldCopyVector(void* destination, const void* source) {
    new (destination) Vector3(*static_cast<const Vector3*>(source));
}

// Copies field by field and leaves the ConstraintFeedback base alone, so a field added to
// FrictionPatch must be added here too or it is lost whenever the array grows or removes a patch.
// The two-dimensional arrays are copied as flat runs of vectors: 2 x 2 = 4 for the anchors and 2 x
// 16 = 32 for the kept points.
void contactManifoldCopyPatch(FrictionPatch& to, const FrictionPatch& from) {
    copyConstructArray(to.anchors, from.anchors, sizeof(Vector3), 2 * kFrictionPatchMostAnchors,
                       &contactManifoldCopyVector);
    copyConstructArray(to.bodyNormals, from.bodyNormals, sizeof(Vector3), 2, &contactManifoldCopyVector);
    to.worldNormal = from.worldNormal;
    // Copied as a plain pointer: the contact patches belong to the manifold's array, and both
    // copies name the same list.
    to.contactPatches = from.contactPatches;
    to.anchorCount = from.anchorCount;
    to.state = from.state;
    to.sliding = from.sliding;
    copyConstructArray(to.keptPoints, from.keptPoints, sizeof(Vector3), 2 * kFrictionPatchKeptPoints,
                       &contactManifoldCopyVector);
    std::memcpy(to.keptImpulses, from.keptImpulses, sizeof(to.keptImpulses));
    to.keptCount = from.keptCount;
    to.rowsCompact = from.rowsCompact;
    to.rowsOffset = from.rowsOffset;
    to.rowsNormalCount = from.rowsNormalCount;
}

} // namespace

FrictionPatch::FrictionPatch(const FrictionPatch& other) : ConstraintFeedback() {
    contactManifoldCopyPatch(*this, other);
}

FrictionPatch& FrictionPatch::operator=(const FrictionPatch& other) {
    // Self-assignment does happen: removeSwap on the last element assigns that element to itself,
    // and the copy below uses memcpy, which must not be given overlapping memory.
    if (this != &other) {
        contactManifoldCopyPatch(*this, other);
    }
    return *this;
}

// One friction row at its limit is enough to mark the whole patch, and a later row that held does
// not clear the mark. It stays until groupContactPatches reads it or setPatchAnchors resets it.
void FrictionPatch::receive(const GenericRow& row) {
    if (row.type == kRowContactFriction && (row.flags & kRowFlagFrictionLimit) != 0) {
        sliding = 1;
    }
}

void ContactPointFeedback::reportImpulses(float, float accumulatedImpulse) {
    impulse = accumulatedImpulse;
}

void ContactPointFeedback::receive(const GenericRow& row) {
    impulse = row.word(kRowAccumulatedImpulse);
}

// ---- the manager's operations ----

ContactManifold::ContactManifold(PairRecord& shapePair) : ContactStore(shapePair) {
    // The swapped byte is not read here; it keeps its default of 0 until reset() takes it from the
    // pair's flags.
    copyOwnerShapes();
}

// The destructor is called explicitly because the storage is freed separately: without the flag
// the object ends but its memory is left to the caller.
void ContactManifold::destroy(uint32_t flags) {
    this->~ContactManifold();
    if ((flags & kContactStoreFreeMemory) != 0) {
        VIREO_LOWLEVEL_FREE(this);
    }
}

// Takes the contact function and the pair cache from the caller and the poses from the thread's
// cache, whereas the other overload uses the function and cache stored in the pair. Both end in
// updateContacts.
bool ContactManifold::update(NarrowPhaseFunction kernel, ThreadContext& context, PairCacheRef& pairCache) {
    const ShapePose* pose0 = nullptr;
    const ShapePose* pose1 = nullptr;
    context.poseCache.posesOfPair(*shapeA, *shapeB, pose0, pose1);
    const NarrowPhaseContext narrowPhase{&context.workspace, owner->contactDistance(), &pairCache,
                                         &context.cacheRing};
    return updateContacts(kernel, *pose0, *pose1, narrowPhase) != 0;
}

// The index is the running point number, as entries are appended in that order. The pointer leads
// into the entries array, so it must not be held across a rebuild of the entries.
void* ContactManifold::handleAt(uint32_t index) {
    return index < entries.count ? &entries[index] : nullptr;
}

uint32_t ContactManifold::clearContacts() {
    clear();
    return 0;
}

ContactManifold::~ContactManifold() {
    frictionPatches.release();
    contactPatches.release();
    feedbackGroups.release();
    entries.release();
}

bool ContactManifold::startUp() {
    reset();
    return true;
}

uint8_t ContactManifold::update(ShapePoseCache& cache, void* resultArea) {
    const ShapePose* pose0 = nullptr;
    const ShapePose* pose1 = nullptr;
    cache.posesOfPair(*shapeA, *shapeB, pose0, pose1);
    const NarrowPhaseContext context{resultArea, owner->contactDistance(), &owner->contactCache};
    return updateContacts(owner->narrowPhase, *pose0, *pose1, context);
}

void ContactManifold::keep() {
    for (uint32_t i = 0; i < frictionPatches.count; ++i) {
        FrictionPatch& patch = frictionPatches[i];
        // A patch that received no contact in the last update has a null list and keeps its state,
        // so a stale one can still be dropped by the next validation.
        if (patch.contactPatches != nullptr) {
            patch.state = kFrictionPatchTouched;
        }
    }
}

void ContactManifold::deactivate() {
    clear();
}

uint32_t ContactManifold::writeRows(ConstraintRowBuffer& buffer, float dt, const ShapePose& pose0,
                                    const ShapePose& pose1, LowLevelBody* a, LowLevelBody* b) {
    if ((owner->flags & kPairFlagCompactManager) != 0) {
        return writeCompactRows(buffer, dt, pose0, pose1, a, b);
    }
    return writePointRows(buffer, dt, pose0, pose1, a, b);
}

void ContactManifold::reset() {
    copyOwnerShapes();
    clear();
    swapped = (owner->flags & kPairFlagSwapped) != 0 ? 1 : 0;
}

// Storage stays allocated for the next contacts; the counts alone decide what exists. The
// generation moves on so that handles registered later differ from those of the forgotten points.
void ContactManifold::clear() {
    frictionPatches.count = 0;
    contactPatches.count = 0;
    entries.count = 0;
    ++handleGeneration;
    pointCount = 0;
}

// ---- contacts and friction patches ----

void ContactManifold::addContactPoint(const Vector3& point, const Vector3& normal, float separation,
                                      uint32_t featureA, uint32_t featureB) {
    ++pointCount;
    Vector3 n = normal;
    uint32_t feature0 = featureA;
    uint32_t feature1 = featureB;
    // The function saw the shapes as (B, A), so its normal and feature ids are turned back. The
    // point and the separation do not depend on the order.
    if (swapped != 0) {
        n.negateInPlace();
        feature0 = featureB;
        feature1 = featureA;
    }
    ContactPatch* patch = nullptr;
    if (contactPatches.count != 0) {
        ContactPatch& last = contactPatches[contactPatches.count - 1];
        // Just the last patch is tried, so points of one normal share a patch when they arrive one
        // after another. Six such points give a patch of 4 and a patch of 2. The patch keeps the
        // normal of its first point.
        if (last.normal.dot(n) > kContactNormalGroupingCosine && last.pointCount < kContactPatchMostPoints) {
            patch = &last;
            ++patch->pointCount;
        }
    }
    if (patch == nullptr) {
        patch = &contactPatches.append();
        patch->normal = n;
        // The slot may be one used by an earlier update, since clearing resets the count and not
        // the contents, so every field that matters is set again.
        patch->next = nullptr;
        patch->pointCount = 1;
    }
    const uint32_t slot = patch->pointCount - 1;
    patch->points[slot] = point;
    patch->separations[slot] = separation;
    patch->featuresA[slot] = feature0;
    patch->featuresB[slot] = feature1;
}

// The comparison runs in body 0's frame, where the stored normal stays fixed while the body turns.
// The returned reference holds until the next append, which may move the array.
FrictionPatch& ContactManifold::findOrCreateFrictionPatch(const Vector3& worldNormal, const ShapePose& pose0,
                                                          const ShapePose& pose1) {
    const Vector3 normal0 = contactToFrame(pose0.bodyRotation, worldNormal);
    for (uint32_t i = 0; i < frictionPatches.count; ++i) {
        if (frictionPatches[i].bodyNormals[0].dot(normal0) >= kContactNormalGroupingCosine) {
            return frictionPatches[i];
        }
    }
    FrictionPatch& patch = frictionPatches.append();
    patch.bodyNormals[0] = normal0;
    patch.bodyNormals[1] = contactToFrame(pose1.bodyRotation, worldNormal);
    patch.worldNormal = worldNormal;
    patch.contactPatches = nullptr;
    patch.anchorCount = 0;
    patch.state = kFrictionPatchTouched;
    patch.sliding = 0;
    patch.keptCount = 0; // a new normal's rows start from nothing
    patch.rowsNormalCount = 0;
    return patch;
}

void ContactManifold::setPatchAnchors(FrictionPatch& patch, const Vector3* const* points, uint32_t count,
                                      const ShapePose& pose0, const ShapePose& pose1) {
    VIREO_ASSERT(count <= kFrictionPatchMostAnchors, "a friction patch holds at most two anchors");
    patch.anchorCount = static_cast<uint8_t>(count);
    for (uint32_t k = 0; k < count; ++k) {
        // Both entries describe the same world point at this moment. Once the bodies move, the two
        // frames map them to different world points, and validateFrictionPatches measures that
        // gap.
        patch.anchors[k][0] = contactPointToFrame(pose0.bodyRotation, pose0.bodyPosition, *points[k]);
        patch.anchors[k][1] = contactPointToFrame(pose1.bodyRotation, pose1.bodyPosition, *points[k]);
    }
    patch.sliding = 0;
}

uint8_t ContactManifold::updateContacts(NarrowPhaseFunction narrowPhase, const ShapePose& pose0,
                                        const ShapePose& pose1, const NarrowPhaseContext& context) {
    contactPatches.count = 0;
    entries.count = 0;
    ++handleGeneration;
    pointCount = 0;
    // The impulses on record belong to the previous points; with the bit cleared, normalImpulse()
    // returns zero instead of pairing them with the new ones.
    owner->flags &= ~kPairFlagFeedbackValid;
    uint8_t touching = 0;
    if (narrowPhase != nullptr) {
        // A pair of kinds without a contact function yet simply finds no contacts.
        if (swapped != 0) {
            touching = narrowPhase(*shapeB->shape, *shapeA->shape, pose1, pose0, *this, context) ? 1 : 0;
        } else {
            touching = narrowPhase(*shapeA->shape, *shapeB->shape, pose0, pose1, *this, context) ? 1 : 0;
        }
    }
    // Validation must come before grouping: it nulls the old list heads, which point at
    // overwritten or moved contact patches, and removes dead patches so that grouping cannot
    // attach contacts to them.
    validateFrictionPatches(pose0, pose1, context.contactDistance);
    groupContactPatches(pose0, pose1);
    return touching;
}

void ContactManifold::validateFrictionPatches(const ShapePose& pose0, const ShapePose& pose1,
                                              float contactDistance) {
    uint32_t i = 0;
    while (i < frictionPatches.count) {
        FrictionPatch& patch = frictionPatches[i];
        const Vector3 normal0 = contactFromFrame(pose0.bodyRotation, patch.bodyNormals[0]);
        const Vector3 normal1 = contactFromFrame(pose1.bodyRotation, patch.bodyNormals[1]);
        bool survives =
            patch.state != kFrictionPatchStale && normal0.dot(normal1) > kContactNormalGroupingCosine;
        for (uint32_t k = 0; survives && k < patch.anchorCount; ++k) {
            const Vector3 on0 =
                contactPointFromFrame(pose0.bodyRotation, pose0.bodyPosition, patch.anchors[k][0]);
            const Vector3 on1 =
                contactPointFromFrame(pose1.bodyRotation, pose1.bodyPosition, patch.anchors[k][1]);
            Vector3 apart;
            on0.subtractInto(apart, on1);
            // Only the gap along the normal counts here; sliding across the surface does not drop
            // a patch. With a contact distance of 0.02 the limit is 0.02, with 0 it is the slack
            // of 0.01.
            survives = std::fabs(apart.dot(normal0)) <= std::max(contactDistance, kFrictionAnchorNormalSlack);
        }
        if (!survives) {
            frictionPatches.removeSwap(i);
            // The last patch now sits at i and has not been tested, so i must not advance.
            continue;
        }
        patch.worldNormal = normal0;
        patch.contactPatches = nullptr;
        ++i;
    }
}

namespace {

// The anchors a group of contact patches offers its friction patch: the first point, then the pair of
// points farthest apart as the points come.
struct ContactAnchorChoice {
    const Vector3* anchors[kFrictionPatchMostAnchors] = {nullptr, nullptr};
    uint32_t count = 0;
    float squaredDistance = 0;

    // Works greedily in one pass, so the result depends on the order of the points. For points at
    // x = 0, 1, 3, -1 the pair starts as (0, 1) with squared distance 1, becomes (0, 3) with 9,
    // then (-1, 3) with 16. The anchors are pointers to the offered points, which must outlive the
    // choice.
    void offer(const Vector3& p) {
        if (count == 0) {
            anchors[0] = &p;
            count = 1;
        } else if (count == 1) {
            anchors[1] = &p;
            squaredDistance = p.distanceSquared(*anchors[0]);
            count = 2;
        } else if (p.distanceSquared(*anchors[0]) > squaredDistance) {
            squaredDistance = p.distanceSquared(*anchors[0]);
            anchors[1] = &p;
        } else if (p.distanceSquared(*anchors[1]) > squaredDistance) {
            squaredDistance = p.distanceSquared(*anchors[1]);
            anchors[0] = &p;
        }
    }
};

// One run of contact patches sharing a normal, and what its friction patch wants of it.
struct ContactPatchGroup {
    FrictionPatch* patch = nullptr;
    bool needsAnchors = false;
    bool wantsMore = false;
    bool wasSliding = false;
    ContactAnchorChoice choice;

    bool choosesAnchors() const { return wantsMore || wasSliding; }
    // A patch without anchors, or one that slid, takes whatever was found, even a single point. A
    // patch that already has one anchor gives it up only for a pair.
    bool setsAnchors() const { return needsAnchors || (wantsMore && choice.count == 2) || wasSliding; }
};

} // namespace

void ContactManifold::groupContactPatches(const ShapePose& pose0, const ShapePose& pose1) {
    ContactPatchGroup group;
    auto finishGroup = [&]() {
        if (group.patch != nullptr && group.setsAnchors() && group.choice.count != 0) {
            setPatchAnchors(*group.patch, group.choice.anchors, group.choice.count, pose0, pose1);
        }
    };
    for (uint32_t g = 0; g < contactPatches.count; ++g) {
        ContactPatch& contact = contactPatches[g];
        // Each contact patch is compared with the one before it, so a full patch of four and its
        // continuation fall into one group and offer their points together.
        if (g == 0 || contact.normal.dot(contactPatches[g - 1].normal) < kContactNormalGroupingCosine) {
            // The previous group is finished before a friction patch can be appended, while its
            // pointer is still valid.
            finishGroup();
            group = ContactPatchGroup();
            // Appending may move the friction patches, so the group's pointer is taken afresh.
            group.patch = &findOrCreateFrictionPatch(contact.normal, pose0, pose1);
            FrictionPatch& patch = *group.patch;
            patch.state = kFrictionPatchTouched;
            group.needsAnchors = patch.anchorCount == 0;
            // For a patch with one anchor this is decided by the first contact patch of the run:
            // with 3 points there it looks for a pair, with 1 point it keeps its anchor.
            group.wantsMore = group.needsAnchors || (patch.anchorCount < 2 && contact.pointCount > 1);
            group.wasSliding = patch.sliding != 0;
            patch.sliding = 0;
        }
        // Contacts are pushed at the front, so patches 0, 1, 2 are listed as 2, 1, 0. The contact
        // patch array does not grow during grouping, which keeps these pointers valid.
        contact.next = group.patch->contactPatches;
        group.patch->contactPatches = &contact;
        if (group.choosesAnchors()) {
            for (uint32_t k = 0; k < contact.pointCount; ++k) {
                group.choice.offer(contact.points[k]);
            }
        }
    }
    finishGroup();
}

// ---- point handles and entries ----

void ContactManifold::buildPointHandles(LowLevelHandle* out) {
    DynamicsWorld& world = *owner->scene->dynamics();
    // The count is checked as well because an update empties the entries without touching the
    // recorded generation, which may still match.
    if (entries.count != 0 && entriesGeneration == world.externalEntries().generation()) {
        for (uint32_t i = 0; i < entries.count; ++i) {
            out[i] = entries[i].handle;
        }
        return;
    }
    // Entries of an earlier step name positions of a list cleared since: register the points again.
    entries.count = 0;
    entriesGeneration = world.externalEntries().generation();
    uint32_t point = 0;
    for (uint32_t g = 0; g < contactPatches.count; ++g) {
        for (uint32_t k = 0; k < contactPatches[g].pointCount; ++k, ++point) {
            const LowLevelHandle handle = registerExternalEntry(world, owner, point, handleGeneration);
            // The handle carries the running point number, the entry a packed one. With patches of
            // 4 and 2 points, the last point is number 5 but has index 8 x 1 + 1 = 9.
            entries.append() = ContactPointEntry(this, handle, 8 * g + k);
            out[point] = handle;
        }
    }
}

const ContactPatch& ContactPointEntry::patch() const {
    // The low three bits are the point and the rest the patch: index 19 is patch 2, point 3. The
    // entry stores no contact data, so it reads whatever the manifold holds now.
    return manifold->contactPatches[index >> 3];
}

void ContactPointEntry::pointFrame(int bodyIndex, Vector3& point, Quaternion& rotation) const {
    const ContactPatch& contact = patch();
    point = contact.points[pointInPatch()];
    rotation = rotationFromXAxis(contact.normal);
    const CollisionObject* shape = bodyIndex == 0 ? manifold->shapeA : manifold->shapeB;
    const LowLevelBody* body = shape != nullptr ? shape->body : nullptr;
    if (body == nullptr) {
        return;
    }
    Matrix3x3 bodyRotation;
    bodyRotation.fromQuaternion(body->orientation);
    point = contactPointToFrame(bodyRotation, body->position, point);
    // The conjugate undoes the body's orientation, turning the world rotation into one relative to
    // the body.
    rotation = contactQuaternionProduct(contactQuaternionConjugate(body->orientation), rotation);
}

Vector3 ContactPointEntry::separation() const {
    // The stored value is relative to the contact distance: -0.005 with a contact distance of 0.02
    // means surfaces 0.015 apart.
    return Vector3{patch().separations[pointInPatch()] + manifold->owner->contactDistance(), 0, 0};
}

uint32_t ContactPointEntry::featureA() const {
    return patch().featuresA[pointInPatch()];
}

uint32_t ContactPointEntry::featureB() const {
    return patch().featuresB[pointInPatch()];
}

Vector3 ContactPointEntry::normalImpulse() const {
    const uint32_t needed = kPairFlagFeedback | kPairFlagFeedbackValid;
    // Both bits must be set. The feedback groups are indexed like the contact patches, so record
    // lookup uses the same split of the index.
    if ((manifold->owner->flags & needed) != needed) {
        return Vector3{0, 0, 0};
    }
    return Vector3{manifold->feedbackGroups[index >> 3].records[pointInPatch()].impulse, 0, 0};
}

float ContactPointEntry::staticFriction() const {
    return manifold->owner->staticFriction();
}

float ContactPointEntry::dynamicFriction() const {
    return manifold->owner->dynamicFriction();
}

float ContactPointEntry::restitution() const {
    return manifold->owner->restitution();
}

float ContactPointEntry::bodyWeight0() const {
    return manifold->owner->scaleA;
}

float ContactPointEntry::bodyWeight1() const {
    return manifold->owner->scaleB;
}

LowLevelBody* ContactPointEntry::body0() const {
    return manifold->shapeA != nullptr ? manifold->shapeA->body : nullptr;
}

LowLevelBody* ContactPointEntry::body1() const {
    return manifold->shapeB != nullptr ? manifold->shapeB->body : nullptr;
}

bool ContactPointEntry::feedbackRequested() const {
    return (manifold->owner->flags & kPairFlagFeedback) != 0;
}

} // namespace vireo::physicssdk
