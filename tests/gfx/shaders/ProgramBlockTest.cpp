// The parser's program record: its starting state and the order of its buffer bindings.
#include "gfx/shaders/ProgramBlock.h"

#include <gtest/gtest.h>

namespace vireo {

TEST(ProgramBlockTest, NewBlockIsEmptyWithRoomForTheCommonBindings) {
    ProgramBlock block;
    EXPECT_TRUE(block.text.empty());
    for (int32_t slot : block.vertexInputs.slots) {
        EXPECT_EQ(slot, -1);
    }
    EXPECT_EQ(block.vertexInputs.extra[0], 0);
    EXPECT_EQ(block.vertexInputs.extra[1], 0);
    EXPECT_EQ(block.keywordMask, 0u);
    EXPECT_TRUE(block.bufferBindings.empty());
    // The addresses are taken while the lists are still empty, so they point at storage reserved
    // by the constructor. A list that had to grow would move, and its address would differ at the
    // end.
    const ProgramValueBinding* vectorStorage = block.vectorBindings.data();
    const ProgramValueBinding* matrixStorage = block.matrixBindings.data();
    const ProgramValueBinding* textureStorage = block.textureBindings.data();
    // Eight vector bindings, and four each of matrices and textures below, are the least that the
    // reservation must hold. Lowering it under these counts fails the test.
    for (int i = 0; i < 8; ++i) {
        block.vectorBindings.push_back(ProgramValueBinding());
    }
    for (int i = 0; i < 4; ++i) {
        block.matrixBindings.push_back(ProgramValueBinding());
        block.textureBindings.push_back(ProgramValueBinding());
    }
    // The reserved room took them without the lists moving.
    EXPECT_EQ(block.vectorBindings.data(), vectorStorage);
    EXPECT_EQ(block.matrixBindings.data(), matrixStorage);
    EXPECT_EQ(block.textureBindings.data(), textureStorage);
}

TEST(ProgramBlockTest, BufferBindingsKeepEveryCallInOrder) {
    ProgramBlock block;
    block.addBufferBinding(3, "lights");
    // The name repeats with another index. Both entries must stay, and the lower index must not
    // move ahead of the earlier call.
    block.addBufferBinding(1, "lights");
    // A null name still adds a binding, with an empty string as its name.
    block.addBufferBinding(2, nullptr);
    ASSERT_EQ(block.bufferBindings.size(), 3u);
    EXPECT_EQ(block.bufferBindings[0].name, String("lights"));
    EXPECT_EQ(block.bufferBindings[0].index, 3);
    EXPECT_EQ(block.bufferBindings[1].index, 1);
    EXPECT_TRUE(block.bufferBindings[2].name.empty());
}

} // namespace vireo
