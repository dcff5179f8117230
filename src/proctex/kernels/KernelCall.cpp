// The empty kernel, block addresses of a call and the tile address masks of an image.

#include "proctex/kernels/KernelCall.h"

#include "core/log/Assert.h"

namespace vireo {

// Supplies the shared steps of a kernel call: a kernel that does nothing, the addresses of one
// block, the rows of a range, and the masks and steps for walking tiled pixels in fixed point.
// Results go only into the records and pointers the caller passes.
void texgenEmptyKernel(TexgenKernelCall*) {}

void texgenFillBlockCall(TexgenKernelCall* call, uint32_t column, uint32_t row) {
    TexgenKernelJob* job = call->job;
    uint32_t log2Width = job->images[kKernelImageDestination]->log2Width;
    call->blockColumn = column;
    call->blockRow = row;
    for (uint32_t slot = 0; slot < kKernelImageCount; ++slot) {
        // Every slot takes its row pitch from the destination's width, so a source of another
        // width is still addressed in the destination's layout; a slot without pixels gets null.
        call->blockData[slot] = texgenBlockAddress(job->images[slot], column, row, log2Width);
    }
}

void texgenRangeRows(const TexgenKernelCall* call, uint32_t* firstRow, uint32_t* endRow) {
    if (call->job->splitMode == kSplitBlockColumns) {
        *firstRow = 0;
        *endRow = tiledBlockRows(call->job->images[kKernelImageDestination]->log2Height);
        return;
    }
    *firstRow = call->firstBlockRow;
    *endRow = call->endBlockRow;
}

void buildTileAddressMasks(TileAddressMasks* masks, uint32_t log2Width, uint32_t log2Height,
                           uint32_t clampFlags) {
    VIREO_ASSERT(log2Width >= 2 && log2Height >= 4, "kernels address whole tiles");
    // A tiled word has 32 bits, 8 of them fraction, which leaves 24 for the pixel index.
    VIREO_ASSERT(log2Width + log2Height <= kMaxTiledLog2Area, "tiled words hold at most 2^24 pixels");
    uint32_t b = log2Width;
    // x integer bits 2.. and x bits 0-1 with the fraction.
    uint32_t xBits = ((1u << (b - 2)) - 1) << 14 | 0x3FF;
    uint32_t yHighBits = ((1u << log2Height) - 1) >> 4;
    uint32_t yBits = yHighBits << (b + 12) | 0x3CFF;
    bool clampX = (clampFlags & kTileClampX) != 0;
    bool clampY = (clampFlags & kTileClampY) != 0;
    // Without clamping the mask drops carries past the top x bit, so x wraps; with it they
    // survive, and an overrun stays visible against xLimit.
    masks->xMask = clampX ? ~kTiledYLowBits : xBits;
    masks->yMask = clampY ? (0x0FFFFFFFu << (b + 12)) | 0x3CFF : yBits;
    masks->xLimit = clampX ? xBits : kTiledWrapLimit;
    masks->yLimit = clampY ? yBits : kTiledWrapLimit;
    masks->log2Width = b;
    masks->clampFlags = clampFlags;
    // The low y bits lie between x bits 1 and 2; filling them passes the carry across: 0x300 (x =
    // 3) plus this step gives 0x4000 (x = 4).
    masks->xStep = 0x100 | kTiledYLowBits;
    // All x integer bits filled, plus one row.
    masks->yStep = ((((1u << (b - 2)) - 1) << 14) | kTiledXLowBits) | 0x400;
}

void buildTileAddressMasks(TileAddressMasks* masks, const TexgenImage* image, uint32_t clampFlags) {
    buildTileAddressMasks(masks, image->log2Width, image->log2Height, clampFlags);
}

} // namespace vireo
