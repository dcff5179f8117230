/*
 * Turns a Direct3D 9 token stream into GLSL 1.30 source and lists the vertex inputs and samplers
 * the program needs. The work runs in passes: the stream is split into instructions, declarations
 * and definitions, the registers in use are marked, and then header, locals, instructions and
 * closing code are appended in that order. Later passes rely on what earlier ones stored, so a
 * register not marked in time would have no declaration. Computed values go to a temporary before
 * their register, which lets co-issued instructions read the old contents. A failure stops the
 * work with one message and no source.
 */
#include "host/d3d9/D3D9ShaderTranslator.h"

#include "core/memory/MemoryLabel.h"
#include "host/d3d9/D3D9ShaderTokens.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace vireo::host {

namespace {

inline constexpr uint32_t kShaderTokenComment = 0xFFFE;
inline constexpr uint32_t kUsageTexCoord = 5;
inline constexpr uint32_t kUsageColor = 10;
inline constexpr uint32_t kUsageFog = 11;
inline constexpr uint32_t kUsagePosition = 0;
inline constexpr uint32_t kUsagePointSize = 4;
inline constexpr uint32_t kVaryingTexCoords = 10;
// The interface's range of pixel model 1 registers on this layer.
inline constexpr float kPixel1MaxValue = 8.0f;

// The index is the usage number of a declaration, so the order must not change: 5 has to stay
// TEXCOORD and 10 COLOR, as in the constants above.
const char* const kUsageNames[] = {"POSITION", "BLENDWEIGHT", "BLENDINDICES", "NORMAL",     "PSIZE",
                                   "TEXCOORD", "TANGENT",     "BINORMAL",     "TESSFACTOR", "POSITIONT",
                                   "COLOR",    "FOG",         "DEPTH",        "SAMPLE"};

struct DecodedSource {
    uint32_t token = 0;
    uint32_t address = 0; // the address token of a relative source, 0 for the implicit a0.x of model 1
};

// One instruction taken apart. extra holds the words that are not registers: the usage word of a
// declaration, or the raw constants of a definition, four of them or one for a boolean. Four
// sources are enough because texldd, the longest form in the table, has four.
struct DecodedInstruction {
    uint32_t token = 0;
    uint32_t opcode = 0;
    bool hasDestination = false;
    uint32_t destination = 0;
    uint32_t sourceCount = 0;
    DecodedSource sources[4];
    uint32_t extra[4] = {};
    uint32_t extraCount = 0;
};

// What a declaration says of a register.
struct DeclaredRegister {
    uint32_t type;
    uint32_t number;
    uint32_t usage;
    uint32_t usageIndex;
    uint32_t textureType;
};

// An object translates one stream: the lists, register marks and loop serials are not reset, so a
// second call would mix two programs. The source and the error text are written through references
// to the caller's objects, which must outlive it.
class ShaderTranslator {
public:
    ShaderTranslator(D3D9TranslatedShader& out, DynamicArray<char>& error)
        : m_out(out), m_error(error), m_instructions(kMemLabelHostD3D9), m_declared(kMemLabelHostD3D9),
          m_defined(kMemLabelHostD3D9), m_pendingWrites(kMemLabelHostD3D9) {}

    bool translate(const uint32_t* tokens, size_t count);

private:
    bool fail(const char* message);
    void append(const char* text);
    void appendf(const char* format, ...) __attribute__((format(printf, 2, 3)));

    bool decode(const uint32_t* tokens, size_t count);
    bool decodeParameters(const uint32_t* tokens, size_t count, size_t& at, DecodedInstruction& d,
                          uint32_t length);
    bool modelOneOperands(uint32_t opcode, size_t& destinations, size_t& sources) const;

    const DeclaredRegister* declaration(uint32_t type, uint32_t number) const;
    const DecodedInstruction* definition(uint32_t type, uint32_t number) const;
    void markUsed(uint32_t token);

    void emitHeader();
    void emitLocals();
    bool emitInstruction(size_t index);
    void emitVertexEnd();
    void emitPixelEnd();

    // GLSL for a register read as a vec4, with its relative address, swizzle and modifier.
    bool sourceText(const DecodedSource& s, char* out, size_t size, int registerOffset = 0);
    bool registerText(uint32_t type, uint32_t number, char* out, size_t size) const;
    bool destinationWrite(const DecodedInstruction& d, const char* value, char* out, size_t size);
    const char* varyingFor(uint32_t usage, uint32_t usageIndex, char* out, size_t size) const;
    static const char* samplerName(uint32_t reg, bool vertex, char* out, size_t size);
    uint32_t samplerType(uint32_t reg) const;

    D3D9TranslatedShader& m_out;
    DynamicArray<char>& m_error;
    ShaderVersion m_version;
    DynamicArray<DecodedInstruction> m_instructions;
    DynamicArray<DeclaredRegister> m_declared;
    DynamicArray<DecodedInstruction> m_defined;
    uint32_t m_temps = 0;       // bit n: r<n> used (model 3 has 32)
    uint32_t m_textureRegs = 0; // pixel t<n> used
    uint32_t m_outputs = 0;     // vertex o<n> / oT<n> used
    uint32_t m_loopDepth = 0;
    // Serials number the GLSL variables of loops and repeats, so nested ones never share a name.
    // The stack below holds the serials of the open loops, innermost last, which is how aL finds
    // its variable. A repeat takes a serial but no stack entry, because it has no aL.
    uint32_t m_loopSerial = 0;
    uint32_t m_loopStack[8] = {};
    bool m_usesAddress = false;
    // Register writes held back until the last instruction of a co-issued group has computed its
    // value; emptied after each group.
    DynamicArray<char> m_pendingWrites;
};

// Replaces any earlier message and returns false, so that callers can write it as their return
// statement. The text ends with a NUL inside the array. A helper that returns false without
// calling this, such as registerText, leaves the message to its caller.
bool ShaderTranslator::fail(const char* message) {
    m_error.clear();
    for (const char* p = message; *p != '\0'; ++p) {
        m_error.pushBack(*p);
    }
    m_error.pushBack('\0');
    return false;
}

void ShaderTranslator::append(const char* text) {
    for (const char* p = text; *p != '\0'; ++p) {
        m_out.source.pushBack(*p);
    }
}

void ShaderTranslator::appendf(const char* format, ...) {
    // A formatted line longer than 1023 characters is cut here. An instruction's value can be
    // longer than that, which is why emitInstruction passes it to append instead.
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    append(line);
}

// Looks up how many destination and source operands an opcode has; despite the name it is asked
// for the later models too. Returns false for an opcode it does not know and then leaves both
// counts alone.
bool ShaderTranslator::modelOneOperands(uint32_t opcode, size_t& destinations, size_t& sources) const {
    const uint32_t model = m_version.model();
    // Before 1.4 the destination's number alone names the texture stage and its coordinates, so
    // there is no source; 1.4 adds one for the coordinates. For model 2.0 and up decodeParameters
    // sets the counts of tex itself.
    if (opcode == kShaderOpTex || opcode == kShaderOpTexCoord) {
        destinations = 1;
        sources = model == 14 ? 1 : 0;
        return true;
    }
    for (const ShaderInstructionForm& form : kShaderInstructionForms) {
        if (form.opcode == opcode) {
            destinations = form.destination;
            sources = form.sources;
            return true;
        }
    }
    // The comparison is part of the instruction token, so only the two compared values follow it.
    if (opcode == kShaderOpIfC || opcode == kShaderOpBreakC) {
        destinations = 0;
        sources = 2;
        return true;
    }
    return false;
}

// Reads the length tokens that follow an instruction token into d. The opcode in d and m_version
// must be set already, because both decide the operand layout. Reads go through next, which stops
// at this instruction's own end rather than at the end of the stream, so a short instruction
// cannot swallow the tokens of the one after it.
bool ShaderTranslator::decodeParameters(const uint32_t* tokens, size_t count, size_t& at,
                                        DecodedInstruction& d, uint32_t length) {
    const size_t end = at + length;
    if (end > count) {
        return fail("the token stream ends inside an instruction");
    }
    auto next = [&](uint32_t& value) {
        if (at >= end) {
            return false;
        }
        value = tokens[at++];
        return true;
    };
    const uint32_t op = d.opcode;
    if (op == kShaderOpDcl) {
        // A declaration puts its usage word before the register, unlike a definition, which begins
        // with the register.
        if (!next(d.extra[0]) || !next(d.destination)) {
            return fail("a declaration is cut short");
        }
        d.extraCount = 1;
        d.hasDestination = true;
    } else if (op == kShaderOpDef || op == kShaderOpDefI || op == kShaderOpDefB) {
        const uint32_t values = op == kShaderOpDefB ? 1 : 4;
        if (!next(d.destination)) {
            return fail("a definition is cut short");
        }
        d.hasDestination = true;
        for (uint32_t i = 0; i < values; ++i) {
            if (!next(d.extra[i])) {
                return fail("a definition is cut short");
            }
        }
        d.extraCount = values;
    } else {
        size_t destinations = 0;
        size_t sources = 0;
        if (m_version.major >= 2) {
            // The length says how many tokens follow; the first is the destination when the form has one.
            if (!modelOneOperands(op, destinations, sources) && op != kShaderOpTex && op != kShaderOpTexLdl &&
                op != kShaderOpTexLdd) {
                return fail("an instruction the translator does not know");
            }
            // From model 2.0 on tex is written out in full as destination, coordinates and
            // sampler, so the counts from the lookup are replaced.
            if (op == kShaderOpTex) {
                destinations = 1;
                sources = 2;
            }
        } else if (!modelOneOperands(op, destinations, sources)) {
            return fail("an instruction the translator does not know");
        }
        if (destinations == 1) {
            if (!next(d.destination)) {
                return fail("an instruction is cut short");
            }
            d.hasDestination = true;
        }
        for (size_t i = 0; i < sources; ++i) {
            DecodedSource& s = d.sources[d.sourceCount];
            if (!next(s.token)) {
                // Running out of tokens is not an error yet. sincos has three sources in the table
                // but only one in model 3.0, so the count is judged after the loop, where sincos
                // is exempt.
                break;
            }
            // From model 2.0 on a relative source takes two tokens: mov r0, c4[a0.x] has length 3,
            // for the destination, the source and the address. Without this read the address would
            // be taken for the next source.
            if ((s.token & kShaderTokenRelative) != 0 && m_version.major >= 2 && !next(s.address)) {
                return fail("a relative source is cut short");
            }
            ++d.sourceCount;
        }
        // Model 2 sine and cosine carry two constants of series coefficients that the translation does not
        // need.
        if (op == kShaderOpSinCos) {
            d.sourceCount = d.sourceCount > 1 ? 1 : d.sourceCount;
        } else if (d.sourceCount != sources) {
            return fail("an instruction has too few sources");
        }
    }
    // Goes to the stated end even when the form used fewer tokens, as with the extra constants of
    // sincos, so that the next read starts on an instruction token.
    at = end;
    return true;
}

// Sets m_version first, since operand counts and register meanings depend on it, then walks the
// stream up to the end token. Declarations and definitions move to lists of their own, so
// m_instructions holds only code to run, and an index into it counts only that.
bool ShaderTranslator::decode(const uint32_t* tokens, size_t count) {
    if (count < 2) {
        return fail("the token stream is too short");
    }
    const uint32_t version = tokens[0];
    if ((version & 0xFFFF0000u) == 0xFFFE0000u) {
        m_version.pixel = false;
    } else if ((version & 0xFFFF0000u) == 0xFFFF0000u) {
        m_version.pixel = true;
    } else {
        return fail("the token stream does not begin with a version");
    }
    // For 0xFFFF0104 the upper half says pixel, the next byte gives major 1 and the lowest minor
    // 4, so the model is 14.
    m_version.major = (version >> 8) & 0xFF;
    m_version.minor = version & 0xFF;
    const uint32_t model = m_version.model();
    const bool known = m_version.pixel ? (model == 11 || model == 12 || model == 13 || model == 14 ||
                                          model == 20 || model == 30)
                                       : (model == 11 || model == 20 || model == 30);
    if (!known) {
        return fail("a shader model the translator does not know");
    }
    size_t at = 1;
    while (true) {
        if (at >= count) {
            return fail("the token stream has no end token");
        }
        const uint32_t token = tokens[at++];
        const uint32_t op = token & 0xFFFF;
        if (op == kShaderOpEnd) {
            break;
        }
        if (op == kShaderTokenComment) {
            const size_t words = (token >> 16) & 0x7FFF;
            // at is no greater than count here, so the subtraction cannot wrap, and comparing this
            // way round avoids adding the length to the position first.
            if (words > count - at) {
                return fail("a comment runs past the token stream");
            }
            at += words;
            continue;
        }
        // The marker splits a 1.4 program into two halves. The GLSL locals keep their values
        // across it, so both halves become one run of statements and the marker leaves no trace.
        if (op == kShaderOpPhase) {
            continue;
        }
        DecodedInstruction d;
        d.token = token;
        d.opcode = op;
        uint32_t length = 0;
        if (m_version.major >= 2) {
            length = (token >> 24) & 0xF;
        } else {
            // Model 1 gives no length: the form does; relative sources carry no address token there.
            size_t destinations = 0;
            size_t sources = 0;
            if (op == kShaderOpDcl) {
                length = 2;
            } else if (op == kShaderOpDef) {
                length = 5;
            } else if (!modelOneOperands(op, destinations, sources)) {
                return fail("an instruction the translator does not know");
            } else {
                // dp3 r0, t0, c1 gives 1 + 2 = 3 tokens. A wrong count here would shift the
                // reading of everything after it.
                length = static_cast<uint32_t>(destinations + sources);
            }
        }
        if (!decodeParameters(tokens, count, at, d, length)) {
            return false;
        }
        if (op == kShaderOpDcl) {
            // Usage lies in bits 0-4, its index in 16-19 and a sampler's texture type in 27-30.
            // The word 0x80010005 means usage 5 with index 1, the second texture coordinate, while
            // 0x90000000 on a sampler register gives type 2.
            const uint32_t usage = d.extra[0];
            m_declared.pushBack(DeclaredRegister{shaderRegisterType(d.destination),
                                                 shaderRegisterNumber(d.destination), usage & 0x1F,
                                                 (usage >> 16) & 0xF, (usage >> 27) & 0xF});
            continue;
        }
        if (op == kShaderOpDef || op == kShaderOpDefI || op == kShaderOpDefB) {
            m_defined.pushBack(d);
            continue;
        }
        // Bit 28 marks an instruction that runs only where a predicate holds. Translating it
        // without the predicate would run it everywhere, so the program is refused.
        if ((token & (1u << 28)) != 0) {
            return fail("predicated instructions are not translated");
        }
        if (op == kShaderOpCall || op == kShaderOpCallNz || op == kShaderOpLabel || op == kShaderOpRet ||
            op == kShaderOpSetP || op == kShaderOpBreakP) {
            return fail("subroutines and predicates are not translated");
        }
        m_instructions.pushBack(d);
    }
    return true;
}

// Gives the first declaration of the register, or null when it has none. The pointer leads into
// m_declared, so it must not be kept across a later pushBack.
const DeclaredRegister* ShaderTranslator::declaration(uint32_t type, uint32_t number) const {
    for (const DeclaredRegister& r : m_declared) {
        if (r.type == type && r.number == number) {
            return &r;
        }
    }
    return nullptr;
}

// A register found here takes its value from the program itself: registerText then names a GLSL
// constant instead of an element of the uniform array.
const DecodedInstruction* ShaderTranslator::definition(uint32_t type, uint32_t number) const {
    for (const DecodedInstruction& d : m_defined) {
        if (shaderRegisterType(d.destination) == type && shaderRegisterNumber(d.destination) == number) {
            return &d;
        }
    }
    return nullptr;
}

// Sets the bits from which emitHeader and emitLocals decide what to declare. It runs again while
// instructions are emitted, but a bit first set at that point comes too late for a declaration.
// The tests against 32 keep the shifts inside the word.
void ShaderTranslator::markUsed(uint32_t token) {
    const uint32_t type = shaderRegisterType(token);
    const uint32_t number = shaderRegisterNumber(token);
    if (type == kShaderRegTemp && number < 32) {
        m_temps |= 1u << number;
    } else if (type == kShaderRegAddress && m_version.pixel && number < 32) {
        m_textureRegs |= 1u << number;
    } else if (type == kShaderRegTexCoordOut && !m_version.pixel && number < 32) {
        m_outputs |= 1u << number;
    } else if (type == kShaderRegAddress && !m_version.pixel) {
        m_usesAddress = true;
    }
}

// Both stages build a varying's name from usage and index alone, so a model 3 vertex output meets
// its pixel input even when their register numbers differ: usage 5 with index 3 is d3d_TEXCOORD3
// on both sides. Fog is a single float and carries no index.
const char* ShaderTranslator::varyingFor(uint32_t usage, uint32_t usageIndex, char* out, size_t size) const {
    if (usage == kUsageFog) {
        std::snprintf(out, size, "d3d_FOG");
    } else if (usage < sizeof(kUsageNames) / sizeof(kUsageNames[0])) {
        std::snprintf(out, size, "d3d_%s%u", kUsageNames[usage], usageIndex);
    } else {
        std::snprintf(out, size, "d3d_USAGE%u_%u", usage, usageIndex);
    }
    return out;
}

// Type 2 is a 2D texture, 3 a cube map and 4 a volume. An undeclared sampler, as in pixel model 1,
// or one with another type counts as 2D.
uint32_t ShaderTranslator::samplerType(uint32_t reg) const {
    const DeclaredRegister* d = declaration(kShaderRegSampler, reg);
    return d != nullptr && d->textureType >= 2 && d->textureType <= 4 ? d->textureType : 2;
}

// Writes the GLSL name or expression of a register, and returns false without a message where
// there is none. Sources and destinations share it, so some results, such as vec4(a0), can be read
// but not assigned; destinationWrite sorts those out.
bool ShaderTranslator::registerText(uint32_t type, uint32_t number, char* out, size_t size) const {
    const bool pixel = m_version.pixel;
    const uint32_t model = m_version.model();
    switch (type) {
    case kShaderRegTemp:
        std::snprintf(out, size, "r%u", number);
        return true;
    case kShaderRegInput:
        if (!pixel) {
            std::snprintf(out, size, "d3d_v%u", number);
        } else if (model >= 30) {
            // A model 3 pixel input gets its GLSL name from its declared usage, so an undeclared
            // one has no name to read.
            const DeclaredRegister* d = declaration(kShaderRegInput, number);
            if (d == nullptr) {
                return false;
            }
            char name[48];
            varyingFor(d->usage, d->usageIndex, name, sizeof(name));
            // The fog varying is a float; widening it to a vec4 lets the usual swizzles be put
            // after it.
            if (d->usage == kUsageFog) {
                std::snprintf(out, size, "vec4(%s)", name);
            } else {
                std::snprintf(out, size, "%s", name);
            }
        } else {
            std::snprintf(out, size, "d3d_COLOR%u", number);
        }
        return true;
    case kShaderRegConst:
        if (definition(kShaderRegConst, number) != nullptr) {
            std::snprintf(out, size, "d3d_def%u", number);
        } else {
            std::snprintf(out, size, "%s[%u]", pixel ? "d3d_pc" : "d3d_vc", number);
        }
        return true;
    case kShaderRegAddress:
        if (!pixel) {
            std::snprintf(out, size, "vec4(a0)");
        } else if (model < 20) {
            std::snprintf(out, size, "t%u", number);
        } else {
            std::snprintf(out, size, "d3d_TEXCOORD%u", number);
        }
        return true;
    case kShaderRegRasterOut:
        std::snprintf(out, size, "%s", number == 0 ? "d3d_oPos" : number == 1 ? "d3d_oFog" : "d3d_oPts");
        return true;
    case kShaderRegAttributeOut:
        std::snprintf(out, size, "d3d_oD%u", number);
        return true;
    case kShaderRegTexCoordOut:
        std::snprintf(out, size, model >= 30 ? "d3d_o%u" : "d3d_oT%u", number);
        return true;
    case kShaderRegConstInt:
        if (definition(kShaderRegConstInt, number) != nullptr) {
            std::snprintf(out, size, "d3d_defi%u", number);
        } else {
            std::snprintf(out, size, "%s[%u]", pixel ? "d3d_pi" : "d3d_vi", number);
        }
        return true;
    case kShaderRegConstBool:
        if (definition(kShaderRegConstBool, number) != nullptr) {
            std::snprintf(out, size, "d3d_defb%u", number);
        } else {
            std::snprintf(out, size, "%s[%u]", pixel ? "d3d_pb" : "d3d_vb", number);
        }
        return true;
    case kShaderRegColorOut:
        std::snprintf(out, size, "d3d_oC%u", number);
        return true;
    case kShaderRegSampler:
        // Only texture loads name samplers, and they read them by number.
        samplerName(number, !pixel, out, size);
        return true;
    case kShaderRegDepthOut:
        std::snprintf(out, size, "d3d_oDepth");
        return true;
    case kShaderRegLoop:
        // aL exists only inside a loop. There the innermost loop's integer counter is spread over
        // a vec4, so that it reads like any other source.
        if (m_loopDepth == 0) {
            return false;
        }
        std::snprintf(out, size, "vec4(float(d3d_aL%u))", m_loopStack[m_loopDepth - 1]);
        return true;
    case kShaderRegMisc:
        // Register 0 is the pixel's position and register 1 its facing. GL places pixel centres at
        // halves, so subtracting 0.5 turns the first pixel's 0.5 into the 0 that Direct3D 9 counts
        // from.
        std::snprintf(out, size, "%s",
                      number == 0 ? "vec4(gl_FragCoord.xy - 0.5, 0.0, 0.0)"
                                  : "vec4(gl_FrontFacing ? 1.0 : -1.0)");
        return true;
    default:
        return false;
    }
}

// Builds the text from the inside out: the register or array element, then the swizzle, then the
// modifier around both. registerOffset moves on to a following register, which is how the matrix
// instructions reach their rows: c4 with offset 2 reads c6. On failure the message is already set.
bool ShaderTranslator::sourceText(const DecodedSource& s, char* out, size_t size, int registerOffset) {
    const uint32_t type = shaderRegisterType(s.token);
    const uint32_t number = shaderRegisterNumber(s.token) + static_cast<uint32_t>(registerOffset);
    markUsed(s.token);
    char base[160];
    if ((s.token & kShaderTokenRelative) != 0) {
        // The offset plus the address register's selected component, kept inside the register file.
        char address[64];
        // Model 1 has no address token, since a0.x is the one register that can address there.
        if (m_version.major < 2) {
            std::snprintf(address, sizeof(address), "a0.x");
            m_usesAddress = true;
        } else {
            const uint32_t addressType = shaderRegisterType(s.address);
            // An address token repeats one component through its whole swizzle, so the lowest two
            // bits are enough to name it.
            const uint32_t component = (s.address >> 16) & 3;
            if (addressType == kShaderRegLoop) {
                if (m_loopDepth == 0) {
                    return fail("a relative address through aL outside a loop");
                }
                std::snprintf(address, sizeof(address), "d3d_aL%u", m_loopStack[m_loopDepth - 1]);
            } else if (addressType == kShaderRegAddress) {
                std::snprintf(address, sizeof(address), "a0.%c", "xyzw"[component]);
                m_usesAddress = true;
            } else {
                return fail("a relative address through a register that cannot address");
            }
        }
        const char* file = nullptr;
        uint32_t last = 0;
        if (type == kShaderRegConst) {
            file = m_version.pixel ? "d3d_pc" : "d3d_vc";
            last = m_version.pixel ? 223 : 255;
        } else {
            return fail("relative addressing of a register other than a constant is not translated");
        }
        // An index outside the array is undefined in GLSL, so it is clamped. For c10 with a0.x at
        // 300 in a vertex program, 310 becomes 255; with a0.x at -20 the index becomes 0.
        std::snprintf(base, sizeof(base), "%s[clamp(%u + %s, 0, %u)]", file, number, address, last);
    } else if (!registerText(type, number, base, sizeof(base))) {
        return fail("a source register the translator cannot read");
    }
    char swizzled[200];
    const uint32_t swizzle = (s.token >> 16) & 0xFF;
    // The lowest two bits pick what x reads: 0x1B comes out as .wzyx and 0x55 as .yyyy. The
    // identity swizzle is left off, which keeps the text short.
    if (swizzle != kShaderSwizzleIdentity) {
        const char* letters = "xyzw";
        std::snprintf(swizzled, sizeof(swizzled), "%s.%c%c%c%c", base, letters[swizzle & 3],
                      letters[(swizzle >> 2) & 3], letters[(swizzle >> 4) & 3], letters[(swizzle >> 6) & 3]);
    } else {
        std::snprintf(swizzled, sizeof(swizzled), "%s", base);
    }
    const uint32_t modifier = (s.token >> 24) & 0xF;
    switch (modifier) {
    case kShaderSrcNone:
        std::snprintf(out, size, "%s", swizzled);
        break;
    case kShaderSrcNegate:
        std::snprintf(out, size, "(-%s)", swizzled);
        break;
    case kShaderSrcBias:
        std::snprintf(out, size, "(%s - 0.5)", swizzled);
        break;
    case kShaderSrcBiasNegate:
        std::snprintf(out, size, "(0.5 - %s)", swizzled);
        break;
    case kShaderSrcSign:
        std::snprintf(out, size, "(2.0 * %s - 1.0)", swizzled);
        break;
    case kShaderSrcSignNegate:
        std::snprintf(out, size, "(1.0 - 2.0 * %s)", swizzled);
        break;
    case kShaderSrcComplement:
        std::snprintf(out, size, "(1.0 - %s)", swizzled);
        break;
    case kShaderSrcTimes2:
        std::snprintf(out, size, "(2.0 * %s)", swizzled);
        break;
    case kShaderSrcTimes2Negate:
        std::snprintf(out, size, "(-2.0 * %s)", swizzled);
        break;
    case kShaderSrcDivideZ:
        // The divisor comes from the register before its swizzle, so t0 with this modifier and no
        // swizzle reads (t0 / t0.z). The register's text appears twice here, hence the check that
        // it fits.
        if (std::snprintf(out, size, "(%s / %s.z)", swizzled, base) >= static_cast<int>(size)) {
            return fail("a source too long to translate");
        }
        break;
    case kShaderSrcDivideW:
        if (std::snprintf(out, size, "(%s / %s.w)", swizzled, base) >= static_cast<int>(size)) {
            return fail("a source too long to translate");
        }
        break;
    case kShaderSrcAbs:
        std::snprintf(out, size, "abs(%s)", swizzled);
        break;
    case kShaderSrcAbsNegate:
        std::snprintf(out, size, "(-abs(%s))", swizzled);
        break;
    default:
        return fail("a source modifier the translator does not know");
    }
    return true;
}

// Writes the assignment of value to the destination register. The order is fixed: scale by the
// shift, clamp, round for an address register, then mask. The scale is put directly after value,
// so value must be a single term such as the name of a temporary.
bool ShaderTranslator::destinationWrite(const DecodedInstruction& d, const char* value, char* out,
                                        size_t size) {
    const uint32_t token = d.destination;
    const uint32_t type = shaderRegisterType(token);
    const uint32_t number = shaderRegisterNumber(token);
    markUsed(token);
    if ((token & kShaderTokenRelative) != 0) {
        return fail("a relative destination is not translated");
    }
    const uint32_t mask = (token >> 16) & 0xF;
    char maskText[6] = ".";
    size_t n = 1;
    // Collects the letters in component order, so mask 3 gives .xy and mask 11 gives .xyw.
    for (uint32_t c = 0; c < 4; ++c) {
        if ((mask & (1u << c)) != 0) {
            maskText[n++] = "xyzw"[c];
        }
    }
    maskText[n] = '\0';
    // A full mask needs no suffix, and an empty one would leave a bare dot, so both write the
    // whole register.
    if (mask == 0xF || mask == 0) {
        maskText[0] = '\0';
    }
    // The value, scaled by a pixel model 1 shift, saturated, and kept in model 1's range.
    char shaped[400];
    const uint32_t shift = (token >> 24) & 0xF;
    // The shift is a signed four-bit number: 1 to 3 multiply by 2, 4 and 8, while 0xF, 0xE and 0xD
    // stand for -1, -2 and -3 and divide by the same amounts.
    const char* scale = shift == 1     ? " * 2.0"
                        : shift == 2   ? " * 4.0"
                        : shift == 3   ? " * 8.0"
                        : shift == 0xF ? " * 0.5"
                        : shift == 0xE ? " * 0.25"
                        : shift == 0xD ? " * 0.125"
                                       : "";
    // Saturation comes after the scale: 0.3 with shift 2 becomes 1.2 and is stored as 1.0. It also
    // replaces the wider model 1 clamp, since its range lies inside that one.
    if (((token >> 20) & 1) != 0) {
        std::snprintf(shaped, sizeof(shaped), "clamp(%s%s, 0.0, 1.0)", value, scale);
    } else if (m_version.pixel && m_version.major == 1) {
        std::snprintf(shaped, sizeof(shaped), "clamp(%s%s, %.1f, %.1f)", value, scale, -kPixel1MaxValue,
                      kPixel1MaxValue);
    } else {
        std::snprintf(shaped, sizeof(shaped), "(%s%s)", value, scale);
    }
    if (type == kShaderRegAddress && !m_version.pixel) {
        // The address register takes integers: model 1 moves round down, mova rounds to nearest.
        m_usesAddress = true;
        // A mov stores 2.7 as 2 and a mova stores it as 3. The floor is needed because ivec4 alone
        // cuts towards zero and would turn -0.5 into 0 instead of -1.
        const char* rounding = d.opcode == kShaderOpMova ? "floor(%s + 0.5)" : "floor(%s)";
        char rounded[460];
        std::snprintf(rounded, sizeof(rounded), rounding, shaped);
        std::snprintf(out, size, "a0%s = ivec4(%s)%s;\n", maskText, rounded, maskText);
        return true;
    }
    char target[64];
    // registerText also names registers that programs can only read, so inputs, constants, the
    // loop counter, position and facing, and the texture coordinates of 2.0 and later are excluded
    // here.
    if (!registerText(type, number, target, sizeof(target)) || type == kShaderRegInput ||
        type == kShaderRegConst || type == kShaderRegConstInt || type == kShaderRegConstBool ||
        type == kShaderRegLoop || type == kShaderRegMisc ||
        (type == kShaderRegAddress && m_version.pixel && m_version.major >= 2)) {
        return fail("a destination register the translator cannot write");
    }
    // The mask stands on both sides so that they have the same number of components, as in r0.xw =
    // (d3d_t3).xw.
    std::snprintf(out, size, "%s%s = %s%s;\n", target, maskText, shaped, maskText);
    return true;
}

const char* ShaderTranslator::samplerName(uint32_t reg, bool vertex, char* out, size_t size) {
    // The prefixes keep the stages' samplers apart: in a linked GL program a uniform of the same
    // name in both stages is one uniform, so sampler 0 of each would otherwise be shared.
    std::snprintf(out, size, "%s%u", vertex ? "d3d_vs" : "d3d_ps", reg);
    return out;
}

// Appends all that stands before main, and fills the input and sampler lists of the result on the
// way. It reads the register marks, so they must be complete by now.
void ShaderTranslator::emitHeader() {
    const bool pixel = m_version.pixel;
    const uint32_t model = m_version.model();
    append("#version 130\n");
    if (!pixel) {
        append("uniform vec4 d3d_vc[256];\nuniform ivec4 d3d_vi[16];\nuniform bool d3d_vb[16];\n"
               "uniform vec4 d3d_posFixup;\nuniform bool d3d_fogFromDepth;\n");
        // Inputs.
        for (const DeclaredRegister& r : m_declared) {
            if (r.type == kShaderRegInput) {
                appendf("in vec4 d3d_v%u;\n", r.number);
                m_out.inputs.pushBack(D3D9ShaderInput{r.number, r.usage, r.usageIndex});
            }
        }
        // The stage's outputs: the fixed set every pixel program may read, and model 3's other usages.
        append("out vec4 d3d_COLOR0;\nout vec4 d3d_COLOR1;\nout float d3d_FOG;\n");
        for (uint32_t i = 0; i < kVaryingTexCoords; ++i) {
            appendf("out vec4 d3d_TEXCOORD%u;\n", i);
        }
        if (model >= 30) {
            for (const DeclaredRegister& r : m_declared) {
                // Position and point size leave through GL's built-in outputs, and the names for
                // colours, texture coordinates and fog come from the fixed set above. What
                // remains, such as a normal or a tangent, needs a varying of its own.
                if (r.type == kShaderRegTexCoordOut && r.usage != kUsageColor && r.usage != kUsageTexCoord &&
                    r.usage != kUsageFog && r.usage != kUsagePosition && r.usage != kUsagePointSize) {
                    char name[48];
                    appendf("out vec4 %s;\n", varyingFor(r.usage, r.usageIndex, name, sizeof(name)));
                }
            }
        }
    } else {
        appendf("uniform vec4 d3d_pc[224];\nuniform ivec4 d3d_pi[16];\nuniform bool d3d_pb[16];\n");
        // Earlier programs take the fixed set of varyings and the fog uniforms, because
        // emitPixelEnd blends fog in for them. A 3.0 program gets just the inputs it declares and
        // no fog.
        if (model < 30) {
            append("uniform vec4 d3d_fogColor;\nuniform vec4 d3d_fogParams;\nuniform bool d3d_fogFromDepth;\n"
                   "in vec4 d3d_COLOR0;\nin vec4 d3d_COLOR1;\nin float d3d_FOG;\n");
            for (uint32_t i = 0; i < kVaryingTexCoords; ++i) {
                appendf("in vec4 d3d_TEXCOORD%u;\n", i);
            }
        } else {
            for (const DeclaredRegister& r : m_declared) {
                if (r.type == kShaderRegInput) {
                    char name[48];
                    varyingFor(r.usage, r.usageIndex, name, sizeof(name));
                    appendf(r.usage == kUsageFog ? "in float %s;\n" : "in vec4 %s;\n", name);
                }
            }
        }
    }
    // Samplers: declared ones, or in pixel model 1 one 2D sampler per texture stage.
    for (uint32_t reg = 0; reg < 16; ++reg) {
        bool used = declaration(kShaderRegSampler, reg) != nullptr;
        if (pixel && model < 20) {
            // Model 1 declares no samplers, so they are inferred from possible tex destinations:
            // t<n> before 1.4, and r0 to r5 in 1.4. The test is deliberately loose, as a marked
            // register need not be the target of a tex.
            used = used || ((m_textureRegs >> reg) & 1) != 0 ||
                   (model == 14 && reg < 6 && ((m_temps >> reg) & 1) != 0);
        }
        if (used) {
            const uint32_t t = samplerType(reg);
            char name[32];
            appendf("uniform %s %s;\n",
                    t == 3   ? "samplerCube"
                    : t == 4 ? "sampler3D"
                             : "sampler2D",
                    samplerName(reg, !pixel, name, sizeof(name)));
            m_out.samplers.pushBack(D3D9ShaderSampler{reg, t});
        }
    }
    // A 2D sampler bound to a shadow map (bit n of d3d_shadowSamplers) reads the stored depth, which the
    // lookup compares with the coordinate's depth: 1 where that is not farther, else 0.
    if (pixel) {
        append("uniform int d3d_shadowSamplers;\n"
               "vec4 d3d_shadowed(int n, vec4 texel, float reference) {\n"
               "    return ((d3d_shadowSamplers >> n) & 1) != 0 ? vec4(reference <= texel.r ? 1.0 : 0.0) : "
               "texel;\n"
               "}\n");
    }
    // Constants the program defines.
    for (const DecodedInstruction& d : m_defined) {
        const uint32_t number = shaderRegisterNumber(d.destination);
        if (d.opcode == kShaderOpDef) {
            float v[4];
            // The words hold the bits of floats, so they are copied and not converted. Nine
            // significant digits are enough to bring back the same 32-bit value when GLSL reads
            // the number.
            std::memcpy(v, d.extra, sizeof(v));
            appendf("const vec4 d3d_def%u = vec4(%.9g, %.9g, %.9g, %.9g);\n", number, v[0], v[1], v[2], v[3]);
        } else if (d.opcode == kShaderOpDefI) {
            appendf("const ivec4 d3d_defi%u = ivec4(%d, %d, %d, %d);\n", number,
                    static_cast<int32_t>(d.extra[0]), static_cast<int32_t>(d.extra[1]),
                    static_cast<int32_t>(d.extra[2]), static_cast<int32_t>(d.extra[3]));
        } else {
            appendf("const bool d3d_defb%u = %s;\n", number, d.extra[0] != 0 ? "true" : "false");
        }
    }
    append("vec4 d3d_lit(vec4 s) {\n"
           "    float p = clamp(s.w, -128.0, 128.0);\n"
           "    return vec4(1.0, max(s.x, 0.0), s.x > 0.0 ? pow(max(s.y, 0.0), p) : 0.0, 1.0);\n"
           "}\n");
}

// Declares the registers as locals of main with starting values, since a GLSL local without one is
// undefined. Temporaries appear only when marked as used; outputs are declared in full because the
// closing code reads them whether or not the program wrote them.
void ShaderTranslator::emitLocals() {
    for (uint32_t n = 0; n < 32; ++n) {
        if (((m_temps >> n) & 1) != 0) {
            appendf("    vec4 r%u = vec4(0.0);\n", n);
        }
    }
    if (!m_version.pixel) {
        append("    ivec4 a0 = ivec4(0);\n");
        if (m_version.model() >= 30) {
            for (uint32_t n = 0; n < 12; ++n) {
                appendf("    vec4 d3d_o%u = vec4(0.0);\n", n);
            }
        } else {
            // Fog starts at 1, which leaves the colour as it is in the later blend, and the point
            // size starts at 1 as well.
            append("    vec4 d3d_oPos = vec4(0.0);\n    vec4 d3d_oFog = vec4(1.0);\n    vec4 d3d_oPts = "
                   "vec4(1.0);\n"
                   "    vec4 d3d_oD0 = vec4(0.0);\n    vec4 d3d_oD1 = vec4(0.0);\n");
            for (uint32_t n = 0; n < 8; ++n) {
                appendf("    vec4 d3d_oT%u = vec4(0.0);\n", n);
            }
        }
    } else {
        // Depth starts as the fragment's own depth. emitPixelEnd writes gl_FragDepth for every
        // program from 2.0 on, so one that never touches its depth output must still hand on the
        // right value.
        append("    vec4 d3d_oC0 = vec4(0.0);\n    vec4 d3d_oC1 = vec4(0.0);\n    vec4 d3d_oC2 = vec4(0.0);\n"
               "    vec4 d3d_oC3 = vec4(0.0);\n    vec4 d3d_oDepth = vec4(gl_FragCoord.z);\n");
        if (m_version.major == 1) {
            for (uint32_t n = 0; n < 8; ++n) {
                if (((m_textureRegs >> n) & 1) != 0) {
                    // GLSL inputs cannot be assigned, but tex and other model 1 instructions write
                    // t<n>. The local copy holds the coordinates until the program overwrites it.
                    appendf("    vec4 t%u = d3d_TEXCOORD%u;\n", n, n);
                }
            }
        }
    }
}

// Translates one instruction. The source texts are made first, the switch joins them into one vec4
// expression in value, and the tail stores that through a temporary. Nop, texkill and flow control
// return before the tail, as they produce no value. The index also numbers the temporary, which
// keeps its name unique.
bool ShaderTranslator::emitInstruction(size_t index) {
    const DecodedInstruction& d = m_instructions[index];
    const uint32_t op = d.opcode;
    const uint32_t model = m_version.model();
    char s[4][400] = {};
    char sampler[32] = {};
    // Flow control reads its registers itself; matrix products read consecutive registers of their second
    // source (below).
    const bool flow = op == kShaderOpIf || op == kShaderOpRep || op == kShaderOpLoop;
    const bool matrix = op >= kShaderOpM4x4 && op <= kShaderOpM3x2;
    for (uint32_t i = 0; i < d.sourceCount && !flow; ++i) {
        if (matrix && i == 1) {
            continue;
        }
        if (!sourceText(d.sources[i], s[i], sizeof(s[i]))) {
            return false;
        }
    }
    char value[4000] = {};
    // Indexed by the comparison code in the token's control bits, 1 to 6. Entry 0 only keeps the
    // index in range for a bad code, which is refused just after the line is formatted.
    const char* compare[] = {"", ">", "==", ">=", "<", "!=", "<="};
    const uint32_t comparison = (d.token >> 16) & 0xFF;
    switch (op) {
    case kShaderOpNop:
        return true;
    case kShaderOpMov:
    case kShaderOpMova:
        std::snprintf(value, sizeof(value), "%s", s[0]);
        break;
    case kShaderOpAdd:
        std::snprintf(value, sizeof(value), "(%s + %s)", s[0], s[1]);
        break;
    case kShaderOpSub:
        std::snprintf(value, sizeof(value), "(%s - %s)", s[0], s[1]);
        break;
    case kShaderOpMul:
        std::snprintf(value, sizeof(value), "(%s * %s)", s[0], s[1]);
        break;
    case kShaderOpMad:
        std::snprintf(value, sizeof(value), "(%s * %s + %s)", s[0], s[1], s[2]);
        break;
    case kShaderOpRcp:
        // Scalar instructions read the first component after the swizzle and spread the result:
        // rcp r0, r1.w becomes vec4(1.0 / (r1.wwww).x). The instruction's mask then picks what is
        // stored.
        std::snprintf(value, sizeof(value), "vec4(1.0 / (%s).x)", s[0]);
        break;
    case kShaderOpRsq:
        std::snprintf(value, sizeof(value), "vec4(inversesqrt(abs((%s).x)))", s[0]);
        break;
    case kShaderOpDp3:
        std::snprintf(value, sizeof(value), "vec4(dot((%s).xyz, (%s).xyz))", s[0], s[1]);
        break;
    case kShaderOpDp4:
        std::snprintf(value, sizeof(value), "vec4(dot(%s, %s))", s[0], s[1]);
        break;
    case kShaderOpMin:
        std::snprintf(value, sizeof(value), "min(%s, %s)", s[0], s[1]);
        break;
    case kShaderOpMax:
        std::snprintf(value, sizeof(value), "max(%s, %s)", s[0], s[1]);
        break;
    case kShaderOpSlt:
        // lessThan gives booleans per component, and the vec4 constructor turns them into 1.0 and
        // 0.0.
        std::snprintf(value, sizeof(value), "vec4(lessThan(%s, %s))", s[0], s[1]);
        break;
    case kShaderOpSge:
        std::snprintf(value, sizeof(value), "vec4(greaterThanEqual(%s, %s))", s[0], s[1]);
        break;
    case kShaderOpExp:
        std::snprintf(value, sizeof(value), "vec4(exp2((%s).x))", s[0]);
        break;
    case kShaderOpExpP:
        if (model < 20) {
            // Model 1 returns the parts of the result side by side. For 2.5 they are 4 from the
            // whole part, the fraction 0.5, the full value of about 5.66, and 1.
            std::snprintf(value, sizeof(value), "vec4(exp2(floor((%s).x)), fract((%s).x), exp2((%s).x), 1.0)",
                          s[0], s[0], s[0]);
        } else {
            std::snprintf(value, sizeof(value), "vec4(exp2((%s).x))", s[0]);
        }
        break;
    case kShaderOpLog:
        std::snprintf(value, sizeof(value), "vec4(log2(abs((%s).x)))", s[0]);
        break;
    case kShaderOpLogP:
        if (model < 20) {
            // The model 1 form splits the number into exponent and mantissa. For 10 it gives 3,
            // then 10 / 8 = 1.25, the full logarithm of about 3.32, and 1.
            std::snprintf(value, sizeof(value),
                          "vec4(floor(log2(abs((%s).x))), abs((%s).x) / exp2(floor(log2(abs((%s).x)))), "
                          "log2(abs((%s).x)), 1.0)",
                          s[0], s[0], s[0], s[0]);
        } else {
            std::snprintf(value, sizeof(value), "vec4(log2(abs((%s).x)))", s[0]);
        }
        break;
    case kShaderOpLit:
        std::snprintf(value, sizeof(value), "d3d_lit(%s)", s[0]);
        break;
    case kShaderOpDst:
        std::snprintf(value, sizeof(value), "vec4(1.0, (%s).y * (%s).y, (%s).z, (%s).w)", s[0], s[1], s[0],
                      s[1]);
        break;
    case kShaderOpLrp:
        // lrp names its weight first and mix takes it last, with the other two swapped. With
        // weight 0.25 between 8 and 4 the result is 4 * 0.75 + 8 * 0.25 = 5.
        std::snprintf(value, sizeof(value), "mix(%s, %s, %s)", s[2], s[1], s[0]);
        break;
    case kShaderOpFrc:
        std::snprintf(value, sizeof(value), "fract(%s)", s[0]);
        break;
    case kShaderOpM4x4:
    case kShaderOpM4x3:
    case kShaderOpM3x4:
    case kShaderOpM3x3:
    case kShaderOpM3x2: {
        // The first digit of the name is the number of components in each product, the second the
        // number of rows. m4x3 with a matrix at c4 makes three four-component products, with c4,
        // c5 and c6, and fills the fourth component with 0.0.
        const int rows = op == kShaderOpM4x4 || op == kShaderOpM3x4 ? 4 : op == kShaderOpM3x2 ? 2 : 3;
        const bool three = op == kShaderOpM3x4 || op == kShaderOpM3x3 || op == kShaderOpM3x2;
        char row[4][400];
        for (int r = 0; r < rows; ++r) {
            if (!sourceText(d.sources[1], row[r], sizeof(row[r]), r)) {
                return false;
            }
        }
        char terms[4][900] = {};
        for (int r = 0; r < 4; ++r) {
            if (r < rows) {
                std::snprintf(terms[r], sizeof(terms[r]), three ? "dot((%s).xyz, (%s).xyz)" : "dot(%s, %s)",
                              s[0], row[r]);
            } else {
                std::snprintf(terms[r], sizeof(terms[r]), "0.0");
            }
        }
        std::snprintf(value, sizeof(value), "vec4(%s, %s, %s, %s)", terms[0], terms[1], terms[2], terms[3]);
        break;
    }
    case kShaderOpPow:
        std::snprintf(value, sizeof(value), "vec4(pow(abs((%s).x), (%s).x))", s[0], s[1]);
        break;
    case kShaderOpCrs:
        std::snprintf(value, sizeof(value), "vec4(cross((%s).xyz, (%s).xyz), 0.0)", s[0], s[1]);
        break;
    case kShaderOpSgn:
        std::snprintf(value, sizeof(value), "sign(%s)", s[0]);
        break;
    case kShaderOpAbs:
        std::snprintf(value, sizeof(value), "abs(%s)", s[0]);
        break;
    case kShaderOpNrm:
        // The length is taken from x, y and z alone, but w is scaled by it too.
        std::snprintf(value, sizeof(value), "(%s * inversesqrt(dot((%s).xyz, (%s).xyz)))", s[0], s[0], s[0]);
        break;
    case kShaderOpSinCos:
        std::snprintf(value, sizeof(value), "vec4(cos((%s).x), sin((%s).x), 0.0, 0.0)", s[0], s[0]);
        break;
    case kShaderOpCnd:
        // With a boolean vector mix selects instead of blending: each component comes from the
        // second source where the first is above 0.5, and from the third elsewhere. cmp below
        // works the same way with a test against zero.
        std::snprintf(value, sizeof(value), "mix(%s, %s, greaterThan(%s, vec4(0.5)))", s[2], s[1], s[0]);
        break;
    case kShaderOpCmp:
        std::snprintf(value, sizeof(value), "mix(%s, %s, greaterThanEqual(%s, vec4(0.0)))", s[2], s[1], s[0]);
        break;
    case kShaderOpDp2Add:
        std::snprintf(value, sizeof(value), "vec4(dot((%s).xy, (%s).xy) + (%s).x)", s[0], s[1], s[2]);
        break;
    case kShaderOpDsx:
        std::snprintf(value, sizeof(value), "dFdx(%s)", s[0]);
        break;
    case kShaderOpDsy:
        // Window rows grow upwards here and downwards in the interface.
        std::snprintf(value, sizeof(value), "(-dFdy(%s))", s[0]);
        break;
    case kShaderOpTex: {
        if (model < 14) {
            // tex t<n>: stage n's texture at its own coordinates.
            const uint32_t n = shaderRegisterNumber(d.destination);
            // One number names the stage, its sampler and its coordinates. The varying is read
            // rather than the local t<n>, which an earlier instruction may have overwritten.
            std::snprintf(value, sizeof(value),
                          "d3d_shadowed(%u, texture(%s, d3d_TEXCOORD%u.xy), d3d_TEXCOORD%u.z)", n,
                          samplerName(n, false, sampler, sizeof(sampler)), n, n);
        } else if (model == 14) {
            // In 1.4 the destination still names the stage while the source gives the coordinates:
            // tex with destination r2 and source t0 samples stage 2 at the coordinates in t0.
            const uint32_t n = shaderRegisterNumber(d.destination);
            std::snprintf(value, sizeof(value), "d3d_shadowed(%u, texture(%s, (%s).xy), (%s).z)", n,
                          samplerName(n, false, sampler, sizeof(sampler)), s[0], s[0]);
        } else {
            const uint32_t reg = shaderRegisterNumber(d.sources[1].token);
            const uint32_t t = samplerType(reg);
            const char* coords = t == 2 ? "xy" : "xyz";
            const uint32_t controls = d.token & 0x00FF0000u;
            samplerName(reg, !m_version.pixel, sampler, sizeof(sampler));
            char lookup[2000] = {};
            // For a 2D sampler textureProj takes the whole vec4 and divides by w. GLSL has no such
            // lookup for cube maps, so the other types divide by hand in the next branch.
            if (controls == kShaderTexLoadProject && t == 2) {
                std::snprintf(lookup, sizeof(lookup), "textureProj(%s, %s)", sampler, s[0]);
            } else if (controls == kShaderTexLoadProject) {
                std::snprintf(lookup, sizeof(lookup), "texture(%s, (%s).xyz / (%s).w)", sampler, s[0], s[0]);
            } else if (controls == kShaderTexLoadBias) {
                // The level bias travels in the w component of the coordinates.
                std::snprintf(lookup, sizeof(lookup), "texture(%s, (%s).%s, (%s).w)", sampler, s[0], coords,
                              s[0]);
            } else {
                std::snprintf(lookup, sizeof(lookup), "texture(%s, (%s).%s)", sampler, s[0], coords);
            }
            // Only 2D lookups in pixel programs pass through the shadow comparison; cube maps,
            // volumes and vertex textures return their texel directly.
            if (m_version.pixel && t == 2) {
                // The depth compared: the coordinate's, divided by its w when the lookup is projected.
                if (controls == kShaderTexLoadProject) {
                    std::snprintf(value, sizeof(value), "d3d_shadowed(%u, %s, (%s).z / (%s).w)", reg, lookup,
                                  s[0], s[0]);
                } else {
                    std::snprintf(value, sizeof(value), "d3d_shadowed(%u, %s, (%s).z)", reg, lookup, s[0]);
                }
            } else {
                std::snprintf(value, sizeof(value), "%s", lookup);
            }
        }
        break;
    }
    case kShaderOpTexLdl: {
        const uint32_t reg = shaderRegisterNumber(d.sources[1].token);
        const uint32_t t = samplerType(reg);
        // The w component carries the level itself. An explicit level needs no screen derivatives,
        // which a vertex program does not have.
        std::snprintf(value, sizeof(value), "textureLod(%s, (%s).%s, (%s).w)",
                      samplerName(reg, !m_version.pixel, sampler, sizeof(sampler)), s[0],
                      t == 2 ? "xy" : "xyz", s[0]);
        break;
    }
    case kShaderOpTexLdd: {
        const uint32_t reg = shaderRegisterNumber(d.sources[1].token);
        const uint32_t t = samplerType(reg);
        const char* c = t == 2 ? "xy" : "xyz";
        // Sources 2 and 3 are the gradients along x and y. The y gradient is negated to match dsy,
        // as window rows run the other way in GL.
        std::snprintf(value, sizeof(value), "textureGrad(%s, (%s).%s, (%s).%s, -(%s).%s)",
                      samplerName(reg, false, sampler, sizeof(sampler)), s[0], c, s[2], c, s[3], c);
        break;
    }
    case kShaderOpTexCoord:
        if (model < 14) {
            const uint32_t n = shaderRegisterNumber(d.destination);
            // Before 1.4 the coordinates become a colour, held to 0 to 1 with w set to 1: (1.5,
            // -0.2, 0.4) turns into (1.0, 0.0, 0.4, 1.0).
            std::snprintf(value, sizeof(value), "vec4(clamp(d3d_TEXCOORD%u.xyz, 0.0, 1.0), 1.0)", n);
        } else {
            std::snprintf(value, sizeof(value), "%s", s[0]);
        }
        break;
    case kShaderOpTexKill: {
        char reg[160];
        const uint32_t type = shaderRegisterType(d.destination);
        const uint32_t number = shaderRegisterNumber(d.destination);
        // Before 1.4 texkill tests the stage's interpolated coordinates, so it reads the varying
        // and not the local, which may hold a texel by then.
        if (model < 14 && type == kShaderRegAddress) {
            std::snprintf(reg, sizeof(reg), "d3d_TEXCOORD%u", number);
        } else if (!registerText(type, number, reg, sizeof(reg))) {
            return fail("texkill of a register the translator cannot read");
        }
        markUsed(d.destination);
        // One negative value among x, y and z discards the pixel; zero keeps it.
        appendf("    if (any(lessThan((%s).xyz, vec3(0.0)))) discard;\n", reg);
        return true;
    }
    case kShaderOpIf: {
        char condition[160];
        if (shaderRegisterType(d.sources[0].token) != kShaderRegConstBool ||
            !registerText(kShaderRegConstBool, shaderRegisterNumber(d.sources[0].token), condition,
                          sizeof(condition))) {
            return fail("an if on a register other than a boolean constant");
        }
        appendf("    if (%s) {\n", condition);
        return true;
    }
    case kShaderOpIfC:
        appendf("    if ((%s).x %s (%s).x) {\n", s[0], compare[comparison <= 6 ? comparison : 0], s[1]);
        // The line is already appended when a bad code is refused here, which does no harm: the
        // failure ends the translation, and translateD3D9Shader empties the source.
        return comparison >= 1 && comparison <= 6 ? true : fail("a comparison the translator does not know");
    case kShaderOpElse:
        append("    } else {\n");
        return true;
    case kShaderOpEndIf:
    case kShaderOpEndRep:
        append("    }\n");
        return true;
    case kShaderOpRep: {
        char count[160];
        if (!registerText(shaderRegisterType(d.sources[0].token), shaderRegisterNumber(d.sources[0].token),
                          count, sizeof(count))) {
            return fail("a repeat count the translator cannot read");
        }
        const uint32_t k = m_loopSerial++;
        // The count is the x of an integer register, held to 0 to 255, so a negative count runs
        // the body zero times.
        appendf("    for (int d3d_rep%u = 0; d3d_rep%u < clamp(%s.x, 0, 255); ++d3d_rep%u) {\n", k, k, count,
                k);
        return true;
    }
    case kShaderOpLoop: {
        char integers[160];
        if (!registerText(shaderRegisterType(d.sources[1].token), shaderRegisterNumber(d.sources[1].token),
                          integers, sizeof(integers))) {
            return fail("a loop's integers the translator cannot read");
        }
        // m_loopStack has eight entries, so a ninth open loop would write past its end.
        if (m_loopDepth >= 8) {
            return fail("loops nested too deep");
        }
        const uint32_t k = m_loopSerial++;
        m_loopStack[m_loopDepth++] = k;
        // The integers are count, start and step: (3, 2, 4) runs the body three times with aL at
        // 2, 6 and 10. The outer brace limits d3d_aL to this loop. It is declared outside the for
        // because it advances beside the plain counter.
        appendf(
            "    { int d3d_aL%u = %s.y;\n    for (int d3d_n%u = 0; d3d_n%u < clamp(%s.x, 0, 255); ++d3d_n%u, "
            "d3d_aL%u += %s.z) {\n",
            k, integers, k, k, integers, k, k, integers);
        return true;
    }
    case kShaderOpEndLoop:
        if (m_loopDepth == 0) {
            return fail("endloop without a loop");
        }
        --m_loopDepth;
        // Closes two braces, the for and the block around the loop's aL, to match what the loop
        // opened.
        append("    } }\n");
        return true;
    case kShaderOpBreak:
        append("    break;\n");
        return true;
    case kShaderOpBreakC:
        appendf("    if ((%s).x %s (%s).x) break;\n", s[0], compare[comparison <= 6 ? comparison : 0], s[1]);
        return comparison >= 1 && comparison <= 6 ? true : fail("a comparison the translator does not know");
    default:
        return fail("an instruction the translator does not know");
    }
    if (!d.hasDestination) {
        return fail("an instruction without its destination");
    }
    // Each value goes to a temporary first; its write waits for the instruction co-issued with it.
    appendf("    vec4 d3d_t%u = ", static_cast<uint32_t>(index));
    append(value);
    append(";\n");
    char temp[32];
    std::snprintf(temp, sizeof(temp), "d3d_t%u", static_cast<uint32_t>(index));
    char write[900];
    if (!destinationWrite(d, temp, write, sizeof(write))) {
        return false;
    }
    for (const char* p = "    "; *p != '\0'; ++p) {
        m_pendingWrites.pushBack(*p);
    }
    for (const char* p = write; *p != '\0'; ++p) {
        m_pendingWrites.pushBack(*p);
    }
    // Say instruction 4 is mul r0.xyz, r0, r1 and instruction 5, co-issued with it, is mov r0.w,
    // r0.x. Both d3d_t4 and d3d_t5 are computed before either write to r0 is appended, so the mov
    // sees the old r0.x. An instruction with no co-issued successor flushes its write at once.
    const bool nextCoIssued =
        index + 1 < m_instructions.size() && (m_instructions[index + 1].token & kShaderTokenCoIssue) != 0;
    if (!nextCoIssued) {
        for (char c : m_pendingWrites) {
            m_out.source.pushBack(c);
        }
        m_pendingWrites.clear();
    }
    return true;
}

// Copies the local outputs to the varyings and GL's built-ins. It stands once at the foot of main,
// and that is enough because decode refuses ret, so no translated program leaves main early.
void ShaderTranslator::emitVertexEnd() {
    if (m_version.model() >= 30) {
        for (const DeclaredRegister& r : m_declared) {
            if (r.type != kShaderRegTexCoordOut) {
                continue;
            }
            char name[48];
            // In model 3 an output register means what its declaration says: o4 declared as
            // texture coordinate 2 yields d3d_TEXCOORD2 = d3d_o4. Position becomes a local named
            // like the one of earlier models, so the code below serves both.
            if (r.usage == kUsagePosition) {
                appendf("    vec4 d3d_oPos = d3d_o%u;\n", r.number);
            } else if (r.usage == kUsageColor) {
                appendf("    d3d_COLOR%u = clamp(d3d_o%u, 0.0, 1.0);\n", r.usageIndex, r.number);
            } else if (r.usage == kUsageFog) {
                appendf("    d3d_FOG = d3d_o%u.x;\n", r.number);
            } else if (r.usage == kUsagePointSize) {
                appendf("    gl_PointSize = d3d_o%u.x;\n", r.number);
            } else {
                appendf("    %s = d3d_o%u;\n", varyingFor(r.usage, r.usageIndex, name, sizeof(name)),
                        r.number);
            }
        }
        bool hasPosition = false;
        for (const DeclaredRegister& r : m_declared) {
            hasPosition = hasPosition || (r.type == kShaderRegTexCoordOut && r.usage == kUsagePosition);
        }
        // The lines below read d3d_oPos in any case, so the name must exist even when the program
        // declares no position.
        if (!hasPosition) {
            append("    vec4 d3d_oPos = vec4(0.0, 0.0, 0.0, 1.0);\n");
        }
    } else {
        append("    d3d_COLOR0 = clamp(d3d_oD0, 0.0, 1.0);\n    d3d_COLOR1 = clamp(d3d_oD1, 0.0, 1.0);\n"
               "    d3d_FOG = d3d_oFog.x;\n    gl_PointSize = d3d_oPts.x;\n");
        for (uint32_t n = 0; n < 8; ++n) {
            appendf("    d3d_TEXCOORD%u = d3d_oT%u;\n", n, n);
        }
    }
    // Direct3D clip depth runs from 0 to w and GL's from -w to w: with w 1, depth 0 becomes -1 and
    // 1 stays 1. The fixup's xy scales the position and its zw shifts it; the shift is multiplied
    // by w so that it stays constant after the perspective division.
    append("    gl_Position = vec4(d3d_oPos.xy * d3d_posFixup.xy + d3d_posFixup.zw * d3d_oPos.w,\n"
           "                       2.0 * d3d_oPos.z - d3d_oPos.w, d3d_oPos.w);\n");
    // For a draw without a pixel program, whose texture stages read the fixed function's varyings.
    append("    gl_FrontColor = d3d_COLOR0;\n    gl_FrontSecondaryColor = d3d_COLOR1;\n");
    // The fixed function's table fog on the clip w, the camera depth of a perspective projection; under a
    // projection without depth in w (orthographic, w 1 throughout) on the depth itself.
    append("    gl_FogFragCoord = d3d_fogFromDepth ? d3d_oPos.z / d3d_oPos.w : d3d_oPos.w;\n");
    for (uint32_t n = 0; n < 8; ++n) {
        appendf("    gl_TexCoord[%u] = d3d_TEXCOORD%u;\n", n, n);
    }
}

void ShaderTranslator::emitPixelEnd() {
    const uint32_t model = m_version.model();
    // Model 1 has no colour output register: whatever r0 holds at the end is the colour.
    append(model < 20 ? "    vec4 d3d_colour = r0;\n" : "    vec4 d3d_colour = d3d_oC0;\n");
    if (model < 30) {
        // d3d_fogParams.w selects the fog, tested halfway between whole numbers: 0 none, 1 the
        // vertex program's factor, 2 linear, 3 exponential, 4 squared exponential. x and y are the
        // ends of the linear range and z is the density. With a range of 10 to 110, depth 35 gives
        // 75 / 100 = 0.75, so three quarters of the colour remain. 1.0 / gl_FragCoord.w brings
        // back the clip w.
        append("    if (d3d_fogParams.w > 0.5) {\n"
               "        float depth = d3d_fogFromDepth ? gl_FragCoord.z : 1.0 / gl_FragCoord.w;\n"
               "        float f = d3d_FOG;\n"
               "        if (d3d_fogParams.w > 3.5) {\n"
               "            float e = d3d_fogParams.z * depth;\n"
               "            f = exp(-e * e);\n"
               "        } else if (d3d_fogParams.w > 2.5) {\n"
               "            f = exp(-d3d_fogParams.z * depth);\n"
               "        } else if (d3d_fogParams.w > 1.5) {\n"
               "            f = (d3d_fogParams.y - depth) / (d3d_fogParams.y - d3d_fogParams.x);\n"
               "        }\n"
               "        d3d_colour.rgb = mix(d3d_fogColor.rgb, d3d_colour.rgb, clamp(f, 0.0, 1.0));\n"
               "    }\n");
    }
    append("    gl_FragData[0] = d3d_colour;\n");
    // All of these are written even if the program set none of them; the starting values from
    // emitLocals then apply, zero for the colours and the fragment's own depth.
    if (model >= 20) {
        append("    gl_FragData[1] = d3d_oC1;\n    gl_FragData[2] = d3d_oC2;\n    gl_FragData[3] = d3d_oC3;\n"
               "    gl_FragDepth = d3d_oDepth.x;\n");
    }
}

// Runs the passes in the one order that works: decode, mark the registers, header, locals,
// instructions, closing code. The text is only ever appended, so nothing can be declared after the
// fact.
bool ShaderTranslator::translate(const uint32_t* tokens, size_t count) {
    if (tokens == nullptr || !decode(tokens, count)) {
        if (m_error.empty()) {
            fail("the token stream cannot be read");
        }
        return false;
    }
    m_out.pixel = m_version.pixel;
    m_out.major = m_version.major;
    m_out.minor = m_version.minor;
    // The registers every instruction names, first, so that the locals and samplers can be declared.
    for (const DecodedInstruction& d : m_instructions) {
        if (d.hasDestination) {
            markUsed(d.destination);
        }
        for (uint32_t i = 0; i < d.sourceCount; ++i) {
            markUsed(d.sources[i].token);
            // A matrix source names only its first row, so the following registers are marked
            // here: r4 marks r4 to r7. Three are marked whatever the row count, which at worst
            // declares a local that is not read.
            if (d.opcode >= kShaderOpM4x4 && d.opcode <= kShaderOpM3x2 && i == 1 &&
                shaderRegisterType(d.sources[i].token) == kShaderRegTemp) {
                for (uint32_t r = 1; r < 4; ++r) {
                    const uint32_t n = shaderRegisterNumber(d.sources[i].token) + r;
                    if (n < 32) {
                        m_temps |= 1u << n;
                    }
                }
            }
        }
    }
    if (m_version.pixel && m_version.major == 1) {
        m_temps |= 1; // r0 is the colour
    }
    // Texture loads of model 1.4 name their sampler by their destination register.
    emitHeader();
    append("void main() {\n");
    emitLocals();
    for (size_t i = 0; i < m_instructions.size(); ++i) {
        if (!emitInstruction(i)) {
            return false;
        }
    }
    // Each loop opened a brace pair that only endloop closes, so an open one would leave the GLSL
    // unbalanced.
    if (m_loopDepth != 0) {
        return fail("a loop without its end");
    }
    if (m_version.pixel) {
        emitPixelEnd();
    } else {
        emitVertexEnd();
    }
    append("}\n");
    // The terminator is an element of the array, so its size is one more than the length of the
    // text.
    m_out.source.pushBack('\0');
    return true;
}

} // namespace

D3D9TranslatedShader::D3D9TranslatedShader()
    : source(kMemLabelHostD3D9), inputs(kMemLabelHostD3D9), samplers(kMemLabelHostD3D9) {}

// Empties the results first, so the same objects can serve call after call. On success the source
// is NUL-terminated GLSL and error stays empty; on failure the source is empty and error holds the
// message. Callers should go by the return value, since the input and sampler lists are filled
// before the instructions are translated.
bool translateD3D9Shader(const uint32_t* tokens, size_t count, D3D9TranslatedShader& out,
                         DynamicArray<char>& error) {
    out.source.clear();
    out.inputs.clear();
    out.samplers.clear();
    error.clear();
    ShaderTranslator translator(out, error);
    if (!translator.translate(tokens, count)) {
        out.source.clear();
        return false;
    }
    return true;
}

} // namespace vireo::host
