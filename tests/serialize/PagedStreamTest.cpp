// Paged sources and sinks and the read and write cursors over them.
#include "StreamTestSupport.h"

#include "core/containers/DynamicArray.h"
#include "serialize/PagedSources.h"
#include "serialize/PagedStream.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace vireo {

namespace {

uint8_t pagedStreamTestByte(uint32_t i) {
    return static_cast<uint8_t>(i * 7 + 3);
}

std::string pagedStreamTestTempPath(const char* name) {
    const char* folder = std::getenv("TMPDIR");
    std::string path = folder != nullptr && *folder != 0 ? folder : "/tmp";
    return path + "/vireo_paged_" + std::to_string(::getpid()) + "_" + name;
}

} // namespace

// A block-list source over a patterned buffer that counts its calls and the mappings it holds.
class PagedStreamTestSource : public BlockListPagedInput {
public:
    PagedStreamTestSource(const std::vector<const uint8_t*>& blocks, uint32_t total, uint32_t page)
        : BlockListPagedInput(blocks.data(), total, page) {}
    void mapPage(uint32_t index, const uint8_t*& begin, const uint8_t*& end) override {
        ++maps;
        ++held;
        BlockListPagedInput::mapPage(index, begin, end);
    }
    void releasePage(uint32_t) override {
        ++releases;
        --held;
    }
    void readDirect(void* destination, uint32_t position, uint32_t count) override {
        ++directReads;
        lastDirectCount = count;
        BlockListPagedInput::readDirect(destination, position, count);
    }
    int maps = 0;
    int releases = 0;
    int held = 0;
    int directReads = 0;
    uint32_t lastDirectCount = 0;
};

class PagedStreamTestFixture : public testing::Test {
protected:
    void build(uint32_t total, uint32_t page) {
        data.resize(total);
        for (uint32_t i = 0; i < total; ++i) {
            data[i] = pagedStreamTestByte(i);
        }
        blocks.clear();
        for (uint32_t p = 0; p < total; p += page) {
            blocks.push_back(data.data() + p);
        }
        source = std::make_unique<PagedStreamTestSource>(blocks, total, page);
        streamTestResetReports();
    }
    void expectPattern(const uint8_t* bytes, uint32_t start, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(bytes[i], pagedStreamTestByte(start + i)) << "byte " << i;
        }
    }
    std::vector<uint8_t> data;
    std::vector<const uint8_t*> blocks;
    std::unique_ptr<PagedStreamTestSource> source;
};

TEST_F(PagedStreamTestFixture, ValueStraddlingAPageEdgeIsReadFromBothPages) {
    build(64, 16);
    StreamReadCursor cursor;
    cursor.open(source.get(), 0, 64);
    cursor.seek(14);
    uint8_t value[4];
    cursor.readInline<4>(value);
    expectPattern(value, 14, 4);
    EXPECT_EQ(cursor.position(), 16u + 2u);
    EXPECT_EQ(cursor.pageIndex, 1);
    // An 8-byte value over three pages of 4 bytes each is still read whole.
    build(64, 4);
    StreamReadCursor small;
    small.open(source.get(), 0, 64);
    small.seek(2);
    uint8_t wide[8];
    small.readInline<8>(wide);
    expectPattern(wide, 2, 8);
    EXPECT_EQ(small.close(), 10u);
    EXPECT_EQ(source->held, 0);
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(PagedStreamTestFixture, ReadPastTheRegionEndReportsOnceAndDeliversZeros) {
    // The region ends inside its first page, and (second case) inside a later page.
    for (uint32_t regionLength : {10u, 40u}) {
        build(64, 16);
        StreamReadCursor cursor;
        cursor.open(source.get(), 0, regionLength);
        cursor.seek(regionLength - 2);
        uint32_t value = 0xffffffffu;
        cursor.readInline<4>(&value);
        EXPECT_EQ(value, 0u);
        EXPECT_TRUE(cursor.hasFailed());
        EXPECT_EQ(streamTestReports(), 1);
        // After the failure: an 8-byte read across a page edge gives zeros and no second report.
        cursor.pageEnd = cursor.cursor; // force the slow path as a page edge does
        uint64_t wide = ~0ull;
        cursor.readInline<8>(&wide);
        EXPECT_EQ(wide, 0u);
        uint8_t block[100];
        std::memset(block, 0xee, sizeof(block));
        cursor.readBlock(block, sizeof(block));
        for (uint8_t b : block) {
            ASSERT_EQ(b, 0);
        }
        EXPECT_EQ(streamTestReports(), 1);
        cursor.close();
        EXPECT_EQ(source->held, 0);
    }
}

// Regions read one after another hand the page the last one ended on to the next: opened on that page, the
// next region maps nothing, still ends where it ends, and every mapping is released once.
TEST_F(PagedStreamTestFixture, ConsecutiveRegionsShareTheKeptPage) {
    build(64, 16);
    KeptReadPage kept;
    StreamReadCursor first;
    first.openOnKeptPage(kept, source.get(), 2, 6);
    uint32_t value = 0;
    first.readInline<4>(&value);
    EXPECT_EQ(first.closeKeepingPage(kept), 6u);
    EXPECT_EQ(kept.index, 0);
    EXPECT_EQ(source->maps, 1);
    EXPECT_EQ(source->held, 1);

    // On the kept page: no mapping, and the new region's end bounds the inline reads.
    StreamReadCursor second;
    second.openOnKeptPage(kept, source.get(), 8, 4);
    EXPECT_EQ(kept.source, nullptr);
    EXPECT_EQ(source->maps, 1);
    uint8_t bytes[4];
    second.readInline<4>(bytes);
    expectPattern(bytes, 8, 4);
    uint8_t past = 0xee;
    second.readInline<1>(&past);
    EXPECT_EQ(past, 0);
    EXPECT_TRUE(second.hasFailed());
    EXPECT_EQ(streamTestReports(), 1);
    // A failed cursor keeps nothing.
    second.closeKeepingPage(kept);
    EXPECT_EQ(kept.source, nullptr);
    EXPECT_EQ(source->held, 0);

    // A region that ends on a later page keeps that page; one on another page releases it first.
    StreamReadCursor third;
    third.openOnKeptPage(kept, source.get(), 12, 10);
    uint8_t across[10];
    third.readBlock(across, sizeof(across));
    expectPattern(across, 12, sizeof(across));
    EXPECT_EQ(third.closeKeepingPage(kept), 22u);
    EXPECT_EQ(kept.index, 1);
    StreamReadCursor fourth;
    fourth.openOnKeptPage(kept, source.get(), 40, 8);
    EXPECT_EQ(source->held, 1);
    fourth.readInline<4>(&value);
    expectPattern(reinterpret_cast<const uint8_t*>(&value), 40, 4);
    fourth.closeKeepingPage(kept);
    StreamReadCursor::releaseKeptPage(kept);
    EXPECT_EQ(source->held, 0);
    EXPECT_EQ(source->maps, source->releases);
    EXPECT_EQ(streamTestReports(), 1);
}

TEST_F(PagedStreamTestFixture, SeekToTheRegionEndSucceedsAndOneFurtherReportsOnce) {
    build(64, 16);
    StreamReadCursor cursor;
    cursor.open(source.get(), 8, 24);
    cursor.seek(32);
    EXPECT_EQ(cursor.position(), 32u);
    EXPECT_EQ(streamTestReports(), 0);
    cursor.seek(20);
    cursor.seek(33);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_EQ(cursor.position(), 20u);
    cursor.seek(40);
    EXPECT_EQ(streamTestReports(), 1);
    // close still reports nothing more and returns the position reached.
    EXPECT_EQ(cursor.close(), 20u);
    EXPECT_EQ(streamTestReports(), 1);
}

// The source's end inside the last, short page of a region that claims more: reaching it is no fault, one
// byte further is, whether the cursor is on that page already or comes from another.
TEST_F(PagedStreamTestFixture, SeekToTheSourceEndSucceedsAndOneFurtherReportsOnce) {
    for (const uint32_t from : {0u, 90u}) {
        SCOPED_TRACE(from);
        build(100, 16);
        StreamReadCursor cursor;
        cursor.open(source.get(), 0, 1000);
        cursor.seek(from);
        cursor.seek(100);
        EXPECT_EQ(cursor.position(), 100u);
        EXPECT_EQ(streamTestReports(), 0);
        cursor.seek(96);
        cursor.seek(101);
        EXPECT_EQ(streamTestReports(), 1);
        EXPECT_EQ(cursor.position(), 96u);
        cursor.close();
    }
}

TEST_F(PagedStreamTestFixture, SeekBeforeTheRegionStartIsReported) {
    build(64, 16);
    StreamReadCursor cursor;
    cursor.open(source.get(), 16, 16);
    cursor.seek(4);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_EQ(cursor.position(), 16u);
    cursor.close();
}

TEST_F(PagedStreamTestFixture, ReadBlockMovesWholePagesWithOneDirectRead) {
    build(128 * 8, 128);
    StreamReadCursor cursor;
    uint32_t start = 2 * 128 - 100;
    uint32_t count = 100 + 3 * 128 + 10;
    cursor.open(source.get(), start, count);
    std::vector<uint8_t> out(count);
    cursor.readBlock(out.data(), count);
    expectPattern(out.data(), start, count);
    EXPECT_EQ(source->directReads, 1);
    EXPECT_EQ(source->lastDirectCount, 3u * 128u);
    EXPECT_EQ(cursor.close(), start + count);
    EXPECT_EQ(source->held, 0);
    EXPECT_EQ(source->maps, source->releases);
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(PagedStreamTestFixture, ReadBlockPastTheSourceEndReportsAndZeroFills) {
    build(100, 16);
    StreamReadCursor cursor;
    cursor.open(source.get(), 0, 1000); // the region claims more than the source holds
    cursor.seek(90);
    std::vector<uint8_t> out(40, 0xee);
    cursor.readBlock(out.data(), 40);
    for (uint8_t b : out) {
        ASSERT_EQ(b, 0);
    }
    EXPECT_EQ(streamTestReports(), 1);
    cursor.close();
}

TEST_F(PagedStreamTestFixture, AlignAndSkipFollowTheAbsolutePosition) {
    build(64, 16);
    StreamReadCursor cursor;
    cursor.open(source.get(), 0, 48);
    cursor.seek(8);
    cursor.align();
    EXPECT_EQ(cursor.position(), 8u);
    cursor.seek(13);
    cursor.align();
    EXPECT_EQ(cursor.position(), 16u);
    cursor.skip(21);
    EXPECT_EQ(cursor.position(), 37u);
    uint8_t b;
    cursor.readInline<1>(&b);
    EXPECT_EQ(b, pagedStreamTestByte(37));
    cursor.skip(20); // 58 lies past the region end (48) but inside the source (64): one report
    EXPECT_EQ(streamTestReports(), 1);
    cursor.close();
}

TEST_F(PagedStreamTestFixture, RequireBytesChecksCountsBeforeAllocation) {
    build(64, 16);
    StreamReadCursor cursor;
    cursor.open(source.get(), 0, 48);
    cursor.seek(40);
    EXPECT_EQ(cursor.remainingBytes(), 8u);
    EXPECT_TRUE(cursor.requireBytes(8));
    EXPECT_FALSE(cursor.requireBytes(0xffffffffull * 16));
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_FALSE(cursor.requireBytes(1));
    EXPECT_EQ(streamTestReports(), 1);
    cursor.close();
}

TEST_F(PagedStreamTestFixture, ResidentPointerNeedsARecordAndStaysInsideIt) {
    build(64, 16);
    StreamReadCursor cursor;
    cursor.open(source.get(), 0, 64);
    EXPECT_EQ(cursor.residentPointer(0, 4), nullptr);
    EXPECT_EQ(streamTestReports(), 1);
    StreamingReference reference;
    EXPECT_FALSE(cursor.makeStreamingReference(4, 8, reference));
    EXPECT_EQ(streamTestReports(), 2);

    ResourceSideData side(String("side.bin"), true);
    uint8_t bytes[32] = {};
    side.data = bytes;
    side.size = sizeof(bytes);
    cursor.setSideData(nullptr, nullptr, &side);
    cursor.currentSideData = cursor.sideData[2];
    EXPECT_EQ(cursor.residentPointer(8, 24), bytes + 8);
    EXPECT_EQ(cursor.residentPointer(8, 25), nullptr);
    EXPECT_EQ(cursor.residentPointer(0xfffffff0u, 0x20), nullptr);
    EXPECT_EQ(streamTestReports(), 4);
    EXPECT_TRUE(cursor.makeStreamingReference(4, 8, reference));
    EXPECT_EQ(reference.offset, 4u);
    EXPECT_EQ(reference.size, 8u);
    EXPECT_STREQ(reference.path.c_str(), "side.bin");
    side.data = nullptr; // not the record's own block
    cursor.close();
}

TEST_F(PagedStreamTestFixture, UnusableSourceReadsZerosAfterOneReport) {
    streamTestResetReports();
    StreamReadCursor cursor;
    cursor.open(nullptr, 0, 16);
    uint32_t value = 7;
    cursor.readInline<4>(&value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(streamTestReports(), 1);
    cursor.close();
}

TEST(PagedStreamWriteTest, WriteEndingOnAPageEdgeMapsTheNextPage) {
    DynamicArray<uint8_t> array;
    ByteArrayPagedOutput sink(&array);
    StreamWriteCursor cursor;
    cursor.open(&sink);
    std::vector<uint8_t> bytes(256);
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<uint8_t>(i);
    }
    cursor.writeBytes(bytes.data(), 252);
    uint32_t word = 0x04030201u;
    cursor.writeInline<4>(&word); // ends exactly at the page end: the slow path maps page 1
    EXPECT_EQ(cursor.pageIndex, 1);
    EXPECT_EQ(sink.mappedCount, 2u);
    EXPECT_EQ(cursor.position(), 256u);
    EXPECT_TRUE(cursor.finish());
    ASSERT_EQ(array.size(), 256u);
    EXPECT_EQ(array[252], 1);
    EXPECT_EQ(array[255], 4);
}

TEST(PagedStreamWriteTest, ByteArraySinkGrowsByPagesAndSetLengthCutsToTheWrittenSize) {
    DynamicArray<uint8_t> array;
    ByteArrayPagedOutput sink(&array);
    StreamWriteCursor cursor;
    cursor.open(&sink);
    std::vector<uint8_t> bytes(300, 0xab);
    cursor.writeBlock(bytes.data(), 300);
    EXPECT_EQ(sink.mappedCount, 2u);
    EXPECT_EQ(array.size(), 512u);
    cursor.align();
    EXPECT_EQ(cursor.position(), 300u);
    EXPECT_TRUE(cursor.finish());
    EXPECT_EQ(array.size(), 300u);
    EXPECT_EQ(array.capacity(), 300u);
    // Alignment pads with zeros.
    DynamicArray<uint8_t> padded;
    ByteArrayPagedOutput paddedSink(&padded);
    StreamWriteCursor second;
    second.open(&paddedSink);
    second.writeBlock(bytes.data(), 5);
    second.align();
    EXPECT_TRUE(second.finish());
    ASSERT_EQ(padded.size(), 8u);
    EXPECT_EQ(padded[4], 0xab);
    EXPECT_EQ(padded[5], 0);
    EXPECT_EQ(padded[7], 0);
}

TEST(PagedSourceTest, MemorySourcesGiveShortLastPagesAndEmptyPagesPastTheEnd) {
    std::vector<uint8_t> data(150000);
    const uint8_t* blocks[2] = {data.data(), data.data() + 102400};
    BlockListPagedInput source(blocks, 150000, 102400);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    source.mapPage(1, begin, end);
    EXPECT_EQ(begin, data.data() + 102400);
    EXPECT_EQ(end - begin, 47600);
    source.mapPage(2, begin, end);
    EXPECT_EQ(begin, end);

    DynamicArray<uint8_t> array;
    array.resize(300);
    for (uint32_t i = 0; i < 300; ++i) {
        array[i] = pagedStreamTestByte(i);
    }
    ByteArrayPagedInput bytes(&array);
    bytes.mapPage(1, begin, end);
    EXPECT_EQ(end - begin, 44);
    bytes.mapPage(2, begin, end);
    EXPECT_EQ(begin, nullptr);
    uint8_t out[8];
    bytes.readDirect(out, 296, 8); // past the end: the missing bytes are zeros
    EXPECT_EQ(out[3], pagedStreamTestByte(299));
    EXPECT_EQ(out[4], 0);
    uint8_t copied[300];
    copyFromPagedInput(source, copied, 102300, 200);
    EXPECT_EQ(std::memcmp(copied, data.data() + 102300, 200), 0);
}

class PagedFileSourceTestFixture : public testing::Test {
protected:
    void SetUp() override {
        path = pagedStreamTestTempPath("source.bin");
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        for (uint32_t i = 0; i < 10000; ++i) {
            std::fputc(pagedStreamTestByte(i), f);
        }
        std::fclose(f);
        streamTestResetReports();
    }
    void TearDown() override { std::remove(path.c_str()); }
    std::string path;
};

TEST_F(PagedFileSourceTestFixture, FileSourceReadsThroughItsPageCache) {
    FilePagedInput source(String(path.c_str()), 7168, 4);
    EXPECT_TRUE(source.isOpen());
    EXPECT_EQ(source.totalSize(), 10000u);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    source.mapPage(1, begin, end);
    EXPECT_EQ(end - begin, 2832);
    source.releasePage(1);

    StreamReadCursor cursor;
    cursor.open(&source, 7000, 3000);
    cursor.seek(7166);
    uint8_t value[4];
    cursor.readInline<4>(value);
    for (uint32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(value[i], pagedStreamTestByte(7166 + i));
    }
    std::vector<uint8_t> rest(9999 - 7170);
    cursor.readBlock(rest.data(), static_cast<uint32_t>(rest.size()));
    EXPECT_EQ(rest.back(), pagedStreamTestByte(9998));
    EXPECT_EQ(cursor.close(), 9999u);
    EXPECT_EQ(streamTestReports(), 0);
    String description;
    source.describe(description);
    EXPECT_STREQ(description.c_str(), path.c_str());
}

TEST_F(PagedFileSourceTestFixture, CacheEvictsTheLeastRecentlyUsedUnmappedPage) {
    FilePagedInput source(String(path.c_str()), 1024, 2);
    const uint8_t* begin = nullptr;
    const uint8_t* end = nullptr;
    for (uint32_t page = 0; page < 3; ++page) {
        source.mapPage(page, begin, end);
        source.releasePage(page);
    }
    EXPECT_EQ(source.cachedPageCount(), 2u);
    EXPECT_EQ(source.pages.count(0), 0u);
    // Two pages stay mapped and the cache is full: a third grows it, releasing one evicts the LRU one.
    source.mapPage(1, begin, end);
    source.mapPage(2, begin, end);
    source.mapPage(5, begin, end);
    EXPECT_EQ(source.cachedPageCount(), 3u);
    EXPECT_EQ(begin[0], pagedStreamTestByte(5 * 1024));
    source.releasePage(1);
    EXPECT_EQ(source.cachedPageCount(), 2u);
    EXPECT_EQ(source.pages.count(1), 0u);
    source.releasePage(2);
    source.releasePage(5);
    EXPECT_EQ(source.cachedPageCount(), 2u);

    // A page read again into the buffer of an evicted one holds its own bytes, the short last page only its
    // own length of them.
    for (uint32_t page : {0u, 9u, 0u, 2u}) {
        source.mapPage(page, begin, end);
        const uint32_t length = page == 9 ? 10000 - 9 * 1024 : 1024;
        ASSERT_EQ(static_cast<uint32_t>(end - begin), length) << page;
        EXPECT_EQ(begin[0], pagedStreamTestByte(page * 1024)) << page;
        EXPECT_EQ(begin[length - 1], pagedStreamTestByte(page * 1024 + length - 1)) << page;
        source.releasePage(page);
    }
    EXPECT_EQ(source.cachedPageCount(), 2u);
}

TEST_F(PagedFileSourceTestFixture, DirectReadPastTheFileEndReportsAndZeroFills) {
    FilePagedInput source(String(path.c_str()), 1024, 2);
    std::vector<uint8_t> out(200, 0xee);
    source.readDirect(out.data(), 9900, 200);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_EQ(out[99], pagedStreamTestByte(9999));
    EXPECT_EQ(out[100], 0);
}

TEST_F(PagedFileSourceTestFixture, MissingFileIsReportedOnceAndReadsNothing) {
    FilePagedInput source(String((path + ".missing").c_str()), 1024, 2);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_FALSE(source.isOpen());
    EXPECT_EQ(source.totalSize(), 0u);
    StreamReadCursor cursor;
    cursor.open(&source, 0, 16);
    uint32_t value = 9;
    cursor.readInline<4>(&value);
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(streamTestReports(), 2);
    cursor.close();
}

// A named pipe in place of the file is refused by its type before anything is read: opening it for
// reading would wait for a writer forever.
TEST_F(PagedFileSourceTestFixture, ANamedPipeIsRefusedWithoutWaitingForAWriter) {
    const std::string pipe = path + ".pipe";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    {
        FilePagedInput source(String(pipe.c_str()), 1024, 2);
        EXPECT_FALSE(source.isOpen());
        EXPECT_EQ(source.totalSize(), 0u);
        EXPECT_EQ(streamTestReports(), 1);
    }
    {
        ResourceSideData side(String(pipe.c_str()), false);
        EXPECT_EQ(side.size, 0u);
        EXPECT_EQ(streamTestReports(), 2);
    }
    std::remove(pipe.c_str());
}

TEST_F(PagedFileSourceTestFixture, SideDataReadsTheWholeFileOrReportsAMissingOne) {
    ResourceSideData side(String(path.c_str()), false);
    ASSERT_EQ(side.size, 10000u);
    ASSERT_NE(side.data, nullptr);
    EXPECT_EQ(side.data[9999], pagedStreamTestByte(9999));
    ResourceSideData pathOnly(String(path.c_str()), true);
    EXPECT_EQ(pathOnly.data, nullptr);
    EXPECT_EQ(pathOnly.size, 0u);
    EXPECT_EQ(streamTestReports(), 0);
    ResourceSideData missing(String((path + ".missing").c_str()), false);
    EXPECT_EQ(streamTestReports(), 1);
    EXPECT_EQ(missing.size, 0u);
}

// A file of several read-ahead windows, read in order page by page with small and large direct reads in
// between, then backwards, with pages held while the window moves on, and again after it was cut short on
// disk.
class PagedFileReadAheadTestFixture : public testing::Test {
protected:
    static constexpr uint32_t kFileBytes = 6 * kFileReadAheadBytes + 12345;
    static constexpr uint32_t kPageBytes = 7168;

    void SetUp() override {
        path = pagedStreamTestTempPath("read-ahead.bin");
        std::vector<uint8_t> bytes(kFileBytes);
        for (uint32_t i = 0; i < kFileBytes; ++i) {
            bytes[i] = pagedStreamTestByte(i * 7 + i / 251);
        }
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), f), bytes.size());
        std::fclose(f);
        streamTestResetReports();
    }
    void TearDown() override { std::remove(path.c_str()); }

    static uint8_t expected(uint32_t i) { return pagedStreamTestByte(i * 7 + i / 251); }

    // Maps page index and checks each of its bytes against the file's (zeros from cutAt on).
    static void expectPage(FilePagedInput& source, uint32_t index, uint32_t cutAt = kFileBytes) {
        const uint8_t* begin = nullptr;
        const uint8_t* end = nullptr;
        source.mapPage(index, begin, end);
        ASSERT_NE(begin, nullptr);
        const uint32_t first = index * kPageBytes;
        for (uint32_t i = 0; i < static_cast<uint32_t>(end - begin); ++i) {
            ASSERT_EQ(begin[i], first + i < cutAt ? expected(first + i) : 0) << "byte " << first + i;
        }
        source.releasePage(index);
    }
    // A direct read of count bytes at position, checked the same way.
    static void expectDirect(FilePagedInput& source, uint32_t position, uint32_t count,
                             uint32_t cutAt = kFileBytes) {
        std::vector<uint8_t> out(count, 0xee);
        source.readDirect(out.data(), position, count);
        for (uint32_t i = 0; i < count; ++i) {
            ASSERT_EQ(out[i], position + i < cutAt ? expected(position + i) : 0) << "byte " << position + i;
        }
    }

    std::string path;
};

TEST_F(PagedFileReadAheadTestFixture, PagesAndDirectReadsInOrderHoldTheFileBytes) {
    FilePagedInput source(String(path.c_str()), kPageBytes, 4);
    const uint32_t pages = (kFileBytes + kPageBytes - 1) / kPageBytes;
    const uint32_t largePages = kFileReadAheadBytes / kPageBytes + 4;
    uint32_t page = 0;
    int blocks = 0;
    while (page < pages) {
        expectPage(source, page);
        ++page;
        if (page % 37 == 0 && page + largePages + 2 < pages) {
            // A bulk block of whole pages after the mapped one: small, then larger than the window, by turns.
            const uint32_t count = blocks++ % 2 == 0 ? 3 * kPageBytes : largePages * kPageBytes;
            expectDirect(source, page * kPageBytes, count);
            page += count / kPageBytes;
        }
    }
    EXPECT_GE(blocks, 3);
    for (uint32_t back = pages; back-- > 0;) {
        expectPage(source, back);
    }
    expectDirect(source, kFileBytes - 100, 100);
    EXPECT_EQ(streamTestReports(), 0);
}

// Pages handed out from the read-ahead window stay whole while reading in order moves the window on twice,
// each held across its own refill; released, they are read again from the file.
TEST_F(PagedFileReadAheadTestFixture, PagesHeldWhileTheWindowMovesOnKeepTheirBytes) {
    FilePagedInput source(String(path.c_str()), kPageBytes, 4);
    const uint32_t pagesPerWindow = kFileReadAheadBytes / kPageBytes;
    const uint32_t heldIndex[2] = {1, pagesPerWindow + 3};
    const uint8_t* held[2][2] = {};
    expectPage(source, 0);
    const uint32_t pages = (kFileBytes + kPageBytes - 1) / kPageBytes;
    for (uint32_t page = 1; page < pages; ++page) {
        if (page == heldIndex[0] || page == heldIndex[1]) {
            const int which = page == heldIndex[0] ? 0 : 1;
            source.mapPage(page, held[which][0], held[which][1]);
            ASSERT_EQ(held[which][1] - held[which][0], kPageBytes);
        } else {
            expectPage(source, page);
        }
    }
    for (int which = 0; which < 2; ++which) {
        const uint32_t first = heldIndex[which] * kPageBytes;
        for (uint32_t i = 0; i < kPageBytes; ++i) {
            ASSERT_EQ(held[which][0][i], expected(first + i)) << "byte " << first + i;
        }
        source.releasePage(heldIndex[which]);
        expectPage(source, heldIndex[which]);
    }
    EXPECT_LE(source.cachedPageCount(), 4u);
    EXPECT_EQ(streamTestReports(), 0);
}

// Reading ahead stops at the advised limit: bytes from it on that change on disk after the pages before it
// were read reach the large read that follows as they are now.
TEST_F(PagedFileReadAheadTestFixture, ReadingAheadStopsWhereALargeReadWillStart) {
    FilePagedInput source(String(path.c_str()), kPageBytes, 4);
    const uint32_t limit = 5 * kPageBytes + 100;
    const uint32_t count = 2 * kFileDirectReadBytes;
    source.limitReadAhead(limit);
    for (uint32_t page = 0; page < 5; ++page) {
        expectPage(source, page);
    }
    FILE* f = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(std::fseek(f, limit, SEEK_SET), 0);
    const std::vector<uint8_t> changed(count, 0x5a);
    ASSERT_EQ(std::fwrite(changed.data(), 1, changed.size(), f), changed.size());
    std::fclose(f);
    std::vector<uint8_t> out(count);
    source.readDirect(out.data(), limit, count);
    EXPECT_EQ(out, changed);
    EXPECT_EQ(streamTestReports(), 0);
}

TEST_F(PagedFileReadAheadTestFixture, AFileCutShortAfterItsOpenReadsZerosPastItsNewEnd) {
    FilePagedInput source(String(path.c_str()), kPageBytes, 4);
    expectPage(source, 0);
    const uint32_t cutAt = kFileReadAheadBytes + 5000;
    ASSERT_EQ(::truncate(path.c_str(), cutAt), 0);
    const uint32_t pages = (kFileBytes + kPageBytes - 1) / kPageBytes;
    for (uint32_t page = 1; page < pages; ++page) {
        expectPage(source, page, cutAt);
    }
    expectDirect(source, cutAt - 10, 20, cutAt);
}

// The drop-contents-and-storage helper of the engine's arrays, as serialization uses it.
TEST(StorageHelperTest, FreeStorageLeavesBorrowedStorageAloneAndEmptiesTheArray) {
    uint8_t borrowed[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    DynamicArray<uint8_t> array(kMemLabelPageCache);
    array.assignBorrowed(borrowed, 8, 8);
    array.freeStorage();
    EXPECT_EQ(array.data(), nullptr);
    EXPECT_EQ(array.size(), 0u);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_TRUE(array.ownsStorage());
    EXPECT_EQ(array.label(), kMemLabelPageCache);
    EXPECT_EQ(borrowed[7], 8);
    array.pushBack(9);
    EXPECT_NE(array.data(), borrowed);
    EXPECT_EQ(array[0], 9);

    DynamicArray<uint32_t> never;
    never.freeStorage();
    EXPECT_EQ(never.size(), 0u);
    EXPECT_EQ(never.capacity(), 0u);
}

} // namespace vireo
