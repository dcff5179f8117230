/*
 * Holds a picture in memory and copies it to a device texture as the video advances. A derived
 * class calls allocatePixelBuffer with its picture size, fills the buffer, for instance through
 * convertYuv420ToRgb, and then calls uploadPixelBuffer. The buffer may be one row and one column
 * larger than the picture, and the device texture may be larger still, so uvScale tells materials
 * which part is picture. Live textures sit in one shared list, which the functions at the end walk
 * to update, pause or reload them.
 */
#include "audio/VideoTextureBase.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PixelAccess.h"

#include <algorithm>
#include <cstring>

namespace vireo {

namespace {

// Every live video texture, in construction order.
DynamicArray<VideoTextureBase*>& videoTextureInstances() {
    // A local static is built on first use, so a texture constructed early in start-up still finds
    // a working list.
    static DynamicArray<VideoTextureBase*> instances(kMemLabelTexture);
    return instances;
}

constexpr const char* kVideoTextureSizeError = "The video texture's size is too large for its pixel buffer";
constexpr const char* kVideoTextureHeightError = "The video texture's height is too large";
constexpr const char* kVideoTextureDeviceSizeError = "The video texture's size is too large for the device";
constexpr const char* kVideoTextureNoImageError = "The video texture has no image to read yet";
constexpr const char* kVideoTextureNoBufferError = "The video texture keeps no pixels to read";
constexpr const char* kVideoTextureDestinationError = "The destination is too small for the video texture";
// A colour byte as a unit value.
constexpr float kVideoTextureByteToUnit = 255.0f;
constexpr int32_t kVideoTextureFilterBilinear = 1;
constexpr int32_t kVideoTextureWrapClamp = 1;
// Temporary black images below this many bytes live on the stack.
constexpr size_t kVideoTextureStackImageBytes = 2000;

// The smallest power of two not below v (0 stays 0, 1 stays 1), on unsigned 32-bit values.
int32_t videoTextureRoundUp(int32_t size) {
    // Subtracting one first keeps exact powers: 512 becomes 511, fills to 511 and returns to 512.
    // 640 becomes 639, the shifts fill it to 1023, and the result is 1024. For 0 the subtraction
    // wraps to all ones and the final addition wraps back to 0.
    uint32_t v = static_cast<uint32_t>(size) - 1u;
    v |= v >> 16;
    v |= v >> 8;
    v |= v >> 4;
    v |= v >> 2;
    v |= v >> 1;
    return static_cast<int32_t>(v + 1u);
}

YuvTables g_yuvTables;
bool g_yuvTablesBuilt = false;

} // namespace

// Fills the conversion tables in fixed point with 8 fraction bits, so a pixel needs additions and
// lookups but no multiplication. Luma 16 gives 0 and luma 235 gives 298 * 219 >> 8 = 254. Chroma
// 128 is neutral and gives 0 in the four chroma tables, while V = 0 takes 204 from red.
void buildYuvTables() {
    if (g_yuvTablesBuilt) {
        return;
    }
    for (int32_t i = 0; i < 256; ++i) {
        g_yuvTables.luma[i] = (298 * (i - 16)) >> 8;
        g_yuvTables.redFromV[i] = (409 * (i - 128) + 128) >> 8;
        g_yuvTables.greenFromV[i] = (208 * (i - 128) + 128) >> 8;
        g_yuvTables.greenFromU[i] = (100 * (i - 128) + 128) >> 8;
        g_yuvTables.blueFromU[i] = (516 * (i - 128) + 128) >> 8;
    }
    // Clamping by lookup needs an entry for each sum that can occur. The lowest is blue with luma
    // -19 and chroma -258, which is -277, and the highest is 278 + 256 = 534, so -384 to 639
    // covers them. The value 0 sits at storage index 384; a change of the factors above must be
    // checked against this range.
    for (int32_t i = -384; i < 640; ++i) {
        g_yuvTables.clampStorage[i + 384] = static_cast<uint8_t>(std::clamp(i, 0, 255));
    }
    g_yuvTablesBuilt = true;
}

const YuvTables& getYuvTables() {
    buildYuvTables();
    return g_yuvTables;
}

VideoTextureBase::VideoTextureBase(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {
    videoTextureInstances().pushBack(this);
    buildYuvTables();
}

VideoTextureBase::~VideoTextureBase() {
    freePixelBuffer();
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    // The entry must go before the object does, or the next walk over the list would call into a
    // destroyed texture. Erasing keeps the order of the rest.
    for (size_t i = 0; i < instances.size(); ++i) {
        if (instances[i] == this) {
            instances.erase(instances.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->deleteTexture(textureId);
    }
}

// The pixel buffer stays, so reloadToDevice can restore the picture from memory.
void VideoTextureBase::unloadFromDevice(bool) {
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->deleteTexture(textureId);
    }
}

void VideoTextureBase::reloadToDevice() {
    resetDeviceTexture(true);
}

void VideoTextureBase::allocatePixelBuffer(int32_t pictureWidth, int32_t pictureHeight) {
    width = pictureWidth;
    height = pictureHeight;
    const bool anySize = getNonPowerOfTwoLevel() > 0;
    // Without support for free sizes, a 640 x 480 picture gets a 1024 x 512 texture and a 641 x
    // 481 buffer. With it, the texture is 640 x 480 and the minimum below leaves the buffer no
    // padding.
    textureWidth = anySize ? width : videoTextureRoundUp(width);
    textureHeight = anySize ? height : videoTextureRoundUp(height);
    // In 64 bits: the largest picture sizes must not overflow on the padding.
    bufferHeight = static_cast<int32_t>(std::min<int64_t>(int64_t{height} + 1, textureHeight));
    bufferWidth = static_cast<int32_t>(std::min<int64_t>(int64_t{width} + 1, textureWidth));
    if (usesPixelBuffer) {
        if (bufferHeight == INT32_MAX) {
            VIREO_REPORT_ERROR(kVideoTextureHeightError);
            return;
        }
        // One row more than the buffer is allocated, as the spare row in front of the picture. For
        // a 641 x 481 buffer that is 482 * 641 = 308,962 pixels.
        const uint32_t rows = static_cast<uint32_t>(bufferHeight) + 1u;
        const uint32_t count = rows * static_cast<uint32_t>(bufferWidth);
        // Dividing the product by one factor must give the other back, otherwise it wrapped in 32
        // bits; a width of 0 is excluded to avoid dividing by zero. The second limit keeps four
        // bytes per pixel within 32 bits.
        if ((bufferWidth != 0 && count / static_cast<uint32_t>(bufferWidth) != rows) ||
            count > UINT32_MAX / 4u) {
            VIREO_REPORT_ERROR(kVideoTextureSizeError);
            return;
        }
        // The device texture may be larger than the buffer (a power of two): its byte size must fit the
        // device's 32-bit sizes too (65536 x 65536 x 4 would be 0).
        const uint64_t deviceBytes =
            static_cast<uint64_t>(textureWidth) * static_cast<uint64_t>(textureHeight) * 4u;
        // createDeviceTexture multiplies the same sizes as signed 32-bit values, so the limit is
        // INT32_MAX. 16384 x 16384 needs 1,073,741,824 bytes and passes, 32768 x 32768 does not.
        if (deviceBytes > static_cast<uint64_t>(INT32_MAX)) {
            VIREO_REPORT_ERROR(kVideoTextureDeviceSizeError);
            return;
        }
        freePixelBuffer();
        auto* block = static_cast<uint32_t*>(VIREO_MALLOC(getMemoryLabel(), static_cast<size_t>(count) * 4u));
        // The public pointer skips the spare row, so row -1 is still inside the block. The fill
        // starts after it, and uploads do not include it.
        pixels = block + bufferWidth;
        std::fill(pixels, pixels + static_cast<size_t>(bufferWidth) * static_cast<size_t>(bufferHeight),
                  kVideoTextureBlack);
    }
    resetDeviceTexture(false);
}

void VideoTextureBase::freePixelBuffer() {
    if (pixels != nullptr) {
        // Steps back over the spare row to the address that was allocated. This holds as long as
        // bufferWidth is the width used for that allocation.
        VIREO_FREE(getMemoryLabel(), pixels - bufferWidth);
        pixels = nullptr;
    }
}

// Replaces the texture under the same id. The initial pixels must cover the full textureWidth x
// textureHeight, which can be more than the pixel buffer holds.
void VideoTextureBase::createDeviceTexture(const void* initialPixels) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    device->deleteTexture(textureId);
    device->uploadTexture2D(textureId, 2, initialPixels, textureWidth * textureHeight * 4, textureWidth,
                            textureHeight, getTextureFormat(), 1, 1, 0, 0, deviceColorSpace());
    enterTextureIdMap(textureId, this);
}

// A buffer as large as the texture is handed over directly. A smaller one would be read past its
// end, so the texture starts from a full black image and the picture is placed into its corner by
// a later upload.
void VideoTextureBase::resetDeviceTexture(bool uploadAfter) {
    if (usesPixelBuffer) {
        if (textureWidth == bufferWidth && textureHeight == bufferHeight) {
            createDeviceTexture(pixels);
        } else if (textureWidth > 0 && textureHeight > 0) {
            const size_t count = static_cast<size_t>(textureWidth) * static_cast<size_t>(textureHeight);
            uint32_t stackImage[kVideoTextureStackImageBytes / 4];
            // The stack array has room for 500 pixels, and the test admits up to 499. A 16 x 16
            // texture stays on the stack, a 32 x 16 one with 512 pixels goes to the heap.
            uint32_t* image = count * 4 + 3 < kVideoTextureStackImageBytes
                                  ? stackImage
                                  : static_cast<uint32_t*>(VIREO_MALLOC(kMemLabelTemp, count * 4));
            std::fill(image, image + count, kVideoTextureBlack);
            createDeviceTexture(image);
            // Only a heap image may be freed; the address tells the two apart.
            if (image != stackImage) {
                VIREO_FREE(kMemLabelTemp, image);
            }
        }
        if (uploadAfter) {
            uploadPixelBuffer();
        }
        uploaded = true;
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->setTextureParams(textureId, 2, kVideoTextureFilterBilinear, kVideoTextureWrapClamp, 1, false,
                                 deviceColorSpace());
    }
    // For 640 x 480 in a 1024 x 512 texture this gives 0.625 and 0.9375, which keeps sampling
    // inside the picture.
    uvScale = Vector2{static_cast<float>(width) / static_cast<float>(textureWidth),
                      static_cast<float>(height) / static_cast<float>(textureHeight)};
    pushUvScaleToBindings();
}

bool VideoTextureBase::uploadPixelBuffer() {
    // Having no buffer counts as success when the texture does not use one, and as failure when it
    // should have one.
    if (pixels == nullptr) {
        uploaded = !usesPixelBuffer;
        return uploaded;
    }
    const size_t stride = static_cast<size_t>(bufferWidth);
    // Bilinear filtering at the picture's edge also reads the neighbouring texel, so the last row
    // is repeated into the padding to keep black from bleeding in.
    if (bufferHeight > height && bufferHeight > 1 && height > 0) {
        std::memcpy(pixels + stride * static_cast<size_t>(height),
                    pixels + stride * static_cast<size_t>(height - 1), stride * 4);
    }
    // Comes after the row copy and runs over the padding row too, so the corner texel is filled as
    // well. In a 640 pixel picture, column 640 repeats column 639.
    if (bufferWidth > width && bufferWidth > 1 && width > 0) {
        for (int32_t row = 0; row < bufferHeight; ++row) {
            uint32_t* line = pixels + stride * static_cast<size_t>(row);
            line[width] = line[width - 1];
        }
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        // Sends the buffer's rectangle at the texture's origin; the rest of a larger texture keeps
        // its black.
        device->uploadTextureSubRect(textureId, pixels, bufferHeight * bufferWidth * 4, 0, 0, 0, bufferWidth,
                                     bufferHeight, getTextureFormat(), deviceColorSpace());
    }
    uploaded = true;
    return true;
}

// Wraps the buffer in a view without copying it first. The view has the buffer's size, so padding
// is part of it, unlike in copyPixelsTo.
bool VideoTextureBase::readPixels(ImageView& destination) {
    if (pixels == nullptr) {
        return false;
    }
    ImageView source;
    source.init(bufferWidth, bufferHeight, bufferWidth * 4, getTextureFormat(), pixels);
    destination.copyFrom(source, 0);
    return true;
}

namespace {

// One pixel of the buffer (bytes alpha, red, green, blue) from its luma and its chroma terms, the alpha byte
// kept; the values are the tables' own.
inline uint32_t yuvPixel(const YuvTables& tables, const uint8_t* clamp, uint32_t old, uint8_t luma, int32_t r,
                         int32_t g, int32_t b) {
    // The green term is subtracted while red and blue are added. Sums can be negative, so clamp
    // must point into the middle of its table and not at its start.
    const int32_t l = tables.luma[luma];
    return (old & 0xFFu) | (static_cast<uint32_t>(clamp[l + r]) << 8) |
           (static_cast<uint32_t>(clamp[l - g]) << 16) | (static_cast<uint32_t>(clamp[l + b]) << 24);
}

} // namespace

// Two picture rows that share their chroma row (one chroma sample per two pixels), as whole 32-bit pixels:
// the same values as the byte-wise conversion, with a quarter of its stores. An odd width ends with a
// single column: the buffer has no padding column to take a pair's second pixel when the device texture is
// as wide as the picture.
void convertYuvRowPair(const YuvTables& tables, const uint8_t* luma0, const uint8_t* luma1, const uint8_t* u,
                       const uint8_t* v, int32_t width, uint32_t* row0, uint32_t* row1) {
    // The chroma terms are computed once for a block of 2 x 2 pixels: columns 4 and 5 of both rows
    // use chroma sample 2.
    const uint8_t* clamp = tables.clamp();
    int32_t x = 0;
    for (; x + 1 < width; x += 2) {
        const int32_t r = tables.redFromV[v[x >> 1]];
        const int32_t g = tables.greenFromU[u[x >> 1]] + tables.greenFromV[v[x >> 1]];
        const int32_t b = tables.blueFromU[u[x >> 1]];
        row0[x] = yuvPixel(tables, clamp, row0[x], luma0[x], r, g, b);
        row0[x + 1] = yuvPixel(tables, clamp, row0[x + 1], luma0[x + 1], r, g, b);
        row1[x] = yuvPixel(tables, clamp, row1[x], luma1[x], r, g, b);
        row1[x + 1] = yuvPixel(tables, clamp, row1[x + 1], luma1[x + 1], r, g, b);
    }
    // With width 5 the loop ends at x = 4, and this last column takes chroma sample 2 on its own.
    if (x < width) {
        const int32_t r = tables.redFromV[v[x >> 1]];
        const int32_t g = tables.greenFromU[u[x >> 1]] + tables.greenFromV[v[x >> 1]];
        const int32_t b = tables.blueFromU[u[x >> 1]];
        row0[x] = yuvPixel(tables, clamp, row0[x], luma0[x], r, g, b);
        row1[x] = yuvPixel(tables, clamp, row1[x], luma1[x], r, g, b);
    }
}

// Converts a frame into the buffer upside down, two rows at a time, and returns the buffer's row
// size in bytes. Without chroma planes it returns that size and leaves the pixels alone. The frame
// must fit the buffer, because sizes are not compared here.
int32_t VideoTextureBase::convertYuv420ToRgb(const YuvFrame& frame) {
    auto* out = reinterpret_cast<uint8_t*>(getPixelBuffer());
    const int32_t rowBytes = rowBytesForFormat(bufferWidth, getTextureFormat());
    if (frame.u == nullptr) {
        return rowBytes;
    }
    const YuvTables& tables = getYuvTables();
    const uint8_t* clamp = tables.clamp();
    // Moves the start to the visible part of the frame; chroma has half the resolution, so its
    // offsets are halved. With offsets 16 and 8, strides 704 and 352 and chromaStep 1, luma starts
    // at 8 * 704 + 16 = 5648 and chroma at 4 * 352 + 8 = 1416.
    const ptrdiff_t lumaOffset = static_cast<ptrdiff_t>(frame.yStride) * frame.offsetY + frame.offsetX;
    const ptrdiff_t chromaOffset =
        static_cast<ptrdiff_t>(frame.offsetY / 2) * frame.chromaStride + frame.offsetX / 2;
    for (int32_t y = 0; y < frame.height; y += 2) {
        const uint8_t* luma0 = frame.y + static_cast<ptrdiff_t>(y) * frame.yStride + lumaOffset;
        const uint8_t* luma1 = luma0 + frame.yStride;
        // y is even here, so the halving is exact: picture row 6 uses chroma row 3.
        const ptrdiff_t chromaRow = ((static_cast<ptrdiff_t>(frame.chromaStride) * y) >> 1) + chromaOffset;
        const uint8_t* u = frame.u + chromaRow;
        const uint8_t* v = frame.v + chromaRow;
        // Picture row y lands in buffer row height - 1 - y, its partner in the row below; an odd height
        // writes its last partner row into the spare row before the buffer.
        uint8_t* row0 = out + static_cast<ptrdiff_t>(frame.height - 1 - y) * rowBytes;
        // At height 480 the first pair goes to rows 479 and 478. At height 5 the pairs are 4 and
        // 3, 2 and 1, then 0 and -1.
        uint8_t* row1 = row0 - rowBytes;
        // Chroma samples that lie side by side can use the faster whole-pixel routine; other
        // spacings need the loop below.
        if (frame.chromaStep == 1) {
            convertYuvRowPair(tables, luma0, luma1, u, v, frame.width, reinterpret_cast<uint32_t*>(row0),
                              reinterpret_cast<uint32_t*>(row1));
            continue;
        }
        for (int32_t x = 0; x < frame.width; x += 2) {
            const int32_t r = tables.redFromV[*v];
            const int32_t g = tables.greenFromU[*u] + tables.greenFromV[*v];
            const int32_t b = tables.blueFromU[*u];
            // The last column of an odd width stands alone (no padding column may follow it).
            const int32_t pair = x + 1 < frame.width ? 2 : 1;
            // The left column's two entries come first, so a lone last column can stop after two
            // and never write to the right column's addresses.
            const int32_t lumas[4] = {tables.luma[luma0[x]], tables.luma[luma1[x]],
                                      pair == 2 ? tables.luma[luma0[x + 1]] : 0,
                                      pair == 2 ? tables.luma[luma1[x + 1]] : 0};
            uint8_t* targets[4] = {row0 + x * 4, row1 + x * 4, row0 + (x + 1) * 4, row1 + (x + 1) * 4};
            for (int32_t k = 0; k < 2 * pair; ++k) {
                // Byte 0 is alpha and is not written, as in yuvPixel.
                targets[k][1] = clamp[lumas[k] + r];
                targets[k][2] = clamp[lumas[k] - g];
                targets[k][3] = clamp[lumas[k] + b];
            }
            // One chroma sample serves two columns, so the pointers move once per pass, by the
            // spacing of the samples.
            u += frame.chromaStep;
            v += frame.chromaStep;
        }
    }
    return rowBytes;
}

bool VideoTextureBase::checkPixelAccess() const {
    if (!isProducingImages()) {
        VIREO_REPORT_ERROR(kVideoTextureNoImageError);
        return false;
    }
    if (!usesPixelBuffer || pixels == nullptr) {
        VIREO_REPORT_ERROR(kVideoTextureNoBufferError);
        return false;
    }
    return true;
}

// Reports an error and returns transparent black when there is nothing to read. Coordinates are
// resolved against the buffer's size, padding included, and bytes are scaled so that 255 becomes
// 1.
ColorRGBA VideoTextureBase::getPixel(int32_t x, int32_t y) const {
    if (!checkPixelAccess()) {
        return ColorRGBA{0.0f, 0.0f, 0.0f, 0.0f};
    }
    const ColorRGBA32 pixel = getImagePixel(reinterpret_cast<const uint8_t*>(pixels), bufferWidth,
                                            bufferHeight, getTextureFormat(), settings.wrapMode != 0, x, y);
    return ColorRGBA{pixel.r / kVideoTextureByteToUnit, pixel.g / kVideoTextureByteToUnit,
                     pixel.b / kVideoTextureByteToUnit, pixel.a / kVideoTextureByteToUnit};
}

bool VideoTextureBase::readPixelBlock(int32_t x, int32_t y, int32_t blockWidth, int32_t blockHeight,
                                      ColorRGBA* out) const {
    // An empty block succeeds before the access check, so it raises no error even without an
    // image.
    if (blockWidth == 0 || blockHeight == 0) {
        return true;
    }
    if (!checkPixelAccess()) {
        return false;
    }
    return getImagePixels(reinterpret_cast<const uint8_t*>(pixels), bufferWidth, bufferHeight,
                          getTextureFormat(), x, y, blockWidth, blockHeight, out);
}

bool VideoTextureBase::copyPixelsTo(TextureFormat format, void* destination, uint32_t byteSize) const {
    if (!checkPixelAccess()) {
        return false;
    }
    const int32_t pictureWidth = getDataWidth();
    const int32_t pictureHeight = getDataHeight();
    const int32_t destinationPitch = rowBytesForFormat(pictureWidth, format);
    // Compared in 64 bits so that the product cannot wrap. A negative height counts as 0. A 640 x
    // 480 picture at four bytes per pixel needs 1,228,800 bytes.
    if (static_cast<uint64_t>(byteSize) <
        static_cast<uint64_t>(destinationPitch) * static_cast<uint64_t>(std::max(pictureHeight, 0))) {
        VIREO_REPORT_ERROR(kVideoTextureDestinationError);
        return false;
    }
    ImageView source;
    // The view has the picture's size but the buffer's row size, so each row step jumps over the
    // padding column and the padding row is left out.
    source.init(pictureWidth, pictureHeight, rowBytesForFormat(bufferWidth, getTextureFormat()),
                getTextureFormat(), pixels);
    ImageView target;
    target.init(pictureWidth, pictureHeight, destinationPitch, format, destination);
    target.copyFrom(source, 0);
    return true;
}

void updateAllVideoTextures() {
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        VideoTextureBase* texture = instances[i];
        // Cleared for paused textures too, so after this pass the flag is true just where an
        // update uploaded something.
        texture->uploaded = false;
        if (texture->isPlaying) {
            texture->update();
        }
    }
}

// Calls pause on each texture, playing or not, so an override has to cope with a texture that has
// no stream.
void pauseAllVideoTextures() {
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i]->pause();
    }
}

// Each texture is stopped, dropped from the device and created again before the next one is
// touched. Unloading must come before reloading, or the new texture would be the one deleted.
void stopAndReloadAllVideoTextures() {
    DynamicArray<VideoTextureBase*>& instances = videoTextureInstances();
    for (size_t i = 0; i < instances.size(); ++i) {
        instances[i]->stop();
        instances[i]->unloadFromDevice(false);
        instances[i]->reloadToDevice();
    }
}

} // namespace vireo
