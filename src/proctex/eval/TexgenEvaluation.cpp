#include "proctex/eval/TexgenEvaluation.h"

#include "proctex/eval/TexgenExpression.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/eval/TexgenOutputConversion.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenEvalHooks.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

namespace vireo {

namespace {

void evaluationRunStartProgram(TexgenEvalContext* context, uint32_t programOffset) {
    texgenRunProgram(context, programOffset, kTexgenRandomMultiplier, kTexgenRandomIncrement);
}

} // namespace

namespace {

using TexgenNodeEvaluator = TexgenImage* (*)(TexgenInstance* instance, TexgenPackage* package,
                                             TexgenEvalFrame* frame);

uint32_t evaluationFillWord(const float* color, uint8_t format) {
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
    const uint32_t word = evaluationFillWord(record.color, output->format);
    const size_t words = texgenImageByteSize(output) / 4;
    auto* pixels = reinterpret_cast<uint32_t*>(output->pixels);
    for (size_t i = 0; i < words; ++i) {
        pixels[i] = word;
    }
    return output;
}

// The evaluators by kind pair (grey, colour); null where the node type's evaluator is not built yet
// (pattern trees and image import among them), so that such a node yields no result.
constexpr TexgenNodeEvaluator kEvaluationEvaluators[19] = {
    nullptr,                  // blend
    nullptr,                  // transform
    nullptr,                  // grayscale
    nullptr,                  // channel merge
    nullptr,                  // pattern
    nullptr,                  // shape draw
    evaluateUniformColorNode, // uniform colour
    nullptr,                  // warp
    nullptr,                  // lighting
    nullptr,                  // angle warp
    nullptr,                  // blur
    nullptr,                  // directional blur
    nullptr,                  // directional warp
    nullptr,                  // sharpen
    nullptr,                  // HSL
    nullptr,                  // levels
    nullptr,                  // image import
    nullptr,                  // normal map
    nullptr,                  // gradient map
};

} // namespace

void evaluateNode(TexgenRequest* request, TexgenEvalFrame* frame, uint32_t node) {
    TexgenPackage* package = request->package;
    const uint32_t kind = frame->code[0] & 0x7F;
    TexgenImage* result = nullptr;
    if (kind <= 37 && kEvaluationEvaluators[kind / 2] != nullptr) {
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

void installTexgenEvaluation() {
    g_texgenEvalHooks.runStartProgram = evaluationRunStartProgram;
    g_texgenEvalHooks.evaluateNode = evaluateNode;
    g_texgenEvalHooks.convertOutput = texgenConvertOutput;
}

} // namespace vireo
