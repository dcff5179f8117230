// Stream write and read throughput of a 100 MB stream of primitive-heavy records, against memcpy of the
// same bytes in the same iteration. Counters: bytes_per_second of the stream operation, and vs_memcpy,
// the stream operation's bandwidth as a fraction of memcpy's (1 would be as fast as memcpy).
#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "serialize/PagedSources.h"
#include "serialize/StreamReader.h"
#include "serialize/StreamWriter.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

using SerializeBenchClock = std::chrono::steady_clock;

// 64 bytes in the stream: mostly 4-byte values, some 1-, 2- and 8-byte ones, two word records.
struct SerializeBenchRecord {
    float position[3];
    float rotation[4];
    int32_t id;
    uint32_t flags;
    float weight;
    uint16_t layer;
    uint8_t active;
    uint8_t kind;
    uint64_t key;
    int32_t parent;
    double time;

    template <typename Kind> void transfer(Kind& t) {
        transferVector3(t, position);
        transferVector4(t, rotation);
        t.transfer(id, "id");
        t.transfer(flags, "flags");
        t.transfer(weight, "weight");
        t.transfer(layer, "layer");
        t.transfer(active, "active");
        t.transfer(kind, "kind");
        t.align();
        t.transfer(key, "key");
        t.transfer(parent, "parent");
        t.transfer(time, "time");
    }
};

constexpr uint32_t kSerializeBenchRecordBytes = 64;
constexpr uint32_t kSerializeBenchRecords = 100u * 1024u * 1024u / kSerializeBenchRecordBytes;

SerializeBenchRecord serializeBenchRecord(uint32_t i) {
    SerializeBenchRecord r;
    for (int k = 0; k < 3; ++k) {
        r.position[k] = static_cast<float>(i) * 0.5f + k;
    }
    for (int k = 0; k < 4; ++k) {
        r.rotation[k] = static_cast<float>(k) * 0.25f;
    }
    r.id = static_cast<int32_t>(i);
    r.flags = i * 2654435761u;
    r.weight = 1.0f / static_cast<float>(i + 1);
    r.layer = static_cast<uint16_t>(i & 31);
    r.active = static_cast<uint8_t>(i & 1);
    r.kind = static_cast<uint8_t>(i % 7);
    r.key = static_cast<uint64_t>(i) << 20;
    r.parent = static_cast<int32_t>(i) - 1;
    r.time = i * 0.001;
    return r;
}

double serializeBenchSeconds(SerializeBenchClock::time_point a, SerializeBenchClock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// memcpy of the same number of bytes, in the same iteration, as the yardstick.
double serializeBenchMemcpySeconds(const uint8_t* from, uint8_t* to, size_t bytes) {
    auto start = SerializeBenchClock::now();
    std::memcpy(to, from, bytes);
    benchmark::ClobberMemory();
    return serializeBenchSeconds(start, SerializeBenchClock::now());
}

void serializeBenchReport(benchmark::State& state, double streamSeconds, double memcpySeconds, size_t bytes) {
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.counters["vs_memcpy"] = memcpySeconds / streamSeconds;
}

const DynamicArray<uint8_t>& serializeBenchStream() {
    static DynamicArray<uint8_t> stream = [] {
        DynamicArray<uint8_t> bytes;
        ByteArrayPagedOutput sink(&bytes);
        StreamWriter writer;
        writer.cursor.open(&sink);
        for (uint32_t i = 0; i < kSerializeBenchRecords; ++i) {
            SerializeBenchRecord r = serializeBenchRecord(i);
            r.transfer(writer);
        }
        writer.cursor.finish();
        return bytes;
    }();
    return stream;
}

void BM_StreamWrite(benchmark::State& state) {
    std::vector<SerializeBenchRecord> records(kSerializeBenchRecords);
    for (uint32_t i = 0; i < kSerializeBenchRecords; ++i) {
        records[i] = serializeBenchRecord(i);
    }
    const size_t bytes = static_cast<size_t>(kSerializeBenchRecords) * kSerializeBenchRecordBytes;
    // Both sides write into memory they have written before: the stream into its array of the previous
    // iteration (its capacity kept), the copy into one buffer. First-touch page faults are the kernel's
    // cost and would swamp the writer's own.
    DynamicArray<uint8_t> out;
    std::vector<uint8_t> copy(bytes);
    double streamSeconds = 0;
    double memcpySeconds = 0;
    for (auto _ : state) {
        out.clear();
        ByteArrayPagedOutput sink(&out);
        auto start = SerializeBenchClock::now();
        StreamWriter writer;
        writer.cursor.open(&sink);
        for (SerializeBenchRecord& r : records) {
            r.transfer(writer);
        }
        writer.cursor.finish();
        streamSeconds += serializeBenchSeconds(start, SerializeBenchClock::now());
        if (out.size() != bytes) {
            state.SkipWithError("unexpected stream size");
            break;
        }
        memcpySeconds += serializeBenchMemcpySeconds(out.data(), copy.data(), bytes);
    }
    serializeBenchReport(state, streamSeconds, memcpySeconds, bytes);
    // The bandwidth writes aim at, as a fraction of memcpy's.
    state.counters["aim_vs_memcpy"] = 0.3;
}
BENCHMARK(BM_StreamWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

// Reads the stream through a byte-array source (pages of 256 bytes) or a block list with the page size of
// packages held in memory (102400 bytes).
template <bool BlockList> void serializeBenchRead(benchmark::State& state) {
    const DynamicArray<uint8_t>& stream = serializeBenchStream();
    const uint32_t bytes = static_cast<uint32_t>(stream.size());
    std::vector<const uint8_t*> blocks;
    for (uint32_t p = 0; p < bytes; p += 102400) {
        blocks.push_back(stream.data() + p);
    }
    BlockListPagedInput blockSource(blocks.data(), bytes, 102400);
    ByteArrayPagedInput arraySource(&stream);
    PagedInput& source = BlockList ? static_cast<PagedInput&>(blockSource) : arraySource;
    std::vector<uint8_t> copy(bytes);
    double streamSeconds = 0;
    double memcpySeconds = 0;
    for (auto _ : state) {
        auto start = SerializeBenchClock::now();
        StreamReader reader;
        reader.cursor.open(&source, 0, bytes);
        SerializeBenchRecord r;
        uint64_t sum = 0;
        for (uint32_t i = 0; i < kSerializeBenchRecords; ++i) {
            r.transfer(reader);
            sum += r.key + static_cast<uint32_t>(r.id) + r.flags;
        }
        uint32_t end = reader.cursor.close();
        benchmark::DoNotOptimize(sum);
        streamSeconds += serializeBenchSeconds(start, SerializeBenchClock::now());
        if (end != bytes || reader.cursor.hasFailed()) {
            state.SkipWithError("stream read did not end where it should");
            break;
        }
        memcpySeconds += serializeBenchMemcpySeconds(stream.data(), copy.data(), bytes);
    }
    serializeBenchReport(state, streamSeconds, memcpySeconds, bytes);
}

void BM_StreamReadByteArray(benchmark::State& state) {
    serializeBenchRead<false>(state);
}
void BM_StreamReadBlockList(benchmark::State& state) {
    serializeBenchRead<true>(state);
}
BENCHMARK(BM_StreamReadByteArray)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_StreamReadBlockList)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
