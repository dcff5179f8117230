#pragma once
// The byte format of streamed archives: a big-endian header (signature, version, two texts, a word, the
// header size, the part table and, by version, the total size and the file-table size), then the payload,
// LZMA-compressed or stored. The decoded payload starts with a big-endian file table of (path, offset,
// size) entries. The header parser works on the bytes received so far and may be called again as more
// arrive; the file-table parser works on the decoded payload.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/Mutex.h"
#include "core/threads/Thread.h"

#include <atomic>
#include <cstdint>

namespace vireo {

// The two signatures: 8 characters each, stored with a terminating NUL.
inline constexpr char kArchiveSignatureLzma[] = "VireoLzm";
inline constexpr char kArchiveSignatureRaw[] = "VireoRaw";
inline constexpr uint32_t kArchiveSignatureLength = 8;

// The size of the LZMA stream header at the start of an LZMA payload: 5 property bytes and the decoded
// size as a little-endian 64-bit value.
inline constexpr uint32_t kArchiveLzmaStreamHeaderSize = 13;

// The text a file table that is cut off or invalid leaves in its parser's error text (46 characters).
inline constexpr char kArchiveFileTableErrorText[] = "The archive's file table is cut off or invalid";

// One row of the part table.
struct ArchivePart {
    // Payload bytes (after the header; compressed bytes for the LZMA form) whose processing is this part's
    // full progress.
    uint32_t payloadBytes = 0;
    // Decoded payload bytes that must exist for the part to count as complete.
    uint32_t decodedBytes = 0;
};

struct StreamedArchiveHeader {
    uint32_t formatVersion = 0;
    String text1;
    String text2;
    uint32_t word1 = 0;
    // Offset of the payload from the start of the archive.
    uint32_t headerSize = 0;
    // Size of the whole archive; 0 before format version 2.
    uint32_t totalSize = 0;
    uint32_t minimumParts = 0;
    DynamicArray<ArchivePart> parts;
    bool isComplete = false;
    bool isLzma = false;
};

// Results of parseStreamedArchiveHeader.
inline constexpr int kArchiveHeaderComplete = 0;
inline constexpr int kArchiveHeaderNeedsMoreBytes = 1;
inline constexpr int kArchiveHeaderNotAnArchive = 2;

// Parses the header from the bytes [begin, end) received so far into header (reset first): 0 complete
// (isComplete set), 1 more bytes are needed, 2 not a streamed archive (wrong signature, minimumParts above
// partCount, or a stored payload whose size the header cannot give: format version below 2, or a total
// size below the header size). No count read from the bytes is allocated for before its rows are present.
// fileTableSize, when not null, receives the file-table size of a version-3 header (0 before).
int parseStreamedArchiveHeader(StreamedArchiveHeader& header, const uint8_t* begin, const uint8_t* end,
                               uint32_t* fileTableSize = nullptr);

// Appends the bytes up to the next NUL to out and moves the cursor past the NUL; false, cursor and out
// unchanged, when no NUL lies before end.
bool readCString(const uint8_t*& cursor, const uint8_t* end, String& out);
// Reads four bytes as a big-endian value and advances; false when fewer than four remain.
bool readUInt32BigEndian(const uint8_t*& cursor, const uint8_t* end, uint32_t& out);

// Receives one parsed file-table entry: the file's bytes are [start, end) of the decoded payload.
using ArchiveFileEntryCallback = void (*)(void* context, const String& path, uint32_t start, uint32_t end);

// Parses the file table at the start of the first length bytes of a decoded payload and hands every entry
// to onEntry, in table order. With normalizePaths each path is normalised and confined to the archive's
// root first ('..' segments cancel the segment before them, doubled separators collapse); otherwise paths
// are given as stored. A table that is cut off, or an entry whose offset plus size passes 2^32, stores
// kArchiveFileTableErrorText in errorText and answers false (the entries before it were handed on).
bool parseArchiveFileTable(const uint8_t* data, uint32_t length, bool normalizePaths,
                           ArchiveFileEntryCallback onEntry, void* context, String& errorText);

// ---- the streamed receiver ----

class ArchiveDirectory;

// Bytes per received chunk, the most chunks one archive holds at once, and the free chunks the process keeps.
inline constexpr uint32_t kArchiveChunkSize = 131072;
inline constexpr int32_t kMaxChunksInFlight = 9;
inline constexpr int32_t kMaxPooledChunks = 4;
// The error texts of a header that does not parse from the first chunk (44 characters) and of input that
// ends before the payload is complete (16 characters).
inline constexpr char kStreamedArchiveHeaderErrorText[] = "The streamed archive header cannot be parsed";
inline constexpr char kStreamedArchiveTruncatedText[] = "Archive cut off.";

// Receives the bytes of one streamed archive in pieces and decodes them on a worker thread of its own while
// more bytes arrive; the decoded payload goes to an archive directory. Reference counted (retain, release
// under the archive-list lock); the creator retains once.
class StreamedArchive {
public:
    // cacheName null or empty decodes into memory.
    StreamedArchive(const char* cacheName, uint32_t cacheVersion, uint32_t expectedCrc);
    ~StreamedArchive();
    StreamedArchive(const StreamedArchive&) = delete;
    StreamedArchive& operator=(const StreamedArchive&) = delete;

    void retain();
    // Destroys the archive when the count drops to 0 or below.
    void release();

    // Queues bytes; isLast marks the input complete. Waits while the archive holds kMaxChunksInFlight
    // chunks; bytes not yet queued when the archive fails are dropped.
    void appendBytes(const uint8_t* data, uint32_t length, bool isLast);
    // Joins the worker (decoding has ended), then updates the progress.
    void finishAndUpdateProgress();
    // Advances partsComplete and isReady; never blocks on the worker.
    void updateProgress();
    float partProgress(int32_t index) const;
    float progress() const;
    // Failed, or ready and (no CRC to check or the whole payload decoded and verified).
    bool isDone() const;
    void stop();
    void setWorkerPriority(ThreadPriority priority) { decodeThread.setPriority(priority); }

    // Read access for users.
    ArchiveDirectory* getDirectory() const { return directory; }
    bool hasFailed() const { return failed.load(std::memory_order_acquire); }
    bool isDecodeFinished() const { return decodeFinished.load(std::memory_order_acquire); }
    bool isReadyForUse() const { return isReady; }
    int32_t getPartsComplete() const { return partsComplete; }
    String getErrorText();
    const StreamedArchiveHeader& getHeader() const { return header; }
    const String& getCacheName() const { return cacheName; }
    int32_t getReferenceCount() const { return referenceCount; }
    uint32_t getPayloadBytesProcessed() const {
        return payloadBytesProcessed.load(std::memory_order_acquire);
    }

    int32_t ownerBundleId = 0;

    // The process-wide list of live archives.
    StreamedArchive* listNext = nullptr;
    StreamedArchive* listPrevious = nullptr;

private:
    struct QueuedChunk {
        uint32_t fill;
        uint8_t* chunk;
    };
    static uint32_t decodeThreadMain(void* userData);
    void decodeLoop();
    bool processChunk(const uint8_t* data, uint32_t length);
    bool consumeHeader(const uint8_t*& data, uint32_t& length);
    void createDirectory();
    void destroyDirectory();
    bool checkTruncated();
    void runFinish();
    void fail(const String& text);
    uint8_t* acquireChunk();
    void releaseChunk(uint8_t* chunk);
    void unlink();

    std::atomic<int32_t> chunksInFlight{0};
    String cacheName;
    uint32_t cacheVersion = 0;
    int32_t partsComplete = 0;
    int32_t referenceCount = 0;
    std::atomic<uint32_t> payloadBytesProcessed{0};
    uint32_t expectedCrc = 0;
    bool isReady = false;
    bool headerConsumed = false;
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> inputComplete{false};
    std::atomic<bool> decodeFinished{false};
    std::atomic<bool> failed{false};
    Mutex errorLock;
    String errorText;
    StreamedArchiveHeader header;
    Thread decodeThread;
    ArchiveDirectory* directory = nullptr;
    DynamicArray<QueuedChunk> chunkQueue;
    Mutex queueLock;
};

// A new archive (reference count 0; the caller retains it), allocated as release frees it.
StreamedArchive* createStreamedArchive(const char* cacheName, uint32_t cacheVersion, uint32_t expectedCrc);
// Runs updateProgress on every linked archive (once per frame).
void updateAllStreamedArchives();
// Stops every linked archive's worker and unlinks them all (shutdown); the archives stay with their owners.
void shutdownStreamedArchives();
// Frees the pooled free chunks (shutdown, tests).
void releasePooledArchiveChunks();
int32_t getPooledArchiveChunkCount();

} // namespace vireo
