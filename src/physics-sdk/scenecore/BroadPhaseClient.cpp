/*
 * Registers shapes, other elements and bounds handles with a low-level broad phase and turns its
 * pair reports into calls on a pair sink and a pair observer. A registration takes an entry id,
 * which travels as the proxy's user data and comes back in the reports to find the entry pointer.
 * beginStep pushes moved boxes and gives the sink the removals left by the last collection;
 * collectPairs then reports additions to both listeners and removals to the observer. Pairs with a
 * tilted plane wait in a list of their own until the other box reaches the plane.
 */
#include "physics-sdk/scenecore/BroadPhaseClient.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapeTypes.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace vireo::physicssdk {

namespace {

// Memory tags of the pair buffer and of the bounds-handle blocks.
constexpr int32_t kPhysicsTagPairBuffer = 117;
constexpr int32_t kPhysicsTagBoundsHandles = 117;

// The held state of a plane pair: handed on (the pair manager and the observer hold it), owed to the pair
// manager's removal at the next step, and lost by the broad phase.
constexpr uintptr_t kPlanePairHanded = 1;
constexpr uintptr_t kPlanePairRemovalOwed = 2;
constexpr uintptr_t kPlanePairLost = 4;

// The pair list is a PointerArray, so plain integers are stored cast to pointers and must not be
// dereferenced. A held pair takes three slots in a row: plane id, other id, state bits.
void* planePairWord(uintptr_t value) {
    return reinterpret_cast<void*>(value);
}

uintptr_t planePairValue(const PointerArray& pairs, uint32_t at) {
    return reinterpret_cast<uintptr_t>(pairs.at(at));
}

// True when no component of the normal is exactly one in size: the plane's box then ends on no side.
bool planeIsTilted(const ShapeCore& plane) {
    // A normal of (0, 1, 0) is not tilted, (0.6, 0.8, 0) is. The comparison is exact, so a normal
    // a rounding error away from an axis counts as tilted.
    Vector3 normal;
    float distance;
    plane.getPlaneGeometry(normal, distance);
    return std::fabs(normal.x) != 1.0f && std::fabs(normal.y) != 1.0f && std::fabs(normal.z) != 1.0f;
}

// Centre and half extents of a box; both zero for an empty box (no maximum above its minimum).
void broadPhaseBoxForm(const MinMaxBox& box, float (&centre)[3], float (&extents)[3]) {
    // A box flat on one axis is not empty: minimum (0, 0, 0) and maximum (4, 0, 2) give centre (2,
    // 0, 1) and extents (2, 0, 1).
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

BroadPhaseClient::BroadPhaseClient(BroadPhase* lowLevel) : m_lowLevel(lowLevel) {
    defaultGroup = m_groupIds.take();
    handleGroup = m_groupIds.take();
    flaggedHandleGroup = m_groupIds.take();
    fourthGroup = m_groupIds.take();
}

// The low level must still be alive here if handles hold proxies. Proxies of shapes and other
// elements are not released here; they go through removeShape and removeElement.
BroadPhaseClient::~BroadPhaseClient() {
    physicsFreeIfSet(m_pairBuffer);
    for (uint32_t b = 0; b < m_handleBlocks.size(); ++b) {
        auto* block = static_cast<BoundsHandle*>(m_handleBlocks.at(b));
        // takeHandle constructs a whole block at once, so each slot can be destroyed. Slots
        // already released have a null proxy, which releaseProxy skips.
        for (uint32_t i = 0; i < kBoundsHandlesPerBlock; ++i) {
            releaseProxy(block[i].proxy);
            block[i].~BoundsHandle();
        }
        physicsFree(block);
    }
    m_handleBlocks.release();
    m_freeHandles.release();
    m_entries.release();
    m_entryProxies.release();
    m_planes.release();
    m_planePairs.release();
    movedShapes.release();
    pendingShapes.release();
    releasedHandles.release();
}

// Gives the entry an id and a slot in two parallel tables. On failure the id is given back; slots
// already added stay behind as nulls.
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
    // The proxy table is kept as long as the entry table, so an id valid in one is valid in the
    // other.
    while (m_entryProxies.size() < m_entries.size()) {
        if (!m_entryProxies.pushBack(nullptr)) {
            m_entryIds.giveBack(id);
            return kBroadPhaseNoEntry;
        }
    }
    m_entries.begin()[id] = entry;
    m_entryProxies.begin()[id] = nullptr;
    return id;
}

// Both slots are cleared before the id can be reused, so a report that still names the id finds a
// null entry and is dropped.
void BroadPhaseClient::giveBackEntry(uint32_t entryId) {
    if (entryId < m_entries.size()) {
        m_entries.begin()[entryId] = nullptr;
        m_entryProxies.begin()[entryId] = nullptr;
        m_entryIds.giveBack(entryId);
    }
}

void BroadPhaseClient::noteProxy(uint32_t entryId, BroadPhaseProxy* proxy) {
    if (entryId < m_entryProxies.size()) {
        m_entryProxies.begin()[entryId] = proxy;
    }
}

void* BroadPhaseClient::entryOf(uint32_t entryId) const {
    return entryId < m_entries.size() ? m_entries.at(entryId) : nullptr;
}

BroadPhaseProxy* BroadPhaseClient::registerBox(const MinMaxBox& box, uint32_t group, uint32_t entryId) {
    // Null also means a failed creation, so callers check for a low level first and treat null as
    // failure only when there is one.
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

// The caller's pointer is nulled through the reference, so a second release does nothing.
void BroadPhaseClient::releaseProxy(BroadPhaseProxy*& proxy) {
    if (proxy != nullptr && m_lowLevel != nullptr) {
        m_lowLevel->releaseProxy(proxy);
    }
    proxy = nullptr;
}

bool BroadPhaseClient::usesBoxBounds(const ShapeCore* shape) const {
    if (boxBounds || shape->getKind() == kShapeWheel) {
        return true;
    }
    // A triangle mesh has no low-level geometry (its pairs take the SDK's contact routines): the broad
    // phase holds its world box.
    if (shape->getKind() == static_cast<uint32_t>(kShapeTriangleMesh) && shape->lowLevelShape == 0) {
        return true;
    }
    // A body with swept shapes needs an explicit box because pushBounds may widen it by the body's
    // motion.
    return shape->body != nullptr && shape->body->hasStateFlag(kBodyStateHasSweptShapes);
}

// A shape with a body or trigger bits uses its owner's group; a shape with neither, or without an
// owner, goes to the shared default group.
uint32_t BroadPhaseClient::shapeGroup(const ShapeCore* shape) const {
    const ActorCore* owner = shape->getOwner();
    const bool ownGroup = owner != nullptr && (shape->body != nullptr || shape->triggerBits() != 0);
    return ownGroup ? owner->broadPhaseGroup : defaultGroup;
}

bool BroadPhaseClient::addShape(ShapeCore* shape, uint32_t) {
    shape->prepareForBroadPhase();
    ShapeElement& element = shape->element;
    if (element.entryId != kBroadPhaseNoEntry) {
        // Registered again: the old registration goes first, its pairs with it.
        tellEntryRemoved(&element, element.entryId);
        releaseProxy(element.proxy);
        giveBackEntry(element.entryId);
        element.entryId = kBroadPhaseNoEntry;
    }
    const ActorCore* owner = shape->getOwner();
    const uint32_t group = shapeGroup(shape);
    const bool box = usesBoxBounds(shape);
    // Without a box a proxy needs a low-level shape to refer to. The old registration is already
    // gone by now, so a shape refused here ends up unregistered.
    if (!box && shape->lowLevelShape == 0) {
        return false;
    }
    // The id comes before the proxy because it is the proxy's user data.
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
        noteProxy(entryId, element.proxy);
    }
    // The id is written only after the proxy exists, so each failure above leaves the element
    // marked as unregistered.
    element.entryId = entryId;
    if (shape->getKind() == static_cast<uint32_t>(kShapePlane)) {
        // Registering again does not take the plane off this list, so it is removed first to keep
        // it listed once.
        m_planes.removeSwapLast(shape, nullptr);
        m_planes.pushBack(shape);
    }
    if (box) {
        // A box from an awake owner stays on the moved list and is pushed at each step; otherwise
        // it is pushed once and leaves the list.
        markMoved(shape, owner != nullptr && owner->isAwake());
    }
    return true;
}

void BroadPhaseClient::removeShape(ShapeCore* shape) {
    ShapeElement& element = shape->element;
    // The listeners and the held pairs must hear of the removal while the id is still valid, since
    // held pairs are matched by id.
    tellEntryRemoved(&element, element.entryId);
    // A shape still waiting for registration has to leave this list too, or beginStep would
    // register it after its removal.
    pendingShapes.removeSwapLast(shape, nullptr);
    m_planes.removeSwapLast(shape, nullptr);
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

// The listed flag keeps a shape on the list once, however often it is marked. If the list cannot
// grow no flag is set, so flags and list stay in agreement.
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
    // The shape leaves the list when neither reason remains; clearing the static mark of a shape
    // also marked dynamic keeps it listed.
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
    // The result is the union of both boxes: on one axis, current bounds 3 to 5 and swept bounds
    // 0.5 to 4.5 give 0.5 to 5.
    if (shape->body != nullptr && shape->body->hasStateFlag(kBodyStateHasSweptShapes) &&
        (shape->scene->sceneFlags & kSceneFlagParameterDriven) != 0 && shape->body->sweptBounds(swept)) {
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
        prefetchShapesAhead(movedShapes, i);
        auto* shape = static_cast<ShapeCore*>(movedShapes.at(i));
        pushBounds(shape);
        // A static mark is good for one push. A dynamic one lasts until unmarkMoved or removeShape
        // clears it.
        shape->clearState(kShapeStateMovedStatic);
        if (shape->hasState(kShapeStateMovedDynamic)) {
            ++i;
            continue;
        }
        shape->clearState(kShapeStateMovedListed);
        // The last shape fills the gap and the index stays put, so that shape is handled in the
        // next round.
        movedShapes.begin()[i] = movedShapes.at(movedShapes.size() - 1);
        movedShapes.popBack();
    }
}

// Entries are ordered by address, so a pair reaches the listeners in the same order when added and
// when removed, whichever way round the broad phase reports it. A missing entry comes out as null.
void BroadPhaseClient::orderEntries(const BroadPhasePairReport& record, void*& first, void*& second) const {
    first = entryOf(record.value0);
    second = entryOf(record.value1);
    if (second < first) {
        std::swap(first, second);
    }
}

void BroadPhaseClient::tellEntryRemoved(void* entry, uint32_t entryId) {
    // Walking backwards makes removal by swapping possible: the triple moved into the gap was
    // already checked. With triples at 0, 3 and 6, removing the one at 3 copies 6 over it, and the
    // walk goes on at 0.
    for (uint32_t i = m_planePairs.size(); i >= 3; i -= 3) {
        const uint32_t at = i - 3;
        if (planePairValue(m_planePairs, at) == entryId || planePairValue(m_planePairs, at + 1) == entryId) {
            for (uint32_t k = 0; k < 3; ++k) {
                m_planePairs.begin()[at + k] = m_planePairs.at(m_planePairs.size() - 3 + k);
            }
            m_planePairs.popBack();
            m_planePairs.popBack();
            m_planePairs.popBack();
        }
    }
    // Both listeners drop the entry as a whole, so the held pairs removed above need no removal
    // calls of their own.
    if (pairSink != nullptr) {
        pairSink->removeEntry(entry);
    }
    if (pairObserver != nullptr) {
        pairObserver->removeEntry(entry);
    }
}

// The entry is compared by address and not dereferenced, so handles and other elements can be
// passed; they match no plane and give null.
ShapeCore* BroadPhaseClient::tiltedPlaneOf(void* entry) const {
    for (uint32_t i = 0; i < m_planes.size(); ++i) {
        auto* plane = static_cast<ShapeCore*>(m_planes.at(i));
        if (&plane->element == entry) {
            return planeIsTilted(*plane) ? plane : nullptr;
        }
    }
    return nullptr;
}

// Matches the ids in either order, as reports do not promise one. The result is the index of the
// pair's first slot, with the state two slots further on.
int32_t BroadPhaseClient::heldPlanePairOf(uint32_t firstId, uint32_t secondId) const {
    for (uint32_t i = 0; i + 2 < m_planePairs.size(); i += 3) {
        const uintptr_t a = planePairValue(m_planePairs, i);
        const uintptr_t b = planePairValue(m_planePairs, i + 1);
        if ((a == firstId && b == secondId) || (a == secondId && b == firstId)) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// The lowest point of the other proxy's box against the plane: n.c - |n|.e + d, within the margin both
// proxies grow by. Without a registered box (no low level) the pair goes on as the broad phase gave it.
bool BroadPhaseClient::planeReaches(uint32_t planeId, uint32_t otherId) const {
    auto* plane = static_cast<ShapeCore*>(nullptr);
    for (uint32_t i = 0; i < m_planes.size(); ++i) {
        auto* candidate = static_cast<ShapeCore*>(m_planes.at(i));
        if (candidate->element.entryId == planeId) {
            plane = candidate;
        }
    }
    const auto* proxy = otherId < m_entryProxies.size()
                            ? static_cast<const BroadPhaseProxy*>(m_entryProxies.at(otherId))
                            : nullptr;
    if (plane == nullptr || proxy == nullptr) {
        return true;
    }
    Vector3 normal;
    float distance;
    plane->getPlaneGeometry(normal, distance);
    const float* c = proxy->centre();
    const float* e = proxy->extents();
    // For normal (0.6, 0.8, 0), distance 0, centre (0, 2, 0) and extents (1, 1, 1) this is 1.6 -
    // 1.4 = 0.2, which is held against twice the margin.
    const float lowest =
        normal.x * c[0] + normal.y * c[1] + normal.z * c[2] -
        (std::fabs(normal.x) * e[0] + std::fabs(normal.y) * e[1] + std::fabs(normal.z) * e[2]) + distance;
    return lowest <= 2.0f * kShapeProxyContactMargin;
}

// Tells one listener per call, because the sink hears of a removal a step later than the observer.
// Entries are looked up again by id, and a pair with a missing entry is skipped.
void BroadPhaseClient::handOnHeldPair(uint32_t index, bool add, bool toSink) {
    BroadPhasePairReport record{0, 0, static_cast<uint32_t>(planePairValue(m_planePairs, index)),
                                static_cast<uint32_t>(planePairValue(m_planePairs, index + 1))};
    void* first;
    void* second;
    orderEntries(record, first, second);
    if (first == nullptr || second == nullptr) {
        return;
    }
    if (toSink && pairSink != nullptr) {
        if (add) {
            pairSink->addPair(first, second);
        } else {
            pairSink->removePair(first, second);
        }
    }
    if (!toSink && pairObserver != nullptr) {
        if (add) {
            pairObserver->addPair(first, second);
        } else {
            pairObserver->removePair(first, second);
        }
    }
}

// A reported pair with a tilted plane is held; it goes on at once when the other box reaches the plane.
bool BroadPhaseClient::holdPlanePair(const BroadPhasePairReport& record) {
    uint32_t planeId = record.value0;
    uint32_t otherId = record.value1;
    // Either side may be the plane, so both are tried. After the swap planeId names the tilted
    // plane, which the slot order and planeReaches rely on.
    if (tiltedPlaneOf(entryOf(planeId)) == nullptr) {
        std::swap(planeId, otherId);
        if (tiltedPlaneOf(entryOf(planeId)) == nullptr) {
            return false;
        }
    }
    // A pair already held counts as handled and must not get a second triple.
    if (heldPlanePairOf(planeId, otherId) >= 0) {
        return true;
    }
    if (!m_planePairs.pushBack(planePairWord(planeId)) || !m_planePairs.pushBack(planePairWord(otherId)) ||
        !m_planePairs.pushBack(planePairWord(0))) {
        // A failed push may leave one or two slots of the triple behind; they are taken off, for
        // example from size 7 back to 6, as the list is read in steps of three.
        while (m_planePairs.size() % 3 != 0) {
            m_planePairs.popBack();
        }
        // Nothing could be held: the pair goes on as the broad phase gave it.
        return false;
    }
    const uint32_t index = m_planePairs.size() - 3;
    // A pair that does not reach yet keeps state 0 and is tested again by retestHeldPairs at each
    // collection.
    if (planeReaches(planeId, otherId)) {
        m_planePairs.begin()[index + 2] = planePairWord(kPlanePairHanded);
        handOnHeldPair(index, true, true);
        handOnHeldPair(index, true, false);
    }
    return true;
}

// Each held pair against the boxes of this collection: one that reaches the plane goes on, one that left
// it goes from the observer now and from the pair manager at the next step.
void BroadPhaseClient::retestHeldPairs() {
    for (uint32_t i = 0; i + 2 < m_planePairs.size(); i += 3) {
        const uintptr_t state = planePairValue(m_planePairs, i + 2);
        // A pair still owed to the sink must not be added again before finishHeldPairs has removed
        // it there, and a lost pair is about to be dropped.
        if ((state & (kPlanePairLost | kPlanePairRemovalOwed)) != 0) {
            continue;
        }
        const bool reaches = planeReaches(static_cast<uint32_t>(planePairValue(m_planePairs, i)),
                                          static_cast<uint32_t>(planePairValue(m_planePairs, i + 1)));
        const bool handed = (state & kPlanePairHanded) != 0;
        if (reaches && !handed) {
            m_planePairs.begin()[i + 2] = planePairWord(kPlanePairHanded);
            handOnHeldPair(i, true, true);
            handOnHeldPair(i, true, false);
        } else if (!reaches && handed) {
            // The owed bit replaces the handed bit, so the sink keeps the pair until the next
            // beginStep while the observer loses it now.
            m_planePairs.begin()[i + 2] = planePairWord(kPlanePairRemovalOwed);
            handOnHeldPair(i, false, false);
        }
    }
}

// Start of a step: the pair manager loses the held pairs owed to it, and the lost ones are dropped.
void BroadPhaseClient::finishHeldPairs() {
    for (uint32_t i = m_planePairs.size(); i >= 3; i -= 3) {
        const uint32_t at = i - 3;
        const uintptr_t state = planePairValue(m_planePairs, at + 2);
        // The removal goes out while the triple is still in place, since handOnHeldPair reads the
        // ids from it.
        if ((state & kPlanePairRemovalOwed) != 0) {
            handOnHeldPair(at, false, true);
        }
        if ((state & kPlanePairLost) != 0) {
            for (uint32_t k = 0; k < 3; ++k) {
                m_planePairs.begin()[at + k] = m_planePairs.at(m_planePairs.size() - 3 + k);
            }
            m_planePairs.popBack();
            m_planePairs.popBack();
            m_planePairs.popBack();
        } else {
            // With the owed bit cleared, a pair that left the plane is back at state 0 and can be
            // handed on again. A handed pair keeps its state.
            m_planePairs.begin()[at + 2] = planePairWord(state & ~kPlanePairRemovalOwed);
        }
    }
}

void BroadPhaseClient::addReportedPair(const BroadPhasePairReport& record) {
    void* first;
    void* second;
    orderEntries(record, first, second);
    if (first == nullptr || second == nullptr) {
        return;
    }
    if (holdPlanePair(record)) {
        return;
    }
    if (pairSink != nullptr) {
        pairSink->addPair(first, second);
    }
    if (pairObserver != nullptr) {
        pairObserver->addPair(first, second);
    }
}

// Only the sink is told here; collectPairs has already told the observer.
void BroadPhaseClient::removeReportedPair(const BroadPhasePairReport& record) {
    void* first;
    void* second;
    orderEntries(record, first, second);
    if (pairSink != nullptr && first != nullptr && second != nullptr) {
        pairSink->removePair(first, second);
    }
}

void BroadPhaseClient::beginStep() {
    // Registration comes before the push because addShape may put a box shape on the moved list,
    // and its box then goes out in this same step.
    for (uint32_t i = pendingShapes.size(); i-- > 0;) {
        addShape(static_cast<ShapeCore*>(pendingShapes.at(i)), 0);
    }
    pendingShapes.clear();
    pushMovedBounds();
    // The buffer still holds the deleted pairs of the last collection. This loop must run before
    // finishHeldPairs, which drops the lost triples: without them a held pair would look like a
    // plain one and the sink would get its removal twice.
    for (uint32_t i = 0; i < lostPairCount; ++i) {
        if (heldPlanePairOf(m_pairBuffer[i].value0, m_pairBuffer[i].value1) < 0) {
            removeReportedPair(m_pairBuffer[i]);
        }
    }
    lostPairCount = 0;
    finishHeldPairs();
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
    // One buffer serves both reports in turn, so it is sized for the larger: 30 created and 200
    // deleted need room for 200. A new buffer loses the old contents, so beginStep must have used
    // up the lost pairs before this.
    if (!ensurePairBuffer(std::max(created, deleted), true)) {
        return false;
    }
    if (created > 0 && m_lowLevel->writeCreatedPairs(m_pairBuffer)) {
        for (uint32_t i = 0; i < created; ++i) {
            addReportedPair(m_pairBuffer[i]);
        }
    }
    // This runs after the new pairs and before finishAdditions, so pairs that now reach their
    // plane belong to the same batch of additions.
    retestHeldPairs();
    if (pairSink != nullptr) {
        pairSink->finishAdditions();
    }
    // The deleted pairs overwrite the created ones and stay in the buffer for beginStep. If they
    // cannot be written the count is zero, so old contents are not read as lost pairs.
    lostPairCount = deleted > 0 && m_lowLevel->writeDeletedPairs(m_pairBuffer) ? deleted : 0;
    for (uint32_t i = 0; i < lostPairCount; ++i) {
        const int32_t held = heldPlanePairOf(m_pairBuffer[i].value0, m_pairBuffer[i].value1);
        if (held >= 0) {
            const uintptr_t state = planePairValue(m_planePairs, static_cast<uint32_t>(held) + 2);
            const bool handed = (state & kPlanePairHanded) != 0;
            if (handed) {
                handOnHeldPair(static_cast<uint32_t>(held), false, false);
            }
            // A handed pair goes from 1 to 6, lost with a removal owed to the sink. One that was
            // not handed goes from 0 to 4, and the sink hears nothing about it.
            m_planePairs.begin()[held + 2] =
                planePairWord(kPlanePairLost |
                              (handed || (state & kPlanePairRemovalOwed) != 0 ? kPlanePairRemovalOwed : 0));
        }
    }
    if (pairObserver != nullptr) {
        for (uint32_t i = 0; i < lostPairCount; ++i) {
            // The loop above has already told the observer about held pairs, where it knew of
            // them.
            if (heldPlanePairOf(m_pairBuffer[i].value0, m_pairBuffer[i].value1) >= 0) {
                continue;
            }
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
    // Adding a registered element replaces its registration, and the listeners hear of the old
    // one's removal first.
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
        noteProxy(entryId, element.proxy);
    }
    element.entryId = entryId;
    return true;
}

void BroadPhaseClient::removeElement(ShapeElement& element) {
    if (element.entryId == kBroadPhaseNoEntry) {
        return;
    }
    // The order matters: listeners are told while the id is valid, and the id is given back only
    // once the proxy that carries it is gone.
    tellEntryRemoved(&element, element.entryId);
    releaseProxy(element.proxy);
    giveBackEntry(element.entryId);
    element.entryId = kBroadPhaseNoEntry;
}

void BroadPhaseClient::setElementBox(ShapeElement& element, const MinMaxBox& box) {
    // Without a proxy the call has no effect, as the element's box is not stored here.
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
        // The free list gains room for a whole block each time, so it can hold the handles of all
        // blocks and the pushes below need no further memory.
        if (!m_handleBlocks.pushBack(memory) ||
            !m_freeHandles.reserveExact(m_freeHandles.capacity() + kBoundsHandlesPerBlock)) {
            // The block is taken off the list only if it got there, because either of the two
            // calls above may have failed.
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
        // A handle that failed to register goes straight back to the free list: no listener has
        // seen it, so it need not wait in releasedHandles.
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
        noteProxy(handle->entryId, handle->proxy);
    }
    return handle;
}

// The handle is parked rather than freed. Listeners know entries by address, so the address must
// not go to a new handle before releasePendingHandles runs.
void BroadPhaseClient::releaseHandle(BoundsHandle* handle) {
    tellEntryRemoved(handle, handle->entryId);
    releaseProxy(handle->proxy);
    giveBackEntry(handle->entryId);
    handle->entryId = kBroadPhaseNoEntry;
    releasedHandles.pushBack(handle);
}

void BroadPhaseClient::setHandleBox(BoundsHandle* handle, const MinMaxBox& box) {
    // The box is kept in the handle even when there is no proxy to update.
    handle->box = box;
    if (handle->proxy != nullptr) {
        float centre[3];
        float extents[3];
        broadPhaseBoxForm(box, centre, extents);
        handle->proxy->setCentreAndExtents(centre, extents);
    }
}

// Makes the parked handles available again; createHandle resets their fields when it next takes
// them.
void BroadPhaseClient::releasePendingHandles() {
    for (uint32_t i = 0; i < releasedHandles.size(); ++i) {
        m_freeHandles.pushBack(releasedHandles.at(i));
    }
    releasedHandles.clear();
}

// ---- pair buffer ----

bool BroadPhaseClient::ensurePairBuffer(uint32_t count, bool allowShrink) {
    const bool bigEnough = m_pairBufferCapacity >= count;
    // The buffer is too big when less than a quarter is needed: capacity 1000 with count 200
    // fails, as 800 is below 1000. The product is 64-bit because four times a large count
    // overflows 32 bits.
    const bool notTooBig = !allowShrink || static_cast<uint64_t>(count) * 4 >= m_pairBufferCapacity;
    if (m_pairBuffer != nullptr && bigEnough && notTooBig) {
        return true;
    }
    // Twice the count leaves room to grow. Above 0x7FFFFFFF doubling would overflow 32 bits, so
    // the count itself is used.
    const uint32_t capacity = std::max(count > 0x7FFFFFFFu ? count : 2 * count, kPairBufferMinimum);
    // For small counts the minimum gives back the capacity already held, and this check avoids
    // freeing and allocating the same size at each call.
    if (m_pairBuffer != nullptr && capacity == m_pairBufferCapacity) {
        return true;
    }
    // The old buffer is freed before the new one is allocated, and its contents are not copied.
    // After a failed allocation the pointer is null and the capacity zero, so the next call starts
    // afresh.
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
