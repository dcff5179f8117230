// The OpenGL ES 2 device on Mesa's llvmpipe (a headless pbuffer context), each figure against a reference
// in the same run:
// - a draw through the fixed-function emulation (state key built, program looked up and bound, built-in
//   values uploaded) against the same draw with a user program already bound;
// - a frame of 1,000 draws of one small indexed mesh, each with its own world matrix, through the device
//   (world matrix setter, vertex buffer draw) against a minimal hand-written OpenGL ES 2 loop over the same
//   mesh (one program doing the work of the device's emulation program for that state, uploaded once; one
//   matrix upload and one draw call per object). The counter speed_vs_reference is the reference's time
//   over the device's (aim: at least 0.9); device_gl_calls and reference_gl_calls count one frame's GL
//   calls of each.
#include "core/memory/MemoryManager.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesPrograms.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"
#include "host/Window.h"
#include "math/VertexInputBindings.h"
#include "support/PlainDeviceState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

namespace vireo {
namespace {

constexpr int kGles2BenchDraws = 1000;
constexpr uint32_t kGlTriangles = 0x0004;
constexpr uint32_t kGlArrayBuffer = 0x8892;
constexpr uint32_t kGlElementArrayBuffer = 0x8893;
constexpr uint32_t kGlStaticDraw = 0x88E4;
constexpr uint32_t kGlFloat = 0x1406;
constexpr uint32_t kGlUnsignedShort = 0x1403;
constexpr uint32_t kGlVertexShader = 0x8B31;
constexpr uint32_t kGlFragmentShader = 0x8B30;

const char* const kGles2BenchProgram = "#ifdef VERTEX\n"
                                       "attribute highp vec4 vireo_Vertex;\n"
                                       "uniform highp mat4 vireo_MatrixMVP;\n"
                                       "void main() { gl_Position = vireo_MatrixMVP * vireo_Vertex; }\n"
                                       "#endif\n#ifdef FRAGMENT\n"
                                       "void main() { gl_FragColor = vec4(1.0, 0.5, 0.0, 1.0); }\n"
                                       "#endif\n";

struct Gles2BenchContext {
    Gles2BenchContext() {
        host::openWindowSystem(host::WindowSystemKind::Headless);
        loadGLESEntryPointsDefault();
        loadGlesApi();
        createEglWindowContext(0);
        device = static_cast<GLES2GraphicsDevice*>(createGLES2GraphicsDeviceOnCurrentContext());
    }
    ~Gles2BenchContext() {
        if (device != nullptr) {
            VIREO_DELETE(device, kMemLabelGfxDevice);
        }
        destroyEglContext();
        host::closeWindowSystem();
    }
    GLES2GraphicsDevice* device = nullptr;
};

// A small mesh: a quad of two triangles near the origin.
const float kGles2BenchPositions[12] = {-0.01f, -0.01f, 0.0f, 0.01f,  -0.01f, 0.0f,
                                        0.01f,  0.01f,  0.0f, -0.01f, 0.01f,  0.0f};
const uint16_t kGles2BenchIndices[6] = {0, 1, 2, 0, 2, 3};

double gles2BenchNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void BM_Gles2FixedFunctionDrawAgainstUserProgramDraw(benchmark::State& state) {
    Gles2BenchContext context;
    GLES2GraphicsDevice& device = *context.device;
    const GlesApi& gl = gles();
    setPlainDeviceState(device);
    uint32_t buffer = 0;
    gl.glGenBuffers(1, &buffer);
    gl.glBindBuffer(kGlArrayBuffer, buffer);
    gl.glBufferData(kGlArrayBuffer, sizeof(kGles2BenchPositions), kGles2BenchPositions, kGlStaticDraw);
    setEnabledVertexAttribArrays(1u << kGlesAttributePosition);
    gl.glVertexAttribPointer(kGlesAttributePosition, 3, kGlFloat, 0, 12, nullptr);
    GlesGpuProgram* program = device.createGlesProgram(kGles2BenchProgram);
    double fixedSeconds = 0.0;
    double userSeconds = 0.0;
    for (auto _ : state) {
        device.bindUserProgram(nullptr);
        double start = gles2BenchNow();
        for (int i = 0; i < kGles2BenchDraws; ++i) {
            device.prepareDraw(false);
            gl.glDrawArrays(kGlTriangles, 0, 3);
        }
        gl.glFinish();
        fixedSeconds += gles2BenchNow() - start;
        device.bindUserProgram(program);
        start = gles2BenchNow();
        for (int i = 0; i < kGles2BenchDraws; ++i) {
            device.prepareDraw(false);
            gl.glDrawArrays(kGlTriangles, 0, 3);
        }
        gl.glFinish();
        userSeconds += gles2BenchNow() - start;
    }
    device.bindUserProgram(nullptr);
    delete program;
    gl.glBindBuffer(kGlArrayBuffer, 0);
    gl.glDeleteBuffers(1, &buffer);
    disableAllVertexAttribArrays();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["fixed_function_us_per_draw"] = fixedSeconds * 1e6 / iterations / kGles2BenchDraws;
    state.counters["user_program_us_per_draw"] = userSeconds * 1e6 / iterations / kGles2BenchDraws;
    state.counters["fixed_over_user"] = fixedSeconds / userSeconds;
    std::printf("fixed-function draw: %.3f us, user-program draw: %.3f us, ratio %.2f\n",
                fixedSeconds * 1e6 / iterations / kGles2BenchDraws,
                userSeconds * 1e6 / iterations / kGles2BenchDraws, fixedSeconds / userSeconds);
}
BENCHMARK(BM_Gles2FixedFunctionDrawAgainstUserProgramDraw)->Unit(benchmark::kMillisecond);

// The hand-written loop: one program, the mesh bound once, per object a matrix upload and a draw. The
// program does the work of the emulation program the device binds for the frame's state (no lighting,
// texture, fog or alpha test, no vertex colour): the position times one matrix, a constant colour uniform
// passed through a varying to the fragment, which writes it. Like the device, which skips uniform values the
// program holds already, it uploads the colour once and the matrix per draw.
const char* const kGles2ReferenceVertexShader = "uniform highp mat4 mvp;\n"
                                                "attribute highp vec4 position;\n"
                                                "uniform lowp vec4 constantColour;\n"
                                                "varying lowp vec4 colour;\n"
                                                "void main() {\n"
                                                "    gl_Position = mvp * position;\n"
                                                "    colour = constantColour;\n"
                                                "}\n";
const char* const kGles2ReferenceFragmentShader = "precision highp float;\n"
                                                  "varying lowp vec4 colour;\n"
                                                  "void main() { gl_FragColor = colour; }\n";

struct Gles2BenchReference {
    Gles2BenchReference() {
        const GlesApi& gl = gles();
        const uint32_t vs = gl.glCreateShader(kGlVertexShader);
        gl.glShaderSource(vs, 1, &kGles2ReferenceVertexShader, nullptr);
        gl.glCompileShader(vs);
        const uint32_t fs = gl.glCreateShader(kGlFragmentShader);
        gl.glShaderSource(fs, 1, &kGles2ReferenceFragmentShader, nullptr);
        gl.glCompileShader(fs);
        program = gl.glCreateProgram();
        gl.glAttachShader(program, vs);
        gl.glAttachShader(program, fs);
        gl.glBindAttribLocation(program, 0, "position");
        gl.glLinkProgram(program);
        gl.glDeleteShader(vs);
        gl.glDeleteShader(fs);
        mvpLocation = gl.glGetUniformLocation(program, "mvp");
        const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        gl.glUseProgram(program);
        gl.glUniform4fv(gl.glGetUniformLocation(program, "constantColour"), 1, white);
        gl.glUseProgram(0);
        gl.glGenBuffers(2, buffers);
        gl.glBindBuffer(kGlArrayBuffer, buffers[0]);
        gl.glBufferData(kGlArrayBuffer, sizeof(kGles2BenchPositions), kGles2BenchPositions, kGlStaticDraw);
        gl.glBindBuffer(kGlElementArrayBuffer, buffers[1]);
        gl.glBufferData(kGlElementArrayBuffer, sizeof(kGles2BenchIndices), kGles2BenchIndices, kGlStaticDraw);
        gl.glBindBuffer(kGlArrayBuffer, 0);
        gl.glBindBuffer(kGlElementArrayBuffer, 0);
    }
    ~Gles2BenchReference() {
        gles().glDeleteBuffers(2, buffers);
        gles().glDeleteProgram(program);
    }
    void drawFrame(const Matrix4x4* worlds, const Matrix4x4& viewProjection) {
        const GlesApi& gl = gles();
        gl.glUseProgram(program);
        gl.glBindBuffer(kGlArrayBuffer, buffers[0]);
        gl.glBindBuffer(kGlElementArrayBuffer, buffers[1]);
        gl.glEnableVertexAttribArray(0);
        gl.glVertexAttribPointer(0, 3, kGlFloat, 0, 12, nullptr);
        for (int i = 0; i < kGles2BenchDraws; ++i) {
            Matrix4x4 mvp;
            multiplyMatrix4x4(viewProjection, worlds[i], mvp);
            gl.glUniformMatrix4fv(mvpLocation, 1, 0, mvp.m);
            gl.glDrawElements(kGlTriangles, 6, kGlUnsignedShort, nullptr);
        }
        gl.glDisableVertexAttribArray(0);
        gl.glBindBuffer(kGlArrayBuffer, 0);
        gl.glBindBuffer(kGlElementArrayBuffer, 0);
        gl.glUseProgram(0);
        gl.glFinish();
    }
    uint32_t program = 0;
    uint32_t buffers[2] = {};
    int32_t mvpLocation = -1;
};

// The device's frame after a reference frame on the same context (so the device forgets its caches first):
// per object the world matrix and a vertex buffer draw. Its seconds, without the forgetting.
double gles2BenchDeviceFrame(GLES2GraphicsDevice& device, VertexBuffer& buffer,
                             const VertexInputBindings& bindings, const Matrix4x4* worlds) {
    device.invalidateState();
    setPlainDeviceState(device);
    const double start = gles2BenchNow();
    for (int i = 0; i < kGles2BenchDraws; ++i) {
        device.setWorldMatrix(worlds[i]);
        buffer.draw(bindings, 0, 6, kTopologyTriangles, 0, 4);
    }
    device.finishRendering();
    return gles2BenchNow() - start;
}

void BM_Gles2ThousandDrawFrameAgainstHandWrittenLoop(benchmark::State& state) {
    Gles2BenchContext context;
    GLES2GraphicsDevice& device = *context.device;
    setPlainDeviceState(device);
    VertexBuffer* buffer = device.createVertexBuffer();
    VertexDataDescriptor data{};
    const uint32_t mask = 1u << kVertexChannelPosition;
    data.streams[0].stride = static_cast<uint8_t>(buildVertexChannelLayout(mask, data.layout));
    data.streams[0].channelMask = mask;
    data.data = kGles2BenchPositions;
    data.dataSize = sizeof(kGles2BenchPositions);
    data.vertexCount = 4;
    buffer->updateVertexData(data);
    buffer->updateIndexData({kGles2BenchIndices, 6, 1u << kTopologyTriangles});
    VertexInputBindings bindings;
    bindings.slotMask = 1u << 1;
    bindings.channelOfSlot[1] = kVertexChannelPosition;
    bindings.channelMask = mask;
    static Matrix4x4 worlds[kGles2BenchDraws];
    for (int i = 0; i < kGles2BenchDraws; ++i) {
        worlds[i].setIdentity();
        worlds[i].m[12] = -0.9f + 1.8f * static_cast<float>(i % 40) / 40.0f;
        worlds[i].m[13] = -0.9f + 1.8f * static_cast<float>(i / 40) / 25.0f;
    }
    Matrix4x4 identity;
    identity.setIdentity();
    // The device and the reference share the context: the device forgets what the reference changed.
    Gles2BenchReference reference;
    // The GL calls of one frame of each, the device's with what it re-sends after forgetting its caches (its
    // second frame: the first makes the emulation program).
    installGlesCallCounter();
    double deviceCalls = 0.0;
    for (int frame = 0; frame < 2; ++frame) {
        resetGlesCallCounts();
        gles2BenchDeviceFrame(device, *buffer, bindings, worlds);
        deviceCalls = static_cast<double>(getGlesCallCount());
    }
    resetGlesCallCounts();
    reference.drawFrame(worlds, identity);
    const double referenceCalls = static_cast<double>(getGlesCallCount());
    removeGlesCallCounter();
    double deviceSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state) {
        deviceSeconds += gles2BenchDeviceFrame(device, *buffer, bindings, worlds);
        const double start = gles2BenchNow();
        reference.drawFrame(worlds, identity);
        referenceSeconds += gles2BenchNow() - start;
    }
    device.deleteVertexBuffer(buffer);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["device_frame_ms"] = deviceSeconds * 1e3 / iterations;
    state.counters["reference_frame_ms"] = referenceSeconds * 1e3 / iterations;
    state.counters["speed_vs_reference"] = referenceSeconds / deviceSeconds;
    state.counters["device_gl_calls"] = deviceCalls;
    state.counters["reference_gl_calls"] = referenceCalls;
    std::printf("1,000-draw frame: device %.3f ms, hand-written loop %.3f ms, speed %.2fx of the reference\n",
                deviceSeconds * 1e3 / iterations, referenceSeconds * 1e3 / iterations,
                referenceSeconds / deviceSeconds);
}
BENCHMARK(BM_Gles2ThousandDrawFrameAgainstHandWrittenLoop)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
