// Covers the clip's constant data: the arena (a request that fills a block exactly, alignment, a request too
// large for any block refused with a report and no allocation, reserve and reset), self-relative offsets
// and arrays (no target, a failed resize), and a clip for the animator whose runtime constant carries
// curve data and value descriptors: it round-trips byte for byte in both byte orders, its length is the
// constant's stop minus start, the descriptors give its bindings, and the converting read keeps the stored
// bindings and adds only those the descriptors give and the list lacks; and the stream read of an in-place
// array, whose count word says how many elements it took; the curve-data record allocated and built zeroed.
#include "animation/clips/AnimationClipAsset.h"
#include "animation/clips/BlobArena.h"
#include "animation/clips/BlobFields.h"
#include "animation/clips/ClipRuntimeConstant.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"
#include "support/ObjectStreams.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kConstantTestPath = 0x1234u;
constexpr uint32_t kConstantTestKindPosition = 92;
constexpr uint32_t kConstantTestKindRotation = 95;
constexpr uint32_t kConstantTestKindParameter = 7;

template <typename T> T* constantTestMake(BlobArena& arena) {
    void* memory = arena.allocate(sizeof(T), alignof(T));
    return memory != nullptr ? new (memory) T() : nullptr;
}

// An animator clip with a constant: descriptors for a position (3), a rotation (4) and two parameters.
void constantTestFill(AnimationClipAsset& clip) {
    clip.setName("run");
    clip.animationType = kClipTypeAnimator;
    ClipRuntimeConstant* constant = constantTestMake<ClipRuntimeConstant>(clip.blockAllocator);
    ASSERT_NE(constant, nullptr);
    clip.runtimeConstant = constant;
    clip.runtimeConstantSize = 16384;
    constant->startTime = 0.5f;
    constant->stopTime = 2.0f;
    constant->indexTable[3] = 9;
    ClipCurveData* data = constantTestMake<ClipCurveData>(clip.blockAllocator);
    constant->curveData.set(data);
    ASSERT_TRUE(resizeOffsetArray(data->floats, 5, clip.blockAllocator, true));
    for (uint32_t i = 0; i < 5; ++i) {
        data->floats[i] = 0.25f * static_cast<float>(i);
    }
    data->scalars.unsignedWord = 77;
    ValueDescriptorList* list = constantTestMake<ValueDescriptorList>(clip.blockAllocator);
    data->descriptors.set(list);
    ASSERT_TRUE(resizeOffsetArray(list->descriptors, 9, clip.blockAllocator, false));
    for (uint32_t i = 0; i < 9; ++i) {
        FourWordRecord& d = list->descriptors[i];
        d.words[0] = i < 7 ? kConstantTestPath : 0x5000u + i;
        d.words[1] = i < 3 ? kConstantTestKindPosition
                           : (i < 7 ? kConstantTestKindRotation : kConstantTestKindParameter);
    }
}

std::vector<uint8_t> constantTestBytes(const DynamicArray<uint8_t>& bytes) {
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

TEST(ClipConstantTest, TheArenaFillsBlocksExactlyAndRefusesWhatNoBlockHolds) {
    BlobArena arena;
    arena.minimumBlockSize = 64;
    EXPECT_TRUE(arena.empty());
    void* first = arena.allocate(64, 16);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 16, 0u);
    EXPECT_EQ(arena.blockCount(), 1u);
    // The block is full: the next byte opens a second block.
    EXPECT_NE(arena.allocate(1, 1), nullptr);
    EXPECT_EQ(arena.blockCount(), 2u);
    void* aligned = arena.allocate(8, 64);
    ASSERT_NE(aligned, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 64, 0u);
    const size_t blocks = arena.blockCount();
    {
        ReportCapture reports;
        EXPECT_EQ(arena.allocate(SIZE_MAX - 8, 16), nullptr);
        EXPECT_EQ(arena.allocate(size_t{0x7fffffff}, 16), nullptr);
        EXPECT_EQ(reports.count(), 2u);
    }
    EXPECT_EQ(arena.blockCount(), blocks);
    arena.reserve(0);
    EXPECT_EQ(arena.blockCount(), blocks);
    arena.reset();
    EXPECT_TRUE(arena.empty());
    // On an empty arena a reservation is exactly its size, below the minimum too.
    arena.reserve(24);
    EXPECT_EQ(arena.currentCapacity(), 24u);
    EXPECT_NE(arena.allocate(24, 4), nullptr);
    EXPECT_EQ(arena.blockCount(), 1u);
}

TEST(ClipConstantTest, OffsetsHaveNoTargetUntilSetAndAFailedResizeLeavesNone) {
    BlobArena arena;
    OffsetPointer<float> pointer;
    EXPECT_FALSE(pointer.isSet());
    EXPECT_EQ(pointer.get(), nullptr);
    float* value = static_cast<float*>(arena.allocate(sizeof(float), 4));
    pointer.set(value);
    EXPECT_EQ(pointer.get(), value);
    pointer.set(nullptr);
    EXPECT_EQ(pointer.offset, 0);
    OffsetArray<float> array;
    ASSERT_TRUE(resizeOffsetArray(array, 3, arena, true));
    EXPECT_EQ(array.count, 3u);
    EXPECT_FLOAT_EQ(array[2], 0.0f);
    ReportCapture reports;
    EXPECT_FALSE(resizeOffsetArray(array, 0x40000000u, arena, true));
    EXPECT_EQ(array.count, 0u);
    EXPECT_EQ(array.begin(), nullptr);
    EXPECT_TRUE(resizeOffsetArray(array, 0, arena, true));
    EXPECT_FALSE(array.data.isSet());
}

// The curve-data record comes zero-filled from the allocator, at its own alignment, and a record is
// zero-filled in place, whatever its bytes held.
TEST(ClipConstantTest, TheCurveDataRecordIsAllocatedAndConstructedZeroed) {
    BlobArena arena;
    arena.minimumBlockSize = 256;
    arena.reserve(256);
    std::memset(arena.currentDataStart(), 0xA5, arena.currentCapacity());
    ASSERT_NE(arena.allocate(4, 4), nullptr);
    ClipCurveData* record = allocateZeroedRecord64(arena);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(record) % alignof(ClipCurveData), 0u);
    const auto* bytes = reinterpret_cast<const uint8_t*>(record);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + sizeof(ClipCurveData)),
              std::vector<uint8_t>(sizeof(ClipCurveData), 0));
    alignas(ClipCurveData) uint8_t storage[sizeof(ClipCurveData)];
    std::memset(storage, 0xFF, sizeof(storage));
    constructZeroedRecord64(*reinterpret_cast<ClipCurveData*>(storage));
    EXPECT_EQ(std::vector<uint8_t>(storage, storage + sizeof(storage)),
              std::vector<uint8_t>(sizeof(storage), 0));
}

// The record of a transform and an in-place array of 20 floats keeps no count of its own.
static_assert(sizeof(TransformFloatArrayRecord) == 144, "a transform, 20 floats and four floats");

struct FixedArrayReadCase {
    const char* name;
    uint32_t stored;
    uint32_t taken;
};

class FixedArrayReadTest : public testing::TestWithParam<FixedArrayReadCase> {};

// A stored in-place array of 'stored' words read into an array of capacity 4 that held 7s and a count
// word of 4: the count word says how many were taken, those come from the stream, the rest stay, and the
// field after the array is read in step.
TEST_P(FixedArrayReadTest, TheCountWordSaysHowManyWereTaken) {
    const FixedArrayReadCase& c = GetParam();
    DynamicArray<uint8_t> stored;
    const auto putWord = [&](uint32_t word) {
        for (int b = 0; b < 4; ++b) {
            stored.pushBack(static_cast<uint8_t>(word >> (8 * b)));
        }
    };
    putWord(c.stored);
    for (uint32_t i = 0; i < c.stored; ++i) {
        putWord(100 + i);
    }
    putWord(0xABCD);
    ByteArrayPagedInput source(&stored);
    StreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(stored.size()));
    uint32_t count = 4;
    uint32_t elements[4] = {7, 7, 7, 7};
    blobFixedWordArray(reader, count, elements, 4, "values");
    uint32_t after = 0;
    blobScalar(reader, after, "after");
    reader.cursor.close();
    EXPECT_EQ(count, c.taken) << c.name;
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(elements[i], i < c.taken ? 100 + i : 7u) << c.name << " " << i;
    }
    EXPECT_EQ(after, 0xABCDu) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, FixedArrayReadTest,
                         testing::Values(FixedArrayReadCase{"none", 0, 0}, FixedArrayReadCase{"two", 2, 2},
                                         FixedArrayReadCase{"full", 4, 4}, FixedArrayReadCase{"more", 6, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipConstantTest, AConstantWithCurveDataRoundTripsInBothByteOrders) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    constantTestFill(original);
    for (const uint32_t flags : {0u, kTransferSwapBytes}) {
        DynamicArray<uint8_t> stored = writeObjectStream(original, flags);
        AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
        ByteArrayPagedInput source(&stored);
        if (flags == 0) {
            StreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(stored.size()));
            loaded.transferStreamRead(reader);
            reader.cursor.close();
        } else {
            SwappedStreamReader reader;
            reader.cursor.open(&source, 0, static_cast<uint32_t>(stored.size()));
            loaded.transferStreamReadSwapped(reader);
            reader.cursor.close();
        }
        EXPECT_EQ(constantTestBytes(writeObjectStream(loaded, flags)), constantTestBytes(stored));
        const ClipRuntimeConstant* constant = loaded.getRuntimeConstant();
        ASSERT_NE(constant, nullptr);
        EXPECT_EQ(constant->indexTable[3], 9);
        const ClipCurveData* data = constant->curveData.get();
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->floats.count, 5u);
        EXPECT_FLOAT_EQ(data->floats[4], 1.0f);
        ASSERT_NE(data->descriptors.get(), nullptr);
        EXPECT_EQ(data->descriptors.get()->descriptors.count, 9u);
        EXPECT_EQ(data->descriptors.get()->descriptors[8].words[0], 0x5008u);
        // A clip for the animator is as long as its constant's stop minus its start.
        EXPECT_FLOAT_EQ(loaded.getLength(), 1.5f);
        ClipStatistics statistics;
        loaded.getStatistics(statistics);
        EXPECT_EQ(statistics.constantSize, 16384u);
        EXPECT_EQ(statistics.curveFloatCount, 5u);
        EXPECT_EQ(statistics.curveScalarWord, 77u);
    }
}

TEST(ClipConstantTest, DescriptorsCompleteTheStoredBindingsOnceWithoutDroppingAny) {
    AnimationClipAsset original(kMemLabelDefault, kCreateRegistered);
    constantTestFill(original);
    PropertyBindingKeyArray described;
    AnimationClipAsset::completeBindingsFromConstant(original.getRuntimeConstant(), described);
    ASSERT_EQ(described.size(), 4u);
    EXPECT_EQ(described[0].path, kConstantTestPath);
    EXPECT_EQ(described[0].attribute, kBindingAttributePosition);
    EXPECT_EQ(described[1].attribute, kBindingAttributeRotation);
    EXPECT_EQ(described[1].classId, kBindingClassTransform);
    EXPECT_EQ(described[2].classId, kBindingClassAnimator);
    EXPECT_EQ(described[3].attribute, 0x5008u);
    // Stored: the position key the descriptors give too, and a custom key they cannot describe.
    original.compiledBindings.bindings.pushBack(described[0]);
    original.compiledBindings.bindings.pushBack(PropertyBindingKey{0, 55, 0, 137, 20, 0});
    DynamicArray<uint8_t> stored = writeObjectStream(original, 0);
    TypeTree tree;
    generateTypeTree(original, tree, 0);
    AnimationClipAsset loaded(kMemLabelDefault, kCreateRegistered);
    readObjectConverting(loaded, tree, stored);
    const PropertyBindingKeyArray& bindings = loaded.compiledBindings.bindings;
    ASSERT_EQ(bindings.size(), 5u);
    EXPECT_EQ(bindings[0].attribute, kBindingAttributePosition);
    EXPECT_EQ(bindings[1].customKind, 20);
    EXPECT_EQ(bindings[2].attribute, kBindingAttributeRotation);
    EXPECT_EQ(bindings[4].attribute, 0x5008u);
}

} // namespace
} // namespace vireo
