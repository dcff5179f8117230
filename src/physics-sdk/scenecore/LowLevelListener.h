#pragma once
// The scene's low-level listener, made when the scene descriptor asks for it: it registers the simulation
// layer's event callback with the low-level scene's first task context and keeps every event the callback
// hands it, five words each, in blocks of 64 under its own lock (the callback may run on a worker
// thread). Deleting it unregisters the callback and frees the blocks.

#include "physics-sdk/foundation/PhysicsArrays.h"
#include "physics-sdk/foundation/PhysicsMutex.h"

#include <cstdint>

namespace vireo::physicssdk {

class SceneCore;

inline constexpr int32_t kPhysicsTagLowLevelListener = 122;
inline constexpr uint32_t kLowLevelEventWords = 5;
inline constexpr uint32_t kLowLevelListenerBlockEntries = 64;
inline constexpr uint32_t kLowLevelListenerTableEntries = 16;

struct LowLevelEventEntry {
    uint32_t words[kLowLevelEventWords];
};

class LowLevelListener {
public:
    LowLevelListener(SceneCore* owner, uint32_t valueD);
    ~LowLevelListener();
    LowLevelListener(const LowLevelListener&) = delete;
    LowLevelListener& operator=(const LowLevelListener&) = delete;

    // Keeps one event: its first five words (missing ones zero). False, nothing kept, when a new block
    // cannot be allocated.
    bool recordEvent(const uint32_t* words, uint32_t count);
    uint32_t getEntryCount() const { return entryCount; }
    // The entry at index (below getEntryCount()).
    const LowLevelEventEntry& entryAt(uint32_t index) const;

    uint32_t descriptorValueD;
    SceneCore* scene;
    PhysicsMutex lock;
    PointerArray blocks; // LowLevelEventEntry[kLowLevelListenerBlockEntries] each
    uint32_t entryCount = 0;
    void* table[kLowLevelListenerTableEntries] = {};
};

// The simulation layer's event callback: the user word is the listener, which keeps the event.
void lowLevelEventCallback(void* user, const uint32_t* words, uint32_t count);

} // namespace vireo::physicssdk
