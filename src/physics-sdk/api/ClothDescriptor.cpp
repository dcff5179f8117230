#include "physics-sdk/api/ClothDescriptor.h"

#include "physics-sdk/geometry/primitives/DistanceTests.h"

namespace vireo::physicssdk {

namespace {

bool clothAtLeastZero(float value) {
    return value >= 0.0f;
}
bool clothAboveZero(float value) {
    return value > 0.0f;
}
bool clothAboveOne(float value) {
    return value > 1.0f;
}
bool clothUnitClosed(float value) {
    return value >= 0.0f && value <= 1.0f;
}
bool clothUnitOpenBelow(float value) {
    return value > 0.0f && value <= 1.0f;
}
bool clothAnyValue(float) {
    return true;
}

// The rule of numbered setting n at index n - 1.
using ClothSettingRule = bool (*)(float);
constexpr ClothSettingRule kClothSettingRules[kClothNumberedSettingCount] = {
    clothAtLeastZero,   clothAboveZero,   clothAboveZero,   clothUnitClosed,
    clothUnitOpenBelow, clothAnyValue,    clothUnitClosed,  clothUnitClosed,
    clothAtLeastZero,   clothAboveOne,    clothAtLeastZero, clothUnitClosed,
    clothAboveOne,      clothAtLeastZero, clothAtLeastZero, clothAtLeastZero,
};

// A count and its buffer agree: a count needs the buffer, no count needs none.
bool clothCountMatchesBuffer(uint32_t count, bool hasBuffer) {
    return count != 0 ? hasBuffer : !hasBuffer;
}

bool clothStrideGiven(const void* buffer, uint32_t stride) {
    return buffer == nullptr || stride != 0;
}

} // namespace

bool ClothBufferSet::isValid() const {
    const bool firstTwo = first != nullptr || second != nullptr;
    if (sharedCount != 0 ? !firstTwo : firstTwo) {
        return false;
    }
    if (!clothCountMatchesBuffer(thirdCount, third != nullptr) ||
        !clothCountMatchesBuffer(fourthCount, fourth != nullptr)) {
        return false;
    }
    return clothStrideGiven(first, firstStride) && clothStrideGiven(second, secondStride) &&
           clothStrideGiven(third, thirdStride) && clothStrideGiven(fourth, fourthStride);
}

bool ClothBufferPair::isValid() const {
    if (buffer == nullptr) {
        return count == 0;
    }
    return count != 0 && stride != 0;
}

bool ClothDescriptor::isValid() const {
    if (mesh == nullptr || !pose.isFinite()) {
        return false;
    }
    for (uint32_t i = 0; i < kClothNumberedSettingCount; ++i) {
        if (!kClothSettingRules[i](settings[i])) {
            return false;
        }
    }
    if (iterationCount == 0 || !clothAtLeastZero(setting17)) {
        return false;
    }
    if (!buffers.isValid() || !bufferPair.isValid()) {
        return false;
    }
    if (collisionGroup >= kClothCollisionGroupCount) {
        return false;
    }
    return minimumThickness >= kGeometryEpsilon && (flags & kClothFlagRefused) == 0;
}

} // namespace vireo::physicssdk
