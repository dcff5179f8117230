// Material pass preparation on a device that records pass state: the cached apply of a pass (a replay of
// the recording) against the first, uncached apply of the same pass (the full preparation with its
// recording), with the ratio of the two; and 10,000 property changes of a material in a frame followed by
// the frame's apply, against the same changes written straight into a property sheet.

#include "core/memory/MemoryManager.h"
#include "core/names/NameId.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/Object.h"
#include "core/threads/ThreadId.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/NullGraphicsDevice.h"
#include "gfx/device/RecordedPassState.h"
#include "gfx/shaders/Material.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/PropertySheet.h"
#include "support/ShaderSourceCompile.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vireo {
namespace {

using MaterialsBenchClock = std::chrono::steady_clock;

constexpr int kPropertyChangesPerFrame = 10000;

// The bracketed names make the pass's blend and depth states depend on material properties, so
// preparing it has values to resolve. No command in the pass names shade, the property that the
// property change benchmark writes.
constexpr char kMaterialsBenchShader[] = R"(shader "Bench/Material" {
    properties {
        src ("Source", float) = 5 dst ("Destination", float) = 10 ztest ("Depth", float) = 4
        tint ("Tint", colour) = (1, 0.5, 0.25, 1) shade ("Shade", float) = 0.5 albedo ("Albedo", 2d) = "white"
    }
    alternative { pass {
        cull off depthtest [ztest] blend [src] [dst]
        stage albedo { combine texture * constant constant [tint] }
    } }
})";

// The null device with a recorder of the state setters: while recording, each state call is kept, and a
// replay makes the same calls again.
class RecordingNullDevice : public NullGraphicsDevice {
public:
    // The kind is 0 for blend, 1 for depth and 2 for raster. Only blend uses the value, as its
    // alpha reference; the other two store 0.
    struct StateCall {
        int kind;
        DeviceStateHandle handle;
        float value;
    };
    // Holds a reference to the device that made it, so it must not be replayed after that device
    // is gone.
    class Recording : public RecordedPassState {
    public:
        Recording(RecordingNullDevice& owner, std::vector<StateCall> calls)
            : device(owner), calls(std::move(calls)) {}
        // Deleting itself is valid because endPassStateRecording makes each recording with new.
        void destroy(bool freeMemory) override {
            if (freeMemory) {
                delete this;
            }
        }
        // Goes through issue rather than the overridden setters, so a replay is never itself
        // recorded. The calls keep their recorded order.
        void replay() override {
            for (const StateCall& call : calls) {
                device.issue(call);
            }
        }

    private:
        RecordingNullDevice& device;
        std::vector<StateCall> calls;
    };

    // Clearing here keeps the calls of an earlier recording out of the next one.
    bool beginPassStateRecording() override {
        recording = true;
        pending.clear();
        return true;
    }
    // The recording gets its own copy of the pending calls, so a later beginPassStateRecording can
    // clear the list without touching it. The caller receives a raw pointer and frees it with
    // destroy(true).
    bool endPassStateRecording(RecordedPassState*& recorded) override {
        recording = false;
        recorded = new Recording(*this, pending);
        return true;
    }
    // Recording does not hold the call back: it is noted if a recording is open and then reaches
    // the null device either way. The depth and raster setters work the same.
    void setBlendState(DeviceStateHandle state, float alphaReference) override {
        keep({0, state, alphaReference});
        NullGraphicsDevice::setBlendState(state, alphaReference);
    }
    void setDepthState(DeviceStateHandle state) override {
        keep({1, state, 0.0f});
        NullGraphicsDevice::setDepthState(state);
    }
    void setRasterState(DeviceStateHandle state) override {
        keep({2, state, 0.0f});
        NullGraphicsDevice::setRasterState(state);
    }
    // The qualified calls bypass the overrides in this class, and with them keep. A new kind needs
    // its own case, since the default treats every other number as raster.
    void issue(const StateCall& call) {
        switch (call.kind) {
        case 0:
            NullGraphicsDevice::setBlendState(call.handle, call.value);
            break;
        case 1:
            NullGraphicsDevice::setDepthState(call.handle);
            break;
        default:
            NullGraphicsDevice::setRasterState(call.handle);
            break;
        }
    }

private:
    void keep(const StateCall& call) {
        if (recording) {
            pending.push_back(call);
        }
    }
    bool recording = false;
    std::vector<StateCall> pending;
};

ParsedShader* g_benchParsed = nullptr;

// Ignores its argument and answers with the one parsed form for any shader, so the global must be
// set before this function is installed as the source.
ParsedShader* materialsBenchParsedForm(const Shader&) {
    return g_benchParsed;
}

// The classes, the device, the compiled shader and one material over it.
struct MaterialsBenchWorld {
    // The shader is compiled in the initializer, before the body sets up the registry; without a
    // parsed form nothing could be measured, so the run aborts.
    MaterialsBenchWorld() : compile(kMaterialsBenchShader) {
        if (compile.parsed == nullptr) {
            std::fprintf(stderr, "the benchmark's shader did not compile: %s\n",
                         compile.describeMessages().c_str());
            std::abort();
        }
        createClassRegistry();
        createObjectEventCallbackPool();
        registerShaderClass();
        registerMaterialClass();
        // The class registrations come before this call, and the shader and material are produced
        // only after it. The device and the parsed form source are also in place by then.
        runClassRegistrationCallbacks();
        initializeShaderSystem();
        setGraphicsDevice(&device);
        g_benchParsed = compile.parsed;
        setShaderParsedFormSource(materialsBenchParsedForm);
        shader = static_cast<Shader*>(produceObject(Shader::kClassId, 0, kMemLabelObject, kCreateRegistered));
        material = Material::createForShader(shader, 0);
    }
    // Undoes the process-wide setup so that the next world can start afresh; the library may call
    // a benchmark function several times. The material goes before the shader it was made over,
    // and both go while the registry and device still exist.
    ~MaterialsBenchWorld() {
        deleteObject(material);
        deleteObject(shader);
        setShaderParsedFormSource(nullptr);
        setGraphicsDevice(nullptr);
        destroyObjectEventCallbackPool();
        destroyClassRegistry();
    }

    // Members are destroyed in reverse order, so the device and then the compiled shader outlive
    // everything the destructor body does.
    ShaderSourceCompile compile;
    RecordingNullDevice device;
    Shader* shader = nullptr;
    Material* material = nullptr;
};

void BM_CachedPassApplyAgainstTheFirstUncachedApply(benchmark::State& state) {
    MaterialsBenchWorld world;
    MaterialsBenchClock::duration uncached{};
    MaterialsBenchClock::duration cached{};
    for (auto _ : state) {
        // Flushing in each iteration makes the next apply uncached again, and it happens before t0
        // so that its cost stays out of both counters.
        world.material->flushPassCaches();
        const auto t0 = MaterialsBenchClock::now();
        benchmark::DoNotOptimize(world.material->applyPass(0, 0, true));
        const auto t1 = MaterialsBenchClock::now();
        benchmark::DoNotOptimize(world.material->applyPass(0, 0, true));
        const auto t2 = MaterialsBenchClock::now();
        uncached += t1 - t0;
        cached += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double uncachedSeconds = std::chrono::duration<double>(uncached).count();
    const double cachedSeconds = std::chrono::duration<double>(cached).count();
    // Mean per iteration: 0.002 s over 1,000 iterations gives 2,000 ns.
    state.counters["uncached_ns"] = uncachedSeconds * 1e9 / n;
    state.counters["cached_ns"] = cachedSeconds * 1e9 / n;
    state.counters["uncached_to_cached_ratio"] = uncachedSeconds / cachedSeconds;
}
BENCHMARK(BM_CachedPassApplyAgainstTheFirstUncachedApply)->UseRealTime();

void BM_TenThousandPropertyChangesPerFrame(benchmark::State& state) {
    MaterialsBenchWorld world;
    // A separate sheet built from the shader's defaults, so the writes below leave those defaults
    // alone.
    PropertySheet reference(*world.compile.parsed->defaultSheet);
    // Looked up once, outside the timed loops, so neither side pays for the name lookup.
    const int32_t shade = NameId("shade").id;
    MaterialsBenchClock::duration material{};
    MaterialsBenchClock::duration sheet{};
    for (auto _ : state) {
        const auto t0 = MaterialsBenchClock::now();
        for (int i = 0; i < kPropertyChangesPerFrame; ++i) {
            // The value steps from 0 to 1 in 256 steps and wraps, so each write differs from the
            // one before. The last, i = 9999, writes 15 / 255.
            world.material->setFloat(shade, static_cast<float>(i & 255) / 255.0f);
        }
        // This one apply counts towards the material's time, while the sheet's side ends with a
        // single read.
        benchmark::DoNotOptimize(world.material->applyPass(0, 0, true));
        const auto t1 = MaterialsBenchClock::now();
        for (int i = 0; i < kPropertyChangesPerFrame; ++i) {
            reference.setFloat(shade, static_cast<float>(i & 255) / 255.0f);
        }
        // Reading the value back keeps the compiler from dropping the writes as unused.
        benchmark::DoNotOptimize(reference.getFloat(shade));
        const auto t2 = MaterialsBenchClock::now();
        material += t1 - t0;
        sheet += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double materialSeconds = std::chrono::duration<double>(material).count();
    const double sheetSeconds = std::chrono::duration<double>(sheet).count();
    state.counters["material_frame_us"] = materialSeconds * 1e6 / n;
    state.counters["sheet_frame_us"] = sheetSeconds * 1e6 / n;
    state.counters["material_to_sheet_ratio"] = materialSeconds / sheetSeconds;
}
// The reported time covers both loops of an iteration; the counters hold them apart.
BENCHMARK(BM_TenThousandPropertyChangesPerFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace vireo

int main(int argc, char** argv) {
    // A main of its own is needed because the thread id and allocators must be set up before any
    // benchmark creates objects.
    vireo::setMainThreadId(vireo::currentThreadId());
    vireo::initializeThreadAllocators();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
