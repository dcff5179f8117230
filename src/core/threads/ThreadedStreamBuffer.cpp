#include "core/threads/ThreadedStreamBuffer.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/Mutex.h"
#include "core/threads/Semaphore.h"
#include "core/time/Clock.h"

#include <cstdio>
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

namespace vireo {

namespace {

void spinPause() {
#if defined(__x86_64__) || defined(__i386__)
    _mm_pause();
#endif
}

void streamBufferReport(const char* message) {
    VIREO_REPORT_ERROR(message);
}

// The published words cross threads; the other three words of a cursor stay with their side.
uint32_t streamBufferLoad(uint32_t& word) {
    return std::atomic_ref<uint32_t>(word).load(std::memory_order_seq_cst);
}

void streamBufferStore(uint32_t& word, uint32_t value) {
    std::atomic_ref<uint32_t>(word).store(value, std::memory_order_seq_cst);
}

// Clears a waiting flag that its side set and wakes that side; at most one release per wait.
void streamBufferWake(std::atomic<uint32_t>& waiting, Semaphore* wake) {
    if (wake == nullptr || waiting.load(std::memory_order_seq_cst) != 1) {
        return;
    }
    uint32_t expected = 1;
    if (waiting.compare_exchange_strong(expected, 0, std::memory_order_seq_cst)) {
        wake->signal(1);
    }
}

// How far a side may go, from its lap and the other side's published words.
uint32_t streamBufferLimit(bool writerSide, uint32_t ownLap, uint32_t otherPosition, uint32_t otherLap,
                           uint32_t size) {
    if (writerSide) {
        // The writer may fill its lap while the reader is in the same one; one lap ahead it stops at the
        // reader's published position.
        if (ownLap == otherLap) {
            return size;
        }
        return ownLap == otherLap + 1 ? otherPosition : 0;
    }
    if (otherLap == ownLap) {
        return otherPosition;
    }
    return otherLap == ownLap + 1 ? size : 0;
}

} // namespace

ThreadedStreamBuffer::ThreadedStreamBuffer() = default;

ThreadedStreamBuffer::~ThreadedStreamBuffer() {
    destroy();
}

void ThreadedStreamBuffer::resetCursors() {
    *readCursor = StreamCursor{};
    *writeCursor = StreamCursor{};
    writeCursor->limit = size;
}

bool ThreadedStreamBuffer::createWaitingObjects() {
    lock = VIREO_NEW(Mutex, kBufferLabel);
    writerWake = VIREO_NEW(Semaphore, kBufferLabel);
    readerWake = VIREO_NEW(Semaphore, kBufferLabel);
    if (lock == nullptr || writerWake == nullptr || readerWake == nullptr) {
        // The memory manager has reported the failed allocation.
        destroyWaitingObjects();
        return false;
    }
    writerWaiting.store(0);
    readerWaiting.store(0);
    return true;
}

void ThreadedStreamBuffer::destroyWaitingObjects() {
    VIREO_DELETE(lock, kBufferLabel);
    VIREO_DELETE(writerWake, kBufferLabel);
    VIREO_DELETE(readerWake, kBufferLabel);
    lock = nullptr;
    writerWake = nullptr;
    readerWake = nullptr;
}

bool ThreadedStreamBuffer::create(uint32_t newMode, uint32_t newSize) {
    if (newMode != kStreamModeCrossThread && newMode != kStreamModeGrowable &&
        newMode != kStreamModeOverBlock) {
        char message[112];
        std::snprintf(message, sizeof(message),
                      "Stream buffer: mode %u cannot own a buffer (0, 2 or 3; mode 1 views data)", newMode);
        streamBufferReport(message);
        return false;
    }
    destroy();
    mode = newMode;
    readCursor = &inlineReadCursor;
    writeCursor = &inlineWriteCursor;
    if (newSize != 0) {
        buffer = static_cast<uint8_t*>(
            allocateLabeled(newSize, 4, kBufferLabel, kAllocNoFlags, __FILE__, __LINE__));
        if (buffer == nullptr) {
            // The memory manager has reported the failed allocation.
            destroy();
            return false;
        }
    }
    size = newSize;
    ownsBuffer = true;
    resetCursors();
    if (mode == kStreamModeCrossThread && !createWaitingObjects()) {
        destroy();
        return false;
    }
    return true;
}

bool ThreadedStreamBuffer::createOverBlock(uint32_t newMode, uint32_t blockSize, void* block) {
    if (newMode != kStreamModeCrossThread && newMode != kStreamModeOverBlock) {
        char message[96];
        std::snprintf(message, sizeof(message), "Stream buffer: mode %u cannot be placed over a block",
                      newMode);
        streamBufferReport(message);
        return false;
    }
    if (block == nullptr || blockSize <= kBlockHeaderSize || reinterpret_cast<uintptr_t>(block) % 4 != 0) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Stream buffer: a block of %u bytes at %p cannot hold the cursors and data", blockSize,
                      block);
        streamBufferReport(message);
        return false;
    }
    destroy();
    mode = newMode;
    uint8_t* bytes = static_cast<uint8_t*>(block);
    readCursor = reinterpret_cast<StreamCursor*>(bytes);
    writeCursor = reinterpret_cast<StreamCursor*>(bytes + sizeof(StreamCursor));
    buffer = bytes + kBlockHeaderSize;
    size = blockSize - kBlockHeaderSize;
    ownsBuffer = false;
    resetCursors();
    if (mode == kStreamModeCrossThread && !createWaitingObjects()) {
        destroy();
        return false;
    }
    return true;
}

void ThreadedStreamBuffer::createForReading(const void* data, uint32_t dataSize) {
    destroy();
    mode = kStreamModeReadOnly;
    // The view never writes: the pointer is only non-const to share the member with the owned modes.
    buffer = static_cast<uint8_t*>(const_cast<void*>(data));
    size = data != nullptr ? dataSize : 0;
    ownsBuffer = false;
    readCursor = &inlineReadCursor;
    writeCursor = &inlineWriteCursor;
    *readCursor = StreamCursor{};
    *writeCursor = StreamCursor{};
    readCursor->limit = size;
}

void ThreadedStreamBuffer::reset() {
    resetCursors();
}

void ThreadedStreamBuffer::destroy() {
    if (buffer != nullptr && ownsBuffer) {
        freeLabeled(buffer, kBufferLabel);
    }
    // A caller's block may be gone by now: its cursor records are left as they are.
    destroyWaitingObjects();
    mode = kStreamModeReadOnly;
    buffer = nullptr;
    size = 0;
    growStep = kDefaultGrowStep;
    readCursor = &inlineReadCursor;
    writeCursor = &inlineWriteCursor;
    inlineReadCursor = StreamCursor{};
    inlineWriteCursor = StreamCursor{};
    writerWaiting.store(0);
    readerWaiting.store(0);
    readerWaitTime = 0.0;
    writerWaitTime = 0.0;
    ownsBuffer = false;
}

uint32_t ThreadedStreamBuffer::getCurrentSize() const {
    return mode == kStreamModeGrowable ? writeCursor->position : size;
}

void ThreadedStreamBuffer::publish(StreamCursor& cursor, std::atomic<uint32_t>& otherWaiting,
                                   Semaphore* otherWake) {
    // Every published word and waiting flag is a sequentially consistent atomic: the position's store
    // releases the bytes before it, and it is ordered before the look at the other side's waiting flag
    // (which that side sets before it looks at this position) without fences of their own.
    if (streamBufferLoad(cursor.publishedLap) == cursor.lap) {
        streamBufferStore(cursor.publishedPosition, cursor.position);
    } else if (lock != nullptr) {
        // The other side reads the pair under the lock when it recomputes its limit.
        MutexLock locked(*lock);
        streamBufferStore(cursor.publishedPosition, cursor.position);
        streamBufferStore(cursor.publishedLap, cursor.lap);
    } else {
        streamBufferStore(cursor.publishedPosition, cursor.position);
        streamBufferStore(cursor.publishedLap, cursor.lap);
    }
    streamBufferWake(otherWaiting, otherWake);
}

void ThreadedStreamBuffer::commitWrite() {
    publish(*writeCursor, readerWaiting, readerWake);
}

void ThreadedStreamBuffer::releaseRead() {
    publish(*readCursor, writerWaiting, writerWake);
}

bool ThreadedStreamBuffer::growForWrite(uint32_t start, uint32_t end) {
    uint64_t step = end - start > growStep ? end - start : growStep;
    uint64_t newSize = static_cast<uint64_t>(size) + step;
    // An aligned start may lie past the old end: the new size must reach the whole range.
    if (newSize < end) {
        newSize = end;
    }
    if (newSize > 0xffffffffu) {
        char message[128];
        std::snprintf(message, sizeof(message), "Stream buffer: growing %u bytes to %llu passes 4 GB", size,
                      static_cast<unsigned long long>(newSize));
        streamBufferReport(message);
        return false;
    }
    void* grown = reallocateLabeled(buffer, static_cast<size_t>(newSize), 4, kBufferLabel, kAllocNoFlags,
                                    __FILE__, __LINE__);
    if (grown == nullptr) {
        return false;
    }
    buffer = static_cast<uint8_t*>(grown);
    size = static_cast<uint32_t>(newSize);
    writeCursor->limit = size;
    return true;
}

void ThreadedStreamBuffer::spinWhileUnpublished(bool writerSide, uint32_t end) {
    // The other side publishes a batch every few hundred nanoseconds while it is busy: a short look at
    // its words before sleeping saves both sides the semaphore's system calls. The look ends at the first
    // change (or when the range already fits); the caller then recomputes the limit under the lock.
    const StreamCursor& own = writerSide ? *writeCursor : *readCursor;
    StreamCursor& other = writerSide ? *readCursor : *writeCursor;
    const uint32_t position = streamBufferLoad(other.publishedPosition);
    const uint32_t lap = streamBufferLoad(other.publishedLap);
    if (end <= streamBufferLimit(writerSide, own.lap, position, lap, size)) {
        return;
    }
    for (uint32_t attempt = 0; attempt < kSpinAttempts; ++attempt) {
        spinPause();
        if (streamBufferLoad(other.publishedPosition) != position ||
            streamBufferLoad(other.publishedLap) != lap) {
            return;
        }
    }
}

bool ThreadedStreamBuffer::waitOnSide(bool writerSide, uint32_t& start, uint32_t& end) {
    const char* side = writerSide ? "write" : "read";
    if (end < start) {
        char message[112];
        std::snprintf(message, sizeof(message), "Stream buffer: a %s reservation ending past 4 GB is refused",
                      side);
        streamBufferReport(message);
        return false;
    }
    if (writerSide && mode == kStreamModeReadOnly) {
        streamBufferReport("Stream buffer: a read-only view cannot be written");
        return false;
    }
    if (writerSide && mode == kStreamModeGrowable) {
        return growForWrite(start, end);
    }
    if (end - start > size) {
        // It could never fit: waiting would never end.
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Stream buffer: a %s reservation of %u bytes exceeds the %u-byte buffer", side,
                      end - start, size);
        streamBufferReport(message);
        return false;
    }
    StreamCursor& own = writerSide ? *writeCursor : *readCursor;
    StreamCursor& other = writerSide ? *readCursor : *writeCursor;
    std::atomic<uint32_t>& ownWaiting = writerSide ? writerWaiting : readerWaiting;
    std::atomic<uint32_t>& otherWaiting = writerSide ? readerWaiting : writerWaiting;
    Semaphore* ownWake = writerSide ? writerWake : readerWake;
    Semaphore* otherWake = writerSide ? readerWake : writerWake;

    // A range past the buffer end moves to its start on the next lap; both sides wrap at the same points
    // because they reserve the same sequence. A reader that has given back everything before the wrap
    // publishes it at once: a writer one lap ahead would otherwise wait for space that the reader no
    // longer holds, while the reader waits for the writer's next record.
    bool wraps = end > size;
    uint32_t wrappedStart = wraps ? 0 : start;
    uint32_t wrappedEnd = wraps ? end - start : end;
    uint32_t lap = wraps ? own.lap + 1 : own.lap;
    bool publishWrap = wraps && !writerSide && streamBufferLoad(own.publishedPosition) == own.position &&
                       streamBufferLoad(own.publishedLap) == own.lap;

    if (lock == nullptr) {
        // Modes 1 and 3 (and a reader of mode 2): nothing to sleep on, so the range must be available now.
        uint32_t limit = streamBufferLimit(writerSide, lap, streamBufferLoad(other.publishedPosition),
                                           streamBufferLoad(other.publishedLap), size);
        if (wrappedEnd > limit) {
            char message[128];
            std::snprintf(message, sizeof(message),
                          "Stream buffer: %u bytes to %s are not available and mode %u cannot wait",
                          wrappedEnd - wrappedStart, side, mode);
            streamBufferReport(message);
            return false;
        }
        if (wraps) {
            own.position = 0;
            own.lap = lap;
            if (publishWrap) {
                streamBufferStore(own.publishedPosition, 0);
                streamBufferStore(own.publishedLap, lap);
            }
        }
        own.limit = limit;
        start = wrappedStart;
        end = wrappedEnd;
        return true;
    }

    // What this side holds unpublished is given to the other side before it may sleep: a batch held back
    // while both sides wait would leave each waiting for the other. (A reader's bytes before this
    // reservation are done with; a writer's are written.)
    if (streamBufferLoad(own.publishedPosition) != own.position ||
        streamBufferLoad(own.publishedLap) != own.lap) {
        publish(own, otherWaiting, otherWake);
    }
    if (!wraps) {
        spinWhileUnpublished(writerSide, end);
    }
    lock->lock();
    if (wraps) {
        start = wrappedStart;
        end = wrappedEnd;
        own.position = 0;
        own.lap = lap;
        if (publishWrap) {
            streamBufferStore(own.publishedPosition, 0);
            streamBufferStore(own.publishedLap, lap);
            streamBufferWake(otherWaiting, otherWake);
        }
    }
    double& waitTime = writerSide ? writerWaitTime : readerWaitTime;
    for (;;) {
        uint32_t otherPosition = streamBufferLoad(other.publishedPosition);
        uint32_t otherLap = streamBufferLoad(other.publishedLap);
        uint32_t limit = streamBufferLimit(writerSide, own.lap, otherPosition, otherLap, size);
        own.limit = limit;
        if (end <= limit) {
            lock->unlock();
            return true;
        }
        ownWaiting.fetch_add(1, std::memory_order_seq_cst);
        lock->unlock();
        // The other side may have published between the check and the flag: then it may not have seen the
        // flag, so this side wakes itself.
        if (streamBufferLoad(other.publishedPosition) != otherPosition ||
            streamBufferLoad(other.publishedLap) != otherLap) {
            streamBufferWake(ownWaiting, ownWake);
        }
        // Never both asleep at once.
        streamBufferWake(otherWaiting, otherWake);
        double before = getRealtimeSeconds();
        ownWake->wait();
        waitTime += getRealtimeSeconds() - before;
        lock->lock();
    }
}

bool ThreadedStreamBuffer::waitForSpace(uint32_t& start, uint32_t& end) {
    return waitOnSide(true, start, end);
}

bool ThreadedStreamBuffer::waitForData(uint32_t& start, uint32_t& end) {
    return waitOnSide(false, start, end);
}

namespace {

// A chunk of a block, padded to its alignment, must fit in the buffer on its own.
bool streamBufferCheckChunks(uint32_t mode, uint32_t size, uint32_t total, uint32_t alignment, uint32_t chunk,
                             const char* operation) {
    if (total == 0) {
        return true;
    }
    if (chunk == 0) {
        char message[96];
        std::snprintf(message, sizeof(message), "Stream buffer: %s of %u bytes in chunks of 0 bytes",
                      operation, total);
        streamBufferReport(message);
        return false;
    }
    if (mode == kStreamModeGrowable) {
        return true;
    }
    uint64_t mask = static_cast<uint64_t>(alignment < 4 ? 4 : alignment) - 1;
    uint64_t padded = ((chunk < total ? chunk : total) + mask) & ~mask;
    if (padded > size) {
        char message[128];
        std::snprintf(message, sizeof(message),
                      "Stream buffer: %s chunks of %llu bytes exceed the %u-byte buffer", operation,
                      static_cast<unsigned long long>(padded), size);
        streamBufferReport(message);
        return false;
    }
    return true;
}

} // namespace

bool ThreadedStreamBuffer::writeBlock(const void* source, uint32_t totalSize, uint32_t alignment,
                                      uint32_t chunkSize) {
    if (!streamBufferCheckChunks(mode, size, totalSize, alignment, chunkSize, "writing a block")) {
        return false;
    }
    if (!writeValue<uint32_t>(totalSize)) {
        return false;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(source);
    for (uint32_t offset = 0; offset < totalSize; offset += chunkSize) {
        uint32_t n = totalSize - offset < chunkSize ? totalSize - offset : chunkSize;
        void* target = reserveWrite(n, alignment);
        if (target == nullptr) {
            return false;
        }
        std::memcpy(target, bytes + offset, n);
        if (!writeValue<uint32_t>(kBlockChunkMarker)) {
            return false;
        }
        commitWrite();
        if (totalSize - offset <= chunkSize) {
            break;
        }
    }
    commitWrite();
    return true;
}

bool ThreadedStreamBuffer::readBlock(void* destination, uint32_t totalSize, uint32_t alignment,
                                     uint32_t chunkSize) {
    if (!streamBufferCheckChunks(mode, size, totalSize, alignment, chunkSize, "reading a block")) {
        return false;
    }
    // The size word and the markers are skipped unchecked.
    if (reserveRead(4, 4) == nullptr) {
        return false;
    }
    uint8_t* bytes = static_cast<uint8_t*>(destination);
    for (uint32_t offset = 0; offset < totalSize; offset += chunkSize) {
        uint32_t n = totalSize - offset < chunkSize ? totalSize - offset : chunkSize;
        const void* data = reserveRead(n, alignment);
        if (data == nullptr) {
            return false;
        }
        if (bytes != nullptr) {
            std::memcpy(bytes + offset, data, n);
        }
        if (reserveRead(4, 4) == nullptr) {
            return false;
        }
        releaseRead();
        if (totalSize - offset <= chunkSize) {
            break;
        }
    }
    return true;
}

} // namespace vireo
