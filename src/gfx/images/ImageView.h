#pragma once
// ImageView: format, size, pitch and pixels of one uncompressed image, through which images are read,
// written, converted and copied; and the block and edge operations of the texture upload paths.

#include <cstdint>

#include "core/memory/MemoryLabel.h"
#include "gfx/images/TextureFormat.h"

namespace vireo {

inline constexpr MemoryLabel kMemLabelImage = 18; // image pixel buffers

// Bytes kept after the last row of storage allocated for a view, so row converters may read past a row.
inline constexpr int32_t kImageStorageSpareBytes = 16;

// A plain record: it owns its pixels only when they came from initWithStorage, reallocate or convertTo,
// and then its user releases them with releaseStorage. data is non-null only for a positive size and an
// ImageView format (isImageViewFormat).
struct ImageView {
    TextureFormat format = kTextureFormatNone;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    uint8_t* data = nullptr;

    void init(int32_t width, int32_t height, int32_t pitch, TextureFormat format, void* data);
    // Allocates pitch x height + spare bytes (pitch = width x bytesPerPixel); no data for a size or
    // format the invariant refuses.
    void initWithStorage(int32_t width, int32_t height, TextureFormat format);
    // Re-describes an owning view, keeping its storage when it is large enough (exactly as large with
    // exact set).
    void reallocate(int32_t width, int32_t height, TextureFormat format, bool exact);
    // Frees storage this view owns and empties it.
    void releaseStorage();

    // The rectangle clipped to the view (a part left of or above the view is cut off, not shifted).
    ImageView getSubView(int32_t x, int32_t y, int32_t w, int32_t h) const;
    // Converts, and when the sizes differ scales (PixelFormat.h scale modes), source into this view.
    void copyFrom(const ImageView& source, int32_t scaleMode);
    void blitFrom(int32_t x, int32_t y, const ImageView& source);
    // colour holds R, G, B, A bytes; channelMask: kPixelFillColour, kPixelFillAlpha.
    void fill(const uint8_t colour[4], uint32_t channelMask);
    void flipVertically();
    // Replaces owned pixels by a converted copy of the new size and format.
    void convertTo(int32_t width, int32_t height, TextureFormat format, int32_t scaleMode);
    void convertIfChanged(int32_t width, int32_t height, TextureFormat format, int32_t scaleMode);
};

// The size limit of decoded images: width + 3 and height + 3 fit in 32 bits, width x height does not
// overflow and stays below 2^27.
bool isImageSizeRepresentable(int32_t width, int32_t height);

// The view's layout as a converter surface (the descriptor of its format).
PixelSurface pixelSurfaceForImageView(const ImageView& view);

// Fills levels 1.. of the mip chain at pixels from level 0 (each level's depth slices one after another);
// only ImageView formats are processed.
void generateMipChain(uint8_t* pixels, int32_t width, int32_t height, int32_t depth, TextureFormat format);

// Copies the block rows of a block image (its format's own blocks, see textureFormatBlockGrid) into a
// wider one, clipped to the destination's block rows and columns; an image not stored as whole blocks
// has no rows to line up and its bytes are copied as far as both images hold them. Neither image is read
// or written past computeImageStorageSize of its size. With zeroFill the rest of the destination is
// cleared.
void copyBlockRowsPadded(TextureFormat format, const uint8_t* source, int32_t sourceWidth, int32_t rows,
                         uint8_t* destination, int32_t destinationWidth, int32_t destinationHeight,
                         bool zeroFill);
// Each DXT1 block becomes an opaque DXT5 block; returns the destination block row size.
int32_t expandDxt1BlocksToOpaqueDxt5(const uint8_t* source, int32_t width, int32_t height,
                                     uint8_t* destination, int32_t destinationWidth);
// Extends the valid top-left usedWidth x usedHeight pixels over the rest of the view; nothing when
// either used side is 0 or less.
void replicateImageEdges(ImageView& view, int32_t usedWidth, int32_t usedHeight);
// Premultiplies the colour of 32-bit pixels by their alpha (c x a / 255) and makes them opaque.
void scaleColourByAlpha(int32_t width, int32_t height, uint8_t* pixels, int32_t pitch,
                        const PixelFormatDescriptor& descriptor);

} // namespace vireo
