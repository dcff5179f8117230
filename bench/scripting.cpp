// Calls across the managed boundary: a managed-to-native internal call and a native-to-managed invocation
// through the runtime, each against a plain native function-pointer call in the same run (the internal call
// prints its ratio). The runtime is the real one, started as the scripting tests start it.
#include "scripting/ScriptingTestRuntime.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace vireo {
namespace {

constexpr int32_t kCallBenchBatch = 100000;

extern "C" int32_t callBenchNativeAdd(int32_t a, int32_t b) {
    return a + b;
}

// Read through a volatile pointer so that the compiler cannot inline the plain calls away.
int32_t (*volatile g_callBenchNativeFunction)(int32_t, int32_t) = callBenchNativeAdd;

bool callBenchStartRuntime() {
    static bool started = false;
    if (!started) {
        scriptingTestRuntime();
        if (scriptingTestClass("CallBenchProbes") == nullptr) {
            return false;
        }
        getManagedRuntimeApi().registerInternalCall("VireoEngineTests.CallBenchProbes::NativeAdd",
                                                    reinterpret_cast<const void*>(callBenchNativeAdd));
        started = true;
    }
    return true;
}

ManagedMethod* callBenchMethod(const char* name, int32_t parameters) {
    return getManagedRuntimeApi().findMethodInClassByName(scriptingTestClass("CallBenchProbes"), name,
                                                          parameters);
}

using CallBenchClock = std::chrono::steady_clock;

double callBenchSeconds(CallBenchClock::time_point from, CallBenchClock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// kCallBenchBatch native calls through the function pointer: the yardstick of both directions.
double callBenchNativeBatchSeconds() {
    const CallBenchClock::time_point start = CallBenchClock::now();
    int32_t sum = 0;
    for (int32_t i = 0; i < kCallBenchBatch; ++i) {
        sum = g_callBenchNativeFunction(sum, 1);
    }
    benchmark::DoNotOptimize(sum);
    return callBenchSeconds(start, CallBenchClock::now());
}

// One managed loop of kCallBenchBatch internal calls per iteration, then as many native calls through a
// function pointer; ratio_vs_native is the internal call's time over the native call's.
void BM_ManagedToNativeInternalCall(benchmark::State& state) {
    if (!callBenchStartRuntime()) {
        state.SkipWithError("the managed runtime or the test scripts are not available");
        return;
    }
    ManagedMethod* method = callBenchMethod("CallNativeTimes", 1);
    int32_t count = kCallBenchBatch;
    void* arguments[] = {&count};
    double managedSeconds = 0;
    double nativeSeconds = 0;
    for (auto _ : state) {
        ManagedObject* exception = nullptr;
        const CallBenchClock::time_point start = CallBenchClock::now();
        benchmark::DoNotOptimize(getManagedRuntimeApi().invokeMethod(method, nullptr, arguments, &exception));
        managedSeconds += callBenchSeconds(start, CallBenchClock::now());
        nativeSeconds += callBenchNativeBatchSeconds();
    }
    state.counters["calls_per_second"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kCallBenchBatch, benchmark::Counter::kIsRate);
    state.counters["ratio_vs_native"] = nativeSeconds > 0 ? managedSeconds / nativeSeconds : 0;
}
BENCHMARK(BM_ManagedToNativeInternalCall)->Unit(benchmark::kMillisecond);

// One native-to-managed invocation per iteration, with its two boxed-by-address arguments.
void BM_NativeToManagedInvocation(benchmark::State& state) {
    if (!callBenchStartRuntime()) {
        state.SkipWithError("the managed runtime or the test scripts are not available");
        return;
    }
    ManagedMethod* method = callBenchMethod("Add", 2);
    int32_t a = 1;
    int32_t b = 2;
    void* arguments[] = {&a, &b};
    for (auto _ : state) {
        ManagedObject* exception = nullptr;
        benchmark::DoNotOptimize(getManagedRuntimeApi().invokeMethod(method, nullptr, arguments, &exception));
    }
    state.counters["calls_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeToManagedInvocation);

// The baseline of both: a native call through a function pointer.
void BM_NativeFunctionPointerCall(benchmark::State& state) {
    int32_t sum = 0;
    for (auto _ : state) {
        sum = g_callBenchNativeFunction(sum, 1);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["calls_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NativeFunctionPointerCall);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
