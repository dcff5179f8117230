// The shader compiler on a generated 10,000-line source: each iteration compiles the source into its parsed
// shader and, in the same run, scans it alone; both are reported per line, with the compile's ratio to the
// scan (the grammar's and the builder's share on top of the scanner).

#include "core/memory/MemoryManager.h"
#include "core/threads/ThreadId.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "support/ShaderSourceSamples.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace vireo {
namespace {

using ShadersBenchClock = std::chrono::steady_clock;

constexpr int kShadersBenchLines = 10000;

// One complete compile with its teardown: the parsed shader and the syntax tree handed back
// through tree are both freed here, so a caller that times this call also times the two deletions.
// A null result or a single message ends the process, so no figure comes from a source that failed
// to compile.
void shadersBenchCompile(const std::string& source) {
    DynamicArray<int32_t> referenced;
    CompileMessageSet messages;
    ShaderSyntaxTree* tree = nullptr;
    ParsedShader* parsed = compileShaderSource(source.data(), source.size(), referenced, false, tree,
                                               messages, kRendererNull, nullptr);
    if (parsed == nullptr || !messages.empty()) {
        std::fprintf(stderr, "the generated shader did not compile cleanly\n");
        std::abort();
    }
    VIREO_DELETE(parsed, kMemLabelShader);
    deleteShaderSyntaxTree(tree);
}

void BM_CompileGeneratedShader(benchmark::State& state) {
    const std::string source = makeShaderSourceOfLines(kShadersBenchLines);
    CompileMessageSet scanMessages;
    // An untimed compile first: a bad source aborts before the loop, and first-run costs stay out
    // of the timed iterations.
    shadersBenchCompile(source);
    ShadersBenchClock::duration compile{};
    ShadersBenchClock::duration scan{};
    int64_t tokens = 0;
    for (auto _ : state) {
        const auto t0 = ShadersBenchClock::now();
        shadersBenchCompile(source);
        // t1 ends the compile and starts the scan, so the two spans neither overlap nor leave a
        // gap.
        const auto t1 = ShadersBenchClock::now();
        // Overwritten, not summed: the tokens counter is the count of one scan, whatever the
        // number of iterations.
        tokens = scanShaderTextOnly(source.data(), source.size(), scanMessages);
        const auto t2 = ShadersBenchClock::now();
        benchmark::DoNotOptimize(tokens);
        compile += t1 - t0;
        scan += t2 - t1;
    }
    const double lines = static_cast<double>(state.iterations()) * kShadersBenchLines;
    const double compileSeconds = std::chrono::duration<double>(compile).count();
    const double scanSeconds = std::chrono::duration<double>(scan).count();
    // With 20 iterations, lines is 200,000; compiles totalling 0.1 s then give 500 ns per line.
    state.counters["compile_ns_per_line"] = compileSeconds * 1e9 / lines;
    state.counters["scan_ns_per_line"] = scanSeconds * 1e9 / lines;
    state.counters["compile_to_scan_ratio"] = compileSeconds / scanSeconds;
    state.counters["tokens"] = static_cast<double>(tokens);
    // The item rate divides by the whole iteration's real time, scan included, so it is lower than
    // compile_ns_per_line alone implies.
    state.SetItemsProcessed(static_cast<int64_t>(lines));
}
BENCHMARK(BM_CompileGeneratedShader)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    // Written out in place of BENCHMARK_MAIN so that the thread id and the allocators are set up
    // before a benchmark body runs.
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the flags it knows from argv; a leftover argument ends the run with 1
    // before anything is measured.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
