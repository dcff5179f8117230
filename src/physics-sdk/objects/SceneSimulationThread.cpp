#include "physics-sdk/objects/SceneSimulationThread.h"

#include "physics-sdk/public/SceneInterfaces.h"

namespace vireo::physicssdk {

SceneSimulationThread::SceneSimulationThread(SyncEvent* startEvent, PhysicsScene* scene)
    : m_startEvent(startEvent), m_scene(scene) {}

SceneSimulationThread::~SceneSimulationThread() {
    // The base joins only after this part is gone; a thread still running here would run a step of a
    // destroyed object, so it is stopped now.
    if (status() == kPhysicsThreadStarted) {
        requestQuit();
        m_startEvent->set();
        join();
    }
}

void SceneSimulationThread::run() {
    for (;;) {
        m_startEvent->wait(kWaitForever);
        m_startEvent->reset();
        if (isQuitRequested()) {
            exitCurrentThread();
        }
        m_scene->runSimulationStep();
    }
}

} // namespace vireo::physicssdk
