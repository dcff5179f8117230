#pragma once
// The Direct3D 11 device's material programs: a stored program text (a language tag, then the compiled
// container written as letter pairs) decoded and made into a native shader of its kind. Vertex, domain
// and pixel programs build, on demand, one variant per fog mode through the fog patch (the vertex or
// domain variant writes its clip-space depth, the pixel variant blends towards the fog colour); geometry
// and hull programs use themselves for every mode. Also here: how a pass's packed values reach the
// device's constant buffers and texture and buffer slots, and the shader back end of renderer type 2.

#include "core/containers/DynamicArray.h"
#include "core/containers/String.h"
#include "gfx/device/GpuProgram.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

class ConstantBufferSet;
class D3D11GraphicsDevice;
class GpuProgramParameters;
struct ConstantBufferLayout;
using D3D11InputSignature = DynamicArray<uint8_t>;

namespace host {
class ID3D11DeviceChild;
} // namespace host

// Program kinds (GpuProgram::programType), equal to the stage each binds.
inline constexpr int32_t kD3D11VertexProgramKind = 1;
inline constexpr int32_t kD3D11PixelProgramKind = 2;
inline constexpr int32_t kD3D11GeometryProgramKind = 3;
inline constexpr int32_t kD3D11HullProgramKind = 4;
inline constexpr int32_t kD3D11DomainProgramKind = 5;
inline constexpr int32_t kD3D11FogVariants = 4;

// The shader model the text's tag names (0 no tag of renderer type 2, 3 level-9 program, 4, 5), with the
// bytes of its payload in out: each letter pair from 'a' is one byte ((first - 'a') << 4) + (second - 'a')
// modulo 256; characters below 'a' (and bytes from 0x80) are skipped; a lone last letter pairs with the
// text's terminating zero.
int32_t decodeProgramBytecodeText(const char* text, DynamicArray<uint8_t>& out);

// The float truncated towards zero as an integer parameter takes it: NaN gives 0, values beyond the
// integer range its nearest end.
int32_t d3d11TruncateToInteger(float value);

// Writes one constant buffer's parameters from the packed values (a vector takes 16 bytes, integer
// vectors truncated; a matrix takes a count word and its floats, 64 bytes written) into the set's entry;
// returns the position after them.
const uint8_t* uploadProgramParameterValues(const ConstantBufferLayout& layout, const uint8_t* values,
                                            ConstantBufferSet& set, int32_t entry);
// The byte size of a constant buffer holding every parameter of the layout (whole 16-byte registers).
int32_t programConstantBufferSize(const ConstantBufferLayout& layout);

class D3D11GpuProgram : public GpuProgram {
public:
    ~D3D11GpuProgram() override;

    // The shader for the fog mode: variant 0 for no fog; else the variant, built on first request. A
    // variant that cannot be built is remembered and fogDropped set (variant 0 returned). A vertex program
    // builds none while a domain stage is active (the domain program fogs).
    host::ID3D11DeviceChild* getVariant(int32_t fogMode, bool domainStageActive, bool& fogDropped);
    virtual bool createFogVariant(int32_t fogMode);
    // The program's constant buffers written from the packed values and bound at their slots for its
    // stage, then its textures and buffers set.
    virtual void applyParameters(D3D11GraphicsDevice& device, const GpuProgramParameters& parameters,
                                 const uint8_t* values);

    int32_t shaderModel() const { return static_cast<int32_t>(reserved); }
    host::ID3D11DeviceChild* variant(int32_t index) const { return m_variants[index]; }
    uint32_t failedVariants() const { return m_failedVariants; }
    const DynamicArray<uint8_t>& bytecode() const { return m_bytecode; }
    const D3D11InputSignature* inputSignature() const { return m_signature; }

protected:
    explicit D3D11GpuProgram(int32_t kind);
    // Decodes the text and makes variant 0; the error flag is set when that fails.
    void createFromText(const String& text);
    // A native shader of the program's kind from the bytes, or null (the result logged).
    host::ComHolder<host::ID3D11DeviceChild> createNativeShader(const uint8_t* bytes, size_t size) const;

    host::ComHolder<host::ID3D11DeviceChild> m_variants[kD3D11FogVariants];
    DynamicArray<uint8_t> m_bytecode;
    uint32_t m_failedVariants = 0;
    const D3D11InputSignature* m_signature = nullptr;
};

class D3D11VertexProgram final : public D3D11GpuProgram {
public:
    explicit D3D11VertexProgram(const String& text);
};
class D3D11PixelProgram final : public D3D11GpuProgram {
public:
    explicit D3D11PixelProgram(const String& text);
};
class D3D11GeometryProgram final : public D3D11GpuProgram {
public:
    explicit D3D11GeometryProgram(const String& text);
};
class D3D11HullProgram final : public D3D11GpuProgram {
public:
    explicit D3D11HullProgram(const String& text);
};
class D3D11DomainProgram final : public D3D11GpuProgram {
public:
    explicit D3D11DomainProgram(const String& text);
};

// The program class of the tag's kind made from the whole text, or null for a text of no tag of renderer
// type 2.
D3D11GpuProgram* createD3D11GpuProgram(const String& text);

// Installs the shader back end of renderer type 2: Direct3D 11 program texts make these programs.
void installD3D11ShaderBackEnd();

} // namespace vireo
