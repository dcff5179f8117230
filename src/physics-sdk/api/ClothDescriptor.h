#pragma once
// The creation record of a cloth and its validity rules, asked before anything of the cloth is allocated
// (a refused descriptor is reported with code 1 by the creator, which then makes nothing). The numbered
// settings and the unchecked words belong to the cloth simulation; only their rules live here. Every range
// rule is an ordered comparison, so a not-a-number setting fails each rule that reads it.

#include "physics-sdk/foundation/SdkMath.h"

#include <cstdint>

namespace vireo::physicssdk {

// Four buffers, each a pointer with a stride-like word and an element count; the first two share one
// count.
struct ClothBufferSet {
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstStride = 0;
    uint32_t secondStride = 0;
    uint32_t firstSpare = 0;
    uint32_t sharedCount = 0;
    void* third = nullptr;
    uint32_t thirdStride = 0;
    uint32_t thirdSpare = 0;
    uint32_t thirdCount = 0;
    void* fourth = nullptr;
    uint32_t fourthStride = 0;
    uint32_t fourthSpare = 0;
    uint32_t fourthCount = 0;

    // A non-zero count needs its pointer (the shared count either of the first two), a zero count needs
    // them null; every pointer set needs a non-zero stride.
    bool isValid() const;
};

struct ClothBufferPair {
    uint32_t spare = 0;
    void* buffer = nullptr;
    uint32_t count = 0;
    uint32_t stride = 0;

    // A buffer needs a non-zero count and stride; no buffer needs a zero count.
    bool isValid() const;
};

// The flag bit that no cloth may be created with.
inline constexpr uint32_t kClothFlagRefused = 0x400000;
// Collision groups run below this.
inline constexpr uint32_t kClothCollisionGroupCount = 32;
// The numbered settings 1 to 16 (settings[n - 1]) and their count.
inline constexpr uint32_t kClothNumberedSettingCount = 16;

struct ClothDescriptor {
    const void* mesh = nullptr;
    Matrix3x4 pose{};
    // settings[n - 1] is setting n; setting 17 follows the iteration count's seven words.
    float settings[kClothNumberedSettingCount] = {};
    uint32_t iterationCount = 0;
    uint32_t unchecked0[7] = {};
    float setting17 = 0.0f;
    uint32_t unchecked1 = 0;
    ClothBufferSet buffers;
    uint32_t unchecked2[3] = {};
    ClothBufferPair bufferPair;
    uint16_t collisionGroup = 0;
    uint16_t unchecked3 = 0;
    uint32_t unchecked4[11] = {};
    float minimumThickness = 0.0f;
    uint32_t flags = 0;
    // Handed to the created cloth unread.
    uint32_t callerWords[3] = {};

    // True when every rule holds; the rules are tried in the record's order and the first failure ends
    // the test.
    bool isValid() const;
};

} // namespace vireo::physicssdk
