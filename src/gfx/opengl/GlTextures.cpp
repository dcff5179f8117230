// The desktop OpenGL device's textures: GL texture objects for the engine's texture ids, 2D uploads with
// their mip chains (format conversion, block-compressed data, the size and memory limits), rectangle
// updates, cube and volume uploads, and deletion.
#include "core/log/Log.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/TextureUploadSize.h"
#include "gfx/images/BlockDecoding.h"
#include "gfx/images/ImageView.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/GlCapabilities.h"
#include "gfx/opengl/GlDeviceEntryPoints.h"
#include "gfx/opengl/GlEnums.h"
#include "gfx/opengl/GlTextureUpload.h"
#include "gfx/opengl/OpenGLGraphicsDevice.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace vireo {

namespace {

using namespace glenum;

// These values are fixed by the OpenGL registry and go to the driver as they are, so none of them
// may be renumbered.
constexpr uint32_t GL_BGR = 0x80E0;
constexpr uint32_t GL_SRGB8 = 0x8C41;
constexpr uint32_t GL_R16 = 0x822A;
constexpr uint32_t GL_ALPHA8 = 0x803C;
constexpr uint32_t GL_UNSIGNED_SHORT_4_4_4_4_REV = 0x8365;
constexpr uint32_t GL_UNSIGNED_INT_8_8_8_8 = 0x8035;
constexpr uint32_t GL_COMPRESSED_RGBA_S3TC_DXT1 = 0x83F1;
constexpr uint32_t GL_COMPRESSED_RGBA_S3TC_DXT3 = 0x83F2;
constexpr uint32_t GL_COMPRESSED_RGBA_S3TC_DXT5 = 0x83F3;
constexpr uint32_t GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1 = 0x8C4D;
constexpr uint32_t GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3 = 0x8C4E;
constexpr uint32_t GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5 = 0x8C4F;
// Video memory in KB per MB, and the part of what is left that one texture may take.
constexpr double kKilobytesPerMegabyte = 1024.0;
// With 1024 MB of video memory and 256 MB already tracked, one texture may take (1048576 - 262144)
// * 0.75 = 589824 KB.
constexpr double kTextureBudgetFraction = 0.75;

// Makes the driver read rows as tightly packed. With GL's default alignment of 4, a row of five
// 3-byte texels (15 bytes) would be read as 16 and every following row would shift. This is
// context-wide state, so it is set again before uploads.
void setUnpackState() {
    gl().pixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl().pixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

// The result 0 means that the driver gets no compressed form of the format; compressedUploadSize
// and the format table both pass that 0 on.
uint32_t compressedFormatFor(int32_t format, bool srgb) {
    switch (format) {
    case kTextureFormatDxt1:
        return srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT1 : GL_COMPRESSED_RGBA_S3TC_DXT1;
    case kTextureFormatDxt3:
        return srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT3 : GL_COMPRESSED_RGBA_S3TC_DXT3;
    case kTextureFormatDxt5:
        return srgb ? GL_COMPRESSED_SRGB_ALPHA_S3TC_DXT5 : GL_COMPRESSED_RGBA_S3TC_DXT5;
    default:
        return 0;
    }
}

uint32_t levelSize(int32_t width, int32_t height, int32_t format) {
    return computeImageStorageSize(width, height, static_cast<TextureFormat>(format));
}

// A scratch buffer of RGBA texels for a level, padded to 4x4 for the block decoder.
uint8_t* textureScratchFor(int32_t width, int32_t height, std::vector<uint8_t>& scratch) {
    // The minimum of 4 per side leaves room for a whole decoded block: a 1x1 level still gets 4 *
    // 4 * 4 = 64 bytes. Resizing may move the storage, so a pointer from an earlier call must not
    // be used after this one.
    scratch.resize(static_cast<size_t>(std::max(4, width)) * static_cast<size_t>(std::max(4, height)) * 4u);
    return scratch.data();
}

} // namespace

GlCompressedUpload compressedUploadSize(int32_t format, bool srgb, int32_t width, int32_t height) {
    GlCompressedUpload upload;
    upload.internalFormat = compressedFormatFor(format, srgb);
    if (upload.internalFormat != 0) {
        upload.size = levelSize(width, height, format);
    }
    return upload;
}

// The result points into the scratch buffer, so it holds only until the next level is decoded or
// converted with the same buffer, and the buffer must outlive the GL call that reads it.
const uint8_t* decompressToRgba(int32_t width, int32_t height, int32_t format, const uint8_t* data,
                                std::vector<uint8_t>& scratch) {
    uint8_t* rgba = textureScratchFor(width, height, scratch);
    decompressDxtImage(static_cast<TextureFormat>(format), width, height, data, width, height, rgba);
    return rgba;
}

const uint8_t* convertTextureLevel(int32_t width, int32_t height, int32_t format, const uint8_t* data,
                                   std::vector<uint8_t>& scratch) {
    ImageView from;
    // The view takes a mutable pointer, hence the cast; it serves only as the source of the copy
    // below.
    from.init(width, height, rowBytesForFormat(width, format), static_cast<TextureFormat>(format),
              const_cast<uint8_t*>(data));
    ImageView to;
    to.init(width, height, width * 4, kTextureFormatR8G8B8A8, textureScratchFor(width, height, scratch));
    // Both views have the same size, so this changes the pixel format only; scaling to another
    // upload size is a separate step in uploadTexture2D.
    to.copyFrom(from, kPixelScaleNone);
    return to.data;
}

void advanceMipLevel(int32_t format, const uint8_t*& data, int32_t& sourceWidth, int32_t& sourceHeight,
                     int32_t& uploadWidth, int32_t& uploadHeight) {
    // The step must use the source size before it is halved, and the source format even when the
    // upload is decoded, because it moves through the caller's data and not through the converted
    // texels.
    data += levelSize(sourceWidth, sourceHeight, format);
    // Each side stops at 1 by itself, so an 8x2 level is followed by 4x1, 2x1 and 1x1.
    sourceWidth = std::max(1, sourceWidth / 2);
    sourceHeight = std::max(1, sourceHeight / 2);
    uploadWidth = std::max(1, uploadWidth / 2);
    uploadHeight = std::max(1, uploadHeight / 2);
}

// Formats without an sRGB form repeat the linear one in the second column, so asking for sRGB
// leaves them unchanged instead of giving an invalid format. An internal format of 0 is the sign
// that a format has to be converted before it is uploaded.
GlTextureFormat glUploadFormatForTextureFormat(int32_t format) {
    switch (format) {
    case kTextureFormatA8:
        return {GL_ALPHA8, GL_ALPHA8, GL_ALPHA, GL_UNSIGNED_BYTE};
    case kTextureFormatA4R4G4B4:
        // The reversed type puts the first component in the lowest bits. With BGRA order, blue
        // takes the low four bits and alpha the high four.
        return {GL_RGBA4, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV};
    case kTextureFormatR8G8B8:
        return {GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE};
    case kTextureFormatR8G8B8A8:
        return {GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE};
    case kTextureFormatA8R8G8B8:
        // The packed type puts blue in the highest byte and alpha in the lowest, which on a
        // little-endian machine reads the bytes as A, R, G, B. The B8G8R8A8 row below uses plain
        // bytes instead and so needs no packed type.
        return {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8};
    case kTextureFormatA32R32G32B32Float:
        return {GL_RGBA32F, GL_RGBA32F, GL_RGBA, GL_FLOAT};
    case kTextureFormatR5G6B5:
        return {GL_RGB5, GL_RGB5, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case kTextureFormatB8G8R8:
        return {GL_RGB8, GL_SRGB8, GL_BGR, GL_UNSIGNED_BYTE};
    case kTextureFormatUnorm16:
        return {GL_R16, GL_R16, GL_RED, GL_UNSIGNED_SHORT};
    case kTextureFormatDxt1:
    case kTextureFormatDxt3:
    case kTextureFormatDxt5:
        // Compressed uploads use only the internal formats of this row; a nonzero one also tells
        // chooseTextureUploadFormat that the driver can take the format.
        return {compressedFormatFor(format, false), compressedFormatFor(format, true), GL_RGBA,
                GL_UNSIGNED_BYTE};
    case kTextureFormatR4G4B4A4:
        return {GL_RGBA4, GL_RGBA4, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case kTextureFormatB8G8R8A8:
        return {GL_RGBA8, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE};
    case kTextureFormatR16G16B16A16Half:
        return {GL_RGBA16F, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT};
    default:
        return {};
    }
}

// Decides between passing the data on as it is and turning it into RGBA8 first. Despite its name,
// mustDecompress is also set for uncompressed formats that have no row in the table; the caller
// then converts them instead of decoding them.
TextureUploadFormatChoice chooseTextureUploadFormat(int32_t format, int32_t& usageMode, int32_t colorSpace,
                                                    bool hasCompressedTextures, int32_t) {
    TextureUploadFormatChoice choice;
    // The range test relies on the DXT values lying next to each other in the enum, with nothing
    // else between the first and the last.
    choice.blockCompressed = format >= static_cast<int32_t>(kTextureFormatDxt1) &&
                             format <= static_cast<int32_t>(kTextureFormatDxt5);
    // The mode that transforms pixels needs a flag that only other back ends set: here it is always 0.
    usageMode = 0;
    const bool driverTakesIt = (!choice.blockCompressed || (hasCompressedTextures && usageMode == 0)) &&
                               glUploadFormatForTextureFormat(format).internalFormat != 0;
    // Color space 2 forces block-compressed data through the decoder even when the driver could
    // take it; the texels then go up in the sRGB form of RGBA8.
    choice.mustDecompress = !driverTakesIt || (choice.blockCompressed && colorSpace == 2);
    return choice;
}

// Works in two stages: first it applies the requested mip skip, then it halves the size until the
// limits are met. The source size and the upload size are kept apart, because they differ once
// there is no smaller source level left to move to.
TextureUploadLevels computeTextureUploadLevels(int32_t mipSkip, int32_t sourceFormat, int32_t uploadFormat,
                                               int32_t mipCount, bool compressed, int32_t width,
                                               int32_t height, int32_t maxTextureSize, double budgetKB) {
    TextureUploadLevels levels;
    int32_t skip = std::max(0, mipSkip);
    if (compressed) {
        // Compressed levels are not skipped below one 4x4 block per side. For a 16x16 texture and
        // a skip of 3, 16 >> 3 is 2, so the skip falls back to 2 and the first level is 4x4.
        while (skip > 0 && ((width >> skip) < 4 || (height >> skip) < 4)) {
            --skip;
        }
    }
    // At least one level always remains: a skip of 5 in a chain of 3 levels starts at level 2.
    levels.firstLevel = std::min(skip, std::max(0, mipCount - 1));
    int32_t sourceWidth = width;
    int32_t sourceHeight = height;
    for (int32_t level = 0; level < levels.firstLevel; ++level) {
        // The levels lie one after another in the caller's data, so the offset of the first one
        // used is the sum of the sizes before it, counted in the source format.
        levels.skippedBytes += levelSize(sourceWidth, sourceHeight, sourceFormat);
        sourceWidth = std::max(1, sourceWidth / 2);
        sourceHeight = std::max(1, sourceHeight / 2);
    }
    int32_t uploadWidth = sourceWidth;
    int32_t uploadHeight = sourceHeight;
    // The estimate uses the upload format because that is what takes up video memory: a 4x4 DXT1
    // block of 8 bytes becomes 64 bytes once it is decoded to RGBA8.
    double bytes = levelSize(uploadWidth, uploadHeight, uploadFormat);
    if (mipCount > 1) {
        // Each further level has a quarter of the texels of the one before, and 1/4 + 1/16 + ...
        // approaches 1/3. A 1024x1024 RGBA8 texture of 4096 KB is thus estimated at about 5461 KB
        // with its mips.
        bytes += bytes / 3.0;
    }
    double requestKB = bytes / 1024.0;
    // The size limit holds for every format, while A8 is exempt from the memory budget alone.
    while ((uploadWidth > maxTextureSize || uploadHeight > maxTextureSize) ||
           (requestKB > budgetKB && sourceFormat != kTextureFormatA8)) {
        logPrintf("OpenGL: the texture of %d x %d (%.0f KB) does not fit (budget %.0f KB); halving it\n",
                  uploadWidth, uploadHeight, requestKB, budgetKB);
        ++levels.halvings;
        // Moving to the next stored level avoids scaling. With a limit of 1024, a 4096x4096
        // texture with 13 levels starts at level 2 with a 1024x1024 source; with a single level
        // the source stays 4096x4096 and only the upload size drops to 1024x1024.
        if (levels.firstLevel + 1 < mipCount) {
            levels.skippedBytes += levelSize(sourceWidth, sourceHeight, sourceFormat);
            ++levels.firstLevel;
            sourceWidth = std::max(1, sourceWidth / 2);
            sourceHeight = std::max(1, sourceHeight / 2);
        }
        uploadWidth = std::max(1, uploadWidth / 2);
        uploadHeight = std::max(1, uploadHeight / 2);
        bytes /= 4.0;
        // Halving both sides leaves a quarter of the texels, so the request shrinks by four each
        // round.
        requestKB /= 4.0;
        levels.resized = true;
        // Ends the loop at a tiny size even if the budget is still exceeded: 8x8 becomes 4x4 and
        // goes no further.
        if (uploadWidth < 5 && uploadHeight < 5) {
            break;
        }
    }
    levels.width = uploadWidth;
    levels.height = uploadHeight;
    levels.sourceWidth = sourceWidth;
    levels.sourceHeight = sourceHeight;
    return levels;
}

// The engine's table stores GL names as pointer-sized handles, and 0, which GL never generates as
// a texture name, stands for no entry. A new name is registered at once so that later lookups find
// it.
uint32_t OpenGLGraphicsDevice::getOrCreateGlTexture(TextureId texture) {
    uint32_t name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(texture)));
    if (name == 0) {
        gl().genTextures(1, &name);
        registerNativeTexture(texture, reinterpret_cast<void*>(static_cast<uintptr_t>(name)));
    }
    return name;
}

// The GL upload calls name a target and not a texture, so they write to whatever is bound; this
// has to run after the name exists and before the first upload call. The callers pass 2 for 2D, 3
// for volume and 4 for cube textures.
void OpenGLGraphicsDevice::bindTextureForUpload(TextureId texture, int32_t dimension) {
    setTexture(2, 0, 0, texture, dimension, 0.0f);
    setUnpackState();
}

// Checks the input, picks the upload format and the first level, then sends the levels one by one.
// Bit 0 of flags selects new storage through texImage2D; without it, uncompressed levels are
// written into the existing storage.
void OpenGLGraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                           int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                           int32_t mipCount, int32_t flags, int32_t skippedMips,
                                           int32_t usageMode, int32_t colorSpace) {
    if (dimension != 2) {
        VIREO_REPORT_ERROR("OpenGL: a 2D upload was asked for a texture of another dimension");
        return;
    }
    const GlCapabilities& caps = getGlCapabilities();
    if (width <= 0 || height <= 0 || mipCount < 1 || data == nullptr) {
        VIREO_REPORT_ERROR("OpenGL: a 2D upload without pixels or with an empty size");
        return;
    }
    // The whole chain is checked in the source format before anything is bound, since the loop
    // below walks through the data by computed level sizes alone.
    if (!textureUploadDataFits("OpenGL", "a 2D texture upload", dataSize,
                               textureMipChainBytes(width, height, 1, mipCount, static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    const TextureUploadFormatChoice choice = chooseTextureUploadFormat(
        format, usageMode, colorSpace, caps.hasCompressedTextures, caps.maxTextureUnits);
    // From here on, uploadFormat describes what GL receives, while format keeps describing the
    // caller's data.
    const int32_t uploadFormat = choice.mustDecompress ? kTextureFormatR8G8B8A8 : format;
    const bool compressed = !choice.mustDecompress && isCompressedTextureFormat(format);
    // Only the three DXT formats are passed on to the decoder; other block-compressed ones stop
    // here, before the texture's tracked size or its GL object is touched.
    if (choice.mustDecompress && isCompressedTextureFormat(format) && format != kTextureFormatDxt1 &&
        format != kTextureFormatDxt3 && format != kTextureFormatDxt5) {
        VIREO_REPORT_ERROR("OpenGL: this block-compressed format cannot be uploaded");
        return;
    }
    // The floor of 1 KB keeps the budget positive when the tracked textures already exceed the
    // reported video memory.
    const double budgetKB = std::max(
        1.0, (caps.videoMemoryMB * kKilobytesPerMegabyte - static_cast<double>(textureMemory) / 1024.0) *
                 kTextureBudgetFraction);
    const TextureUploadLevels levels =
        computeTextureUploadLevels(skippedMips, format, uploadFormat, mipCount, compressed, width, height,
                                   caps.maxTextureSize, budgetKB);
    // This lookup has to come before getOrCreateGlTexture and the bind, after which every texture
    // would seem to exist. A name that was generated but never bound is not yet a texture to GL
    // and has no storage to write into, so it needs a full upload as well.
    const uint32_t existing = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(texture)));
    if (existing == 0 || gl().isTexture(existing) == 0) {
        flags |= 1;
    }
    // Existing storage may have been made for another size, so a reduced texture gets new storage.
    if (levels.resized) {
        flags |= 1;
    }
    // The old size is taken off first, because trackTextureMemory adds the new one to the total
    // without looking for an earlier entry.
    untrackTextureMemory(texture);
    getOrCreateGlTexture(texture);
    bindTextureForUpload(texture, 2);

    const GlTextureFormat glFormat = glUploadFormatForTextureFormat(uploadFormat);
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    const uint8_t* source = static_cast<const uint8_t*>(data) + levels.skippedBytes;
    int32_t sourceWidth = levels.sourceWidth;
    int32_t sourceHeight = levels.sourceHeight;
    int32_t uploadWidth = levels.width;
    int32_t uploadHeight = levels.height;
    std::vector<uint8_t> decoded;
    ImageView scaled;
    uint64_t total = 0;
    // GL levels count from 0 again whatever the first source level is: 13 levels starting at
    // source level 2 give 11 uploads, numbered 0 to 10.
    for (int32_t level = 0; level < mipCount - levels.firstLevel; ++level) {
        const uint8_t* pixels = source;
        if (choice.mustDecompress) {
            pixels = isCompressedTextureFormat(format)
                         ? decompressToRgba(sourceWidth, sourceHeight, format, source, decoded)
                         : convertTextureLevel(sourceWidth, sourceHeight, format, source, decoded);
        }
        if (compressed && (uploadWidth < 4 || uploadHeight < 4)) {
            flags |= 1;
        }
        // The sizes differ only when the stored chain ran out during the halving, so at most the
        // single remaining level is scaled here. Block-compressed data cannot be scaled as texels
        // and is left out.
        if (!compressed && (sourceWidth != uploadWidth || sourceHeight != uploadHeight)) {
            const int32_t pixelFormat = choice.mustDecompress ? kTextureFormatR8G8B8A8 : format;
            ImageView from;
            from.init(sourceWidth, sourceHeight, rowBytesForFormat(sourceWidth, pixelFormat),
                      static_cast<TextureFormat>(pixelFormat), const_cast<uint8_t*>(pixels));
            // The scaled copy keeps the pixel format of its input, so the GL format chosen before
            // the loop still describes it.
            scaled.reallocate(uploadWidth, uploadHeight, static_cast<TextureFormat>(pixelFormat), false);
            scaled.copyFrom(from, kPixelScaleFiltered);
            pixels = scaled.data;
        }
        const uint32_t size = levelSize(uploadWidth, uploadHeight, uploadFormat);
        if (compressed) {
            const GlCompressedUpload upload = compressedUploadSize(format, srgb, uploadWidth, uploadHeight);
            gl().compressedTexImage2D(GL_TEXTURE_2D, level, upload.internalFormat, uploadWidth, uploadHeight,
                                      0, static_cast<int32_t>(upload.size), pixels);
        } else if ((flags & 1) == 0) {
            // Reuses the storage of the earlier upload, which must have had the same level sizes.
            gl().texSubImage2D(GL_TEXTURE_2D, level, 0, 0, uploadWidth, uploadHeight, glFormat.pixelFormat,
                               glFormat.pixelType, pixels);
        } else {
            gl().texImage2D(
                GL_TEXTURE_2D, level,
                static_cast<int32_t>(srgb ? glFormat.srgbInternalFormat : glFormat.internalFormat),
                uploadWidth, uploadHeight, 0, glFormat.pixelFormat, glFormat.pixelType, pixels);
        }
        total += size;
        // The source pointer moves on in the caller's format, even when the pixels sent came from
        // the decoded or scaled copy.
        advanceMipLevel(format, source, sourceWidth, sourceHeight, uploadWidth, uploadHeight);
    }
    // The texture's levels beyond the uploaded ones are not sampled.
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(0, mipCount - levels.firstLevel - 1));
    scaled.releaseStorage();
    trackTextureMemory(texture, total);
}

// Writes into storage that an earlier upload has made; it allocates nothing and leaves the tracked
// memory as it is. A texture without a GL object is ignored, since there would be nothing to write
// to.
void OpenGLGraphicsDevice::uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize,
                                                int32_t mipLevel, int32_t x, int32_t y, int32_t width,
                                                int32_t height, int32_t format, int32_t) {
    if (findNativeTexture(texture) == nullptr || data == nullptr || width <= 0 || height <= 0 ||
        !textureUploadDataFits("OpenGL", "a texture rectangle upload", dataSize,
                               textureMipChainBytes(width, height, 1, 1, static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    bindTextureForUpload(texture, 2);
    const GlTextureFormat glFormat = glUploadFormatForTextureFormat(format);
    gl().texSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, glFormat.pixelFormat, glFormat.pixelType,
                       data);
}

// The data holds six faces one after another, faceDataSize bytes apart, each with its own full mip
// chain. Unlike the 2D path, this one neither skips levels nor reduces the size.
void OpenGLGraphicsDevice::uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                             int32_t faceDataSize, int32_t faceSize, int32_t format,
                                             int32_t mipCount, int32_t, int32_t colorSpace) {
    if (data == nullptr || faceSize <= 0 || mipCount <= 0 ||
        !cubeUploadDataFits("OpenGL", dataSize, faceDataSize,
                            textureMipChainBytes(faceSize, faceSize, 1, mipCount,
                                                 static_cast<uint32_t>(format), &computeImageStorageSize))) {
        return;
    }
    untrackTextureMemory(texture);
    getOrCreateGlTexture(texture);
    bindTextureForUpload(texture, 4);
    // Decoding is needed only when the driver lacks compressed textures.
    const bool decode = isCompressedTextureFormat(format) && !getGlCapabilities().hasCompressedTextures;
    const int32_t uploadFormat = decode ? kTextureFormatR8G8B8A8 : format;
    const GlTextureFormat glFormat = glUploadFormatForTextureFormat(uploadFormat);
    const bool srgb = colorSpace == 1 || colorSpace == 2;
    std::vector<uint8_t> decoded;
    uint64_t total = 0;
    for (uint32_t face = 0; face < 6; ++face) {
        // Each face starts from its own offset and not from where the last one ended, so padding
        // after a face's chain does no harm.
        const uint8_t* source = static_cast<const uint8_t*>(data) + static_cast<size_t>(face) * faceDataSize;
        int32_t size = faceSize;
        for (int32_t level = 0; level < mipCount; ++level) {
            // The six face targets have consecutive values in GL, in the order +X, -X, +Y, -Y, +Z,
            // -Z, which is therefore the order expected of the data.
            const uint32_t target = GL_TEXTURE_CUBE_MAP_POSITIVE_X + face;
            const uint32_t bytes = levelSize(size, size, format);
            if (decode) {
                gl().texImage2D(
                    target, level,
                    static_cast<int32_t>(srgb ? glFormat.srgbInternalFormat : glFormat.internalFormat), size,
                    size, 0, glFormat.pixelFormat, glFormat.pixelType,
                    decompressToRgba(size, size, format, source, decoded));
            } else if (isCompressedTextureFormat(format)) {
                const GlCompressedUpload upload = compressedUploadSize(format, srgb, size, size);
                gl().compressedTexImage2D(target, level, upload.internalFormat, size, size, 0,
                                          static_cast<int32_t>(upload.size), source);
            } else {
                gl().texImage2D(
                    target, level,
                    static_cast<int32_t>(srgb ? glFormat.srgbInternalFormat : glFormat.internalFormat), size,
                    size, 0, glFormat.pixelFormat, glFormat.pixelType, source);
            }
            total += bytes;
            source += bytes;
            size = std::max(1, size / 2);
        }
    }
    trackTextureMemory(texture, total);
}

// Uploads each level as a stack of slices and, having no color space argument, uses the linear
// internal format. The entry point is tested as well as the capability, because it is called
// through a pointer.
void OpenGLGraphicsDevice::uploadTexture3D(TextureId texture, const void* data, int32_t dataSize,
                                           int32_t width, int32_t height, int32_t depth, int32_t format,
                                           int32_t mipCount, int32_t) {
    if (!getGlCapabilities().has3DTextures || gl().texImage3D == nullptr || data == nullptr ||
        !textureUploadDataFits("OpenGL", "a volume texture upload", dataSize,
                               textureMipChainBytes(width, height, depth, mipCount,
                                                    static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    untrackTextureMemory(texture);
    getOrCreateGlTexture(texture);
    bindTextureForUpload(texture, 3);
    const GlTextureFormat glFormat = glUploadFormatForTextureFormat(format);
    const uint8_t* source = static_cast<const uint8_t*>(data);
    uint64_t total = 0;
    for (int32_t level = 0; level < mipCount; ++level) {
        gl().texImage3D(GL_TEXTURE_3D, level, static_cast<int32_t>(glFormat.internalFormat), width, height,
                        depth, 0, glFormat.pixelFormat, glFormat.pixelType, source);
        total += static_cast<uint64_t>(width) * height * depth * bytesPerPixel(format);
        // A level takes up depth slices of the two-dimensional size, so the step must use all
        // three sizes before they are halved.
        source += static_cast<size_t>(levelSize(width, height, format)) * depth;
        width = std::max(1, width / 2);
        height = std::max(1, height / 2);
        // Volume mips shrink in depth too: 32x32x8 is followed by 16x16x4.
        depth = std::max(1, depth / 2);
    }
    trackTextureMemory(texture, total);
}

// Adds to the total but replaces the texture's own entry, so untrackTextureMemory must come first
// on a repeated upload. Otherwise a 4 MB texture uploaded twice would count as 8 MB, of which only
// 4 MB could be taken off again.
void OpenGLGraphicsDevice::trackTextureMemory(TextureId texture, uint64_t bytes) {
    textureSizes[texture] = bytes;
    textureMemory += bytes;
}

// Does nothing for a texture without an entry, so it can be called before a first upload and on
// every deletion.
void OpenGLGraphicsDevice::untrackTextureMemory(TextureId texture) {
    const auto found = textureSizes.find(texture);
    if (found != textureSizes.end()) {
        textureMemory -= found->second;
        textureSizes.erase(found);
    }
}

// Resets every unit record that holds the name, without stopping at the first, since one texture
// can be bound to several units. GL may hand out a deleted name again, and a stale record would
// then claim a binding that no longer exists.
void OpenGLGraphicsDevice::forgetTextureName(uint32_t name) {
    for (TextureUnitRecord& unit : textureUnits) {
        if (unit.texture == static_cast<int64_t>(name)) {
            unit = TextureUnitRecord();
        }
    }
}

// Drops the device's records of the texture, but deletes the GL object only if it belongs to the
// device. The name is read first, because it cannot be looked up once the texture is unregistered.
void OpenGLGraphicsDevice::deleteTexture(TextureId texture) {
    const uint32_t name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(texture)));
    if (name == 0) {
        return;
    }
    sparseTextures.erase(texture);
    untrackTextureMemory(texture);
    // Names that came in through wrapNativeTexture or updateExternalTexture belong to someone
    // else: their entry is removed and the GL object is left alive.
    const auto wrapped = wrappedTextureNames.find(name);
    if (wrapped != wrappedTextureNames.end()) {
        wrappedTextureNames.erase(wrapped);
    } else if (externalTextures.erase(texture) == 0) {
        gl().deleteTextures(1, &name);
    }
    forgetTextureName(name);
    unregisterNativeTexture(texture);
}

int32_t OpenGLGraphicsDevice::getNativeTextureId(TextureId texture) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(texture)));
}

// Points an engine texture at a GL object made elsewhere. The new name is checked before the old
// texture is given up, so a bad name leaves everything as it was.
void OpenGLGraphicsDevice::updateExternalTexture(TextureId texture, void* nativeTexture) {
    const auto name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture));
    if (texture == 0 || name == 0 || gl().isTexture(name) == 0) {
        VIREO_REPORT_ERROR("OpenGL: an outside texture must be a texture name of this context; nothing was "
                           "changed");
        return;
    }
    const auto current = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(findNativeTexture(texture)));
    // Without this return, passing the current name again could delete the very object that is
    // about to be registered.
    if (current == name) {
        return;
    }
    // The deletion must come before the two lines below, as it would otherwise remove the new
    // registration and the mark that keeps the outside object from being deleted.
    deleteTexture(texture);
    registerNativeTexture(texture, nativeTexture);
    externalTextures.insert(texture);
}

// Only notes that the name is not the device's to delete and returns the same handle; it ties the
// name to no engine texture.
void* OpenGLGraphicsDevice::wrapNativeTexture(void* nativeTexture) {
    const auto name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture));
    if (name == 0 || gl().isTexture(name) == 0) {
        VIREO_REPORT_ERROR("OpenGL: a native texture must be a texture name of this context; it is not used");
        return nullptr;
    }
    wrappedTextureNames.insert(name);
    return nativeTexture;
}

void OpenGLGraphicsDevice::createSparseTexture(int32_t outPageSize[2], TextureId texture, int32_t width,
                                               int32_t height, int32_t format, int32_t mipCount,
                                               int32_t colorSpace) {
    // Every early return leaves a page size of 1x1 and no sparse record, so later tile uploads for
    // the texture are ignored.
    outPageSize[0] = 1;
    outPageSize[1] = 1;
    sparseTextures.erase(texture);
    if (!getGlCapabilities().hasSparseTextures) {
        VIREO_REPORT_ERROR("OpenGL: the driver has no sparse textures");
        return;
    }
    getOrCreateGlTexture(texture);
    setTexture(2, 0, 0, texture, 2, 0.0f);
    if (format == kTextureFormatA8) {
        VIREO_REPORT_ERROR("OpenGL: sparse textures of format Alpha8 are not supported");
        return;
    }
    const GlTextureFormat glFormat = glUploadFormatForTextureFormat(format);
    const uint32_t internalFormat =
        colorSpace == 1 || colorSpace == 2 ? glFormat.srgbInternalFormat : glFormat.internalFormat;
    int32_t pageWidth = 1;
    int32_t pageHeight = 1;
    // The page size depends on the internal format, so the query must use the same linear or sRGB
    // format as the storage below. Only the first page size the driver lists is asked for, and the
    // clamp that follows keeps the remainder test from dividing by 0.
    gl().getInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_X_ARB, 1, &pageWidth);
    gl().getInternalformativ(GL_TEXTURE_2D, internalFormat, GL_VIRTUAL_PAGE_SIZE_Y_ARB, 1, &pageHeight);
    pageWidth = std::max(pageWidth, 1);
    pageHeight = std::max(pageHeight, 1);
    // With pages of 128x128, a 1024x512 texture passes and a 1000x512 one is refused, as 1000 %
    // 128 is 104.
    if (width % pageWidth != 0 || height % pageHeight != 0) {
        logErrorPrintf("OpenGL: a sparse texture of %d x %d is not a whole number of %d x %d pages\n", width,
                       height, pageWidth, pageHeight);
        VIREO_REPORT_ERROR("OpenGL: a sparse texture's size must be a whole number of pages");
        return;
    }
    setUnpackState();
    const int32_t levels = std::max(mipCount, 1);
    // The sparse flag must be set before the storage is made: texStorage2D fixes the layout, and
    // the flag cannot be changed afterwards.
    gl().texParameteri(GL_TEXTURE_2D, GL_TEXTURE_SPARSE_ARB, 1);
    gl().texStorage2D(GL_TEXTURE_2D, levels, internalFormat, width, height);
    int32_t sparseLevels = 0;
    // The driver decides how many levels consist of separate pages, and it can tell only once the
    // storage exists.
    gl().getTexParameteriv(GL_TEXTURE_2D, GL_NUM_SPARSE_LEVELS_ARB, &sparseLevels);
    if (sparseLevels < levels) {
        // The mip tail is not made of pages: it is committed whole.
        const int32_t level = std::max(sparseLevels, 0);
        // Committing the first level of the tail at its full size gives memory to the whole tail,
        // so uploads to those small levels need no commitment of their own.
        gl().texPageCommitment(GL_TEXTURE_2D, level, 0, 0, 0, std::max(1, width >> level),
                               std::max(1, height >> level), 1, 1);
    }
    // The record is written last, so it exists only for a texture whose storage has been set up;
    // uploadSparseTextureTile takes its page size and formats from it.
    SparseTextureRecord& record = sparseTextures[texture];
    record.width = width;
    record.height = height;
    record.pageWidth = pageWidth;
    record.pageHeight = pageHeight;
    record.sparseLevels = sparseLevels;
    record.pixelFormat = glFormat.pixelFormat;
    record.pixelType = glFormat.pixelType;
    record.format = format;
    outPageSize[0] = pageWidth;
    outPageSize[1] = pageHeight;
}

// Tile coordinates count pages, not texels: with 128x128 pages, tile (2, 1) starts at texel (256,
// 128). Null data releases the page instead of filling it.
void OpenGLGraphicsDevice::uploadSparseTextureTile(TextureId texture, int32_t tileX, int32_t tileY,
                                                   int32_t mipLevel, const void* data, int32_t dataSize) {
    auto found = sparseTextures.find(texture);
    if (found == sparseTextures.end()) {
        return;
    }
    const SparseTextureRecord& record = found->second;
    setTexture(2, 0, 0, texture, 2, 0.0f);
    const int32_t x = tileX * record.pageWidth;
    const int32_t y = tileY * record.pageHeight;
    const bool paged = mipLevel < record.sparseLevels;
    if (data == nullptr) {
        // Levels in the mip tail share one commitment, so a single tile of them cannot be released
        // and the request is ignored.
        if (paged) {
            gl().texPageCommitment(GL_TEXTURE_2D, mipLevel, x, y, 0, record.pageWidth, record.pageHeight, 1,
                                   0);
        }
        return;
    }
    // A level smaller than a page gets a smaller tile: a 1024 texel wide texture is 64 wide at
    // level 4, so with 128 texel pages the tile is 64 wide.
    const int32_t width = std::min(record.pageWidth, std::max(1, record.width >> mipLevel));
    const int32_t height = std::min(record.pageHeight, std::max(1, record.height >> mipLevel));
    // The size check comes before the commitment, so refused data leaves the page's memory as it
    // was.
    if (!textureUploadDataFits(
            "OpenGL", "a texture tile upload", dataSize,
            computeImageStorageSize(width, height, static_cast<uint32_t>(record.format)))) {
        return;
    }
    if (paged) {
        // The page needs memory before the write below, because GL discards texels written to
        // uncommitted pages.
        gl().texPageCommitment(GL_TEXTURE_2D, mipLevel, x, y, 0, record.pageWidth, record.pageHeight, 1, 1);
    }
    setUnpackState();
    gl().texSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, record.pixelFormat, record.pixelType,
                       data);
}

// Passes color space 0, so the storage gets the linear internal format; the settings are not used.
void OpenGLGraphicsDevice::createTiledTexture(int32_t out[2], TextureId texture, int32_t width,
                                              int32_t height, int32_t format, int32_t mipCount,
                                              const TiledTextureSettings*) {
    createSparseTexture(out, texture, width, height, format, mipCount, 0);
}

// Follows the same rules as sparse tiles, including the release of a page when data is null.
void OpenGLGraphicsDevice::uploadTextureTile(TextureId texture, int32_t tileX, int32_t tileY,
                                             int32_t mipLevel, const void* data, int32_t dataSize, int32_t) {
    uploadSparseTextureTile(texture, tileX, tileY, mipLevel, data, dataSize);
}

} // namespace vireo
