// Transfers of the colour gradient and the keyframe curve: their stored bytes, the byte-swapped reads (the
// gradient's key bytes keep their order, every curve word is swapped on its own), the repair and cache
// invalidation after reads, counts the stream cannot hold, keys borrowed from resident memory (and copied
// and turned around when they are of the other byte order), the converting read with the written tree, and
// the caches of a new curve (invalid, ending at 0) and of a read one (invalid, keeping their ends).
#include "serialize/CurveTransfers.h"

#include "serialize/ConvertingReader.h"
#include "serialize/PagedSources.h"
#include "serialize/PagedStream.h"
#include "serialize/PrimitiveTypeNames.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "serialize/TransferFlags.h"
#include "serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace vireo {

namespace {

template <typename Write> std::vector<uint8_t> curveTransfersTestWrite(bool swapped, Write&& write) {
    DynamicArray<uint8_t> out;
    ByteArrayPagedOutput sink(&out);
    StreamWriter writer(swapped ? kTransferSwapBytes : 0);
    writer.cursor.open(&sink);
    write(writer);
    EXPECT_TRUE(writer.cursor.finish());
    return std::vector<uint8_t>(out.begin(), out.end());
}

// Reads the bytes; false when the cursor failed.
template <typename Read> bool curveTransfersTestRead(const std::vector<uint8_t>& stored, Read&& read) {
    DynamicArray<uint8_t> bytes;
    for (uint8_t b : stored) {
        bytes.pushBack(b);
    }
    ByteArrayPagedInput source(&bytes);
    StreamReader reader;
    reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
    read(reader);
    return !reader.cursor.hasFailed();
}

void curveTransfersTestPush(std::vector<uint8_t>& out, uint32_t word) {
    uint8_t raw[4];
    std::memcpy(raw, &word, 4);
    out.insert(out.end(), raw, raw + 4);
}

ColorGradient curveTransfersTestGradient() {
    ColorGradient gradient;
    const GradientColorKey colors[3] = {{{1, 0, 0, 1}, 0.0f}, {{0, 0.5f, 0, 1}, 0.25f}, {{0, 0, 1, 1}, 1.0f}};
    const GradientAlphaKey alphas[2] = {{0.0f, 0.1f}, {1.0f, 0.9f}};
    gradient.setKeys(colors, 3, alphas, 2);
    return gradient;
}

bool curveTransfersTestSameGradient(const ColorGradient& a, const ColorGradient& b) {
    return std::memcmp(a.keys, b.keys, sizeof(a.keys)) == 0 &&
           std::memcmp(a.colorTimes, b.colorTimes, sizeof(a.colorTimes)) == 0 &&
           std::memcmp(a.alphaTimes, b.alphaTimes, sizeof(a.alphaTimes)) == 0 &&
           a.colorKeyCount == b.colorKeyCount && a.alphaKeyCount == b.alphaKeyCount;
}

KeyframeCurve curveTransfersTestCurve() {
    KeyframeCurve curve;
    Keyframe first(0.0f, 1.0f);
    first.outSlope = 2.0f;
    Keyframe second(2.0f, -3.0f);
    second.inSlope = 0.5f;
    curve.addKey(first);
    curve.addKey(second);
    curve.setPreWrapMode(2);
    curve.setPostWrapMode(4);
    return curve;
}

bool curveTransfersTestSameCurve(const KeyframeCurve& a, const KeyframeCurve& b) {
    return a.keys.size() == b.keys.size() && a.preWrapMode == b.preWrapMode &&
           a.postWrapMode == b.postWrapMode &&
           (a.keys.empty() ||
            std::memcmp(a.keys.data(), b.keys.data(), a.keys.size() * sizeof(Keyframe)) == 0);
}

} // namespace

TEST(CurveTransfersTest, AGradientIsItsKeyWordsTimesAndCountsPaddedToFour) {
    const ColorGradient gradient = curveTransfersTestGradient();
    const std::vector<uint8_t> stored = curveTransfersTestWrite(
        false, [&](StreamWriter& w) { transferColorGradientStreamWrite(w, gradient); });
    ASSERT_EQ(stored.size(), 68u);
    EXPECT_EQ(std::memcmp(stored.data(), gradient.keys, 32), 0);
    EXPECT_EQ(std::memcmp(stored.data() + 32, gradient.colorTimes, 16), 0);
    EXPECT_EQ(std::memcmp(stored.data() + 48, gradient.alphaTimes, 16), 0);
    EXPECT_EQ(stored[64], 3);
    EXPECT_EQ(stored[65], 2);
    EXPECT_EQ(stored[66], 0);
    EXPECT_EQ(stored[67], 0);
}

TEST(CurveTransfersTest, ASwappedGradientKeepsItsKeyBytesAndSwapsItsTimes) {
    const ColorGradient gradient = curveTransfersTestGradient();
    const std::vector<uint8_t> stored = curveTransfersTestWrite(
        true, [&](StreamWriter& w) { transferColorGradientStreamWrite(w, gradient); });
    EXPECT_EQ(std::memcmp(stored.data(), gradient.keys, 32), 0);
    EXPECT_EQ(stored[32 + 2], gradient.colorTimes[1] >> 8);
    EXPECT_EQ(stored[32 + 3], gradient.colorTimes[1] & 0xff);
    ColorGradient read;
    EXPECT_TRUE(curveTransfersTestRead(
        stored, [&](StreamReader& r) { transferColorGradientStreamReadSwapped(r, read); }));
    EXPECT_TRUE(curveTransfersTestSameGradient(read, gradient));
}

TEST(CurveTransfersTest, ReadingAGradientRepairsDamagedCounts) {
    ColorGradient gradient = curveTransfersTestGradient();
    std::vector<uint8_t> stored = curveTransfersTestWrite(
        false, [&](StreamWriter& w) { transferColorGradientStreamWrite(w, gradient); });
    stored[64] = 200; // more colour keys than a gradient holds
    stored[65] = 1;   // fewer alpha keys than two
    ColorGradient read;
    EXPECT_TRUE(
        curveTransfersTestRead(stored, [&](StreamReader& r) { transferColorGradientStreamRead(r, read); }));
    EXPECT_EQ(read.colorKeyCount, kMaxGradientKeys);
    EXPECT_EQ(read.alphaKeyCount, 2);
    EXPECT_EQ(read.alphaTimes[0], 0);
    EXPECT_EQ(read.alphaTimes[1], 65535);
}

TEST(CurveTransfersTest, ACurveWithoutKeysIsTwelveBytesAndReadsBackEmptyWithInvalidCaches) {
    KeyframeCurve empty;
    const std::vector<uint8_t> stored =
        curveTransfersTestWrite(false, [&](StreamWriter& w) { transferKeyframeCurveStreamWrite(w, empty); });
    std::vector<uint8_t> expected;
    for (uint32_t word : {0u, static_cast<uint32_t>(kWrapClamp), static_cast<uint32_t>(kWrapClamp)}) {
        curveTransfersTestPush(expected, word);
    }
    EXPECT_EQ(stored, expected);
    // A curve whose cache holds a segment of its old keys forgets it.
    KeyframeCurve read = curveTransfersTestCurve();
    read.evaluate(1.0f);
    EXPECT_TRUE(
        curveTransfersTestRead(stored, [&](StreamReader& r) { transferKeyframeCurveStreamRead(r, read); }));
    EXPECT_EQ(read.keyCount(), 0);
    EXPECT_EQ(read.cache.index, 0);
    EXPECT_EQ(read.clampCache.index, 0);
    EXPECT_TRUE(std::isinf(read.cache.start));
}

TEST(CurveTransfersTest, ANewCurvesCachesEndAtZeroAndAReadKeepsTheEndItFinds) {
    const KeyframeCurve fresh;
    for (const CurveCache<float>* cache : {&fresh.cache, &fresh.clampCache}) {
        EXPECT_EQ(cache->index, 0);
        EXPECT_EQ(cache->start, std::numeric_limits<float>::infinity());
        EXPECT_EQ(cache->end, 0.0f);
    }
    // Both caches hold a segment of the old keys when the read comes: [0, 2) for the wrapping one and the
    // constant after the last key, up to +infinity, for the clamped one.
    KeyframeCurve read = curveTransfersTestCurve();
    read.evaluate(1.0f);
    read.evaluateClamped(5.0f);
    const float ends[2] = {read.cache.end, read.clampCache.end};
    ASSERT_EQ(ends[0], 2.0f);
    ASSERT_EQ(ends[1], std::numeric_limits<float>::infinity());
    const std::vector<uint8_t> stored = curveTransfersTestWrite(
        false, [&](StreamWriter& w) { transferKeyframeCurveStreamWrite(w, curveTransfersTestCurve()); });
    ASSERT_TRUE(
        curveTransfersTestRead(stored, [&](StreamReader& r) { transferKeyframeCurveStreamRead(r, read); }));
    const CurveCache<float>* caches[2] = {&read.cache, &read.clampCache};
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(caches[k]->index, 0);
        EXPECT_EQ(caches[k]->start, std::numeric_limits<float>::infinity());
        EXPECT_EQ(caches[k]->end, ends[k]);
    }
    // No time hits an invalid cache, whatever its end: the value comes from the keys read.
    EXPECT_FLOAT_EQ(read.evaluate(0.0f), 1.0f);
    EXPECT_FLOAT_EQ(read.evaluateClamped(5.0f), -3.0f);
}

TEST(CurveTransfersTest, ASwappedCurveSwapsEveryKeyWordOnItsOwn) {
    const KeyframeCurve curve = curveTransfersTestCurve();
    const std::vector<uint8_t> plain =
        curveTransfersTestWrite(false, [&](StreamWriter& w) { transferKeyframeCurveStreamWrite(w, curve); });
    const std::vector<uint8_t> swapped =
        curveTransfersTestWrite(true, [&](StreamWriter& w) { transferKeyframeCurveStreamWrite(w, curve); });
    ASSERT_EQ(plain.size(), 4u + 2 * 16 + 8);
    ASSERT_EQ(swapped.size(), plain.size());
    for (size_t word = 0; word < plain.size() / 4; ++word) {
        for (size_t b = 0; b < 4; ++b) {
            EXPECT_EQ(swapped[4 * word + b], plain[4 * word + 3 - b]) << word;
        }
    }
    KeyframeCurve read;
    EXPECT_TRUE(curveTransfersTestRead(
        swapped, [&](StreamReader& r) { transferKeyframeCurveStreamReadSwapped(r, read); }));
    EXPECT_TRUE(curveTransfersTestSameCurve(read, curve));
}

TEST(CurveTransfersTest, AKeyCountBeyondTheStreamIsRefusedBeforeAnythingIsAllocated) {
    std::vector<uint8_t> stored;
    for (uint32_t word : {0x10000000u, 2u, 2u}) {
        curveTransfersTestPush(stored, word);
    }
    KeyframeCurve read = curveTransfersTestCurve();
    EXPECT_FALSE(
        curveTransfersTestRead(stored, [&](StreamReader& r) { transferKeyframeCurveStreamRead(r, read); }));
    EXPECT_EQ(read.keyCount(), 0);
}

// In the resident mode the count and offset follow in the stream and the keys lie in the side data. Native
// keys are borrowed in place; keys of the other byte order are copied into the curve and swapped word by
// word (borrowing them would read 1.0 as 4.6e-41).
TEST(CurveTransfersTest, ResidentKeysAreBorrowedNativeAndCopiedSwappedWhenOfTheOtherByteOrder) {
    const KeyframeCurve curve = curveTransfersTestCurve();
    for (bool swapped : {false, true}) {
        std::vector<uint8_t> resident(8, 0);
        for (const Keyframe& key : curve.keys) {
            const float members[4] = {key.time, key.value, key.inSlope, key.outSlope};
            for (float member : members) {
                uint32_t word;
                std::memcpy(&word, &member, 4);
                curveTransfersTestPush(resident, swapped ? __builtin_bswap32(word) : word);
            }
        }
        std::vector<uint8_t> stored;
        for (uint32_t word :
             {2u, 8u, static_cast<uint32_t>(curve.preWrapMode), static_cast<uint32_t>(curve.postWrapMode)}) {
            curveTransfersTestPush(stored, swapped ? __builtin_bswap32(word) : word);
        }
        ResourceSideData side(String("keys.bin"), true);
        side.data = resident.data();
        side.size = static_cast<uint32_t>(resident.size());
        KeyframeCurve read;
        EXPECT_TRUE(curveTransfersTestRead(stored, [&](StreamReader& r) {
            r.cursor.setSideData(&side, nullptr, nullptr);
            r.cursor.currentSideData = &side;
            r.residentReference = true;
            if (swapped) {
                transferKeyframeCurveStreamReadSwapped(r, read);
            } else {
                transferKeyframeCurveStreamRead(r, read);
            }
        }));
        EXPECT_TRUE(curveTransfersTestSameCurve(read, curve)) << swapped;
        EXPECT_EQ(read.keys.ownsStorage(), swapped);
        EXPECT_EQ(read.keys.data() == reinterpret_cast<Keyframe*>(resident.data() + 8), !swapped);
        EXPECT_EQ(read.evaluate(0.0f), 1.0f) << swapped;
        read.keys.freeStorage();
        side.data = nullptr; // not the record's own block
    }
}

class CurveTransfersConvertingTest : public testing::TestWithParam<bool> {};

TEST_P(CurveTransfersConvertingTest, TheConvertingReadWithTheWrittenTreeGivesBothValues) {
    const bool swapped = GetParam();
    ColorGradient gradient = curveTransfersTestGradient();
    KeyframeCurve curve = curveTransfersTestCurve();
    const std::vector<uint8_t> stored = curveTransfersTestWrite(swapped, [&](StreamWriter& w) {
        transferColorGradientStreamWrite(w, gradient);
        transferKeyframeCurveStreamWrite(w, curve);
    });
    TypeTreeNode tree;
    {
        TypeTreeBuilder builder(&tree, 0, nullptr, 0);
        builder.beginNode(kRootFieldName, "Holder", nullptr, 0);
        builder.beginNode("gradient", kColorGradientTypeName, nullptr, 0);
        transferColorGradientTypeTree(builder, gradient);
        builder.endNode();
        builder.beginNode("curve", kKeyframeCurveTypeName, nullptr, 0);
        transferKeyframeCurveTypeTree(builder, curve);
        builder.endNode();
        builder.endNode();
    }
    DynamicArray<uint8_t> bytes;
    for (uint8_t b : stored) {
        bytes.pushBack(b);
    }
    const uint32_t length = static_cast<uint32_t>(bytes.size());
    ByteArrayPagedInput input(&bytes);
    ConvertingReader reader;
    reader.initialize(&tree, 0, length, swapped ? kTransferSwapBytes : 0).open(&input, 0, length);
    ASSERT_NE(reader.beginField(kRootFieldName, "Holder", nullptr, true), kFieldMissing);
    ColorGradient readGradient;
    ASSERT_NE(reader.beginField("gradient", kColorGradientTypeName, nullptr, true), kFieldMissing);
    transferColorGradientConvertingRead(reader, readGradient);
    reader.endField();
    KeyframeCurve readCurve;
    ASSERT_NE(reader.beginField("curve", kKeyframeCurveTypeName, nullptr, true), kFieldMissing);
    transferKeyframeCurveConvertingRead(reader, readCurve);
    reader.endField();
    reader.endField();
    EXPECT_FALSE(reader.hasFailed());
    reader.cursor.close();
    EXPECT_TRUE(curveTransfersTestSameGradient(readGradient, gradient));
    EXPECT_TRUE(curveTransfersTestSameCurve(readCurve, curve));
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, CurveTransfersConvertingTest, testing::Values(false, true));

} // namespace vireo
