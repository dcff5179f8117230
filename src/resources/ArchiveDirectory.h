#pragma once
// Archive directories: the destinations of a streamed archive's payload. A directory consumes payload
// bytes as the archive's decode worker feeds them, produces the decoded payload, learns the file table from
// it and lists the archived files, and at the end verifies a CRC-32 over the listed files. The memory kinds
// keep the decoded payload in pages of kArchivePageSize bytes, the page size of the in-memory package
// input, so that each listed file can be opened as a package directly on the pages.
//
// Every size read from the archive is checked before anything is allocated for it: the page table is sized
// from the archive's own decoded-size limit (the largest decoded size its part table names), and the pages
// themselves are allocated only as decoded bytes reach them. An LZMA stream of unknown size (the form that
// standard writers emit) is decoded incrementally until its end marker.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "core/threads/Mutex.h"

#include <atomic>
#include <cstdint>

namespace vireo {

enum ArchiveDirectoryKind : int32_t {
    kLzmaToMemory = 0,
    kLzmaToCache = 1,
    kRawToMemory = 2,
    kRawToCache = 3,
};

// The decoded payload's page size; equal to kPackageMemoryPageSize, so packages open on the pages.
inline constexpr uint32_t kArchivePageSize = 102400;
// Decoded bytes produced by one decode step.
inline constexpr uint32_t kLzmaOutputWindow = 262144;
// The dictionary size whose block is kept and reused from one archive to the next.
inline constexpr uint32_t kLzmaDictionaryCacheSize = 8388608;
// The number of LZMA property bytes at the start of the stream header.
inline constexpr uint32_t kLzmaPropertyBytes = 5;
// The dictionary sizes the decoder accepts: the SDK's smallest, and the largest that standard writers use
// (their strongest preset). A stream's dictionary is cut to its decoded size first.
inline constexpr uint32_t kLzmaMinimumDictionary = 4096;
inline constexpr uint32_t kLzmaMaxDictionary = 64u << 20;
// The stream header's size field when the writer did not know the size (an end marker ends the stream).
inline constexpr uint64_t kLzmaUnknownSize = UINT64_MAX;

// The fixed text of a decode error (47 characters).
inline constexpr char kLzmaDecodeErrorText[] = "The LZMA data is damaged and cannot be decoded.";

// One listed file: its bytes are [start, end) of the decoded payload.
struct ArchiveFileEntry {
    String path;
    uint32_t end = 0;
    // The directory's page table; null for the cache kinds.
    const uint8_t* const* pages = nullptr;
    uint32_t start = 0;
};

class ArchiveDirectory {
public:
    ArchiveDirectory() = default;
    ArchiveDirectory(const ArchiveDirectory&) = delete;
    ArchiveDirectory& operator=(const ArchiveDirectory&) = delete;

    // One table entry was parsed.
    virtual void onEntry(const String& path, uint32_t start, uint32_t end) = 0;
    virtual ~ArchiveDirectory() = default;
    // The input ended: complete the work and verify (failures go to errorText).
    virtual void finish() = 0;
    // Give up; release decoder resources.
    virtual void abort() = 0;
    // Consume payload bytes; does nothing once errorText is set.
    virtual void feed(const uint8_t* data, uint32_t length) = 0;
    virtual ArchiveDirectoryKind kind() const = 0;
    // The decoded payload size it expects, and the decoded bytes produced so far.
    virtual uint32_t expectedSize() const = 0;
    virtual uint32_t producedSize() const = 0;
    // LZMA kinds: store the next count bytes of the output window.
    virtual void writeOutput(uint32_t count) { (void)count; }
    // Memory kinds: parse the file table from the first page over min(producedSize, kArchivePageSize)
    // bytes. With suppressErrors, a table that does not parse yet leaves no error when there was none.
    // True when there is no page yet (nothing to parse). The cache kinds answer true.
    virtual bool parseTableFromPages(bool suppressErrors) {
        (void)suppressErrors;
        return true;
    }

    // The archive's decoded-size limit: no decoded byte is stored at or past it, and no size above it is
    // allocated for. Set by the archive before the first feed.
    void setDecodedSizeLimit(uint32_t limit) { decodedSizeLimit = limit; }
    uint32_t getDecodedSizeLimit() const { return decodedSizeLimit; }

    // Parses the table at the start of data into a fresh entry list (under directoryLock).
    bool parseFileTable(const uint8_t* data, uint32_t length);
    // With expectedCrc set, the CRC-32 over every listed file's bytes that has pages, in list order; a
    // mismatch sets errorText.
    void verifyCrc();

    // A copy of the entry list, taken under directoryLock.
    DynamicArray<ArchiveFileEntry> copyEntries();
    // The error text, taken under directoryLock (the worker sets it while others read it).
    String copyErrorText();
    bool hasError();

    DynamicArray<ArchiveFileEntry> entries;
    Mutex directoryLock;
    String errorText;
    uint32_t expectedCrc = 0;

protected:
    // Sets errorText (under directoryLock) unless an error was recorded already.
    void setError(const char* text);
    // The page-indexed bytes [start, end) handed to visit in page-sized pieces.
    static void forEachPagePiece(const uint8_t* const* pages, uint32_t start, uint32_t end,
                                 void (*visit)(const uint8_t* data, uint32_t length, void* context),
                                 void* context);

    // Memory kinds: lists the entry when its bytes were produced, else counts it as not listed.
    void listEntryIfProduced(const String& path, uint32_t start, uint32_t end, const uint8_t* const* pages);
    // The finish step of the memory kinds: the table parsed with errors kept, every entry within the
    // payload, the CRC verified.
    void finishMemoryTable(bool parsed);

    uint32_t decodedSizeLimit = UINT32_MAX;
    // Table entries of the last parse that were not listed (their bytes not produced).
    uint32_t unlistedEntries = 0;
};

// Decoded payload kept in pages: a fixed table of page pointers, each page allocated when a byte first
// lands in it, or every page carved from one block made for the whole table (the kernel backs its pages as
// bytes first land in them). A page's pointer is set once bytes were stored in it. Neither pages nor the
// table ever move.
class ArchivePageTable {
public:
    ArchivePageTable() = default;
    ~ArchivePageTable();
    ArchivePageTable(const ArchivePageTable&) = delete;
    ArchivePageTable& operator=(const ArchivePageTable&) = delete;

    // Makes the table for size bytes (size / kArchivePageSize + 1 pages); false, with a log line, when the
    // table cannot be allocated.
    bool create(uint32_t size);
    bool exists() const { return pages != nullptr; }
    int32_t pageCount() const { return count; }
    // Copies length bytes to payload offset position, allocating pages as needed; false when the bytes
    // reach past the table or a page cannot be allocated (logged with its size).
    bool store(uint32_t position, const uint8_t* data, uint32_t length);
    const uint8_t* const* table() const { return pages; }

private:
    uint8_t** pages = nullptr;
    int32_t count = 0;
};

// The LZMA-decoding base: reads the 13-byte stream header at the first feed, then decodes in steps of at
// most kLzmaOutputWindow bytes and hands each step to writeOutput.
class LzmaArchiveDirectory : public ArchiveDirectory {
public:
    LzmaArchiveDirectory();
    ~LzmaArchiveDirectory() override;

    void feed(const uint8_t* data, uint32_t length) override;
    uint32_t expectedSize() const override;
    uint32_t producedSize() const override { return produced.load(std::memory_order_acquire); }

    // True once an unknown-size stream's end marker was decoded (or a known size was reached).
    bool hasStreamEnded() const { return streamEnded; }

protected:
    // Frees the decoder state and the output window.
    void releaseDecoder();
    // finish's shared checks: an unknown-size stream whose end marker never came fails.
    void checkStreamEnd();

    bool decoderReady = false;
    // The LZMA SDK's decoder state (CLzmaDec), kept opaque here to keep the SDK's names out of this header.
    void* decoderState = nullptr;
    uint32_t expectedBytes = 0;
    bool sizeKnown = false;
    bool streamEnded = false;
    std::atomic<uint32_t> produced{0};
    // The output window of kLzmaOutputWindow bytes that each step decodes into, for writeOutput to store.
    const uint8_t* outputWindow = nullptr;

private:
    // Allocates the decoder, its probabilities and a dictionary of the checked properties' size, through
    // lzmaAllocate (an 8 MiB dictionary comes from the process-wide cache while that is free).
    int allocateDecoder(const uint8_t* properties);
    bool beginDecoding(const uint8_t*& data, uint32_t& length);
    bool readStreamSize(const uint8_t* field);
    // Copies the stored properties with the dictionary cut to the decoded size; false (error set) when the
    // dictionary is still above kLzmaMaxDictionary.
    bool checkDictionary(const uint8_t* stored, uint8_t* properties);
    void decode(const uint8_t* data, uint32_t length);
    // One decoder call of at most outputLength bytes into outputWindow; the SDK's result and status as ints.
    int decodeStep(const uint8_t* data, size_t& inputLength, size_t& outputLength, bool mustEndHere,
                   int& status);

    uint8_t* ownWindow = nullptr;
};

class LzmaMemoryDirectory : public LzmaArchiveDirectory {
public:
    void onEntry(const String& path, uint32_t start, uint32_t end) override;
    void finish() override;
    void abort() override;
    ArchiveDirectoryKind kind() const override { return kLzmaToMemory; }
    void writeOutput(uint32_t count) override;
    bool parseTableFromPages(bool suppressErrors) override;

    const ArchivePageTable& pageTable() const { return pages; }

private:
    ArchivePageTable pages;
};

class RawMemoryDirectory : public ArchiveDirectory {
public:
    void onEntry(const String& path, uint32_t start, uint32_t end) override;
    void finish() override;
    void abort() override {}
    void feed(const uint8_t* data, uint32_t length) override;
    ArchiveDirectoryKind kind() const override { return kRawToMemory; }
    uint32_t expectedSize() const override { return expectedBytes; }
    uint32_t producedSize() const override { return writtenSize.load(std::memory_order_acquire); }
    bool parseTableFromPages(bool suppressErrors) override;

    void setExpectedSize(uint32_t size) { expectedBytes = size; }
    const ArchivePageTable& pageTable() const { return pages; }

private:
    uint32_t expectedBytes = 0;
    std::atomic<uint32_t> writtenSize{0};
    ArchivePageTable pages;
};

// Frees the cached 8 MiB dictionary block (shutdown); a block in use is freed when its decoder lets go.
void releaseLzmaDictionaryCache();
// Whether the cached dictionary block is claimed by a decoder now (tests).
bool isLzmaDictionaryCacheInUse();

} // namespace vireo
