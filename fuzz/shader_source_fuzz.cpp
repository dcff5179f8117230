// libFuzzer entry point for the shader compiler: the input is shader source text, compiled for two
// renderers. Any text must end in messages and a tree or null, never in a crash, a leak, a read past the
// input or a hang; the compile after it must start clean. The seeds are the sample source, a generated
// one of a few hundred lines, and a whole shader followed by each text ending the scanner reads on its own
// (the directives, comments and strings cut off by the end of the text).
#include "FuzzSupport.h"

#include "core/memory/MemoryManager.h"
#include "gfx/shaders/ParsedShader.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "support/ShaderSourceSamples.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace vireo {
namespace {

void shaderFuzzWriteSeeds(FuzzSeeds& seeds) {
    seeds.add("sample", kShaderSampleSource, std::strlen(kShaderSampleSource));
    const std::string generated = makeShaderSourceOfLines(300);
    seeds.add("generated-300", generated.data(), generated.size());
    for (const ShaderTextEnding& ending : kShaderTextEndings) {
        const std::string text = std::string(kShaderCompleteLine) + std::string(ending.text);
        const std::string name = std::string("ending-") + ending.name;
        seeds.add(name.c_str(), text.data(), text.size());
    }
}

void shaderFuzzCompile(const uint8_t* data, size_t size, RendererType renderer) {
    DynamicArray<int32_t> referenced;
    CompileMessageSet messages;
    ShaderSyntaxTree* tree = nullptr;
    ParsedShader* parsed = compileShaderSource(reinterpret_cast<const char*>(data), size, referenced, false,
                                               tree, messages, renderer, nullptr);
    VIREO_DELETE(parsed, kMemLabelShader);
    deleteShaderSyntaxTree(tree);
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::shaderFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The compiler copies the text; a copy of exactly size bytes lets the sanitizer catch any read past it.
    uint8_t* copy = new uint8_t[size == 0 ? 1 : size];
    if (size != 0) {
        std::memcpy(copy, data, size);
    }
    vireo::shaderFuzzCompile(copy, size, vireo::kRendererNull);
    vireo::shaderFuzzCompile(copy, size, vireo::kRendererDirect3D9);
    delete[] copy;
    return 0;
}
