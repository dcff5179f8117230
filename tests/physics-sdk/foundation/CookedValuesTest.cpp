// Cooked stream values and the cooking buffer: the chunk header's bytes in both byte orders, the index
// width chosen at 255/256 and 0xFFFF/0x10000, read(write(x)) == x for every width and value kind in both
// byte orders, floats moved as 32-bit patterns (never through the float operations), the swap of a word
// array of any length; a read past the end marks the stream failed. The cooking buffer's bit packing,
// block growth, reading back from memory (with the bytes left), copies and files, and a table of files for
// openFile (missing, a folder, empty, truncated) that fail clearly with nothing read past the data.
#include "physics-sdk/foundation/CookedValues.h"
#include "physics-sdk/foundation/PhysicsServices.h"
#include "physics-sdk/foundation/PhysicsStream.h"
#include "physics-sdk/foundation/cooking/CookingBuffer.h"
#include "support/PhysicsSdkTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace vireo::physicssdk {

namespace {

// A stream over a byte vector that counts the float operations (which the SDK must never call).
class VectorStream final : public PhysicsStream {
public:
    // The integer reads copy bytes in host order with no swap of their own, so a reversed value in
    // a test comes from the cooked-value functions and not from this stream.
    uint8_t readByte() override {
        uint8_t v = 0;
        take(&v, 1);
        return v;
    }
    uint16_t readWord() override {
        uint16_t v = 0;
        take(&v, 2);
        return v;
    }
    uint32_t readDword() override {
        uint32_t v = 0;
        take(&v, 4);
        return v;
    }
    float readFloat() override {
        // A call leaves two traces: the counter goes up, and the -1 returned differs from the
        // -1.25 that the round-trip test stores.
        ++floatCalls;
        return -1.0f;
    }
    double readDouble() override {
        ++floatCalls;
        return -1.0;
    }
    void readBuffer(void* d, uint32_t n) override { take(d, n); }
    PhysicsStream& storeByte(uint8_t v) override { return put(&v, 1); }
    PhysicsStream& storeWord(uint16_t v) override { return put(&v, 2); }
    PhysicsStream& storeDword(uint32_t v) override { return put(&v, 4); }
    PhysicsStream& storeFloat(float) override {
        // The value is counted but not stored, so a writer that came through here would also leave
        // its bytes missing from the stream.
        ++floatCalls;
        return *this;
    }
    PhysicsStream& storeDouble(double) override {
        ++floatCalls;
        return *this;
    }
    PhysicsStream& storeBuffer(const void* s, uint32_t n) override { return put(s, n); }
    // The subtraction cannot wrap, because take never moves position past the end.
    uint64_t bytesLeft() const override { return bytes.size() - position; }

    // Writes append here while only reads move position, so a test can write and then read from
    // the first byte without a seek.
    std::vector<uint8_t> bytes;
    size_t position = 0;
    int floatCalls = 0;

private:
    PhysicsStream& put(const void* s, size_t n) {
        const auto* b = static_cast<const uint8_t*>(s);
        bytes.insert(bytes.end(), b, b + n);
        return *this;
    }
    // A read is all or nothing. With 3 bytes left, a 4-byte read yields four zeros rather than
    // three bytes and a gap, and the position goes to the end so that later non-empty reads fail
    // too.
    void take(void* d, size_t n) {
        // Comparing n with the remainder avoids the sum position + n, which could wrap for a huge
        // n.
        if (bytes.size() - position < n) {
            std::memset(d, 0, n);
            markReadFailed();
            position = bytes.size();
            return;
        }
        std::memcpy(d, bytes.data() + position, n);
        position += n;
    }
};

std::vector<uint8_t> cookedBufferBytes(CookingBuffer& buffer) {
    std::vector<uint8_t> out(buffer.totalSize());
    // An empty vector's data() may be null, and contiguousCopy takes null as a request for a copy
    // of the buffer's own, so the call is skipped when there is nothing to copy.
    if (!out.empty()) {
        buffer.contiguousCopy(out.data());
    }
    return out;
}

} // namespace

class CookedServicesTest : public testing::Test {
protected:
    void SetUp() override {
        int32_t error = 0;
        m_services = createPhysicsServices(kPhysicsServicesVersion, &m_stream, &m_allocator, &error);
        ASSERT_NE(m_services, nullptr);
    }
    // Buffers local to a test body are destroyed before this runs, and the services are released
    // before the count, so a block still live here is a leak.
    void TearDown() override {
        m_services->release();
        EXPECT_EQ(m_allocator.liveBlocks(), 0u);
    }
    // The allocator and the stream are handed to the services by address; as members they outlive
    // the release in TearDown.
    CountingPhysicsAllocator m_allocator;
    RecordingPhysicsOutputStream m_stream;
    PhysicsServices* m_services = nullptr;
};

// Four bytes of letters and byte-order mark, four of tag and four of version make the twelve. Only
// the version is a number, so only it is reversed by the swap: 0x01020304 is stored as 4, 3, 2, 1
// plainly and as 1, 2, 3, 4 swapped.
TEST(CookedValuesTest, TheHeaderIsTwelveBytesInTheChosenByteOrder) {
    for (bool swap : {false, true}) {
        VectorStream stream;
        EXPECT_TRUE(writeCookedHeader('C', 'L', 'T', 'H', 0x01020304, swap, stream));
        const std::vector<uint8_t> version =
            swap ? std::vector<uint8_t>{1, 2, 3, 4} : std::vector<uint8_t>{4, 3, 2, 1};
        std::vector<uint8_t> expected{'Z', 'E', 'B', static_cast<uint8_t>(swap ? 0 : 1), 'C', 'L', 'T', 'H'};
        expected.insert(expected.end(), version.begin(), version.end());
        EXPECT_EQ(stream.bytes, expected) << swap;
        uint8_t a, b, c, d;
        readCookedBytes4(a, b, c, d, stream);
        EXPECT_EQ(std::string({char(a), char(b), char(c)}), "ZEB");
        EXPECT_EQ(d, swap ? kCookedByteOrderSwapped : kCookedByteOrderNative);
    }
}

TEST(CookedValuesTest, ValuesComeBackInBothByteOrders) {
    for (bool swap : {false, true}) {
        VectorStream stream;
        writeCookedU16(0xA1B2, swap, stream);
        writeCookedU32(0xC1D2E3F4u, swap, stream);
        writeCookedF32(-1.25f, swap, stream);
        // The expected bytes assume a little-endian host: the low byte 0xB2 comes first in the
        // plain case, the high byte 0xA1 in the swapped one.
        EXPECT_EQ(stream.bytes[0], swap ? 0xA1 : 0xB2);
        EXPECT_EQ(readCookedU16(swap, stream), 0xA1B2);
        EXPECT_EQ(readCookedU32(swap, stream), 0xC1D2E3F4u);
        // -1.25 is exact in binary, so plain equality is a fair test of the bits.
        EXPECT_EQ(readCookedF32(swap, stream), -1.25f);
        EXPECT_EQ(stream.floatCalls, 0);
        EXPECT_FALSE(stream.readFailed());
    }
    // Written plainly and read with the swap, a value comes back byte-reversed.
    VectorStream stream;
    // Stored as 44 33 22 11, the word is read back as 0x11223344 and then reversed, which gives
    // 0x44332211. The two values are read in the order they were written.
    writeCookedU32(0x11223344u, false, stream);
    writeCookedU16(0x5566, false, stream);
    EXPECT_EQ(readCookedU32(true, stream), 0x44332211u);
    EXPECT_EQ(readCookedU16(true, stream), 0x6655);
}

TEST(CookedValuesTest, AWordArrayOfAnyLengthIsSwappedInPlace) {
    // The counts lie on and around multiples of four, so code that swaps several words at a time
    // is also tested on remainders of one and three.
    for (uint32_t count : {1u, 4u, 5u, 7u, 8u, 9u}) {
        std::vector<uint32_t> words(count);
        for (uint32_t i = 0; i < count; ++i) {
            // The top byte is i + 1, so no two words are equal and a misplaced word shows: the
            // first three are 0x01000000, 0x02020003 and 0x03040006.
            words[i] = 0x01000000u * (i + 1) + 0x00020003u * i;
        }
        VectorStream stream;
        // The float writer gets integer words and the integer reader takes them back, so both must
        // treat an element as the same 32-bit pattern.
        writeCookedF32Array(words.data(), count, true, stream);
        EXPECT_EQ(stream.bytes.size(), 4u * count);
        std::vector<uint32_t> back(count);
        readCookedU32Array(back.data(), count, true, stream);
        // Comparing with words after the write also proves that the writer left its source
        // unswapped.
        EXPECT_EQ(back, words) << count;
    }
}

TEST(CookedValuesTest, TheIndexWidthFollowsTheMaximumAndRoundTrips) {
    struct Case {
        uint32_t maximum;
        uint32_t bytesPerIndex;
    };
    for (const Case c :
         {Case{0, 1}, Case{255, 1}, Case{256, 2}, Case{0xFFFF, 2}, Case{0x10000, 4}, Case{0xFFFFFFFFu, 4}}) {
        // No index may exceed the maximum, as the width is chosen from the maximum alone. For 256
        // the list is 0, 256, 128, 1; for 0 the last entry drops to 0.
        const std::vector<uint32_t> indices{0, c.maximum, c.maximum / 2, c.maximum > 0 ? 1u : 0u};
        ASSERT_EQ(maxIndexValue(indices.data(), static_cast<uint32_t>(indices.size())), c.maximum);
        for (bool swap : {false, true}) {
            VectorStream stream;
            writeCookedIndexArray(c.maximum, 4, indices.data(), stream, swap);
            EXPECT_EQ(stream.bytes.size(), 4 * c.bytesPerIndex) << c.maximum;
            // The filler is unlike any expected index, so an element the reader skips cannot pass
            // as the 0 that is expected first.
            std::vector<uint32_t> back(4, 0xDEADBEEF);
            readCookedIndexArray(c.maximum, 4, back.data(), stream, swap);
            EXPECT_EQ(back, indices) << c.maximum << " " << swap;
        }
    }
    EXPECT_EQ(maxIndexValue(nullptr, 0), 0u);
}

TEST(CookedValuesTest, AShortReadMarksTheStreamFailed) {
    struct Case {
        std::vector<uint8_t> bytes;
        int reads; // 32-bit values read
    };
    // In the last case the first read takes four of the five bytes and succeeds; the second finds
    // one byte and fails.
    for (const Case& c : {Case{{}, 1}, Case{{1, 2, 3}, 1}, Case{{1, 2, 3, 4, 5}, 2}}) {
        CookingBuffer buffer(static_cast<uint32_t>(c.bytes.size()),
                             c.bytes.empty() ? nullptr : c.bytes.data());
        // A buffer made from memory starts with its position at the end. Without the seek the
        // reads would fail whatever the length.
        buffer.seek(0);
        uint32_t last = 0;
        for (int i = 0; i < c.reads; ++i) {
            last = readCookedU32(false, buffer);
        }
        EXPECT_TRUE(buffer.readFailed()) << c.bytes.size();
        EXPECT_EQ(last, 0u) << "a failed read yields zeros";
    }
    // An index array cut inside its values.
    const uint8_t twoBytes[] = {7, 0};
    CookingBuffer buffer(2, twoBytes);
    buffer.seek(0);
    uint32_t out[2] = {};
    // A maximum of 0x10000 selects four-byte indices, so two of them need eight bytes where two
    // exist.
    readCookedIndexArray(0x10000, 2, out, buffer, false);
    EXPECT_TRUE(buffer.readFailed());
}

// A read of no bytes is not a read past the end, even with nothing left, and the null destination
// must not be touched.
TEST(CookedValuesTest, AnEmptyArrayReadsNothingAndNeverFails) {
    const uint8_t bytes[] = {1, 2, 3, 4};
    for (uint32_t size : {0u, 4u}) {
        CookingBuffer buffer(size, size == 0 ? nullptr : bytes);
        buffer.seek(0);
        // Every index width, into no destination at all.
        for (uint32_t maximum : {0xFFu, 0xFFFFu, 0x10000u}) {
            readCookedIndexArray(maximum, 0, nullptr, buffer, true);
        }
        readCookedU32Array(nullptr, 0, false, buffer);
        EXPECT_FALSE(buffer.readFailed()) << size;
    }
}

// ---- the cooking buffer ----

TEST_F(CookedServicesTest, FiveBitsFlushToOneByte) {
    // With a null source the 16 is only room to write into: the buffer starts empty, so the copy
    // below holds just the flushed byte.
    CookingBuffer buffer(16, nullptr);
    for (bool bit : {true, false, true, true, false}) {
        buffer.writeBit(bit);
    }
    buffer.flushBits();
    // Bits fill a byte from the top: 1, 0, 1, 1, 0 and three zeros of padding make 1011 0000,
    // which is 0xB0.
    EXPECT_EQ(cookedBufferBytes(buffer), (std::vector<uint8_t>{0xB0}));
    buffer.seek(0);
    std::vector<bool> back;
    for (int i = 0; i < 8; ++i) {
        back.push_back(buffer.readBit());
    }
    EXPECT_EQ(back, (std::vector<bool>{true, false, true, true, false, false, false, false}));
}

TEST_F(CookedServicesTest, AValueThatDoesNotFitGoesWholeIntoABlockOfTwiceTheSize) {
    CookingBuffer buffer(8, nullptr);
    for (uint8_t i = 0; i < 5; ++i) {
        buffer.writeByte(i);
    }
    buffer.writeDword(0xAABBCCDDu); // 3 bytes free: a new block of 16
    const CookingBlock* first = buffer.firstBlock();
    ASSERT_NE(first->next, nullptr);
    EXPECT_EQ(first->used, 5u);
    EXPECT_EQ(first->next->capacity, 16u);
    EXPECT_EQ(first->next->used, 4u);
    // The total counts bytes used, 5 + 4, and not the 8 + 16 of capacity; the three bytes left
    // free in the first block are also absent from the joined copy.
    EXPECT_EQ(buffer.totalSize(), 9u);
    EXPECT_EQ(cookedBufferBytes(buffer), (std::vector<uint8_t>{0, 1, 2, 3, 4, 0xDD, 0xCC, 0xBB, 0xAA}));
    // Given no destination, the call returns memory holding the joined bytes, which the test
    // leaves to the buffer to release.
    const void* own = buffer.contiguousCopy(nullptr);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(std::memcmp(own, cookedBufferBytes(buffer).data(), 9), 0);
    // An empty buffer grows from nothing too.
    CookingBuffer empty(0, nullptr);
    // Twice a capacity of zero is still zero, so growth from an empty buffer cannot rely on
    // doubling alone.
    empty.writeDword(5);
    EXPECT_EQ(empty.totalSize(), 4u);
    EXPECT_FALSE(empty.writeFailed());
}

TEST_F(CookedServicesTest, ABufferFromMemoryReadsItsSourceAfterSeekingToTheStart) {
    const uint8_t source[] = {9, 8, 7, 6, 5};
    CookingBuffer buffer(5, source);
    EXPECT_EQ(buffer.totalSize(), 5u);
    EXPECT_EQ(buffer.bytesLeft(), 0u);
    EXPECT_EQ(buffer.readByte(), 0) << "the position starts at the end";
    EXPECT_TRUE(buffer.readFailed());
    // Cleared by hand so that the check after the loop speaks only of the five reads inside it.
    buffer.clearReadFailed();
    buffer.seek(0);
    uint64_t left = 5;
    for (uint8_t expected : source) {
        // The expected count is lowered after the comparison, so it runs 5, 4, 3, 2, 1, each taken
        // before its byte is read.
        EXPECT_EQ(buffer.bytesLeft(), left--);
        EXPECT_EQ(buffer.readByte(), expected);
    }
    EXPECT_FALSE(buffer.readFailed());
    EXPECT_EQ(buffer.bytesLeft(), 0u);
    buffer.readByte();
    EXPECT_TRUE(buffer.readFailed());
    // The failed read must not move the position past the end, or the count of bytes left would
    // wrap instead of staying at zero.
    EXPECT_EQ(buffer.bytesLeft(), 0u);
}

TEST_F(CookedServicesTest, ASavedBufferOpensAgainWithItsBytes) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("vireo_cooking_" + std::to_string(::getpid()) + ".bin");
    // Twelve header bytes and a four-byte float do not fit in a capacity of 4, so the saved file
    // has to be joined from more than one block.
    CookingBuffer written(4, nullptr);
    writeCookedHeader('M', 'E', 'S', 'H', 3, false, written);
    writeCookedF32(2.5f, false, written);
    ASSERT_TRUE(written.saveToFile(path.c_str()));
    CookingBuffer read;
    // Unlike a buffer made from memory, an opened file is read from its first byte without a seek.
    ASSERT_TRUE(read.openFile(path.c_str()));
    uint8_t a, b, c, d;
    readCookedBytes4(a, b, c, d, read);
    // The first call took the three letters and the byte-order mark; this one overwrites them with
    // the tag.
    readCookedBytes4(a, b, c, d, read);
    EXPECT_EQ(std::string({char(a), char(b), char(c), char(d)}), "MESH");
    EXPECT_EQ(readCookedU32(false, read), 3u);
    EXPECT_EQ(readCookedF32(false, read), 2.5f);
    EXPECT_FALSE(read.readFailed());
    // All 16 bytes are consumed by now, so even a two-byte read has to fail.
    readCookedU16(false, read);
    EXPECT_TRUE(read.readFailed());
    std::filesystem::remove(path);
}

TEST_F(CookedServicesTest, DamagedFilesFailClearlyAndNothingIsReadPastTheirData) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("vireo_cooking_files_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes; // written to the file; none for a missing file or the folder
        bool opens;
        uint32_t readable; // bytes a reader gets before the failure
    };
    const Case cases[] = {
        {"missing", {}, false, 0},
        {"folder", {}, false, 0},
        {"empty", {}, true, 0},
        {"truncated", {'Z', 'E', 'B'}, true, 3},
        {"whole", {'Z', 'E', 'B', 1, 'M', 'E', 'S', 'H'}, true, 8},
    };
    for (const Case& c : cases) {
        const std::filesystem::path path = c.name == std::string("folder") ? folder : folder / c.name;
        if (c.name != std::string("missing") && c.name != std::string("folder")) {
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(c.bytes.data()),
                       static_cast<std::streamsize>(c.bytes.size()));
        }
        // Cleared for each case, so that the single report expected below belongs to this open.
        m_stream.reports.clear();
        CookingBuffer buffer;
        EXPECT_EQ(buffer.openFile(path.c_str()), c.opens) << c.name;
        if (!c.opens) {
            EXPECT_EQ(m_stream.reports.size(), 1u) << c.name;
            EXPECT_EQ(buffer.firstBlock(), nullptr);
        }
        std::vector<uint8_t> got;
        // The loop should end at the first failed read; the four extra turns only bound it should
        // a reader never fail. For the truncated file three bytes arrive and the fourth read
        // fails.
        for (uint32_t i = 0; i < c.readable + 4 && !buffer.readFailed(); ++i) {
            const uint8_t byte = buffer.readByte();
            // A failed read still returns a byte, so the flag is checked again before the byte is
            // kept.
            if (!buffer.readFailed()) {
                got.push_back(byte);
            }
        }
        EXPECT_EQ(got, c.bytes) << c.name;
        EXPECT_TRUE(buffer.readFailed()) << c.name;
    }
    std::filesystem::remove_all(folder);
}

} // namespace vireo::physicssdk
