// The drawing half's programs: translated stage programs compiled into shader objects, linked in pairs on
// first use and kept, and fed for each draw: vertex elements bound to the program's inputs by usage and
// index, the stages' constant registers uploaded to their uniform arrays, samplers bound to their units,
// the position fix-up that keeps the fixed-function draws' mapping, and the fog uniforms from the states.
#include "core/memory/MemoryLabel.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d9/D3D9GlDevice.h"
#include "host/d3d9/D3D9GlFunctions.h"
#include "host/d3d9/D3D9HostInternal.h"

#include <cstdio>
#include <cstring>

namespace vireo::host {

namespace {

constexpr uint32_t kProgGlFragmentShader = 0x8B30;
constexpr uint32_t kProgGlVertexShader = 0x8B31;
constexpr uint32_t kProgGlCompileStatus = 0x8B81;
constexpr uint32_t kProgGlLinkStatus = 0x8B82;
constexpr uint32_t kProgGlArrayBuffer = 0x8892;
constexpr uint32_t kProgGlFloat = 0x1406;
constexpr uint32_t kProgGlHalfFloat = 0x140B;
constexpr uint32_t kProgGlUnsignedByte = 0x1401;
constexpr int32_t kProgGlBgra = 0x80E1;
constexpr uint32_t kProgGlTexture0 = 0x84C0;
constexpr uint32_t kProgGlTexture2D = 0x0DE1;
constexpr uint32_t kProgGlTexture3D = 0x806F;
constexpr uint32_t kProgGlTextureCubeMap = 0x8513;

// Vertex samplers sit on the units after the pixel samplers'.
constexpr uint32_t kProgVertexSamplerUnit = kD3D9GlPixelSamplers;
// The generic attribute locations: a program's input v<n> is location n.
constexpr uint32_t kProgAttributeLocations = 16;

// The layer's own vertex program, for a pixel program drawn without one: positions as the fixed-function
// draws place them, the first colour and the texture coordinates handed on, no vertex fog.
const char* const kProgStandInVertexSource =
    "#version 130\n"
    "uniform vec4 d3d_posFixup;\n"
    "in vec4 d3d_v0;\nin vec4 d3d_v1;\n"
    "in vec4 d3d_v2;\nin vec4 d3d_v3;\nin vec4 d3d_v4;\nin vec4 d3d_v5;\n"
    "in vec4 d3d_v6;\nin vec4 d3d_v7;\nin vec4 d3d_v8;\nin vec4 d3d_v9;\n"
    "out vec4 d3d_COLOR0;\nout vec4 d3d_COLOR1;\nout float d3d_FOG;\n"
    "out vec4 d3d_TEXCOORD0;\nout vec4 d3d_TEXCOORD1;\nout vec4 d3d_TEXCOORD2;\nout vec4 d3d_TEXCOORD3;\n"
    "out vec4 d3d_TEXCOORD4;\nout vec4 d3d_TEXCOORD5;\nout vec4 d3d_TEXCOORD6;\nout vec4 d3d_TEXCOORD7;\n"
    "out vec4 d3d_TEXCOORD8;\nout vec4 d3d_TEXCOORD9;\n"
    "void main() {\n"
    "    d3d_COLOR0 = clamp(d3d_v1, 0.0, 1.0);\n    d3d_COLOR1 = vec4(0.0);\n    d3d_FOG = 1.0;\n"
    "    d3d_TEXCOORD0 = d3d_v2;\n    d3d_TEXCOORD1 = d3d_v3;\n    d3d_TEXCOORD2 = d3d_v4;\n"
    "    d3d_TEXCOORD3 = d3d_v5;\n    d3d_TEXCOORD4 = d3d_v6;\n    d3d_TEXCOORD5 = d3d_v7;\n"
    "    d3d_TEXCOORD6 = d3d_v8;\n    d3d_TEXCOORD7 = d3d_v9;\n"
    "    d3d_TEXCOORD8 = vec4(0.0);\n    d3d_TEXCOORD9 = vec4(0.0);\n"
    "    gl_Position = vec4(d3d_v0.xy * d3d_posFixup.xy + d3d_posFixup.zw * d3d_v0.w,\n"
    "                       2.0 * d3d_v0.z - d3d_v0.w, d3d_v0.w);\n"
    "}\n";

// The components, type and normalisation of a declaration type as a generic attribute; false for a type
// that has none.
bool progAttributeFormat(uint8_t type, int32_t* size, uint32_t* glType, bool* normalized) {
    *normalized = false;
    switch (type) {
    case D3DDECLTYPE_FLOAT1:
    case D3DDECLTYPE_FLOAT2:
    case D3DDECLTYPE_FLOAT3:
    case D3DDECLTYPE_FLOAT4:
        *size = static_cast<int32_t>(type - D3DDECLTYPE_FLOAT1) + 1;
        *glType = kProgGlFloat;
        return true;
    case D3DDECLTYPE_FLOAT16_2:
    case D3DDECLTYPE_FLOAT16_4:
        *size = type == D3DDECLTYPE_FLOAT16_2 ? 2 : 4;
        *glType = kProgGlHalfFloat;
        return true;
    case D3DDECLTYPE_D3DCOLOR:
        // Blue, green, red and alpha bytes, read in that order as the colour's red .. alpha.
        *size = kProgGlBgra;
        *glType = kProgGlUnsignedByte;
        *normalized = true;
        return true;
    case D3DDECLTYPE_UBYTE4:
        *size = 4;
        *glType = kProgGlUnsignedByte;
        return true;
    default:
        return false;
    }
}

uint32_t progTextureTarget(D3DRESOURCETYPE type) {
    return type == D3DRTYPE_CUBETEXTURE     ? kProgGlTextureCubeMap
           : type == D3DRTYPE_VOLUMETEXTURE ? kProgGlTexture3D
                                            : kProgGlTexture2D;
}

uint32_t progSamplerTarget(uint32_t textureType) {
    return textureType == 3 ? kProgGlTextureCubeMap : textureType == 4 ? kProgGlTexture3D : kProgGlTexture2D;
}

float progByte(uint32_t colour, uint32_t shift) {
    return static_cast<float>((colour >> shift) & 0xFFu) / 255.0f;
}

float progFloatState(const uint32_t* states, D3DRENDERSTATETYPE state) {
    float value = 0.0f;
    std::memcpy(&value, &states[state], sizeof(value));
    return value;
}

// The translator's fog mode for the recorded fog states: 0 none, 1 the vertex program's fog factor, 2
// linear, 3 exponential, 4 exponential squared (the last three on the fragment's depth). Without a vertex
// program of the caller's, vertex fog is computed per fragment in the vertex fog mode.
float progFogMode(const uint32_t* states, bool callerVertexProgram) {
    if (states[D3DRS_FOGENABLE] == 0) {
        return 0.0f;
    }
    uint32_t mode = states[D3DRS_FOGTABLEMODE];
    if (mode == D3DFOG_NONE) {
        if (callerVertexProgram) {
            return 1.0f;
        }
        mode = states[D3DRS_FOGVERTEXMODE];
    }
    switch (mode) {
    case D3DFOG_LINEAR:
        return 2.0f;
    case D3DFOG_EXP:
        return 3.0f;
    case D3DFOG_EXP2:
        return 4.0f;
    default:
        return 0.0f;
    }
}

} // namespace

// A linked pair and where its uniforms are.
struct D3D9GlDevice::LinkedProgram {
    const D3D9GlShader* vertex = nullptr;
    const D3D9GlShader* pixel = nullptr;
    uint32_t program = 0;
    int32_t vertexFloats = -1;
    int32_t vertexIntegers = -1;
    int32_t vertexBooleans = -1;
    int32_t pixelFloats = -1;
    int32_t pixelIntegers = -1;
    int32_t pixelBooleans = -1;
    int32_t posFixup = -1;
    int32_t fogColor = -1;
    int32_t fogParams = -1;
};

bool D3D9GlDevice::loadProgramFunctions() {
    Functions& f = *m_functions;
    return d3d9GlResolve(f.createShader, "glCreateShader") &&
           d3d9GlResolve(f.shaderSource, "glShaderSource") &&
           d3d9GlResolve(f.compileShader, "glCompileShader") &&
           d3d9GlResolve(f.getShaderiv, "glGetShaderiv") &&
           d3d9GlResolve(f.getShaderInfoLog, "glGetShaderInfoLog") &&
           d3d9GlResolve(f.deleteShader, "glDeleteShader") &&
           d3d9GlResolve(f.createProgram, "glCreateProgram") &&
           d3d9GlResolve(f.attachShader, "glAttachShader") &&
           d3d9GlResolve(f.bindAttribLocation, "glBindAttribLocation") &&
           d3d9GlResolve(f.linkProgram, "glLinkProgram") && d3d9GlResolve(f.getProgramiv, "glGetProgramiv") &&
           d3d9GlResolve(f.getProgramInfoLog, "glGetProgramInfoLog") &&
           d3d9GlResolve(f.deleteProgram, "glDeleteProgram") && d3d9GlResolve(f.useProgram, "glUseProgram") &&
           d3d9GlResolve(f.getUniformLocation, "glGetUniformLocation") &&
           d3d9GlResolve(f.uniform1i, "glUniform1i") && d3d9GlResolve(f.uniform1iv, "glUniform1iv") &&
           d3d9GlResolve(f.uniform4fv, "glUniform4fv") && d3d9GlResolve(f.uniform4iv, "glUniform4iv") &&
           d3d9GlResolve(f.enableVertexAttribArray, "glEnableVertexAttribArray") &&
           d3d9GlResolve(f.disableVertexAttribArray, "glDisableVertexAttribArray") &&
           d3d9GlResolve(f.vertexAttribPointer, "glVertexAttribPointer") &&
           d3d9GlResolve(f.vertexAttrib4f, "glVertexAttrib4f");
}

D3D9GlShader* D3D9GlDevice::createShader(const D3D9TranslatedShader& translated) {
    if (translated.source.empty() || !makeCurrent()) {
        return nullptr;
    }
    const Functions& f = *m_functions;
    const uint32_t name = f.createShader(translated.pixel ? kProgGlFragmentShader : kProgGlVertexShader);
    if (name == 0) {
        return nullptr;
    }
    const char* text = translated.source.data();
    f.shaderSource(name, 1, &text, nullptr);
    f.compileShader(name);
    int32_t compiled = 0;
    f.getShaderiv(name, kProgGlCompileStatus, &compiled);
    if (compiled == 0) {
        char message[512] = {};
        f.getShaderInfoLog(name, static_cast<int32_t>(sizeof(message)), nullptr, message);
        logPrintf("Direct3D 9 layer: the OpenGL driver refuses a translated %s program: %s\n",
                  translated.pixel ? "pixel" : "vertex", message);
        f.deleteShader(name);
        return nullptr;
    }
    D3D9GlShader* shader = VIREO_NEW(D3D9GlShader, kMemLabelHostD3D9);
    shader->shader = name;
    shader->pixel = translated.pixel;
    shader->inputs = DynamicArray<D3D9ShaderInput>(kMemLabelHostD3D9);
    shader->samplers = DynamicArray<D3D9ShaderSampler>(kMemLabelHostD3D9);
    for (const D3D9ShaderInput& input : translated.inputs) {
        shader->inputs.pushBack(input);
    }
    for (const D3D9ShaderSampler& sampler : translated.samplers) {
        shader->samplers.pushBack(sampler);
    }
    return shader;
}

void D3D9GlDevice::destroyShader(D3D9GlShader* shader) {
    if (shader == nullptr) {
        return;
    }
    const bool current = makeCurrent();
    for (size_t i = m_programs.size(); i > 0; --i) {
        LinkedProgram* linked = m_programs[i - 1];
        if (linked->vertex == shader || linked->pixel == shader) {
            if (current && linked->program != 0) {
                m_functions->deleteProgram(linked->program);
            }
            VIREO_DELETE(linked, kMemLabelHostD3D9);
            m_programs.erase(i - 1, i);
        }
    }
    if (current) {
        m_functions->deleteShader(shader->shader);
    }
    VIREO_DELETE(shader, kMemLabelHostD3D9);
}

const D3D9GlShader* D3D9GlDevice::standInVertexShader() {
    if (m_standInVertex != nullptr || m_standInFailed) {
        return m_standInVertex;
    }
    D3D9TranslatedShader standIn;
    for (const char* c = kProgStandInVertexSource; *c != '\0'; ++c) {
        standIn.source.pushBack(*c);
    }
    standIn.source.pushBack('\0');
    standIn.inputs.pushBack(D3D9ShaderInput{0, D3DDECLUSAGE_POSITION, 0});
    standIn.inputs.pushBack(D3D9ShaderInput{1, D3DDECLUSAGE_COLOR, 0});
    for (uint32_t set = 0; set < 8; ++set) {
        standIn.inputs.pushBack(D3D9ShaderInput{2 + set, D3DDECLUSAGE_TEXCOORD, set});
    }
    m_standInVertex = createShader(standIn);
    m_standInFailed = m_standInVertex == nullptr;
    return m_standInVertex;
}

const D3D9GlDevice::LinkedProgram* D3D9GlDevice::findOrLinkProgram(const D3D9GlShader* vertex,
                                                                   const D3D9GlShader* pixel) {
    for (const LinkedProgram* linked : m_programs) {
        if (linked->vertex == vertex && linked->pixel == pixel) {
            return linked->program != 0 ? linked : nullptr;
        }
    }
    const Functions& f = *m_functions;
    LinkedProgram* linked = VIREO_NEW(LinkedProgram, kMemLabelHostD3D9);
    linked->vertex = vertex;
    linked->pixel = pixel;
    m_programs.pushBack(linked);
    d3d9CountProgramLinked();
    const uint32_t program = f.createProgram();
    if (program == 0) {
        return nullptr;
    }
    f.attachShader(program, vertex->shader);
    if (pixel != nullptr) {
        f.attachShader(program, pixel->shader);
    }
    for (const D3D9ShaderInput& input : vertex->inputs) {
        if (input.reg < kProgAttributeLocations) {
            char name[16];
            std::snprintf(name, sizeof(name), "d3d_v%u", input.reg);
            f.bindAttribLocation(program, input.reg, name);
        }
    }
    f.linkProgram(program);
    int32_t linkedStatus = 0;
    f.getProgramiv(program, kProgGlLinkStatus, &linkedStatus);
    if (linkedStatus == 0) {
        char message[512] = {};
        f.getProgramInfoLog(program, static_cast<int32_t>(sizeof(message)), nullptr, message);
        logPrintf("Direct3D 9 layer: a vertex and pixel program pair does not link: %s\n", message);
        f.deleteProgram(program);
        return nullptr;
    }
    linked->program = program;
    linked->vertexFloats = f.getUniformLocation(program, "d3d_vc");
    linked->vertexIntegers = f.getUniformLocation(program, "d3d_vi");
    linked->vertexBooleans = f.getUniformLocation(program, "d3d_vb");
    linked->pixelFloats = f.getUniformLocation(program, "d3d_pc");
    linked->pixelIntegers = f.getUniformLocation(program, "d3d_pi");
    linked->pixelBooleans = f.getUniformLocation(program, "d3d_pb");
    linked->posFixup = f.getUniformLocation(program, "d3d_posFixup");
    linked->fogColor = f.getUniformLocation(program, "d3d_fogColor");
    linked->fogParams = f.getUniformLocation(program, "d3d_fogParams");
    // Samplers never move: each names its unit once.
    f.useProgram(program);
    for (const D3D9GlShader* stage : {vertex, pixel}) {
        if (stage == nullptr) {
            continue;
        }
        for (const D3D9ShaderSampler& sampler : stage->samplers) {
            char name[16];
            std::snprintf(name, sizeof(name), "%s%u", stage->pixel ? "d3d_ps" : "d3d_vs", sampler.reg);
            const int32_t location = f.getUniformLocation(program, name);
            if (location >= 0) {
                f.uniform1i(location, static_cast<int32_t>(
                                          stage->pixel ? sampler.reg : kProgVertexSamplerUnit + sampler.reg));
            }
        }
    }
    f.useProgram(0);
    return linked;
}

bool D3D9GlDevice::applyProgram(const D3D9GlProgramDraw& programs, const D3D9GlVertexInput* inputs,
                                uint32_t inputCount, const uint32_t* renderStates) {
    const D3D9GlShader* vertex = programs.vertex != nullptr ? programs.vertex : standInVertexShader();
    if (vertex == nullptr) {
        return false;
    }
    const LinkedProgram* linked = findOrLinkProgram(vertex, programs.pixel);
    if (linked == nullptr) {
        return false;
    }
    const Functions& f = *m_functions;
    f.useProgram(linked->program);
    // Inputs by usage and index; an input the declaration does not feed reads a constant (colours white).
    for (const D3D9ShaderInput& input : vertex->inputs) {
        if (input.reg >= kProgAttributeLocations) {
            continue;
        }
        const D3D9GlVertexInput* element = nullptr;
        for (uint32_t i = 0; i < inputCount && element == nullptr; ++i) {
            if (inputs[i].usage == input.usage && inputs[i].usageIndex == input.usageIndex) {
                element = &inputs[i];
            }
        }
        int32_t size = 0;
        uint32_t type = 0;
        bool normalized = false;
        if (element != nullptr && progAttributeFormat(element->type, &size, &type, &normalized)) {
            f.bindBuffer(kProgGlArrayBuffer, element->buffer);
            f.vertexAttribPointer(input.reg, size, type, normalized ? 1 : 0, element->stride,
                                  reinterpret_cast<const void*>(element->offset));
            f.enableVertexAttribArray(input.reg);
            m_enabledAttributes |= 1u << input.reg;
        } else {
            const float fill = input.usage == D3DDECLUSAGE_COLOR ? 1.0f : 0.0f;
            f.vertexAttrib4f(input.reg, fill, fill, fill, 1.0f);
        }
    }
    f.bindBuffer(kProgGlArrayBuffer, 0);
    // Constants.
    if (linked->vertexFloats >= 0 && programs.vertexFloats != nullptr) {
        f.uniform4fv(linked->vertexFloats, static_cast<int32_t>(programs.vertexFloatCount),
                     programs.vertexFloats);
    }
    if (linked->vertexIntegers >= 0 && programs.vertexIntegers != nullptr) {
        f.uniform4iv(linked->vertexIntegers, 16, programs.vertexIntegers);
    }
    if (linked->vertexBooleans >= 0 && programs.vertexBooleans != nullptr) {
        f.uniform1iv(linked->vertexBooleans, 16, programs.vertexBooleans);
    }
    if (linked->pixelFloats >= 0 && programs.pixelFloats != nullptr) {
        f.uniform4fv(linked->pixelFloats, static_cast<int32_t>(programs.pixelFloatCount),
                     programs.pixelFloats);
    }
    if (linked->pixelIntegers >= 0 && programs.pixelIntegers != nullptr) {
        f.uniform4iv(linked->pixelIntegers, 16, programs.pixelIntegers);
    }
    if (linked->pixelBooleans >= 0 && programs.pixelBooleans != nullptr) {
        f.uniform1iv(linked->pixelBooleans, 16, programs.pixelBooleans);
    }
    // The fixed-function draws' mapping (D3D9GlDrawing.cpp): the same near half-pixel shift.
    if (linked->posFixup >= 0) {
        constexpr float kHalfPixel = 63.0f / 64.0f;
        const float fixup[4] = {1.0f, 1.0f, kHalfPixel / static_cast<float>(m_viewportWidth),
                                -kHalfPixel / static_cast<float>(m_viewportHeight)};
        f.uniform4fv(linked->posFixup, 1, fixup);
    }
    if (linked->fogColor >= 0) {
        const uint32_t colour = renderStates[D3DRS_FOGCOLOR];
        const float fogColour[4] = {progByte(colour, 16), progByte(colour, 8), progByte(colour, 0),
                                    progByte(colour, 24)};
        f.uniform4fv(linked->fogColor, 1, fogColour);
    }
    if (linked->fogParams >= 0) {
        const float fog[4] = {progFloatState(renderStates, D3DRS_FOGSTART),
                              progFloatState(renderStates, D3DRS_FOGEND),
                              progFloatState(renderStates, D3DRS_FOGDENSITY),
                              progFogMode(renderStates, programs.vertex != nullptr)};
        f.uniform4fv(linked->fogParams, 1, fog);
    }
    // Samplers on their units.
    for (const D3D9GlShader* stage : {vertex, programs.pixel}) {
        if (stage == nullptr) {
            continue;
        }
        const D3D9GlTextureStage* bound = stage->pixel ? programs.pixelSamplers : programs.vertexSamplers;
        const uint32_t limit = stage->pixel ? kD3D9GlPixelSamplers : kD3D9GlVertexSamplers;
        for (const D3D9ShaderSampler& sampler : stage->samplers) {
            if (sampler.reg >= limit || bound == nullptr) {
                continue;
            }
            const uint32_t unit = stage->pixel ? sampler.reg : kProgVertexSamplerUnit + sampler.reg;
            const D3D9GlTextureStage& texture = bound[sampler.reg];
            f.activeTexture(kProgGlTexture0 + unit);
            const uint32_t target = progSamplerTarget(sampler.textureType);
            if (texture.texture != 0 && progTextureTarget(texture.type) == target) {
                f.bindTexture(target, texture.texture);
                applySamplerStates(texture, target);
            } else {
                f.bindTexture(target, 0);
            }
        }
    }
    f.activeTexture(kProgGlTexture0);
    return true;
}

void D3D9GlDevice::releaseProgramInputs() {
    const Functions& f = *m_functions;
    for (uint32_t location = 0; location < kProgAttributeLocations; ++location) {
        if ((m_enabledAttributes >> location & 1u) != 0) {
            f.disableVertexAttribArray(location);
        }
    }
    m_enabledAttributes = 0;
    f.useProgram(0);
}

} // namespace vireo::host
