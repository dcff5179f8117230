// Textures of the OpenGL ES 3 device: unit bindings for 2D, cube and volume textures, sampling parameters,
// and uploads through a plan per engine format: sized internal formats uploaded as they are, formats ES 3
// cannot take converted on the processor, block-compressed formats sent compressed where the GPU samples
// them and decompressed where it does not. The GL names of texture ids are the ones the OpenGL ES 2 device
// keeps (getGLES3TextureName), so both devices share one map.
#include "gfx/device/TextureUploadSize.h"
#include "gfx/opengl/gles3/GLES3GraphicsDevice.h"

#include "core/containers/DynamicArray.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "core/strings/StringUtilities.h"
#include "gfx/device/DeviceTypes.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/images/BlockDecoding.h"
#include "gfx/images/PixelFormat.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/gles/GlesApi.h"
#include "gfx/opengl/gles/GlesCaps.h"
#include "gfx/opengl/gles3/Gles3Api.h"

#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <algorithm>

namespace vireo {

namespace {

// Matches no GL enum the switch below returns, so setTexture and setTextureParams can test for it
// and leave before an unsupported dimension reaches GL.
constexpr uint32_t kNoTarget = 0xFFFFFFFFu;

uint32_t textureTargetFor(int32_t dimension) {
    switch (dimension) {
    case kTextureDimension2D:
        return GL_TEXTURE_2D;
    case kTextureDimension3D:
        return GL_TEXTURE_3D;
    case kTextureDimensionCube:
        return GL_TEXTURE_CUBE_MAP;
    default:
        return kNoTarget;
    }
}

// Both 1 and 2 ask for sRGB storage; every other value, 0 included, means linear.
bool isSrgbColorSpace(int32_t colorSpace) {
    return colorSpace == 1 || colorSpace == 2;
}

// How the device stores an engine format. The formats ES 3 has no sized form for go through the pixel
// converter into the conversion target; block-compressed formats are sent as they are where the GPU
// samples them (GlesCaps::textureFormats) and decoded to RGBA otherwise.
Gles3TexturePlan gles3TexturePlanNative(uint32_t internal, uint32_t srgb, uint32_t format, uint32_t type) {
    // An srgb of 0 says the format has no sRGB twin. The uploaders then fall back to the linear
    // internal format even for sRGB textures, so GL_RGB565 stays GL_RGB565.
    return {kGles3PlanNative, internal, srgb, format, type, kTextureFormatNone};
}
Gles3TexturePlan gles3TexturePlanConverted(TextureFormat target) {
    // The GL fields stay 0 because the uploaders never read them from a converting plan: they look
    // up the plan of the target format and take its formats instead.
    return {kGles3PlanConvert, 0, 0, 0, 0, target};
}
Gles3TexturePlan gles3TexturePlanCompressed(uint32_t internal, uint32_t srgb) {
    // Compressed GL calls take no pixel format or type, so those two are 0. An internal format of
    // 0 forces decoding on the processor, whatever the GPU samples.
    return {kGles3PlanCompressed, internal, srgb, 0, 0, kTextureFormatNone};
}

// The log text naming a block-compressed format's family when it is decompressed.
const char* compressedFamilyName(int32_t format) {
    // The ranges must stay in step with those in gles3TexturePlan. A compressed format that no
    // test here catches, such as 48 to 59, gets the last name.
    if (format >= 10 && format <= 12) {
        return "DXT";
    }
    if (format >= 30 && format <= 33) {
        return "2- and 4-bit block";
    }
    if (format == 34) {
        return "ETC1";
    }
    if (isTextureFormat35Or36(static_cast<TextureFormat>(format))) {
        return "8- and 16-byte block";
    }
    if (format >= 41 && format <= 44) {
        return "two-channel block";
    }
    if (format >= 45 && format <= 47) {
        return "ETC2";
    }
    return "adaptive block";
}

bool gpuSamplesCompressed(int32_t format) {
    // The range test comes first because it guards the table index; a negative format or one from
    // 64 up counts as not sampled.
    return format >= 0 && format < 64 && getGlesCaps().textureFormats[format] != 0;
}

// The size of one level of the engine format, from the image code's storage rule.
uint32_t levelBytesOf(int32_t width, int32_t height, int32_t format) {
    return computeImageStorageSize(width, height, static_cast<TextureFormat>(format));
}

// Notes once per format that it is converted or decompressed on upload.
void logUploadPlan(int32_t format, const Gles3TexturePlan& plan) {
    // One flag per format for the whole process, not per device or texture, so a scene with
    // hundreds of textures of one format logs a single line. The flag is set only when something
    // is logged.
    static bool logged[64] = {};
    if (format < 0 || format >= 64 || logged[format]) {
        return;
    }
    if (plan.plan == kGles3PlanCompressed && !gpuSamplesCompressed(format)) {
        logged[format] = true;
        logPrintf("OpenGL ES 3: %s texture format %d is decompressed on upload\n",
                  compressedFamilyName(format), format);
    } else if (plan.plan == kGles3PlanConvert) {
        logged[format] = true;
        logPrintf("OpenGL ES 3: texture format %d is converted to format %d on upload\n", format,
                  plan.conversionTarget);
    }
}

// One image of the engine format converted into the plan's target format; false (reported) when the
// converter cannot describe either layout.
bool convertImage(int32_t format, TextureFormat target, const uint8_t* source, int32_t width, int32_t height,
                  int32_t depth, DynamicArray<uint8_t>& out) {
    // Source and result are both tightly packed: rows follow each other at the pitch
    // rowBytesForFormat gives, and slices follow each other without a gap. A 2D image is passed
    // with depth 1. The caller owns the result buffer, which is left untouched when the function
    // returns false.
    const PixelFormatDescriptor from =
        pixelFormatDescriptorForTextureFormat(static_cast<TextureFormat>(format));
    const PixelFormatDescriptor to = pixelFormatDescriptorForTextureFormat(target);
    const int32_t fromPitch = rowBytesForFormat(width, static_cast<TextureFormat>(format));
    const int32_t toPitch = rowBytesForFormat(width, target);
    if (fromPitch <= 0 || toPitch <= 0) {
        VIREO_REPORT_ERROR("OpenGL ES 3: a texture format cannot be converted for upload");
        return false;
    }
    // Widening to size_t before multiplying keeps large volumes from overflowing 32 bits. With a
    // target pitch of 16, height 2 and depth 3 the buffer takes 96 bytes, and slice 2 starts at
    // byte 64.
    out.resizeUninitialized(static_cast<size_t>(toPitch) * static_cast<size_t>(height) * depth);
    for (int32_t slice = 0; slice < depth; ++slice) {
        PixelSurface in{width, height, fromPitch, from,
                        const_cast<uint8_t*>(source) + static_cast<size_t>(fromPitch) * height * slice};
        // PixelSurface describes one 2D image, so a volume is converted slice by slice with the
        // pointers moved on. The cast above is there because its data pointer is not const.
        PixelSurface destination{width, height, toPitch, to,
                                 out.data() + static_cast<size_t>(toPitch) * height * slice};
        convertPixels(destination, in, kPixelScaleNone);
    }
    return true;
}

} // namespace

// The single table that 2D, cube, volume and rectangle uploads consult, so a texture and its later
// partial updates get the same treatment. Both conversion targets, R8G8B8A8 and R8G8B8, must
// themselves have native plans: the uploaders convert once and then use the target's plan
// directly, without following a second conversion.
Gles3TexturePlan gles3TexturePlan(int32_t format) {
    switch (format) {
    case kTextureFormatA8:
        return gles3TexturePlanNative(GL_ALPHA, 0, GL_ALPHA, GL_UNSIGNED_BYTE);
    case kTextureFormatR8G8B8:
        return gles3TexturePlanNative(GL_RGB8, GL_SRGB8, GL_RGB, GL_UNSIGNED_BYTE);
    case kTextureFormatR8G8B8A8:
        return gles3TexturePlanNative(GL_RGBA8, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE);
    case kTextureFormatR5G6B5:
        return gles3TexturePlanNative(GL_RGB565, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5);
    case kTextureFormatR4G4B4A4:
        return gles3TexturePlanNative(GL_RGBA4, 0, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4);
    case kTextureFormatR16G16B16A16Half:
        return gles3TexturePlanNative(GL_RGBA16F, 0, GL_RGBA, GL_HALF_FLOAT);
    case kTextureFormatA4R4G4B4:
    case kTextureFormatA8R8G8B8:
    case kTextureFormatA32R32G32B32Float:
    case kTextureFormatUnorm16:
    case kTextureFormatB8G8R8A8:
        return gles3TexturePlanConverted(kTextureFormatR8G8B8A8);
    case kTextureFormatB8G8R8:
        return gles3TexturePlanConverted(kTextureFormatR8G8B8);
    case kTextureFormatDxt1:
        return gles3TexturePlanCompressed(GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0);
    case kTextureFormatDxt3:
        return gles3TexturePlanCompressed(GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0);
    case kTextureFormatDxt5:
        return gles3TexturePlanCompressed(GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0);
    case kTextureFormatEtc2Rgb:
        return gles3TexturePlanCompressed(GL_COMPRESSED_RGB8_ETC2, GL_COMPRESSED_SRGB8_ETC2);
    case kTextureFormatEtc2RgbA1:
        return gles3TexturePlanCompressed(GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2,
                                          GL_COMPRESSED_SRGB8_PUNCHTHROUGH_ALPHA1_ETC2);
    case kTextureFormatEtc2Rgba:
        return gles3TexturePlanCompressed(GL_COMPRESSED_RGBA8_ETC2_EAC, GL_COMPRESSED_SRGB8_ALPHA8_ETC2_EAC);
    default:
        if ((format >= 30 && format <= 36) || (format >= 41 && format <= 44) ||
            (format >= 48 && format <= 59)) {
            // Only decoded on the processor here: no internal format is sent for these families.
            return gles3TexturePlanCompressed(0, 0);
        }
        return Gles3TexturePlan{};
    }
}

void GLES3GraphicsDevice::selectGles3TextureUnit(int32_t unit) {
    // activeTextureUnit mirrors GL's active unit to save redundant calls. Code that calls
    // glActiveTexture past this method would leave the mirror stale, and later binds would land on
    // the wrong unit.
    if (unit != activeTextureUnit) {
        gles().glActiveTexture(GL_TEXTURE0 + static_cast<uint32_t>(unit));
        activeTextureUnit = unit;
    }
}

void GLES3GraphicsDevice::setTexture(int32_t, int32_t unit, int32_t, TextureId texture, int32_t dimension,
                                     float mipBias) {
    // Binds through a cache in glesState. An unknown dimension, an id without a GL name or a unit
    // out of range leaves both GL and the cache as they were.
    const uint32_t target = textureTargetFor(dimension);
    const uint32_t name = getGLES3TextureName(texture, false);
    if (target == kNoTarget || name == 0 || unit < 0 || unit >= kGlesTextureUnitCount) {
        return;
    }
    GlesTextureUnitState& state = glesState.units[unit];
    // Cached entries count only below activeUnitCount. The dimension is compared too because GL
    // keeps a separate binding per target in each unit. On a hit the method returns without
    // selecting the unit, so a caller that goes on to change the texture must select it itself, as
    // bindForUpload does.
    if (unit < glesState.activeUnitCount && state.boundTexture == name && state.dimension == dimension) {
        return;
    }
    selectGles3TextureUnit(unit);
    gles().glBindTexture(target, name);
    // The count covers all units up to the highest one used: with a count of 2, binding unit 4
    // raises it to 5, while binding unit 0 leaves it at 2.
    glesState.activeUnitCount = std::max(glesState.activeUnitCount, unit + 1);
    state.boundTexture = name;
    state.dimension = dimension;
    // A mode of -1 is replaced by 0 before the masks are updated for this unit, so the update sees
    // the settled mode.
    if (state.texGenMode == -1) {
        state.setGenerationMode(0);
    }
    glesState.updateTexGenMasks(unit);
    unitMipBias[unit] = mipBias;
}

void GLES3GraphicsDevice::bindForUpload(TextureId texture, int32_t dimension) {
    // This lookup with true has to precede setTexture, which looks the name up with false and
    // returns without binding when it gets 0. The texture stays bound to unit 0 afterwards, and
    // the cache in glesState knows it.
    getGLES3TextureName(texture, true);
    setTexture(2, 0, 0, texture, dimension, 0.0f);
    // Needed although setTexture was just given unit 0: if the texture was already bound there,
    // setTexture returned early and another unit may still be active. The parameter and image
    // calls that follow act on the active unit's texture.
    selectGles3TextureUnit(0);
    // Rows in the engine's data are not padded. An RGB image 3 pixels wide has rows of 9 bytes,
    // while GL's default alignment of 4 would make it step 12 bytes and skew the image.
    gles().glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void GLES3GraphicsDevice::setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                                           int32_t anisotropy, bool hasMips, int32_t) {
    const uint32_t target = textureTargetFor(dimension);
    if (target == kNoTarget) {
        return;
    }
    // Sampling parameters belong to the texture object in GL, so it must be bound before any of
    // them is set.
    bindForUpload(texture, dimension);
    const GlesApi& gl = gles();
    const GlesCaps& caps = getGlesCaps();
    if (caps.hasAnisotropy != 0) {
        // The request is raised to at least 1, the lowest value GL accepts, then capped by the
        // GPU's limit: 0 becomes 1, and 16 on a GPU with a limit of 8 becomes 8.
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           std::min(static_cast<float>(std::max(anisotropy, 1)), caps.maxAnisotropy));
    }
    // Only 1 clamps; every other value repeats. ES 3 allows GL_REPEAT for sizes that are not
    // powers of two, so the size need not be checked here.
    const int32_t wrapMode = wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    if (filter == 2 && !hasMips) {
        filter = 1;
    }
    const int32_t magnification = filter == 0 ? GL_NEAREST : GL_LINEAR;
    // Indexed by filter: 0 takes the nearest texel of the nearest level, 1 blends texels within
    // the nearest level, 2 also blends between two levels. Magnification has no mip variants in
    // GL, which is why it is chosen apart.
    static constexpr int32_t kMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                               GL_LINEAR_MIPMAP_LINEAR};
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, magnification);
    // The minification filter has to be set even without mips, because GL's default for a new
    // texture is a mipmapping one.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                       hasMips ? kMipFilters[std::clamp(filter, 0, 2)] : magnification);
}

bool GLES3GraphicsDevice::uploadLevel2D(uint32_t target, int32_t level, const uint8_t* data, int32_t width,
                                        int32_t height, int32_t format, bool sRGB) {
    // Defines one level of the bound texture; target is GL_TEXTURE_2D or one cube face. False
    // means that nothing was sent to GL for this level, and uploadMipChain2D then stops the chain.
    const Gles3TexturePlan plan = gles3TexturePlan(format);
    const GlesApi& gl = gles();
    const uint32_t levelBytes = levelBytesOf(width, height, format);
    switch (plan.plan) {
    case kGles3PlanCompressed: {
        if (gpuSamplesCompressed(format) && plan.internalFormat != 0) {
            const uint32_t internal =
                sRGB && plan.srgbInternalFormat != 0 ? plan.srgbInternalFormat : plan.internalFormat;
            // GL rejects a compressed upload whose byte count does not match the size exactly.
            // Partial blocks count as whole ones: a 5x5 level in ETC2 RGB covers 2x2 blocks of 8
            // bytes, 32 bytes in all.
            gl.glCompressedTexImage2D(target, level, internal, width, height, 0,
                                      static_cast<int32_t>(levelBytes), data);
            return true;
        }
        // Decoded on the processor to RGBA at the level's own size (a partial block is cut).
        uploadScratch.resizeUninitialized(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        if (!decompressDxtImage(static_cast<TextureFormat>(format), width, height, data, width, height,
                                uploadScratch.data())) {
            String text;
            formatString(text, "OpenGL ES 3: level %d of a compressed texture could not be decoded", level);
            VIREO_REPORT_ERROR(text.c_str());
        }
        // The decoded pixels are plain RGBA, so the plan's internal formats do not apply and sRGB
        // works even for families whose plan holds zeros. GL copies the pixels during the call,
        // which lets uploadScratch be reused for the next level.
        gl.glTexImage2D(target, level, static_cast<int32_t>(sRGB ? GL_SRGB8_ALPHA8 : GL_RGBA8), width, height,
                        0, GL_RGBA, GL_UNSIGNED_BYTE, uploadScratch.data());
        return true;
    }
    case kGles3PlanConvert: {
        DynamicArray<uint8_t> converted(kMemLabelTemp);
        if (!convertImage(format, plan.conversionTarget, data, width, height, 1, converted)) {
            return false;
        }
        // The GL formats come from the target's plan: B8G8R8A8 converts to R8G8B8A8 and is stored
        // as GL_RGBA8, or as GL_SRGB8_ALPHA8 for sRGB.
        const Gles3TexturePlan to = gles3TexturePlan(plan.conversionTarget);
        const uint32_t internal =
            sRGB && to.srgbInternalFormat != 0 ? to.srgbInternalFormat : to.internalFormat;
        gl.glTexImage2D(target, level, static_cast<int32_t>(internal), width, height, 0, to.pixelFormat,
                        to.pixelType, converted.data());
        return true;
    }
    case kGles3PlanNative: {
        const uint32_t internal =
            sRGB && plan.srgbInternalFormat != 0 ? plan.srgbInternalFormat : plan.internalFormat;
        gl.glTexImage2D(target, level, static_cast<int32_t>(internal), width, height, 0, plan.pixelFormat,
                        plan.pixelType, data);
        return true;
    }
    default:
        VIREO_REPORT_ERROR("OpenGL ES 3: a texture format has no upload");
        return false;
    }
}

uint32_t GLES3GraphicsDevice::uploadMipChain2D(uint32_t target, const uint8_t* data, int32_t width,
                                               int32_t height, int32_t format, int32_t mipCount, int32_t skip,
                                               bool sRGB, int32_t& levelsUploaded) {
    // Expects the levels packed one after another, largest first, in the engine format. The
    // returned byte count is measured in that source format too, not in what a converted or
    // decoded level takes on the GPU, and leaves skipped levels out.
    logUploadPlan(format, gles3TexturePlan(format));
    // At least the smallest level is kept: with 5 levels, a skip of 9 becomes 4. mipCount must be
    // at least 1, or the clamp's upper bound would fall below its lower one; the callers refuse
    // smaller counts.
    skip = std::clamp(skip, 0, mipCount - 1);
    uint32_t bytes = 0;
    // Skipped levels are still present in the data, so the pointer has to step over them while the
    // size shrinks along. Each side stops at 1: 8x2 is followed by 4x1, 2x1 and 1x1.
    for (int32_t level = 0; level < skip; ++level) {
        data += levelBytesOf(width, height, format);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    levelsUploaded = 0;
    for (int32_t level = skip; level < mipCount; ++level) {
        const uint32_t levelBytes = levelBytesOf(width, height, format);
        // GL levels are renumbered from 0. With a skip of 2, a 256x256 chain starts at its 64x64
        // level, which becomes GL level 0.
        if (!uploadLevel2D(target, level - skip, data, width, height, format, sRGB)) {
            break;
        }
        ++levelsUploaded;
        bytes += levelBytes;
        data += levelBytes;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return bytes;
}

void GLES3GraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                          int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                          int32_t mipCount, int32_t, int32_t skippedMips, int32_t,
                                          int32_t colorSpace) {
    if (dimension != kTextureDimension2D) {
        VIREO_REPORT_ERROR("OpenGL ES 3: a 2D upload names another texture dimension");
        return;
    }
    // The data must hold the whole chain, skipped levels included, since uploadMipChain2D walks
    // over those as well. The size is checked before anything is bound or sent.
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0 ||
        !textureUploadDataFits("OpenGL ES 3", "a 2D texture upload", dataSize,
                               textureMipChainBytes(width, height, 1, mipCount, static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    finishBeforeFirstUpload(texture);
    bindForUpload(texture, kTextureDimension2D);
    int32_t levels = 0;
    const uint32_t bytes =
        uploadMipChain2D(GL_TEXTURE_2D, static_cast<const uint8_t*>(data), width, height, format, mipCount,
                         skippedMips, isSrgbColorSpace(colorSpace), levels);
    // GL treats a mipmapped texture as incomplete when levels up to its maximum are absent, and
    // the default maximum is far above any real chain. Nine levels with two skipped upload 7 and
    // set 6 here. The lower bound of 0 covers an upload where no level went through, as GL rejects
    // a negative value.
    gles().glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, std::max(levels - 1, 0));
    // The old record is dropped first, so uploading again to the same texture replaces its byte
    // count instead of adding to it.
    untrackExternalAllocation(ExternalAllocationKind::Texture, texture, __FILE__, __LINE__);
    trackExternalAllocation(ExternalAllocationKind::Texture, texture, bytes, this, __FILE__, __LINE__);
}

void GLES3GraphicsDevice::uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                            int32_t faceDataSize, int32_t faceSize, int32_t format,
                                            int32_t mipCount, int32_t, int32_t colorSpace) {
    if (data == nullptr || faceSize <= 0 || mipCount <= 0 ||
        !cubeUploadDataFits("OpenGL ES 3", dataSize, faceDataSize,
                            textureMipChainBytes(faceSize, faceSize, 1, mipCount,
                                                 static_cast<uint32_t>(format), &computeImageStorageSize))) {
        return;
    }
    finishBeforeFirstUpload(texture);
    bindForUpload(texture, kTextureDimensionCube);
    uint32_t bytes = 0;
    // The six face targets are consecutive GL enums, and each face's full mip chain starts
    // faceDataSize bytes after the previous one. Face 3 thus reads from 3 * faceDataSize and goes
    // to the negative Y side.
    for (uint32_t face = 0; face < 6; ++face) {
        int32_t levels = 0;
        bytes +=
            uploadMipChain2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                             static_cast<const uint8_t*>(data) + static_cast<size_t>(face) * faceDataSize,
                             faceSize, faceSize, format, mipCount, 0, isSrgbColorSpace(colorSpace), levels);
    }
    // Parameters are set on the cube target as a whole, not on a face. No levels are skipped for
    // cubes, so the last level is mipCount - 1.
    gles().glTexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    untrackExternalAllocation(ExternalAllocationKind::Texture, texture, __FILE__, __LINE__);
    trackExternalAllocation(ExternalAllocationKind::Texture, texture, bytes, this, __FILE__, __LINE__);
}

void GLES3GraphicsDevice::uploadTexture3D(TextureId texture, const void* data, int32_t dataSize,
                                          int32_t width, int32_t height, int32_t depth, int32_t format,
                                          int32_t mipCount, int32_t) {
    if (data == nullptr || width <= 0 || height <= 0 || depth <= 0 || mipCount <= 0 ||
        !textureUploadDataFits("OpenGL ES 3", "a volume texture upload", dataSize,
                               textureMipChainBytes(width, height, depth, mipCount,
                                                    static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    const Gles3TexturePlan plan = gles3TexturePlan(format);
    // Refused before binding, so the texture keeps its contents. The loop below sizes levels by
    // rows of pixels, which does not fit block-compressed data.
    if (plan.plan == kGles3PlanCompressed || plan.plan == kGles3PlanNone) {
        VIREO_REPORT_ERROR(
            "OpenGL ES 3: a volume texture cannot be block-compressed or of an unknown format");
        return;
    }
    logUploadPlan(format, plan);
    bindForUpload(texture, kTextureDimension3D);
    // From here on plan tells how to read the source and upload tells GL what it receives; they
    // differ only for converted formats.
    const Gles3TexturePlan upload =
        plan.plan == kGles3PlanConvert ? gles3TexturePlan(plan.conversionTarget) : plan;
    const auto* source = static_cast<const uint8_t*>(data);
    uint32_t bytes = 0;
    for (int32_t level = 0; level < mipCount; ++level) {
        // Measured in the source format, because it also moves the source pointer on to the next
        // level, whatever size the converted copy has.
        const size_t levelBytes =
            static_cast<size_t>(rowBytesForFormat(width, static_cast<TextureFormat>(format))) *
            static_cast<size_t>(height) * static_cast<size_t>(depth);
        const void* pixels = source;
        DynamicArray<uint8_t> converted(kMemLabelTemp);
        if (plan.plan == kGles3PlanConvert) {
            if (!convertImage(format, plan.conversionTarget, source, width, height, depth, converted)) {
                return;
            }
            pixels = converted.data();
        }
        gles3().glTexImage3D(GL_TEXTURE_3D, level, static_cast<int32_t>(upload.internalFormat), width, height,
                             depth, 0, upload.pixelFormat, upload.pixelType, pixels);
        bytes += static_cast<uint32_t>(levelBytes);
        source += levelBytes;
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        // Depth halves along with the other sides, unlike in an array texture: 8x8x4 is followed
        // by 4x4x2, 2x2x1 and 1x1x1.
        depth = std::max(depth / 2, 1);
    }
    gles().glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAX_LEVEL, mipCount - 1);
    untrackExternalAllocation(ExternalAllocationKind::Texture, texture, __FILE__, __LINE__);
    trackExternalAllocation(ExternalAllocationKind::Texture, texture, bytes, this, __FILE__, __LINE__);
}

void GLES3GraphicsDevice::uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize,
                                               int32_t mipLevel, int32_t x, int32_t y, int32_t width,
                                               int32_t height, int32_t format, int32_t) {
    // Only replaces pixels in existing storage, so an id without a GL name is turned away here,
    // whereas bindForUpload would look it up with true. Memory tracking is left alone because the
    // texture's size does not change.
    if (getGLES3TextureName(texture, false) == 0 || data == nullptr || width <= 0 || height <= 0 ||
        !textureUploadDataFits("OpenGL ES 3", "a texture rectangle upload", dataSize,
                               textureMipChainBytes(width, height, 1, 1, static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    finishBeforeFirstUpload(texture);
    bindForUpload(texture, kTextureDimension2D);
    const GlesApi& gl = gles();
    const Gles3TexturePlan plan = gles3TexturePlan(format);
    switch (plan.plan) {
    case kGles3PlanCompressed:
        // GL replaces compressed data in whole blocks: for ETC2 the offsets must be multiples of
        // 4, and so must the size unless the rectangle reaches the level's edge.
        if (gpuSamplesCompressed(format) && plan.internalFormat != 0) {
            gles3().glCompressedTexSubImage2D(
                GL_TEXTURE_2D, mipLevel, x, y, width, height, plan.internalFormat,
                static_cast<int32_t>(levelBytesOf(width, height, format)), data);
        } else {
            uploadScratch.resizeUninitialized(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
            if (!decompressDxtImage(static_cast<TextureFormat>(format), width, height,
                                    static_cast<const uint8_t*>(data), width, height, uploadScratch.data())) {
                VIREO_REPORT_ERROR("OpenGL ES 3: a compressed rectangle could not be decoded");
            }
            // Matches the storage uploadLevel2D makes for decoded formats. GL takes RGBA bytes for
            // both GL_RGBA8 and GL_SRGB8_ALPHA8, so the colour space need not be known here.
            gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, GL_RGBA, GL_UNSIGNED_BYTE,
                               uploadScratch.data());
        }
        return;
    case kGles3PlanConvert: {
        DynamicArray<uint8_t> converted(kMemLabelTemp);
        if (!convertImage(format, plan.conversionTarget, static_cast<const uint8_t*>(data), width, height, 1,
                          converted)) {
            return;
        }
        const Gles3TexturePlan to = gles3TexturePlan(plan.conversionTarget);
        // Only the target's pixel format and type are needed, since the internal format was fixed
        // when the level was defined.
        gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, to.pixelFormat, to.pixelType,
                           converted.data());
        return;
    }
    case kGles3PlanNative:
        gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, plan.pixelFormat, plan.pixelType,
                           data);
        return;
    default:
        VIREO_REPORT_ERROR("OpenGL ES 3: a texture format has no upload");
        return;
    }
}

} // namespace vireo
