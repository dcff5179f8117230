// libFuzzer entry point for stored Direct3D 11 program bytecode: the input, as an exactly sized copy, goes
// through the container check, the chunk look-up of every tag the device asks for, the chunk reader, both
// fog patches (each fog mode for the pixel one) and the partial-precision strip. Property: whatever the
// bytes, nothing reads or writes outside the input or the patched copy, and no walk loops forever; a
// patch that succeeds leaves a container that the look-up and the reader take again. The seeds are the
// generated fixed-function vertex and pixel programs of a few keys.
#include "FuzzSupport.h"

#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11FogPatch.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace vireo {
namespace {

DynamicArray<uint8_t> dxbcFuzzCopy(const uint8_t* data, size_t size) {
    DynamicArray<uint8_t> bytes(kMemLabelScriptHandlers);
    bytes.resizeUninitialized(size);
    if (size != 0) {
        std::memcpy(bytes.data(), data, size);
    }
    return bytes;
}

void dxbcFuzzCheckRebuilt(const DynamicArray<uint8_t>& bytes) {
    DxbcContainerReader* reader = DxbcContainerReader::create(bytes.data(), bytes.size());
    if (reader == nullptr) {
        std::abort(); // a patch must leave a container its own reader takes
    }
    DxbcContainerReader::destroy(reader);
}

void dxbcFuzzAddSeed(FuzzSeeds& seeds, const char* name, uint8_t* block, size_t size) {
    seeds.add(name, block, size);
    VIREO_FREE(kMemLabelScriptHandlers, block);
}

void dxbcFuzzWriteSeeds(FuzzSeeds& seeds) {
    for (uint32_t i = 0; i < 4; ++i) {
        D3D11FixedFunctionKey key;
        key.stageCount = i;
        for (uint32_t s = 0; s < i; ++s) {
            key.colorCombiners[s] = key.alphaCombiners[s] = 0x01010001u + (s << 8);
        }
        key.lighting = static_cast<uint8_t>(i & 1);
        key.lightCount = i;
        key.separateSpecular = static_cast<uint8_t>(i >> 1);
        key.alphaTestFunction = 2 + i;
        key.fogMode = i;
        BuiltinVectorBindingList vertexBindings;
        BuiltinVectorBindingList pixelBindings;
        BuiltinParameterTable table;
        size_t size = 0;
        char name[32];
        uint8_t* vertex = generateFixedFunctionVertexProgram(key, vertexBindings, table, size);
        std::snprintf(name, sizeof(name), "vertex-%u", i);
        dxbcFuzzAddSeed(seeds, name, vertex, size);
        uint8_t* pixel = generateFixedFunctionPixelProgram(key, pixelBindings, size);
        std::snprintf(name, sizeof(name), "pixel-%u", i);
        dxbcFuzzAddSeed(seeds, name, pixel, size);
    }
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::dxbcFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size > (1u << 20)) {
        return 0;
    }
    DynamicArray<uint8_t> bytes = dxbcFuzzCopy(data, size);
    for (uint32_t tag : {kDxbcTagInputSignature, kDxbcTagOutputSignature, kDxbcTagShaderModel4,
                         kDxbcTagShaderModel5, kDxbcTagLevel9}) {
        findDxbcChunk(bytes.data(), bytes.size(), tag);
    }
    DxbcContainerReader::destroy(DxbcContainerReader::create(bytes.data(), bytes.size()));
    DynamicArray<uint8_t> vertex = dxbcFuzzCopy(data, size);
    if (addFogToVertexProgram(vertex)) {
        dxbcFuzzCheckRebuilt(vertex);
    }
    for (uint32_t mode = 1; mode <= 3; ++mode) {
        DynamicArray<uint8_t> pixel = dxbcFuzzCopy(data, size);
        if (addFogToPixelProgram(pixel, mode)) {
            dxbcFuzzCheckRebuilt(pixel);
        }
    }
    stripPartialPrecision(bytes.data(), bytes.size());
    return 0;
}
