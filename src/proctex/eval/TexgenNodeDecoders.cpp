#include "proctex/eval/TexgenNodeDecoders.h"

#include "proctex/eval/TexgenImageOps.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cstring>

namespace vireo {

namespace {

// Kinds 0 to 37 by pair (grey, colour).
constexpr TexgenDecoderMember kDecoderByPair[19] = {
    kDecoderSelector,              // blend
    kDecoderAffine,                // transform
    kDecoderVectorAndFloat,        // grayscale
    kDecoderFourBytesTwoWords,     // channel merge: selector bytes at +4, inputs at +8 and +12
    kDecoderProgram,               // pattern
    kDecoderImageReference,        // shape draw
    kDecoderColor,                 // uniform colour
    kDecoderTwoInputsRectFloat,    // warp
    kDecoderTwoInputsRectWeights,  // lighting
    kDecoderTwoWordsPairTwoFloats, // angle warp
    kDecoderPairOneFloat,          // blur
    kDecoderPairTwoFloats,         // directional blur
    kDecoderTwoWordsPairTwoFloats, // directional warp
    kDecoderPairAndFloat,          // sharpen
    kDecoderThreeFloats,           // HSL
    kDecoderFiveVectors,           // levels
    kDecoderImageReference,        // image import
    kDecoderSwitch,                // normal map
    kDecoderDataBlock,             // gradient map
};

uint32_t decoderWord(const uint8_t* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

bool decoderHas(const TexgenEvalContext* context, const uint8_t* at, size_t bytes) {
    return at >= context->header.blobStart && at <= context->header.blobEnd &&
           static_cast<size_t>(context->header.blobEnd - at) >= bytes;
}

void decoderTakeInput(const TexgenEvalContext* context, const uint8_t* code, uint32_t offset,
                      TexgenDecodedNode* record) {
    if (record->inputCount < 3 && decoderHas(context, code + offset, 4)) {
        record->inputs[record->inputCount++] = decoderWord(code + offset);
    }
}

// The size (its program when byte 2 bit 4 is set) and, when the header announces one, the rectangle.
void decoderSize(TexgenEvalContext* context, const uint8_t* code, const uint8_t** cursor,
                 TexgenDecodedNode* record) {
    record->hasRect =
        (record->header.flags & 0xF0) != 0 && decoderHas(context, *cursor + ((code[2] >> 4) & 1) * 4, 8);
    evaluateOutputSize(context, cursor, (code[2] >> 4) & 1, &record->header);
}

void decoderAnnounceRect(TexgenDecodedNode* record, bool present) {
    if (present) {
        record->header.flags |= 0x10;
    }
}

void decoderFourLanes(float value, float* out) {
    for (int i = 0; i < 4; ++i) {
        out[i] = value;
    }
}

float decoderLog2Scale(int32_t n) {
    return n >= 0 ? static_cast<float>(1u << (n > 30 ? 30 : n))
                  : 1.0f / static_cast<float>(1u << (-n > 30 ? 30 : -n));
}

int16_t decoderSigned16(const uint8_t* at) {
    int16_t value = 0;
    std::memcpy(&value, at, 2);
    return value;
}

void decodeSwitchMember(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte2 = code[2];
    const uint8_t byte3 = code[3];
    r->mode = byte2 & 3;
    r->recordFlags = static_cast<uint8_t>(((byte2 >> 2) & 3) | (byte3 & 0xF8));
    decoderAnnounceRect(r, (byte3 & 0x40) != 0);
    decoderTakeInput(context, code, 4, r);
    const uint8_t* cursor = code + 8;
    decoderSize(context, code, &cursor, r);
    evaluatePairParam(context, &cursor, (byte3 >> 4) & 3, &r->header);
    r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 2) & 3, 1.0f);
    switch (byte3 & 3) {
    case 0:
        r->switchState = 0;
        break;
    case 1:
        r->switchState = kSwitchOn;
        break;
    case 2:
        r->switchState = kSwitchOn | kSwitchTrue;
        break;
    default: {
        // A program decides: true when its result is not 0.0 (a bad program counts as 0.0).
        const float value = evaluateFloatParam(context, &cursor, kParamProgram, 0.0f);
        r->switchState = static_cast<uint8_t>(kSwitchOn | (value != 0.0f ? kSwitchTrue : 0));
        break;
    }
    }
}

void decodeFiveVectors(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte2 = code[2];
    const uint8_t byte3 = code[3];
    decoderTakeInput(context, code, 4, r);
    const uint8_t* cursor = code + 8;
    decoderSize(context, code, &cursor, r);
    const uint32_t modes[5] = {static_cast<uint32_t>(byte2 & 1) + 1u, static_cast<uint32_t>(byte3 >> 7) + 1u,
                               (byte3 >> 5) & 3u, (byte3 >> 3) & 3u, (byte3 >> 1) & 3u};
    const bool colour = r->header.kind == 31;
    for (uint32_t v = 0; v < 5; ++v) {
        if (colour) {
            const float defaults[4] = {kLevelsDefaults[v], kLevelsDefaults[v], kLevelsDefaults[v],
                                       kLevelsDefaults[v]};
            evaluateFloatVectorParam(context, &cursor, modes[v], 4, defaults, r->vectors[v]);
        } else {
            float value = kLevelsDefaults[v];
            evaluateFloatVectorParam(context, &cursor, modes[v], 1, &kLevelsDefaults[v], &value);
            decoderFourLanes(value, r->vectors[v]);
        }
    }
}

void decodeThreeFloats(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    decoderTakeInput(context, code, 4, r);
    const uint8_t* cursor = code + 8;
    decoderSize(context, code, &cursor, r);
    r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 5) & 3, 0.5f);
    r->floats[1] = evaluateFloatParam(context, &cursor, (byte3 >> 3) & 3, 0.5f);
    r->floats[2] = evaluateFloatParam(context, &cursor, (byte3 >> 1) & 3, 0.5f);
}

void decodePairAndFloat(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    decoderTakeInput(context, code, 4, r);
    const uint8_t* cursor = code + 8;
    decoderSize(context, code, &cursor, r);
    evaluatePairParam(context, &cursor, (byte3 >> 5) & 3, &r->header);
    r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 1) & 3, 1.0f);
}

void decodeTwoInputsRectTwoFloats(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    decoderAnnounceRect(r, (byte3 & 0x40) != 0);
    decoderTakeInput(context, code, 4, r);
    decoderTakeInput(context, code, 8, r);
    const uint8_t* cursor = code + 12;
    decoderSize(context, code, &cursor, r);
    r->floats[0] =
        evaluateFloatParam(context, &cursor, (byte3 & 4) != 0 ? kParamProgram : kParamConstant, 0.0f);
    r->floats[1] = evaluateFloatParam(context, &cursor, byte3 & 3, 0.0f);
}

void decodePairFloats(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r, bool two) {
    const uint8_t byte3 = code[3];
    decoderTakeInput(context, code, 4, r);
    const uint8_t* cursor = code + 8;
    decoderSize(context, code, &cursor, r);
    evaluatePairParam(context, &cursor, code[2] & 3, &r->header);
    if (two) {
        r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 4) & 3, 10.0f);
        r->floats[1] = evaluateFloatParam(context, &cursor, (byte3 >> 2) & 3, 0.0f);
    } else {
        r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 3) & 3, 10.0f);
    }
}

void decodeTwoWordsPairTwoFloats(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    decoderTakeInput(context, code, 4, r);
    decoderTakeInput(context, code, 8, r);
    const uint8_t* cursor = code + 12;
    decoderSize(context, code, &cursor, r);
    evaluatePairParam(context, &cursor, code[2] & 3, &r->header);
    r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 3) & 3, 1.0f);
    r->floats[1] = evaluateFloatParam(context, &cursor, (byte3 >> 1) & 3, 0.0f);
}

void decodeTwoInputsRectWeights(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    const uint8_t byte4 = decoderHas(context, code + 4, 4) ? code[4] : 0;
    if (decoderHas(context, code + 4, 4)) {
        r->words[0] = decoderWord(code + 4);
    }
    decoderAnnounceRect(r, (byte3 & 0x40) != 0);
    decoderTakeInput(context, code, 8, r);
    decoderTakeInput(context, code, 12, r);
    const uint8_t* cursor = code + 16;
    decoderSize(context, code, &cursor, r);
    r->floats[0] = evaluateFloatParam(context, &cursor, (byte4 >> 6) & 3, 5.0f);
    r->floats[1] = evaluateFloatParam(context, &cursor, (byte4 >> 4) & 3, 0.0f);
    if (r->header.kind == 17) {
        evaluateColorParam(context, &cursor, (byte4 >> 2) & 3, kHighlightColorDefault, r->vectors[0]);
        evaluateColorParam(context, &cursor, byte4 & 3, kShadowColorDefault, r->vectors[1]);
    } else {
        decoderFourLanes(evaluateFloatParam(context, &cursor, (byte4 >> 2) & 3, 1.0f), r->vectors[0]);
        decoderFourLanes(evaluateFloatParam(context, &cursor, byte4 & 3, 0.0f), r->vectors[1]);
    }
}

// The stream as the package linker writes it: the size program, the node's four stored 16-bit values
// (byte 3 bit 7; the warp does not read them), the pair (mode byte 3 bits 4-5, the per-axis scale; words[0]
// keeps its mode), the optional rectangle (byte 3 bit 6) and the float.
void decodeTwoInputsRectFloat(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    decoderTakeInput(context, code, 4, r);
    decoderTakeInput(context, code, 8, r);
    const uint8_t* cursor = code + 12;
    decoderSize(context, code, &cursor, r);
    if ((byte3 & 0x80) != 0) {
        cursor = decoderHas(context, cursor, 8) ? cursor + 8 : context->header.blobEnd;
    }
    r->words[0] = (byte3 >> 4) & 3;
    evaluatePairParam(context, &cursor, r->words[0], &r->header);
    if ((byte3 & 0x40) != 0 && decoderHas(context, cursor, 8)) {
        decoderAnnounceRect(r, true);
        r->hasRect = 1;
        for (int i = 0; i < 4; ++i) {
            uint16_t value = 0;
            std::memcpy(&value, cursor + 2 * i, 2);
            r->header.rect[i] = value;
        }
        cursor += 8;
    }
    r->floats[0] = evaluateFloatParam(context, &cursor, byte3 & 3, 1.0f);
}

// The reference at +4 is a node when byte 3 bit 4 is set, else a blob offset (words[0]); an extra image
// node (words[1], and the record's next input) follows when byte 3 bits 5-6 are both set, at 8 + 8 x bit 7
// + 4 x bit 3; the stream then holds the vector (mode byte 3 bits 5-6).
void decodeImageReference(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    if ((byte3 & 0x10) != 0) {
        decoderTakeInput(context, code, 4, r);
    } else if (decoderHas(context, code + 4, 4)) {
        r->words[0] = decoderWord(code + 4);
    }
    const uint8_t* cursor = code + 8;
    decoderSize(context, code, &cursor, r);
    const uint32_t vectorMode = (byte3 >> 5) & 3;
    if (vectorMode == 3) {
        const uint32_t at = 8 + 8 * (byte3 >> 7) + 4 * ((byte3 >> 3) & 1);
        if (decoderHas(context, code + at, 4)) {
            r->words[1] = decoderWord(code + at);
            decoderTakeInput(context, code, at, r);
        }
        if (cursor < code + at + 4) {
            cursor = code + at + 4;
        }
    }
    if (r->header.kind == 11) {
        evaluateFloatVectorParam(context, &cursor, vectorMode, 4, kShapeColorDefault, r->vectors[0]);
    } else {
        float value = kShapeColorDefault[0];
        evaluateFloatVectorParam(context, &cursor, vectorMode, 1, kShapeColorDefault, &value);
        decoderFourLanes(value, r->vectors[0]);
    }
}

void decodeFourBytesTwoWords(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    if (decoderHas(context, code + 4, 4)) {
        r->words[0] = decoderWord(code + 4);
    }
    decoderTakeInput(context, code, 8, r);
    decoderTakeInput(context, code, 12, r);
    const uint8_t* cursor = code + 16;
    decoderSize(context, code, &cursor, r);
}

void decodeVectorAndFloat(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte3 = code[3];
    decoderTakeInput(context, code, 4, r);
    const uint8_t* cursor = code + 8;
    decoderSize(context, code, &cursor, r);
    evaluateFloatVectorParam(context, &cursor, (byte3 >> 6) & 3, 4, kGrayscaleWeightDefaults, r->vectors[0]);
    r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 4) & 3, 1.0f);
}

// vectors[0] the matrix (m00, m01, m10, m11), vectors[1] the offset (x, y).
void decodeAffine(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    decoderTakeInput(context, code, 8, r);
    decoderAnnounceRect(r, (code[2] & 1) != 0);
    r->hasRect = (code[2] & 1) != 0 &&
                 decoderHas(context, code + 12 + ((code[3] & kTransformSizeProgram) != 0 ? 4 : 0), 8);
    TexgenTransformParams params{};
    texgenDecodeTransform(context, code, &r->header, &params);
    std::memcpy(r->vectors[0], params.matrix, sizeof(params.matrix));
    std::memcpy(r->vectors[1], params.offset, sizeof(params.offset));
}

// floats[0] the weight; mode the blend mode (byte 3 bits 2-4); words[0] the third input's reference or
// the blob offset or value-area variable of byte 3 bits 0-1.
void decodeSelector(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    const uint8_t byte2 = code[2];
    const uint8_t byte3 = code[3];
    decoderAnnounceRect(r, (byte2 & 1) != 0);
    decoderTakeInput(context, code, 4, r);
    decoderTakeInput(context, code, 8, r);
    const uint8_t* cursor = code + 12;
    decoderSize(context, code, &cursor, r);
    if (byte3 >= 192) {
        decoderTakeInput(context, code, static_cast<uint32_t>(cursor - code), r);
        cursor += 4;
        r->floats[0] = 1.0f;
    } else {
        r->floats[0] = evaluateFloatParam(context, &cursor, byte3 >> 6, 1.0f);
    }
    r->mode = (byte3 >> 2) & 7;
    switch (byte3 & 3) {
    case 1:
        if (decoderHas(context, cursor, 8)) {
            std::memcpy(r->words, cursor, 8);
        }
        break;
    case 2:
    case 3:
        if (decoderHas(context, cursor, 4)) {
            r->words[0] = decoderWord(cursor);
        }
        break;
    default:
        break;
    }
}

// Two 16-bit values at +8 and +10 (words[0], words[1]), a blob offset at +12 (words[2]) and a second one
// (words[3]) when byte 3 bits 5-6 equal 2; the stream follows.
void decodeDataBlock(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    decoderTakeInput(context, code, 4, r);
    uint32_t end = 16;
    if (decoderHas(context, code + 8, 8)) {
        uint16_t values[2] = {};
        std::memcpy(values, code + 8, 4);
        r->words[0] = values[0];
        r->words[1] = values[1];
        r->words[2] = decoderWord(code + 12);
    }
    if (((code[3] >> 5) & 3) == 2) {
        if (decoderHas(context, code + 16, 4)) {
            r->words[3] = decoderWord(code + 16);
        }
        end = 20;
    }
    const uint8_t* cursor = code + end;
    decoderSize(context, code, &cursor, r);
}

void decodeColor(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    UniformColorRecord color{};
    const uint8_t* cursor = code;
    decodeUniformColorNode(context, &cursor, &color);
    r->header = color.header;
    std::memcpy(r->vectors[0], color.color, 16);
}

// The program node: words[0] the data offset of its tree; the size (its program when byte 4 bit 2) and
// rectangle (byte 4 bit 7) from +12; the two reference lists; the node the output starts from when byte 3
// bits 4-5 are 3 (else the background, mode in those bits: four lanes for kind 9, one copied to four
// otherwise); floats (byte 3 bits 6-7, 1.0) and (bits 2-3, 1.0); the window (byte 4 bits 5-6) and the
// clip window (bits 3-4). Code that ends inside its references leaves the record at its defaults.
void decodeProgramNode(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* r) {
    decoderFourLanes(0.0f, r->vectors[0]);
    std::memcpy(r->vectors[1], kProgramWindowDefault, 16);
    std::memcpy(r->vectors[2], kProgramWindowDefault, 16);
    r->floats[0] = 1.0f;
    r->floats[1] = 1.0f;
    TexgenProgramNodeLayout layout{};
    if (!decoderHas(context, code, kProgramNodeFixedBytes) ||
        !texgenReadProgramNodeLayout(code, context->header.blobEnd, &layout)) {
        return;
    }
    const uint8_t byte3 = code[3];
    const uint8_t flags = code[4];
    r->words[0] = decoderWord(code + kProgramNodeDataOffset);
    decoderAnnounceRect(r, (flags & kProgramNodeRect) != 0);
    const uint8_t* cursor = code + kProgramNodeFixedBytes;
    r->hasRect = (flags & kProgramNodeRect) != 0;
    evaluateOutputSize(context, &cursor, (flags & kProgramNodeSizeProgram) != 0 ? 1 : 0, &r->header);
    const uint32_t codeOffset = static_cast<uint32_t>(code - context->header.blobStart);
    r->listCounts[0] = layout.sampledCount;
    r->listOffsets[0] = layout.sampledCount != 0 ? codeOffset + layout.sampledAt : 0;
    r->listCounts[1] = layout.referencedCount;
    r->listOffsets[1] = layout.referencedCount != 0 ? codeOffset + layout.referencedAt : 0;
    const uint32_t backgroundMode = (byte3 >> 4) & 3;
    if (layout.backgroundInputAt != 0) {
        decoderTakeInput(context, code, layout.backgroundInputAt, r);
        r->recordFlags |= kProgramStartsFromInput;
    }
    cursor = code + layout.streamAt;
    if (layout.backgroundInputAt == 0) {
        if (r->header.kind == 9) {
            evaluateColorParam(context, &cursor, backgroundMode, kProgramBackgroundDefault, r->vectors[0]);
        } else {
            float value = kProgramBackgroundDefault[0];
            evaluateFloatVectorParam(context, &cursor, backgroundMode, 1, kProgramBackgroundDefault, &value);
            decoderFourLanes(value, r->vectors[0]);
        }
    }
    r->floats[0] = evaluateFloatParam(context, &cursor, (byte3 >> 6) & 3, 1.0f);
    r->floats[1] = evaluateFloatParam(context, &cursor, (byte3 >> 2) & 3, 1.0f);
    evaluateFloatVectorParam(context, &cursor, (flags >> 5) & 3, 4, kProgramWindowDefault, r->vectors[1]);
    evaluateFloatVectorParam(context, &cursor, (flags >> 3) & 3, 4, kProgramWindowDefault, r->vectors[2]);
}

} // namespace

void texgenDecodeTransform(TexgenEvalContext* context, const uint8_t* code, NodeHeader* header,
                           TexgenTransformParams* params) {
    const uint8_t byte3 = code[3];
    const uint8_t* cursor = code + 12;
    evaluateOutputSize(context, &cursor, (byte3 & kTransformSizeProgram) != 0 ? 1 : 0, header);
    const uint32_t levelCode = decoderHas(context, code + 4, 4) ? code[4] & 0x1Fu : 0u;
    params->filtering = (byte3 & kTransformFiltering) != 0;
    params->explicitLevel = levelCode == kTransformLevelProgram || (levelCode & kTransformExplicitLevel) != 0;
    params->level = levelCode & 0x0Fu;
    if (levelCode == kTransformLevelProgram) {
        const float value = evaluateFloatParam(context, &cursor, kParamProgram, 0.0f);
        const float clamped =
            value > 0.0f
                ? (value < static_cast<float>(kTransformLargestLevel) ? value : kTransformLargestLevel)
                : 0.0f; // NaN gives 0
        params->level = static_cast<uint32_t>(clamped + 0.5f);
    }
    const float identity[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    float* m = params->matrix;
    const uint32_t form = (byte3 >> 2) & 7u;
    switch (form) {
    case kParamConstant:
    case kParamProgram:
        evaluateFloatVectorParam(context, &cursor, form, 4, identity, m);
        break;
    case 3: {
        float diagonal[2] = {};
        evaluateFloatVectorParam(context, &cursor, kParamConstant, 2, identity, diagonal);
        m[0] = diagonal[0];
        m[1] = 0.0f;
        m[2] = 0.0f;
        m[3] = diagonal[1];
        break;
    }
    default: {
        // Bytes 6 and 7, when the code has them.
        const bool scales = decoderHas(context, code + 4, 4);
        const float sx = decoderLog2Scale(scales ? static_cast<int8_t>(code[6]) : 0);
        const float sy = decoderLog2Scale(scales ? static_cast<int8_t>(code[7]) : 0);
        m[0] = (byte3 & 4) != 0 ? -sx : sx;
        m[1] = 0.0f;
        m[2] = 0.0f;
        m[3] = (byte3 & 8) != 0 ? -sy : sy;
        break;
    }
    }
    const float zero[2] = {};
    const uint32_t offsetForm = decoderHas(context, code + 4, 4) ? code[4] >> 5 : 0u;
    params->offset[0] = 0.0f;
    params->offset[1] = 0.0f;
    if (offsetForm == kParamConstant || offsetForm == kParamProgram) {
        evaluateFloatVectorParam(context, &cursor, offsetForm, 2, zero, params->offset);
    } else if (offsetForm >= 4 && decoderHas(context, cursor, 4)) {
        params->offset[0] = decoderLog2Scale(decoderSigned16(cursor));
        params->offset[1] = decoderLog2Scale(decoderSigned16(cursor + 2));
        cursor += 4;
    }
    const uint32_t backgroundMode = (byte3 >> 5) & 7u;
    const float transparent[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    if ((code[0] & 1) != 0) {
        evaluateColorParam(context, &cursor, backgroundMode, transparent, params->background);
    } else {
        // A grey node's colour parameter is one float; its packed form holds nothing.
        const uint32_t mode = backgroundMode == kParamPackedColor ? 0u : backgroundMode;
        decoderFourLanes(evaluateFloatParam(context, &cursor, mode, 0.0f), params->background);
    }
}

TexgenDecoderMember texgenDecoderOf(uint32_t kind) {
    return kind <= 37 ? kDecoderByPair[kind / 2] : kDecoderNone;
}

void texgenDecodeNode(TexgenEvalContext* context, const uint8_t* code, TexgenDecodedNode* record) {
    std::memset(static_cast<void*>(record), 0, sizeof(*record));
    decodeNodeHeader(code, &record->header);
    record->member = texgenDecoderOf(record->header.kind);
    switch (record->member) {
    case kDecoderSwitch:
        decodeSwitchMember(context, code, record);
        break;
    case kDecoderFiveVectors:
        decodeFiveVectors(context, code, record);
        break;
    case kDecoderThreeFloats:
        decodeThreeFloats(context, code, record);
        break;
    case kDecoderPairAndFloat:
        decodePairAndFloat(context, code, record);
        break;
    case kDecoderTwoInputsRectTwoFloats:
        decodeTwoInputsRectTwoFloats(context, code, record);
        break;
    case kDecoderPairTwoFloats:
        decodePairFloats(context, code, record, true);
        break;
    case kDecoderPairOneFloat:
        decodePairFloats(context, code, record, false);
        break;
    case kDecoderTwoWordsPairTwoFloats:
        decodeTwoWordsPairTwoFloats(context, code, record);
        break;
    case kDecoderTwoInputsRectWeights:
        decodeTwoInputsRectWeights(context, code, record);
        break;
    case kDecoderTwoInputsRectFloat:
        decodeTwoInputsRectFloat(context, code, record);
        break;
    case kDecoderImageReference:
        decodeImageReference(context, code, record);
        break;
    case kDecoderFourBytesTwoWords:
        decodeFourBytesTwoWords(context, code, record);
        break;
    case kDecoderVectorAndFloat:
        decodeVectorAndFloat(context, code, record);
        break;
    case kDecoderAffine:
        decodeAffine(context, code, record);
        break;
    case kDecoderSelector:
        decodeSelector(context, code, record);
        break;
    case kDecoderDataBlock:
        decodeDataBlock(context, code, record);
        break;
    case kDecoderColor:
        decodeColor(context, code, record);
        break;
    case kDecoderProgram:
        decodeProgramNode(context, code, record);
        break;
    default:
        break;
    }
}

uint32_t texgenNarrowInputs(const uint8_t* code, const TexgenDecodedNode& record, uint32_t fixedCount,
                            const uint32_t* fixed, uint32_t* active) {
    const uint32_t count = fixedCount < kTexgenMaxNodeInputs ? fixedCount : kTexgenMaxNodeInputs;
    for (uint32_t i = 0; i < count; ++i) {
        active[i] = fixed[i];
    }
    switch (record.member) {
    case kDecoderTwoInputsRectTwoFloats:
    case kDecoderTwoWordsPairTwoFloats:
    case kDecoderTwoInputsRectWeights:
    case kDecoderTwoInputsRectFloat:
        // Exactly 0.0: a negative zero is 0.0 too.
        return count >= 1 && record.floats[0] == 0.0f ? 1 : count;
    case kDecoderSelector: {
        const float weight = record.floats[0];
        if (count >= 1 && weight <= 0.0f) {
            return 1;
        }
        const uint8_t byte3 = code[3];
        const uint32_t mode = (byte3 >> 2) & 7;
        const bool grey = (record.header.kind & 1) == 0;
        if (count >= 2 && weight >= kSelectorUpperWeight && (byte3 & 3) == 0 &&
            (mode == 7 || (mode == 0 && grey))) {
            active[0] = fixed[1];
            return 1;
        }
        return count;
    }
    default:
        return count;
    }
}

void texgenDecodeDynamicInputs(TexgenPackage* package, uint32_t node, TexgenDynamicInputs* record) {
    const TexgenNodeRecord& fixed = package->nodes[node];
    const uint8_t* code = texgenNodeCode(package, node);
    TexgenDecodedNode decoded{};
    texgenDecodeNode(&package->contextB, code, &decoded);
    record->activeCount =
        texgenNarrowInputs(code, decoded, texgenNodeInputCount(fixed), fixed.inputs, record->active);
    std::memcpy(record->params, &decoded, sizeof(record->params));
}

} // namespace vireo
