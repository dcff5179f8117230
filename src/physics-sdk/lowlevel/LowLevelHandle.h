#pragma once
// The 32-bit names the low-level layer gives its objects: the owning scene's slot, the object's type and
// its index in that scene's pool for the type. Handles carry no generation count, so a released index
// named again by a stale handle finds whatever holds the index now.

#include <cstdint>

namespace vireo::physicssdk {

using LowLevelHandle = uint32_t;

inline constexpr uint32_t kLowLevelHandleSlotShift = 26;      // bits 26-31: the scene's slot
inline constexpr uint32_t kLowLevelHandleTypeShift = 20;      // bits 20-25: the object type
inline constexpr uint32_t kLowLevelHandleFieldMask = 0x3F;    // slot and type are six bits each
inline constexpr uint32_t kLowLevelHandleIndexMask = 0xFFFFF; // bits 0-19: the pool index

// Object types of the handles.
inline constexpr uint32_t kLowLevelTypeScene = 1;           // the scene itself
inline constexpr uint32_t kLowLevelTypeShape = 2;           // a shape record
inline constexpr uint32_t kLowLevelTypeCollisionObject = 5; // a shape placed with a pose
inline constexpr uint32_t kLowLevelTypePair = 7;            // two collision objects that may touch
inline constexpr uint32_t kLowLevelTypeExternalEntry = 15;  // an entry of a scene's registered objects
inline constexpr uint32_t kLowLevelTypeTask = 17;           // a record of a scene's task pool

constexpr LowLevelHandle makeLowLevelHandle(uint32_t slot, uint32_t type, uint32_t index) {
    return ((slot & kLowLevelHandleFieldMask) << kLowLevelHandleSlotShift) |
           ((type & kLowLevelHandleFieldMask) << kLowLevelHandleTypeShift) |
           (index & kLowLevelHandleIndexMask);
}

constexpr uint32_t lowLevelHandleSlot(LowLevelHandle handle) {
    return handle >> kLowLevelHandleSlotShift;
}

constexpr uint32_t lowLevelHandleType(LowLevelHandle handle) {
    return (handle >> kLowLevelHandleTypeShift) & kLowLevelHandleFieldMask;
}

constexpr uint32_t lowLevelHandleIndex(LowLevelHandle handle) {
    return handle & kLowLevelHandleIndexMask;
}

// A scene names itself with its slot both in the slot bits and as the index.
constexpr LowLevelHandle makeLowLevelSceneHandle(uint32_t slot) {
    return makeLowLevelHandle(slot, kLowLevelTypeScene, slot);
}

} // namespace vireo::physicssdk
