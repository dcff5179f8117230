// Covers the directional warp kernels: random sources and maps with random displacements (left, right, up,
// down, several pixels and fractions), wrap and clamp per axis, against the test's model in plain pixel
// coordinates (X = trunc(m dx) + 65536 x, the pixel X >> 16 wrapped or held, the fraction's top 8 bits, the
// grey and colour blends of the formula); the edge cases: a move of 16 pixels to the left with wrap and
// with clamp, a half-pixel move averaging two neighbours (the grey weight 1/2 + 1/512), a zero map
// reproducing the source, and displacements that are not numbers or are infinite staying inside the source (a
// clamped one far above a wide source landing on its first row).

#include "proctex/kernels/DirectionalWarpKernels.h"

#include "support/TexgenKernelModel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace vireo {
namespace {

// One axis of the model: the pixel and the 8-bit fraction of a 16.16 position, and the pixel after it.
struct WarpModelAxis {
    uint32_t pixel;
    uint32_t next;
    uint32_t fraction;
};

WarpModelAxis warpModelAxis(int64_t position, uint32_t side, bool clamp) {
    if (clamp) {
        position = std::clamp<int64_t>(position, 0, int64_t(side) * 65536 - 1);
    }
    int64_t pixel = position >> 16; // floor
    WarpModelAxis axis;
    axis.pixel = uint32_t(pixel & (side - 1));
    axis.next = clamp ? std::min(axis.pixel + 1, side - 1) : (axis.pixel + 1) & (side - 1);
    axis.fraction = uint32_t((position >> 8) & 0xFF);
    return axis;
}

int64_t warpModelTruncate(float value) {
    if (std::isnan(value)) {
        return 0;
    }
    return int64_t(std::clamp(std::trunc(double(value)), -2147483648.0, 2147483647.0));
}

ModelImage directionalWarpModel(const ModelImage& source, const ModelImage& map, float dx, float dy,
                                uint32_t hint) {
    ModelImage out(map.width, map.height, source.channels);
    for (uint32_t y = 0; y < map.height; ++y) {
        for (uint32_t x = 0; x < map.width; ++x) {
            float m = float(map.at(x, y, 0));
            WarpModelAxis ax = warpModelAxis(warpModelTruncate(m * dx) + int64_t(x) * 65536, source.width,
                                             (hint & kTileClampX) != 0);
            WarpModelAxis ay = warpModelAxis(warpModelTruncate(m * dy) + int64_t(y) * 65536, source.height,
                                             (hint & kTileClampY) != 0);
            for (uint32_t c = 0; c < source.channels; ++c) {
                int64_t p00 = source.at(ax.pixel, ay.pixel, c), p10 = source.at(ax.next, ay.pixel, c);
                int64_t p01 = source.at(ax.pixel, ay.next, c), p11 = source.at(ax.next, ay.next, c);
                int64_t g = ay.fraction * 257;
                if (source.channels == 1) {
                    int64_t f = ax.fraction * 257;
                    auto lerp = [](int64_t a, int64_t b, int64_t w) {
                        return a - a * w / 65536 + b * w / 65536;
                    };
                    out.at(x, y, c) = int32_t(lerp(lerp(p00, p10, f), lerp(p01, p11, f), g));
                } else {
                    int64_t top = 256 * p00 + (p10 - p00) * ax.fraction;
                    int64_t bottom = 256 * p01 + (p11 - p01) * ax.fraction;
                    // Floor divisions: both products are non-negative.
                    int64_t value = (top - top * g / 65536 + bottom * g / 65536) >> 8;
                    out.at(x, y, c) = int32_t(std::clamp<int64_t>(value, 0, 255));
                }
            }
        }
    }
    return out;
}

uint32_t warpFloatBits(float value) {
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

void directionalWarpRun(KernelTestImage* destination, KernelTestImage* source, KernelTestImage* map, float dx,
                        float dy, uint32_t hint) {
    bool grey = (source->image.format & kTexFormatSizeMask) == kTexFormatGrey16;
    KernelTestJob job(kKernelFamilyDirectionalWarp + (grey ? 1 : 2),
                      grey ? warpDirectionalGrey16 : warpDirectionalRgba8, &destination->image,
                      &source->image, &map->image);
    job.job.params[kDirectionalWarpDx] = warpFloatBits(dx);
    job.job.params[kDirectionalWarpDy] = warpFloatBits(dy);
    job.job.hint = hint;
    runKernelTestJob(&job.job, true);
}

TEST(DirectionalWarpKernelsTest, RandomImagesMatchTheModelInBothFormatsAndEveryAddressing) {
    std::mt19937 random(125);
    // Displacements per unit of map value (1/65536 pixel): up to about 20 pixels at the largest map value.
    const float kMoves[][2] = {
        {40.0f, 0.0f}, {-40.0f, 13.5f}, {3.25f, -27.0f}, {0.7f, 0.3f}, {-11.0f, -39.0f}};
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (uint32_t hint = 0; hint < 4; ++hint) {
            for (const auto& move : kMoves) {
                SCOPED_TRACE(testing::Message() << "format " << int(format) << " hint " << hint << " move "
                                                << move[0] << ", " << move[1]);
                KernelTestImage source(6, 5, format), map(6, 5, kTexFormatGrey16), destination(6, 5, format);
                source.fillRandom(random());
                map.fillRandom(random());
                directionalWarpRun(&destination, &source, &map, move[0], move[1], hint);
                EXPECT_TRUE(imageEqualsModel(destination, directionalWarpModel(modelOf(source), modelOf(map),
                                                                               move[0], move[1], hint)));
            }
        }
    }
}

void warpFillMap(KernelTestImage* map, uint16_t value) {
    for (uint32_t y = 0; y < map->height(); ++y) {
        for (uint32_t x = 0; x < map->width(); ++x) {
            map->setGrey(x, y, value);
        }
    }
}

TEST(DirectionalWarpKernelsTest, SixteenPixelsLeftWrapsTheLeftPartInOrRepeatsTheLastColumn) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        KernelTestImage source(6, 5, format), map(6, 5, kTexFormatGrey16);
        source.fillRandom(9);
        warpFillMap(&map, 16384); // 16384 x 64 = 16 x 65536
        KernelTestImage wrapped(6, 5, format), clamped(6, 5, format);
        directionalWarpRun(&wrapped, &source, &map, 64.0f, 0.0f, 0);
        directionalWarpRun(&clamped, &source, &map, 64.0f, 0.0f, kTileClampX);
        ModelImage s = modelOf(source), w = modelOf(wrapped), c = modelOf(clamped);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 64; ++x) {
                for (uint32_t k = 0; k < s.channels; ++k) {
                    ASSERT_EQ(w.at(x, y, k), s.at((x + 16) % 64, y, k)) << x << " " << y;
                    ASSERT_EQ(c.at(x, y, k), s.at(std::min(x + 16, 63u), y, k)) << x << " " << y;
                }
            }
        }
    }
}

TEST(DirectionalWarpKernelsTest, AHalfPixelMoveAveragesTwoNeighbours) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        KernelTestImage source(5, 5, format), map(5, 5, kTexFormatGrey16), destination(5, 5, format);
        source.fillRandom(10);
        warpFillMap(&map, 32768 / 2); // 16384 x 2 = half of 65536
        directionalWarpRun(&destination, &source, &map, 2.0f, 0.0f, 0);
        ModelImage s = modelOf(source), d = modelOf(destination);
        for (uint32_t y = 0; y < 32; ++y) {
            for (uint32_t x = 0; x < 32; ++x) {
                for (uint32_t k = 0; k < s.channels; ++k) {
                    // The grey weight of fraction 128 is 128 x 257 / 65536 = 1/2 + 1/512.
                    int32_t a = s.at(x, y, k), b = s.at((x + 1) % 32, y, k);
                    double mean = (a + b) / 2.0;
                    double slack = s.channels == 1 ? std::abs(b - a) / 512.0 + 1.0 : 0.5;
                    ASSERT_LE(std::abs(d.at(x, y, k) - mean), slack) << x << " " << y << " " << a << " " << b;
                }
            }
        }
    }
}

TEST(DirectionalWarpKernelsTest, AZeroMapReproducesTheSource) {
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (uint32_t hint = 0; hint < 4; ++hint) {
            KernelTestImage source(5, 6, format), map(5, 6, kTexFormatGrey16), destination(5, 6, format);
            source.fillRandom(hint + 20);
            directionalWarpRun(&destination, &source, &map, 1e9f, -1e9f, hint);
            EXPECT_EQ(std::memcmp(destination.data(), source.data(), source.bytes()), 0) << hint;
        }
    }
}

TEST(DirectionalWarpKernelsTest, DisplacementsThatAreNotNumbersOrInfiniteStayInsideTheSource) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float kMoves[][2] = {{nan, nan}, {inf, -inf}, {-inf, inf}, {3e38f, -3e38f}};
    for (TexPixelFormat format : {kTexFormatGrey16, kTexFormatRgba8}) {
        for (uint32_t hint = 0; hint < 4; ++hint) {
            for (const auto& move : kMoves) {
                SCOPED_TRACE(testing::Message() << "format " << int(format) << " hint " << hint << " move "
                                                << move[0] << ", " << move[1]);
                KernelTestImage source(5, 5, format), map(5, 5, kTexFormatGrey16), destination(5, 5, format);
                source.fillRandom(hint + 30);
                map.fillRandom(hint + 31);
                directionalWarpRun(&destination, &source, &map, move[0], move[1], hint);
                EXPECT_TRUE(imageEqualsModel(destination, directionalWarpModel(modelOf(source), modelOf(map),
                                                                               move[0], move[1], hint)));
            }
        }
    }
    // Held at their edges: an infinite move right in clamp mode shows the last column wherever the map is
    // not 0, and a move that is not a number shows the source.
    KernelTestImage source(5, 5, kTexFormatGrey16), map(5, 5, kTexFormatGrey16),
        destination(5, 5, kTexFormatGrey16);
    source.fillRandom(40);
    warpFillMap(&map, 1);
    directionalWarpRun(&destination, &source, &map, inf, 0.0f, kTileClampX | kTileClampY);
    EXPECT_EQ(destination.grey(3, 7), source.grey(31, 7));
    directionalWarpRun(&destination, &source, &map, nan, nan, 0);
    EXPECT_EQ(std::memcmp(destination.data(), source.data(), source.bytes()), 0);
    // Far above a source 256 wide, clamped: the first row, not the last (the tiled y word of a position
    // 32768 rows up does not fit 32 bits).
    KernelTestImage wide(8, 4, kTexFormatGrey16), wideMap(8, 4, kTexFormatGrey16),
        wideOut(8, 4, kTexFormatGrey16);
    wide.fillRandom(41);
    warpFillMap(&wideMap, 1);
    directionalWarpRun(&wideOut, &wide, &wideMap, 0.0f, -inf, kTileClampX | kTileClampY);
    EXPECT_TRUE(imageEqualsModel(wideOut, directionalWarpModel(modelOf(wide), modelOf(wideMap), 0.0f, -inf,
                                                               kTileClampX | kTileClampY)));
    EXPECT_EQ(wideOut.grey(100, 9), wide.grey(100, 0));
}

} // namespace
} // namespace vireo
