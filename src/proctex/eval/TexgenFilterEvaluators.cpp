#include "proctex/eval/TexgenFilterEvaluators.h"

#include "core/containers/NumericHelpers.h"
#include "core/log/Log.h"
#include "proctex/eval/TexgenEvaluation.h"
#include "proctex/eval/TexgenImageImport.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/eval/TexgenNodeDecoders.h"
#include "proctex/kernels/AffineKernels.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cmath>
#include <cstring>

namespace vireo {

namespace {

float unitClamp(float value) {
    return value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
}

uint32_t floatBits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, 4);
    return bits;
}

float pairValue(const NodeHeader& header, uint32_t index) {
    float value = 0.0f;
    std::memcpy(&value, &header.pair[index], 4);
    return value;
}

uint8_t workingOf(const TexgenImage* image) {
    return image != nullptr ? static_cast<uint8_t>(image->format & kTexFormatVariantKeyMask) : 0;
}

bool isWorking(const TexgenImage* image) {
    const uint8_t working = workingOf(image);
    return working == kTexFormatGrey16 || working == kTexFormatRgba8;
}

// The node's wrap bits (bit 0 horizontal, bit 1 vertical) from the header's flag bits 0 and 2; a job's
// clamp bits are their complement.
uint32_t wrapOf(const NodeHeader& header) {
    return (header.flags & 1u) | ((header.flags >> 1) & 2u);
}

uint32_t clampOf(uint32_t wrap) {
    return ~wrap & (kTileClampX | kTileClampY);
}

// A new image with pixels, or null.
TexgenImage* newImage(TexgenPackage* package, uint32_t log2Width, uint32_t log2Height, uint8_t format) {
    TexgenImage* image = texgenImageCreate(package->instance, log2Width, log2Height, format);
    if (image != nullptr && !texgenImageAllocatePixels(package, image)) {
        releaseNodeImage(package, image);
        return nullptr;
    }
    return image;
}

// The output image of the node's decoded header, with pixels, or null.
TexgenImage* newOutput(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame,
                       const TexgenDecodedNode& record) {
    TexgenImage* output = createNodeOutputImage(instance, frame->code, record.header.sizeByte);
    if (output == nullptr || !texgenImageAllocatePixels(package, output)) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    return output;
}

void decodeFrame(TexgenPackage* package, TexgenEvalFrame* frame, TexgenDecodedNode* record) {
    texgenDecodeNode(&package->contextA, frame->code, record);
}

// Releases up to four images (null ones are skipped).
void releaseAll(TexgenPackage* package, TexgenImage* a, TexgenImage* b = nullptr, TexgenImage* c = nullptr,
                TexgenImage* d = nullptr) {
    releaseNodeImage(package, a);
    releaseNodeImage(package, b);
    releaseNodeImage(package, c);
    releaseNodeImage(package, d);
}

// A job on the images, or null when no record could be had.
TexgenKernelJob* newJob(TexgenPackage* package, uint32_t op, TexgenImage* destination, TexgenImage* source1,
                        TexgenImage* source2 = nullptr, TexgenImage* source3 = nullptr) {
    return createKernelJob(package, op, destination, source1, source2, source3);
}

// A colour result into a grey destination of its size, in equal thirds of red, green and blue (as the
// image import node brings a colour source to a grey node); false when the job could not be had.
bool queueColourToGrey(TexgenPackage* package, TexgenImage* destination, TexgenImage* source) {
    TexgenKernelJob* job = newJob(package, kKernelWeighGrey, destination, source);
    if (job == nullptr) {
        return false;
    }
    for (uint32_t i = 0; i < 4; ++i) {
        job->params[i] = kImportGreyWeights[i];
    }
    submitKernelJob(package, job);
    return true;
}

// A grey image into a colour destination of its size (grey in red, green and blue, alpha opaque).
bool queueGreyToColour(TexgenPackage* package, TexgenImage* destination, TexgenImage* source) {
    TexgenKernelJob* job = newJob(package, kKernelExpandGreyToColour, destination, source);
    if (job == nullptr) {
        return false;
    }
    submitKernelJob(package, job);
    return true;
}

// The output when its last job could be queued; otherwise it is released and there is no result.
TexgenImage* keptOutput(TexgenPackage* package, TexgenImage* output, bool queued) {
    if (!queued) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    return output;
}

// A colour image made by a colour-only kernel, brought to a grey node's output; the image is released.
TexgenImage* greyFromColourResult(TexgenPackage* package, TexgenImage* output, TexgenImage* colour) {
    const bool ok = queueColourToGrey(package, output, colour);
    releaseNodeImage(package, colour);
    return keptOutput(package, output, ok);
}

// The unit vector of an angle parameter (whole turns).
void angleVector(float angle, float* cosine, float* sine) {
    const double radians = 2.0 * static_cast<double>(kEvalAngleFactor) * static_cast<double>(angle);
    if (!std::isfinite(radians)) {
        *cosine = 1.0f;
        *sine = 0.0f;
        return;
    }
    *cosine = static_cast<float>(std::cos(radians));
    *sine = static_cast<float>(std::sin(radians));
}

// A block copy of the source into the destination (same size and format).
TexgenImage* copyInto(TexgenPackage* package, TexgenImage* output, TexgenImage* source) {
    TexgenKernelJob* job = newJob(package, kStepCopy + workingOf(output), output, source);
    if (job == nullptr) {
        return nullptr;
    }
    submitKernelJob(package, job);
    return output;
}

// ---- blurs ----

// The vertical box blur words of a radius in 1/256 pixel (small form up to one pixel); returns the op.
uint32_t writeBoxBlurWords(TexgenKernelJob* job, uint32_t radius, uint8_t working) {
    const uint32_t weight = 0xFFFF00u / (2 * radius + 256);
    if (radius <= 256) {
        job->params[0] = radius;
        job->params[1] = weight;
        job->params[2] = (radius * weight + 128) >> 8;
        return kKernelBlurColumns3Tap + working;
    }
    job->params[0] = radius >> 8;
    if (working == kTexFormatRgba8) {
        job->params[1] = weight;
        const uint32_t end = 256 * (radius % 256) + 256;
        job->params[2] = end < 65535 ? end : 65535;
    } else {
        job->params[1] = floatBits(1.0f / (1.0f + 2.0f * static_cast<float>(radius) / 256.0f));
        job->params[2] = floatBits(static_cast<float>(radius % 256) / 256.0f);
    }
    return kKernelBlurColumnsBox + working;
}

uint32_t boxBlurOp(uint32_t radius, uint8_t working) {
    return (radius <= 256 ? kKernelBlurColumns3Tap : kKernelBlurColumnsBox) + working;
}

// One vertical box blur job from source into destination, clamping in y unless the axis wraps.
bool queueBoxBlur(TexgenPackage* package, TexgenImage* destination, TexgenImage* source, uint32_t radius,
                  bool wrapY) {
    const uint8_t working = workingOf(destination);
    TexgenKernelJob* job = newJob(package, boxBlurOp(radius, working), destination, source);
    if (job == nullptr) {
        return false;
    }
    writeBoxBlurWords(job, radius, working);
    job->hint = wrapY ? 0 : kTileClampY;
    submitKernelJob(package, job);
    return true;
}

// The axis swap: destination (x, y) takes source (y, x).
constexpr float kAxisSwapMatrix[8] = {0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f};

// True when the matrix is the axis swap between images of swapped sides: every destination pixel centre
// lands on a source pixel centre, so the sampler's filtering and edge rules never act and the result is the
// block transpose's.
bool affineIsExactTranspose(const float* matrix, const TexgenImage* destination, const TexgenImage* source) {
    for (int i = 0; i < 8; ++i) {
        if (i != 2 && i != 6 && matrix[i] != kAxisSwapMatrix[i]) {
            return false;
        }
    }
    return destination->log2Width == source->log2Height && destination->log2Height == source->log2Width;
}

// An affine sampler job with the eight floats of its matrix image; an exact transpose is a block transpose
// job, which gives the same pixels at a fraction of the sampler's cost.
bool queueAffine(TexgenPackage* package, TexgenImage* destination, TexgenImage* source, const float* matrix,
                 uint32_t hint) {
    if (affineIsExactTranspose(matrix, destination, source)) {
        TexgenKernelJob* job =
            newJob(package, kKernelTransposeBase + workingOf(destination), destination, source);
        if (job == nullptr) {
            return false;
        }
        submitKernelJob(package, job);
        return true;
    }
    TexgenImage* parameters = createParamImage(package);
    if (parameters == nullptr) {
        return false;
    }
    std::memcpy(parameters->pixels, matrix, 8 * sizeof(float));
    TexgenKernelJob* job = newJob(package, kKernelSampleAffineGrey + workingOf(destination) - 1, destination,
                                  source, nullptr, parameters);
    releaseNodeImage(package, parameters);
    if (job == nullptr) {
        return false;
    }
    job->hint = hint;
    job->params[0] = 0;
    submitKernelJob(package, job);
    return true;
}

uint32_t blurRadius(float intensity, float scale, uint32_t log2Side) {
    const double value =
        static_cast<double>(intensity) * static_cast<double>(scale) * static_cast<double>(1u << log2Side) -
        static_cast<double>(kEvalBlurRadiusBias);
    return static_cast<uint32_t>(truncateToInt64(value, 0, int64_t(1) << (log2Side + 7)));
}

} // namespace

// ---- gradient tables ----

uint32_t gradientKeyBytes(uint32_t mode, bool colour) {
    // Keys carry a tension in modes 1 and 2, grey keys as colour ones (as the package linker writes them).
    if (colour) {
        return (mode == 1 || mode == 2) ? 8 : 6;
    }
    return (mode == 1 || mode == 2) ? 6 : 4;
}

void buildGradientTable(const GradientKeys& keys, void* destination, uint32_t log2Entries) {
    struct Key {
        float position;
        float value[4];
        float tension;
    };
    const uint32_t lanes = keys.colour ? 4 : 1;
    const uint32_t keyBytes = gradientKeyBytes(keys.mode, keys.colour);
    auto readKey = [&](uint32_t index) {
        Key key{};
        const uint8_t* at = keys.keys + static_cast<size_t>(index) * keyBytes;
        uint16_t position = 0;
        std::memcpy(&position, at, 2);
        key.position = static_cast<float>(position) * kEvalGradientPositionScale;
        uint32_t next = 2;
        if (keys.colour) {
            for (uint32_t c = 0; c < 4; ++c) {
                key.value[c] = static_cast<float>(at[2 + c]) / 255.0f;
            }
            next = 6;
        } else {
            uint16_t value = 0;
            std::memcpy(&value, at + 2, 2);
            key.value[0] = static_cast<float>(value) * kEvalGradientPositionScale;
            next = 4;
        }
        if (keyBytes > next) {
            int16_t tension = 0;
            std::memcpy(&tension, at + next, 2);
            key.tension =
                tension == -32768 ? 256.0f : static_cast<float>(tension) * kEvalGradientTensionScale;
        }
        return key;
    };
    const uint32_t entries = 1u << log2Entries;
    const uint32_t last = entries - 1;
    auto* bytes = static_cast<uint8_t*>(destination);
    auto* greys = static_cast<uint16_t*>(destination);
    auto store = [&](uint32_t entry, const float* value) {
        if (keys.colour) {
            for (uint32_t c = 0; c < 4; ++c) {
                bytes[4 * entry + c] =
                    static_cast<uint8_t>(truncateToInt64(value[c] * 255.0f + 0.5f, 0, 255));
            }
        } else {
            greys[entry] = static_cast<uint16_t>(truncateToInt64(value[0] * 65535.0f + 0.5f, 0, 65535));
        }
    };
    if (keys.count == 0) {
        const float zero[4] = {};
        for (uint32_t e = 0; e < entries; ++e) {
            store(e, zero);
        }
        return;
    }
    // A virtual key at 0 repeats the first key; one at 2 repeats the last.
    Key previous = readKey(0);
    previous.position = 0.0f;
    uint32_t next = 0;
    for (uint32_t k = 0; k <= keys.count && next <= last; ++k) {
        Key current = readKey(k < keys.count ? k : keys.count - 1);
        if (k == keys.count) {
            current.position = 2.0f;
        }
        const int64_t reach = truncateToInt64(static_cast<double>(current.position) * last, 0, last);
        const float span = current.position - previous.position;
        const float tension = keys.mode == 0 ? 0.0f : current.tension;
        for (; next <= static_cast<uint32_t>(reach); ++next) {
            float t = 1.0f;
            if (span > 0.0f) {
                t = (static_cast<float>(next) / static_cast<float>(last) - previous.position) / span;
                t = unitClamp(t);
            }
            float weight = t;
            if (tension < kEvalGradientLinearThreshold) {
                const float bent = t + tension * t * (t - 1.0f);
                weight = bent * bent * (3.0f - 2.0f * bent);
            }
            float value[4] = {};
            for (uint32_t c = 0; c < lanes; ++c) {
                value[c] = previous.value[c] + (current.value[c] - previous.value[c]) * weight;
            }
            store(next, value);
        }
        previous = current;
    }
}

// ---- evaluators ----

// Colour to grey: the four channel weights and the background level as 15-bit words; the over-level
// form (byte 3 bit 0) lets transparent pixels show the level. A grey input is already grey: it is the
// result at the output's size.
TexgenImage* evaluateGrayscaleNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    TexgenImage* input = fetchInputAtOutputSize(package, frame, 0, output->log2Width, output->log2Height);
    const bool colourOutput = workingOf(output) == kTexFormatRgba8;
    if (workingOf(output) != kTexFormatGrey16 && !colourOutput) {
        releaseAll(package, input, output);
        return nullptr;
    }
    if (workingOf(input) == kTexFormatGrey16) {
        // Already grey: the grey form hands it on, the colour form spreads it over the colour channels.
        if (!colourOutput) {
            releaseNodeImage(package, output);
            return input;
        }
        const bool ok = queueGreyToColour(package, output, input);
        releaseNodeImage(package, input);
        return keptOutput(package, output, ok);
    }
    if (workingOf(input) != kTexFormatRgba8) {
        releaseAll(package, input, output);
        return nullptr;
    }
    // The colour form weighs into a grey image of its size first, then spreads that over its channels.
    TexgenImage* grey =
        colourOutput ? newImage(package, output->log2Width, output->log2Height, kTexFormatGrey16) : output;
    const bool overLevel = (frame->code[3] & kEvalGrayscaleOverLevelBit) != 0;
    TexgenKernelJob* job =
        grey != nullptr
            ? newJob(package, overLevel ? kKernelWeighGreyOverLevel : kKernelWeighGrey, grey, input)
            : nullptr;
    releaseNodeImage(package, input);
    if (job == nullptr) {
        if (grey != output) {
            releaseNodeImage(package, grey);
        }
        releaseNodeImage(package, output);
        return nullptr;
    }
    for (uint32_t i = 0; i < 5; ++i) {
        const float value = i < 4 ? record.vectors[0][i] : record.floats[0];
        job->params[i] =
            static_cast<uint32_t>(unitClamp(value) * kEvalGrayscaleScale + kEvalGrayscaleRounding);
    }
    submitKernelJob(package, job);
    if (grey == output) {
        return output;
    }
    const bool ok = queueGreyToColour(package, output, grey);
    releaseNodeImage(package, grey);
    return keptOutput(package, output, ok);
}

// Channels of two raw inputs merged at the working size (per axis the larger of the two inputs' sides,
// each at most the output's); a working size below the output's is merged into a temporary and then
// brought up. The merge always writes colour: a grey output takes the merged colour in equal thirds. Its
// four channel selectors are the bytes of the second float parameter.
TexgenImage* evaluateChannelMergeNode(TexgenInstance* instance, TexgenPackage* package,
                                      TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* first = fetchInput(frame, 0);
    TexgenImage* second = fetchInput(frame, 1);
    if (!isWorking(first) || !isWorking(second)) {
        return nullptr;
    }
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    const bool greyOutput = workingOf(output) == kTexFormatGrey16;
    if (workingOf(output) != kTexFormatRgba8 && !greyOutput) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    auto least = [](uint32_t a, uint32_t b) { return a < b ? a : b; };
    auto most = [](uint32_t a, uint32_t b) { return a > b ? a : b; };
    const uint32_t w =
        most(least(first->log2Width, output->log2Width), least(second->log2Width, output->log2Width));
    const uint32_t h =
        most(least(first->log2Height, output->log2Height), least(second->log2Height, output->log2Height));
    TexgenImage* a = resizeImageTo(package, first, w, h, kResizeClampBoth);
    TexgenImage* b = resizeImageTo(package, second, w, h, kResizeClampBoth);
    const bool atOutputSize = w == output->log2Width && h == output->log2Height;
    TexgenImage* target = nullptr;
    if (atOutputSize && !greyOutput) {
        target = output;
        texgenImageRetain(target);
    } else {
        target = newImage(package, w, h, kTexFormatRgba8);
    }
    TexgenKernelJob* job = (a != nullptr && b != nullptr && target != nullptr)
                               ? newJob(package, kKernelMergeChannels, target, a, b)
                               : nullptr;
    if (job == nullptr) {
        releaseAll(package, a, b, target, output);
        return nullptr;
    }
    // The four selector bytes are code bytes 4-7, copied by the node's decoder.
    uint8_t selectors[4] = {};
    std::memcpy(selectors, &record.words[0], 4);
    // A selector names one of the eight source channels; the code's byte is held to that range.
    for (uint32_t c = 0; c < 4; ++c) {
        job->params[c] = selectors[c] & 7u;
    }
    submitKernelJob(package, job);
    releaseAll(package, a, b);
    if (greyOutput) {
        // The merge writes colour: the grey form takes the merged colour at its size, in equal thirds.
        TexgenImage* sized =
            resizeImageTo(package, target, output->log2Width, output->log2Height, kResizeClampBoth);
        releaseNodeImage(package, target);
        if (sized == nullptr) {
            releaseNodeImage(package, output);
            return nullptr;
        }
        return greyFromColourResult(package, output, sized);
    }
    bool ok = true;
    if (!atOutputSize) {
        ok = resizeImageInto(package, output, target, kResizeClampBoth);
    }
    releaseNodeImage(package, target);
    if (!ok) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    return output;
}

// Polygons of the package's shape data drawn over the output: the output starts as input 0 at its size
// when the node names a start image (byte 3 bits 5-6 both set; the batch is finished so the copy is in
// place), else as the node's colour; then one fill job with the shape data's address (parameter pointer
// 0) and the bytes from there to the blob's end (word 1). The data is the blob offset at +4 unless that
// reference is a node (byte 3 bit 4); none, or an offset of 0, draws nothing.
TexgenImage* evaluateShapeDrawNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = nullptr;
    const uint8_t format = getNodeOutputFormat(frame->code);
    const bool startsFromInput = ((frame->code[3] >> 5) & 3) == 3;
    const uint32_t shapeData = (frame->code[3] & 0x10) == 0 ? record.words[0] : 0;
    if (startsFromInput) {
        uint8_t sides[2];
        getNodeLog2Size(sides, record.header.sizeByte);
        output = fetchInputAtOutputSize(package, frame, 0, sides[0], sides[1]);
        if (output == nullptr || workingOf(output) != (format & kTexFormatVariantKeyMask)) {
            releaseNodeImage(package, output);
            return nullptr;
        }
        if (output->referenceCount > 1) {
            // The input is someone else's image: draw into a copy.
            TexgenImage* copy = newImage(package, output->log2Width, output->log2Height, format);
            TexgenImage* copied = copy != nullptr ? copyInto(package, copy, output) : nullptr;
            releaseNodeImage(package, output);
            if (copied == nullptr) {
                releaseNodeImage(package, copy);
                return nullptr;
            }
            output = copy;
        }
        queueFinishKernelJobs(package);
    } else {
        output = newOutput(instance, package, frame, record);
        if (output == nullptr) {
            return nullptr;
        }
        if (isWorking(output)) {
            const uint32_t word = texgenFillWord(record.vectors[0], output->format);
            auto* pixels = reinterpret_cast<uint32_t*>(output->pixels);
            const size_t words = texgenImageByteSize(output) / 4;
            for (size_t i = 0; i < words; ++i) {
                pixels[i] = word;
            }
        }
    }
    const TexgenEvalContext& context = package->contextA;
    const size_t blobBytes = static_cast<size_t>(context.header.blobEnd - context.header.blobStart);
    if (!isWorking(output) || shapeData == 0 || shapeData >= blobBytes) {
        return output;
    }
    TexgenKernelJob* job = newJob(
        package, kKernelFillPolygons + (workingOf(output) == kTexFormatRgba8 ? 2 : 1), output, nullptr);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    job->paramPointers[0] = const_cast<uint8_t*>(context.header.blobStart + shapeData);
    job->params[0] = 0;
    // The list's walk stops at the blob's end, whether or not the list ends before it.
    const size_t listBytes = blobBytes - shapeData;
    job->params[1] = listBytes > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(listBytes);
    submitKernelJob(package, job);
    return output;
}

namespace {

// The gradient warps' shared body: the image (input 0) and the map (input 1, 15-bit grey) at the output's
// size; both amounts 0 give a block copy of the image.
TexgenImage* gradientWarp(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame,
                          const TexgenDecodedNode& record, uint32_t family, const float* amounts,
                          const float* rotation) {
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    TexgenImage* image = fetchInputAtOutputSize(package, frame, 0, output->log2Width, output->log2Height);
    if (workingOf(image) != workingOf(output) || !isWorking(output)) {
        releaseAll(package, image, output);
        return nullptr;
    }
    if (amounts[0] == 0.0f && amounts[1] == 0.0f) {
        TexgenImage* copied = copyInto(package, output, image);
        releaseNodeImage(package, image);
        if (copied == nullptr) {
            releaseNodeImage(package, output);
        }
        return copied;
    }
    TexgenImage* map = fetchInputAtOutputSize(package, frame, 1, output->log2Width, output->log2Height);
    TexgenKernelJob* job = workingOf(map) == kTexFormatGrey16
                               ? newJob(package, family + workingOf(output), output, image, map)
                               : nullptr;
    releaseAll(package, image, map);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    job->params[0] = floatBits(amounts[0]);
    job->params[1] = floatBits(amounts[1]);
    if (rotation != nullptr) {
        job->params[2] = floatBits(rotation[0]);
        job->params[3] = floatBits(rotation[1]);
    }
    job->hint = clampOf(wrapOf(record.header));
    submitKernelJob(package, job);
    return output;
}

} // namespace

// Displacement by the map's slope: per axis scale x intensity x (image side x map side x k') x k; the
// record holds the intensity and no scale pair (both scales are 1).
TexgenImage* evaluateWarpNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    uint8_t sides[2];
    getNodeLog2Size(sides, record.header.sizeByte);
    const float w = static_cast<float>(1u << sides[0]);
    const float h = static_cast<float>(1u << sides[1]);
    const float intensity = record.floats[0];
    // The pair scales each axis; a node without one (mode 0) keeps the unit scale.
    const bool scaled = record.words[0] != 0;
    const float scaleX = scaled ? pairValue(record.header, 0) : 1.0f;
    const float scaleY = scaled ? pairValue(record.header, 1) : 1.0f;
    const float amounts[2] = {scaleX * intensity * (w * w * kEvalWarpSlopeUnit) * kEvalWarpDisplacementScale,
                              scaleY * intensity * (h * h * kEvalWarpSlopeUnit) * kEvalWarpDisplacementScale};
    return gradientWarp(instance, package, frame, record, kKernelWarpByGradient, amounts, nullptr);
}

// The slope turned by the angle (the second float), scaled per axis by the pair and the intensity.
TexgenImage* evaluateAngleWarpNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    uint8_t sides[2];
    getNodeLog2Size(sides, record.header.sizeByte);
    const float w = static_cast<float>(1u << sides[0]);
    const float h = static_cast<float>(1u << sides[1]);
    const float intensity = record.floats[0];
    const float mx = pairValue(record.header, 0) * intensity * kEvalAngleWarpK1 / kEvalAngleWarpK2 *
                     (w * w * kEvalAngleWarpK3);
    const float my = pairValue(record.header, 1) * intensity * kEvalAngleWarpK1 / kEvalAngleWarpK2 *
                     (h * h * kEvalAngleWarpK3);
    const float amounts[2] = {mx * kEvalWarpDisplacementScale, my * kEvalWarpDisplacementScale};
    float rotation[2];
    angleVector(record.floats[1], &rotation[0], &rotation[1]);
    return gradientWarp(instance, package, frame, record, kKernelWarpByRotatedGradient, amounts, rotation);
}

// Displacement along one direction by a map: per unit of map value, side x intensity x the angle's
// cosine (sine) x scale, in 1/65536 pixel.
TexgenImage* evaluateDirectionalWarpNode(TexgenInstance* instance, TexgenPackage* package,
                                         TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    TexgenImage* image = fetchInputAtOutputSize(package, frame, 0, output->log2Width, output->log2Height);
    TexgenImage* map = fetchInputAtOutputSize(package, frame, 1, output->log2Width, output->log2Height);
    TexgenKernelJob* job = nullptr;
    if (isWorking(output) && workingOf(image) == workingOf(output) && workingOf(map) == kTexFormatGrey16) {
        job = newJob(package, kKernelWarpDirectional + workingOf(output), output, image, map);
    }
    releaseAll(package, image, map);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    float cosine = 0.0f;
    float sine = 0.0f;
    angleVector(record.floats[1], &cosine, &sine);
    const float intensity = record.floats[0];
    const float w = static_cast<float>(1u << output->log2Width);
    const float h = static_cast<float>(1u << output->log2Height);
    job->params[0] =
        floatBits(kEvalDirectionalWarpScale * (w * intensity * cosine * pairValue(record.header, 0)));
    job->params[1] =
        floatBits(kEvalDirectionalWarpScale * (h * intensity * sine * pairValue(record.header, 1)));
    job->hint = clampOf(wrapOf(record.header));
    submitKernelJob(package, job);
    return output;
}

// The base (input 0, at the output's size) lit by the slopes of the height (input 1, 15-bit grey at its own
// size) from the light's direction; the record holds intensity and angle, the highlight and the shadow.
TexgenImage* evaluateLightingNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    TexgenImage* base = fetchInputAtOutputSize(package, frame, 0, output->log2Width, output->log2Height);
    TexgenImage* height = fetchInput(frame, 1);
    TexgenKernelJob* job = nullptr;
    if (isWorking(output) && workingOf(base) == workingOf(output) && workingOf(height) == kTexFormatGrey16) {
        job = newJob(package, kKernelLightSlopes + workingOf(output), output, base, height);
    }
    releaseNodeImage(package, base);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    float cosine = 0.0f;
    float sine = 0.0f;
    angleVector(record.floats[1], &cosine, &sine);
    const float intensity = record.floats[0];
    const float sizeX = std::ldexp(1.0f, static_cast<int>(height->log2Width) - 8);
    const float sizeY = std::ldexp(1.0f, static_cast<int>(height->log2Height) - 8);
    const float scale = 1.0f; // the record has no scale pair
    const float ex = cosine * intensity * scale * sizeX;
    const float ey = sine * intensity * scale * sizeY;
    auto weight = [](float value) {
        const int64_t w = truncateToInt64(std::floor(static_cast<double>(value) * kEvalLightingWeightScale),
                                          -32768, 32767) +
                          kEvalLightingWeightOffset;
        return static_cast<uint32_t>(w) & 0xFFFFu;
    };
    if (workingOf(output) == kTexFormatRgba8) {
        job->params[0] = weight(ex);
        job->params[1] = weight(ey);
        uint32_t highlight = 0;
        uint32_t shadow = 0;
        for (uint32_t c = 0; c < 3; ++c) {
            const auto toByte = [](float v) {
                return static_cast<uint32_t>(unitClamp(v) * kEvalLightingColourScale +
                                             kEvalLightingColourRounding);
            };
            highlight |= toByte(record.vectors[0][c]) << (8 * c);
            shadow |= (255u - toByte(record.vectors[1][c])) << (8 * c);
        }
        job->params[2] = highlight;
        job->params[3] = shadow;
    } else {
        const float length = std::sqrt(ex * ex + ey * ey);
        const uint32_t wx = length > 0.0f ? weight(ex / length) : 0;
        const uint32_t wy = length > 0.0f ? weight(ey / length) : 0;
        job->params[0] = wx | wx << 16;
        job->params[1] = wy | wy << 16;
        job->params[2] = floatBits(2.0f * length * record.vectors[0][0]);
        job->params[3] = floatBits(2.0f * length * (1.0f - record.vectors[1][0]));
    }
    job->hint = clampOf(wrapOf(record.header));
    submitKernelJob(package, job);
    return output;
}

// A separable box blur: along y into A, transposed into B, along the old x into C, transposed back into
// the output. The radius per axis is intensity x scale x side (1/256 pixel), at most half the side.
TexgenImage* evaluateBlurNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    const uint32_t w = output->log2Width;
    const uint32_t h = output->log2Height;
    TexgenImage* input = fetchInputAtOutputSize(package, frame, 0, w, h);
    if (!isWorking(output) || workingOf(input) != workingOf(output)) {
        releaseAll(package, input, output);
        return nullptr;
    }
    const uint8_t working = workingOf(output);
    TexgenImage* a = newImage(package, w, h, working);
    TexgenImage* b = newImage(package, h, w, working);
    TexgenImage* c = newImage(package, h, w, working);
    const uint32_t wrap = wrapOf(record.header);
    const float intensity = record.floats[0];
    const uint32_t radiusY = blurRadius(intensity, pairValue(record.header, 1), h);
    const uint32_t radiusX = blurRadius(intensity, pairValue(record.header, 0), w);
    const bool ok = a != nullptr && b != nullptr && c != nullptr &&
                    queueBoxBlur(package, a, input, radiusY, (wrap & 2) != 0) &&
                    queueAffine(package, b, a, kAxisSwapMatrix, 0) &&
                    queueBoxBlur(package, c, b, radiusX, (wrap & 1) != 0) &&
                    queueAffine(package, output, c, kAxisSwapMatrix, 0);
    releaseAll(package, input, a, b, c);
    if (!ok) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    return output;
}

namespace {

// The slanted blur words: whole pixels, the normaliser, the end-tap weight and the 16.16 slope.
void writeSlantedWords(TexgenKernelJob* job, uint32_t radius, uint8_t working, int32_t slope) {
    job->params[0] = radius >> 8;
    if (working == kTexFormatRgba8) {
        job->params[1] = 0xFFFF00u / (2 * radius + 256);
        const uint32_t end = 256 * (radius % 256) + 256;
        job->params[2] = end < 65535 ? end : 65535;
    } else {
        job->params[1] = floatBits(1.0f / (1.0f + 2.0f * static_cast<float>(radius) / 256.0f));
        job->params[2] = floatBits(static_cast<float>(radius % 256) / 256.0f);
    }
    job->params[3] = static_cast<uint32_t>(slope);
}

struct DirectionalBlurPlan {
    TexgenImage* source; // the (possibly transposed) input
    TexgenImage* result; // where the blur lands (the output or the transposed temporary)
    uint32_t wrap;       // after any swap
    uint32_t radius;     // 1/256 pixel
    float slope;         // minor / major per row
    int32_t slopeFixed;  // 16.16, rounded to nearest
};

bool queueSkew(TexgenPackage* package, uint32_t op, TexgenImage* destination, TexgenImage* source,
               uint32_t word0, uint32_t word1) {
    TexgenKernelJob* job = newJob(package, op + workingOf(destination), destination, source);
    if (job == nullptr) {
        return false;
    }
    job->params[0] = word0;
    job->params[1] = word1;
    submitKernelJob(package, job);
    return true;
}

// The blur itself along the (possibly transposed) y axis, from plan.source into plan.result.
bool queueDirectionalBlur(TexgenPackage* package, const DirectionalBlurPlan& plan, bool transposed) {
    TexgenImage* source = plan.source;
    TexgenImage* result = plan.result;
    const uint8_t working = workingOf(result);
    const uint32_t clamp = clampOf(plan.wrap);
    if (plan.slopeFixed == 0 || plan.radius < static_cast<uint32_t>(kEvalMinimumBlurLength * 256.0f)) {
        return queueBoxBlur(package, result, source, plan.radius, (plan.wrap & 2) != 0);
    }
    if (plan.radius < 256) {
        TexgenKernelJob* job = newJob(package, kKernelBlurSlanted3Tap + working, result, source);
        if (job == nullptr) {
            return false;
        }
        writeSlantedWords(job, plan.radius, working, plan.slopeFixed);
        job->hint = clamp;
        submitKernelJob(package, job);
        return true;
    }
    const uint32_t w = result->log2Width;
    const uint32_t h = result->log2Height;
    const float magnitude = plan.slope < 0.0f ? -plan.slope : plan.slope;
    if ((plan.wrap & 1) != 0) {
        TexgenImage* blurred = newImage(package, w, h, working);
        if (blurred == nullptr) {
            return false;
        }
        bool ok = true;
        if (magnitude == 1.0f && w == h && working == kTexFormatGrey16) {
            // Skewed one pixel per row before a plain box blur and back after it.
            TexgenImage* skewed = newImage(package, w, h, working);
            ok = skewed != nullptr &&
                 queueSkew(package, kKernelSkewOnePixel, skewed, source, plan.slope > 0 ? 1 : 0, 0) &&
                 queueBoxBlur(package, blurred, skewed, plan.radius, (plan.wrap & 2) != 0) &&
                 queueSkew(package, kKernelSkewOnePixel, result, blurred, plan.slope < 0 ? 1 : 0, 0);
            releaseNodeImage(package, skewed);
        } else {
            TexgenKernelJob* job = newJob(package, kKernelBlurSlantedBox + working, blurred, source);
            if (job != nullptr) {
                writeSlantedWords(job, plan.radius, working, plan.slopeFixed);
                job->hint = clamp;
                submitKernelJob(package, job);
            }
            ok = job != nullptr && queueSkew(package, kKernelSkew, result, blurred,
                                             static_cast<uint32_t>(-plan.slopeFixed), transposed ? 1 : 0);
        }
        releaseNodeImage(package, blurred);
        return ok;
    }
    // Without wrapping across the blur the lines run into an image twice as wide, which a shear samples back.
    TexgenImage* wide = newImage(package, w + 1, h, working);
    if (wide == nullptr) {
        return false;
    }
    TexgenKernelJob* job = newJob(package, kKernelBlurSlantedBox + working, wide, source);
    if (job == nullptr) {
        releaseNodeImage(package, wide);
        return false;
    }
    writeSlantedWords(job, plan.radius, working, plan.slopeFixed);
    job->hint = clamp;
    submitKernelJob(package, job);
    // The line of source column c lands at wide column c + W - y s (s > 0) or c - y s (s <= 0).
    const float s = static_cast<float>(plan.slopeFixed) / kEvalSlopeScale;
    const float width = static_cast<float>(1u << w);
    const float shift = (s > 0.0f ? width : 0.0f) + 0.5f * s;
    const float shear[8] = {1.0f, -s, 0.0f, shift, 0.0f, 1.0f, 0.0f, 0.0f};
    const bool integral = std::floor(s) == s;
    const bool ok = queueAffine(package, result, wide, shear, clamp | (integral ? 0 : kAffineBilinear));
    releaseNodeImage(package, wide);
    return ok;
}

} // namespace

// A blur along a direction. The blur vector's pixel lengths decide: both below the minimum give the input;
// a mostly horizontal vector is worked transposed, so the kernels blur along y with a slant of at most one
// pixel per row.
TexgenImage* evaluateDirectionalBlurNode(TexgenInstance* instance, TexgenPackage* package,
                                         TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    uint8_t sides[2];
    getNodeLog2Size(sides, record.header.sizeByte);
    TexgenImage* input = fetchInputAtOutputSize(package, frame, 0, sides[0], sides[1]);
    const uint8_t format = getNodeOutputFormat(frame->code);
    if (!isWorking(input) || workingOf(input) != (format & kTexFormatVariantKeyMask)) {
        releaseNodeImage(package, input);
        return nullptr;
    }
    const float width = static_cast<float>(1u << sides[0]);
    const float height = static_cast<float>(1u << sides[1]);
    const float length = record.floats[0] * kEvalDirectionalBlurLengthFactor;
    float cosine = 0.0f;
    float sine = 0.0f;
    angleVector(record.floats[1], &cosine, &sine);
    const float reachX = 1.0f / width + length * pairValue(record.header, 0);
    const float reachY = 1.0f / height + length * pairValue(record.header, 1);
    const float gx = cosine * (reachX > 0.0f ? reachX : 0.0f);
    const float gy = sine * (reachY > 0.0f ? reachY : 0.0f);
    const float lx = std::fabs(width * gx);
    const float ly = std::fabs(height * gy);
    if (!(lx >= kEvalMinimumBlurLength) && !(ly >= kEvalMinimumBlurLength)) {
        return input;
    }
    const bool transposed = std::fabs(gx) > std::fabs(gy);
    uint32_t wrap = wrapOf(record.header);
    uint32_t majorSide = sides[1];
    float major = height * gy;
    float minor = width * gx;
    if (transposed) {
        wrap = ((wrap & 1) << 1) | ((wrap >> 1) & 1);
        majorSide = sides[0];
        major = width * gx;
        minor = height * gy;
    }
    // A radius of half the side already spans the whole side (the box kernels' largest).
    const float extent = static_cast<float>(1u << majorSide) * 0.5f;
    float pixels = std::fabs(major);
    pixels = pixels < extent ? pixels : extent;
    DirectionalBlurPlan plan{};
    plan.wrap = wrap;
    plan.radius =
        static_cast<uint32_t>(truncateToInt64(static_cast<double>(pixels) * 256.0, 0, int64_t(1) << 24));
    float slope = major != 0.0f ? minor / major : 0.0f;
    slope = slope > 1.0f ? 1.0f : (slope < -1.0f ? -1.0f : (slope == slope ? slope : 0.0f));
    plan.slope = slope;
    plan.slopeFixed = static_cast<int32_t>(std::lround(static_cast<double>(slope) * kEvalSlopeScale));
    TexgenImage* output = createNodeOutputImage(instance, frame->code, record.header.sizeByte);
    if (output == nullptr || !texgenImageAllocatePixels(package, output)) {
        releaseAll(package, output, input);
        return nullptr;
    }
    const uint8_t working = workingOf(output);
    bool ok = true;
    TexgenImage* swapped = nullptr;
    TexgenImage* swappedResult = nullptr;
    if (transposed) {
        swapped = newImage(package, sides[1], sides[0], working);
        swappedResult = newImage(package, sides[1], sides[0], working);
        TexgenKernelJob* job = (swapped != nullptr && swappedResult != nullptr)
                                   ? newJob(package, kKernelTransposeBase + working, swapped, input)
                                   : nullptr;
        if (job != nullptr) {
            submitKernelJob(package, job);
        }
        ok = job != nullptr;
        plan.source = swapped;
        plan.result = swappedResult;
    } else {
        plan.source = input;
        plan.result = output;
    }
    ok = ok && queueDirectionalBlur(package, plan, transposed);
    if (ok && transposed) {
        TexgenKernelJob* job = newJob(package, kKernelTransposeBase + working, output, swappedResult);
        if (job != nullptr) {
            submitKernelJob(package, job);
        }
        ok = job != nullptr;
    }
    releaseAll(package, input, swapped, swappedResult);
    if (!ok) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    return output;
}

// Adds the difference to the neighbours' means, weighted per axis; intensity 0 hands the input through.
TexgenImage* evaluateSharpenNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    uint8_t sides[2];
    getNodeLog2Size(sides, record.header.sizeByte);
    TexgenImage* input = fetchInputAtOutputSize(package, frame, 0, sides[0], sides[1]);
    const float intensity = record.floats[0];
    if (intensity == 0.0f || input == nullptr) {
        return input;
    }
    TexgenImage* output = newOutput(instance, package, frame, record);
    TexgenKernelJob* job = nullptr;
    if (output != nullptr && isWorking(output) && workingOf(input) == workingOf(output)) {
        job = newJob(package, kKernelSharpen | workingOf(output), output, input);
    }
    releaseNodeImage(package, input);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    const float amounts[2] = {2.0f * intensity * pairValue(record.header, 0),
                              2.0f * intensity * pairValue(record.header, 1)};
    if (workingOf(output) == kTexFormatGrey16) {
        job->params[0] = floatBits(amounts[0]);
        job->params[1] = floatBits(amounts[1]);
    } else {
        uint32_t mantissas[2] = {};
        uint32_t shifts[2] = {};
        for (uint32_t i = 0; i < 2; ++i) {
            const double scaled = static_cast<double>(amounts[i]) * kEvalSharpenColourScale;
            const int64_t value =
                truncateToInt64(scaled + (scaled >= 0 ? kEvalSharpenRounding : -kEvalSharpenRounding),
                                -(int64_t(1) << 30), int64_t(1) << 30);
            const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
            int32_t highest = -1;
            for (uint64_t m = magnitude; m != 0; m >>= 1) {
                ++highest;
            }
            const uint32_t shift = highest > 14 ? static_cast<uint32_t>(highest - 14) : 0;
            mantissas[i] = static_cast<uint32_t>(value >> shift) & 0xFFFFu;
            shifts[i] = shift;
        }
        job->params[0] = mantissas[0] | mantissas[1] << 16;
        job->params[1] = shifts[0] | shifts[1] << 16;
    }
    job->hint = clampOf(wrapOf(record.header));
    submitKernelJob(package, job);
    return output;
}

// Hue, saturation and lightness shifts as three signed bytes; no shift at all, or a grey image (which the
// colour kernel cannot take), hands the input through.
TexgenImage* evaluateHslNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    uint8_t sides[2];
    getNodeLog2Size(sides, record.header.sizeByte);
    TexgenImage* input = fetchInputAtOutputSize(package, frame, 0, sides[0], sides[1]);
    const float hue = record.floats[0];
    const double hueTurn = static_cast<double>(hue) - std::floor(static_cast<double>(hue));
    const uint32_t h =
        static_cast<uint32_t>(truncateToInt64((hueTurn - kEvalHslNeutral) * kEvalHslHueScale, -256, 256)) &
        0xFF;
    const uint32_t s = static_cast<uint32_t>(truncateToInt64(
                           (unitClamp(record.floats[1]) - kEvalHslNeutral) * kEvalHslShiftScale, -128, 127)) &
                       0xFF;
    const uint32_t l = static_cast<uint32_t>(truncateToInt64(
                           (unitClamp(record.floats[2]) - kEvalHslNeutral) * kEvalHslShiftScale, -128, 127)) &
                       0xFF;
    const uint32_t word = h | s << 8 | l << 16;
    if (word == 0 || input == nullptr || workingOf(input) != kTexFormatRgba8) {
        return input;
    }
    TexgenImage* output = newOutput(instance, package, frame, record);
    TexgenKernelJob* job = output != nullptr && workingOf(output) == kTexFormatRgba8
                               ? newJob(package, kKernelAdjustHsl, output, input)
                               : nullptr;
    releaseNodeImage(package, input);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    job->params[0] = word;
    submitKernelJob(package, job);
    return output;
}

// Input and output levels with a midtone: the five vectors (clamped to 0..1) in a parameter image; a
// midtone away from neutral in a used channel takes the curve kernels, which fill a 256 x 4 table image
// of the destination's format in their set-up.
TexgenImage* evaluateLevelsNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    TexgenImage* input = fetchInputAtOutputSize(package, frame, 0, output->log2Width, output->log2Height);
    const uint8_t working = workingOf(output);
    if (!isWorking(output) || workingOf(input) != working) {
        releaseAll(package, input, output);
        return nullptr;
    }
    const uint32_t used = working == kTexFormatRgba8 ? 4 : 1;
    bool curve = false;
    for (uint32_t c = 0; c < used; ++c) {
        curve = curve || unitClamp(record.vectors[2][c]) != kEvalLevelsNeutralMidtone;
    }
    TexgenImage* parameters = createParamImage(package);
    TexgenImage* table = curve ? newImage(package, 8, 2, working) : nullptr;
    TexgenKernelJob* job = nullptr;
    if (parameters != nullptr && (!curve || table != nullptr)) {
        job = newJob(package, curve ? (kKernelLevelsCurve | working) : (kKernelLevelsLinear + working),
                     output, input, table, parameters);
    }
    if (job != nullptr) {
        float values[20];
        for (uint32_t v = 0; v < 5; ++v) {
            for (uint32_t c = 0; c < 4; ++c) {
                values[4 * v + c] = unitClamp(record.vectors[v][c]);
            }
        }
        std::memcpy(parameters->pixels, values, sizeof(values));
    }
    releaseAll(package, input, table, parameters);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    submitKernelJob(package, job);
    return output;
}

// A tangent-space normal map (always colour) of the height input; its y factor flips when the node's
// switch is on and true.
TexgenImage* evaluateNormalMapNode(TexgenInstance* instance, TexgenPackage* package, TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    TexgenImage* height = fetchInputAtOutputSize(package, frame, 0, output->log2Width, output->log2Height);
    // The kernel writes colour: the grey form builds the normals into a colour image of its size first.
    const bool greyOutput = workingOf(output) == kTexFormatGrey16;
    TexgenImage* normals = output;
    if (greyOutput) {
        normals = newImage(package, output->log2Width, output->log2Height, kTexFormatRgba8);
    }
    TexgenKernelJob* job = nullptr;
    if (normals != nullptr && workingOf(normals) == kTexFormatRgba8 &&
        workingOf(height) == kTexFormatGrey16) {
        job = newJob(package, kKernelBuildNormalMap, normals, height);
    }
    if (job == nullptr) {
        if (normals != output) {
            releaseNodeImage(package, normals);
        }
        releaseAll(package, height, output);
        return nullptr;
    }
    const float intensity = record.floats[0];
    const float w = static_cast<float>(1u << height->log2Width);
    const float h = static_cast<float>(1u << height->log2Height);
    const float x =
        -(w * pairValue(record.header, 0) * kEvalNormalUnitScale * intensity) / kEvalNormalSlopeDivisor;
    float y = -(intensity * h * pairValue(record.header, 1) * kEvalNormalUnitScale) / kEvalNormalSlopeDivisor;
    if (record.switchState == (kSwitchOn | kSwitchTrue)) {
        y = -y;
    }
    releaseNodeImage(package, height);
    job->params[0] = floatBits(x);
    job->params[1] = floatBits(y);
    job->params[2] = floatBits(kEvalNormalZOffset);
    job->params[3] = floatBits(kEvalNormalXyScale);
    job->hint = clampOf(wrapOf(record.header));
    submitKernelJob(package, job);
    return greyOutput ? greyFromColourResult(package, output, normals) : output;
}

// A grey input mapped through a 1024-entry table built from the node's keys: the key count is the data
// block's first 16-bit value, the interpolation mode byte 3 bits 5-6, the keys lie at its blob offset.
// Keys that would run past the blob give no result.
TexgenImage* evaluateGradientMapNode(TexgenInstance* instance, TexgenPackage* package,
                                     TexgenEvalFrame* frame) {
    TexgenDecodedNode record;
    decodeFrame(package, frame, &record);
    TexgenImage* output = newOutput(instance, package, frame, record);
    if (output == nullptr) {
        return nullptr;
    }
    TexgenImage* input = fetchInputAtOutputSize(package, frame, 0, output->log2Width, output->log2Height);
    const uint8_t working = workingOf(output);
    GradientKeys keys{};
    keys.count = record.words[0];
    keys.mode = (frame->code[3] >> 5) & 3;
    keys.colour = working == kTexFormatRgba8;
    const TexgenEvalContext& context = package->contextA;
    const size_t blobBytes = static_cast<size_t>(context.header.blobEnd - context.header.blobStart);
    const size_t keyBytes = static_cast<size_t>(keys.count) * gradientKeyBytes(keys.mode, keys.colour);
    const bool keysInside = record.words[2] <= blobBytes && keyBytes <= blobBytes - record.words[2];
    if (!isWorking(output) || workingOf(input) != kTexFormatGrey16 || !keysInside) {
        if (!keysInside) {
            VIREO_REPORT_ERROR("A gradient map node's keys run past the end of its texture package");
        }
        releaseAll(package, input, output);
        return nullptr;
    }
    keys.keys = context.header.blobStart + record.words[2];
    TexgenImage* table = newImage(package, 8, 2, working);
    TexgenKernelJob* job = table != nullptr
                               ? newJob(package, keys.colour ? kKernelMapGreyToColour : kKernelMapGreyToGrey,
                                        output, input, nullptr, table)
                               : nullptr;
    if (job != nullptr) {
        buildGradientTable(keys, table->pixels, kEvalGradientLog2Entries);
        submitKernelJob(package, job);
    }
    releaseAll(package, input, table);
    if (job == nullptr) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    return output;
}

} // namespace vireo
