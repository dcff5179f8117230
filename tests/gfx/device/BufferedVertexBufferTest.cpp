// The in-memory data copy of a buffered vertex buffer: released once, safely released again.
#include "gfx/device/BufferedVertexBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace vireo {

TEST(BufferedVertexBufferTest, ReleasingTheCopyLeavesNoneAndAFreshOneCanBeTaken) {
    BufferedVertexBuffer buffer;
    buffer.releaseDataCopy();
    EXPECT_EQ(buffer.getDataCopy(), nullptr);
    EXPECT_EQ(buffer.getDataCopySize(), 0u);

    void* copy = buffer.allocateDataCopy(96);
    ASSERT_NE(copy, nullptr);
    std::memset(copy, 0x5a, 96);
    EXPECT_EQ(buffer.getDataCopySize(), 96u);
    buffer.releaseDataCopy();
    EXPECT_EQ(buffer.getDataCopy(), nullptr);
    EXPECT_EQ(buffer.getDataCopySize(), 0u);
    buffer.releaseDataCopy(); // a second release in a row frees nothing

    EXPECT_NE(buffer.allocateDataCopy(16), nullptr);
    EXPECT_EQ(buffer.allocateDataCopy(0), nullptr);
    EXPECT_EQ(buffer.getDataCopySize(), 0u);
}

} // namespace vireo
