#pragma once
// The scene's pair manager as the step drives it: it takes the broad phase's new and lost shape pairs,
// classifies each (ShapePairDispatch.h) and keeps one pair interaction per colliding pair whose contacts
// the low level finds (a contact-constraint pair over the two shapes' collision objects), its actor-pair
// record beside it, and one point-contact pair per pair whose points come from the SDK's own contact
// routines (the dispatch has a routine for its kinds and neither shape is a wheel), keeping those it is
// handed as well. Its step pass refreshes marked pairs and lets every constraint rest
// while both of its sides rest. Interactions are kept in the order the broad phase reported them, and their
// two shapes in the order of their shape indices, so that two runs of the same scene build the same
// constraints.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/lowlevel/LowLevelHandle.h"
#include "physics-sdk/scenecore/BroadPhaseClient.h"
#include "physics-sdk/scenecore/ContactReports.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;
class ShapeCore;

// Memory tags of the pair manager and of its interactions with their actor pairs.
inline constexpr int32_t kPhysicsTagPairManager = 116;
inline constexpr int32_t kPhysicsTagPairInteraction = 143;

class ScenePairManager : public PairManager, public BroadPhasePairSink {
public:
    explicit ScenePairManager(SceneCore* owner) : PairManager(owner) {}
    // Every interaction goes (its constraint released).
    ~ScenePairManager() override;

    // ---- broad-phase pairs (entries are shape elements or bounds handles) ----
    void addPair(void* first, void* second) override;
    void removePair(void* first, void* second) override;
    void finishAdditions() override {}
    void removeEntry(void* entry) override;

    // The step pass: marked pairs refreshed, then each constraint's activity follows its two sides.
    void stepPass();
    // Each actor pair not yet drawn in the step draws the contact points of its interactions (SDK
    // parameters 33 to 36, scaled by parameter 9).
    void drawPairs(DebugRenderer& renderer, uint32_t stepStamp) override;

    // The scene's sizing call with its shape or object count: the interaction list takes room for that
    // many pairs (at least doubling), so pairs found in a step rarely grow it. A hint: a failed
    // reservation leaves the list to grow as pairs come.
    void reserveEntries(uint32_t count);

    uint32_t interactionCount() const { return interactions.size(); }
    PairInteraction* interactionAt(uint32_t index) const {
        return static_cast<PairInteraction*>(interactions.at(index));
    }
    // The interaction whose contact constraint the handle names, or null.
    PairInteraction* findByConstraint(LowLevelHandle constraint) const;
    // Looks at two shapes again after a pair setting the filter reads changed: when the filter now lets
    // them collide and their broad-phase bounds overlap, the pair gets its interaction (the broad phase
    // reports an overlap only when it begins, so a pair refused then would otherwise wait until the shapes
    // part and meet again); when the filter now refuses them, their contact-constraint or point-contact
    // pair goes.
    void reexaminePair(ShapeCore* a, ShapeCore* b);
    // Takes a made interaction (allocated with its actor pair from physicsAllocate) into the list and its
    // two shapes' pair lists; from then on the manager steps and destroys it with its actor pair. False,
    // nothing taken, when the list cannot grow.
    bool keepInteraction(PairInteraction* pair);
    // Each point-contact pair's contact routine (ShapePairDispatch) hands the pair its points of the step,
    // with the manager's contact scratch as its second word.
    void runContactRoutines();
    // Checks the manager's lists against the shapes', in checked builds only (each rule a VIREO_ASSERT):
    // each interaction joins two shapes and is listed once in each of their pair lists; the pair list of a
    // shape with interactions holds interactions of that shape which the manager keeps, and nothing else;
    // an interaction with a contact constraint is the one findByConstraint gives for it.
    void validate() const;

    PointerArray interactions; // PairInteraction*

private:
    void createInteraction(ShapeCore* a, ShapeCore* b);
    void createPointInteraction(ShapeCore* a, ShapeCore* b);
    // The interaction at the index leaves the list (the last one takes its place) and is destroyed; a pair
    // that still touched is told it lost its touch first, so the bodies' counts and wakes stay right.
    void destroyInteraction(uint32_t index);
    void indexConstraint(PairInteraction* pair);
    // The list index of the interaction joining the two shapes, or -1.
    int32_t interactionIndexOf(const ShapeCore* a, const ShapeCore* b) const;

    // Interactions by the pool index of their contact constraint.
    PointerArray m_byConstraint;
    // validate's sorted copies of the interactions and of their shapes, kept so that the check allocates
    // only when the lists grow.
    mutable PointerArray m_checkInteractions;
    mutable PointerArray m_checkShapes;
    // The contact routines' scratch (ContactScratchHooks), made at their first run.
    void* m_contactScratch = nullptr;
    void (*m_destroyContactScratch)(void* scratch) = nullptr;
};

// The shape whose element the entry is, or null for a bounds handle or an unknown entry.
ShapeCore* shapeOfElement(void* entry);

} // namespace vireo::physicssdk
