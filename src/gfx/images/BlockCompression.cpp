// DXT compression: block gathering and padding here, the block encoder is stb_dxt's.

#include "gfx/images/BlockCompression.h"

#include <algorithm>
#include <cstring>

#include "core/jobs/JobQueue.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#define STB_DXT_STATIC
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>
#pragma GCC diagnostic pop

namespace vireo {

namespace {

// Source column of each block column when a row has 1, 2 or 3 valid columns.
constexpr int kDxtPadColumn[4][4] = {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}};

// Bands of block rows per thread of the queue: more bands than threads even out their speeds.
constexpr int32_t kDxtBandsPerThread = 4;

// The block rows [firstBlockRow, firstBlockRow + blockRowCount) of one image.
struct DxtBand {
    int32_t width;
    int32_t height;
    const uint8_t* rgbaPixels;
    uint8_t* destination; // the image's first block
    bool withAlpha;
    bool dither;
    int32_t firstBlockRow;
    int32_t blockRowCount;
};

// Encodes the band's block rows in order, left to right. Bands of one image write disjoint byte
// ranges of the destination, so several can run at once without a lock.
void dxtCompressBand(const DxtBand* band) {
    const int mode = band->dither ? STB_DXT_DITHER : STB_DXT_NORMAL;
    const size_t blockBytes = band->withAlpha ? 16 : 8;
    const size_t blocksPerRow = size_t((band->width + 3) / 4);
    // The band finds its own start from the image's first block: at width 10 a block row has 3
    // blocks, so a DXT1 band beginning at block row 2 starts 2 * 3 * 8 = 48 bytes in.
    uint8_t* out = band->destination + size_t(band->firstBlockRow) * blocksPerRow * blockBytes;
    uint8_t block[64];
    for (int32_t row = band->firstBlockRow; row < band->firstBlockRow + band->blockRowCount; ++row)
        for (int32_t x = 0; x < band->width; x += 4) {
            gatherDxtSourceBlock(band->width, band->height, band->rgbaPixels, x, row * 4, block);
            stb_compress_dxt_block(out, block, band->withAlpha ? 1 : 0, mode);
            out += blockBytes;
        }
}

uint32_t dxtCompressBandJob(void* band) {
    dxtCompressBand(static_cast<const DxtBand*>(band));
    return 0;
}

} // namespace

// x and y must lie inside the image, so that at least one column and one row are valid; the
// padding copies from them.
void gatherDxtSourceBlock(int32_t width, int32_t height, const uint8_t* rgbaPixels, int32_t x, int32_t y,
                          uint8_t block[64]) {
    const int32_t columns = std::min(4, width - x), rows = std::min(4, height - y);
    for (int32_t i = 0; i < rows; ++i) {
        const uint8_t* row = rgbaPixels + (size_t(y + i) * size_t(width) + size_t(x)) * 4;
        std::memcpy(block + i * 16, row, size_t(columns) * 4);
        // With 3 valid columns the fourth repeats column 1; with 2 the pair repeats as 0, 1, 0, 1.
        for (int32_t j = columns; j < 4; ++j)
            std::memcpy(block + i * 16 + j * 4, block + i * 16 + kDxtPadColumn[columns][j] * 4, 4);
    }
    // Missing rows repeat from the top, already padded to four columns: 3 valid rows give 0, 1, 2,
    // 0. With 1 valid row the later steps read rows this loop has just filled.
    for (int32_t k = 0; rows + k < 4; ++k)
        std::memcpy(block + (rows + k) * 16, block + k * 16, 16);
}

void compressDxtImage(int32_t width, int32_t height, const uint8_t* rgbaPixels, uint8_t* destination,
                      bool withAlpha, bool dither) {
    if (width <= 0 || height <= 0 || rgbaPixels == nullptr || destination == nullptr)
        return;
    DxtBand band{width, height, rgbaPixels, destination, withAlpha, dither, 0, (height + 3) / 4};
    dxtCompressBand(&band);
}

void compressDxtImageOnJobQueue(JobQueue& queue, int32_t width, int32_t height, const uint8_t* rgbaPixels,
                                uint8_t* destination, bool withAlpha, bool dither) {
    if (width <= 0 || height <= 0 || rgbaPixels == nullptr || destination == nullptr)
        return;
    const int32_t blockRows = (height + 3) / 4;
    // Never more bands than block rows, so none is empty: 3 workers ask for 16 bands, but 10 block
    // rows get 10.
    const int32_t bands = std::min(blockRows, std::max(1, (queue.getWorkerCount() + 1) * kDxtBandsPerThread));
    const int32_t group = bands > 1 ? queue.createGroup(bands) : -1;
    // With a single band, or a negative group from the queue, the calling thread encodes the whole
    // image itself.
    if (group < 0) {
        compressDxtImage(width, height, rgbaPixels, destination, withAlpha, dither);
        return;
    }
    // Every band is long: the sleeping workers are woken together now, not one by another as the bands come.
    queue.wakeIdleWorkers(bands - 1);
    DynamicArray<DxtBand> work;
    work.reserve(size_t(bands));
    for (int32_t b = 0; b < bands; ++b) {
        // The product is taken in 64 bits so that it cannot overflow, and a band ends where the
        // next starts: 10 rows in 4 bands split at 0, 2, 5, 7 and 10.
        const int32_t first = int32_t(int64_t(blockRows) * b / bands);
        const int32_t end = int32_t(int64_t(blockRows) * (b + 1) / bands);
        work.push_back(
            DxtBand{width, height, rgbaPixels, destination, withAlpha, dither, first, end - first});
    }
    // The jobs hold pointers into work, so it is filled completely before the first is scheduled
    // and has to live until waitForGroup returns.
    for (DxtBand& band : work)
        queue.scheduleJob(group, &dxtCompressBandJob, &band, nullptr);
    queue.waitForGroup(group);
}

} // namespace vireo
