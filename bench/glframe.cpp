// A frame of the desktop OpenGL device on Mesa: 1,000 small quads, each with its own world matrix and colour
// and with the blend and depth state changing from draw to draw, into a framebuffer object, finished on the
// driver. The same geometry drawn by a minimal hand-written GL loop (only the state that changes sent,
// straight through the driver's entry points, in the device's fixed-function state) is timed in the same
// iterations; ratio_vs_hand_written is the loop's time over the device's (aim: at least 0.9). The counters
// gl_calls_cached and gl_calls_uncached are the GL calls of one frame with the device's caches and with
// every state re-sent before each draw, counted at the driver by the counting layer.
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlFunctionTable.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"
#include "host/GlContext.h"
#include "host/Window.h"
#include "platform/GlBootstrap.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>

namespace vireo {
namespace {

constexpr int32_t kFrameDraws = 1000;
constexpr int32_t kFrameSize = 256;
constexpr uint32_t kGlFramebuffer = 0x8D40;
constexpr uint32_t kGlRenderbuffer = 0x8D41;
constexpr uint32_t kGlColorAttachment0 = 0x8CE0;
constexpr uint32_t kGlDepthAttachment = 0x8D00;
constexpr uint32_t kGlRgba8 = 0x8058;
constexpr uint32_t kGlDepth24 = 0x81A6;
constexpr uint32_t kGlBlend = 0x0BE2;
constexpr uint32_t kGlDepthTest = 0x0B71;
constexpr uint32_t kGlModelview = 0x1700;
constexpr uint32_t kGlQuads = 0x0007;

struct FrameBenchTarget {
    uint32_t framebuffer = 0;
    uint32_t renderbuffers[2] = {};
};

GraphicsDevice* frameBenchDevice(FrameBenchTarget& target) {
    static GraphicsDevice* device = nullptr;
    if (device != nullptr) {
        return device;
    }
    if (!host::openWindowSystem(host::WindowSystemKind::Headless)) {
        return nullptr;
    }
    setGlProbeContextCreator(&createGlProbeContext);
    device = createOpenGLGraphicsDevice();
    if (device == nullptr) {
        return nullptr;
    }
    const GlFunctionTable& gl = getGlFunctionTable();
    gl.genRenderbuffers(2, target.renderbuffers);
    gl.bindRenderbuffer(kGlRenderbuffer, target.renderbuffers[0]);
    gl.renderbufferStorage(kGlRenderbuffer, kGlRgba8, kFrameSize, kFrameSize);
    gl.bindRenderbuffer(kGlRenderbuffer, target.renderbuffers[1]);
    gl.renderbufferStorage(kGlRenderbuffer, kGlDepth24, kFrameSize, kFrameSize);
    gl.genFramebuffers(1, &target.framebuffer);
    gl.bindFramebuffer(kGlFramebuffer, target.framebuffer);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlColorAttachment0, kGlRenderbuffer, target.renderbuffers[0]);
    gl.framebufferRenderbuffer(kGlFramebuffer, kGlDepthAttachment, kGlRenderbuffer, target.renderbuffers[1]);
    setGlBackBufferFramebuffer(target.framebuffer);
    device->setScreenSize(kFrameSize, kFrameSize);
    device->setViewport(0, 0, kFrameSize, kFrameSize);
    return device;
}

// Where draw i goes and its colour.
void frameBenchQuad(int32_t i, float& x, float& y, float colour[4]) {
    x = -1.0f + static_cast<float>(i % 40) * 0.05f;
    y = -1.0f + static_cast<float>(i / 40) * 0.08f;
    colour[0] = static_cast<float>(i % 7) / 7.0f;
    colour[1] = static_cast<float>(i % 5) / 5.0f;
    colour[2] = static_cast<float>(i % 3) / 3.0f;
    colour[3] = 0.5f;
}

struct FrameBenchStates {
    DeviceStateHandle blends[3] = {};
    DeviceStateHandle depths[2] = {};
    DeviceStateHandle raster = nullptr;
};

FrameBenchStates frameBenchStates(GraphicsDevice& device) {
    FrameBenchStates states;
    BlendStateDesc opaque;
    BlendStateDesc alpha;
    alpha.sourceColorFactor = 5;
    alpha.destinationColorFactor = 10;
    alpha.sourceAlphaFactor = 5;
    alpha.destinationAlphaFactor = 10;
    BlendStateDesc additive;
    additive.sourceColorFactor = 1;
    additive.destinationColorFactor = 1;
    additive.sourceAlphaFactor = 1;
    additive.destinationAlphaFactor = 1;
    states.blends[0] = device.createBlendState(opaque);
    states.blends[1] = device.createBlendState(alpha);
    states.blends[2] = device.createBlendState(additive);
    DepthStateDesc lessEqual;
    lessEqual.depthFunction = 4;
    DepthStateDesc always;
    always.depthFunction = 8;
    always.depthWrite = 0;
    states.depths[0] = device.createDepthState(lessEqual);
    states.depths[1] = device.createDepthState(always);
    RasterStateDesc noCulling;
    noCulling.cullMode = 0;
    states.raster = device.createRasterState(noCulling);
    return states;
}

// The device's frame; with resend, the caches are invalidated before each draw (so every state goes to the
// driver again).
void frameBenchDeviceFrame(GraphicsDevice& device, const FrameBenchStates& states, bool resend) {
    device.clear(kClearColor | kClearDepth, ColorRGBA{0.0f, 0.0f, 0.0f, 1.0f}, 1.0f, 0);
    Matrix4x4 world;
    world.setIdentity();
    for (int32_t i = 0; i < kFrameDraws; ++i) {
        if (resend) {
            device.invalidateState();
        }
        float x = 0.0f;
        float y = 0.0f;
        float colour[4];
        frameBenchQuad(i, x, y, colour);
        device.setBlendState(states.blends[i % 3], 0.0f);
        device.setDepthState(states.depths[(i / 3) % 2]);
        device.setRasterState(states.raster);
        world.m[12] = x;
        world.m[13] = y;
        world.m[14] = static_cast<float>(i % 10) * 0.1f - 0.5f;
        device.setWorldMatrix(world);
        device.immediateBegin(2);
        device.immediateColor(colour[0], colour[1], colour[2], colour[3]);
        device.immediateVertex(0.0f, 0.0f, 0.0f);
        device.immediateVertex(0.04f, 0.0f, 0.0f);
        device.immediateVertex(0.04f, 0.06f, 0.0f);
        device.immediateVertex(0.0f, 0.06f, 0.0f);
        device.immediateEnd();
    }
    device.finishRendering();
}

// The same frame by hand, as a careful loop writes it: the state that holds for the frame set once, the
// blend and depth state sent only when they change from the previous draw, the world matrix and the quad
// per draw. It runs right after the device's frame and leaves every other state as the device left it, so
// the driver runs the same fixed-function pipeline for both.
void frameBenchHandWrittenFrame(const GlDeviceEntryPoints& gl) {
    gl.colorMask(1, 1, 1, 1);
    gl.depthMask(1);
    gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.clearDepth(1.0);
    gl.clear(0x4000 | 0x0100);
    gl.enable(kGlDepthTest);
    gl.matrixMode(kGlModelview);
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    constexpr uint32_t kSourceFactors[3] = {1, 0x0302, 1};
    constexpr uint32_t kDestinationFactors[3] = {0, 0x0303, 1};
    constexpr uint32_t kDepthFunctions[2] = {0x0203, 0x0207};
    int32_t lastBlend = -1;
    int32_t lastDepth = -1;
    for (int32_t i = 0; i < kFrameDraws; ++i) {
        float x = 0.0f;
        float y = 0.0f;
        float colour[4];
        frameBenchQuad(i, x, y, colour);
        const int32_t blend = i % 3;
        if (blend != lastBlend) {
            if (blend == 0) {
                gl.disable(kGlBlend);
            } else {
                if (lastBlend <= 0) {
                    gl.enable(kGlBlend);
                }
                gl.blendFunc(kSourceFactors[blend], kDestinationFactors[blend]);
            }
            lastBlend = blend;
        }
        const int32_t depth = (i / 3) % 2;
        if (depth != lastDepth) {
            gl.depthFunc(kDepthFunctions[depth]);
            gl.depthMask(depth == 0 ? 1 : 0);
            lastDepth = depth;
        }
        world[12] = x;
        world[13] = y;
        world[14] = static_cast<float>(i % 10) * 0.1f - 0.5f;
        gl.loadMatrixf(world);
        gl.begin(kGlQuads);
        gl.color4f(colour[0], colour[1], colour[2], colour[3]);
        gl.vertex3f(0.0f, 0.0f, 0.0f);
        gl.vertex3f(0.04f, 0.0f, 0.0f);
        gl.vertex3f(0.04f, 0.06f, 0.0f);
        gl.vertex3f(0.0f, 0.06f, 0.0f);
        gl.end();
    }
    gl.finish();
}

double frameBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_OpenGLFrameOfAThousandDraws(benchmark::State& state) {
    FrameBenchTarget target;
    GraphicsDevice* device = frameBenchDevice(target);
    if (device == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const FrameBenchStates states = frameBenchStates(*device);
    // The calls of one frame, with and without the caches (less the calls of the invalidations themselves).
    installGlCallCounter();
    frameBenchDeviceFrame(*device, states, false);
    resetGlCallCounts();
    frameBenchDeviceFrame(*device, states, false);
    const double cachedCalls = static_cast<double>(getGlCallCount());
    resetGlCallCounts();
    device->invalidateState();
    const double invalidationCalls = static_cast<double>(getGlCallCount());
    resetGlCallCounts();
    frameBenchDeviceFrame(*device, states, true);
    const double uncachedCalls = static_cast<double>(getGlCallCount()) - invalidationCalls * kFrameDraws;
    removeGlCallCounter();

    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    double deviceSeconds = 0.0;
    double handSeconds = 0.0;
    for (auto _ : state) {
        device->invalidateState();
        auto start = std::chrono::steady_clock::now();
        frameBenchDeviceFrame(*device, states, false);
        const double deviceFrame = frameBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        frameBenchHandWrittenFrame(gl);
        const double handFrame = frameBenchSeconds(start);
        deviceSeconds += deviceFrame;
        handSeconds += handFrame;
        state.SetIterationTime(deviceFrame);
    }
    state.counters["gl_calls_cached"] = cachedCalls;
    state.counters["gl_calls_uncached"] = uncachedCalls;
    state.counters["hand_written_ms"] = handSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_hand_written"] = deviceSeconds > 0.0 ? handSeconds / deviceSeconds : 0.0;
}

BENCHMARK(BM_OpenGLFrameOfAThousandDraws)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
