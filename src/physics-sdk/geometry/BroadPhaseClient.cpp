/*
 * Registers shapes, other elements and bounds handles with the low-level broad phase and turns its
 * pair reports into calls on a pair sink and an observer. A registration takes an entry id, which
 * the proxy carries as user data and a report brings back, so the entry table leads from report to
 * object. beginStep adds pending shapes, pushes moved boxes and passes on the pairs lost before;
 * collectPairs then reads the new reports and leaves the lost ones in the shared pair buffer for
 * the next beginStep. Without a low-level object, entries are handed out but no proxies are made.
 */
#include "physics-sdk/geometry/BroadPhaseClient.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/geometry/ActorCore.h"
#include "physics-sdk/geometry/RigidBodyCore.h"
#include "physics-sdk/geometry/SceneCore.h"
#include "physics-sdk/geometry/ShapeCore.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"

#include <algorithm>
#include <new>

namespace vireo::physicssdk {

namespace {

// Memory tags of the pair buffer and of the bounds-handle blocks.
constexpr int32_t kPhysicsTagPairBuffer = 117;
constexpr int32_t kPhysicsTagBoundsHandles = 117;

// Centre and half extents of a box; both zero for an empty box (no maximum above its minimum).
void broadPhaseBoxForm(const MinMaxBox& box, float (&centre)[3], float (&extents)[3]) {
    // A flat box is not empty: one axis with its maximum above its minimum is enough. The negated
    // comparisons also make a box of NaN bounds count as empty, which keeps NaN out of the
    // results.
    const bool empty = !(box.maximum.x > box.minimum.x) && !(box.maximum.y > box.minimum.y) &&
                       !(box.maximum.z > box.minimum.z);
    const float minimum[3] = {box.minimum.x, box.minimum.y, box.minimum.z};
    const float maximum[3] = {box.maximum.x, box.maximum.y, box.maximum.z};
    for (int i = 0; i < 3; ++i) {
        centre[i] = empty ? 0.0f : (maximum[i] + minimum[i]) * 0.5f;
        extents[i] = empty ? 0.0f : (maximum[i] - minimum[i]) * 0.5f;
    }
}

} // namespace

// lowLevel is borrowed and may be null. Otherwise it has to outlive this object, whose destructor
// releases the handles' proxies through it.
BroadPhaseClient::BroadPhaseClient(BroadPhase* lowLevel) : m_lowLevel(lowLevel) {
    defaultGroup = m_groupIds.take();
    handleGroup = m_groupIds.take();
    flaggedHandleGroup = m_groupIds.take();
    fourthGroup = m_groupIds.take();
}

BroadPhaseClient::~BroadPhaseClient() {
    physicsFreeIfSet(m_pairBuffer);
    for (uint32_t b = 0; b < m_handleBlocks.size(); ++b) {
        auto* block = static_cast<BoundsHandle*>(m_handleBlocks.at(b));
        for (uint32_t i = 0; i < kBoundsHandlesPerBlock; ++i) {
            releaseProxy(block[i].proxy);
            block[i].~BoundsHandle();
        }
        physicsFree(block);
    }
    m_handleBlocks.release();
    m_freeHandles.release();
    m_entries.release();
    movedShapes.release();
    pendingShapes.release();
    releasedHandles.release();
}

// Ids index m_entries, so the table is filled with null up to the new id: with 3 slots and id 5,
// three are added. If it cannot grow, the id goes back and the caller gets kBroadPhaseNoEntry.
uint32_t BroadPhaseClient::takeEntry(void* entry) {
    const uint32_t id = m_entryIds.take();
    if (id == kIdAllocatorNone) {
        return kBroadPhaseNoEntry;
    }
    while (m_entries.size() <= id) {
        if (!m_entries.pushBack(nullptr)) {
            m_entryIds.giveBack(id);
            return kBroadPhaseNoEntry;
        }
    }
    m_entries.begin()[id] = entry;
    return id;
}

void BroadPhaseClient::giveBackEntry(uint32_t entryId) {
    if (entryId < m_entries.size()) {
        // The empty slot makes entryOf return null, so a report that still names this id is
        // skipped until the id is taken again.
        m_entries.begin()[entryId] = nullptr;
        m_entryIds.giveBack(entryId);
    }
}

void* BroadPhaseClient::entryOf(uint32_t entryId) const {
    return entryId < m_entries.size() ? m_entries.at(entryId) : nullptr;
}

BroadPhaseProxy* BroadPhaseClient::registerBox(const MinMaxBox& box, uint32_t group, uint32_t entryId) {
    if (m_lowLevel == nullptr) {
        return nullptr;
    }
    BroadPhaseProxyDesc desc;
    desc.kind = kProxyKindExplicit;
    desc.group = group;
    desc.userData = entryId;
    broadPhaseBoxForm(box, desc.centre, desc.extents);
    return m_lowLevel->createProxy(desc);
}

void BroadPhaseClient::releaseProxy(BroadPhaseProxy*& proxy) {
    if (proxy != nullptr && m_lowLevel != nullptr) {
        m_lowLevel->releaseProxy(proxy);
    }
    proxy = nullptr;
}

// Decides between a proxy made from a world box and one made from the low-level shape. The answer
// matters beyond registration: addShape lists a box-bound shape as moved, so that pushBounds
// brings its box up to date.
bool BroadPhaseClient::usesBoxBounds(const ShapeCore* shape) const {
    if (boxBounds || shape->getKind() == kShapeWheel) {
        return true;
    }
    // A triangle mesh has no low-level geometry (its pairs take the SDK's contact routines): the broad
    // phase holds its world box.
    if (shape->getKind() == static_cast<uint32_t>(kShapeTriangleMesh) && shape->lowLevelShape == 0) {
        return true;
    }
    // Such a body needs a box that pushBounds can widen by the swept bounds.
    return shape->body != nullptr && shape->body->hasStateFlag(kBodyStateHasSweptShapes);
}

uint32_t BroadPhaseClient::shapeGroup(const ShapeCore* shape) const {
    const ActorCore* owner = shape->getOwner();
    // A shape with neither a body nor trigger bits goes to the default group even when it has an
    // owner.
    const bool ownGroup = owner != nullptr && (shape->body != nullptr || shape->triggerBits() != 0);
    return ownGroup ? owner->broadPhaseGroup : defaultGroup;
}

bool BroadPhaseClient::addShape(ShapeCore* shape, uint32_t) {
    shape->prepareForBroadPhase();
    ShapeElement& element = shape->element;
    if (element.entryId != kBroadPhaseNoEntry) {
        // Registered again: the old registration goes first, its pairs with it.
        tellEntryRemoved(&element);
        releaseProxy(element.proxy);
        giveBackEntry(element.entryId);
        element.entryId = kBroadPhaseNoEntry;
    }
    const ActorCore* owner = shape->getOwner();
    const uint32_t group = shapeGroup(shape);
    const bool box = usesBoxBounds(shape);
    if (!box && shape->lowLevelShape == 0) {
        return false;
    }
    // The id comes before the proxy, which stores it. element.entryId is set last, when nothing
    // can fail any more, so a failed call leaves the shape unregistered, even one that was
    // registered before.
    const uint32_t entryId = takeEntry(&element);
    if (entryId == kBroadPhaseNoEntry) {
        return false;
    }
    if (m_lowLevel != nullptr) {
        if (box) {
            MinMaxBox bounds;
            shape->getWorldBounds(bounds);
            element.proxy = registerBox(bounds, group, entryId);
        } else {
            element.proxy = m_lowLevel->createProxy(makeShapeProxyDesc(shape->lowLevelShape, group, entryId));
        }
        if (element.proxy == nullptr) {
            giveBackEntry(entryId);
            return false;
        }
    }
    element.entryId = entryId;
    if (box) {
        // With an awake owner the box is pushed in every step until the dynamic mark is taken off;
        // otherwise the next pushMovedBounds pushes it once.
        markMoved(shape, owner != nullptr && owner->isAwake());
    }
    return true;
}

void BroadPhaseClient::removeShape(ShapeCore* shape) {
    ShapeElement& element = shape->element;
    tellEntryRemoved(&element);
    // A shape left in this list would be registered again by the next beginStep, through a pointer
    // that may have gone stale.
    pendingShapes.removeSwapLast(shape, nullptr);
    releaseProxy(element.proxy);
    if (element.entryId != kBroadPhaseNoEntry) {
        giveBackEntry(element.entryId);
        element.entryId = kBroadPhaseNoEntry;
    }
    if (shape->hasState(kShapeStateMovedListed)) {
        movedShapes.removeSwapLast(shape, nullptr);
    }
    shape->clearState(kShapeStateMovedListed | kShapeStateMovedDynamic | kShapeStateMovedStatic);
}

// Keeps kShapeStateMovedListed in step with membership of movedShapes, so a shape is listed once
// however often it is marked. If the list cannot grow, no flag is set.
void BroadPhaseClient::markMoved(ShapeCore* shape, bool dynamic) {
    if (!shape->hasState(kShapeStateMovedListed)) {
        if (!movedShapes.pushBack(shape)) {
            return;
        }
        shape->setState(kShapeStateMovedListed);
    }
    shape->setState(dynamic ? kShapeStateMovedDynamic : kShapeStateMovedStatic);
}

void BroadPhaseClient::unmarkMoved(ShapeCore* shape, bool dynamic) {
    shape->clearState(dynamic ? kShapeStateMovedDynamic : kShapeStateMovedStatic);
    if (shape->hasState(kShapeStateMovedListed) &&
        !shape->hasState(kShapeStateMovedDynamic | kShapeStateMovedStatic)) {
        movedShapes.removeSwapLast(shape, nullptr);
        shape->clearState(kShapeStateMovedListed);
    }
}

void BroadPhaseClient::pushBounds(ShapeCore* shape) {
    BroadPhaseProxy* proxy = shape->element.proxy;
    if (proxy == nullptr) {
        return;
    }
    MinMaxBox bounds;
    shape->getWorldBounds(bounds);
    // A parameter-driven step offers the broad phase the body's swept box too, so that a fast body meets
    // what lies along its motion.
    MinMaxBox swept;
    if (shape->body != nullptr && shape->body->hasStateFlag(kBodyStateHasSweptShapes) &&
        (shape->scene->sceneFlags & kSceneFlagParameterDriven) != 0 && shape->body->sweptBounds(swept)) {
        // The box becomes the union of the two: 0 to 1 along x joined with a swept 0.5 to 6 gives
        // 0 to 6, pushed as centre 3 and half extent 3.
        for (int i = 0; i < 3; ++i) {
            *bounds.minimum.componentAt(i) = std::min(bounds.minimum[i], swept.minimum[i]);
            *bounds.maximum.componentAt(i) = std::max(bounds.maximum[i], swept.maximum[i]);
        }
    }
    float centre[3];
    float extents[3];
    broadPhaseBoxForm(bounds, centre, extents);
    proxy->setCentreAndExtents(centre, extents);
}

void BroadPhaseClient::pushMovedBounds() {
    for (uint32_t i = 0; i < movedShapes.size();) {
        auto* shape = static_cast<ShapeCore*>(movedShapes.at(i));
        pushBounds(shape);
        shape->clearState(kShapeStateMovedStatic);
        if (shape->hasState(kShapeStateMovedDynamic)) {
            ++i;
            continue;
        }
        shape->clearState(kShapeStateMovedListed);
        // The last shape takes the freed place and i stays, since that shape has not been pushed
        // yet. With A dynamic, B static and C dynamic, C replaces B and the next pass handles it
        // at index 1.
        movedShapes.begin()[i] = movedShapes.at(movedShapes.size() - 1);
        movedShapes.popBack();
    }
}

void BroadPhaseClient::orderEntries(const BroadPhasePairReport& record, void*& first, void*& second) const {
    first = entryOf(record.value0);
    second = entryOf(record.value1);
    // Ordering by address gives a pair the same first and second whichever way round a report
    // names it, so a removal matches the earlier addition.
    if (second < first) {
        std::swap(first, second);
    }
}

void BroadPhaseClient::tellEntryRemoved(void* entry) {
    if (pairSink != nullptr) {
        pairSink->removeEntry(entry);
    }
    if (pairObserver != nullptr) {
        pairObserver->removeEntry(entry);
    }
}

void BroadPhaseClient::addReportedPair(const BroadPhasePairReport& record) {
    void* first;
    void* second;
    orderEntries(record, first, second);
    if (first == nullptr || second == nullptr) {
        return;
    }
    if (pairSink != nullptr) {
        pairSink->addPair(first, second);
    }
    if (pairObserver != nullptr) {
        pairObserver->addPair(first, second);
    }
}

// Tells the sink alone: collectPairs has already told the observer of the same loss.
void BroadPhaseClient::removeReportedPair(const BroadPhasePairReport& record) {
    void* first;
    void* second;
    orderEntries(record, first, second);
    if (pairSink != nullptr && first != nullptr && second != nullptr) {
        pairSink->removePair(first, second);
    }
}

void BroadPhaseClient::beginStep() {
    for (uint32_t i = pendingShapes.size(); i-- > 0;) {
        addShape(static_cast<ShapeCore*>(pendingShapes.at(i)), 0);
    }
    pendingShapes.clear();
    // Comes after the additions, so that box-bound shapes just registered are pushed in the same
    // step.
    pushMovedBounds();
    // The last collectPairs left these records in m_pairBuffer, so the sink learns of a loss later
    // than the observer. ensurePairBuffer must not run in between, as it can free them.
    for (uint32_t i = 0; i < lostPairCount; ++i) {
        removeReportedPair(m_pairBuffer[i]);
    }
    lostPairCount = 0;
}

bool BroadPhaseClient::collectPairs() {
    if (m_lowLevel == nullptr) {
        return true;
    }
    m_lowLevel->setReportCreated(true);
    m_lowLevel->setReportDeleted(true);
    m_lowLevel->setReportValues(true);
    const uint32_t created = m_lowLevel->createdPairCount();
    const uint32_t deleted = m_lowLevel->deletedPairCount();
    // One buffer serves both reports in turn, so it needs room for the larger: 10 created and 40
    // deleted pairs ask for 40.
    if (!ensurePairBuffer(std::max(created, deleted), true)) {
        return false;
    }
    if (created > 0 && m_lowLevel->writeCreatedPairs(m_pairBuffer)) {
        for (uint32_t i = 0; i < created; ++i) {
            addReportedPair(m_pairBuffer[i]);
        }
    }
    if (pairSink != nullptr) {
        pairSink->finishAdditions();
    }
    // The lost records overwrite the created ones, which have been passed on by now, and stay for
    // the next beginStep. The count is 0 when writing fails, so records that were not written are
    // not read.
    lostPairCount = deleted > 0 && m_lowLevel->writeDeletedPairs(m_pairBuffer) ? deleted : 0;
    if (pairObserver != nullptr) {
        for (uint32_t i = 0; i < lostPairCount; ++i) {
            void* first;
            void* second;
            orderEntries(m_pairBuffer[i], first, second);
            if (first != nullptr && second != nullptr) {
                pairObserver->removePair(first, second);
            }
        }
        pairObserver->finishAdditions();
    }
    return true;
}

// ---- other elements ----

bool BroadPhaseClient::addElement(ShapeElement& element, const MinMaxBox& box, uint32_t group) {
    // Makes a second call replace the first registration; if the new one fails, the element is
    // left unregistered.
    removeElement(element);
    const uint32_t entryId = takeEntry(&element);
    if (entryId == kBroadPhaseNoEntry) {
        return false;
    }
    if (m_lowLevel != nullptr) {
        element.proxy = registerBox(box, group, entryId);
        if (element.proxy == nullptr) {
            giveBackEntry(entryId);
            return false;
        }
    }
    element.entryId = entryId;
    return true;
}

void BroadPhaseClient::removeElement(ShapeElement& element) {
    if (element.entryId == kBroadPhaseNoEntry) {
        return;
    }
    tellEntryRemoved(&element);
    releaseProxy(element.proxy);
    giveBackEntry(element.entryId);
    element.entryId = kBroadPhaseNoEntry;
}

void BroadPhaseClient::setElementBox(ShapeElement& element, const MinMaxBox& box) {
    if (element.proxy != nullptr) {
        float centre[3];
        float extents[3];
        broadPhaseBoxForm(box, centre, extents);
        element.proxy->setCentreAndExtents(centre, extents);
    }
}

// ---- bounds handles ----

BoundsHandle* BroadPhaseClient::takeHandle() {
    if (m_freeHandles.size() == 0) {
        void* memory =
            physicsAllocate(kBoundsHandlesPerBlock * sizeof(BoundsHandle), kPhysicsTagBoundsHandles);
        if (memory == nullptr) {
            return nullptr;
        }
        // Reserving a block's worth more with each block gives the free list room for every handle
        // made, so the pushes that return handles need no new memory. On failure the block is
        // taken out of m_handleBlocks only if it got in.
        if (!m_handleBlocks.pushBack(memory) ||
            !m_freeHandles.reserveExact(m_freeHandles.capacity() + kBoundsHandlesPerBlock)) {
            if (m_handleBlocks.size() > 0 && m_handleBlocks.at(m_handleBlocks.size() - 1) == memory) {
                m_handleBlocks.popBack();
            }
            physicsFree(memory);
            return nullptr;
        }
        auto* block = static_cast<BoundsHandle*>(memory);
        // Threaded so that the first element comes out first.
        for (uint32_t i = kBoundsHandlesPerBlock; i-- > 0;) {
            m_freeHandles.pushBack(new (&block[i]) BoundsHandle());
        }
    }
    auto* handle = static_cast<BoundsHandle*>(m_freeHandles.at(m_freeHandles.size() - 1));
    m_freeHandles.popBack();
    return handle;
}

BoundsHandle* BroadPhaseClient::createHandle(void* owner, const MinMaxBox& box, bool flagged) {
    BoundsHandle* handle = takeHandle();
    if (handle == nullptr) {
        return nullptr;
    }
    *handle = BoundsHandle{};
    handle->owner = owner;
    handle->box = box;
    handle->flagged = flagged;
    handle->entryId = takeEntry(handle);
    if (handle->entryId == kBroadPhaseNoEntry) {
        // The caller has not seen this handle, so it can go straight to the free list without
        // passing through releasedHandles.
        m_freeHandles.pushBack(handle);
        return nullptr;
    }
    if (m_lowLevel != nullptr) {
        handle->proxy = registerBox(box, flagged ? flaggedHandleGroup : handleGroup, handle->entryId);
        if (handle->proxy == nullptr) {
            giveBackEntry(handle->entryId);
            m_freeHandles.pushBack(handle);
            return nullptr;
        }
    }
    return handle;
}

void BroadPhaseClient::releaseHandle(BoundsHandle* handle) {
    tellEntryRemoved(handle);
    releaseProxy(handle->proxy);
    giveBackEntry(handle->entryId);
    handle->entryId = kBroadPhaseNoEntry;
    // Kept off the free list until releasePendingHandles, so that createHandle cannot give the
    // same address to a new owner while something may still refer to the old one.
    releasedHandles.pushBack(handle);
}

void BroadPhaseClient::setHandleBox(BoundsHandle* handle, const MinMaxBox& box) {
    handle->box = box;
    if (handle->proxy != nullptr) {
        float centre[3];
        float extents[3];
        broadPhaseBoxForm(box, centre, extents);
        handle->proxy->setCentreAndExtents(centre, extents);
    }
}

// Call this once nothing refers to the released handles any more, as a later createHandle
// overwrites them.
void BroadPhaseClient::releasePendingHandles() {
    for (uint32_t i = 0; i < releasedHandles.size(); ++i) {
        m_freeHandles.pushBack(releasedHandles.at(i));
    }
    releasedHandles.clear();
}

// ---- pair buffer ----

bool BroadPhaseClient::ensurePairBuffer(uint32_t count, bool allowShrink) {
    const bool bigEnough = m_pairBufferCapacity >= count;
    // Twice the need is allocated, and the buffer is kept until the need falls below a quarter of
    // it. Leaving the minimum aside, 1000 records give a capacity of 2000; a count of 500 keeps
    // it, while 499 gives 1996 and so a smaller buffer. The product is 64-bit because it could
    // wrap in 32.
    const bool notTooBig = !allowShrink || static_cast<uint64_t>(count) * 4 >= m_pairBufferCapacity;
    if (m_pairBuffer != nullptr && bigEnough && notTooBig) {
        return true;
    }
    // Above 0x7FFFFFFF doubling would wrap, so the count is taken as it is.
    const uint32_t capacity = std::max(count > 0x7FFFFFFFu ? count : 2 * count, kPairBufferMinimum);
    // Small counts end here when the buffer already has the minimum size; without this test it
    // would be freed and allocated anew at each such call.
    if (m_pairBuffer != nullptr && capacity == m_pairBufferCapacity) {
        return true;
    }
    // The old records are not carried over. After a failed allocation the buffer is null and the
    // capacity 0, so a later call tries again.
    physicsFreeIfSet(m_pairBuffer);
    m_pairBuffer = nullptr;
    m_pairBufferCapacity = 0;
    void* memory =
        physicsAllocate(static_cast<size_t>(capacity) * sizeof(BroadPhasePairReport), kPhysicsTagPairBuffer);
    if (memory == nullptr) {
        return false;
    }
    m_pairBuffer = static_cast<BroadPhasePairReport*>(memory);
    m_pairBufferCapacity = capacity;
    return true;
}

} // namespace vireo::physicssdk
