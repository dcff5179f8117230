// The render-target texture: configuration locked while created, creation of the device surfaces with
// every capability fallback, release, discards, copies, its memory accounting and its stored form.
#include "gfx/textures/RenderTargetTexture.h"

#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/ClassRegistry.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "math/ModuleInterfaceSlots.h"
#include "serialize/ObjectTransfer.h"

#include <algorithm>

namespace vireo {

namespace {

inline constexpr int32_t kTargetLinearColorSpace = 1;
inline constexpr int32_t kSmallestFallbackSide = 4;

// Process-wide bookkeeping shared by the render targets. memoryTotal is the sum of the
// accountedBytes of the targets that hold surfaces: finishCreation adds to it and release
// subtracts from it.
struct RenderTargetProcessState {
    DynamicArray<RenderTargetTexture*> targets{kMemLabelTexture};
    int64_t memoryTotal = 0;
    int32_t grabCount = 0;
    RenderTargetCaps caps;
};

// The state is built on the first call, so a target constructed during static initialisation of
// another source file still finds a ready list.
RenderTargetProcessState& targetState() {
    static RenderTargetProcessState state;
    return state;
}

Object* renderTargetCreate(MemoryLabel label, ObjectCreationMode mode) {
    return VIREO_NEW(RenderTargetTexture, label, label, mode);
}

// The base class record has to exist before the derived one names it as parent, so Texture is
// registered here when nothing has done so yet.
void renderTargetRegisterClass() {
    if (findClassRecord(Texture::kClassId) == nullptr) {
        registerTextureClass();
    }
    addClassRecord(RenderTargetTexture::kClassId, Texture::kClassId, RenderTargetTexture::kClassName,
                   static_cast<int32_t>(sizeof(RenderTargetTexture)), renderTargetCreate, false);
}

// Looks at the format alone, whatever the device can do. isDepthTextureColor also asks for the
// matching capability, so a depth format on a device without depth textures passes here and fails
// there.
bool isDepthLikeFormat(int32_t format) {
    return format == kRenderTargetFormatDepth || format == kRenderTargetFormatShadowMap;
}

// The colour surface is a depth texture: a depth format on a device with depth textures, or a shadow-map
// format on one with shadow maps.
bool isDepthTextureColor(int32_t format) {
    return (format == kRenderTargetFormatDepth && getGraphicsCaps().hasDepthTextures != 0) ||
           (format == kRenderTargetFormatShadowMap && getRenderTargetCaps().hasShadowMaps != 0);
}

bool validSampleCount(int32_t samples) {
    return samples == 1 || samples == 2 || samples == 4 || samples == 8;
}

// Whether the device takes a target of this size (the format is checked on its own afterwards).
bool deviceTakesTarget(int32_t width, int32_t height) {
    const int32_t limit = getGraphicsCaps().maxRenderTextureSize;
    return width <= limit && height <= limit;
}

// The mip-map request as the device allows it for this dimension.
bool deviceAllowsMips(bool requested, int32_t dimension) {
    const RenderTargetCaps& caps = getRenderTargetCaps();
    if (!requested || caps.hasMipMappedTargets == 0) {
        return false;
    }
    if (dimension == kTextureDimensionCube && caps.hasCubeTargetMips == 0) {
        return false;
    }
    if (dimension == kTextureDimension3D && caps.hasVolumeTargetMips == 0) {
        return false;
    }
    return true;
}

} // namespace

// Hands out a mutable reference to the shared record. A change made through it affects later
// creations, mip decisions and memory figures, while surfaces that already exist stay as they are.
RenderTargetCaps& getRenderTargetCaps() {
    return targetState().caps;
}

const DynamicArray<RenderTargetTexture*>& getAllRenderTargets() {
    return targetState().targets;
}

int32_t getRenderTextureGrabCount() {
    return targetState().grabCount;
}

int64_t getRenderTextureMemoryTotal() {
    return targetState().memoryTotal;
}

// Construction takes a second texture id for the depth texture but makes no surfaces; those wait
// for create. The id stays 0 without a device, and the destructor skips its cleanup in that case.
RenderTargetTexture::RenderTargetTexture(MemoryLabel label, ObjectCreationMode mode) : Texture(label, mode) {
    settings.wrapMode = kTextureWrapClamp;
    GraphicsDevice* device = getRealGraphicsDevice();
    depthTextureId = device != nullptr ? device->createTextureId() : 0;
    joinTargetList();
}

RenderTargetTexture::~RenderTargetTexture() {
    // Surfaces go first, because the depth surface may have been created on depthTextureId, which
    // is given back just below.
    release();
    if (depthTextureId != 0) {
        eraseFromTextureIdMap(depthTextureId);
        if (GraphicsDevice* device = getRealGraphicsDevice()) {
            device->releaseTextureId(depthTextureId);
        }
        depthTextureId = 0;
    }
    if (onTargetList != 0) {
        DynamicArray<RenderTargetTexture*>& targets = targetState().targets;
        for (size_t i = 0; i < targets.size(); ++i) {
            if (targets[i] == this) {
                // The erase shifts later entries down, so the loop must stop here. A target joins
                // the list at most once, so there is no second entry to look for.
                targets.erase(targets.begin() + static_cast<std::ptrdiff_t>(i));
                break;
            }
        }
        onTargetList = 0;
    }
}

// Called from the constructor and again after a read; the onTargetList flag keeps the second call
// from adding a duplicate, which the destructor would leave behind as a dangling pointer.
void RenderTargetTexture::joinTargetList() {
    if (onTargetList == 0) {
        targetState().targets.pushBack(this);
        onTargetList = 1;
    }
}

void RenderTargetTexture::reset() {
    Texture::reset();
    // The base reset runs first, so the clamp mode set here is the one that remains.
    settings.wrapMode = kTextureWrapClamp;
}

int32_t RenderTargetTexture::getMipCount() const {
    if (useMipMap == 0) {
        return 1;
    }
    int32_t count = 1;
    // Halves the larger side until it reaches 1, counting one level per step. A 256 x 64 target
    // gives 256, 128, 64, 32, 16, 8, 4, 2, 1, which is 9 levels; the smaller side does not shorten
    // the chain.
    for (int32_t side = std::max(width, height); side > 1; side >>= 1) {
        ++count;
    }
    return count;
}

// Sends the sampling settings to the texture id and, when the depth buffer can be sampled, to the
// depth texture id as well. It reads hasDepthTexture, which createSurfaces decides, so
// finishCreation calls it only after the surfaces exist.
void RenderTargetTexture::applySettings() {
    if (isDepthLikeFormat(format) || hasDepthTexture != 0) {
        settings.anisoLevel = 0;
    }
    const int32_t colorSpace = getActiveColorSpace() == kTargetLinearColorSpace ? 1 : 0;
    settings.apply(textureId, getDimension(), hasMipMaps(), colorSpace, false);
    if (hasDepthTexture != 0) {
        // The depth texture is passed as having no mip maps, even when the colour texture has
        // them.
        settings.apply(depthTextureId, getDimension(), false, colorSpace, false);
    }
    pushMipBiasToBindings();
}

// The shared lock of the configuration setters. True means the change was refused and reported, so
// the caller must leave the field alone; after release the same setter works again.
bool RenderTargetTexture::refuseWhileCreated(const char* what) const {
    if (!isCreated()) {
        return false;
    }
    VIREO_REPORT_DETAIL("RenderTexture: a created render texture cannot change its configuration", what,
                        kDiagnosticError, getInstanceId());
    return true;
}

// Recomputes the texel size from the current sides, for example 1/512 and 1/256 for 512 x 256. The
// result is positive, so a sign set earlier by flipTexelHeight is lost.
void RenderTargetTexture::pushSizeToBindings() {
    uvScale = Vector2{1.0f, 1.0f};
    pushUvScaleToBindings();
    // Guards the divisions while only one side has been set; the previous texel size stays until
    // both sides are non-zero.
    if (width != 0 && height != 0) {
        texelSize = Vector2{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
    }
}

void RenderTargetTexture::setWidth(int32_t value) {
    if (!refuseWhileCreated("width")) {
        width = value;
        pushSizeToBindings();
    }
}

void RenderTargetTexture::setHeight(int32_t value) {
    if (!refuseWhileCreated("height")) {
        height = value;
        pushSizeToBindings();
    }
}

void RenderTargetTexture::setDepthKind(int32_t value) {
    if (!refuseWhileCreated("depth")) {
        depthKind = value;
    }
}

void RenderTargetTexture::setDimension(int32_t value) {
    if (!refuseWhileCreated("dimension")) {
        dimension = value;
    }
}

void RenderTargetTexture::setVolumeDepth(int32_t value) {
    if (!refuseWhileCreated("volume depth")) {
        volumeDepth = value;
    }
}

void RenderTargetTexture::setFormat(int32_t value) {
    if (refuseWhileCreated("format")) {
        return;
    }
    // The default format is replaced by the device's concrete one at this moment and the result is
    // stored. The depth check below must therefore test the replaced value.
    if (value == kRenderTargetFormatDefault) {
        GraphicsDevice* device = getGraphicsDevice();
        value = device != nullptr ? device->getDefaultColorFormat() : kRenderTargetFormatColor;
    }
    format = value;
    if (isDepthLikeFormat(format)) {
        settings.anisoLevel = 0;
    }
}

void RenderTargetTexture::setAntiAliasing(int32_t value) {
    // The sample count is checked before the lock, so an invalid value is reported as such even on
    // a created target. Values such as 3 or 16 leave the old count in place.
    if (!validSampleCount(value)) {
        VIREO_REPORT("RenderTexture: anti-aliasing must be 1, 2, 4 or 8", kDiagnosticError, getInstanceId());
        return;
    }
    if (!refuseWhileCreated("anti-aliasing")) {
        antiAliasing = value;
    }
}

void RenderTargetTexture::setUseMipMap(bool value) {
    if (!refuseWhileCreated("mip maps")) {
        // The stored flag is what the device allows for the dimension set so far, not the raw
        // request. A later setDimension does not revisit it, but create checks again with the
        // final dimension.
        useMipMap = deviceAllowsMips(value, dimension) ? 1 : 0;
    }
}

void RenderTargetTexture::setAutoGenerateMips(bool value) {
    if (refuseWhileCreated("automatic mip maps")) {
        return;
    }
    // Only switching automatic generation off is refused, and only when mip maps and a depth
    // buffer are both configured. The outcome thus depends on which setters ran before this one.
    if (!value && useMipMap != 0 && depthKind != 0) {
        VIREO_REPORT("RenderTexture: mip maps of a target with a depth buffer are generated automatically",
                     kDiagnosticWarning, getInstanceId());
        return;
    }
    autoGenerateMips = value ? 1 : 0;
}

void RenderTargetTexture::setSRGB(bool value) {
    if (refuseWhileCreated("sRGB")) {
        return;
    }
    GraphicsDevice* device = getGraphicsDevice();
    const int32_t hdr = device != nullptr ? device->getDefaultHDRColorFormat() : -1;
    // The flag is settled from the colour space and format at the time of the call, so the format
    // should be set first. Outside linear colour space, or with the device's default HDR format, a
    // request for true is stored as 0.
    sRGB = value && getActiveColorSpace() == kTargetLinearColorSpace && format != hdr ? 1 : 0;
}

void RenderTargetTexture::setSurfaceOptionFlag(bool value) {
    if (!refuseWhileCreated("surface option")) {
        surfaceOptionFlag = value ? 1 : 0;
    }
}

// Shrinks the sides in place until the device takes them. create passes its own width and height,
// so the smaller size becomes the target's configuration and is kept for later creations.
bool RenderTargetTexture::fitSizeToDevice(int32_t& fitWidth, int32_t& fitHeight) const {
    if (deviceTakesTarget(fitWidth, fitHeight)) {
        return true;
    }
    // Only power-of-two sizes are reduced. With a limit of 4096, a 5000 x 3000 request fails here,
    // while 8192 x 4096 goes on to the halving loop.
    if (!isPowerOfTwo(fitWidth) || !isPowerOfTwo(fitHeight)) {
        VIREO_REPORT("RenderTexture: the device does not take a render texture of this size",
                     kDiagnosticError, getInstanceId());
        return false;
    }
    // With a limit below 4 the loop's floor could never fit, so this case is refused up front.
    if (getGraphicsCaps().maxRenderTextureSize < kSmallestFallbackSide) {
        VIREO_REPORT("RenderTexture: the device takes no render texture of any size", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    while (!deviceTakesTarget(fitWidth, fitHeight)) {
        if (fitWidth <= kSmallestFallbackSide && fitHeight <= kSmallestFallbackSide) {
            VIREO_REPORT("RenderTexture: the device does not take a render texture of this size",
                         kDiagnosticError, getInstanceId());
            return false;
        }
        // Both sides halve together, which keeps the proportions until one reaches the floor of 4.
        // With a limit of 2048, 8192 x 4096 becomes 4096 x 2048 and then 2048 x 1024, but 8192 x 8
        // ends as 2048 x 4.
        fitWidth = std::max(kSmallestFallbackSide, fitWidth / 2);
        fitHeight = std::max(kSmallestFallbackSide, fitHeight / 2);
    }
    return true;
}

// Dereferences the device, so it may run only once one is known to exist; create asks
// areRenderTargetsAvailable first. The tests form one chain, so only the first problem found is
// reported.
bool RenderTargetTexture::checkDeviceSupport() const {
    GraphicsDevice& device = *getGraphicsDevice();
    const GraphicsCaps& caps = getGraphicsCaps();
    const RenderTargetCaps& targetCaps = getRenderTargetCaps();
    const char* problem = nullptr;
    if (!device.isRenderTextureFormatSupported(format)) {
        // Non-power-of-two sides need both capability fields to be non-zero. The size tested is
        // the one fitSizeToDevice left behind.
        problem = "RenderTexture: the device cannot render to this format";
    } else if ((!isPowerOfTwo(width) || !isPowerOfTwo(height)) &&
               (caps.hasNonPowerOfTwoTextures == 0 || caps.nonPowerOfTwoLevel == 0)) {
        problem = "RenderTexture: the device has no non-power-of-two render textures";
    } else if (dimension == kTextureDimensionCube &&
               (caps.hasRenderToCubeMap == 0 || isDepthLikeFormat(format))) {
        problem = "RenderTexture: the device cannot make this cube render texture";
    } else if (dimension == kTextureDimension3D &&
               (caps.hasVolumeTextures == 0 || targetCaps.hasVolumeTargets == 0)) {
        problem = "RenderTexture: the device cannot make volume render textures";
    }
    if (problem != nullptr) {
        VIREO_REPORT(problem, kDiagnosticError, getInstanceId());
        return false;
    }
    return true;
}

// Returns the sample count the surfaces really get and leaves antiAliasing unchanged. A cube or
// volume target configured for 4 samples is therefore created with 1.
int32_t RenderTargetTexture::fitSampleCount() const {
    int32_t samples = std::clamp(antiAliasing, 1, 8);
    if (getRenderTargetCaps().hasMultisampledTargets == 0 || dimension != kTextureDimension2D) {
        samples = 1;
    }
    return samples;
}

// Decides which texture id each surface is built on, then asks the device for the surfaces. It
// reports nothing itself: create judges success by whether the colour and depth handles are
// non-null.
void RenderTargetTexture::createSurfaces(int32_t samples, bool depthTextureColor) {
    GraphicsDevice& device = *getGraphicsDevice();
    const RenderTargetCaps& targetCaps = getRenderTargetCaps();
    const bool multisampled = samples > 1;
    TextureId colorTexture = 0;
    TextureId depthTexture = 0;
    bool separateResolve = false;
    hasDepthTexture = 0;
    if (depthTextureColor) {
        if (!multisampled) {
            // For a depth format the texture that shaders sample is the depth buffer itself, so
            // the main texture id goes to the depth surface and the colour surface is flagged as
            // having no texture.
            depthTexture = textureId;
        }
    } else {
        if (!multisampled || targetCaps.resolvesIntoTextures != 0) {
            colorTexture = textureId;
        } else {
            // The device cannot resolve multisampled contents straight into a texture. The colour
            // surface gets no texture id, and a second, single-sample surface on textureId
            // receives the resolved image.
            separateResolve = true;
        }
        // The depth buffer becomes a second sampled texture only for plain 2D targets with one
        // sample and a depth kind, on devices that can sample it.
        if (dimension == kTextureDimension2D && !multisampled && depthKind != 0 &&
            targetCaps.canSampleTargetDepth != 0) {
            depthTexture = depthTextureId;
            hasDepthTexture = 1;
        }
    }
    int32_t colorFlags = 0;
    colorFlags |= useMipMap != 0 ? kRenderColorFlagMipMaps : 0;
    colorFlags |= autoGenerateMips != 0 ? kRenderColorFlagAutoMips : 0;
    colorFlags |= sRGB != 0 ? kRenderColorFlagSRGB : 0;
    colorFlags |= surfaceOptionFlag != 0 ? kRenderColorFlagOption : 0;
    if ((colorTexture == 0 && !multisampled) || depthTextureColor) {
        colorFlags |= kRenderColorFlagNoTexture;
    }
    device.createRenderColorSurface(colorSurface, colorTexture, width, height, samples, volumeDepth, format,
                                    dimension, colorFlags);
    if (separateResolve) {
        device.createRenderColorSurface(resolveSurface, textureId, width, height, 1, volumeDepth, format,
                                        dimension, colorFlags);
    }
    int32_t depthFlags = 0;
    depthFlags |= format == kRenderTargetFormatShadowMap ? kRenderDepthFlagShadowMap : 0;
    depthFlags |= depthSurfaceOptionFlag != 0 ? kRenderDepthFlagOption : 0;
    // Even with depth kind 0 a depth surface is requested, marked as holding no depth, because
    // create treats a null depth handle as failure.
    if (depthTexture == 0 && depthKind == 0) {
        depthFlags |= kRenderDepthFlagNoDepth;
    }
    device.createRenderDepthSurface(depthSurface, depthTexture, width, height, samples, dimension, depthKind,
                                    depthFlags);
}

void RenderTargetTexture::finishCreation() {
    GraphicsDevice& device = *getGraphicsDevice();
    const int64_t bytes = getMemorySize();
    // The byte count is capped to fit the 32-bit field, and the capped value is also what enters
    // the total. release subtracts this same field, so the two always cancel out.
    accountedBytes = static_cast<int32_t>(std::min<int64_t>(bytes, INT32_MAX));
    targetState().memoryTotal += accountedBytes;
    if (discardOnReuse != 0) {
        device.setSurfaceOption(colorSurface, 2, -4);
        device.setSurfaceOption(depthSurface, 2, -4);
    }
    storeColorSpaceFlag(sRGB);
    applySettings();
    pushSizeToBindings();
}

// Builds the surfaces from the current configuration, adjusting it where the device demands: size,
// depth kind and mip maps may differ afterwards from what was set. False means no surfaces are
// held, except when render targets are unavailable, where existing ones are left untouched.
bool RenderTargetTexture::create() {
    if (!areRenderTargetsAvailable()) {
        return false;
    }
    // Old surfaces go before the checks, so a repeated call cannot leak them, and a call that then
    // fails leaves the target without any.
    release();
    if (width < 1 || height < 1) {
        VIREO_REPORT("RenderTexture: width and height must be at least 1", kDiagnosticError, getInstanceId());
        return false;
    }
    if (dimension == kTextureDimensionCube && (width != height || !isPowerOfTwo(width))) {
        VIREO_REPORT("RenderTexture: a cube render texture needs equal power-of-two sides", kDiagnosticError,
                     getInstanceId());
        return false;
    }
    if (!fitSizeToDevice(width, height) || !checkDeviceSupport()) {
        return false;
    }
    const bool depthTextureColor = isDepthTextureColor(format);
    if (depthTextureColor && depthKind == 0) {
        VIREO_REPORT("RenderTexture: a depth render texture needs a depth buffer; one is added",
                     kDiagnosticWarning, getInstanceId());
        // Must precede createSurfaces, which would otherwise flag the depth surface or size it
        // from depth kind 0, and the memory count, which charges for the depth kind.
        depthKind = 1;
    }
    // Mip maps are dropped for good when a side is not a power of two, as with 1280 x 720. The
    // test follows the size fallback, so it sees the final sides.
    useMipMap = deviceAllowsMips(useMipMap != 0, dimension) && isPowerOfTwo(width) && isPowerOfTwo(height);
    const int32_t samples = fitSampleCount();
    // Multisampled targets carry no mip maps; the flag has to be cleared before createSurfaces
    // turns it into a surface flag.
    if (samples > 1) {
        useMipMap = 0;
    }
    createSurfaces(samples, depthTextureColor);
    if (colorSurface != nullptr && depthSurface != nullptr) {
        finishCreation();
        return true;
    }
    VIREO_REPORT("RenderTexture: the device could not make the render surfaces", kDiagnosticError,
                 getInstanceId());
    // One of the surfaces may have been made although the other failed; release destroys it.
    // Nothing was accounted yet, so the memory total does not move.
    release();
    return false;
}

// Can be called repeatedly: null handles are skipped and accountedBytes is 0 after the first call.
void RenderTargetTexture::release() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device != nullptr && isCreated() && device->activeRenderTargets[0] == this) {
        VIREO_REPORT("RenderTexture: the active render texture is released", kDiagnosticError,
                     getInstanceId());
        // The device's bound list holds plain pointers and must drop this target before its
        // surfaces are destroyed.
        clearBoundRenderTargets(*device);
    }
    targetState().memoryTotal -= accountedBytes;
    accountedBytes = 0;
    if (device != nullptr) {
        if (colorSurface != nullptr) {
            device->destroyRenderSurface(&colorSurface);
        }
        if (resolveSurface != nullptr) {
            device->destroyRenderSurface(&resolveSurface);
        }
        if (depthSurface != nullptr) {
            device->destroyRenderSurface(&depthSurface);
        }
    }
    // The handles are cleared even without a device, so the target then counts as having no
    // surfaces.
    colorSurface = nullptr;
    resolveSurface = nullptr;
    depthSurface = nullptr;
}

// Returns the target ready for use, creating it on demand. Null covers a null argument,
// unavailable render targets and a failed creation alike, so callers cannot tell these apart from
// the result.
RenderTargetTexture* RenderTargetTexture::ensureCreated(RenderTargetTexture* target) {
    if (target == nullptr) {
        return nullptr;
    }
    if (!areRenderTargetsAvailable()) {
        return nullptr;
    }
    if (target->colorSurface != nullptr) {
        return target;
    }
    if (target->depthSurface == nullptr && !target->create()) {
        return nullptr;
    }
    return target->colorSurface != nullptr || target->depthSurface != nullptr ? target : nullptr;
}

// A null target stands for the back buffer. The device takes the address of a handle, which is why
// the back buffer's handles are first copied into locals.
void discardTargetContents(RenderTargetTexture* target, bool color, bool depth) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    if (color) {
        if (target != nullptr) {
            if (target->colorSurface != nullptr) {
                device->discardContents(&target->colorSurface);
            }
            if (target->resolveSurface != nullptr) {
                device->discardContents(&target->resolveSurface);
            }
        } else {
            RenderSurfaceHandle backColor = device->getBackBufferColorSurface();
            device->discardContents(&backColor);
        }
    }
    if (depth) {
        if (target != nullptr) {
            if (target->depthSurface != nullptr) {
                device->discardContents(&target->depthSurface);
            }
        } else {
            RenderSurfaceHandle backDepth = device->getBackBufferDepthSurface();
            if (backDepth != nullptr) {
                device->discardContents(&backDepth);
            }
        }
    }
}

void RenderTargetTexture::discardContents() {
    discardContents(true, true);
}

void RenderTargetTexture::discardContents(bool color, bool depth) {
    if (isCreated()) {
        discardTargetContents(this, color, depth);
    }
}

void RenderTargetTexture::copyFromActiveTarget(int32_t x, int32_t y, int32_t copyWidth, int32_t copyHeight) {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    // A target without surfaces is created on the spot, which may shrink width and height; the
    // clamps below rely on the sizes being final.
    if (!isCreated() && !create()) {
        return;
    }
    if (x < 0) {
        // The part left of the source's edge is cut from the width, and the copy then starts at 0.
        // With x = -16 and a width of 256, 240 columns are copied.
        copyWidth += x;
    }
    if (y < 0) {
        copyHeight += y;
    }
    copyWidth = std::min(copyWidth, width);
    copyHeight = std::min(copyHeight, height);
    // A rectangle lying wholly outside the negative edge ends up with a size of 0 or less and is
    // dropped.
    if (copyWidth <= 0 || copyHeight <= 0) {
        return;
    }
    // From the device's active colour target into this texture's colour surface (its resolved one when
    // multisampled).
    RenderSurfaceHandle destination =
        antiAliasing > 1 && resolveSurface != nullptr ? resolveSurface : colorSurface;
    device->grabIntoRenderTexture(device->getActiveRenderColorSurface(0), destination, std::max(x, 0),
                                  std::max(y, 0), copyWidth, copyHeight);
    if (device->areFrameStatsRunning()) {
        ++targetState().grabCount;
    }
}

void RenderTargetTexture::flipTexelHeight(bool flipped) {
    if (getRenderTargetCaps().flipsRenderTextures != 0) {
        return;
    }
    // Starts from the absolute value, so repeated calls with the same argument give the same sign
    // instead of toggling it.
    const float magnitude = texelSize.y < 0.0f ? -texelSize.y : texelSize.y;
    texelSize.y = flipped ? -magnitude : magnitude;
}

int32_t renderTargetFormatBytes(int32_t format) {
    switch (format) {
    case 2:  // half-float RGBA
    case 10: // RGBA of 16-bit channels
    case 12: // float RG
    case 18: // integer RG
        return 8;
    case 11: // float RGBA
    case 17: // integer RGBA
        return 16;
    case 4:  // RGB of 5, 6 and 5 bits
    case 5:  // ARGB of 4 bits each
    case 6:  // ARGB of 1, 5, 5 and 5 bits
    case 15: // half-float R
        return 2;
    case 16: // R of 8 bits
        return 1;
    default:
        return 4;
    }
}

int32_t renderDepthKindBytes(int32_t depthKind) {
    switch (depthKind) {
    case 0:
        return 0;
    case 1:
        return 2;
    default:
        return 4;
    }
}

// Estimates the bytes of one sample per pixel; getMemorySize multiplies by the sample count. A
// 1024 x 1024 2D target with a 4-byte format, mip maps and depth kind 2 gives 4194304 + 1398101
// for colour and 4194304 for depth, 9786709 in all.
int64_t renderTextureMemorySize(int32_t width, int32_t height, int32_t volumeDepth, int32_t format,
                                int32_t depthKind, int32_t dimension, bool useMipMap) {
    // Widened to 64 bits before multiplying, since 65536 x 65536 would overflow 32 bits. Negative
    // sides count as 0.
    const int64_t pixels = static_cast<int64_t>(std::max(width, 0)) * std::max(height, 0);
    int32_t colorBytes = renderTargetFormatBytes(format);
    if ((format == kRenderTargetFormatDepth && getGraphicsCaps().hasDepthTextures != 0) ||
        (format == kRenderTargetFormatShadowMap && getRenderTargetCaps().hasShadowMaps != 0)) {
        // The colour surface has no storage of its own when the depth buffer is the texture, so
        // only the depth share counts.
        colorBytes = 0;
    }
    int64_t bytes = pixels * colorBytes;
    if (dimension == kTextureDimension3D) {
        bytes *= std::max(volumeDepth, 1);
    } else if (dimension == kTextureDimensionCube) {
        bytes *= 6;
    }
    if (useMipMap && getRenderTargetCaps().hasMipMappedTargets != 0) {
        // Each mip level has a quarter of the pixels of the one above, so a full chain adds about
        // a third.
        bytes += bytes / 3;
    }
    return bytes + pixels * renderDepthKindBytes(depthKind);
}

int64_t RenderTargetTexture::getMemorySize() const {
    return renderTextureMemorySize(width, height, volumeDepth, format, depthKind, dimension, useMipMap != 0) *
           std::max(antiAliasing, 1);
}

// Answers from the configured sample count, not the one fitSampleCount chose, so a cube target set
// to 4 samples still counts as anti-aliased on a device with multisampled targets.
bool isAntiAliasedTarget(const RenderTargetTexture* target) {
    if (getRenderTargetCaps().hasMultisampledTargets == 0) {
        return false;
    }
    return (target != nullptr ? target->antiAliasing : getRenderTargetCaps().backBufferSamples) > 1;
}

bool renderTargetHasStencil(const RenderTargetTexture* target) {
    const RenderTargetCaps& caps = getRenderTargetCaps();
    if (caps.hasTargetStencil == 0 || getGraphicsCaps().hasStencil == 0) {
        return false;
    }
    // Depth kind 1 has no stencil; kinds from 2 up count as having one.
    return (target != nullptr ? target->depthKind : caps.backBufferDepthKind) >= 2;
}

void RenderTargetTexture::touchSurfaces() {
    GraphicsDevice* device = getGraphicsDevice();
    if (device == nullptr) {
        return;
    }
    for (RenderSurfaceHandle surface : {colorSurface, depthSurface, resolveSurface}) {
        if (surface != nullptr) {
            device->touchRenderSurface(surface);
        }
    }
}

// Brings stored values into range, because reading fills the fields directly and bypasses the
// setters' checks. The minimum side of 1 also protects the divisions at the end.
void RenderTargetTexture::validateAfterRead() {
    width = std::max(width, 1);
    height = std::max(height, 1);
    volumeDepth = std::max(volumeDepth, 1);
    antiAliasing = std::clamp(antiAliasing, 1, 8);
    if (isDepthLikeFormat(format)) {
        useMipMap = 0;
    }
    if (dimension == kTextureDimensionCube) {
        // The width wins for cubes. This comes before the power-of-two test so that the test sees
        // the final height.
        height = width;
    }
    if (!isPowerOfTwo(width) || !isPowerOfTwo(height) || isDepthLikeFormat(format)) {
        settings.wrapMode = kTextureWrapClamp;
    }
    joinTargetList();
    uvScale = Vector2{1.0f, 1.0f};
    texelSize = Vector2{1.0f / static_cast<float>(width), 1.0f / static_cast<float>(height)};
}

// The order of these calls is the order of the stored fields, so moving one changes the stored
// form.
template <typename Kind> void RenderTargetTexture::transfer(Kind& kind) {
    Texture::transfer(kind);
    kind.transfer(width, "width");
    kind.transfer(height, "height");
    kind.transfer(antiAliasing, "antiAliasing");
    kind.transfer(depthKind, "depthFormat");
    kind.transfer(format, "colorFormat");
    kind.transfer(useMipMap, "mipMap");
    kind.transfer(autoGenerateMips, "generateMips");
    kind.transfer(sRGB, "sRGB");
    kind.align();
    transferTextureSettingsField(kind, settings, "textureSettings");
    // Runs only when reading and after the settings, so the clamp mode it may force is not
    // overwritten by the stored wrap mode.
    if constexpr (Kind::kIsReading) {
        validateAfterRead();
    }
}

VIREO_IMPLEMENT_OBJECT_TRANSFERS(RenderTargetTexture, RenderTargetTexture::kClassName);

void registerRenderTargetTextureClass() {
    registerClassCallbacks(RenderTargetTexture::kClassId, renderTargetRegisterClass, nullptr, nullptr,
                           nullptr);
}

// The result is registered and awake but has no surfaces yet, so its configuration can still be
// changed until create or ensureCreated runs.
RenderTargetTexture* createRenderTargetTexture(MemoryLabel label) {
    auto* target = VIREO_NEW(RenderTargetTexture, label, label, kCreateRegistered);
    registerObjectInstance(target);
    target->reset();
    target->awake(kAwakeFieldsCopied);
    return target;
}

} // namespace vireo
