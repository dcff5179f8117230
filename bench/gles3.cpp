// The OpenGL ES 3 device on Mesa's llvmpipe (headless pbuffer contexts), each figure against a reference
// in the same run:
// - GPU skinning by transform feedback of 100,000 vertices (four bones, positions and normals, 64 bones in
//   the uniform array) against the meshes' processor skinning of the same vertices on one thread; the
//   counter gpu_speed_vs_processor is the processor's time over the device's (on llvmpipe the "GPU" is the
//   same processor, so this says what the transform-feedback path costs there);
// - a frame of 1,000 draws of one small indexed mesh, each with its own world matrix, on the OpenGL ES 3
//   device against the same frame on the OpenGL ES 2 device (speed_vs_gles2: the ES 2 time over the ES 3
//   time).
#include "core/memory/MemoryManager.h"
#include "gfx/device/GlesEntryPoints.h"
#include "gfx/device/VertexBuffer.h"
#include "gfx/mesh/Mesh.h"
#include "gfx/mesh/Skinning.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesDeviceState.h"
#include "gfx/opengl/gles2/EglContext.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"
#include "gfx/opengl/gles3/Gles3GpuSkin.h"
#include "host/Window.h"
#include "math/VertexInputBindings.h"
#include "support/PlainDeviceState.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace vireo {
namespace {

constexpr int32_t kGles3BenchSkinVertices = 100000;
constexpr int32_t kGles3BenchSkinBones = 64;
constexpr int32_t kGles3BenchSkinStride = 24;
constexpr int kGles3BenchDraws = 1000;

double gles3BenchNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// One device at a time on its own context; the buffer and attribute caches both devices share start
// afresh for each.
struct Gles3BenchDevice {
    explicit Gles3BenchDevice(bool es3) : isEs3(es3) {
        host::openWindowSystem(host::WindowSystemKind::Headless);
        loadGLESEntryPointsDefault();
        loadGlesApi();
        forgetGlesBufferBindings();
        if (es3) {
            createGles3EglWindowContext(0);
            device = createGLES3GraphicsDeviceOnCurrentContext();
        } else {
            createEglWindowContext(0);
            device = createGLES2GraphicsDeviceOnCurrentContext();
        }
    }
    ~Gles3BenchDevice() {
        if (device != nullptr) {
            VIREO_DELETE(device, kMemLabelGfxDevice);
        }
        if (isEs3) {
            destroyGles3EglContext();
        } else {
            destroyEglContext();
        }
        host::closeWindowSystem();
    }
    bool isEs3;
    GraphicsDevice* device = nullptr;
};

struct Gles3SkinBenchData {
    Gles3SkinBenchData() {
        std::mt19937 random(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int32_t> bone(0, kGles3BenchSkinBones - 1);
        source.resize(static_cast<size_t>(kGles3BenchSkinVertices) * 6);
        for (float& f : source) {
            f = unit(random);
        }
        destination.resize(source.size());
        weights.resize(kGles3BenchSkinVertices);
        for (BoneWeights4& w : weights) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k) {
                w.weight[k] = unit(random) + 1.5f;
                w.boneIndex[k] = bone(random);
                sum += w.weight[k];
            }
            for (float& x : w.weight) {
                x /= sum;
            }
        }
        bones.resize(kGles3BenchSkinBones);
        for (Matrix4x4& m : bones) {
            for (float& e : m.m) {
                e = unit(random);
            }
            m.m[3] = m.m[7] = m.m[11] = 0.0f;
            m.m[15] = 1.0f;
        }
    }
    SkinningJob job() {
        SkinningJob j;
        j.clear();
        j.bonesPerVertex = 4;
        j.boneInfluences = weights.data();
        j.boneCount = kGles3BenchSkinBones;
        j.sourceVertices = source.data();
        j.destinationVertices = destination.data();
        j.sourceStride = j.destinationStride = kGles3BenchSkinStride;
        j.normalOffset = 12;
        j.hasNormals = 1;
        j.vertexCount = kGles3BenchSkinVertices;
        allocateSkinningJobBuffer(j);
        std::memcpy(j.boneMatrices, bones.data(), bones.size() * sizeof(Matrix4x4));
        return j;
    }
    std::vector<float> source;
    std::vector<float> destination;
    std::vector<BoneWeights4> weights;
    std::vector<Matrix4x4> bones;
};

void BM_Gles3GpuSkinningAgainstProcessorSkinning(benchmark::State& state) {
    Gles3SkinBenchData data;
    Gles3BenchDevice bench(true);
    GraphicsDevice& device = *bench.device;
    VertexBuffer* output = device.createVertexBuffer();
    GpuSkinningBuffer* skin = device.createGpuSkinningBuffer();
    if (skin == nullptr) {
        state.SkipWithError("the context cannot skin by transform feedback");
        device.deleteVertexBuffer(output);
        return;
    }
    skin->describe(kGles3BenchSkinVertices, kGpuSkinPositions | kGpuSkinNormals, kGles3BenchSkinStride, 4,
                   data.weights.data(), output);
    device.updateGpuSkinningSource(skin, static_cast<int32_t>(data.source.size() * sizeof(float)),
                                   data.source.data(), false);
    double gpuSeconds = 0.0;
    double processorSeconds = 0.0;
    for (auto _ : state) {
        double start = gles3BenchNow();
        device.setGpuSkinningBones(skin, kGles3BenchSkinBones, data.bones.data());
        device.applyGpuSkinning(skin, true);
        device.finishRendering();
        gpuSeconds += gles3BenchNow() - start;
        device.endFrame();
        start = gles3BenchNow();
        SkinningJob job = data.job();
        executeSkinningJob(job);
        job.releaseBuffer();
        processorSeconds += gles3BenchNow() - start;
        benchmark::DoNotOptimize(data.destination.data());
    }
    device.deleteGpuSkinningBuffer(skin);
    device.deleteVertexBuffer(output);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["gpu_ms"] = gpuSeconds * 1e3 / iterations;
    state.counters["processor_ms"] = processorSeconds * 1e3 / iterations;
    state.counters["gpu_speed_vs_processor"] = processorSeconds / gpuSeconds;
    std::printf("skinning 100,000 vertices: transform feedback %.3f ms, processor %.3f ms, ratio %.2f\n",
                gpuSeconds * 1e3 / iterations, processorSeconds * 1e3 / iterations,
                processorSeconds / gpuSeconds);
}
BENCHMARK(BM_Gles3GpuSkinningAgainstProcessorSkinning)->Unit(benchmark::kMillisecond);

const float kGles3BenchPositions[12] = {-0.01f, -0.01f, 0.0f, 0.01f,  -0.01f, 0.0f,
                                        0.01f,  0.01f,  0.0f, -0.01f, 0.01f,  0.0f};
const uint16_t kGles3BenchIndices[6] = {0, 1, 2, 0, 2, 3};

// One small mesh drawn 1,000 times a frame on one device, each time with its own world matrix.
struct ThousandDrawScene {
    explicit ThousandDrawScene(bool es3) : bench(es3) {
        GraphicsDevice& device = *bench.device;
        setPlainDeviceState(device);
        buffer = device.createVertexBuffer();
        VertexDataDescriptor data{};
        const uint32_t mask = 1u << kVertexChannelPosition;
        data.streams[0].stride = static_cast<uint8_t>(buildVertexChannelLayout(mask, data.layout));
        data.streams[0].channelMask = mask;
        data.data = kGles3BenchPositions;
        data.dataSize = sizeof(kGles3BenchPositions);
        data.vertexCount = 4;
        buffer->updateVertexData(data);
        buffer->updateIndexData({kGles3BenchIndices, 6, 1u << kTopologyTriangles});
        bindings.slotMask = 1u << 1;
        bindings.channelOfSlot[1] = kVertexChannelPosition;
        bindings.channelMask = mask;
        for (int i = 0; i < kGles3BenchDraws; ++i) {
            worlds[i].setIdentity();
            worlds[i].m[12] = -0.9f + 1.8f * static_cast<float>(i % 40) / 40.0f;
            worlds[i].m[13] = -0.9f + 1.8f * static_cast<float>(i / 40) / 25.0f;
        }
    }
    ~ThousandDrawScene() { bench.device->deleteVertexBuffer(buffer); }
    // One frame; its seconds.
    double drawFrame() {
        GraphicsDevice& device = *bench.device;
        const double start = gles3BenchNow();
        device.beginFrame();
        for (int i = 0; i < kGles3BenchDraws; ++i) {
            device.setWorldMatrix(worlds[i]);
            buffer->draw(bindings, 0, 6, kTopologyTriangles, 0, 4);
        }
        device.endFrame();
        device.finishRendering();
        return gles3BenchNow() - start;
    }
    Gles3BenchDevice bench;
    VertexBuffer* buffer = nullptr;
    VertexInputBindings bindings;
    Matrix4x4 worlds[kGles3BenchDraws];
};

void BM_Gles3ThousandDrawFrameAgainstGles2Device(benchmark::State& state) {
    // The devices take the process's OpenGL ES state in turn: the ES 3 frames in the timed loop, then as
    // many ES 2 frames.
    double es3Seconds = 0.0;
    {
        ThousandDrawScene es3(true);
        for (auto _ : state) {
            es3Seconds += es3.drawFrame();
        }
    }
    double es2Seconds = 0.0;
    {
        ThousandDrawScene es2(false);
        for (int64_t frame = 0; frame < state.iterations(); ++frame) {
            es2Seconds += es2.drawFrame();
        }
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["gles3_frame_ms"] = es3Seconds * 1e3 / iterations;
    state.counters["gles2_frame_ms"] = es2Seconds * 1e3 / iterations;
    state.counters["speed_vs_gles2"] = es2Seconds / es3Seconds;
    std::printf(
        "1,000-draw frame: OpenGL ES 3 %.3f ms, OpenGL ES 2 %.3f ms, speed %.2fx of the ES 2 device\n",
        es3Seconds * 1e3 / iterations, es2Seconds * 1e3 / iterations, es2Seconds / es3Seconds);
}
BENCHMARK(BM_Gles3ThousandDrawFrameAgainstGles2Device)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
