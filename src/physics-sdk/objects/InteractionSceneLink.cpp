#include "physics-sdk/objects/InteractionSceneLink.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/foundation/SdkObjectMemory.h"
#include "physics-sdk/foundation/cooking/TriangleMeshData.h"
#include "physics-sdk/lowlevel/dynamics/LoadAhead.h"
#include "physics-sdk/objects/SceneStepWorkers.h"
#include "physics-sdk/scenecore/ActorCore.h"
#include "physics-sdk/scenecore/HeightFieldData.h"
#include "physics-sdk/scenecore/PointContactPairs.h"
#include "physics-sdk/scenecore/RigidBodyCore.h"
#include "physics-sdk/scenecore/SceneCore.h"
#include "physics-sdk/scenecore/ScenePairManager.h"
#include "physics-sdk/scenecore/SdkParameterTable.h"
#include "physics-sdk/scenecore/ShapeCore.h"
#include "physics-sdk/scenecore/ShapePairDispatch.h"
#include "physics-sdk/simulation/ShapeOverlaps.h"

#include <cstring>
#include <new>
#include <utility>

namespace vireo::physicssdk::api {

namespace {

// How far ahead of the element refresh the owners are loaded; the shapes twice and the elements three times
// as far.
constexpr uint32_t kElementPrefetchDistance = 4;
// The fewest elements for which the refresh loads ahead: fewer stay in the cache from one step to the next,
// where the loads would only add work.
constexpr uint32_t kElementPrefetchFromElements = 512;
constexpr size_t kLinkLine = 64;

// The slot of the array at index, grown with nulls to reach it; null when it cannot grow.
void** interactionLinkSlot(PointerArray& array, uint32_t index) {
    while (array.size() <= index) {
        if (!array.pushBack(nullptr)) {
            return nullptr;
        }
    }
    return array.begin() + index;
}

ShapeCore* interactionLinkShape(const InteractionElement& element) {
    return static_cast<ShapeCore*>(element.core);
}

// The point-contact pair of a sphere and a triangle mesh, or null.
PointContactPair* interactionLinkPointPair(ShapeCore* sphere, const ShapeCore* mesh) {
    const PointerArray& listed = sphere->element.pairs;
    for (uint32_t i = 0; i < listed.size(); ++i) {
        PairInteraction* pair = PairInteraction::fromElement(listed.at(i));
        if (pair != nullptr && pair->kind == kPairKindPointContact &&
            ((pair->shapes[0] == sphere && pair->shapes[1] == mesh) ||
             (pair->shapes[0] == mesh && pair->shapes[1] == sphere))) {
            return static_cast<PointContactPair*>(pair);
        }
    }
    return nullptr;
}

// The sphere-mesh overlap test in the given scratch, whose complete list of touched triangles (the test's
// query is the contact routine's exact one) the pair keeps with the query's inputs.
bool interactionLinkSphereMeshOverlap(TriggerTest test, ShapeCore* sphere, ShapeCore* mesh,
                                      PairTestScratch& scratch) {
    const bool found = test(sphere, mesh, nullptr, &scratch);
    const TriangleMeshData* data = mesh->getTriangleMeshData();
    PointContactPair* pair = interactionLinkPointPair(sphere, mesh);
    if (pair == nullptr) {
        return found;
    }
    SphereMeshTouch& kept = pair->sphereMeshTouch;
    kept.model = nullptr;
    const GrowableArray& touched = scratch.touchedTriangles;
    if (data == nullptr || data->collisionModel == nullptr ||
        !pair->sphereMeshTriangles.resize(touched.count)) {
        return found;
    }
    if (touched.count != 0) {
        std::memcpy(pair->sphereMeshTriangles.data(), touched.data, sizeof(uint32_t) * touched.count);
    }
    kept.meshPose = *mesh->getGlobalPose();
    kept.centre = sphere->getGlobalPose()->translation;
    kept.radius = sphere->getSphereRadius();
    kept.stamps[0] = sphere->placementStamp();
    kept.stamps[1] = mesh->placementStamp();
    kept.model = data->collisionModel;
    return found;
}

// The dispatch's overlap test of the two shapes on their current poses; false for kinds without one.
bool interactionLinkOverlap(ShapeCore* a, ShapeCore* b, OverlapPairCache* cache = nullptr,
                            PairTestScratch* scratch = nullptr) {
    if (a->getKind() > b->getKind()) {
        std::swap(a, b);
    }
    if (a->getKind() >= kShapeKindSlots || b->getKind() >= kShapeKindSlots) {
        return false;
    }
    const TriggerTest test = getShapePairDispatch().triggerTests[shapePairSlot(a->getKind(), b->getKind())];
    if (test == nullptr) {
        return false;
    }
    if (test == sphereMeshOverlapTest() && scratch != nullptr) {
        return interactionLinkSphereMeshOverlap(test, a, b, *scratch);
    }
    return test(a, b, cache, scratch);
}

void interactionLinkRunNarrowPhasePass(void* manager) {
    static_cast<InteractionManager*>(manager)->runNarrowPhasePass();
}

} // namespace

InteractionSceneLink* installInteractionSceneLink(SceneCore* scene) {
    return sdkNew<InteractionSceneLink>(kPhysicsTagInteractionLink, scene);
}

InteractionSceneLink* interactionSceneLinkOf(SceneCore* scene) {
    return scene != nullptr ? dynamic_cast<InteractionSceneLink*>(scene->broadPhaseClient.pairObserver)
                            : nullptr;
}

InteractionSceneLink::InteractionSceneLink(SceneCore* scene) : m_scene(scene), m_manager(this, this) {
    if (ScenePairObserver* previous = m_scene->broadPhaseClient.pairObserver) {
        previous->onSceneDestroyed();
    }
    m_scene->broadPhaseClient.pairObserver = this;
}

// The pools drop the live interactions without looking at their elements, so the records can go first.
InteractionSceneLink::~InteractionSceneLink() {
    if (m_scene->broadPhaseClient.pairObserver == this) {
        m_scene->broadPhaseClient.pairObserver = nullptr;
    }
    for (uint32_t i = 0; i < m_elements.size(); ++i) {
        sdkDelete(static_cast<InteractionElement*>(m_elements.at(i)));
    }
    m_elements.release();
    m_byShape.release();
    for (uint32_t i = 0; i < m_actors.size(); ++i) {
        sdkDelete(static_cast<InteractionActor*>(m_actors.at(i)));
    }
    m_actors.release();
}

// ---- records ----

InteractionActor* InteractionSceneLink::actorFor(physicssdk::ActorCore* actor) {
    if (actor == nullptr) {
        return nullptr;
    }
    void** slot = interactionLinkSlot(m_actors, actor->actorId);
    if (slot == nullptr) {
        return nullptr;
    }
    auto* record = static_cast<InteractionActor*>(*slot);
    if (record != nullptr && record->core != actor && record->interactions.size() == 0) {
        // The id belongs to a new actor now.
        record->core = nullptr;
    }
    if (record == nullptr) {
        record = sdkNew<InteractionActor>(kPhysicsTagInteractionLink);
        if (record == nullptr) {
            return nullptr;
        }
        *slot = record;
    }
    if (record->core == nullptr) {
        record->core = actor;
        record->id = actor->actorId;
    }
    record->actorFlags = actor->actorFlags;
    return record;
}

bool InteractionSceneLink::refreshElement(InteractionElement& element, ShapeCore& shape) {
    element.shapeKind = shape.getKind();
    element.triggerBits = shape.triggerBits();
    element.hasBody = shape.body != nullptr ? 1 : 0;
    element.awake = shape.body == nullptr || shape.body->isAwake() ? 1 : 0;
    element.released = shape.removed;
    const physicssdk::ActorCore* owner = shape.getOwner();
    const uint32_t words[10] = {shape.shapeFlags,
                                shape.group,
                                shape.groupMask[0],
                                shape.groupMask[1],
                                shape.groupMask[2],
                                shape.groupMask[3],
                                owner != nullptr ? owner->actorFlags : 0u,
                                owner != nullptr ? static_cast<uint32_t>(owner->collisionGroup) : 0u,
                                owner != nullptr ? owner->reportFlags : 0u,
                                shape.body != nullptr && shape.body->isKinematic() ? 1u : 0u};
    if (element.actor != nullptr && owner != nullptr) {
        element.actor->actorFlags = owner->actorFlags;
    }
    if (std::memcmp(words, element.filterWords, sizeof(words)) == 0) {
        return false;
    }
    std::memcpy(element.filterWords, words, sizeof(words));
    return true;
}

InteractionElement* InteractionSceneLink::elementOf(const ShapeCore* shape) const {
    const uint32_t index = shape->element.entryId;
    if (index >= m_elements.size()) {
        return nullptr;
    }
    auto* element = static_cast<InteractionElement*>(m_elements.at(index));
    return element != nullptr && element->core == shape ? element : nullptr;
}

InteractionElement* InteractionSceneLink::elementFor(void* entry) {
    ShapeCore* shape = shapeOfElement(entry);
    if (shape == nullptr || shape->element.entryId == kBroadPhaseNoEntry) {
        return nullptr;
    }
    const uint32_t index = shape->element.entryId;
    void** slot = interactionLinkSlot(m_elements, index);
    if (slot == nullptr) {
        return nullptr;
    }
    auto* element = static_cast<InteractionElement*>(*slot);
    if (element != nullptr && element->core != shape) {
        freeElement(index);
        element = nullptr;
    }
    if (element == nullptr) {
        element = sdkNew<InteractionElement>(kPhysicsTagInteractionLink);
        if (element == nullptr) {
            return nullptr;
        }
        element->core = shape;
        element->entry = entry;
        element->id = shape->shapeIndex;
        element->actor = actorFor(shape->getOwner());
        *slot = element;
        if (void** byShape = interactionLinkSlot(m_byShape, element->id)) {
            *byShape = element;
        }
    }
    refreshElement(*element, *shape);
    return element;
}

void InteractionSceneLink::freeElement(uint32_t index) {
    auto* element = static_cast<InteractionElement*>(m_elements.at(index));
    m_manager.onVolumeRemoved(element);
    m_elements.begin()[index] = nullptr;
    if (element->id < m_byShape.size() && m_byShape.at(element->id) == element) {
        m_byShape.begin()[element->id] = nullptr;
    }
    sdkDelete(element);
}

// ---- the scene's pairs ----

void InteractionSceneLink::addPair(void* first, void* second) {
    InteractionElement* a = elementFor(first);
    InteractionElement* b = elementFor(second);
    if (a != nullptr && b != nullptr) {
        m_manager.onVolumesOverlap(a, b);
    }
}

void InteractionSceneLink::removePair(void* first, void* second) {
    InteractionElement* a = elementFor(first);
    InteractionElement* b = elementFor(second);
    if (a != nullptr && b != nullptr) {
        m_manager.onVolumesSeparate(a, b);
    }
}

void InteractionSceneLink::removeEntry(void* entry) {
    const auto* shapeElement = static_cast<const ShapeElement*>(entry);
    if (shapeElement == nullptr || shapeElement->elementKind != kElementKindShape) {
        return;
    }
    const uint32_t index = shapeElement->entryId;
    if (index < m_elements.size() && m_elements.at(index) != nullptr &&
        static_cast<InteractionElement*>(m_elements.at(index))->entry == entry) {
        freeElement(index);
    }
}

// Elements whose filter words changed since the last step have their interactions refiltered; all are
// when the scene's filter tables changed.
void InteractionSceneLink::afterPairs() {
    for (uint32_t i = 0; i < m_elements.size(); ++i) {
        // For the refresh at i: the element 3 x kElementPrefetchDistance ahead starts loading, the shape of
        // the one twice as far and the owner of the one kElementPrefetchDistance ahead, each loaded by the
        // earlier ones. The loads stay in the loop's body: moved into a function of their own, the call was
        // dropped from the optimised build as one without effects.
        const uint32_t count = m_elements.size() >= kElementPrefetchFromElements ? m_elements.size() : 0;
        if (i + 3 * kElementPrefetchDistance < count) {
            if (const void* element = m_elements.at(i + 3 * kElementPrefetchDistance)) {
                __builtin_prefetch(element);
                __builtin_prefetch(static_cast<const InteractionElement*>(element)->filterWords);
            }
        }
        if (i + 2 * kElementPrefetchDistance < count) {
            if (const auto* element =
                    static_cast<const InteractionElement*>(m_elements.at(i + 2 * kElementPrefetchDistance))) {
                const ShapeCore* shape = interactionLinkShape(*element);
                __builtin_prefetch(shape);
                __builtin_prefetch(&shape->element.owner);
                __builtin_prefetch(&shape->groupMask);
                __builtin_prefetch(&shape->shapeFlags);
            }
        }
        if (i + kElementPrefetchDistance < count) {
            if (const auto* element =
                    static_cast<const InteractionElement*>(m_elements.at(i + kElementPrefetchDistance))) {
                if (const ActorCore* owner = interactionLinkShape(*element)->getOwner()) {
                    __builtin_prefetch(owner);
                    __builtin_prefetch(&owner->actorFlags);
                    __builtin_prefetch(&owner->collisionGroup);
                    __builtin_prefetch(&owner->reportFlags);
                }
            }
        }
        if (auto* element = static_cast<InteractionElement*>(m_elements.at(i))) {
            if (refreshElement(*element, *interactionLinkShape(*element))) {
                m_manager.markElementDirty(element);
                // The filter reads the element's words: no pair's kept answer holds.
                m_scene->noteFilterChanged();
            }
        }
    }
    m_manager.refilterAll(m_filteringChanged);
    m_filteringChanged = false;
    m_manager.processPendingPairs();
    if (m_stepWorkers != nullptr) {
        m_stepWorkers->runBesideNextGroup(&interactionLinkRunNarrowPhasePass, &m_manager);
    } else {
        m_manager.runNarrowPhasePass();
    }
}

void InteractionSceneLink::onSceneDestroyed() {
    sdkDelete(this);
}

void InteractionSceneLink::afterStep() {
    if (m_stepWorkers != nullptr) {
        m_stepWorkers->finishBesideWork();
    }
    m_manager.deliverPairReports(m_callback, m_reportWords, *this,
                                 m_callback != nullptr || m_reportWords != nullptr);
    // The scene core keeps its own lost touches and wakes; the manager's lists are emptied each step.
    m_manager.lostTouches.clear();
    m_manager.volumeCandidates.clear();
}

// ---- the body core ----

uint32_t InteractionSceneLink::classifyShapePair(const InteractionElement& a, const InteractionElement& b) {
    return getShapePairDispatch().classifyPair(*interactionLinkShape(a), *interactionLinkShape(b));
}

bool InteractionSceneLink::filterAccepts(const InteractionElement& a, const InteractionElement& b) {
    return m_scene->shouldCollide(*interactionLinkShape(a), *interactionLinkShape(b));
}

bool InteractionSceneLink::shouldShapesInteract(const InteractionElement& a, const InteractionElement& b) {
    return filterAccepts(a, b);
}

// The scene core's filter epoch over the SDK parameters' change count (the joint-collision switch is one).
uint64_t InteractionSceneLink::filterStamp() {
    return (static_cast<uint64_t>(m_scene->filterEpoch) << 32) | getSdkParameterTable().changeCount;
}

// The scene core's placement epoch over every heightfield's sample writes.
uint64_t InteractionSceneLink::placementStamp() {
    return (static_cast<uint64_t>(m_scene->placementEpoch) << 32) | HeightFieldData::sampleWritesEverywhere();
}

// What the filter, the placement stamps and the overlap test read: of each shape its element and owner
// links, pose stamps, cached world and local poses, body link, filter words and (past the base record) its
// geometry; then its owner's flags and group, its body's pose and pose count.
void InteractionSceneLink::loadPairAhead(const ElementInteraction& interaction, uint32_t stage) {
    for (const InteractionElement* element : {interaction.elementA(), interaction.elementB()}) {
        const ShapeCore* shape = interactionLinkShape(*element);
        if (stage == 0) {
            // The record from its start to the end of its local pose: the element, the stamps, the cached
            // world pose the overlap test writes and reads back, and the local pose it is composed with.
            const auto* begin = reinterpret_cast<const char*>(shape);
            const auto* end = reinterpret_cast<const char*>(&shape->localPose + 1);
            for (const char* at = begin; at < end; at += kLinkLine) {
                loadAhead(at);
            }
            loadAhead(end - 1);
            loadAhead(&shape->body);
            loadAhead(&shape->groupMask);
            loadAhead(&shape->shapeFlags);
            continue;
        }
        loadAhead(shape->getGeometry());
        if (const ActorCore* owner = shape->getOwner()) {
            loadAhead(&owner->actorFlags);
            loadAhead(&owner->collisionGroup);
        }
        if (shape->body != nullptr) {
            loadAhead(&shape->body->getPose());
            loadAhead(&shape->body->poseChangeCount);
        }
    }
}

uint32_t InteractionSceneLink::pairReportFlags(const InteractionActor& a, const InteractionActor& b) {
    const auto* actorA = static_cast<const physicssdk::ActorCore*>(a.core);
    const auto* actorB = static_cast<const physicssdk::ActorCore*>(b.core);
    if (actorA == nullptr || actorB == nullptr) {
        return 0;
    }
    return m_scene->getGroupPairFlags(static_cast<uint16_t>(actorA->collisionGroup),
                                      static_cast<uint16_t>(actorB->collisionGroup)) |
           m_scene->getActorPairFlags(actorA, actorB) | actorA->reportFlags | actorB->reportFlags;
}

// Two shapes at rest keep their placement stamps from step to step, so a sleeping pile is not tested again
// until something moves or reshapes one of its shapes (a pose set on a sleeping body counts as well).
bool InteractionSceneLink::shapesOverlap(CollisionInteraction& interaction, PairTestScratch* scratch) {
    ShapeCore* a = interactionLinkShape(*interaction.elementA());
    ShapeCore* b = interactionLinkShape(*interaction.elementB());
    const uint32_t stamps[2] = {a->placementStamp(), b->placementStamp()};
    if (interaction.overlapKnown != 0 && interaction.overlapStamps[0] == stamps[0] &&
        interaction.overlapStamps[1] == stamps[1]) {
        return interaction.overlapFound != 0;
    }
    const bool found = interactionLinkOverlap(a, b, nullptr, scratch);
    interaction.overlapKnown = 1;
    interaction.overlapFound = found ? 1 : 0;
    interaction.overlapStamps[0] = stamps[0];
    interaction.overlapStamps[1] = stamps[1];
    return found;
}

// The pass's context lends its test scratch, so a mesh test does not build and free colliders and result
// lists of its own for every pair.
void InteractionSceneLink::generateContacts(ContactInteraction& interaction, NarrowPhaseContext& context) {
    interaction.setTouching(shapesOverlap(interaction, &context.pairScratch));
}

bool InteractionSceneLink::overlapTest(const InteractionElement& trigger, const InteractionElement& other,
                                       OverlapPairCache& cache, PairTestScratch& scratch) {
    return interactionLinkOverlap(interactionLinkShape(trigger), interactionLinkShape(other), &cache,
                                  &scratch);
}

bool InteractionSceneLink::pairTouching(NoContactInteraction& interaction) {
    return shapesOverlap(interaction);
}

void InteractionSceneLink::wakeBody(InteractionElement& element) {
    if (RigidBodyCore* body = interactionLinkShape(element)->body) {
        body->wakeUp(kDefaultWakeCounter);
    }
}

uint32_t InteractionSceneLink::stepStamp() const {
    return m_scene->stepStamp;
}

bool InteractionSceneLink::sdkParameterSet(uint32_t parameter) const {
    return getSdkParameter(parameter) != 0.0f;
}

void* InteractionSceneLink::bodyOf(const InteractionElement& element) const {
    return interactionLinkShape(element)->body;
}

// ---- ids ----

uint32_t InteractionSceneLink::publicIdOf(uint32_t elementId) const {
    return elementId;
}

// A shape the link no longer holds is released.
bool InteractionSceneLink::isReleased(uint32_t elementId) const {
    const auto* element = elementId < m_byShape.size()
                              ? static_cast<const InteractionElement*>(m_byShape.at(elementId))
                              : nullptr;
    return element == nullptr || element->released != 0;
}

} // namespace vireo::physicssdk::api
