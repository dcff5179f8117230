// The evaluator of the pattern node kinds 8 and 9: decodes the node, makes and fills its output, gathers the
// images its programs sample and the images it draws, walks the tree and releases what the walk used.

#include "proctex/eval/TexgenFilterEvaluators.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/eval/TexgenNodeDecoders.h"
#include "proctex/eval/TexgenPatternState.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cstring>
#include <new>

namespace vireo {

namespace {

// The evaluator works on two pixel layouts only, 16-bit grey and four bytes of colour. An image
// that is null, has no pixels or has another format is treated as absent by the callers.
bool patternIsWorking(const TexgenImage* image) {
    if (image == nullptr || image->pixels == nullptr) {
        return false;
    }
    const uint8_t working = image->format & kTexFormatVariantKeyMask;
    return working == kTexFormatGrey16 || working == kTexFormatRgba8;
}

// Copies all that the walk needs out of the decoded record. Kind 9 is the colour form and kind 8
// the grey one, told apart by the lowest bit; the two lists are the sampled nodes and the drawn
// nodes.
PatternNodeParams patternParamsOf(const TexgenDecodedNode& record, uint32_t seed) {
    PatternNodeParams params{};
    params.colour = (record.header.kind & 1) != 0;
    // The wrap bits of the header's flags (code byte 2 bits 5 and 7), as the filter nodes read them.
    params.wrap = (record.header.flags & 1u) | ((record.header.flags >> 1) & 2u);
    params.startsFromInput = (record.recordFlags & kProgramStartsFromInput) != 0;
    std::memcpy(params.background, record.vectors[0], 16);
    params.levelFactor = record.floats[0];
    params.intensity = record.floats[1];
    params.seed = seed;
    params.root = record.words[0];
    std::memcpy(params.window, record.vectors[1], 16);
    std::memcpy(params.clipWindow, record.vectors[2], 16);
    params.inputCount = record.listCounts[0];
    params.inputsAt = record.listOffsets[0];
    params.pyramidCount = record.listCounts[1];
    params.pyramidsAt = record.listOffsets[1];
    return params;
}

// Input k of the node (sampled nodes, drawn nodes, the starting image, in that order): the frame's slot for
// the first ones, else the node's cached result. No reference is taken.
TexgenImage* patternInput(TexgenPackage* package, TexgenEvalFrame* frame, uint32_t k, uint32_t listOffset,
                          uint32_t index) {
    // k counts through all inputs of the node, while index counts within one list. The frame is
    // asked by k, the list in the blob by index.
    if (k < frame->slotCount) {
        return fetchInput(frame, k);
    }
    const TexgenPackageHeader& header = package->contextA.header;
    uint32_t node = 0;
    std::memcpy(&node, header.blobStart + listOffset + 4 * index, 4);
    // The result may be null, as may the answer for a node number out of range. Callers that keep
    // the image beyond this evaluation step must retain it.
    return node < header.nodeCount ? package->nodes[node].result : nullptr;
}

// The output with its starting pixels: input 0 at the output size, or the background; null when no memory.
TexgenImage* patternStartOutput(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame,
                                const TexgenDecodedNode& record, const PatternNodeParams& params) {
    TexgenImage* output = createNodeOutputImage(instance, frame->code, record.header.sizeByte);
    if (output == nullptr || !texgenImageAllocatePixels(package, output)) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    if (params.startsFromInput) {
        const uint32_t k = params.inputCount + params.pyramidCount;
        const uint32_t node = record.inputs[0];
        TexgenImage* start = k < frame->slotCount                        ? fetchInput(frame, k)
                             : node < package->contextA.header.nodeCount ? package->nodes[node].result
                                                                         : nullptr;
        // A starting image that is absent, of another format or impossible to resize gives an
        // output of zeros and not a failure.
        if (start == nullptr || start->format != output->format ||
            !resizeImageInto(package, output, start, kResizeClampBoth | kResizeAlways)) {
            fillImage(output, 0);
        }
        // The resize may have been queued as jobs, and these must be done before the pattern is
        // drawn over the same pixels.
        finishKernelJobs(package);
    } else if (patternIsWorking(output)) {
        fillImage(output, texgenFillWord(params.background, output->format));
    }
    return output;
}

// On failure the state is left so that patternReleaseInputs can undo whatever was gathered.
// Sampled images are retained here; drawn images are only borrowed until depthNoteDrawing makes
// one the base of a pyramid.
bool patternGatherInputs(PatternRenderState* state, TexgenEvalFrame* frame) {
    const PatternNodeParams& params = state->params;
    TexgenInstance* instance = state->instance;
    if (params.inputCount != 0) {
        state->samplers = static_cast<TexgenSampler*>(
            texgenAllocate(instance, sizeof(TexgenSampler) * params.inputCount, 16));
        if (state->samplers == nullptr) {
            return false;
        }
        std::memset(static_cast<void*>(state->samplers), 0, sizeof(TexgenSampler) * params.inputCount);
        state->samplerCount = params.inputCount;
        for (uint32_t k = 0; k < params.inputCount; ++k) {
            TexgenImage* image = patternInput(state->package, frame, k, params.inputsAt, k);
            // An unusable input leaves its sampler zeroed but keeps its place, so the samplers
            // after it still match the node's input numbers.
            if (!patternIsWorking(image)) {
                continue;
            }
            texgenImageRetain(image);
            TexgenSampler& sampler = state->samplers[k];
            sampler.pixels = image->pixels;
            sampler.log2Width = image->log2Width;
            sampler.log2Height = image->log2Height;
            sampler.width = static_cast<float>(1u << image->log2Width);
            sampler.height = static_cast<float>(1u << image->log2Height);
            sampler.image = image;
        }
    }
    state->pyramidCount = params.pyramidCount;
    if (params.pyramidCount == 0) {
        return true;
    }
    // One block holds the pyramids, then the image bins, then the source pointers. It is zeroed
    // because a null level means not built and a null chunk means not open; freeing the pyramids
    // pointer frees all three.
    const size_t bytes =
        (sizeof(PatternPyramid) + sizeof(PatternBin) + sizeof(TexgenImage*)) * params.pyramidCount;
    auto* block = static_cast<uint8_t*>(texgenAllocate(instance, bytes, 16));
    if (block == nullptr) {
        // The count goes back to 0 so that later loops over pyramids and bins do not run on null
        // arrays.
        state->pyramidCount = 0;
        return false;
    }
    std::memset(block, 0, bytes);
    state->pyramids = reinterpret_cast<PatternPyramid*>(block);
    state->imageBins = reinterpret_cast<PatternBin*>(block + sizeof(PatternPyramid) * params.pyramidCount);
    state->drawnSources = reinterpret_cast<TexgenImage**>(
        block + (sizeof(PatternPyramid) + sizeof(PatternBin)) * params.pyramidCount);
    for (uint32_t i = 0; i < params.pyramidCount; ++i) {
        TexgenImage* image = patternInput(state->package, frame, params.inputCount + i, params.pyramidsAt, i);
        state->drawnSources[i] = patternIsWorking(image) ? image : nullptr;
    }
    return true;
}

// The pyramid levels must be released before their block is freed, since the pointers to them lie
// inside it. Setting everything to null or 0 afterwards leaves no pointer into the freed memory.
void patternReleaseInputs(PatternRenderState* state) {
    for (uint32_t k = 0; k < state->samplerCount; ++k) {
        texgenImageRelease(state->package, const_cast<TexgenImage*>(
                                               static_cast<const TexgenImage*>(state->samplers[k].image)));
    }
    texgenFree(state->instance, state->samplers);
    state->samplers = nullptr;
    state->samplerCount = 0;
    releasePatternPyramids(state);
    texgenFree(state->instance, state->pyramids);
    state->pyramids = nullptr;
    state->imageBins = nullptr;
    state->drawnSources = nullptr;
    state->pyramidCount = 0;
}

// Walks the tree over the output; false when memory ran out.
bool patternDraw(PatternRenderState* state, TexgenEvalFrame* frame) {
    TexgenEvalContext* context = &state->package->contextA;
    if (!patternGatherInputs(state, frame) || !preparePatternState(state)) {
        return false;
    }
    context->samplers = state->samplers;
    context->samplerCount = state->samplerCount;
    const uint32_t depth = computePatternDepth(state, state->params.root);
    state->splitDepth = patternSplitDepth(state->workers, depth);
    const float f = state->params.levelFactor;
    // The state holds 1 in place of a factor of 0, but patternRootWeight below still gets the
    // value as it was decoded.
    state->levelFactor = f == 0.0f ? 1.0f : f;
    PatternCell root{};
    // The root cell is centred at 0.5 with size 1, thus the unit square from 0 to 1 on both axes.
    root.x = 0.5f;
    root.y = 0.5f;
    root.size = 1.0f;
    root.seed = state->params.seed;
    root.weight = patternRootWeight(f, depth) * state->params.intensity;
    root.context = context;
    bool drawn = openPatternBins(state);
    if (drawn) {
        setWindowMapping(state);
        state->visits = 0;
        state->draws = 0;
        runPatternWalk(state, state->params.root, root);
    }
    // Runs even when opening the bins failed, as some of them may already hold chunks.
    releasePatternChunks(state);
    return drawn;
}

} // namespace

// The caller gets the output image, or null when memory ran out. Errors in the tree itself do not
// make it null; the output then keeps what was drawn.
TexgenImage* evaluatePatternNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    texgenDecodeNode(&package->contextA, frame->code, &record);
    const PatternNodeParams params = patternParamsOf(record, package->contextA.header.seed);
    TexgenImage* output = patternStartOutput(instance, package, frame, record, params);
    // Without a root node, or with an output format the pattern cannot draw into, the starting
    // pixels are the whole result.
    if (output == nullptr || params.root == 0 || !patternIsWorking(output)) {
        return output;
    }
    // The inputs' pixels are read by the walk's programs and the pyramids.
    finishKernelJobs(package);
    auto* state = static_cast<PatternRenderState*>(texgenAllocate(instance, sizeof(PatternRenderState), 128));
    if (state == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    // The release functions depend on this zeroing: null pointers and zero counts are how they
    // recognise what was never set up.
    std::memset(static_cast<void*>(state), 0, sizeof(*state));
    state->instance = instance;
    state->package = package;
    state->output = output;
    state->params = params;
    TexgenEvalContext* context = &package->contextA;
    const TexgenSampler* savedSamplers = context->samplers;
    const uint32_t savedSamplerCount = context->samplerCount;
    const bool drawn = patternDraw(state, frame);
    // The context pointed to this node's own samplers during the walk. The earlier ones must be
    // back before patternReleaseInputs frees that array.
    context->samplers = savedSamplers;
    context->samplerCount = savedSamplerCount;
    patternReleaseInputs(state);
    texgenFree(instance, state);
    if (!drawn) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    return output;
}

} // namespace vireo
