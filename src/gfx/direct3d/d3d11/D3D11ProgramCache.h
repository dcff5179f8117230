#pragma once
// The Direct3D 11 device's fixed-function program cache: one generated vertex and pixel program pair per
// fixed-function key (D3D11FixedFunction.h), made on first use with its shaders, its constant buffers in
// the device's set and its interned input signature, and kept until the device goes. A key the generators
// refuse (above eight stages or lights) or shaders the device refuses leave a pair without shaders, which
// draws nothing.

#include "core/containers/TreeMap.h"
#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"
#include "gfx/direct3d/d3d11/D3D11InputLayouts.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

namespace host {
class ID3D11VertexShader;
class ID3D11PixelShader;
} // namespace host

class ConstantBufferSet;

// The built-in vectors a program may read (the device's table).
inline constexpr int32_t kD3D11CachedVectorCount = 118;
struct Vector4;

struct D3D11FixedFunctionProgram {
    host::ComHolder<host::ID3D11VertexShader> vertexShader;
    host::ComHolder<host::ID3D11PixelShader> pixelShader;
    BuiltinVectorBindingList vertexVectors;
    BuiltinVectorBindingList pixelVectors;
    BuiltinParameterTable vertexTable;
    const D3D11InputSignature* signature = nullptr;

    // Copies the built-in vectors the two programs read into their buffers (vectors 0-31 from the lights).
    void applyConstants(const Vector4* vectors, const Vector4* lightVectors, ConstantBufferSet& set) const;
};

struct D3D11FixedFunctionKeyLess {
    bool operator()(const D3D11FixedFunctionKey& a, const D3D11FixedFunctionKey& b) const {
        return lessD3D11FixedFunctionKey(a, b);
    }
};

class D3D11FixedFunctionProgramCache {
public:
    D3D11FixedFunctionProgramCache() = default;
    ~D3D11FixedFunctionProgramCache();
    D3D11FixedFunctionProgramCache(const D3D11FixedFunctionProgramCache&) = delete;
    D3D11FixedFunctionProgramCache& operator=(const D3D11FixedFunctionProgramCache&) = delete;

    // The key's pair, generated on first use (its buffers added to the set, its signature interned).
    const D3D11FixedFunctionProgram& get(const D3D11FixedFunctionKey& key, ConstantBufferSet& set,
                                         InputLayoutCache& layouts);
    // Every pair's shaders released and the cache emptied.
    void clear();
    size_t size() const { return m_programs.size(); }

private:
    TreeMap<D3D11FixedFunctionKey, D3D11FixedFunctionProgram*, kMemLabelTreeMapNodes,
            D3D11FixedFunctionKeyLess>
        m_programs;
};

} // namespace vireo
