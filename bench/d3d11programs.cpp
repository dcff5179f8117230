// Fixed-function programs for 2,000 distinct keys: the Direct3D 11 generators writing finished bytecode
// (vertex and pixel program, both instruction streams, the container and its checksum) against glslang,
// the reference compiler a user would pick, compiling (preprocess, parse and link, through its library's C
// interface) the GLSL that the OpenGL ES fixed-function generator makes for the same keys. The GLSL is
// made before timing, so the reference side times the compiler alone. Each iteration times both sides on
// every key; the counter ratio_vs_glslang is the generators' time over glslang's. Before timing, every
// generated program and every compile is checked to succeed.

#include "core/containers/String.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/opengl/gles/GlesFixedFunction.h"

#include <benchmark/benchmark.h>
#include <glslang/Include/glslang_c_interface.h>
#include <glslang/Public/resource_limits_c.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace vireo {
namespace {

// Number of distinct Direct3D 11 keys to collect, not of candidate indices tried: benchData skips
// repeats and keeps counting upward until it has this many.
constexpr uint32_t kProgramBenchKeys = 2000;

// One fixed-function state in the two forms the back ends take. benchMakeKey fills both together,
// so a field changed in one must be changed in the other or the two sides stop doing the same
// work.
struct ProgramBenchKey {
    D3D11FixedFunctionKey d3d11;
    // Starts zeroed because benchMakeKey ORs bits into texCoordFlags and lightKinds rather than
    // assigning them.
    GlesFixedFunctionKey gles = {};
};

// Orders keys for the set in benchData by the Direct3D 11 half alone, so keys that differ just in
// their OpenGL ES half count as the same.
struct KeyLess {
    bool operator()(const D3D11FixedFunctionKey& a, const D3D11FixedFunctionKey& b) const {
        return lessD3D11FixedFunctionKey(a, b);
    }
};

// Packs one stage's combiner into a word, dividing the index by different numbers so that the
// fields vary at different rates. For i = 5, stage 0: a = 1, b = 1, form 5 gives operation 6, the
// second field is 2 and the scale 1, which makes 0x01010609.
uint32_t benchCombinerWord(uint32_t i, uint32_t stage) {
    const uint32_t scale = (i / 7 + stage) % 3 == 0 ? 1 : ((i / 7 + stage) % 3 == 1 ? 2 : 4);
    const uint32_t a = (i + stage) % 4;
    const uint32_t b = (i / 3 + stage) % 4;
    const uint32_t form = (i + 3 * stage) % 11;
    if (form >= 7) {
        // Three-source kinds blend, multiply-add and multiply-subtract (the OpenGL ES generator reserves
        // kind 2).
        const uint32_t kinds[4] = {0, 1, 3, 3};
        // Bit 15 marks the three-source layout, with the kind in bits 13 and 14 and the scale
        // fixed at 1. For i = 7, stage 0: form 7 picks kind 0, a = 3, b = 2 and the middle source
        // is 1, giving 0x01038102.
        return b | 0x8000u | ((i / 5) % 4) << 8 | kinds[form - 7] << 13 | a << 16 | 1u << 24;
    }
    // Forms 0 to 4 are the operation itself; 5 and 6 move up to 6 and 7, so operation 5 is not
    // produced.
    const uint32_t operation = form == 5 ? 6 : (form == 6 ? 7 : form);
    return b | ((i / 2) % 4) << 2 | operation << 8 | a << 16 | ((i / 11) % 4) << 18 | scale << 24;
}

// The same fixed-function state for both back ends.
ProgramBenchKey benchMakeKey(uint32_t i) {
    ProgramBenchKey key;
    D3D11FixedFunctionKey& k = key.d3d11;
    GlesFixedFunctionKey& g = key.gles;
    // Runs from 0 to 8, so some keys have no texture stage at all and the loop below leaves their
    // combiners alone.
    k.stageCount = i % 9;
    g.unitCount = static_cast<uint8_t>(k.stageCount);
    for (uint32_t s = 0; s < k.stageCount; ++s) {
        k.colorCombiners[s] = g.colorCombiners[s] = benchCombinerWord(i, s);
        // Alpha takes its word from a slower index, so colour and alpha combiners of a stage
        // mostly differ.
        k.alphaCombiners[s] = g.alphaCombiners[s] = benchCombinerWord(i / 13 + 1, s);
        // Values 0 and 1 name a coordinate set; 8 to 12 name a generated source. The OpenGL ES key
        // stores the latter as modes 1 to 5 and keeps 0 for no generation, hence the subtraction
        // of 7.
        const uint32_t source = (i / 9 + s) % 6 == 0 ? 8 + (i / 3 + s) % 5 : (s + i) % 2;
        k.setTexCoordSource(s, source);
        g.texGenModes[s] = source >= 8 ? source - 7 : 0;
        // The Direct3D 11 programs transform every stage's coordinates by its matrix: so does the GLSL.
        const uint32_t projected = source < 8 ? (i >> s) & 1u : 0u;
        k.projectedMask |= projected << s;
        // Two bits per stage: the low one for the matrix transform, the high one for projection.
        // Stage 2 adds 0x10 when unprojected and 0x30 when projected; eight stages fill 16 bits.
        g.texCoordFlags |= (1u | projected << 1) << (2 * s);
    }
    // The mask keeps cube textures to stages in use. For i = 5 there are five stages, and 185 & 31
    // = 25 marks stages 0, 3 and 4.
    k.cubeMask = g.cubeUnits = static_cast<uint8_t>((i * 37u) & ((1u << k.stageCount) - 1));
    k.lighting = static_cast<uint8_t>(i % 3 != 0);
    k.lightCount = g.lightCount = static_cast<uint8_t>(k.lighting != 0 ? (i / 3) % 9 : 0);
    for (uint32_t l = 0; l < k.lightCount; ++l) {
        // Four bits per light, each holding a kind from 0 to 2, so eight lights take 32 bits. The
        // kinds go into the OpenGL ES key alone.
        g.lightKinds |= ((i + l) % 3) << (4 * l);
    }
    k.separateSpecular = static_cast<uint8_t>((i / 5) % 2);
    k.noVertexColor = static_cast<uint8_t>((i / 17) % 2);
    k.colorMaterialMode = (i / 19) % 3;
    k.fogMode = g.fogMode = static_cast<uint8_t>((i / 23) % 4);
    k.alphaTestFunction = g.alphaTest = static_cast<uint8_t>((i / 29) % 9);
    // The OpenGL ES key holds as flags what the Direct3D 11 key holds in separate fields, so this
    // must come after those are set. Colour material mode 0 sets neither of its two flags.
    g.featureFlags =
        static_cast<uint16_t>((k.lighting != 0 ? kFixedFunctionLighting : 0) |
                              (k.separateSpecular != 0 ? kFixedFunctionSeparateSpecular : 0) |
                              (k.noVertexColor != 0 ? kFixedFunctionNoVertexColor : 0) |
                              (k.colorMaterialMode == 2 ? kFixedFunctionColorMaterialDiffuse : 0) |
                              (k.colorMaterialMode == 1 ? kFixedFunctionColorMaterialAmbient : 0));
    return key;
}

// Parallel arrays: index i in each belongs to the same key, which benchCompileAll relies on.
struct ProgramBenchData {
    std::vector<ProgramBenchKey> keys;
    std::vector<std::string> vertexGlsl;
    std::vector<std::string> fragmentGlsl;
};

const ProgramBenchData& benchData() {
    // Built once, on the first call, and then shared, so later calls cost nothing inside a timed
    // region.
    static ProgramBenchData data = [] {
        ProgramBenchData made;
        std::set<D3D11FixedFunctionKey, KeyLess> seen;
        for (uint32_t i = 0; made.keys.size() < kProgramBenchKeys; ++i) {
            ProgramBenchKey key = benchMakeKey(i);
            // The GLSL is generated just for a key not seen before, which keeps the three arrays
            // the same length.
            if (seen.insert(key.d3d11).second) {
                made.vertexGlsl.emplace_back(
                    generateFixedFunctionVertexShader(key.gles, kGlslVersionEs2).c_str());
                made.fragmentGlsl.emplace_back(
                    generateFixedFunctionFragmentShader(key.gles, kGlslVersionEs2).c_str());
                made.keys.push_back(key);
            }
        }
        return made;
    }();
    return data;
}

// Generates both programs of every key; the bytes written, or 0 when one failed.
size_t benchGenerateAll(const ProgramBenchData& data) {
    size_t bytes = 0;
    for (const ProgramBenchKey& key : data.keys) {
        // Fresh lists and a fresh table for each key keep one program's bindings out of the next.
        // Their construction is part of the timed work.
        BuiltinVectorBindingList vertexBindings;
        BuiltinVectorBindingList pixelBindings;
        BuiltinParameterTable table;
        size_t vertexSize = 0;
        size_t pixelSize = 0;
        uint8_t* vertex = generateFixedFunctionVertexProgram(key.d3d11, vertexBindings, table, vertexSize);
        uint8_t* pixel = generateFixedFunctionPixelProgram(key.d3d11, pixelBindings, pixelSize);
        if (vertex == nullptr || pixel == nullptr) {
            return 0;
        }
        bytes += vertexSize + pixelSize;
        // The generators hand over ownership of the buffers. Freeing them here keeps memory flat
        // over the 2,000 keys and counts the release in the generators' time.
        VIREO_FREE(kMemLabelScriptHandlers, vertex);
        VIREO_FREE(kMemLabelScriptHandlers, pixel);
    }
    return bytes;
}

// The result keeps the code pointer, so the caller's string must outlive every glslang call that
// uses it.
glslang_input_t benchGlslInput(glslang_stage_t stage, const char* code) {
    glslang_input_t input = {};
    input.language = GLSLANG_SOURCE_GLSL;
    input.stage = stage;
    input.client = GLSLANG_CLIENT_NONE;
    input.target_language = GLSLANG_TARGET_NONE;
    input.code = code;
    // Version and profile that glslang assumes for a text without its own version line.
    input.default_version = 100;
    input.default_profile = GLSLANG_ES_PROFILE;
    input.messages = GLSLANG_MSG_DEFAULT_BIT;
    input.resource = glslang_default_resource();
    return input;
}

// Compiles and links one program pair; false with glslang's log when a step fails.
bool benchCompilePair(const std::string& vertexText, const std::string& fragmentText, std::string* log) {
    const glslang_input_t vertexInput = benchGlslInput(GLSLANG_STAGE_VERTEX, vertexText.c_str());
    const glslang_input_t fragmentInput = benchGlslInput(GLSLANG_STAGE_FRAGMENT, fragmentText.c_str());
    glslang_shader_t* vertex = glslang_shader_create(&vertexInput);
    glslang_shader_t* fragment = glslang_shader_create(&fragmentInput);
    glslang_program_t* program = glslang_program_create();
    // Parsing works on the text that preprocessing stored in the shader, so each stage needs both
    // calls in this order. The chain stops at the first failure.
    bool ok = glslang_shader_preprocess(vertex, &vertexInput) && glslang_shader_parse(vertex, &vertexInput) &&
              glslang_shader_preprocess(fragment, &fragmentInput) &&
              glslang_shader_parse(fragment, &fragmentInput);
    if (ok) {
        glslang_program_add_shader(program, vertex);
        glslang_program_add_shader(program, fragment);
        ok = glslang_program_link(program, GLSLANG_MSG_DEFAULT_BIT) != 0;
    }
    // The log is written on failure alone, and joins all three sources because any of the steps
    // may have failed. The timed loop passes null to skip it.
    if (!ok && log != nullptr) {
        *log = std::string(glslang_shader_get_info_log(vertex)) + glslang_shader_get_info_log(fragment) +
               glslang_program_get_info_log(program);
    }
    // The program refers to the shaders added to it, so it goes first. Failed compiles reach these
    // calls too.
    glslang_program_delete(program);
    glslang_shader_delete(fragment);
    glslang_shader_delete(vertex);
    return ok;
}

// Stops at the first pair that fails, leaving that pair's log for the caller.
bool benchCompileAll(const ProgramBenchData& data, std::string* log) {
    for (size_t i = 0; i < data.keys.size(); ++i) {
        if (!benchCompilePair(data.vertexGlsl[i], data.fragmentGlsl[i], log)) {
            return false;
        }
    }
    return true;
}

double benchSeconds(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FixedFunctionProgramsOf2000Keys(benchmark::State& state) {
    const ProgramBenchData& data = benchData();
    // glslang needs this before any shader is created; both ways out of the function pair it with
    // the finalize call.
    glslang_initialize_process();
    std::string log;
    // If generation fails the compile is not tried, so the log in the error message stays empty.
    if (benchGenerateAll(data) == 0 || !benchCompileAll(data, &log)) {
        state.SkipWithError(("a program failed before timing: " + log).c_str());
        glslang_finalize_process();
        return;
    }
    double generatorTime = 0;
    double glslangTime = 0;
    size_t bytes = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        // Overwritten rather than added up: bytecode_kB reports one pass over the keys.
        bytes = benchGenerateAll(data);
        const double generated = benchSeconds(start);
        start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(benchCompileAll(data, nullptr));
        const double compiled = benchSeconds(start);
        generatorTime += generated;
        glslangTime += compiled;
        // Only the generators' time becomes the benchmark's reported time; glslang's shows up in
        // the counters.
        state.SetIterationTime(generated);
    }
    glslang_finalize_process();
    const double iterations = static_cast<double>(state.iterations());
    state.counters["generator_ms"] = 1e3 * generatorTime / iterations;
    state.counters["glslang_ms"] = 1e3 * glslangTime / iterations;
    // Both sums cover the same iterations, so the count cancels out and no division is needed.
    state.counters["ratio_vs_glslang"] = generatorTime / glslangTime;
    state.counters["bytecode_kB"] = static_cast<double>(bytes) / 1e3;
    std::printf(
        "Fixed-function programs of %u keys: generators %.1f ms, glslang (library) %.1f ms, ratio %.3f\n",
        kProgramBenchKeys, 1e3 * generatorTime / iterations, 1e3 * glslangTime / iterations,
        generatorTime / glslangTime);
}
// Manual time makes the library use the value from SetIterationTime. The fixed count bounds the
// run, since glslang's share would not figure in a count chosen from that time.
BENCHMARK(BM_FixedFunctionProgramsOf2000Keys)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
} // namespace vireo

BENCHMARK_MAIN();
