#include "proctex/eval/TexgenEvaluation.h"

#include "proctex/eval/TexgenExpression.h"
#include "proctex/eval/TexgenFilterEvaluators.h"
#include "proctex/eval/TexgenImageImport.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/eval/TexgenNodeDecoders.h"
#include "proctex/eval/TexgenOutputConversion.h"
#include "proctex/eval/TexgenPattern.h"
#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/BlendKernels.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

void evaluationRunStartProgram(TexgenEvalContext* context, uint32_t programOffset) {
    texgenRunProgram(context, programOffset, kTexgenRandomMultiplier, kTexgenRandomIncrement);
}

} // namespace

uint32_t texgenFillWord(const float* color, uint8_t format) {
    auto unit = [](float value) { return value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f); };
    if ((format & kTexFormatVariantKeyMask) == kTexFormatRgba8) {
        uint32_t word = 0;
        for (uint32_t c = 0; c < 4; ++c) {
            word |= static_cast<uint32_t>(unit(color[c]) * 255.0f + 0.5f) << (8 * c);
        }
        return word;
    }
    const uint32_t grey = static_cast<uint32_t>(unit(color[0]) * 32767.0f + 0.5f);
    return grey | grey << 16;
}

namespace {

using TexgenNodeEvaluator = TexgenImage* (*)(TexgenInstance* instance, TexgenPackage* package,
                                             TexgenEvalFrame* frame);

// Every pixel word of the output takes the node's colour: four bytes for colour, the 15-bit grey value in
// both halves for 16-bit grey; an 8-bit grey output is allocated but not filled.
TexgenImage* evaluateUniformColorNode(TexgenInstance* instance, TexgenPackage* package,
                                      TexgenEvalFrame* frame) {
    UniformColorRecord record{};
    const uint8_t* cursor = frame->code;
    decodeUniformColorNode(&package->contextA, &cursor, &record);
    TexgenImage* output = createNodeOutputImage(instance, frame->code, record.header.sizeByte);
    if (output == nullptr || !texgenImageAllocatePixels(package, output)) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    const uint8_t working = output->format & kTexFormatVariantKeyMask;
    if (working != kTexFormatRgba8 && working != kTexFormatGrey16) {
        return output;
    }
    const uint32_t word = texgenFillWord(record.color, output->format);
    const size_t words = texgenImageByteSize(output) / 4;
    auto* pixels = reinterpret_cast<uint32_t*>(output->pixels);
    for (size_t i = 0; i < words; ++i) {
        pixels[i] = word;
    }
    return output;
}

// The blend node's parameters, read by the selector member of the decoder family: inputs at +4 and +8 (a
// mask as the third when byte 3 is 192 or more), then the output size (its program when byte 2 bit 4 is
// set, a rectangle when bit 0 is), the mask reference, the opacity (mode in byte 3 bits 6-7, 1.0, fixed at
// 1.0 from 192 on) and by byte 3 bits 0-1 a clip rectangle, a blob offset or a value-area variable. The
// blend mode is byte 3 bits 2-4 and the all-channels bit the header's flag bit 0 (byte 2 bit 5).
struct BlendRecord {
    NodeHeader header;
    float opacity;
    uint32_t mode;
    bool hasMask;
    bool hasClip;
    uint16_t clip[4];
    bool allChannels;
};

void evaluationDecodeBlend(TexgenEvalContext* context, const uint8_t* code, BlendRecord* record) {
    decodeNodeHeader(code, &record->header);
    const uint8_t byte2 = code[2];
    const uint8_t byte3 = code[3];
    if ((byte2 & 1) != 0) {
        record->header.flags |= 0x10;
    }
    const uint8_t* cursor = code + 12;
    evaluateOutputSize(context, &cursor, (byte2 >> 4) & 1, &record->header);
    record->hasMask = byte3 >= 192;
    if (record->hasMask) {
        cursor += 4;
    }
    record->opacity = byte3 >= 192 ? 1.0f : evaluateFloatParam(context, &cursor, byte3 >> 6, 1.0f);
    record->mode = (byte3 >> 2) & 7;
    record->allChannels = (record->header.flags & 1) != 0;
    record->hasClip = (byte3 & 3) == 1 && context->header.blobEnd - cursor >= 8;
    if (record->hasClip) {
        std::memcpy(record->clip, cursor, 8);
    }
}

TexgenImage* evaluateBlendNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    BlendRecord record{};
    evaluationDecodeBlend(&package->contextA, frame->code, &record);
    TexgenImage* output = createNodeOutputImage(instance, frame->code, record.header.sizeByte);
    if (output == nullptr || !texgenImageAllocatePixels(package, output)) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    const uint32_t w = output->log2Width;
    const uint32_t h = output->log2Height;
    TexgenImage* background = fetchInputAtOutputSize(package, frame, 0, w, h);
    TexgenImage* foreground = fetchInputAtOutputSize(package, frame, 1, w, h);
    TexgenImage* mask = record.hasMask ? fetchInputAtOutputSize(package, frame, 2, w, h) : nullptr;
    const uint8_t working = output->format & kTexFormatVariantKeyMask;
    const bool formatsMatch = background != nullptr && foreground != nullptr &&
                              (background->format & kTexFormatVariantKeyMask) == working &&
                              (foreground->format & kTexFormatVariantKeyMask) == working;
    if (mask != nullptr && (mask->format & kTexFormatVariantKeyMask) != kTexFormatGrey16) {
        releaseNodeImage(package, mask);
        mask = nullptr;
    }
    TexgenImage* result = nullptr;
    // A missing input (its node yielded nothing) or one of another format gives no result, rather than a
    // kernel reading what is not there.
    if (formatsMatch && (working == kTexFormatRgba8 || working == kTexFormatGrey16)) {
        TexgenKernelJob* job =
            createKernelJob(package, kKernelFamilyBlend + blendKernelVariant(record.mode, working), output,
                            background, foreground, mask);
        if (job != nullptr) {
            const float unit =
                record.opacity > 1.0f ? 1.0f : (record.opacity >= 0.0f ? record.opacity : 0.0f);
            const uint32_t opacity = static_cast<uint32_t>(unit * 65535.0f + 0.5f);
            job->params[kBlendParamOpacity] = opacity | opacity << 16;
            job->params[kBlendParamFlags] = (record.allChannels ? kBlendAllChannels : 0) |
                                            (mask != nullptr ? kBlendMaskPresent : 0) |
                                            (record.hasClip ? kBlendClipPresent : 0);
            const uint32_t declaredW = record.header.sizeByte >> 4;
            const uint32_t declaredH = record.header.sizeByte & 0x0F;
            for (uint32_t i = 0; i < 4; ++i) {
                const uint32_t grow =
                    (i % 2 == 0) ? (w > declaredW ? w - declaredW : 0) : (h > declaredH ? h - declaredH : 0);
                const uint32_t whole = i == 2 ? 1u << w : (i == 3 ? 1u << h : 0);
                job->params[kBlendParamClipRect + i] =
                    record.hasClip ? static_cast<uint32_t>(record.clip[i]) << grow : whole;
            }
            submitKernelJob(package, job);
            result = output;
        }
    }
    releaseNodeImage(package, background);
    releaseNodeImage(package, foreground);
    releaseNodeImage(package, mask);
    if (result == nullptr) {
        releaseNodeImage(package, output);
    }
    return result;
}

// The transform node's parameters, in the transform layout (texgenDecodeTransform); the header's flag bits 0
// and 2 (byte 2 bits 5 and 7) wrap x and y. The matrix maps output coordinates (units of the image) to input
// coordinates.
struct TransformRecord {
    NodeHeader header;
    float matrix[4];
    float offset[2];
    bool filtering;
    bool explicitLevel;
    uint32_t level;
    uint32_t wrap;
    float background[4];
};

void evaluationDecodeTransform(TexgenEvalContext* context, const uint8_t* code, TransformRecord* record) {
    decodeNodeHeader(code, &record->header);
    if ((code[2] & 1) != 0) {
        record->header.flags |= 0x10;
    }
    TexgenTransformParams params{};
    texgenDecodeTransform(context, code, &record->header, &params);
    std::memcpy(record->matrix, params.matrix, sizeof(record->matrix));
    std::memcpy(record->offset, params.offset, sizeof(record->offset));
    record->filtering = params.filtering;
    record->explicitLevel = params.explicitLevel;
    record->level = params.level;
    std::memcpy(record->background, params.background, sizeof(record->background));
    // Header flag bit 1 is byte 2's inline bit, so the y wrap is bit 2 (byte 2 bit 7).
    record->wrap = (record->header.flags & 1) | ((record->header.flags >> 1) & 2);
}

bool evaluationIntegral(float value) {
    return value ==
           static_cast<float>(static_cast<int64_t>(value < 0 ? -value : value)) * (value < 0 ? -1.0f : 1.0f);
}

// The pre-scale level: log2 of the largest axis scale (corrected by the size ratio of input and output)
// rounded to nearest, within 0..15 and the larger log2 input side.
uint32_t evaluationPrescaleLevel(const TransformRecord& record, const TexgenImage* input,
                                 const TexgenImage* output) {
    if (record.explicitLevel) {
        return record.level;
    }
    const float ratioX =
        static_cast<float>(1u << input->log2Width) / static_cast<float>(1u << output->log2Width);
    const float ratioY =
        static_cast<float>(1u << input->log2Height) / static_cast<float>(1u << output->log2Height);
    const float scaleX =
        std::sqrt(record.matrix[0] * record.matrix[0] + record.matrix[2] * record.matrix[2]) * ratioX;
    const float scaleY =
        std::sqrt(record.matrix[1] * record.matrix[1] + record.matrix[3] * record.matrix[3]) * ratioY;
    const float largest = scaleX > scaleY ? scaleX : scaleY;
    if (!(largest > 1.0f)) {
        return 0;
    }
    const float rounded = std::floor(std::log2(largest) + 0.5f);
    const uint32_t biggest = input->log2Width > input->log2Height ? input->log2Width : input->log2Height;
    const uint32_t level = rounded > 15.0f ? 15 : static_cast<uint32_t>(rounded);
    return level < biggest ? level : biggest;
}

TexgenImage* evaluateTransformNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TransformRecord record{};
    evaluationDecodeTransform(&package->contextA, frame->code, &record);
    TexgenImage* raw = fetchInput(frame, 0);
    if (raw == nullptr || !texgenIsWorkingFormat(raw->format)) {
        return nullptr;
    }
    uint8_t sides[2];
    getNodeLog2Size(sides, record.header.sizeByte);
    const bool identity = record.matrix[0] == 1.0f && record.matrix[1] == 0.0f && record.matrix[2] == 0.0f &&
                          record.matrix[3] == 1.0f;
    if (identity && record.offset[0] == 0.0f && record.offset[1] == 0.0f && raw->log2Width == sides[0] &&
        raw->log2Height == sides[1] && !(record.explicitLevel && record.level > 0)) {
        texgenImageRetain(raw);
        return raw;
    }
    TexgenImage* output =
        texgenImageCreate(instance, sides[0], sides[1], raw->format & kTexFormatVariantKeyMask);
    if (output == nullptr || !texgenImageAllocatePixels(package, output)) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    // Halve the input first, as far as the pre-scale level asks and its sides allow.
    const uint32_t level = evaluationPrescaleLevel(record, raw, output);
    uint32_t steps = level;
    steps = steps < raw->log2Width - kNodeMinLog2Side ? steps : raw->log2Width - kNodeMinLog2Side;
    steps = steps < raw->log2Height - kNodeMinLog2Side ? steps : raw->log2Height - kNodeMinLog2Side;
    TexgenImage* source =
        resizeImageTo(package, raw, raw->log2Width - steps, raw->log2Height - steps, kResizeClampBoth);
    TexgenImage* matrix = createParamImage(package);
    TexgenKernelJob* job = nullptr;
    if (source != nullptr && matrix != nullptr) {
        job = createKernelJob(package, kKernelSampleAffineGrey + (source->format & kTexFormatSizeMask) - 1,
                              output, source, nullptr, matrix);
    }
    if (job == nullptr) {
        releaseNodeImage(package, source);
        releaseNodeImage(package, matrix);
        releaseNodeImage(package, output);
        return nullptr;
    }
    const float ws = static_cast<float>(1u << source->log2Width);
    const float hs = static_cast<float>(1u << source->log2Height);
    const float wd = static_cast<float>(1u << output->log2Width);
    const float hd = static_cast<float>(1u << output->log2Height);
    const float* m = record.matrix;
    const float values[8] = {
        m[0] * ws / wd, m[1] * ws / hd, 0.0f, ws * (record.offset[0] + 0.5f - (m[0] + m[1]) * 0.5f),
        m[2] * hs / wd, m[3] * hs / hd, 0.0f, hs * (record.offset[1] + 0.5f - (m[2] + m[3]) * 0.5f)};
    std::memcpy(matrix->pixels, values, sizeof(values));
    bool integral = true;
    for (float value : values) {
        integral = integral && evaluationIntegral(value);
    }
    job->hint =
        (~record.wrap & (kTileClampX | kTileClampY)) | (record.filtering && !integral ? kAffineBilinear : 0);
    job->params[0] = texgenFillWord(record.background, output->format);
    submitKernelJob(package, job);
    releaseNodeImage(package, matrix);
    releaseNodeImage(package, source);
    return output;
}

// A node whose run-time selection left one active input, evaluated as a copy of it: the input brought to
// the size of the node's decoded header (the input itself, with one more reference, when it has it).
TexgenImage* evaluateCopyFrame(TexgenInstance*, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenImage* input = fetchInput(frame, 0);
    if (input == nullptr) {
        return nullptr;
    }
    uint8_t sides[2];
    getNodeLog2Size(sides, frame->code[1]);
    return resizeImageTo(package, input, sides[0], sides[1], kResizeClampBoth);
}

// The evaluators by kind pair (grey, colour).
constexpr TexgenNodeEvaluator kEvaluationEvaluators[19] = {
    evaluateBlendNode,           // blend
    evaluateTransformNode,       // transform
    evaluateGrayscaleNode,       // grayscale
    evaluateChannelMergeNode,    // channel merge
    evaluatePatternNode,         // pattern
    evaluateShapeDrawNode,       // shape draw
    evaluateUniformColorNode,    // uniform colour
    evaluateWarpNode,            // warp
    evaluateLightingNode,        // lighting
    evaluateAngleWarpNode,       // angle warp
    evaluateBlurNode,            // blur
    evaluateDirectionalBlurNode, // directional blur
    evaluateDirectionalWarpNode, // directional warp
    evaluateSharpenNode,         // sharpen
    evaluateHslNode,             // HSL
    evaluateLevelsNode,          // levels
    evaluateImageImportNode,     // image import
    evaluateNormalMapNode,       // normal map
    evaluateGradientMapNode,     // gradient map
};

} // namespace

void evaluateNode(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node) {
    TexgenPackage* package = request->package;
    const uint32_t kind = frame->code[0] & 0x7F;
    TexgenImage* result = nullptr;
    if (frame->code == frame->synthesised) {
        result = evaluateCopyFrame(package->instance, package, frame);
    } else if (kind <= 37 && kEvaluationEvaluators[kind / 2] != nullptr) {
        result = kEvaluationEvaluators[kind / 2](package->instance, package, frame);
    }
    if (frame->parent != nullptr) {
        frame->result = result;
        return;
    }
    texgenImageRelease(package, package->nodes[node].result);
    package->nodes[node].result = result;
    flushKernelJobs(package);
}

void queueFinishKernelJobs(TexgenPackage* package) {
    finishKernelJobs(package);
}

void installTexgenEvaluation() {
    g_texgenEvalHooks.runStartProgram = evaluationRunStartProgram;
    g_texgenEvalHooks.evaluateNode = evaluateNode;
    g_texgenEvalHooks.convertOutput = texgenConvertOutput;
    g_texgenEvalHooks.decodeDynamicInputs = texgenDecodeDynamicInputs;
}

} // namespace vireo
