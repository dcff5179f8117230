/*
 * Gives evaluators of graph nodes their shared image plumbing: reading size and format from node
 * code, fetching inputs, resizing, and queuing output copies and exports. Resizing is a chain of
 * kernel jobs that each change a side by one power of two, with texgenSizeStep choosing the
 * direction and opsStepTo walking the chain. Pixels are written by the submitted jobs, so a
 * successful return says that work was queued. Images are reference counted: the resize functions
 * hand back a reference the caller must release, while fetchInput only lends the frame's image.
 * Failures come back as null or false.
 */
#include "proctex/eval/TexgenImageOps.h"

#include "proctex/kernels/KernelCall.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

namespace vireo {

// Only the variant key bits are compared, so a format that carries further flag bits still counts
// as working.
bool texgenIsWorkingFormat(uint8_t format) {
    const uint32_t key = format & kTexFormatVariantKeyMask;
    return key == kTexFormatGrey16 || key == kTexFormatRgba8;
}

// The high nibble is the log2 width and the low nibble the log2 height; out must hold two bytes. A
// nibble can reach 15, so 0x9F has a height nibble above 10 and stores kNodeMaxLog2Side for it.
// The return value is the clamped width alone.
uint32_t getNodeLog2Size(uint8_t* out, uint8_t sizeByte) {
    auto clampSide = [](uint32_t side) {
        return side < kNodeMinLog2Side ? kNodeMinLog2Side : (side > 10 ? kNodeMaxLog2Side : side);
    };
    out[0] = static_cast<uint8_t>(clampSide(sizeByte >> 4));
    out[1] = static_cast<uint8_t>(clampSide(sizeByte & 0x0F));
    return out[0];
}

// For a low nibble of 0 or 1 in code byte 2, the lowest bit of code byte 0 picks format code 1 or
// 2. A larger nibble gives 8-bit grey whatever that bit says.
uint8_t getNodeOutputFormat(const uint8_t* code) {
    const uint32_t k = code[2] & 0x0F;
    return k <= 1 ? static_cast<uint8_t>((code[0] & 1) + 1) : kTexFormatGrey8;
}

// Yields 0 to 3: the low bit of code byte 0 counts two, and any nonzero nibble counts one. Code
// byte 0 of 33 with nibble 5 gives 2 + 1 = 3.
uint32_t getNodeFormatClass(const uint8_t* code) {
    const uint32_t k = code[2] & 0x0F;
    return (code[0] & 1u) * 2 + (k < 1 ? k : 1);
}

// The size byte is passed in separately, and no pixels are allocated here, unlike in
// createParamImage.
TexgenImage* createNodeOutputImage(TexgenInstance* instance, const uint8_t* code, uint8_t sizeByte) {
    uint8_t sides[2];
    getNodeLog2Size(sides, sizeByte);
    return texgenImageCreate(instance, sides[0], sides[1], getNodeOutputFormat(code));
}

// The image is lent without a retain, so the caller must not release it. Null means a slot out of
// range, a child without a frame or result, or a slot in neither state.
TexgenImage* fetchInput(TexgenEvalFrame* frame, uint32_t slot) {
    if (slot >= frame->slotCount) {
        return nullptr;
    }
    const TexgenFrameSlot& entry = frame->slots[slot];
    if (entry.state == kSlotChild) {
        return entry.child != nullptr ? entry.child->result : nullptr;
    }
    return entry.state == kSlotReady ? entry.image : nullptr;
}

// Unlike fetchInput, this returns a reference the caller owns, even when the size already fits. A
// missing input passes through as null.
TexgenImage* fetchInputAtOutputSize(TexgenPackage* package, TexgenEvalFrame* frame, uint32_t slot,
                                    uint32_t log2Width, uint32_t log2Height) {
    return resizeImageTo(package, fetchInput(frame, slot), log2Width, log2Height, kResizeClampBoth);
}

// Each call moves a side by at most one towards its target, so repeated calls end. From 8x8 to
// 10x9 (log2) the differences are 2 and 1, so the width grows alone to 9x8; then both are 1 and
// one step doubles both sides. Equal sizes give {0, 0}.
TexgenSizeStep texgenSizeStep(uint32_t log2Width, uint32_t log2Height, uint32_t targetWidth,
                              uint32_t targetHeight) {
    const int32_t dw = static_cast<int32_t>(targetWidth) - static_cast<int32_t>(log2Width);
    const int32_t dh = static_cast<int32_t>(targetHeight) - static_cast<int32_t>(log2Height);
    // The width shrinks first; a shrinking height, or one that grows more than the width, steps alone;
    // otherwise the width grows, with the height when both grow by the same amount. No step mixes
    // directions.
    if (dw < 0) {
        return {-1, dh < 0 ? -1 : 0};
    }
    if (dh < 0 || dh > dw) {
        return {0, dh < 0 ? -1 : 1};
    }
    return {dw > 0 ? 1 : 0, dw > 0 && dh == dw ? 1 : 0};
}

namespace {

uint32_t opsStepKernel(const TexgenSizeStep& step, uint32_t format) {
    const uint32_t working = format & kTexFormatSizeMask;
    // Each group of kernels is indexed by working format, starting at 1: format 1 takes the base
    // itself and format 2 the next id. The + 1 on kStepCopy cancels the - 1 below, which matches
    // the copy id opsStepTo builds directly.
    uint32_t base = kStepCopy + 1;
    if (step.width < 0) {
        base = step.height < 0 ? kStepHalveBoth : kStepHalveWidth;
    } else if (step.width > 0) {
        base = step.height > 0 ? kStepDoubleBoth : kStepDoubleWidth;
    } else if (step.height < 0) {
        base = kStepHalveHeight;
    } else if (step.height > 0) {
        base = kStepDoubleHeight;
    }
    return base + working - 1;
}

// Queues one job; false when no job record could be had (the destination then stays as it was).
bool opsQueue(TexgenPackage* package, uint32_t kernelId, TexgenImage* destination, TexgenImage* source,
              uint32_t mode) {
    TexgenKernelJob* job = createKernelJob(package, kernelId, destination, source, nullptr, nullptr);
    if (job == nullptr) {
        return false;
    }
    job->params[0] = mode | kResizeAlways;
    submitKernelJob(package, job);
    return true;
}

// Steps from the source towards the target; the last step writes into finalDestination when it is given,
// else into a new image. Returns the image of the target size (referenced), or null.
TexgenImage* opsStepTo(TexgenPackage* package, TexgenImage* source, uint32_t targetWidth,
                       uint32_t targetHeight, uint32_t mode, TexgenImage* finalDestination) {
    const bool sameSize = source->log2Width == targetWidth && source->log2Height == targetHeight;
    // A source already at the target size with no destination needs no kernel, so it passes in any
    // format.
    if (!texgenIsWorkingFormat(source->format) && (!sameSize || finalDestination != nullptr)) {
        // The step and copy kernels serve the two working formats only (8-bit grey has none).
        return nullptr;
    }
    TexgenImage* current = source;
    // This extra reference lets the loop release current after every step without touching the
    // caller's own reference to the source.
    texgenImageRetain(current);
    if (current->log2Width == targetWidth && current->log2Height == targetHeight) {
        if (finalDestination == nullptr) {
            return current;
        }
        const bool queued = opsQueue(package, kStepCopy + (source->format & kTexFormatSizeMask),
                                     finalDestination, current, mode);
        texgenImageRelease(package, current);
        if (!queued) {
            return nullptr;
        }
        // The destination is retained so that every non-null return carries one reference,
        // whichever path produced it.
        texgenImageRetain(finalDestination);
        return finalDestination;
    }
    // Going from 8x8 to 10x9 creates one intermediate image of 9x8; the second step reaches the
    // target and writes into finalDestination if there is one.
    while (current->log2Width != targetWidth || current->log2Height != targetHeight) {
        const TexgenSizeStep step =
            texgenSizeStep(current->log2Width, current->log2Height, targetWidth, targetHeight);
        const uint32_t width = static_cast<uint32_t>(static_cast<int32_t>(current->log2Width) + step.width);
        const uint32_t height =
            static_cast<uint32_t>(static_cast<int32_t>(current->log2Height) + step.height);
        TexgenImage* next = nullptr;
        if (width == targetWidth && height == targetHeight && finalDestination != nullptr) {
            next = finalDestination;
            texgenImageRetain(next);
        } else {
            // Intermediate images keep only the variant key of the format, and need pixels before
            // a job can write to them.
            next = texgenImageCreate(package->instance, width, height,
                                     current->format & kTexFormatVariantKeyMask);
            if (next != nullptr && !texgenImageAllocatePixels(package, next)) {
                texgenImageRelease(package, next);
                next = nullptr;
            }
        }
        // On failure both references held here are dropped; next may be null at this point, so the
        // release has to accept null. Jobs queued by earlier steps are not withdrawn.
        if (next == nullptr ||
            !opsQueue(package, opsStepKernel(step, current->format), next, current, mode)) {
            texgenImageRelease(package, next);
            texgenImageRelease(package, current);
            return nullptr;
        }
        texgenImageRelease(package, current);
        current = next;
    }
    return current;
}

} // namespace

// At equal size the result is the source itself with one more reference, so callers release the
// result in either case and must not assume a private copy to write into.
TexgenImage* resizeImageTo(TexgenPackage* package, TexgenImage* source, uint32_t log2Width,
                           uint32_t log2Height, uint32_t mode) {
    if (source == nullptr) {
        return nullptr;
    }
    return opsStepTo(package, source, log2Width, log2Height, mode, nullptr);
}

bool resizeImageInto(TexgenPackage* package, TexgenImage* destination, TexgenImage* source, uint32_t mode) {
    if (destination == nullptr || source == nullptr) {
        return false;
    }
    TexgenImage* reached =
        opsStepTo(package, source, destination->log2Width, destination->log2Height, mode, destination);
    // Only the reference opsStepTo added is dropped; the caller still holds its own on the
    // destination.
    texgenImageRelease(package, reached);
    return reached != nullptr;
}

TexgenImage* createParamImage(TexgenPackage* package) {
    // The sides are log2 values, so 3 and 3 make an 8 by 8 image.
    TexgenImage* image = texgenImageCreate(package->instance, 3, 3, kTexFormatRgba8);
    if (image != nullptr && !texgenImageAllocatePixels(package, image)) {
        texgenImageRelease(package, image);
        return nullptr;
    }
    return image;
}

void releaseNodeImage(TexgenPackage* package, TexgenImage* image) {
    texgenImageRelease(package, image);
}

bool queueOutputCopy(TexgenPackage* package, TexgenImage* destination, TexgenImage* source) {
    TexgenKernelJob* job = createKernelJob(package, kOutputCopyKernel, destination, source, nullptr, nullptr);
    if (job == nullptr) {
        return false;
    }
    submitKernelJob(package, job);
    return true;
}

// A given destination is returned without an added reference, while a newly created target carries
// one that passes to the caller. Callers therefore have to know which case they asked for before
// releasing the result.
TexgenImage* queueOutputExport(TexgenPackage* package, TexgenImage* destination, TexgenImage* source) {
    const uint32_t working = source->format & kTexFormatVariantKeyMask;
    TexgenImage* target = destination;
    if (target == nullptr) {
        target = texgenImageCreate(package->instance, source->log2Width, source->log2Height,
                                   static_cast<uint8_t>(working | kTexFormatHostForm));
        if (target == nullptr) {
            return nullptr;
        }
        if (!texgenImageAllocatePixels(package, target)) {
            texgenImageRelease(package, target);
            return nullptr;
        }
    }
    // The kernel follows the source's working format, not the format of the destination.
    TexgenKernelJob* job = createKernelJob(package, kOutputExportKernel + (working & kTexFormatSizeMask),
                                           target, source, nullptr, nullptr);
    if (job != nullptr) {
        submitKernelJob(package, job);
    }
    return target;
}

// The cursor enters at the node's first code byte and leaves behind the last operand read. The
// size is evaluated before the colour because both take their operands from the same advancing
// cursor.
void decodeUniformColorNode(TexgenEvalContext* context, const uint8_t** cursor, UniformColorRecord* record) {
    const uint8_t* code = *cursor;
    decodeNodeHeader(code, &record->header);
    const uint8_t mode = code[2];
    // Bits 3-4 of the mode replace the low nibble of owned, and bit 2 moves up to flag 0x10. A
    // mode of 0x14 stores 2 in the nibble and sets the flag; the other bits of both fields stay as
    // decodeNodeHeader left them.
    record->header.owned = static_cast<uint8_t>((record->header.owned & 0xF0) | ((mode >> 3) & 3));
    record->header.flags = static_cast<uint8_t>((record->header.flags & ~0x10) | ((mode & 0x04) << 2));
    *cursor += 4;
    // The cursor is already past the four code bytes, but code still points at the node's start,
    // so byte 3 stays readable: bit 7 steers the size, bits 0-1 the colour parameter.
    evaluateOutputSize(context, cursor, code[3] >> 7, &record->header);
    // Bit 7 of the kind byte is ignored, so 13 and 141 both take the colour path. Other kinds read
    // one float and spread it over all channels.
    if ((code[0] & 0x7F) == 13) {
        evaluateColorParam(context, cursor, code[3] & 3, kUniformColorDefault, record->color);
        return;
    }
    const float grey = evaluateFloatParam(context, cursor, code[3] & 3, 0.0f);
    for (float& channel : record->color) {
        channel = grey;
    }
}

} // namespace vireo
