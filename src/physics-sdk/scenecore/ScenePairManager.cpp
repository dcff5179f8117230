/*
 * Turns the shape pairs the broad phase reports into pair interactions and keeps three views of
 * them in step: the manager's list, the pair list of each shape, and a table from a constraint
 * handle's index to its interaction. addPair and reexaminePair classify a pair and build a
 * contact-constraint or a point-contact interaction, and both sorts enter through keepInteraction.
 * A kept interaction ends in destroyInteraction, which takes it out of those views before its
 * memory goes. stepPass refreshes marked interactions, and runContactRoutines feeds the
 * point-contact ones. A list index holds only until the next destruction, because the last entry
 * fills the gap.
 */
#include "physics-sdk/scenecore/ScenePairManager.h"

#include "core/log/Assert.h"
#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/scenecore/SweptPairs.h"

#include <algorithm>
#include <new>
#include <utility>

namespace vireo::physicssdk {

namespace {

// How many times a shape's pair list holds the interaction.
uint32_t pairManagerTimesListed(const ShapeCore& shape, const PairInteraction* pair) {
    uint32_t times = 0;
    const PointerArray& listed = shape.element.pairs;
    for (uint32_t i = 0; i < listed.size(); ++i) {
        // The shape's list stores element pointers, so each entry is turned back into its
        // interaction before the addresses are compared.
        times += PairInteraction::fromElement(listed.at(i)) == pair ? 1 : 0;
    }
    return times;
}

bool pairManagerJoins(const PairInteraction& pair, const ShapeCore* a, const ShapeCore* b) {
    return (pair.shapes[0] == a && pair.shapes[1] == b) || (pair.shapes[0] == b && pair.shapes[1] == a);
}

// Whether the two shapes' broad-phase boxes overlap as the broad phase tests them (touching faces
// overlap); false for a shape the broad phase does not hold.
bool pairManagerProxiesOverlap(const ShapeCore& a, const ShapeCore& b) {
    const BroadPhaseProxy* pa = a.element.proxy;
    const BroadPhaseProxy* pb = b.element.proxy;
    if (pa == nullptr || pb == nullptr) {
        return false;
    }
    for (uint32_t axis = 0; axis < 3; ++axis) {
        const float gap = pa->centre()[axis] - pb->centre()[axis];
        const float reach = pa->extents()[axis] + pb->extents()[axis];
        // Centres 0 and 3 with extents 1 and 2 give a gap of -3 and a reach of 3: both tests pass,
        // and the touching boxes overlap. Written as a negated "within reach", the test also
        // counts a NaN gap or reach as apart.
        if (!(gap <= reach && -gap <= reach)) {
            return false;
        }
    }
    return true;
}

// A pair of the SDK's own contact routines gets a point-contact pair when the dispatch has a routine for
// its kinds (a wheel's routine hands its one contact through the pair to the wheel).
bool pairManagerTakesSdkContacts(uint32_t pairClass, const ShapeCore& a, const ShapeCore& b) {
    if (pairClass != kPairClassSdkContacts) {
        return false;
    }
    // The slot is asked for with the lower kind first, so kinds 5 and 2 look up the same routine
    // as 2 and 5.
    const uint32_t lower = a.getKind() < b.getKind() ? a.getKind() : b.getKind();
    const uint32_t higher = a.getKind() < b.getKind() ? b.getKind() : a.getKind();
    return getShapePairDispatch().contactRoutines[shapePairSlot(lower, higher)] != nullptr;
}

} // namespace

// The element kind is checked before the owner is followed, and the shape is then found as the one
// among its owner's attached shapes that embeds this very element. A shape no longer in that array
// gives null, so removePair and removeEntry do nothing for it: they have to run while the shape is
// still attached.
ShapeCore* shapeOfElement(void* entry) {
    auto* element = static_cast<ShapeElement*>(entry);
    if (element == nullptr || element->elementKind != kElementKindShape || element->owner == nullptr) {
        return nullptr;
    }
    const PointerArray& attached = element->owner->attached;
    for (uint32_t i = 0; i < attached.size(); ++i) {
        auto* shape = static_cast<ShapeCore*>(attached.at(i));
        if (&shape->element == element) {
            return shape;
        }
    }
    return nullptr;
}

ScenePairManager::~ScenePairManager() {
    // Destroying from the back moves no other entry. It has to finish before the arrays below are
    // released, since destroyInteraction still reads the constraint table, and it also needs the
    // scene and the shapes alive.
    while (interactions.size() > 0) {
        destroyInteraction(interactions.size() - 1);
    }
    interactions.release();
    m_byConstraint.release();
    m_checkInteractions.release();
    m_checkShapes.release();
    if (m_contactScratch != nullptr && m_destroyContactScratch != nullptr) {
        m_destroyContactScratch(m_contactScratch);
    }
}

// With a capacity of 100, a count of 101 reserves 200 and a count of 500 reserves exactly 500.
// Past 0x7FFFFFFF doubling would wrap in 32 bits, so the count is taken as it is.
void ScenePairManager::reserveEntries(uint32_t count) {
    const uint32_t capacity = interactions.capacity();
    if (count > capacity) {
        const uint32_t doubled = capacity > 0x7FFFFFFFu ? count : 2 * capacity;
        interactions.reserveExact(count > doubled ? count : doubled);
    }
}

void ScenePairManager::addPair(void* first, void* second) {
    ShapeCore* a = shapeOfElement(first);
    ShapeCore* b = shapeOfElement(second);
    // Bounds handles and unknown entries come back as null and are dropped here, as are two shapes
    // of one actor.
    if (a == nullptr || b == nullptr || a->getOwner() == b->getOwner()) {
        return;
    }
    const uint32_t pairClass = getShapePairDispatch().classifyPair(*a, *b);
    if (pairClass != kPairClassLowLevel && !pairManagerTakesSdkContacts(pairClass, *a, *b)) {
        return;
    }
    // The lower shape index goes first, so the interaction's sides do not depend on the order in
    // which the pair was reported.
    if (b->shapeIndex < a->shapeIndex) {
        std::swap(a, b);
    }
    // A pair taken in again after a filter change is reported by the broad phase only if it had parted.
    if (interactionIndexOf(a, b) >= 0) {
        return;
    }
    if (pairClass == kPairClassLowLevel) {
        createInteraction(a, b);
    } else {
        createPointInteraction(a, b);
    }
    scene->registerSweptPair(a, b);
}

void ScenePairManager::createPointInteraction(ShapeCore* a, ShapeCore* b) {
    void* pairMemory = physicsAllocate(sizeof(PointContactPair), kPhysicsTagPairInteraction);
    void* actorPairMemory = physicsAllocate(sizeof(ActorPair), kPhysicsTagPairInteraction);
    // Both blocks are obtained before anything is constructed, so a shortage of memory needs no
    // destructor, only the return of whichever block was obtained.
    if (pairMemory == nullptr || actorPairMemory == nullptr) {
        physicsFree(pairMemory);
        physicsFree(actorPairMemory);
        return;
    }
    auto* actorPair = sdkConstructIn<ActorPair>(actorPairMemory);
    actorPair->actors[0] = a->getOwner();
    actorPair->actors[1] = b->getOwner();
    actorPair->scene = scene;
    auto* made = sdkConstructIn<PointContactPair>(pairMemory, a, b, actorPair, this);
    if (!keepInteraction(made)) {
        sdkDelete<PairInteraction>(made);
        sdkDelete(actorPair);
        return;
    }
    made->refreshReportFlags(kRefreshEverything);
}

// The scratch is made when the first point-contact pair is met, so a scene without such pairs
// never makes one. Its destroy hook is stored with it for the destructor. Without a create hook
// the routines are handed a null scratch.
void ScenePairManager::runContactRoutines() {
    const ShapePairDispatch& dispatch = getShapePairDispatch();
    const ContactScratchHooks& hooks = getContactScratchHooks();
    for (uint32_t i = 0; i < interactions.size(); ++i) {
        PairInteraction* pair = interactionAt(i);
        if (pair->kind != kPairKindPointContact) {
            continue;
        }
        if (m_contactScratch == nullptr && hooks.create != nullptr) {
            m_contactScratch = hooks.create();
            m_destroyContactScratch = hooks.destroy;
        }
        dispatch.dispatchContacts(pair->shapes[0], pair->shapes[1], pair, m_contactScratch);
    }
}

// Searches the first shape's own pair list for the partner, then the manager's list for the
// position. The position is looked up each time and not stored in the interaction, because
// destroyInteraction moves entries.
int32_t ScenePairManager::interactionIndexOf(const ShapeCore* a, const ShapeCore* b) const {
    const PointerArray& listed = a->element.pairs;
    for (uint32_t i = 0; i < listed.size(); ++i) {
        const PairInteraction* pair = PairInteraction::fromElement(listed.at(i));
        if (pair == nullptr || !pairManagerJoins(*pair, a, b)) {
            continue;
        }
        for (uint32_t k = 0; k < interactions.size(); ++k) {
            if (interactions.at(k) == pair) {
                return static_cast<int32_t>(k);
            }
        }
    }
    return -1;
}

void ScenePairManager::reexaminePair(ShapeCore* a, ShapeCore* b) {
    if (a == nullptr || b == nullptr || a == b || a->getOwner() == b->getOwner()) {
        return;
    }
    if (b->shapeIndex < a->shapeIndex) {
        std::swap(a, b);
    }
    const int32_t index = interactionIndexOf(a, b);
    const uint32_t pairClass = getShapePairDispatch().classifyPair(*a, *b);
    const bool collide = pairClass == kPairClassLowLevel;
    const bool sdkContacts = pairManagerTakesSdkContacts(pairClass, *a, *b);
    // The broad phase has already reported this overlap, so the boxes are tested here directly; if
    // they are apart, nothing is made and a later overlap arrives through addPair.
    if (index < 0 && (collide || sdkContacts) && pairManagerProxiesOverlap(*a, *b)) {
        if (collide) {
            createInteraction(a, b);
        } else {
            createPointInteraction(a, b);
        }
        return;
    }
    if (index < 0) {
        return;
    }
    const uint32_t kind = interactionAt(static_cast<uint32_t>(index))->kind;
    // Only the two kinds this manager builds are judged against the filter. An interaction of
    // another kind that was handed to keepInteraction stays.
    if ((kind == kPairKindContactConstraint && !collide) || (kind == kPairKindPointContact && !sdkContacts)) {
        destroyInteraction(static_cast<uint32_t>(index));
    }
}

void ScenePairManager::createInteraction(ShapeCore* a, ShapeCore* b) {
    void* pairMemory = physicsAllocate(sizeof(PairInteraction), kPhysicsTagPairInteraction);
    void* actorPairMemory = physicsAllocate(sizeof(ActorPair), kPhysicsTagPairInteraction);
    if (pairMemory == nullptr || actorPairMemory == nullptr) {
        physicsFree(pairMemory);
        physicsFree(actorPairMemory);
        return;
    }
    auto* actorPair = sdkConstructIn<ActorPair>(actorPairMemory);
    actorPair->actors[0] = a->getOwner();
    actorPair->actors[1] = b->getOwner();
    actorPair->scene = scene;
    auto* made = sdkConstructIn<PairInteraction>(pairMemory);
    PairInteraction& pair = *made;
    // The shapes and the actor pair must be set before keepInteraction, which reads both shapes to
    // enter the interaction in their lists.
    pair.initKindOneLevel(a, b, actorPair, this, kPairKindContactConstraint);
    if (!keepInteraction(made)) {
        sdkDelete(made);
        sdkDelete(actorPair);
        return;
    }
    pair.refreshReportFlags(kRefreshEverything);
    pair.constraintMaterialKey = pair.materialKey();
    // The constraint is made only once the interaction is kept, so the failure path above has none
    // to release. Indexing follows, because the handle it files under does not exist earlier.
    pair.createContactConstraint();
    indexConstraint(&pair);
}

bool ScenePairManager::keepInteraction(PairInteraction* pair) {
    VIREO_ASSERT(pair != nullptr && pair->shapes[0] != nullptr && pair->shapes[1] != nullptr &&
                     pair->shapes[0] != pair->shapes[1],
                 "a kept interaction joins two shapes");
    // The manager's list grows first: if it refuses, neither the shapes' lists nor the change
    // counter has been touched, and the caller still owns both objects.
    if (!interactions.pushBack(pair)) {
        return false;
    }
    ++touchListChanges;
    pair->shapes[0]->element.pairs.pushBack(pair->asElement());
    pair->shapes[1]->element.pairs.pushBack(pair->asElement());
    return true;
}

void ScenePairManager::indexConstraint(PairInteraction* pair) {
    if (pair->contactConstraint == 0) {
        return;
    }
    const uint32_t index = lowLevelHandleIndex(pair->contactConstraint);
    // Fills the gap with nulls up to the wanted slot: with 3 entries and index 5, three nulls are
    // added and slot 5 exists. If the table cannot grow, the interaction stays unindexed and
    // findByConstraint gives null for it.
    while (m_byConstraint.size() <= index) {
        if (!m_byConstraint.pushBack(nullptr)) {
            return;
        }
    }
    m_byConstraint.begin()[index] = pair;
    VIREO_ASSERT(findByConstraint(pair->contactConstraint) == pair,
                 "an indexed constraint finds its interaction");
}

PairInteraction* ScenePairManager::findByConstraint(LowLevelHandle constraint) const {
    const uint32_t index = lowLevelHandleIndex(constraint);
    if (constraint == 0 || index >= m_byConstraint.size()) {
        return nullptr;
    }
    auto* pair = static_cast<PairInteraction*>(m_byConstraint.at(index));
    // The slot is chosen by the index alone, so the whole handle is compared as well; a handle
    // that merely shares its index with the pair's current constraint finds nothing.
    return pair != nullptr && pair->contactConstraint == constraint ? pair : nullptr;
}

void ScenePairManager::destroyInteraction(uint32_t index) {
    VIREO_ASSERT(index < interactions.size(), "the interaction destroyed is one of the list");
    PairInteraction* pair = interactionAt(index);
    // Destroying index 1 of A, B, C, D leaves A, D, C. A caller that walks the list must allow for
    // D now standing at index 1.
    interactions.begin()[index] = interactions.at(interactions.size() - 1);
    interactions.popBack();
    ++touchListChanges;
    // The scene hears of the lost touch while the interaction and its shapes can still be read.
    // When onTouchLost returns false, both bodies are put on the wake list here.
    if (pair->hasTouch(kTouchFound) && !scene->onTouchLost(pair)) {
        scene->wakePairs.pushBack(pair->shapes[0]->body);
        scene->wakePairs.pushBack(pair->shapes[1]->body);
    }
    if (pair->contactConstraint != 0) {
        const uint32_t slot = lowLevelHandleIndex(pair->contactConstraint);
        // The slot is cleared only if it still holds this interaction, so another one filed under
        // the same index keeps its entry.
        if (slot < m_byConstraint.size() && m_byConstraint.at(slot) == pair) {
            m_byConstraint.begin()[slot] = nullptr;
        }
    }
    for (ShapeCore* shape : pair->shapes) {
        const uint32_t before = shape->element.pairs.size();
        shape->element.pairs.removeSwapLast(pair->asElement(), nullptr);
        VIREO_ASSERT(shape->element.pairs.size() + 1 == before,
                     "an interaction is listed with each of its shapes");
    }
    refreshList.removeSwapLast(pair, nullptr);
    reportList.removeSwapLast(pair, nullptr);
    // The actor pair is read out first, since the pointer to it lies in the interaction deleted
    // next.
    ActorPair* actorPair = pair->actorPair;
    sdkDelete(pair);
    sdkDelete(actorPair);
}

void ScenePairManager::removePair(void* first, void* second) {
    const ShapeCore* a = shapeOfElement(first);
    const ShapeCore* b = shapeOfElement(second);
    if (a == nullptr || b == nullptr) {
        return;
    }
    // Swept pairs are kept apart from the interactions, so they are removed even when no
    // interaction joins the two shapes.
    if (scene->sweptPairLists != nullptr) {
        scene->sweptPairLists->removePair(a, b);
    }
    for (uint32_t i = 0; i < interactions.size(); ++i) {
        if (pairManagerJoins(*interactionAt(i), a, b)) {
            destroyInteraction(i);
            return;
        }
    }
}

void ScenePairManager::removeEntry(void* entry) {
    const ShapeCore* shape = shapeOfElement(entry);
    if (shape == nullptr) {
        return;
    }
    if (scene->sweptPairLists != nullptr) {
        scene->sweptPairLists->removeShape(shape);
    }
    // Walking backwards keeps the removal from skipping entries: with four entries, destroying
    // index 1 moves entry 3 there, and that one has already been looked at. The size is read again
    // each round so that the index cannot pass the end of a list that has shrunk.
    for (uint32_t i = interactions.size(); i-- > 0;) {
        if (i < interactions.size() && interactionAt(i)->involvesShape(shape)) {
            destroyInteraction(i);
        }
    }
}

void ScenePairManager::validate() const {
    if constexpr (!kAssertsEnabled) {
        return;
    }
    // The interactions and their shapes sorted by address, each shape once, so that every shape's pair list
    // is walked once and its entries are looked up in the manager's list by a binary search.
    PointerArray& sorted = m_checkInteractions;
    PointerArray& shapes = m_checkShapes;
    sorted.clear();
    shapes.clear();
    for (uint32_t i = 0; i < interactions.size(); ++i) {
        const PairInteraction* pair = interactionAt(i);
        VIREO_ASSERT(pair->shapes[0] != nullptr && pair->shapes[1] != nullptr &&
                         pair->shapes[0] != pair->shapes[1],
                     "an interaction joins two shapes");
        if (pair->shapes[0] == nullptr || pair->shapes[1] == nullptr) {
            continue;
        }
        VIREO_ASSERT(pair->contactConstraint == 0 || findByConstraint(pair->contactConstraint) == pair,
                     "an interaction's contact constraint finds it");
        VIREO_ASSERT(pairManagerTimesListed(*pair->shapes[0], pair) == 1 &&
                         pairManagerTimesListed(*pair->shapes[1], pair) == 1,
                     "an interaction is listed once in each of its shapes' pair lists");
        sorted.pushBack(interactions.at(i));
        shapes.pushBack(pair->shapes[0]);
        shapes.pushBack(pair->shapes[1]);
    }
    std::sort(sorted.begin(), sorted.begin() + sorted.size());
    std::sort(shapes.begin(), shapes.begin() + shapes.size());
    // Sorting has brought equal addresses together, which unique needs. Two interactions sharing a
    // shape give four entries and three distinct shapes; what lies past shapesEnd is leftover and
    // must not be read.
    void** const shapesEnd = std::unique(shapes.begin(), shapes.begin() + shapes.size());
    for (void** at = shapes.begin(); at != shapesEnd; ++at) {
        const auto* shape = static_cast<const ShapeCore*>(*at);
        const PointerArray& listed = shape->element.pairs;
        for (uint32_t k = 0; k < listed.size(); ++k) {
            const PairInteraction* pair = PairInteraction::fromElement(listed.at(k));
            VIREO_ASSERT(pair != nullptr && pair->involvesShape(shape),
                         "a shape's pair list holds interactions of that shape");
            void* const entry = const_cast<PairInteraction*>(pair);
            VIREO_ASSERT(std::binary_search(sorted.begin(), sorted.begin() + sorted.size(), entry),
                         "a shape's pair list holds interactions the manager keeps");
        }
    }
}

void ScenePairManager::stepPass() {
    for (uint32_t i = 0; i < interactions.size(); ++i) {
        PairInteraction* pair = interactionAt(i);
        if (pair->refreshReasons != 0 && pair->kind == kPairKindPointContact) {
            static_cast<PointContactPair*>(pair)->refreshPointPair();
        } else if (pair->refreshReasons != 0) {
            const LowLevelHandle before = pair->contactConstraint;
            pair->refresh();
            // A refresh can leave the interaction with a different constraint, which
            // findByConstraint would miss until it is entered under its new handle.
            if (pair->contactConstraint != before) {
                indexConstraint(pair);
            }
        }
        // Runs for unmarked interactions too, because the two sides can fall asleep or wake
        // without a refresh being asked for; it comes after the refresh so that it acts on the
        // current constraint.
        pair->updateConstraintActivity();
    }
    // The loop goes by each interaction's refreshReasons and not by this list, which therefore
    // only needs emptying.
    refreshList.clear();
}

} // namespace vireo::physicssdk
