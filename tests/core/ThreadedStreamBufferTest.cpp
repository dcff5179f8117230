/*
 * Exercises a byte stream in which a writer reserves space, fills it and commits, while a reader
 * reserves the same sizes, reads in place and releases. Both cursors hold a position and a lap
 * number, and the two sides stay in step only if they ask for identical lengths and alignments.
 * Across threads a side waits for the other; the growable mode enlarges its buffer, and the
 * read-only and over-block modes report and refuse. The fixture counts error reports, so the tests
 * can demand silence or an exact number of refusals. Many tests play both sides on one thread,
 * which works only while neither side has to wait.
 */
#include "core/threads/ThreadedStreamBuffer.h"
#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/threads/Thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

using namespace vireo;

namespace {

// Global because the log callback captures nothing, and atomic because either stream thread may
// report.
std::atomic<int> g_streamTestReports{0};

uint32_t streamTestOffset(const ThreadedStreamBuffer& stream, const void* p) {
    return static_cast<uint32_t>(static_cast<const uint8_t*>(p) - stream.getBuffer());
}

uint8_t streamTestByte(uint32_t record, uint32_t i) {
    // The i >> 8 term breaks the pattern's period of 256, so data displaced by 256 bytes is
    // noticed. For record 1, index 0 gives 31 and index 256 gives 32.
    return static_cast<uint8_t>(record * 31u + i * 7u + (i >> 8));
}

// The record sequence both sides follow: payload length and alignment from the record number.
struct StreamTestShape {
    uint32_t length;
    uint32_t alignment;
    bool block;
};

StreamTestShape streamTestShape(uint32_t record) {
    // The unsigned product wraps and scatters the bits, yet depends on the record number alone, so
    // both threads derive the same shape without talking. Record 1 gives 0x9E3779B1: length 40503
    // % 300 = 3 and alignment entry 1, which is 4. Record 0 gives an empty payload.
    uint32_t mixed = record * 2654435761u;
    if (record % 97 == 50) {
        // Larger than the whole buffer: passes in chunks.
        return {2000 + (mixed >> 24), 8, true};
    }
    static const uint32_t kAlignments[] = {4, 4, 8, 16};
    // Lengths run from 0 to 299, so a payload fits the 1024-byte ring in one piece even after
    // rounding up to its alignment.
    return {(mixed >> 16) % 300, kAlignments[(mixed >> 8) % 4], false};
}

constexpr uint32_t kStreamTestRecords = 4000;
// Both sides must pass the same chunk size, as it decides where the chunk markers lie. Blocks of
// 2000 to 2255 bytes take 10 to 12 chunks.
constexpr uint32_t kStreamTestChunk = 200;

struct StreamTestPair {
    ThreadedStreamBuffer* stream = nullptr;
    // Which side pauses now and then, so that the other one waits.
    bool writerPauses = false;
    // Threads only count failures here; the test checks the totals after both joins.
    std::atomic<uint32_t> badBytes{0};
    std::atomic<uint32_t> badHeads{0};
    std::atomic<uint32_t> refused{0};
};

uint32_t streamTestWriterMain(void* data) {
    auto* pair = static_cast<StreamTestPair*>(data);
    ThreadedStreamBuffer& stream = *pair->stream;
    std::vector<uint8_t> payload;
    for (uint32_t record = 0; record < kStreamTestRecords; ++record) {
        StreamTestShape shape = streamTestShape(record);
        payload.resize(shape.length);
        for (uint32_t i = 0; i < shape.length; ++i) {
            payload[i] = streamTestByte(record, i);
        }
        if (shape.block) {
            // writeBlock publishes its own data, so this branch needs no commitWrite.
            if (!stream.writeBlock(payload.data(), shape.length, shape.alignment, kStreamTestChunk)) {
                pair->refused.fetch_add(1);
            }
        } else {
            bool ok = stream.writeValue<uint32_t>(record) && stream.writeValue<uint32_t>(shape.length);
            // A zero length must still return a pointer, since null is counted as a refusal. The
            // copy is skipped in that case because an empty vector's data() may be null.
            void* p = ok ? stream.reserveWrite(shape.length, shape.alignment) : nullptr;
            if (p == nullptr) {
                pair->refused.fetch_add(1);
            } else if (shape.length > 0) {
                std::memcpy(p, payload.data(), shape.length);
            }
            // One commit covers the record number, the length and the payload.
            stream.commitWrite();
        }
        if (pair->writerPauses && record % 64 == 0) {
            sleepSeconds(0.001);
        }
    }
    return 0;
}

uint32_t streamTestReaderMain(void* data) {
    auto* pair = static_cast<StreamTestPair*>(data);
    ThreadedStreamBuffer& stream = *pair->stream;
    std::vector<uint8_t> block;
    for (uint32_t record = 0; record < kStreamTestRecords; ++record) {
        StreamTestShape shape = streamTestShape(record);
        const uint8_t* bytes = nullptr;
        if (shape.block) {
            // The block is larger than the ring and never lies there whole, so it is gathered in
            // separate memory. Clearing it first keeps bytes of an earlier block from passing as
            // new ones.
            block.assign(shape.length, 0);
            if (!stream.readBlock(block.data(), shape.length, shape.alignment, kStreamTestChunk)) {
                pair->refused.fetch_add(1);
                continue;
            }
            bytes = block.data();
        } else {
            uint32_t number = 0;
            uint32_t length = 0;
            // The head is read with the same two four-byte steps the writer used; any other split
            // could wrap at a different place.
            if (!stream.readValue(number) || !stream.readValue(length)) {
                pair->refused.fetch_add(1);
                continue;
            }
            if (number != record || length != shape.length) {
                pair->badHeads.fetch_add(1);
            }
            bytes = static_cast<const uint8_t*>(stream.reserveRead(shape.length, shape.alignment));
            if (bytes == nullptr) {
                pair->refused.fetch_add(1);
                continue;
            }
            // Alignment is measured from the start of the buffer, not from address zero, as the
            // reserved offset is what both sides compute.
            if (static_cast<uint32_t>(bytes - stream.getBuffer()) % shape.alignment != 0) {
                pair->badHeads.fetch_add(1);
            }
        }
        uint32_t bad = 0;
        for (uint32_t i = 0; i < shape.length; ++i) {
            bad += bytes[i] != streamTestByte(record, i) ? 1 : 0;
        }
        pair->badBytes.fetch_add(bad);
        if (!shape.block) {
            // Comes after the comparison because bytes points into the ring, and once released the
            // writer may overwrite that space.
            stream.releaseRead();
        }
        // The reader pauses exactly when the writer does not, so one side is clearly the slower in
        // each run.
        if (!pair->writerPauses && record % 64 == 0) {
            sleepSeconds(0.001);
        }
    }
    return 0;
}

} // namespace

class ThreadedStreamBufferTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_streamTestReports = 0;
        setDiagnosticLogCallback(
            [](const String&, const String&, DiagnosticLevel level) {
                // Other levels are left out, so an informational message cannot upset the exact
                // counts.
                if (level == kDiagnosticLevelError) {
                    g_streamTestReports.fetch_add(1);
                }
            },
            true);
        setLogHook([](int, const char*, va_list) { return false; });
    }
    // Runs even when an ASSERT leaves the test early, so later tests do not inherit the callback
    // and hook.
    void TearDown() override {
        setLogHook(nullptr);
        setDiagnosticLogCallback(nullptr, false);
    }
    static int reports() { return g_streamTestReports.load(); }
};

class ThreadedStreamBufferWaitTest : public ThreadedStreamBufferTest,
                                     public ::testing::WithParamInterface<bool> {};

// Parameter: true pauses the writer (the reader waits for data), false pauses the reader (the writer
// waits for space).
TEST_P(ThreadedStreamBufferWaitTest, ProducerAndConsumerThreadsStreamEveryByteThroughASmallRing) {
    ThreadedStreamBuffer stream;
    ASSERT_TRUE(stream.create(kStreamModeCrossThread, 1024));
    StreamTestPair pair;
    pair.stream = &stream;
    pair.writerPauses = GetParam();
    Thread writer;
    Thread reader;
    writer.setName("stream-writer");
    reader.setName("stream-reader");
    // Started first, the reader meets an empty buffer and has to wait for its first bytes.
    reader.run(streamTestReaderMain, &pair, 0, -1);
    writer.run(streamTestWriterMain, &pair, 0, -1);
    writer.waitForExit(false);
    reader.waitForExit(false);
    EXPECT_EQ(pair.badBytes.load(), 0u);
    EXPECT_EQ(pair.badHeads.load(), 0u);
    EXPECT_EQ(pair.refused.load(), 0u);
    EXPECT_EQ(reports(), 0);
    // Hundreds of laps, the two sides in step at the end.
    EXPECT_GT(stream.getWriteCursor().lap, 100u);
    // Equal laps and positions mean the reader consumed what the writer produced, with the same
    // padding and the same wraps.
    EXPECT_EQ(stream.getWriteCursor().lap, stream.getReadCursor().lap);
    EXPECT_EQ(stream.getWriteCursor().position, stream.getReadCursor().position);
    if (GetParam()) {
        EXPECT_GT(stream.getReaderWaitTime(), 0.0);
    } else {
        EXPECT_GT(stream.getWriterWaitTime(), 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(BothSidesWaiting, ThreadedStreamBufferWaitTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? std::string("ReaderWaits") : std::string("WriterWaits");
                         });

TEST_F(ThreadedStreamBufferTest, ReservationEndingAtTheBufferEndStaysAndOnePastItWrapsOnBothSides) {
    ThreadedStreamBuffer stream;
    ASSERT_TRUE(stream.create(kStreamModeCrossThread, 64));
    ASSERT_NE(stream.reserveWrite(56), nullptr);
    stream.commitWrite();
    // Reading the 56 bytes back gives their space to the writer, which needs it after the wrap
    // below.
    ASSERT_NE(stream.reserveRead(56), nullptr);
    stream.releaseRead();

    // [56, 64) ends exactly at the end: no wrap.
    void* atEnd = stream.reserveWrite(8);
    ASSERT_NE(atEnd, nullptr);
    EXPECT_EQ(streamTestOffset(stream, atEnd), 56u);
    // A cursor standing exactly at the end, 64, still belongs to lap 0; only the next reservation
    // moves it on.
    EXPECT_EQ(stream.getWriteCursor().lap, 0u);
    std::memset(atEnd, 0xab, 8);
    stream.commitWrite();
    const void* readAtEnd = stream.reserveRead(8);
    ASSERT_NE(readAtEnd, nullptr);
    EXPECT_EQ(streamTestOffset(stream, readAtEnd), 56u);
    EXPECT_EQ(stream.getReadCursor().lap, 0u);
    stream.releaseRead();

    // From the end, the next bytes pass it: both sides move to offset 0 of lap 1.
    void* wrapped = stream.reserveWrite(12);
    ASSERT_NE(wrapped, nullptr);
    EXPECT_EQ(streamTestOffset(stream, wrapped), 0u);
    EXPECT_EQ(stream.getWriteCursor().lap, 1u);
    EXPECT_EQ(stream.getWriteCursor().position, 12u);
    std::memset(wrapped, 0xcd, 12);
    stream.commitWrite();
    // The lap is published along with the position, so the reader can tell offset 12 of lap 1 from
    // offset 12 of lap 0.
    EXPECT_EQ(stream.getWriteCursor().publishedLap, 1u);
    const void* readWrapped = stream.reserveRead(12);
    ASSERT_NE(readWrapped, nullptr);
    EXPECT_EQ(streamTestOffset(stream, readWrapped), 0u);
    EXPECT_EQ(stream.getReadCursor().lap, 1u);
    EXPECT_EQ(static_cast<const uint8_t*>(readWrapped)[11], 0xcd);
    stream.releaseRead();

    // In the middle of the buffer a reservation that would pass the end wraps as well.
    ASSERT_NE(stream.reserveWrite(40), nullptr);
    stream.commitWrite();
    ASSERT_NE(stream.reserveRead(40), nullptr);
    stream.releaseRead();
    void* second = stream.reserveWrite(16);
    EXPECT_EQ(streamTestOffset(stream, second), 0u);
    EXPECT_EQ(stream.getWriteCursor().lap, 2u);
    stream.commitWrite();
    const void* secondRead = stream.reserveRead(16);
    EXPECT_EQ(streamTestOffset(stream, secondRead), 0u);
    EXPECT_EQ(stream.getReadCursor().lap, 2u);
    EXPECT_EQ(reports(), 0);
}

namespace {

struct StreamTestLapAhead {
    ThreadedStreamBuffer* stream = nullptr;
    std::atomic<bool> firstReleased{false};
    std::atomic<bool> writerBlockedTooLong{false};
    std::atomic<bool> overwroteUnread{false};
    std::atomic<int> writerDone{0};
};

} // namespace

TEST_F(ThreadedStreamBufferTest, WriterOneLapAheadWaitsForTheReaderInsteadOfOverwritingUnreadData) {
    ThreadedStreamBuffer stream;
    ASSERT_TRUE(stream.create(kStreamModeCrossThread, 256));
    StreamTestLapAhead state;
    state.stream = &stream;
    // Three records of 96 bytes: the third wraps and may only use what the reader has given back.
    Thread writer;
    writer.run(
        [](void* data) -> uint32_t {
            auto* s = static_cast<StreamTestLapAhead*>(data);
            for (uint8_t fill = 1; fill <= 3; ++fill) {
                void* p = s->stream->reserveWrite(96);
                // Checked as soon as the third reservation returns: if the reader has not let go
                // of the first record by then, its bytes are about to be overwritten.
                if (fill == 3 && !s->firstReleased.load()) {
                    s->overwroteUnread = true;
                }
                std::memset(p, fill, 96);
                s->stream->commitWrite();
                s->writerDone.fetch_add(1);
            }
            return 0;
        },
        &state, 0, -1);
    // Two records end at 192. The third would end at 288, past 256, and so needs [0, 96), which
    // the first record still occupies.
    while (state.writerDone.load() < 2) {
        sleepSeconds(0.001);
    }
    // Give a faulty writer time to overwrite the first record.
    sleepSeconds(0.05);
    EXPECT_EQ(state.writerDone.load(), 2);
    const uint8_t* first = static_cast<const uint8_t*>(stream.reserveRead(96));
    ASSERT_NE(first, nullptr);
    bool intact = true;
    for (int i = 0; i < 96; ++i) {
        intact = intact && first[i] == 1;
    }
    EXPECT_TRUE(intact);
    // Set before the release, because the writer may wake at once. In the opposite order it could
    // find the flag still false and report an overwrite that did not happen.
    state.firstReleased = true;
    stream.releaseRead();
    const uint8_t* secondRecord = static_cast<const uint8_t*>(stream.reserveRead(96));
    ASSERT_NE(secondRecord, nullptr);
    EXPECT_EQ(secondRecord[0], 2);
    stream.releaseRead();
    const uint8_t* third = static_cast<const uint8_t*>(stream.reserveRead(96));
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(streamTestOffset(stream, third), 0u);
    EXPECT_EQ(third[95], 3);
    stream.releaseRead();
    writer.waitForExit(false);
    EXPECT_FALSE(state.overwroteUnread.load());
    // The reader held the first record for at least 0.05 seconds. The lower bound leaves 0.01 for
    // a writer that reached its wait a little late.
    EXPECT_GE(stream.getWriterWaitTime(), 0.04);
    EXPECT_EQ(reports(), 0);
}

TEST_F(ThreadedStreamBufferTest, WriteBlockOfZeroBytesWritesOnlyTheSizeWordAndCommits) {
    ThreadedStreamBuffer stream;
    ASSERT_TRUE(stream.create(kStreamModeCrossThread, 128));
    // With no bytes to copy the source may be null, and the alignment of 16 adds no padding after
    // the size word.
    ASSERT_TRUE(stream.writeBlock(nullptr, 0, 16, 32));
    EXPECT_EQ(stream.getWriteCursor().position, 4u);
    EXPECT_EQ(stream.getWriteCursor().publishedPosition, 4u);
    uint32_t word = 0xffffffffu;
    std::memcpy(&word, stream.getBuffer(), 4);
    EXPECT_EQ(word, 0u);
    ASSERT_TRUE(stream.readBlock(nullptr, 0, 16, 32));
    EXPECT_EQ(stream.getReadCursor().position, 4u);

    // A block in chunks: size word, then each chunk and its marker.
    uint8_t source[40];
    for (int i = 0; i < 40; ++i) {
        source[i] = static_cast<uint8_t>(i + 1);
    }
    // Starting at offset 4, the size word takes [4, 8), then come 16 bytes at 8, a marker at 24,
    // 16 bytes at 28, a marker at 44, 8 bytes at 48 and a marker at 56.
    ASSERT_TRUE(stream.writeBlock(source, 40, 4, 16));
    const uint8_t* bytes = stream.getBuffer();
    uint32_t marker = 0;
    std::memcpy(&word, bytes + 4, 4);
    std::memcpy(&marker, bytes + 24, 4);
    EXPECT_EQ(word, 40u);
    EXPECT_EQ(marker, ThreadedStreamBuffer::kBlockChunkMarker);
    // 4 bytes from the empty block, 4 for the size, 12 for three markers and 40 of data: 60.
    EXPECT_EQ(stream.getWriteCursor().publishedPosition, 4u + 4u + 3u * 4u + 16u + 16u + 8u);
    uint8_t copy[40] = {};
    ASSERT_TRUE(stream.readBlock(copy, 40, 4, 16));
    EXPECT_EQ(std::memcmp(copy, source, 40), 0);
    EXPECT_EQ(reports(), 0);
}

TEST_F(ThreadedStreamBufferTest, ResetLetsTheWriterUseTheWholeBufferAndTheReaderNothing) {
    ThreadedStreamBuffer stream;
    ASSERT_TRUE(stream.create(kStreamModeCrossThread, 256));
    // Each record is read back at once, as a full ring would leave this single thread waiting for
    // itself. Two records of 100 fit per lap, so the fifth is written in lap 2.
    for (int i = 0; i < 5; ++i) {
        ASSERT_NE(stream.reserveWrite(100), nullptr);
        stream.commitWrite();
        ASSERT_NE(stream.reserveRead(100), nullptr);
        stream.releaseRead();
    }
    ASSERT_GT(stream.getWriteCursor().lap, 0u);
    stream.reset();
    // References, not copies, so the checks see the stream's live cursors.
    const StreamCursor& w = stream.getWriteCursor();
    const StreamCursor& r = stream.getReadCursor();
    EXPECT_EQ(w.position, 0u);
    EXPECT_EQ(w.lap, 0u);
    EXPECT_EQ(w.limit, 256u);
    EXPECT_EQ(w.publishedPosition, 0u);
    EXPECT_EQ(r.position, 0u);
    // A limit of 0 gives the reader nothing to take, while the writer's 256 opens the whole
    // buffer. Swapped limits would hand out stale bytes.
    EXPECT_EQ(r.limit, 0u);
    EXPECT_EQ(r.lap, 0u);
    EXPECT_EQ(r.publishedLap, 0u);
    // The whole buffer at once, without waiting.
    void* all = stream.reserveWrite(256);
    EXPECT_EQ(all, stream.getBuffer());
    stream.commitWrite();
    EXPECT_EQ(stream.reserveRead(256), stream.getBuffer());
    stream.releaseRead();
    EXPECT_EQ(reports(), 0);
}

TEST_F(ThreadedStreamBufferTest, GrowableModeGrowsInsteadOfWaitingAndCountsTheBytesRecorded) {
    ThreadedStreamBuffer stream;
    ASSERT_TRUE(stream.create(kStreamModeGrowable, 10));
    // The requested step of 10 is too small and is raised to the default.
    EXPECT_EQ(stream.getGrowStep(), ThreadedStreamBuffer::kDefaultGrowStep);
    EXPECT_EQ(stream.getCurrentSize(), 0u);
    ASSERT_TRUE(stream.writeValue<uint64_t>(0x1122334455667788ull));
    EXPECT_EQ(stream.getCurrentSize(), 8u);
    // The aligned start lies past the old end: the growth must still cover the whole range.
    uint8_t* big = static_cast<uint8_t*>(stream.reserveWrite(9000, 64));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(streamTestOffset(stream, big), 64u);
    EXPECT_GE(stream.getSize(), 64u + 9000u);
    std::memset(big, 0x5a, 9000);
    for (uint32_t i = 0; i < 3000; ++i) {
        ASSERT_TRUE(stream.writeValue<uint32_t>(i));
    }
    stream.commitWrite();
    uint32_t recorded = stream.getCurrentSize();
    // The 8-byte head is padded to 64, the 9000 bytes are rounded up to a multiple of 64, 9024,
    // and the 3000 words add 12000: 21088 in all.
    EXPECT_EQ(recorded, 64u + 9024u + 3000u * 4u);
    EXPECT_GE(stream.getSize(), recorded);

    // The recording read back through a read-only view of a copy.
    std::vector<uint8_t> copy(stream.getBuffer(), stream.getBuffer() + recorded);
    ThreadedStreamBuffer view;
    // The view reads straight from the vector's memory, so copy has to stay alive and unchanged
    // while the view is in use.
    view.createForReading(copy.data(), recorded);
    EXPECT_EQ(view.getMode(), static_cast<uint32_t>(kStreamModeReadOnly));
    EXPECT_EQ(view.getCurrentSize(), recorded);
    uint64_t head = 0;
    ASSERT_TRUE(view.readValue(head));
    EXPECT_EQ(head, 0x1122334455667788ull);
    // Must repeat the alignment of 64 used for writing. It skips the padding after the head and
    // leaves the cursor at 9088, where the words begin.
    const uint8_t* bigRead = static_cast<const uint8_t*>(view.reserveRead(9000, 64));
    ASSERT_NE(bigRead, nullptr);
    EXPECT_EQ(bigRead[8999], 0x5a);
    bool inOrder = true;
    for (uint32_t i = 0; i < 3000; ++i) {
        uint32_t value = 0;
        // After the first failure the && stops further reads, so a broken stream gives one failed
        // check instead of thousands.
        inOrder = inOrder && view.readValue(value) && value == i;
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(reports(), 0);
    // Past the end of the view: reported and refused.
    uint32_t extra = 0;
    EXPECT_FALSE(view.readValue(extra));
    EXPECT_EQ(reports(), 1);

    stream.reset();
    EXPECT_EQ(stream.getCurrentSize(), 0u);
    stream.destroy();
    EXPECT_EQ(stream.getMode(), static_cast<uint32_t>(kStreamModeReadOnly));
    EXPECT_EQ(stream.getBuffer(), nullptr);
}

TEST_F(ThreadedStreamBufferTest, PlacedOverACallerBlockKeepsTheCursorsInTheBlock) {
    // The first 40 bytes hold two cursors of 20 bytes each, the reader's first, and the remaining
    // 128 are the ring.
    alignas(8) uint8_t block[40 + 128];
    // The fill value marks bytes the stream never touches; the last check of the test relies on
    // it.
    std::memset(block, 0xee, sizeof(block));
    {
        ThreadedStreamBuffer stream;
        ASSERT_TRUE(stream.createOverBlock(kStreamModeOverBlock, sizeof(block), block));
        EXPECT_EQ(stream.getBuffer(), block + 40);
        EXPECT_EQ(stream.getSize(), 128u);
        EXPECT_EQ(static_cast<const void*>(&stream.getReadCursor()), static_cast<const void*>(block));
        EXPECT_EQ(static_cast<const void*>(&stream.getWriteCursor()), static_cast<const void*>(block + 20));
        for (uint32_t i = 0; i < 10; ++i) {
            ASSERT_TRUE(stream.writeValue<uint32_t>(i + 100));
        }
        stream.commitWrite();
        StreamCursor inBlock;
        // Copied out of the raw bytes to show that the block itself carries the state, not just
        // the stream object.
        std::memcpy(&inBlock, block + 20, sizeof(inBlock));
        EXPECT_EQ(inBlock.position, 40u);
        EXPECT_EQ(inBlock.publishedPosition, 40u);
        uint32_t value = 0;
        for (uint32_t i = 0; i < 10; ++i) {
            ASSERT_TRUE(stream.readValue(value));
            EXPECT_EQ(value, i + 100);
        }
        // Gives back [0, 40); the refusal further down depends on exactly this much being free.
        stream.releaseRead();
        EXPECT_EQ(reports(), 0);
        // Nothing to wait on in this mode: data not yet written, or space the reader still holds, is
        // reported and refused.
        EXPECT_FALSE(stream.readValue(value));
        EXPECT_EQ(reports(), 1);
        // Takes [40, 120). Another 80 bytes would pass 128 and wrap to [0, 80), but the reader has
        // released only the first 40 bytes, so the next attempt is refused.
        ASSERT_NE(stream.reserveWrite(80), nullptr);
        stream.commitWrite();
        EXPECT_EQ(stream.reserveWrite(80), nullptr);
        EXPECT_EQ(reports(), 2);
        // Reading up to 120 frees the space that blocked the writer, and the same reservation then
        // succeeds in lap 1.
        ASSERT_NE(stream.reserveRead(80), nullptr);
        stream.releaseRead();
        EXPECT_NE(stream.reserveWrite(80), nullptr);
        EXPECT_EQ(stream.getWriteCursor().lap, 1u);
    }
    // The block stays the caller's: destroying the stream freed nothing (the sanitizer would say so).
    EXPECT_EQ(block[40 + 127], 0xee);
}

TEST_F(ThreadedStreamBufferTest, ReservationsThatCanNeverFitAreReportedAndRefused) {
    ThreadedStreamBuffer stream;
    ASSERT_TRUE(stream.create(kStreamModeCrossThread, 256));
    struct Case {
        uint32_t n;
        uint32_t alignment;
    };
    // 257 exceeds the buffer outright, and 200 does so once rounded up to 512. The two huge sizes
    // would overflow 32 bits when rounded or added to a position: 0xffffffff rounded up to 4
    // becomes 0. The last case is a small size with an enormous alignment.
    const Case cases[] = {{257, 4}, {200, 512}, {0xfffffff0u, 4}, {0xffffffffu, 4}, {16, 0x80000000u}};
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        EXPECT_EQ(stream.reserveWrite(c.n, c.alignment), nullptr);
        // Refused at once although nothing was written; waiting for data that can never fit would
        // block for good.
        EXPECT_EQ(stream.reserveRead(c.n, c.alignment), nullptr);
        expected += 2;
        EXPECT_EQ(reports(), expected);
    }
    // The cursors did not move: a record that fits still goes through.
    EXPECT_EQ(stream.getWriteCursor().position, 0u);
    // Needs the full 256 bytes from offset 0, so even a small advance by one of the refused calls
    // would show here.
    EXPECT_NE(stream.reserveWrite(256), nullptr);
    stream.commitWrite();
    EXPECT_NE(stream.reserveRead(256), nullptr);
    stream.releaseRead();

    uint8_t data[600] = {};
    EXPECT_FALSE(stream.writeBlock(data, 600, 4, 0));
    // A chunk has to fit the ring as one piece, and 300 exceeds 256; a chunk size of 0 would never
    // make progress.
    EXPECT_FALSE(stream.writeBlock(data, 600, 4, 300));
    EXPECT_FALSE(stream.readBlock(data, 600, 4, 0));
    expected += 3;
    EXPECT_EQ(reports(), expected);

    ThreadedStreamBuffer other;
    EXPECT_FALSE(other.create(kStreamModeReadOnly, 64));
    EXPECT_FALSE(other.create(7, 64));
    alignas(4) uint8_t tiny[40];
    // 40 bytes hold just the two cursors and leave no room for data.
    EXPECT_FALSE(other.createOverBlock(kStreamModeOverBlock, sizeof(tiny), tiny));
    EXPECT_FALSE(other.createOverBlock(kStreamModeOverBlock, 64, nullptr));
    EXPECT_FALSE(other.createOverBlock(kStreamModeGrowable, sizeof(tiny), tiny));
    other.createForReading(data, sizeof(data));
    EXPECT_EQ(other.reserveWrite(4), nullptr);
    // One report per refusal: two from create, three from createOverBlock and one from writing to
    // a read-only stream.
    expected += 6;
    EXPECT_EQ(reports(), expected);
}
