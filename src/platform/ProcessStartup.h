#pragma once
// Process start-up that runs before anything else of the engine, and its undoing at the very end.

namespace vireo {

// Runs once at process start (later calls do nothing): records the main thread, sets up the memory
// manager, runs the start-up callbacks and registers shutdownProcessLate with the exit-time handlers.
void initializeProcessEarly();
// Does nothing unless initializeProcessEarly ran (and shutdownProcessLate not since): runs the shutdown
// callbacks, forgets the base folder, runs the memory manager's final maintenance and tears it down. The
// program calls it at its end; the exit-time handler's call is then a no-op.
void shutdownProcessLate();

} // namespace vireo
