#pragma once
// Fixed-function programs by shader linking: the system's shader-compiler library, loaded by name once per
// run, and the two program builders the fixed-function program cache calls. Each builder first asks the
// linking path; when the library or one of its three entry points (linker creation, module loading, graph
// creation) is missing, or a link gives nothing, it frees what was built and takes the direct generator of
// D3D11FixedFunction.h, so that both paths record the same bindings and parameter table.
//
// This back end builds no function-linking graphs: the host layer has no compiler library, and the direct
// generators give the same programs. A library that is found therefore only makes the record ready; the
// link functions still return null and the direct path is taken.

#include "gfx/direct3d/d3d11/D3D11FixedFunction.h"

#include <cstddef>
#include <cstdint>

namespace vireo {

// The compiler library's file name and its entry points, by name.
inline constexpr const char* kShaderLinkingLibraryName = "d3dcompiler_47.dll";
inline constexpr const char* kShaderLinkingCreateLinkerName = "D3DCreateLinker";
inline constexpr const char* kShaderLinkingLoadModuleName = "D3DLoadModule";
inline constexpr const char* kShaderLinkingCreateGraphName = "D3DCreateFunctionLinkingGraph";

// One per process; all fields zero at construction.
class ShaderLinkingLibrary {
public:
    ShaderLinkingLibrary() = default;
    // The module handle is given back.
    ~ShaderLinkingLibrary();
    // Back to the constructed state, the module given back (the next load looks again).
    void reset();
    ShaderLinkingLibrary(const ShaderLinkingLibrary&) = delete;
    ShaderLinkingLibrary& operator=(const ShaderLinkingLibrary&) = delete;

    // Nothing after the first call. Loads the library by name and resolves the three entry points; when
    // the library or any entry point is missing the record stays not ready (and the library is given back).
    void load(const char* libraryName);
    bool ready() const { return m_ready != 0; }
    bool loadAttempted() const { return m_loadAttempted != 0; }
    // How many times the library was looked for (0 or 1 per record).
    int32_t lookupCount() const { return m_lookupCount; }

private:
    // In this order: linker creation, module loading, graph creation.
    void* m_createLinker = nullptr;
    void* m_loadModule = nullptr;
    void* m_createGraph = nullptr;
    void* m_module = nullptr;
    uint8_t m_loadAttempted = 0;
    uint8_t m_ready = 0;
    int32_t m_lookupCount = 0;
};

ShaderLinkingLibrary& getShaderLinkingLibrary();
// Loads the process-wide library (once) and answers whether the linking path can be taken.
bool isShaderLinkingAvailable();
// Tests: the file name looked for from the next fresh record on (null: the built-in name), and a fresh
// record (the old one's module given back, the next call looks again).
void setShaderLinkingLibraryName(const char* name);
void resetShaderLinkingLibrary();

// The linked programs as heap blocks (kMemLabelGfxDynamicArrays) with their size, or null when the linking
// path is not available or gives nothing.
uint8_t* linkFixedFunctionVertexProgram(const D3D11FixedFunctionKey& key, BuiltinVectorBindingList& bindings,
                                        BuiltinParameterTable& parameterTable, size_t& outSize);
uint8_t* linkFixedFunctionPixelProgram(const D3D11FixedFunctionKey& key, BuiltinVectorBindingList& bindings,
                                       size_t& outSize);

// The program of the key by linking when that gives one, else by the direct generator (a link that gives
// nothing records nothing). Null and 0 as the generator gives them.
uint8_t* buildFixedFunctionVertexProgram(const D3D11FixedFunctionKey& key, BuiltinVectorBindingList& bindings,
                                         BuiltinParameterTable& parameterTable, size_t& outSize);
uint8_t* buildFixedFunctionPixelProgram(const D3D11FixedFunctionKey& key, BuiltinVectorBindingList& bindings,
                                        size_t& outSize);

} // namespace vireo
