#pragma once
// The low-level layer's memory hooks and its set-up (its user's start and stop, with the descriptor and
// callback types, are in LowLevelLayerStart.h). Every allocation of the layer goes through the
// two hooks its user installs here; the small-block allocator lives from initializeLowLevelLayer to
// shutdownLowLevelLayer. These sit with the low-level layer (not with the collision code, whose service they
// are) because the layer calls them and the collision code lies above it.

#include "physics-sdk/lowlevel/LowLevelLayerStart.h"

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

// The set-up record the SDK root fills before it starts the layer (initLowLevelSetup writes the defaults).
// The second pair of memory callbacks is only stored; the trailing settings are not read by the set-up.
struct LowLevelSetup {
    LowLevelAllocateHook allocate = nullptr;
    LowLevelFreeHook free = nullptr;
    LowLevelLogCallback log = nullptr;
    LowLevelAllocateHook secondAllocate = nullptr;
    LowLevelFreeHook secondFree = nullptr;
    int32_t setting = -1;
    uint32_t settings[2] = {0, 0};
    uint8_t flag = 0;
};

// The layer's global context: its lock and the four small-block pools (SmallBlockAllocator.h).
struct LowLevelContext;

// Writes the defaults: no callbacks, setting -1, settings 0, flag 0.
void initLowLevelSetup(LowLevelSetup* setup);
// Stores the two pairs of memory callbacks in the process-wide hooks (one set per process), installs the
// log callback, then creates the global context and answers it; null when its allocation failed. Called
// once, before any other low-level operation; the first pair must be set.
LowLevelContext* lowLevelInitialize(const LowLevelSetup& setup);
// Destroys the global context. Called once, after the last low-level scene is gone. The hooks stay
// installed, so blocks still held can be given back.
void lowLevelShutdown();
// The second pair of memory callbacks as the last initialisation stored them.
LowLevelAllocateHook lowLevelSecondAllocateHook();
LowLevelFreeHook lowLevelSecondFreeHook();
// Writes the text through the layer's log at the failed-expectation level.
void lowLevelLogError(const char* text);

// Whether memory hooks are installed (by lowLevelInitialize or initializeLowLevelLayer).
bool lowLevelHooksInstalled();
// Withdraws the memory hooks and the log function, as they were before the first initialisation; for the
// one who installed them, once nothing of the layer is left.
void lowLevelWithdrawHooks();

// The descriptor's two user words as the last initialisation stored them.
uint32_t lowLevelUserWord0();
uint32_t lowLevelUserWord1();

// Allocates through the installed hook. The file and line name the call site for a reader of the code; the
// hook does not receive them. Null when the hook fails; each failure is counted for the calling thread.
void* lowLevelAllocate(size_t size, const char* file, int line);
// The allocations of the layer that failed on the calling thread so far. A builder of a whole object (a
// low-level scene) compares the count before and after and discards what it built when it moved: the
// layer's containers then keep their old contents rather than fail outright.
uint64_t lowLevelAllocationFailures();
// Frees through the installed hook; null is passed on unchanged.
void lowLevelFree(void* block, const char* file, int line);

// A block that starts on a 16-byte boundary, taken from lowLevelAllocate with room for the alignment and
// for the raw address, which the word just before the block keeps. Free it with lowLevelFreeAligned only.
void* lowLevelAllocateAligned(size_t size, const char* file, int line);
void lowLevelFreeAligned(void* block, const char* file, int line);

// The layer's hooks as heaps of sdkNewFrom and sdkDeleteFrom (foundation/SdkObjectMemory.h): plain blocks,
// and blocks on a 16-byte boundary.
struct LowLevelHeap {
    void* allocate(size_t size) const { return lowLevelAllocate(size, __FILE__, __LINE__); }
    void free(void* block) const { lowLevelFree(block, __FILE__, __LINE__); }
};
struct LowLevelAlignedHeap {
    void* allocate(size_t size) const { return lowLevelAllocateAligned(size, __FILE__, __LINE__); }
    void free(void* block) const { lowLevelFreeAligned(block, __FILE__, __LINE__); }
};

} // namespace vireo::physicssdk

// The call-site forms the layer's code uses.
#define VIREO_LOWLEVEL_ALLOCATE(size) ::vireo::physicssdk::lowLevelAllocate((size), __FILE__, __LINE__)
#define VIREO_LOWLEVEL_FREE(block) ::vireo::physicssdk::lowLevelFree((block), __FILE__, __LINE__)
