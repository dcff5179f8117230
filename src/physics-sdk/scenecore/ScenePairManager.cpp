#include "physics-sdk/scenecore/ScenePairManager.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/lowlevel/broadphase/BroadPhase.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/scenecore/ShapeTypes.h"
#include "physics-sdk/scenecore/SweptPairs.h"

#include <new>
#include <utility>

namespace vireo::physicssdk {

namespace {

template <typename T> void pairManagerDelete(T* object) {
    if (object != nullptr) {
        object->~T();
        physicsFree(object);
    }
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
    const uint32_t lower = a.getKind() < b.getKind() ? a.getKind() : b.getKind();
    const uint32_t higher = a.getKind() < b.getKind() ? b.getKind() : a.getKind();
    return getShapePairDispatch().contactRoutines[shapePairSlot(lower, higher)] != nullptr;
}

} // namespace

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
    while (interactions.size() > 0) {
        destroyInteraction(interactions.size() - 1);
    }
    interactions.release();
    m_byConstraint.release();
    if (m_contactScratch != nullptr && m_destroyContactScratch != nullptr) {
        m_destroyContactScratch(m_contactScratch);
    }
}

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
    if (a == nullptr || b == nullptr || a->getOwner() == b->getOwner()) {
        return;
    }
    const uint32_t pairClass = getShapePairDispatch().classifyPair(*a, *b);
    if (pairClass != kPairClassLowLevel && !pairManagerTakesSdkContacts(pairClass, *a, *b)) {
        return;
    }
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
    if (pairMemory == nullptr || actorPairMemory == nullptr) {
        physicsFree(pairMemory);
        physicsFree(actorPairMemory);
        return;
    }
    auto* actorPair = new (actorPairMemory) ActorPair();
    actorPair->actors[0] = a->getOwner();
    actorPair->actors[1] = b->getOwner();
    actorPair->scene = scene;
    auto* made = new (pairMemory) PointContactPair(a, b, actorPair, this);
    if (!keepInteraction(made)) {
        pairManagerDelete<PairInteraction>(made);
        pairManagerDelete(actorPair);
        return;
    }
    made->refreshReportFlags(0xFFFFFFFFu);
}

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
    auto* actorPair = new (actorPairMemory) ActorPair();
    actorPair->actors[0] = a->getOwner();
    actorPair->actors[1] = b->getOwner();
    actorPair->scene = scene;
    auto* made = new (pairMemory) PairInteraction();
    PairInteraction& pair = *made;
    pair.initKindOneLevel(a, b, actorPair, this, kPairKindContactConstraint);
    if (!keepInteraction(made)) {
        pairManagerDelete(made);
        pairManagerDelete(actorPair);
        return;
    }
    pair.refreshReportFlags(0xFFFFFFFFu);
    pair.constraintMaterialKey = pair.materialKey();
    pair.createContactConstraint();
    indexConstraint(&pair);
}

bool ScenePairManager::keepInteraction(PairInteraction* pair) {
    if (!interactions.pushBack(pair)) {
        return false;
    }
    pair->shapes[0]->element.pairs.pushBack(pair->asElement());
    pair->shapes[1]->element.pairs.pushBack(pair->asElement());
    return true;
}

void ScenePairManager::indexConstraint(PairInteraction* pair) {
    if (pair->contactConstraint == 0) {
        return;
    }
    const uint32_t index = lowLevelHandleIndex(pair->contactConstraint);
    while (m_byConstraint.size() <= index) {
        if (!m_byConstraint.pushBack(nullptr)) {
            return;
        }
    }
    m_byConstraint.begin()[index] = pair;
}

PairInteraction* ScenePairManager::findByConstraint(LowLevelHandle constraint) const {
    const uint32_t index = lowLevelHandleIndex(constraint);
    if (constraint == 0 || index >= m_byConstraint.size()) {
        return nullptr;
    }
    auto* pair = static_cast<PairInteraction*>(m_byConstraint.at(index));
    return pair != nullptr && pair->contactConstraint == constraint ? pair : nullptr;
}

void ScenePairManager::destroyInteraction(uint32_t index) {
    PairInteraction* pair = interactionAt(index);
    interactions.begin()[index] = interactions.at(interactions.size() - 1);
    interactions.popBack();
    if (pair->hasTouch(kTouchFound) && !scene->onTouchLost(pair)) {
        scene->wakePairs.pushBack(pair->shapes[0]->body);
        scene->wakePairs.pushBack(pair->shapes[1]->body);
    }
    if (pair->contactConstraint != 0) {
        const uint32_t slot = lowLevelHandleIndex(pair->contactConstraint);
        if (slot < m_byConstraint.size() && m_byConstraint.at(slot) == pair) {
            m_byConstraint.begin()[slot] = nullptr;
        }
    }
    for (ShapeCore* shape : pair->shapes) {
        shape->element.pairs.removeSwapLast(pair->asElement(), nullptr);
    }
    refreshList.removeSwapLast(pair, nullptr);
    reportList.removeSwapLast(pair, nullptr);
    ActorPair* actorPair = pair->actorPair;
    pairManagerDelete(pair);
    pairManagerDelete(actorPair);
}

void ScenePairManager::removePair(void* first, void* second) {
    const ShapeCore* a = shapeOfElement(first);
    const ShapeCore* b = shapeOfElement(second);
    if (a == nullptr || b == nullptr) {
        return;
    }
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
    for (uint32_t i = interactions.size(); i-- > 0;) {
        if (i < interactions.size() && interactionAt(i)->involvesShape(shape)) {
            destroyInteraction(i);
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
            if (pair->contactConstraint != before) {
                indexConstraint(pair);
            }
        }
        pair->updateConstraintActivity();
    }
    refreshList.clear();
}

} // namespace vireo::physicssdk
