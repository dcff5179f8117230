// The linear import and export kernels and the block format converter.

#include "proctex/kernels/ConversionKernels.h"

#include <emmintrin.h>

#include <cstring>

namespace vireo {
namespace {

// Which way a whole-block copy between the linear and the tiled image goes.
enum class ConversionDirection { kImport, kExport };

// Copies one 16 x 16 block of 4-byte pixels: linear rows of 64 bytes to the block's four tiles of 16 rows.
void conversionCopyBlockRgba(uint8_t* tiled, uint8_t* linear, size_t linearPitch,
                             ConversionDirection direction) {
    // A tile is 4 pixels wide and 16 rows high, so its rows lie 16 bytes apart and the tiles 256
    // bytes apart, while on the linear side the next tile is 16 bytes to the right. Row 3 of tile
    // 2 is at tiled byte 2 * 256 + 3 * 16 = 560 and at linear byte 3 * linearPitch + 32.
    for (uint32_t tile = 0; tile < 4; ++tile) {
        for (uint32_t row = 0; row < 16; ++row) {
            auto* tiledRow = reinterpret_cast<__m128i*>(tiled + tile * 256 + row * 16);
            auto* linearRow = reinterpret_cast<__m128i*>(linear + row * linearPitch + tile * 16);
            if (direction == ConversionDirection::kImport) {
                // The aligned load and store fault on an address that is not a multiple of 16, so
                // both images' pixels and the linear pitch must keep that alignment.
                _mm_store_si128(tiledRow, _mm_load_si128(linearRow));
            } else {
                _mm_store_si128(linearRow, _mm_load_si128(tiledRow));
            }
        }
    }
}

// The same for 2-byte pixels: a register holds two tile rows on the tiled side and the same 4 pixels of two
// linear rows on the other; values are halved on import and doubled on export.
void conversionCopyBlockGrey(uint8_t* tiled, uint8_t* linear, size_t linearPitch,
                             ConversionDirection direction) {
    for (uint32_t tile = 0; tile < 4; ++tile) {
        for (uint32_t row = 0; row < 16; row += 2) {
            auto* tiledRows = reinterpret_cast<__m128i*>(tiled + tile * 128 + row * 8);
            // Four grey pixels take 8 bytes, so the linear address of an odd tile is 8 bytes off a
            // 16-byte boundary. The linear side therefore uses half-register loads and stores,
            // which need no alignment; the tiled side advances 16 bytes per row pair and stays
            // aligned.
            uint8_t* upper = linear + row * linearPitch + tile * 8;
            uint8_t* lower = upper + linearPitch;
            if (direction == ConversionDirection::kImport) {
                __m128i pair = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(upper)),
                                                  _mm_loadl_epi64(reinterpret_cast<const __m128i*>(lower)));
                // The logical shift brings 0xFFFF to 0x7FFF and drops the lowest bit, so an import
                // followed by an export returns 0xFFFE.
                _mm_store_si128(tiledRows, _mm_srli_epi16(pair, 1));
            } else {
                __m128i pair = _mm_slli_epi16(_mm_load_si128(tiledRows), 1);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(upper), pair);
                _mm_storel_epi64(reinterpret_cast<__m128i*>(lower), _mm_unpackhi_epi64(pair, pair));
            }
        }
    }
}

// Shared body of the four linear kernels. Slot 0 is the destination either way, so the direction
// decides which slot is the tiled image. Pixel size and width are read from the tiled image alone,
// and the linear one must match them.
void conversionCopyRange(TexgenKernelCall* call, ConversionDirection direction) {
    if ((call->phase & kPhaseRange) == 0) {
        return;
    }
    TexgenKernelJob* job = call->job;
    const TexgenImage* destination = job->images[0];
    const TexgenImage* source = job->images[1];
    const TexgenImage* tiled = direction == ConversionDirection::kImport ? destination : source;
    const TexgenImage* linear = direction == ConversionDirection::kImport ? source : destination;
    if (tiled->pixels == nullptr || linear->pixels == nullptr) {
        return;
    }
    uint32_t shift = texFormatPixelShift(tiled->format);
    uint32_t log2Width = tiled->log2Width;
    // Linear rows are packed without padding: 256 pixels of 4 bytes give a pitch of 1024.
    size_t linearPitch = size_t(1) << (log2Width + shift);
    texgenForEachRangeBlock(call, [&](uint32_t column, uint32_t row) {
        uint8_t* tiledBlock = tiled->pixels + (size_t(tiledBlockPixelIndex(column, row, log2Width)) << shift);
        // Column and row count 16 x 16 blocks. With a pitch of 1024 and 4-byte pixels, block (2,
        // 1) starts at 16 * 1024 + 128 = 16512.
        uint8_t* linearBlock = linear->pixels + row * 16 * linearPitch + (size_t(column * 16) << shift);
        // Any shift other than 2 is handled as 2-byte pixels.
        if (shift == 2) {
            conversionCopyBlockRgba(tiledBlock, linearBlock, linearPitch, direction);
        } else {
            conversionCopyBlockGrey(tiledBlock, linearBlock, linearPitch, direction);
        }
    });
}

// ---- block format conversion ----

// Rounded-down (c0 + c1 + c2 + 1) / 3 of a 4-byte pixel; alpha ignored.
inline uint32_t conversionGreyOfRgb(const uint8_t* pixel) {
    // Adding 1 before the division rounds the mean to nearest: a sum of 4 gives 1, a sum of 5
    // gives 2. The largest sum, 765, gives 255, so the result fits a byte.
    return (uint32_t(pixel[0]) + pixel[1] + pixel[2] + 1) / 3;
}

void conversionToGrey8(uint8_t* out, const uint8_t* in, uint32_t sourceKey) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        if (sourceKey == kTexFormatGrey16) {
            uint16_t value;
            std::memcpy(&value, in + i * 2, 2);
            out[i] = static_cast<uint8_t>(value >> 8);
        } else {
            out[i] = static_cast<uint8_t>(conversionGreyOfRgb(in + i * 4));
        }
    }
}

void conversionToGrey16(uint8_t* out, const uint8_t* in) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        // Multiplying by 257 repeats the byte in both halves, so 0 stays 0 and 255 becomes 65535.
        auto value = static_cast<uint16_t>(conversionGreyOfRgb(in + i * 4) * 257);
        std::memcpy(out + i * 2, &value, 2);
    }
}

void conversionToRgba8(uint8_t* out, const uint8_t* in, uint32_t sourceKey, bool sourceFullRange) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint8_t grey;
        if (sourceKey == kTexFormatGrey8) {
            grey = in[i];
        } else {
            uint16_t value;
            std::memcpy(&value, in + i * 2, 2);
            // Both shifts end at 8 bits: 0xFFFF >> 8 and 0x7FFF >> 7 are each 255. The cast keeps
            // only the low byte, so a value above 0x7FFF would wrap in the 15-bit case.
            grey = static_cast<uint8_t>(sourceFullRange ? value >> 8 : value >> 7);
        }
        out[i * 4 + 0] = grey;
        out[i * 4 + 1] = grey;
        out[i * 4 + 2] = grey;
        out[i * 4 + 3] = 255;
    }
}

void conversionToRgba16(uint8_t* out, const uint8_t* in, uint32_t sourceKey) {
    for (uint32_t i = 0; i < kBlockPixels; ++i) {
        uint16_t channels[4];
        if (sourceKey == kTexFormatGrey16) {
            uint16_t value;
            std::memcpy(&value, in + i * 2, 2);
            channels[0] = channels[1] = channels[2] = value;
            channels[3] = 0xFFFF;
        } else {
            for (uint32_t c = 0; c < 4; ++c) {
                // Alpha is widened like the colours here, whereas a grey source gets opaque alpha.
                channels[c] = static_cast<uint16_t>(in[i * 4 + c] * 257);
            }
        }
        std::memcpy(out + i * 8, channels, 8);
    }
}

} // namespace

void importLinearGrey16(TexgenKernelCall* call) {
    conversionCopyRange(call, ConversionDirection::kImport);
}
void importLinearRgba8(TexgenKernelCall* call) {
    conversionCopyRange(call, ConversionDirection::kImport);
}
void exportLinearGrey16(TexgenKernelCall* call) {
    conversionCopyRange(call, ConversionDirection::kExport);
}
void exportLinearRgba8(TexgenKernelCall* call) {
    conversionCopyRange(call, ConversionDirection::kExport);
}

// Converts one block per call, reading the source image's own pixels and writing through
// blockData[0]. Format pairs without a case below leave the output block untouched.
void convertBlockFormat(TexgenKernelCall* call) {
    if ((call->phase & kPhaseBlock) == 0) {
        return;
    }
    const TexgenImage* destination = call->job->images[0];
    const TexgenImage* source = call->job->images[1];
    uint8_t* out = call->blockData[0];
    if (out == nullptr || source->pixels == nullptr) {
        return;
    }
    uint32_t sourceShift = texFormatPixelShift(source->format);
    // Blocks are stored row after row, each as one contiguous run of pixels. With 4 block columns,
    // row 1 and column 2 give block 6, which starts at pixel 6 * kBlockPixels.
    size_t blockIndex = size_t(call->blockRow) * tiledBlockColumns(source->log2Width) + call->blockColumn;
    const uint8_t* in = source->pixels + ((blockIndex * kBlockPixels) << sourceShift);
    uint32_t a = destination->format & kTexFormatVariantKeyMask;
    uint32_t b = source->format & kTexFormatVariantKeyMask;
    if (a == b && a <= kTexFormatRgba16) {
        // Here the key also serves as the log2 of the bytes per pixel, which is why keys above
        // kTexFormatRgba16 are kept out. memmove permits the output to overlap the source block.
        std::memmove(out, in, size_t(kBlockPixels) << a);
        return;
    }
    switch (a) {
    case kTexFormatGrey8:
        if (b == kTexFormatGrey16 || b == kTexFormatRgba8) {
            conversionToGrey8(out, in, b);
        }
        break;
    case kTexFormatGrey16:
        if (b == kTexFormatRgba8) {
            conversionToGrey16(out, in);
        }
        break;
    case kTexFormatRgba8:
        if (b == kTexFormatGrey8 || b == kTexFormatGrey16) {
            // The flag is tested on the full format word, since b holds only the masked key.
            conversionToRgba8(out, in, b, (source->format & kTexFormatHostForm) != 0);
        }
        break;
    case kTexFormatRgba16:
        if (b == kTexFormatGrey16 || b == kTexFormatRgba8) {
            conversionToRgba16(out, in, b);
        }
        break;
    default:
        break;
    }
}

} // namespace vireo
