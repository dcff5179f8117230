/*
 * Appends low-level events to fixed-size blocks addressed by one running count. The constructor
 * hooks the listener into the scene, the callback forwards to recordEvent, and entryAt splits an
 * index the way recordEvent splits the count. Blocks never move before the destructor frees them,
 * so returned references last as long as the listener.
 */
#include "physics-sdk/scenecore/LowLevelListener.h"

#include "physics-sdk/foundation/PhysicsMemory.h"
#include "physics-sdk/scenecore/SceneCore.h"

namespace vireo::physicssdk {

LowLevelListener::LowLevelListener(SceneCore* owner, uint32_t valueD)
    : descriptorValueD(valueD), scene(owner) {
    owner->firstContextEventCallback = &lowLevelEventCallback;
    owner->firstContextEventUser = this;
}

LowLevelListener::~LowLevelListener() {
    // If another listener has registered itself since, its registration is left alone.
    if (scene->firstContextEventUser == this) {
        scene->firstContextEventCallback = nullptr;
        scene->firstContextEventUser = nullptr;
    }
    for (uint32_t i = 0; i < blocks.size(); ++i) {
        physicsFree(blocks.at(i));
    }
    blocks.release();
}

bool LowLevelListener::recordEvent(const uint32_t* words, uint32_t count) {
    ScopedPhysicsLock guard(&lock);
    const uint32_t slot = entryCount % kLowLevelListenerBlockEntries;
    // The 65th event finds entryCount 64, so slot 0 and block 1, which equals the one block held:
    // a second is allocated.
    if (slot == 0 && entryCount / kLowLevelListenerBlockEntries == blocks.size()) {
        void* block = physicsAllocate(sizeof(LowLevelEventEntry) * kLowLevelListenerBlockEntries,
                                      kPhysicsTagLowLevelListener);
        if (block == nullptr) {
            return false;
        }
        if (!blocks.pushBack(block)) {
            physicsFree(block);
            return false;
        }
    }
    auto* entries = static_cast<LowLevelEventEntry*>(blocks.at(entryCount / kLowLevelListenerBlockEntries));
    LowLevelEventEntry& entry = entries[slot];
    for (uint32_t i = 0; i < kLowLevelEventWords; ++i) {
        entry.words[i] = i < count ? words[i] : 0u;
    }
    // Counted only after the words are written; a failed allocation leaves the count unchanged, so
    // the next event tries again.
    ++entryCount;
    return true;
}

const LowLevelEventEntry& LowLevelListener::entryAt(uint32_t index) const {
    const auto* entries =
        static_cast<const LowLevelEventEntry*>(blocks.at(index / kLowLevelListenerBlockEntries));
    return entries[index % kLowLevelListenerBlockEntries];
}

void lowLevelEventCallback(void* user, const uint32_t* words, uint32_t count) {
    if (user != nullptr) {
        static_cast<LowLevelListener*>(user)->recordEvent(words, count);
    }
}

} // namespace vireo::physicssdk
