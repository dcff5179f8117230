// The shader-compiler library's look-up and the fixed-function program builders that fall back from
// linking to the direct generators.

#include "gfx/direct3d/d3d11/D3D11ShaderLinking.h"

#include "core/log/Log.h"

#include <dlfcn.h>

namespace vireo {

namespace {

// Static storage: the record lives the whole run, so the library is looked for once per run.
ShaderLinkingLibrary g_shaderLinkingLibrary;
// Kept as a bare pointer, not a copy, so a name passed to setShaderLinkingLibraryName must stay
// valid until the load that reads it.
const char* g_shaderLinkingLibraryName = kShaderLinkingLibraryName;

// Looks up one entry point and logs it when missing. The load asks for all three before it
// decides, so a library lacking two of them gives two log lines.
void* linkingResolve(void* module, const char* name) {
    void* entry = ::dlsym(module, name);
    if (entry == nullptr) {
        logPrintf("Direct3D 11: the shader-compiler library has no %s; fixed-function programs are generated "
                  "directly\n",
                  name);
    }
    return entry;
}

} // namespace

ShaderLinkingLibrary::~ShaderLinkingLibrary() {
    reset();
}

// Serves the destructor as well as the explicit reset: m_module is cleared after closing, so a
// second call finds no handle to close twice.
void ShaderLinkingLibrary::reset() {
    if (m_module != nullptr) {
        ::dlclose(m_module);
    }
    m_module = nullptr;
    m_createLinker = nullptr;
    m_loadModule = nullptr;
    m_createGraph = nullptr;
    m_loadAttempted = 0;
    m_ready = 0;
    m_lookupCount = 0;
}

void ShaderLinkingLibrary::load(const char* libraryName) {
    if (m_loadAttempted != 0) {
        return;
    }
    // Set before the library is opened, so a failed open also counts as the one attempt and later
    // calls return at once until reset clears the flag.
    m_loadAttempted = 1;
    ++m_lookupCount;
    m_module = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
    if (m_module == nullptr) {
        return;
    }
    m_createLinker = linkingResolve(m_module, kShaderLinkingCreateLinkerName);
    m_loadModule = linkingResolve(m_module, kShaderLinkingLoadModuleName);
    m_createGraph = linkingResolve(m_module, kShaderLinkingCreateGraphName);
    // All or nothing: when one entry point is missing, the others are cleared too, because they
    // would point into a library that is about to be closed.
    if (m_createLinker == nullptr || m_loadModule == nullptr || m_createGraph == nullptr) {
        m_createLinker = nullptr;
        m_loadModule = nullptr;
        m_createGraph = nullptr;
        ::dlclose(m_module);
        m_module = nullptr;
        return;
    }
    m_ready = 1;
}

ShaderLinkingLibrary& getShaderLinkingLibrary() {
    return g_shaderLinkingLibrary;
}

bool isShaderLinkingAvailable() {
    ShaderLinkingLibrary& library = getShaderLinkingLibrary();
    library.load(g_shaderLinkingLibraryName);
    return library.ready();
}

// Has an effect only on a load not yet attempted; after an attempt the earlier result stands until
// resetShaderLinkingLibrary runs.
void setShaderLinkingLibraryName(const char* name) {
    g_shaderLinkingLibraryName = name != nullptr ? name : kShaderLinkingLibraryName;
}

void resetShaderLinkingLibrary() {
    g_shaderLinkingLibrary.reset();
}

uint8_t* linkFixedFunctionVertexProgram(const D3D11FixedFunctionKey&, BuiltinVectorBindingList&,
                                        BuiltinParameterTable&, size_t& outSize) {
    // Only the size is written. The bindings and the parameter table stay as passed in, so the
    // generator that runs after a null result starts from the caller's own lists.
    outSize = 0;
    // No graphs are built here (see the header): even a ready library links nothing.
    (void)isShaderLinkingAvailable();
    return nullptr;
}

uint8_t* linkFixedFunctionPixelProgram(const D3D11FixedFunctionKey&, BuiltinVectorBindingList&,
                                       size_t& outSize) {
    outSize = 0;
    (void)isShaderLinkingAvailable();
    return nullptr;
}

uint8_t* buildFixedFunctionVertexProgram(const D3D11FixedFunctionKey& key, BuiltinVectorBindingList& bindings,
                                         BuiltinParameterTable& parameterTable, size_t& outSize) {
    if (uint8_t* linked = linkFixedFunctionVertexProgram(key, bindings, parameterTable, outSize)) {
        return linked;
    }
    return generateFixedFunctionVertexProgram(key, bindings, parameterTable, outSize);
}

uint8_t* buildFixedFunctionPixelProgram(const D3D11FixedFunctionKey& key, BuiltinVectorBindingList& bindings,
                                        size_t& outSize) {
    if (uint8_t* linked = linkFixedFunctionPixelProgram(key, bindings, outSize)) {
        return linked;
    }
    return generateFixedFunctionPixelProgram(key, bindings, outSize);
}

} // namespace vireo
