#pragma once
// A single-producer, single-consumer byte stream over one buffer used as a ring. The writer reserves
// records at 4-byte (or larger power-of-two) alignment and publishes them in batches with commitWrite;
// the reader reserves the same sequence of sizes and alignments and gives the space back with
// releaseRead. A side that runs out of room sleeps until the other side publishes.
//
// The same type is also a growable recording buffer for one thread (mode 2), a read-only view of
// recorded data (mode 1) and a ring placed over a caller's block without waiting objects (mode 3).
//
// Rules for callers:
// - Every reservation is smaller than the buffer; a larger one is reported and refused (null).
// - A side only waits for what the other side has published. In mode 0 a side that must wait publishes
//   what it holds first, so batches held back between two commits (or two releases) cannot leave both
//   sides waiting on each other; committing more often only makes the other side start sooner.
// - In modes 1 and 3 nothing sleeps: a reservation that the published state does not allow yet is
//   reported and refused. Owners of a mode-3 ring coordinate the two sides themselves.

#include "core/memory/MemoryLabel.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vireo {

class Mutex;
class Semaphore;

// One side's progress: the first three words are private to that side, the other side reads only the
// two published words.
struct StreamCursor {
    uint32_t position;
    uint32_t limit;
    uint32_t lap;
    uint32_t publishedPosition;
    uint32_t publishedLap;
};
static_assert(sizeof(StreamCursor) == 20, "two cursor records take the first 40 bytes of a placed block");

enum ThreadedStreamMode : uint32_t {
    kStreamModeCrossThread = 0,
    kStreamModeReadOnly = 1,
    kStreamModeGrowable = 2,
    kStreamModeOverBlock = 3,
};

class ThreadedStreamBuffer {
public:
    // Owned buffers, the lock and the semaphores.
    static constexpr MemoryLabel kBufferLabel = kMemLabelStreamBuffer;
    static constexpr uint32_t kDefaultGrowStep = 8192;
    // Bytes of a placed block that hold the read and write cursors before the data.
    static constexpr uint32_t kBlockHeaderSize = 2 * sizeof(StreamCursor);
    static constexpr uint32_t kBlockChunkMarker = 1234;
    static constexpr uint32_t kCacheLineBytes = 64;
    // The alignment of a record that starts exactly at the position and ends unpadded.
    static constexpr uint32_t kUnalignedRecord = 1;

    ThreadedStreamBuffer();
    ~ThreadedStreamBuffer();
    ThreadedStreamBuffer(const ThreadedStreamBuffer&) = delete;
    ThreadedStreamBuffer& operator=(const ThreadedStreamBuffer&) = delete;

    // An owned buffer of size bytes (none when 0) in mode 0, 2 or 3; false after a report for any other
    // mode, or when the buffer or the waiting objects of mode 0 cannot be allocated (the stream is then
    // destroyed). A buffer already created is destroyed first.
    bool create(uint32_t mode, uint32_t size);
    // Over a caller's block (mode 0 or 3): the read cursor at its start, the write cursor 20 bytes further
    // and the data from byte 40. The block must be 4-byte aligned and longer than 40 bytes; it stays the
    // caller's and is not freed. False as create's when the waiting objects cannot be allocated.
    bool createOverBlock(uint32_t mode, uint32_t blockSize, void* block);
    // A read-only view of size bytes of data, all readable at once.
    void createForReading(const void* data, uint32_t size);
    // Empties the stream: the writer may use the whole buffer, the reader nothing.
    void reset();
    // Frees what the buffer owns and returns to the constructed state.
    void destroy();

    // Mode 2: the bytes recorded; otherwise the buffer size.
    uint32_t getCurrentSize() const;

    // Publishes what the writer has written; wakes a waiting reader.
    void commitWrite();
    // Bytes this side has reserved since it last published (a wrap counts as the whole buffer).
    uint32_t unpublishedWriteBytes() const { return unpublishedBytes(*writeCursor); }
    uint32_t unpublishedReadBytes() const { return unpublishedBytes(*readCursor); }
    // Gives the bytes read so far back to the writer; wakes a waiting writer.
    void releaseRead();

    // The slow paths of reserveWrite and reserveRead: the range [start, end) did not fit under this side's
    // limit. They may move both to the buffer start (a wrap), and wait (mode 0) or grow (mode 2, writer)
    // until it fits. False after a report when the range can never fit.
    bool waitForSpace(uint32_t& start, uint32_t& end);
    bool waitForData(uint32_t& start, uint32_t& end);

    // A block in chunks: the size word, then per chunk its bytes at the alignment, the marker 1234 and a
    // commit (a release on the reading side). False after a report when a chunk cannot fit.
    bool writeBlock(const void* source, uint32_t totalSize, uint32_t alignment, uint32_t chunkSize);
    // destination may be null to skip the block.
    bool readBlock(void* destination, uint32_t totalSize, uint32_t alignment, uint32_t chunkSize);

    // Reserves n bytes at the alignment (a power of two; 2 counts as 4) for writing; null after a report
    // when the range can never fit. The bytes are the caller's until the next commitWrite. Alignment
    // kUnalignedRecord places the bytes exactly at the position, unpadded (the next aligned record rounds
    // up again).
    [[gnu::always_inline]] void* reserveWrite(uint32_t n, uint32_t alignment = 4) {
        uint32_t start;
        uint32_t end;
        if (!reserveRange(*writeCursor, n, alignment, start, end) && !waitForSpace(start, end)) {
            return nullptr;
        }
        writeCursor->position = end;
        return buffer + start;
    }
    // Reserves n bytes at 4-byte alignment only when they fit under the writer's limit as things stand (no
    // wrap, wait or growth); else null and nothing is reserved. A run of reservations that fits this way
    // lies exactly where the same reservations made one by one would.
    [[gnu::always_inline]] void* tryReserveWrite(uint32_t n) {
        uint32_t start;
        uint32_t end;
        if (!reserveRange(*writeCursor, n, 4, start, end)) {
            return nullptr;
        }
        writeCursor->position = end;
        return buffer + start;
    }
    // Reserves n bytes at the alignment for reading; null after a report when they can never be had.
    [[gnu::always_inline]] const void* reserveRead(uint32_t n, uint32_t alignment = 4) {
        uint32_t start;
        uint32_t end;
        if (!reserveRange(*readCursor, n, alignment, start, end) && !waitForData(start, end)) {
            return nullptr;
        }
        readCursor->position = end;
        return buffer + start;
    }
    // The reader's fast path: n bytes at the next 4-aligned position only when they are readable as things
    // stand (no wrap or wait); else null and nothing is reserved. peekRead gives the same bytes without
    // reserving them.
    [[gnu::always_inline]] const void* tryReserveRead(uint32_t n) {
        uint32_t start;
        uint32_t end;
        if (!reserveRange(*readCursor, n, 4, start, end)) {
            return nullptr;
        }
        readCursor->position = end;
        return buffer + start;
    }
    [[gnu::always_inline]] const void* peekRead(uint32_t n) const {
        uint32_t start;
        uint32_t end;
        return reserveRange(*readCursor, n, 4, start, end) ? buffer + start : nullptr;
    }
    template <typename T> bool writeValue(const T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "stream records are plain bytes");
        void* p = reserveWrite(sizeof(T), alignof(T) > 4 ? alignof(T) : 4);
        if (p == nullptr) {
            return false;
        }
        std::memcpy(p, &value, sizeof(T));
        return true;
    }
    template <typename T> bool readValue(T& value) {
        static_assert(std::is_trivially_copyable_v<T>, "stream records are plain bytes");
        const void* p = reserveRead(sizeof(T), alignof(T) > 4 ? alignof(T) : 4);
        if (p == nullptr) {
            return false;
        }
        std::memcpy(&value, p, sizeof(T));
        return true;
    }

    uint32_t getMode() const { return mode; }
    uint8_t* getBuffer() const { return buffer; }
    uint32_t getSize() const { return size; }
    uint32_t getGrowStep() const { return growStep; }
    void setGrowStep(uint32_t step) { growStep = step == 0 ? kDefaultGrowStep : step; }
    const StreamCursor& getReadCursor() const { return *readCursor; }
    const StreamCursor& getWriteCursor() const { return *writeCursor; }
    // Seconds each side has spent asleep, accumulated.
    double getReaderWaitTime() const { return readerWaitTime; }
    double getWriterWaitTime() const { return writerWaitTime; }

private:
    // The common path: start and end of n bytes at the alignment after this side's position; true when
    // the range is within this side's limit. A range whose end does not fit in 32 bits gets an end below
    // its start, which the slow path refuses.
    [[gnu::always_inline]] static bool reserveRange(const StreamCursor& cursor, uint32_t n,
                                                    uint32_t alignment, uint32_t& start, uint32_t& end) {
        uint64_t mask =
            alignment == kUnalignedRecord ? 0u : static_cast<uint64_t>(alignment < 4 ? 4 : alignment) - 1;
        uint64_t first = (static_cast<uint64_t>(cursor.position) + mask) & ~mask;
        uint64_t last = (first + n + mask) & ~mask;
        if (last <= cursor.limit) {
            start = static_cast<uint32_t>(first);
            end = static_cast<uint32_t>(last);
            return true;
        }
        if (last > 0xffffffffu) {
            start = 0xffffffffu;
            end = 0;
        } else {
            start = static_cast<uint32_t>(first);
            end = static_cast<uint32_t>(last);
        }
        return false;
    }

    // The side's own words: only the side itself writes them, so it reads them without ordering.
    uint32_t unpublishedBytes(const StreamCursor& cursor) const {
        return cursor.lap != cursor.publishedLap ? size : cursor.position - cursor.publishedPosition;
    }
    void resetCursors();
    // The lock and the two semaphores of mode 0; false, with none of them left, when one cannot be made.
    bool createWaitingObjects();
    void destroyWaitingObjects();
    bool growForWrite(uint32_t start, uint32_t end);
    bool waitOnSide(bool writerSide, uint32_t& start, uint32_t& end);
    // Polls the other side's published words a bounded number of times, until they change or the range
    // up to end already fits this side's lap.
    void spinWhileUnpublished(bool writerSide, uint32_t end);
    static constexpr uint32_t kSpinAttempts = 2048;
    void publish(StreamCursor& cursor, std::atomic<uint32_t>& otherWaiting, Semaphore* otherWake);

    uint32_t mode = kStreamModeReadOnly;
    uint8_t* buffer = nullptr;
    uint32_t size = 0;
    uint32_t growStep = kDefaultGrowStep;
    StreamCursor* readCursor = &inlineReadCursor;
    StreamCursor* writeCursor = &inlineWriteCursor;
    // The two sides write their own cursor at every reservation: a cache line of padding on either side
    // keeps each on lines of its own, so one side's reservations do not take the line from the other.
    uint8_t cursorPaddingBefore[kCacheLineBytes] = {};
    StreamCursor inlineReadCursor{};
    uint8_t cursorPaddingBetween[kCacheLineBytes] = {};
    StreamCursor inlineWriteCursor{};
    uint8_t cursorPaddingAfter[kCacheLineBytes] = {};
    Mutex* lock = nullptr;
    Semaphore* writerWake = nullptr;
    Semaphore* readerWake = nullptr;
    std::atomic<uint32_t> writerWaiting{0};
    std::atomic<uint32_t> readerWaiting{0};
    double readerWaitTime = 0.0;
    double writerWaitTime = 0.0;
    // False for a caller's block or a read-only view.
    bool ownsBuffer = false;
};

} // namespace vireo
