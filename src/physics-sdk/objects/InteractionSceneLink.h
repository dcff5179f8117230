#pragma once
// The interaction manager fed by a scene core. The link watches the scene core's pairs (its broad-phase
// client's new and lost pairs and removed entries) and its step (after the pairs were collected: the
// narrow-phase pass; at the end: the pair reports), keeps the manager's element and actor records for the
// core's shapes and actors, and answers the manager's body-core questions from the scene core: the pair
// kind by the shape-pair dispatch's rule, the scene's collision filter, the pair report flags of actor
// pairs and groups, and touching by the dispatch's overlap tests on the shapes' poses at the step's start.
//
// Stored records take their ids from the link's own id pool until the scene object gives its pools. The
// low-level SDK installs a link on every scene core it creates; the scene core owns it and frees it first
// when it goes.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/objects/InteractionManager.h"
#include "physics-sdk/scenecore/BroadPhaseClient.h"
#include "physics-sdk/scenecore/IdAllocator.h"

#include <cstdint>

namespace vireo::physicssdk {
class SceneStepWorkers;
class SceneCore;
class ShapeCore;
class ActorCore;
} // namespace vireo::physicssdk

namespace vireo::physicssdk::api {

// Memory tag of the link and its records.
inline constexpr int32_t kPhysicsTagInteractionLink = 155;

class InteractionSceneLink;

// Makes the scene core's link and hands it to the scene core; null, nothing installed, when memory fails.
InteractionSceneLink* installInteractionSceneLink(SceneCore* scene);
// The scene core's link, or null.
InteractionSceneLink* interactionSceneLinkOf(SceneCore* scene);

class InteractionSceneLink final : public ScenePairObserver,
                                   public InteractionHost,
                                   public InteractionIdSource,
                                   public StreamShapeResolver {
public:
    // Watches the scene core's pairs from now on.
    explicit InteractionSceneLink(SceneCore* scene);
    // Stops watching; every interaction and record goes (the scene's shapes are not looked at).
    ~InteractionSceneLink();
    InteractionSceneLink(const InteractionSceneLink&) = delete;
    InteractionSceneLink& operator=(const InteractionSceneLink&) = delete;

    InteractionManager& getManager() { return m_manager; }
    // Where the pair reports of each step go: the callback, else the word stream (neither: none are
    // written, but the pairs' bookkeeping runs).
    void setReportCallback(PairReportCallback* callback) { m_callback = callback; }
    void setReportStream(GrowableArray* words) { m_reportWords = words; }
    // The scene's workers while they take the step's task groups, or null: the narrow-phase pass then runs
    // on the stepping thread beside the pair update's group (it reads the shapes' poses and writes only the
    // manager's interactions), and is finished at the end of the step at the latest.
    void setStepWorkers(SceneStepWorkers* workers) { m_stepWorkers = workers; }
    // The manager's record of a shape the link has seen, or null.
    InteractionElement* elementOf(const ShapeCore* shape) const;

    // ---- the scene's pairs ----
    void addPair(void* first, void* second) override;
    void removePair(void* first, void* second) override;
    void finishAdditions() override {}
    void removeEntry(void* entry) override;
    void onFilteringChanged() override { m_filteringChanged = true; }
    void afterPairs() override;
    void afterStep() override;
    void onSceneDestroyed() override;

    // ---- the body core ----
    uint32_t classifyShapePair(const InteractionElement& a, const InteractionElement& b) override;
    bool filterAccepts(const InteractionElement& a, const InteractionElement& b) override;
    bool shouldShapesInteract(const InteractionElement& a, const InteractionElement& b) override;
    uint64_t filterStamp() override;
    uint64_t placementStamp() override;
    void loadPairAhead(const ElementInteraction& interaction, uint32_t stage) override;
    uint32_t pairReportFlags(const InteractionActor& a, const InteractionActor& b) override;
    void generateContacts(ContactInteraction& interaction, NarrowPhaseContext& context) override;
    bool overlapTest(const InteractionElement& trigger, const InteractionElement& other,
                     OverlapPairCache& cache, PairTestScratch& scratch) override;
    bool pairTouching(NoContactInteraction& interaction) override;
    void wakeBody(InteractionElement& element) override;
    uint32_t stepStamp() const override;
    bool sdkParameterSet(uint32_t parameter) const override;
    void* bodyOf(const InteractionElement& element) const override;

    // ---- ids ----
    uint32_t takeId() override { return m_ids.take(); }
    void giveBackId(uint32_t id) override { m_ids.giveBack(id); }
    uint32_t publicIdOf(uint32_t elementId) const override;
    bool isReleased(uint32_t elementId) const override;

private:
    InteractionElement* elementFor(void* entry);
    InteractionActor* actorFor(physicssdk::ActorCore* actor);
    // The element's kind, trigger bits and body state; true when a word the filter reads changed.
    bool refreshElement(InteractionElement& element, ShapeCore& shape);
    void freeElement(uint32_t index);
    // The overlap test of the interaction's two shapes, or its last answer while neither shape's placement
    // stamp changed since; the test works in the given scratch, or (null) in one of its own.
    bool shapesOverlap(CollisionInteraction& interaction, PairTestScratch* scratch = nullptr);

    SceneCore* m_scene;
    IdAllocator m_ids;
    InteractionManager m_manager;
    PointerArray m_elements; // InteractionElement* by broad-phase entry id
    PointerArray m_byShape;  // the same records by shape index (their ids)
    PointerArray m_actors;   // InteractionActor* by actor id
    PairReportCallback* m_callback = nullptr;
    GrowableArray* m_reportWords = nullptr;
    SceneStepWorkers* m_stepWorkers = nullptr;
    bool m_filteringChanged = false;
};

} // namespace vireo::physicssdk::api
