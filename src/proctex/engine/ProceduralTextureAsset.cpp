// The procedural texture asset: registration, creation, the uploads of generated images, placeholders and
// stored pixels, the material binding and the readable copy.
#include "proctex/engine/ProceduralTextureAsset.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "core/objects/StoredReference.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/images/ImageView.h"
#include "gfx/shaders/PropertySheet.h"
#include "gfx/textures/Texture2D.h"
#include "proctex/engine/ProceduralMaterial.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

namespace vireo {

namespace {

// The awake mode bit under which the material reference is not resolved.
constexpr int32_t kAwakeSkipsMaterialResolve = 0x2;
// The placeholder: one opaque red pixel in ARGB order.
constexpr uint8_t kPlaceholderPixel[4] = {0xFF, 0x00, 0x00, 0xFF};
// The value goes into the device upload call and must agree with what exists there: new after the
// old device texture was deleted, in place only when size, mip count and format are unchanged.
constexpr int32_t kUploadNewTexture = 1;
constexpr int32_t kUploadInPlace = 0;

Object* proceduralTextureCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(ProceduralTextureAsset, label, label, mode);
}

void proceduralTextureRegisterClass() {
    // The parent record has to exist before a class derived from it is added, so Texture is
    // registered here when nothing has done so yet.
    if (findClassRecord(Texture::kClassId) == nullptr) {
        registerTextureClass();
    }
    addClassRecord(ProceduralTextureAsset::kClassId, Texture::kClassId, ProceduralTextureAsset::kClassName,
                   static_cast<int32_t>(sizeof(ProceduralTextureAsset)), proceduralTextureCreate, false);
}

bool proceduralIsRgbaFormat(TextureFormat format) {
    return format == kTextureFormatR8G8B8A8 || format == kTextureFormatA8R8G8B8;
}

// Bytes of one level: four per pixel for the RGBA formats, whole 4 x 4 blocks of 8 (DXT1) or 16 (DXT5).
uint64_t proceduralLevelBytes(uint64_t width, uint64_t height, TextureFormat format) {
    if (proceduralIsRgbaFormat(format)) {
        return width * height * 4u;
    }
    // Sides round up to whole blocks, so small mips still cost a full block. A 5 x 3 DXT1 level
    // has (8 / 4) * (6 / 4) = 2 * 1 blocks, which is 16 bytes.
    const uint64_t blocks = ((width + 3u) / 4u) * ((height + 3u) / 4u);
    if (format == kTextureFormatDxt1) {
        return blocks * 8u;
    }
    if (format == kTextureFormatDxt5) {
        return blocks * 16u;
    }
    // Zero marks a format this code cannot size; uploadOutput and checkStoredPixels both treat a
    // zero count as a refusal.
    return 0;
}

void proceduralWarnReadPixels(const ProceduralTextureAsset& texture, const char* what) {
    // The owner is used without a null test, so callers must have ruled out a missing material
    // first, as readPixels does.
    const ProceduralMaterial* owner = texture.getMaterial();
    const std::string message =
        std::string("ProceduralTexture: the pixels of an output of procedural material '") +
        owner->getName() + "' cannot be read: " + what;
    VIREO_REPORT(message.c_str(), kDiagnosticWarning, owner->getInstanceId());
}

} // namespace

TextureFormat outputTypeToTextureFormat(int32_t outputType) {
    switch (outputType) {
    case kProceduralOutputCompressedAlpha:
        return kTextureFormatDxt5;
    case kProceduralOutputCompressed:
        return kTextureFormatDxt1;
    default:
        return kTextureFormatR8G8B8A8;
    }
}

uint64_t proceduralMipChainBytes(int32_t width, int32_t height, TextureFormat format, int32_t mipCount) {
    if (width < 1 || height < 1 || mipCount < 1) {
        return 0;
    }
    uint64_t total = 0;
    // Each level halves the sides, never going below 1. An 8 x 8 DXT1 image with 4 mips takes 32 +
    // 8 + 8 + 8 = 56 bytes, because the 2 x 2 and 1 x 1 levels still fill one block. The limit of
    // 32 keeps the shift in range, and a 32-bit side has reached 1 by then.
    for (int32_t m = 0; m < mipCount && m < 32; ++m) {
        const uint64_t w = std::max<uint64_t>(1u, static_cast<uint64_t>(width) >> m);
        const uint64_t h = std::max<uint64_t>(1u, static_cast<uint64_t>(height) >> m);
        total += proceduralLevelBytes(w, h, format);
    }
    return total;
}

ProceduralTextureAsset::ProceduralTextureAsset(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), storedPixels(label) {}

ProceduralTextureAsset::~ProceduralTextureAsset() {
    releaseDeviceTexture();
    storedPixels.clear();
    storedPixels.shrinkToFit();
}

ProceduralTextureAsset* ProceduralTextureAsset::createRuntime(int32_t awakeMode, MemoryLabel label) {
    // Until the class record has been added there is nothing to produce from, and the caller gets
    // null.
    if (findClassRecord(kClassId) == nullptr) {
        return nullptr;
    }
    auto* texture =
        static_cast<ProceduralTextureAsset*>(produceObject(kClassId, 0, label, kCreateRegistered));
    if (texture == nullptr) {
        return nullptr;
    }
    // Reset must come before awake, because awake already reads the stored size, the upload state
    // and the output type to choose an upload and a format.
    texture->reset();
    texture->awake(awakeMode);
    return texture;
}

ProceduralTextureAsset* ProceduralTextureAsset::cloneForMaterial(const ProceduralTextureAsset& source,
                                                                 ProceduralMaterial* owner) {
    // The clone is awoken before any field is copied, so at this point it holds no stored pixels
    // and shows the placeholder. The real output settings follow below.
    ProceduralTextureAsset* clone = createRuntime(kAwakeFieldsCopied, kMemLabelTexture);
    if (clone == nullptr) {
        return nullptr;
    }
    clone->material = owner;
    // The stored reference is set along with the pointer, since resolveMaterial overwrites the
    // pointer from the reference on a later awake and would otherwise lose the owner.
    clone->materialReference.instanceId = owner != nullptr ? owner->getInstanceId() : 0;
    clone->linkedUid = source.linkedUid;
    clone->outputKey = source.outputKey;
    clone->outputIdentifier = source.outputIdentifier;
    clone->alphaSourceIdentifier = source.alphaSourceIdentifier;
    clone->alphaSourceUid = source.alphaSourceUid;
    clone->alphaSourceKey = source.alphaSourceKey;
    clone->alphaFromFirstChannel = source.alphaFromFirstChannel;
    clone->linkOption = source.linkOption;
    clone->outputType = source.outputType;
    // The format is copied as well as the output type, because awake derived it from the default
    // type, before the source's type and usage were known here.
    clone->textureFormat = source.textureFormat;
    // This remembers the device id the material shows now; bindToMaterial later searches the
    // property sheet for it. The swap waits for the first generated image, so the material keeps
    // showing the source until then.
    clone->replacedTexture = source.textureId;
    clone->setName(source.getName());
    clone->uploadFlags |= kProceduralUploadReplaceInMaterial;
    clone->setUsageMode(source.usageMode);
    clone->setColorSpaceFlag(source.colorSpaceFlag);
    return clone;
}

void ProceduralTextureAsset::attachMaterial(ProceduralMaterial* owner) {
    // The first owner wins: a later call with another material changes nothing. The stored
    // reference is left alone.
    if (material == nullptr) {
        material = owner;
    }
}

void ProceduralTextureAsset::resetUpload() {
    // Only the record is cleared and the device texture stays. With width 0 the next uploadOutput
    // cannot match it, so it deletes the old texture and makes a new one.
    uploadedWidth = 0;
    uploadedHeight = 0;
    uploadedMipCount = 0;
    uploadedFormat = kProceduralNoFormat;
}

TextureFormat ProceduralTextureAsset::updateFormat() {
    const TextureFormat previous = textureFormat;
    textureFormat = outputTypeToTextureFormat(outputType);
    // Usages 3 and 4 need the alpha channel that plain DXT1 blocks lack in full. Output type 2
    // with usage 3 therefore ends as DXT5, while types 1 and 3 stay RGBA under any usage.
    if (textureFormat == kTextureFormatDxt1 &&
        (usageMode == kProceduralUsageForcesDxt5A || usageMode == kProceduralUsageForcesDxt5B)) {
        textureFormat = kTextureFormatDxt5;
    }
    return previous;
}

void ProceduralTextureAsset::resolveMaterial() {
    material = resolveStored<ProceduralMaterial>(materialReference, this, "material");
}

void ProceduralTextureAsset::awake(int32_t mode) {
    Texture::awake(mode);
    if ((mode & kAwakeSkipsMaterialResolve) == 0) {
        resolveMaterial();
    }
    // Stored pixels replace nothing or a placeholder (states 0 and 1) but never a generated image
    // (state 4), so awaking again does not put old pixels over newer output. The placeholder is
    // used only when nothing at all is shown.
    if (storedWidth != 0 && !storedPixels.empty()) {
        if (uploadState < kProceduralUploadStoredPixels) {
            uploadStoredPixels();
        }
    } else if (uploadState == kProceduralUploadNothing) {
        uploadPlaceholder();
    }
    // Coming last does not affect the uploads above: they use the stored format or the
    // placeholder's fixed one. The format derived here is for the images uploadOutput takes later.
    updateFormat();
}

// ---- uploads ----

void ProceduralTextureAsset::deleteDeviceTextureForNewUpload() {
    // The flag guards against deleting an id that has no device texture. Clearing it also makes
    // the state fall back to nothing until the upload that follows sets its own.
    if ((uploadFlags & kProceduralUploadHasDeviceTexture) != 0) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteTexture(textureId);
        }
        uploadFlags &= ~kProceduralUploadHasDeviceTexture;
        uploadState = kProceduralUploadNothing;
    }
}

void ProceduralTextureAsset::enterUploadedTexture() {
    enterTextureIdMap(textureId, this);
    uploadFlags |= kProceduralUploadHasDeviceTexture;
}

void ProceduralTextureAsset::keepReadableCopy(const void* data, int32_t width, int32_t height,
                                              int32_t mipCount) {
    // Copies exist only for materials that ask for them and only for uncompressed formats, because
    // readPixels addresses single pixels at four bytes each.
    if (material == nullptr || (material->flags & kProceduralMaterialKeepReadable) == 0 ||
        !proceduralIsRgbaFormat(textureFormat)) {
        return;
    }
    // Only the top level is kept.
    const size_t bytes = static_cast<size_t>(
        proceduralLevelBytes(static_cast<uint64_t>(width), static_cast<uint64_t>(height), textureFormat));
    storedPixels.resize(bytes);
    std::memcpy(storedPixels.data(), data, bytes);
    storedWidth = width;
    storedHeight = height;
    // This is the mip count of the uploaded image, not of the copy. A 16 x 16 image with 5 mips
    // leaves 1024 bytes here and a count of 5.
    storedMipCount = mipCount;
    storedFormat = textureFormat;
}

bool ProceduralTextureAsset::uploadOutput(const void* data, int32_t width, int32_t height, int32_t mipCount) {
    if (mipCount == 0) {
        mipCount = computeMipCount(width, height, 1);
    }
    // A negative mip count, a side below 1 or a format that cannot be sized all give 0 bytes. The
    // test below then refuses the image before any state changes, so the texture shown so far
    // stays.
    const uint64_t bytes = proceduralMipChainBytes(width, height, textureFormat, mipCount);
    if (data == nullptr || bytes == 0 || bytes > kProceduralMaxImageBytes ||
        mipCount > computeMipCount(width, height, 1)) {
        VIREO_REPORT(
            "ProceduralTexture: a generated image of this size, format and mip count cannot be uploaded",
            kDiagnosticError, getInstanceId());
        return false;
    }
    // This has to be worked out before the deletion below, which clears the flag it reads. Sizes
    // left from a released texture cannot match, since the flag is then off.
    const bool sameImage = (uploadFlags & kProceduralUploadHasDeviceTexture) != 0 && width == uploadedWidth &&
                           height == uploadedHeight && mipCount == uploadedMipCount &&
                           textureFormat == uploadedFormat;
    if (!sameImage) {
        deleteDeviceTextureForNewUpload();
    }
    if (GraphicsDevice* device = getGraphicsDevice()) {
        // The quality level may ask to skip more levels than the image has. With quality 2 and a
        // single level the base becomes 0, so at least one level remains.
        const int32_t baseLevel = std::min(getTextureQualityLevel(), mipCount - 1);
        // Casting the byte count to 32 bits loses nothing, because counts above
        // kProceduralMaxImageBytes were refused above.
        device->uploadTexture2D(textureId, kTextureDimension2D, data, static_cast<int32_t>(bytes), width,
                                height, static_cast<int32_t>(textureFormat), mipCount,
                                sameImage ? kUploadInPlace : kUploadNewTexture, baseLevel, usageMode,
                                deviceColorSpace());
    }
    enterUploadedTexture();
    uploadedWidth = width;
    uploadedHeight = height;
    uploadedMipCount = mipCount;
    uploadedFormat = textureFormat;
    keepReadableCopy(data, width, height, mipCount);
    // This runs after the upload, so the material never switches to a clone that has no image yet.
    // The flag is dropped inside bindToMaterial, so later images skip the search.
    if ((uploadFlags & kProceduralUploadReplaceInMaterial) != 0) {
        bindToMaterial();
    }
    settings.apply(textureId, kTextureDimension2D, mipCount != 1, deviceColorSpace(), false);
    uploadState = kProceduralUploadGenerated;
    return true;
}

void ProceduralTextureAsset::uploadPlaceholder() {
    deleteDeviceTextureForNewUpload();
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->uploadTexture2D(textureId, kTextureDimension2D, kPlaceholderPixel, 4, 1, 1,
                                static_cast<int32_t>(kTextureFormatA8R8G8B8), 1, kUploadNewTexture, 0,
                                usageMode, 0);
    }
    enterUploadedTexture();
    // The uploaded size is not recorded here, so a fresh texture still reports width 0 and counts
    // as never generated, and its first real image is uploaded as a new texture.
    uploadState = kProceduralUploadPlaceholder;
    settings.apply(textureId, kTextureDimension2D, false, 0, false);
}

void ProceduralTextureAsset::uploadStoredPixels() {
    deleteDeviceTextureForNewUpload();
    // The stored copy holds the top level only: it goes to the device as one level, whatever mip count
    // the image it was taken from had.
    const int32_t levels = 1;
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->uploadTexture2D(textureId, kTextureDimension2D, storedPixels.data(),
                                static_cast<int32_t>(storedPixels.size()), storedWidth, storedHeight,
                                static_cast<int32_t>(storedFormat), levels, kUploadNewTexture, 0, usageMode,
                                deviceColorSpace());
    }
    enterUploadedTexture();
    uploadState = kProceduralUploadStoredPixels;
    settings.apply(textureId, kTextureDimension2D, levels != 1, deviceColorSpace(), false);
    uploadedWidth = storedWidth;
    uploadedHeight = storedHeight;
    uploadedMipCount = levels;
    uploadedFormat = storedFormat;
    // The bytes are freed once uploaded, but the stored width stays. That is how reload knows
    // there is a stored entry to read again from the package.
    storedPixels.clear();
    storedPixels.shrinkToFit();
}

void ProceduralTextureAsset::releaseDeviceTexture() {
    if ((uploadFlags & kProceduralUploadHasDeviceTexture) != 0) {
        if (GraphicsDevice* device = getGraphicsDevice()) {
            device->deleteTexture(textureId);
        }
        uploadFlags &= ~kProceduralUploadHasDeviceTexture;
        uploadState = kProceduralUploadNothing;
    }
}

void ProceduralTextureAsset::unloadFromDevice(bool force) {
    (void)force;
    // The force argument makes no difference. The recorded upload size stays, but with the device
    // flag cleared the next image is uploaded as a new texture.
    releaseDeviceTexture();
}

void ProceduralTextureAsset::bindToMaterial() {
    // The request is cleared before anything can return early, so it is tried once even when there
    // is no material or no property sheet.
    uploadFlags &= ~kProceduralUploadReplaceInMaterial;
    if (material == nullptr) {
        return;
    }
    if (material->propertySheet == nullptr) {
        material->buildPropertySheet();
    }
    if (material->propertySheet == nullptr) {
        return;
    }
    // Collected first: setTexture changes the sheet's entries.
    DynamicArray<int32_t> names;
    for (const auto& [name, entry] : material->propertySheet->textures) {
        // Matching goes by device texture id, so a source shown in two properties yields two names
        // and both are replaced. Entries without a bound texture are skipped.
        if (entry.binding != nullptr && entry.binding->textureId == replacedTexture) {
            names.pushBack(name);
        }
    }
    for (int32_t name : names) {
        material->setTexture(name, this);
    }
}

void ProceduralTextureAsset::reload() {
    // Without a stored size there is nothing to restore from, so an output that was only ever
    // generated, with no readable copy, is left as it is.
    if (storedWidth == 0) {
        return;
    }
    if (!storedPixels.empty()) {
        uploadStoredPixels();
    } else {
        rereadTextureFromPackage(this);
    }
}

// ---- the readable copy ----

bool ProceduralTextureAsset::checkStoredPixels() {
    if (storedPixels.empty()) {
        return true;
    }
    // Compressed formats give 0 here and are refused below. Negative sides are raised to 0 first,
    // as the unsigned cast would turn them into huge values.
    const uint64_t expected =
        proceduralIsRgbaFormat(storedFormat)
            ? proceduralLevelBytes(static_cast<uint64_t>(std::max(storedWidth, 0)),
                                   static_cast<uint64_t>(std::max(storedHeight, 0)), storedFormat)
            : 0;
    // The mip count describes the image the copy came from, so any count up to the full chain
    // passes even though the bytes must be exactly one level. A 4 x 4 RGBA copy must hold 64
    // bytes.
    const bool sizeAccepted = storedWidth > 0 && storedHeight > 0 && storedMipCount >= 1 &&
                              storedMipCount <= computeMipCount(storedWidth, storedHeight, 1);
    if (sizeAccepted && expected != 0 && expected <= kProceduralMaxImageBytes &&
        expected == storedPixels.size()) {
        return true;
    }
    VIREO_REPORT("ProceduralTexture: the stored pixels are not one image of their stored width, height and "
                 "format; they are dropped",
                 kDiagnosticError, getInstanceId());
    storedPixels.clear();
    storedPixels.shrinkToFit();
    // The size goes together with the pixels: with width 0, awake falls to the placeholder and
    // reload does nothing.
    storedWidth = 0;
    storedHeight = 0;
    storedMipCount = 0;
    storedFormat = kProceduralNoFormat;
    return false;
}

bool ProceduralTextureAsset::readPixels(int32_t x, int32_t y, int32_t width, int32_t height,
                                        void* destination) const {
    // This test must stay first, because the warnings below read the name and id of the material.
    if (material == nullptr) {
        return false;
    }
    if (outputType != kProceduralOutputRgba) {
        proceduralWarnReadPixels(*this, "only outputs of the RGBA type can be read");
        return false;
    }
    if ((material->flags & kProceduralMaterialKeepReadable) == 0) {
        proceduralWarnReadPixels(*this, "the material keeps no readable copies of its outputs");
        return false;
    }
    if (storedPixels.empty() || !proceduralIsRgbaFormat(storedFormat) || width < 0 || height < 0 ||
        destination == nullptr) {
        return false;
    }
    // The part of the rectangle inside the stored image, in 64 bits so that no corner wraps.
    const int64_t left = std::max<int64_t>(x, 0);
    const int64_t top = std::max<int64_t>(y, 0);
    const int64_t right = std::min<int64_t>(static_cast<int64_t>(x) + width, storedWidth);
    const int64_t bottom = std::min<int64_t>(static_cast<int64_t>(y) + height, storedHeight);
    // A rectangle wholly outside the image, or an empty one, is a success that writes nothing.
    if (left >= right || top >= bottom) {
        return true;
    }
    const int64_t sourcePitch = static_cast<int64_t>(storedWidth) * 4;
    const int64_t destinationPitch = static_cast<int64_t>(width) * 4;
    if (destinationPitch > INT32_MAX) {
        return false;
    }
    ImageView source;
    // Only the overlap is described, while each pitch keeps its full row. With x = -2 and width 4,
    // left is 0 and right is 2: two pixels are read from the start of the stored row and written 8
    // bytes into the destination row.
    source.init(static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top),
                static_cast<int32_t>(sourcePitch), storedFormat,
                const_cast<uint8_t*>(storedPixels.data()) + top * sourcePitch + left * 4);
    ImageView target;
    // The target format is fixed, whatever the stored one is, so a caller gets RGBA order even
    // from a copy kept as ARGB.
    target.init(static_cast<int32_t>(right - left), static_cast<int32_t>(bottom - top),
                static_cast<int32_t>(destinationPitch), kTextureFormatR8G8B8A8,
                static_cast<uint8_t*>(destination) + (top - y) * destinationPitch + (left - x) * 4);
    target.copyFrom(source, kPixelScaleNone);
    return true;
}

void registerProceduralTextureAssetClass() {
    // Only the callback is handed over here. The class record is added when that callback runs,
    // and createRuntime returns null before then.
    registerClassCallbacks(ProceduralTextureAsset::kClassId, proceduralTextureRegisterClass, nullptr, nullptr,
                           nullptr);
}

} // namespace vireo
