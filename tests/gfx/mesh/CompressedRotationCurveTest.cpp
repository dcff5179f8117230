// Compressed rotation curves: key times as integer steps (shifted to start at 0 when a key is negative),
// shared and separate slopes, the empty curve, the stored form in both byte orders, and damaged records
// whose arrays do not describe the same keys, which decompress to no keys instead of writing past them.
#include "gfx/mesh/CompressedRotationCurve.h"

#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"
#include "support/ReportCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireo {

namespace {

// One step of the key time grid, in the curve's own time unit. Times are stored as whole steps, so
// a decoded time is compared with this much slack, not for equality.
constexpr float kStep = static_cast<float>(1.0 / kRotationCurveTimeSteps);
// A compressed quaternion's components carry 9 or 10 bits; the rebuilt one inherits their error.
constexpr float kQuaternionTolerance = 0.01f;

// Divides by the length without testing for zero. The calls here keep w at 0.9 before scaling, so
// the length cannot vanish.
Quaternion normalized(float x, float y, float z, float w) {
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion{x / length, y / length, z / length, w / length};
}

// Builds a curve whose keys differ from one another, so that keys decoded in the wrong order would
// show. The two wrap modes also differ, which exposes a swap of one for the other.
NamedRotationCurve makeCurve(const std::vector<float>& times) {
    NamedRotationCurve named;
    named.path = "Hips/Spine";
    for (size_t i = 0; i < times.size(); ++i) {
        QuaternionKeyframe key;
        key.time = times[i];
        key.value = normalized(0.1f * static_cast<float>(i), 0.3f, -0.2f, 0.9f);
        // The y slope changes with the key: 0, -0.25, -0.5 for the first three. In and out slopes
        // start equal, and a test that needs them stored separately edits one component
        // afterwards.
        key.inSlope = Quaternion{0.5f, -0.25f * static_cast<float>(i), 0.0f, 1.0f};
        key.outSlope = key.inSlope;
        named.curve.keys.pushBack(key);
    }
    named.curve.preWrapMode = kWrapRepeat;
    named.curve.postWrapMode = kWrapPingPong;
    return named;
}

// Compares component by component, so q and -q count as different although they describe the same
// rotation. Decompression therefore has to keep the sign as well as the rotation.
void expectNear(const Quaternion& a, const Quaternion& b, float tolerance) {
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
    EXPECT_NEAR(a.w, b.w, tolerance);
}

// Takes the record by non-const reference because the same transfer function also fills a record
// when it is handed a reader. The cursor is finished before the bytes are returned, since the
// writer reaches them only through the paged sink.
DynamicArray<uint8_t> writeRecord(CompressedRotationCurve& record, uint32_t flags) {
    DynamicArray<uint8_t> out;
    ByteArrayPagedOutput sink(&out);
    StreamWriter writer(flags);
    writer.cursor.open(&sink);
    transferCompressedRotationCurve(writer, record);
    writer.cursor.finish();
    return out;
}

} // namespace

TEST(CompressedRotationCurveTest, KeyTimesStoreStepDifferencesFromTheEarlierOfZeroAndTheFirstKey) {
    const uint32_t half = static_cast<uint32_t>(kRotationCurveTimeSteps / 2);
    struct Case {
        std::vector<float> times;
        std::vector<uint32_t> differences;
        std::vector<float> decoded;
    };
    // The base is min(0, first time). A first key at 0.25 keeps its offset as a first difference
    // of half / 2. A first key at -0.25 becomes the base instead: its difference is 0, the gap to
    // 0.0 is half / 2, the gap to 0.75 is 3 * half / 2, and the decoded times are all 0.25 later
    // than the source's.
    const Case cases[] = {
        {{0.0f, 0.5f, 1.0f}, {0, half, half}, {0.0f, 0.5f, 1.0f}},
        {{0.25f, 0.5f}, {half / 2, half / 2}, {0.25f, 0.5f}},
        {{-0.25f, 0.0f, 0.75f}, {0, half / 2, 3 * half / 2}, {0.0f, 0.25f, 1.0f}},
    };
    for (const Case& c : cases) {
        const NamedRotationCurve source = makeCurve(c.times);
        CompressedRotationCurve record;
        record.compress(source);
        // Has to stop the test on a mismatch: the array unpacked into below is sized from the
        // expected differences, while the unpacking goes by the record's own count.
        ASSERT_EQ(record.times.count, c.differences.size());
        std::vector<uint32_t> differences(c.differences.size());
        ASSERT_TRUE(record.times.unpackU32(differences.data()));
        EXPECT_EQ(differences, c.differences);
        NamedRotationCurve decoded;
        ASSERT_TRUE(record.decompress(decoded));
        ASSERT_EQ(decoded.curve.keyCount(), static_cast<int>(c.decoded.size()));
        for (size_t i = 0; i < c.decoded.size(); ++i) {
            EXPECT_NEAR(decoded.curve.keys[i].time, c.decoded[i], kStep) << i;
            // The values are compared with the source key of the same index even in the shifted
            // case, because the shift touches times only.
            expectNear(decoded.curve.keys[i].value, source.curve.keys[i].value, kQuaternionTolerance);
        }
    }
}

TEST(CompressedRotationCurveTest, SlopesAreStoredOnceWhenEveryKeyAgreesAndTwiceOtherwise) {
    NamedRotationCurve shared = makeCurve({0.0f, 1.0f, 2.0f});
    NamedRotationCurve separate = shared;
    // One differing component in one key is enough to make the record keep both slope sets. The
    // new value 0.75 lies between the smallest slope component, -0.5, and the largest, 1.0, so the
    // span of the slopes stays the same in both cases.
    separate.curve.keys[1].outSlope.z = 0.75f;
    struct Case {
        const NamedRotationCurve* source;
        uint32_t storedSlopes;
    };
    // Three keys of four components give 12 stored numbers when in and out slopes agree, and 24
    // when both sets are kept.
    for (const Case& c : {Case{&shared, 12}, Case{&separate, 24}}) {
        CompressedRotationCurve record;
        record.compress(*c.source);
        EXPECT_EQ(record.slopes.count, c.storedSlopes);
        EXPECT_EQ(record.slopes.bitsPerValue, kRotationCurveSlopeBits);
        NamedRotationCurve decoded;
        ASSERT_TRUE(record.decompress(decoded));
        // The permitted error grows with the stored range: a span of 1.5 over 63 intervals is
        // about 0.024. The small constant leaves room for float rounding on top.
        const float tolerance = record.slopes.range / 63.0f + 1e-6f;
        for (int i = 0; i < 3; ++i) {
            const QuaternionKeyframe& key = decoded.curve.keys[static_cast<size_t>(i)];
            expectNear(key.inSlope, c.source->curve.keys[static_cast<size_t>(i)].inSlope, tolerance);
            expectNear(key.outSlope, c.source->curve.keys[static_cast<size_t>(i)].outSlope, tolerance);
        }
        // With one shared set both slopes come from the same stored number, so they must match
        // exactly and not merely within the tolerance.
        if (c.source == &shared) {
            const QuaternionKeyframe& key = decoded.curve.keys[1];
            EXPECT_EQ(key.inSlope.y, key.outSlope.y);
        }
    }
}

// With a range of zero the packed numbers add nothing to the base value, so slopes come back
// exactly. 0.375 is 3/8, which a float holds without rounding, so equality is a fair test.
TEST(CompressedRotationCurveTest, EqualSlopesReconstructExactly) {
    NamedRotationCurve source = makeCurve({0.0f, 1.0f});
    for (QuaternionKeyframe& key : source.curve.keys) {
        key.inSlope = key.outSlope = Quaternion{0.375f, 0.375f, 0.375f, 0.375f};
    }
    CompressedRotationCurve record;
    record.compress(source);
    EXPECT_EQ(record.slopes.range, 0.0f);
    NamedRotationCurve decoded;
    ASSERT_TRUE(record.decompress(decoded));
    for (const QuaternionKeyframe& key : decoded.curve.keys) {
        EXPECT_EQ(key.inSlope.x, 0.375f);
        EXPECT_EQ(key.outSlope.w, 0.375f);
    }
}

TEST(CompressedRotationCurveTest, ACurveWithoutKeysKeepsItsWrapModesAndPath) {
    const NamedRotationCurve source = makeCurve({});
    CompressedRotationCurve record;
    record.compress(source);
    EXPECT_EQ(record.times.count, 0u);
    EXPECT_TRUE(record.times.bytes.empty());
    EXPECT_EQ(record.values.count, 0u);
    EXPECT_EQ(record.slopes.count, 0u);
    // The target starts with two keys and another path, so the checks below fail if decompression
    // leaves any old content in place.
    NamedRotationCurve decoded = makeCurve({0.0f, 1.0f});
    decoded.path = "elsewhere";
    ASSERT_TRUE(record.decompress(decoded));
    EXPECT_EQ(decoded.curve.keyCount(), 0);
    EXPECT_EQ(decoded.curve.preWrapMode, kWrapRepeat);
    EXPECT_EQ(decoded.curve.postWrapMode, kWrapPingPong);
    EXPECT_STREQ(decoded.path.c_str(), "Hips/Spine");
}

TEST(CompressedRotationCurveTest, StoredRecordsReadBackInBothByteOrders) {
    NamedRotationCurve source = makeCurve({0.0f, 0.125f, 0.5f, 2.0f});
    // Makes in and out slopes differ at key 2, so both sets are stored: 4 keys x 4 components x 2
    // = 32. At -1.5 it is also the lowest slope component, the highest being 1.0.
    source.curve.keys[2].outSlope.x = -1.5f;
    CompressedRotationCurve record;
    record.compress(source);
    // Zero writes and reads in the machine's own byte order, and the swap flag in the opposite
    // one. The record itself is the same for both passes.
    for (uint32_t flags : {0u, kTransferSwapBytes}) {
        DynamicArray<uint8_t> bytes = writeRecord(record, flags);
        // The stored form ends on a four-byte boundary, whatever the lengths of the path and the
        // packed arrays.
        EXPECT_EQ(bytes.size() % 4, 0u);
        ByteArrayPagedInput input(&bytes);
        CompressedRotationCurve read;
        // The reader's type has to agree with the flags the bytes were written with: swapping is
        // chosen by using a different reader class as well as by the flag.
        if (flags != 0) {
            SwappedStreamReader reader(flags);
            reader.cursor.open(&input, 0, static_cast<uint32_t>(bytes.size()));
            transferCompressedRotationCurve(reader, read);
            EXPECT_FALSE(reader.cursor.hasFailed());
        } else {
            StreamReader reader(flags);
            reader.cursor.open(&input, 0, static_cast<uint32_t>(bytes.size()));
            transferCompressedRotationCurve(reader, read);
            EXPECT_FALSE(reader.cursor.hasFailed());
        }
        EXPECT_EQ(read.times.count, record.times.count);
        EXPECT_EQ(read.slopes.count, 32u);
        EXPECT_EQ(read.preInfinity, record.preInfinity);
        EXPECT_EQ(read.postInfinity, record.postInfinity);
        NamedRotationCurve decoded;
        ASSERT_TRUE(read.decompress(decoded));
        ASSERT_EQ(decoded.curve.keyCount(), 4);
        EXPECT_STREQ(decoded.path.c_str(), "Hips/Spine");
        // Key 3 is reached by adding up all the stored differences, so an error in an earlier one
        // would show here as well.
        EXPECT_NEAR(decoded.curve.keys[3].time, 2.0f, kStep);
        expectNear(decoded.curve.keys[3].value, source.curve.keys[3].value, kQuaternionTolerance);
        EXPECT_NEAR(decoded.curve.keys[2].outSlope.x, -1.5f, read.slopes.range / 63.0f);
    }
}

TEST(CompressedRotationCurveTest, RecordsWhoseArraysDescribeOtherKeysDecompressToNoKeys) {
    const NamedRotationCurve source = makeCurve({0.0f, 1.0f, 2.0f});
    CompressedRotationCurve good;
    good.compress(source);
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*damage)(CompressedRotationCurve&);
    };
    // The good record has 3 times, 3 values and 12 slopes. Counts of 2 and 40 miss the times on
    // either side, and 5 slopes fit neither 12 nor 24. The last two cases leave the counts alone
    // and break the match with the bytes: three times of 32 bits would need 12 bytes.
    const Case cases[] = {
        {"fewer values than times", [](CompressedRotationCurve& r) { r.values.count = 2; }},
        {"more values than times", [](CompressedRotationCurve& r) { r.values.count = 40; }},
        {"slopes for other keys", [](CompressedRotationCurve& r) { r.slopes.count = 5; }},
        {"values past their bytes", [](CompressedRotationCurve& r) { r.values.bytes.resize(8); }},
        {"times past their bytes", [](CompressedRotationCurve& r) { r.times.bitsPerValue = 32; }},
    };
    for (const Case& c : cases) {
        // Each case damages a fresh copy, so one kind of damage cannot hide behind another.
        CompressedRotationCurve damaged = good;
        c.damage(damaged);
        // Starts with one key, so a count of zero afterwards shows that a refused record empties
        // the target instead of leaving it as it was.
        NamedRotationCurve decoded = makeCurve({0.0f});
        ReportCapture reports;
        EXPECT_FALSE(damaged.decompress(decoded)) << c.what;
        EXPECT_GE(reports.count(), 1u) << c.what;
        EXPECT_EQ(decoded.curve.keyCount(), 0) << c.what;
        // The target had this path before the call too, so the check is that a refusal does not
        // lose or garble it.
        EXPECT_STREQ(decoded.path.c_str(), "Hips/Spine") << c.what;
    }
}

} // namespace vireo
