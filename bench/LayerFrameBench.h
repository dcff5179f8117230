#pragma once
// The 10,000-draw frame shared by the Direct3D frame benchmarks (d3d9frame.cpp, d3d11frame.cpp): a Direct3D
// device over its host layer, which draws on Mesa through desktop OpenGL, against the same frame through the
// desktop OpenGL device on the same driver (GlFrameBench.h's states, geometry and draw state). A frame is
// 10,000 draws of a small mesh (a quad of four vertices and six indices from one vertex buffer), each with
// its own world matrix and the blend and depth state changing from draw to draw, through an identity view and
// projection, finished by reading one pixel back. Before timing, the two devices' whole frames are compared
// (frame_difference, the mean difference per colour channel in 1/255, each pixel against the closest
// desktop pixel within the device's edge slack; a frame that differs by more than 2 is an error, not a time).
// Each iteration draws both frames; ratio_vs_opengl is the Direct3D frame's time over the OpenGL frame's
// (aim: at most 1.3). The counter <prefix>_calls is the native calls of one Direct3D frame, counted by the
// layer; <prefix>_gl_calls the OpenGL calls its drawing half sent for that frame (what its cache of bound
// state leaves). A benchmark gives the harness its device's creator and the layer's call counters.
#include "GlFrameBench.h"

#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "host/GlContext.h"
#include "host/Window.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace vireo::layer_frame_bench {

inline constexpr int32_t kFrameOfTenThousand = 10000;
// The most the two devices' frames may differ by, per channel on the mean (in 1/255): both draw one picture.
inline constexpr double kFrameLargestDifference = 2.0;
// The Direct3D frame's time over desktop OpenGL's should stay at or below this.
inline constexpr double kFrameRatioAim = 1.3;

// What a benchmark tells the harness about its Direct3D device: its name in messages, the prefix of its
// counters, how far (in pixels) its quads' edges may lie from desktop OpenGL's, how to make it (drawing into
// the headless window of the frame's size) and the layer's counts of the native calls and of the OpenGL calls
// its drawing half sent.
struct LayerFrameHooks {
    const char* deviceName;
    const char* counterPrefix;
    int32_t edgeSlack;
    GraphicsDevice* (*createDevice)();
    uint64_t (*nativeCallTotal)();
    uint64_t (*glCallCount)();
};

inline host::WindowHandle g_layerFrameWindow = 0;

inline host::LResult layerFrameWindowProc(host::WindowHandle window, uint32_t message, host::WParam wParam,
                                          host::LParam lParam) {
    return host::defWindowProc(window, message, wParam, lParam);
}

// The screen the Direct3D device draws into: the harness's window, of the frame's size.
inline host::WindowHandle layerFrameScreenWindow() {
    return g_layerFrameWindow;
}
inline int32_t layerFrameScreenSize() {
    return gl_frame_bench::kFrameSize;
}

// Opens the headless window of the frame's size that the Direct3D device draws into; 0 when it cannot.
inline host::WindowHandle createLayerFrameWindow() {
    host::WindowClass windowClass{};
    windowClass.wndProc = layerFrameWindowProc;
    windowClass.lpszClassName = u"LayerFrameBenchWindow";
    host::registerClass(windowClass);
    g_layerFrameWindow =
        host::createWindow(0, u"LayerFrameBenchWindow", u"layer frame", 0, 0, 0, gl_frame_bench::kFrameSize,
                           gl_frame_bench::kFrameSize, 0, 0, 0, nullptr);
    return g_layerFrameWindow;
}

// One device of a kind, its states and its buffer of the frame's geometry, and the capabilities it was
// made with (both devices fill the one process-wide record, so each frame runs with its own).
struct FrameDevice {
    GraphicsDevice* device = nullptr;
    gl_frame_bench::FrameStates states;
    VertexBuffer* buffer = nullptr;
    GraphicsCaps caps;
    host::GlDeviceContext glDeviceContext = 0;
    host::GlRenderingContext glContext = 0;

    bool ready() const { return device != nullptr && buffer != nullptr; }

    void prepare() {
        states = gl_frame_bench::createFrameStates(*device);
        buffer = gl_frame_bench::createFrameBuffer(*device);
        caps = getGraphicsCaps();
    }
};

// The frame: 10,000 draws, each one quad of the buffer, its states and world matrix, through an identity
// view and projection; finished by reading one pixel back.
inline void drawTenThousandFrame(FrameDevice& frame, const VertexInputBindings& bindings) {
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
        const int32_t quad = i % gl_frame_bench::kFrameDraws;
        gl_frame_bench::setFrameDrawState(device, frame.states, i, false, world);
        frame.buffer->draw(bindings, static_cast<uint32_t>(quad) * sizeof(gl_frame_bench::kQuadIndices), 6,
                           gl_frame_bench::kTopologyTriangleList, static_cast<uint32_t>(quad) * 4u, 4);
    }
    device.endFrame();
    uint8_t pixel[4];
    device.readPixels(0, 0, 1, 1, pixel);
}

// Makes the frame's device the current one: its capabilities, and for the desktop device its context (the
// layer makes its own context current on each call).
inline void enter(FrameDevice& frame) {
    getGraphicsCaps() = frame.caps;
    setGraphicsDevice(frame.device);
    if (frame.glContext != 0) {
        host::makeGlContextCurrent(frame.glDeviceContext, frame.glContext);
    }
    frame.device->invalidateState();
}

// The whole frame the device drew last, RGBA rows.
inline std::vector<uint8_t> readWholeFrame(FrameDevice& frame) {
    std::vector<uint8_t> rgba(static_cast<size_t>(gl_frame_bench::kFrameSize) * gl_frame_bench::kFrameSize *
                              4);
    frame.device->readPixels(0, 0, gl_frame_bench::kFrameSize, gl_frame_bench::kFrameSize, rgba.data());
    return rgba;
}

// The summed colour difference of pixel i of one RGBA frame and pixel j of another.
inline int pixelColourDifference(const std::vector<uint8_t>& a, size_t i, const std::vector<uint8_t>& b,
                                 size_t j) {
    int sum = 0;
    for (size_t channel = 0; channel < 3; ++channel) {
        sum += std::abs(static_cast<int>(a[i * 4 + channel]) - static_cast<int>(b[j * 4 + channel]));
    }
    return sum;
}

// The mean difference per colour channel of the Direct3D frame from the desktop one (RGBA frames of the
// frame's size), in 1/255: each pixel against the closest desktop pixel within `slack` pixels of it, so that
// edges a device's pixel centres put that far off are not counted as another picture. Alpha is not
// compared: it is not shown, and a back buffer without it (Direct3D 9's) reads opaque where the blended
// quads left less in the desktop one.
inline double meanFrameDifference(const std::vector<uint8_t>& direct3d, const std::vector<uint8_t>& desktop,
                                  int32_t slack) {
    constexpr int32_t size = gl_frame_bench::kFrameSize;
    const size_t pixels = static_cast<size_t>(size) * size;
    if (direct3d.size() != pixels * 4 || desktop.size() != pixels * 4) {
        return 255.0;
    }
    double sum = 0.0;
    for (int32_t y = 0; y < size; ++y) {
        for (int32_t x = 0; x < size; ++x) {
            const size_t here = static_cast<size_t>(y) * size + x;
            int closest = pixelColourDifference(direct3d, here, desktop, here);
            for (int32_t dy = -slack; dy <= slack && closest > 0; ++dy) {
                for (int32_t dx = -slack; dx <= slack && closest > 0; ++dx) {
                    const int32_t nx = x + dx;
                    const int32_t ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < size && ny < size) {
                        const size_t there = static_cast<size_t>(ny) * size + nx;
                        closest = std::min(closest, pixelColourDifference(direct3d, here, desktop, there));
                    }
                }
            }
            sum += closest;
        }
    }
    return sum / (static_cast<double>(pixels) * 3.0);
}

inline double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The two devices of the process, made once (the benchmark's function runs more than once), the desktop
// one first on the window side's probe context; one frame of each drawn first (buffers and programs made),
// then the layer's counts of one frame's calls and the comparison of the two frames.
struct FrameDevices {
    FrameDevice desktop;
    FrameDevice direct3d;
    gl_frame_bench::FrameTarget target;
    double nativeCalls = 0.0;
    double glCalls = 0.0;
    double frameDifference = 0.0;

    explicit FrameDevices(const LayerFrameHooks& hooks) {
        desktop.device = gl_frame_bench::createFrameDevice(target);
        if (desktop.device == nullptr) {
            return;
        }
        desktop.glDeviceContext = host::getCurrentGlDeviceContext();
        desktop.glContext = host::getCurrentGlRenderingContext();
        desktop.prepare();
        if (createLayerFrameWindow() == 0) {
            return;
        }
        direct3d.device = hooks.createDevice();
        if (direct3d.device == nullptr) {
            return;
        }
        direct3d.device->setViewport(0, 0, gl_frame_bench::kFrameSize, gl_frame_bench::kFrameSize);
        direct3d.prepare();
        if (!desktop.ready() || !direct3d.ready()) {
            return;
        }
        const VertexInputBindings bindings = gl_frame_bench::frameBufferBindings();
        enter(desktop);
        drawTenThousandFrame(desktop, bindings);
        enter(direct3d);
        drawTenThousandFrame(direct3d, bindings);
        const uint64_t callsBefore = hooks.nativeCallTotal();
        const uint64_t glCallsBefore = hooks.glCallCount();
        enter(direct3d);
        drawTenThousandFrame(direct3d, bindings);
        nativeCalls = static_cast<double>(hooks.nativeCallTotal() - callsBefore);
        glCalls = static_cast<double>(hooks.glCallCount() - glCallsBefore);
        const std::vector<uint8_t> direct3dFrame = readWholeFrame(direct3d);
        enter(desktop);
        drawTenThousandFrame(desktop, bindings);
        frameDifference = meanFrameDifference(direct3dFrame, readWholeFrame(desktop), hooks.edgeSlack);
    }
};

// The benchmark's body: both frames each iteration, the Direct3D frame's time as the iteration's.
inline void runLayerFrameBench(benchmark::State& state, FrameDevices& devices, const LayerFrameHooks& hooks) {
    if (devices.desktop.device == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    if (devices.direct3d.device == nullptr) {
        state.SkipWithError((std::string("no ") + hooks.deviceName + " device").c_str());
        return;
    }
    if (!devices.desktop.ready() || !devices.direct3d.ready()) {
        state.SkipWithError("no vertex buffer");
        return;
    }
    if (devices.frameDifference > kFrameLargestDifference) {
        state.counters["frame_difference"] = devices.frameDifference;
        state.SkipWithError("the two devices drew different frames");
        return;
    }
    FrameDevice& desktop = devices.desktop;
    FrameDevice& direct3d = devices.direct3d;
    const VertexInputBindings bindings = gl_frame_bench::frameBufferBindings();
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
    const std::string prefix = hooks.counterPrefix;
    state.counters["opengl_ms"] = desktopSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_opengl"] = desktopSeconds > 0.0 ? direct3dSeconds / desktopSeconds : 0.0;
    state.counters["ratio_vs_opengl_aim_at_most"] = kFrameRatioAim;
    state.counters[prefix + "_calls"] = devices.nativeCalls;
    state.counters[prefix + "_gl_calls"] = devices.glCalls;
    state.counters["frame_difference"] = devices.frameDifference;
}

} // namespace vireo::layer_frame_bench
