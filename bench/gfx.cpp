// The threaded device front end, two rows.
// - Recording and replaying 1,000,000 mixed state-set and draw commands onto the null device, against
//   calling the null device directly with the same calls in the same run. The counters give the main
//   thread's time (recording until the last command is written) and the CPU time of the whole process
//   (recording plus the render thread's replay), each as a ratio of the direct calls' time.
// - The front end's aim: the 1,000-draw frame of the desktop OpenGL device on Mesa (GlFrameBench.h) through
//   the front end with the device on its render thread, against the same frame on the same device driven
//   directly by the main thread in the same iterations. main_thread_ratio is the main thread's time until
//   the last command is recorded over the direct frame's time (through its finish), whole_frame_ratio the
//   front end's whole frame through its finish over the direct frame's.
#include "GlFrameBench.h"

#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/ThreadedGraphicsDevice.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace vireo {
namespace {

constexpr int kGfxBenchCommands = 1000000;
// Each group: five state sets and one immediate-mode triangle (begin, three vertices, end).
constexpr int kGfxBenchCommandsPerGroup = 10;

double gfxBenchClock(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void gfxBenchCommands(GraphicsDevice& device, DeviceStateHandle blend) {
    Matrix4x4 world{};
    for (int group = 0; group < kGfxBenchCommands / kGfxBenchCommandsPerGroup; ++group) {
        const float f = static_cast<float>(group & 255);
        world.m[0] = world.m[5] = world.m[10] = world.m[15] = 1.0f;
        world.m[12] = f;
        device.setWorldMatrix(world);
        device.setColor(ColorRGBA{f, 0.5f, 0.25f, 1.0f});
        device.setViewport(0, 0, 640 + (group & 7), 480);
        device.setBlendState(blend, 0.5f);
        device.setStateVectorW(f);
        device.immediateBegin(kTopologyTriangles);
        device.immediateVertex(f, 0.0f, 0.0f);
        device.immediateVertex(0.0f, f, 0.0f);
        device.immediateVertex(0.0f, 0.0f, f);
        device.immediateEnd();
    }
}

void BM_ThreadedCommandReplay(benchmark::State& state) {
    GraphicsDevice* direct = createNullGraphicsDevice();
    auto* frontEnd = VIREO_NEW(ThreadedGraphicsDevice, kMemLabelGfxDevice, true, false,
                               kDefaultCommandBufferSize, nullptr);
    frontEnd->createRealDevice(kRendererNull, false);
    const DeviceStateHandle directBlend = direct->createBlendState(BlendStateDesc{});
    const DeviceStateHandle threadedBlend = frontEnd->createBlendState(BlendStateDesc{});
    frontEnd->finishRendering();

    double directSeconds = 0.0;
    double mainSeconds = 0.0;
    double totalCpuSeconds = 0.0;
    double waitSeconds = 0.0;
    for (auto _ : state) {
        const double wait0 = frontEnd->getCommandBuffer().getWriterWaitTime();
        const double d0 = gfxBenchClock(CLOCK_MONOTONIC);
        gfxBenchCommands(*direct, directBlend);
        const double d1 = gfxBenchClock(CLOCK_MONOTONIC);

        const double cpu0 = gfxBenchClock(CLOCK_PROCESS_CPUTIME_ID);
        const double m0 = gfxBenchClock(CLOCK_MONOTONIC);
        gfxBenchCommands(*frontEnd, threadedBlend);
        const double m1 = gfxBenchClock(CLOCK_MONOTONIC);
        waitSeconds += frontEnd->getCommandBuffer().getWriterWaitTime() - wait0;
        frontEnd->finishRendering();
        const double cpu1 = gfxBenchClock(CLOCK_PROCESS_CPUTIME_ID);

        directSeconds += d1 - d0;
        mainSeconds += m1 - m0;
        totalCpuSeconds += cpu1 - cpu0;
    }
    state.counters["direct_ms"] = directSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["main_thread_ms"] = mainSeconds * 1e3 / static_cast<double>(state.iterations());
    // The part of the main thread's time spent waiting for ring space (the render thread behind).
    state.counters["main_wait_ms"] = waitSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["total_cpu_ms"] = totalCpuSeconds * 1e3 / static_cast<double>(state.iterations());
    state.counters["main_thread_ratio"] = mainSeconds / directSeconds;
    state.counters["total_cpu_ratio"] = totalCpuSeconds / directSeconds;
    state.SetItemsProcessed(state.iterations() * kGfxBenchCommands);

    VIREO_DELETE(frontEnd, kMemLabelGfxDevice);
    VIREO_DELETE(direct, kMemLabelGfxDevice);
}
BENCHMARK(BM_ThreadedCommandReplay)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThreadedOpenGLFrameOfAThousandDraws(benchmark::State& state) {
    gl_frame_bench::FrameTarget target;
    GraphicsDevice* direct = gl_frame_bench::createFrameDevice(target);
    if (direct == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const gl_frame_bench::FrameStates directStates = gl_frame_bench::createFrameStates(*direct);
    // The front end takes the device: its render thread holds the context from here on.
    auto* frontEnd = VIREO_NEW(ThreadedGraphicsDevice, kMemLabelGfxDevice, true, false,
                               kDefaultCommandBufferSize, nullptr);
    if (!frontEnd->adoptRealDevice(direct)) {
        state.SkipWithError("no render thread");
        VIREO_DELETE(frontEnd, kMemLabelGfxDevice);
        return;
    }
    const gl_frame_bench::FrameStates threadedStates = gl_frame_bench::createFrameStates(*frontEnd);
    frontEnd->finishRendering();

    double directSeconds = 0.0;
    double mainSeconds = 0.0;
    double wholeSeconds = 0.0;
    for (auto _ : state) {
        // The direct frame, with the main thread holding the device (the hand-over is not timed).
        frontEnd->acquireThreadOwnership();
        direct->invalidateState();
        const double d0 = gfxBenchClock(CLOCK_MONOTONIC);
        gl_frame_bench::drawImmediateFrame(*direct, directStates, false);
        direct->finishRendering();
        const double d1 = gfxBenchClock(CLOCK_MONOTONIC);
        frontEnd->releaseThreadOwnership();

        frontEnd->invalidateState();
        frontEnd->finishRendering();
        const double t0 = gfxBenchClock(CLOCK_MONOTONIC);
        gl_frame_bench::drawImmediateFrame(*frontEnd, threadedStates, false);
        const double t1 = gfxBenchClock(CLOCK_MONOTONIC);
        frontEnd->finishRendering();
        const double t2 = gfxBenchClock(CLOCK_MONOTONIC);

        directSeconds += d1 - d0;
        mainSeconds += t1 - t0;
        wholeSeconds += t2 - t0;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["direct_ms"] = directSeconds * 1e3 / iterations;
    state.counters["main_thread_ms"] = mainSeconds * 1e3 / iterations;
    state.counters["whole_frame_ms"] = wholeSeconds * 1e3 / iterations;
    state.counters["main_thread_ratio"] = mainSeconds / directSeconds;
    state.counters["whole_frame_ratio"] = wholeSeconds / directSeconds;
    // The back end goes with the front end, on its render thread.
    VIREO_DELETE(frontEnd, kMemLabelGfxDevice);
}
// A fixed count of iterations: the function runs once, so the device is made (and handed to the render
// thread, which destroys it) once per process.
BENCHMARK(BM_ThreadedOpenGLFrameOfAThousandDraws)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(100);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
