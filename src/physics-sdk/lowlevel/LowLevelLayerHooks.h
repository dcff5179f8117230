#pragma once
// The low-level layer's memory hooks and its start and stop. Every allocation of the layer goes through the
// two hooks its user installs here; the small-block allocator lives from initializeLowLevelLayer to
// shutdownLowLevelLayer. These sit with the low-level layer (not with the collision code, whose service they
// are) because the layer calls them and the collision code lies above it.

#include <cstddef>
#include <cstdint>

namespace vireo {

// Returns a block of at least the size, or null when it cannot. The layer does not test the result.
using LowLevelAllocateHook = void* (*)(size_t size);
// Takes back a block of the allocate hook; it is given null unchanged when the layer frees nothing.
using LowLevelFreeHook = void (*)(void* block);
// Receives each log line of the layer: its level (1 rejected argument, 3 failed internal expectation,
// 4 unknown kind or warning, 5 missing part of an object) and the text, at most 1023 characters.
using LowLevelLogCallback = void (*)(int32_t level, const char* text);

// What the user hands the layer once at start-up. The two last words have no meaning to the layer: it only
// keeps them in process-wide values.
struct LowLevelLayerDescriptor {
    LowLevelAllocateHook allocate = nullptr;
    LowLevelFreeHook free = nullptr;
    LowLevelLogCallback log = nullptr;
    uint32_t userWord0 = 0;
    uint32_t userWord1 = 0;
};

// Installs the two hooks and the log callback, then creates the small-block allocator. Called once, before
// any other low-level operation; both hooks must be set.
void initializeLowLevelLayer(const LowLevelLayerDescriptor& descriptor);
// Destroys the small-block allocator. Called once, after the last low-level scene is gone. The hooks stay
// installed, so blocks still held can be given back.
void shutdownLowLevelLayer();
// The descriptor's two user words as the last initialisation stored them.
uint32_t lowLevelUserWord0();
uint32_t lowLevelUserWord1();

// Allocates through the installed hook. The file and line name the call site for a reader of the code; the
// hook does not receive them. Null when the hook fails (the layer's callers rely on it not failing).
void* lowLevelAllocate(size_t size, const char* file, int line);
// Frees through the installed hook; null is passed on unchanged.
void lowLevelFree(void* block, const char* file, int line);

// A block that starts on a 16-byte boundary, taken from lowLevelAllocate with room for the alignment and
// for the raw address, which the word just before the block keeps. Free it with lowLevelFreeAligned only.
void* lowLevelAllocateAligned(size_t size, const char* file, int line);
void lowLevelFreeAligned(void* block, const char* file, int line);

} // namespace vireo

// The call-site forms the layer's code uses.
#define VIREO_LOWLEVEL_ALLOCATE(size) ::vireo::lowLevelAllocate((size), __FILE__, __LINE__)
#define VIREO_LOWLEVEL_FREE(block) ::vireo::lowLevelFree((block), __FILE__, __LINE__)
