#pragma once
// The layer's programs: DXBC (shader model 4 and 5) translated for desktop OpenGL 4.5. The translation
// library (vkd3d-shader's compile entry, for the OpenGL 4.5 SPIR-V environment) turns the bytecode into
// SPIR-V; the driver takes that SPIR-V directly where it has GL_ARB_gl_spirv and the caller asks for it,
// else spirv-cross (its C interface) turns it into GLSL 4.50, which the driver compiles.
//
// Resource bindings: Direct3D's registers of each stage map to OpenGL binding points so that stages do not
// collide: constant buffer b<n> of stage s is uniform buffer binding s * 14 + n; texture t<n> sampled with
// sampler s<m> is one combined texture unit of the stage's range (units s * 32 + k, in the order the
// program's pairs are found, recorded in `samplerPairs`); unordered-access u<n> is storage buffer or image
// binding n (the pixel and compute stages share the 8 slots, as Direct3D's do).

#include "core/containers/DynamicArray.h"
#include "host/d3d11/D3D11Types.h"

#include <cstdint>

namespace vireo::host {

enum class D3D11ProgramStage : uint8_t { Vertex, Pixel, Geometry, Hull, Domain, Compute };

inline constexpr uint32_t kD3D11UniformBindingsPerStage = 14;
inline constexpr uint32_t kD3D11TextureUnitsPerStage = 32;

// An element of a program's input or output signature.
struct D3D11SignatureElement {
    char semanticName[32];
    uint32_t semanticIndex;
    uint32_t stream;
    uint32_t registerIndex;
    uint32_t mask;
    uint32_t componentType; // 1 uint, 2 int, 3 float
    uint32_t systemValue;   // 0: none
};

// A texture-sampler pair the program samples with, and the unit it was given.
struct D3D11SamplerPair {
    uint32_t textureRegister;
    uint32_t samplerRegister; // 0xFFFFFFFF: a load without a sampler
    uint32_t unit;
    uint32_t dimension; // the resource dimension the program declares (vkd3d's enumeration)
};

// A stage program: its translation and what the drawing half needs to bind it.
struct D3D11GlProgram {
    D3D11ProgramStage stage = D3D11ProgramStage::Vertex;
    // The SPIR-V words, and the GLSL text when the stage runs as GLSL (null otherwise).
    DynamicArray<uint32_t> spirv;
    char* glsl = nullptr;
    DynamicArray<D3D11SignatureElement> inputs;
    DynamicArray<D3D11SignatureElement> outputs;
    DynamicArray<D3D11SamplerPair> samplerPairs;
    // Bit n: constant buffer b<n> is read; bit n of accessViews: u<n> is used.
    uint32_t constantBuffers = 0;
    uint32_t accessViews = 0;
    // The GL shader object once compiled (0 until then or when the driver refused it).
    uint32_t shader = 0;
    bool compileFailed = false;
    // A vertex program whose outputs are streamed (the stream-output declaration given at translation).
    bool streams = false;
};

// The stream-output declaration a translation carries (Direct3D's entries and buffer strides).
struct D3D11StreamOutputInfo {
    const D3D11_SO_DECLARATION_ENTRY* entries;
    uint32_t entryCount;
    const UINT* strides;
    uint32_t strideCount;
};

// Which form the driver is given the programs in.
enum class D3D11ProgramForm : uint8_t { Glsl, Spirv };
// The form the layer uses (GLSL from spirv-cross unless set otherwise; D3D11GlDevice checks the driver's
// extension before it takes SPIR-V).
D3D11ProgramForm d3d11ProgramForm();
void setD3D11ProgramForm(D3D11ProgramForm form);

// The stage the bytecode's program is for (false when the container or its program chunk is unreadable).
bool d3d11BytecodeStage(const void* bytecode, size_t size, D3D11ProgramStage* stage);
// The program's input (or output) signature; false when it cannot be read.
bool readD3D11Signature(const void* bytecode, size_t size, bool output,
                        DynamicArray<D3D11SignatureElement>* elements);

// The hull program's declarations (the defaults above for what it does not declare); false when the
// bytecode has no program chunk.
bool readD3D11HullTessellation(const void* bytecode, size_t size, D3D11Tessellation* tessellation);

// Translates the bytecode for the stage; null (reported with the translator's messages) when it cannot be
// read or translated. streamOutput: for a vertex or geometry program whose outputs are streamed;
// tessellation: for a domain program, the hull program's declarations (null: the defaults).
D3D11GlProgram* translateD3D11Program(D3D11ProgramStage stage, const void* bytecode, size_t size,
                                      const D3D11StreamOutputInfo* streamOutput,
                                      const D3D11Tessellation* tessellation = nullptr);
void destroyD3D11GlProgram(D3D11GlProgram* program);
// GLSL 4.50 for the SPIR-V (spirv-cross); null, reported, when it cannot be written. Freed with the
// program (its glsl field) or by the caller with the host layer's label.
char* d3d11GlslFromSpirv(const DynamicArray<uint32_t>& spirv);

} // namespace vireo::host
