#pragma once
// The Direct3D 9 device's GPU programs: a vertex or pixel program from its shader assembly text, assembled
// by the layer's assembler and made into a native shader. A model 3 program keeps its text and builds, on
// demand, one variant per fog mode (1 linear, 2 exponential, 3 exponential squared) whose text computes the
// fog itself: the vertex variant writes the clip-space depth to output o9, the pixel variant reads it from
// input v9 and mixes the fog colour in, with the fog constants in the first two registers nothing else
// uses. Also here: how a program's parameter values reach the device's constant caches, and the shader
// back end of renderer type 1 that makes these programs from tagged program texts.

#include "core/containers/String.h"
#include "gfx/device/GpuProgram.h"
#include "host/ComHolder.h"

#include <cstdint>

namespace vireo {

class D3D9GraphicsDevice;
class GpuProgramParameters;
struct ShaderConstantCache;

namespace host {
class ID3DXBuffer;
class IDirect3DVertexShader9;
class IDirect3DPixelShader9;
} // namespace host

// The register that carries the fog coordinate: vertex output o9 and pixel input v9 of a patched program.
inline constexpr int32_t kFogRegister = 9;
// Scales of the fog density in the pixel variants' fog parameters: 2^-(density x scale x z) is
// e^-(density x z), and 2^-((density x scale2 x z)^2) is e^-((density x z)^2).
inline constexpr float kExpFogScale = 1.44269504f;  // 1 / ln 2
inline constexpr float kExp2FogScale = 1.20112241f; // 1 / sqrt(ln 2)
// The built-in matrix slots of a program whose registers bound the fog registers from below.
inline constexpr int32_t kD3D9BuiltinMatrixSlots = 15;

// Program kinds (GpuProgram::programType).
inline constexpr int32_t kD3D9VertexProgramKind = 1;
inline constexpr int32_t kD3D9PixelProgramKind = 2;

// The text assembled, or null: an assembler error is reported once with the shader's name, the error text
// and the whole text.
host::ComHolder<host::ID3DXBuffer> assembleShaderText(const String& text);

// The largest register number n of a declaration ("dcl_<usage> <kindLetter><n>") in the text, or -1.
int32_t highestDeclaredRegister(const char* text, char kindLetter);
// Inserts the declaration line "dcl_fog <registerText>" after the version line (and the line breaks that
// follow it); false when the text ends first.
bool insertLineAfterVersion(String& text, const char* registerText);
// A vs_3_0 text gets a copy of the instruction that writes the position's depth, writing o9 instead;
// other texts are left alone (true). False when o9 is taken or no position write is found.
bool patchVertexProgramFog(String& text);
// A ps_3_0 text: its colour output written to r30, then the fog of the mode (the fog colour in register
// colourRegister, the fog parameters in paramRegister) mixed in and moved to the colour output; other
// texts are left alone (true). False when input v9 is taken or cannot be declared.
bool patchPixelProgramFog(String& text, int32_t fogMode, int32_t colourRegister, int32_t paramRegister);
// One above the highest float register the program uses: its constant parameters, its built-in matrix
// slots (builtinRegisters, kD3D9BuiltinMatrixSlots entries, -1 absent; null: none) and its definitions.
int32_t findFirstFreeConstantRegister(const GpuProgramParameters& parameters, const int32_t* builtinRegisters,
                                      const char* text);
// Writes the constant values of the stream (a vector: 4 floats; any other parameter: a count word and 16
// floats of a column-major matrix, written as 4 rows) into the cache; returns where the texture entries
// begin.
const uint8_t* writeProgramParameters(const GpuProgramParameters& parameters, ShaderConstantCache& cache,
                                      const uint8_t* values);

// What the vertex and pixel programs share: the base shader made from the text (variant 0), the text
// kept for a model 3 program, and the fog variants built from it on first request.
template <typename Shader> class D3D9ShaderProgram : public GpuProgram {
public:
    // 1 vs_1_1, 2 vs_2_0 or ps_2_0, 3 vs_3_0 or ps_3_0 (the base's profile word).
    int32_t profile() const { return static_cast<int32_t>(reserved); }
    const String& sourceText() const { return m_sourceText; }
    Shader* shader(int32_t index) const { return m_shaders[index]; }
    uint32_t failedVariants() const { return m_failedVariants; }

protected:
    // Assembles the text into the base shader at the profile (3 is refused below shader level 30, and
    // keeps the text); false, logged with the kind's name, when the device refuses it.
    bool createBase(const String& text, int32_t textProfile, const char* kindName);
    // True with the shader when the fog mode needs no building: the base shader for no fog or no kept
    // text, the variant once made, or the base shader with unavailable set once the variant failed.
    bool findKnownVariant(int32_t fogMode, Shader*& shader, bool& unavailable) const;
    // The fog mode's variant made from the patched text (patched false: the text could not take the fog),
    // or null with the failure remembered and logged.
    Shader* buildVariant(int32_t fogMode, const String& patchedText, bool patched, const char* kindName);

    String m_sourceText;
    host::ComHolder<Shader> m_shaders[4];
    uint32_t m_failedVariants = 0;
};

class D3D9VertexProgram final : public D3D9ShaderProgram<host::IDirect3DVertexShader9> {
public:
    // Marked failed when the text does not make a shader.
    explicit D3D9VertexProgram(const String& text);
    ~D3D9VertexProgram() override;

    bool create(const String& text);
    // The shader for the fog mode: the base shader for no fog, a text not kept or a variant that failed
    // (then unavailable is set); else the variant, made on first request.
    host::IDirect3DVertexShader9* getVariant(int32_t fogMode, bool& unavailable);
    void applyParameters(D3D9GraphicsDevice& device, const GpuProgramParameters& parameters,
                         const uint8_t* values);
};

class D3D9PixelProgram final : public D3D9ShaderProgram<host::IDirect3DPixelShader9> {
public:
    explicit D3D9PixelProgram(const String& text);
    ~D3D9PixelProgram() override;

    bool create(const String& text);
    // As the vertex program's; the variant's fog registers are found from the parameters (builtinRegisters
    // as findFirstFreeConstantRegister takes them).
    host::IDirect3DPixelShader9* getVariant(int32_t fogMode, const GpuProgramParameters& parameters,
                                            const int32_t* builtinRegisters = nullptr);
    // The parameters' values into the pixel cache, their textures onto their units, and for a kept text
    // under the device's fog the fog colour and parameters into the variant's fog registers.
    void applyParameters(D3D9GraphicsDevice& device, const GpuProgramParameters& parameters,
                         const uint8_t* values);

    int32_t fogRegister(int32_t fogMode) const { return m_fogRegister[fogMode]; }

private:
    int32_t m_fogRegister[4] = {};
};

// Installs the shader back end of renderer type 1: Direct3D 9 program texts make these programs.
void installD3D9ShaderBackEnd();

} // namespace vireo
