// ImageView operations, mip generation and the block and edge helpers of the upload paths.

#include "gfx/images/ImageView.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/memory/MemoryManager.h"

namespace vireo {

namespace {

// The one gate for non-null pixels: init, initWithStorage and reallocate go through it, so the
// other operations need to test only data before they touch a view.
bool imageKeepsData(int32_t width, int32_t height, TextureFormat format) {
    return width > 0 && height > 0 && isImageViewFormat(format);
}

// Both factors must be positive, since a negative one would turn into a huge size_t. They are
// widened before the product, which a 32-bit multiplication could overflow.
uint8_t* imageAllocate(int32_t pitch, int32_t height) {
    return static_cast<uint8_t*>(
        VIREO_MALLOC(kMemLabelImage, size_t(pitch) * size_t(height) + size_t(kImageStorageSpareBytes)));
}

// One level step of a volume: pairs of slices scaled down and averaged byte by byte.
void imageShrinkVolumeLevel(uint8_t* level, int32_t w, int32_t h, int32_t d, uint8_t* next, int32_t nw,
                            int32_t nh, int32_t nd, TextureFormat format, uint8_t* scratch) {
    // Both levels are tightly packed, so the slice sizes come from the width and not from a pitch.
    const int32_t bpp = bytesPerPixel(format);
    const size_t sliceBytes = size_t(w) * size_t(h) * size_t(bpp);
    const size_t nextSliceBytes = size_t(nw) * size_t(nh) * size_t(bpp);
    // With d = 5 and nd = 2, slices 0 and 1 make the first result and 2 and 3 the second; slice 4
    // contributes nothing. The second test keeps the upper slice of a pair inside the level.
    for (int32_t k = 0; k < nd && 2 * k + 1 < d; ++k) {
        ImageView first, second, out, spare;
        first.init(w, h, w * bpp, format, level + sliceBytes * size_t(2 * k));
        second.init(w, h, w * bpp, format, level + sliceBytes * size_t(2 * k + 1));
        out.init(nw, nh, nw * bpp, format, next + nextSliceBytes * size_t(k));
        // The second slice of each pair is scaled into scratch, which must hold one slice of the
        // next level and is overwritten for each pair.
        spare.init(nw, nh, nw * bpp, format, scratch);
        out.copyFrom(first, kPixelScaleFiltered);
        spare.copyFrom(second, kPixelScaleFiltered);
        // The sum is formed in unsigned and so cannot wrap at 255; the shift rounds down, so 255
        // and 254 give 254.
        for (size_t i = 0; i < nextSliceBytes; ++i)
            out.data[i] = uint8_t((unsigned(out.data[i]) + unsigned(scratch[i])) >> 1);
    }
}

} // namespace

// ---- views ----

void ImageView::init(int32_t w, int32_t h, int32_t p, TextureFormat f, void* pixels) {
    width = w;
    height = h;
    pitch = p;
    format = f;
    // Size, pitch and format are recorded even when the pixels are refused. A pointer held before
    // is overwritten, not freed, so an owning view has to be released first.
    data = imageKeepsData(w, h, f) ? static_cast<uint8_t*>(pixels) : nullptr;
}

void ImageView::initWithStorage(int32_t w, int32_t h, TextureFormat f) {
    width = w;
    height = h;
    format = f;
    pitch = w * bytesPerPixel(f);
    data = imageKeepsData(w, h, f) ? imageAllocate(pitch, h) : nullptr;
}

void ImageView::reallocate(int32_t w, int32_t h, TextureFormat f, bool exact) {
    // The measure is taken from the current description, not from the original allocation. A 64 x
    // 64 view of 4-byte pixels measures 4 + 256 x 64 = 16388 and can shrink in place to 32 x 32
    // (4100), but growing back to 64 x 64 then allocates anew.
    const int64_t oldMeasure = int64_t(bytesPerPixel(format)) + int64_t(pitch) * height;
    const int32_t newPitch = w * bytesPerPixel(f);
    const int64_t newMeasure = int64_t(bytesPerPixel(f)) + int64_t(newPitch) * h;
    const bool keep = data != nullptr && imageKeepsData(w, h, f) &&
                      (exact ? oldMeasure == newMeasure : oldMeasure >= newMeasure);
    if (keep) {
        // Only the description changes here: the old bytes are neither converted nor cleared, so
        // the caller has to write the pixels again.
        width = w;
        height = h;
        format = f;
        pitch = newPitch;
        return;
    }
    // The old storage is freed before the new is allocated, so the view must own its pixels or
    // have none.
    releaseStorage();
    initWithStorage(w, h, f);
}

// Must not be called on a view that borrows its pixels, such as a sub-view. The reset makes a
// second call harmless, but other copies of the record keep the freed pointer.
void ImageView::releaseStorage() {
    if (data != nullptr)
        VIREO_FREE(kMemLabelImage, data);
    *this = ImageView{};
}

ImageView ImageView::getSubView(int32_t x, int32_t y, int32_t w, int32_t h) const {
    ImageView part;
    part.format = format;
    if (data == nullptr)
        return part;
    // The corner is clamped into the view first; the size then runs from the clamped corner, so a rectangle
    // that starts before the view keeps its full size from the view's edge.
    const int64_t left = std::clamp<int64_t>(x, 0, width);
    const int64_t top = std::clamp<int64_t>(y, 0, height);
    // The sums are 64-bit, so a large w or h cannot overflow. With width 100, x = 90 and w = 20,
    // right is 100 and the part is 10 wide.
    const int64_t right = std::min<int64_t>(left + w, width);
    const int64_t bottom = std::min<int64_t>(top + h, height);
    // The part shares the pixels and keeps the parent's pitch, so its rows step through the
    // parent's storage and it must not outlive it. A negative extent becomes 0, for which init
    // leaves data null.
    part.init(int32_t(std::max<int64_t>(right - left, 0)), int32_t(std::max<int64_t>(bottom - top, 0)), pitch,
              format, data + left * bytesPerPixel(format) + top * pitch);
    return part;
}

bool isImageSizeRepresentable(int32_t width, int32_t height) {
    if (width < 0 || height < 0 || width > INT32_MAX - 3 || height > INT32_MAX - 3)
        return false;
    // Both factors are below 2^31, so the 64-bit product cannot overflow. 8192 x 16384 is exactly
    // 2^27 and refused, while 8192 x 16383 passes; a zero side passes too, so callers that need
    // pixels test for it themselves.
    const uint64_t pixels = uint64_t(width) * uint64_t(height);
    return pixels < (uint64_t(1) << 27);
}

PixelSurface pixelSurfaceForImageView(const ImageView& view) {
    PixelSurface surface{};
    initPixelSurface(surface, view.width, view.height, view.pitch,
                     pixelFormatDescriptorForTextureFormat(view.format), view.data);
    return surface;
}

// Does nothing when either view has no pixels, and the destination then keeps its old bytes
// without any sign to the caller.
void ImageView::copyFrom(const ImageView& source, int32_t scaleMode) {
    if (data == nullptr || source.data == nullptr)
        return;
    PixelSurface to = pixelSurfaceForImageView(*this);
    const PixelSurface from = pixelSurfaceForImageView(source);
    convertPixels(to, from, scaleMode);
}

void ImageView::blitFrom(int32_t x, int32_t y, const ImageView& source) {
    if (data == nullptr || source.data == nullptr)
        return;
    PixelSurface to = pixelSurfaceForImageView(*this);
    blitPixelsClipped(to, x, y, pixelSurfaceForImageView(source));
}

void ImageView::fill(const uint8_t colour[4], uint32_t channelMask) {
    if (data == nullptr)
        return;
    // The fill word is ordered A, R, G, B from the top byte down: the bytes 11 22 33 44 (hex)
    // become 0x44112233.
    const uint32_t word =
        uint32_t(colour[3]) << 24 | uint32_t(colour[0]) << 16 | uint32_t(colour[1]) << 8 | colour[2];
    PixelSurface surface = pixelSurfaceForImageView(*this);
    fillPixelSurface(surface, word, channelMask);
}

void ImageView::flipVertically() {
    if (data == nullptr)
        return;
    PixelSurface surface = pixelSurfaceForImageView(*this);
    flipPixelsVertically(surface);
}

// The copy is made before the old pixels are released, because it reads them. ImageView has no
// destructor, so the plain assignment at the end hands the new storage over to this view. The old
// pixels are freed, so the view must own them.
void ImageView::convertTo(int32_t w, int32_t h, TextureFormat f, int32_t scaleMode) {
    ImageView converted;
    converted.initWithStorage(w, h, f);
    converted.copyFrom(*this, scaleMode);
    releaseStorage();
    *this = converted;
}

// The pitch is not compared: a view with padded rows that already has the size and format stays as
// it is.
void ImageView::convertIfChanged(int32_t w, int32_t h, TextureFormat f, int32_t scaleMode) {
    if (w != width || h != height || f != format)
        convertTo(w, h, f, scaleMode);
}

// ---- mip chains ----

void generateMipChain(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, TextureFormat format) {
    // The caller's buffer must hold the whole chain, level after level without padding. For 4 x 4
    // x 1 at 4 bytes per pixel, the 2 x 2 level starts at byte 64 and the 1 x 1 level at byte 80.
    if (pixels == nullptr || !isImageViewFormat(format) || width <= 0 || height <= 0 || depth <= 0)
        return;
    const int32_t bpp = bytesPerPixel(format);
    const int32_t levels = computeMipCount(width, height, depth);
    uint8_t* scratch = nullptr;
    if (depth >= 2) {
        // Sized for a slice of level 1, the largest that is ever averaged; the smaller levels
        // reuse the same buffer.
        const int32_t nw = std::max(width / 2, 1), nh = std::max(height / 2, 1);
        scratch =
            static_cast<uint8_t*>(VIREO_MALLOC(kMemLabelImage, (size_t(nw) * size_t(nh) + 1) * size_t(bpp)));
    }
    uint8_t* level = pixels;
    int32_t w = width, h = height, d = depth;
    // Each level is made from the one before it, not from level 0, so the levels have to be
    // produced in this order.
    for (int32_t i = 1; i < levels; ++i) {
        const int32_t nw = std::max(w / 2, 1), nh = std::max(h / 2, 1), nd = std::max(d / 2, 1);
        uint8_t* next = level + size_t(w) * size_t(bpp) * size_t(h) * size_t(d);
        // A volume can reach depth 1 before its sides do: 8 x 8 x 2 is averaged into 4 x 4 x 1,
        // and from there on the levels are scaled as flat images.
        if (d < 2) {
            ImageView from, to;
            from.init(w, h, w * bpp, format, level);
            to.init(nw, nh, nw * bpp, format, next);
            to.copyFrom(from, kPixelScaleFiltered);
        } else {
            imageShrinkVolumeLevel(level, w, h, d, next, nw, nh, nd, format, scratch);
        }
        level = next;
        w = nw;
        h = nh;
        d = nd;
    }
    if (scratch != nullptr)
        VIREO_FREE(kMemLabelImage, scratch);
}

// ---- block and edge helpers ----

namespace {

// Whether a w x h image of the format is stored as whole blocks of side x side, blockBytes each.
bool imageStoredAsBlockRows(TextureFormat format, int32_t w, int32_t h, int32_t side, int32_t blockBytes) {
    // Partial blocks count as whole ones: 5 x 5 pixels with side 4 and 8-byte blocks are 2 x 2
    // blocks, 32 bytes. If the format's storage size differs from that, row offsets computed from
    // blocks would not match the data.
    const uint64_t blocks = uint64_t((w + side - 1) / side) * uint64_t((h + side - 1) / side);
    return w > 0 && h > 0 && uint64_t(computeImageStorageSize(w, h, format)) == blocks * uint64_t(blockBytes);
}

} // namespace

void copyBlockRowsPadded(TextureFormat format, const uint8_t* source, int32_t sourceWidth, int32_t rows,
                         uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight,
                         bool zeroFill) {
    if (source == nullptr || destination == nullptr || sourceWidth < 0 || rows < 0 || destinationWidth < 0 ||
        destinationHeight < 0)
        return;
    int32_t side = 0;
    int32_t blockBytes = 0;
    // The grid lookup has to come first: it supplies side, by which the other two tests divide.
    if (!textureFormatBlockGrid(format, &side, &blockBytes) ||
        !imageStoredAsBlockRows(format, sourceWidth, rows, side, blockBytes) ||
        !imageStoredAsBlockRows(format, destinationWidth, destinationHeight, side, blockBytes)) {
        // No block rows to line up: the bytes both images hold, the rest of the destination cleared.
        const size_t sourceBytes = computeImageStorageSize(sourceWidth, rows, format);
        const size_t destinationBytes = computeImageStorageSize(destinationWidth, destinationHeight, format);
        const size_t copyBytes = std::min(sourceBytes, destinationBytes);
        if (copyBytes != 0)
            std::memcpy(destination, source, copyBytes);
        if (zeroFill && destinationBytes > copyBytes)
            std::memset(destination + copyBytes, 0, destinationBytes - copyBytes);
        return;
    }
    // For widths 10 and 16 with side 4 and 8-byte blocks, the rows are 24 and 32 bytes: 24 are
    // copied, and zeroFill clears the other 8.
    const size_t sourceRowBytes = size_t((sourceWidth + side - 1) / side) * size_t(blockBytes);
    const size_t destinationRowBytes = size_t((destinationWidth + side - 1) / side) * size_t(blockBytes);
    const size_t copyBytes = std::min(sourceRowBytes, destinationRowBytes);
    const int32_t destinationRows = (destinationHeight + side - 1) / side;
    // rows counts pixel rows, like destinationHeight, and is rounded up to block rows here: 10
    // rows with side 4 are 3 block rows.
    const int32_t copiedRows = std::min((rows + side - 1) / side, destinationRows);
    for (int32_t r = 0; r < copiedRows; ++r) {
        uint8_t* out = destination + size_t(r) * destinationRowBytes;
        std::memcpy(out, source + size_t(r) * sourceRowBytes, copyBytes);
        if (zeroFill)
            std::memset(out + copyBytes, 0, destinationRowBytes - copyBytes);
    }
    if (zeroFill && destinationRows > copiedRows)
        std::memset(destination + size_t(copiedRows) * destinationRowBytes, 0,
                    size_t(destinationRows - copiedRows) * destinationRowBytes);
}

int32_t expandDxt1BlocksToOpaqueDxt5(const uint8_t* source, int32_t width, int32_t height,
                                     uint8_t* destination, int32_t destinationWidth) {
    // Computed ahead of the checks, so the caller gets the row size even when nothing is
    // converted. A destination width of 10 gives 3 blocks, 48 bytes.
    const int32_t destinationRowBytes = ((destinationWidth + 3) / 4) * 16;
    if (height <= 0 || width <= 0 || source == nullptr || destination == nullptr)
        return destinationRowBytes;
    const int32_t columns = std::min((width + 3) / 4, (destinationWidth + 3) / 4);
    // Source rows are stepped by their full block count, even when a narrower destination clips
    // the columns copied.
    const int32_t sourceColumns = (width + 3) / 4;
    // The row count comes from the source height alone, so the destination must have room for that
    // many block rows.
    for (int32_t r = 0; r < (height + 3) / 4; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            uint8_t* out = destination + size_t(r) * size_t(destinationRowBytes) + size_t(c) * 16;
            // The first half of a DXT5 block is its alpha. With both end values 255 and every
            // index 7, each pixel decodes to 255; the colour half that follows is copied
            // unchanged.
            std::memset(out, 0xFF, 8);
            std::memcpy(out + 8, source + (size_t(r) * size_t(sourceColumns) + size_t(c)) * 8, 8);
        }
    }
    return destinationRowBytes;
}

void replicateImageEdges(ImageView& view, int32_t usedWidth, int32_t usedHeight) {
    const int32_t bpp = bytesPerPixel(view.format);
    if (bpp <= 0 || view.data == nullptr)
        return;
    usedWidth = std::min(usedWidth, view.width);
    usedHeight = std::min(usedHeight, view.height);
    if (usedWidth <= 0 || usedHeight <= 0)
        return;
    // Columns are extended before rows, so the last used row is already full width when it is
    // copied down and the corner gets filled too. With 3 x 2 used pixels in a 4 x 4 view, column 3
    // takes column 2 in rows 0 and 1, then rows 2 and 3 repeat row 1.
    for (int32_t y = 0; y < usedHeight; ++y) {
        uint8_t* row = view.data + ptrdiff_t(y) * view.pitch;
        const uint8_t* last = row + ptrdiff_t(usedWidth - 1) * bpp;
        for (int32_t x = usedWidth; x < view.width; ++x)
            std::memcpy(row + ptrdiff_t(x) * bpp, last, size_t(bpp));
    }
    const uint8_t* lastRow = view.data + ptrdiff_t(usedHeight - 1) * view.pitch;
    // Copies the width's bytes and not the pitch, so in a sub-view the parent's pixels beside it
    // stay untouched.
    for (int32_t y = usedHeight; y < view.height; ++y)
        std::memcpy(view.data + ptrdiff_t(y) * view.pitch, lastRow, size_t(view.width) * size_t(bpp));
}

void scaleColourByAlpha(int32_t width, int32_t height, uint8_t* pixels, int32_t pitch,
                        const PixelFormatDescriptor& descriptor) {
    const uint32_t masks[3] = {descriptor.redMask, descriptor.greenMask, descriptor.blueMask};
    // Any layout other than 32 bits with all four channels present is left unchanged, without a
    // report.
    if (pixels == nullptr || pixelBitsPerPixel(descriptor) != 32 || descriptor.alphaMask == 0 ||
        masks[0] == 0 || masks[1] == 0 || masks[2] == 0)
        return;
    const int32_t alphaShift = lowestSetBit(descriptor.alphaMask);
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = pixels + ptrdiff_t(y) * pitch;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t v;
            // Copying through memcpy puts no alignment demand on pixels or pitch.
            std::memcpy(&v, row + size_t(x) * 4, 4);
            const uint64_t a = (v & descriptor.alphaMask) >> alphaShift;
            // The result starts as full alpha with no colour, so a pixel whose alpha is 0 ends as
            // opaque black.
            uint32_t out = 0xFFu << alphaShift;
            for (uint32_t mask : masks) {
                const int32_t shift = lowestSetBit(mask);
                const uint64_t c = (v & mask) >> shift;
                // c x 8a x 0x80808081 / 2^40: 0x80808081 / 2^39 is 1 / 255 to within the products' range.
                const uint64_t scaled = std::min<uint64_t>(255, (c * (8 * a) * 0x80808081ull) >> 40);
                out |= (uint32_t(scaled) << shift) & mask;
            }
            std::memcpy(row + size_t(x) * 4, &out, 4);
        }
    }
}

} // namespace vireo
