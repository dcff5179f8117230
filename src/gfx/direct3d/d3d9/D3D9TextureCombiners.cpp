/*
 * Turns packed texture combiner words into either a ps_1_1 pixel shader or a set of fixed-function
 * stage settings. createD3D9TextureCombiners drives it: it first asks for a shader, which is
 * assembled from text and kept in a process-wide cache, and decodes the words into stage settings
 * when there is none. Both paths take words apart with combinerSplit and adjust the alpha word
 * with stageAlphaWord. The fixed-function decoding also relies on two shared tables that
 * createD3D9TextureCombiners prepares: the operations the device supports and the argument used
 * for the primary colour.
 */
#include "gfx/direct3d/d3d9/D3D9TextureCombiners.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9Caps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GpuProgram.h"
#include "gfx/shaders/PropertySheet.h"
#include "host/d3d9/D3D9Interfaces.h"
#include "host/d3d9/D3D9ShaderAssembler.h"

#include <bit>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// ---- the combiner word ----

constexpr uint32_t kKindPrevious = 0;
// The kinds are the two-bit values stored in a word and also index g_stageSources, so their order
// must match that table.
constexpr uint32_t kKindTexture = 1;
constexpr uint32_t kKindConstant = 2;
constexpr uint32_t kKindPrimary = 3;
// Bits of a source's modifier; together they index the two modifier tables, so 3 means one minus
// the replicated alpha.
constexpr uint32_t kModifierAlpha = 1;
constexpr uint32_t kModifierOneMinus = 2;

// The two-source operations without a name here are 1 multiply, 2 add and 4 subtract; 5 has no
// form on either path. The values are also the columns of g_stageOperations.
constexpr uint32_t kOpSelect = 0;
constexpr uint32_t kOpAddSigned = 3;
constexpr uint32_t kOpDot = 6;
constexpr uint32_t kOpDotAll = 7;
constexpr uint32_t kThreeBlend = 0;
constexpr uint32_t kThreeMultiplyAdd = 1;
constexpr uint32_t kThreeMultiplyAddSigned = 2;

struct CombinerSource {
    uint32_t kind;
    uint32_t modifier;
};

// One word taken apart.
struct CombinerWord {
    CombinerSource s0;
    CombinerSource s1;
    CombinerSource s2;
    bool threeSource;
    // Two-source: the operation byte; three-source: the kind (0 blend, 1 multiply-add, 2 signed, 3 subtract).
    uint32_t operation;
    // 0, 1, 2 for scales 1, 2, 4; above 2 for a scale without a form.
    uint32_t scaleIndex;
};

// From the low end a word holds s1 (kind in bits 0-1, modifier above), the operation byte, s0 and
// the scale. Example: 0x01020101 is s0 constant, s1 texture, operation 1 and scale 1, so the
// constant times the texture. Bit 15 marks the three-source form, where the operation byte also
// carries s2.
CombinerWord combinerSplit(uint32_t word) {
    CombinerWord out{};
    out.s1 = CombinerSource{word & 3u, (word >> 2) & 0x3Fu};
    out.s0 = CombinerSource{(word >> 16) & 3u, (word >> 18) & 0x3Fu};
    out.threeSource = (word & 0x8000u) != 0;
    if (out.threeSource) {
        // The modifier built here always has its alpha bit set, so s2 reads the source's alpha;
        // the low bit of the stored field adds one minus, giving 3.
        out.s2 = CombinerSource{(word >> 8) & 3u, 1u + 2u * ((word >> 11) & 3u)};
        out.operation = (word >> 13) & 3u;
    } else {
        out.operation = (word >> 8) & 0xFFu;
    }
    const uint32_t scale = word >> 24;
    // The index is the position of the highest set bit: scales 1, 2 and 4 give 0, 1 and 2, and 8
    // gives 3, which both paths refuse. Zero is taken as scale 1.
    out.scaleIndex = scale == 0 ? 0 : static_cast<uint32_t>(std::bit_width(scale)) - 1;
    return out;
}

// ---- fixed-function stages ----

// The stage operation of each two-source operation at each scale (disable: no form), and the
// TextureOpCaps bits it needs; unsupported entries are turned off once per process.
uint32_t g_stageOperations[3][8] = {
    {D3DTOP_SELECTARG1, D3DTOP_MODULATE, D3DTOP_ADD, D3DTOP_ADDSIGNED, D3DTOP_SUBTRACT, D3DTOP_DISABLE,
     D3DTOP_DOTPRODUCT3, D3DTOP_DOTPRODUCT3},
    {D3DTOP_DISABLE, D3DTOP_MODULATE2X, D3DTOP_DISABLE, D3DTOP_ADDSIGNED2X, D3DTOP_DISABLE, D3DTOP_DISABLE,
     D3DTOP_DISABLE, D3DTOP_DISABLE},
    {D3DTOP_DISABLE, D3DTOP_MODULATE4X, D3DTOP_DISABLE, D3DTOP_DISABLE, D3DTOP_DISABLE, D3DTOP_DISABLE,
     D3DTOP_DISABLE, D3DTOP_DISABLE},
};
// Never reset, so the table stays as the capabilities read by the first check left it.
bool g_stageOperationsChecked = false;

// Argument modifiers by modifier index (bit 0 alpha replicate, bit 1 one minus), for the colour and for the
// alpha arguments.
constexpr uint32_t kColorModifiers[4] = {0, D3DTA_ALPHAREPLICATE, D3DTA_COMPLEMENT,
                                         D3DTA_COMPLEMENT | D3DTA_ALPHAREPLICATE};
// An alpha argument is already the alpha, so the replicate bit adds nothing and just the
// complement remains.
constexpr uint32_t kAlphaModifiers[4] = {0, 0, D3DTA_COMPLEMENT, D3DTA_COMPLEMENT};
// The argument of each source kind; the primary colour's entry follows the call's primary-colour flag.
uint32_t g_stageSources[4] = {D3DTA_CURRENT, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTA_DIFFUSE};

// Replaces table entries in place, so decodeStageForFixedFunction later sees an unsupported
// operation exactly as one without a form. The device capabilities must be known before the first
// call, because later calls return at once.
void combinerCheckOperations() {
    if (g_stageOperationsChecked) {
        return;
    }
    g_stageOperationsChecked = true;
    const uint32_t caps = getD3D9Caps().deviceCaps.TextureOpCaps;
    for (uint32_t(&row)[8] : g_stageOperations) {
        for (uint32_t& operation : row) {
            if (operation != D3DTOP_DISABLE && (caps & d3dTextureOpCap(operation)) == 0) {
                operation = D3DTOP_DISABLE;
            }
        }
    }
}

// Example: a constant with modifier 3 becomes D3DTA_TFACTOR with complement and alpha replicate in
// the colour half, and with complement alone in the alpha half. For the primary colour the result
// depends on the entry createD3D9TextureCombiners set last.
uint32_t combinerArgument(const CombinerSource& source, bool alphaHalf) {
    const uint32_t modifier = source.modifier & 3u;
    return g_stageSources[source.kind & 3u] |
           (alphaHalf ? kAlphaModifiers[modifier] : kColorModifiers[modifier]);
}

// ---- the program ----

// The lines one half of a stage writes.
struct StageHalfLines {
    // Copies into r1 that must run before the stage's instruction pair.
    std::string hoist;
    std::string mnemonic;
    // Scale suffix, destination and operands. They are kept apart from the mnemonic because the
    // need for _sat is known only once the following stage has been looked at, and it goes between
    // the two.
    std::string rest;
    // Stays false for an operation without an instruction; the half then adds no line to the
    // program.
    bool present = false;
    // Set when the colour instruction writes the whole of r0; the stage then gets no alpha
    // instruction.
    bool allChannels = false;
    bool saturate = false;
};

struct StageProgramContext {
    int32_t stage;
    bool primaryColor;
};

// v0 is the interpolated vertex colour. The stages' own constants take c0 to c3 by stage number,
// so c4 is the first one free for a constant primary colour.
const char* combinerPrimaryRegister(bool primaryColor) {
    return primaryColor ? "v0" : "c4";
}

// At stage 0 nothing has been written to r0 yet, so "previous" means the primary colour there. At
// stage 2 the kinds previous, texture and constant give r0, t2 and c2.
std::string textureStageSourceRegister(const CombinerSource& source, const StageProgramContext& context) {
    switch (source.kind & 3u) {
    case kKindPrevious:
        return context.stage == 0 ? combinerPrimaryRegister(context.primaryColor) : "r0";
    case kKindTexture:
        return "t" + std::to_string(context.stage);
    case kKindConstant:
        return "c" + std::to_string(context.stage);
    default:
        return combinerPrimaryRegister(context.primaryColor);
    }
}

// One operand: register (r1 when hoisted), prefix, modifier and, in the colour half, the alpha replicate.
struct StageOperand {
    std::string registerName;
    bool oneMinus = false;
    bool alpha = false;
};

// Copies a constant into r1 when the operand needs a source modifier constants do not take; the copy's
// line is added to the half's hoisting lines.
StageOperand hoistConstantOperand(const CombinerSource& source, const StageProgramContext& context,
                                  bool alphaHalf, bool needsModifier, std::string& hoist) {
    StageOperand operand;
    operand.registerName = textureStageSourceRegister(source, context);
    operand.oneMinus = (source.modifier & kModifierOneMinus) != 0;
    operand.alpha = !alphaHalf && (source.modifier & kModifierAlpha) != 0;
    // needsModifier is for the suffixes _bias and _bx2, which the caller adds later and which are
    // not visible in the source's own modifier.
    if ((source.kind & 3u) == kKindConstant && (operand.oneMinus || needsModifier)) {
        // A colour operand that replicates the alpha reads the copy's alpha too.
        const char* mask = alphaHalf ? ".a" : (operand.alpha ? "" : ".rgb");
        const std::string line = std::string("mov r1") + mask + ", " + operand.registerName + "\n";
        // Two operands of a half that need the same copy share it, so the line is added once.
        if (hoist.find(line) == std::string::npos) {
            hoist += line;
        }
        operand.registerName = "r1";
    }
    return operand;
}

std::string combinerOperandText(const StageOperand& operand, const char* modifier = "") {
    std::string text = operand.oneMinus ? "1-" : "";
    text += operand.registerName;
    text += modifier;
    if (operand.alpha) {
        text += ".a";
    }
    return text;
}

// The instruction of one half of a stage; false when the word has no program form.
bool writeTextureStageInstruction(uint32_t word, bool alphaHalf, const StageProgramContext& context,
                                  StageHalfLines& out) {
    const CombinerWord split = combinerSplit(word);
    // A scale above 4 has no instruction suffix; false here makes the whole program fail, not just
    // this half.
    if (split.scaleIndex > 2) {
        return false;
    }
    // Rows are the destination (all of r0, its colour, its alpha), columns the scale index, so a
    // colour half at scale 2 writes "_x2 r0.rgb, ".
    static const char* const kScalePieces[3][3] = {
        {" r0, ", "_x2 r0, ", "_x4 r0, "},
        {" r0.rgb, ", "_x2 r0.rgb, ", "_x4 r0.rgb, "},
        {" r0.a, ", "_x2 r0.a, ", "_x4 r0.a, "},
    };
    // The dot products are of the colour channels: in the alpha half they select s0.
    const bool dot =
        !alphaHalf && !split.threeSource && (split.operation == kOpDot || split.operation == kOpDotAll);
    // The signed forms put _bias on s1, so a constant s1 has to be copied to r1 even when it has
    // no modifier of its own.
    const bool biasOnS1 =
        split.threeSource ? split.operation == kThreeMultiplyAddSigned : split.operation == kOpAddSigned;
    std::string hoist;
    // All operands add to one hoist string, which is what lets a repeated copy be recognised.
    const StageOperand s0 = hoistConstantOperand(split.s0, context, alphaHalf, dot, hoist);
    const StageOperand s1 = hoistConstantOperand(split.s1, context, alphaHalf, dot || biasOnS1, hoist);
    std::string operands;
    const char* mnemonic = nullptr;
    bool allChannels = false;
    if (split.threeSource) {
        const StageOperand s2 = hoistConstantOperand(split.s2, context, alphaHalf, false, hoist);
        switch (split.operation) {
        // lrp takes the factor first: s2 * s0 + (1 - s2) * s1, so a factor of 1 gives s0.
        case kThreeBlend:
            mnemonic = "lrp";
            operands =
                combinerOperandText(s2) + ", " + combinerOperandText(s0) + ", " + combinerOperandText(s1);
            break;
        // The word's s1 is the added term, so it moves to the end: s0 * s2 + s1.
        case kThreeMultiplyAdd:
            mnemonic = "mad";
            operands =
                combinerOperandText(s0) + ", " + combinerOperandText(s2) + ", " + combinerOperandText(s1);
            break;
        case kThreeMultiplyAddSigned:
            mnemonic = "mad";
            operands = combinerOperandText(s0) + ", " + combinerOperandText(s2) + ", " +
                       combinerOperandText(s1, "_bias");
            break;
        default:
            mnemonic = "mad";
            operands =
                combinerOperandText(s0) + ", " + combinerOperandText(s2) + ", -" + combinerOperandText(s1);
            break;
        }
    } else {
        switch (split.operation) {
        case kOpSelect:
            mnemonic = "mov";
            operands = combinerOperandText(s0);
            break;
        case 1:
            mnemonic = "mul";
            operands = combinerOperandText(s0) + ", " + combinerOperandText(s1);
            break;
        case 2:
            mnemonic = "add";
            operands = combinerOperandText(s0) + ", " + combinerOperandText(s1);
            break;
        // _bias subtracts one half from s1, so 0.5 + 0.75 gives 0.75.
        case kOpAddSigned:
            mnemonic = "add";
            operands = combinerOperandText(s0) + ", " + combinerOperandText(s1, "_bias");
            break;
        case 4:
            mnemonic = "sub";
            operands = combinerOperandText(s0) + ", " + combinerOperandText(s1);
            break;
        case kOpDot:
        case kOpDotAll:
            if (alphaHalf) {
                mnemonic = "mov";
                operands = combinerOperandText(s0);
            } else {
                // _bx2 maps each operand from 0..1 to -1..1 before the product, so a stored 0.5
                // counts as zero.
                mnemonic = "dp3";
                operands = combinerOperandText(s0, "_bx2") + ", " + combinerOperandText(s1, "_bx2");
                allChannels = split.operation == kOpDotAll;
            }
            break;
        default:
            // No instruction for this operation.
            out = StageHalfLines{};
            // Success without an instruction: present stays false, the half is left out of the
            // program, and its channels of r0 keep the previous stage's result.
            return true;
        }
    }
    out.hoist = hoist;
    out.mnemonic = mnemonic;
    out.rest = std::string(kScalePieces[allChannels ? 0 : (alphaHalf ? 2 : 1)][split.scaleIndex]) + operands;
    out.present = true;
    out.allChannels = allChannels;
    return true;
}

// Whether the half of stage i reads the previous result as a bias or a blend factor (which the
// fixed-function pipeline would have clamped).
bool readsPreviousAsFactor(uint32_t word) {
    // Looks only at the operand used in that role: s1 in the signed forms, s2 in the blend.
    // Reading the previous result as a plain factor or term does not count.
    const CombinerWord split = combinerSplit(word);
    if (split.threeSource) {
        return (split.operation == kThreeMultiplyAddSigned && split.s1.kind == kKindPrevious) ||
               (split.operation == kThreeBlend && split.s2.kind == kKindPrevious);
    }
    return split.operation == kOpAddSigned && split.s1.kind == kKindPrevious;
}

// The stage's alpha word as both forms read it: under a colour dot product (operation 6) it selects its s0.
uint32_t stageAlphaWord(const TextureStage& stage) {
    const CombinerWord color = combinerSplit(stage.colorCombiner);
    if (!color.threeSource && color.operation == kOpDot) {
        // Clearing bits 8 to 15 sets the operation to select and removes the three-source mark,
        // while s0 and the scale stay: 0x01020101 becomes 0x01020001.
        return stage.alphaCombiner & ~0xFF00u;
    }
    return stage.alphaCombiner;
}

// ---- the cache ----

struct StageShaderEntry {
    uint32_t colorWords[kD3D9CombinerProgramStages];
    uint32_t alphaWords[kD3D9CombinerProgramStages];
    // Null when no shader could be made, so a failed combination is remembered too.
    ComHolder<IDirect3DPixelShader9> shader;
    uint8_t closingLine;
};

// Lists are indexed by stage count minus one and by the primary colour flag. Neither is therefore
// stored in an entry, and a lookup must use the same two values as the insertion.
struct TextureStageShaderCache {
    DynamicArray<StageShaderEntry> entries[kD3D9CombinerProgramStages][2] = {
        {DynamicArray<StageShaderEntry>(kMemLabelGfxDevice),
         DynamicArray<StageShaderEntry>(kMemLabelGfxDevice)},
        {DynamicArray<StageShaderEntry>(kMemLabelGfxDevice),
         DynamicArray<StageShaderEntry>(kMemLabelGfxDevice)},
        {DynamicArray<StageShaderEntry>(kMemLabelGfxDevice),
         DynamicArray<StageShaderEntry>(kMemLabelGfxDevice)},
        {DynamicArray<StageShaderEntry>(kMemLabelGfxDevice),
         DynamicArray<StageShaderEntry>(kMemLabelGfxDevice)},
    };
};

// Built on first use rather than at program start.
TextureStageShaderCache& stageShaderCache() {
    static TextureStageShaderCache cache;
    return cache;
}

// Raised before each new object takes its number, so the first serial is 1. An object destroyed
// again during creation uses one up as well.
uint32_t g_combinerSerial = 0;

// The closing line: the vertices' specular colour added to the result's colour.
const char* const kStageProgramClosingLine = "add r0.rgb, r0, v1";

} // namespace

// Works in passes: both halves of every stage are generated, then marked for clamping, and only
// then joined, because a stage can change the line of the one before it. On a false result the
// text may hold an unfinished program and must not be used.
bool writeTextureStageProgram(int32_t count, const TextureStage* stages, bool primaryColor, bool closingLine,
                              std::string& text) {
    text = "ps_1_1\n";
    if (count <= 0 || count > kD3D9CombinerProgramStages || stages == nullptr) {
        return false;
    }
    // ps_1_1 wants its texture instructions ahead of the arithmetic ones, so all stages are
    // sampled first, also those whose words do not read the texture.
    for (int32_t i = 0; i < count; ++i) {
        text += "tex t" + std::to_string(i) + "\n";
    }
    StageHalfLines lines[kD3D9CombinerProgramStages][2];
    for (int32_t i = 0; i < count; ++i) {
        const StageProgramContext context{i, primaryColor};
        if (!writeTextureStageInstruction(stages[i].colorCombiner, false, context, lines[i][0])) {
            return false;
        }
        // When the colour instruction writes all channels, the alpha half is left empty and the
        // stage's alpha word has no effect on the program.
        if (!lines[i][0].allChannels &&
            !writeTextureStageInstruction(stageAlphaWord(stages[i]), true, context, lines[i][1])) {
            return false;
        }
    }
    // The previous stage's result is clamped where this stage reads it as a bias or a blend factor.
    for (int32_t i = 1; i < count; ++i) {
        // For example, if stage 1 adds signed with the previous result as s1, stage 0's colour
        // instruction gets _sat.
        if (readsPreviousAsFactor(stages[i].colorCombiner)) {
            lines[i - 1][0].saturate = true;
        }
        // If the previous stage's colour instruction wrote all channels, it is also the one that
        // produced the alpha, so the mark goes there.
        if (!lines[i][0].allChannels && readsPreviousAsFactor(stageAlphaWord(stages[i]))) {
            (lines[i - 1][0].allChannels ? lines[i - 1][0] : lines[i - 1][1]).saturate = true;
        }
    }
    for (int32_t i = 0; i < count; ++i) {
        StageHalfLines& color = lines[i][0];
        StageHalfLines& alpha = lines[i][1];
        // Both halves' copies come before the pair, since a co-issued alpha instruction has to
        // follow its colour instruction directly.
        text += color.hoist;
        text += alpha.hoist;
        if (color.present) {
            text += color.mnemonic + (color.saturate ? "_sat" : "") + color.rest + "\n";
        }
        if (alpha.present) {
            // Co-issued with the colour instruction when there is one.
            text += std::string(color.present ? "+" : "") + alpha.mnemonic + (alpha.saturate ? "_sat" : "") +
                    alpha.rest + "\n";
        }
    }
    // Runs after the last stage and writes the colour channels alone, so the result's alpha is
    // unchanged.
    if (closingLine) {
        text += kStageProgramClosingLine;
        text += "\n";
    }
    return true;
}

// Returns the cached shader for these words or builds and stores one. The pointer carries no
// reference for the caller: the cache owns the shader, and the pointer can be relied on until
// releaseTextureStageShaders runs.
IDirect3DPixelShader9* compileTextureStagePixelShader(int32_t count, const TextureStage* stages,
                                                      bool primaryColor, bool closingLine) {
    if (count > kD3D9CombinerProgramStages || count <= 0 || stages == nullptr) {
        return nullptr;
    }
    DynamicArray<StageShaderEntry>& entries = stageShaderCache().entries[count - 1][primaryColor ? 1 : 0];
    for (const StageShaderEntry& entry : entries) {
        // The closing line changes the program text but is not part of the list index, so it has
        // to be compared along with the words.
        bool same = entry.closingLine == (closingLine ? 1 : 0);
        for (int32_t i = 0; same && i < count; ++i) {
            same = entry.colorWords[i] == stages[i].colorCombiner &&
                   entry.alphaWords[i] == stages[i].alphaCombiner;
        }
        if (same) {
            // This can be null: a combination that failed before is answered from the cache,
            // without assembling it or reporting the error again.
            return entry.shader;
        }
    }
    ComHolder<IDirect3DPixelShader9> shader;
    std::string text;
    IDirect3DDevice9* native = getD3D9Device();
    if (writeTextureStageProgram(count, stages, primaryColor, closingLine, text) && native != nullptr) {
        if (const ComHolder<ID3DXBuffer> code = assembleShaderText(String(text.data(), text.size()))) {
            const HRESULT result = native->CreatePixelShader(
                static_cast<const uint32_t*>(code->GetBufferPointer()), shader.put());
            if (FAILED(result)) {
                shader = nullptr;
                const std::string message =
                    std::string("Direct3D 9: a texture stage program could not be created (") +
                    d3d9ResultName(result) + "):\n" + text;
                VIREO_REPORT_ERROR(message.c_str());
            }
        }
    }
    StageShaderEntry entry{};
    for (int32_t i = 0; i < count; ++i) {
        entry.colorWords[i] = stages[i].colorCombiner;
        entry.alphaWords[i] = stages[i].alphaCombiner;
    }
    // Taken before the move, which leaves the local holder without the shader.
    IDirect3DPixelShader9* made = shader;
    entry.shader = std::move(shader);
    entry.closingLine = closingLine ? 1 : 0;
    entries.push_back(std::move(entry));
    return made;
}

// Destroying the entries drops the cache's references. The lists stay usable, and combinations
// asked for afterwards are built again, including those stored as failures.
void releaseTextureStageShaders() {
    for (auto& byCount : stageShaderCache().entries) {
        for (DynamicArray<StageShaderEntry>& entries : byCount) {
            entries.clear();
        }
    }
}

// Counts entries rather than shaders, so combinations stored with a null shader are included.
int32_t textureStageShaderCacheSize() {
    size_t size = 0;
    for (auto& byCount : stageShaderCache().entries) {
        for (DynamicArray<StageShaderEntry>& entries : byCount) {
            size += entries.size();
        }
    }
    return static_cast<int32_t>(size);
}

// Fills four words in the order operation, argument 1, argument 2, argument 0, matching the layout
// from kD3D9StageColorOp and kD3D9StageAlphaOp on. When it returns false, out may be partly
// written and is to be discarded.
bool decodeStageForFixedFunction(uint32_t word, bool alphaHalf, uint32_t out[4]) {
    const CombinerWord split = combinerSplit(word);
    const uint32_t s0 = combinerArgument(split.s0, alphaHalf);
    const uint32_t s1 = combinerArgument(split.s1, alphaHalf);
    out[1] = s0;
    if (!split.threeSource) {
        // Keeps both table indexes in range: three scales and eight operations.
        if (split.scaleIndex > 2 || split.operation >= 8) {
            return false;
        }
        // Multiply at scale 2 gives D3DTOP_MODULATE2X, while add at scale 2 finds D3DTOP_DISABLE
        // and is refused.
        const uint32_t operation = g_stageOperations[split.scaleIndex][split.operation];
        if (operation == D3DTOP_DISABLE) {
            return false;
        }
        out[0] = operation;
        // Select reads argument 1 alone; the second is set to the same source instead of the
        // unused s1.
        out[2] = split.operation != kOpSelect ? s1 : s0;
        out[3] = D3DTA_CURRENT;
        return true;
    }
    // The three-source operations used here have no scaled variants, so any scale but 1 is
    // refused.
    if (split.scaleIndex != 0) {
        return false;
    }
    const uint32_t caps = getD3D9Caps().deviceCaps.TextureOpCaps;
    const uint32_t s2 = combinerArgument(split.s2, alphaHalf);
    // D3DTOP_LERP takes its factor from argument 0, so s2 goes there; the result matches the lrp
    // of the program path.
    if (split.operation == kThreeBlend && (caps & D3DTEXOPCAPS_LERP) != 0) {
        out[0] = D3DTOP_LERP;
        out[2] = s1;
        out[3] = s2;
        return true;
    }
    // D3DTOP_MULTIPLYADD computes argument 0 plus argument 1 times argument 2, so the added s1
    // goes last and s2 takes the second place.
    if (split.operation == kThreeMultiplyAdd && (caps & D3DTEXOPCAPS_MULTIPLYADD) != 0) {
        out[0] = D3DTOP_MULTIPLYADD;
        out[2] = s2;
        out[3] = s1;
        return true;
    }
    // The signed and subtracting three-source forms end here, as do blend and multiply-add when
    // the device lacks them.
    return false;
}

D3D9TextureCombiners* createD3D9TextureCombiners(int32_t count, const TextureStage* stages,
                                                 const PropertySheet* sheet, bool primaryColor,
                                                 bool closingLine) {
    // Must come before the first decoding, which reads the table this trims.
    combinerCheckOperations();
    // The count stays below the number of entries because the fixed-function path writes one more
    // entry, stageSettings[count], to end the chain. A null stages pointer is accepted for a count
    // of zero.
    if (count < 0 || count >= kD3D9CombinerStageEntries || (count > 0 && stages == nullptr)) {
        return nullptr;
    }
    // Without volume texture support, a stage whose property is bound to a 3D texture makes the
    // whole set unusable, so null is returned before anything is allocated.
    if (sheet != nullptr && getGraphicsCaps().hasVolumeTextures == 0) {
        for (int32_t i = 0; i < count; ++i) {
            const TextureBinding* binding = findTextureBindingAnyDimension(sheet, stages[i].textureProperty);
            if (binding != nullptr && binding->dimension == kTextureDimension3D) {
                return nullptr;
            }
        }
    }
    const uint32_t primary = primaryColor ? D3DTA_DIFFUSE : D3DTA_TFACTOR;
    // Set on each call because the flag can differ between calls; the decoding below reads it
    // through combinerArgument.
    g_stageSources[kKindPrimary] = primary;
    auto* combiners = VIREO_NEW(D3D9TextureCombiners, kMemLabelGfxDevice);
    combiners->serial = ++g_combinerSerial;
    combiners->count = count;
    // The caller's array is referred to, not copied, so it has to live as long as this object uses
    // it.
    combiners->stages = stages;
    // With no stages, one stage passes the primary colour through: both halves select argument 1,
    // all arguments name the primary colour, and stage 1 is disabled. The used count is therefore
    // 1, not 0.
    if (count == 0) {
        uint32_t(&entry)[kD3D9StageWordCount] = combiners->stageSettings[0];
        entry[kD3D9StageColorOp] = D3DTOP_SELECTARG1;
        entry[kD3D9StageAlphaOp] = D3DTOP_SELECTARG1;
        for (int32_t word : {kD3D9StageColorArg1, kD3D9StageColorArg2, kD3D9StageColorArg0,
                             kD3D9StageAlphaArg1, kD3D9StageAlphaArg2, kD3D9StageAlphaArg0}) {
            entry[word] = primary;
        }
        combiners->stageSettings[1][kD3D9StageColorOp] = D3DTOP_DISABLE;
        combiners->stageCountUsed = 1;
        return combiners;
    }
    combiners->pixelShader = compileTextureStagePixelShader(count, stages, primaryColor, closingLine);
    // No shader also covers more stages than a program takes, so longer sets still get their
    // chance with the fixed-function stages.
    if (combiners->pixelShader == nullptr) {
        if (static_cast<uint32_t>(count) > getD3D9Caps().deviceCaps.MaxTextureBlendStages) {
            destroyD3D9TextureCombiners(&combiners);
            return nullptr;
        }
        for (int32_t i = 0; i < count; ++i) {
            uint32_t(&entry)[kD3D9StageWordCount] = combiners->stageSettings[i];
            // One half without a fixed-function form is enough to give up the set; the partly
            // filled object is destroyed with it.
            if (!decodeStageForFixedFunction(stages[i].colorCombiner, false, &entry[kD3D9StageColorOp]) ||
                !decodeStageForFixedFunction(stageAlphaWord(stages[i]), true, &entry[kD3D9StageAlphaOp])) {
                destroyD3D9TextureCombiners(&combiners);
                return nullptr;
            }
            // The device has a single texture factor for all stages, so one stage is recorded as
            // its source; when several have a constant colour, the last one wins.
            if (stages[i].hasConstantColor != 0) {
                combiners->textureFactorStage = i;
            }
        }
        // A disabled colour operation ends the chain, so stages left over from an earlier, longer
        // set are not run.
        combiners->stageSettings[count][kD3D9StageColorOp] = D3DTOP_DISABLE;
    }
    combiners->stageCountUsed = count;
    return combiners;
}

// Takes the address of the caller's pointer so it can be cleared, which makes a second call with
// it do nothing. The shader's cache entry stays for later sets with the same words.
void destroyD3D9TextureCombiners(D3D9TextureCombiners** combiners) {
    if (combiners == nullptr || *combiners == nullptr) {
        return;
    }
    VIREO_DELETE(*combiners, kMemLabelGfxDevice);
    *combiners = nullptr;
}

} // namespace vireo
