// The streamed archive's receiver: the chunk queue, its decode worker, the progress of its parts and the
// process-wide list of live archives.

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "resources/ArchiveDirectory.h"
#include "resources/StreamedArchive.h"

#include "resources/ArchiveCacheDirectory.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Chunks and archives share the paged-source label with the pages they decode into.
constexpr MemoryLabel kStreamedArchiveLabel = kMemLabelPageCache;
// The worker's idle poll and the producer's wait for a free chunk slot.
constexpr double kArchiveIdleSleepSeconds = 0.001;
constexpr double kArchiveChunkWaitSeconds = 0.001;

// ---- process-wide state ----

Mutex& archiveListLock() {
    // A function-local static is built on first use, so archives do not depend on the
    // initialisation order of other source files.
    static Mutex lock;
    return lock;
}

// Returns a reference so that callers can replace the head. Reads and writes of it happen under
// archiveListLock.
StreamedArchive*& archiveListHead() {
    static StreamedArchive* head = nullptr;
    return head;
}

// Free chunks kept for reuse by every archive, used as a stack: the entries below count are valid,
// and lock guards both fields.
struct ArchiveChunkPool {
    Mutex lock;
    uint8_t* chunks[kMaxPooledChunks] = {};
    int32_t count = 0;
};

ArchiveChunkPool& archiveChunkPool() {
    static ArchiveChunkPool pool;
    return pool;
}

// The largest decoded size the part table names: no directory stores or sizes anything past it.
uint32_t archiveDecodedSizeLimit(const StreamedArchiveHeader& header) {
    // Takes the maximum over all rows, so the result does not depend on their order: rows of 1000,
    // 9000 and 5000 give 9000. An empty table names no size and therefore sets no limit.
    uint32_t limit = 0;
    for (const ArchivePart& part : header.parts) {
        limit = std::max(limit, part.decodedBytes);
    }
    return header.parts.empty() ? UINT32_MAX : limit;
}

} // namespace

// ---- life ----

StreamedArchive* createStreamedArchive(const char* cacheName, uint32_t cacheVersion, uint32_t expectedCrc) {
    return VIREO_NEW(StreamedArchive, kStreamedArchiveLabel, cacheName, cacheVersion, expectedCrc);
}

StreamedArchive::StreamedArchive(const char* name, uint32_t version, uint32_t crc)
    : cacheVersion(version), expectedCrc(crc) {
    if (name != nullptr) {
        cacheName = name;
    }
    // The worker starts after the members are initialised and cacheName is set, since it uses them
    // from its own thread. Until chunks arrive it only polls the queue.
    decodeThread.setName("vireo-archive");
    decodeThread.run(decodeThreadMain, this, 0, -1);
    MutexLock hold(archiveListLock());
    listNext = archiveListHead();
    if (listNext != nullptr) {
        listNext->listPrevious = this;
    }
    archiveListHead() = this;
}

// The worker is joined first, because it uses the directory and the chunks freed below. The join
// also has to come before the list lock is taken: createDirectory takes that lock on the worker,
// and joining while holding it could wait forever.
StreamedArchive::~StreamedArchive() {
    stop();
    destroyDirectory();
    for (const QueuedChunk& queued : chunkQueue) {
        releaseChunk(queued.chunk);
    }
    chunkQueue.clear();
    MutexLock hold(archiveListLock());
    unlink();
}

void StreamedArchive::retain() {
    MutexLock hold(archiveListLock());
    ++referenceCount;
}

// The decision is made under the lock but the deletion happens after it is let go, because the
// destructor joins the worker, which may itself need the list lock.
void StreamedArchive::release() {
    bool destroy = false;
    {
        MutexLock hold(archiveListLock());
        destroy = --referenceCount <= 0;
    }
    if (destroy) {
        VIREO_DELETE(this, kStreamedArchiveLabel);
    }
}

// The caller holds the list lock. A second call does nothing: an archive with no predecessor that
// is not the head is not linked. This lets updateProgress unlink a completed archive and the
// destructor call this again.
void StreamedArchive::unlink() {
    const bool linked = listPrevious != nullptr || archiveListHead() == this;
    if (!linked) {
        return;
    }
    if (listPrevious != nullptr) {
        listPrevious->listNext = listNext;
    } else {
        archiveListHead() = listNext;
    }
    if (listNext != nullptr) {
        listNext->listPrevious = listPrevious;
    }
    listNext = nullptr;
    listPrevious = nullptr;
}

void StreamedArchive::stop() {
    // The flag has to be set before the join, because an idle worker still waiting for input
    // leaves its loop only when it sees it. It also releases a producer waiting in acquireChunk.
    stopRequested.store(true, std::memory_order_release);
    if (decodeThread.hasHandle()) {
        decodeThread.join();
    }
}

String StreamedArchive::getErrorText() {
    MutexLock hold(errorLock);
    return errorText;
}

void StreamedArchive::fail(const String& text) {
    {
        // The text is stored before the flag is raised, so a thread that sees hasFailed also finds
        // the text.
        MutexLock hold(errorLock);
        errorText = text;
    }
    failed.store(true, std::memory_order_release);
}

// ---- chunks ----

uint8_t* StreamedArchive::acquireChunk() {
    // A slot is reserved by counting first and undoing the count when it goes over the limit. With
    // 9 chunks held, the increment yields 10, is taken back, and the caller sleeps and retries.
    // Failure and stop are tested in this wait because the worker may then no longer free any
    // slot.
    while (chunksInFlight.fetch_add(1) + 1 > kMaxChunksInFlight) {
        chunksInFlight.fetch_sub(1);
        if (hasFailed() || stopRequested.load(std::memory_order_acquire)) {
            return nullptr;
        }
        sleepSeconds(kArchiveChunkWaitSeconds);
    }
    ArchiveChunkPool& pool = archiveChunkPool();
    {
        MutexLock hold(pool.lock);
        if (pool.count > 0) {
            return pool.chunks[--pool.count];
        }
    }
    uint8_t* chunk = static_cast<uint8_t*>(VIREO_MALLOC(kStreamedArchiveLabel, kArchiveChunkSize));
    if (chunk == nullptr) {
        // No chunk was obtained, so the reserved slot is given back; otherwise the limit would
        // shrink for good.
        chunksInFlight.fetch_sub(1);
    }
    return chunk;
}

void StreamedArchive::releaseChunk(uint8_t* chunk) {
    // Pairs with the reservation in acquireChunk. The slot is returned whether the memory goes to
    // the pool or is freed, since the limit counts chunks held by this archive, not pooled ones.
    chunksInFlight.fetch_sub(1);
    ArchiveChunkPool& pool = archiveChunkPool();
    MutexLock hold(pool.lock);
    if (pool.count >= kMaxPooledChunks) {
        VIREO_FREE(kStreamedArchiveLabel, chunk);
        return;
    }
    pool.chunks[pool.count++] = chunk;
}

void releasePooledArchiveChunks() {
    ArchiveChunkPool& pool = archiveChunkPool();
    MutexLock hold(pool.lock);
    while (pool.count > 0) {
        VIREO_FREE(kStreamedArchiveLabel, pool.chunks[--pool.count]);
    }
}

int32_t getPooledArchiveChunkCount() {
    ArchiveChunkPool& pool = archiveChunkPool();
    MutexLock hold(pool.lock);
    return pool.count;
}

// Fills chunks and queues them in order. Starting from an empty queue, 200000 bytes become one
// full chunk of 131072 and one of 68928. If that second chunk is still queued, a further 100000
// bytes first add 62144 to it and put the other 37856 in a new chunk.
void StreamedArchive::appendBytes(const uint8_t* data, uint32_t length, bool isLast) {
    uint32_t position = 0;
    while (position < length) {
        QueuedChunk current{0, nullptr};
        {
            MutexLock hold(queueLock);
            if (!chunkQueue.empty() && chunkQueue.back().fill < kArchiveChunkSize) {
                // The partly filled chunk is taken off the queue, so the worker cannot pick it up
                // while bytes are copied into it outside the lock. It keeps its slot, so no new
                // one is acquired.
                current = chunkQueue.back();
                chunkQueue.popBack();
            }
        }
        if (current.chunk == nullptr) {
            current.chunk = acquireChunk();
            if (current.chunk == nullptr) {
                break;
            }
        }
        const uint32_t piece = std::min(kArchiveChunkSize - current.fill, length - position);
        std::memcpy(current.chunk + current.fill, data + position, piece);
        current.fill += piece;
        position += piece;
        MutexLock hold(queueLock);
        chunkQueue.pushBack(current);
    }
    if (isLast) {
        // Set after the last chunk is queued; the worker relies on this order to know that nothing
        // more will follow.
        inputComplete.store(true, std::memory_order_release);
    }
}

// ---- decode worker ----

uint32_t StreamedArchive::decodeThreadMain(void* userData) {
    static_cast<StreamedArchive*>(userData)->decodeLoop();
    return 0;
}

// Polls the queue until a stop, a failed chunk or the end of the input. Chunks are processed one
// at a time in queue order, as the decoder needs the payload in sequence.
void StreamedArchive::decodeLoop() {
    while (!stopRequested.load(std::memory_order_acquire)) {
        // The snapshot is taken before the queue is drained, so every chunk queued before the input was
        // marked complete is processed before the finish step.
        const bool allInput = inputComplete.load(std::memory_order_acquire);
        queueLock.lock();
        // Before the input is complete only full chunks are taken, since appendBytes may still top
        // up the last one. Once it is complete, a short final chunk is taken too.
        while (!chunkQueue.empty() && (allInput || chunkQueue.front().fill == kArchiveChunkSize)) {
            const QueuedChunk queued = chunkQueue.front();
            chunkQueue.erase(0, 1);
            // The queue lock is let go during decoding so that the producer can keep queueing.
            queueLock.unlock();
            const bool processed = processChunk(queued.chunk, queued.fill);
            releaseChunk(queued.chunk);
            if (!processed) {
                return;
            }
            queueLock.lock();
        }
        queueLock.unlock();
        if (allInput) {
            if (!checkTruncated()) {
                runFinish();
            }
            return;
        }
        sleepSeconds(kArchiveIdleSleepSeconds);
    }
    // Reached only when the loop saw the stop request; the paths that fail or finish return
    // earlier and settle the directory themselves.
    if (directory != nullptr) {
        directory->abort();
    }
}

bool StreamedArchive::consumeHeader(const uint8_t*& data, uint32_t& length) {
    // The parser gets a single try, on the first chunk alone, so the whole header must fit in that
    // chunk. A request for more bytes therefore counts as failure here.
    const int result = parseStreamedArchiveHeader(header, data, data + length);
    if (result != kArchiveHeaderComplete || header.headerSize > length) {
        fail(String(kStreamedArchiveHeaderErrorText));
        stopRequested.store(true, std::memory_order_release);
        return false;
    }
    // Moves the caller's data and length past the header, so the rest of the chunk is fed as
    // payload. The rest may be empty.
    data += header.headerSize;
    length -= header.headerSize;
    headerConsumed = true;
    return true;
}

bool StreamedArchive::processChunk(const uint8_t* data, uint32_t length) {
    if (!headerConsumed && !consumeHeader(data, length)) {
        return false;
    }
    // True only for the first chunk. Only then are all payload bytes received so far still at
    // hand, so only then can decoding start over in memory; a later error is final.
    const bool createdNow = directory == nullptr;
    if (createdNow) {
        createDirectory();
    }
    directory->feed(data, length);
    if (directory->hasError()) {
        if (createdNow && !cacheName.empty()) {
            // A cache directory whose first feed fails (no room, no file) gives way to decoding into memory.
            directory->abort();
            destroyDirectory();
            // An empty name makes createDirectory choose a memory directory this time.
            cacheName.clear();
            createDirectory();
            directory->feed(data, length);
        }
        if (directory->hasError()) {
            fail(directory->copyErrorText());
            directory->abort();
            return false;
        }
    }
    // Header bytes were already subtracted from length, so this counts payload only, the same
    // measure as ArchivePart::payloadBytes.
    payloadBytesProcessed.fetch_add(length, std::memory_order_acq_rel);
    return true;
}

void StreamedArchive::createDirectory() {
    // Under the list lock: the progress walk reads the directory and the header behind it.
    MutexLock hold(archiveListLock());
    // With a cache name and the disk cache's services the payload goes into a cache entry; otherwise (and
    // after a cache directory's first feed failed) it is decoded into memory.
    ArchiveDirectory* made = nullptr;
    const bool toCache = !cacheName.empty() && getArchiveCacheServices() != nullptr;
    if (toCache && header.isLzma) {
        made = VIREO_NEW(LzmaCacheDirectory, kStreamedArchiveLabel, cacheName.c_str(), cacheVersion);
        made->setDecodedSizeLimit(archiveDecodedSizeLimit(header));
    } else if (toCache) {
        RawCacheDirectory* raw =
            VIREO_NEW(RawCacheDirectory, kStreamedArchiveLabel, cacheName.c_str(), cacheVersion);
        // The parser refuses a stored archive whose total size is below its header size, so this
        // cannot wrap. A total of 10000 with a header of 200 expects 9800 bytes.
        raw->setExpectedSize(header.totalSize - header.headerSize);
        raw->setDecodedSizeLimit(header.totalSize - header.headerSize);
        made = raw;
    } else if (header.isLzma) {
        made = VIREO_NEW(LzmaMemoryDirectory, kStreamedArchiveLabel);
        made->setDecodedSizeLimit(archiveDecodedSizeLimit(header));
    } else {
        RawMemoryDirectory* raw = VIREO_NEW(RawMemoryDirectory, kStreamedArchiveLabel);
        raw->setExpectedSize(header.totalSize - header.headerSize);
        raw->setDecodedSizeLimit(header.totalSize - header.headerSize);
        made = raw;
    }
    // The directory is fully set up before it is published in the member that updateProgress
    // reads.
    made->expectedCrc = expectedCrc;
    directory = made;
}

void StreamedArchive::destroyDirectory() {
    // The list lock keeps updateProgress from using the directory while it is deleted.
    MutexLock hold(archiveListLock());
    if (directory != nullptr) {
        VIREO_DELETE(directory, kStreamedArchiveLabel);
        directory = nullptr;
    }
}

// Answers true when the archive has already failed or fails here, and then decoding is marked as
// finished; false leaves the finish step to runFinish.
bool StreamedArchive::checkTruncated() {
    if (hasFailed()) {
        decodeFinished.store(true, std::memory_order_release);
        return true;
    }
    // Input marked complete before any chunk was processed leaves no directory: that archive is cut off.
    if (directory == nullptr || directory->producedSize() != directory->expectedSize()) {
        fail(String(kStreamedArchiveTruncatedText));
        if (directory != nullptr) {
            directory->abort();
        }
        // Raised after fail, so whoever sees decoding finished also sees the failure.
        decodeFinished.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void StreamedArchive::runFinish() {
    directory->finish();
    // The error text is read after finish, so that an error raised by that last step is caught as
    // well.
    const String directoryError = directory->copyErrorText();
    if (!directoryError.empty()) {
        fail(directoryError);
    } else if (!header.parts.empty() && header.parts.back().decodedBytes > directory->producedSize()) {
        // Parts that end past the decoded payload would never complete: the archive is cut off.
        fail(String(kStreamedArchiveTruncatedText));
    }
    decodeFinished.store(true, std::memory_order_release);
}

// The join comes before updateProgress takes the list lock, which the worker may need in order to
// end. The update then sees the final decoded size.
void StreamedArchive::finishAndUpdateProgress() {
    if (decodeThread.hasHandle()) {
        decodeThread.join();
    }
    updateProgress();
}

// ---- progress ----

void StreamedArchive::updateProgress() {
    // updateAllStreamedArchives already holds this lock when it calls here, so the code relies on
    // Mutex allowing the same thread to lock it again.
    MutexLock hold(archiveListLock());
    if (hasFailed() || directory == nullptr || partsComplete >= static_cast<int32_t>(header.parts.size())) {
        return;
    }
    const uint32_t producedBytes = directory->producedSize();
    // Counts on from the parts already complete and stops at the first one not covered. With
    // decodedBytes of 1000, 5000 and 9000 and 6000 bytes produced, the count becomes 2.
    int32_t complete = partsComplete;
    while (complete < static_cast<int32_t>(header.parts.size()) &&
           producedBytes >= header.parts[static_cast<size_t>(complete)].decodedBytes) {
        ++complete;
    }
    if (complete == partsComplete) {
        return;
    }
    const ArchiveDirectoryKind kind = directory->kind();
    if (kind == kLzmaToMemory || kind == kRawToMemory) {
        // In memory the file table has to be parsed before any part counts as complete. Returning
        // leaves partsComplete unchanged, so the next call tries again.
        if (!directory->parseTableFromPages(!directory->hasError())) {
            return;
        }
    } else if (!isDecodeFinished()) {
        // Archives decoded into the cache report no complete part until the worker has finished.
        return;
    }
    partsComplete = complete;
    if (partsComplete >= static_cast<int32_t>(header.minimumParts)) {
        isReady = true;
    }
    if (partsComplete >= static_cast<int32_t>(header.parts.size())) {
        // With all parts complete there is nothing left to advance, so the archive leaves the
        // per-frame walk. It stays alive until its owners release it.
        unlink();
    }
}

float StreamedArchive::partProgress(int32_t index) const {
    MutexLock hold(archiveListLock());
    if (index < 0 || index >= static_cast<int32_t>(header.parts.size())) {
        VIREO_REPORT_ERROR("The archive part asked for is out of range");
        return 0.0f;
    }
    if (index < partsComplete) {
        return 1.0f;
    }
    const uint32_t payloadBytes = header.parts[static_cast<size_t>(index)].payloadBytes;
    // A part that needs no payload is complete; this also avoids a division by zero.
    if (payloadBytes == 0) {
        return 1.0f;
    }
    // Payload is counted from the start of the archive, not of the part: 3000 bytes processed
    // against a payloadBytes of 4000 give 0.75. The clamp covers counts that have passed this
    // part.
    const float value = static_cast<float>(getPayloadBytesProcessed()) / static_cast<float>(payloadBytes);
    return std::clamp(value, 0.0f, 1.0f);
}

float StreamedArchive::progress() const {
    MutexLock hold(archiveListLock());
    if (!header.isComplete) {
        return 0.0f;
    }
    // Progress is measured towards being usable, not towards the whole archive: with minimumParts
    // of 3 it is that of the part at index 2.
    return partProgress(static_cast<int32_t>(header.minimumParts) - 1);
}

bool StreamedArchive::isDone() const {
    // Without a CRC a ready archive is done while later parts still decode; with one it must wait
    // for the worker's finish step.
    return hasFailed() || (isReady && (expectedCrc == 0 || isDecodeFinished()));
}

// ---- the list of live archives ----

void updateAllStreamedArchives() {
    MutexLock hold(archiveListLock());
    StreamedArchive* archive = archiveListHead();
    while (archive != nullptr) {
        // The successor is read first, because updateProgress may unlink the archive and clear its
        // listNext.
        StreamedArchive* next = archive->listNext;
        archive->updateProgress();
        archive = next;
    }
}

void shutdownStreamedArchives() {
    MutexLock hold(archiveListLock());
    StreamedArchive* archive = archiveListHead();
    while (archive != nullptr) {
        StreamedArchive* next = archive->listNext;
        archive->stop();
        // Cleared links, together with the null head below, make the unlink call in a later
        // destructor do nothing.
        archive->listNext = nullptr;
        archive->listPrevious = nullptr;
        archive = next;
    }
    archiveListHead() = nullptr;
}

} // namespace vireo
