/*
 * Turns a picture embedded in the texture package or supplied by the host into an image of an
 * import node's size and working format. evaluateImageImportNode decodes the node, records the
 * chosen source in an ImportSource and hands it to importBuild, which loads it, converts it,
 * stretches away any padding and resizes the result. ImportChain carries one image reference
 * through these steps, and each successful step trades it for a new image. A failure ends in null,
 * which the node replaces with a cleared image. Queued jobs may read the host's pixels directly,
 * so all jobs are finished before the host gets them back.
 */
#include "proctex/eval/TexgenImageImport.h"

#include "core/log/Log.h"
#include "proctex/eval/TexgenFilterEvaluators.h"
#include "proctex/eval/TexgenImageOps.h"
#include "proctex/kernels/AffineKernels.h"
#include "proctex/kernels/BlockDecodeKernels.h"
#include "proctex/kernels/ConversionKernels.h"
#include "proctex/kernels/ImageStreamKernel.h"
#include "proctex/runtime/TexgenEvalFrame.h"
#include "proctex/runtime/TexgenImage.h"
#include "proctex/runtime/TexgenInstance.h"
#include "proctex/runtime/TexgenJobs.h"
#include "proctex/runtime/TexgenPackage.h"

#include <cstring>

namespace vireo {

namespace {

// ---- source formats ----

// How a source format reaches a linear image the chain can take up.
enum ImportRoutine : uint8_t {
    kImportNoRoutine,   // the code gives no image
    kImportCopy,        // a plain copy with the identity swizzle (and in-place use when possible)
    kImportWidenGrey,   // grey bytes widened to full-range 16-bit grey
    kImportInterleave3, // three channels through the swizzle into 8-bit colour, alpha 255
    kImportInterleave4, // four channels through the swizzle into 8-bit colour
    kImportHighBytes3,  // three 16-bit channels reduced to their high bytes, alpha 255
    kImportHighBytes4,  // four 16-bit channels reduced to their high bytes
    kImportStream,      // a compressed stream, decoded by the stream decoder
};

// pixelBytes describes the source, not the image written: an RGB8 source has 3 here although its
// routine writes 4 bytes per pixel. Row strides and the bounds check of raw embedded pixels depend
// on it.
struct ImportSourceFormat {
    ImportRoutine routine;
    uint8_t format;     // the linear (or block) image format the routine writes
    uint8_t pixelBytes; // bytes of one source pixel (of one 4 x 4 block for block formats)
};

// Folds the source layouts into a few image formats, so that the later conversion has few cases to
// handle. A code without a case gives kImportNoRoutine, and both callers then go on without an
// image.
constexpr ImportSourceFormat importSourceFormat(uint32_t code) {
    switch (code) {
    case kHostImageRgba8:
        return {kImportCopy, kTexFormatHostRgba8, 4};
    case kHostImageBc1:
        return {kImportCopy, kTexFormatBc1, 8};
    case kHostImageCompressed:
        return {kImportStream, kTexFormatRgba8, 1};
    case kHostImageRgb8:
        return {kImportInterleave3, kTexFormatHostRgba8, 3};
    case kHostImageBc2:
        return {kImportCopy, kTexFormatBc2, 16};
    case kHostImageGrey8:
        return {kImportWidenGrey, kTexFormatHostGrey16, 1};
    case kHostImageRgba16:
        return {kImportHighBytes4, kTexFormatHostRgba8, 8};
    case kHostImageBc3:
        return {kImportCopy, kTexFormatBc3, 16};
    case kHostImageRgb16:
        return {kImportHighBytes3, kTexFormatHostRgba8, 6};
    case kHostImageTwoChannel:
        return {kImportCopy, kTexFormatTwoChannel, 16};
    case kHostImageGrey16:
        return {kImportCopy, kTexFormatHostGrey16, 2};
    default:
        return {kImportNoRoutine, 0, 0};
    }
}

// Two bits per output channel, lowest first: 0xE4 is 11 10 01 00, so channels 0, 1, 2 and 3 stay
// where they are. A value of 0xC6 would pick 2, 1, 0 and so swap the first and third channels.
constexpr uint8_t kImportIdentitySwizzle = 0xE4;
constexpr uintptr_t kImportInPlaceAlignment = 128;

// Copied with memcpy because words in the package's bytes may sit at any alignment.
uint32_t importWord(const uint8_t* at) {
    uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

// The smallest power of two that holds the value: 300 gives 9 (512) and 256 gives 8. Callers
// compare the side with kHostImageMaxSide first, which keeps the shift below the width of the
// type.
uint32_t importCeilLog2(uint32_t value) {
    uint32_t log2 = 0;
    while ((1u << log2) < value) {
        ++log2;
    }
    return log2;
}

// Sides below 16 are refused because loaded images have at least 2^4 pixels on a side; an 8-pixel
// side is a power of two but still needs padding.
bool importIsPowerOfTwoSide(uint32_t side) {
    return side >= 16 && (side & (side - 1)) == 0;
}

// A new image with pixels (cleared when asked), or null.
TexgenImage* importNewImage(TexgenPackage* package, uint32_t log2Width, uint32_t log2Height, uint8_t format,
                            bool clear) {
    // The caller gets either an image with pixels and one reference to release, or null with
    // nothing left to release.
    TexgenImage* image = texgenImageCreate(package->instance, log2Width, log2Height, format);
    if (image == nullptr || !texgenImageAllocatePixels(package, image)) {
        releaseNodeImage(package, image);
        return nullptr;
    }
    // Wanted where the source may not reach every pixel, such as the 212 spare columns when a
    // 300-pixel row lies in a 512-pixel image.
    if (clear) {
        std::memset(image->pixels, 0, texgenImageByteSize(image));
    }
    return image;
}

// ---- the source ----

// The source as the chain sees it: the descriptor, where it came from and the host's record.
struct ImportSource {
    // Filled with the node's own size and default format before a source is chosen, so raw
    // embedded pixels need no header and the host callback starts from usable values.
    HostImageDescriptor descriptor{};
    // Stays false when no source is found or a bounds check fails; the node then yields its
    // cleared image.
    bool present = false;
    uintptr_t hostImage = 0; // not null when callback 10 is owed
    // The handle of the node's input, kept as it was so that the release callback gets the same
    // value even if callback 9 put another record in its place.
    uintptr_t value = 0;
    uint32_t inputIndex = 0;
    uint32_t streamLength = 0; // embedded compressed streams
    uint32_t streamCount = 0;
    // Points at the table of 32-bit lengths, not at the first stream. Being non-null is also what
    // sends importBuild down the embedded stream path.
    const uint8_t* streams = nullptr;
};

// The node's size byte, owned byte and flags as a node code, for the output image and format helpers.
void importNodeCode(const uint8_t* code, const ImageImportParams& record, uint8_t* out) {
    out[0] = code[0];
    // Size, owned byte and flags come from the decoded header because decodeImageImportNode
    // rewrites the last two and the size evaluation works on that header; the raw node bytes could
    // disagree with it.
    out[1] = record.header.sizeByte;
    out[2] = record.header.owned;
    out[3] = record.header.flags;
}

// The zeroed fields carry meaning later: a row length of 0 is read as packed rows and a swizzle of
// 0 as the identity.
void importDefaultDescriptor(const uint8_t* nodeCode, HostImageDescriptor* descriptor) {
    std::memset(descriptor, 0, sizeof(*descriptor));
    uint8_t sides[2];
    getNodeLog2Size(sides, nodeCode[1]);
    descriptor->width = 1u << sides[0];
    descriptor->height = 1u << sides[1];
    descriptor->format = kImportDefaultFormats[getNodeFormatClass(nodeCode)];
    descriptor->reserved1[0] = kImportDescriptorFilled;
}

// Host flag: the input at the node's slot, callback 9 (which may replace the record) and the record's copy.
void importSelectHost(TexgenPackage* package, const ImageImportParams& record, ImportSource* source) {
    TexgenInstance* instance = package->instance;
    auto ask = texgenCallback<TexgenHostImageCallback>(instance, kTexgenCallbackHostImage);
    auto release = texgenCallback<TexgenHostImageReleaseCallback>(instance, kTexgenCallbackHostImageRelease);
    // Either callback is enough to go on. Without the first, the input's own handle is taken as
    // the pointer to the record; a negative hostInput means no package input has the node's slot.
    if ((ask == nullptr && release == nullptr) || record.hostInput < 0) {
        return;
    }
    source->inputIndex = static_cast<uint32_t>(record.hostInput);
    source->value = record.hostImage;
    void* hostImage = reinterpret_cast<void*>(record.hostImage);
    if (ask != nullptr) {
        ask(package, source->value, source->inputIndex, &hostImage, &source->descriptor);
    }
    // Set before the record is looked at, so the release callback is owed for a non-null record
    // even if no image can be made from it.
    source->hostImage = reinterpret_cast<uintptr_t>(hostImage);
    if (hostImage != nullptr) {
        // The record is copied, so the later steps read this copy; the pixels it points to still
        // belong to the host.
        std::memcpy(&source->descriptor, hostImage, sizeof(HostImageDescriptor));
        source->present = true;
    }
}

// Embedded data: the stream header of a compressed image (checked inside the blob) or raw pixels of the
// default descriptor (all of them inside the blob).
void importSelectEmbedded(TexgenPackage* package, const ImageImportParams& record, ImportSource* source) {
    const uint8_t* end = package->contextA.header.blobEnd;
    const uint8_t* data = record.data;
    if (data == nullptr) {
        return;
    }
    if (record.embeddedFormat == kImportEmbeddedCompressed) {
        // The streams are preceded by one 32-bit length each, so two streams start 8 bytes after
        // data and one starts 4 bytes after it.
        const uint32_t count = record.headerForm == kImportTwoStreams ? 2 : 1;
        // Must come before the lengths are read, and it also keeps the subtraction in the next
        // check from wrapping below zero.
        if (static_cast<size_t>(end - data) < 4ull * count) {
            return;
        }
        // Summed in 64 bits: two lengths near 2^32 would wrap in 32 bits and pass the check.
        uint64_t total = 0;
        for (uint32_t i = 0; i < count; ++i) {
            total += importWord(data + 4 * i);
        }
        if (total > static_cast<uint64_t>(end - data) - 4ull * count) {
            VIREO_REPORT_ERROR(
                "An image import node's compressed streams run past the end of its texture package");
            return;
        }
        source->streamCount = count;
        source->streams = data;
        source->present = true;
        return;
    }
    if (record.embeddedFormat != kImportEmbeddedRaw) {
        return;
    }
    const ImportSourceFormat format = importSourceFormat(source->descriptor.format);
    // Raw pixels are packed, so the size is a plain product in 64 bits: 256 x 256 pixels of 4
    // bytes need 262144 bytes between data and the end of the blob.
    const uint64_t bytes = uint64_t(source->descriptor.width) * source->descriptor.height * format.pixelBytes;
    if (format.routine == kImportNoRoutine || bytes > static_cast<uint64_t>(end - data)) {
        VIREO_REPORT_ERROR("An image import node's pixels run past the end of its texture package");
        return;
    }
    // The cast only fits the field's type; the import reads these pixels and does not write them.
    source->descriptor.pixels = const_cast<uint8_t*>(data);
    source->present = true;
}

// ---- repacking ----

struct ImportLayout {
    const uint8_t* pixels;
    // Bytes from one source row (or row of blocks) to the next, including any unused bytes at its
    // end.
    uint64_t rowStride;
    uint32_t pixelStride;
    uint32_t columns; // pixels of a row (blocks for block formats)
    uint32_t rows;
    // For each of the first three output channels, the source channel it is taken from. The fourth
    // is not kept, as alpha is never reordered.
    uint8_t channel[3];
};

// Puts pixel and block formats into the same terms, so that the copying code need not tell them
// apart. A BC1 image 10 pixels wide has (10 + 3) / 4 = 3 columns of 8 bytes; with a row length of
// 16 its stride is 4 x 8 = 32 bytes.
ImportLayout importLayoutOf(const HostImageDescriptor& descriptor, const ImportSourceFormat& format) {
    ImportLayout layout{};
    layout.pixels = static_cast<const uint8_t*>(descriptor.pixels);
    const bool blocks = texFormatIsCompressed(format.format);
    layout.columns = blocks ? (descriptor.width + 3) / 4 : descriptor.width;
    layout.rows = blocks ? (descriptor.height + 3) / 4 : descriptor.height;
    layout.pixelStride = format.pixelBytes;
    uint16_t rowLength = 0;
    std::memcpy(&rowLength, descriptor.layout, 2);
    // A row length shorter than the width is the width (rows never overlap).
    const uint32_t rowPixels = rowLength > descriptor.width ? rowLength : descriptor.width;
    layout.rowStride = uint64_t(blocks ? (rowPixels + 3) / 4 : rowPixels) * layout.pixelStride;
    // A swizzle of 0 would take every channel from channel 0, so it is treated as not given.
    const uint8_t swizzle = descriptor.swizzle != 0 ? descriptor.swizzle : kImportIdentitySwizzle;
    for (int i = 0; i < 3; ++i) {
        layout.channel[i] = static_cast<uint8_t>((swizzle >> (2 * i)) & 3);
    }
    return layout;
}

bool importSwizzleIsIdentity(const ImportLayout& layout) {
    return layout.channel[0] == 0 && layout.channel[1] == 1 && layout.channel[2] == 2;
}

// The host's pixels can be the image's own: power-of-two sides of at least 16, 128-byte aligned, rows and
// pixels packed, no channel reordering.
bool importUsableInPlace(const HostImageDescriptor& descriptor, const ImportSourceFormat& format,
                         const ImportLayout& layout) {
    // An attached image has no row stride or padding of its own, so every condition must hold: a
    // gap between rows would shift each following row. Only plain copies qualify, since the other
    // routines change the bytes.
    return format.routine == kImportCopy && importIsPowerOfTwoSide(descriptor.width) &&
           importIsPowerOfTwoSide(descriptor.height) &&
           reinterpret_cast<uintptr_t>(descriptor.pixels) % kImportInPlaceAlignment == 0 &&
           layout.rowStride == uint64_t(layout.columns) * format.pixelBytes &&
           importSwizzleIsIdentity(layout);
}

// The channel comes back as a native 16-bit value, whatever its alignment, so the shift by 8 in
// the row copy takes its more significant byte.
uint16_t importRead16(const uint8_t* at) {
    uint16_t value = 0;
    std::memcpy(&value, at, 2);
    return value;
}

// One row of the source into one row of the linear image (rows of 2^log2Width pixels).
void importRepackRow(ImportRoutine routine, const ImportLayout& layout, const uint8_t* from, uint8_t* to,
                     uint32_t bytesPerPixel) {
    const uint32_t stride = layout.pixelStride;
    for (uint32_t x = 0; x < layout.columns; ++x, from += stride) {
        switch (routine) {
        case kImportCopy:
            std::memcpy(to + uint64_t(x) * bytesPerPixel, from, bytesPerPixel);
            break;
        case kImportWidenGrey: {
            // 257 repeats the byte in both halves, so the full range is kept: 0 stays 0, 0xAB
            // becomes 0xABAB and 255 becomes 65535. A shift by 8 would stop at 65280.
            const uint16_t wide = static_cast<uint16_t>(from[0] * 257u);
            std::memcpy(to + 2ull * x, &wide, 2);
            break;
        }
        case kImportInterleave3:
        case kImportInterleave4:
            for (int c = 0; c < 3; ++c) {
                // from and to are different buffers, so channels can be swapped without a
                // temporary.
                to[4ull * x + c] = from[layout.channel[c]];
            }
            to[4ull * x + 3] = routine == kImportInterleave4 ? from[3] : 255;
            break;
        case kImportHighBytes3:
        case kImportHighBytes4:
            for (int c = 0; c < 3; ++c) {
                // The low byte is cut off, not rounded: 0x12FF becomes 0x12.
                to[4ull * x + c] = static_cast<uint8_t>(importRead16(from + 2 * layout.channel[c]) >> 8);
            }
            to[4ull * x + 3] =
                routine == kImportHighBytes4 ? static_cast<uint8_t>(importRead16(from + 6) >> 8) : 255;
            break;
        default:
            break;
        }
    }
}

// The source's pixels repacked into the top-left corner of a linear image.
void importRepack(const ImportSourceFormat& format, const ImportLayout& layout, TexgenImage* image) {
    const bool blocks = texFormatIsCompressed(format.format);
    // For blocks the unit copied is one whole 4 x 4 block, so a "pixel" here is 8 or 16 bytes and
    // the row loop serves both kinds.
    const uint32_t bytesPerPixel = blocks ? format.pixelBytes : 1u << texFormatPixelShift(format.format);
    const uint64_t columns = blocks ? (1ull << image->log2Width) / 4 : 1ull << image->log2Width;
    // The destination row spans the full power of two, not the source's width: 300 colour pixels
    // in a 512-pixel image advance by 2048 bytes per row, and the last 848 are padding.
    const uint64_t imageRowBytes = columns * bytesPerPixel;
    ImportRoutine routine = format.routine;
    // A plain copy cannot reorder channels, so such a colour source takes the four-channel
    // routine, which writes the same format. Other copied formats ignore the swizzle.
    if (routine == kImportCopy && !importSwizzleIsIdentity(layout) && format.format == kTexFormatHostRgba8) {
        routine = kImportInterleave4;
    }
    for (uint32_t y = 0; y < layout.rows; ++y) {
        importRepackRow(routine, layout, layout.pixels + y * layout.rowStride,
                        image->pixels + y * imageRowBytes, bytesPerPixel);
    }
}

// ---- the chain ----

struct ImportChain {
    TexgenPackage* package;
    TexgenImage* image; // the current image (one reference)
    // Shrinks in proportion to the image's padding: smaller than the image's sides means that the
    // rest, to the right and below, is not picture. importResample uses the two to leave it out.
    uint32_t width;     // the source's pixels in it
    uint32_t height;
};

// A job from the chain's image into a new image of its size; the old image's reference goes.
bool importStep(ImportChain& chain, uint32_t kernel, uint8_t format, const uint32_t* words, uint32_t count) {
    TexgenImage* next =
        importNewImage(chain.package, chain.image->log2Width, chain.image->log2Height, format, false);
    TexgenKernelJob* job = next != nullptr
                               ? createKernelJob(chain.package, kernel, next, chain.image, nullptr, nullptr)
                               : nullptr;
    // On failure the chain keeps its old image, which importBuild releases; only the new one is
    // given back here.
    if (job == nullptr) {
        releaseNodeImage(chain.package, next);
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        job->params[i] = words[i];
    }
    submitKernelJob(chain.package, job);
    // Released right after submitting, so this relies on the job holding its own reference to its
    // source image until it has run.
    releaseNodeImage(chain.package, chain.image);
    chain.image = next;
    return true;
}

// Called only for compressed formats, so the default case stands for the two-channel one.
uint32_t importDecompressKernel(uint8_t format) {
    switch (format) {
    case kTexFormatBc1:
        return kKernelDecompressBc1;
    case kTexFormatBc2:
        return kKernelDecompressBc2;
    case kTexFormatBc3:
        return kKernelDecompressBc3;
    default:
        return kKernelDecompressTwoChannel;
    }
}

// Block decompression, import into the tiled layout and the working format's conversion.
bool importConvert(ImportChain& chain, uint8_t working) {
    // The steps depend on this order: decompression leaves tiled 8-bit colour, which skips the
    // host-form step, while uncompressed host pixels skip decompression and are tiled next. After
    // both, the image is either colour or 16-bit grey.
    if (texFormatIsCompressed(chain.image->format) &&
        !importStep(chain, importDecompressKernel(chain.image->format), kTexFormatRgba8, nullptr, 0)) {
        return false;
    }
    if ((chain.image->format & kTexFormatHostForm) != 0) {
        // Dropping the host-form bit leaves the code of the matching tiled format, which serves as
        // both the output format and the choice of kernel.
        const uint8_t tiled = static_cast<uint8_t>(chain.image->format & kTexFormatSizeMask);
        const uint32_t kernel =
            kKernelFamilyConversion +
            (tiled == kTexFormatGrey16 ? kConversionImportGrey16 : kConversionImportRgba8);
        if (!importStep(chain, kernel, tiled, nullptr, 0)) {
            return false;
        }
    }
    if (chain.image->format == working) {
        return true;
    }
    // Reached only when the formats differ, so the image is colour here and its channels are
    // weighed into one grey value.
    if (working == kTexFormatGrey16) {
        const uint32_t words[5] = {kImportGreyWeights[0], kImportGreyWeights[1], kImportGreyWeights[2],
                                   kImportGreyWeights[3], 0};
        return importStep(chain, kKernelWeighGrey, kTexFormatGrey16, words, 5);
    }
    // The other way round: 0x0700 + 2 is 0x0702, the kernel that expands grey to colour.
    return importStep(chain, kKernelMapGreyToColour + 2, kTexFormatRgba8, nullptr, 0);
}

// Sides that are not the image's powers of two: the affine sampler stretches the source's pixels over an
// image of powers of two (one step smaller on an axis where the output is smaller), on at most 2^11.
bool importResample(ImportChain& chain, uint32_t outputLog2Width, uint32_t outputLog2Height) {
    TexgenImage* image = chain.image;
    // A source that fills its image has no padding to remove; the final resize in importBuild
    // alone handles any size difference.
    if (chain.width == (1u << image->log2Width) && chain.height == (1u << image->log2Height)) {
        return true;
    }
    float width = static_cast<float>(chain.width);
    float height = static_cast<float>(chain.height);
    if (image->log2Width > kImportMaxResampleLog2 || image->log2Height > kImportMaxResampleLog2) {
        const uint32_t w =
            image->log2Width < kImportMaxResampleLog2 ? image->log2Width : kImportMaxResampleLog2;
        const uint32_t h =
            image->log2Height < kImportMaxResampleLog2 ? image->log2Height : kImportMaxResampleLog2;
        // The picture's extent is divided by the same power of two as its image, so its share
        // stays the same: 3000 pixels in 4096 become 1500 in 2048. As a float it also keeps a
        // fraction when an odd extent is halved.
        width /= static_cast<float>(1u << (image->log2Width - w));
        height /= static_cast<float>(1u << (image->log2Height - h));
        TexgenImage* smaller = resizeImageTo(chain.package, image, w, h, kResizeClampBoth);
        // The old image goes before the result is tested, so a failed resize leaves the chain with
        // null, not with an image already released.
        releaseNodeImage(chain.package, image);
        chain.image = image = smaller;
        if (image == nullptr) {
            return false;
        }
    }
    // Going down one level here lets the sampler do part of the reduction. For 300 x 200 pixels in
    // a 512 x 256 image and a 256 x 256 output, only the width drops, from 2^9 to 2^8.
    const uint32_t targetWidth = image->log2Width - (outputLog2Width < image->log2Width ? 1 : 0);
    const uint32_t targetHeight = image->log2Height - (outputLog2Height < image->log2Height ? 1 : 0);
    TexgenImage* matrix = createParamImage(chain.package);
    TexgenImage* next = importNewImage(
        chain.package, targetWidth < kLog2MinImageSize ? kLog2MinImageSize : targetWidth,
        targetHeight < kLog2MinImageSize ? kLog2MinImageSize : targetHeight, image->format, false);
    TexgenKernelJob* job =
        matrix != nullptr && next != nullptr
            ? createKernelJob(chain.package,
                              kKernelSampleAffineGrey + (image->format & kTexFormatSizeMask) - 1, next, image,
                              nullptr, matrix)
            : nullptr;
    if (job == nullptr) {
        releaseNodeImage(chain.package, matrix);
        releaseNodeImage(chain.package, next);
        return false;
    }
    // Two rows of four values with only the scales set: source pixels per target pixel on each
    // axis. In the 300 x 200 example above they are 300 / 256 = 1.171875 and 200 / 256 = 0.78125.
    // They must be in place before the job is submitted.
    const float values[8] = {width / static_cast<float>(1u << next->log2Width),   0.0f, 0.0f, 0.0f, 0.0f,
                             height / static_cast<float>(1u << next->log2Height), 0.0f, 0.0f};
    std::memcpy(matrix->pixels, values, sizeof(values));
    // Clamping on both axes keeps samples at the border from wrapping round to the opposite side.
    job->hint = kTileClampX | kTileClampY | kAffineBilinear;
    job->params[0] = 0;
    submitKernelJob(chain.package, job);
    releaseNodeImage(chain.package, matrix);
    releaseNodeImage(chain.package, image);
    chain.image = next;
    return true;
}

// ---- bringing the source into an image ----

// Host code 2: the stream's size, then an image of it (cleared, for what the stream leaves out) and the
// decoding job. The stream's length comes from the descriptor; a length of 0 gives no image.
TexgenImage* importFromStream(TexgenPackage* package, const HostImageDescriptor& descriptor, uint32_t* width,
                              uint32_t* height) {
    const uint8_t* data = static_cast<const uint8_t*>(descriptor.pixels);
    // The layout field has two uses: four bytes of stream length here, but a two-byte row length
    // for pixel sources.
    const uint32_t length = importWord(descriptor.layout);
    if (length == 0) {
        return nullptr;
    }
    // The size is known only from the stream, so a first decoder run fetches it and a second one
    // fills an image made to fit. A size still at zero means the first run found none.
    if (decodeCompressedImage(package->instance, package, data, length, width, height) == 0 || *width == 0 ||
        *height == 0) {
        return nullptr;
    }
    if (*width > kHostImageMaxSide || *height > kHostImageMaxSide) {
        VIREO_REPORT_ERROR("An imported compressed image is larger than 4096 pixels on a side");
        return nullptr;
    }
    // The stream lands in an image rounded up to powers of two of at least 16: 640 x 480 gives
    // 1024 x 512. The true size goes back to the caller so that the surplus can be resampled away.
    const uint32_t log2Width = importCeilLog2(*width) < 4 ? 4 : importCeilLog2(*width);
    const uint32_t log2Height = importCeilLog2(*height) < 4 ? 4 : importCeilLog2(*height);
    TexgenImage* image = importNewImage(package, log2Width, log2Height, kTexFormatRgba8, true);
    if (image != nullptr &&
        decodeCompressedImageInto(package->instance, package, data, length, 0, image) == 0) {
        releaseNodeImage(package, image);
        return nullptr;
    }
    return image;
}

// The descriptor's pixels as an image: in place, decoded from a stream, or repacked into a new image.
TexgenImage* importFromDescriptor(TexgenPackage* package, const HostImageDescriptor& descriptor,
                                  uint32_t* width, uint32_t* height) {
    const ImportSourceFormat format = importSourceFormat(descriptor.format & kHostImageFormatMask);
    // The size test also applies to streams: their descriptor must give non-zero sides even though
    // the actual size is read from the stream.
    if (descriptor.pixels == nullptr || descriptor.width == 0 || descriptor.height == 0 ||
        format.routine == kImportNoRoutine) {
        return nullptr;
    }
    if (format.routine == kImportStream) {
        return importFromStream(package, descriptor, width, height);
    }
    if (descriptor.width > kHostImageMaxSide || descriptor.height > kHostImageMaxSide) {
        VIREO_REPORT_ERROR("An imported image is larger than 4096 pixels on a side");
        return nullptr;
    }
    *width = descriptor.width;
    *height = descriptor.height;
    const ImportLayout layout = importLayoutOf(descriptor, format);
    const uint32_t log2Width = importCeilLog2(descriptor.width) < 4 ? 4 : importCeilLog2(descriptor.width);
    const uint32_t log2Height = importCeilLog2(descriptor.height) < 4 ? 4 : importCeilLog2(descriptor.height);
    // In-place use allocates and copies nothing, but jobs then read the host's memory itself,
    // which is why importReleaseHost waits for them.
    if (importUsableInPlace(descriptor, format, layout)) {
        TexgenImage* image = texgenImageCreate(package->instance, log2Width, log2Height, format.format);
        if (image != nullptr) {
            texgenImageAttachPixels(image, descriptor.pixels);
        }
        return image;
    }
    // Sides that are exact get every pixel written by the repacking, so only padded images need
    // clearing first.
    const bool exact = importIsPowerOfTwoSide(descriptor.width) && importIsPowerOfTwoSide(descriptor.height);
    TexgenImage* image = importNewImage(package, log2Width, log2Height, format.format, !exact);
    if (image != nullptr) {
        importRepack(format, layout, image);
    }
    return image;
}

// Embedded compressed streams: an image of the node's size (cleared), each stream decoded into it.
TexgenImage* importFromEmbeddedStreams(TexgenPackage* package, const ImportSource& source,
                                       const uint8_t* nodeCode, uint32_t* width, uint32_t* height) {
    uint8_t sides[2];
    getNodeLog2Size(sides, nodeCode[1]);
    TexgenImage* image = importNewImage(package, sides[0], sides[1], kTexFormatRgba8, true);
    if (image == nullptr) {
        return nullptr;
    }
    // The first stream follows the whole length table; each further one starts where the previous
    // ends. importSelectEmbedded has already checked that their sum stays inside the blob.
    const uint8_t* stream = source.streams + 4ull * source.streamCount;
    for (uint32_t i = 0; i < source.streamCount; ++i) {
        const uint32_t length = importWord(source.streams + 4 * i);
        // The stream's index is passed on, so the decoder can tell the second stream from the
        // first while both write to the same image.
        if (decodeCompressedImageInto(package->instance, package, stream, length, i, image) == 0) {
            releaseNodeImage(package, image);
            return nullptr;
        }
        stream += length;
    }
    *width = 1u << sides[0];
    *height = 1u << sides[1];
    return image;
}

// The cleared output image of a node without a usable source.
TexgenImage* importClearedOutput(TexgenInstance* instance, TexgenPackage* package, const uint8_t* nodeCode) {
    TexgenImage* output = createNodeOutputImage(instance, nodeCode, nodeCode[1]);
    if (output == nullptr || !texgenImageAllocatePixels(package, output)) {
        releaseNodeImage(package, output);
        return nullptr;
    }
    std::memset(output->pixels, 0, texgenImageByteSize(output));
    return output;
}

// The source's image brought to the node's working format and output size; null when none could be made.
TexgenImage* importBuild(TexgenPackage* package, const ImportSource& source, const uint8_t* nodeCode) {
    ImportChain chain{package, nullptr, 0, 0};
    // Both loaders set the picture's size together with the image; the steps after this depend on
    // the pair.
    if (source.streams != nullptr) {
        chain.image = importFromEmbeddedStreams(package, source, nodeCode, &chain.width, &chain.height);
    } else {
        chain.image = importFromDescriptor(package, source.descriptor, &chain.width, &chain.height);
    }
    if (chain.image == nullptr) {
        return nullptr;
    }
    uint8_t sides[2];
    getNodeLog2Size(sides, nodeCode[1]);
    const uint8_t output = getNodeOutputFormat(nodeCode);
    // The chain works only in the working formats, so any other output format is served through
    // 16-bit grey.
    const uint8_t working = texgenIsWorkingFormat(output) ? output : kTexFormatGrey16;
    // Conversion comes first because the sampler kernel is chosen by the working format and cannot
    // read blocks or host rows. Whatever image the chain holds after a failure is released here.
    if (!importConvert(chain, working) || !importResample(chain, sides[0], sides[1])) {
        releaseNodeImage(package, chain.image);
        return nullptr;
    }
    // Covers the remaining distance to the output size: resampling lowers a side by one power of
    // two at most beyond its upper limit and never enlarges it.
    TexgenImage* result = resizeImageTo(package, chain.image, sides[0], sides[1], kResizeClampBoth);
    releaseNodeImage(package, chain.image);
    return result;
}

// Tells the host that its pixels are no longer read, once every job that reads them has finished.
void importReleaseHost(TexgenPackage* package, const ImportSource& source) {
    if (source.hostImage == 0) {
        return;
    }
    auto release =
        texgenCallback<TexgenHostImageReleaseCallback>(package->instance, kTexgenCallbackHostImageRelease);
    if (release == nullptr) {
        return;
    }
    // Submitted jobs may still be reading the host's pixels, through an attached image or as a
    // stream. Without this wait the host could free or reuse them too early.
    finishKernelJobs(package);
    release(package, source.value, source.inputIndex, reinterpret_cast<void*>(source.hostImage));
}

// The probe and decoding jobs' scratch images: the Huffman lookup, the tables and the marker index.
bool importStreamScratch(TexgenPackage* package, TexgenImage** scratch) {
    // Sides are given as powers of two: 256 x 1024 entries for the first image and 32 x 32 for the
    // other two. They are not cleared.
    scratch[0] = importNewImage(package, 8, 10, kTexFormatGrey16, false);
    scratch[1] = importNewImage(package, 5, 5, kTexFormatGrey16, false);
    scratch[2] = importNewImage(package, 5, 5, kTexFormatGrey16, false);
    if (scratch[0] == nullptr || scratch[1] == nullptr || scratch[2] == nullptr) {
        // Images already made are given back here, so a caller that sees false has no scratch
        // image to release.
        for (int i = 0; i < 3; ++i) {
            releaseNodeImage(package, scratch[i]);
        }
        return false;
    }
    return true;
}

} // namespace

// Fills the record without reading pixels or streams. A node that is cut short or names no valid
// source still gives a usable record, with null data or a hostInput of -1.
void decodeImageImportNode(TexgenPackage* package, const uint8_t* code, ImageImportParams* record) {
    TexgenEvalContext* context = &package->contextA;
    std::memset(record, 0, sizeof(*record));
    // Needed after the clearing, because 0 would name the package's first input.
    record->hostInput = -1;
    decodeNodeHeader(code, &record->header);
    const uint8_t byte2 = code[2];
    const uint8_t byte3 = code[3];
    // Byte 3 holds two fields: its top two bits go into the low part of the owned byte, and the
    // lower six are the embedded format. A byte of 0x85 gives 2 and 5.
    record->header.owned = static_cast<uint8_t>((record->header.owned & 0xF0) | (byte3 >> 6));
    record->header.flags =
        static_cast<uint8_t>((record->header.flags & ~kImportRectBit) | (byte2 & kImportRectBit));
    record->embeddedFormat = byte3 & 0x3F;
    record->headerForm = byte2 & kImportHeaderFormMask;
    record->host = (byte2 & kImportHostBit) != 0;
    const uint8_t* start = context->header.blobStart;
    const uint8_t* end = context->header.blobEnd;
    // The fixed part is 8 bytes long; what the size evaluation reads starts after it.
    const uint8_t* cursor = code + 8;
    if (end - code >= 8) {
        const uint32_t word = importWord(code + 4);
        if (record->host) {
            record->hostSlot = word;
            const uint32_t inputs = context->header.inputCount;
            for (uint32_t i = 0; i < inputs; ++i) {
                uint16_t slot = 0;
                std::memcpy(&slot, context->header.inputs[i] + 2, 2);
                // Slots are 16 bits wide and the node's word 32, so a word above 65535 matches
                // nothing. The first input with the slot wins.
                if (slot == word) {
                    record->hostInput = static_cast<int32_t>(i);
                    record->hostImage = package->inputHandles[i];
                    break;
                }
            }
        } else if (word != 0 && word < static_cast<size_t>(end - start)) {
            // The word is an offset from the start of the blob, with 0 standing for no data. Only
            // the starting point is checked here; importSelectEmbedded checks the length.
            record->data = start + word;
        }
    } else {
        // A node with fewer than 8 bytes left gives the size evaluation an empty range instead of
        // a cursor past the end of the blob.
        cursor = end;
    }
    evaluateOutputSize(context, &cursor, (byte2 & kImportSizeProgramBit) != 0 ? 1 : 0, &record->header);
}

TexgenImage* evaluateImageImportNode(TexgenInstance* instance, TexgenPackage* package,
                                     TexgenEvalFrame* frame) {
    ImageImportParams record;
    decodeImageImportNode(package, frame->code, &record);
    uint8_t nodeCode[4];
    importNodeCode(frame->code, record, nodeCode);
    ImportSource source;
    importDefaultDescriptor(nodeCode, &source.descriptor);
    if (record.host) {
        importSelectHost(package, record, &source);
    } else {
        importSelectEmbedded(package, record, &source);
    }
    TexgenImage* result = source.present ? importBuild(package, source, nodeCode) : nullptr;
    // Has to follow importBuild, which submits the jobs that read the host's pixels, and it runs
    // whether or not an image came out of it.
    importReleaseHost(package, source);
    return result != nullptr ? result : importClearedOutput(instance, package, nodeCode);
}

// Runs the stream decoder only to learn the picture's size. A return of 2 says that the job was
// run, not that the stream was readable; width and height start at zero, so callers must test them
// too.
int32_t decodeCompressedImage(TexgenInstance* instance, TexgenPackage* package, const uint8_t* data,
                              uint32_t length, uint32_t* width, uint32_t* height) {
    *width = 0;
    *height = 0;
    // A 16 x 16 image that only gives the job a destination; its pixels are never looked at.
    TexgenImage* destination = texgenImageCreate(instance, 4, 4, kTexFormatRgba8);
    if (destination == nullptr || !texgenImageAllocatePixels(package, destination)) {
        releaseNodeImage(package, destination);
        return 0;
    }
    TexgenImage* scratch[3] = {};
    if (!importStreamScratch(package, scratch)) {
        releaseNodeImage(package, destination);
        return 0;
    }
    TexgenKernelJob* job =
        createKernelJob(package, kKernelDecodeImageStream, destination, scratch[0], scratch[1], scratch[2]);
    // The local references go at once, on success and failure alike, so only the job's own
    // references can keep the images alive until it runs.
    for (int i = 0; i < 3; ++i) {
        releaseNodeImage(package, scratch[i]);
    }
    releaseNodeImage(package, destination);
    if (job == nullptr) {
        return 0;
    }
    job->paramPointers[0] = const_cast<uint8_t*>(data);
    job->paramPointers[1] = width;
    job->paramPointers[2] = height;
    job->params[kImageStreamData] = 0;
    job->params[kImageStreamLength] = length;
    job->params[kImageStreamProbe] = 1;
    // This word and the next are indices into paramPointers: 1 and 2 are the slots that hold the
    // caller's width and height.
    job->params[kImageStreamWidthOut] = 1;
    job->params[kImageStreamHeightOut] = 2;
    job->params[kImageStreamSecond] = 0;
    submitKernelJob(package, job);
    // The job writes through pointers to the caller's variables, and the caller reads them on
    // return, so this cannot be left to a later wait.
    finishKernelJobs(package);
    return 2;
}

// Queues the decoding and returns without waiting, so the stream's bytes must stay in place until
// the jobs are finished. A return of 2 means queued, and 0 means that a scratch image or the job
// could not be made.
int32_t decodeCompressedImageInto(TexgenInstance*, TexgenPackage* package, const uint8_t* data,
                                  uint32_t length, uint32_t secondStream, TexgenImage* destination) {
    TexgenImage* scratch[3] = {};
    if (!importStreamScratch(package, scratch)) {
        return 0;
    }
    TexgenKernelJob* job =
        createKernelJob(package, kKernelDecodeImageStream, destination, scratch[0], scratch[1], scratch[2]);
    for (int i = 0; i < 3; ++i) {
        releaseNodeImage(package, scratch[i]);
    }
    if (job == nullptr) {
        return 0;
    }
    job->paramPointers[0] = const_cast<uint8_t*>(data);
    job->params[kImageStreamData] = 0;
    job->params[kImageStreamLength] = length;
    job->params[kImageStreamProbe] = 0;
    // There is no width or height to report here, so neither index names one of the slots that the
    // probe fills with output pointers.
    job->params[kImageStreamWidthOut] = kKernelParamPointers;
    job->params[kImageStreamHeightOut] = kKernelParamPointers;
    job->params[kImageStreamSecond] = secondStream;
    submitKernelJob(package, job);
    return 2;
}

} // namespace vireo
