// The 10,000-draw frame through the Direct3D 9 device over its host layer against the desktop OpenGL device
// on the same driver (LayerFrameBench.h: the frame, the comparison of the two frames before timing, the
// ratio and the counters d3d9_calls and d3d9_gl_calls).
#include "LayerFrameBench.h"

#include "gfx/device/GraphicsDeviceServices.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "host/d3d9/D3D9Host.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace vireo {
namespace {

using namespace layer_frame_bench;

// The Direct3D 9 device over the layer, drawing into the harness's window.
GraphicsDevice* createD3D9FrameDevice() {
    host::setD3D9RuntimeAvailable(true);
    GraphicsDevicePlatformServices platform;
    setGraphicsDevicePlatformServices(&platform);
    D3D9ScreenServices screen;
    screen.getWindow = layerFrameScreenWindow;
    screen.getWidth = layerFrameScreenSize;
    screen.getHeight = layerFrameScreenSize;
    setD3D9ScreenServices(&screen);
    return createD3D9GraphicsDevice(false);
}

// Every native call the layer has counted.
uint64_t d3d9CallTotal() {
    uint64_t total = 0;
    for (int kind = 0; kind < host::kD3D9CallKindCount; ++kind) {
        total += host::d3d9CallCount(static_cast<host::D3D9Call>(kind));
    }
    return total;
}

uint64_t d3d9GlCalls() {
    return host::d3d9GlCallCount();
}

// Direct3D 9 puts pixel centres half a pixel off OpenGL's: a quad's edge may fall one pixel over.
constexpr int32_t kD3D9EdgeSlack = 1;
constexpr LayerFrameHooks kD3D9FrameHooks = {"Direct3D 9",          "d3d9",        kD3D9EdgeSlack,
                                             createD3D9FrameDevice, d3d9CallTotal, d3d9GlCalls};

void BM_Direct3D9FrameOfTenThousandDrawsAgainstOpenGL(benchmark::State& state) {
    static FrameDevices devices(kD3D9FrameHooks);
    runLayerFrameBench(state, devices, kD3D9FrameHooks);
}

BENCHMARK(BM_Direct3D9FrameOfTenThousandDrawsAgainstOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
