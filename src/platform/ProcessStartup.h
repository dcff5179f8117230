#pragma once
// Process start-up that runs before anything else of the engine.

namespace vireo {

// Runs once at process start (later calls do nothing): records the main thread, sets up the memory
// manager, runs the start-up callbacks and installs the exit-time handler, which runs the shutdown
// callbacks, the memory manager's final frame maintenance and its tear-down.
void initializeProcessEarly();

} // namespace vireo
