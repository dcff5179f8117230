// The IT format's compressed sample blocks: codes written bit by bit (least significant first) in blocks
// with their 2-byte lengths, decoded with one and two running sums, the width changes of every width
// range, stereo interleaving by stride, several blocks per channel, and blocks that are damaged or end
// before their data.
#include "audio-engine/modules/ItSampleDecoder.h"
#include "support/TrackerModuleWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vireo {
namespace {

using test::ItBlockWriter;

std::vector<int8_t> decode8(const std::vector<uint8_t>& bytes, uint32_t count, bool doubleDelta,
                            AudioEngineResult* result, uint32_t stride = 1) {
    std::vector<int8_t> out(size_t(count) * stride, 99);
    ItSampleDecoder decoder;
    const uint8_t* cursor = bytes.data();
    *result = decoder.decode8(&cursor, bytes.data() + bytes.size(), out.data(), count, doubleDelta, stride);
    return out;
}

TEST(ItSampleDecoderTest, DeltasSumOnceOrTwice) {
    ItBlockWriter writer;
    // At width 9 a value is 8 bits (bit 8 set would change the width): -1 is 0xFF.
    for (int32_t delta : {1, 2, 3, -1})
        writer.put(uint32_t(delta) & 0xFF, 9);
    std::vector<uint8_t> bytes;
    writer.finish(bytes);
    AudioEngineResult result = 0;
    EXPECT_EQ(decode8(bytes, 4, false, &result), (std::vector<int8_t>{1, 3, 6, 5}));
    EXPECT_EQ(result, kAudioResultOk);
    EXPECT_EQ(decode8(bytes, 4, true, &result), (std::vector<int8_t>{1, 4, 10, 15}));
    EXPECT_EQ(result, kAudioResultOk);
}

TEST(ItSampleDecoderTest, WidthChangesOfEachRangeTakeEffectBeforeTheNextSample) {
    ItBlockWriter writer;
    // Width 9 with bit 8 set: the new width is (v + 1) & 0xFF, here 4.
    writer.put(0x103, 9);
    // Width 4: values are sign-extended from 4 bits.
    writer.put(0x7, 4); // +7
    writer.put(0xF, 4); // -1
    // Width 4 change code (1 << 3), then 3 bits w: w + 1 = 2 is below 4, so width 2.
    writer.put(0x8, 4);
    writer.put(1, 3);
    writer.put(0x1, 2); // +1
    // Width 2 change to 7: w + 1 = 6 is not below 2, so 7.
    writer.put(0x2, 2);
    writer.put(5, 3);
    // Width 7: border (0xFF >> 2) - 4 = 59; 59 + 2 = 61 selects 2 (below 7).
    writer.put(61, 7);
    writer.put(0x3, 2); // -1
    // Back to 8 through width 2's change: w + 1 = 7 gives 8.
    writer.put(0x2, 2);
    writer.put(6, 3);
    // Width 8: border 0x7F - 4 = 123; 123 + 8 = 131 selects 8 + 1 = 9.
    writer.put(131, 8);
    writer.put(0x0FE, 9); // -2
    std::vector<uint8_t> bytes;
    writer.finish(bytes);
    AudioEngineResult result = 0;
    EXPECT_EQ(decode8(bytes, 5, false, &result), (std::vector<int8_t>{7, 6, 7, 6, 4}));
    EXPECT_EQ(result, kAudioResultOk);
}

TEST(ItSampleDecoderTest, StereoSixteenBitChannelsInterleaveByTheirStride) {
    // Left: deltas 100, 200; right: -5, -5 (width 17, sign in bit 16 clear: plain 16-bit values).
    std::vector<uint8_t> bytes;
    ItBlockWriter writer;
    writer.put(100, 17);
    writer.put(200, 17);
    writer.finish(bytes);
    writer.put(0xFFFB, 17);
    writer.put(0xFFFB, 17);
    writer.finish(bytes);
    std::vector<int16_t> out(4, 99);
    ItSampleDecoder decoder;
    const uint8_t* cursor = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    ASSERT_EQ(decoder.decode16(&cursor, end, out.data(), 2, false, 2), kAudioResultOk);
    ASSERT_EQ(decoder.decode16(&cursor, end, out.data() + 1, 2, false, 2), kAudioResultOk);
    EXPECT_EQ(out, (std::vector<int16_t>{100, -5, 300, -10}));
    EXPECT_EQ(cursor, end);
}

TEST(ItSampleDecoderTest, SixteenBitWidthChangesUseFourBitsAndTheWiderBorder) {
    ItBlockWriter writer;
    // Width 17 with bit 16 set: (0x10005 + 1) & 0xFF = 6.
    writer.put(0x10005, 17);
    writer.put(0x3F, 6); // -1
    // Width 6 change (1 << 5), 4 bits: 11 + 1 = 12 (not below 6) gives 13.
    writer.put(0x20, 6);
    writer.put(11, 4);
    // Width 13: border (0xFFFF >> 4) - 8 = 4087; 4087 + 16 selects 16 + 1 = 17.
    writer.put(4087 + 16, 13);
    writer.put(1000, 17);
    std::vector<uint8_t> bytes;
    writer.finish(bytes);
    std::vector<int16_t> out(2, 99);
    ItSampleDecoder decoder;
    const uint8_t* cursor = bytes.data();
    ASSERT_EQ(decoder.decode16(&cursor, bytes.data() + bytes.size(), out.data(), 2, false, 1),
              kAudioResultOk);
    EXPECT_EQ(out, (std::vector<int16_t>{-1, 999}));
}

TEST(ItSampleDecoderTest, ChannelLongerThanABlockContinuesInTheNextBlockWithFreshSums) {
    std::vector<uint8_t> bytes;
    ItBlockWriter writer;
    for (uint32_t i = 0; i < kItBlockSamples8; ++i)
        writer.put(i == 0 ? 5 : 0, 9);
    writer.finish(bytes);
    writer.put(3, 9);
    writer.put(1, 9);
    writer.finish(bytes);
    AudioEngineResult result = 0;
    std::vector<int8_t> out = decode8(bytes, kItBlockSamples8 + 2, false, &result);
    ASSERT_EQ(result, kAudioResultOk);
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[kItBlockSamples8 - 1], 5);
    EXPECT_EQ(out[kItBlockSamples8], 3);
    EXPECT_EQ(out[kItBlockSamples8 + 1], 4);
}

struct DamagedBlockCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t count;
    AudioEngineResult result;
};

std::vector<uint8_t> widthTenBlock() {
    // Width 9 change to (0x109 + 1) & 0xFF = 10: no such width.
    ItBlockWriter writer;
    writer.put(0x109, 9);
    writer.put(0, 10);
    std::vector<uint8_t> bytes;
    writer.finish(bytes);
    return bytes;
}

std::vector<uint8_t> zeroWidthBlock() {
    ItBlockWriter writer;
    writer.put(0x1FF, 9);
    std::vector<uint8_t> bytes;
    writer.finish(bytes);
    return bytes;
}

class ItDamagedBlockTest : public testing::TestWithParam<DamagedBlockCase> {};

TEST_P(ItDamagedBlockTest, DamagedOrShortBlocksEndInTheirResultCodes) {
    const DamagedBlockCase& c = GetParam();
    AudioEngineResult result = 0;
    decode8(c.bytes, c.count, false, &result);
    EXPECT_EQ(result, c.result) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ItDamagedBlockTest,
    testing::Values(DamagedBlockCase{"widthTen", widthTenBlock(), 4, kAudioResultUnsupportedFormat},
                    DamagedBlockCase{"widthZero", zeroWidthBlock(), 4, kAudioResultUnsupportedFormat},
                    DamagedBlockCase{"noLength", {0x05}, 4, kAudioResultEndOfFile},
                    DamagedBlockCase{"lengthPastTheData", {0x40, 0x00, 1, 2, 3}, 4, kAudioResultEndOfFile},
                    // A block that holds fewer codes than samples reads zero bits past its data.
                    DamagedBlockCase{"fewerCodesThanSamples", {0x02, 0x00, 0x05, 0x00}, 40, kAudioResultOk},
                    DamagedBlockCase{"secondBlockMissing",
                                     {0x02, 0x00, 0x05, 0x00},
                                     kItBlockSamples8 + 1,
                                     kAudioResultEndOfFile}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ItSampleDecoderTest, MissingBuffersAreRefusedAndNoSamplesDecodeAtOnce) {
    std::vector<uint8_t> bytes = {0x02, 0x00, 0x05, 0x00};
    ItSampleDecoder decoder;
    int8_t out[4] = {};
    const uint8_t* cursor = bytes.data();
    const uint8_t* end = bytes.data() + bytes.size();
    const uint8_t* none = nullptr;
    EXPECT_EQ(decoder.decode8(&cursor, end, nullptr, 4, false, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(decoder.decode8(nullptr, end, out, 4, false, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(decoder.decode8(&none, end, out, 4, false, 1), kAudioResultInvalidParameter);
    EXPECT_EQ(decoder.decode8(&cursor, end, out, 0, false, 1), kAudioResultOk);
    EXPECT_EQ(cursor, bytes.data());
}

} // namespace
} // namespace vireo
