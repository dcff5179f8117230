/*
 * Gathers one step's contacts for a pair and carries them over to the next. The update fetches
 * both poses, forgets the previous raw contacts, modifications and handles, purges unmatched
 * persistent contacts, lets the kernel append raw ones through addContact, and merges those into
 * the persistent array. Handles point into that array, so the update drops them before its records
 * move. A store must be reset before its first update, since construction leaves the two shapes
 * null.
 */
#include "physics-sdk/lowlevel/contact/PointContactStore.h"

#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"
#include "physics-sdk/lowlevel/PairRecord.h"
#include "physics-sdk/lowlevel/ShapeRecord.h"
#include "physics-sdk/lowlevel/ThreadContext.h"
#include "physics-sdk/lowlevel/contact/ShapePoseCache.h"
#include "physics-sdk/lowlevel/dynamics/DynamicsWorld.h"
#include "physics-sdk/lowlevel/dynamics/LowLevelBody.h"

namespace vireo::physicssdk {

namespace {

// The frame of the shape's body: the columns of its rotation and its position; the identity without a
// body, so a static side's anchors are in world coordinates.
AxisFrame pointStoreBodyFrame(const CollisionObject* shape, const ShapePose& pose) {
    // The pose's body fields hold the shape's own pose when there is no body, so they can't serve
    // this case.
    if (shape == nullptr || shape->body == nullptr) {
        return identityAxisFrame();
    }
    AxisFrame frame;
    pose.bodyRotation.columnInto(0, frame.xAxis);
    pose.bodyRotation.columnInto(1, frame.yAxis);
    pose.bodyRotation.columnInto(2, frame.zAxis);
    frame.origin = pose.bodyPosition;
    return frame;
}

bool pointStoreBodyReports(const CollisionObject* shape) {
    return shape != nullptr && shape->body != nullptr && shape->body->reportThreshold < kUnlimitedValue;
}

} // namespace

// ---- the base ----

ContactStore::ContactStore(PairRecord& shapePair) : owner(&shapePair) {
    // Read once here, so the scene's dynamics must exist before a store is built; reset doesn't
    // read it again.
    bounceThreshold = shapePair.scene->dynamics()->bounceThreshold();
}

void ContactStore::copyOwnerShapes() {
    shapeA = owner->objectA;
    shapeB = owner->objectB;
}

// ---- lifecycle ----

uint32_t pointContactStoreRecordBytes() {
    // Adding 15 and clearing the low four bits rounds up: 200 bytes would give 215 and then 208,
    // while 208 stays 208.
    return static_cast<uint32_t>((sizeof(PointContactStore) + 15) & ~size_t{15});
}

PointContactStore::PointContactStore(PairRecord& shapePair) : ContactStore(shapePair) {}

PointContactStore::~PointContactStore() {
    handles.release();
    modified.release();
    impulseHolders.release();
    raw.release();
    persistent.release();
}

void PointContactStore::destroy(uint32_t flags) {
    this->~PointContactStore();
    if ((flags & kContactStoreFreeMemory) != 0) {
        VIREO_LOWLEVEL_FREE(this);
    }
}

void PointContactStore::reset() {
    copyOwnerShapes();
    persistent.count = 0;
    raw.count = 0;
    modified.count = 0;
    dropHandles();
    flipped = (owner->flags & kPairFlipped) != 0 ? 1 : 0;
}

void PointContactStore::dropHandles() {
    handles.count = 0;
    ++handleGeneration;
}

void PointContactStore::addContact(const Vector3& point, const Vector3& normal, float separation,
                                   uint32_t feature1, uint32_t feature2) {
    RawContact& r = raw.append();
    r.point = point;
    r.separation = separation;
    // With flipped set the kernel saw B first, so feature1 belongs to B; point and separation
    // don't depend on the order.
    if (flipped == 0) {
        r.normal = normal;
        r.featureA = feature1;
        r.featureB = feature2;
    } else {
        normal.negatedInto(r.normal);
        r.featureA = feature2;
        r.featureB = feature1;
    }
}

void PointContactStore::discardModifications() {
    // Must run while the handle count still stands, since the handles are the way to the
    // overridden contacts.
    for (uint32_t i = 0; i < handles.count; ++i) {
        handles[i].contact->overridden = 0;
    }
    modified.count = 0;
    dropHandles();
}

uint32_t PointContactStore::clearContacts() {
    raw.count = 0;
    persistent.count = 0;
    dropHandles();
    return 0;
}

// ---- the update ----

void PointContactStore::purgeStaleContacts() {
    uint32_t i = 0;
    while (i < persistent.count) {
        PersistentContact& c = persistent[i];
        if (c.fresh != 0) {
            c.fresh = 0;
            ++i;
            continue;
        }
        // The index stays put because the moved contact hasn't been examined yet: fresh flags 1,
        // 0, 1 leave two contacts, both with the flag cleared.
        c = persistent[persistent.count - 1];
        --persistent.count;
    }
}

bool PointContactStore::bodyWantsForceReports() const {
    return pointStoreBodyReports(shapeA) || pointStoreBodyReports(shapeB);
}

bool PointContactStore::impulsesWanted() const {
    return (owner->flags & kPairWantsImpulses) != 0 || bodyWantsForceReports();
}

void PointContactStore::prepareImpulseHolders() {
    impulseHolders.count = 0;
    impulseHolders.reserve(persistent.count);
    impulseHolders.count = persistent.count;
    owner->flags |= kPairImpulseHoldersReady;
}

bool PointContactStore::update(NarrowPhaseFunction kernel, ThreadContext& context, PairCacheRef& pairCache) {
    const ShapePose* poseA = nullptr;
    const ShapePose* poseB = nullptr;
    context.poseCache.posesOfPair(*shapeA, *shapeB, poseA, poseB);
    NarrowPhaseContext pairContext;
    pairContext.resultArea = &context.workspace;
    pairContext.contactDistance = owner->contactDistance();
    pairContext.pairCache = &pairCache;
    pairContext.cacheRing = &context.cacheRing;

    raw.count = 0;
    modified.count = 0;
    dropHandles();
    purgeStaleContacts();

    bool touching = false;
    if (kernel != nullptr) {
        touching = flipped == 0 ? kernel(*shapeA->shape, *shapeB->shape, *poseA, *poseB, *this, pairContext)
                                : kernel(*shapeB->shape, *shapeA->shape, *poseB, *poseA, *this, pairContext);
    }
    // Raw contacts are already in A, B order here, so the frames are passed in that order even
    // when flipped. Without a kernel this still runs, with no raw contacts.
    updatePersistentContacts(pointStoreBodyFrame(shapeA, *poseA), pointStoreBodyFrame(shapeB, *poseB),
                             persistent, raw, owner->matchDistance(), owner->separationOffset());
    // Must follow the merge: the records are counted from the persistent contacts, and writeRows
    // pairs the two arrays by index.
    if (impulsesWanted()) {
        prepareImpulseHolders();
    }
    return touching;
}

} // namespace vireo::physicssdk
