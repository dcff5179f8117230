// The procedural package linker on a synthetic package of 10,000 nodes (plain nodes, blends of earlier
// nodes, colour levels and transforms with inline parameters, every fourth node a repeat of an earlier
// one so that merging finds duplicates).
//
// 1. The chunk de-duplication pass over the chunks of the translated package. Reference: a plain
//    std::unordered_set of the same chunks with the same hash and equality (max load factor 1.0), each
//    chunk inserted once, as a user would de-duplicate the chunk bytes. Aim: at most 1.5 times its time.
// 2. The whole link (add the package, write the image). Reference (a floor, not a peer): a loop that
//    reads every byte of the package and writes an image of the same size as the linker's.
// Both pairs run in the same process; printed: the times and the ratios linker / reference.
#include "proctex/linker/ChunkDeduplicator.h"
#include "proctex/linker/LinkOutputBuilder.h"
#include "proctex/linker/PackageLinker.h"
#include "support/ProctexTestPackages.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <unordered_set>
#include <vector>

namespace vireo {
namespace {

constexpr uint32_t kLinkBenchNodes = 10000;

std::vector<uint8_t> linkBenchPackage() {
    test::ProctexDocument d;
    d.words({0xDEADBEEF});
    test::ProctexGraph graph;
    graph.variants.resize(1);
    std::vector<uint32_t>& nodes = graph.variants[0].nodes;
    for (uint32_t i = 0; i < kLinkBenchNodes; ++i) {
        uint32_t kind = i % 4;
        uint32_t a = i > 0 ? (i * 7) % i : 0;
        uint32_t b = i > 0 ? (i * 13 + 5) % i : 0;
        float v = static_cast<float>(i % 97) / 97.0f;
        if (i < 2 || kind == 0) {
            nodes.push_back(d.node(test::kProctexPlainNodeWord | ((i % 5) << 20)));
        } else if (kind == 1) {
            nodes.push_back(d.node(7u | (8u << 8) | (8u << 12), {0x03020100u, a, b}));
        } else if (kind == 2) {
            nodes.push_back(d.node(31u | (8u << 8) | (8u << 12),
                                   {1u, a, test::proctexFloatBits(v), test::proctexFloatBits(0.5f),
                                    test::proctexFloatBits(1.0f - v), test::proctexFloatBits(1.0f)}));
        } else {
            nodes.push_back(d.node(14u | (1u << 29), {a, b, test::proctexFloatBits(v)}));
        }
    }
    for (uint32_t o = 0; o < 64; ++o) {
        graph.outputIds.push_back(o + 1);
        graph.variants[0].outputs.push_back({0x10, kLinkBenchNodes - 1 - o});
    }
    graph.variants[0].defaultValues = d.words({0});
    return test::proctexPackage(d, {graph});
}

const std::vector<uint8_t>& linkBenchBytes() {
    static const std::vector<uint8_t> bytes = linkBenchPackage();
    return bytes;
}

// A builder holding the translated package, as the image writer finds it before merging.
struct LinkBenchBuilder {
    LinkerOptions options;
    LinkEnvironment environment;
    FixedInputValues values;
    PackageGraphList graphs;
    std::unique_ptr<LinkOutputBuilder> builder;

    LinkBenchBuilder() {
        environment.platform = 19;
        environment.options = &options;
        const std::vector<uint8_t>& bytes = linkBenchBytes();
        readPackageGraphs(environment, bytes.data(), static_cast<uint32_t>(bytes.size()), 0, graphs);
        builder = std::make_unique<LinkOutputBuilder>(environment, values);
        builder->addGraph(graphs.front(), 0);
    }
};

double g_dedupSeconds = 0;
double g_setSeconds = 0;
double g_linkSeconds = 0;
double g_floorSeconds = 0;
size_t g_imageSize = 0;

double linkBenchNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_ChunkDeduplication(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        LinkBenchBuilder bench;
        state.ResumeTiming();
        double start = linkBenchNow();
        ChunkDeduplicator deduplicator(bench.environment);
        deduplicator.mergeNodeTable(bench.builder->nodes());
        LinkVector<uint32_t> remap = deduplicator.takeRemap();
        benchmark::DoNotOptimize(remap.data());
        g_dedupSeconds += linkBenchNow() - start;
    }
}

void BM_UnorderedSetOfTheSameChunks(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        LinkBenchBuilder bench;
        LinkVector<ImageChunk*> chunks;
        bench.builder->pool().forEachChunk([&](ImageChunk& c) { chunks.push_back(&c); });
        state.ResumeTiming();
        double start = linkBenchNow();
        std::unordered_set<ImageChunk*, ChunkHash, ChunkEqual> set;
        set.max_load_factor(1.0f);
        size_t duplicates = 0;
        for (ImageChunk* c : chunks) {
            duplicates += set.insert(c).second ? 0 : 1;
        }
        benchmark::DoNotOptimize(duplicates);
        g_setSeconds += linkBenchNow() - start;
    }
}

void BM_WholeLink(benchmark::State& state) {
    PackageLinker* linker = nullptr;
    LinkJob* job = nullptr;
    linkerCreate(&linker, kLinkerInterfaceVersion, 19);
    linkerCreateJob(&job, linker);
    const std::vector<uint8_t>& bytes = linkBenchBytes();
    for (auto _ : state) {
        double start = linkBenchNow();
        linkerAddPackageData(job, bytes.data(), static_cast<uint32_t>(bytes.size()));
        const uint8_t* data = nullptr;
        uint32_t size = 0;
        linkerWriteResult(job, &data, &size);
        g_imageSize = size;
        benchmark::DoNotOptimize(data);
        g_linkSeconds += linkBenchNow() - start;
    }
    linkerReleaseJob(job);
    linkerRelease(linker);
}

void BM_ReadAndWriteFloor(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = linkBenchBytes();
    for (auto _ : state) {
        double start = linkBenchNow();
        uint32_t sum = 0;
        for (uint8_t b : bytes) {
            sum = sum * 31u + b;
        }
        std::vector<uint8_t> image(g_imageSize);
        for (size_t i = 0; i < image.size(); ++i) {
            image[i] = static_cast<uint8_t>(sum + i);
        }
        benchmark::DoNotOptimize(image.data());
        g_floorSeconds += linkBenchNow() - start;
    }
}

BENCHMARK(BM_ChunkDeduplication)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_UnorderedSetOfTheSameChunks)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WholeLink)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ReadAndWriteFloor)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    using namespace vireo;
    std::printf("chunk de-duplication: %.3f ms, std::unordered_set of the same chunks: %.3f ms, ratio %.2f "
                "(aim <= 1.5)\n",
                g_dedupSeconds * 1e3 / 20, g_setSeconds * 1e3 / 20, g_dedupSeconds / g_setSeconds);
    std::printf(
        "whole link of %u nodes: %.3f ms, read-and-write floor (%zu-byte image): %.3f ms, ratio %.1f\n",
        kLinkBenchNodes, g_linkSeconds * 1e3 / 20, g_imageSize, g_floorSeconds * 1e3 / 20,
        g_linkSeconds / g_floorSeconds);
    benchmark::Shutdown();
    return 0;
}
