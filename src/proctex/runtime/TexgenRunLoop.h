#pragma once
// The package's command queue, request list and run loop, and the scheduling of render requests: which
// nodes a request needs, the steps that evaluate them one at a time and deliver the outputs.

#include <cstdint>

namespace vireo {

struct TexgenInstance;
struct TexgenPackage;
struct TexgenRequest;
struct TexgenCommand;
struct TexgenSettings;

void texgenLinkPackage(TexgenInstance* instance, TexgenPackage* package);
void texgenUnlinkPackage(TexgenPackage* package);

void texgenInitCommandQueue(TexgenPackage* package);
// A new command at the queue's tail (with the queue lock held); null when no block could be had.
TexgenCommand* texgenAppendCommand(TexgenPackage* package, uint32_t kind);
void texgenEmptyCommandQueue(TexgenPackage* package);
void texgenFreeRequests(TexgenPackage* package);

// The render request's allocation for a list of count outputs (the list not yet filled); null when none.
TexgenRequest* texgenAllocateRender(TexgenPackage* package, uint32_t count);
void texgenFreeRequest(TexgenPackage* package, TexgenRequest* request);

// Runs the loop on the calling thread until no request is left (or the settings exclude worker 0).
void texgenRunLoop(TexgenPackage* package, bool onRenderThread);
uint32_t texgenWorkerThread(void* package);

// A performance-counter reading and the counter's ticks per second.
uint64_t texgenPerformanceCounter();
inline constexpr double kTexgenCounterFrequency = 1e9;
// The delay argument of texgenApplySettings is in milliseconds.
inline constexpr float kTexgenDelayToSeconds = 0.001f;

// ---- scheduling ----
void texgenPlaceRender(TexgenPackage* package, TexgenRequest* request);
void texgenMarkNeeded(TexgenRequest* request, uint32_t node);
void texgenMarkAffected(TexgenRequest* batch, uint32_t node);
TexgenRequest* texgenIsStillNeeded(TexgenRequest* request, uint32_t node);
uint32_t texgenNextStep(TexgenRequest* request);
void texgenStep(TexgenRequest* request, bool* finished);
void texgenInitDynamicInputs(TexgenPackage* package, TexgenRequest* request);

// Drops a node's cached result (the host's kept copy too, when it was handed over).
void texgenDropResult(TexgenPackage* package, uint32_t node);
void texgenMakeResultExclusive(TexgenPackage* package, uint32_t node);
void texgenHandOverResult(TexgenPackage* package, uint32_t node);
void texgenEvict(TexgenPackage* package, uint32_t kind, uint64_t target);

} // namespace vireo
