// The accounting of GPU memory: records by kind and key, replaced when tracked again.
#include "core/memory/ExternalAllocations.h"

#include <gtest/gtest.h>

namespace vireo {

TEST(ExternalAllocationsTest, ATextureAndABufferWithTheSameNumberAreCountedApart) {
    // The totals are shared by the whole process and may already hold other records, so the test
    // compares against these starting values instead of zero.
    const size_t textures = getExternalAllocationTotal(ExternalAllocationKind::Texture);
    const size_t buffers = getExternalAllocationTotal(ExternalAllocationKind::Buffer);
    trackExternalAllocation(ExternalAllocationKind::Texture, 7, 1000, nullptr, __FILE__, __LINE__);
    // Key 7 is used for both kinds on purpose: a table keyed by number alone would let this call
    // overwrite the texture's 1000 bytes.
    trackExternalAllocation(ExternalAllocationKind::Buffer, 7, 300, nullptr, __FILE__, __LINE__);
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, 7), 1000u);
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Buffer, 7), 300u);
    untrackExternalAllocation(ExternalAllocationKind::Buffer, 7, __FILE__, __LINE__);
    // Removing the buffer record must leave the texture with the same key in place.
    EXPECT_EQ(getExternalAllocationSize(ExternalAllocationKind::Texture, 7), 1000u);
    EXPECT_EQ(getExternalAllocationTotal(ExternalAllocationKind::Buffer), buffers);
    untrackExternalAllocation(ExternalAllocationKind::Texture, 7, __FILE__, __LINE__);
    EXPECT_EQ(getExternalAllocationTotal(ExternalAllocationKind::Texture), textures);
}

TEST(ExternalAllocationsTest, TrackingAKeyAgainReplacesItsSizeAndUnknownKeysAreIgnored) {
    const size_t before = getExternalAllocationTotal(ExternalAllocationKind::Texture);
    trackExternalAllocation(ExternalAllocationKind::Texture, 11, 4096, nullptr, __FILE__, __LINE__);
    trackExternalAllocation(ExternalAllocationKind::Texture, 11, 1024, nullptr, __FILE__, __LINE__);
    // The second call replaces 4096 with 1024, so the total rises by 1024 and not by 5120.
    EXPECT_EQ(getExternalAllocationTotal(ExternalAllocationKind::Texture), before + 1024);
    untrackExternalAllocation(ExternalAllocationKind::Texture, 12345, __FILE__, __LINE__);
    EXPECT_EQ(getExternalAllocationTotal(ExternalAllocationKind::Texture), before + 1024);
    // One call is enough after tracking twice, since a key holds a single record and not a count.
    untrackExternalAllocation(ExternalAllocationKind::Texture, 11, __FILE__, __LINE__);
    EXPECT_EQ(getExternalAllocationTotal(ExternalAllocationKind::Texture), before);
}

} // namespace vireo
