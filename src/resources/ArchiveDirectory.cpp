#include "resources/ArchiveDirectory.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/strings/StringUtilities.h"
#include "resources/Digests.h"
#include "resources/StreamedArchive.h"

#include <lzma/LzmaDec.h>

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Archive pages, windows and decoder blocks share the paged-source label: they are package input pages.
constexpr MemoryLabel kArchiveDirectoryLabel = kMemLabelPageCache;

// ---- dictionary cache ----

struct LzmaDictionaryCache {
    Mutex lock;
    void* block = nullptr;
    bool inUse = false;
};

LzmaDictionaryCache& lzmaDictionaryCache() {
    static LzmaDictionaryCache cache;
    return cache;
}

void* lzmaAllocate(void* /*allocator*/, size_t size) {
    if (size == 0) {
        return nullptr;
    }
    if (size == kLzmaDictionaryCacheSize) {
        LzmaDictionaryCache& cache = lzmaDictionaryCache();
        MutexLock hold(cache.lock);
        if (!cache.inUse) {
            if (cache.block == nullptr) {
                cache.block = VIREO_MALLOC(kArchiveDirectoryLabel, kLzmaDictionaryCacheSize);
            }
            if (cache.block != nullptr) {
                cache.inUse = true;
                return cache.block;
            }
        }
    }
    return VIREO_MALLOC(kArchiveDirectoryLabel, size);
}

void lzmaFree(void* /*allocator*/, void* block) {
    if (block == nullptr) {
        return;
    }
    LzmaDictionaryCache& cache = lzmaDictionaryCache();
    {
        MutexLock hold(cache.lock);
        if (block == cache.block) {
            cache.inUse = false;
            return;
        }
    }
    VIREO_FREE(kArchiveDirectoryLabel, block);
}

ISzAlloc g_lzmaAllocator = {lzmaAllocate, lzmaFree};

uint64_t archiveReadLittleEndian64(const uint8_t* bytes) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

struct ArchiveCrcState {
    uint32_t crc;
};

void archiveCrcVisit(const uint8_t* data, uint32_t length, void* context) {
    ArchiveCrcState* state = static_cast<ArchiveCrcState*>(context);
    state->crc = crc32Update(state->crc, data, length);
}

void archiveDirectoryOnEntry(void* context, const String& path, uint32_t start, uint32_t end) {
    static_cast<ArchiveDirectory*>(context)->onEntry(path, start, end);
}

// Parses the table from the first page of a page table holding producedBytes decoded bytes.
bool archiveParseTableFromFirstPage(ArchiveDirectory& directory, const ArchivePageTable& pages,
                                    uint32_t producedBytes, bool suppressErrors) {
    // producedBytes was read first: the worker publishes it after the table and the pages behind it.
    if (producedBytes == 0 || !pages.exists() || pages.table()[0] == nullptr) {
        return true;
    }
    const bool hadError = directory.hasError();
    const bool parsed = directory.parseFileTable(pages.table()[0], std::min(producedBytes, kArchivePageSize));
    if (!parsed && suppressErrors && !hadError) {
        MutexLock hold(directory.directoryLock);
        directory.errorText.clear();
    }
    return parsed;
}

} // namespace

// ---- archive directory ----

bool ArchiveDirectory::parseFileTable(const uint8_t* data, uint32_t length) {
    {
        MutexLock hold(directoryLock);
        entries.clear();
        unlistedEntries = 0;
    }
    String tableError;
    const bool parsed = parseArchiveFileTable(data, length, true, archiveDirectoryOnEntry, this, tableError);
    if (!parsed) {
        setError(tableError.c_str());
    }
    return parsed;
}

void ArchiveDirectory::verifyCrc() {
    if (expectedCrc == 0) {
        return;
    }
    ArchiveCrcState state{crc32Begin()};
    const DynamicArray<ArchiveFileEntry> listed = copyEntries();
    const uint32_t producedBytes = producedSize();
    for (const ArchiveFileEntry& entry : listed) {
        // Only bytes that were produced are read: a range that starts past its end or reaches past the
        // decoded payload is never walked.
        if (entry.pages != nullptr && entry.start <= entry.end && entry.end <= producedBytes) {
            forEachPagePiece(entry.pages, entry.start, entry.end, archiveCrcVisit, &state);
        }
    }
    const uint32_t computed = crc32End(state.crc);
    if (computed != expectedCrc) {
        String text;
        formatString(text, "The archive's CRC-32 is %08x where %08x was expected", computed, expectedCrc);
        setError(text.c_str());
    }
}

void ArchiveDirectory::listEntryIfProduced(const String& path, uint32_t start, uint32_t end,
                                           const uint8_t* const* pages) {
    MutexLock hold(directoryLock);
    if (producedSize() >= end) {
        entries.pushBack(ArchiveFileEntry{path, end, pages, start});
    } else {
        ++unlistedEntries;
    }
}

void ArchiveDirectory::finishMemoryTable(bool parsed) {
    if (!parsed || hasError()) {
        return;
    }
    // Once all input is decoded every table entry must lie inside the payload.
    bool pastThePayload = false;
    {
        MutexLock hold(directoryLock);
        pastThePayload = unlistedEntries > 0;
    }
    if (pastThePayload) {
        setError("The archive's file table names bytes past its payload");
        return;
    }
    verifyCrc();
}

DynamicArray<ArchiveFileEntry> ArchiveDirectory::copyEntries() {
    MutexLock hold(directoryLock);
    return entries;
}

String ArchiveDirectory::copyErrorText() {
    MutexLock hold(directoryLock);
    return errorText;
}

bool ArchiveDirectory::hasError() {
    MutexLock hold(directoryLock);
    return !errorText.empty();
}

void ArchiveDirectory::setError(const char* text) {
    MutexLock hold(directoryLock);
    if (errorText.empty()) {
        errorText = text;
    }
}

void ArchiveDirectory::forEachPagePiece(const uint8_t* const* pages, uint32_t start, uint32_t end,
                                        void (*visit)(const uint8_t* data, uint32_t length, void* context),
                                        void* context) {
    uint32_t position = start;
    while (position < end) {
        const uint32_t offset = position % kArchivePageSize;
        const uint32_t length = std::min(kArchivePageSize - offset, end - position);
        visit(pages[position / kArchivePageSize] + offset, length, context);
        position += length;
    }
}

// ---- page table ----

ArchivePageTable::~ArchivePageTable() {
    for (int32_t i = 0; i < count; ++i) {
        VIREO_FREE(kArchiveDirectoryLabel, pages[i]);
    }
    VIREO_FREE(kArchiveDirectoryLabel, pages);
}

bool ArchivePageTable::create(uint32_t size) {
    const uint32_t wanted = size / kArchivePageSize + 1;
    const size_t tableBytes = sizeof(uint8_t*) * wanted;
    pages = static_cast<uint8_t**>(VIREO_MALLOC(kArchiveDirectoryLabel, tableBytes));
    if (pages == nullptr) {
        String text;
        formatString(text, "The archive's page table of %zu bytes could not be allocated", tableBytes);
        VIREO_REPORT_ERROR(text.c_str());
        return false;
    }
    std::memset(pages, 0, tableBytes);
    count = static_cast<int32_t>(wanted);
    return true;
}

bool ArchivePageTable::store(uint32_t position, const uint8_t* data, uint32_t length) {
    if (pages == nullptr ||
        static_cast<uint64_t>(position) + length > static_cast<uint64_t>(count) * kArchivePageSize) {
        return false;
    }
    while (length > 0) {
        const uint32_t index = position / kArchivePageSize;
        const uint32_t offset = position % kArchivePageSize;
        const uint32_t piece = std::min(kArchivePageSize - offset, length);
        if (pages[index] == nullptr) {
            pages[index] = static_cast<uint8_t*>(VIREO_MALLOC(kArchiveDirectoryLabel, kArchivePageSize));
            if (pages[index] == nullptr) {
                String text;
                formatString(text, "An archive page of %u bytes could not be allocated", kArchivePageSize);
                VIREO_REPORT_ERROR(text.c_str());
                return false;
            }
        }
        std::memcpy(pages[index] + offset, data, piece);
        position += piece;
        data += piece;
        length -= piece;
    }
    return true;
}

// ---- LZMA decoding ----

LzmaArchiveDirectory::LzmaArchiveDirectory() = default;

LzmaArchiveDirectory::~LzmaArchiveDirectory() {
    releaseDecoder();
}

uint32_t LzmaArchiveDirectory::expectedSize() const {
    if (sizeKnown) {
        return expectedBytes;
    }
    // An unknown-size stream expects what it produced once its end marker came; until then it expects
    // more than it has, so input that ends early counts as cut off.
    const uint32_t producedBytes = producedSize();
    return streamEnded || producedBytes == UINT32_MAX ? producedBytes : producedBytes + 1;
}

void LzmaArchiveDirectory::feed(const uint8_t* data, uint32_t length) {
    if (hasError()) {
        return;
    }
    if (!decoderReady && !beginDecoding(data, length)) {
        return;
    }
    decode(data, length);
}

bool LzmaArchiveDirectory::beginDecoding(const uint8_t*& data, uint32_t& length) {
    if (length < kArchiveLzmaStreamHeaderSize) {
        String text;
        formatString(text, "The LZMA stream header needs %u bytes, the first data holds %u",
                     kArchiveLzmaStreamHeaderSize, length);
        setError(text.c_str());
        return false;
    }
    if (!readStreamSize(data + kLzmaPropertyBytes)) {
        return false;
    }
    uint8_t properties[kLzmaPropertyBytes];
    if (!checkDictionary(data, properties)) {
        return false;
    }
    CLzmaDec* state = static_cast<CLzmaDec*>(VIREO_MALLOC(kArchiveDirectoryLabel, sizeof(CLzmaDec)));
    ownWindow = static_cast<uint8_t*>(VIREO_MALLOC(kArchiveDirectoryLabel, kLzmaOutputWindow));
    if (state == nullptr || ownWindow == nullptr) {
        VIREO_FREE(kArchiveDirectoryLabel, state);
        setError("The LZMA decoder could not be allocated");
        return false;
    }
    LzmaDec_Construct(state);
    decoderState = state;
    const int result = allocateDecoder(properties);
    if (result != SZ_OK) {
        String text;
        formatString(text,
                     "The LZMA decoder refused the stream's properties (result %d; %02x %02x %02x %02x %02x)",
                     static_cast<int>(result), data[0], data[1], data[2], data[3], data[4]);
        setError(text.c_str());
        return false;
    }
    LzmaDec_Init(state);
    decoderReady = true;
    produced.store(0, std::memory_order_release);
    data += kArchiveLzmaStreamHeaderSize;
    length -= kArchiveLzmaStreamHeaderSize;
    return true;
}

int LzmaArchiveDirectory::allocateDecoder(const uint8_t* properties) {
    return LzmaDec_Allocate(static_cast<CLzmaDec*>(decoderState), properties, kLzmaPropertyBytes,
                            &g_lzmaAllocator);
}

bool LzmaArchiveDirectory::readStreamSize(const uint8_t* field) {
    // The decoded size is the little-endian 32-bit word of the field's first four bytes; its other four are
    // skipped. All eight set marks a stream of unknown size, ended by its end marker. A known size must fit
    // the archive's own limit before anything is sized from it.
    if (archiveReadLittleEndian64(field) == kLzmaUnknownSize) {
        sizeKnown = false;
        return true;
    }
    const uint32_t streamSize = static_cast<uint32_t>(field[0]) | static_cast<uint32_t>(field[1]) << 8 |
                                static_cast<uint32_t>(field[2]) << 16 | static_cast<uint32_t>(field[3]) << 24;
    if (streamSize > decodedSizeLimit) {
        String text;
        formatString(text, "The LZMA stream claims %u decoded bytes, more than the archive's %u", streamSize,
                     decodedSizeLimit);
        setError(text.c_str());
        return false;
    }
    sizeKnown = true;
    expectedBytes = streamSize;
    return true;
}

bool LzmaArchiveDirectory::checkDictionary(const uint8_t* stored, uint8_t* properties) {
    // The dictionary size comes from the stream too. A dictionary larger than the whole decoded output is
    // never reached back into, so it is cut to that; what remains must be a size real writers use.
    std::memcpy(properties, stored, kLzmaPropertyBytes);
    uint32_t dictionary = 0;
    for (int i = 4; i >= 1; --i) {
        dictionary = (dictionary << 8) | properties[i];
    }
    const uint32_t output = std::max(sizeKnown ? expectedBytes : decodedSizeLimit, kLzmaMinimumDictionary);
    if (dictionary > output) {
        dictionary = output;
        for (int i = 1; i <= 4; ++i) {
            properties[i] = static_cast<uint8_t>(dictionary >> (8 * (i - 1)));
        }
    }
    if (dictionary > kLzmaMaxDictionary) {
        String text;
        formatString(text, "The LZMA stream asks for a dictionary of %u bytes, more than the %u allowed",
                     dictionary, kLzmaMaxDictionary);
        setError(text.c_str());
        return false;
    }
    return true;
}

void LzmaArchiveDirectory::decode(const uint8_t* data, uint32_t length) {
    while (!streamEnded && !hasError()) {
        const uint32_t producedBytes = producedSize();
        const uint32_t limit = sizeKnown ? expectedBytes : decodedSizeLimit;
        const uint32_t budget = std::min(kLzmaOutputWindow, limit - producedBytes);
        if (sizeKnown && budget == 0) {
            streamEnded = true;
            break;
        }
        // A known size ends the stream where it says. An unknown-size stream at the archive's limit may
        // only end there: its end marker is decoded with no room for output, anything else is too much.
        const bool mustEndHere = sizeKnown ? limit - producedBytes <= kLzmaOutputWindow : budget == 0;
        SizeT outputLength = budget;
        SizeT inputLength = length;
        int status = LZMA_STATUS_NOT_SPECIFIED;
        const int result = decodeStep(data, inputLength, outputLength, mustEndHere, status);
        if (result != SZ_OK) {
            if (!sizeKnown && budget == 0) {
                String text;
                formatString(text, "The LZMA stream decodes to more than the archive's %u bytes",
                             decodedSizeLimit);
                setError(text.c_str());
            } else {
                setError(kLzmaDecodeErrorText);
            }
            return;
        }
        data += inputLength;
        length -= static_cast<uint32_t>(inputLength);
        if (status == LZMA_STATUS_FINISHED_WITH_MARK) {
            streamEnded = true;
        }
        if (outputLength == 0) {
            // All input consumed (or the end reached): wait for more.
            return;
        }
        writeOutput(static_cast<uint32_t>(outputLength));
        if (hasError()) {
            return;
        }
        produced.store(producedBytes + static_cast<uint32_t>(outputLength), std::memory_order_release);
        if (sizeKnown && producedSize() == expectedBytes) {
            streamEnded = true;
        }
    }
}

int LzmaArchiveDirectory::decodeStep(const uint8_t* data, size_t& inputLength, size_t& outputLength,
                                     bool mustEndHere, int& status) {
    CLzmaDec* state = static_cast<CLzmaDec*>(decoderState);
    ELzmaStatus decoderStatus = LZMA_STATUS_NOT_SPECIFIED;
    outputWindow = ownWindow;
    const SRes result = LzmaDec_DecodeToBuf(state, ownWindow, &outputLength, data, &inputLength,
                                            mustEndHere ? LZMA_FINISH_END : LZMA_FINISH_ANY, &decoderStatus);
    status = static_cast<int>(decoderStatus);
    return static_cast<int>(result);
}

void LzmaArchiveDirectory::releaseDecoder() {
    if (decoderState != nullptr) {
        CLzmaDec* state = static_cast<CLzmaDec*>(decoderState);
        LzmaDec_Free(state, &g_lzmaAllocator);
        VIREO_FREE(kArchiveDirectoryLabel, state);
        decoderState = nullptr;
    }
    VIREO_FREE(kArchiveDirectoryLabel, ownWindow);
    ownWindow = nullptr;
    outputWindow = nullptr;
    decoderReady = false;
}

void LzmaArchiveDirectory::checkStreamEnd() {
    if (!hasError() && !streamEnded) {
        setError("The LZMA stream ends before its end marker");
    }
}

// ---- LZMA into memory ----

void LzmaMemoryDirectory::onEntry(const String& path, uint32_t start, uint32_t end) {
    listEntryIfProduced(path, start, end, pages.table());
}

void LzmaMemoryDirectory::writeOutput(uint32_t count) {
    if (!pages.exists()) {
        // No page exists before the first output. The table is sized from the checked size (the stream's
        // own when known, else the archive's limit); its pages are made as decoded bytes land in them.
        if (!pages.create(sizeKnown ? expectedBytes : decodedSizeLimit)) {
            setError("The archive's pages could not be allocated");
            return;
        }
    }
    if (!pages.store(producedSize(), outputWindow, count)) {
        setError("The decoded archive does not fit its pages");
    }
}

bool LzmaMemoryDirectory::parseTableFromPages(bool suppressErrors) {
    return archiveParseTableFromFirstPage(*this, pages, producedSize(), suppressErrors);
}

void LzmaMemoryDirectory::finish() {
    if (!hasError()) {
        // An empty payload has no page: nothing to parse, so it finishes with no entries and no error.
        checkStreamEnd();
        finishMemoryTable(archiveParseTableFromFirstPage(*this, pages, producedSize(), false));
    }
    releaseDecoder();
}

void LzmaMemoryDirectory::abort() {
    releaseDecoder();
}

// ---- stored payload into memory ----

void RawMemoryDirectory::onEntry(const String& path, uint32_t start, uint32_t end) {
    listEntryIfProduced(path, start, end, pages.table());
}

void RawMemoryDirectory::feed(const uint8_t* data, uint32_t length) {
    if (hasError() || length == 0) {
        return;
    }
    if (!pages.exists()) {
        if (expectedBytes > decodedSizeLimit) {
            String text;
            formatString(text, "The stored archive claims %u bytes, more than its limit of %u", expectedBytes,
                         decodedSizeLimit);
            setError(text.c_str());
            return;
        }
        if (!pages.create(expectedBytes)) {
            setError("The archive's pages could not be allocated");
            return;
        }
    }
    const uint32_t written = producedSize();
    if (static_cast<uint64_t>(written) + length > expectedBytes) {
        // The overflow is the operation's error, not only a log line: the bytes are dropped and the archive
        // fails with this text.
        String text;
        formatString(text, "The stored archive holds %llu bytes, more than the %u it announced",
                     static_cast<unsigned long long>(written) + length, expectedBytes);
        VIREO_REPORT_ERROR(text.c_str());
        setError(text.c_str());
        return;
    }
    if (!pages.store(written, data, length)) {
        setError("The archive's pages could not be allocated");
        return;
    }
    writtenSize.store(written + length, std::memory_order_release);
}

bool RawMemoryDirectory::parseTableFromPages(bool suppressErrors) {
    return archiveParseTableFromFirstPage(*this, pages, producedSize(), suppressErrors);
}

void RawMemoryDirectory::finish() {
    if (hasError()) {
        return;
    }
    // An empty payload has no page: nothing to parse, so it finishes with no entries and no error.
    finishMemoryTable(archiveParseTableFromFirstPage(*this, pages, producedSize(), false));
}

// ---- dictionary cache ----

void releaseLzmaDictionaryCache() {
    LzmaDictionaryCache& cache = lzmaDictionaryCache();
    MutexLock hold(cache.lock);
    if (!cache.inUse && cache.block != nullptr) {
        VIREO_FREE(kArchiveDirectoryLabel, cache.block);
        cache.block = nullptr;
    }
}

bool isLzmaDictionaryCacheInUse() {
    LzmaDictionaryCache& cache = lzmaDictionaryCache();
    MutexLock hold(cache.lock);
    return cache.inUse;
}

} // namespace vireo
