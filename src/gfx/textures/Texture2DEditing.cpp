// Editing a readable 2D texture on its CPU copy: single pixels, blocks and whole levels, resizing, DXT
// compression, PNG and JPEG encoding, reading back the render target, and applying the edits to the device.
#include "gfx/textures/Texture2D.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/BlockCompression.h"
#include "gfx/images/BlockDecoding.h"
#include "gfx/images/JpegImage.h"
#include "gfx/images/PixelAccess.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/PngImage.h"
#include "gfx/images/TextureFormat.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vireo {

namespace {

// Edits change the pixel block in memory, and the device sees them only once apply or compress
// uploads it. The pixel and block calls first run shared checks on the pixel block and the
// indices, and the first check that fails reports and ends the call, while getPixels32 and
// setPixels32 refuse without a report of their own. compress is built on getPixels32 and
// initTexture: it decodes the levels, replaces the block and encodes them back. A usual sequence
// is resize, then setPixels or readPixels, then apply.
inline constexpr ColorRGBA kEditingWhite = {1.0f, 1.0f, 1.0f, 1.0f};
inline constexpr float kEditingByteToUnit = 1.0f / 255.0f;
// The renderer type that reads A8 targets like the OpenGL ES renderers.
inline constexpr RendererType kRendererReadsAlphaTargets = 16;

// Stays null until the render layer installs a source; readPixels then adds no offset.
void (*g_readbackOrigin)(float&, float&) = nullptr;

// Maps each 8-bit channel to 0 to 1, so 255 gives 1.0 and 51 gives 0.2.
ColorRGBA editingToColor(const ColorRGBA32& c) {
    return {c.r * kEditingByteToUnit, c.g * kEditingByteToUnit, c.b * kEditingByteToUnit,
            c.a * kEditingByteToUnit};
}

} // namespace

void setTextureReadbackOriginSource(void (*origin)(float& x, float& y)) {
    g_readbackOrigin = origin;
}

// The pixel block decides, not the isReadable flag: the flag only selects which message is
// reported when the block is missing.
bool Texture2D::requireReadable() const {
    if (pixelData != nullptr) {
        return true;
    }
    String message;
    if (isReadable != 0) {
        formatString(message, "Texture '%s' has no pixel data to read or edit", getName());
    } else {
        formatString(message,
                     "Texture '%s' is not readable: its pixels stay on the device only (mark it readable to "
                     "edit it)",
                     getName());
    }
    VIREO_REPORT(message.c_str(), kDiagnosticError, getInstanceId());
    return false;
}

namespace {

bool editingCheckImage(const Texture2D& texture, int32_t image) {
    if (image >= 0 && image < texture.imageCount) {
        return true;
    }
    String message;
    formatString(message, "Texture image index %d is out of range (0 to %d)", image, texture.imageCount - 1);
    VIREO_REPORT(message.c_str(), kDiagnosticError, texture.getInstanceId());
    return false;
}

// The level must exist in both chains, since the device size can differ from the data size. With
// data 256 wide (9 levels down to 1) and a device copy 128 wide (8 levels), mip 8 is refused
// although the CPU copy holds it.
bool editingCheckMip(const Texture2D& texture, int32_t mip) {
    if (mip >= 0 && mip < texture.getMipCount() && mip < texture.getImageMipCount()) {
        return true;
    }
    String message;
    formatString(message, "Texture mip level %d is out of range (the texture has %d)", mip,
                 texture.getImageMipCount());
    VIREO_REPORT(message.c_str(), kDiagnosticError, texture.getInstanceId());
    return false;
}

// Level 0's view of an image; a block-compressed texture has none (reported).
bool editingLevelView(const Texture2D& texture, int32_t image, int32_t mip, ImageView& view) {
    if (texture.getImageView(view, image, mip)) {
        return true;
    }
    VIREO_REPORT(isCompressedTextureFormat(texture.format)
                     ? "Texture pixels of a block-compressed format cannot be read or written one by one"
                     : "Texture pixels of this format cannot be read or written",
                 kDiagnosticError, texture.getInstanceId());
    return false;
}

} // namespace

// Writes level 0 only, so the smaller levels keep their old content until the mip maps are
// rebuilt. The checks run left to right and stop at the first failure, which gives one report per
// call.
void Texture2D::setPixel(int32_t image, int32_t x, int32_t y, const ColorRGBA& colour) {
    ImageView view;
    if (!requireReadable() || !editingCheckImage(*this, image) || !editingLevelView(*this, image, 0, view)) {
        return;
    }
    // Every wrap mode other than clamp counts as repeat here. In a texture 4 wide, x = 5 lands on
    // column 3 when clamped and on column 1 when repeated.
    setImagePixel(view, x, y, settings.wrapMode == kTextureWrapClamp, colour);
}

ColorRGBA Texture2D::getPixel(int32_t image, int32_t x, int32_t y) const {
    ImageView view;
    if (!requireReadable() || !editingCheckImage(*this, image) || !editingLevelView(*this, image, 0, view)) {
        // A caller cannot tell this result from a pixel that really is white; only the report
        // marks the failure.
        return kEditingWhite;
    }
    return editingToColor(getImagePixel(view.data, view.width, view.height, format,
                                        settings.wrapMode == kTextureWrapClamp, x, y));
}

ColorRGBA Texture2D::getPixelBilinear(int32_t image, float u, float v) const {
    ImageView view;
    if (!requireReadable() || !editingCheckImage(*this, image) || !editingLevelView(*this, image, 0, view)) {
        return kEditingWhite;
    }
    // The sampler already returns a ColorRGBA, so the byte conversion getPixel needs is left out.
    return sampleImageBilinear(view.data, view.width, view.height, format,
                               settings.wrapMode == kTextureWrapClamp, u, v);
}

void Texture2D::setPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                          const ColorRGBA* colours, int32_t colourCount, int32_t mip, int32_t image) {
    // An empty block returns before any check, so it gives no report even on a texture without
    // pixels.
    if (blockWidth == 0 || blockHeight == 0 || !requireReadable() || !editingCheckMip(*this, mip) ||
        !editingCheckImage(*this, image)) {
        return;
    }
    // Each level halves the sides but never goes below 1: level 2 of an 8 x 2 texture is 2 x 1,
    // where the plain shift would give a height of 0.
    const int32_t w = std::max(1, width >> mip);
    const int32_t h = std::max(1, height >> mip);
    // The level's address takes two steps, the start of the image in the block and then the
    // level's offset within that image. Leaving out the first would always write to image 0.
    setImagePixels(getImageData(image) + getLevelOffset(mip), w, h, format, x, y, blockWidth, blockHeight,
                   colourCount, colours);
}

bool Texture2D::getPixels(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight, int32_t mip,
                          int32_t image, ColorRGBA* out) const {
    // Nothing to read counts as success: out is left untouched and the texture's state is not
    // looked at.
    if (blockWidth == 0 || blockHeight == 0) {
        return true;
    }
    if (!requireReadable() || !editingCheckMip(*this, mip) || !editingCheckImage(*this, image)) {
        return false;
    }
    const int32_t w = std::max(1, width >> mip);
    const int32_t h = std::max(1, height >> mip);
    return getImagePixels(getImageData(image) + getLevelOffset(mip), w, h, format, x, y, blockWidth,
                          blockHeight, out);
}

// Takes one of three paths: a block format whose level is whole blocks decodes straight into out,
// one with partial blocks decodes through a temporary, and other formats are converted by an image
// copy. The output rows are packed without gaps in all three, so out needs w x h pixels.
bool Texture2D::getPixels32(int32_t mip, ColorRGBA32* out) const {
    // Only the data's own level count matters, because the device copy plays no part; compress
    // relies on this to read the whole stored chain.
    if (pixelData == nullptr || mip < 0 || mip >= getImageMipCount()) {
        return false;
    }
    const int32_t w = std::max(1, width >> mip);
    const int32_t h = std::max(1, height >> mip);
    const uint8_t* level = pixelData + getLevelOffset(mip);
    auto* bytes = reinterpret_cast<uint8_t*>(out);
    if (isCompressedTextureFormat(format)) {
        const int32_t block = std::max(4, textureFormatBlockSize(format));
        // The decoder writes whole blocks, so it may write directly into the caller's buffer only
        // when the level ends on block edges; an 8 x 8 level does with 4 x 4 blocks, a 2 x 2 level
        // does not.
        if (w % block == 0 && h % block == 0) {
            return decompressDxtImage(format, w, h, level, w, h, bytes);
        }
        // Whole blocks into a temporary, then exactly the level's corner.
        const int32_t tw = (w + block - 1) / block * block;
        // Rounds up to whole blocks: with a block of 4, a height of 6 gives (6 + 3) / 4 * 4 = 8,
        // and a height of 2 gives 4.
        const int32_t th = (h + block - 1) / block * block;
        ImageView decoded;
        decoded.initWithStorage(tw, th, kTextureFormatR8G8B8A8);
        if (decoded.data == nullptr) {
            return false;
        }
        const bool decodedOk = decompressDxtImage(format, w, h, level, tw, th, decoded.data);
        // Rows are copied one at a time because the temporary is wider than the level or has its
        // own pitch, while out is packed at w * 4 bytes a row. A failed decode copies nothing.
        for (int32_t row = 0; decodedOk && row < h; ++row) {
            std::memcpy(bytes + static_cast<size_t>(row) * w * 4,
                        decoded.data + static_cast<size_t>(row) * decoded.pitch, static_cast<size_t>(w) * 4);
        }
        // Reached after a failed decode too, so the temporary is released on both outcomes.
        decoded.releaseStorage();
        return decodedOk;
    }
    ImageView source;
    if (!getImageView(source, 0, mip)) {
        return false;
    }
    ImageView destination;
    // The view wraps the caller's buffer, so copyFrom converts the pixels straight into it. Both
    // views have the level's size, hence no scaling.
    destination.init(w, h, w * 4, kTextureFormatR8G8B8A8, bytes);
    destination.copyFrom(source, kPixelScaleNone);
    return true;
}

void Texture2D::setPixels32(int32_t mip, const ColorRGBA32* pixels, int32_t count) {
    if (pixelData == nullptr || pixels == nullptr || mip < 0 || mip >= getImageMipCount()) {
        return;
    }
    const int32_t w = std::max(1, width >> mip);
    const int32_t h = std::max(1, height >> mip);
    ImageView destination;
    // The count has to match exactly: level 1 of an 8 x 4 texture takes 4 x 2 = 8 pixels. A
    // block-compressed format is turned away by getImageView.
    if (count != w * h || !getImageView(destination, 0, mip)) {
        return;
    }
    ImageView source;
    // The cast only satisfies the view's non-const pointer; the view serves purely as the source
    // of the copy below.
    source.init(w, h, w * 4, kTextureFormatR8G8B8A8, const_cast<ColorRGBA32*>(pixels));
    destination.copyFrom(source, kPixelScaleNone);
}

bool Texture2D::resize(int32_t newWidth, int32_t newHeight, TextureFormat newFormat, bool withMipMaps) {
    // Tests the flag instead of the pixel block, so a readable texture that has no pixels yet can
    // still be given a size. requireReadable is called here for its report, not its result.
    if (isReadable == 0) {
        requireReadable();
        return false;
    }
    if (isCompressedTextureFormat(newFormat)) {
        VIREO_REPORT("Texture2D: a texture cannot be resized to a block-compressed format", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    // The image count of 1 drops any further images. The old pixels are not carried over, so the
    // new block has to be filled before apply.
    return initTexture(newWidth, newHeight, newFormat, withMipMaps ? kTextureInitMipMaps : 0, 1, nullptr);
}

void Texture2D::apply(bool updateMipMaps, bool makeNoLongerReadable) {
    if (makeNoLongerReadable) {
        // Must be cleared before the upload below, since the end of the upload checks it to decide
        // whether to free the CPU copy. Later edits then fail in requireReadable.
        isReadable = 0;
        dataReleased = 1;
    }
    // Mip maps cannot be rebuilt from block-compressed pixels, so such a texture is uploaded with
    // the levels it has, whatever updateMipMaps says.
    if (!isCompressedTextureFormat(format) && updateMipMaps) {
        rebuildMipsAndUpload();
    } else {
        upload();
    }
}

// Works in three steps, because initTexture replaces the pixel block: decode every level to RGBA,
// set up the texture in the DXT format, then encode each level into the new block. Only image 0 is
// read and one image is made, so other images are lost.
void Texture2D::compress(bool highQuality) {
    if (!requireReadable()) {
        return;
    }
    if (getGraphicsCaps().hasCompressedTextures == 0 || isCompressedTextureFormat(format)) {
        return;
    }
    const int32_t levels = getImageMipCount();
    // The offset one past the last level is the size of the whole chain: for 4 x 4 with 3 levels,
    // 64 + 16 + 4 = 84 bytes.
    const uint32_t chain = computeMipChainOffset(width, height, kTextureFormatR8G8B8A8, levels);
    DynamicArray<uint8_t> rgba(kMemLabelTexturePixels);
    rgba.resizeUninitialized(chain);
    for (int32_t level = 0; level < levels; ++level) {
        getPixels32(level,
                    reinterpret_cast<ColorRGBA32*>(
                        rgba.data() + computeMipChainOffset(width, height, kTextureFormatR8G8B8A8, level)));
    }
    // Has to be read before initTexture, which overwrites format with the DXT one.
    const bool alpha = textureFormatHasAlpha(format);
    const TextureFormat target = alpha ? kTextureFormatDxt5 : kTextureFormatDxt1;
    // A failed call leaves the texture as it was, so returning here keeps the uncompressed pixels.
    // Size and mip flag are passed on unchanged, which keeps levels valid for the new chain.
    if (!initTexture(width, height, target, hasMipMaps() ? kTextureInitMipMaps : 0, 1, nullptr)) {
        return;
    }
    for (int32_t level = 0; level < levels; ++level) {
        const int32_t w = std::max(1, width >> level);
        const int32_t h = std::max(1, height >> level);
        // Source offsets follow the RGBA chain, while getLevelOffset now follows the DXT chain;
        // the two must not be mixed.
        compressDxtImage(w, h,
                         rgba.data() + computeMipChainOffset(width, height, kTextureFormatR8G8B8A8, level),
                         pixelData + getLevelOffset(level), alpha, highQuality);
    }
    // A plain upload, as every level was encoded from its own source pixels and none needs
    // rebuilding.
    upload();
}

bool Texture2D::encodeToPng(DynamicArray<uint8_t>& out) const {
    ImageView view;
    if (isCompressedTextureFormat(format)) {
        VIREO_REPORT("Texture2D: a block-compressed texture cannot be encoded as PNG", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    // Encodes level 0 of image 0. A texture without a pixel block is also refused here, since it
    // has no view.
    if (!editingLevelView(*this, 0, 0, view)) {
        return false;
    }
    if (!writePngImage(view, out)) {
        VIREO_REPORT("Texture2D: the PNG encoding failed", kDiagnosticError, getInstanceId());
        return false;
    }
    return true;
}

bool Texture2D::encodeToJpeg(DynamicArray<uint8_t>& out, int32_t quality) const {
    ImageView view;
    if (isCompressedTextureFormat(format)) {
        VIREO_REPORT("Texture2D: a block-compressed texture cannot be encoded as JPEG", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    if (!editingLevelView(*this, 0, 0, view)) {
        return false;
    }
    if (!writeJpegImage(view, out, quality)) {
        VIREO_REPORT("Texture2D: the JPEG encoding failed", kDiagnosticError, getInstanceId());
        return false;
    }
    return true;
}

// Validates the request, shifts and clips the rectangle, then lets the device write into a view of
// level 0. The clipping must follow the origin shift, because the shift can move the rectangle
// across the zero edge.
void Texture2D::readPixels(int32_t image, int32_t x, int32_t y, int32_t w, int32_t h, int32_t destX,
                           int32_t destY, bool flipRows, bool recalculateMipMaps) {
    if (destX < 0 || destX >= width || destY < 0 || destY >= height) {
        VIREO_REPORT("Texture2D.readPixels: the destination lies outside the texture", kDiagnosticError,
                     getInstanceId());
        return;
    }
    if (w < 0 || h < 0) {
        VIREO_REPORT("Texture2D.readPixels: the rectangle has a negative size", kDiagnosticError,
                     getInstanceId());
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // An empty first slot means that no render target is set and the back buffer is the source.
    const bool fromBackBuffer = device->activeRenderTargets[0] == nullptr;
    if (device->inFrame == 0 && fromBackBuffer) {
        VIREO_REPORT("Texture2D.readPixels: the back buffer is read outside a frame", kDiagnosticError,
                     getInstanceId());
    }
    if (!editingCheckImage(*this, image)) {
        return;
    }
    const RendererType renderer = device->rendererType;
    const bool alphaTargets = renderer == kRendererOpenGLES2 || renderer == kRendererOpenGLES3 ||
                              renderer == kRendererReadsAlphaTargets;
    if (format != kTextureFormatA8R8G8B8 && format != kTextureFormatR8G8B8 &&
        !(alphaTargets && format == kTextureFormatA8)) {
        VIREO_REPORT(
            "Texture2D.readPixels: only ARGB32 and RGB24 textures (and Alpha8 on OpenGL ES) can be read "
            "into",
            kDiagnosticError, getInstanceId());
        return;
    }
    ImageView view;
    if (!editingLevelView(*this, image, 0, view)) {
        return;
    }
    // The viewport origin applies to the back buffer only; coordinates in a render target are used
    // as given. The sum is rounded to the nearest pixel: x = 10 with an origin of 2.75 gives 13.
    if (fromBackBuffer && g_readbackOrigin != nullptr) {
        float originX = 0.0f;
        float originY = 0.0f;
        g_readbackOrigin(originX, originY);
        x = static_cast<int32_t>(std::lround(static_cast<float>(x) + originX));
        y = static_cast<int32_t>(std::lround(static_cast<float>(y) + originY));
    }
    // Cuts off the part left of the source: x = -3 with w = 10 becomes x = 0 with w = 7.
    if (x < 0) {
        w += x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        y = 0;
    }
    // Keeps the write inside the texture: at destX = 60 in a texture 64 wide, w = 10 shrinks to 4.
    w = std::min(w, width - destX);
    h = std::min(h, height - destY);
    // Clipping can leave nothing, as x = -10 with w = 8 gives w = -2; this is no error and is not
    // reported.
    if (w <= 0 || h <= 0) {
        return;
    }
    device->readbackImage(x, y, w, h, &view, destX, destY);
    if (flipRows) {
        // Only the rectangle just written is flipped, through a view of it; flipping the whole
        // view would also turn over pixels that were there before.
        ImageView written = view.getSubView(destX, destY, w, h);
        written.flipVertically();
    }
    if (recalculateMipMaps && hasMipMaps()) {
        rebuildMipMaps();
    }
}

} // namespace vireo
