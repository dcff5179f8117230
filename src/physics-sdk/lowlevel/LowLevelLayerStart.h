#pragma once
// What a user of the low-level layer hands it at start-up, and its start and stop: the two memory hooks
// every allocation of the layer goes through, the log callback with the levels of its lines, and the
// descriptor that carries them. Values and entry points only, so that the SDK's public face can offer the
// layer's start to its users (the rest of the layer's hooks are in LowLevelLayerHooks.h).

#include <cstddef>
#include <cstdint>

namespace vireo::physicssdk {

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

// Log levels of the layer.
inline constexpr int32_t kLowLevelLogRejected = 1;    // a rejected argument or an unsupported request
inline constexpr int32_t kLowLevelLogExpectation = 3; // a failed internal expectation
inline constexpr int32_t kLowLevelLogWarning = 4;     // an unknown kind, or a warning
inline constexpr int32_t kLowLevelLogMissingPart = 5; // a request on an object that lacks the addressed part

// The earlier form of lowLevelInitialize (LowLevelLayerHooks.h): the descriptor's hooks and log, with its
// two user words kept.
void initializeLowLevelLayer(const LowLevelLayerDescriptor& descriptor);
// lowLevelShutdown under its earlier name (LowLevelLayerHooks.h).
void shutdownLowLevelLayer();

} // namespace vireo::physicssdk
