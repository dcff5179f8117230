/*
 * Answers cull, ray and overlap queries with a quadtree or an octree stored as one flat array,
 * where the children of node n are branching() * n + 1 onwards. Each node's region is its cell
 * doubled in width, so an object whose centre lies in a cell at least as wide as the object fits
 * that region whole. Objects hang in linked lists on single nodes, and each node counts the
 * objects in its whole subtree so that walks can pass over empty branches. The shared class does
 * the linking, updating and querying; the two tree classes supply the arrays, the node boxes and
 * the choice of node. The tree is built on the first commit or query that finds none, and dropped
 * when its last linked object is removed.
 */
#include "physics-sdk/collision/LooseTreePruners.h"

#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <new>

namespace vireo::physicssdk {

namespace {

void freeMemory(void* p) {
    if (p != nullptr) {
        getSecondaryAllocator()->free(p);
    }
}

bool validBounds(const MinMaxBox& b) {
    return b.minimum.x <= b.maximum.x && b.minimum.y <= b.maximum.y && b.minimum.z <= b.maximum.z;
}

float axisOf(const Vector3& v, int axis) {
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

void setAxis(Vector3& v, int axis, float value) {
    (axis == 0 ? v.x : axis == 1 ? v.y : v.z) = value;
}

// The level whose cells are the narrowest still at least 2r wide, at most maxDepth.
uint32_t levelFor(float rootSize, float r, uint32_t maxDepth) {
    // Written as a negation so that a NaN radius, like a zero or negative one, goes to the deepest
    // level.
    if (!(r > 0.0f)) {
        return maxDepth;
    }
    // For rootSize 16 and r 1.5 the ratio is 5.33, whose base 2 logarithm is 2.4, so level 2 is
    // chosen: its cells are 4 wide and hold the 3 wide object, while those of level 3 would be
    // only 2 wide.
    const double level = std::log(static_cast<double>(rootSize) / (2.0 * r)) * kLevelScale;
    if (!(level >= 0.0)) {
        return 0;
    }
    return level >= maxDepth ? maxDepth : static_cast<uint32_t>(level);
}

// A cell coordinate of a point at distance from the root's minimum corner, kept inside the level so
// that a point on the upper face lands in the last cell.
uint32_t cellCoordinate(float distance, uint32_t cellsPerSide, float rootSize) {
    // With rootSize 16 and 4 cells per side, distance 5 gives 1.25 and so cell 1, while distance
    // 16 gives 4 and is held to cell 3. Negative and NaN values end in cell 0.
    const double t = static_cast<double>(distance) * cellsPerSide / rootSize;
    if (!(t > 0.0)) {
        return 0;
    }
    const uint32_t c = t >= cellsPerSide ? cellsPerSide - 1 : static_cast<uint32_t>(t);
    return c;
}

// Moves bit i of the low 16 bits to bit 2i, leaving the odd bits free for the other coordinate: 5
// (binary 101) becomes 17 (binary 10001).
uint32_t spreadBits2(uint32_t x) {
    x &= 0xFFFF;
    x = (x | (x << 8)) & 0x00FF00FFu;
    x = (x | (x << 4)) & 0x0F0F0F0Fu;
    x = (x | (x << 2)) & 0x33333333u;
    x = (x | (x << 1)) & 0x55555555u;
    return x;
}

// The inverse of spreadBits2. Odd bits are masked off first, so an interleaved code can be passed
// directly for its even half, or shifted right by one for its odd half.
uint32_t compactBits2(uint32_t x) {
    x &= 0x55555555u;
    x = (x | (x >> 1)) & 0x33333333u;
    x = (x | (x >> 2)) & 0x0F0F0F0Fu;
    x = (x | (x >> 4)) & 0x00FF00FFu;
    x = (x | (x >> 8)) & 0x0000FFFFu;
    return x;
}

// Index of the first cell of level k, which is also the number of cells in all coarser levels: 0,
// 1, 5, 21 for k = 0 to 3. The 32-bit shift needs k to be at most 15.
uint32_t quadLevelStart(uint32_t k) {
    return ((1u << (2 * k)) - 1) / 3;
}

// The same sum for eight children per node: 0, 1, 9, 73 for k = 0 to 3. It is computed in 64 bits
// because 8 to the power k outgrows 32 bits from k = 11.
uint64_t octLevelStart(uint32_t k) {
    return ((uint64_t(1) << (3 * k)) - 1) / 7;
}

bool boxContains(const MinMaxBox& outer, const MinMaxBox& inner) {
    return outer.minimum.x <= inner.minimum.x && outer.minimum.y <= inner.minimum.y &&
           outer.minimum.z <= inner.minimum.z && inner.maximum.x <= outer.maximum.x &&
           inner.maximum.y <= outer.maximum.y && inner.maximum.z <= outer.maximum.z;
}

} // namespace

// ---- shared parts ----

void* LooseTreePruner::nodeAddress(uint32_t node) const {
    return const_cast<char*>(static_cast<const char*>(nodeBase())) + nodeStride() * node;
}

// Recovers the index from the node address that linkObject stored. This holds only while the array
// the object was linked into is alive, so cell must be null or point into the current tree.
uint32_t LooseTreePruner::nodeIndexOf(const PrunerObject& object) const {
    return static_cast<uint32_t>(
        (static_cast<const char*>(object.cell) - static_cast<const char*>(nodeBase())) /
        static_cast<ptrdiff_t>(nodeStride()));
}

// Fills sphere with the centre in entries 0 to 2 and the radius in entry 3. Without a registered
// callback it answers false and leaves the array unset, so callers must check before reading it.
bool LooseTreePruner::boundingSphere(PrunerObject& object, float* sphere) const {
    ObjectSphereCallback callback = objectSphereCallback();
    if (callback == nullptr) {
        return false;
    }
    callback(object.owner, sphere);
    return true;
}

void LooseTreePruner::linkObject(PrunerObject& object, uint32_t node) {
    // Adds the object to the count of its node and of each ancestor up to the root. With four
    // children per node, node 7 leads to 1 and then to 0. The root test comes before the step
    // because (0 - 1) would wrap around.
    for (uint32_t n = node;; n = (n - 1) / branching()) {
        adjustCount(n, 1);
        if (n == 0) {
            break;
        }
    }
    PrunerObject* head = headOf(node);
    object.prev = nullptr;
    object.next = head;
    if (head != nullptr) {
        head->prev = &object;
    }
    setHead(node, &object);
    object.cell = nodeAddress(node);
}

void LooseTreePruner::unlinkObject(PrunerObject& object) {
    // An object that was never placed has a null cell and no counts to take back, so calling this
    // for it is harmless.
    if (object.cell == nullptr || !hasTree()) {
        return;
    }
    const uint32_t node = nodeIndexOf(object);
    for (uint32_t n = node;; n = (n - 1) / branching()) {
        adjustCount(n, -1);
        if (n == 0) {
            break;
        }
    }
    // An object without a predecessor is the head of its node's list, so the node itself must be
    // given the new head.
    if (object.prev != nullptr) {
        object.prev->next = object.next;
    } else {
        setHead(node, object.next);
    }
    if (object.next != nullptr) {
        object.next->prev = object.prev;
    }
    object.prev = object.next = nullptr;
    object.cell = nullptr;
}

bool LooseTreePruner::build() {
    destroyStructure();
    const uint32_t n = m_pool.treeCount();
    // An empty pool counts as success although no tree exists afterwards. ensureTree therefore
    // asks hasTree() instead of using this result.
    if (n == 0) {
        return true;
    }
    if (!buildStructure()) {
        destroyStructure();
        return false;
    }
    // The links and cells still refer to the array that was just destroyed, so each one is cleared
    // before the object is placed in the new tree.
    for (uint32_t i = 0; i < n; ++i) {
        PrunerObject& object = *m_pool.objects[i];
        object.prev = object.next = nullptr;
        object.cell = nullptr;
        objectBounds(object);
        placeObject(object);
    }
    return true;
}

bool LooseTreePruner::ensureTree() {
    if (!hasTree()) {
        build();
    }
    return hasTree();
}

bool LooseTreePruner::add(PrunerObject& object) {
    ++m_id.modificationCount;
    if (!m_pool.add(object, nullptr, nullptr)) {
        return false;
    }
    object.prev = object.next = nullptr;
    object.cell = nullptr;
    // Without a tree the object just waits in the pool; the next commit or query builds one over
    // the pool's tree objects.
    if (hasTree() && object.partition != 2) {
        objectBounds(object);
        placeObject(object);
    }
    return true;
}

bool LooseTreePruner::remove(PrunerObject& object) {
    if (hasTree()) {
        unlinkObject(object);
        // The root's count covers the whole tree, so zero means nothing is linked any more. The
        // next build then measures its bounds afresh if the configured world box is not valid.
        if (countOf(0) == 0) {
            destroyStructure();
        }
    }
    ++m_id.modificationCount;
    m_pool.remove(object, nullptr, nullptr);
    return true;
}

bool LooseTreePruner::update(PrunerObject& object) {
    ++m_id.modificationCount;
    objectBounds(object);
    if (hasTree() && object.partition != 2) {
        // A null cell means that the object was not linked before, for instance because it lay
        // outside the world; after its move the placement is tried again. A linked object keeps
        // its node as long as it stays within the loose region, so small moves cost no relinking.
        if (object.cell == nullptr) {
            placeObject(object);
        } else if (!stillFits(object)) {
            unlinkObject(object);
            placeObject(object);
        }
    }
    return true;
}

void LooseTreePruner::commit() {
    if (!hasTree()) {
        build();
    }
}

template <typename Visit> void LooseTreePruner::forEachInSubtree(uint32_t node, Visit visit) const {
    // Indices past the array end the recursion below the deepest level, and a zero count ends it
    // at an empty branch.
    if (node >= nodeCount() || countOf(node) == 0) {
        return;
    }
    for (PrunerObject* o = headOf(node); o != nullptr; o = o->next) {
        visit(*o);
    }
    for (uint32_t j = 1; j <= branching(); ++j) {
        forEachInSubtree(branching() * node + j, visit);
    }
}

bool LooseTreePruner::cull(QueryScratch& scratch, PrunerResults& out, const Plane* planes,
                           uint32_t planeCount, uint32_t flags, uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    scratch.partial.clear();
    scratch.inside.clear();
    // One bit per plane, so 6 planes give 0x3F. A shift by 32 is undefined for a 32-bit value,
    // hence the separate case.
    const uint32_t mask = planeCount >= 32 ? 0xFFFFFFFFu : (1u << planeCount) - 1u;
    struct Walk {
        LooseTreePruner* self;
        QueryScratch* scratch;
        const Plane* planes;
        void run(uint32_t node, uint32_t active) {
            if (node >= self->nodeCount() || self->countOf(node) == 0) {
                return;
            }
            MinMaxBox box;
            self->nodeBox(node, box);
            Vector3 c, e;
            box.centerInto(c);
            box.extentsInto(e);
            uint32_t straddle = 0;
            // The walk leaves a node that lies outside some plane. Otherwise straddle receives the
            // planes that cut the box, and only those are passed on: a child's loose box lies
            // inside its parent's, so a plane the parent clears need not be tested again.
            if (!boxInsidePlanes(c, e, planes, active, straddle)) {
                return;
            }
            if (straddle == 0) {
                self->forEachInSubtree(node, [&](PrunerObject& o) {
                    void* entry = &o;
                    scratch->inside.pushBack(entry);
                });
                return;
            }
            // The node is cut by a plane, so its own objects may be in or out and are collected
            // for the exact test after the walk.
            for (PrunerObject* o = self->headOf(node); o != nullptr; o = o->next) {
                void* entry = o;
                scratch->partial.pushBack(entry);
            }
            for (uint32_t j = 1; j <= self->branching(); ++j) {
                run(self->branching() * node + j, straddle);
            }
        }
    } walk{this, &scratch, planes};
    walk.run(0, mask);
    cullObjectList(reinterpret_cast<PrunerObject* const*>(scratch.partial.begin()), scratch.partial.size(),
                   out, planes, planeCount, flags, groupMask);
    // These objects skipped cullObjectList, so the group and hidden filters have to be applied
    // here.
    for (uint32_t i = 0; i < scratch.inside.size(); ++i) {
        auto* o = static_cast<PrunerObject*>(scratch.inside.at(i));
        if ((o->groupMask & groupMask) == 0 ||
            ((o->flags & kPrunerObjectHidden) != 0 && (flags & kCullIncludeHidden) == 0)) {
            continue;
        }
        appendCulledObject(out, o, false);
    }
    return true;
}

uint32_t LooseTreePruner::raycast(QueryScratch&, PrunerRaycastCallback callback, void* user,
                                  const PrunerRay& ray, float& maxDistance, uint32_t groupMask) {
    if (!ensureTree()) {
        return 0;
    }
    struct Walk {
        LooseTreePruner* self;
        PrunerRaycastCallback callback;
        void* user;
        const PrunerRay* ray;
        float* distance;
        uint32_t groupMask;
        bool unbounded;
        bool stopped = false;
        Vector3 end{};
        // An unlimited ray has no finite end point, so it is tested as a ray; a limited one is
        // tested as the segment from the origin to end.
        bool touches(const MinMaxBox& box) const {
            return unbounded ? unboundedRayTouchesBounds(ray->origin, ray->direction, box)
                             : segmentTouchesBounds(ray->origin, end, box);
        }
        void run(uint32_t node) {
            if (stopped || node >= self->nodeCount() || self->countOf(node) == 0) {
                return;
            }
            MinMaxBox box;
            self->nodeBox(node, box);
            if (!touches(box)) {
                return;
            }
            // The next link is read after the callback returns, so the callback must not link or
            // unlink objects of this tree.
            for (PrunerObject* o = self->headOf(node); o != nullptr && !stopped; o = o->next) {
                if ((o->groupMask & groupMask) == 0 || !touches(refreshPooledBounds(*o))) {
                    continue;
                }
                // In the unlimited case the callback gets a copy, so whatever it writes there
                // cannot change the caller's maxDistance or the rest of the walk.
                float unboundedDistance = *distance;
                const uint32_t answer = callback(o, unbounded ? &unboundedDistance : distance, user);
                if ((answer & kRaycastStop) != 0) {
                    stopped = true;
                } else if (!unbounded && (answer & kRaycastDistanceChanged) != 0) {
                    // The callback has shortened the distance. Pulling the end point in lets the
                    // remaining objects and nodes beyond the new hit drop out of the box tests.
                    end.set(ray->origin.x + ray->direction.x * *distance,
                            ray->origin.y + ray->direction.y * *distance,
                            ray->origin.z + ray->direction.z * *distance);
                }
            }
            for (uint32_t j = 0; j < self->branching() && !stopped; ++j) {
                run(self->branching() * node + 1 + order[j]);
            }
        }
        uint32_t order[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    } walk{this, callback, user, &ray, &maxDistance, groupMask, maxDistance == kUnlimitedValue};
    // Visiting near children first pays only when hits can shorten the segment, so an unlimited
    // ray keeps the plain index order.
    if (!walk.unbounded) {
        childOrder(ray.direction, walk.order);
    }
    if (!walk.unbounded) {
        walk.end.set(ray.origin.x + ray.direction.x * maxDistance,
                     ray.origin.y + ray.direction.y * maxDistance,
                     ray.origin.z + ray.direction.z * maxDistance);
    }
    // Hits are delivered solely through the callback and maxDistance; the return value is 0 in
    // every case.
    walk.run(0);
    return 0;
}

namespace {

// A walk over the nodes whose loose region the query may touch: skip(box) ends a subtree, inside(box)
// takes the whole subtree, test(bounds) decides single objects.
template <typename Skip, typename Inside, typename Test>
void overlapWalk(const LooseTreePruner& tree, uint32_t branching, bool subtreeNeedsTest, uint32_t node,
                 PrunerResults& out, uint32_t groupMask, Skip skip, Inside inside, Test test) {
    if (node >= tree.nodeCount() || tree.countOf(node) == 0) {
        return;
    }
    MinMaxBox box;
    tree.nodeBox(node, box);
    if (skip(box)) {
        return;
    }
    // The group filter applies to every object, the exact bounds test only when asked for.
    auto report = [&](PrunerObject& o, bool tested) {
        if ((o.groupMask & groupMask) == 0) {
            return;
        }
        if (tested && !test(refreshPooledBounds(o))) {
            return;
        }
        void* entry = &o;
        out.pushBack(entry);
    };
    // The query holds the node's whole region. Its objects are taken without a test unless
    // subtreeNeedsTest says that lying in the node's region is not enough.
    if (inside(box)) {
        struct Collect {
            const LooseTreePruner& tree;
            uint32_t branching;
            // A member of a local class cannot be a template, so the visitor is passed as a
            // std::function.
            void run(uint32_t n, const std::function<void(PrunerObject&)>& f) const {
                if (n >= tree.nodeCount() || tree.countOf(n) == 0)
                    return;
                for (PrunerObject* o = tree.headOf(n); o != nullptr; o = o->next)
                    f(*o);
                for (uint32_t j = 1; j <= branching; ++j)
                    run(branching * n + j, f);
            }
        } collect{tree, branching};
        collect.run(node, [&](PrunerObject& o) { report(o, subtreeNeedsTest); });
        return;
    }
    for (PrunerObject* o = tree.headOf(node); o != nullptr; o = o->next) {
        report(*o, true);
    }
    for (uint32_t j = 1; j <= branching; ++j) {
        overlapWalk(tree, branching, subtreeNeedsTest, branching * node + j, out, groupMask, skip, inside,
                    test);
    }
}

} // namespace

bool LooseTreePruner::overlapAabb(QueryScratch&, PrunerResults& out, const MinMaxBox& query, bool,
                                  uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    // A node box that misses the query ends its branch, and one that lies wholly inside the query
    // hands over its subtree. Touching faces still count as contained.
    overlapWalk(
        *this, branching(), subtreeNeedsTest(), 0, out, groupMask,
        [&](const MinMaxBox& box) { return !aabbTouchesBounds(query, box); },
        [&](const MinMaxBox& box) { return boxContains(query, box); },
        [&](const MinMaxBox& b) { return aabbTouchesBounds(query, b); });
    return true;
}

bool LooseTreePruner::overlapSphere(QueryScratch&, PrunerResults& out, const Sphere& sphere, bool,
                                    uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    const float r2 = sphere.radius * sphere.radius;
    overlapWalk(
        *this, branching(), subtreeNeedsTest(), 0, out, groupMask,
        [&](const MinMaxBox& box) { return !sphereTouchesBounds(sphere, box); },
        [&](const MinMaxBox& box) {
            // A ball is convex, so it holds the whole box once it holds all eight corners. The
            // comparison is strict: a corner exactly on the surface sends the node to the ordinary
            // per-object tests.
            Vector3 corners[8];
            box.corners(corners);
            for (const Vector3& c : corners) {
                const float dx = c.x - sphere.centre.x, dy = c.y - sphere.centre.y,
                            dz = c.z - sphere.centre.z;
                if (!(dx * dx + dy * dy + dz * dz < r2)) {
                    return false;
                }
            }
            return true;
        },
        [&](const MinMaxBox& b) { return sphereTouchesBounds(sphere, b); });
    return true;
}

bool LooseTreePruner::overlapOrientedBox(QueryScratch&, PrunerResults& out, const SweepBox& query, bool,
                                         uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    // No containment test is made for this shape, so each object in a node that is reached is
    // tested singly and subtreeNeedsTest has no effect.
    overlapWalk(
        *this, branching(), subtreeNeedsTest(), 0, out, groupMask,
        [&](const MinMaxBox& box) { return !orientedBoxTouchesBounds(query, box); },
        [](const MinMaxBox&) { return false; },
        [&](const MinMaxBox& b) { return orientedBoxTouchesBounds(query, b); });
    return true;
}

bool LooseTreePruner::overlapCapsule(QueryScratch&, PrunerResults& out, const Capsule& capsule, bool,
                                     uint32_t groupMask) {
    if (!ensureTree()) {
        return false;
    }
    // As with the oriented box, nodes are only skipped or descended into, never taken whole.
    overlapWalk(
        *this, branching(), subtreeNeedsTest(), 0, out, groupMask,
        [&](const MinMaxBox& box) { return !capsuleTouchesBounds(capsule, box); },
        [](const MinMaxBox&) { return false; },
        [&](const MinMaxBox& b) { return capsuleTouchesBounds(capsule, b); });
    return true;
}

// The default is plain index order, for trees that do not sort their children along the ray.
void LooseTreePruner::childOrder(const Vector3&, uint32_t* order) const {
    for (uint32_t j = 0; j < branching(); ++j)
        order[j] = j;
}

// ---- the quadtree ----

void QuadtreePruner::childOrder(const Vector3& direction, uint32_t* order) const {
    // Child j lies at column offset j >> 1 and row offset j & 1 from the parent's minimum corner.
    const float u0 = direction.x;
    const float u1 = axisOf(direction, m_secondAxis);
    float projection[4];
    // The projections place the four child centres along the direction, relative to the parent's
    // centre. For direction x = -1 with no second component, children 0 and 1 get 0.5 and children
    // 2 and 3 get -0.5, so the order becomes 2, 3, 0, 1.
    for (uint32_t j = 0; j < 4; ++j) {
        order[j] = j;
        projection[j] = (static_cast<float>(j >> 1) - 0.5f) * u0 + (static_cast<float>(j & 1) - 0.5f) * u1;
    }
    // Three passes of neighbour swaps are enough to sort four entries; equal projections keep
    // their index order.
    for (uint32_t pass = 0; pass < 3; ++pass) {
        for (uint32_t j = 0; j + 1 < 4; ++j) {
            if (projection[order[j]] > projection[order[j + 1]]) {
                const uint32_t t = order[j];
                order[j] = order[j + 1];
                order[j + 1] = t;
            }
        }
    }
}

bool QuadtreePruner::init(const PruningDescriptor& descriptor) {
    m_world.setFromCorners(descriptor.worldMin, descriptor.worldMax);
    // A negative level means a single root cell, and levels above kLooseTreeMaxDepth are cut back
    // to it, which bounds the size of the cell array.
    m_maxDepth = descriptor.subdivisionLevel < 0 ? 0u
                 : static_cast<uint32_t>(descriptor.subdivisionLevel) > kLooseTreeMaxDepth
                     ? kLooseTreeMaxDepth
                     : static_cast<uint32_t>(descriptor.subdivisionLevel);
    // The tree spans x and one more axis: y when axis 2 is up, otherwise z.
    m_secondAxis = descriptor.upAxis == 2 ? 1 : 2;
    return true;
}

void QuadtreePruner::destroyStructure() {
    if (m_tree != nullptr) {
        freeMemory(m_tree->cells);
        freeMemory(m_tree);
        m_tree = nullptr;
    }
}

bool QuadtreePruner::buildStructure() {
    m_tree = static_cast<LooseQuadtree*>(allocatePrunerMemory(sizeof(LooseQuadtree), kLooseTreePrunerTag));
    if (m_tree == nullptr) {
        return false;
    }
    std::memset(m_tree, 0, sizeof(LooseQuadtree));
    MinMaxBox bounds = m_world;
    // A world box with a minimum above its maximum on some axis is replaced by the union of the
    // bounds of the objects present now.
    if (!validBounds(bounds)) {
        bounds.clearToEmpty();
        for (uint32_t i = 0; i < m_pool.treeCount(); ++i) {
            bounds.include(*objectBounds(*m_pool.objects[i]));
        }
    }
    const int a = m_secondAxis;
    m_tree->rectangle[0] = bounds.minimum.x;
    m_tree->rectangle[1] = axisOf(bounds.minimum, a);
    m_tree->rectangle[2] = bounds.maximum.x;
    m_tree->rectangle[3] = axisOf(bounds.maximum, a);
    m_tree->secondAxis = a;
    m_tree->maxDepth = m_maxDepth;
    // The start of the level below the deepest equals the total count: depth 2 gives 1 + 4 + 16 =
    // 21 cells.
    m_tree->cellCount = quadLevelStart(m_maxDepth + 1);
    m_tree->cells = static_cast<QuadtreeCell*>(allocatePrunerMemory(
        sizeof(QuadtreeCell) * static_cast<size_t>(m_tree->cellCount), kLooseTreeNodesTag));
    // build() reacts to false by calling destroyStructure, which frees the header and accepts the
    // null cell pointer.
    if (m_tree->cells == nullptr) {
        return false;
    }
    // Zeroed cells are what linkObject relies on: no objects counted and empty lists.
    std::memset(m_tree->cells, 0, sizeof(QuadtreeCell) * static_cast<size_t>(m_tree->cellCount));
    const float hw = (m_tree->rectangle[2] - m_tree->rectangle[0]) * 0.5f;
    const float hh = (m_tree->rectangle[3] - m_tree->rectangle[1]) * 0.5f;
    // The root is a square around the rectangle's centre with the longer side as its width. For x
    // from 0 to 8 and the second axis from 0 to 4 it is 8 wide and spans -2 to 6 on the second
    // axis.
    const float h = hw > hh ? hw : hh;
    const float cx = (m_tree->rectangle[0] + m_tree->rectangle[2]) * 0.5f;
    const float cy = (m_tree->rectangle[1] + m_tree->rectangle[3]) * 0.5f;
    m_tree->rootSize = 2.0f * h;
    m_tree->maxHalfSize = m_tree->rootSize * 0.5f;
    // Stored negated, so that offset plus a coordinate is the distance from the root's lower
    // corner. In the same example offset[1] is 2, and coordinate 0 lies 2 from the corner.
    m_tree->offset[0] = -(cx - h);
    m_tree->offset[1] = -(cy - h);
    return true;
}

void QuadtreePruner::looseSquare(uint32_t cell, float* square) const {
    uint32_t k = 0;
    // The level is not stored in the cell; it is found as the last one whose first index does not
    // exceed the cell's. Cell 7 lies on level 2, which starts at 5, and has code 2, meaning column
    // 1 and row 0.
    while (k < m_tree->maxDepth && quadLevelStart(k + 1) <= cell) {
        ++k;
    }
    const uint32_t code = cell - quadLevelStart(k);
    const uint32_t column = compactBits2(code >> 1);
    const uint32_t row = compactBits2(code);
    const float s = m_tree->rootSize / static_cast<float>(1u << k);
    const float cx = -m_tree->offset[0] + (static_cast<float>(column) + 0.5f) * s;
    const float cy = -m_tree->offset[1] + (static_cast<float>(row) + 0.5f) * s;
    // The square reaches a full cell width s to each side of the centre, twice the cell itself.
    // With an 8 wide root at corner 0, 0, cell 7 is 2 wide around 3, 1 and its loose square runs
    // from 1, -1 to 5, 3.
    square[0] = cx - s;
    square[1] = cy - s;
    square[2] = cx + s;
    square[3] = cy + s;
}

void QuadtreePruner::nodeBox(uint32_t node, MinMaxBox& out) const {
    float square[4];
    looseSquare(node, square);
    const int a = m_tree->secondAxis;
    const int third = a == 1 ? 2 : 1;
    out.minimum.x = square[0];
    out.maximum.x = square[2];
    setAxis(out.minimum, a, square[1]);
    setAxis(out.maximum, a, square[3]);
    // The tree does not divide the remaining axis, so each node gets the same fixed range there
    // and acts as a column.
    setAxis(out.minimum, third, kColumnBottom);
    setAxis(out.maximum, third, kColumnTop);
}

bool QuadtreePruner::squareFits(uint32_t cell, const float* s) const {
    float square[4];
    looseSquare(cell, square);
    return square[0] <= s[0] && square[1] <= s[1] && s[2] <= square[2] && s[3] <= square[3];
}

bool QuadtreePruner::placeObject(PrunerObject& object) {
    object.prev = object.next = nullptr;
    object.cell = nullptr;
    float sphere[4];
    if (!boundingSphere(object, sphere)) {
        return false;
    }
    const float cx = sphere[0];
    const float cy = sphere[m_tree->secondAxis];
    const float r = sphere[3];
    // An object wider than the root would not be sure to fit any loose square. Refused objects
    // stay unlinked with a null cell.
    if (r > m_tree->maxHalfSize) {
        reportInvalidOperation("quadtree pruner: the object is too large for the tree", __FILE__, __LINE__);
        return false;
    }
    // The limit is the world rectangle, not the larger root square, and it applies to the centre;
    // the object's edge may reach beyond it.
    if (cx < m_tree->rectangle[0] || cx > m_tree->rectangle[2] || cy < m_tree->rectangle[1] ||
        cy > m_tree->rectangle[3]) {
        reportInvalidOperation("quadtree pruner: the object lies outside the world rectangle", __FILE__,
                               __LINE__);
        return false;
    }
    const uint32_t k = levelFor(m_tree->rootSize, r, m_tree->maxDepth);
    const uint32_t m = 1u << k;
    const uint32_t column = cellCoordinate(m_tree->offset[0] + cx, m, m_tree->rootSize);
    const uint32_t row = cellCoordinate(m_tree->offset[1] + cy, m, m_tree->rootSize);
    // Interleaving gives the column the odd bits and the row the even bits, the order that
    // looseSquare decodes and that makes 4 * cell + j a geometric child.
    uint32_t cell = quadLevelStart(k) + ((spreadBits2(column) << 1) | spreadBits2(row));
    const float objectSquare[4] = {cx - r, cy - r, cx + r, cy + r};
    // levelFor looks at the size alone, so a well centred object may still fit one level deeper.
    // With an 8 wide root and r = 1.2 it picks 4 wide cells, yet a 2 wide child has a 4 wide loose
    // square and holds the object if their centres differ by at most 0.8 on each axis.
    for (uint32_t j = 1; j <= 4; ++j) {
        const uint32_t child = 4 * cell + j;
        if (child < m_tree->cellCount && squareFits(child, objectSquare)) {
            cell = child;
            break;
        }
    }
    linkObject(object, cell);
    return true;
}

bool QuadtreePruner::stillFits(PrunerObject& object) {
    float sphere[4];
    // Without a sphere there is nothing to compare, so the object is left where it is.
    if (!boundingSphere(object, sphere)) {
        return true;
    }
    const float cx = sphere[0], cy = sphere[m_tree->secondAxis], r = sphere[3];
    // The object must be linked here, as its cell names the square to test. A shrunken object
    // still fits and so keeps its coarser node.
    const float objectSquare[4] = {cx - r, cy - r, cx + r, cy + r};
    return squareFits(nodeIndexOf(object), objectSquare);
}

// ---- the octree ----

bool OctreePruner::init(const PruningDescriptor& descriptor) {
    m_world.setFromCorners(descriptor.worldMin, descriptor.worldMax);
    m_maxDepth = descriptor.subdivisionLevel < 0 ? 0u
                 : static_cast<uint32_t>(descriptor.subdivisionLevel) > kLooseTreeMaxDepth
                     ? kLooseTreeMaxDepth
                     : static_cast<uint32_t>(descriptor.subdivisionLevel);
    return true;
}

void OctreePruner::destroyStructure() {
    if (m_tree != nullptr) {
        freeMemory(m_tree->nodes);
        freeMemory(m_tree);
        m_tree = nullptr;
    }
}

bool OctreePruner::buildStructure() {
    m_tree = static_cast<LooseOctree*>(allocatePrunerMemory(sizeof(LooseOctree), kLooseTreePrunerTag));
    if (m_tree == nullptr) {
        return false;
    }
    std::memset(static_cast<void*>(m_tree), 0, sizeof(LooseOctree));
    MinMaxBox bounds = m_world;
    // An invalid world box is replaced by the union of the present objects' bounds, as in the
    // quadtree.
    if (!validBounds(bounds)) {
        bounds.clearToEmpty();
        for (uint32_t i = 0; i < m_pool.treeCount(); ++i) {
            bounds.include(*objectBounds(*m_pool.objects[i]));
        }
    }
    m_tree->worldBox = bounds;
    m_tree->maxDepth = m_maxDepth;
    // Depth 2 gives 1 + 8 + 64 = 73 nodes.
    m_tree->nodeCount = static_cast<uint32_t>(octLevelStart(m_maxDepth + 1));
    m_tree->nodes = static_cast<OctreeNode*>(allocatePrunerMemory(
        sizeof(OctreeNode) * static_cast<size_t>(m_tree->nodeCount), kLooseTreeNodesTag));
    if (m_tree->nodes == nullptr) {
        return false;
    }
    Vector3 c, e;
    bounds.centerInto(c);
    bounds.extentsInto(e);
    // The root cube takes the largest half extent, so the cells are cubes whatever the shape of
    // the world box.
    float h = e.x > e.y ? e.x : e.y;
    h = h > e.z ? h : e.z;
    m_tree->rootSize = 2.0f * h;
    m_tree->maxHalfSize = h;
    m_tree->offset[0] = -(c.x - h);
    m_tree->offset[1] = -(c.y - h);
    m_tree->offset[2] = -(c.z - h);
    OctreeNode* nodes = m_tree->nodes;
    nodes[0].bounds.set(c.x - h, c.y - h, c.z - h, c.x + h, c.y + h, c.z + h);
    nodes[0].count = 0;
    nodes[0].head = nullptr;
    // Runs over the nodes that have children; parents come before their children in the array, so
    // nodes[i] already has its bounds. The node array was not zeroed, so count and head are set
    // here one by one.
    for (uint32_t i = 0; 8 * i + 8 < m_tree->nodeCount; ++i) {
        const MinMaxBox& p = nodes[i].bounds;
        Vector3 mid;
        p.centerInto(mid);
        for (uint32_t j = 0; j < 8; ++j) {
            OctreeNode& child = nodes[8 * i + 1 + j];
            child.count = 0;
            child.head = nullptr;
            // Bit 4 of j selects the upper half in x, bit 2 in y and bit 1 in z, so child 5 is
            // upper in x and z and lower in y. placeObject builds its codes in the same bit order.
            child.bounds.set((j & 4) ? mid.x : p.minimum.x, (j & 2) ? mid.y : p.minimum.y,
                             (j & 1) ? mid.z : p.minimum.z, (j & 4) ? p.maximum.x : mid.x,
                             (j & 2) ? p.maximum.y : mid.y, (j & 1) ? p.maximum.z : mid.z);
        }
    }
    // The boxes are doubled only after all have been split, because each child is halved from its
    // parent's exact cell. A cell from 0 to 4 becomes -2 to 6.
    for (uint32_t i = 0; i < m_tree->nodeCount; ++i) {
        Vector3 nc, ne;
        nodes[i].bounds.centerInto(nc);
        nodes[i].bounds.extentsInto(ne);
        nodes[i].bounds.set(nc.x - 2 * ne.x, nc.y - 2 * ne.y, nc.z - 2 * ne.z, nc.x + 2 * ne.x,
                            nc.y + 2 * ne.y, nc.z + 2 * ne.z);
    }
    return true;
}

bool OctreePruner::placeObject(PrunerObject& object) {
    object.prev = object.next = nullptr;
    object.cell = nullptr;
    float sphere[4];
    if (!boundingSphere(object, sphere)) {
        return false;
    }
    const Vector3 c{sphere[0], sphere[1], sphere[2]};
    const float r = sphere[3];
    const MinMaxBox& w = m_tree->worldBox;
    // The centre must lie in the world box itself, which can be smaller than the root cube, and
    // the radius must not exceed half the cube's width.
    if (r > m_tree->maxHalfSize || c.x < w.minimum.x || c.y < w.minimum.y || c.z < w.minimum.z ||
        c.x > w.maximum.x || c.y > w.maximum.y || c.z > w.maximum.z) {
        reportInvalidOperation("octree pruner: the object is too large or outside the world box", __FILE__,
                               __LINE__);
        return false;
    }
    const uint32_t k = levelFor(m_tree->rootSize, r, m_tree->maxDepth);
    const uint32_t m = 1u << k;
    const uint32_t x = cellCoordinate(m_tree->offset[0] + c.x, m, m_tree->rootSize);
    const uint32_t y = cellCoordinate(m_tree->offset[1] + c.y, m, m_tree->rootSize);
    const uint32_t z = cellCoordinate(m_tree->offset[2] + c.z, m, m_tree->rootSize);
    // Interleaves the coordinates with z lowest. On level 2, x = 3, y = 0, z = 1 gives 1 + 4 + 32
    // = 37, so the node is 9 + 37 = 46, whose parent is node 5.
    uint32_t code = 0;
    for (uint32_t b = 0; b < k; ++b) {
        code |= ((z >> b) & 1u) << (3 * b);
        code |= ((y >> b) & 1u) << (3 * b + 1);
        code |= ((x >> b) & 1u) << (3 * b + 2);
    }
    uint32_t node = static_cast<uint32_t>(octLevelStart(k)) + code;
    MinMaxBox objectBox;
    objectBox.set(c.x - r, c.y - r, c.z - r, c.x + r, c.y + r, c.z + r);
    // Tries one level deeper, because a child's doubled box may still hold a well placed object.
    // On the deepest level all child indices lie past nodeCount and the node stays.
    for (uint32_t j = 1; j <= 8; ++j) {
        const uint32_t child = 8 * node + j;
        if (child < m_tree->nodeCount && boxContains(m_tree->nodes[child].bounds, objectBox)) {
            node = child;
            break;
        }
    }
    linkObject(object, node);
    return true;
}

bool OctreePruner::stillFits(PrunerObject& object) {
    float sphere[4];
    if (!boundingSphere(object, sphere)) {
        return true;
    }
    MinMaxBox objectBox;
    objectBox.set(sphere[0] - sphere[3], sphere[1] - sphere[3], sphere[2] - sphere[3], sphere[0] + sphere[3],
                  sphere[1] + sphere[3], sphere[2] + sphere[3]);
    // Compares with the doubled box, so the centre may leave the node's cell without the object
    // being moved to another node.
    return boxContains(m_tree->nodes[nodeIndexOf(object)].bounds, objectBox);
}

} // namespace vireo::physicssdk
