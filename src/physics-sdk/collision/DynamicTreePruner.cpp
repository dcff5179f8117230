/*
 * Keeps a bounding tree over a pool of objects usable while objects come and go, and replaces it
 * with a newly built one in small steps. Changes go to the pool at once and, through a leaf map
 * from pool index to tree node, to the current tree; added objects wait in a pending list that
 * queries search besides the tree. A commit refits marked nodes and, while changes are
 * outstanding, moves the rebuild on by one stage. Index changes made since the rebuild's snapshot
 * are logged and replayed on the new tree, whose leaves still use the snapshot's indices.
 */
#include "physics-sdk/collision/DynamicTreePruner.h"

#include "physics-sdk/collision/PrunerListKernels.h"
#include "physics-sdk/foundation/PhysicsErrors.h"
#include "physics-sdk/foundation/PhysicsMemory.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

void freeArray(void* p) {
    if (p != nullptr) {
        getSecondaryAllocator()->free(p);
    }
}

// Rounds down: 1000 gives 9, and both 0 and 1 give 0.
uint32_t floorLog2(uint32_t n) {
    uint32_t l = 0;
    while (n > 1) {
        n >>= 1;
        ++l;
    }
    return l;
}

} // namespace

DynamicTreePruner::DynamicTreePruner() {
    resetRequest();
}

DynamicTreePruner::~DynamicTreePruner() {
    releaseEverything();
    m_remapLog.reset();
    m_pending.release();
}

void DynamicTreePruner::resetRequest() {
    m_request = BoxSourceBuilder();
    // One object per leaf is what lets the leaf map lead from an object to a node that can be
    // emptied or renamed without affecting other objects.
    m_request.leafLimit = 1;
    m_request.rules = kPrunerTreeBuildRules;
}

// Also cancels a rebuild in progress. With the leaf map gone, add goes through StaticTreePruner
// again until a new map exists.
void DynamicTreePruner::releaseEverything() {
    m_pending.clear();
    m_remapLog.clear();
    freeArray(m_leafMap);
    m_leafMap = nullptr;
    m_leafMapSize = 0;
    freeArray(m_snapshot);
    m_snapshot = nullptr;
    resetRequest();
    freeTree(m_newTree);
    m_newTree = nullptr;
    dropTree();
    m_snapshotCount = 0;
    m_pendingAtSnapshot = 0;
    m_state = kDynamicTreeIdle;
}

// ---- the leaf map ----

bool DynamicTreePruner::growLeafMap(uint32_t index) {
    if (index < m_leafMapSize) {
        return true;
    }
    // Adds a quarter of headroom: index 100 gives 126 entries. The old map is freed only after the
    // copy, so a failed allocation leaves it in use.
    const uint32_t size = index + index / 4 + 1;
    auto* map = static_cast<int32_t*>(
        getSecondaryAllocator()->allocate(sizeof(int32_t) * static_cast<size_t>(size), kDynamicTreeArrayTag));
    if (map == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "dynamic tree pruner: the leaf map cannot grow to %u entries", size);
        return false;
    }
    if (m_leafMapSize != 0) {
        std::memcpy(map, m_leafMap, sizeof(int32_t) * m_leafMapSize);
    }
    for (uint32_t i = m_leafMapSize; i < size; ++i)
        map[i] = -1;
    freeArray(m_leafMap);
    m_leafMap = map;
    m_leafMapSize = size;
    return true;
}

int32_t DynamicTreePruner::leafOf(int32_t index) const {
    // -1 means no leaf. A missing map has size 0 and so gives -1 for every index.
    return index >= 0 && static_cast<uint32_t>(index) < m_leafMapSize ? m_leafMap[index] : -1;
}

bool DynamicTreePruner::isLeafNode(int32_t node) const {
    return m_tree != nullptr && node >= 0 && static_cast<uint32_t>(node) < m_tree->nodeCount() &&
           m_tree->nodesArray()[node].isLeaf();
}

void DynamicTreePruner::buildLeafMap() {
    // An existing map is kept as it is, so whoever needs a new one must free and null the old one
    // first, as installNewTree does.
    if (m_leafMap != nullptr || m_pool.treeCount() == 0) {
        return;
    }
    // A new tree names snapshot indices, which can lie past the present pool count if objects were
    // removed meanwhile. With 100 objects at the snapshot and 60 now, c is 100 and the map gets
    // 125 entries.
    const uint32_t c = m_pool.treeCount() > m_snapshotCount ? m_pool.treeCount() : m_snapshotCount;
    const uint32_t size = c + c / 4;
    m_leafMap = static_cast<int32_t*>(
        getSecondaryAllocator()->allocate(sizeof(int32_t) * static_cast<size_t>(size), kDynamicTreeArrayTag));
    if (m_leafMap == nullptr) {
        reportPhysicsError(kPhysicsErrorOutOfMemory, __FILE__, __LINE__, nullptr,
                           "dynamic tree pruner: no leaf map of %u entries", size);
        return;
    }
    m_leafMapSize = size;
    for (uint32_t i = 0; i < size; ++i)
        m_leafMap[i] = -1;
    // The map is already allocated here, so should buildTree come back through afterBuild, the
    // nested call returns at once and the leaves are entered below.
    if (m_tree == nullptr) {
        buildTree();
    }
    if (m_tree == nullptr) {
        return;
    }
    BoxTreeNode* nodes = m_tree->nodesArray();
    for (uint32_t i = 0; i < m_tree->nodeCount(); ++i) {
        const BoxTreeNode& node = nodes[i];
        if (!node.isLeaf() || node.primitives == nullptr) {
            continue;
        }
        if (node.primitiveCount != 1) {
            reportInvalidOperation("dynamic tree pruner: a leaf does not list exactly one object", __FILE__,
                                   __LINE__);
        }
        const uint32_t index = node.primitives[0];
        if (index >= c) {
            reportInvalidOperation("dynamic tree pruner: a leaf names an index past the pool", __FILE__,
                                   __LINE__);
            continue;
        }
        m_leafMap[index] = static_cast<int32_t>(i);
    }
}

void DynamicTreePruner::afterBuild() {
    buildLeafMap();
}

void DynamicTreePruner::remapLeaves(int32_t oldIndex, int32_t newIndex, void* context) {
    static_cast<DynamicTreePruner*>(context)->remap(oldIndex, newIndex);
}

// Takes three kinds of change: (-1, n) for an object entering at n, (n, -1) for one leaving n, and
// two valid indices for objects that exchange places.
void DynamicTreePruner::remap(int32_t oldIndex, int32_t newIndex) {
    if (m_leafMap == nullptr) {
        return;
    }
    // Logged before anything is applied, so the new tree receives the change even when the current
    // tree needs none and the function returns early.
    if (m_logging) {
        m_remapLog.pushBack(static_cast<uint32_t>(oldIndex)).pushBack(static_cast<uint32_t>(newIndex));
    }
    BoxTreeNode* nodes = m_tree != nullptr ? m_tree->nodesArray() : nullptr;
    if (oldIndex == -1) {
        if (growLeafMap(static_cast<uint32_t>(newIndex))) {
            // A removal leaves the old leaf number in the map, so the entry must be reset when the
            // index is used again. Otherwise the newcomer would be linked to the removed object's
            // leaf.
            m_leafMap[newIndex] = -1;
        }
        return;
    }
    if (newIndex == -1) {
        if (!growLeafMap(static_cast<uint32_t>(oldIndex))) {
            return;
        }
        const int32_t leaf = m_leafMap[oldIndex];
        if (leaf == -1 || nodes == nullptr) {
            return;
        }
        if (!isLeafNode(leaf)) {
            reportInvalidOperation("dynamic tree pruner: a removed object maps to no leaf", __FILE__,
                                   __LINE__);
            return;
        }
        BoxTreeNode& node = nodes[leaf];
        if (node.primitiveCount != 1 || node.primitives == nullptr ||
            node.primitives[0] != static_cast<uint32_t>(oldIndex)) {
            reportInvalidOperation("dynamic tree pruner: a removed object's leaf names another object",
                                   __FILE__, __LINE__);
        }
        // The node stays in the tree as an empty leaf, so the node numbers held in the map remain
        // valid. The marker makes later exchanges pass over it.
        node.primitiveCount = 0;
        if (node.primitives != nullptr) {
            node.primitives[0] = kPrunerTreeEmptyEntry;
        }
        return;
    }
    if (!growLeafMap(static_cast<uint32_t>(oldIndex)) || !growLeafMap(static_cast<uint32_t>(newIndex))) {
        return;
    }
    // Both entries are read after the two growths, since growing replaces the array. remap(7, 2)
    // makes the leaf of 7 list 2 and the leaf of 2 list 7, then swaps the map entries. An object
    // not yet in the tree has -1, which isLeafNode rejects, so only its map entry moves.
    const int32_t b = m_leafMap[oldIndex];
    const int32_t c = m_leafMap[newIndex];
    if (isLeafNode(b) && nodes[b].primitives != nullptr && nodes[b].primitives[0] != kPrunerTreeEmptyEntry) {
        if (nodes[b].primitives[0] != static_cast<uint32_t>(oldIndex)) {
            reportInvalidOperation("dynamic tree pruner: a moved object's leaf names another object",
                                   __FILE__, __LINE__);
        }
        nodes[b].primitives[0] = static_cast<uint32_t>(newIndex);
    }
    if (isLeafNode(c) && nodes[c].primitives != nullptr && nodes[c].primitives[0] != kPrunerTreeEmptyEntry) {
        if (nodes[c].primitives[0] != static_cast<uint32_t>(newIndex)) {
            reportInvalidOperation("dynamic tree pruner: a target leaf names another object", __FILE__,
                                   __LINE__);
        }
        nodes[c].primitives[0] = static_cast<uint32_t>(oldIndex);
    }
    m_leafMap[oldIndex] = c;
    m_leafMap[newIndex] = b;
}

// ---- changes ----

bool DynamicTreePruner::add(PrunerObject& object) {
    if (m_leafMap == nullptr) {
        return StaticTreePruner::add(object);
    }
    m_dirty = true;
    m_logging = true;
    // Objects of partition 2 pass no index callback and do not join the pending list, so neither
    // the leaf map nor the remap log learns of them.
    const bool entered = m_pool.add(object, object.partition == 2 ? nullptr : remapLeaves, this);
    ++m_id.modificationCount;
    if (entered && object.partition != 2) {
        void* entry = &object;
        m_pending.pushBack(entry);
    }
    return entered;
}

bool DynamicTreePruner::remove(PrunerObject& object) {
    m_dirty = true;
    // Looked up before the pool removes the object, while its index still leads to its leaf.
    const int32_t leaf = leafOf(object.poolIndex == kPrunerPoolIndexNone ? -1 : object.poolIndex);
    if (leaf != -1 && m_tree != nullptr) {
        m_tree->markForRefit(static_cast<uint32_t>(leaf));
    }
    for (uint32_t i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i) == &object) {
            m_pending.eraseRange(i, i + 1);
            // The first m_pendingAtSnapshot entries are the ones the snapshot contains, and
            // installNewTree drops exactly that many. With 3 of 5 entries in the snapshot,
            // removing entry 1 leaves 2 of 4, while removing entry 4 leaves the 3 unchanged.
            if (i < m_pendingAtSnapshot) {
                --m_pendingAtSnapshot;
            }
            break;
        }
    }
    m_logging = true;
    m_pool.remove(object, object.partition == 2 ? nullptr : remapLeaves, this);
    ++m_id.modificationCount;
    if (m_pool.treeCount() == 0) {
        releaseEverything();
    }
    return true;
}

void DynamicTreePruner::prefetchUpdate(const PrunerObject& object) const {
    const int32_t leaf = leafOf(object.poolIndex == kPrunerPoolIndexNone ? -1 : object.poolIndex);
    if (leaf != -1 && m_tree != nullptr) {
        m_tree->prefetchRefitPath(static_cast<uint32_t>(leaf));
    }
}

bool DynamicTreePruner::update(PrunerObject& object) {
    m_dirty = true;
    if (object.poolIndex != kPrunerPoolIndexNone && object.pool == &m_pool &&
        (object.flags & kPrunerObjectBoundsCurrent) == 0) {
        object.flags |= kPrunerObjectBoundsCurrent;
        if (ObjectBoundsCallback callback = objectBoundsCallback()) {
            callback(object.owner, m_pool.bounds[object.poolIndex]);
        }
    }
    // The leaf is only marked here. The tree's boxes change at a later commit, through refitMarked
    // or through refitAll on a newly installed tree.
    const int32_t leaf = leafOf(object.poolIndex == kPrunerPoolIndexNone ? -1 : object.poolIndex);
    if (leaf != -1 && m_tree != nullptr) {
        m_tree->markForRefit(static_cast<uint32_t>(leaf));
    }
    ++m_id.modificationCount;
    return true;
}

// ---- the rebuild ----

void DynamicTreePruner::abandonRebuild() {
    // The current tree, the pending list and m_dirty are left alone, so queries go on as before
    // and the next commit starts over with a new snapshot.
    freeArray(m_snapshot);
    m_snapshot = nullptr;
    freeTree(m_newTree);
    m_newTree = nullptr;
    resetRequest();
    m_state = kDynamicTreeIdle;
}

void DynamicTreePruner::startSnapshot() {
    const uint32_t n = m_pool.treeCount();
    if (n == 0) {
        return;
    }
    freeTree(m_newTree);
    m_newTree = allocateTree();
    if (m_newTree == nullptr) {
        return;
    }
    freeArray(m_snapshot);
    m_snapshotCount = n;
    // The build runs over several commits while the pool's bounds and order may change, so it
    // works on its own copy of the boxes. The copy must live until the build has ended.
    m_snapshot = static_cast<MinMaxBox*>(
        getSecondaryAllocator()->allocate(sizeof(MinMaxBox) * static_cast<size_t>(n), kDynamicTreeArrayTag));
    if (m_snapshot == nullptr) {
        abandonRebuild();
        return;
    }
    for (uint32_t i = 0; i < n; ++i) {
        PrunerObject* object = m_pool.objects[i];
        if (object->poolIndex != i) {
            reportInvalidOperation("dynamic tree pruner: an object is not at its pool index", __FILE__,
                                   __LINE__);
        }
        const MinMaxBox* bounds = objectBounds(*object);
        m_snapshot[i] = bounds != nullptr ? *bounds : m_pool.bounds[i];
    }
    // Records how many pending objects the new tree will contain. The log is emptied in the same
    // call, so that it holds just the index changes made after the copy.
    m_pendingAtSnapshot = m_pending.size();
    resetRequest();
    m_request.boxes = m_snapshot;
    m_request.primitiveCount = n;
    m_remapLog.clear();
    m_state = kDynamicTreeSnapshotTaken;
}

void DynamicTreePruner::startBuild() {
    if (m_newTree->buildProgressive(&m_request, 0, 0) < 0) {
        abandonRebuild();
        return;
    }
    m_state = kDynamicTreeBuilding;
    m_stepCount = 0;
    const uint32_t n = m_request.primitiveCount;
    const uint64_t estimate = static_cast<uint64_t>(n) * floorLog2(n);
    const uint64_t previous = m_tree != nullptr ? m_tree->totalPrimitives() : 0;
    // The current tree's total is used as the work figure unless the estimate is more than twice
    // or less than half of it. For 1000 objects the estimate is 9000: a total of 12000 is kept,
    // while 4000 is replaced by 9000 and the correction starts again from zero.
    if (estimate > 2 * previous || estimate < previous / 2) {
        m_workCorrection = 0;
        m_workPerRebuild = static_cast<uint32_t>(estimate);
    } else {
        m_workPerRebuild = static_cast<uint32_t>(previous);
    }
    // Signed 64-bit arithmetic lets a negative correction take the sum below zero before it is
    // clamped. 12000 with a correction of -2 and 1000 objects gives 10000.
    const int64_t corrected =
        static_cast<int64_t>(m_workPerRebuild) + static_cast<int64_t>(m_workCorrection) * n;
    m_workPerRebuild = corrected > 0 ? static_cast<uint32_t>(corrected) : 0;
}

void DynamicTreePruner::continueBuild() {
    ++m_stepCount;
    // Spreads the work over m_commitBudget steps: 12000 over 100 gives 121 per step. The added one
    // keeps the amount above zero for tiny trees. A result of zero means the tree is finished, a
    // positive one that more steps are needed.
    const int r = m_newTree->buildProgressive(&m_request, 1, m_workPerRebuild / m_commitBudget + 1);
    if (r < 0) {
        abandonRebuild();
    } else if (r == 0) {
        m_state = kDynamicTreeBuilt;
    }
}

void DynamicTreePruner::installNewTree() {
    freeArray(m_snapshot);
    m_snapshot = nullptr;
    m_state = kDynamicTreeIdle;
    // Tunes the next rebuild: a build that took more steps than budgeted raises the work figure by
    // one unit per object, and one that finished early lowers it by as much.
    if (m_stepCount > m_commitBudget) {
        ++m_workCorrection;
    } else if (m_stepCount < m_commitBudget) {
        --m_workCorrection;
    }
    dropTree();
    m_tree = m_newTree;
    m_newTree = nullptr;
    freeArray(m_leafMap);
    m_leafMap = nullptr;
    m_leafMapSize = 0;
    buildLeafMap();
    // The replay goes through remap, which would otherwise append to the very log being read.
    m_logging = false;
    const uint32_t entries = m_remapLog.count / 2;
    for (uint32_t i = 0; i < entries; ++i) {
        remap(static_cast<int32_t>(m_remapLog.data[2 * i]), static_cast<int32_t>(m_remapLog.data[2 * i + 1]));
    }
    m_remapLog.clear();
    m_logging = true;
    for (uint32_t i = 0; i < m_pool.treeCount(); ++i) {
        objectBounds(*m_pool.objects[i]);
    }
    // The new tree's boxes date from the snapshot, so they are recomputed from the pool's present
    // bounds. This has to follow the replay, which gives the leaves their present indices.
    if (m_tree != nullptr && m_tree->root() != nullptr) {
        m_tree->refitAll(m_pool.bounds);
    }
    // Objects that were pending at the snapshot are now in the tree. Those added later stay in the
    // list, where queries still find them, until another rebuild takes them in.
    m_pending.eraseRange(0, m_pendingAtSnapshot);
    m_pendingAtSnapshot = 0;
    m_dirty = false;
}

void DynamicTreePruner::commit() {
    buildLeafMap();
    if (m_tree == nullptr) {
        buildTree();
    }
    // When a finished tree is waiting, this commit drops the current one, so refitting it would be
    // wasted work.
    if (m_state != kDynamicTreeBuilt && m_tree != nullptr && m_pool.treeCount() != 0) {
        m_tree->refitMarked(m_pool.bounds);
    }
    if (!m_dirty) {
        return;
    }
    // One stage runs per commit, so a rebuild takes at least four: snapshot, start, one or more
    // build steps, install. m_dirty stays set until the install, so a rebuild once begun goes on
    // without further changes.
    switch (m_state) {
    case kDynamicTreeIdle:
        startSnapshot();
        break;
    case kDynamicTreeSnapshotTaken:
        startBuild();
        break;
    case kDynamicTreeBuilding:
        continueBuild();
        break;
    default:
        installNewTree();
        break;
    }
}

// ---- queries: the pending list, then the current tree ----

bool DynamicTreePruner::cull(QueryScratch& scratch, PrunerResults& out, const Plane* planes,
                             uint32_t planeCount, uint32_t flags, uint32_t groupMask) {
    // An object added since the current tree's snapshot has no leaf there, so without this pass
    // the query would miss it.
    if (m_pending.size() != 0) {
        cullObjectList(pendingObjects(), m_pending.size(), out, planes, planeCount, flags, groupMask);
    }
    return StaticTreePruner::cull(scratch, out, planes, planeCount, flags, groupMask);
}

uint32_t DynamicTreePruner::raycast(QueryScratch& scratch, PrunerRaycastCallback callback, void* user,
                                    const PrunerRay& ray, float& maxDistance, uint32_t groupMask) {
    uint32_t result = StaticTreePruner::raycast(scratch, callback, user, ray, maxDistance, groupMask);
    // Bit 0 set by the tree pass ends the query before the pending list. maxDistance is passed by
    // reference to both passes, so a distance shortened in the tree also limits the list.
    if ((result & 1u) == 0 && m_pending.size() != 0) {
        result |= raycastObjectList(pendingObjects(), m_pending.size(), callback, user, ray, maxDistance,
                                    groupMask);
    }
    return result;
}

bool DynamicTreePruner::overlapAabb(QueryScratch& scratch, PrunerResults& out, const MinMaxBox& box,
                                    bool firstOnly, uint32_t groupMask) {
    if (m_pending.size() != 0) {
        overlapAabbObjectList(pendingObjects(), m_pending.size(), out, box, firstOnly, groupMask);
    }
    return StaticTreePruner::overlapAabb(scratch, out, box, firstOnly, groupMask);
}

bool DynamicTreePruner::overlapOrientedBox(QueryScratch& scratch, PrunerResults& out, const SweepBox& box,
                                           bool firstOnly, uint32_t groupMask) {
    if (m_pending.size() != 0) {
        overlapOrientedBoxObjectList(pendingObjects(), m_pending.size(), out, box, firstOnly, groupMask);
    }
    return StaticTreePruner::overlapOrientedBox(scratch, out, box, firstOnly, groupMask);
}

bool DynamicTreePruner::overlapSphere(QueryScratch& scratch, PrunerResults& out, const Sphere& sphere,
                                      bool firstOnly, uint32_t groupMask) {
    if (m_pending.size() != 0) {
        overlapSphereObjectList(pendingObjects(), m_pending.size(), out, sphere, firstOnly, groupMask);
    }
    return StaticTreePruner::overlapSphere(scratch, out, sphere, firstOnly, groupMask);
}

bool DynamicTreePruner::overlapCapsule(QueryScratch& scratch, PrunerResults& out, const Capsule& capsule,
                                       bool firstOnly, uint32_t groupMask) {
    // The pending objects are tested against the same capsule and group mask and report into the
    // same out as the tree pass.
    if (m_pending.size() != 0) {
        overlapCapsuleObjectList(pendingObjects(), m_pending.size(), out, capsule, firstOnly, groupMask);
    }
    return StaticTreePruner::overlapCapsule(scratch, out, capsule, firstOnly, groupMask);
}

} // namespace vireo::physicssdk
