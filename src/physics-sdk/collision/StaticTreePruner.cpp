/*
 * Keeps one box tree over the pool's objects and answers culls, raycasts and overlaps from it.
 * Changes only drop the tree; the next commit or query rebuilds it through buildTree. Leaves hold
 * positions in m_pool.objects, so a tree is valid only for the pool it was built from, and results
 * are mapped back to objects after a check against the empty entry and the current tree count.
 * Overlap queries first list indices in the scratch record and then filter them by group, while
 * culls and limited raycasts handle each leaf during the walk.
 */
#include "physics-sdk/collision/StaticTreePruner.h"

#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/MeshRayCollider.h"

#include <new>

namespace vireo::physicssdk {

namespace {

// What cullTree passes through the walk's untyped user pointer; it lives on that call's stack, so
// it is valid only during the walk.
struct CullCollector {
    PrunerResults* out;
    PrunerObject** objects;
    uint32_t objectCount;
    uint32_t flags;
};

// Leaves and wholly inside subtrees hand over their index ranges. An entry of an object that left the tree
// is skipped, not taken as the end: a subtree's range may hold one before live entries.
int collectCulled(uint32_t count, const uint32_t* indices, int partial, void* user) {
    auto* c = static_cast<CullCollector*>(user);
    const bool includeHidden = (c->flags & kCullIncludeHidden) != 0;
    // An object is tagged only when the walk reports its range as partial and the caller asked for
    // tags; ranges wholly inside are appended untagged.
    const bool tag = partial != 0 && (c->flags & kCullTagIntersecting) != 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = indices[i];
        if (index == kPrunerTreeEmptyEntry || index >= c->objectCount) {
            continue;
        }
        PrunerObject* object = c->objects[index];
        if ((object->flags & kPrunerObjectHidden) != 0 && !includeHidden) {
            continue;
        }
        appendCulledObject(*c->out, object, tag);
    }
    return 0;
}

struct LeafVisit {
    PrunerObject** objects;
    uint32_t objectCount;
    PrunerRaycastCallback callback;
    void* user;
    uint32_t groupMask;
};

// Answers 1 as soon as a callback asks to stop, 2 when at least one callback changed the distance,
// and 0 otherwise; a stop wins over an earlier change. The callbacks share one maxDistance, so a
// limit shortened by one object already applies to the next in the same leaf.
uint32_t visitRayLeaf(const uint32_t* indices, uint32_t count, float* maxDistance, void* user) {
    auto* v = static_cast<LeafVisit*>(user);
    uint32_t answer = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t index = indices[i];
        if (index == kPrunerTreeEmptyEntry || index >= v->objectCount) {
            continue;
        }
        PrunerObject* object = v->objects[index];
        // Filtered before the callback, so an object outside the groups can neither shorten the
        // ray nor stop it.
        if ((object->groupMask & v->groupMask) == 0) {
            continue;
        }
        const uint32_t r = v->callback(object, maxDistance, v->user);
        if ((r & kRaycastStop) != 0) {
            return 1;
        }
        if ((r & kRaycastDistanceChanged) != 0) {
            answer = 2;
        }
    }
    return answer;
}

} // namespace

StaticTreePruner::~StaticTreePruner() {
    dropTree();
}

// Uses the same heap tag as freeTree; a tree made here has to be released there.
BoxTree* StaticTreePruner::allocateTree() {
    return sdkNewFrom<BoxTree>(SecondaryHeap{kPrunerTreeTag});
}

void StaticTreePruner::freeTree(BoxTree* tree) {
    sdkDeleteFrom(SecondaryHeap{kPrunerTreeTag}, tree);
}

void StaticTreePruner::dropTree() {
    if (m_tree != nullptr) {
        freeTree(m_tree);
        m_tree = nullptr;
    }
}

// The tree goes before the pool changes, since its leaf indices refer to pool positions. The drop
// and the modification count happen even when the pool refuses the object.
bool StaticTreePruner::add(PrunerObject& object) {
    dropTree();
    ++m_id.modificationCount;
    return m_pool.add(object, nullptr, nullptr);
}

bool StaticTreePruner::remove(PrunerObject& object) {
    dropTree();
    ++m_id.modificationCount;
    m_pool.remove(object, nullptr, nullptr);
    return true;
}

// Nothing is written to the pool here: the moved object's box is brought up to date by the
// objectBounds pass of the next build.
bool StaticTreePruner::update(PrunerObject&) {
    dropTree();
    ++m_id.modificationCount;
    return true;
}

// Building here spares the next query the cost. The result is not needed: after a failure m_tree
// stays null and the next query tries again.
void StaticTreePruner::commit() {
    if (m_tree == nullptr) {
        buildTree();
    }
}

// m_tree is assigned only after a successful build, so a failure leaves no half-built tree behind.
// True does not mean that a tree exists: an empty pool also answers true with m_tree null.
bool StaticTreePruner::buildTree() {
    dropTree();
    const uint32_t n = m_pool.treeCount();
    if (n == 0) {
        return true;
    }
    BoxTree* tree = allocateTree();
    if (tree == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < n; ++i) {
        // Called for its effect alone: the result is dropped and the builder reads m_pool.bounds
        // next, so every box has to be current before the build starts.
        objectBounds(*m_pool.objects[i]);
    }
    BoxSourceBuilder builder;
    builder.boxes = m_pool.bounds;
    builder.primitiveCount = n;
    builder.leafLimit = 1;
    builder.rules = kPrunerTreeBuildRules;
    if (!tree->build(&builder)) {
        freeTree(tree);
        return false;
    }
    m_tree = tree;
    // Runs only after a successful build, with m_tree already pointing to the new tree.
    afterBuild();
    return true;
}

bool StaticTreePruner::ensureTree() {
    if (m_tree == nullptr) {
        buildTree();
    }
    // Tests the pointer and not buildTree's answer, because an empty pool builds successfully
    // without a tree. Queries on an empty pool therefore end here.
    return m_tree != nullptr;
}

bool StaticTreePruner::cullTree(PrunerResults& out, const Plane* planes, uint32_t planeCount,
                                uint32_t flags) {
    if (m_tree == nullptr || m_tree->root() == nullptr) {
        return false;
    }
    CullCollector collector{&out, m_pool.objects, m_pool.treeCount(), flags};
    // One low bit for each plane: 6 planes give (1 << 6) - 1 = 0x3F. From 32 planes on, the full
    // mask is written out, because shifting a 32-bit value by 32 is undefined.
    const uint32_t mask = planeCount >= 32 ? 0xFFFFFFFFu : (1u << planeCount) - 1u;
    m_tree->cullByPlanes(m_tree->root(), planes, mask, collectCulled, &collector);
    return true;
}

bool StaticTreePruner::cull(QueryScratch&, PrunerResults& out, const Plane* planes, uint32_t planeCount,
                            uint32_t flags, uint32_t) {
    if (!ensureTree()) {
        return false;
    }
    return cullTree(out, planes, planeCount, flags);
}

uint32_t StaticTreePruner::raycastTree(QueryScratch& scratch, PrunerRaycastCallback callback, void* user,
                                       const PrunerRay& ray, float& maxDistance, uint32_t groupMask) {
    RayCollider collider;
    // First contact has to be off: the group mask and the callback decide later, so the first leaf
    // reached may hold an object that does not count.
    collider.flags &= ~(kFirstContact | kTemporalCoherence);
    const Segment segment{ray.origin, ray.direction};
    // Without a limit, the candidates are all collected first and the callbacks run afterwards, in
    // list order. The collider itself gets kCoordinateMax as its limit.
    if (maxDistance == kUnlimitedValue) {
        collider.maxDistance = kCoordinateMax;
        scratch.indices.clear();
        collider.collectAlongRay(segment, m_tree, scratch.indices);
        for (uint32_t i = 0; i < scratch.indices.count; ++i) {
            const uint32_t index = scratch.indices.data[i];
            if (index == kPrunerTreeEmptyEntry || index >= m_pool.treeCount()) {
                continue;
            }
            PrunerObject* object = m_pool.objects[index];
            if ((object->groupMask & groupMask) == 0) {
                continue;
            }
            // Each callback gets its own copy of the unlimited distance, so a hit on one object
            // does not shorten the ray for the next, and the caller's maxDistance stays unchanged.
            float distance = maxDistance;
            if ((callback(object, &distance, user) & kRaycastStop) != 0) {
                return 1;
            }
        }
        return 0;
    }
    collider.maxDistance = maxDistance;
    LeafVisit visit{m_pool.objects, m_pool.treeCount(), callback, user, groupMask};
    collider.walkAlongSegment(segment, m_tree, visitRayLeaf, &visit);
    // Copied back only when the walk shortened it, so the caller's limit never grows.
    if (collider.maxDistance < maxDistance) {
        maxDistance = collider.maxDistance;
    }
    return 0;
}

uint32_t StaticTreePruner::raycast(QueryScratch& scratch, PrunerRaycastCallback callback, void* user,
                                   const PrunerRay& ray, float& maxDistance, uint32_t groupMask) {
    if (!ensureTree()) {
        return 0;
    }
    return raycastTree(scratch, callback, user, ray, maxDistance, groupMask);
}

// Appends to out without clearing it, in the order of the index list. Objects sharing no group bit
// with the mask are dropped.
void StaticTreePruner::appendListed(const GrowableArray& indices, PrunerResults& out, uint32_t groupMask) {
    for (uint32_t i = 0; i < indices.count; ++i) {
        const uint32_t index = indices.data[i];
        if (index == kPrunerTreeEmptyEntry || index >= m_pool.treeCount()) {
            continue;
        }
        PrunerObject* object = m_pool.objects[index];
        if ((object->groupMask & groupMask) != 0) {
            void* entry = object;
            out.pushBack(entry);
        }
    }
}

bool StaticTreePruner::overlapAabb(QueryScratch& scratch, PrunerResults& out, const MinMaxBox& box,
                                   bool firstOnly, uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    AabbTreeCollider collider;
    collider.setFirstContact(firstOnly);
    collider.setTemporalCoherence(false);
    AabbQueryBox query;
    box.centerInto(query.centre);
    box.extentsInto(query.extents);
    scratch.indices.clear();
    collider.collideTree(scratch.aabbCache, query, m_tree->root());
    appendListed(scratch.indices, out, groupMask);
    return true;
}

bool StaticTreePruner::overlapOrientedBox(QueryScratch& scratch, PrunerResults& out, const SweepBox& box,
                                          bool firstOnly, uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    BoxTreeCollider collider;
    collider.setFirstContact(firstOnly);
    collider.setTemporalCoherence(false);
    OrientedBox query;
    query.set(box.centre, box.extents, box.axes);
    scratch.indices.clear();
    collider.collideTree(scratch.boxCache, query, m_tree->root());
    appendListed(scratch.indices, out, groupMask);
    return true;
}

bool StaticTreePruner::overlapSphere(QueryScratch& scratch, PrunerResults& out, const Sphere& sphere,
                                     bool firstOnly, uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    SphereTreeCollider collider;
    collider.setFirstContact(firstOnly);
    collider.setTemporalCoherence(false);
    // The collider writes to the list its touch cache names, and appendListed reads
    // scratch.indices, so the cache's resultList has to be this array.
    scratch.indices.clear();
    collider.collideTree(scratch.sphereCache, sphere, m_tree->root());
    appendListed(scratch.indices, out, groupMask);
    return true;
}

bool StaticTreePruner::overlapCapsule(QueryScratch& scratch, PrunerResults& out, const Capsule& capsule,
                                      bool firstOnly, uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    CapsuleTreeCollider collider;
    // firstOnly is held back for the list kernel below. Stopping at the first listed leaf could
    // end on a box that only the inflated test reaches, and miss an object the capsule really
    // touches.
    collider.setFirstContact(false);
    collider.setTemporalCoherence(false);
    scratch.indices.clear();
    collider.collideTree(scratch.capsuleCache, capsule, m_tree->root());
    // The collider's leaf test inflates the box by the radius without rounding its edges and corners: the
    // leaves it lists are narrowed to those the capsule itself reaches, as the list kernel decides.
    PrunerResults touched;
    appendListed(scratch.indices, touched, groupMask);
    PrunerObject* const* listed = reinterpret_cast<PrunerObject* const*>(touched.begin());
    // The group filter already ran in appendListed, so the kernel gets a mask with all bits set.
    overlapCapsuleObjectList(listed, touched.size(), out, capsule, firstOnly, 0xFFFFFFFFu);
    return true;
}

} // namespace vireo::physicssdk
