// The Direct3D 11 programs of the built-in shaders, written instruction by instruction with the bytecode
// builder. Each program follows its GLSL counterpart in gfx/shaders/BuiltinShaderSources.cpp,
// PrepassShaderSources.cpp and terrain/render/TerrainShaderSources.cpp step for step, so that both devices
// light a surface alike: branches become selects (movc), comparisons masks.
#include "gfx/direct3d/d3d11/D3D11BuiltinPrograms.h"

#include "core/memory/MemoryManager.h"
#include "gfx/direct3d/dxbc/DxbcContainer.h"
#include "gfx/direct3d/dxbc/DxbcShaderBuilder.h"
#include "gfx/shaders/BuiltinShaderSources.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

namespace vireo {

// The helpers live in a namespace of their own: short names, and the unity build joins this file with others.
namespace d3d11builtins {
namespace {

constexpr MemoryLabel kProgramsLabel = kMemLabelScriptHandlers;

// Shader-model-4 opcodes beyond the builder's list.
constexpr uint32_t kOpFrc = 26;
constexpr uint32_t kOpOr = 60;
constexpr uint32_t kOpDp2 = 15;
constexpr uint32_t kOpRoundNegativeInfinity = 65;
constexpr uint32_t kOpSampleCompare = 70;
constexpr uint32_t kOpSqrt = 75;
constexpr uint32_t kOpSampleLevel = 72;
constexpr uint32_t kOpSinCos = 77;
// Declarations written here: a comparison sampler, and a pixel program's window position.
constexpr uint32_t kDclComparisonSampler = 0x0300005Au | 1u << 11;
constexpr uint32_t kDclSamplerOperand = 0x00106000u;
constexpr uint32_t kDclTexture2D = 0x04000058u | 3u << 11;
constexpr uint32_t kDclResourceOperand = 0x00107000u;
constexpr uint32_t kFloatReturnTypes = 0x5555u;
constexpr uint32_t kDclInputPsLinear = 98u | 2u << 11 | 3u << 24;
constexpr uint32_t kDclInputPsSivNoPerspective = 100u | 4u << 11 | 4u << 24;
constexpr uint32_t kSystemValuePosition = 1;
// The vertex channel of a camera-facing item's corner offsets, under the input layouts' name.
constexpr const char* kTangentName = "TANGENT";

// The texture units of the lit programs.
constexpr uint32_t kAlbedoUnit = 0;
constexpr uint32_t kCookieUnit = 1;
constexpr uint32_t kShadowUnit = 2;
constexpr uint32_t kLightmapUnit = 3;

// The dimensions of the texture lines.
constexpr const char* kLine2D = "2d";
constexpr const char* kLineCube = "cube";

uint32_t componentOf(char letter) {
    switch (letter) {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    default:
        return 3;
    }
}

// A swizzle from its letters; a short one repeats its last letter.
uint32_t swizzleOf(const char* letters) {
    uint32_t swizzle = 0;
    uint32_t last = 0;
    bool ended = false;
    for (uint32_t i = 0; i < 4; ++i) {
        ended = ended || letters[i] == '\0';
        if (!ended) {
            last = componentOf(letters[i]);
        }
        swizzle |= last << (2 * i);
    }
    return swizzle;
}

uint32_t maskOf(const char* letters) {
    uint32_t mask = 0;
    for (; *letters != '\0'; ++letters) {
        mask |= 1u << componentOf(*letters);
    }
    return mask;
}

// A source operand: a register of a file with its swizzle, or four immediate values.
struct Src {
    char file = 'r';
    uint32_t reg = 0;
    uint32_t swizzle = kSwizzleXYZW;
    bool negate = false;
    bool immediate = false;
    bool scalar = false;
    float values[4] = {};

    Src operator-() const {
        Src out = *this;
        out.negate = !out.negate;
        return out;
    }
    // The same register under another swizzle.
    Src operator()(const char* letters) const {
        Src out = *this;
        out.swizzle = swizzleOf(letters);
        return out;
    }
};

Src reg(char file, uint32_t number, const char* letters = "xyzw") {
    Src out;
    out.file = file;
    out.reg = number;
    out.swizzle = swizzleOf(letters);
    return out;
}
Src temp(uint32_t number, const char* letters = "xyzw") {
    return reg('r', number, letters);
}
Src input(uint32_t number, const char* letters = "xyzw") {
    return reg('v', number, letters);
}
Src literal(float x, float y, float z, float w) {
    Src out;
    out.immediate = true;
    out.values[0] = x;
    out.values[1] = y;
    out.values[2] = z;
    out.values[3] = w;
    return out;
}
Src literal(float value) {
    return literal(value, value, value, value);
}
// A one-component immediate (an operand the instruction reads as a scalar, such as a sample's level).
Src literalScalar(float value) {
    Src out = literal(value);
    out.scalar = true;
    return out;
}

struct Dst {
    char file;
    uint32_t reg;
    uint32_t mask;
};
Dst toTemp(uint32_t number, const char* letters = "xyzw") {
    return {'r', number, maskOf(letters)};
}
Dst toOutput(uint32_t number, const char* letters = "xyzw") {
    return {'o', number, maskOf(letters)};
}

// One program being written: its instructions through the builder, its constants in buffer slot 0 in the
// order first read, its textures, and the lines that bind them by name.
class ProgramStage {
public:
    explicit ProgramStage(bool vertex)
        : m_builder(DxbcShaderBuilder::create(4, 0, vertex ? kDxbcVertexProgram : kDxbcPixelProgram)),
          m_vertex(vertex) {}
    ~ProgramStage() { DxbcShaderBuilder::destroy(m_builder); }
    ProgramStage(const ProgramStage&) = delete;
    ProgramStage& operator=(const ProgramStage&) = delete;

    // The named vector of the constant buffer.
    Src vector(const char* name, const char* letters = "xyzw") {
        return reg('c', place(name, false), letters);
    }
    // One column of the named matrix (the buffer holds a matrix's columns in four registers).
    Src column(const char* name, uint32_t index, const char* letters = "xyzw") {
        return reg('c', place(name, true) + index, letters);
    }
    // The named float of the constant buffer (in its register's x).
    Src scalar(const char* name) { return reg('c', place(name, false, " float "), "x"); }

    void texture(uint32_t unit, const char* name, const char* dimensionLine, uint32_t dimension,
                 bool comparison = false) {
        if (comparison) {
            for (uint32_t word : {kDclComparisonSampler, kDclSamplerOperand, unit, kDclTexture2D,
                                  kDclResourceOperand, unit, kFloatReturnTypes}) {
                m_builder->declarations.pushBack(word);
            }
        } else {
            m_builder->declareSampler(unit, dimension);
        }
        m_textures += " texture " + std::to_string(unit) + " " + name + " " + dimensionLine;
    }
    void in(const char* name, uint32_t index, uint32_t number, const char* letters) {
        m_builder->addInput(name, index, number, maskOf(letters));
    }
    // A pixel program's window position (SV_Position) in the register.
    void windowPosition(uint32_t number) {
        m_builder->addInput(kDxbcSystemPositionName, 0, number, kMaskXYZW);
        m_windowPositionRegister = static_cast<int32_t>(number);
    }
    void out(const char* name, uint32_t index, uint32_t number, const char* letters) {
        m_builder->addOutput(name, index, number, maskOf(letters));
    }

    void op(uint32_t opcode, const Dst& destination, std::initializer_list<Src> sources,
            bool saturate = false) {
        m_builder->beginInstruction(opcode, saturate);
        m_builder->destOperand(destination.file, destination.reg, destination.mask);
        for (const Src& source : sources) {
            if (source.immediate && source.scalar) {
                m_builder->immediateScalar(std::bit_cast<uint32_t>(source.values[0]));
            } else if (source.immediate) {
                m_builder->immediateVector(
                    std::bit_cast<uint32_t>(source.values[0]), std::bit_cast<uint32_t>(source.values[1]),
                    std::bit_cast<uint32_t>(source.values[2]), std::bit_cast<uint32_t>(source.values[3]));
            } else {
                m_builder->sourceOperand(source.file, source.reg, source.swizzle, source.negate);
            }
        }
    }
    void sample(const Dst& destination, const Src& coordinates, uint32_t unit) {
        op(kSm4OpSample, destination, {coordinates, reg('t', unit), reg('s', unit)});
    }
    // The unit's texel at the coordinates read at its finest level.
    void sampleFinest(const Dst& destination, const Src& coordinates, uint32_t unit) {
        op(kOpSampleLevel, destination, {coordinates, reg('t', unit), reg('s', unit), literalScalar(0.0f)});
    }
    // The pixel dropped where the one component of the temporary is set.
    void discardWhere(uint32_t number, const char* letter) {
        m_builder->beginInstruction(kSm4OpDiscard, false);
        m_builder->destOperand('r', number, maskOf(letter));
    }
    // d = sin(s) of one component, its cosine left in the scratch component.
    void sine(const Dst& d, const Dst& cosineScratch, const Src& s) {
        m_builder->beginInstruction(kOpSinCos, false);
        m_builder->destOperand(d.file, d.reg, d.mask);
        m_builder->destOperand(cosineScratch.file, cosineScratch.reg, cosineScratch.mask);
        m_builder->sourceOperand(s.file, s.reg, s.swizzle, s.negate);
    }
    // The comparison of the reference with the depth texture of the unit at the coordinates (1 passed).
    void sampleCompare(const Dst& destination, const Src& coordinates, uint32_t unit, const Src& reference) {
        op(kOpSampleCompare, destination, {coordinates, reg('t', unit), reg('s', unit), reference});
    }

    // The stored program text of the finished program with its lines: the constant buffer's layout, the
    // textures and the extra lines given. Empty when the container could not be made.
    std::string finish(const std::string& extraLines) {
        const char* bufferName = m_vertex ? kD3D11BuiltinVertexBufferName : kD3D11BuiltinPixelBufferName;
        if (m_registers > 0) {
            m_builder->declareConstantBuffer(0, m_registers);
        }
        m_builder->beginInstruction(kSm4OpRet, false);
        size_t size = 0;
        uint8_t* container = m_builder->finish(size);
        if (container == nullptr) {
            return std::string();
        }
        DynamicArray<uint8_t> bytes(kProgramsLabel);
        if (m_windowPositionRegister >= 0) {
            declareWindowPosition(bytes);
        } else {
            bytes.resizeUninitialized(size);
            std::memcpy(bytes.data(), container, size);
        }
        VIREO_FREE(kProgramsLabel, container);
        std::string text = m_vertex ? "text `#d11v4" : "text `#d11p4";
        text.reserve(text.size() + 2 * bytes.size() + m_tables.size() + 64);
        for (const uint8_t byte : bytes) {
            text += static_cast<char>('a' + (byte >> 4));
            text += static_cast<char>('a' + (byte & 15));
        }
        text += "`";
        if (m_registers > 0) {
            text +=
                std::string(" cbuffer \"") + bufferName + "\" " + std::to_string(16 * m_registers) + m_tables;
        }
        return text + m_textures + extraLines;
    }

private:
    // The first register of the name in the buffer, placed after the others on first use.
    uint32_t place(const char* name, bool matrix, const char* vectorLine = " vector ") {
        const std::string key = std::string(" ") + name + " ";
        const size_t found = m_names.find(key);
        if (found != std::string::npos) {
            const size_t at = found + key.size();
            return static_cast<uint32_t>(std::stoul(m_names.substr(at, m_names.find(';', at) - at)));
        }
        const uint32_t first = m_registers;
        m_registers += matrix ? 4 : 1;
        m_names += key + std::to_string(first) + ";";
        m_tables += std::string(matrix ? " matrix " : vectorLine) + std::to_string(16 * first) + " " + name;
        return first;
    }

    // The container again with the window position's declaration made a system value's (the builder
    // declares every pixel input as an interpolated one); the level-9 chunk is left out.
    void declareWindowPosition(DynamicArray<uint8_t>& bytes) {
        const uint8_t* program = m_builder->programChunk;
        const uint32_t payload = getDxbcChunkPayloadSize(program);
        DynamicArray<uint32_t> words(kProgramsLabel);
        for (uint32_t at = kDxbcChunkHeaderBytes; at + 4 <= kDxbcChunkHeaderBytes + payload; at += 4) {
            words.pushBack(readDxbcWord(program + at));
        }
        DynamicArray<uint32_t> patched(kProgramsLabel);
        for (size_t i = 0; i < words.size(); ++i) {
            if (i + 2 < words.size() && words[i] == kDclInputPsLinear &&
                words[i + 2] == static_cast<uint32_t>(m_windowPositionRegister)) {
                for (uint32_t word :
                     {kDclInputPsSivNoPerspective, words[i + 1], words[i + 2], kSystemValuePosition}) {
                    patched.pushBack(word);
                }
                i += 2;
                continue;
            }
            patched.pushBack(words[i]);
        }
        patched[1] = static_cast<uint32_t>(patched.size());
        DynamicArray<uint8_t> chunk(kProgramsLabel);
        chunk.resizeUninitialized(kDxbcChunkHeaderBytes + 4 * patched.size());
        writeDxbcWord(chunk.data(), kDxbcTagShaderModel4);
        writeDxbcWord(chunk.data() + 4, static_cast<uint32_t>(4 * patched.size()));
        for (size_t i = 0; i < patched.size(); ++i) {
            writeDxbcWord(chunk.data() + kDxbcChunkHeaderBytes + 4 * i, patched[i]);
        }
        const uint8_t* chunks[3] = {m_builder->inputSignatureChunk, m_builder->outputSignatureChunk,
                                    chunk.data()};
        buildDxbcContainer(chunks, 3, bytes);
    }

    DxbcShaderBuilder* m_builder;
    bool m_vertex;
    uint32_t m_registers = 0;
    int32_t m_windowPositionRegister = -1;
    std::string m_names;
    std::string m_tables;
    std::string m_textures;
};

// ---- shared pieces ----

// d = M * (s.xyz, 1) or M * s with the matrix's four columns.
void transformPoint(ProgramStage& p, const Dst& d, const char* matrix, const Src& s, bool pointOfThree) {
    p.op(kSm4OpMul, d, {p.column(matrix, 0), s("x")});
    p.op(kSm4OpMad, d, {p.column(matrix, 1), s("y"), reg(d.file, d.reg)});
    p.op(kSm4OpMad, d, {p.column(matrix, 2), s("z"), reg(d.file, d.reg)});
    if (pointOfThree) {
        p.op(kSm4OpAdd, d, {p.column(matrix, 3), reg(d.file, d.reg)});
    } else {
        p.op(kSm4OpMad, d, {p.column(matrix, 3), s("w"), reg(d.file, d.reg)});
    }
}

// d.xyz = the matrix's upper 3 x 3 times s.xyz.
void transformDirection(ProgramStage& p, const Dst& d, const char* matrix, const Src& s) {
    p.op(kSm4OpMul, d, {p.column(matrix, 0, "xyzz"), s("x")});
    p.op(kSm4OpMad, d, {p.column(matrix, 1, "xyzz"), s("y"), reg(d.file, d.reg, "xyzz")});
    p.op(kSm4OpMad, d, {p.column(matrix, 2, "xyzz"), s("z"), reg(d.file, d.reg, "xyzz")});
}

// r.xyz = normalize(s.xyz), through the scratch register's w.
void normalizeInto(ProgramStage& p, uint32_t r, const Src& s, uint32_t scratch) {
    p.op(kSm4OpDp3, toTemp(scratch, "w"), {s, s});
    p.op(kSm4OpRsq, toTemp(scratch, "w"), {temp(scratch, "w")});
    p.op(kSm4OpMul, toTemp(r, "xyz"), {s("xyzz"), temp(scratch, "w")});
}

// The select of 1.0 where the mask is set, else 0.0.
void maskToOne(ProgramStage& p, const Dst& d, const Src& mask) {
    p.op(kSm4OpAnd, d, {mask, literal(1.0f)});
}

// out.xyz = litAmbient(n) of the probe coefficients; scratch a, b.
void ambientInto(ProgramStage& p, uint32_t out, uint32_t n, uint32_t a, uint32_t b) {
    p.op(kSm4OpMov, toTemp(a, "xyz"), {temp(n, "xyzz")});
    p.op(kSm4OpMov, toTemp(a, "w"), {literal(1.0f)});
    p.op(kSm4OpDp4, toTemp(out, "x"), {p.vector("vr_ProbeCoefficient0"), temp(a)});
    p.op(kSm4OpDp4, toTemp(out, "y"), {p.vector("vr_ProbeCoefficient1"), temp(a)});
    p.op(kSm4OpDp4, toTemp(out, "z"), {p.vector("vr_ProbeCoefficient2"), temp(a)});
    p.op(kSm4OpMul, toTemp(a), {temp(n, "xyzz"), temp(n, "yzzx")});
    p.op(kSm4OpDp4, toTemp(b, "x"), {p.vector("vr_ProbeCoefficient3"), temp(a)});
    p.op(kSm4OpDp4, toTemp(b, "y"), {p.vector("vr_ProbeCoefficient4"), temp(a)});
    p.op(kSm4OpDp4, toTemp(b, "z"), {p.vector("vr_ProbeCoefficient5"), temp(a)});
    p.op(kSm4OpAdd, toTemp(out, "xyz"), {temp(out, "xyzz"), temp(b, "xyzz")});
    p.op(kSm4OpMul, toTemp(a, "x"), {temp(n, "x"), temp(n, "x")});
    p.op(kSm4OpMad, toTemp(a, "x"), {-temp(n, "y"), temp(n, "y"), temp(a, "x")});
    p.op(kSm4OpMad, toTemp(out, "xyz"),
         {p.vector("vr_ProbeCoefficient6", "xyzz"), temp(a, "x"), temp(out, "xyzz")});
}

// out.xyz = litLight(position, colour, quadratic, world, n); scratch a, b.
void lightInto(ProgramStage& p, uint32_t out, const Src& position, const Src& colour, const Src& quadratic,
               const Src& world, uint32_t n, uint32_t a, uint32_t b) {
    p.op(kSm4OpMad, toTemp(a, "xyz"), {-world("xyzz"), position("w"), position("xyzz")});
    p.op(kSm4OpDp3, toTemp(a, "w"), {temp(a), temp(a)});
    p.op(kSm4OpMul, toTemp(b, "x"), {quadratic("x"), temp(a, "w")});
    p.op(kSm4OpMul, toTemp(b, "x"), {temp(b, "x"), position("w")});
    p.op(kSm4OpAdd, toTemp(b, "x"), {temp(b, "x"), literal(1.0f)});
    p.op(kSm4OpDiv, toTemp(b, "x"), {literal(1.0f), temp(b, "x")});
    p.op(kSm4OpRsq, toTemp(a, "w"), {temp(a, "w")});
    p.op(kSm4OpMul, toTemp(a, "xyz"), {temp(a, "xyzz"), temp(a, "w")});
    p.op(kSm4OpDp3, toTemp(b, "y"), {temp(n), temp(a)});
    p.op(kSm4OpMax, toTemp(b, "y"), {temp(b, "y"), literal(0.0f)});
    p.op(kSm4OpMul, toTemp(b, "x"), {temp(b, "x"), temp(b, "y")});
    p.op(kSm4OpMul, toTemp(out, "xyz"), {colour("xyzz"), temp(b, "x")});
}

// out.x = litSpotCone(world); scratch a, b.
void spotConeInto(ProgramStage& p, uint32_t out, const Src& world, uint32_t a, uint32_t b) {
    const Src cone = p.vector("_SpotCone");
    p.op(kSm4OpAdd, toTemp(a, "xyz"), {world("xyzz"), -p.vector("vr_LightPosition0", "xyzz")});
    p.op(kSm4OpDp3, toTemp(a, "w"), {temp(a), cone});
    p.op(kSm4OpMad, toTemp(b, "xyz"), {-cone("xyzz"), temp(a, "w"), temp(a, "xyzz")});
    p.op(kSm4OpDp3, toTemp(b, "x"), {temp(b), temp(b)});
    p.op(kOpSqrt, toTemp(b, "x"), {temp(b, "x")});
    p.op(kSm4OpMul, toTemp(b, "x"), {temp(b, "x"), cone("w")});
    p.op(kSm4OpDiv, toTemp(b, "x"), {temp(b, "x"), temp(a, "w")});
    p.op(kSm4OpAdd, toTemp(b, "x"), {literal(1.0f), -temp(b, "x")});
    p.op(kSm4OpMul, toTemp(b, "x"), {temp(b, "x"), p.vector("_SpotConeEdge", "x")}, true);
    p.op(kSm4OpLt, toTemp(b, "y"), {literal(0.0f), temp(a, "w")});
    p.op(kSm4OpAnd, toTemp(b, "x"), {temp(b, "x"), temp(b, "y")});
    p.op(kSm4OpLt, toTemp(b, "y"), {literal(0.0f), cone("w")});
    p.op(kSm4OpMovc, toTemp(out, "x"), {temp(b, "y"), temp(b, "x"), literal(1.0f)});
}

// out.<component> = litCookie(world); scratch a, b.
void cookieInto(ProgramStage& p, LitCookie cookie, const Dst& out, const Src& world, uint32_t a, uint32_t b) {
    if (cookie == LitCookie::kNone) {
        p.op(kSm4OpMov, out, {literal(1.0f)});
        return;
    }
    p.texture(kCookieUnit, "_LightTexture0", cookie == LitCookie::kPoint ? kLineCube : kLine2D,
              cookie == LitCookie::kPoint ? kDxbcResourceTextureCube : kDxbcResourceTexture2D);
    transformPoint(p, toTemp(a), "_WorldToLightTexture", world, true);
    switch (cookie) {
    case LitCookie::kSpot:
        p.op(kSm4OpDiv, toTemp(b, "xy"), {temp(a, "xyyy"), temp(a, "w")});
        p.op(kSm4OpAdd, toTemp(b, "xy"), {temp(b, "xyyy"), literal(0.5f)});
        p.sample(toTemp(b, "w"), temp(b, "xyyy"), kCookieUnit);
        p.op(kSm4OpLt, toTemp(b, "x"), {literal(0.0f), temp(a, "w")});
        p.op(kSm4OpAnd, toTemp(b, "w"), {temp(b, "w"), temp(b, "x")});
        break;
    case LitCookie::kDirectional:
        p.sample(toTemp(b, "w"), temp(a, "xyyy"), kCookieUnit);
        break;
    default:
        p.sample(toTemp(b, "w"), temp(a, "xyzz"), kCookieUnit);
        break;
    }
    p.op(kSm4OpMov, out, {temp(b, "w")});
}

// out.x = litUnpackDepth(texel).
void unpackDepthInto(ProgramStage& p, const Dst& out, const Src& texel) {
    p.op(kSm4OpDp4, out, {texel, literal(1.0f, 1.0f / 255.0f, 1.0f / 65025.0f, 1.0f / 16581375.0f)});
}

// out = litPackDepth(depth.x); scratch a.
void packDepthInto(ProgramStage& p, const Dst& out, const Src& depth, uint32_t a) {
    p.op(kSm4OpMax, toTemp(a, "x"), {depth, literal(0.0f)});
    p.op(kSm4OpMin, toTemp(a, "x"), {temp(a, "x"), literal(0.999999f)});
    p.op(kSm4OpMul, toTemp(a), {literal(1.0f, 255.0f, 65025.0f, 16581375.0f), temp(a, "x")});
    p.op(kOpFrc, toTemp(a), {temp(a)});
    p.op(kSm4OpMad, out,
         {-temp(a, "yzww"), literal(1.0f / 255.0f, 1.0f / 255.0f, 1.0f / 255.0f, 0.0f), temp(a)});
}

// out.x = litShadowFade(world); scratch a.
void shadowFadeInto(ProgramStage& p, uint32_t out, const Src& world, uint32_t a) {
    const Src centre = p.vector("_ShadowFadeCenter");
    const Src plane = p.vector("_ShadowDepthPlane");
    p.op(kSm4OpAdd, toTemp(a, "xyz"), {world("xyzz"), -centre("xyzz")});
    p.op(kSm4OpDp3, toTemp(a, "x"), {temp(a), temp(a)});
    p.op(kOpSqrt, toTemp(a, "x"), {temp(a, "x")});
    p.op(kSm4OpDp3, toTemp(a, "y"), {plane, world});
    p.op(kSm4OpAdd, toTemp(a, "y"), {temp(a, "y"), plane("w")});
    p.op(kSm4OpLt, toTemp(a, "z"), {literal(0.5f), centre("w")});
    p.op(kSm4OpMovc, toTemp(a, "x"), {temp(a, "z"), temp(a, "x"), temp(a, "y")});
    const Src fade = p.vector("_ShadowFade");
    p.op(kSm4OpMad, toTemp(out, "x"), {temp(a, "x"), fade("z"), fade("w")}, true);
}

// The split weights of litSplitWeights(world) into w; scratch a, b, c.
void splitWeightsInto(ProgramStage& p, uint32_t w, const Src& world, uint32_t a, uint32_t b, uint32_t c) {
    const char* spheres[4] = {"_ShadowSplitSphere0", "_ShadowSplitSphere1", "_ShadowSplitSphere2",
                              "_ShadowSplitSphere3"};
    const char* components[4] = {"x", "y", "z", "w"};
    for (uint32_t i = 0; i < 4; ++i) {
        p.op(kSm4OpAdd, toTemp(c, "xyz"), {world("xyzz"), -p.vector(spheres[i], "xyzz")});
        p.op(kSm4OpDp3, toTemp(a, components[i]), {temp(c), temp(c)});
    }
    const Src radii = p.vector("_ShadowSplitRadii");
    p.op(kSm4OpLt, toTemp(a), {temp(a), radii});
    maskToOne(p, toTemp(a), temp(a));
    const Src plane = p.vector("_ShadowDepthPlane");
    p.op(kSm4OpDp3, toTemp(c, "x"), {plane, world});
    p.op(kSm4OpAdd, toTemp(c, "x"), {temp(c, "x"), plane("w")});
    p.op(kSm4OpGe, toTemp(b), {temp(c, "x"), p.vector("_ShadowSplitNear")});
    p.op(kSm4OpLt, toTemp(c), {temp(c, "x"), p.vector("_ShadowSplitFar")});
    p.op(kSm4OpAnd, toTemp(b), {temp(b), temp(c)});
    maskToOne(p, toTemp(b), temp(b));
    p.op(kSm4OpGe, toTemp(c, "x"), {radii("x"), literal(0.0f)});
    p.op(kSm4OpMovc, toTemp(a), {temp(c, "x"), temp(a), temp(b)});
    const Src params = p.vector("_ShadowSplitParams");
    p.op(kSm4OpGe, toTemp(b), {params("x"), literal(0.0f, 1.5f, 2.5f, 3.5f)});
    maskToOne(p, toTemp(b), temp(b));
    p.op(kSm4OpMul, toTemp(a), {temp(a), temp(b)});
    p.op(kSm4OpMax, toTemp(c, "x"), {temp(a, "x"), temp(a, "y")});
    p.op(kSm4OpMax, toTemp(c, "y"), {temp(c, "x"), temp(a, "z")});
    p.op(kSm4OpMov, toTemp(w, "x"), {temp(a, "x")});
    p.op(kSm4OpMad, toTemp(w, "y"), {-temp(a, "y"), temp(a, "x"), temp(a, "y")});
    p.op(kSm4OpMad, toTemp(w, "z"), {-temp(a, "z"), temp(c, "x"), temp(a, "z")});
    p.op(kSm4OpMad, toTemp(w, "w"), {-temp(a, "w"), temp(c, "y"), temp(a, "w")});
    p.op(kSm4OpLt, toTemp(c, "x"), {params("x"), literal(1.5f)});
    p.op(kSm4OpMovc, toTemp(w), {temp(c, "x"), literal(1.0f, 0.0f, 0.0f, 0.0f), temp(w)});
}

// out.x = litShadow(world) of a 2D depth map, the map's coordinates of each split in the registers of the
// file from coordinates0 on (the vertex program's varyings, or temporaries); scratch registers from first on
// (five used).
void depthShadowInto(ProgramStage& p, uint32_t out, bool native, const Src& world, char coordinatesFile,
                     uint32_t coordinates0, uint32_t first) {
    const uint32_t w = first;
    const uint32_t a = first + 1;
    const uint32_t b = first + 2;
    const uint32_t c = first + 3;
    const uint32_t d = first + 4;
    splitWeightsInto(p, w, world, a, b, c);
    // The coordinates of the point's split.
    p.op(kSm4OpMul, toTemp(a), {temp(w, "x"), reg(coordinatesFile, coordinates0)});
    for (uint32_t i = 1; i < 4; ++i) {
        const char* component = i == 1 ? "y" : i == 2 ? "z" : "w";
        p.op(kSm4OpMad, toTemp(a), {temp(w, component), reg(coordinatesFile, coordinates0 + i), temp(a)});
    }
    p.op(kSm4OpDiv, toTemp(b, "xyz"), {temp(a, "xyzz"), temp(a, "w")});
    // Left lit: no split covers the point, or it lies outside the map's volume.
    p.op(kSm4OpDp4, toTemp(c, "x"), {temp(w), literal(1.0f)});
    p.op(kSm4OpLt, toTemp(c, "x"), {temp(c, "x"), literal(0.5f)});
    p.op(kSm4OpGe, toTemp(c, "y"), {literal(0.0f), temp(a, "w")});
    p.op(kOpOr, toTemp(c, "x"), {temp(c, "x"), temp(c, "y")});
    p.op(kSm4OpLt, toTemp(d, "xyz"), {temp(b, "xyzz"), literal(0.0f)});
    p.op(kOpOr, toTemp(c, "x"), {temp(c, "x"), temp(d, "x")});
    p.op(kOpOr, toTemp(c, "x"), {temp(c, "x"), temp(d, "y")});
    p.op(kOpOr, toTemp(c, "x"), {temp(c, "x"), temp(d, "z")});
    p.op(kSm4OpLt, toTemp(d, "xyz"), {literal(1.0f), temp(b, "xyzz")});
    p.op(kOpOr, toTemp(c, "x"), {temp(c, "x"), temp(d, "x")});
    p.op(kOpOr, toTemp(c, "x"), {temp(c, "x"), temp(d, "y")});
    p.op(kOpOr, toTemp(c, "x"), {temp(c, "x"), temp(d, "z")});
    // The compared depth, and the map's verdict (1 lit).
    p.op(kSm4OpDp4, toTemp(b, "w"), {temp(w), p.vector("_ShadowSplitBias")});
    p.op(kSm4OpAdd, toTemp(b, "z"), {temp(b, "z"), -temp(b, "w")});
    if (native) {
        p.texture(kShadowUnit, "vr_ShadowMapTexture", kLine2D, kDxbcResourceTexture2D, true);
        p.sampleCompare(toTemp(d, "x"), temp(b, "xyyy"), kShadowUnit, temp(b, "z"));
    } else {
        p.texture(kShadowUnit, "vr_ShadowMapTexture", kLine2D, kDxbcResourceTexture2D);
        p.sample(toTemp(d), temp(b, "xyyy"), kShadowUnit);
        unpackDepthInto(p, toTemp(d, "y"), temp(d));
        p.op(kSm4OpLt, toTemp(d, "z"), {literal(0.5f), p.vector("_ShadowMapEncoding", "x")});
        p.op(kSm4OpMovc, toTemp(d, "x"), {temp(d, "z"), temp(d, "y"), temp(d, "x")});
        p.op(kSm4OpLt, toTemp(d, "x"), {temp(d, "x"), temp(b, "z")});
        p.op(kSm4OpMovc, toTemp(d, "x"), {temp(d, "x"), literal(0.0f), literal(1.0f)});
    }
    // mix(1 - strength, 1, lit), then towards 1 by the fade.
    const Src params = p.vector("_ShadowSplitParams");
    p.op(kSm4OpAdd, toTemp(d, "y"), {literal(1.0f), -params("y")});
    p.op(kSm4OpMad, toTemp(d, "x"), {params("y"), temp(d, "x"), temp(d, "y")});
    shadowFadeInto(p, a, world, b);
    p.op(kSm4OpAdd, toTemp(d, "y"), {literal(1.0f), -temp(d, "x")});
    p.op(kSm4OpMad, toTemp(d, "x"), {temp(d, "y"), temp(a, "x"), temp(d, "x")});
    p.op(kSm4OpMovc, toTemp(out, "x"), {temp(c, "x"), literal(1.0f), temp(d, "x")});
}

// out.x = litShadow(world) of a point light's cube; scratch a.
void cubeShadowInto(ProgramStage& p, uint32_t out, const Src& world, uint32_t a) {
    const Src light = p.vector("_ShadowLightPosition");
    p.texture(kShadowUnit, "vr_ShadowMapTexture", kLineCube, kDxbcResourceTextureCube);
    p.op(kSm4OpAdd, toTemp(a, "xyz"), {world("xyzz"), -light("xyzz")});
    p.op(kSm4OpDp3, toTemp(a, "w"), {temp(a), temp(a)});
    p.op(kOpSqrt, toTemp(a, "w"), {temp(a, "w")});
    p.op(kSm4OpMul, toTemp(a, "w"), {temp(a, "w"), light("w")});
    p.op(kSm4OpMul, toTemp(a, "xyz"), {temp(a, "xyzz"), literal(1.0f, -1.0f, 1.0f, 1.0f)});
    p.sample(toTemp(out), temp(a, "xyzz"), kShadowUnit);
    unpackDepthInto(p, toTemp(a, "x"), temp(out));
    p.op(kSm4OpAdd, toTemp(a, "w"), {temp(a, "w"), -p.vector("_ShadowSplitBias", "x")});
    p.op(kSm4OpLt, toTemp(a, "x"), {temp(a, "x"), temp(a, "w")});
    p.op(kSm4OpAdd, toTemp(a, "y"), {literal(1.0f), -p.vector("_ShadowSplitParams", "y")});
    p.op(kSm4OpMovc, toTemp(out, "x"), {temp(a, "x"), temp(a, "y"), literal(1.0f)});
}

// out.x = the shadow the screen's texture holds at the window position (an input register).
void screenShadowInto(ProgramStage& p, uint32_t out, uint32_t windowRegister, uint32_t a) {
    const Src screen = p.vector("_ShadowScreenParams");
    p.texture(kShadowUnit, "vr_ShadowMapTexture", kLine2D, kDxbcResourceTexture2D);
    p.op(kSm4OpMad, toTemp(a, "xy"), {input(windowRegister, "xyyy"), screen("xyyy"), screen("zwww")});
    p.sample(toTemp(out), temp(a, "xyyy"), kShadowUnit);
}

// ---- the lit per-pixel passes ----

enum class PixelPass { kBase, kExtra, kGather };

// Varyings: the world point (0), the world normal (1), the texture coordinates with the lightmap's in z and
// w (2), the shadow map's coordinates of each split (3-6) for a depth-mapped variant.
constexpr uint32_t kLitWorld = 0;
constexpr uint32_t kLitNormal = 1;
constexpr uint32_t kLitUv = 2;
constexpr uint32_t kLitShadowCoordinates = 3;

std::string litPixelPassVertex(PixelPass pass, const BuiltinProgramRequest& request) {
    const bool mapped = request.shadow == LitShadow::kDepth;
    const bool lightmapped = request.lightmapped && pass == PixelPass::kBase;
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcNormalName, 0, 1, "xyz");
    p.in(kDxbcTexCoordName, 0, 2, "xy");
    if (lightmapped) {
        p.in(kDxbcTexCoordName, 1, 3, "xy");
    }
    const uint32_t varyings = mapped ? kLitShadowCoordinates + 4 : kLitUv + 1;
    for (uint32_t i = 0; i < varyings; ++i) {
        p.out(kDxbcTexCoordName, i, i, i == kLitWorld || i == kLitNormal ? "xyz" : "xyzw");
    }
    p.out(kDxbcSystemPositionName, 0, varyings, "xyzw");
    transformPoint(p, toTemp(0), "vr_ObjectToWorld", input(0), false);
    p.op(kSm4OpMov, toOutput(kLitWorld, "xyz"), {temp(0, "xyzz")});
    transformDirection(p, toTemp(1, "xyz"), "vr_ObjectToWorld", input(1));
    p.op(kSm4OpMov, toOutput(kLitNormal, "xyz"), {temp(1, "xyzz")});
    p.op(kSm4OpMov, toOutput(kLitUv, "xy"), {input(2, "xyyy")});
    if (lightmapped) {
        const Src tile = p.vector("vr_LightmapScaleOffset");
        p.op(kSm4OpMad, toOutput(kLitUv, "zw"), {input(3, "xxxy"), tile("xxxy"), tile("zzzw")});
    } else {
        p.op(kSm4OpMov, toOutput(kLitUv, "zw"), {literal(0.0f)});
    }
    if (mapped) {
        const char* matrices[4] = {"_WorldToShadow", "_WorldToShadow1", "_WorldToShadow2", "_WorldToShadow3"};
        for (uint32_t i = 0; i < 4; ++i) {
            transformPoint(p, toOutput(kLitShadowCoordinates + i), matrices[i], temp(0), false);
        }
    }
    transformPoint(p, toOutput(varyings), "vr_MatrixMVP", input(0), false);
    return p.finish(
        builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv | (lightmapped ? kBuiltinReadsUv1 : 0u)));
}

std::string litPixelPassPixel(PixelPass pass, const BuiltinProgramRequest& request) {
    const bool mapped = request.shadow == LitShadow::kDepth;
    const bool lightmapped = request.lightmapped && pass == PixelPass::kBase;
    ProgramStage p(false);
    const uint32_t varyings = mapped ? kLitShadowCoordinates + 4 : kLitUv + 1;
    for (uint32_t i = 0; i < varyings; ++i) {
        p.in(kDxbcTexCoordName, i, i, i == kLitWorld || i == kLitNormal ? "xyz" : "xyzw");
    }
    if (request.shadow == LitShadow::kScreen) {
        p.windowPosition(varyings);
    }
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    const Src world = input(kLitWorld, "xyzz");
    // r0 normal, r1 surface, r2 light, r3 x cone y cookie z shadow; r4.. scratch.
    uint32_t shadowed = 3;
    if (request.shadow == LitShadow::kDepth) {
        depthShadowInto(p, shadowed, request.native, world, 'v', kLitShadowCoordinates, 4);
    } else if (request.shadow == LitShadow::kCube) {
        cubeShadowInto(p, shadowed, world, 4);
    } else if (request.shadow == LitShadow::kScreen) {
        screenShadowInto(p, shadowed, varyings, 4);
    }
    if (pass == PixelPass::kGather) {
        const Src plane = p.vector("_ShadowDepthPlane");
        p.op(kSm4OpDp3, toTemp(4, "x"), {plane, world});
        p.op(kSm4OpAdd, toTemp(4, "x"), {temp(4, "x"), plane("w")});
        p.op(kSm4OpMul, toTemp(4, "x"), {temp(4, "x"), p.vector("_ShadowScreenDepth", "x")}, true);
        p.op(kSm4OpMul, toTemp(4, "y"), {temp(4, "x"), literal(255.0f)});
        p.op(kOpRoundNegativeInfinity, toTemp(4, "y"), {temp(4, "y")});
        p.op(kSm4OpMul, toTemp(4, "y"), {temp(4, "y"), literal(1.0f / 255.0f)});
        p.op(kSm4OpAdd, toTemp(4, "z"), {temp(4, "x"), -temp(4, "y")});
        p.op(kSm4OpMov, toOutput(0, "x"), {temp(3, "x")});
        p.op(kSm4OpMov, toOutput(0, "y"), {temp(4, "y")});
        p.op(kSm4OpMul, toOutput(0, "z"), {temp(4, "z"), literal(255.0f)});
        p.op(kSm4OpMov, toOutput(0, "w"), {literal(1.0f)});
        return p.finish("");
    }
    if (request.shadow != LitShadow::kNone) {
        p.op(kSm4OpMov, toTemp(3, "z"), {temp(3, "x")});
    }
    normalizeInto(p, 0, input(kLitNormal, "xyzz"), 4);
    p.texture(kAlbedoUnit, "albedo", kLine2D, kDxbcResourceTexture2D);
    p.sample(toTemp(1), input(kLitUv, "xyyy"), kAlbedoUnit);
    p.op(kSm4OpMul, toTemp(1), {temp(1), p.vector("_Colour")});
    lightInto(p, 2, p.vector("vr_LightPosition0"), p.vector("vr_LightColor0"),
              p.vector("vr_LightAttenuation0"), world, 0, 4, 5);
    spotConeInto(p, 3, world, 4, 5);
    cookieInto(p, request.cookie, toTemp(3, "y"), world, 4, 5);
    p.op(kSm4OpMul, toTemp(3, "x"), {temp(3, "x"), temp(3, "y")});
    if (request.shadow != LitShadow::kNone) {
        p.op(kSm4OpMul, toTemp(3, "x"), {temp(3, "x"), temp(3, "z")});
    }
    p.op(kSm4OpMul, toTemp(2, "xyz"), {temp(2, "xyzz"), temp(3, "x")});
    if (pass == PixelPass::kBase) {
        if (lightmapped) {
            p.texture(kLightmapUnit, "_Lightmap0", kLine2D, kDxbcResourceTexture2D);
            p.sample(toTemp(4), input(kLitUv, "zwww"), kLightmapUnit);
        } else {
            ambientInto(p, 4, 0, 5, 6);
        }
        p.op(kSm4OpAdd, toTemp(2, "xyz"), {temp(2, "xyzz"), temp(4, "xyzz")});
        p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(1, "xyzz"), temp(2, "xyzz")});
        p.op(kSm4OpMov, toOutput(0, "w"), {temp(1, "w")});
    } else {
        p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(1, "xyzz"), temp(2, "xyzz")});
        p.op(kSm4OpMov, toOutput(0, "w"), {literal(0.0f)});
    }
    return p.finish("");
}

// ---- the per-vertex pass ----

std::string litVertexPassVertex(bool lightmapped) {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcNormalName, 0, 1, "xyz");
    p.in(kDxbcTexCoordName, 0, 2, "xy");
    if (lightmapped) {
        p.in(kDxbcTexCoordName, 1, 3, "xy");
    }
    p.out(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcTexCoordName, 1, 1, "xyzw");
    p.out(kDxbcSystemPositionName, 0, 2, "xyzw");
    // r0 world, r1 normal, r2 lighting, r3 one light, r4 r5 scratch.
    transformPoint(p, toTemp(0), "vr_ObjectToWorld", input(0), false);
    transformDirection(p, toTemp(4, "xyz"), "vr_ObjectToWorld", input(1));
    normalizeInto(p, 1, temp(4, "xyzz"), 5);
    if (lightmapped) {
        const Src tile = p.vector("vr_LightmapScaleOffset");
        p.op(kSm4OpMad, toOutput(1, "zw"), {input(3, "xxxy"), tile("xxxy"), tile("zzzw")});
        p.op(kSm4OpMov, toTemp(2, "xyz"), {literal(0.0f)});
    } else {
        p.op(kSm4OpMov, toOutput(1, "zw"), {literal(0.0f)});
        ambientInto(p, 2, 1, 4, 5);
    }
    const char* positions[4] = {"vr_LightPosition0", "vr_LightPosition1", "vr_LightPosition2",
                                "vr_LightPosition3"};
    const char* colours[4] = {"vr_LightColor0", "vr_LightColor1", "vr_LightColor2", "vr_LightColor3"};
    const char* attenuations[4] = {"vr_LightAttenuation0", "vr_LightAttenuation1", "vr_LightAttenuation2",
                                   "vr_LightAttenuation3"};
    for (int i = 0; i < 4; ++i) {
        lightInto(p, 3, p.vector(positions[i]), p.vector(colours[i]), p.vector(attenuations[i]),
                  temp(0, "xyzz"), 1, 4, 5);
        p.op(kSm4OpAdd, toTemp(2, "xyz"), {temp(2, "xyzz"), temp(3, "xyzz")});
    }
    p.op(kSm4OpMov, toOutput(0, "xyz"), {temp(2, "xyzz")});
    p.op(kSm4OpMov, toOutput(1, "xy"), {input(2, "xyyy")});
    transformPoint(p, toOutput(2), "vr_MatrixMVP", input(0), false);
    return p.finish(
        builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv | (lightmapped ? kBuiltinReadsUv1 : 0u)));
}

std::string litVertexPassPixel(bool lightmapped) {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyz");
    p.in(kDxbcTexCoordName, 1, 1, "xyzw");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(kAlbedoUnit, "albedo", kLine2D, kDxbcResourceTexture2D);
    p.sample(toTemp(0), input(1, "xyyy"), kAlbedoUnit);
    p.op(kSm4OpMul, toTemp(0), {temp(0), p.vector("_Colour")});
    p.op(kSm4OpMov, toTemp(1, "xyz"), {input(0, "xyzz")});
    if (lightmapped) {
        p.texture(kLightmapUnit, "_Lightmap0", kLine2D, kDxbcResourceTexture2D);
        p.sample(toTemp(2), input(1, "zwww"), kLightmapUnit);
        p.op(kSm4OpAdd, toTemp(1, "xyz"), {temp(1, "xyzz"), temp(2, "xyzz")});
    }
    p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(0, "xyzz"), temp(1, "xyzz")});
    p.op(kSm4OpMov, toOutput(0, "w"), {temp(0, "w")});
    return p.finish("");
}

// ---- the shadow writer ----

std::string casterVertex(bool cube) {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.out(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcSystemPositionName, 0, 1, "xyzw");
    transformPoint(p, toTemp(0), "vr_MatrixMVP", input(0), false);
    p.op(kSm4OpMov, toOutput(1), {temp(0)});
    if (cube) {
        transformPoint(p, toTemp(1), "vr_MatrixMV", input(0), false);
        p.op(kSm4OpMov, toOutput(0, "xyz"), {temp(1, "xyzz")});
    } else {
        // The device's clip depth already lies in [0, 1]: the depth the OpenGL programs store.
        p.op(kSm4OpDiv, toOutput(0, "x"), {temp(0, "z"), temp(0, "w")});
        p.op(kSm4OpMov, toOutput(0, "yz"), {literal(0.0f)});
    }
    return p.finish(builtinVertexBindings(0));
}

std::string casterPixel(bool cube) {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    if (cube) {
        p.op(kSm4OpDp3, toTemp(0, "x"), {input(0), input(0)});
        p.op(kOpSqrt, toTemp(0, "x"), {temp(0, "x")});
        p.op(kSm4OpMul, toTemp(0, "x"), {temp(0, "x"), p.vector("_ShadowLightPosition", "w")});
        packDepthInto(p, toOutput(0), temp(0, "x"), 1);
    } else {
        packDepthInto(p, toOutput(0), input(0, "x"), 1);
    }
    return p.finish("");
}

// ---- screen-wide programs: the sky, the blurs, the image copy ----

// A vertex program passing the texture coordinates (the components given) on in TEXCOORD 0.
std::string uvVertex(const char* components) {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcTexCoordName, 0, 1, components);
    p.out(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcSystemPositionName, 0, 1, "xyzw");
    p.op(kSm4OpMov, toOutput(0, "xyz"), {literal(0.0f)});
    p.op(kSm4OpMov, toOutput(0, components), {input(1)});
    transformPoint(p, toOutput(1), "vr_MatrixMVP", input(0), false);
    return p.finish(builtinVertexBindings(kBuiltinReadsUv));
}

std::string skyPixel() {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    normalizeInto(p, 0, input(0, "xyzz"), 1);
    const Src horizon = p.vector("_SkyHorizon", "xyzz");
    p.op(kSm4OpGe, toTemp(1, "x"), {temp(0, "y"), literal(0.0f)});
    p.op(kSm4OpMovc, toTemp(2, "xyz"),
         {temp(1, "x"), p.vector("_SkyTop", "xyzz"), p.vector("_SkyBottom", "xyzz")});
    p.op(kSm4OpAdd, toTemp(2, "xyz"), {temp(2, "xyzz"), -horizon});
    p.op(kSm4OpMax, toTemp(1, "y"), {temp(0, "y"), -temp(0, "y")});
    p.op(kSm4OpMad, toOutput(0, "xyz"), {temp(2, "xyzz"), temp(1, "y"), horizon});
    p.op(kSm4OpMov, toOutput(0, "w"), {literal(1.0f)});
    return p.finish("");
}

// One blur tap at the coordinates in r(uv) into the sum in r(sum).xy; centre depth in r(centre).x.
void blurTapInto(ProgramStage& p, uint32_t uv, uint32_t centre, uint32_t sum, uint32_t a) {
    p.sample(toTemp(a), temp(uv, "xyyy"), 0);
    p.op(kSm4OpMad, toTemp(a, "y"), {temp(a, "z"), literal(1.0f / 255.0f), temp(a, "y")});
    p.op(kSm4OpAdd, toTemp(a, "y"), {temp(a, "y"), -temp(centre, "x")});
    p.op(kSm4OpMax, toTemp(a, "y"), {temp(a, "y"), -temp(a, "y")});
    p.op(kSm4OpMax, toTemp(a, "z"), {p.vector("_ShadowBlurParams", "x"), literal(1e-6f)});
    p.op(kSm4OpDiv, toTemp(a, "y"), {temp(a, "y"), temp(a, "z")});
    p.op(kSm4OpAdd, toTemp(a, "y"), {literal(1.0f), -temp(a, "y")}, true);
    p.op(kSm4OpMul, toTemp(a, "x"), {temp(a, "x"), temp(a, "y")});
    p.op(kSm4OpAdd, toTemp(sum, "xy"), {temp(sum, "xyyy"), temp(a, "xyyy")});
}

std::string blurPixel(bool fine) {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(0, "_ShadowBlurInput", kLine2D, kDxbcResourceTexture2D);
    // r0 centre texel, r1.x depth y reach, r2 sum, r3 coordinates, r4 scratch.
    p.sample(toTemp(0), input(0, "xyyy"), 0);
    p.op(kSm4OpMad, toTemp(1, "x"), {temp(0, "z"), literal(1.0f / 255.0f), temp(0, "y")});
    p.op(kSm4OpMax, toTemp(1, "y"), {p.vector("_ShadowBlurParams", "y"), literal(1e-6f)});
    p.op(kSm4OpDiv, toTemp(1, "y"), {temp(1, "x"), temp(1, "y")});
    p.op(kSm4OpAdd, toTemp(1, "y"), {temp(1, "y"), literal(1.0f)});
    p.op(kSm4OpDiv, toTemp(1, "y"), {literal(1.0f), temp(1, "y")});
    p.op(kSm4OpMov, toTemp(2, "x"), {temp(0, "x")});
    p.op(kSm4OpMov, toTemp(2, "y"), {literal(1.0f)});
    for (int tap = 0; tap < 8; ++tap) {
        const std::string name = "_ShadowBlurOffset" + std::to_string(tap);
        const Src offset = p.vector(name.c_str(), "xyyy");
        p.op(kSm4OpMad, toTemp(3, "xy"), {offset, temp(1, "y"), input(0, "xyyy")});
        blurTapInto(p, 3, 1, 2, 4);
        if (fine) {
            p.op(kSm4OpMul, toTemp(3, "z"), {temp(1, "y"), literal(0.5f)});
            p.op(kSm4OpMad, toTemp(3, "xy"), {offset, temp(3, "z"), input(0, "xyyy")});
            blurTapInto(p, 3, 1, 2, 4);
        }
    }
    p.op(kSm4OpDiv, toOutput(0, "xyz"), {temp(2, "x"), temp(2, "y")});
    p.op(kSm4OpMov, toOutput(0, "w"), {literal(1.0f)});
    return p.finish("");
}

std::string imageCopyPixel() {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(0, "_MainTex", kLine2D, kDxbcResourceTexture2D);
    p.sample(toOutput(0), input(0, "xyyy"), 0);
    return p.finish("");
}

// ---- the light pre-pass ----

// The octahedral encoding's signs: 1 where the component is not negative, else -1.
void signsInto(ProgramStage& p, const Dst& d, const Src& v, uint32_t scratch) {
    p.op(kSm4OpGe, toTemp(scratch, "xy"), {v, literal(0.0f)});
    p.op(kSm4OpMovc, d, {temp(scratch, "xyyy"), literal(1.0f), literal(-1.0f)});
}

// A vertex program of the world normal (TEXCOORD 0 xyz) and, in w, the view depth over the far plane; the
// texture coordinates with the lightmap's in TEXCOORD 1 when asked.
std::string prepassVertex(bool depth, bool uv, bool lightmapped) {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcNormalName, 0, 1, "xyz");
    if (uv) {
        p.in(kDxbcTexCoordName, 0, 2, "xy");
    }
    if (lightmapped) {
        p.in(kDxbcTexCoordName, 1, 3, "xy");
    }
    p.out(kDxbcTexCoordName, 0, 0, "xyzw");
    p.out(kDxbcTexCoordName, 1, 1, "xyzw");
    p.out(kDxbcSystemPositionName, 0, 2, "xyzw");
    transformDirection(p, toTemp(0, "xyz"), "vr_ObjectToWorld", input(1));
    p.op(kSm4OpMov, toOutput(0, "xyz"), {temp(0, "xyzz")});
    if (depth) {
        transformPoint(p, toTemp(1), "vr_MatrixMV", input(0), false);
        p.op(kSm4OpMul, toOutput(0, "w"), {-temp(1, "z"), p.vector("_PrepassDepthParams", "x")});
    } else {
        p.op(kSm4OpMov, toOutput(0, "w"), {literal(0.0f)});
    }
    p.op(kSm4OpMov, toOutput(1), {literal(0.0f)});
    if (uv) {
        p.op(kSm4OpMov, toOutput(1, "xy"), {input(2, "xyyy")});
    }
    if (lightmapped) {
        const Src tile = p.vector("vr_LightmapScaleOffset");
        p.op(kSm4OpMad, toOutput(1, "zw"), {input(3, "xxxy"), tile("xxxy"), tile("zzzw")});
    }
    transformPoint(p, toOutput(2), "vr_MatrixMVP", input(0), false);
    return p.finish(builtinVertexBindings(kBuiltinReadsNormal | (uv ? kBuiltinReadsUv : 0u) |
                                          (lightmapped ? kBuiltinReadsUv1 : 0u)));
}

// The pre-pass base pass: the world normal folded onto an octahedron in x and y, the depth packed into z
// and w.
std::string prepassBasePixel() {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyzw");
    p.in(kDxbcTexCoordName, 1, 1, "xyzw");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    // r0 normal, r1 folded, r2 signs, r3 scratch.
    normalizeInto(p, 0, input(0, "xyzz"), 3);
    p.op(kSm4OpMax, toTemp(3, "xyz"), {temp(0, "xyzz"), -temp(0, "xyzz")});
    p.op(kSm4OpDp3, toTemp(3, "w"), {temp(3), literal(1.0f)});
    p.op(kSm4OpDiv, toTemp(0, "xyz"), {temp(0, "xyzz"), temp(3, "w")});
    signsInto(p, toTemp(2, "xy"), temp(0, "xyyy"), 3);
    p.op(kSm4OpMax, toTemp(3, "xy"), {temp(0, "yxxx"), -temp(0, "yxxx")});
    p.op(kSm4OpAdd, toTemp(3, "xy"), {literal(1.0f), -temp(3, "xyyy")});
    p.op(kSm4OpMul, toTemp(1, "xy"), {temp(3, "xyyy"), temp(2, "xyyy")});
    p.op(kSm4OpGe, toTemp(3, "z"), {temp(0, "z"), literal(0.0f)});
    p.op(kSm4OpMovc, toTemp(1, "xy"), {temp(3, "z"), temp(0, "xyyy"), temp(1, "xyyy")});
    p.op(kSm4OpMad, toOutput(0, "xy"), {temp(1, "xyyy"), literal(0.5f), literal(0.5f)});
    // The depth in two 8-bit parts.
    p.op(kSm4OpMax, toTemp(3, "x"), {input(0, "w"), literal(0.0f)});
    p.op(kSm4OpMin, toTemp(3, "x"), {temp(3, "x"), literal(0.999999f)});
    p.op(kSm4OpMul, toTemp(3, "xy"), {literal(1.0f, 255.0f, 0.0f, 0.0f), temp(3, "x")});
    p.op(kOpFrc, toTemp(3, "xy"), {temp(3, "xyyy")});
    p.op(kSm4OpMad, toOutput(0, "z"), {-temp(3, "y"), literal(1.0f / 255.0f), temp(3, "x")});
    p.op(kSm4OpMov, toOutput(0, "w"), {temp(3, "y")});
    return p.finish("");
}

// The pre-pass final pass: the surface times the light buffer's light at the pixel plus the ambient term
// (the lightmap's texel in a lightmapped variant).
std::string prepassFinalPixel(const BuiltinProgramRequest& request) {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyzw");
    p.in(kDxbcTexCoordName, 1, 1, "xyzw");
    p.windowPosition(2);
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(kAlbedoUnit, "albedo", kLine2D, kDxbcResourceTexture2D);
    p.texture(kCookieUnit, "_LightBuffer", kLine2D, kDxbcResourceTexture2D);
    // r0 surface, r1 stored light, r2 ambient, r3 normal, r4 r5 scratch.
    p.sample(toTemp(0), input(1, "xyyy"), kAlbedoUnit);
    p.op(kSm4OpMul, toTemp(0), {temp(0), p.vector("_Colour")});
    const Src screen = p.vector("_LightBufferScreen");
    p.op(kSm4OpMad, toTemp(4, "xy"), {input(2, "xyyy"), screen("xyyy"), screen("zwww")});
    p.sample(toTemp(1), temp(4, "xyyy"), kCookieUnit);
    if (request.lightmapped) {
        p.texture(kLightmapUnit, "_Lightmap0", kLine2D, kDxbcResourceTexture2D);
        p.sample(toTemp(2), input(1, "zwww"), kLightmapUnit);
    } else {
        normalizeInto(p, 3, input(0, "xyzz"), 4);
        ambientInto(p, 2, 3, 4, 5);
    }
    const float decode = request.highRange ? 1.0f : 1.0f / kLightBufferLowRangeScale;
    p.op(kSm4OpMad, toTemp(1, "xyz"), {temp(1, "xyzz"), literal(decode), temp(2, "xyzz")});
    p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(0, "xyzz"), temp(1, "xyzz")});
    p.op(kSm4OpMov, toOutput(0, "w"), {temp(0, "w")});
    return p.finish("");
}

// The light pre-pass's light shader: a quad's vertex program (no varyings), then the pixel's world point
// rebuilt from the normals-and-depth target and lit by light 0 as the additive pass lights it.
std::string positionVertex() {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.out(kDxbcSystemPositionName, 0, 0, "xyzw");
    transformPoint(p, toOutput(0), "vr_MatrixMVP", input(0), false);
    return p.finish(builtinVertexBindings(0));
}

std::string prepassLightPixel(const BuiltinProgramRequest& request) {
    ProgramStage p(false);
    p.windowPosition(0);
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(0, "_PrepassNormalsDepth", kLine2D, kDxbcResourceTexture2D);
    // r0 normal, r1 world point, r2 light, r3 factors, r4.. scratch, r10-r13 the shadow coordinates.
    const Src screen = p.vector("_PrepassScreen");
    p.op(kSm4OpMad, toTemp(4, "xy"), {input(0, "xyyy"), screen("xyyy"), screen("zwww")});
    p.sample(toTemp(5), temp(4, "xyyy"), 0);
    // The normal unfolded from the octahedron.
    p.op(kSm4OpMad, toTemp(0, "xy"), {temp(5, "xyyy"), literal(2.0f), literal(-1.0f)});
    p.op(kSm4OpMax, toTemp(6, "xy"), {temp(0, "xyyy"), -temp(0, "xyyy")});
    p.op(kSm4OpAdd, toTemp(0, "z"), {literal(1.0f), -temp(6, "x")});
    p.op(kSm4OpAdd, toTemp(0, "z"), {temp(0, "z"), -temp(6, "y")});
    signsInto(p, toTemp(6, "xy"), temp(0, "xyyy"), 7);
    p.op(kSm4OpMax, toTemp(7, "x"), {-temp(0, "z"), literal(0.0f)});
    p.op(kSm4OpMad, toTemp(0, "xy"), {-temp(6, "xyyy"), temp(7, "x"), temp(0, "xyyy")});
    normalizeInto(p, 0, temp(0, "xyzz"), 6);
    // The world point: the view ray through the pixel at the stored depth, through the camera's frame.
    p.op(kOpDp2, toTemp(6, "x"), {temp(5, "zwww"), literal(1.0f, 1.0f / 255.0f, 0.0f, 0.0f)});
    const Src depthParams = p.vector("_PrepassDepthParams");
    p.op(kSm4OpMul, toTemp(6, "x"), {temp(6, "x"), depthParams("y")});
    const Src ray = p.vector("_PrepassViewRay");
    p.op(kSm4OpMad, toTemp(7, "xy"), {temp(4, "xyyy"), literal(2.0f), literal(-1.0f)});
    p.op(kSm4OpAdd, toTemp(7, "xy"), {temp(7, "xyyy"), ray("zwww")});
    p.op(kSm4OpMul, toTemp(7, "xy"), {temp(7, "xyyy"), ray("xyyy")});
    p.op(kSm4OpMul, toTemp(7, "xy"), {temp(7, "xyyy"), temp(6, "x")});
    p.op(kSm4OpMov, toTemp(7, "z"), {-temp(6, "x")});
    p.op(kSm4OpMov, toTemp(7, "w"), {literal(1.0f)});
    transformPoint(p, toTemp(1), "_PrepassCameraToWorld", temp(7), false);
    const Src world = temp(1, "xyzz");
    if (request.shadow == LitShadow::kDepth) {
        const char* matrices[4] = {"_WorldToShadow", "_WorldToShadow1", "_WorldToShadow2", "_WorldToShadow3"};
        for (uint32_t i = 0; i < 4; ++i) {
            transformPoint(p, toTemp(10 + i), matrices[i], temp(1), false);
        }
        depthShadowInto(p, 3, request.native, world, 'r', 10, 4);
    } else if (request.shadow == LitShadow::kCube) {
        cubeShadowInto(p, 3, world, 4);
    }
    if (request.shadow != LitShadow::kNone) {
        p.op(kSm4OpMov, toTemp(3, "z"), {temp(3, "x")});
    }
    lightInto(p, 2, p.vector("vr_LightPosition0"), p.vector("vr_LightColor0"),
              p.vector("vr_LightAttenuation0"), world, 0, 4, 5);
    spotConeInto(p, 3, world, 4, 5);
    cookieInto(p, request.cookie, toTemp(3, "y"), world, 4, 5);
    p.op(kSm4OpMul, toTemp(3, "x"), {temp(3, "x"), temp(3, "y")});
    if (request.shadow != LitShadow::kNone) {
        p.op(kSm4OpMul, toTemp(3, "x"), {temp(3, "x"), temp(3, "z")});
    }
    const float scale = request.highRange ? 1.0f : kLightBufferLowRangeScale;
    p.op(kSm4OpMul, toTemp(3, "x"), {temp(3, "x"), literal(scale)});
    p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(2, "xyzz"), temp(3, "x")});
    p.op(kSm4OpMov, toOutput(0, "w"), {literal(0.0f)});
    return p.finish("");
}

// ---- the terrain's vegetation ----

// A detail item's vertex program: the item's corner (moved along the camera's axes by its offsets for a
// camera-facing quad), swayed by the wave across the terrain and leant downwind where the vertex colour's
// alpha lets it; its colour tinted as it bends, faded out towards the detail distance (TEXCOORD 0), its
// texture coordinates (TEXCOORD 1).
std::string detailVertex(bool facesCamera) {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcColorName, 0, 1, "xyzw");
    p.in(kDxbcTexCoordName, 0, 2, "xy");
    p.in(kDxbcTexCoordName, 1, 3, "xy");
    if (facesCamera) {
        p.in(kTangentName, 0, 4, "xy");
    }
    p.out(kDxbcTexCoordName, 0, 0, "xyzw");
    p.out(kDxbcTexCoordName, 1, 1, "xy");
    p.out(kDxbcSystemPositionName, 0, 2, "xyzw");
    // r0 the corner, r1 x wave y z w scratch and bend, r2 tinted, r3 to the camera.
    p.op(kSm4OpMov, toTemp(0), {input(0)});
    if (facesCamera) {
        p.op(kSm4OpMad, toTemp(0, "xyz"), {p.vector("_DetailRight", "xyzz"), input(4, "x"), temp(0, "xyzz")});
        p.op(kSm4OpMad, toTemp(0, "xyz"), {p.vector("_DetailUp", "xyzz"), input(4, "y"), temp(0, "xyzz")});
    }
    const Src sway = p.vector("_DetailSway");
    p.op(kSm4OpAdd, toTemp(1, "y"), {input(3, "x"), input(3, "y")});
    p.op(kSm4OpMul, toTemp(1, "y"), {temp(1, "y"), literal(60.0f)});
    p.op(kSm4OpMad, toTemp(1, "x"), {sway("x"), literal(6.2831853f), temp(1, "y")});
    p.sine(toTemp(1, "x"), toTemp(1, "y"), temp(1, "x"));
    p.op(kSm4OpMul, toTemp(1, "x"), {temp(1, "x"), input(1, "w")});
    p.op(kSm4OpMul, toTemp(1, "y"), {temp(1, "x"), sway("z")});
    p.op(kSm4OpMad, toTemp(0, "xz"), {literal(0.1f, 0.0f, 0.05f, 0.0f), temp(1, "y"), temp(0)});
    const Src wind = p.vector("_DetailWind");
    p.op(kSm4OpAdd, toTemp(1, "z"), {temp(1, "x"), literal(1.0f)});
    p.op(kSm4OpMul, toTemp(1, "z"), {temp(1, "z"), literal(0.05f)});
    p.op(kSm4OpMul, toTemp(1, "z"), {temp(1, "z"), input(1, "w")});
    p.op(kSm4OpMad, toTemp(0, "xz"), {wind, temp(1, "z"), temp(0)});
    // The bend and the colour tinted by it.
    p.op(kSm4OpMax, toTemp(1, "w"), {temp(1, "x"), -temp(1, "x")});
    p.op(kSm4OpAdd, toTemp(2, "x"), {sway("y"), wind("w")});
    p.op(kSm4OpMul, toTemp(1, "w"), {temp(1, "w"), temp(2, "x")}, true);
    p.op(kSm4OpMul, toTemp(1, "w"), {temp(1, "w"), literal(0.5f)});
    p.op(kSm4OpMul, toTemp(2, "xyz"), {input(1, "xyzz"), p.vector("_DetailTint", "xyzz")});
    p.op(kSm4OpMul, toTemp(2, "xyz"), {temp(2, "xyzz"), literal(1.5f)});
    p.op(kSm4OpAdd, toTemp(2, "xyz"), {temp(2, "xyzz"), -input(1, "xyzz")});
    p.op(kSm4OpMad, toOutput(0, "xyz"), {temp(2, "xyzz"), temp(1, "w"), input(1, "xyzz")});
    // The fade towards the detail distance.
    const Src camera = p.vector("_DetailCamera");
    p.op(kSm4OpAdd, toTemp(3, "xyz"), {temp(0, "xyzz"), -camera("xyzz")});
    p.op(kSm4OpDp3, toTemp(3, "w"), {temp(3), temp(3)});
    p.op(kSm4OpMad, toTemp(3, "w"), {-temp(3, "w"), camera("w"), literal(1.0f)});
    p.op(kSm4OpMul, toOutput(0, "w"), {temp(3, "w"), literal(2.0f)}, true);
    p.op(kSm4OpMov, toOutput(1, "xy"), {input(2, "xyyy")});
    transformPoint(p, toOutput(2), "vr_MatrixMVP", temp(0), false);
    return p.finish(builtinVertexBindings(kBuiltinReadsColour | kBuiltinReadsUv | kBuiltinReadsUv1 |
                                          (facesCamera ? kBuiltinReadsTangent : 0u)));
}

// The atlas's texel times the item's colour, cut where its alpha times the fade falls below the cutoff.
std::string detailPixel() {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyzw");
    p.in(kDxbcTexCoordName, 1, 1, "xy");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(0, "_MainTex", kLine2D, kDxbcResourceTexture2D);
    p.sample(toTemp(0), input(1, "xyyy"), 0);
    p.op(kSm4OpMul, toTemp(1, "x"), {temp(0, "w"), input(0, "w")});
    p.op(kSm4OpLt, toTemp(1, "x"), {temp(1, "x"), p.scalar("_Cutoff")});
    p.discardWhere(1, "x");
    p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(0, "xyzz"), input(0, "xyzz")});
    p.op(kSm4OpMov, toOutput(0, "w"), {literal(1.0f)});
    return p.finish("");
}

// out.xyz = treeLight(n): the fixed ambient share plus each published light's colour times N.L; scratch a.
void treeLightInto(ProgramStage& p, uint32_t out, uint32_t n, uint32_t a) {
    const char* directions[4] = {"_TreeLightDirection0", "_TreeLightDirection1", "_TreeLightDirection2",
                                 "_TreeLightDirection3"};
    const char* colours[4] = {"_TreeLightColor0", "_TreeLightColor1", "_TreeLightColor2", "_TreeLightColor3"};
    p.op(kSm4OpMov, toTemp(out, "xyz"), {literal(0.45f)});
    for (int i = 0; i < 4; ++i) {
        p.op(kSm4OpDp3, toTemp(a, "x"), {temp(n), p.vector(directions[i])});
        p.op(kSm4OpMax, toTemp(a, "x"), {temp(a, "x"), literal(0.0f)});
        p.op(kSm4OpMad, toTemp(out, "xyz"), {p.vector(colours[i], "xyzz"), temp(a, "x"), temp(out, "xyzz")});
    }
}

// A near tree: the mesh scaled by the instance's scale and turned by the wind's rotation, coloured by the
// tree colour under the published lights (TEXCOORD 0), its texture coordinates (TEXCOORD 1).
std::string treeVertex() {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcNormalName, 0, 1, "xyz");
    p.in(kDxbcTexCoordName, 0, 2, "xy");
    p.out(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcTexCoordName, 1, 1, "xy");
    p.out(kDxbcSystemPositionName, 0, 2, "xyzw");
    // r0 scaled, r1 turned, r2 normal, r3 light, r4 scratch.
    p.op(kSm4OpMul, toTemp(0, "xyz"), {input(0, "xyzz"), p.vector("_TreeScale", "xyzz")});
    transformPoint(p, toTemp(1), "_TreeRotation", temp(0), true);
    transformDirection(p, toTemp(4, "xyz"), "_TreeRotation", input(1));
    normalizeInto(p, 2, temp(4, "xyzz"), 4);
    treeLightInto(p, 3, 2, 4);
    p.op(kSm4OpMul, toOutput(0, "xyz"), {p.vector("_TreeColor", "xyzz"), temp(3, "xyzz")});
    p.op(kSm4OpMov, toOutput(1, "xy"), {input(2, "xyyy")});
    transformPoint(p, toOutput(2), "vr_MatrixMVP", temp(1), true);
    return p.finish(builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv));
}

// The near tree's texel times its colour, faded by screen-door transparency: opaque at a fade of 1, else a
// pixel is kept where the noise of its window position lies below the opacity 2 x fade - 1.
std::string treePixel() {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyz");
    p.in(kDxbcTexCoordName, 1, 1, "xy");
    p.windowPosition(2);
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(0, "_MainTex", kLine2D, kDxbcResourceTexture2D);
    // r0 x opacity y noise z w masks, r1 texel.
    p.op(kSm4OpMad, toTemp(0, "x"), {p.scalar("_TreeFade"), literal(2.0f), literal(-1.0f)});
    p.op(kOpRoundNegativeInfinity, toTemp(0, "yz"), {input(2, "xxyy")});
    p.op(kOpDp2, toTemp(0, "y"), {temp(0, "yzzz"), literal(12.9898f, 78.233f, 0.0f, 0.0f)});
    p.sine(toTemp(0, "y"), toTemp(0, "w"), temp(0, "y"));
    p.op(kSm4OpMul, toTemp(0, "y"), {temp(0, "y"), literal(43758.5453f)});
    p.op(kOpFrc, toTemp(0, "y"), {temp(0, "y")});
    p.op(kSm4OpLt, toTemp(0, "z"), {temp(0, "x"), literal(1.0f)});
    p.op(kSm4OpGe, toTemp(0, "w"), {temp(0, "y"), temp(0, "x")});
    p.op(kSm4OpAnd, toTemp(0, "z"), {temp(0, "z"), temp(0, "w")});
    p.discardWhere(0, "z");
    p.sample(toTemp(1), input(1, "xyyy"), 0);
    p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(1, "xyzz"), input(0, "xyzz")});
    p.op(kSm4OpMov, toOutput(0, "w"), {literal(1.0f)});
    return p.finish("");
}

// A prototype as the imposter atlas pictures it: unscaled and unbent, in the material's colour under the
// published lights.
std::string treePictureVertex() {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcNormalName, 0, 1, "xyz");
    p.in(kDxbcTexCoordName, 0, 2, "xy");
    p.out(kDxbcTexCoordName, 0, 0, "xyz");
    p.out(kDxbcTexCoordName, 1, 1, "xy");
    p.out(kDxbcSystemPositionName, 0, 2, "xyzw");
    normalizeInto(p, 0, input(1, "xyzz"), 1);
    treeLightInto(p, 2, 0, 1);
    p.op(kSm4OpMul, toOutput(0, "xyz"), {p.vector("_Color", "xyzz"), temp(2, "xyzz")});
    p.op(kSm4OpMov, toOutput(1, "xy"), {input(2, "xyyy")});
    transformPoint(p, toOutput(2), "vr_MatrixMVP", input(0), false);
    return p.finish(builtinVertexBindings(kBuiltinReadsNormal | kBuiltinReadsUv));
}

// The texel times the colour, opaque.
std::string treePicturePixel() {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyz");
    p.in(kDxbcTexCoordName, 1, 1, "xy");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(0, "_MainTex", kLine2D, kDxbcResourceTexture2D);
    p.sample(toTemp(0), input(1, "xyyy"), 0);
    p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(0, "xyzz"), input(0, "xyzz")});
    p.op(kSm4OpMov, toOutput(0, "w"), {literal(1.0f)});
    return p.finish("");
}

// A far tree: the quad's corner moved out from the tree's position along the atlas camera's axes by its
// offsets (second texture coordinates); the picture's column at u, its bottom or top by the sign of v; the
// instance colour (TEXCOORD 0), the atlas coordinates (TEXCOORD 1).
std::string treeBillboardVertex() {
    ProgramStage p(true);
    p.in(kDxbcPositionName, 0, 0, "xyzw");
    p.in(kDxbcColorName, 0, 1, "xyzw");
    p.in(kDxbcTexCoordName, 0, 2, "xy");
    p.in(kDxbcTexCoordName, 1, 3, "xy");
    p.out(kDxbcTexCoordName, 0, 0, "xyzw");
    p.out(kDxbcTexCoordName, 1, 1, "xy");
    p.out(kDxbcSystemPositionName, 0, 2, "xyzw");
    p.op(kSm4OpMad, toTemp(0, "xyz"), {p.vector("_ImposterBasisX", "xyzz"), input(3, "x"), input(0, "xyzz")});
    p.op(kSm4OpMad, toTemp(0, "xyz"), {p.vector("_ImposterBasisY", "xyzz"), input(3, "y"), temp(0, "xyzz")});
    p.op(kSm4OpMov, toOutput(1, "x"), {input(2, "x")});
    p.op(kSm4OpLt, toTemp(1, "x"), {literal(0.0f), input(2, "y")});
    maskToOne(p, toOutput(1, "y"), temp(1, "x"));
    p.op(kSm4OpMov, toOutput(0), {input(1)});
    transformPoint(p, toOutput(2), "vr_MatrixMVP", temp(0), true);
    return p.finish(builtinVertexBindings(kBuiltinReadsColour | kBuiltinReadsUv | kBuiltinReadsUv1));
}

// The atlas's finest texel times the instance colour, its background (alpha below a half) cut away.
std::string treeBillboardPixel() {
    ProgramStage p(false);
    p.in(kDxbcTexCoordName, 0, 0, "xyzw");
    p.in(kDxbcTexCoordName, 1, 1, "xy");
    p.out(kDxbcTargetName, 0, 0, "xyzw");
    p.texture(0, "_MainTex", kLine2D, kDxbcResourceTexture2D);
    p.sampleFinest(toTemp(0), input(1, "xyyy"), 0);
    p.op(kSm4OpLt, toTemp(1, "x"), {temp(0, "w"), literal(0.5f)});
    p.discardWhere(1, "x");
    p.op(kSm4OpMul, toOutput(0, "xyz"), {temp(0, "xyzz"), input(0, "xyzz")});
    p.op(kSm4OpMov, toOutput(0, "w"), {literal(1.0f)});
    return p.finish("");
}

} // namespace
} // namespace d3d11builtins

BuiltinDeviceEntries writeD3D11BuiltinPrograms(const BuiltinProgramRequest& request) {
    using namespace d3d11builtins;
    BuiltinDeviceEntries entries;
    switch (request.kind) {
        VIREO_BUILTIN_PROGRAM_KINDS(VIREO_BUILTIN_PROGRAM_CASE)
    case BuiltinProgramKind::kLitBase:
        entries.vertex = litPixelPassVertex(PixelPass::kBase, request);
        entries.pixel = litPixelPassPixel(PixelPass::kBase, request);
        break;
    case BuiltinProgramKind::kLitExtra:
        entries.vertex = litPixelPassVertex(PixelPass::kExtra, request);
        entries.pixel = litPixelPassPixel(PixelPass::kExtra, request);
        break;
    case BuiltinProgramKind::kLitGather:
        entries.vertex = litPixelPassVertex(PixelPass::kGather, request);
        entries.pixel = litPixelPassPixel(PixelPass::kGather, request);
        break;
    default:
        break;
    }
    return entries;
}

void installD3D11BuiltinPrograms() {
    setBuiltinDeviceProgramWriter(kD3D11BuiltinPlatformWord, writeD3D11BuiltinPrograms);
}

} // namespace vireo
