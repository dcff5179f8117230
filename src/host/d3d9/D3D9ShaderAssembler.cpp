/*
 * Turns the text of a Direct3D 9 shader program into its token stream and hands the result back in
 * a reference-counted buffer. The text is walked line by line; each line loses its comment, is
 * split into a word and operands, and is parsed into register tokens that are appended behind the
 * version token. The version line must come first, because the register names, limits and
 * instruction forms accepted later depend on it. A bad line adds one message and parsing goes on,
 * so a single run can report several errors; the end token is added when no line failed. Slices
 * point into the caller's text, which must outlive the assembly.
 */
#include "host/d3d9/D3D9ShaderAssembler.h"

#include "core/containers/DynamicArray.h"
#include "core/memory/MemoryManager.h"
#include "host/d3d9/D3D9ShaderTokens.h"
#include "host/d3d9/D3D9Types.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace vireo::host {

namespace {

// Relaxed order is enough for this counter: it is a bare count, and no other data is published
// through it.
std::atomic<int32_t> g_liveBuffers{0};

// ---- text helpers ----

bool asmIsSpace(char c) {
    // Plain comparisons keep the result independent of the C locale and of whether char is signed.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool asmIsDigit(char c) {
    return c >= '0' && c <= '9';
}

char asmLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// A piece of the text, not owned.
struct AsmSlice {
    // The range is half open: end points one past the last character and may not be read. The null
    // defaults form an empty slice, which error() takes to mean that there is no detail.
    const char* begin = nullptr;
    const char* end = nullptr;

    size_t size() const { return static_cast<size_t>(end - begin); }
    bool empty() const { return begin == end; }
    // Letter case is folded on the slice side alone, so word must be given in lower case: "od"
    // matches oD and OD, while a word holding a capital would match nothing.
    bool equals(const char* word) const {
        const size_t n = std::strlen(word);
        if (n != size()) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (asmLower(begin[i]) != word[i]) {
                return false;
            }
        }
        return true;
    }
    bool startsWith(const char* word) const {
        const size_t n = std::strlen(word);
        if (n > size()) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            if (asmLower(begin[i]) != word[i]) {
                return false;
            }
        }
        return true;
    }
    // Moves the ends of a copy inwards and leaves the characters alone. Text made of blanks alone
    // comes back empty, since the first loop then runs up to end.
    AsmSlice trimmed() const {
        AsmSlice s = *this;
        while (!s.empty() && asmIsSpace(*s.begin)) {
            ++s.begin;
        }
        while (!s.empty() && asmIsSpace(s.end[-1])) {
            --s.end;
        }
        return s;
    }
};

// Parses a decimal number that fills the slice; false when it does not or it passes limit.
bool asmParseNumber(AsmSlice s, uint32_t limit, uint32_t& out) {
    // Nine digits give at most 999999999, which fits in 32 bits, so the sum below cannot wrap
    // before it is compared with limit. Leading zeros count towards the nine. On failure out keeps
    // its old value.
    if (s.empty() || s.size() > 9) {
        return false;
    }
    uint32_t value = 0;
    for (const char* p = s.begin; p != s.end; ++p) {
        if (!asmIsDigit(*p)) {
            return false;
        }
        value = value * 10 + static_cast<uint32_t>(*p - '0');
    }
    if (value > limit) {
        return false;
    }
    out = value;
    return true;
}

// ---- the assembler ----

class ShaderAssembler {
public:
    ShaderAssembler() : m_tokens(kMemLabelHostD3D9), m_errors(kMemLabelHostD3D9) {}

    // Returns false if any line failed; errors() then holds the messages, and tokens() may hold a
    // partial stream without an end token.
    bool assemble(const char* text, size_t length);
    const DynamicArray<uint32_t>& tokens() const { return m_tokens; }
    const DynamicArray<char>& errors() const { return m_errors; }

private:
    // One register as it goes into the stream: its own token and, for relative addressing from
    // model 2.0 on, a second token naming the address register.
    struct Operand {
        uint32_t token = 0;
        // Stays false in model 1, where a relative operand is marked by a bit in its token and no
        // second token is emitted.
        bool hasAddress = false;
        uint32_t address = 0;
    };

    // One line of the error text: where, what and, when given, the piece of text it is about.
    void error(const char* what, AsmSlice detail = AsmSlice{});
    bool parseVersion(AsmSlice word);
    bool parseLine(AsmSlice line);
    bool parseInstruction(AsmSlice mnemonic, AsmSlice operands, bool coIssue);
    bool parseDeclaration(AsmSlice modifiers, AsmSlice operands);
    bool parseDefinition(uint32_t opcode, AsmSlice operands);
    bool parseRegister(AsmSlice text, uint32_t& type, uint32_t& number, AsmSlice& rest, Operand& operand);
    bool parseDestination(AsmSlice text, uint32_t resultModifiers, uint32_t shift, Operand& out);
    bool parseSource(AsmSlice text, Operand& out);
    bool parseRelative(AsmSlice inside, uint32_t& number, Operand& operand);
    // Writes the trimmed pieces to out and returns their number, or capacity + 1 when there are
    // more than fit.
    static size_t splitOperands(AsmSlice operands, AsmSlice* out, size_t capacity);
    void emitInstruction(uint32_t token, const Operand* operands, size_t count, const uint32_t* extra,
                         size_t extraCount);

    // Holds meaningful data once m_haveVersion is set; the parsers for registers and instructions
    // rely on it.
    ShaderVersion m_version;
    bool m_haveVersion = false;
    // Counts from one and is advanced by assemble(), so that error() can name the line being
    // parsed.
    uint32_t m_line = 0;
    DynamicArray<uint32_t> m_tokens;
    DynamicArray<char> m_errors;
};

void ShaderAssembler::error(const char* what, AsmSlice detail) {
    char message[320];
    // snprintf returns the length it wanted to write, which can exceed the array. It is checked
    // before it serves as an offset, or the second call would start past the end of message.
    int written = std::snprintf(message, sizeof(message), "shader(%u): error: %s", m_line, what);
    if (!detail.empty() && written > 0 && static_cast<size_t>(written) < sizeof(message)) {
        // The slice has no terminator, so its length goes in as a precision, capped at 64
        // characters to keep long operands out of the report.
        const int shown = detail.size() < 64 ? static_cast<int>(detail.size()) : 64;
        std::snprintf(message + written, sizeof(message) - static_cast<size_t>(written), " '%.*s'", shown,
                      detail.begin);
    }
    // Copies up to the terminator and adds the line break afterwards, so a message cut short still
    // ends its own line.
    for (const char* p = message; *p != '\0'; ++p) {
        m_errors.pushBack(*p);
    }
    m_errors.pushBack('\n');
}

bool ShaderAssembler::parseVersion(AsmSlice word) {
    ShaderVersion v;
    // The length is tested first because the fixed indices below are valid for exactly six
    // characters, as in vs_2_0.
    if (word.size() != 6 || word.begin[2] != '_' || word.begin[4] != '_') {
        return false;
    }
    if (word.startsWith("vs_")) {
        v.pixel = false;
    } else if (word.startsWith("ps_")) {
        v.pixel = true;
    } else {
        return false;
    }
    // Versions with a letter at the end, such as ps_2_a, stop here.
    if (!asmIsDigit(word.begin[3]) || !asmIsDigit(word.begin[5])) {
        return false;
    }
    v.major = static_cast<uint32_t>(word.begin[3] - '0');
    v.minor = static_cast<uint32_t>(word.begin[5] - '0');
    // The model number joins both digits, so version 1.4 is compared as 14. Vertex programs have a
    // shorter list than pixel programs, which also know 1.2, 1.3 and 1.4.
    const uint32_t m = v.model();
    const bool known = v.pixel ? (m == 11 || m == 12 || m == 13 || m == 14 || m == 20 || m == 30)
                               : (m == 11 || m == 20 || m == 30);
    if (!known) {
        return false;
    }
    // State changes only after every check has passed. After a bad version the flag stays false,
    // and the next line that is not blank is tried as the version again.
    m_version = v;
    m_haveVersion = true;
    // The upper half tells the kind of program, the lower half the version: vs_1_1 gives
    // 0xFFFE0101 and ps_3_0 gives 0xFFFF0300. This must be the first token in the stream.
    m_tokens.pushBack((v.pixel ? 0xFFFF0000u : 0xFFFE0000u) | (v.major << 8) | v.minor);
    return true;
}

size_t ShaderAssembler::splitOperands(AsmSlice operands, AsmSlice* out, size_t capacity) {
    size_t count = 0;
    const char* start = operands.begin;
    // Depth keeps commas inside brackets from splitting an operand. With an unclosed bracket the
    // later commas no longer split, so the rest of the text becomes one piece.
    int depth = 0;
    for (const char* p = operands.begin;; ++p) {
        // The end test comes first, so the character at end is not read, and the last piece takes
        // the same path as those closed by a comma.
        if (p == operands.end || (*p == ',' && depth == 0)) {
            if (count == capacity) {
                // A value above capacity lets callers tell too many operands from a full list
                // without a write past out.
                return capacity + 1;
            }
            out[count++] = AsmSlice{start, p}.trimmed();
            if (p == operands.end) {
                break;
            }
            start = p + 1;
        } else if (*p == '[') {
            ++depth;
        } else if (*p == ']') {
            --depth;
        }
    }
    // Empty text still yields one empty piece; it is reported as none, so that instructions
    // without operands pass their count check. An empty piece after a comma is kept, and "r0,"
    // counts as two.
    if (count == 1 && out[0].empty()) {
        return 0;
    }
    return count;
}

// c[a0.x + 5], c[5 + a0.x], c[aL], c[a0.x]: the offset into number, the address register into operand.
bool ShaderAssembler::parseRelative(AsmSlice inside, uint32_t& number, Operand& operand) {
    // One plus sign is the most that is accepted, with the offset and the register in either
    // order; a third term fails.
    AsmSlice terms[2];
    size_t termCount = 0;
    const char* start = inside.begin;
    for (const char* p = inside.begin;; ++p) {
        if (p == inside.end || *p == '+') {
            if (termCount == 2) {
                return false;
            }
            terms[termCount++] = AsmSlice{start, p}.trimmed();
            if (p == inside.end) {
                break;
            }
            start = p + 1;
        }
    }
    bool haveRegister = false;
    for (size_t i = 0; i < termCount; ++i) {
        AsmSlice t = terms[i];
        uint32_t value = 0;
        if (asmParseNumber(t, 0xFFFF, value)) {
            // The offset is added, not assigned, because number already holds the digits before
            // the bracket: c5[a0.x + 3] arrives with 5 and leaves with 8.
            number += value;
            continue;
        }
        // A term that is not a number must be the register, and a second register is refused. Two
        // plain numbers fail at the end, where haveRegister is still false.
        if (haveRegister) {
            return false;
        }
        uint32_t type = 0;
        uint32_t component = 0;
        AsmSlice name = t;
        // Without a dot the component stays 0, so aL and a0 select x.
        for (const char* p = t.begin; p != t.end; ++p) {
            if (*p == '.') {
                name.end = p;
                AsmSlice select{p + 1, t.end};
                if (select.size() != 1) {
                    return false;
                }
                const char c = asmLower(*select.begin);
                // Letters that match nothing fall through to 3 here, and the test that follows
                // sorts them out from the real w and a.
                component = c == 'x' || c == 'r'   ? 0
                            : c == 'y' || c == 'g' ? 1
                            : c == 'z' || c == 'b' ? 2
                                                   : 3;
                if (!(c == 'x' || c == 'y' || c == 'z' || c == 'w' || c == 'r' || c == 'g' || c == 'b' ||
                      c == 'a')) {
                    return false;
                }
                break;
            }
        }
        if (name.equals("a0")) {
            type = kShaderRegAddress;
        } else if (name.equals("al")) {
            type = kShaderRegLoop;
        } else {
            return false;
        }
        // In pixel programs this register type belongs to the t registers, so a0 cannot be used as
        // an index there.
        if (m_version.pixel && type == kShaderRegAddress) {
            return false;
        }
        // A limit of zero means that the model has no loop register.
        if (type == kShaderRegLoop && shaderRegisterLimit(m_version, kShaderRegLoop) == 0) {
            return false;
        }
        haveRegister = true;
        // From model 2.0 on, the address register takes a token of its own, which
        // emitInstruction() counts and writes after the operand.
        operand.hasAddress = m_version.major >= 2;
        // The address source replicates its one component.
        const uint32_t swizzle = component | component << 2 | component << 4 | component << 6;
        // For a0.y the component is 1 and the swizzle 1 + 4 + 16 + 64 = 0x55, placed in bits 16 to
        // 23 where source tokens carry theirs.
        operand.address = shaderRegisterBits(type, 0) | swizzle << 16;
    }
    return haveRegister;
}

// Cuts the text into letters, digits, an optional bracket and a rest, then resolves the letters
// against the current version. For oT3.xy the name is oT, the number 3 and the rest ".xy". The
// mask, swizzle or suffix in rest is left to the caller; operand receives only the relative flag
// and the address token.
bool ShaderAssembler::parseRegister(AsmSlice text, uint32_t& type, uint32_t& number, AsmSlice& rest,
                                    Operand& operand) {
    const char* p = text.begin;
    const char* nameEnd = p;
    // The name ends at the first character that is not a letter, so a digit, dot, underscore or
    // bracket closes it, and c0_bias still yields c.
    while (nameEnd != text.end &&
           ((*nameEnd >= 'a' && *nameEnd <= 'z') || (*nameEnd >= 'A' && *nameEnd <= 'Z'))) {
        ++nameEnd;
    }
    AsmSlice name{p, nameEnd};
    const char* digitsEnd = nameEnd;
    while (digitsEnd != text.end && asmIsDigit(*digitsEnd)) {
        ++digitsEnd;
    }
    AsmSlice digits{nameEnd, digitsEnd};
    bool numbered = true;
    number = 0;
    const bool pixel = m_version.pixel;
    const uint32_t m = m_version.model();
    if (name.equals("r")) {
        type = kShaderRegTemp;
    } else if (name.equals("v")) {
        type = kShaderRegInput;
    } else if (name.equals("c")) {
        type = kShaderRegConst;
    } else if (name.equals("a") && !pixel) {
        // Vertex a and pixel t registers share one type value; the kind of program decides which
        // name is accepted.
        type = kShaderRegAddress;
    } else if (name.equals("t") && pixel) {
        type = kShaderRegAddress;
    } else if (name.equals("s")) {
        type = kShaderRegSampler;
    } else if (name.equals("i")) {
        type = kShaderRegConstInt;
    } else if (name.equals("b")) {
        type = kShaderRegConstBool;
    } else if (name.equals("p")) {
        type = kShaderRegPredicate;
    } else if (name.equals("l")) {
        type = kShaderRegLabel;
    } else if (name.equals("od") && !pixel && m < 30) {
        type = kShaderRegAttributeOut;
    } else if (name.equals("ot") && !pixel && m < 30) {
        type = kShaderRegTexCoordOut;
    } else if (name.equals("o") && !pixel && m >= 30) {
        // From model 3.0 on, the numbered vertex outputs o0, o1 and so on take the type that oT
        // has in earlier models.
        type = kShaderRegTexCoordOut;
    } else if (name.equals("oc") && pixel) {
        type = kShaderRegColorOut;
    } else {
        // These names carry no number in the text; where a type covers several registers, as with
        // oPos, oFog and oPts, the name itself fixes the number.
        numbered = false;
        if (name.equals("opos") && !pixel) {
            type = kShaderRegRasterOut;
            number = 0;
        } else if (name.equals("ofog") && !pixel) {
            type = kShaderRegRasterOut;
            number = 1;
        } else if (name.equals("opts") && !pixel) {
            type = kShaderRegRasterOut;
            number = 2;
        } else if (name.equals("odepth") && pixel) {
            type = kShaderRegDepthOut;
        } else if (name.equals("al")) {
            type = kShaderRegLoop;
        } else if (name.equals("vpos") && pixel) {
            type = kShaderRegMisc;
            number = 0;
        } else if (name.equals("vface") && pixel) {
            type = kShaderRegMisc;
            number = 1;
        } else {
            error("unknown register", AsmSlice{text.begin, text.end});
            return false;
        }
    }
    const uint32_t limit = shaderRegisterLimit(m_version, type);
    // A limit of zero means that the register kind is absent from this model. Raster outputs of
    // vertex programs below 3.0 pass regardless, as their number comes from the name.
    if (limit == 0 && !(type == kShaderRegRasterOut && !pixel && m < 30)) {
        error("register does not exist in this shader model", AsmSlice{text.begin, text.end});
        return false;
    }
    const char* after = digitsEnd;
    if (numbered) {
        const bool bracketed = digitsEnd != text.end && *digitsEnd == '[';
        // Digits may be left out only before a bracket: c[a0.x] is accepted with a base of zero, a
        // lone c is not.
        if (digits.empty() && !bracketed) {
            error("register needs a number", AsmSlice{text.begin, text.end});
            return false;
        }
        if (!digits.empty() && !asmParseNumber(digits, 0x7FF, number)) {
            error("bad register number in", AsmSlice{text.begin, text.end});
            return false;
        }
        if (bracketed) {
            const char* close = digitsEnd;
            while (close != text.end && *close != ']') {
                ++close;
            }
            // Constants may be indexed in any model; inputs and numbered outputs from model 3.0
            // on. A missing closing bracket fails here too, before close is used as the end of a
            // slice.
            if (close == text.end || (type != kShaderRegConst && !(type == kShaderRegInput && m >= 30) &&
                                      !(type == kShaderRegTexCoordOut && m >= 30))) {
                error("bad relative address in", AsmSlice{text.begin, text.end});
                return false;
            }
            if (!parseRelative(AsmSlice{digitsEnd + 1, close}, number, operand)) {
                error("bad relative address in", AsmSlice{text.begin, text.end});
                return false;
            }
            operand.token |= kShaderTokenRelative;
            // Steps over the closing bracket, so that rest starts at the mask, swizzle or suffix,
            // just as it does for a plain register.
            after = close + 1;
        } else if (number >= limit && !(type == kShaderRegRasterOut)) {
            error("register number out of range in", AsmSlice{text.begin, text.end});
            return false;
        }
        if (operand.token & kShaderTokenRelative) {
            // The offset plus whatever the address adds must still start inside the file.
            if (number >= limit) {
                error("register number out of range in", AsmSlice{text.begin, text.end});
                return false;
            }
        }
    }
    rest = AsmSlice{after, text.end};
    return true;
}

// The component letters of a mask or swizzle: xyzw or rgba.
int asmComponent(char c) {
    // Each letter is mapped by itself, so the two naming sets may be mixed: "xg" gives 0 and 1.
    // Callers rely on -1 for anything else.
    switch (asmLower(c)) {
    case 'x':
    case 'r':
        return 0;
    case 'y':
    case 'g':
        return 1;
    case 'z':
    case 'b':
        return 2;
    case 'w':
    case 'a':
        return 3;
    default:
        return -1;
    }
}

// resultModifiers and shift come from the mnemonic and are packed into this token, as the stream
// keeps them with the destination and not with the instruction.
bool ShaderAssembler::parseDestination(AsmSlice text, uint32_t resultModifiers, uint32_t shift,
                                       Operand& out) {
    // The token is built with OR, starting in parseRegister(), so it has to begin at zero.
    out = Operand{};
    uint32_t type = 0;
    uint32_t number = 0;
    AsmSlice rest;
    if (!parseRegister(text, type, number, rest, out)) {
        return false;
    }
    // Without a mask all four components are written.
    uint32_t mask = 0xF;
    if (!rest.empty()) {
        // A dot and one to four letters make two to five characters.
        if (*rest.begin != '.' || rest.size() < 2 || rest.size() > 5) {
            error("bad write mask in", AsmSlice{text.begin, text.end});
            return false;
        }
        mask = 0;
        int previous = -1;
        for (const char* p = rest.begin + 1; p != rest.end; ++p) {
            const int c = asmComponent(*p);
            // One comparison rejects three errors: an unknown letter gives -1, which is not above
            // the starting -1; a repeated letter is equal; and a wrong order such as .zx goes
            // down. A valid .xzw gives 1 + 4 + 8 = 0xD.
            if (c <= previous) {
                error("bad write mask in", AsmSlice{text.begin, text.end});
                return false;
            }
            mask |= 1u << c;
            previous = c;
        }
    }
    out.token |= shaderRegisterBits(type, number) | mask << 16 | resultModifiers << 20 | shift << 24;
    return true;
}

// Reads a prefix, the register, a suffix and the swizzle, in that order, as in -c0_bx2.x. Sign and
// suffix end up in one modifier field, so only combinations with a value of their own can be
// encoded.
bool ShaderAssembler::parseSource(AsmSlice text, Operand& out) {
    out = Operand{};
    bool negate = false;
    bool complement = false;
    if (!text.empty() && *text.begin == '-') {
        negate = true;
        // Only begin moves, which skips blanks after the sign and leaves the end of the slice
        // where it was.
        text.begin = AsmSlice{text.begin + 1, text.end}.trimmed().begin;
    }
    // The digit and the dash must be adjacent, though blanks may follow them. A sign in front is
    // let through here and refused once the suffix is known.
    if (text.size() >= 2 && text.begin[0] == '1' && text.begin[1] == '-') {
        complement = true;
        text.begin = AsmSlice{text.begin + 2, text.end}.trimmed().begin;
    }
    uint32_t type = 0;
    uint32_t number = 0;
    AsmSlice rest;
    if (!parseRegister(text, type, number, rest, out)) {
        return false;
    }
    // Suffix modifiers before the swizzle.
    uint32_t modifier = kShaderSrcNone;
    // The loop goes on after the first suffix, so a second one gets its own message and is not
    // mistaken for a bad swizzle.
    while (!rest.empty() && *rest.begin == '_') {
        const char* end = rest.begin + 1;
        while (end != rest.end && *end != '_' && *end != '.') {
            ++end;
        }
        AsmSlice word{rest.begin + 1, end};
        uint32_t suffix = kShaderSrcNone;
        if (word.equals("bias")) {
            suffix = kShaderSrcBias;
        } else if (word.equals("bx2")) {
            suffix = kShaderSrcSign;
        } else if (word.equals("x2")) {
            suffix = kShaderSrcTimes2;
        } else if (word.equals("dz") || word.equals("db")) {
            // The suffix may name the component in either letter set, z or b, with the same
            // meaning; w and a are paired likewise.
            suffix = kShaderSrcDivideZ;
        } else if (word.equals("dw") || word.equals("da")) {
            suffix = kShaderSrcDivideW;
        } else if (word.equals("abs")) {
            suffix = kShaderSrcAbs;
        } else {
            error("unknown source modifier in", AsmSlice{text.begin, text.end});
            return false;
        }
        if (modifier != kShaderSrcNone) {
            error("two source modifiers in", AsmSlice{text.begin, text.end});
            return false;
        }
        modifier = suffix;
        rest.begin = end;
    }
    if (complement) {
        if (modifier != kShaderSrcNone || negate) {
            error("complement with another modifier in", AsmSlice{text.begin, text.end});
            return false;
        }
        modifier = kShaderSrcComplement;
    }
    // Negation is no separate bit: it replaces the modifier by its negated counterpart. The two
    // divide modifiers have none here and fail in the default case; complement with negation was
    // refused above.
    if (negate) {
        switch (modifier) {
        case kShaderSrcNone:
            modifier = kShaderSrcNegate;
            break;
        case kShaderSrcBias:
            modifier = kShaderSrcBiasNegate;
            break;
        case kShaderSrcSign:
            modifier = kShaderSrcSignNegate;
            break;
        case kShaderSrcTimes2:
            modifier = kShaderSrcTimes2Negate;
            break;
        case kShaderSrcAbs:
            modifier = kShaderSrcAbsNegate;
            break;
        default:
            error("negation with this modifier in", AsmSlice{text.begin, text.end});
            return false;
        }
    }
    // Text without a swizzle keeps the components in their own order.
    uint32_t swizzle = kShaderSwizzleIdentity;
    if (!rest.empty()) {
        if (*rest.begin != '.' || rest.size() < 2 || rest.size() > 5) {
            error("bad swizzle in", AsmSlice{text.begin, text.end});
            return false;
        }
        swizzle = 0;
        int last = 0;
        size_t i = 0;
        for (const char* p = rest.begin + 1; p != rest.end; ++p, ++i) {
            last = asmComponent(*p);
            if (last < 0) {
                error("bad swizzle in", AsmSlice{text.begin, text.end});
                return false;
            }
            // Each destination component takes two bits, lowest first. For .wz the letters give 3
            // and 2 << 2, and the loop below adds 2 << 4 and 2 << 6, which makes 0xAB.
            swizzle |= static_cast<uint32_t>(last) << (2 * i);
        }
        // A short swizzle repeats its last component.
        for (; i < 4; ++i) {
            swizzle |= static_cast<uint32_t>(last) << (2 * i);
        }
    }
    out.token |= shaderRegisterBits(type, number) | swizzle << 16 | modifier << 24;
    return true;
}

// Appends one instruction to the stream. extra holds whole tokens that are not registers: the
// usage of a declaration or the values of a definition.
void ShaderAssembler::emitInstruction(uint32_t token, const Operand* operands, size_t count,
                                      const uint32_t* extra, size_t extraCount) {
    size_t following = extraCount;
    for (size_t i = 0; i < count; ++i) {
        following += operands[i].hasAddress ? 2 : 1;
    }
    // From model 2.0 on, bits 24 to 27 tell how many tokens follow; in model 1 they are not filled
    // in. With operands r0, c[a0.x + 1], r1 and r2 the count is 1 + 2 + 1 + 1 = 5.
    if (m_version.major >= 2) {
        token |= static_cast<uint32_t>(following & 0xF) << 24;
    }
    m_tokens.pushBack(token);
    size_t e = 0;
    // Declarations put their usage token before the register; definitions their values after it.
    if ((token & 0xFFFF) == kShaderOpDcl) {
        for (; e < extraCount; ++e) {
            m_tokens.pushBack(extra[e]);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        m_tokens.pushBack(operands[i].token);
        if (operands[i].hasAddress) {
            m_tokens.pushBack(operands[i].address);
        }
    }
    // e is shared with the loop for declarations; there it has already reached extraCount, so
    // nothing is written twice.
    for (; e < extraCount; ++e) {
        m_tokens.pushBack(extra[e]);
    }
}

bool ShaderAssembler::parseDeclaration(AsmSlice modifiers, AsmSlice operands) {
    // Names and usage numbers as they go into the low bits of the usage token. "position" stands
    // before "positiont" and fits its head, which the search below has to cope with.
    static const struct {
        const char* name;
        uint32_t usage;
    } kUsages[] = {{"position", 0},   {"blendweight", 1}, {"blendindices", 2}, {"normal", 3},
                   {"psize", 4},      {"texcoord", 5},    {"tangent", 6},      {"binormal", 7},
                   {"tessfactor", 8}, {"positiont", 9},   {"color", 10},       {"fog", 11},
                   {"depth", 12},     {"sample", 13}};
    // This value is emitted as it stands when no usage or texture type is named, which is accepted
    // for pixel inputs below model 3.0, for example.
    uint32_t usageToken = kShaderTokenParameter;
    bool sampler = false;
    bool haveUsage = false;
    uint32_t resultModifiers = 0;
    // dcl, dcl_texcoord1, dcl_2d, dcl_texcoord0_centroid, dcl_pp ...
    const char* p = modifiers.begin;
    // At the start of each round p stands on an underscore, because the caller cut the mnemonic
    // there; the word begins one character later.
    while (p != modifiers.end) {
        const char* end = p + 1;
        while (end != modifiers.end && *end != '_') {
            ++end;
        }
        AsmSlice word{p + 1, end};
        p = end;
        if (word.equals("2d") || word.equals("cube") || word.equals("volume")) {
            sampler = true;
            // The texture type sits at bit 27: 2d gives 2 << 27, which is 0x10000000.
            usageToken |= (word.equals("2d") ? 2u : word.equals("cube") ? 3u : 4u) << 27;
            continue;
        }
        if (word.equals("centroid")) {
            // The bits for centroid and pp match those in parseInstruction() and travel in the
            // destination token, not in the usage token.
            resultModifiers |= 4;
            continue;
        }
        if (word.equals("pp")) {
            resultModifiers |= 2;
            continue;
        }
        bool matched = false;
        for (const auto& usage : kUsages) {
            const size_t n = std::strlen(usage.name);
            // The head is clipped to the length of the word, so a short word cannot make the slice
            // run past its end.
            AsmSlice head{word.begin, word.begin + (word.size() < n ? word.size() : n)};
            if (word.size() >= n && head.equals(usage.name)) {
                uint32_t index = 0;
                AsmSlice digits{word.begin + n, word.end};
                // What follows the name must be an index from 0 to 15. For positiont the entry
                // "position" leaves "t", which is no number, so the search moves on to the longer
                // name.
                if (!digits.empty() && !asmParseNumber(digits, 15, index)) {
                    continue;
                }
                // "position" is also the head of "positiont": take the longest name that fits.
                if (!digits.empty() || word.size() == n) {
                    // For texcoord1 this joins usage 5 with index 1 in bit 16, giving 0x10005
                    // beside the parameter bit.
                    usageToken = kShaderTokenParameter | usage.usage | index << 16;
                    haveUsage = true;
                    matched = true;
                }
            }
        }
        // An empty word, as in "dcl_" or "dcl__pp", matches nothing and ends here as well.
        if (!matched) {
            error("unknown declaration", AsmSlice{word.begin, word.end});
            return false;
        }
    }
    AsmSlice list[2];
    // Room for two pieces is enough to notice a second register; any count but one is refused,
    // including an operand list left empty.
    if (splitOperands(operands, list, 2) != 1) {
        error("a declaration takes one register");
        return false;
    }
    Operand destination;
    if (!parseDestination(list[0], resultModifiers, 0, destination)) {
        return false;
    }
    const uint32_t type = shaderRegisterType(destination.token);
    // The test works both ways: dcl_2d v0 fails for its register and a plain dcl s0 for its
    // missing texture type.
    if (sampler != (type == kShaderRegSampler)) {
        error("a sampler declaration needs a texture type");
        return false;
    }
    // Vertex inputs and, from model 3.0, vertex outputs and pixel inputs name their usage.
    const bool usageNeeded =
        (!m_version.pixel && (type == kShaderRegInput || type == kShaderRegTexCoordOut)) ||
        (m_version.pixel && m_version.major >= 3 && type == kShaderRegInput);
    if (usageNeeded && !haveUsage) {
        error("the declaration needs a usage");
        return false;
    }
    // The single extra token is the usage, which emitInstruction() puts ahead of the register for
    // this opcode.
    emitInstruction(kShaderOpDcl, &destination, 1, &usageToken, 1);
    return true;
}

// Handles three opcodes: def takes four floats, defi four integers and defb one boolean. Each
// value becomes one 32-bit word after the destination.
bool ShaderAssembler::parseDefinition(uint32_t opcode, AsmSlice operands) {
    AsmSlice list[6];
    const size_t count = splitOperands(operands, list, 6);
    const size_t values = opcode == kShaderOpDefB ? 1 : 4;
    if (count != 1 + values) {
        error(values == 1 ? "a constant definition takes a register and one value"
                          : "a constant definition takes a register and four values");
        return false;
    }
    Operand destination;
    if (!parseDestination(list[0], 0, 0, destination)) {
        return false;
    }
    const uint32_t type = shaderRegisterType(destination.token);
    // The opcode fixes the register kind, so def with an i register, for example, is refused
    // before its values are read.
    const uint32_t wanted = opcode == kShaderOpDef    ? kShaderRegConst
                            : opcode == kShaderOpDefI ? kShaderRegConstInt
                                                      : kShaderRegConstBool;
    if (type != wanted) {
        error("the definition names a register of another kind");
        return false;
    }
    uint32_t words[4] = {};
    for (size_t i = 0; i < values; ++i) {
        const AsmSlice item = list[1 + i];
        if (opcode == kShaderOpDefB) {
            if (item.equals("true")) {
                words[i] = 1;
            } else if (item.equals("false")) {
                words[i] = 0;
            } else {
                error("bad boolean", item);
                return false;
            }
            continue;
        }
        // strtof and strtol want a terminated copy.
        char value[64];
        // The copy needs room for its terminator, so 63 characters is the longest number accepted.
        if (item.empty() || item.size() >= sizeof(value)) {
            error("bad number", item);
            return false;
        }
        std::memcpy(value, item.begin, item.size());
        value[item.size()] = '\0';
        char* end = nullptr;
        // The conversion functions set errno on failure but do not clear it on success; an older
        // ERANGE would otherwise reject a good number.
        errno = 0;
        if (opcode == kShaderOpDef) {
            const float f = std::strtof(value, &end);
            // The conversion has to consume the whole item, so trailing characters fail: "1.0f"
            // stops before the f.
            if (end != value + item.size() || errno == ERANGE) {
                error("bad number", item);
                return false;
            }
            // Stores the bit pattern and not a converted value: 1.0 becomes 0x3F800000.
            std::memcpy(&words[i], &f, 4);
        } else {
            const long n = std::strtol(value, &end, 10);
            // ERANGE covers the range of long alone. Where long has 64 bits, the explicit bounds
            // keep the value inside 32; the lower one is written as a difference because
            // 2147483648 does not fit a 32-bit long.
            if (end != value + item.size() || errno == ERANGE || n < -2147483647L - 1 || n > 2147483647L) {
                error("bad integer", item);
                return false;
            }
            words[i] = static_cast<uint32_t>(static_cast<int32_t>(n));
        }
    }
    emitInstruction(opcode, &destination, 1, words, values);
    return true;
}

// Splits off the base name, sends declarations, definitions and phase to their own paths, then
// gathers modifiers, looks up opcode and operand counts, parses the operands and emits. Nothing is
// emitted until every operand has been accepted, so a failed instruction leaves no tokens behind.
bool ShaderAssembler::parseInstruction(AsmSlice mnemonic, AsmSlice operands, bool coIssue) {
    // The base name, then its modifiers (_sat, _pp, _x2, comparisons, usages ...).
    const char* underscore = mnemonic.begin;
    while (underscore != mnemonic.end && *underscore != '_') {
        ++underscore;
    }
    AsmSlice base{mnemonic.begin, underscore};
    AsmSlice modifiers{underscore, mnemonic.end};
    if (coIssue && !(m_version.pixel && m_version.major == 1)) {
        error("co-issue is for pixel model 1 only");
        return false;
    }
    // Declarations leave before the modifier loop, since their suffixes are usages and texture
    // types that the loop would refuse.
    if (base.equals("dcl")) {
        return parseDeclaration(modifiers, operands);
    }
    if (base.equals("def") || base.equals("defi") || base.equals("defb")) {
        if (!modifiers.empty()) {
            error("a constant definition takes no modifier");
            return false;
        }
        return parseDefinition(base.equals("def")    ? kShaderOpDef
                               : base.equals("defi") ? kShaderOpDefI
                                                     : kShaderOpDefB,
                               operands);
    }
    if (base.equals("phase")) {
        if (m_version.model() != 14 || !operands.empty() || !modifiers.empty()) {
            error("phase is for pixel model 1.4 only");
            return false;
        }
        // This token stands alone, so it is pushed directly and does not pass through
        // emitInstruction().
        m_tokens.pushBack(kShaderOpPhase);
        return true;
    }
    uint32_t resultModifiers = 0;
    uint32_t shift = 0;
    uint32_t controls = 0;
    const char* p = modifiers.begin;
    while (p != modifiers.end) {
        const char* end = p + 1;
        while (end != modifiers.end && *end != '_') {
            ++end;
        }
        AsmSlice word{p + 1, end};
        p = end;
        static const char* const kComparisons[] = {"gt", "eq", "ge", "lt", "ne", "le"};
        bool comparison = false;
        for (uint32_t c = 0; c < 6; ++c) {
            if (word.equals(kComparisons[c])) {
                // The position in the list plus one goes to bit 16: gt is 1, ge is 3 and le is 6.
                // The order of the list is therefore part of the encoding, and zero remains free
                // to mean no comparison.
                controls = (c + 1) << 16;
                comparison = true;
            }
        }
        if (comparison) {
            continue;
        }
        if (word.equals("sat")) {
            resultModifiers |= 1;
        } else if (word.equals("pp")) {
            resultModifiers |= 2;
        } else if (word.equals("centroid")) {
            resultModifiers |= 4;
        } else if (m_version.pixel && m_version.major == 1 &&
                   (word.equals("x2") || word.equals("x4") || word.equals("x8") || word.equals("d2") ||
                    word.equals("d4") || word.equals("d8"))) {
            // The shift is a power of two in four-bit two's complement: x8 is 3, while d2, d4 and
            // d8 are -1, -2 and -3, stored as 0xF, 0xE and 0xD.
            shift = word.equals("x2")   ? 1
                    : word.equals("x4") ? 2
                    : word.equals("x8") ? 3
                    : word.equals("d2") ? 0xF
                    : word.equals("d4") ? 0xE
                                        : 0xD;
        } else {
            error("unknown instruction modifier", AsmSlice{word.begin, word.end});
            return false;
        }
    }
    AsmSlice list[6];
    const size_t count = splitOperands(operands, list, 6);
    // splitOperands() reports 7 here when the text holds more than six operands.
    if (count > 6) {
        error("too many operands");
        return false;
    }
    const uint32_t model = m_version.model();
    uint32_t opcode = 0;
    size_t destinations = 0;
    size_t sources = 0;
    // Texture loads and coordinates take their forms from the model.
    if (base.equals("tex") || base.equals("texld") || base.equals("texldp") || base.equals("texldb")) {
        if (!m_version.pixel) {
            error("texture loads are for pixel programs");
            return false;
        }
        // All the texture load names share one opcode; what tells them apart is the operand count
        // and, for texldp and texldb, the control bits.
        opcode = kShaderOpTex;
        destinations = 1;
        if (base.equals("tex")) {
            if (model > 13) {
                error("tex is for pixel models 1.1 to 1.3");
                return false;
            }
            sources = 0;
        } else {
            // Model 1.4 takes just the coordinates as a source; from 2.0 on, the sampler is a
            // second one.
            sources = model == 14 ? 1 : 2;
            if (model < 14 || (model == 14 && !base.equals("texld"))) {
                error("this texture load does not exist in this model");
                return false;
            }
            controls = base.equals("texldp")   ? kShaderTexLoadProject
                       : base.equals("texldb") ? kShaderTexLoadBias
                                               : 0;
        }
    } else if (base.equals("texcoord") || base.equals("texcrd")) {
        // The last test ties the spelling to the model: texcrd is for 1.4 and texcoord for 1.1 to
        // 1.3, so either name in the wrong model makes the two sides differ.
        if (!m_version.pixel || model >= 20 || base.equals("texcrd") != (model == 14)) {
            error("this texture coordinate instruction does not exist in this model");
            return false;
        }
        opcode = kShaderOpTexCoord;
        destinations = 1;
        sources = model == 14 ? 1 : 0;
    } else {
        const ShaderInstructionForm* form = nullptr;
        for (const ShaderInstructionForm& f : kShaderInstructionForms) {
            if (base.equals(f.name)) {
                form = &f;
                break;
            }
        }
        if (form == nullptr) {
            error("unknown instruction", AsmSlice{base.begin, base.end});
            return false;
        }
        if ((form->pixelOnly && !m_version.pixel) || (form->vertexOnly && m_version.pixel)) {
            error("the instruction does not exist in this kind of program", base);
            return false;
        }
        opcode = form->opcode;
        destinations = form->destination;
        sources = form->sources;
        // A negative sourcesModel3 means that the instruction has no separate source count for
        // model 3.0.
        if (form->sourcesModel3 >= 0 && m_version.major >= 3) {
            sources = static_cast<size_t>(form->sourcesModel3);
        }
        // Comparing forms of if and break.
        if (controls != 0) {
            // A comparison turns if and break into opcodes of their own with two sources, while
            // setp keeps its opcode and requires one. Elsewhere a comparison is an error.
            if (opcode == kShaderOpIf) {
                opcode = kShaderOpIfC;
                sources = 2;
            } else if (opcode == kShaderOpBreak) {
                opcode = kShaderOpBreakC;
                sources = 2;
            } else if (opcode != kShaderOpSetP) {
                error("the instruction takes no comparison", base);
                return false;
            }
        } else if (opcode == kShaderOpSetP) {
            error("setp needs a comparison");
            return false;
        }
    }
    // The count must match exactly. The loop below relies on this to take the leading operands as
    // destinations and the rest as sources.
    if (count != destinations + sources) {
        error("wrong number of operands for", AsmSlice{base.begin, base.end});
        return false;
    }
    Operand parsed[6];
    for (size_t i = 0; i < count; ++i) {
        const bool ok = i < destinations ? parseDestination(list[i], resultModifiers, shift, parsed[i])
                                         : parseSource(list[i], parsed[i]);
        if (!ok) {
            return false;
        }
    }
    // These modifiers are written into destination tokens, so without a destination they would be
    // lost without notice.
    if (destinations == 0 && (resultModifiers != 0 || shift != 0)) {
        error("the instruction takes no result modifier", base);
        return false;
    }
    emitInstruction(opcode | controls | (coIssue ? kShaderTokenCoIssue : 0), parsed, count, nullptr, 0);
    return true;
}

bool ShaderAssembler::parseLine(AsmSlice line) {
    line = line.trimmed();
    // Blank and comment lines succeed even before the version, so a header comment may precede it.
    if (line.empty()) {
        return true;
    }
    bool coIssue = false;
    // The plus may touch the mnemonic or stand apart from it, since blanks after it are trimmed.
    if (*line.begin == '+') {
        coIssue = true;
        line = AsmSlice{line.begin + 1, line.end}.trimmed();
    }
    const char* wordEnd = line.begin;
    while (wordEnd != line.end && !asmIsSpace(*wordEnd)) {
        ++wordEnd;
    }
    AsmSlice word{line.begin, wordEnd};
    AsmSlice operands = AsmSlice{wordEnd, line.end}.trimmed();
    // The version must stand alone on the first line with content, without a plus or operands.
    if (!m_haveVersion) {
        if (coIssue || !operands.empty() || !parseVersion(word)) {
            error(
                "the program must begin with a version (vs_1_1, vs_2_0, vs_3_0, ps_1_1 to ps_1_4, ps_2_0 or "
                "ps_3_0)");
            return false;
        }
        return true;
    }
    return parseInstruction(word, operands, coIssue);
}

// Reads at most length characters and stops early at a zero character, so text that counts its
// terminator in the length works too.
bool ShaderAssembler::assemble(const char* text, size_t length) {
    bool ok = true;
    const char* end = text + length;
    const char* lineStart = text;
    m_line = 1;
    // The comparison includes end, so empty text and text ending in a line break still give one
    // last empty line, which parses as blank.
    while (lineStart <= end) {
        const char* lineEnd = lineStart;
        while (lineEnd != end && *lineEnd != '\n' && *lineEnd != '\0') {
            ++lineEnd;
        }
        // Comments run from // or ; to the end of the line.
        const char* code = lineStart;
        const char* cut = lineEnd;
        for (const char* p = lineStart; p != lineEnd; ++p) {
            // The second character is read only when it lies before the end of the line, so a lone
            // slash in last place stays part of the code.
            if (*p == ';' || (*p == '/' && p + 1 != lineEnd && p[1] == '/')) {
                cut = p;
                break;
            }
        }
        // A failure is remembered without leaving the loop, so that later lines are checked as
        // well.
        if (!parseLine(AsmSlice{code, cut})) {
            ok = false;
        }
        if (lineEnd == end || *lineEnd == '\0') {
            break;
        }
        lineStart = lineEnd + 1;
        ++m_line;
    }
    // Reached without a failure only by text made of blank and comment lines; otherwise the
    // missing version has already been reported.
    if (ok && !m_haveVersion) {
        error("the program must begin with a version (vs_1_1, vs_2_0, vs_3_0, ps_1_1 to ps_1_4, ps_2_0 or "
              "ps_3_0)");
        ok = false;
    }
    if (!ok) {
        return false;
    }
    m_tokens.pushBack(kShaderOpEnd);
    return true;
}

} // namespace

// ---- buffers ----

ID3DXBuffer* ID3DXBuffer::create(const void* bytes, size_t size) {
    // The object and its bytes are two separate blocks. Null is returned if either cannot be had,
    // and nothing stays allocated then.
    void* memory = VIREO_MALLOC(kMemLabelHostD3D9, sizeof(ID3DXBuffer));
    if (memory == nullptr) {
        return nullptr;
    }
    ID3DXBuffer* buffer = new (memory) ID3DXBuffer();
    // An empty buffer still asks for one byte, so a null pointer here can only mean that the
    // allocation failed.
    buffer->m_bytes = static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelHostD3D9, size > 0 ? size : 1));
    if (buffer->m_bytes == nullptr) {
        buffer->~ID3DXBuffer();
        VIREO_FREE(kMemLabelHostD3D9, memory);
        return nullptr;
    }
    buffer->m_size = size;
    // With bytes null the block keeps its size but is not filled, which leaves the contents to the
    // caller.
    if (bytes != nullptr && size > 0) {
        std::memcpy(buffer->m_bytes, bytes, size);
    }
    // Counting comes after both allocations have succeeded, so the failure paths have nothing to
    // undo.
    g_liveBuffers.fetch_add(1, std::memory_order_relaxed);
    return buffer;
}

ID3DXBuffer::~ID3DXBuffer() {
    VIREO_FREE(kMemLabelHostD3D9, m_bytes);
}

uint32_t ID3DXBuffer::AddRef() {
    return ++m_references;
}

uint32_t ID3DXBuffer::Release() {
    // The result is kept in a local because the member no longer exists once the object is
    // destroyed.
    const uint32_t left = --m_references;
    if (left == 0) {
        // The object was built by placement new in raw memory, so its destructor is called by
        // hand, which frees the bytes, and its own block goes back afterwards. No member may be
        // touched from then on.
        this->~ID3DXBuffer();
        VIREO_FREE(kMemLabelHostD3D9, this);
        g_liveBuffers.fetch_sub(1, std::memory_order_relaxed);
    }
    return left;
}

int32_t liveD3DXBufferCount() {
    return g_liveBuffers.load(std::memory_order_relaxed);
}

HRESULT D3DXAssembleShader(const char* text, uint32_t length, const void* defines, void* include, uint32_t,
                           ID3DXBuffer** code, ID3DXBuffer** errors) {
    // Both outputs are cleared before the arguments are checked, so they hold null on each failing
    // return unless an error text was made.
    if (code != nullptr) {
        *code = nullptr;
    }
    if (errors != nullptr) {
        *errors = nullptr;
    }
    // Macros and includes are not handled, so passing either is refused outright and not ignored.
    // This return leaves no error text.
    if (text == nullptr || code == nullptr || defines != nullptr || include != nullptr) {
        return D3DERR_INVALIDCALL;
    }
    ShaderAssembler assembler;
    if (!assembler.assemble(text, length)) {
        if (errors != nullptr) {
            // The copy is needed because errors() gives a const view and the text still lacks its
            // terminator, which is counted in the buffer's size.
            DynamicArray<char> message = assembler.errors();
            message.pushBack('\0');
            *errors = ID3DXBuffer::create(message.data(), message.size());
        }
        return D3DERR_INVALIDCALL;
    }
    // The size is passed in bytes: a program of just a version and an end token has two tokens and
    // takes 8.
    const DynamicArray<uint32_t>& tokens = assembler.tokens();
    *code = ID3DXBuffer::create(tokens.data(), tokens.size() * sizeof(uint32_t));
    // Assembly has succeeded at this point, so a null buffer can only come from a failed
    // allocation.
    return *code != nullptr ? D3D_OK : E_OUTOFMEMORY;
}

} // namespace vireo::host
