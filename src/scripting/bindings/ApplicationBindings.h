#pragma once
// The application as scripts reach it: the background operations scripts hold (done, progress, priority,
// activation, release), quitting and cancelling a quit, the current scene and the scene count, background
// loading, the platform and language, running in the background, the target frame rate, the background
// loader's priority, and forced faults for testing crash handling.

namespace vireo {

// Forced-fault kinds: an access violation, an error report, an abort.
inline constexpr int kForcedFaultAccessViolation = 0;
inline constexpr int kForcedFaultErrorReport = 1;
inline constexpr int kForcedFaultAbort = 2;
inline constexpr char kForcedFaultLogLine[] = "A script forces an access violation";
inline constexpr char kForcedFaultReportText[] = "A script forced this error report";
inline constexpr char kAsyncOperationGoneText[] =
    "The background operation has been released or never existed";
inline constexpr char kAsyncOperationNegativePriorityText[] =
    "A background operation's priority cannot be below 0";

void registerApplicationBindings();

} // namespace vireo
