// Covers the resident form of the clip's vector and quaternion curves: the stream holds the key count and
// the keys' offset in the resident block, whose keys lie at their stored sizes (40 and 52 bytes, the
// in-memory sizes). Native keys are borrowed in place; keys of the other byte order are copied into the
// curve and swapped word by word; a range past the block is reported and leaves the curve without keys.
#include "animation/clips/VectorCurveTransfers.h"
#include "serialize/PagedSources.h"
#include "serialize/PagedStream.h"
#include "serialize/StreamReader.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kResidentTestLead = 8;

void residentTestPush(std::vector<uint8_t>& out, uint32_t word, bool swapped) {
    if (swapped) {
        word = __builtin_bswap32(word);
    }
    uint8_t raw[4];
    std::memcpy(raw, &word, 4);
    out.insert(out.end(), raw, raw + 4);
}

// The resident block: a lead of zero bytes, then the keys' words in the asked byte order.
template <typename T> std::vector<uint8_t> residentTestBlock(const AnimationCurve<T>& curve, bool swapped) {
    std::vector<uint8_t> block(kResidentTestLead, 0);
    for (const AnimationKey<T>& key : curve.keys) {
        uint32_t words[sizeof(AnimationKey<T>) / 4];
        std::memcpy(words, &key, sizeof(words));
        for (uint32_t word : words) {
            residentTestPush(block, word, swapped);
        }
    }
    return block;
}

// Reads the stream words (count, offset, wrap modes) with the block as the record's resident data.
template <typename T>
bool residentTestRead(const std::vector<uint32_t>& streamWords, std::vector<uint8_t>& block, bool swapped,
                      AnimationCurve<T>& read) {
    std::vector<uint8_t> stream;
    for (uint32_t word : streamWords) {
        residentTestPush(stream, word, swapped);
    }
    DynamicArray<uint8_t> bytes;
    for (uint8_t b : stream) {
        bytes.pushBack(b);
    }
    ByteArrayPagedInput source(&bytes);
    ResourceSideData side(String("curves.res"), true);
    side.data = block.data();
    side.size = static_cast<uint32_t>(block.size());
    bool failed = false;
    if (swapped) {
        SwappedStreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        reader.cursor.setSideData(&side, nullptr, nullptr);
        reader.cursor.currentSideData = &side;
        reader.residentReference = true;
        transferVectorCurve(reader, read);
        failed = reader.cursor.hasFailed();
    } else {
        StreamReader reader;
        reader.cursor.open(&source, 0, static_cast<uint32_t>(bytes.size()));
        reader.cursor.setSideData(&side, nullptr, nullptr);
        reader.cursor.currentSideData = &side;
        reader.residentReference = true;
        transferVectorCurve(reader, read);
        failed = reader.cursor.hasFailed();
    }
    side.data = nullptr; // the test's block, not the record's own
    return !failed;
}

Vector3Curve residentTestVectorCurve() {
    Vector3Curve curve;
    Vector3Keyframe first(0.0f, Vector3{1.0f, 2.0f, 3.0f});
    first.outSlope = Vector3{0.5f, 0.0f, -1.0f};
    curve.addKey(first);
    curve.addKey(Vector3Keyframe(1.5f, Vector3{-4.0f, 5.0f, 6.0f}));
    curve.preWrapMode = 2;
    curve.postWrapMode = 4;
    return curve;
}

QuaternionCurve residentTestQuaternionCurve() {
    QuaternionCurve curve;
    curve.addKey(QuaternionKeyframe(0.0f, Quaternion{0.0f, 0.0f, 0.0f, 1.0f}));
    QuaternionKeyframe second(0.75f, Quaternion{0.0f, 0.6f, 0.0f, 0.8f});
    second.inSlope = Quaternion{0.1f, 0.2f, 0.3f, 0.4f};
    curve.addKey(second);
    curve.addKey(QuaternionKeyframe(2.0f, Quaternion{0.6f, 0.0f, 0.0f, 0.8f}));
    curve.preWrapMode = 8;
    curve.postWrapMode = 1;
    return curve;
}

template <typename T> void residentTestReadsBothByteOrders(const AnimationCurve<T>& curve) {
    const uint32_t count = static_cast<uint32_t>(curve.keys.size());
    for (const bool swapped : {false, true}) {
        std::vector<uint8_t> block = residentTestBlock(curve, swapped);
        AnimationCurve<T> read;
        ASSERT_TRUE(residentTestRead<T>({count, kResidentTestLead, static_cast<uint32_t>(curve.preWrapMode),
                                         static_cast<uint32_t>(curve.postWrapMode)},
                                        block, swapped, read));
        ASSERT_EQ(read.keys.size(), curve.keys.size()) << swapped;
        EXPECT_EQ(std::memcmp(read.keys.data(), curve.keys.data(), count * sizeof(AnimationKey<T>)), 0)
            << swapped;
        EXPECT_EQ(read.preWrapMode, curve.preWrapMode);
        EXPECT_EQ(read.postWrapMode, curve.postWrapMode);
        // Borrowing swapped keys would hand out words in the wrong order.
        EXPECT_EQ(read.keys.ownsStorage(), swapped);
        EXPECT_EQ(reinterpret_cast<const uint8_t*>(read.keys.data()) == block.data() + kResidentTestLead,
                  !swapped);
        if (!swapped) {
            // The block is the test's: the curve must not free it.
            read.keys.freeStorage();
        }
    }
}

template <typename T> void residentTestRefusesRangesPastTheBlock(const AnimationCurve<T>& curve) {
    const uint32_t count = static_cast<uint32_t>(curve.keys.size());
    const uint32_t size = kResidentTestLead + count * static_cast<uint32_t>(sizeof(AnimationKey<T>));
    struct Case {
        uint32_t count;
        uint32_t offset;
    };
    // One key too many, an offset one byte too far, and a count whose byte size passes 32 bits.
    const Case cases[] = {{count + 1, kResidentTestLead}, {count, kResidentTestLead + 1}, {0x40000000u, 0}};
    for (const Case& c : cases) {
        for (const bool swapped : {false, true}) {
            std::vector<uint8_t> block = residentTestBlock(curve, swapped);
            ASSERT_EQ(block.size(), size);
            ReportCapture reports;
            AnimationCurve<T> read;
            residentTestRead<T>({c.count, c.offset, 0, 0}, block, swapped, read);
            EXPECT_EQ(read.keys.size(), 0u) << c.count << " " << c.offset;
            EXPECT_TRUE(reports.contains("lies outside")) << c.count << " " << c.offset;
        }
    }
}

TEST(VectorCurveResidentTest, VectorAndQuaternionKeysAreBorrowedNativeAndSwappedIntoTheirOwnStorage) {
    residentTestReadsBothByteOrders(residentTestVectorCurve());
    residentTestReadsBothByteOrders(residentTestQuaternionCurve());
}

TEST(VectorCurveResidentTest, ARangePastTheResidentBlockIsReportedAndLeavesNoKeys) {
    residentTestRefusesRangesPastTheBlock(residentTestVectorCurve());
    residentTestRefusesRangesPastTheBlock(residentTestQuaternionCurve());
}

} // namespace
} // namespace vireo
