/*
 * Writes small nested structures into a byte image through BlobBuilder, then reads the image back
 * with raw loads to check block positions, offsets, alignment and error counts. A pointer field
 * leaves a block pending; the writer of its target reserves that block, fills it and pops it,
 * after which writing goes on in the parent's block. Children are therefore written while their
 * parents are still open, and land behind them in the image. The same writers run in counted mode
 * and with plain pointers, where only the width of a pointer field differs. Errors arrive through
 * one global counter that the fixture clears before each test.
 */
#include "serialize/BlobBuilder.h"
#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstring>
#include <vector>

namespace vireo {

// In-memory structures written as blobs, and their writers following the blob protocol.
struct BlobTestLimb {
    int32_t parent;
    std::vector<float> weights; // pointer field: offset + count word in counted mode
};

struct BlobTestSkeleton {
    uint32_t id;
    std::vector<BlobTestLimb> limbs;   // pointer field
    // Not owned: the vector must live until the skeleton has been written.
    const std::vector<uint32_t>* tags; // pointer field, may be null
};

// Counted mode takes 4 bytes for the offset and 4 for the spare word. The block sizes below are
// computed from this, so it must agree with what writeOffsetPointer advances by.
uint32_t blobTestPointerBytes(const BlobBuilder& builder) {
    return builder.isCountedArrayMode() ? 8u : 4u;
}

// An array of 32-bit values: its own block when one is pending.
template <typename T> void blobTestWriteValues(BlobBuilder& builder, const std::vector<T>& values) {
    // Has to be remembered before reserving, because reserveBlock clears the pending state.
    // Without a pending block the values go into the block already open, which is then not this
    // function's to pop.
    const bool reserved = builder.hasPendingBlock();
    if (reserved) {
        builder.reserveBlock(static_cast<uint32_t>(values.size() * sizeof(T)), values.data(), 4);
    }
    for (const T& v : values) {
        builder.writeScalar(v);
    }
    if (reserved) {
        builder.popBlock();
    }
}

// A pointer field to an array: the offset, the element count in the spare word (counted mode), then the
// target right away.
template <typename T, typename Writer>
void blobTestWritePointer(BlobBuilder& builder, const std::vector<T>* target, Writer writeTarget) {
    // Despite its name the call gives the next write position: 4 after one 4-byte scalar at the
    // start of the image. It must be taken before writeOffsetPointer moves past the field.
    const uint32_t fieldAt = builder.currentBlockBase();
    // An empty array is stored exactly like a null pointer: offset 0 and no block.
    const bool present = target != nullptr && !target->empty();
    builder.writeOffsetPointer(present, 4);
    if (builder.isCountedArrayMode() && present) {
        // Written by absolute image position, since the builder has already advanced past the
        // spare word. For an absent target the word keeps its zero.
        builder.storeOffset(fieldAt + 4, static_cast<uint32_t>(target->size()));
    }
    if (present) {
        writeTarget(*target);
    }
}

// Must equal what blobTestWriteLimbs writes for one limb: 12 bytes in counted mode, 8 with plain
// pointers.
uint32_t blobTestLimbSize(const BlobBuilder& builder) {
    return 4 + blobTestPointerBytes(builder);
}

void blobTestWriteLimbs(BlobBuilder& builder, const std::vector<BlobTestLimb>& limbs) {
    const bool reserved = builder.hasPendingBlock();
    if (reserved) {
        // One block holds the whole array, so limbs lie at a fixed stride: four limbs take 48
        // bytes in counted mode. Their weights follow behind this block.
        builder.reserveBlock(static_cast<uint32_t>(limbs.size()) * blobTestLimbSize(builder), limbs.data(),
                             4);
    }
    for (const BlobTestLimb& limb : limbs) {
        builder.writeScalar(limb.parent);
        // The weights get a nested block in the middle of the loop; its pop brings writing back
        // here for the next limb.
        blobTestWritePointer(builder, &limb.weights,
                             [&](const std::vector<float>& w) { blobTestWriteValues(builder, w); });
    }
    if (reserved) {
        builder.popBlock();
    }
}

void blobTestWriteSkeleton(BlobBuilder& builder, const BlobTestSkeleton& skeleton) {
    const bool reserved = builder.hasPendingBlock();
    if (reserved) {
        // The id and two pointer fields: 20 bytes in counted mode, 12 otherwise. A fresh builder
        // already has a block pending, so the root takes this path too.
        builder.reserveBlock(4 + 2 * blobTestPointerBytes(builder), &skeleton, 4);
    }
    builder.writeScalar(skeleton.id);
    blobTestWritePointer(builder, &skeleton.limbs,
                         [&](const std::vector<BlobTestLimb>& l) { blobTestWriteLimbs(builder, l); });
    blobTestWritePointer(builder, skeleton.tags,
                         [&](const std::vector<uint32_t>& t) { blobTestWriteValues(builder, t); });
    if (reserved) {
        builder.popBlock();
    }
}

// Reading the image in place: a pointer field is its own address plus the stored offset.
template <typename T> T blobTestLoad(const uint8_t* at) {
    // Copied out bytewise, so the address needs no particular alignment for T.
    T value;
    std::memcpy(&value, at, sizeof(T));
    return value;
}
const uint8_t* blobTestFollow(const uint8_t* field) {
    const int32_t offset = blobTestLoad<int32_t>(field);
    // The offset counts from the field itself: a field at 4 holding 8 leads to 12. Zero would mean
    // the field's own address, so it is free to stand for null.
    return offset == 0 ? nullptr : field + offset;
}

// The listener gets no user pointer, so its count has to live in a global.
int g_blobTestErrors = 0;
bool blobTestListener(int level, const char*, va_list) {
    if (level == kDiagnosticLevelError) {
        ++g_blobTestErrors;
    }
    return true;
}

class BlobBuilderTest : public testing::Test {
protected:
    void SetUp() override {
        // The listener is added once per process and stays; only the counter starts afresh for
        // each test.
        static bool listenerAdded = false;
        if (!listenerAdded) {
            addLogListener(blobTestListener);
            listenerAdded = true;
        }
        g_blobTestErrors = 0;
    }
};

TEST_F(BlobBuilderTest, RootWithPointerToThreeWordsInCountedMode) {
    DynamicArray<uint8_t> image;
    BlobBuilder builder(&image, 0, kBlobCountedArrayMode);
    ASSERT_TRUE(builder.isCountedArrayMode());
    ASSERT_TRUE(builder.hasPendingBlock());
    const std::vector<uint32_t> words = {7, 8, 9};

    // 4 bytes for the scalar and 8 for the counted pointer field.
    builder.reserveBlock(12, &words, 4);
    EXPECT_FALSE(builder.hasPendingBlock());
    builder.writeScalar<uint32_t>(0x11223344);
    EXPECT_EQ(builder.currentBlockBase(), 4u);
    builder.writeOffsetPointer(true, 4);
    EXPECT_TRUE(builder.hasPendingBlock());
    EXPECT_EQ(builder.currentBlockBase(), 12u); // the field spans bytes 4 to 11
    blobTestWriteValues(builder, words);
    builder.popBlock();
    EXPECT_EQ(builder.blockDepth(), 0u);

    ASSERT_EQ(image.size(), 24u);
    EXPECT_EQ(blobTestLoad<uint32_t>(image.data()), 0x11223344u);
    // The target at 12 minus the field at 4.
    EXPECT_EQ(blobTestLoad<int32_t>(image.data() + 4), 8);
    EXPECT_EQ(blobTestLoad<uint32_t>(image.data() + 8), 0u); // the spare word is the writer's
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(blobTestLoad<uint32_t>(image.data() + 12 + 4 * i), words[i]);
    }
    EXPECT_EQ(g_blobTestErrors, 0);
}

TEST_F(BlobBuilderTest, NullPointerStoresZeroAndReservesNothing) {
    DynamicArray<uint8_t> image;
    BlobBuilder builder(&image, 0, kBlobCountedArrayMode);
    const BlobTestSkeleton skeleton{5, {}, nullptr};
    blobTestWriteSkeleton(builder, skeleton);
    EXPECT_FALSE(builder.hasPendingBlock());
    // 4 + 2 * 8 bytes; the empty limbs and the null tags both take the null path.
    ASSERT_EQ(image.size(), 20u); // only the root block
    EXPECT_EQ(blobTestLoad<uint32_t>(image.data()), 5u);
    for (uint32_t at = 4; at < 20; at += 4) {
        EXPECT_EQ(blobTestLoad<uint32_t>(image.data() + at), 0u);
    }
}

TEST_F(BlobBuilderTest, BlocksStartAlignedWithZeroGapAndBorrowedStorageIsCopied) {
    uint8_t borrowed[13];
    std::memset(borrowed, 0xab, sizeof(borrowed));
    DynamicArray<uint8_t> image;
    image.assignBorrowed(borrowed, 13, 13);

    BlobBuilder builder(&image, 0, kBlobCountedArrayMode);
    builder.reserveBlock(4, nullptr, 4);
    // 13 rounded up to a multiple of 4.
    EXPECT_EQ(builder.topBlock()->position, 16u);
    EXPECT_TRUE(image.ownsStorage());
    ASSERT_EQ(image.size(), 20u);
    for (uint32_t i = 0; i < 13; ++i) {
        EXPECT_EQ(image[i], 0xab);
    }
    // Covers the gap, bytes 13 to 15, and the new block itself, 16 to 19, which nobody has
    // written.
    for (uint32_t i = 13; i < 20; ++i) {
        EXPECT_EQ(image[i], 0) << i;
    }
    builder.popBlock();
    for (uint8_t b : borrowed) {
        EXPECT_EQ(b, 0xab); // the owner's buffer is never written
    }
}

TEST_F(BlobBuilderTest, EveryBlockLeavesTheImageExactlySizedAndSixteenByteAligned) {
    DynamicArray<uint8_t> image;
    // Storage the caller made before the builder: only four-byte aligned, with room to spare.
    image.reserve(3);
    image.resize(1);
    BlobBuilder builder(&image, 0, kBlobCountedArrayMode);
    EXPECT_EQ(image.alignment(), kBlobImageAlignment);
    // Sizes 1 and 7 end off a 4-byte boundary, so the block after them needs a gap, and the
    // capacity must still equal the size.
    for (uint32_t size : {4u, 12u, 1u, 40u, 7u, 300u}) {
        SCOPED_TRACE(size);
        builder.reserveBlock(size, nullptr, 4);
        builder.popBlock();
        EXPECT_EQ(image.capacity(), image.size());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(image.data()) % kBlobImageAlignment, 0u);
    }
    EXPECT_EQ(g_blobTestErrors, 0);
}

class BlobBuilderImageTest : public BlobBuilderTest, public testing::WithParamInterface<int32_t> {};

TEST_P(BlobBuilderImageTest, NestedArraysAndPointersResolveBySelfRelativeOffsetsAnywhere) {
    const std::vector<uint32_t> tags = {0xa, 0xb};
    // The second limb has no weights, which puts a null pointer between limbs whose pointers are
    // set.
    const BlobTestSkeleton skeleton{
        42,
        {{-1, {1.0f, 2.0f}}, {0, {}}, {0, {3.5f}}, {2, {4.0f, 5.0f, 6.0f}}},
        &tags,
    };
    DynamicArray<uint8_t> image;
    BlobBuilder builder(&image, 0, GetParam());
    blobTestWriteSkeleton(builder, skeleton);
    EXPECT_EQ(builder.blockDepth(), 0u);
    EXPECT_EQ(g_blobTestErrors, 0);
    const uint32_t pointerBytes = blobTestPointerBytes(builder);
    // The image holds exactly its bytes, in 16-byte aligned storage.
    EXPECT_EQ(image.capacity(), image.size());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(image.data()) % kBlobImageAlignment, 0u);

    // The image is used from a copy at another address: nothing in it depends on where it lies.
    std::vector<uint8_t> moved(image.begin(), image.end());
    const uint8_t* root = moved.data();
    EXPECT_EQ(blobTestLoad<uint32_t>(root), 42u);
    const uint8_t* limbs = blobTestFollow(root + 4);
    ASSERT_NE(limbs, nullptr);
    EXPECT_EQ(limbs - root, 4 + 2 * pointerBytes); // the first block after the root
    if (builder.isCountedArrayMode()) {
        // The spare word behind the offset at root + 4 holds the number of limbs.
        EXPECT_EQ(blobTestLoad<uint32_t>(root + 8), 4u);
    }
    for (size_t i = 0; i < skeleton.limbs.size(); ++i) {
        SCOPED_TRACE(i);
        const uint8_t* limb = limbs + i * (4 + pointerBytes);
        EXPECT_EQ(blobTestLoad<int32_t>(limb), skeleton.limbs[i].parent);
        const uint8_t* weights = blobTestFollow(limb + 4);
        const std::vector<float>& expected = skeleton.limbs[i].weights;
        if (expected.empty()) {
            EXPECT_EQ(weights, nullptr);
            continue;
        }
        ASSERT_NE(weights, nullptr);
        EXPECT_EQ((weights - root) % 4, 0);
        EXPECT_LE(weights + 4 * expected.size(), root + moved.size());
        for (size_t k = 0; k < expected.size(); ++k) {
            EXPECT_EQ(blobTestLoad<float>(weights + 4 * k), expected[k]);
        }
    }
    // The second pointer field lies at 12 in counted mode and at 8 otherwise.
    const uint8_t* storedTags = blobTestFollow(root + 4 + pointerBytes);
    ASSERT_NE(storedTags, nullptr);
    EXPECT_EQ(blobTestLoad<uint32_t>(storedTags), 0xau);
    EXPECT_EQ(blobTestLoad<uint32_t>(storedTags + 4), 0xbu);
    // Tags are written after the limbs and their weights. In counted mode: root 20, limbs 48,
    // weights 24, so tags start at 92 and the image ends at 100.
    EXPECT_EQ(storedTags + 8, root + moved.size()); // the last block ends the image
}

INSTANTIATE_TEST_SUITE_P(CountedAndPlainPointers, BlobBuilderImageTest,
                         testing::Values(kBlobCountedArrayMode, 0));

TEST_F(BlobBuilderTest, WritesOutsideTheTopBlockAreReportedAndDropped) {
    DynamicArray<uint8_t> image;
    BlobBuilder builder(&image, 0, kBlobCountedArrayMode);

    builder.writeScalar<uint32_t>(1); // no block yet
    builder.writeOffsetPointer(true, 4);
    builder.popBlock();
    EXPECT_EQ(g_blobTestErrors, 3);
    EXPECT_EQ(image.size(), 0u);

    g_blobTestErrors = 0;
    builder.reserveBlock(8, nullptr, 4);
    // No pointer asked for this block, yet it nests all the same: it takes bytes 8 to 11 while the
    // parent keeps 0 to 7.
    builder.reserveBlock(4, nullptr, 4); // a child right after
    builder.writeScalar<uint32_t>(0x01010101);
    builder.writeScalar<uint32_t>(0x02020202); // past the child's 4 bytes
    builder.popBlock();
    // After the pop, writing resumes at the parent's own position, byte 0, not behind the child.
    builder.writeScalar<uint32_t>(0x03030303);
    builder.writeOffsetPointer(true, 4); // needs 8 bytes, 4 are left
    // A 4-byte store at 10 would end at 14, but the image has 12 bytes.
    builder.storeOffset(10, 5);          // crosses the image end
    EXPECT_EQ(g_blobTestErrors, 3);
    ASSERT_EQ(image.size(), 12u);
    EXPECT_EQ(blobTestLoad<uint32_t>(image.data()), 0x03030303u);
    // The pointer that did not fit was dropped whole, so the parent's second word is still zero.
    EXPECT_EQ(blobTestLoad<uint32_t>(image.data() + 4), 0u);
    EXPECT_EQ(blobTestLoad<uint32_t>(image.data() + 8), 0x01010101u);
    builder.popBlock();
}

} // namespace vireo
