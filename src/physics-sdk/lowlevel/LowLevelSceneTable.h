#pragma once
// The process-wide table of the low-level layer's scenes: 64 slots, the slot being the top six bits of
// every handle of a scene's objects. Slots are written under the table's lock and read without it, so a
// scene must not be unregistered while other threads still use its handles.

#include "physics-sdk/lowlevel/LowLevelHandle.h"

#include <cstdint>

namespace vireo::physicssdk {

class LowLevelScene;

inline constexpr uint32_t kLowLevelSceneSlots = 64;

// Takes the lowest free slot. Null, with nothing changed, when all 64 are taken; null with the slot left
// empty when refuse is non-zero; otherwise the scene created for the slot (null when that fails).
LowLevelScene* registerLowLevelScene(uint32_t refuse, uint32_t broadPhaseKind, uint8_t flag,
                                     uint32_t dynamicsArgument0, uint32_t dynamicsArgument1);
// Empties the scene's slot under the lock, then releases the scene and returns the release's result.
bool unregisterLowLevelScene(LowLevelScene* scene);
// The scene in the slot of any handle's top six bits; null for an empty slot.
LowLevelScene* findSceneOfHandle(LowLevelHandle handle);
// The scene a type-1 handle names through its index; null for any other type and for an index that names
// no slot.
LowLevelScene* findSceneByHandle(LowLevelHandle handle);

} // namespace vireo::physicssdk
