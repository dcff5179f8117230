#include "core/strings/SharedText.h"
#include "core/memory/MemoryLabel.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vireo {

// Every preset must read back as a preset: the handle tells presets from heap texts by bit 0, so a
// preset at an odd address would be released as if it were a heap copy.
TEST(SharedTextTest, PresetsAreAlignedAndNeverHeapTexts) {
    uint32_t count = 0;
    const char* const* presets = getSharedTextPresets(&count);
    ASSERT_GE(count, 1u);
    EXPECT_STREQ(presets[0], "");
    for (uint32_t i = 0; i < count; ++i) {
        SCOPED_TRACE(presets[i]);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(presets[i]) & 1u, 0u);
        SharedText text;
        text.assign(std::string(presets[i]).c_str(), kMemLabelString);
        EXPECT_FALSE(text.isHeapText());
        EXPECT_EQ(text.c_str(), presets[i]);
        EXPECT_EQ(text.getReferenceCount(), 0u);
        text.release();
        EXPECT_STREQ(text.c_str(), "");
    }
    SharedText empty;
    empty.assignEmpty();
    EXPECT_FALSE(empty.isHeapText());
    EXPECT_STREQ(empty.c_str(), "");
}

TEST(SharedTextTest, HeapTextsShareAndFreeWithTheirLastCopy) {
    SharedText first;
    first.assign("Player", kMemLabelString);
    ASSERT_TRUE(first.isHeapText());
    EXPECT_EQ(first.getReferenceCount(), 1u);
    {
        SharedText second(first);
        EXPECT_EQ(second.getHandle(), first.getHandle());
        EXPECT_EQ(first.getReferenceCount(), 2u);
        SharedText third;
        third = second;
        EXPECT_EQ(first.getReferenceCount(), 3u);
    }
    EXPECT_EQ(first.getReferenceCount(), 1u);
    // Assigning a text from inside the same heap copy keeps its characters.
    first.assign(first.c_str() + 2, kMemLabelString);
    EXPECT_STREQ(first.c_str(), "ayer");
    first.release();
    EXPECT_EQ(first.getHandle(), 0u);
}

} // namespace vireo
