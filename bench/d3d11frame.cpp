// The 10,000-draw frame through the Direct3D 11 device over its host layer, drawn by the generated
// fixed-function programs, against the desktop OpenGL device on the same driver (LayerFrameBench.h: the
// frame, the comparison of the two frames before timing, the ratio and the counters d3d11_calls and
// d3d11_gl_calls).
#include "LayerFrameBench.h"

#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/d3d11/D3D11Host.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace vireo {
namespace {

using namespace layer_frame_bench;

// The Direct3D 11 device over the layer, drawing into the harness's window.
GraphicsDevice* createD3D11FrameDevice() {
    host::setD3D11RuntimeAvailable(true);
    D3D11ScreenServices screen;
    screen.getWindow = layerFrameScreenWindow;
    screen.getWidth = layerFrameScreenSize;
    screen.getHeight = layerFrameScreenSize;
    setD3D11ScreenServices(&screen);
    return createD3D11GraphicsDevice();
}

// Every native call the layer has counted.
uint64_t d3d11CallTotal() {
    uint64_t total = 0;
    for (int kind = 0; kind < host::kD3D11CallKindCount; ++kind) {
        total += host::d3d11CallCount(static_cast<host::D3D11Call>(kind));
    }
    return total;
}

uint64_t d3d11GlCalls() {
    return host::d3d11GlCallCount();
}

// Direct3D 11 puts pixel centres where OpenGL does: the edges fall on the same pixels.
constexpr int32_t kD3D11EdgeSlack = 0;
constexpr LayerFrameHooks kD3D11FrameHooks = {"Direct3D 11",          "d3d11",        kD3D11EdgeSlack,
                                              createD3D11FrameDevice, d3d11CallTotal, d3d11GlCalls};

void BM_Direct3D11FrameOfTenThousandDrawsAgainstOpenGL(benchmark::State& state) {
    static FrameDevices devices(kD3D11FrameHooks);
    runLayerFrameBench(state, devices, kD3D11FrameHooks);
}

BENCHMARK(BM_Direct3D11FrameOfTenThousandDrawsAgainstOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
