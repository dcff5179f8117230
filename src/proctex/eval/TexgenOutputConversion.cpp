/*
 * Turns a finished image into a mip chain in an output format, one level at a time. The low five
 * bits of the format code pick the element size, the format and, for block formats, the
 * compression kernel; the level geometry follows from the image's log2 sides. Each level after the
 * first is reduced from the previous level's uncompressed working image, so compression losses do
 * not add up down the chain. A level is written, if it has memory, before the next is made, and
 * the kernel jobs are finished before rows are copied, the chain is freed or the record is filled.
 */
#include "proctex/eval/TexgenOutputConversion.h"

#include "proctex/eval/TexgenImageOps.h"
#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/CompressionKernels.h"
#include "proctex/kernels/KernelCall.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cstring>

namespace vireo {

namespace {

// The rows a code may select; codes 1 to 28 are assigned below, any other code uses the last row.
constexpr TexgenOutputTriple kOutputBc1 = {kKernelCompressBc1, kTexFormatBc1, 8};
constexpr TexgenOutputTriple kOutputBc2 = {kKernelCompressBc2, kTexFormatBc2, 16};
constexpr TexgenOutputTriple kOutputBc3 = {kKernelCompressBc3, kTexFormatBc3, 16};
constexpr TexgenOutputTriple kOutputTwoChannel = {kKernelCompressTwoChannel, kTexFormatTwoChannel, 16};
constexpr TexgenOutputTriple kOutputGrey8 = {0x1907, kTexFormatHostGrey8, 1};
constexpr TexgenOutputTriple kOutputGrey16 = {0x1907, kTexFormatHostGrey16, 2};
constexpr TexgenOutputTriple kOutputRgba16 = {0x1907, kTexFormatHostRgba16, 8};
constexpr TexgenOutputTriple kOutputRgba8 = {0x1907, kTexFormatHostRgba8, 4};

constexpr uint32_t kOutputCompressedBit = 1; // bit 4 of the format word: 4 x 4 blocks

} // namespace

// The range test must agree with texgenOutputTriple: selectors 29 and 31 have the bit set but get
// RGBA8 there, and sizing them as 4 x 4 blocks would give wrong pitches and row counts.
bool texgenOutputIsCompressed(uint32_t code) {
    const uint32_t selector = code & 0x1F;
    return selector >= 1 && selector <= 28 && (selector & kOutputCompressedBit) != 0;
}

// Bit 0 separates block formats from pixel formats and bits 1-2 choose within the group. Bits 3-4
// make no difference to a block format, so selectors 1, 9, 17 and 25 all give BC1.
TexgenOutputTriple texgenOutputTriple(uint32_t code) {
    const uint32_t selector = code & 0x1F;
    if (selector < 1 || selector > 28) {
        return kOutputRgba8;
    }
    if ((selector & kOutputCompressedBit) != 0) {
        switch ((selector >> 1) & 3) {
        case 0:
            return kOutputBc1;
        case 1:
            return kOutputBc3;
        case 2:
            return kOutputBc2;
        default:
            return kOutputTwoChannel;
        }
    }
    switch ((selector >> 1) & 3) {
    case 0:
        // The one case where bit 3 counts: selectors 8 and 24 give 16-bit grey, 16 gives RGBA8.
        return (selector & 8) != 0 ? kOutputGrey16 : kOutputRgba8;
    case 1:
        return kOutputGrey8;
    case 2:
        return kOutputRgba8;
    default:
        return kOutputRgba16;
    }
}

// Looks at four bits where the format choice uses five, so code 20 is treated like 4. The value
// 228 is binary 11100100: lanes 0, 1, 2, 3 in two bits each from the low end.
uint8_t texgenOutputChannelOrder(uint32_t code) {
    const uint32_t low = code & 0x0F;
    return low == 0 || low == 4 || low == 8 ? 228 : 0;
}

namespace {

// Sides are log2 pixels even for block formats; pitch, rows and bytes describe the tightly packed
// level in pixels or blocks.
struct OutputLevel {
    uint32_t log2Width;
    uint32_t log2Height;
    uint32_t rowPitch;
    uint64_t bytes;
    uint32_t rows; // pixel rows, or block rows
};

// A side stops at one pixel, and a block format still takes one whole block there. For a 64 x 16
// image in BC1 (shift 2, 8 bytes), level 0 has 16 x 4 blocks, so pitch 128 and 512 bytes; level 5
// is 2 x 1 pixels and takes one block of 8 bytes.
OutputLevel outputLevel(uint32_t log2Width, uint32_t log2Height, uint32_t level, uint32_t blockShift,
                        uint32_t elementBytes) {
    OutputLevel out{};
    out.log2Width = log2Width - (log2Width < level ? log2Width : level);
    out.log2Height = log2Height - (log2Height < level ? log2Height : level);
    const uint32_t widthUnits = out.log2Width - (out.log2Width < blockShift ? out.log2Width : blockShift);
    const uint32_t heightUnits = out.log2Height - (out.log2Height < blockShift ? out.log2Height : blockShift);
    out.rowPitch = elementBytes << widthUnits;
    out.rows = 1u << heightUnits;
    out.bytes = static_cast<uint64_t>(out.rowPitch) << heightUnits;
    return out;
}

// The caller owns the returned reference. With pixels given, the image is only a view:
// outputWriteLevel releases it and the memory goes on being used as the output.
TexgenImage* outputNewImage(TexgenPackage* package, uint32_t log2Width, uint32_t log2Height, uint8_t format,
                            void* pixels) {
    TexgenImage* image = texgenImageCreate(package->instance, log2Width, log2Height, format);
    if (image == nullptr) {
        return nullptr;
    }
    if (pixels != nullptr) {
        texgenImageAttachPixels(image, pixels);
    } else if (!texgenImageAllocatePixels(package, image)) {
        texgenImageRelease(package, image);
        return nullptr;
    }
    return image;
}

// The next level's working image from the previous one: a halving while the level has 16 pixels a side,
// else a 2x reduction by the affine sampler into a 16-pixel image whose top-left corner holds the level.
TexgenImage* outputNextLevel(TexgenPackage* package, TexgenImage* previous, const OutputLevel& level,
                             uint32_t previousWidth, uint32_t previousHeight) {
    const uint8_t working = static_cast<uint8_t>(previous->format & kTexFormatVariantKeyMask);
    if (level.log2Width >= kNodeMinLog2Side && level.log2Height >= kNodeMinLog2Side) {
        TexgenImage* next = outputNewImage(package, level.log2Width, level.log2Height, working, nullptr);
        if (next != nullptr && !resizeImageInto(package, next, previous, 0)) {
            texgenImageRelease(package, next);
            return nullptr;
        }
        return next;
    }
    // Only the short side is padded: a 32 x 8 level lives in the top rows of a 32 x 16 image.
    const uint32_t sideW = level.log2Width < kNodeMinLog2Side ? kNodeMinLog2Side : level.log2Width;
    const uint32_t sideH = level.log2Height < kNodeMinLog2Side ? kNodeMinLog2Side : level.log2Height;
    TexgenImage* next = outputNewImage(package, sideW, sideH, working, nullptr);
    TexgenImage* matrix = createParamImage(package);
    if (next == nullptr || matrix == nullptr) {
        texgenImageRelease(package, next);
        texgenImageRelease(package, matrix);
        return nullptr;
    }
    // previousWidth and previousHeight are log2 values, so 0 means one pixel. That axis cannot
    // shrink further and keeps scale 1: going from 4 x 1 to 2 x 1 uses scales 2 and 1.
    const float scaleX = previousWidth == 0 ? 1.0f : 2.0f;
    const float scaleY = previousHeight == 0 ? 1.0f : 2.0f;
    const float values[8] = {scaleX, 0.0f, 0.0f, 0.0f, 0.0f, scaleY, 0.0f, 0.0f};
    std::memcpy(matrix->pixels, values, sizeof(values));
    // The format key added to the base id selects the sampler for this working format.
    TexgenKernelJob* job = createKernelJob(package, 0x0EFF + working, next, previous, nullptr, matrix);
    texgenImageRelease(package, matrix);
    if (job == nullptr) {
        texgenImageRelease(package, next);
        return nullptr;
    }
    job->hint = kAffineBilinear;
    submitKernelJob(package, job);
    return next;
}

// Writes one level's working image into the destination memory (its rows at the level's pitch); false when
// an image or a job for it could not be had.
bool outputWriteLevel(TexgenPackage* package, TexgenImage* levelImage, const OutputLevel& level,
                      uint8_t* memory, uint32_t pitch, const TexgenOutputTriple& triple, bool compressed) {
    // Kernels can write straight into the destination only if the image has the level's exact
    // size, which needs 16 pixels on both sides, and the rows are tightly packed. Otherwise the
    // level goes through a temporary image of the working image's size.
    const bool inPlace = level.log2Width >= 2 + 2 && level.log2Height >= 2 + 2 && pitch == level.rowPitch;
    TexgenImage* target = nullptr;
    if (inPlace) {
        target = outputNewImage(package, level.log2Width, level.log2Height, triple.format, memory);
    } else {
        target =
            outputNewImage(package, levelImage->log2Width, levelImage->log2Height, triple.format, nullptr);
    }
    if (target == nullptr) {
        return false;
    }
    bool queued = false;
    if (compressed) {
        TexgenKernelJob* job =
            createKernelJob(package, triple.kernelId, target, levelImage, nullptr, nullptr);
        if (job != nullptr) {
            submitKernelJob(package, job);
            queued = true;
        }
    } else if ((levelImage->format & kTexFormatSizeMask) == (triple.format & kTexFormatSizeMask)) {
        queued = queueOutputExport(package, target, levelImage) != nullptr;
    } else {
        // The pixel size differs between working and output format, so the export goes to an image
        // of its own first and a second job converts it into the target.
        TexgenImage* exported = queueOutputExport(package, nullptr, levelImage);
        if (exported != nullptr) {
            queued = queueOutputCopy(package, target, exported);
            texgenImageRelease(package, exported);
        }
    }
    // The row copy below reads the target's pixels on this thread, so the queued jobs must have
    // finished.
    finishKernelJobs(package);
    if (!queued) {
        texgenImageRelease(package, target);
        return false;
    }
    if (!inPlace) {
        // The level's rows (or block rows) from the corner of the larger temporary image.
        const uint32_t units = compressed ? 2 : 0;
        // The pitch comes from the temporary image, not the level. An 8 x 8 BC1 level in a 16 x 16
        // image has source rows 32 bytes apart, of which the first 16 are copied, for two block
        // rows.
        const size_t sourcePitch = static_cast<size_t>(triple.elementBytes) << (target->log2Width - units);
        const size_t rowBytes = level.rowPitch < pitch ? level.rowPitch : pitch;
        for (uint32_t row = 0; row < level.rows; ++row) {
            std::memcpy(memory + static_cast<size_t>(row) * pitch, target->pixels + row * sourcePitch,
                        rowBytes);
        }
    }
    texgenImageRelease(package, target);
    return true;
}

uint32_t outputHeadTag(const TexgenPackage* package) {
    return package->requests != nullptr ? package->requests->tag : 0;
}

} // namespace

int32_t texgenConvertOutput(TexgenPackage* package, TexgenImage* result, TexgenOutputState* record,
                            uint32_t outputIndex, uint32_t formatWord, bool* takeOver) {
    static_cast<void>(takeOver);
    // Only the working formats have export, copy and resampling kernels.
    if (result == nullptr || !texgenIsWorkingFormat(result->format)) {
        return 1;
    }
    const uint32_t code = (formatWord >> 4) & 0xFF;
    const bool compressed = texgenOutputIsCompressed(code);
    const TexgenOutputTriple triple = texgenOutputTriple(code);
    const uint32_t log2W = result->log2Width;
    const uint32_t log2H = result->log2Height;
    const uint32_t fullChain = (log2W > log2H ? log2W : log2H) + 1;
    const uint32_t mips = formatWord & 0x0F;
    // A count of 0 or one beyond the 1 x 1 level means the full chain; 64 x 16 has 7 levels.
    const uint32_t levels = mips == 0 || mips > fullChain ? fullChain : mips;
    const uint32_t blockShift = compressed ? 2 : 0;

    // The extra reference lets the loop release every working image alike, including the first,
    // while the caller keeps its own.
    texgenImageRetain(result);
    TexgenImage* current = result;
    // Compression jobs are given RGBA8 input only, so other working formats are converted once
    // here, keeping bits 4-6 of the format byte.
    if (compressed && (result->format & kTexFormatVariantKeyMask) != kTexFormatRgba8) {
        TexgenImage* colour = outputNewImage(
            package, log2W, log2H, static_cast<uint8_t>((result->format & 0x70) | kTexFormatRgba8), nullptr);
        if (colour == nullptr) {
            texgenImageRelease(package, result);
            return 1;
        }
        const bool queued = queueOutputCopy(package, colour, result);
        texgenImageRelease(package, result);
        current = colour;
        if (!queued) {
            texgenImageRelease(package, current);
            return 1;
        }
    }

    // Sum of the tightly packed levels, used if one block has to hold them all. The 64 x 16 BC1
    // chain needs 512 + 128 + 32 + 16 + 8 + 8 + 8 = 712 bytes.
    uint64_t total = 0;
    for (uint32_t level = 0; level < levels; ++level) {
        total += outputLevel(log2W, log2H, level, blockShift, triple.elementBytes).bytes;
    }
    auto bufferCallback =
        texgenCallback<TexgenOutputBufferCallback>(package->instance, kTexgenCallbackOutputBuffer);
    uint8_t* chain = nullptr;
    bool hostLevels = false;
    uint8_t* cursor = nullptr;
    bool complete = true;
    for (uint32_t level = 0; level < levels && complete; ++level) {
        const OutputLevel shape = outputLevel(log2W, log2H, level, blockShift, triple.elementBytes);
        uint32_t pitch = shape.rowPitch;
        uint8_t* memory = nullptr;
        if (bufferCallback != nullptr && (level == 0 || hostLevels)) {
            memory = static_cast<uint8_t*>(bufferCallback(package, outputHeadTag(package), outputIndex, level,
                                                          &pitch, static_cast<size_t>(shape.bytes), 16));
            // Level 0 settles who supplies the memory for the whole chain. A later refusal by the
            // host skips that level and does not switch to the runtime's block.
            hostLevels = level == 0 ? memory != nullptr : hostLevels;
        }
        if (level == 0 && memory == nullptr) {
            chain = static_cast<uint8_t*>(texgenAllocate(package->instance, static_cast<size_t>(total), 128));
            if (chain == nullptr) {
                texgenImageRelease(package, current);
                return 1;
            }
            cursor = chain;
            pitch = shape.rowPitch;
        }
        // The pitch is reset because the callback was handed a pointer to it and may have changed
        // it before giving no memory.
        if (!hostLevels) {
            memory = cursor;
            pitch = shape.rowPitch;
        }
        if (level > 0) {
            // Only the log2 sides of this result are used, so the block shift and element size do
            // not matter.
            const OutputLevel previous = outputLevel(log2W, log2H, level - 1, 0, 1);
            TexgenImage* next =
                outputNextLevel(package, current, shape, previous.log2Width, previous.log2Height);
            texgenImageRelease(package, current);
            current = next;
            if (current == nullptr) {
                complete = false;
                break;
            }
        }
        // A host level it would not give stays unwritten; the chain goes on from the working image.
        if (memory != nullptr && pitch >= shape.rowPitch) {
            complete = outputWriteLevel(package, current, shape, memory, pitch, triple, compressed);
        }
        cursor = cursor != nullptr ? cursor + shape.bytes : nullptr;
    }
    texgenImageRelease(package, current);
    // Reductions for levels the host gave no memory for may still be queued, as outputWriteLevel
    // did not run for them.
    finishKernelJobs(package);
    if (!complete) {
        // A level could not be made: the output is not ready rather than partly written.
        texgenFree(package->instance, chain);
        return 1;
    }
    // Null when the host supplied the levels, since it already holds that memory.
    record->data.pixels = chain;
    record->data.width = static_cast<uint16_t>(1u << log2W);
    record->data.height = static_cast<uint16_t>(1u << log2H);
    record->data.format = static_cast<uint8_t>(code);
    record->data.channelOrder = texgenOutputChannelOrder(code);
    record->data.mipCount = static_cast<uint8_t>(levels);
    return 0;
}

} // namespace vireo
