/*
 * Holds the layer's memory hooks in process-wide variables and sends its plain and aligned blocks
 * through them. lowLevelInitialize stores the hooks before it creates the context, and the
 * descriptor form of the start reaches it through a setup it fills. The aligned calls are built on
 * the plain ones, so both share the hooks and the failure count.
 */
#include "physics-sdk/lowlevel/LowLevelLayerHooks.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/LowLevelLog.h"
#include "physics-sdk/lowlevel/SmallBlockAllocator.h"

#include <cstring>

namespace vireo::physicssdk {

namespace {

LowLevelAllocateHook g_lowLevelAllocateHook = nullptr;
LowLevelFreeHook g_lowLevelFreeHook = nullptr;
LowLevelAllocateHook g_lowLevelSecondAllocateHook = nullptr;
LowLevelFreeHook g_lowLevelSecondFreeHook = nullptr;
uint32_t g_lowLevelUserWord0 = 0;
uint32_t g_lowLevelUserWord1 = 0;
// Kept per thread so that a count compared before and after a build does not move when another
// thread's allocation fails.
thread_local uint64_t t_lowLevelAllocationFailures = 0;

// Room in front of an aligned block: the raw address, then up to 15 bytes to reach the boundary.
constexpr size_t kLowLevelAlignment = 16;
constexpr size_t kLowLevelAlignedExtra = sizeof(void*) + kLowLevelAlignment - 1;

} // namespace

void initLowLevelSetup(LowLevelSetup* setup) {
    *setup = LowLevelSetup{};
}

LowLevelContext* lowLevelInitialize(const LowLevelSetup& setup) {
    VIREO_ASSERT(setup.allocate != nullptr && setup.free != nullptr,
                 "the low-level layer needs both memory hooks");
    g_lowLevelAllocateHook = setup.allocate;
    g_lowLevelFreeHook = setup.free;
    g_lowLevelSecondAllocateHook = setup.secondAllocate;
    g_lowLevelSecondFreeHook = setup.secondFree;
    setLowLevelLogFunction(setup.log);
    // Comes last because the context's own allocation already goes through the hooks stored above.
    return createLowLevelContext();
}

bool lowLevelHooksInstalled() {
    return g_lowLevelAllocateHook != nullptr && g_lowLevelFreeHook != nullptr;
}

// After this lowLevelAllocate has no hook to call and lowLevelFree returns without giving the
// block back, so blocks must be freed first. The user words and the failure counts stay as they
// are.
void lowLevelWithdrawHooks() {
    g_lowLevelAllocateHook = nullptr;
    g_lowLevelFreeHook = nullptr;
    g_lowLevelSecondAllocateHook = nullptr;
    g_lowLevelSecondFreeHook = nullptr;
    setLowLevelLogFunction(nullptr);
}

void lowLevelShutdown() {
    destroyLowLevelContext();
}

LowLevelAllocateHook lowLevelSecondAllocateHook() {
    return g_lowLevelSecondAllocateHook;
}

LowLevelFreeHook lowLevelSecondFreeHook() {
    return g_lowLevelSecondFreeHook;
}

void lowLevelLogError(const char* text) {
    // The text is passed as an argument, not as the format, so a percent sign in it is printed as
    // it stands.
    lowLevelLog(kLowLevelLogExpectation, "%s", text);
}

// The setup's second pair keeps its null defaults, so a call here also clears a second pair stored
// earlier.
void initializeLowLevelLayer(const LowLevelLayerDescriptor& descriptor) {
    LowLevelSetup setup;
    setup.allocate = descriptor.allocate;
    setup.free = descriptor.free;
    setup.log = descriptor.log;
    g_lowLevelUserWord0 = descriptor.userWord0;
    g_lowLevelUserWord1 = descriptor.userWord1;
    lowLevelInitialize(setup);
}

void shutdownLowLevelLayer() {
    lowLevelShutdown();
}

uint32_t lowLevelUserWord0() {
    return g_lowLevelUserWord0;
}

uint32_t lowLevelUserWord1() {
    return g_lowLevelUserWord1;
}

void* lowLevelAllocate(size_t size, const char*, int) {
    VIREO_ASSERT(g_lowLevelAllocateHook != nullptr, "the low-level layer was not initialised");
    // Where the assertion does not stop the program, a missing hook counts as a failed allocation.
    void* block = g_lowLevelAllocateHook != nullptr ? g_lowLevelAllocateHook(size) : nullptr;
    if (block == nullptr) {
        ++t_lowLevelAllocationFailures;
    }
    return block;
}

uint64_t lowLevelAllocationFailures() {
    return t_lowLevelAllocationFailures;
}

void lowLevelFree(void* block, const char*, int) {
    VIREO_ASSERT(g_lowLevelFreeHook != nullptr, "the low-level layer was not initialised");
    if (g_lowLevelFreeHook == nullptr) {
        return;
    }
    g_lowLevelFreeHook(block);
}

void* lowLevelAllocateAligned(size_t size, const char* file, int line) {
    auto* raw = static_cast<unsigned char*>(lowLevelAllocate(size + kLowLevelAlignedExtra, file, line));
    if (raw == nullptr) {
        return nullptr;
    }
    const uintptr_t first = reinterpret_cast<uintptr_t>(raw) + sizeof(void*);
    // Rounds up to the next multiple of 16. With 8-byte pointers, a raw address of 0x1009 gives
    // first 0x1011 and aligned 0x1020, 23 bytes in, which is exactly the extra room; 0x1000 gives
    // 0x1010.
    const uintptr_t aligned = (first + kLowLevelAlignment - 1) & ~uintptr_t{kLowLevelAlignment - 1};
    unsigned char* block = raw + (aligned - reinterpret_cast<uintptr_t>(raw));
    // The word lies inside the raw block, since aligned is never below first.
    std::memcpy(block - sizeof(void*), &raw, sizeof(void*));
    return block;
}

void lowLevelFreeAligned(void* block, const char* file, int line) {
    // Null has no word in front of it to read, so it stops here and does not reach the hook,
    // unlike in lowLevelFree.
    if (block == nullptr) {
        return;
    }
    void* raw = nullptr;
    std::memcpy(&raw, static_cast<unsigned char*>(block) - sizeof(void*), sizeof(void*));
    lowLevelFree(raw, file, line);
}

} // namespace vireo::physicssdk
