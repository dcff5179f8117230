#pragma once
// The 3D physics' reports: what the SDK tells the engine about a step of the main scene (shapes entering,
// staying in and leaving trigger shapes, actor pairs starting, continuing and ending contact, joints that
// broke) is copied by three report objects into plain records (PhysicsReportQueues.h) queued in the
// PhysicsManager; after the step dispatchPhysicsReports turns the queues into engine messages
// (world/PhysicsMessages.h) for the components of the entities involved and destroys the components of the
// broken joints. No script or component runs while the SDK is inside its step: the report objects only
// append.
//
// The report objects live as long as one main scene: installSceneReports after its creation,
// removeSceneReports before its release.

#include "physics/PhysicsReportQueues.h"

namespace vireo {

class PhysicsManager;

// Creates the three report objects over the manager's queues and hands them to the main scene (trigger,
// contact, joint break), after removing any that are installed (installSceneReportQueues). Nothing without
// a main scene.
void installSceneReports(PhysicsManager& manager);
// Sends the queued reports as messages, in queue order: triggers, then contacts, then joint breaks
// (whose components it destroys); every queue is empty afterwards. Object destruction is refused
// meanwhile, but for the dispatcher's own destruction of broken joints. Called at the end of every step
// of the main scene.
void dispatchPhysicsReports(PhysicsManager& manager);

} // namespace vireo
