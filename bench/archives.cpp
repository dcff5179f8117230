// Decoding a 200 MB LZMA archive through the streamed receiver into memory pages, against the outside
// decoder `xz --format=lzma -d` of the same stream and against the LZMA SDK's decoder called directly
// (one call into one buffer), in the same run. The stream is made by the outside encoder. Each iteration
// times all three; the counters ratio_vs_xz and ratio_vs_sdk are the engine's median time over the peer's.
// Every side reads its input from warm memory (the stream file was just written, so xz reads it from the
// file cache) and produces every decoded byte; xz is started without a shell, and its process start-up
// (about a millisecond) stays in its time. On a shared machine the wall times swing with the load, so each
// side's processor time (user and system, page faults included) is compared too: ratio_vs_xz_cpu.
// The engine decodes this archive in place (its in-place ceiling is raised to the stream's size), into the
// one block of pages that the memory kind reserves; the SDK side decodes into a block made by that same
// call (the same allocator, the same large-page advice), so that both pay the same page faults.

#include "core/containers/DynamicArray.h"
#include "resources/ArchiveDirectory.h"
#include "resources/StreamedArchive.h"
#include "support/OutsideLzmaEncoder.h"
#include "support/StreamedArchiveWriter.h"

#include <benchmark/benchmark.h>
#include <lzma/LzmaDec.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vireo {

namespace {

constexpr uint32_t kArchiveBenchBytes = 200u * 1000u * 1000u;

struct ArchiveBenchData {
    DynamicArray<uint8_t> archive;
    // The LZMA stream alone (13-byte header and the stream), in memory and as a file for xz.
    DynamicArray<uint8_t> stream;
    std::string streamPath;
    uint32_t decodedSize = 0;
};

double archiveBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// This process's processor time, every thread's, in seconds.
double archiveBenchProcessorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One side's wall and processor time.
struct ArchiveBenchTimes {
    double seconds = 0;
    double processorSeconds = 0;
};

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
        char path[] = "/tmp/vireo-bench-lzma-XXXXXX";
        const int fd = mkstemp(path);
        made.streamPath = path;
        size_t written = 0;
        while (fd >= 0 && written < made.stream.size()) {
            const ssize_t n = ::write(fd, made.stream.data() + written, made.stream.size() - written);
            if (n <= 0) {
                break;
            }
            written += static_cast<size_t>(n);
        }
        if (fd >= 0) {
            ::close(fd);
        }
        std::atexit([] { std::remove(archiveBenchData().streamPath.c_str()); });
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

ArchiveBenchTimes archiveBenchEngine(const ArchiveBenchData& data) {
    const double processorStart = archiveBenchProcessorSeconds();
    const auto start = std::chrono::steady_clock::now();
    StreamedArchive* archive = createStreamedArchive(nullptr, 0, 0);
    archive->retain();
    archive->appendBytes(data.archive.data(), static_cast<uint32_t>(data.archive.size()), true);
    archive->finishAndUpdateProgress();
    const ArchiveBenchTimes times{archiveBenchSeconds(start),
                                  archiveBenchProcessorSeconds() - processorStart};
    if (archive->hasFailed() || archive->getDirectory()->producedSize() != data.decodedSize) {
        std::fprintf(stderr, "the archive did not decode: %s\n", archive->getErrorText().c_str());
        std::exit(1);
    }
    archive->release();
    return times;
}

// Runs xz on the stream file with its output sent to /dev/null.
ArchiveBenchTimes archiveBenchXz(const ArchiveBenchData& data) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = data.streamPath;
    char xz[] = "xz";
    char format[] = "--format=lzma";
    char decode[] = "-d";
    char toOutput[] = "-c";
    char* arguments[] = {xz, format, decode, toOutput, path.data(), nullptr};
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    int status = 0;
    rusage usage{};
    const bool ran = posix_spawnp(&child, "xz", &actions, nullptr, arguments, environ) == 0 &&
                     wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
                     WEXITSTATUS(status) == 0;
    const double seconds = archiveBenchSeconds(start);
    const auto toSeconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    posix_spawn_file_actions_destroy(&actions);
    if (!ran) {
        std::fprintf(stderr, "xz could not decode the stream\n");
        std::exit(1);
    }
    return {seconds, toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime)};
}

// The SDK's own decode loop doing the engine's work: a dictionary of the stream's properties, steps of at
// most one output window, each stored into the same kind of page table the engine's memory kind keeps.
double archiveBenchSdk(const ArchiveBenchData& data) {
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
    return seconds;
}

double archiveBenchMedian(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void BM_DecodeLzmaArchive(benchmark::State& state) {
    const ArchiveBenchData& data = archiveBenchData();
    std::vector<double> engine;
    std::vector<double> xz;
    std::vector<double> sdk;
    std::vector<double> engineProcessor;
    std::vector<double> xzProcessor;
    for (auto _ : state) {
        const ArchiveBenchTimes e = archiveBenchEngine(data);
        engine.push_back(e.seconds);
        engineProcessor.push_back(e.processorSeconds);
        const ArchiveBenchTimes x = archiveBenchXz(data);
        xz.push_back(x.seconds);
        xzProcessor.push_back(x.processorSeconds);
        sdk.push_back(archiveBenchSdk(data));
        state.SetIterationTime(e.seconds);
    }
    const double engineTime = archiveBenchMedian(engine);
    const double xzTime = archiveBenchMedian(xz);
    const double sdkTime = archiveBenchMedian(sdk);
    state.counters["decode_MBps"] = data.decodedSize / 1e6 / engineTime;
    state.counters["xz_MBps"] = data.decodedSize / 1e6 / xzTime;
    state.counters["sdk_MBps"] = data.decodedSize / 1e6 / sdkTime;
    state.counters["ratio_vs_xz"] = engineTime / xzTime;
    state.counters["ratio_vs_sdk"] = engineTime / sdkTime;
    state.counters["ratio_vs_xz_cpu"] = archiveBenchMedian(engineProcessor) / archiveBenchMedian(xzProcessor);
    state.counters["stream_MB"] = static_cast<double>(data.stream.size()) / 1e6;
}
BENCHMARK(BM_DecodeLzmaArchive)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace

} // namespace vireo

BENCHMARK_MAIN();
