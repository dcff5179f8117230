#pragma once
// What every scene-query pruner shares: the pool that stores its objects with their world bounds (in
// three contiguous partitions), the id record registered in the global handle table, the scratch a query
// context lends to the pruners, the two geometry callbacks the shape layer installs, and the Pruner base
// class whose virtual interface the pruning manager drives. The base answers every query with nothing.
//
// Bounds are lazy: an object's entry is computed through the bounds callback only when a query or a build
// reads it while flag bit 1 is clear; the owner clears the bit when the shape moves.

#include "physics-sdk/collision/AabbTreeCollider.h"
#include "physics-sdk/collision/BoxTreeCollider.h"
#include "physics-sdk/collision/CapsuleTreeCollider.h"
#include "physics-sdk/collision/PrunerObject.h"
#include "physics-sdk/collision/SphereTreeCollider.h"
#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/SdkMath.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/primitives/WorldShapes.h"

#include <cstdint>
#include <new>

namespace vireo::physicssdk {

class HandleTable;

// Secondary allocator tags of the pool's arrays and of the pruner objects.
inline constexpr uint32_t kPruningPoolBoundsTag = 59;
inline constexpr uint32_t kPruningPoolObjectsTag = 60;
inline constexpr uint32_t kBruteForcePrunerTag = 20;
inline constexpr uint32_t kStaticTreePrunerTag = 22;
inline constexpr uint32_t kDynamicTreePrunerTag = 23;
inline constexpr uint32_t kPrunerTreeTag = 24;
inline constexpr uint32_t kPrunerHandleTableTag = 37;
inline constexpr uint32_t kPruningPoolMaxCapacity = 0xFFFF;
inline constexpr uint32_t kPruningPoolFirstCapacity = 4;

// Structure types of the pruning descriptor.
inline constexpr int32_t kPrunerTypeStaticTree = 0;
inline constexpr int32_t kPrunerTypeDynamicTree = 1;
inline constexpr int32_t kPrunerTypeOctree = 2;
inline constexpr int32_t kPrunerTypeQuadtree = 3;
inline constexpr int32_t kPrunerTypeBruteForce = 4;
inline constexpr int32_t kPrunerTypeNone = 0x7FFFFFFF;

// Cull flags.
inline constexpr uint32_t kCullIncludeHidden = 0x1;   // also report hidden objects
inline constexpr uint32_t kCullTagIntersecting = 0x2; // pointer bit 0 set for objects crossing a plane
inline constexpr uint32_t kCullManagerOption = 0x4;   // set by the manager; no effect in the pruners
// A cull tests at most 31 planes (the count becomes the mask (1 << n) - 1).
inline constexpr uint32_t kCullMaxPlanes = 31;

// Raycast callback answer bits.
inline constexpr uint32_t kRaycastStop = 0x1;
inline constexpr uint32_t kRaycastDistanceChanged = 0x2;

// The world bounds the scene uses when its descriptor gives none.
inline constexpr float kDefaultBoundsMin = -10000.0f;
inline constexpr float kDefaultBoundsMax = 10000.0f;

struct PruningDescriptor {
    Vector3 worldMin{kDefaultBoundsMin, kDefaultBoundsMin, kDefaultBoundsMin};
    Vector3 worldMax{kDefaultBoundsMax, kDefaultBoundsMax, kDefaultBoundsMax};
    int32_t upAxis = 2;
    int32_t subdivisionLevel = 7;
    int32_t capacityHint[2] = {0, 0};
    int32_t structureType[2] = {kPrunerTypeNone, kPrunerTypeNone};
};

// (old index, new index, context); -1 for the old index of an insertion and the new index of a removal.
using PrunerRemapCallback = void (*)(int32_t oldIndex, int32_t newIndex, void* context);

class PruningPool {
public:
    PruningPool() { clear(); }
    ~PruningPool() { release(); }
    PruningPool(const PruningPool&) = delete;
    PruningPool& operator=(const PruningPool&) = delete;

    void clear();
    void release();
    // On an empty pool: capacity n with fresh arrays; false for 0 or a failed allocation.
    bool reserve(uint32_t n);
    // Room for one more object: 4, then doubling, at most 0xFFFF; false when full or out of memory.
    bool grow();
    // False (object left unpooled) when the pool cannot grow.
    bool add(PrunerObject& object, PrunerRemapCallback remap, void* context);
    void remove(PrunerObject& object, PrunerRemapCallback remap, void* context);

    uint32_t treeCount() const { return count0 + count1; }

    uint32_t count0 = 0;
    uint32_t count1 = 0;
    uint32_t count2 = 0;
    uint16_t total = 0;
    uint16_t capacity = 0;
    MinMaxBox* bounds = nullptr;
    PrunerObject** objects = nullptr;

private:
    void moveEntry(uint32_t from, uint32_t to);
};

// The shape layer's geometry of an object: its world bounds, and a bounding sphere (x, y, z, radius).
using ObjectBoundsCallback = void (*)(void* owner, MinMaxBox& out);
using ObjectSphereCallback = void (*)(void* owner, float* sphereOut);
void setObjectBoundsCallback(ObjectBoundsCallback callback);
void setObjectSphereCallback(ObjectSphereCallback callback);
ObjectBoundsCallback objectBoundsCallback();
ObjectSphereCallback objectSphereCallback();

// The entry of a pooled object in its own pool, refreshed through the bounds callback when flag bit 1 is
// clear (the list kernels' rule; no pool check).
MinMaxBox& refreshPooledBounds(PrunerObject& object);

// A pruner's registration in the global handle table and its change counter.
struct PrunerId {
    PrunerId();
    ~PrunerId();
    PrunerId(const PrunerId&) = delete;
    PrunerId& operator=(const PrunerId&) = delete;

    uint32_t handle;
    uint32_t modificationCount;
};

// The global table of pruner ids, created by the first pruner; null before (or when its creation failed).
HandleTable* prunerHandleTable();
// At SDK shutdown: reports entries still registered (code 2), then frees the table.
void releasePrunerHandleTable();

// Scene-query results: object pointers, appended, never cleared by a pruner.
using PrunerResults = PointerArray;

struct PrunerRay {
    Vector3 origin;
    Vector3 direction;
};

// (object, distance record, user value) -> kRaycastStop, kRaycastDistanceChanged.
using PrunerRaycastCallback = uint32_t (*)(PrunerObject* object, float* distance, void* user);

// Per query context, owned by the caller and only used by the pruners.
struct QueryScratch {
    QueryScratch() {
        sphereCache.resultList = &indices;
        aabbCache.resultList = &indices;
        boxCache.resultList = &indices;
        capsuleCache.resultList = &indices;
    }
    // Gives the storage back (before the SDK that lent it goes away).
    void release() {
        indices.reset();
        partial.release();
        inside.release();
    }
    QueryScratch(const QueryScratch&) = delete;
    QueryScratch& operator=(const QueryScratch&) = delete;

    GrowableArray indices;
    SphereTouchCache sphereCache;
    AabbTouchCache aabbCache;
    BoxTouchCache boxCache;
    CapsuleTouchCache capsuleCache;
    PointerArray partial;
    PointerArray inside;
};

class Pruner {
public:
    Pruner() = default;
    virtual ~Pruner() = default;
    Pruner(const Pruner&) = delete;
    Pruner& operator=(const Pruner&) = delete;

    virtual bool init(const PruningDescriptor&) { return true; }
    virtual bool add(PrunerObject&) { return false; }
    virtual bool remove(PrunerObject&) { return true; }
    virtual bool update(PrunerObject&) { return true; }
    // No caller uses the sixth operation; it answers false.
    virtual bool unusedOperation() { return false; }
    virtual void commit() {}
    virtual bool cull(QueryScratch&, PrunerResults&, const Plane*, uint32_t, uint32_t, uint32_t) {
        return false;
    }
    virtual uint32_t raycast(QueryScratch&, PrunerRaycastCallback, void*, const PrunerRay&, float&,
                             uint32_t) {
        return 0;
    }
    virtual bool overlapAabb(QueryScratch&, PrunerResults&, const MinMaxBox&, bool, uint32_t) {
        return false;
    }
    virtual bool overlapOrientedBox(QueryScratch&, PrunerResults&, const SweepBox&, bool, uint32_t) {
        return false;
    }
    virtual bool overlapSphere(QueryScratch&, PrunerResults&, const Sphere&, bool, uint32_t) { return false; }
    virtual bool overlapCapsule(QueryScratch&, PrunerResults&, const Capsule&, bool, uint32_t) {
        return false;
    }
    virtual void afterBuild() {}
    // Starts loading, without waiting, what update(object) will touch first, so that a pass updating many
    // objects can ask for the next ones while it works on this one. Loads nothing by default.
    virtual void prefetchUpdate(const PrunerObject&) const {}

    // The current bounds entry of a pooled object (null for an unpooled one); an object of another pool is
    // reported and still served.
    const MinMaxBox* objectBounds(PrunerObject& object);

    PruningPool& pool() { return m_pool; }
    const PruningPool& pool() const { return m_pool; }
    PrunerId& id() { return m_id; }

protected:
    PruningPool m_pool;
    PrunerId m_id;
};

// A pruner of type T in secondary-allocator memory of the tag; null when the allocation fails.
template <typename T> T* createPrunerIn(uint32_t tag);
// The deleting destructor: destroys and frees through the secondary allocator; null is ignored.
void destroyPruner(Pruner* pruner);

void* allocatePrunerMemory(size_t size, uint32_t tag);

template <typename T> T* createPrunerIn(uint32_t tag) {
    return sdkNewFrom<T>(SecondaryHeap{tag});
}

} // namespace vireo::physicssdk
