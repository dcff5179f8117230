// The manager's scene queries over the main scene and the physics query service.
#include "physics/PhysicsQueries.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "math/Intersection.h"
#include "math/ModuleInterfaceSlots.h"
#include "math/SegmentBounds.h"
#include "physics/Collider.h"
#include "physics/PhysicsHit.h"
#include "physics/PhysicsManager.h"
#include "physics/PhysicsScenes.h"
#include "physics/RigidBody.h"
#include "physics/sdk/PhysicsSdkMath.h"
#include "physics/sdk/SdkScenes.h"
#include "physics/sdk/SdkShapes.h"

#include <cmath>
#include <initializer_list>
#include <limits>

namespace vireo {

using physicssdk::PhysicsScene;
using physicssdk::PhysicsShape;

namespace {

// Every scene query but the static-only segment query takes the shapes of static actors and of bodies.
constexpr uint32_t kQueriesAllShapes = physicssdk::kShapeFilterAll;
constexpr uint32_t kQueriesStaticShapes = physicssdk::kShapeFilterStatic;
// Every optional field of a scene ray hit.
constexpr uint32_t kQueriesRaycastAllHints = 0xFFFFFFFFu;
// Capsule cast flags: the closest hit among static and body shapes, or every hit.
constexpr uint32_t kQueriesCapsuleClosestFlags = physicssdk::kSweepStatics | physicssdk::kSweepDynamics;
constexpr uint32_t kQueriesCapsuleAllFlags = kQueriesCapsuleClosestFlags | physicssdk::kSweepAllHits;
// The hits castCapsuleAll takes from one sweep.
constexpr uint32_t kQueriesCapsuleCastHitCapacity = 128;

// Owned by this file: installPhysicsQueryService makes it, removePhysicsQueryService deletes it,
// and null means that no service is installed.
PhysicsQueryService* g_physicsQueryService = nullptr;

// The list lives in a function-local static, made at the first call and reused by later ones.
// raycastEvery hands out a reference to it, so a caller's results last only until the next
// raycastEvery, whichever manager runs it.
DynamicArray<PhysicsHit>& queriesRaycastEveryResults() {
    static DynamicArray<PhysicsHit> results(kMemLabelPhysicsSdk);
    return results;
}

// Kept apart from the raycast list, so that a castCapsuleAll does not overwrite hits a caller
// still reads from raycastEvery.
DynamicArray<PhysicsHit>& queriesCapsuleCastResults() {
    static DynamicArray<PhysicsHit> results(kMemLabelPhysicsSdk);
    return results;
}

bool queriesFinite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// False, with an error report, for arguments the scene must not be handed: a non-finite position or
// direction, a non-finite or negative radius, a NaN distance.
bool queriesArgumentsAccepted(std::initializer_list<Vector3> vectors, float radius, float maxDistance) {
    // An infinite distance passes on purpose, since the distance helpers below turn positive
    // infinity into a finite limit. Radius 0 passes too, and queries without a radius or a
    // distance hand in 0 for it.
    bool finite = std::isfinite(radius) && radius >= 0.0f && !std::isnan(maxDistance);
    for (const Vector3& v : vectors) {
        finite = finite && queriesFinite(v);
    }
    if (!finite) {
        VIREO_REPORT_ERROR("A physics query was given a position, direction, radius or distance that is not "
                           "a finite number; nothing is hit");
    }
    return finite;
}

float queriesRayDistance(float maxDistance) {
    // Only positive infinity is replaced; a finite distance goes through unchanged, even one above
    // the limit.
    return std::isinf(maxDistance) && maxDistance > 0.0f ? kPhysicsRaycastDistanceLimit : maxDistance;
}

// Sweeps multiply the direction by this distance, so infinity has to go first: direction (0, 0, 1)
// times infinity would give NaN in x and y, because zero times infinity is not a number.
float queriesSweepDistance(float maxDistance) {
    return std::isinf(maxDistance) && maxDistance > 0.0f ? kPhysicsSweepDistanceLimit : maxDistance;
}

physicssdk::Ray queriesSdkRay(const Ray& ray) {
    return {toSdkVector(ray.origin), toSdkVector(ray.direction)};
}

physicssdk::simulation::CapsuleVolume queriesCapsule(const Vector3& point0, const Vector3& point1,
                                                     float radius) {
    physicssdk::simulation::CapsuleVolume capsule;
    capsule.ends[0] = toSdkVector(point0);
    capsule.ends[1] = toSdkVector(point1);
    capsule.radius = radius;
    return capsule;
}

// Appends one PhysicsHit per hit of an every-hit raycast.
class QueriesRaycastCollector final : public physicssdk::RaycastReport {
public:
    // Holds a reference to the list and not a copy, so the list must outlive the collector.
    explicit QueriesRaycastCollector(DynamicArray<PhysicsHit>& into) : hits(into) {}
    bool onHit(const physicssdk::RaycastHit& hit) override {
        hits.pushBack(physicsHitFromRaycast(hit));
        return true;
    }

private:
    DynamicArray<PhysicsHit>& hits;
};

// Keeps, of each batch of shapes whose bounds touch the sphere, the colliders of those that overlap it.
class QueriesSphereOverlapCollector final : public physicssdk::ShapeOverlapReport {
public:
    QueriesSphereOverlapCollector(const physicssdk::Sphere& volume, DynamicArray<Collider*>& into)
        : sphere(volume), colliders(into) {}
    bool onShapes(uint32_t count, void* const* shapes) override {
        // The scene may deliver its shapes in several calls, so room is added on top of what
        // earlier batches left. The count is an upper bound, as some shapes may be dropped below.
        colliders.reserve(colliders.size() + count);
        for (uint32_t i = 0; i < count; ++i) {
            const auto* shape = static_cast<const PhysicsShape*>(shapes[i]);
            // The scene chose these shapes by bounds alone, so each one is tested against the
            // sphere itself here. The null tests come first because the shape is dereferenced and
            // its userData becomes the Collider pointer in the list. A collider is added once for
            // each reported shape that passes.
            if (shape != nullptr && shape->userData != nullptr && shape->checkCollidersInSphere(sphere)) {
                colliders.pushBack(static_cast<Collider*>(shape->userData));
            }
        }
        return true;
    }

private:
    physicssdk::Sphere sphere;
    DynamicArray<Collider*>& colliders;
};

// Gathers every batch of candidate shapes of the segment query.
class QueriesShapeGatherer final : public physicssdk::ShapeOverlapReport {
public:
    explicit QueriesShapeGatherer(DynamicArray<PhysicsShape*>& into) : shapes(into) {}
    // Copies the pointers out of the batch, because the batch array is a local of
    // queriesGatherCandidates and the list is used after that function has returned.
    bool onShapes(uint32_t count, void* const* batch) override {
        shapes.reserve(shapes.size() + count);
        for (uint32_t i = 0; i < count; ++i) {
            if (batch[i] != nullptr) {
                shapes.pushBack(static_cast<PhysicsShape*>(batch[i]));
            }
        }
        return true;
    }

private:
    DynamicArray<PhysicsShape*>& shapes;
};

// The box of every segment whose ends are finite (a segment with a non-finite end is never cast); false
// when there is none.
bool queriesSegmentsBox(const QuerySegment* segments, size_t count, MinMaxBox& out) {
    // Starting from the empty box lets the first accepted segment set both corners. With a count
    // of 0, or no finite segment, the box stays empty and the caller must not use it, which the
    // false result says.
    out.setEmpty();
    bool any = false;
    for (size_t i = 0; i < count; ++i) {
        if (queriesFinite(segments[i].start) && queriesFinite(segments[i].end)) {
            out.encapsulate(segments[i].start);
            out.encapsulate(segments[i].end);
            any = true;
        }
    }
    return any;
}

// A shape's world bounds as a centre-extent box grown by the margin.
CenterExtentBox queriesShapeBox(const PhysicsShape& shape) {
    physicssdk::MinMaxBox bounds;
    // The bounds start inside out, the minimum at the large positive bound and the maximum at the
    // negative one, so that they enclose nothing and place no corner of their own.
    bounds.minimum.setAll(physicssdk::kLargeBound);
    bounds.maximum.setAll(-physicssdk::kLargeBound);
    shape.getWorldBounds(bounds);
    const Vector3 minimum = fromSdkVector(bounds.minimum);
    const Vector3 maximum = fromSdkVector(bounds.maximum);
    const Vector3 margin{kPhysicsSegmentQueryMargin, kPhysicsSegmentQueryMargin, kPhysicsSegmentQueryMargin};
    // With x bounds of 2 and 6, the centre is 4 and the extent 2 plus the margin. The margin also
    // gives a flat shape's box some thickness.
    return {(minimum + maximum) * 0.5f, (maximum - minimum) * 0.5f + margin};
}

// The main scene's shapes whose bounds touch the box, all of them, in the scene's batches.
void queriesGatherCandidates(PhysicsScene& scene, const MinMaxBox& box, bool staticOnly, uint32_t layerMask,
                             DynamicArray<PhysicsShape*>& shapes) {
    const Vector3 margin{kPhysicsSegmentQueryMargin, kPhysicsSegmentQueryMargin, kPhysicsSegmentQueryMargin};
    physicssdk::MinMaxBox grown;
    // A segment along one axis has a box without thickness in the other two; the margin gives it
    // volume before the overlap test.
    grown.minimum = toSdkVector(box.min - margin);
    grown.maximum = toSdkVector(box.max + margin);
    // Working storage for one batch, not a limit on the result: the gatherer collects each batch
    // into the shapes list.
    void* batch[kPhysicsSegmentShapeBatch];
    QueriesShapeGatherer gatherer(shapes);
    scene.overlapMinMaxBoxShapes(grown, staticOnly ? kQueriesStaticShapes : kQueriesAllShapes,
                                 kPhysicsSegmentShapeBatch, batch, &gatherer, layerMask, nullptr, false);
}

// The collider's instance id and its body's, or its own again without a body.
void queriesFillIds(const Collider& collider, PhysicsQueryHit& out) {
    out.colliderId = collider.getInstanceId();
    const RigidBody* body = collider.getOwningRigidBody();
    // Without a body both ids are equal: collider 120 alone gives 120 and 120, while collider 120
    // on body 88 gives 120 and 88.
    out.bodyId = body != nullptr ? body->getInstanceId() : out.colliderId;
}

} // namespace

// ---- the manager's queries ----

bool PhysicsManager::raycast(const Ray& ray, float maxDistance, uint32_t layerMask) const {
    PhysicsScene* scene = getMainPhysicsScene();
    // The scene is tested first, so a query without a scene returns quietly, without an error
    // report about its arguments.
    if (scene == nullptr || !queriesArgumentsAccepted({ray.origin, ray.direction}, 0.0f, maxDistance)) {
        return false;
    }
    // Asks only whether something is hit, so no hit record is filled and the shape found need not
    // be the nearest.
    return scene->raycastAnyShape(queriesSdkRay(ray), kQueriesAllShapes, layerMask,
                                  queriesRayDistance(maxDistance), nullptr, nullptr);
}

bool PhysicsManager::raycastClosest(const Ray& ray, float maxDistance, PhysicsHit& hit,
                                    uint32_t layerMask) const {
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr || !queriesArgumentsAccepted({ray.origin, ray.direction}, 0.0f, maxDistance)) {
        return false;
    }
    // The SDK's hit is received in a local and converted only on success, so the caller's hit
    // keeps its old contents when the result is false.
    physicssdk::RaycastHit sdkHit;
    if (scene->raycastClosestShape(queriesSdkRay(ray), kQueriesAllShapes, sdkHit, layerMask,
                                   queriesRayDistance(maxDistance), kQueriesRaycastAllHints, nullptr,
                                   nullptr) == nullptr) {
        return false;
    }
    hit = physicsHitFromRaycast(sdkHit);
    return true;
}

const DynamicArray<PhysicsHit>& PhysicsManager::raycastEvery(const Ray& ray, float maxDistance,
                                                             uint32_t layerMask) const {
    DynamicArray<PhysicsHit>& results = queriesRaycastEveryResults();
    // Cleared before the checks, so that a refused query returns an empty list and not the hits of
    // the call before.
    results.clear();
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr || !queriesArgumentsAccepted({ray.origin, ray.direction}, 0.0f, maxDistance)) {
        return results;
    }
    QueriesRaycastCollector collector(results);
    scene->raycastAllShapes(queriesSdkRay(ray), &collector, kQueriesAllShapes, layerMask,
                            queriesRayDistance(maxDistance), kQueriesRaycastAllHints, nullptr);
    return results;
}

bool PhysicsManager::anyColliderInSphere(const Vector3& centre, float radius, uint32_t layerMask) const {
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr || !queriesArgumentsAccepted({centre}, radius, 0.0f)) {
        return false;
    }
    return scene->overlapSphereAny({toSdkVector(centre), radius}, kQueriesAllShapes, layerMask, nullptr);
}

bool PhysicsManager::anyColliderInCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                          uint32_t layerMask) const {
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr || !queriesArgumentsAccepted({point0, point1}, radius, 0.0f)) {
        return false;
    }
    return scene->overlapCapsuleAny(queriesCapsule(point0, point1, radius), kQueriesAllShapes, layerMask,
                                    nullptr);
}

const DynamicArray<Collider*>& PhysicsManager::collidersInSphere(const Vector3& centre, float radius,
                                                                 uint32_t layerMask) {
    // The list is a member of the manager and is returned by reference, so the next
    // collidersInSphere on this manager replaces what the caller holds. Clearing it before the
    // checks makes a refused query return an empty list.
    overlapResults.clear();
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr || !queriesArgumentsAccepted({centre}, radius, 0.0f)) {
        return overlapResults;
    }
    const physicssdk::Sphere sphere{toSdkVector(centre), radius};
    QueriesSphereOverlapCollector collector(sphere, overlapResults);
    // No result array is given (capacity 0 and null); the shapes arrive through the collector,
    // which narrows them from bounds to real overlaps.
    scene->overlapSphereShapes({sphere.centre, sphere.radius}, kQueriesAllShapes, 0, nullptr, &collector,
                               layerMask, nullptr, false);
    return overlapResults;
}

bool PhysicsManager::castCapsule(const Vector3& point0, const Vector3& point1, float radius,
                                 const Vector3& direction, float maxDistance, PhysicsHit& hit,
                                 uint32_t layerMask) const {
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr || !queriesArgumentsAccepted({point0, point1, direction}, radius, maxDistance)) {
        return false;
    }
    // The same distance builds the motion and converts the hit, so both must use this limited
    // value and not maxDistance.
    const float distance = queriesSweepDistance(maxDistance);
    physicssdk::SweepHit sweep;
    // The sweep takes one motion vector: direction (0, 0, 1) and distance 5 become (0, 0, 5). The
    // capsule travels exactly the distance only when the direction has unit length. One hit record
    // is enough because the flags ask for the closest hit.
    const uint32_t count =
        scene->sweepCapsule(queriesCapsule(point0, point1, radius), toSdkVector(direction * distance),
                            kQueriesCapsuleClosestFlags, nullptr, 1, &sweep, nullptr, layerMask, nullptr);
    if (count == 0) {
        return false;
    }
    hit = physicsHitFromSweep(sweep, distance);
    return true;
}

const DynamicArray<PhysicsHit>& PhysicsManager::castCapsuleAll(const Vector3& point0, const Vector3& point1,
                                                               float radius, const Vector3& direction,
                                                               float maxDistance, uint32_t layerMask) const {
    DynamicArray<PhysicsHit>& results = queriesCapsuleCastResults();
    results.clear();
    PhysicsScene* scene = getMainPhysicsScene();
    if (scene == nullptr || !queriesArgumentsAccepted({point0, point1, direction}, radius, maxDistance)) {
        return results;
    }
    const float distance = queriesSweepDistance(maxDistance);
    // A fixed array on the stack bounds the result: hits beyond its capacity do not reach the
    // list.
    physicssdk::SweepHit hits[kQueriesCapsuleCastHitCapacity];
    const uint32_t count = scene->sweepCapsule(
        queriesCapsule(point0, point1, radius), toSdkVector(direction * distance), kQueriesCapsuleAllFlags,
        nullptr, kQueriesCapsuleCastHitCapacity, hits, nullptr, layerMask, nullptr);
    // The second condition keeps the loop inside the array even if the returned count were larger
    // than the capacity.
    for (uint32_t i = 0; i < count && i < kQueriesCapsuleCastHitCapacity; ++i) {
        results.pushBack(physicsHitFromSweep(hits[i], distance));
    }
    return results;
}

// ---- the lock ----

void LightweightLock::acquire() {
    // The counter holds the owner and the waiters, and fetch_add returns the value before the
    // addition. The first thread sees 0 and enters without touching the semaphore; a second sees 1
    // and waits. The lock is not recursive: a thread acquiring it twice would wait for itself.
    if (count.fetch_add(1, std::memory_order_acq_rel) != 0) {
        semaphore.wait();
    }
}

void LightweightLock::release() {
    // The subtraction of 1 turns the old value into the new one. With an owner and one waiter the
    // count goes from 2 to 1, so one signal wakes the waiter, which then owns the lock; from 1 to
    // 0 nobody waits and no signal is sent. Each acquire needs exactly one release.
    if (count.fetch_sub(1, std::memory_order_acq_rel) - 1 != 0) {
        semaphore.signal(1);
    }
}

// ---- the query service ----

size_t PhysicsQueryService::testSegments(const QuerySegment* segments, size_t count, SegmentHit* hits,
                                         uint32_t layerMask, bool staticOnly) {
    // One overlap query around all segments collects the candidate shapes, then each segment is
    // cast against those candidates alone. This spares a scene query per segment. The hits array
    // needs room for count entries, since every segment may write one.
    PhysicsScene* scene = getMainPhysicsScene();
    MinMaxBox box;
    if (scene == nullptr || segments == nullptr || hits == nullptr ||
        !queriesSegmentsBox(segments, count, box)) {
        return 0;
    }
    DynamicArray<PhysicsShape*> shapes(kMemLabelTemp);
    queriesGatherCandidates(*scene, box, staticOnly, layerMask, shapes);
    if (shapes.empty()) {
        return 0;
    }
    DynamicArray<CenterExtentBox> boxes(kMemLabelTemp);
    boxes.reserve(shapes.size());
    for (const PhysicsShape* shape : shapes) {
        // Boxes and shapes share their indices: boxes[i] belongs to shapes[i], which
        // raycastNearestShape relies on.
        boxes.pushBack(queriesShapeBox(*shape));
    }
    const uint32_t boxCount = static_cast<uint32_t>(boxes.size());
    size_t written = 0;
    for (size_t i = 0; i < count; ++i) {
        const QuerySegment& segment = segments[i];
        const Vector3 along = segment.end - segment.start;
        const float length = lengthVector3(along);
        // The negated comparison also rejects a NaN length, and the minimum keeps the division by
        // length below away from zero. The bounds test comes last, so only usable segments reach
        // it.
        if (!(length > kPhysicsSegmentMinLength) || !std::isfinite(length) ||
            !segmentBoundsTouchAnyBox({segment.particleIndex, segment.start, segment.end}, boxes.data(),
                                      boxCount)) {
            continue;
        }
        PhysicsQueryHit hit;
        // Dividing by the length gives a unit direction, so the cast ends at the segment's end:
        // from (0, 0, 0) to (0, 0, 4) it is direction (0, 0, 1) over a distance of 4.
        if (raycastNearestShape(segment.start, along / length, length, shapes.data(), boxes.data(),
                                shapes.size(), hit)) {
            // Hits are packed without gaps and carry their segment's index: if segments 0 and 2 of
            // three hit, hits[0] names 0, hits[1] names 2 and the result is 2.
            hits[written++] =
                SegmentHit{static_cast<uint32_t>(i), hit.point, hit.normal, hit.colliderId, hit.bodyId};
        }
    }
    return written;
}

bool PhysicsQueryService::raycastNearestShape(const Vector3& origin, const Vector3& direction,
                                              float maxDistance, PhysicsShape* const* shapes,
                                              const CenterExtentBox* boxes, size_t count,
                                              PhysicsQueryHit& out) {
    // Half the ray serves as both the offset to the box's centre and, made absolute, its extent. A
    // ray from the origin along z over 10 gives centre (0, 0, 5) and extents of 5 plus the margin
    // in z and the bare margin in x and y.
    const Vector3 half = direction * (maxDistance * 0.5f);
    const Vector3 margin{kPhysicsSegmentQueryMargin, kPhysicsSegmentQueryMargin, kPhysicsSegmentQueryMargin};
    const CenterExtentBox rayBox{origin + half, absVector3(half) + margin};
    const physicssdk::PhysicsRay ray{toSdkVector(origin), toSdkVector(direction)};
    float best = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < count; ++i) {
        // The cheap box test comes before the lock, so shapes away from the ray cost neither the
        // lock nor a cast.
        if (!boxesTouch(rayBox, boxes[i])) {
            continue;
        }
        physicssdk::ShapeRaycastHit shapeHit;
        bool struck = false;
        {
            // Held for the shape's raycast alone; the hit lies in a local, so it can be read after
            // the release. Threads sharing this service thus cast one at a time but do the rest in
            // parallel.
            LightweightLockScope held(lock);
            struck = shapes[i]->raycast(ray, maxDistance, kPhysicsSegmentRayHints, shapeHit, false);
        }
        if (!struck) {
            continue;
        }
        const Vector3 point = fromSdkVector(shapeHit.impactPoint);
        // Squared distances order the hits as real distances do and save the square root.
        const float squared = sqrLengthVector3(point - origin);
        const auto* collider = static_cast<const Collider*>(shapes[i]->userData);
        // Triggers and shapes without a collider are passed over without touching best, so a
        // trigger at distance 1 does not hide a solid collider at distance 3.
        if (squared < best && collider != nullptr && !collider->isTrigger()) {
            best = squared;
            out.point = point;
            out.normal = fromSdkVector(shapeHit.impactNormal);
            queriesFillIds(*collider, out);
        }
    }
    // The best distance stays infinite until a hit is accepted, so finite means that out was
    // filled; otherwise out is untouched.
    return std::isfinite(best);
}

bool PhysicsQueryService::raycastClosest(const Vector3& origin, const Vector3& direction, float length,
                                         uint32_t layerMask, PhysicsQueryHit& hit) {
    const PhysicsManager* manager = getPhysicsManager();
    PhysicsHit found;
    // Goes through the manager's query, so its argument checks and distance limit hold here as
    // well. If the closest hit has no collider the answer is false, and no farther hit is looked
    // for.
    if (manager == nullptr || !manager->raycastClosest(Ray{origin, direction}, length, found, layerMask) ||
        found.collider == nullptr) {
        return false;
    }
    hit.point = found.point;
    hit.normal = found.normal;
    queriesFillIds(*found.collider, hit);
    return true;
}

void installPhysicsQueryService() {
    // A second call keeps the installed service, so pointers already handed out stay valid.
    if (g_physicsQueryService != nullptr) {
        return;
    }
    g_physicsQueryService = VIREO_NEW(PhysicsQueryService, kMemLabelPhysicsSdk);
    setPhysicsQueryInterface(g_physicsQueryService);
}

void removePhysicsQueryService() {
    if (g_physicsQueryService == nullptr) {
        return;
    }
    // The interface is withdrawn before the service is deleted, so that nobody can fetch a pointer
    // to a deleted object. If another service has been set in the meantime, it stays in place.
    if (getPhysicsQueryInterface() == g_physicsQueryService) {
        setPhysicsQueryInterface(nullptr);
    }
    VIREO_DELETE(g_physicsQueryService, kMemLabelPhysicsSdk);
    // Null again, so that a later installPhysicsQueryService makes a new service and a repeated
    // removal does nothing.
    g_physicsQueryService = nullptr;
}

} // namespace vireo
