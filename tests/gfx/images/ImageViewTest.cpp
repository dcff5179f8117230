// Image views: the data invariant, sub-views clipped at every edge, storage kept or replaced by
// reallocate, conversions between views, fills under channel masks, flips, clipped blits against a
// reference, mip chains of images and volumes, and the block and edge helpers of the upload paths
// (padded block rows clipped to their destination, sized by the format's own blocks or, for a format
// without whole blocks, by its storage size, edges of an empty used area, colour scaled by alpha).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx/images/ImageView.h"

namespace vireo {
namespace {

// An owning RGBA view whose pixel (x, y) holds bytes x, y, 7, 200.
struct OwnedImage {
    ImageView view;
    OwnedImage(int32_t w, int32_t h, TextureFormat format = kTextureFormatR8G8B8A8) {
        view.initWithStorage(w, h, format);
    }
    // ImageView is released by an explicit call, so this wrapper ties the storage to a scope, also
    // when an ASSERT leaves the test early.
    ~OwnedImage() { view.releaseStorage(); }
    // Two wrappers around one view would release the same storage twice.
    OwnedImage(const OwnedImage&) = delete;
    OwnedImage& operator=(const OwnedImage&) = delete;

    // Writes four bytes a pixel, so it suits only 4-byte formats. Coordinates are cut to a byte
    // and repeat beyond 255.
    void fillPattern() {
        for (int32_t y = 0; y < view.height; ++y)
            for (int32_t x = 0; x < view.width; ++x) {
                uint8_t* p = view.data + y * view.pitch + x * 4;
                p[0] = uint8_t(x);
                p[1] = uint8_t(y);
                p[2] = 7;
                p[3] = 200;
            }
    }
    // Reads the four bytes as one little-endian word: pixel (3, 2) of the pattern is 0xC8070203,
    // with x in the lowest byte.
    uint32_t at(int32_t x, int32_t y) const {
        uint32_t v;
        std::memcpy(&v, view.data + y * view.pitch + x * 4, 4);
        return v;
    }
};

TEST(ImageViewTest, OnlyImageFormatsWithAPositiveSizeKeepTheirData) {
    uint8_t pixels[64] = {};
    ImageView view;
    // A block format has no single pixels to address, so the view drops the pointer it is given;
    // so does the zero width below.
    view.init(4, 4, 16, kTextureFormatDxt1, pixels);
    EXPECT_EQ(view.data, nullptr);
    view.init(0, 4, 16, kTextureFormatR8G8B8A8, pixels);
    EXPECT_EQ(view.data, nullptr);
    view.init(4, 4, 16, kTextureFormatR8G8B8A8, pixels);
    EXPECT_EQ(view.data, pixels);
    // The same rule holds for a view that makes its own storage: this format leaves it without
    // data.
    OwnedImage none(4, 4, kTextureFormatUnorm16);
    EXPECT_EQ(none.view.data, nullptr);
}

// The requested rectangle, then the expected size and the corner, in pixels, at which the part
// must start.
struct SubViewCase {
    int32_t x, y, w, h;
    int32_t width, height, offsetX, offsetY;
};

class ImageSubViewTest : public ::testing::TestWithParam<SubViewCase> {};

TEST_P(ImageSubViewTest, TheRectangleIsClippedToTheView) {
    const SubViewCase& c = GetParam();
    OwnedImage image(8, 8);
    const ImageView part = image.view.getSubView(c.x, c.y, c.w, c.h);
    EXPECT_EQ(part.width, c.width);
    EXPECT_EQ(part.height, c.height);
    // A part keeps the pitch of its parent, because its rows still lie in the parent's storage.
    EXPECT_EQ(part.pitch, image.view.pitch);
    // An empty part has a null pointer, so its expected offset is not looked at.
    if (c.width > 0 && c.height > 0)
        EXPECT_EQ(part.data, image.view.data + c.offsetY * image.view.pitch + c.offsetX * 4);
    else
        EXPECT_EQ(part.data, nullptr);
}

// A negative corner moves to 0 without shortening the size: (-10, 0) with 5 x 4 still gives 5 x 4
// at the origin. Then the size is cut at the far edge: from (6, 6) only 2 x 2 of 10 x 10 remain.
// Starting at 9 in a width of 8 leaves width 0.
INSTANTIATE_TEST_SUITE_P(
    Edges, ImageSubViewTest,
    ::testing::Values(SubViewCase{-5, 2, 10, 10, 8, 6, 0, 2}, // the size runs from the clamped corner
                      SubViewCase{2, -3, 3, 5, 3, 5, 2, 0}, SubViewCase{6, 6, 10, 10, 2, 2, 6, 6},
                      SubViewCase{1, 1, 3, 2, 3, 2, 1, 1}, SubViewCase{9, 0, 4, 4, 0, 4, 8, 0},
                      SubViewCase{-10, 0, 5, 4, 5, 4, 0, 0}, SubViewCase{2, 2, 0, 0, 0, 0, 2, 2}));

TEST(ImageViewTest, ReallocateKeepsStorageThatIsLargeEnough) {
    OwnedImage image(4, 4);
    uint8_t* storage = image.view.data;
    // 8 x 2 and 4 x 4 pixels both take 64 bytes, so the storage stays in place and only size and
    // pitch change.
    image.view.reallocate(8, 2, kTextureFormatR8G8B8A8, true);
    EXPECT_EQ(image.view.data, storage);
    EXPECT_EQ(image.view.pitch, 32);
    image.view.reallocate(4, 4, kTextureFormatR8G8B8A8, false);
    EXPECT_EQ(image.view.data, storage);
    // 8 x 4 pixels need 128 bytes, more than the 64 held. The test asks only for a non-null
    // pointer, as an allocator is free to return any address.
    image.view.reallocate(8, 4, kTextureFormatR8G8B8A8, false);
    EXPECT_NE(image.view.data, nullptr);
    EXPECT_EQ(image.view.width, 8);
    // A block format leaves the view without data, as it does in init.
    image.view.reallocate(8, 4, kTextureFormatDxt5, false);
    EXPECT_EQ(image.view.data, nullptr);
}

TEST(ImageViewTest, ConvertToChangesTheLayoutAndKeepsThePixels) {
    OwnedImage image(3, 2);
    image.fillPattern();
    image.view.convertTo(3, 2, kTextureFormatA8R8G8B8, kPixelScaleNone);
    ASSERT_EQ(image.view.format, kTextureFormatA8R8G8B8);
    // Pixel (2, 1) held R, G, B, A = 2, 1, 7, 200. The new format stores alpha first in memory, so
    // the same channels now read 200, 2, 1, 7.
    const uint8_t* p = image.view.data + 1 * image.view.pitch + 2 * 4;
    EXPECT_EQ(p[0], 200);
    EXPECT_EQ(p[1], 2);
    EXPECT_EQ(p[2], 1);
    EXPECT_EQ(p[3], 7);
    // The format stays and the size doubles, which already counts as a change. The last pixel (5,
    // 3) comes from source pixel (2, 1), whose red is 2.
    image.view.convertIfChanged(6, 4, kTextureFormatA8R8G8B8, kPixelScaleNearest);
    EXPECT_EQ(image.view.width, 6);
    EXPECT_EQ(image.view.data[3 * image.view.pitch + 5 * 4 + 1], 2);
}

TEST(ImageViewTest, FillWritesOnlyTheMaskedChannels) {
    OwnedImage image(3, 3);
    image.fillPattern();
    // The colour is given as R, G, B, A bytes whatever the format of the view, so an A8 view takes
    // the 40.
    const uint8_t colour[4] = {10, 20, 30, 40};
    image.view.fill(colour, kPixelFillAlpha);
    // The word reads from alpha down to red: 0x28 is the new alpha 40, while 7, 1 and 2 are still
    // the pattern. The colour fill then replaces these three by 30, 20 and 10.
    EXPECT_EQ(image.at(2, 1), 0x28070102u);
    image.view.fill(colour, kPixelFillColour);
    EXPECT_EQ(image.at(2, 1), 0x281E140Au);
    OwnedImage alphaOnly(2, 2, kTextureFormatA8);
    alphaOnly.view.fill(colour, kPixelFillColour | kPixelFillAlpha);
    EXPECT_EQ(alphaOnly.view.data[3], 40);
}

TEST(ImageViewTest, FlipReversesTheRows) {
    // One row stays as it is, four rows swap in pairs, and five leave the middle row in place.
    for (int32_t height : {1, 4, 5}) {
        OwnedImage image(3, height);
        image.fillPattern();
        image.view.flipVertically();
        for (int32_t y = 0; y < height; ++y)
            EXPECT_EQ(image.view.data[y * image.view.pitch + 1], uint8_t(height - 1 - y));
    }
}

// The placement of the source in the destination, which may start outside it, and the source size.
struct BlitCase {
    int32_t x, y, w, h;
};

class ImageBlitTest : public ::testing::TestWithParam<BlitCase> {};

TEST_P(ImageBlitTest, APlacedImageIsClippedToTheDestination) {
    const BlitCase& c = GetParam();
    OwnedImage source(c.w, c.h);
    if (source.view.data)
        source.fillPattern();
    OwnedImage destination(6, 5, kTextureFormatA8R8G8B8);
    // Marks every destination byte, so that a pixel outside the placed image can be checked as
    // untouched.
    std::memset(destination.view.data, 0xCD, size_t(destination.view.pitch * destination.view.height));
    destination.view.blitFrom(c.x, c.y, source.view);
    for (int32_t y = 0; y < 5; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // The expected picture is worked out for each pixel without any clipping arithmetic.
            // Source bytes sx, sy, 7, 200 in R, G, B, A order become 200, sx, sy, 7 with alpha
            // first, which is the word built below.
            const int32_t sx = x - c.x, sy = y - c.y;
            const bool inside = source.view.data && sx >= 0 && sy >= 0 && sx < c.w && sy < c.h;
            const uint32_t expected =
                inside ? (uint32_t(7) << 24 | uint32_t(sy) << 16 | uint32_t(sx) << 8 | 200) : 0xCDCDCDCDu;
            EXPECT_EQ(destination.at(x, y), expected) << x << "," << y;
        }
}

// The destination is 6 x 5. The placements lie inside it, cross the top left and bottom right
// corners, span its full width or height, only touch the right, left or bottom edge from outside,
// or cover all of it.
INSTANTIATE_TEST_SUITE_P(Placements, ImageBlitTest,
                         ::testing::Values(BlitCase{1, 1, 3, 2}, BlitCase{-2, -1, 4, 3}, BlitCase{4, 3, 5, 5},
                                           BlitCase{-3, 2, 12, 2}, BlitCase{2, -4, 2, 12},
                                           BlitCase{6, 0, 2, 2}, BlitCase{-2, 0, 2, 2}, BlitCase{0, 5, 2, 2},
                                           BlitCase{-1, -1, 8, 7}));

TEST(ImageViewTest, VolumeMipLevelsAverageSlicePairs) {
    std::vector<uint8_t> chain(computeMipChainOffset(4, 4, kTextureFormatA8, 3) * 2 + 16, 0);
    // Two 4 x 4 slices of one byte a pixel lie one after the other, so the next level starts at
    // byte 32 with a single 2 x 2 slice. The average of 0x10 and 0x30 is 0x20.
    std::memset(chain.data(), 0x10, 16);
    std::memset(chain.data() + 16, 0x30, 16);
    generateMipChain(chain.data(), 4, 4, 2, kTextureFormatA8);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(chain[size_t(32 + i)], 0x20);
    // The 1 x 1 level. The depth is already 1 here, so only width and height are halved.
    EXPECT_EQ(chain[36], 0x20);
}

TEST(ImageViewTest, MipChainOfAnImageFiltersEachLevel) {
    std::vector<uint8_t> chain(computeMipChainSize(4, 4, kTextureFormatA8) + 16, 0);
    // Columns alternate between 0 and 100, so each 2 x 2 group holds two of both and averages 50,
    // whichever level 1 pixel it feeds.
    for (int i = 0; i < 16; ++i)
        chain[size_t(i)] = uint8_t(i % 2 ? 100 : 0);
    generateMipChain(chain.data(), 4, 4, 1, kTextureFormatA8);
    for (int i = 16; i < 20; ++i)
        EXPECT_EQ(chain[size_t(i)], 50);
    std::vector<uint8_t> blocks(64, 0xAB);
    // Blocks cannot be averaged byte by byte, so a block format leaves the chain as it was.
    generateMipChain(blocks.data(), 4, 4, 1, kTextureFormatDxt1);
    for (uint8_t b : blocks)
        EXPECT_EQ(b, 0xAB);
}

TEST(ImageViewTest, PaddedBlockRowsStayInsideTheDestination) {
    std::vector<uint8_t> source(8 * 3 * 2, 0x11);
    std::vector<uint8_t> destination(8 * 4 * 3 + 8, 0xEE);
    // The source is 3 x 2 blocks and the destination 4 x 3, at 8 bytes a block. Each destination
    // row of 32 bytes takes 24 from the source, and the fourth block as well as the whole third
    // row become 0 instead of keeping the 0xEE.
    copyBlockRowsPadded(kTextureFormatDxt1, source.data(), 12, 8, destination.data(), 16, 12, true);
    for (size_t i = 0; i < 96; ++i)
        EXPECT_EQ(destination[i], (i % 32 < 24 && i < 64) ? 0x11 : 0) << i;
    // A source wider and taller than the destination is clipped, not written past it.
    std::vector<uint8_t> wide(8 * 8 * 8, 0x22), narrow(8 * 2 * 2 + 8, 0xEE);
    // Here 8 x 8 blocks meet a destination of 2 x 2, which is 32 bytes; the 8 bytes behind them
    // must keep their marks.
    copyBlockRowsPadded(kTextureFormatDxt1, wide.data(), 32, 32, narrow.data(), 8, 8, true);
    for (size_t i = 0; i < 32; ++i)
        EXPECT_EQ(narrow[i], 0x22);
    for (size_t i = 32; i < narrow.size(); ++i)
        EXPECT_EQ(narrow[i], 0xEE);
}

// Formats whose blocks are not 8-byte or 16-byte 4 x 4 blocks: what the copy writes stays inside the
// destination level's storage size, whatever the pixel sides.
TEST(ImageViewTest, PaddedBlockRowsOfOtherBlockFormatsStayInsideTheLevel) {
    struct Case {
        TextureFormat format;
        int32_t sourceWidth, sourceHeight, destinationWidth, destinationHeight;
        // The bytes of one block row of the source and of the destination (0: no block rows).
        size_t sourceRow, destinationRow;
        size_t sourceBytes, destinationBytes;
    };
    const Case cases[] = {
        // 8 x 8 blocks of 16 bytes: three blocks across the source, four across the destination.
        {kTextureFormatBlock8x8Rgb, 18, 3, 32, 4, 3 * 16, 4 * 16, 3 * 16, 4 * 16},
        // 12 x 12 blocks: two rows of two blocks into a row of one.
        {kTextureFormatBlock12x12Rgba, 13, 13, 8, 8, 2 * 16, 16, 4 * 16, 16},
        // 4 bits a pixel, at least 8 x 8: no block rows, the storage is the pixel area.
        {kTextureFormatBits4Rgb, 12, 12, 16, 16, 0, 0, 12 * 12 / 2, 16 * 16 / 2},
    };
    for (const Case& c : cases) {
        // The hand-written sizes are compared with the library's first, because the buffers and
        // the expected positions below are built from them.
        ASSERT_EQ(computeImageStorageSize(c.sourceWidth, c.sourceHeight, c.format), c.sourceBytes);
        ASSERT_EQ(computeImageStorageSize(c.destinationWidth, c.destinationHeight, c.format),
                  c.destinationBytes);
        std::vector<uint8_t> source(c.sourceBytes);
        // Source bytes run from 1 to 200, so a copied byte can be mistaken neither for the zero
        // padding nor for the 0xEE marks.
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = uint8_t(1 + i % 200);
        std::vector<uint8_t> destination(c.destinationBytes + 256, 0xEE);
        copyBlockRowsPadded(c.format, source.data(), c.sourceWidth, c.sourceHeight, destination.data(),
                            c.destinationWidth, c.destinationHeight, true);
        for (size_t i = 0; i < c.destinationBytes; ++i) {
            uint8_t expected = 0;
            // Without block rows the copy is one run: the 72 source bytes come first and the rest
            // of the 128 is zero.
            if (c.destinationRow == 0) {
                expected = i < c.sourceBytes ? source[i] : 0;
            } else {
                // Finds the destination byte's block row and its place in it, then the same place
                // in the source. Byte 50 of the 8 x 8 case is column 50, past the 48 source bytes,
                // so it must be 0.
                const size_t row = i / c.destinationRow, column = i % c.destinationRow;
                const size_t from = row * c.sourceRow + column;
                expected = column < c.sourceRow && from < c.sourceBytes ? source[from] : 0;
            }
            EXPECT_EQ(destination[i], expected) << c.format << " byte " << i;
        }
        for (size_t i = c.destinationBytes; i < destination.size(); ++i)
            ASSERT_EQ(destination[i], 0xEE) << c.format << " byte " << i << " past the level";
    }
}

TEST(ImageViewTest, Dxt1BlocksBecomeOpaqueDxt5Blocks) {
    std::vector<uint8_t> source(8 * 2, 0);
    for (size_t i = 0; i < source.size(); ++i)
        source[i] = uint8_t(i + 1);
    std::vector<uint8_t> destination(48, 0);
    // The result is 48: a destination 12 pixels wide has three DXT5 blocks of 16 bytes in a row,
    // though the source fills only two.
    EXPECT_EQ(expandDxt1BlocksToOpaqueDxt5(source.data(), 8, 4, destination.data(), 12), 48);
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(destination[size_t(b * 16 + i)], i < 8 ? 0xFF : source[size_t(b * 8 + i - 8)]);
    EXPECT_EQ(destination[40], 0);
}

TEST(ImageViewTest, EdgesReplicateTheLastValidPixelAndRow) {
    OwnedImage image(4, 3);
    image.fillPattern();
    // Only the top left 2 x 2 pixels count as used. Columns 2 and 3 repeat column 1, and row 2
    // repeats row 1 including its widened part, so the corner (3, 2) equals (1, 1).
    replicateImageEdges(image.view, 2, 2);
    EXPECT_EQ(image.at(3, 0), image.at(1, 0));
    EXPECT_EQ(image.at(3, 2), image.at(1, 1));
    EXPECT_EQ(image.at(0, 2), image.at(0, 1));
    // An empty used area reads nothing before the image.
    OwnedImage untouched(4, 3);
    untouched.fillPattern();
    // With a used width or height of 0 there is no last pixel or row to repeat, so the call must
    // change nothing.
    replicateImageEdges(untouched.view, 0, 3);
    replicateImageEdges(untouched.view, 3, 0);
    EXPECT_EQ(untouched.at(3, 2), 0xC8070203u);
}

TEST(ImageViewTest, ColourIsScaledByEightTimesAlphaOverFiveTen) {
    // Each colour field becomes min(255, c x 8a x 0x80808081 >> 40), and alpha 0xFF.
    const PixelFormatDescriptor rgba = pixelFormatDescriptorForTextureFormat(kTextureFormatR8G8B8A8);
    uint8_t pixels[16] = {0xFF, 0x40, 0x00, 0x80, 200, 30, 255, 16, 255, 255, 255, 255, 90, 60, 30, 0};
    // The factor works out as c x 8a / 510 rounded down: 64 with alpha 128 gives 128, and 30 with
    // alpha 16 gives 7. Alpha 64 roughly keeps a colour and anything too large stops at 255. Alpha
    // 0 turns the colour black, yet the pixel still ends up opaque.
    scaleColourByAlpha(4, 1, pixels, 16, rgba);
    const uint8_t expected[16] = {0xFF, 0x80, 0x00, 0xFF, 50, 7, 64, 255, 255, 255, 255, 255, 0, 0, 0, 255};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i], expected[i]) << i;
}

} // namespace
} // namespace vireo
