/*
 * Turns a fixed-function key into a vertex and pixel shader pair and feeds that pair its built-in
 * vectors. On a first request, get generates both programs, creates their shaders, interns the
 * vertex signature and adds the two constant buffers to the caller's set; later requests return
 * the stored pair. applyConstants follows the binding lists filled during generation and writes to
 * those buffers by name, so it needs the same set that get was given. The map owns the pairs, and
 * a reference from get holds until clear or the cache's destruction.
 */
#include "gfx/direct3d/d3d11/D3D11ProgramCache.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/direct3d/d3d11/D3D11ConstantBuffers.h"
#include "gfx/direct3d/d3d11/D3D11Runtime.h"
#include "gfx/direct3d/d3d11/D3D11ShaderLinking.h"
#include "host/d3d11/D3D11Interfaces.h"
#include "math/Vector.h"

namespace vireo {

using namespace host;

namespace {

// Built-in vectors 0-31 are the lights' colours, positions, spot directions and attenuations.
constexpr int32_t kCacheLightVectors = 32;

void cacheApplyList(const BuiltinVectorBindingList& list, const Vector4* vectors, const Vector4* lightVectors,
                    ConstantBufferSet& set) {
    if (list.bufferNameId < 0) {
        return;
    }
    for (const BuiltinVectorBinding& binding : list.bindings) {
        // Valid indices are 0 to 117; any other would read outside the vectors.
        if (binding.vectorIndex < 0 || binding.vectorIndex >= kD3D11CachedVectorCount) {
            continue;
        }
        // Both arrays are indexed by the same number: 31 reads lightVectors[31], 32 reads
        // vectors[32].
        const Vector4& value = binding.vectorIndex < kCacheLightVectors ? lightVectors[binding.vectorIndex]
                                                                        : vectors[binding.vectorIndex];
        set.setBytes(list.bufferNameId, binding.offset, &value, binding.size < 16 ? binding.size : 16);
    }
}

} // namespace

void D3D11FixedFunctionProgram::applyConstants(const Vector4* vectors, const Vector4* lightVectors,
                                               ConstantBufferSet& set) const {
    cacheApplyList(vertexVectors, vectors, lightVectors, set);
    cacheApplyList(pixelVectors, vectors, lightVectors, set);
}

D3D11FixedFunctionProgramCache::~D3D11FixedFunctionProgramCache() {
    clear();
}

const D3D11FixedFunctionProgram& D3D11FixedFunctionProgramCache::get(const D3D11FixedFunctionKey& key,
                                                                     ConstantBufferSet& set,
                                                                     InputLayoutCache& layouts) {
    const auto found = m_programs.find(key);
    if (found != m_programs.end()) {
        return *found->second;
    }
    auto* program = VIREO_NEW(D3D11FixedFunctionProgram, kMemLabelGfxDevice);
    ID3D11Device* device = getD3D11Device();
    size_t vertexSize = 0;
    size_t pixelSize = 0;
    uint8_t* vertex =
        buildFixedFunctionVertexProgram(key, program->vertexVectors, program->vertexTable, vertexSize);
    uint8_t* pixel = buildFixedFunctionPixelProgram(key, program->pixelVectors, pixelSize);
    if (vertex != nullptr && pixel != nullptr && device != nullptr) {
        // A refused vertex shader ends the test, so the pixel shader is not attempted.
        if (FAILED(device->CreateVertexShader(vertex, vertexSize, nullptr, program->vertexShader.put())) ||
            FAILED(device->CreatePixelShader(pixel, pixelSize, nullptr, program->pixelShader.put()))) {
            logPrintf("Direct3D 11: a generated fixed-function program was refused by the device\n");
        }
        program->signature = layouts.internSignature(vertex, vertexSize);
        set.addBuffer(program->vertexVectors.bufferNameId, program->vertexVectors.bufferSize);
        set.addBuffer(program->pixelVectors.bufferNameId, program->pixelVectors.bufferSize);
    }
    // The generated bytes belong to this function. Each is tested alone, since one generator may
    // fail while the other succeeds.
    if (vertex != nullptr) {
        VIREO_FREE(kMemLabelGfxDynamicArrays, vertex);
    }
    if (pixel != nullptr) {
        VIREO_FREE(kMemLabelGfxDynamicArrays, pixel);
    }
    // Failed pairs are stored too, so a refused key is not generated again at every draw.
    m_programs.emplace(key, program);
    return *program;
}

void D3D11FixedFunctionProgramCache::clear() {
    for (auto& entry : m_programs) {
        D3D11FixedFunctionProgram* program = entry.second;
        VIREO_DELETE(program, kMemLabelGfxDevice);
    }
    m_programs.clear();
}

} // namespace vireo
