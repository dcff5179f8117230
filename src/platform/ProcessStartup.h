#pragma once
// Process start-up that runs before anything else of the engine.

namespace vireo {

// Runs once at process start: records the main thread, sets up the memory manager and runs the start-up
// callbacks; installs the exit-time handler that undoes both in reverse.
void initializeProcessEarly();

} // namespace vireo
