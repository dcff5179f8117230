// Decoding a 200 MB LZMA archive through the streamed receiver into memory pages, against liblzma's
// decoder of the same stream (the library of the xz tools, called in this process) and against the LZMA
// SDK's decoder called directly, in the same run. The stream is made by the outside encoder. Each
// iteration times all three; the counters ratio_vs_liblzma and ratio_vs_sdk are the engine's median time
// over the peer's. Every side reads its input from the same warm memory and stores every decoded byte the
// same way: steps of at most one output window, each copied into the same kind of page table the engine's
// memory kind keeps. An untimed first round checks every side's decoded pages against the payload's hash.
// The aim: at most 1.1x liblzma's time (counter aim_at_most; the printed line and the label say so).
// The engine decodes this archive in place (its in-place ceiling is raised to the stream's size), into the
// one block of pages that the memory kind reserves; the references store into a page table made by that
// same call (the same allocator, the same large-page advice), so that all pay the same page faults.

#include "core/containers/DynamicArray.h"
#include "resources/ArchiveDirectory.h"
#include "resources/StreamedArchive.h"
#include "support/OutsideLzmaEncoder.h"
#include "support/StreamedArchiveWriter.h"

#include <benchmark/benchmark.h>
#include <lzma.h>
#include <lzma/LzmaDec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

constexpr uint32_t kArchiveBenchBytes = 200u * 1000u * 1000u;

struct ArchiveBenchData {
    DynamicArray<uint8_t> archive;
    // The LZMA stream alone (13-byte header and the stream).
    DynamicArray<uint8_t> stream;
    uint32_t decodedSize = 0;
    // The decoded payload's hash, which every side's pages are checked against.
    uint64_t decodedHash = 0;
};

// FNV-1a over bytes, continued from hash.
uint64_t archiveBenchHash(uint64_t hash, const uint8_t* bytes, size_t count) {
    for (size_t i = 0; i < count; ++i)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}
constexpr uint64_t kArchiveBenchHashStart = 0xCBF29CE484222325ull;

// The hash of the first size bytes kept in a page table, or 0 where a page is missing.
uint64_t archiveBenchPagesHash(const uint8_t* const* pages, uint32_t size) {
    uint64_t hash = kArchiveBenchHashStart;
    for (uint32_t at = 0, page = 0; at < size; at += kArchivePageSize, ++page) {
        if (pages == nullptr || pages[page] == nullptr)
            return 0;
        hash = archiveBenchHash(hash, pages[page], std::min(kArchivePageSize, size - at));
    }
    return hash;
}

double archiveBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// One file of compressible bytes behind its file table, compressed by xz (preset 1 keeps the set-up short).
const ArchiveBenchData& archiveBenchData() {
    static ArchiveBenchData data = [] {
        ArchiveBenchData made;
        DynamicArray<ArchiveFileTableRow> rows;
        rows.emplaceBack().path = "level.pkg";
        const uint32_t tableSize = static_cast<uint32_t>(writeArchiveFileTable(rows).size());
        rows[0].offset = tableSize;
        rows[0].size = kArchiveBenchBytes;
        DynamicArray<uint8_t> decoded = writeArchiveFileTable(rows);
        const DynamicArray<uint8_t> file = makeCompressibleTestBytes(kArchiveBenchBytes, 11);
        decoded.resize(tableSize + file.size());
        std::memcpy(decoded.data() + tableSize, file.data(), file.size());
        made.decodedSize = static_cast<uint32_t>(decoded.size());
        made.decodedHash = archiveBenchHash(kArchiveBenchHashStart, decoded.data(), decoded.size());
        if (!encodeLzmaWithOutsideEncoder(decoded, made.stream, 1)) {
            std::fprintf(stderr, "the outside LZMA encoder (xz) could not be run\n");
            std::exit(1);
        }
        StreamedArchiveHeader header;
        header.formatVersion = 3;
        header.text1 = "archive";
        header.text2 = "0.1.0";
        header.isLzma = true;
        header.minimumParts = 1;
        header.parts.pushBack(ArchivePart{static_cast<uint32_t>(made.stream.size()), made.decodedSize});
        header.headerSize = static_cast<uint32_t>(writeStreamedArchiveHeader(header, tableSize).size());
        header.totalSize = header.headerSize + static_cast<uint32_t>(made.stream.size());
        made.archive = writeStreamedArchiveHeader(header, tableSize);
        const size_t at = made.archive.size();
        made.archive.resize(at + made.stream.size());
        std::memcpy(made.archive.data() + at, made.stream.data(), made.stream.size());
        return made;
    }();
    return data;
}

// The SDK side's decoder tables and dictionary come from the C heap; the engine's come from its memory
// manager (its 8 MiB dictionary from the process-wide cache).
void* archiveBenchAllocate(void*, size_t size) {
    return std::malloc(size);
}
void archiveBenchFree(void*, void* block) {
    std::free(block);
}

// Each side decodes the archive and, with check, compares its decoded pages with the payload after timing.
double archiveBenchEngine(const ArchiveBenchData& data, bool check) {
    const auto start = std::chrono::steady_clock::now();
    StreamedArchive* archive = createStreamedArchive(nullptr, 0, 0);
    archive->retain();
    archive->appendBytes(data.archive.data(), static_cast<uint32_t>(data.archive.size()), true);
    archive->finishAndUpdateProgress();
    const double seconds = archiveBenchSeconds(start);
    if (archive->hasFailed() || archive->getDirectory()->producedSize() != data.decodedSize) {
        std::fprintf(stderr, "the archive did not decode: %s\n", archive->getErrorText().c_str());
        std::exit(1);
    }
    if (check) {
        const DynamicArray<ArchiveFileEntry> entries = archive->getDirectory()->copyEntries();
        if (entries.size() != 1 ||
            archiveBenchPagesHash(entries[0].pages, data.decodedSize) != data.decodedHash) {
            std::fprintf(stderr, "the engine's decoded bytes differ from the payload\n");
            std::exit(1);
        }
    }
    archive->release();
    return seconds;
}

// liblzma's decoder of the stream's format doing the engine's work: steps of at most one output window,
// each stored into the page table.
double archiveBenchLiblzma(const ArchiveBenchData& data, bool check) {
    const auto start = std::chrono::steady_clock::now();
    lzma_stream stream = LZMA_STREAM_INIT;
    std::vector<uint8_t> window(kLzmaOutputWindow);
    ArchivePageTable pages;
    if (lzma_alone_decoder(&stream, UINT64_MAX) != LZMA_OK || !pages.create(data.decodedSize)) {
        std::fprintf(stderr, "the liblzma side could not be set up\n");
        std::exit(1);
    }
    stream.next_in = data.stream.data();
    stream.avail_in = data.stream.size();
    uint32_t produced = 0;
    lzma_ret result = LZMA_OK;
    while (result == LZMA_OK && produced < data.decodedSize) {
        const size_t length = std::min<size_t>(kLzmaOutputWindow, data.decodedSize - produced);
        stream.next_out = window.data();
        stream.avail_out = length;
        result = lzma_code(&stream, LZMA_RUN);
        const size_t written = length - stream.avail_out;
        if (written == 0 || !pages.store(produced, window.data(), static_cast<uint32_t>(written))) {
            break;
        }
        produced += static_cast<uint32_t>(written);
    }
    lzma_end(&stream);
    const double seconds = archiveBenchSeconds(start);
    if ((result != LZMA_OK && result != LZMA_STREAM_END) || produced != data.decodedSize) {
        std::fprintf(stderr, "liblzma could not decode the stream (%d)\n", static_cast<int>(result));
        std::exit(1);
    }
    if (check && archiveBenchPagesHash(pages.table(), data.decodedSize) != data.decodedHash) {
        std::fprintf(stderr, "liblzma's decoded bytes differ from the payload\n");
        std::exit(1);
    }
    return seconds;
}

// The SDK's own decode loop doing the engine's work: a dictionary of the stream's properties, steps of at
// most one output window, each stored into the same kind of page table the engine's memory kind keeps.
double archiveBenchSdk(const ArchiveBenchData& data, bool check) {
    ISzAlloc allocator = {archiveBenchAllocate, archiveBenchFree};
    const auto start = std::chrono::steady_clock::now();
    CLzmaDec state;
    LzmaDec_Construct(&state);
    std::vector<uint8_t> window(kLzmaOutputWindow);
    ArchivePageTable pages;
    if (LzmaDec_Allocate(&state, data.stream.data(), LZMA_PROPS_SIZE, &allocator) != SZ_OK ||
        !pages.create(data.decodedSize)) {
        std::fprintf(stderr, "the SDK side could not be set up\n");
        std::exit(1);
    }
    LzmaDec_Init(&state);
    const uint8_t* input = data.stream.data() + kArchiveLzmaStreamHeaderSize;
    size_t remaining = data.stream.size() - kArchiveLzmaStreamHeaderSize;
    uint32_t produced = 0;
    SRes result = SZ_OK;
    while (result == SZ_OK && produced < data.decodedSize) {
        SizeT outputLength = std::min<size_t>(kLzmaOutputWindow, data.decodedSize - produced);
        SizeT inputLength = remaining;
        ELzmaStatus status = LZMA_STATUS_NOT_SPECIFIED;
        result = LzmaDec_DecodeToBuf(&state, window.data(), &outputLength, input, &inputLength,
                                     LZMA_FINISH_ANY, &status);
        input += inputLength;
        remaining -= inputLength;
        if (outputLength == 0 || !pages.store(produced, window.data(), static_cast<uint32_t>(outputLength))) {
            break;
        }
        produced += static_cast<uint32_t>(outputLength);
    }
    LzmaDec_Free(&state, &allocator);
    const double seconds = archiveBenchSeconds(start);
    if (result != SZ_OK || produced != data.decodedSize) {
        std::fprintf(stderr, "the SDK decoder failed (%d)\n", static_cast<int>(result));
        std::exit(1);
    }
    if (check && archiveBenchPagesHash(pages.table(), data.decodedSize) != data.decodedHash) {
        std::fprintf(stderr, "the SDK's decoded bytes differ from the payload\n");
        std::exit(1);
    }
    return seconds;
}

double archiveBenchMedian(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_DecodeLzmaArchive(benchmark::State& state) {
    const ArchiveBenchData& data = archiveBenchData();
    std::vector<double> engine;
    std::vector<double> liblzma;
    std::vector<double> sdk;
    // An untimed first round checks every side's decoded bytes against the payload's.
    archiveBenchEngine(data, true);
    archiveBenchLiblzma(data, true);
    archiveBenchSdk(data, true);
    for (auto _ : state) {
        engine.push_back(archiveBenchEngine(data, false));
        liblzma.push_back(archiveBenchLiblzma(data, false));
        sdk.push_back(archiveBenchSdk(data, false));
        state.SetIterationTime(engine.back());
    }
    const double engineTime = archiveBenchMedian(engine);
    const double liblzmaTime = archiveBenchMedian(liblzma);
    const double sdkTime = archiveBenchMedian(sdk);
    state.counters["decode_MBps"] = data.decodedSize / 1e6 / engineTime;
    state.counters["liblzma_MBps"] = data.decodedSize / 1e6 / liblzmaTime;
    state.counters["sdk_MBps"] = data.decodedSize / 1e6 / sdkTime;
    state.counters["ratio_vs_liblzma"] = engineTime / liblzmaTime;
    state.counters["ratio_vs_sdk"] = engineTime / sdkTime;
    state.counters["stream_MB"] = static_cast<double>(data.stream.size()) / 1e6;
    state.counters["aim_at_most"] = 1.1;
    state.SetLabel("references: liblzma and the LZMA SDK in this process; aim: at most 1.1x liblzma");
    std::printf(
        "LZMA archive of %.0f MB: engine %.1f MB/s, liblzma %.1f MB/s (ratio %.2f), LZMA SDK %.1f MB/s "
        "(ratio %.2f); aim at most 1.1x liblzma\n",
        data.decodedSize / 1e6, data.decodedSize / 1e6 / engineTime, data.decodedSize / 1e6 / liblzmaTime,
        engineTime / liblzmaTime, data.decodedSize / 1e6 / sdkTime, engineTime / sdkTime);
}
BENCHMARK(BM_DecodeLzmaArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

} // namespace vireo

BENCHMARK_MAIN();
