// DXT compression: block gathering and padding here, the block encoder is stb_dxt's.

#include "gfx/images/BlockCompression.h"

#include <algorithm>
#include <cstring>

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

} // namespace

void gatherDxtSourceBlock(int32_t width, int32_t height, const uint8_t* rgbaPixels, int32_t x, int32_t y,
                          uint8_t block[64]) {
    const int32_t columns = std::min(4, width - x), rows = std::min(4, height - y);
    for (int32_t i = 0; i < rows; ++i) {
        const uint8_t* row = rgbaPixels + (size_t(y + i) * size_t(width) + size_t(x)) * 4;
        std::memcpy(block + i * 16, row, size_t(columns) * 4);
        for (int32_t j = columns; j < 4; ++j)
            std::memcpy(block + i * 16 + j * 4, block + i * 16 + kDxtPadColumn[columns][j] * 4, 4);
    }
    for (int32_t k = 0; rows + k < 4; ++k)
        std::memcpy(block + (rows + k) * 16, block + k * 16, 16);
}

void compressDxtImage(int32_t width, int32_t height, const uint8_t* rgbaPixels, uint8_t* destination,
                      bool withAlpha, bool dither) {
    if (width <= 0 || height <= 0 || rgbaPixels == nullptr || destination == nullptr)
        return;
    const int mode = dither ? STB_DXT_DITHER : STB_DXT_NORMAL;
    uint8_t block[64];
    for (int32_t y = 0; y < height; y += 4)
        for (int32_t x = 0; x < width; x += 4) {
            gatherDxtSourceBlock(width, height, rgbaPixels, x, y, block);
            stb_compress_dxt_block(destination, block, withAlpha ? 1 : 0, mode);
            destination += withAlpha ? 16 : 8;
        }
}

} // namespace vireo
