/*
 * Finds overlapping proxy pairs with one sweep-and-prune core and defers the work on that core to
 * update. Creating or releasing a proxy queues its index in the added or removed set, and moving
 * one sets its bit in the scene's dirty set. The update drains these sets through the core, either
 * directly or split into scene tasks, and commits the pair set. The count and write methods read
 * the created and lost slots of that commit, so they describe the last update.
 */
#include "physics-sdk/lowlevel/broadphase/SapBroadPhase.h"

#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/CollisionObject.h"
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"

#include <new>

namespace vireo::physicssdk {

namespace {

constexpr uint32_t kSapProxiesPerBlock = 128;
// 128 x 512 gives 65536 records, one for each 16-bit index.
constexpr uint32_t kSapProxyBlocks = 512;

// A negative extent becomes zero, so (-1, 2, 0.5) turns into (0, 2, 0.5).
void clampNegativeExtents(float (&extents)[3]) {
    for (float& e : extents) {
        if (e < 0.0f) {
            e = 0.0f;
        }
    }
}

} // namespace

LowLevelHandle SapProxy::handle() const {
    return makeLowLevelHandle(owner->scene()->slot(), kLowLevelTypeBroadPhaseProxy, index);
}

// A refused value leaves the proxy as it was. An accepted one changes the record and the dirty
// bit; the core takes up the new bounds at the next update.
bool SapProxy::setCentre(const float (&value)[3]) {
    if (!boundsAreFinite(value)) {
        lowLevelLog(kLowLevelLogRejected, "broad phase: proxy %d refuses a non-finite centre", index);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        centreValues[i] = value[i];
    }
    owner->scene()->dirtyProxies().set(index);
    return true;
}

bool SapProxy::setExtents(const float (&value)[3]) {
    if (!boundsAreFinite(value)) {
        lowLevelLog(kLowLevelLogRejected, "broad phase: proxy %d refuses non-finite extents", index);
        return false;
    }
    for (int i = 0; i < 3; ++i) {
        extentsValues[i] = value[i];
    }
    clampNegativeExtents(extentsValues);
    owner->scene()->dirtyProxies().set(index);
    return true;
}

bool SapProxy::setCentreAndExtents(const float (&centreValue)[3], const float (&extentsValue)[3]) {
    // Both vectors are checked before either is stored, so bad extents can't leave a new centre
    // beside the old extents.
    if (!boundsAreFinite(centreValue) || !boundsAreFinite(extentsValue)) {
        lowLevelLog(kLowLevelLogRejected, "broad phase: proxy %d refuses non-finite bounds", index);
        return false;
    }
    return setCentre(centreValue) && setExtents(extentsValue);
}

SapBroadPhase::SapBroadPhase(LowLevelScene* scene)
    : m_scene(scene), m_proxies(this, kSapProxiesPerBlock, kSapProxyBlocks), m_core(false) {}

SapBroadPhase::~SapBroadPhase() {
    m_removed.release();
    m_added.release();
}

void SapBroadPhase::destroy() {
    sdkDeleteFrom(LowLevelHeap{}, this);
}

SapBroadPhase* createSapBroadPhase(LowLevelScene* scene) {
    return sdkNewFrom<SapBroadPhase>(LowLevelHeap{}, scene);
}

BroadPhaseProxy* SapBroadPhase::createProxy(const BroadPhaseProxyDesc& desc) {
    CollisionObject* object = nullptr;
    if (!acceptProxyDesc(*m_scene, desc, "broad phase", object)) {
        return nullptr;
    }
    SapProxy* proxy = m_proxies.acquire();
    if (proxy == nullptr) {
        return nullptr;
    }
    if (proxy->index >= kBroadPhaseMaxProxies) {
        // Its id would collide with the empty-slot and list-end marks; it waits on the free stack, where
        // it is handed out again only when no other record is free.
        m_proxies.release(proxy);
        lowLevelLog(kLowLevelLogRejected, "broad phase: no more than %d proxies", kBroadPhaseMaxProxies);
        return nullptr;
    }
    proxy->shape = nullptr;
    if (desc.kind == kProxyKindExplicit) {
        for (int i = 0; i < 3; ++i) {
            proxy->centreValues[i] = desc.centre[i];
            proxy->extentsValues[i] = desc.extents[i];
        }
        clampNegativeExtents(proxy->extentsValues);
    } else if (desc.kind == kProxyKindShape) {
        // The bounds are taken from the object at the next update (the proxy is dirty from now on).
        proxy->shape = object;
        object->addProxy(static_cast<uint16_t>(proxy->index));
        ++m_shapeProxyCount;
    } else {
        lowLevelLog(kLowLevelLogWarning, "broad phase: unknown proxy kind %d", desc.kind);
    }
    proxy->group = desc.group;
    proxy->user = desc.userData;
    // Box index 0 stands for no box; update skips releaseBox for a proxy that still has it.
    proxy->boxIndex = 0;
    m_added.set(proxy->index);
    m_scene->dirtyProxies().set(proxy->index);
    return proxy;
}

void SapBroadPhase::releaseProxy(BroadPhaseProxy* base) {
    auto* proxy = static_cast<SapProxy*>(base);
    // The range test comes before the live bit is read. A released proxy stays live until the next
    // update, so the removed set is tested too, which catches a second release.
    if (proxy == nullptr || proxy->owner != this ||
        proxy->index >= m_proxies.blockCount() * m_proxies.perBlock() ||
        !m_proxies.liveBits().test(proxy->index) || m_removed.test(proxy->index)) {
        lowLevelLog(kLowLevelLogExpectation, "broad phase: release of a proxy that is not live");
        return;
    }
    if (proxy->shape != nullptr) {
        proxy->shape->removeProxy(static_cast<uint16_t>(proxy->index));
        proxy->shape = nullptr;
        --m_shapeProxyCount;
    }
    // Clearing the dirty and added bits keeps the coming update from moving or inserting the
    // proxy. Its record and box stay until then, because the removal of its endpoints is handed a
    // lookup by index.
    m_scene->dirtyProxies().clear(proxy->index);
    m_added.clear(proxy->index);
    m_removed.set(proxy->index);
}

BroadPhaseProxy* SapBroadPhase::findProxy(LowLevelHandle handle) const {
    if (lowLevelHandleType(handle) != kLowLevelTypeBroadPhaseProxy) {
        return nullptr;
    }
    return m_proxies.find(handle);
}

bool SapBroadPhase::update() {
    auto lookup = [this](uint32_t index) { return m_proxies.find(index); };
    m_core.pairs().purge();
    // Endpoints go first, while the lookup still finds the records; the loop below then gives back
    // each box before its record.
    m_core.removeEndpointsOf(m_removed, lookup, m_scene->purgesRemovedPairs());
    forEachSetBit(m_removed, [&](uint32_t index) {
        SapProxy* proxy = m_proxies.find(index);
        if (proxy->boxIndex != 0) {
            m_core.releaseBox(proxy->boxIndex);
            proxy->boxIndex = 0;
        }
        m_proxies.release(proxy);
    });
    m_removed.clearAll();
    // A shape proxy made since the last update has not yet taken bounds from its object, so this
    // runs before the insertion.
    refreshShapeBounds();
    m_core.insertionStep(m_added, lookup);
    BitSet& updated = m_scene->dirtyProxies();
    if (!splitMoves(updated)) {
        m_core.updateMovedProxies(updated, lookup);
    }
    // The commit follows the insertion and the moves, so the pairs they start and end are reported
    // for this update.
    m_core.pairs().commit();
    updated.clearAll();
    return true;
}

// With the scene's tasks going to at least kSapFewestSplitThreads threads, the moves run as tasks: the three
// axes' preparations, then every piece of every axis; the pairs they start and end are decided on this
// thread after them, in the single update's order. Kept out of line, so that the single update stays as
// it was compiled inline in update().
bool SapBroadPhase::splitMoves(const BitSet& updated) {
    auto lookup = [this](uint32_t index) { return m_proxies.find(index); };
    // beginAxisSorts is called only when there are enough threads; if it returns false, update
    // takes the single path instead.
    if (m_scene->dispatcherThreads() < kSapFewestSplitThreads || !m_core.beginAxisSorts(updated, lookup)) {
        return false;
    }
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        // The piece number kSapPiecesPerAxis marks a preparation task for runMoveTask.
        m_moveTasks[axis] = MoveTask{this, axis, kSapPiecesPerAxis};
        m_scene->submitTask(&SapBroadPhase::runMoveTask, &m_moveTasks[axis]);
    }
    // The tasks point into m_moveTasks, whose entries are rewritten below, so the preparations
    // must have finished before the loop starts.
    m_scene->waitForTasks();
    uint32_t tasks = 0;
    for (uint32_t axis = 0; axis < kSapAxisCount; ++axis) {
        for (uint32_t piece = 0; piece < m_core.pieceCount(axis); ++piece) {
            // Entries are packed across the axes: with 2, 1 and 2 pieces, axis 0 uses entries 0
            // and 1, axis 1 entry 2, and axis 2 entries 3 and 4.
            m_moveTasks[tasks] = MoveTask{this, axis, piece};
            m_scene->submitTask(&SapBroadPhase::runMoveTask, &m_moveTasks[tasks]);
            ++tasks;
        }
    }
    m_scene->waitForTasks();
    m_core.finishAxisSorts();
    return true;
}

void SapBroadPhase::runMoveTask(void* data) {
    const auto* task = static_cast<const MoveTask*>(data);
    SapBroadPhase& self = *task->owner;
    if (task->piece == kSapPiecesPerAxis) {
        self.m_core.prepareAxis(task->axis);
    } else {
        self.m_core.sortPiece(task->axis, task->piece);
    }
}

void SapBroadPhase::refreshShapeBounds() {
    // Only proxies of the shape kind take new bounds here; without one the walk over the moved proxies
    // would only load their records.
    if (m_shapeProxyCount == 0) {
        return;
    }
    forEachSetBit(m_scene->dirtyProxies(), [&](uint32_t index) {
        SapProxy* proxy = m_proxies.find(index);
        if (proxy != nullptr && proxy->shape != nullptr) {
            refreshShapeProxyBounds(*proxy->shape, index, proxy->centreValues, proxy->extentsValues, true);
        }
    });
}

// With reporting off the count is zero, in step with writeCreatedPairs, which then writes nothing.
uint32_t SapBroadPhase::createdPairCount() const {
    return m_reportCreated ? countSetBits(m_core.pairs().created()) : 0;
}

uint32_t SapBroadPhase::deletedPairCount() const {
    return m_reportDeleted ? countSetBits(m_core.pairs().lost()) : 0;
}

// The caller provides room for one entry per set bit, the number the count methods give. The pair
// set names boxes, so each slot is resolved from box to proxy index to record. Fields whose
// reporting is off keep what the caller had in them.
bool SapBroadPhase::writePairs(const BitSet& slots, BroadPhasePairReport* out) const {
    const PairSet& pairs = m_core.pairs();
    forEachSetBit(slots, [&](uint32_t slot) {
        const SapProxy* first = m_proxies.find(m_core.box(pairs.ownerOf(slot)).proxyIndex);
        const SapProxy* second = m_proxies.find(m_core.box(pairs.partnerOf(slot)).proxyIndex);
        if (m_reportHandles) {
            out->handle0 = first->handle();
            out->handle1 = second->handle();
        }
        if (m_reportValues) {
            out->value0 = first->user;
            out->value1 = second->user;
        }
        ++out;
    });
    return true;
}

bool SapBroadPhase::writeCreatedPairs(BroadPhasePairReport* out) const {
    return m_reportCreated && writePairs(m_core.pairs().created(), out);
}

// False means that reporting is off and out is untouched; an update that lost no pairs still gives
// true.
bool SapBroadPhase::writeDeletedPairs(BroadPhasePairReport* out) const {
    return m_reportDeleted && writePairs(m_core.pairs().lost(), out);
}

} // namespace vireo::physicssdk
