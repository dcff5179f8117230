// A frame of the desktop OpenGL device on Mesa: 1,000 small quads, each with its own world matrix and colour
// and with the blend and depth state changing from draw to draw, into a framebuffer object, finished on the
// driver (GlFrameBench.h). Two rows: the quads in immediate mode, and the quads drawn from one vertex buffer
// (the device's per-draw cost: channel bindings and draw bookkeeping around each glDrawElements). Each row
// times the same geometry drawn by a minimal hand-written GL loop in the same iterations (only the state that
// changes sent, straight through the driver's entry points, in the device's fixed-function state; from
// buffer objects whose arrays it binds once a frame in the buffer row); ratio_vs_hand_written is the loop's
// time over the device's (aim: at least 0.9). The counters gl_calls_cached and gl_calls_uncached are the GL
// calls of one immediate-mode frame with the device's caches and with every state re-sent before each draw,
// counted at the driver by the counting layer.
#include "GlFrameBench.h"

#include "gfx/opengl/GlDeviceEntryPoints.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <vector>

namespace vireo {
namespace {

using namespace gl_frame_bench;

constexpr uint32_t kGlBlend = 0x0BE2;
constexpr uint32_t kGlDepthTest = 0x0B71;
constexpr uint32_t kGlModelview = 0x1700;
constexpr uint32_t kGlQuads = 0x0007;
constexpr uint32_t kGlTriangles = 0x0004;
constexpr uint32_t kGlArrayBuffer = 0x8892;
constexpr uint32_t kGlElementArrayBuffer = 0x8893;
constexpr uint32_t kGlStaticDraw = 0x88E4;
constexpr uint32_t kGlVertexArray = 0x8074;
constexpr uint32_t kGlColorArray = 0x8076;
constexpr uint32_t kGlFloat = 0x1406;
constexpr uint32_t kGlUnsignedByte = 0x1401;
constexpr uint32_t kGlUnsignedShort = 0x1403;

// The one device of the process (both rows draw on it).
GraphicsDevice* frameBenchDevice() {
    static FrameTarget target;
    static GraphicsDevice* device = createFrameDevice(target);
    return device;
}

// The state the hand-written frames set once: colour and depth writes, the clear, the depth test and the
// model-view matrix stack.
void handWrittenFrameStart(const GlDeviceEntryPoints& gl) {
    gl.colorMask(1, 1, 1, 1);
    gl.depthMask(1);
    gl.clearColor(0.0f, 0.0f, 0.0f, 1.0f);
    gl.clearDepth(1.0);
    gl.clear(0x4000 | 0x0100);
    gl.enable(kGlDepthTest);
    gl.matrixMode(kGlModelview);
}

// What a careful loop sends before draw i: the blend and depth state only when they change from the
// previous draw, and the world matrix.
struct HandWrittenDrawState {
    int32_t lastBlend = -1;
    int32_t lastDepth = -1;
    float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void send(const GlDeviceEntryPoints& gl, int32_t i) {
        constexpr uint32_t kSourceFactors[3] = {1, 0x0302, 1};
        constexpr uint32_t kDestinationFactors[3] = {0, 0x0303, 1};
        constexpr uint32_t kDepthFunctions[2] = {0x0203, 0x0207};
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
        float x = 0.0f;
        float y = 0.0f;
        float colour[4];
        frameQuad(i, x, y, colour);
        world[12] = x;
        world[13] = y;
        world[14] = frameQuadDepth(i);
        gl.loadMatrixf(world);
    }
};

// The immediate-mode frame by hand. It runs right after the device's frame and leaves every other state as
// the device left it, so the driver runs the same fixed-function pipeline for both.
void handWrittenImmediateFrame(const GlDeviceEntryPoints& gl) {
    handWrittenFrameStart(gl);
    HandWrittenDrawState drawState;
    for (int32_t i = 0; i < kFrameDraws; ++i) {
        drawState.send(gl, i);
        float x = 0.0f;
        float y = 0.0f;
        float colour[4];
        frameQuad(i, x, y, colour);
        gl.begin(kGlQuads);
        gl.color4f(colour[0], colour[1], colour[2], colour[3]);
        for (const auto& corner : kQuadCorners) {
            gl.vertex3f(corner[0], corner[1], 0.0f);
        }
        gl.end();
    }
    gl.finish();
}

// The hand-written loop's buffer objects: the same vertices and indices as the device's buffer.
struct HandWrittenBuffers {
    uint32_t names[2] = {};

    explicit HandWrittenBuffers(const GlDeviceEntryPoints& gl) {
        std::vector<FrameVertex> vertices;
        std::vector<uint16_t> indices;
        buildFrameGeometry(vertices, indices);
        gl.genBuffers(2, names);
        gl.bindBuffer(kGlArrayBuffer, names[0]);
        gl.bufferData(kGlArrayBuffer, static_cast<intptr_t>(vertices.size() * sizeof(FrameVertex)),
                      vertices.data(), kGlStaticDraw);
        gl.bindBuffer(kGlElementArrayBuffer, names[1]);
        gl.bufferData(kGlElementArrayBuffer, static_cast<intptr_t>(indices.size() * sizeof(uint16_t)),
                      indices.data(), kGlStaticDraw);
    }
};

// The buffer frame by hand: the arrays bound once for the frame, then per draw the changed state, the world
// matrix and one glDrawElements of the quad's six indices. The device's caches of bound buffers and
// arrays are reset (invalidateState) before each of its frames.
void handWrittenBufferFrame(const GlDeviceEntryPoints& gl, const HandWrittenBuffers& buffers) {
    handWrittenFrameStart(gl);
    gl.bindBuffer(kGlArrayBuffer, buffers.names[0]);
    gl.bindBuffer(kGlElementArrayBuffer, buffers.names[1]);
    gl.enableClientState(kGlVertexArray);
    gl.enableClientState(kGlColorArray);
    gl.vertexPointer(3, kGlFloat, sizeof(FrameVertex), nullptr);
    gl.colorPointer(4, kGlUnsignedByte, sizeof(FrameVertex), reinterpret_cast<const void*>(uintptr_t{12}));
    HandWrittenDrawState drawState;
    for (int32_t i = 0; i < kFrameDraws; ++i) {
        drawState.send(gl, i);
        gl.drawElements(kGlTriangles, 6, kGlUnsignedShort,
                        reinterpret_cast<const void*>(static_cast<uintptr_t>(i) * sizeof(kQuadIndices)));
    }
    gl.finish();
}

double frameBenchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the device's frame and the hand-written frame, one after the other, in each iteration.
template <typename DeviceFrame, typename HandFrame>
void timeAgainstHandWritten(benchmark::State& state, GraphicsDevice& device, DeviceFrame&& deviceFrame,
                            HandFrame&& handFrame) {
    double deviceSeconds = 0.0;
    double handSeconds = 0.0;
    for (auto _ : state) {
        device.invalidateState();
        auto start = std::chrono::steady_clock::now();
        deviceFrame();
        device.finishRendering();
        const double deviceTime = frameBenchSeconds(start);
        start = std::chrono::steady_clock::now();
        handFrame();
        const double handTime = frameBenchSeconds(start);
        deviceSeconds += deviceTime;
        handSeconds += handTime;
        state.SetIterationTime(deviceTime);
    }
    state.counters["hand_written_ms"] = handSeconds * 1000.0 / static_cast<double>(state.iterations());
    state.counters["ratio_vs_hand_written"] = deviceSeconds > 0.0 ? handSeconds / deviceSeconds : 0.0;
}

void BM_OpenGLFrameOfAThousandDraws(benchmark::State& state) {
    GraphicsDevice* device = frameBenchDevice();
    if (device == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const FrameStates states = createFrameStates(*device);
    // The calls of one frame, with and without the caches (less the calls of the invalidations themselves).
    installGlCallCounter();
    drawImmediateFrame(*device, states, false);
    device->finishRendering();
    resetGlCallCounts();
    drawImmediateFrame(*device, states, false);
    device->finishRendering();
    const double cachedCalls = static_cast<double>(getGlCallCount());
    resetGlCallCounts();
    device->invalidateState();
    const double invalidationCalls = static_cast<double>(getGlCallCount());
    resetGlCallCounts();
    drawImmediateFrame(*device, states, true);
    device->finishRendering();
    const double uncachedCalls = static_cast<double>(getGlCallCount()) - invalidationCalls * kFrameDraws;
    removeGlCallCounter();

    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    timeAgainstHandWritten(
        state, *device, [&] { drawImmediateFrame(*device, states, false); },
        [&] { handWrittenImmediateFrame(gl); });
    state.counters["gl_calls_cached"] = cachedCalls;
    state.counters["gl_calls_uncached"] = uncachedCalls;
}

BENCHMARK(BM_OpenGLFrameOfAThousandDraws)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

void BM_OpenGLFrameOfAThousandBufferDraws(benchmark::State& state) {
    GraphicsDevice* device = frameBenchDevice();
    if (device == nullptr) {
        state.SkipWithError("no OpenGL device");
        return;
    }
    const FrameStates states = createFrameStates(*device);
    VertexBuffer* buffer = createFrameBuffer(*device);
    if (buffer == nullptr) {
        state.SkipWithError("no vertex buffer");
        return;
    }
    const VertexInputBindings bindings = frameBufferBindings();
    const GlDeviceEntryPoints& gl = getGlDeviceEntryPoints();
    const HandWrittenBuffers handBuffers(gl);
    timeAgainstHandWritten(
        state, *device, [&] { drawBufferFrame(*device, states, *buffer, bindings); },
        [&] { handWrittenBufferFrame(gl, handBuffers); });
    gl.deleteBuffers(2, handBuffers.names);
    device->invalidateState();
    device->deleteVertexBuffer(buffer);
}

BENCHMARK(BM_OpenGLFrameOfAThousandBufferDraws)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
