// The Direct3D 9 device's vertex and pixel programs, their fog variants, their parameter values and the
// shader back end that makes them.
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"

#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/ProgramLanguageTags.h"
#include "gfx/device/ThreadedGraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/direct3d/d3d9/D3D9ShaderConstants.h"
#include "gfx/direct3d/d3d9/D3D9TextureCombiners.h"
#include "gfx/shaders/GpuProgramParameters.h"
#include "gfx/shaders/ProgramVariants.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/shaders/ShaderProgramBackEnd.h"
#include "gfx/shaders/StageProgramBackEnd.h"
#include "gfx/shaders/compiler/ShaderCompiler.h"
#include "gfx/shaders/compiler/ShaderSyntaxTree.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "host/d3d9/D3D9ShaderAssembler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace vireo {

namespace {

// The declaration prefix, the constant-definition prefix and the position output the engine's model 3
// vertex programs declare.
constexpr const char* kProgramDeclarationPrefix = "dcl_";
// The blank and the letter belong to the prefix, so the register number follows directly and
// integer or boolean definitions ("defi", "defb") do not match.
constexpr const char* kProgramDefinitionPrefix = "def c";
// The comma ties both position names to their use as an instruction's destination. A declaration
// such as "dcl_position o0" ends without one and is passed over.
constexpr const char* kProgramPositionWithDepth = "o0.z,";
constexpr const char* kProgramPositionWhole = "o0,";
// Below this span of fog start to end, linear fog has no slope.
constexpr float kProgramFogSpanEpsilon = 1.0e-5f;

// A text shorter than the token does not match, as the comparison stops at its terminating zero.
bool programBeginsWith(const char* text, const char* token) {
    return std::strncmp(text, token, std::strlen(token)) == 0;
}

String programString(const std::string& text) {
    return String(text.data(), text.size());
}

// The decimal number at text (0 digits: -1).
int32_t programNumberAt(const char* text) {
    if (*text < '0' || *text > '9') {
        return -1;
    }
    long value = 0;
    // The bound stops the loop once the value has six digits, so it stays at 999999 or below and
    // cannot overflow, however long the digit run is.
    while (*text >= '0' && *text <= '9' && value < 100000) {
        value = value * 10 + (*text - '0');
        ++text;
    }
    return static_cast<int32_t>(value);
}

} // namespace

// Returns the bytecode, or null when the assembler gave none. An error is reported only if the
// assembler left a message, so callers have to test the result themselves.
host::ComHolder<host::ID3DXBuffer> assembleShaderText(const String& text) {
    host::ComHolder<host::ID3DXBuffer> bytecode;
    host::ComHolder<host::ID3DXBuffer> errors;
    const host::HRESULT result =
        host::D3DXAssembleShader(text.c_str(), static_cast<uint32_t>(text.size()), nullptr, nullptr,
                                 host::D3DXSHADER_SKIPVALIDATION, bytecode.put(), errors.put());
    if (result == host::D3D_OK && bytecode != nullptr) {
        return bytecode;
    }
    if (errors != nullptr && errors->GetBufferSize() > 0) {
        const std::string errorText(
            static_cast<const char*>(errors->GetBufferPointer()),
            strnlen(static_cast<const char*>(errors->GetBufferPointer()), errors->GetBufferSize()));
        const std::string message = std::string("Direct3D 9 shader assembly failed in '") +
                                    currentShaderName().c_str() + "': " + errorText + "\n" + text.c_str();
        VIREO_REPORT_ERROR(message.c_str());
    }
    return nullptr;
}

// Finds the largest register number that a "dcl_" line gives to one kind of register, or -1 if
// there is none. In "dcl_texcoord4 o7" the usage with its own digit is skipped as part of the
// first word, and the letter 'o' then yields 7.
int32_t highestDeclaredRegister(const char* text, char kindLetter) {
    int32_t highest = -1;
    const size_t prefixLength = std::strlen(kProgramDeclarationPrefix);
    for (const char* at = std::strstr(text, kProgramDeclarationPrefix); at != nullptr;
         at = std::strstr(at, kProgramDeclarationPrefix)) {
        // Moving past the prefix also keeps the next search from finding the same declaration
        // again.
        at += prefixLength;
        while (*at != '\0' && *at != ' ' && *at != '\t' && *at != '\r' && *at != '\n') {
            ++at;
        }
        while (*at == ' ' || *at == '\t') {
            ++at;
        }
        if (*at == kindLetter) {
            const int32_t number = programNumberAt(at + 1);
            highest = number > highest ? number : highest;
        }
    }
    return highest;
}

// Puts a fog declaration on the line below the version: "vs_3_0", a line end and "mov ..." with
// the register "o9" get "dcl_fog o9" between them. A text that ends with its version line is left
// unchanged and gives false.
bool insertLineAfterVersion(String& text, const char* registerText) {
    std::string patched(text.c_str(), text.size());
    // Just after the version token ("vs_3_0").
    size_t at = 6;
    if (at > patched.size()) {
        return false;
    }
    while (at < patched.size() && patched[at] != '\n' && patched[at] != '\r') {
        ++at;
    }
    // Runs of line ends are skipped whole, so both "\n" and "\r\n" work and blank lines stay above
    // the new one.
    while (at < patched.size() && (patched[at] == '\n' || patched[at] == '\r')) {
        ++at;
    }
    if (at >= patched.size()) {
        return false;
    }
    patched.insert(at, std::string("dcl_fog ") + registerText + "\n");
    text = programString(patched);
    return true;
}

// Makes a model 3 vertex program also output its depth for fog, by repeating its position write
// with the fog register as the destination. Other models are left alone and count as success. When
// false comes back the declaration may already have been inserted, so the caller must work on a
// copy and drop it.
bool patchVertexProgramFog(String& text) {
    if (!programBeginsWith(text.c_str(), "vs_3_0")) {
        return true;
    }
    // The fog output needs a register above those the program declares, so a program that already
    // reaches that number cannot be patched.
    if (highestDeclaredRegister(text.c_str(), 'o') >= kFogRegister) {
        return false;
    }
    char fogRegister[8];
    std::snprintf(fogRegister, sizeof(fogRegister), "o%d", kFogRegister);
    if (!insertLineAfterVersion(text, fogRegister)) {
        return false;
    }
    std::string patched(text.c_str(), text.size());
    bool whole = false;
    // A separate write of z is preferred: "dp4 o0.z, c2, v0" is repeated as "dp4 o9, c2, v0".
    // Otherwise the whole write is used, and "mov o0, r0" is repeated as "mov o9, r0.z". The first
    // match decides.
    size_t found = patched.find(kProgramPositionWithDepth);
    size_t nameLength = std::strlen(kProgramPositionWithDepth) - 1; // the name with its selector
    if (found == std::string::npos) {
        found = patched.find(kProgramPositionWhole);
        nameLength = std::strlen(kProgramPositionWhole) - 1;
        whole = true;
    }
    if (found == std::string::npos) {
        return false;
    }
    const size_t lineBegin =
        patched.rfind('\n', found) == std::string::npos ? 0 : patched.rfind('\n', found) + 1;
    // Stopping at '\r' as well keeps the line end out of the copy, so the selector added below
    // directly follows the last operand.
    size_t lineEnd = patched.find_first_of("\r\n", found);
    if (lineEnd == std::string::npos) {
        lineEnd = patched.size();
    }
    std::string copy = patched.substr(lineBegin, lineEnd - lineBegin);
    // The copy writes every component of o9 (the depth, when the original wrote z alone).
    copy.replace(found - lineBegin, nameLength, fogRegister);
    if (whole) {
        // The whole position was written: the copy takes its depth component.
        copy += ".z";
    }
    // A last line without a line end needs one in front of the copy; elsewhere the line end
    // already there closes the copy.
    if (lineEnd == patched.size()) {
        patched += "\n" + copy + "\n";
    } else {
        patched.insert(lineEnd, "\n" + copy);
    }
    text = programString(patched);
    return true;
}

// Adds fog to a model 3 pixel program: colour writes are diverted to a temporary, a fog factor is
// computed in r31.x, and the blended colour is written at the end. The text must leave r30 and r31
// free, the two highest temporaries of the model. As with the vertex patch, other models pass
// unchanged and the text is to be dropped on false.
bool patchPixelProgramFog(String& text, int32_t fogMode, int32_t colourRegister, int32_t paramRegister) {
    if (!programBeginsWith(text.c_str(), "ps_3_0")) {
        return true;
    }
    if (highestDeclaredRegister(text.c_str(), 'v') > 8) {
        return false;
    }
    char fogInput[8];
    std::snprintf(fogInput, sizeof(fogInput), "v%d", kFogRegister);
    if (!insertLineAfterVersion(text, fogInput)) {
        return false;
    }
    std::string patched(text.c_str(), text.size());
    // Both names have three characters, so stepping on by 3 lands right behind the replacement.
    // Selectors survive: "oC0.xyz" becomes "r30.xyz".
    for (size_t at = patched.find("oC0"); at != std::string::npos; at = patched.find("oC0", at + 3)) {
        patched.replace(at, 3, "r30");
    }
    // The appended instructions must begin on a line of their own.
    if (patched.empty() || patched.back() != '\n') {
        patched += '\n';
    }
    char line[128];
    const char* v = fogInput;
    switch (fogMode) {
    // Linear fog is one multiply-add, with the slope in z and the offset in w. For a fog from 10
    // to 30 applyParameters sends -0.05 and 1.5, so a depth of 20 gives a factor of 0.5.
    case 1:
        std::snprintf(line, sizeof(line), "mad_sat r31.x, %s.x, c%d.z, c%d.w\n", v, paramRegister,
                      paramRegister);
        patched += line;
        break;
    // Exponential fog: exp raises 2 to the given power, here minus the scaled density in x times
    // the depth.
    case 2:
        std::snprintf(line, sizeof(line), "mul r31.x, c%d.x, %s.x\nexp_sat r31.x, -r31.x\n", paramRegister,
                      v);
        patched += line;
        break;
    // Squared exponential fog reads its density from y, and the product is squared before it is
    // negated.
    case 3:
        std::snprintf(line, sizeof(line),
                      "mul r31.x, c%d.y, %s.x\nmul r31.x, r31.x, r31.x\nexp_sat r31.x, -r31.x\n",
                      paramRegister, v);
        patched += line;
        break;
    default:
        break;
    }
    if (fogMode >= 1 && fogMode <= 3) {
        // A factor of 1 keeps the program's colour and 0 gives the fog colour. The mask leaves
        // alpha as the program wrote it.
        std::snprintf(line, sizeof(line), "lrp r30.xyz, r31.x, r30, c%d\n", colourRegister);
        patched += line;
    }
    // Needed whatever the mode, since the program's own writes to oC0 now end in r30.
    patched += "mov oC0, r30\n";
    text = programString(patched);
    return true;
}

// Returns the register after the highest one taken by a parameter, a built-in matrix or a constant
// defined in the text, or 0 when none is taken. A two-element array of four-row matrices at c10
// ends at c17; with a built-in matrix at c20 and a "def c30" the result is 31.
int32_t findFirstFreeConstantRegister(const GpuProgramParameters& parameters, const int32_t* builtinRegisters,
                                      const char* text) {
    int32_t highest = -1;
    for (const ValueParameter& value : parameters.globalValues) {
        // A vector takes one register per element, a matrix one per row of each element.
        const int32_t elements = value.arraySize > 1 ? value.arraySize : 1;
        const int32_t rows = value.rowCount > 1 ? value.rowCount : 1;
        const int32_t last = value.index + elements * rows - 1;
        highest = last > highest ? last : highest;
    }
    if (builtinRegisters != nullptr) {
        for (int32_t slot = 0; slot < kD3D9BuiltinMatrixSlots; ++slot) {
            // A built-in matrix fills four registers from its first one, and a negative entry
            // means that the slot is not used.
            if (builtinRegisters[slot] >= 0 && builtinRegisters[slot] + 3 > highest) {
                highest = builtinRegisters[slot] + 3;
            }
        }
    }
    const size_t prefixLength = std::strlen(kProgramDefinitionPrefix);
    for (const char* at = std::strstr(text, kProgramDefinitionPrefix); at != nullptr;
         at = std::strstr(at + prefixLength, kProgramDefinitionPrefix)) {
        const int32_t number = programNumberAt(at + prefixLength);
        highest = number > highest ? number : highest;
    }
    return highest + 1;
}

// Walks the value block in the order of globalValues, so the block must have been written in that
// same order. The returned pointer is where the texture records begin, from which applyParameters
// goes on reading.
const uint8_t* writeProgramParameters(const GpuProgramParameters& parameters, ShaderConstantCache& cache,
                                      const uint8_t* values) {
    const uint8_t* at = values;
    for (const ValueParameter& value : parameters.globalValues) {
        if (value.rowCount == 1 && value.arraySize <= 1) {
            float vector[4];
            // Copied out, because a matrix's leading count word can leave the floats after it at
            // any four-byte offset.
            std::memcpy(vector, at, sizeof(vector));
            ShaderConstantCache::setRegisters(cache, value.index, vector, 1);
            at += kVectorValueBytes;
            continue;
        }
        // A count word and the slot's 16 floats, column-major: written as four rows.
        float matrix[16];
        std::memcpy(matrix, at + sizeof(uint32_t), sizeof(matrix));
        float rows[16];
        for (int row = 0; row < 4; ++row) {
            for (int column = 0; column < 4; ++column) {
                // The shader takes one row per register, so the matrix is transposed: element 12,
                // row 0 of the last column, ends up in rows[3].
                rows[row * 4 + column] = matrix[column * 4 + row];
            }
        }
        ShaderConstantCache::setRegisters(cache, value.index, rows, 4);
        at += kMatrixValueBytes;
    }
    return at;
}

// ---- what both kinds share ----

namespace {

// The two overloads let the class template create either kind of shader, chosen by the type of the
// output pointer.
host::HRESULT programCreateShader(host::IDirect3DDevice9* device, const uint32_t* code,
                                  host::IDirect3DVertexShader9** shader) {
    return device->CreateVertexShader(code, shader);
}

host::HRESULT programCreateShader(host::IDirect3DDevice9* device, const uint32_t* code,
                                  host::IDirect3DPixelShader9** shader) {
    return device->CreatePixelShader(code, shader);
}

} // namespace

template <typename Shader>
bool D3D9ShaderProgram<Shader>::createBase(const String& text, int32_t textProfile, const char* kindName) {
    if (textProfile == 3 && getGraphicsCaps().shaderLevel < 30) {
        return false;
    }
    reserved = static_cast<uint32_t>(textProfile);
    host::IDirect3DDevice9* native = getD3D9Device();
    if (native == nullptr) {
        return false;
    }
    const host::ComHolder<host::ID3DXBuffer> bytecode = assembleShaderText(text);
    if (bytecode == nullptr) {
        return false;
    }
    const host::HRESULT result = programCreateShader(
        native, static_cast<const uint32_t*>(bytecode->GetBufferPointer()), m_shaders[0].put());
    if (result != host::D3D_OK) {
        logPrintf("Direct3D 9: a %s program could not be created (%s):\n%s\n", kindName,
                  d3d9ResultName(result), text.c_str());
        m_shaders[0] = nullptr;
        return false;
    }
    // Only model 3 programs get fog variants, so only they keep their text. An empty m_sourceText
    // therefore tells the other methods that there is nothing to patch.
    if (textProfile == 3) {
        m_sourceText = text;
    }
    return true;
}

template <typename Shader>
bool D3D9ShaderProgram<Shader>::findKnownVariant(int32_t fogMode, Shader*& shader, bool& unavailable) const {
    unavailable = false;
    shader = m_shaders[0];
    if (fogMode <= 0 || fogMode > 3 || m_sourceText.empty()) {
        return true;
    }
    if (m_shaders[fogMode] != nullptr) {
        shader = m_shaders[fogMode];
        return true;
    }
    // Bit fogMode records the failed attempt, so for mode 2 the value 4 is tested.
    unavailable = (m_failedVariants >> fogMode & 1u) != 0;
    return unavailable;
}

template <typename Shader>
Shader* D3D9ShaderProgram<Shader>::buildVariant(int32_t fogMode, const String& patchedText, bool patched,
                                                const char* kindName) {
    host::IDirect3DDevice9* native = getD3D9Device();
    const host::ComHolder<host::ID3DXBuffer> bytecode =
        native != nullptr && patched ? assembleShaderText(patchedText) : host::ComHolder<host::ID3DXBuffer>();
    if (bytecode != nullptr) {
        const host::HRESULT result = programCreateShader(
            native, static_cast<const uint32_t*>(bytecode->GetBufferPointer()), m_shaders[fogMode].put());
        if (result == host::D3D_OK) {
            return m_shaders[fogMode];
        }
        m_shaders[fogMode] = nullptr;
        logPrintf("Direct3D 9: the fog variant %d of a %s program could not be created (%s):\n%s\n", fogMode,
                  kindName, d3d9ResultName(result), patchedText.c_str());
    }
    // Marked for every way of failing, a missing device included, so the costly patching and
    // assembling is not repeated on each draw.
    m_failedVariants |= 1u << fogMode;
    return nullptr;
}

// The member templates are defined here and not in the header, so both kinds must be instantiated
// here for other code to link with them.
template class D3D9ShaderProgram<host::IDirect3DVertexShader9>;
template class D3D9ShaderProgram<host::IDirect3DPixelShader9>;

// ---- vertex programs ----

D3D9VertexProgram::D3D9VertexProgram(const String& text) {
    programType = kD3D9VertexProgramKind;
    // A constructor cannot return the result, so creators have to look at failed before they use
    // the program.
    if (!create(text)) {
        failed = true;
    }
}

D3D9VertexProgram::~D3D9VertexProgram() = default;

bool D3D9VertexProgram::create(const String& text) {
    const char* at = text.c_str();
    // A text that names neither vs_3_0 nor vs_1_1 is taken as model 2.
    const int32_t textProfile = programBeginsWith(at, "vs_3_0") ? 3 : programBeginsWith(at, "vs_1_1") ? 1 : 2;
    return createBase(text, textProfile, "vertex");
}

host::IDirect3DVertexShader9* D3D9VertexProgram::getVariant(int32_t fogMode, bool& unavailable) {
    host::IDirect3DVertexShader9* known = nullptr;
    if (findKnownVariant(fogMode, known, unavailable)) {
        return known;
    }
    String patched = m_sourceText;
    // Only the copy is patched; m_sourceText stays as it was for the other fog modes. The vertex
    // patch does not depend on the mode.
    const bool fogged = patchVertexProgramFog(patched);
    if (host::IDirect3DVertexShader9* variant = buildVariant(fogMode, patched, fogged, "vertex")) {
        return variant;
    }
    // The plain shader still draws, and the flag tells the caller that it carries no fog output.
    unavailable = true;
    return m_shaders[0];
}

void D3D9VertexProgram::applyParameters(D3D9GraphicsDevice& device, const GpuProgramParameters& parameters,
                                        const uint8_t* values) {
    // Numeric values come first in the block and the texture records follow at the returned
    // position.
    const uint8_t* at = writeProgramParameters(parameters, device.vertexConstants(), values);
    // The texture records are the last part of the block, so they can be left unread where vertex
    // programs cannot sample textures.
    if (getD3D9Caps().hasVertexTextureFetch == 0) {
        return;
    }
    for (const TextureParameter& texture : parameters.textureParameters) {
        TextureUnitRecord record;
        std::memcpy(&record, at, sizeof(record));
        device.setTexture(1, texture.index, 0, record.textureId, static_cast<int32_t>(record.flags & 0xFu),
                          0.0f);
        at += kTextureValueBytes;
    }
}

// ---- pixel programs ----

D3D9PixelProgram::D3D9PixelProgram(const String& text) {
    programType = kD3D9PixelProgramKind;
    if (!create(text)) {
        failed = true;
    }
}

D3D9PixelProgram::~D3D9PixelProgram() = default;

bool D3D9PixelProgram::create(const String& text) {
    return createBase(text, programBeginsWith(text.c_str(), "ps_3_0") ? 3 : 2, "pixel");
}

// Returns the shader for the fog mode and builds it on first use. If that does not succeed, the
// plain shader is returned.
host::IDirect3DPixelShader9* D3D9PixelProgram::getVariant(int32_t fogMode,
                                                          const GpuProgramParameters& parameters,
                                                          const int32_t* builtinRegisters) {
    host::IDirect3DPixelShader9* known = nullptr;
    bool unavailable = false;
    if (findKnownVariant(fogMode, known, unavailable)) {
        return known;
    }
    const int32_t colourRegister =
        findFirstFreeConstantRegister(parameters, builtinRegisters, m_sourceText.c_str());
    // Remembered for each mode, because applyParameters must write the fog constants to the
    // registers this text was patched with: colour here, parameters in the one after it.
    m_fogRegister[fogMode] = colourRegister;
    String patched = m_sourceText;
    const bool fogged = patchPixelProgramFog(patched, fogMode, colourRegister, colourRegister + 1);
    host::IDirect3DPixelShader9* variant = buildVariant(fogMode, patched, fogged, "pixel");
    return variant != nullptr ? variant : m_shaders[0].get();
}

void D3D9PixelProgram::applyParameters(D3D9GraphicsDevice& device, const GpuProgramParameters& parameters,
                                       const uint8_t* values) {
    const uint8_t* at = writeProgramParameters(parameters, device.pixelConstants(), values);
    for (const TextureParameter& texture : parameters.textureParameters) {
        TextureUnitRecord record;
        std::memcpy(&record, at, sizeof(record));
        device.setTexture(2, texture.index, 0, record.textureId, static_cast<int32_t>(record.flags & 0xFu),
                          record.mipBias);
        at += kTextureValueBytes;
    }
    const int32_t mode = device.fog.mode;
    // The plain shader is in use in these cases and has no fog registers to fill.
    if (m_sourceText.empty() || mode <= 0 || mode > 3 || (m_failedVariants >> mode & 1u) != 0) {
        return;
    }
    // Set by getVariant, so the variant of this mode has to be requested before its parameters are
    // applied.
    const int32_t colourRegister = m_fogRegister[mode];
    const ConstantWriteTarget target = device.constantWriteTarget();
    const float colour[4] = {device.fog.color.r, device.fog.color.g, device.fog.color.b, device.fog.color.a};
    ShaderConstantCache::setVector(target, kD3D9PixelProgramKind, colourRegister, colour);
    // The layout must match what patchPixelProgramFog reads: x for exponential, y for squared
    // exponential, z and w for linear fog.
    float fogParameters[4] = {device.fog.density * kExpFogScale, device.fog.density * kExp2FogScale, 0.0f,
                              0.0f};
    const float span = device.fog.end - device.fog.start;
    // The check keeps the divisions away from a span at or near zero; z and w then stay 0.
    if (mode == 1 && std::fabs(span) > kProgramFogSpanEpsilon) {
        fogParameters[2] = -1.0f / span;
        fogParameters[3] = device.fog.end / span;
    }
    ShaderConstantCache::setVector(target, kD3D9PixelProgramKind, colourRegister + 1, fogParameters);
}

// ---- the shader back end of renderer type 1 ----

namespace {

// The assembly text after the language tag and the blanks and line ends that follow it.
const char* programTextAfterTag(const char* text, const ProgramLanguageTag& tag) {
    const char* at = text + tag.length;
    while (*at == ' ' || *at == '\t' || *at == '\r' || *at == '\n') {
        ++at;
    }
    return at;
}

// A pass's texture stages (copied: the record points at them) and their combiner record.
class D3D9FixedFunctionProgram final : public GpuProgram {
public:
    // The combiner record points into this vector, so it must not be resized or reassigned once
    // the record exists.
    std::vector<TextureStage> stages;
    D3D9TextureCombiners* combiners = nullptr;
};

// Programs are made and freed holding the device; bindings reach it through setResolvedStagePrograms,
// which a front end records for its render thread. Stage slots 1 and 2: the vertex and pixel programs.
class D3D9ShaderBackEnd final : public StageProgramBackEnd<D3D9GraphicsDevice, 1, 2> {
public:
    // Returns null for a text without a Direct3D 9 language tag. A program the device refused is
    // still returned, with failed set and an error in the output, so the caller has an object to
    // free in that case too.
    GpuProgram* createShaderProgram(GraphicsDevice* device, const SubProgramNode& node,
                                    GpuProgramOutput& output) override {
        const char* text = node.programText.c_str();
        const ProgramLanguageTag* tag = findProgramLanguageTag(text);
        if (tag == nullptr || tag->group != ProgramLanguageGroup::Direct3D9) {
            return nullptr;
        }
        // Taken before the constructors run, since they create native shaders on the device.
        BackEndScope hold(device);
        const String assembly(programTextAfterTag(text, *tag));
        GpuProgram* program = nullptr;
        if (std::strncmp(tag->text, "#d9v", 4) == 0) {
            program = new D3D9VertexProgram(assembly);
        } else {
            program = new D3D9PixelProgram(assembly);
        }
        if (program->failed) {
            output.errors.pushBack(String("the Direct3D 9 device refused the program"));
        }
        return program;
    }

    // A pass without programs: its stages' combiners (the primary colour from the vertices when the pass
    // lights or colours them, the specular colour added with separate specular).
    GpuProgram* createFixedFunctionProgram(GraphicsDevice* device, int32_t stageCount,
                                           const TextureStage* stages, const PropertySheet* sheet,
                                           bool primaryColor, bool separateSpecular) override {
        BackEndScope hold(device);
        auto* d3d9 = dynamic_cast<D3D9GraphicsDevice*>(hold.backEnd());
        if (d3d9 == nullptr || stageCount < 0 || (stageCount > 0 && stages == nullptr)) {
            return nullptr;
        }
        auto* program = new D3D9FixedFunctionProgram();
        // Copied before the combiners are made, so that they point at the program's own stages and
        // not at the caller's array.
        program->stages.assign(stages, stages + stageCount);
        program->combiners = d3d9->createTextureCombiners(stageCount, program->stages.data(), sheet,
                                                          primaryColor, separateSpecular);
        if (program->combiners == nullptr) {
            delete program;
            return nullptr;
        }
        return program;
    }
    // Freed once no recorded bind of it is pending.
    void destroyFixedFunctionProgram(GraphicsDevice*, GpuProgram* program) override {
        // Has to come first: the render thread may still have a bind queued that uses this
        // program's combiners.
        drainRenderThread(getGraphicsDevice());
        auto* fixed = static_cast<D3D9FixedFunctionProgram*>(program);
        // Goes before the delete, while the stages that the record points at still exist.
        D3D9GraphicsDevice::destroyTextureCombiners(&fixed->combiners);
        delete fixed;
    }
    // The stages' textures and colours resolved from the sheet; the device binds them when no pixel program
    // is in force.
    void setFixedFunctionProgram(GraphicsDevice* device, GpuProgram* program,
                                 const PropertySheet* sheet) override {
        if (realDevice(device) == nullptr || program == nullptr) {
            return;
        }
        const D3D9TextureCombiners* combiners = static_cast<D3D9FixedFunctionProgram*>(program)->combiners;
        if (combiners == nullptr) {
            return;
        }
        // The values are resolved into the shared slot first; the call after it passes them on to
        // the device.
        D3D9GraphicsDevice::resolveTextureCombiners(*combiners, sheet, m_values[0]);
        setFixedFunctionValues(device);
    }
};

} // namespace

void installD3D9ShaderBackEnd() {
    // Static, because the registry keeps the address and the object must outlive this call.
    static D3D9ShaderBackEnd backEnd;
    setShaderProgramBackEnd(kRendererDirect3D9, &backEnd);
}

} // namespace vireo
