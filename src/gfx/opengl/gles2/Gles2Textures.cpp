// Textures of the OpenGL ES 2 device: the GL names of texture ids, unit bindings with their cache,
// sampling parameters and uploads of 2D and cube images with their mip chains, converted or decompressed
// where the device cannot sample the format.
#include "gfx/device/TextureUploadSize.h"
#include "gfx/opengl/gles2/GLES2GraphicsDevice.h"

#include "core/containers/DynamicArray.h"
#include "core/containers/TreeMap.h"
#include "core/log/Log.h"
#include "core/memory/ExternalAllocations.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/images/BlockDecoding.h"
#include "gfx/images/TextureFormat.h"
#include "gfx/opengl/gles/GlesApi.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstring>
#include <set>

namespace vireo {

namespace {

// The upload of an engine format: internal format, sRGB internal format, transfer format, transfer type.
struct GlesUploadFormat {
    uint32_t internalFormat;
    // Equal to internalFormat for formats without an sRGB counterpart, so an sRGB request for them
    // uploads as usual.
    uint32_t srgbFormat;
    // 0 marks a compressed format, and uploadLevels picks glCompressedTexImage2D by it.
    uint32_t transferFormat;
    uint32_t transferType;
};

// By engine format; 0 internal format: not uploaded as it is.
GlesUploadFormat uploadFormatFor(int32_t format) {
    // Formats 5 and 8 have no row here. They reach the GPU as RGBA through convertToRgba.
    switch (format) {
    case 1:
        return {GL_ALPHA, GL_ALPHA, GL_ALPHA, GL_UNSIGNED_BYTE};
    case 3:
        return {GL_RGB, GL_SRGB_EXT, GL_RGB, GL_UNSIGNED_BYTE};
    case 4:
        return {GL_RGBA, GL_SRGB_ALPHA_EXT, GL_RGBA, GL_UNSIGNED_BYTE};
    case 7:
        return {GL_RGB, GL_RGB, GL_RGB, GL_UNSIGNED_SHORT_5_6_5};
    case 13:
        return {GL_RGBA, GL_RGBA, GL_RGBA, GL_UNSIGNED_SHORT_4_4_4_4};
    case 14:
        return {GL_BGRA_EXT, GL_BGRA_EXT, GL_BGRA_EXT, GL_UNSIGNED_BYTE};
    case 10:
        return {GL_COMPRESSED_RGB_S3TC_DXT1_EXT, GL_COMPRESSED_RGB_S3TC_DXT1_EXT, 0, 0};
    case 11:
        return {GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 0, 0};
    case 12:
        return {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0};
    default:
        return {0, 0, 0, 0};
    }
}

// The format the pixels go up as: the format itself when the device takes it; else RGBA (decompressed
// or converted).
int32_t chooseGlesUploadFormat(int32_t format, bool& compressed, bool& decompress) {
    compressed = format >= 0 && isCompressedTextureFormat(static_cast<TextureFormat>(format));
    decompress = false;
    const GlesCaps& caps = getGlesCaps();
    // The range test stands first, so that a format outside 0 to 63 never indexes the table. A set
    // flag alone is not enough: the format must also have a row in uploadFormatFor, or the RGBA
    // fallback is taken.
    if (format >= 0 && format < 64 && caps.textureFormats[format] != 0 &&
        uploadFormatFor(format).internalFormat != 0) {
        return format;
    }
    if (compressed) {
        decompress = true;
        // One message per family of formats, for the life of the process: up to 12, then up to 33,
        // then 34, then the rest. Format 11 after format 10 is therefore silent, while 34 logs
        // once more.
        static bool logged[4] = {};
        const int32_t family = format <= 12 ? 0 : (format <= 33 ? 1 : (format == 34 ? 2 : 3));
        if (!logged[family]) {
            logged[family] = true;
            logPrintf("OpenGL ES 2: compressed texture format %d is decompressed on upload\n", format);
        }
    }
    // 4 is the RGBA row of uploadFormatFor. With decompress unset, the caller sends the pixels
    // through convertToRgba, which may still refuse the format.
    return 4;
}

// RGBA bytes of one level in another uncompressed format; false for formats the converter does not know.
bool convertToRgba(int32_t format, const uint8_t* source, int32_t width, int32_t height, uint8_t* out) {
    // Source and output are tightly packed, with no padding between rows, so one index runs over
    // the whole level. The output needs 4 * width * height bytes.
    const int32_t count = width * height;
    for (int32_t i = 0; i < count; ++i) {
        uint8_t* p = out + 4 * i;
        switch (format) {
        case 1:
            // Alpha alone becomes white with that alpha, so colour multiplied by the texture keeps
            // its value.
            p[0] = p[1] = p[2] = 255;
            p[3] = source[i];
            break;
        case 3:
            p[0] = source[3 * i];
            p[1] = source[3 * i + 1];
            p[2] = source[3 * i + 2];
            p[3] = 255;
            break;
        case 5:
            // The source has alpha first: bytes 10, 20, 30, 40 come out as 20, 30, 40, 10.
            p[0] = source[4 * i + 1];
            p[1] = source[4 * i + 2];
            p[2] = source[4 * i + 3];
            p[3] = source[4 * i];
            break;
        case 8:
            // Blue comes first in the source, so bytes 10, 20, 30 come out as 30, 20, 10, 255.
            p[0] = source[3 * i + 2];
            p[1] = source[3 * i + 1];
            p[2] = source[3 * i];
            p[3] = 255;
            break;
        case 14:
            p[0] = source[4 * i + 2];
            p[1] = source[4 * i + 1];
            p[2] = source[4 * i];
            p[3] = source[4 * i + 3];
            break;
        default:
            return false;
        }
    }
    return true;
}

} // namespace

namespace {

// The ids this code gave GL names, so that a lost context can take them all back.
TreeSet<TextureId>& namedTextures() {
    // Allocated once and never destroyed, so it can still be used while other static objects are
    // torn down at exit.
    static TreeSet<TextureId>* ids = new TreeSet<TextureId>();
    return *ids;
}

// The ids whose GL texture belongs to outside code: forgotten, never deleted, by this code.
TreeSet<TextureId>& externalGlesTextures() {
    static TreeSet<TextureId>* ids = new TreeSet<TextureId>();
    return *ids;
}

// The outside GL names wrapNativeTexture handed out, once per wrap: forgotten, never deleted.
std::multiset<uint32_t>& wrappedGlesTextureNames() {
    // A multiset, because the same name may be wrapped several times and each deletion must use up
    // just one of those wraps.
    static std::multiset<uint32_t>* names = new std::multiset<uint32_t>();
    return *names;
}

} // namespace

// Looks up the GL name registered for an id. With make set, a missing name is generated,
// registered and remembered for context loss. Without it, an unknown id gives 0, as id 0 does in
// both cases. GL names travel through the native texture registry as pointer values, hence the
// casts.
uint32_t getGLES3TextureName(TextureId texture, bool make) {
    if (texture == 0) {
        return 0;
    }
    const uintptr_t name = reinterpret_cast<uintptr_t>(findNativeTexture(texture));
    if (name != 0 || !make) {
        return static_cast<uint32_t>(name);
    }
    uint32_t made = 0;
    gles().glGenTextures(1, &made);
    registerNativeTexture(texture, reinterpret_cast<void*>(static_cast<uintptr_t>(made)));
    namedTextures().insert(texture);
    return made;
}

// Drops the bookkeeping of one id and makes no GL call. deleteTexture uses it as its last step,
// once the GL side is settled.
void forgetGlesTextureName(TextureId texture) {
    unregisterNativeTexture(texture);
    untrackExternalAllocation(ExternalAllocationKind::Texture, texture, __FILE__, __LINE__);
    namedTextures().erase(texture);
}

// For a lost context: the GL names have gone with it, so nothing is deleted, only forgotten. The
// same ids can then get fresh names from getGLES3TextureName.
void forgetAllGlesTextureNames() {
    // The steps of forgetGlesTextureName are repeated here without its erase, which would change
    // the set while this loop walks it. The set is cleared afterwards in one go.
    for (const TextureId texture : namedTextures()) {
        unregisterNativeTexture(texture);
        untrackExternalAllocation(ExternalAllocationKind::Texture, texture, __FILE__, __LINE__);
    }
    namedTextures().clear();
    // Ids given to outside textures are kept in their own set by updateExternalTexture, so the
    // loop above does not reach them.
    for (const TextureId texture : externalGlesTextures()) {
        unregisterNativeTexture(texture);
    }
    externalGlesTextures().clear();
    wrappedGlesTextureNames().clear();
}

void GLES2GraphicsDevice::bindTextureToUnit(int32_t unit, TextureId texture, int32_t dimension) {
    setTexture(0, unit, 0, texture, dimension, 0.0f);
}

// Binds through a per-unit cache: the GL call is skipped when the unit already holds this name and
// dimension. Code that binds on a unit directly must therefore update glesState too, as the
// uploads below do, or a needed bind would be skipped here.
void GLES2GraphicsDevice::setTexture(int32_t, int32_t unit, int32_t, TextureId texture, int32_t dimension,
                                     float) {
    if (unit < 0 || unit >= kGlesTextureUnitCount) {
        return;
    }
    // Binding does not create a name. An id without one resolves to 0, which unbinds the target.
    const uint32_t name = getGLES3TextureName(texture, false);
    // Comes before the cache test, so the unit is selected even when the bind itself is skipped.
    selectTextureUnit(unit);
    GlesTextureUnitState& state = glesState.units[unit];
    // A unit at or above activeUnitCount has not been set yet, so its cached values are not
    // believed. With a count of 2, unit 3 always binds, and the count then becomes 4.
    if (unit < glesState.activeUnitCount && state.boundTexture == name && state.dimension == dimension) {
        return;
    }
    if (dimension == 2) {
        gles().glBindTexture(GL_TEXTURE_2D, name);
    } else if (dimension == 4) {
        gles().glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    }
    glesState.activeUnitCount = std::max(glesState.activeUnitCount, unit + 1);
    state.boundTexture = name;
    state.dimension = dimension;
    // -1 means no generation mode has been chosen for the unit, so it gets mode 0 before the masks
    // are updated.
    if (state.texGenMode == -1) {
        state.setGenerationMode(0);
    }
    glesState.updateTexGenMasks(unit);
}

void GLES2GraphicsDevice::setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                                           int32_t anisotropy, bool hasMips, int32_t) {
    // Makes the name if needed, so parameters can be set before the first upload. They belong to
    // the texture object and stay with it.
    const uint32_t name = getGLES3TextureName(texture, true);
    selectTextureUnit(0);
    const uint32_t target = dimension == 4 ? GL_TEXTURE_CUBE_MAP : GL_TEXTURE_2D;
    const GlesApi& gl = gles();
    gl.glBindTexture(target, name);
    const GlesCaps& caps = getGlesCaps();
    if (caps.hasAnisotropy != 0) {
        gl.glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                           std::min(static_cast<float>(std::max(anisotropy, 1)), caps.maxAnisotropy));
    }
    const int32_t wrapMode = wrap == 1 ? GL_CLAMP_TO_EDGE : GL_REPEAT;
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_S, wrapMode);
    gl.glTexParameteri(target, GL_TEXTURE_WRAP_T, wrapMode);
    // Filter 2 blends between mips, so without mips it falls back to plain linear. The magnifying
    // filter has no mip variants and only tells nearest from linear.
    if (filter == 2 && !hasMips) {
        filter = 1;
    }
    gl.glTexParameteri(target, GL_TEXTURE_MAG_FILTER, filter == 0 ? GL_NEAREST : GL_LINEAR);
    static constexpr int32_t kMipFilters[3] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST,
                                               GL_LINEAR_MIPMAP_LINEAR};
    // A mip filter on a texture without a mip chain would make it incomplete and unusable for
    // sampling, so hasMips chooses between the two sets. Filters 0, 1 and 2 index kMipFilters.
    gl.glTexParameteri(target, GL_TEXTURE_MIN_FILTER,
                       hasMips ? kMipFilters[std::clamp(filter, 0, 2)]
                               : (filter == 0 ? GL_NEAREST : GL_LINEAR));
    // Unit 0 was borrowed for the calls above. If it held a texture of the same dimension, that
    // one is bound again and the cache stays true.
    gl.glBindTexture(target, glesState.units[0].dimension == dimension ? glesState.units[0].boundTexture : 0);
    // With another dimension cached, the name is set to 0, so that the next setTexture of a real
    // texture on unit 0 does not match the cache and binds again.
    if (glesState.units[0].dimension != dimension) {
        gl.glBindTexture(GL_TEXTURE_2D, 0);
        glesState.units[0].boundTexture = 0;
    }
}

// Walks the mip chain of one image or cube face and sends each level that is neither skipped nor
// too large. It does not check the length of data, so callers must first prove that the whole
// chain fits. Returns false at the first level that cannot be uploaded, and levels already sent
// stay in place.
bool GLES2GraphicsDevice::uploadLevels(uint32_t target, const uint8_t* data, int32_t width, int32_t height,
                                       int32_t format, int32_t mipCount, int32_t skip, bool sRGB,
                                       uint32_t& accounted) {
    const GlesApi& gl = gles();
    bool compressed = false;
    bool decompress = false;
    const int32_t uploadFormat = chooseGlesUploadFormat(format, compressed, decompress);
    const GlesUploadFormat upload = uploadFormatFor(uploadFormat);
    const int32_t maxSize =
        target == GL_TEXTURE_2D ? getGlesCaps().maxTextureSize : getGlesCaps().maxCubeMapSize;
    DynamicArray<uint8_t> scratch;
    // Counts uploaded levels apart from source levels, because GL needs its chain to start at
    // level 0. A 4096 wide image on a device limited to 2048 drops source level 0, and source
    // level 1 becomes GL level 0.
    int32_t glLevel = 0;
    // Asking to skip more levels than there are still leaves the last one: a skip of 5 with 3
    // levels starts at level 2.
    const int32_t firstLevel = std::min(skip, mipCount - 1);
    for (int32_t level = 0; level < mipCount; ++level) {
        const uint32_t levelBytes =
            computeImageStorageSize(width, height, static_cast<TextureFormat>(format));
        const bool skipped = level < firstLevel || width > maxSize || height > maxSize;
        if (!skipped) {
            const void* pixels = data;
            if (uploadFormat != format) {
                // The scratch image is at least one 4 by 4 block, as the smallest mips are still
                // stored as whole blocks. A 1 by 1 level gets 4 * 4 * 4 = 64 bytes.
                const int32_t w = std::max(width, 4);
                const int32_t h = std::max(height, 4);
                scratch.resizeUninitialized(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
                const bool ok = decompress ? decompressDxtImage(static_cast<TextureFormat>(format), width,
                                                                height, data, width, height, scratch.data())
                                           : convertToRgba(format, data, width, height, scratch.data());
                if (!ok) {
                    VIREO_REPORT_DETAIL("OpenGL ES 2: a texture format cannot be uploaded", nullptr,
                                        kDiagnosticError, 0);
                    return false;
                }
                pixels = scratch.data();
            }
            if (upload.internalFormat == 0) {
                VIREO_REPORT_ERROR("OpenGL ES 2: a texture format has no internal format");
                return false;
            }
            if (upload.transferFormat == 0) {
                gl.glCompressedTexImage2D(target, glLevel, upload.internalFormat, width, height, 0,
                                          static_cast<int32_t>(levelBytes), pixels);
            } else {
                gl.glTexImage2D(target, glLevel,
                                static_cast<int32_t>(sRGB ? upload.srgbFormat : upload.internalFormat), width,
                                height, 0, sRGB ? upload.srgbFormat : upload.transferFormat,
                                upload.transferType, pixels);
            }
            ++glLevel;
        }
        // Skipped levels take part here too: the data pointer has to move past them to reach the
        // next level, and their source bytes count in the total.
        accounted += levelBytes;
        data += levelBytes;
        // Each side halves, rounding down, and stops at 1: 8 by 2 goes to 4 by 1, then 2 by 1,
        // then 1 by 1.
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
    }
    return true;
}

void GLES2GraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                          int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                          int32_t mipCount, int32_t, int32_t skippedMips, int32_t,
                                          int32_t colorSpace) {
    if (dimension != 2) {
        VIREO_REPORT_ERROR("OpenGL ES 2: a 2D upload names another texture dimension");
        return;
    }
    // The size of the whole chain is compared with dataSize before anything changes, as
    // uploadLevels walks the data without a check of its own.
    if (data == nullptr || width <= 0 || height <= 0 || mipCount <= 0 ||
        !textureUploadDataFits("OpenGL ES 2", "a 2D texture upload", dataSize,
                               textureMipChainBytes(width, height, 1, mipCount, static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    // Has to come before the name is made below. It looks for an existing name to tell a
    // replacement from a first upload, and a fresh name would look like a replacement.
    finishBeforeFirstUpload(texture);
    untrackExternalAllocation(ExternalAllocationKind::Texture, texture, __FILE__, __LINE__);
    const uint32_t name = getGLES3TextureName(texture, true);
    selectTextureUnit(0);
    const GlesApi& gl = gles();
    gl.glBindTexture(GL_TEXTURE_2D, name);
    // The cache is updated along with the direct bind, so that setTexture does not trust an
    // outdated entry for unit 0.
    glesState.units[0].boundTexture = name;
    glesState.units[0].dimension = 2;
    // Rows are packed without padding. With GL's default alignment of 4, a 3 pixel RGB row of 9
    // bytes would be read as if the next one began at byte 12.
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uint32_t bytes = 0; // the source bytes of every level
    uploadLevels(GL_TEXTURE_2D, static_cast<const uint8_t*>(data), width, height, format, mipCount,
                 skippedMips, colorSpace == 1 || colorSpace == 2, bytes);
    trackExternalAllocation(ExternalAllocationKind::Texture, texture, bytes, this, __FILE__, __LINE__);
}

void GLES2GraphicsDevice::finishBeforeFirstUpload(TextureId texture) {
    // Drivers with this flag stall when a texture the GPU may still read is replaced: one finish a frame,
    // before the first such upload, lets them go on.
    if (getGlesCaps().finishBeforeFirstUpload != 0 && finishedThisFrame == 0 &&
        getGLES3TextureName(texture, false) != 0) {
        gles().glFinish();
        finishedThisFrame = 1;
    }
}

// Replaces part of a level of an existing texture. An id without a GL name is ignored, since there
// is no storage to write into.
void GLES2GraphicsDevice::uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize,
                                               int32_t mipLevel, int32_t x, int32_t y, int32_t width,
                                               int32_t height, int32_t format, int32_t) {
    const uint32_t name = getGLES3TextureName(texture, false);
    if (name == 0 || data == nullptr || width <= 0 || height <= 0 ||
        !textureUploadDataFits("OpenGL ES 2", "a texture rectangle upload", dataSize,
                               textureMipChainBytes(width, height, 1, 1, static_cast<uint32_t>(format),
                                                    &computeImageStorageSize))) {
        return;
    }
    finishBeforeFirstUpload(texture);
    selectTextureUnit(0);
    const GlesApi& gl = gles();
    gl.glBindTexture(GL_TEXTURE_2D, name);
    glesState.units[0].boundTexture = name;
    glesState.units[0].dimension = 2;
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    bool compressed = false;
    bool decompress = false;
    // Makes the same choice as the full upload did, so the rectangle arrives in the format the
    // texture was stored in, for example RGBA for an engine format the device lacks.
    const int32_t uploadFormat = chooseGlesUploadFormat(format, compressed, decompress);
    DynamicArray<uint8_t> scratch;
    const void* pixels = data;
    if (uploadFormat != format) {
        scratch.resizeUninitialized(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        // There is no block decoding on this path: a compressed format that would need it is not
        // known to the converter and ends in the error below.
        if (!convertToRgba(format, static_cast<const uint8_t*>(data), width, height, scratch.data())) {
            VIREO_REPORT_ERROR("OpenGL ES 2: a texture format cannot be uploaded in part");
            return;
        }
        pixels = scratch.data();
    }
    const GlesUploadFormat upload = uploadFormatFor(uploadFormat);
    gl.glTexSubImage2D(GL_TEXTURE_2D, mipLevel, x, y, width, height, upload.transferFormat,
                       upload.transferType, pixels);
}

// The six faces lie one after another, faceDataSize bytes apart, each with its full mip chain.
// Unlike the 2D upload it takes no number of mips to skip, so levels are dropped only for
// exceeding the cube size limit.
void GLES2GraphicsDevice::uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                            int32_t faceDataSize, int32_t faceSize, int32_t format,
                                            int32_t mipCount, int32_t, int32_t colorSpace) {
    if (data == nullptr || faceSize <= 0 || mipCount <= 0 ||
        !cubeUploadDataFits("OpenGL ES 2", dataSize, faceDataSize,
                            textureMipChainBytes(faceSize, faceSize, 1, mipCount,
                                                 static_cast<uint32_t>(format), &computeImageStorageSize))) {
        return;
    }
    finishBeforeFirstUpload(texture);
    untrackExternalAllocation(ExternalAllocationKind::Texture, texture, __FILE__, __LINE__);
    const uint32_t name = getGLES3TextureName(texture, true);
    selectTextureUnit(0);
    const GlesApi& gl = gles();
    gl.glBindTexture(GL_TEXTURE_CUBE_MAP, name);
    glesState.units[0].boundTexture = name;
    glesState.units[0].dimension = 4;
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    uint32_t bytes = 0; // the source bytes of every level
    for (uint32_t face = 0; face < 6; ++face) {
        // The six face targets are consecutive values in GL, so adding the face index reaches each
        // of them. bytes is passed by reference and gathers the sum over the faces.
        uploadLevels(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face,
                     static_cast<const uint8_t*>(data) + face * faceDataSize, faceSize, faceSize, format,
                     mipCount, 0, colorSpace == 1 || colorSpace == 2, bytes);
    }
    trackExternalAllocation(ExternalAllocationKind::Texture, texture, bytes, this, __FILE__, __LINE__);
}

// Removes an id and, if this code owns the GL texture, the texture as well. Outside textures are
// left alive and just lose their registration. An id without a name is a no-op.
void GLES2GraphicsDevice::deleteTexture(TextureId texture) {
    const uint32_t name = getGLES3TextureName(texture, false);
    if (name == 0) {
        return;
    }
    const auto wrapped = wrappedGlesTextureNames().find(name);
    // Ownership is settled by name first: one wrap of an outside name is used up. Otherwise the
    // erase both tests and removes the external mark, and a result of 0 means the texture is ours
    // to delete.
    if (wrapped != wrappedGlesTextureNames().end()) {
        wrappedGlesTextureNames().erase(wrapped);
    } else if (externalGlesTextures().erase(texture) == 0) {
        gles().glDeleteTextures(1, &name);
    }
    // GL may hand out a deleted name again. A unit still caching it would make setTexture skip the
    // bind of the new texture, so such units go back to their defaults.
    for (int32_t unit = 0; unit < std::min(getGlesCaps().maxTextureUnits, kGlesTextureUnitCount); ++unit) {
        if (glesState.units[unit].boundTexture == name) {
            glesState.units[unit].resetToDefaults();
        }
    }
    forgetGlesTextureName(texture);
}

int32_t GLES2GraphicsDevice::getNativeTextureId(TextureId texture) {
    // Gives 0 for an id that has no GL texture yet, and does not create one.
    return static_cast<int32_t>(getGLES3TextureName(texture, false));
}

// Puts an outside GL texture behind an engine id. The former texture of the id is released through
// deleteTexture, and the new one is marked external so that a later delete leaves it to its owner.
void GLES2GraphicsDevice::updateExternalTexture(TextureId texture, void* nativeTexture) {
    const auto name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture));
    // glIsTexture also refuses names that were generated but never bound, so the outside code must
    // have bound its texture once before passing it in.
    if (texture == 0 || name == 0 || gles().glIsTexture(name) == 0) {
        VIREO_REPORT_ERROR(
            "OpenGL ES: an outside texture must be a texture name of this context; nothing was "
            "changed");
        return;
    }
    // Must come before the deleteTexture call: for an id already holding this name, the call could
    // delete the very texture that is about to be registered.
    if (getGLES3TextureName(texture, false) == name) {
        return;
    }
    deleteTexture(texture);
    registerNativeTexture(texture, nativeTexture);
    externalGlesTextures().insert(texture);
}

// Accepts an outside texture that has no engine id yet and returns the same handle, or null when
// the name is not a texture here. Each call records one more wrap, which deleteTexture later takes
// back in place of deleting the GL texture.
void* GLES2GraphicsDevice::wrapNativeTexture(void* nativeTexture) {
    const auto name = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(nativeTexture));
    if (name == 0 || gles().glIsTexture(name) == 0) {
        VIREO_REPORT_ERROR(
            "OpenGL ES: a native texture must be a texture name of this context; it is not used");
        return nullptr;
    }
    wrappedGlesTextureNames().insert(name);
    return nativeTexture;
}

} // namespace vireo
