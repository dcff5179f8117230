// A frame of 10,000 draws of a small mesh (a quad of four vertices and six indices from one vertex buffer),
// each with its own world matrix and with the blend and depth state changing from draw to draw, drawn by the
// generated fixed-function programs: through the Direct3D 11 device over the host layer, which draws on Mesa
// through desktop OpenGL, against the same frame through the desktop OpenGL device on the same driver
// (GlFrameBench.h's states, geometry and draw state). Each iteration draws both frames, each finished by
// reading one pixel back; ratio_vs_opengl is the Direct3D 11 frame's time over the OpenGL frame's (aim: at
// most 1.3). The counter d3d11_calls is the native calls of one Direct3D 11 frame, counted by the layer;
// d3d11_gl_calls the OpenGL calls its drawing half sent for that frame (what its cache of bound state
// leaves); frame_difference the two frames' mean difference per channel in 1/255, checked before timing.
#include "GlFrameBench.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d11/D3D11GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "host/GlContext.h"
#include "host/Window.h"
#include "host/d3d11/D3D11Host.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace vireo {
namespace {

using namespace gl_frame_bench;

constexpr int32_t kFrameOfTenThousand = 10000;

host::WindowHandle g_benchWindow = 0;

host::LResult benchWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                              host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}
host::WindowHandle benchScreenWindow() {
    return g_benchWindow;
}
int32_t benchScreenSize() {
    return kFrameSize;
}

// The Direct3D 11 device over the layer, drawing into a headless window of the frame's size.
GraphicsDevice* createD3D11FrameDevice() {
    host::setD3D11RuntimeAvailable(true);
    host::WindowClass windowClass{};
    windowClass.wndProc = benchWindowProc;
    windowClass.lpszClassName = u"D3D11FrameBenchWindow";
    host::registerClass(windowClass);
    g_benchWindow = host::createWindow(0, u"D3D11FrameBenchWindow", u"d3d11", 0, 0, 0, kFrameSize, kFrameSize,
                                       0, 0, 0, nullptr);
    if (g_benchWindow == 0) {
        return nullptr;
    }
    D3D11ScreenServices screen;
    screen.getWindow = benchScreenWindow;
    screen.getWidth = benchScreenSize;
    screen.getHeight = benchScreenSize;
    setD3D11ScreenServices(&screen);
    GraphicsDevice* device = createD3D11GraphicsDevice();
    if (device != nullptr) {
        device->setViewport(0, 0, kFrameSize, kFrameSize);
    }
    return device;
}

// One device of a kind, its states and its buffer of the frame's geometry, and the capabilities it was
// made with (both devices fill the one process-wide record, so each frame runs with its own).
struct FrameDevice {
    GraphicsDevice* device = nullptr;
    FrameStates states;
    VertexBuffer* buffer = nullptr;
    GraphicsCaps caps;
    host::GlDeviceContext glDeviceContext = 0;
    host::GlRenderingContext glContext = 0;

    bool ready() const { return device != nullptr && buffer != nullptr; }

    void prepare() {
        states = createFrameStates(*device);
        buffer = createFrameBuffer(*device);
        caps = getGraphicsCaps();
    }
};

// The frame: 10,000 draws, each one quad of the buffer, its states and world matrix, through an identity
// view and projection; finished by reading one pixel back.
void drawTenThousandFrame(FrameDevice& frame, const VertexInputBindings& bindings) {
    GraphicsDevice& device = *frame.device;
    device.beginFrame();
    device.clear(kClearColor | kClearDepth, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    Matrix4x4 world;
    world.setIdentity();
    // The identity projection given to each device, which maps it to its own depth range (Direct3D's
    // 0 to 1 would otherwise clip the quads of negative depth).
    device.setProjectionMatrix(world);
    device.setViewMatrix(world);
    for (int32_t i = 0; i < kFrameOfTenThousand; ++i) {
        const int32_t quad = i % kFrameDraws;
        setFrameDrawState(device, frame.states, i, false, world);
        frame.buffer->draw(bindings, static_cast<uint32_t>(quad) * sizeof(kQuadIndices), 6,
                           kTopologyTriangleList, static_cast<uint32_t>(quad) * 4u, 4);
    }
    device.endFrame();
    uint8_t pixel[4];
    device.readPixels(0, 0, 1, 1, pixel);
}

// Makes the frame's device the current one: its capabilities, and for the desktop device its context (the
// layer makes its own context current on each call).
void enter(FrameDevice& frame) {
    getGraphicsCaps() = frame.caps;
    setGraphicsDevice(frame.device);
    if (frame.glContext != 0) {
        host::makeGlContextCurrent(frame.glDeviceContext, frame.glContext);
    }
    frame.device->invalidateState();
}

// Every native call the layer has counted.
uint64_t d3d11CallTotal() {
    uint64_t total = 0;
    for (int kind = 0; kind < host::kD3D11CallKindCount; ++kind) {
        total += host::d3d11CallCount(static_cast<host::D3D11Call>(kind));
    }
    return total;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two devices of the process, made once (the benchmark's function runs more than once), the desktop
// one first on the window side's probe context.
struct FrameDevices {
    FrameDevice desktop;
    FrameDevice direct3d;
    FrameTarget target;
    double d3d11Calls = 0.0;
    double d3d11GlCalls = 0.0;

    FrameDevices() {
        desktop.device = createFrameDevice(target);
        if (desktop.device == nullptr) {
            return;
        }
        desktop.glDeviceContext = host::getCurrentGlDeviceContext();
        desktop.glContext = host::getCurrentGlRenderingContext();
        desktop.prepare();
        direct3d.device = createD3D11FrameDevice();
        if (direct3d.device == nullptr) {
            return;
        }
        direct3d.prepare();
        if (!desktop.ready() || !direct3d.ready()) {
            return;
        }
        // One frame of each first (buffers and programs made), then the layer's count of one frame's calls.
        const VertexInputBindings bindings = frameBufferBindings();
        enter(desktop);
        drawTenThousandFrame(desktop, bindings);
        enter(direct3d);
        drawTenThousandFrame(direct3d, bindings);
        const uint64_t callsBefore = d3d11CallTotal();
        const uint64_t glCallsBefore = host::d3d11GlCallCount();
        enter(direct3d);
        drawTenThousandFrame(direct3d, bindings);
        d3d11Calls = static_cast<double>(d3d11CallTotal() - callsBefore);
        d3d11GlCalls = static_cast<double>(host::d3d11GlCallCount() - glCallsBefore);
        const std::vector<uint8_t> direct3dFrame = readFrame(direct3d);
        enter(desktop);
        drawTenThousandFrame(desktop, bindings);
        const std::vector<uint8_t> desktopFrame = readFrame(desktop);
        frameDifference = meanDifference(direct3dFrame, desktopFrame);
    }

    // The whole frame the device drew last.
    static std::vector<uint8_t> readFrame(FrameDevice& frame) {
        std::vector<uint8_t> rgba(static_cast<size_t>(kFrameSize) * kFrameSize * 4);
        frame.device->readPixels(0, 0, kFrameSize, kFrameSize, rgba.data());
        return rgba;
    }
    static double meanDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        double sum = 0.0;
        for (size_t i = 0; i < a.size(); ++i) {
            sum += std::abs(static_cast<int>(a[i]) - static_cast<int>(b[i]));
        }
        return sum / static_cast<double>(a.size());
    }

    // The mean difference per channel of the two frames (in 1/255): both draw the same picture.
    double frameDifference = 0.0;
};

FrameDevices& frameDevices() {
    static FrameDevices devices;
    return devices;
}

void BM_Direct3D11FrameOfTenThousandDrawsAgainstOpenGL(benchmark::State& state) {
    FrameDevices& devices = frameDevices();
    if (devices.desktop.device == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    if (devices.direct3d.device == nullptr) {
        state.SkipWithError("no Direct3D 11 device");
        return;
    }
    if (!devices.desktop.ready() || !devices.direct3d.ready()) {
        state.SkipWithError("no vertex buffer");
        return;
    }
    if (devices.frameDifference > 2.0) {
        state.SkipWithError("the two devices drew different frames");
        return;
    }
    FrameDevice& desktop = devices.desktop;
    FrameDevice& direct3d = devices.direct3d;
    const VertexInputBindings bindings = frameBufferBindings();
    double direct3dSeconds = 0.0;
    double desktopSeconds = 0.0;
    for (auto _ : state) {
        enter(direct3d);
        auto start = std::chrono::steady_clock::now();
        drawTenThousandFrame(direct3d, bindings);
        const double direct3dTime = secondsSince(start);
        enter(desktop);
        start = std::chrono::steady_clock::now();
        drawTenThousandFrame(desktop, bindings);
        const double desktopTime = secondsSince(start);
        direct3dSeconds += direct3dTime;
        desktopSeconds += desktopTime;
        state.SetIterationTime(direct3dTime);
    }
    state.counters["opengl_ms"] = desktopSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_opengl"] = desktopSeconds > 0.0 ? direct3dSeconds / desktopSeconds : 0.0;
    state.counters["d3d11_calls"] = devices.d3d11Calls;
    state.counters["d3d11_gl_calls"] = devices.d3d11GlCalls;
    state.counters["frame_difference"] = devices.frameDifference;
}

BENCHMARK(BM_Direct3D11FrameOfTenThousandDrawsAgainstOpenGL)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
