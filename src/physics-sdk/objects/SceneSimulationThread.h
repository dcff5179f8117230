#pragma once
// The thread a scene may run its simulation steps on: each time the scene signals the start event, the
// thread resets it and runs one step of the scene; a start after a quit request ends the thread instead.
// The scene creates it once, on demand, and stops it with the PhysicsThread stop protocol (requestQuit,
// signal the start event, join).

#include "physics-sdk/lowlevel/PhysicsThread.h"

namespace vireo::physicssdk {

class PhysicsScene;

class SceneSimulationThread final : public PhysicsThread {
public:
    // The event and the scene outlive the thread.
    SceneSimulationThread(SyncEvent* startEvent, PhysicsScene* scene);
    ~SceneSimulationThread() override;

    void run() override;

private:
    SyncEvent* m_startEvent;
    PhysicsScene* m_scene;
};

} // namespace vireo::physicssdk
