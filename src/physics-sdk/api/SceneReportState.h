#pragma once
// What a scene keeps between its steps for the trigger and contact reports it hands its application
// (SceneReports.h; the delivery is SceneReportDelivery.cpp): the installed report objects and the actor
// pairs that touched at the end of the last step, which the next step compares its touching pairs with.

#include "physics-sdk/api/SceneArrays.h"

namespace vireo::physicssdk {

class PhysicsActor;
class PhysicsContactReport;
class PhysicsTriggerReport;

// An actor pair that touched at the end of a step: its two actors in the order the scene first reported
// them, the same two ordered by address (the key the pairs are sorted by), and the position of its first
// touching shape pair in the scene core's pair list (the order the reports go out in).
struct ReportedActorPair {
    PhysicsActor* actors[2];
    const PhysicsActor* low;
    const PhysicsActor* high;
    uint32_t order;
};

struct SceneReportState {
    PhysicsTriggerReport* triggerReport = nullptr;
    PhysicsContactReport* contactReport = nullptr;
    // Sorted by (low, high); an actor leaves it when it is released.
    SceneArray<ReportedActorPair> touching;
};

} // namespace vireo::physicssdk
