// libFuzzer entry point for the texture runtime's expression bytecode: the input is a blob of program
// words. Its first word chooses log2 of the value area (0 to 16) and a seed; a program runs from each of
// the first eight word offsets, and the parameter readers (size, float, vector, pair, colour) read a
// stream at the ninth word whose program offsets point anywhere. Every run must end (the step limit),
// stay inside the blob, the stack and the value area, and sample only the one input image it has.
// The seeds are small programs: arithmetic, a counting loop, the polar pair, samples and seed operations.
#include "FuzzSupport.h"

#include "proctex/eval/TexgenExpression.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace vireo {
namespace {

uint32_t expressionFuzzWord(uint32_t opcode, uint32_t operand = 0) {
    return opcode | operand << 16;
}

void expressionFuzzAdd(FuzzSeeds& seeds, const char* name, const std::vector<uint32_t>& words) {
    seeds.add(name, words.data(), words.size() * 4);
}

void expressionFuzzWriteSeeds(FuzzSeeds& seeds) {
    const uint32_t half = 0x3F000000u;
    expressionFuzzAdd(seeds, "arithmetic",
                      {0x00000004, expressionFuzzWord(1), half, expressionFuzzWord(37), expressionFuzzWord(7),
                       expressionFuzzWord(3), expressionFuzzWord(9), expressionFuzzWord(23),
                       expressionFuzzWord(0)});
    expressionFuzzAdd(seeds, "loop",
                      {0x00000004, expressionFuzzWord(37), expressionFuzzWord(6, 20), expressionFuzzWord(37),
                       expressionFuzzWord(7), expressionFuzzWord(3), expressionFuzzWord(18, 1),
                       expressionFuzzWord(17, 0xFFFB), expressionFuzzWord(0)});
    expressionFuzzAdd(seeds, "polar-sample-seed",
                      {0x12340003, expressionFuzzWord(37), expressionFuzzWord(1), half,
                       expressionFuzzWord(31), expressionFuzzWord(39), expressionFuzzWord(38),
                       expressionFuzzWord(32), expressionFuzzWord(19), expressionFuzzWord(34),
                       expressionFuzzWord(0)});
}

} // namespace
} // namespace vireo

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vireo::fuzzSetUpProcess();
    vireo::fuzzWriteSeedsWhenAsked(vireo::expressionFuzzWriteSeeds);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vireo;
    if (size < 4) {
        return 0;
    }
    uint8_t* blob = static_cast<uint8_t*>(std::aligned_alloc(4, (size + 3) & ~size_t{3}));
    if (blob == nullptr) {
        return 0;
    }
    std::memcpy(blob, data, size);
    uint32_t first = 0;
    std::memcpy(&first, blob, 4);
    const uint32_t log2Globals = (first & 0xFF) % 17;
    std::vector<uint32_t> globals((size_t{1} << log2Globals) + kTexgenExtraGlobals, 0);
    std::vector<uint8_t> pixels(16 * 16 * 4, 0x80);
    TexgenSampler sampler{};
    sampler.pixels = pixels.data();
    sampler.log2Width = 4;
    sampler.width = 16.0f;
    sampler.height = 16.0f;
    auto* context = static_cast<TexgenEvalContext*>(std::calloc(1, sizeof(TexgenEvalContext)));
    context->header.blobStart = blob;
    context->header.blobEnd = blob + (size & ~size_t{3});
    context->header.globalCount = 1u << log2Globals;
    context->header.globals = globals.data();
    context->header.seed = first >> 8;
    context->samplers = &sampler;
    context->samplerCount = 1;
    for (uint32_t offset = 4; offset < 36 && offset < size; offset += 4) {
        texgenRunProgram(context, offset, kTexgenRandomMultiplier, kTexgenRandomIncrement);
    }
    const uint8_t* cursor = blob + (size > 36 ? 36 : 0);
    NodeHeader header{};
    header.flags = static_cast<uint8_t>(first >> 24);
    evaluateOutputSize(context, &cursor, 1, &header);
    float out[4] = {};
    const float defaults[4] = {};
    evaluateFloatParam(context, &cursor, kParamProgram, 1.0f);
    evaluateFloatVectorParam(context, &cursor, kParamProgram, 3, defaults, out);
    evaluatePairParam(context, &cursor, kParamProgram, &header);
    evaluateColorParam(context, &cursor, kParamProgram, defaults, out);
    evaluateColorParam(context, &cursor, kParamConstant, defaults, out);
    runExpression(context, cursor);
    std::free(context);
    std::free(blob);
    return 0;
}
