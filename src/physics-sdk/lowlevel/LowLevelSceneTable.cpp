/*
 * Registration and removal change the slots one at a time under a mutex, while lookups take no
 * lock and rely on atomic loads. A scene's pointer is published only after construction and
 * withdrawn before destruction starts.
 */
#include "physics-sdk/lowlevel/LowLevelSceneTable.h"

#include "core/log/Assert.h"
#include "physics-sdk/lowlevel/LowLevelLocks.h"
#include "physics-sdk/lowlevel/LowLevelScene.h"

#include <atomic>

namespace vireo::physicssdk {

namespace {

struct LowLevelSceneTable {
    std::atomic<LowLevelScene*> slots[kLowLevelSceneSlots] = {};
    LowLevelMutex lock;
};

LowLevelSceneTable& sceneTable() {
    static LowLevelSceneTable table;
    return table;
}

// Must divide kLowLevelSceneSlots, because the inner loop has no bound of its own: the last group
// starts at 60 and reads slots 60 to 63.
constexpr uint32_t kSceneTableSearchStride = 4;

// The lowest empty slot, looked at four slots at a time; kLowLevelSceneSlots when the table is full.
uint32_t sceneTableFindFreeSlot(const LowLevelSceneTable& table) {
    for (uint32_t group = 0; group < kLowLevelSceneSlots; group += kSceneTableSearchStride) {
        for (uint32_t slot = group; slot < group + kSceneTableSearchStride; ++slot) {
            // Relaxed order is enough: the caller holds the lock, and the pointer is only compared
            // with null.
            if (table.slots[slot].load(std::memory_order_relaxed) == nullptr) {
                return slot;
            }
        }
    }
    return kLowLevelSceneSlots;
}

LowLevelScene* sceneTableRead(uint32_t slot) {
    return sceneTable().slots[slot].load(std::memory_order_acquire);
}

} // namespace

LowLevelScene* registerLowLevelScene(uint32_t refuse, uint32_t broadPhaseKind, uint8_t flag,
                                     uint32_t dynamicsArgument0, uint32_t dynamicsArgument1) {
    LowLevelSceneTable& table = sceneTable();
    LowLevelMutexLock hold(table.lock);
    const uint32_t slot = sceneTableFindFreeSlot(table);
    if (slot == kLowLevelSceneSlots || refuse != 0) {
        return nullptr;
    }
    LowLevelScene* scene =
        createLowLevelScene(slot, broadPhaseKind, flag, dynamicsArgument0, dynamicsArgument1);
    // A failed creation stores null, so the slot stays free. The release store pairs with the
    // acquire load in sceneTableRead, so a reader that gets the pointer also sees the constructed
    // scene.
    table.slots[slot].store(scene, std::memory_order_release);
    return scene;
}

bool unregisterLowLevelScene(LowLevelScene* scene) {
    // The scene in slot 3 has handle 0x0C100003, whose low 20 bits give 3 again.
    const uint32_t slot = lowLevelHandleIndex(scene->handle());
    VIREO_ASSERT(slot < kLowLevelSceneSlots, "a scene's handle names its own slot");
    {
        LowLevelSceneTable& table = sceneTable();
        LowLevelMutexLock hold(table.lock);
        table.slots[slot].store(nullptr, std::memory_order_release);
    }
    // Runs after the lock is dropped, so teardown does not hold up other registrations.
    return scene->release();
}

LowLevelScene* findSceneOfHandle(LowLevelHandle handle) {
    // Six bits cannot exceed 63, so no bound test is needed here.
    return sceneTableRead(lowLevelHandleSlot(handle));
}

LowLevelScene* findSceneByHandle(LowLevelHandle handle) {
    if (lowLevelHandleType(handle) != kLowLevelTypeScene) {
        return nullptr;
    }
    // The index of a handle that came from the application may exceed the table.
    const uint32_t slot = lowLevelHandleIndex(handle);
    if (slot >= kLowLevelSceneSlots) {
        return nullptr;
    }
    return sceneTableRead(slot);
}

} // namespace vireo::physicssdk
