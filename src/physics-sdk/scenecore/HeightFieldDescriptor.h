#pragma once
// The descriptor a height field is loaded from (usually stored terrain), with its check: values only, so
// that the SDK's public face can hand it to its users (the height field itself is in HeightFieldData.h).

#include <cstdint>

namespace vireo::physicssdk {

// The only sample format.
inline constexpr uint32_t kHeightFieldFormatSamples = 1;
// The one flag bit a descriptor may set.
inline constexpr uint32_t kHeightFieldKnownFlags = 0x1;

// The stored descriptor, words in order.
struct HeightFieldDescriptor {
    uint32_t rowCount = 0;
    uint32_t columnCount = 0;
    uint32_t format = kHeightFieldFormatSamples;
    uint32_t sampleStride = 0;
    const void* samples = nullptr;
    float heightfieldValueA = 0.0f;
    float heightfieldValueB = 0.0f;
    float heightfieldValueC = 0.0f;
    uint32_t flags = 0;
};

// Row count and column count at least 2, format 1, stride at least 4, value C not below 0, no flag but bit
// 0, and value A or value B equal to 0.
bool isHeightFieldDescriptorValid(const HeightFieldDescriptor& descriptor);

} // namespace vireo::physicssdk
