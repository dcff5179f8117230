#pragma once
// The physics query service: the object behind getPhysicsQueryInterface through which particle systems and
// cameras ask the main scene for closest hits. It answers with instance ids rather than pointers, and may
// be called from job threads, so it serialises its per-shape ray tests with a LightweightLock. The
// manager's own scene queries (raycasts, overlaps, capsule casts) are PhysicsManager operations
// (PhysicsManager.h) and are implemented in PhysicsQueries.cpp beside the service.

#include "core/threads/Semaphore.h"
#include "math/Bounds.h"
#include "math/PhysicsQueryInterface.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vireo {

namespace physicssdk {
class PhysicsShape;
} // namespace physicssdk

// The finite distance that stands for an infinite one in ray casts (the manager's and the service's).
inline constexpr float kPhysicsRaycastDistanceLimit = 1.0e6f;
// The margin by which the segment query grows the segments' box, every candidate shape's box and each
// ray's box, so that hits on a face lying on a box face are not lost to rounding.
inline constexpr float kPhysicsSegmentQueryMargin = 0.01f;
// Segments not longer than this are skipped: they have no direction to cast along.
inline constexpr float kPhysicsSegmentMinLength = 1.0e-5f;
// The candidate shapes the scene hands the segment query at a time.
inline constexpr uint32_t kPhysicsSegmentShapeBatch = 256;
// The ray hints of the segment query's shape ray tests: impact point and normal.
inline constexpr uint32_t kPhysicsSegmentRayHints = 0x6;

// The records of the service in the names of its contract (math/PhysicsQueryInterface.h): a caller's
// segment (its own word, start, end), a closest hit (point, normal, collider id, body-or-collider id) and
// a segment's hit (the segment's index in the caller's list, then the hit).
using QuerySegment = CollisionQuery;
using PhysicsQueryHit = PhysicsRayHit;
using SegmentHit = CollisionQueryResult;

// A lock that costs one atomic operation when uncontended and blocks on a semaphore otherwise. Not
// recursive, no owner check; at most Semaphore::kMaximumCount waiters can be queued.
class LightweightLock {
public:
    LightweightLock() = default;
    LightweightLock(const LightweightLock&) = delete;
    LightweightLock& operator=(const LightweightLock&) = delete;

    void acquire();
    // Wakes exactly one waiter when there is one.
    void release();
    // The holder plus the waiters (0 when free).
    int32_t getCount() const { return count.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> count{0};
    Semaphore semaphore;
};

// The holder of a LightweightLock for a scope.
class LightweightLockScope {
public:
    explicit LightweightLockScope(LightweightLock& held) : lock(held) { lock.acquire(); }
    ~LightweightLockScope() { lock.release(); }
    LightweightLockScope(const LightweightLockScope&) = delete;
    LightweightLockScope& operator=(const LightweightLockScope&) = delete;

private:
    LightweightLock& lock;
};

class PhysicsQueryService final : public PhysicsQueryInterface {
public:
    // The segment query: every segment longer than kPhysicsSegmentMinLength is cast from its start to its
    // end against the main scene's solid (non-trigger) colliders whose layer bit is in layerMask (only the
    // static ones when staticOnly), and one SegmentHit per segment that hits, with the nearest hit, is
    // written in segment order. Every candidate shape the scene reports is tested, however many there are.
    // hits has room for count. Returns the number of hits; 0 without a main scene.
    size_t testSegments(const QuerySegment* segments, size_t count, SegmentHit* hits, uint32_t layerMask,
                        bool staticOnly) override;
    // The manager's closest ray hit (PhysicsManager::raycastClosest), as instance ids.
    bool raycastClosest(const Vector3& origin, const Vector3& direction, float length, uint32_t layerMask,
                        PhysicsQueryHit& hit) override;

    // The nearest solid hit of the ray within maxDistance among the shapes whose box (boxes[i] for
    // shapes[i]) overlaps the ray's box; each shape's ray test runs under the service's lock. True, with
    // out filled, when there is one.
    bool raycastNearestShape(const Vector3& origin, const Vector3& direction, float maxDistance,
                             physicssdk::PhysicsShape* const* shapes, const CenterExtentBox* boxes,
                             size_t count, PhysicsQueryHit& out);

private:
    LightweightLock lock;
};

// Creates the service and installs it (setPhysicsQueryInterface); nothing when one is installed already.
void installPhysicsQueryService();
// Uninstalls the service and destroys it; nothing when none is installed.
void removePhysicsQueryService();

} // namespace vireo
