#pragma once
// What a scene keeps between its steps for the trigger and contact reports it hands its application
// (SceneReports.h; the delivery is SceneReportDelivery.cpp): the installed report objects and the actor
// pairs that touched at the end of the last step, which the next step compares its touching pairs with.

#include "physics-sdk/objects/SceneArrays.h"

namespace vireo::physicssdk {

class ActorCore;
class PairInteraction;
class PhysicsActor;
class PhysicsContactReport;
class PhysicsTriggerReport;
struct ReportPending;

// An actor pair that touched at the end of a step: its two actors in the order the scene first reported
// them, the same two ordered by address (the key the pairs are sorted by), and the position of its first
// touching shape pair in the scene core's pair list (the order the reports go out in).
struct ReportedActorPair {
    PhysicsActor* actors[2];
    const PhysicsActor* low;
    const PhysicsActor* high;
    uint32_t order;
};

// A touching shape pair of a step as the scene cores list it: the pair, its two sides' actor cores and its
// position in the lists.
struct ReportTouchKey {
    PairInteraction* pair;
    const ActorCore* actors[2];
    uint32_t order;
};

// A touching shape pair of a step with the scene's actors of its two sides, the two ordered by address, and
// its position in the scene cores' pair lists.
struct ReportTouchingPair {
    PairInteraction* pair;
    PhysicsActor* actors[2];
    const PhysicsActor* low;
    const PhysicsActor* high;
    uint32_t order;
};

// A kept group whose report flags ask for its continued touch, and the events they ask for.
struct ReportGroupWants {
    uint32_t group;
    uint32_t events;
};

// One scene core's pair manager and its touch-list change count, as the last step's touching pairs were
// listed under them.
struct ReportTouchListStamp {
    const void* pairs;
    uint32_t changes;
};

struct SceneReportState {
    PhysicsTriggerReport* triggerReport = nullptr;
    PhysicsContactReport* contactReport = nullptr;
    // Sorted by (low, high); an actor leaves it when it is released.
    SceneArray<ReportedActorPair> touching;
    // The last step's touching shape pairs in list order, and what was made of them: the pairs grouped by
    // actor pair (in touching's order) and where each group starts. While groupsKept holds (no actor came
    // or went, no report was installed since) and a step lists the same pairs, its actor pairs are the last
    // step's: a resting scene is not grouped again every step.
    SceneArray<ReportTouchKey> lastTouches;
    SceneArray<ReportTouchingPair> groupedTouches;
    SceneArray<uint32_t> groupStarts;
    bool groupsKept = false;
    // The step's touching pairs as they are listed, kept between steps so that a step does not grow a new
    // list.
    SceneArray<ReportTouchKey> stepTouches;
    // Under which pair managers and change counts the step's touching pairs were last listed as lastTouches:
    // while they are the same, so are the pairs (every change of what the list is made of moves a count).
    SceneArray<ReportTouchListStamp> touchListStamps;
    // The kept groups that ask for their continued touch, read from the report flags while wantsKept holds
    // and the scene cores' filter epochs (every setter of a flag they read moves one) sum to wantsStamp.
    SceneArray<ReportGroupWants> continuingWants;
    uint64_t wantsStamp = 0;
    bool wantsKept = false;
};

} // namespace vireo::physicssdk
