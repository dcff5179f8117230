// The DXBC container: the checksum against the test's own rendering of it (the whole message padded at
// once, with the round constants computed from the sine), remainders of 55, 56 and 64; the written layout
// of zero and several chunks; the first of two chunks with one tag; the checksum that vkd3d-shader
// verifies (a flipped byte is refused); and damaged containers (cut, chunk count, offset or chunk size
// past the end), which the look-up and the reader refuse with a report.

#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"
#include "support/ReportCapture.h"
#include "support/dxbc/DxbcIndependentReader.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

// ---- the test's own checksum ----

uint32_t modelRotate(uint32_t v, int s) {
    // s must lie between 1 and 31, since a shift by 32 is undefined. The table below uses 4 to 23.
    return v << s | v >> (32 - s);
}

// The compression function as the RFC states it, its constants from floor(|sin(i + 1)| * 2^32).
void modelCompress(uint32_t h[4], const uint8_t* block) {
    // One row per round of 16 steps; the four amounts of a row repeat within the round.
    static const int shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) {
        // Words are assembled from bytes in little-endian order, so the result does not depend on
        // the host's byte order.
        x[i] = uint32_t(block[4 * i]) | uint32_t(block[4 * i + 1]) << 8 | uint32_t(block[4 * i + 2]) << 16 |
               uint32_t(block[4 * i + 3]) << 24;
    }
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
        // For i = 0 this is floor(|sin(1)| * 2^32) = 0xD76AA478.
        const uint32_t t =
            static_cast<uint32_t>(std::floor(std::fabs(std::sin(double(i + 1))) * 4294967296.0));
        const int round = i / 16;
        uint32_t f = 0;
        int k = 0;
        if (round == 0) {
            f = (b & c) | (~b & d), k = i;
        } else if (round == 1) {
            // Picks the message word for the step: i = 16 gives 81 % 16 = 1 and i = 17 gives 86 %
            // 16 = 6.
            f = (b & d) | (c & ~d), k = (1 + 5 * i) % 16;
        } else if (round == 2) {
            f = b ^ c ^ d, k = (5 + 3 * i) % 16;
        } else {
            f = c ^ (b | ~d), k = (7 * i) % 16;
        }
        // Computed before the four variables move along, because it needs their old values.
        const uint32_t rotated = modelRotate(a + f + x[k] + t, shifts[round][i % 4]);
        a = d, d = c, c = b, b = b + rotated;
    }
    h[0] += a, h[1] += b, h[2] += c, h[3] += d;
}

// Stores v in little-endian order at byte offset at. The vector must already reach at + 4 bytes.
void modelPutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
}

// The whole padded message built at once: the data's full blocks; then, for the remainder r, either one
// block (bit length, remainder, 0x80, zeros, 2L + 1) when r < 56, or the remainder, 0x80 and zeros followed
// by a block of bit length, zeros and 2L + 1.
std::vector<uint8_t> modelPaddedMessage(const std::vector<uint8_t>& data) {
    const size_t length = data.size();
    // Empty data gives no full block and a remainder of 0, and still gets one closing block.
    const size_t full = length / 64 * 64;
    const size_t remainder = length - full;
    std::vector<uint8_t> message(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(full));
    // For 70 bytes the bit length is 560, the closing word 141 and the remainder 6.
    const uint32_t bits = static_cast<uint32_t>(8 * length);
    const uint32_t closing = static_cast<uint32_t>(2 * length + 1);
    // The one-block form needs 4 bytes of bit length, the remainder and the 0x80 byte before the
    // closing word at offset 60. A remainder of 55 fills exactly 4 + 55 + 1 = 60 bytes, and 56 no
    // longer fits.
    if (remainder < 56) {
        std::vector<uint8_t> block(64, 0);
        modelPutWord(block, 0, bits);
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(full), data.end(), block.begin() + 4);
        block[4 + remainder] = 0x80;
        modelPutWord(block, 60, closing);
        message.insert(message.end(), block.begin(), block.end());
    } else {
        // With remainders of 56 to 63 the 0x80 byte lands at offset 63 at the latest, so it stays
        // in the first block and the second holds only the bit length, zeros and the closing word.
        std::vector<uint8_t> block(128, 0);
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(full), data.end(), block.begin());
        block[remainder] = 0x80;
        modelPutWord(block, 64, bits);
        modelPutWord(block, 124, closing);
        message.insert(message.end(), block.begin(), block.end());
    }
    return message;
}

// Uses MD5's starting state and block function over the differently padded message, so the digest
// is not the plain MD5 of the data.
std::vector<uint8_t> modelChecksum(const std::vector<uint8_t>& data) {
    uint32_t h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    const std::vector<uint8_t> message = modelPaddedMessage(data);
    for (size_t at = 0; at < message.size(); at += 64) {
        modelCompress(h, message.data() + at);
    }
    std::vector<uint8_t> digest(16);
    for (int i = 0; i < 4; ++i) {
        modelPutWord(digest, 4 * static_cast<size_t>(i), h[i]);
    }
    return digest;
}

std::vector<uint8_t> patternBytes(size_t length) {
    std::vector<uint8_t> data(length);
    for (size_t i = 0; i < length; ++i) {
        // The bytes start 7, 138, 13. As 131 is odd, any 256 bytes in a row are all different, so
        // a skipped or repeated byte changes the message.
        data[i] = static_cast<uint8_t>(i * 131 + 7);
    }
    return data;
}

TEST(DxbcChecksumModel, TheModelsCompressionGivesPlainMd5OfAbc) {
    // The model's block function checked on its own: MD5("abc") with MD5's ordinary padding.
    std::vector<uint8_t> block(64, 0);
    block[0] = 'a', block[1] = 'b', block[2] = 'c', block[3] = 0x80;
    // Ordinary MD5 padding puts the bit length, here 3 * 8 = 24, at offset 56 of the last block.
    modelPutWord(block, 56, 24);
    uint32_t h[4] = {0x67452301u, 0xefcdab89u, 0x98badcfeu, 0x10325476u};
    modelCompress(h, block.data());
    // The words are little-endian, so 0x98500190 stands for the digest's first bytes 90 01 50 98.
    EXPECT_EQ(h[0], 0x98500190u);
    EXPECT_EQ(h[1], 0xb04fd23cu);
    EXPECT_EQ(h[2], 0x7d3f96d6u);
    EXPECT_EQ(h[3], 0x727fe128u);
}

// The parameter is the length of the data in bytes.
class DxbcChecksumLengths : public testing::TestWithParam<size_t> {};

TEST_P(DxbcChecksumLengths, TheChecksumEqualsTheModelsForEveryRemainder) {
    const std::vector<uint8_t> data = patternBytes(GetParam());
    uint8_t digest[kDxbcChecksumBytes];
    computeDxbcChecksum(data.data(), data.size(), digest);
    const std::vector<uint8_t> expected = modelChecksum(data);
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 16), expected) << "length " << GetParam();
}

// The lengths sit around the two places where the padding changes, remainder 55 to 56 and 63 to 0,
// both in the first block and after a full one: 119 is 64 + 55 and 120 is 64 + 56.
INSTANTIATE_TEST_SUITE_P(Remainders, DxbcChecksumLengths,
                         testing::Values(0, 1, 4, 55, 56, 57, 63, 64, 65, 119, 120, 128, 191, 1000, 4099));

// ---- chunks and containers ----

std::vector<uint8_t> makeChunk(uint32_t tag, std::vector<uint8_t> payload) {
    // A chunk is its tag, the payload's size and the payload. The stored size leaves out the 8
    // bytes of the two words before it.
    std::vector<uint8_t> chunk(8 + payload.size());
    writeDxbcWord(chunk.data(), tag);
    writeDxbcWord(chunk.data() + 4, static_cast<uint32_t>(payload.size()));
    // An empty vector's data() may be null, which memcpy must not be given even for zero bytes.
    if (!payload.empty()) {
        std::memcpy(chunk.data() + 8, payload.data(), payload.size());
    }
    return chunk;
}

// Pins the header's layout: the magic at 0, the checksum at 4, the word 1 at 20, the total size at
// 24 and the chunk count at 28.
TEST(DxbcContainer, AContainerOfNoChunksIsItsThirtyTwoByteHeader) {
    DynamicArray<uint8_t> bytes;
    buildDxbcContainer(nullptr, 0, bytes);
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(readDxbcWord(bytes.data()), kDxbcMagic);
    EXPECT_EQ(readDxbcWord(bytes.data() + 20), 1u);
    EXPECT_EQ(readDxbcWord(bytes.data() + 24), 32u);
    EXPECT_EQ(readDxbcWord(bytes.data() + 28), 0u);
    // The checksum covers everything from byte 20 on, which here is the last 12 bytes of the
    // header.
    const std::vector<uint8_t> expected =
        modelChecksum(std::vector<uint8_t>(bytes.data() + 20, bytes.data() + 32));
    EXPECT_EQ(std::vector<uint8_t>(bytes.data() + 4, bytes.data() + 20), expected);
}

TEST(DxbcContainer, ChunksFollowTheirOffsetTableInOrderAndTheChecksumCoversTheRest) {
    const std::vector<uint8_t> a = makeChunk(makeDxbcTag('A', 'A', 'A', 'A'), {1, 2, 3});
    const std::vector<uint8_t> b = makeChunk(makeDxbcTag('B', 'B', 'B', 'B'), {});
    const std::vector<uint8_t> c = makeChunk(makeDxbcTag('C', 'C', 'C', 'C'), patternBytes(70));
    const uint8_t* chunks[3] = {a.data(), b.data(), c.data()};
    DynamicArray<uint8_t> bytes;
    buildDxbcContainer(chunks, 3, bytes);
    // Each chunk costs its payload, 8 bytes of tag and size and a 4-byte table entry: 32 + 15 + 12
    // + 82 = 141.
    const uint32_t expectedSize = 32 + (3 + 12) + (0 + 12) + (70 + 12);
    ASSERT_EQ(bytes.size(), expectedSize);
    EXPECT_EQ(readDxbcWord(bytes.data() + 24), expectedSize);
    EXPECT_EQ(readDxbcWord(bytes.data() + 28), 3u);
    // The first chunk follows the three table entries. The offsets are 44, 55 and 63: chunks are
    // packed without alignment, even after the odd payload of 3 bytes.
    uint32_t offset = 32 + 12;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(readDxbcWord(bytes.data() + 32 + 4 * i), offset);
        const std::vector<uint8_t>& chunk = i == 0 ? a : (i == 1 ? b : c);
        EXPECT_EQ(0, std::memcmp(bytes.data() + offset, chunk.data(), chunk.size()));
        offset += static_cast<uint32_t>(chunk.size());
    }
    const std::vector<uint8_t> expected =
        modelChecksum(std::vector<uint8_t>(bytes.data() + 20, bytes.data() + bytes.size()));
    EXPECT_EQ(std::vector<uint8_t>(bytes.data() + 4, bytes.data() + 20), expected);
}

TEST(DxbcContainer, TheLookUpReturnsTheFirstOfTwoChunksWithOneTag) {
    const uint32_t tag = makeDxbcTag('D', 'U', 'P', 'E');
    const std::vector<uint8_t> first = makeChunk(tag, {1});
    const std::vector<uint8_t> second = makeChunk(tag, {2});
    const std::vector<uint8_t> other = makeChunk(makeDxbcTag('O', 'T', 'H', 'R'), {3});
    // The unrelated chunk comes first, so a look-up that simply returned chunk 0 would fail.
    const uint8_t* chunks[3] = {other.data(), first.data(), second.data()};
    DynamicArray<uint8_t> bytes;
    buildDxbcContainer(chunks, 3, bytes);
    const uint8_t* found = findDxbcChunk(bytes.data(), bytes.size(), tag);
    ASSERT_NE(found, nullptr);
    // The payload begins after the 8 bytes of tag and size, so this byte tells the two chunks
    // apart.
    EXPECT_EQ(found[8], 1);
    EXPECT_EQ(findDxbcChunk(bytes.data(), bytes.size(), makeDxbcTag('N', 'O', 'N', 'E')), nullptr);
    DxbcContainerReader* reader = DxbcContainerReader::create(bytes.data(), bytes.size());
    ASSERT_NE(reader, nullptr);
    ASSERT_EQ(reader->getChunkCount(), 3u);
    EXPECT_EQ(reader->findChunkIndex(tag), 1);
    EXPECT_EQ(reader->getChunk(2)[8], 2);
    DxbcContainerReader::destroy(reader);
    // Destroying null is allowed.
    DxbcContainerReader::destroy(nullptr);
}

// A small pixel program of the builder: o0 = (1, 0, 0, 1).
std::vector<uint8_t> makeSmallProgram() {
    DxbcShaderBuilder* builder = DxbcShaderBuilder::create(4, 0, kDxbcPixelProgram);
    builder->addOutput(kDxbcTargetName, 0, 0, kMaskXYZW);
    builder->addInput(kDxbcColorName, 0, 0, kMaskXYZW);
    // The program copies input v0 to output o0 and returns.
    builder->beginInstruction(kSm4OpMov, false);
    builder->destOperand('o', 0, kMaskXYZW);
    builder->sourceOperand('v', 0, kSwizzleXYZW, false);
    builder->beginInstruction(kSm4OpRet, false);
    size_t size = 0;
    // The finished container outlives its builder and is freed separately, under the label used
    // below, once its bytes are copied.
    uint8_t* container = builder->finish(size);
    DxbcShaderBuilder::destroy(builder);
    std::vector<uint8_t> bytes(container, container + size);
    VIREO_FREE(kMemLabelScriptHandlers, container);
    return bytes;
}

TEST(DxbcContainer, TheIndependentReaderVerifiesTheChecksumAndRefusesAFlippedByte) {
    std::vector<uint8_t> bytes = makeSmallProgram();
    const test::DxbcReaderVerdict good = test::readWithIndependentReader(bytes.data(), bytes.size());
    EXPECT_TRUE(good.translated && good.valid) << good.messages;
    // The first byte that the checksum covers, one further in, and the last byte of the container.
    // Each flip starts from an intact copy.
    for (size_t at : {size_t{20}, size_t{40}, bytes.size() - 1}) {
        std::vector<uint8_t> flipped = bytes;
        flipped[at] ^= 0x10;
        EXPECT_FALSE(test::readWithIndependentReader(flipped.data(), flipped.size()).translated)
            << "byte " << at;
    }
}

// ---- damaged containers ----

struct DamageCase {
    const char* name;
    // Changes the container's bytes and returns the size handed to the reader.
    size_t (*damage)(std::vector<uint8_t>& bytes);
    const char* report;
};

// Leaves the magic readable but ends before the 32-byte header does.
size_t damageCutHeader(std::vector<uint8_t>&) {
    return 20;
}
// The header still gives the full size, which no longer agrees with the bytes handed over.
size_t damageCutChunk(std::vector<uint8_t>& bytes) {
    return bytes.size() - 5;
}
size_t damageTotalSize(std::vector<uint8_t>& bytes) {
    writeDxbcWord(bytes.data() + 24, static_cast<uint32_t>(bytes.size() + 4));
    return bytes.size();
}
size_t damageChunkCount(std::vector<uint8_t>& bytes) {
    // Multiplied by the 4 bytes of a table entry this count is 2^32, which is 0 in 32 bits, so a
    // bounds check that wrapped would let it through.
    writeDxbcWord(bytes.data() + 28, 0x40000000u);
    return bytes.size();
}
size_t damageOffsetPastEnd(std::vector<uint8_t>& bytes) {
    // Points the second chunk at the last 4 bytes, too few for its 8 bytes of tag and size.
    writeDxbcWord(bytes.data() + 36, static_cast<uint32_t>(bytes.size() - 4));
    return bytes.size();
}
size_t damageOffsetHuge(std::vector<uint8_t>& bytes) {
    // Adding the 8 bytes of a chunk's header wraps to 0 in 32 bits, so the check must not rely on
    // such a sum.
    writeDxbcWord(bytes.data() + 32, 0xFFFFFFF8u);
    return bytes.size();
}
size_t damageOffsetIntoTable(std::vector<uint8_t>& bytes) {
    // Offset 8 lies inside the container's bytes but before the end of its header and offset
    // table, where no chunk can begin.
    writeDxbcWord(bytes.data() + 32, 8);
    return bytes.size();
}
size_t damageChunkSize(std::vector<uint8_t>& bytes) {
    const uint32_t offset = readDxbcWord(bytes.data() + 32);
    // Wraps when added to the chunk's start: for a chunk at 44, 44 + 8 + 0xFFFFFFF0 comes to 36 in
    // 32 bits, which looks like a place inside the container.
    writeDxbcWord(bytes.data() + offset + 4, 0xFFFFFFF0u);
    return bytes.size();
}

const DamageCase kDamageCases[] = {
    {"cut inside the header", damageCutHeader, "shorter than its header"},
    {"cut inside the last chunk", damageCutChunk, "total size"},
    {"total size past the bytes", damageTotalSize, "total size"},
    {"chunk count past the end", damageChunkCount, "chunk count"},
    {"chunk offset near the end", damageOffsetPastEnd, "chunk offset"},
    {"chunk offset wrapping", damageOffsetHuge, "chunk offset"},
    {"chunk offset inside the table", damageOffsetIntoTable, "chunk offset"},
    {"chunk size past the end", damageChunkSize, "runs past its end"},
};

class DxbcDamagedContainers : public testing::TestWithParam<DamageCase> {};

TEST_P(DxbcDamagedContainers, TheLookUpAndTheReaderRefuseWithAReport) {
    std::vector<uint8_t> bytes = makeSmallProgram();
    const size_t size = GetParam().damage(bytes);
    {
        // This capture ends with its block, so the reader below has to raise its own report and
        // cannot pass on the look-up's.
        ReportCapture reports;
        EXPECT_EQ(findDxbcChunk(bytes.data(), size, kDxbcTagShaderModel4), nullptr);
        EXPECT_TRUE(reports.contains(GetParam().report)) << GetParam().name;
    }
    ReportCapture reports;
    EXPECT_EQ(DxbcContainerReader::create(bytes.data(), size), nullptr);
    EXPECT_TRUE(reports.contains(GetParam().report)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Table, DxbcDamagedContainers, testing::ValuesIn(kDamageCases),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // GoogleTest accepts only letters, digits and underscores in
                                 // parameter names, so the spaces are replaced. The cast is there
                                 // because isalnum is undefined for negative char values.
                                 c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
                             }
                             return name;
                         });

// Data that does not start with the magic, or is too short to hold it, gives null silently; the
// damaged containers above, which keep their magic, raise a report.
TEST(DxbcContainer, BytesWithoutTheMagicAreNoContainerAndRaiseNoReport) {
    std::vector<uint8_t> bytes = makeSmallProgram();
    bytes[0] = 'X';
    ReportCapture reports;
    EXPECT_EQ(findDxbcChunk(bytes.data(), bytes.size(), kDxbcTagShaderModel4), nullptr);
    EXPECT_EQ(DxbcContainerReader::create(bytes.data(), bytes.size()), nullptr);
    EXPECT_EQ(findDxbcChunk(bytes.data(), 2, kDxbcTagShaderModel4), nullptr);
    EXPECT_EQ(reports.count(), 0u);
}

TEST(DxbcContainer, EveryCutOfAContainerIsRefused) {
    const std::vector<uint8_t> bytes = makeSmallProgram();
    for (size_t size = 0; size < bytes.size(); ++size) {
        // Each cut, from 0 bytes to one short of the whole, gets a vector of its own, so the bytes
        // after the cut are not there to be read by accident.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_EQ(DxbcContainerReader::create(cut.data(), cut.size()), nullptr) << size;
    }
}

} // namespace
} // namespace vireo
