#pragma once
// The filter kernel calling convention of the texture runtime: the image and kernel job records as kernels
// read them, the call record a kernel receives, its three phases and how a kernel id names a kernel.
//
// A kernel is set up once per job (kPhaseSetup: it reads parameters, hint word and image descriptors and
// writes its own state into the parameter area), then called on work items on any thread: block-wise jobs
// get kPhaseBlock for one 16 x 16 block at a time with the block's addresses in blockData, other jobs get
// kPhaseRange with a rectangle of blocks. A block-wise kernel writes its destination only through
// blockData[0]; one that can continue a fused chain also reads its first source only through blockData[1]
// (inside a chain those are 1 KB scratch blocks). The runtime's image pool, job pool, batching and worker
// pool build on these records.

#include "proctex/kernels/TiledLayout.h"

#include <atomic>
#include <cstdint>

namespace vireo {

// ---- images ----

// The image of a node result or kernel operand. The kernels read pixels, log2 width and height and format;
// the runtime's image pool owns the rest (reference count, pixels taken from the block cache).
struct TexgenImage {
    uint8_t* pixels = nullptr;   // null until pixels are allocated or attached
    uint8_t pixelsOwned = 0;     // 1 when the pixels came from the block cache
    uint8_t log2Width = 0;       // 0 to 15
    uint8_t log2Height = 0;      // 0 to 15
    TexPixelFormat format = 0;   // see TiledLayout.h
    uint32_t referenceCount = 0; // the last release returns the record to its pool
};

// Byte size of an image's pixels: plain formats 2^(w + h + pixel shift), 16-byte blocks 2^(w + h), 8-byte
// blocks 2^(w + h - 1).
inline uint64_t texgenImageByteSize(uint32_t log2Width, uint32_t log2Height, uint32_t format) {
    uint32_t log2Area = log2Width + log2Height;
    if (!texFormatIsCompressed(format)) {
        return uint64_t(1) << (log2Area + texFormatPixelShift(format));
    }
    if ((format & kTexFormatWideBlocks) != 0) {
        return uint64_t(1) << log2Area;
    }
    return log2Area == 0 ? 1 : uint64_t(1) << (log2Area - 1);
}
inline uint64_t texgenImageByteSize(const TexgenImage* image) {
    return texgenImageByteSize(image->log2Width, image->log2Height, image->format);
}

// ---- kernels and their calls ----

struct TexgenKernelJob;
struct TexgenKernelCall;

// A kernel: honours the phase bits it is given and ignores the others.
using TexgenKernel = void (*)(TexgenKernelCall* call);

// Phase bits of a call.
inline constexpr uint32_t kPhaseSetup = 1; // read parameters, fill the kernel's state; no pixel touched
inline constexpr uint32_t kPhaseRange =
    2; // process [firstBlockColumn, endBlockColumn) x [firstBlockRow, end..)
inline constexpr uint32_t kPhaseBlock = 4; // process the one block named by blockColumn, blockRow, blockData

// Image slots of a job: the destination, then up to three sources in the order each family defines.
inline constexpr uint32_t kKernelImageDestination = 0;
inline constexpr uint32_t kKernelImageCount = 4;

// The record a kernel receives (on 64-bit the job and the block addresses are pointers).
struct TexgenKernelCall {
    TexgenKernelJob* job = nullptr;
    uint32_t phase = 0;
    uint32_t firstBlockColumn = 0;
    uint32_t firstBlockRow = 0;
    uint32_t endBlockColumn = 0; // one past the last block column
    uint32_t endBlockRow = 0;    // one past the last block row
    uint32_t blockColumn = 0;    // kPhaseBlock: the current block
    uint32_t blockRow = 0;
    uint8_t* blockData[kKernelImageCount] = {}; // kPhaseBlock: the current block's address in images 0..3
};

// Split modes of a job (set when the runtime batches it).
inline constexpr uint8_t kSplitBlockChainStart = 1; // block-wise, starts a fused chain
inline constexpr uint8_t kSplitBlockChainJoin = 3;  // block-wise, may join the open chain
inline constexpr uint8_t kSplitBlockRows = 4;       // whole image, work items by block rows
inline constexpr uint8_t kSplitBlockColumns = 8;    // whole image, work items by block columns

// Words of a job's parameter area; the node evaluator writes the first ones (words 0-15 for most
// families), the kernel's set-up writes its state after them.
inline constexpr uint32_t kKernelParamWords = 208;
inline constexpr uint32_t kKernelStateWord = 16; // where most kernels keep their state
inline constexpr uint32_t kKernelParamPointers = 4;

// One queued kernel invocation. The kernels read the parameter area, the hint word and the images; the
// rest belongs to the runtime's batching and worker pool.
struct TexgenKernelJob {
    alignas(16) uint32_t params[kKernelParamWords] = {};
    // A parameter word that names an address holds an index into this table.
    void* paramPointers[kKernelParamPointers] = {};
    uint32_t hint = 0;     // sampling kernels: kTileClampX, kTileClampY; other bits per family
    uint32_t kernelId = 0; // family in bits 8-14, variant in bits 0-7
    uint8_t splitMode = 0;
    TexgenKernel kernel = nullptr;
    // 0 the destination, 1-3 sources; an absent source is the runtime's shared empty image, never null.
    TexgenImage* images[kKernelImageCount] = {};
    TexgenKernelJob* nextInChain = nullptr;
    TexgenKernelJob* nextGroup = nullptr;
    uint32_t workItemsTotal = 0;
    std::atomic<uint32_t> workItemsDone{0};
};

// ---- kernel ids ----

inline constexpr uint32_t kernelFamily(uint32_t kernelId) {
    return (kernelId >> 8) & 0x7F;
}
inline constexpr uint32_t kernelVariant(uint32_t kernelId) {
    return kernelId & 0xFF;
}

// The kernel of entries without an implementation: does nothing, so its job leaves the destination as it was.
void texgenEmptyKernel(TexgenKernelCall* call);

// ---- block addresses ----

// Address of block (column, row) in an image whose block rows are laid out for a destination 2^log2Width
// wide: pixels + ((256 column + row 2^(log2Width + 4)) << pixel shift). Null for an image without pixels.
inline uint8_t* texgenBlockAddress(const TexgenImage* image, uint32_t column, uint32_t row,
                                   uint32_t log2Width) {
    if (image == nullptr || image->pixels == nullptr) {
        return nullptr;
    }
    uint64_t index = tiledBlockPixelIndex(column, row, log2Width);
    return image->pixels + (index << texFormatPixelShift(image->format));
}

// The block rows a range call covers: every row of the destination for a job split by block columns (such a
// call carries only its column words), else [firstBlockRow, endBlockRow).
void texgenRangeRows(const TexgenKernelCall* call, uint32_t* firstRow, uint32_t* endRow);

// Calls blockWork(column, row) for every block a range call covers: its block rows (texgenRangeRows) outer,
// its block columns [firstBlockColumn, endBlockColumn) inner.
template <typename BlockWork>
void texgenForEachRangeBlock(const TexgenKernelCall* call, BlockWork&& blockWork) {
    uint32_t firstRow = 0;
    uint32_t endRow = 0;
    texgenRangeRows(call, &firstRow, &endRow);
    for (uint32_t row = firstRow; row < endRow; ++row) {
        for (uint32_t column = call->firstBlockColumn; column < call->endBlockColumn; ++column) {
            blockWork(column, row);
        }
    }
}

// Calls pixelWork(x, y) for every pixel of the blocks a range call covers, block by block in the order of
// texgenForEachRangeBlock and each block's pixels row by row.
template <typename PixelWork>
void texgenForEachRangePixel(const TexgenKernelCall* call, PixelWork&& pixelWork) {
    texgenForEachRangeBlock(call, [&](uint32_t column, uint32_t row) {
        for (uint32_t y = 0; y < kBlockSize; ++y) {
            for (uint32_t x = 0; x < kBlockSize; ++x) {
                pixelWork(column * kBlockSize + x, row * kBlockSize + y);
            }
        }
    });
}

// Fills a block call's blockColumn, blockRow and the four blockData addresses (from the destination's width).
void texgenFillBlockCall(TexgenKernelCall* call, uint32_t column, uint32_t row);

// Scratch block of a fused chain: one 16 x 16 block of 4-byte pixels.
inline constexpr uint32_t kKernelScratchBlockBytes = 1024;

} // namespace vireo
