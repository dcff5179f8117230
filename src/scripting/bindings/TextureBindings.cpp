// Textures as scripts reach them: creating 2D, cube, volume, tiled and render textures, the sampler settings
// every texture has and its native object; the 2D texture's pixel reads and writes (each behind the readable
// check, which raises naming the texture), its raw data, image loading, resizing, compression, read-back,
// encodings, atlas packing and an outside device texture; the cube texture's per-face pixels, the volume
// texture's levels and the tiled texture's tiles; the render texture's settings (refused by the texture
// while it is created), creation, release, contents, surface touches, its use as a global shader texture
// and the statics of the temporary pool, the active target and stencil.

#include "scripting/bindings/TextureBindings.h"

#include "core/containers/String.h"
#include "core/log/Log.h"
#include "core/memory/MemoryManager.h"
#include "core/objects/InstanceIds.h"
#include "gfx/device/DeviceGlobals.h"
#include "gfx/device/GraphicsDevice.h"
#include "gfx/textures/CubeTexture.h"
#include "gfx/textures/RenderTargetActivation.h"
#include "gfx/textures/RenderTargetTexture.h"
#include "gfx/textures/Texture2D.h"
#include "gfx/textures/TextureAtlasPacking.h"
#include "gfx/textures/TextureImageLoading.h"
#include "gfx/textures/TiledTexture.h"
#include "gfx/textures/VolumeTexture.h"
#include "math/Color.h"
#include "math/Rect.h"
#include "math/Vector.h"
#include "render/GlobalTextures.h"
#include "scripting/ManagedExceptions.h"
#include "scripting/ManagedObjects.h"
#include "scripting/ScriptClassHandles.h"
#include "scripting/ScriptWrappers.h"
#include "scripting/bindings/BindingFramework.h"
#include "scripting/bindings/ScriptNames.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

namespace vireo {

namespace {

// Starts out allowing read-back and is changed through setTextureReadBackAllowed.
// texture2DBindingsReadPixels is the one binding that looks at it, and it raises while the flag is
// false.
bool g_textureReadBackAllowed = true;

// The script value of a render buffer: the target's instance id and a device surface.
struct RenderBufferRecord {
    // targetBindingsBuffer fills this record through a pointer that comes from the script, so
    // field order and sizes are part of the agreement with the script's own value type. An id of 0
    // with a null surface stands for no target.
    int32_t instanceId;
    RenderSurfaceHandle surface;
};

// Depth bits per stored depth kind (0 none, 1 the smaller buffer, 2 the larger one with stencil).
constexpr int32_t kDepthBitsOfKind[3] = {0, 16, 24};

// The receiver helpers resolve the object a method was called on, and the bindings use the result
// without a null check. Objects passed as ordinary arguments go through resolveBindingArgument
// instead, whose result may be null and is tested or handed on as null.
Texture* textureBindingsTexture(ManagedObject* self) {
    return resolveBindingReceiver<Texture>(self);
}

Texture2D* textureBindings2D(ManagedObject* self) {
    return resolveBindingReceiver<Texture2D>(self);
}

RenderTargetTexture* textureBindingsTarget(ManagedObject* self) {
    return resolveBindingReceiver<RenderTargetTexture>(self);
}

// The receiver, after the readable check: a texture without its CPU copy raises naming the texture.
Texture2D* textureBindingsReadable(ManagedObject* self) {
    // Resolving comes first because the check reads a field of the native texture. The code after
    // the raise counts on it not coming back, so a caller that gets a pointer from here may use
    // the pixel copy.
    Texture2D* texture = textureBindings2D(self);
    if (texture->isReadable == 0) {
        raiseEngineException("Texture '%s' is not readable: its pixels are not kept in memory",
                             texture->getName());
    }
    return texture;
}

// Finds the element class for the arrays handed to scripts, such as Color, Color32 and Rect. The
// class named here and the element size given to newManagedArray must describe the same type, or
// the native writes into the array would not line up with its elements.
ManagedClass* textureBindingsEngineClass(const char* name) {
    return findCachedClass(name, kEngineScriptAssemblyName, kEngineScriptNamespace);
}

// Gives the address of the first element, or null for an empty array, which has no element 0 to
// point at. Nothing here compares T with the array's real element type, so the caller must pick
// the T that matches the script signature, and it passes the length separately.
template <typename T> T* textureBindingsElements(ManagedArray* array) {
    return managedArrayLength(array) != 0
               ? reinterpret_cast<T*>(managedArrayElementAddress(array, 0, sizeof(T)))
               : nullptr;
}

// Halves a side once per mip level and stops at 1. A side of 256 at mip 3 gives 32, 5 at mip 1
// gives 2, and 4 at mip 5 shifts down to 0 and becomes 1.
int32_t textureBindingsLevelSide(int32_t side, int32_t mip) {
    // Shifting a 32-bit value by a negative amount or by its full width is undefined, so a mip
    // outside 0 to 30 is turned into 0 here and comes out as a side of 1. Callers that must refuse
    // such a level check it beforehand.
    const int32_t level = mip >= 0 && mip < 31 ? side >> mip : 0;
    return level > 1 ? level : 1;
}

// A mip level a script names for a whole-level read or write: one the texture has, else the argument error
// before anything is sized by it.
void textureBindingsCheckLevel(const char* call, int32_t mip, int32_t mipCount) {
    // With a mip count of 9 the levels 0 to 8 pass and 9 raises. The level-side helper would
    // quietly turn a bad level into a side of 1, which is why this test has to run before it.
    if (mip < 0 || mip >= mipCount) {
        raiseArgumentError("%s: the mip level %d is not within 0 to %d", call, mip, mipCount - 1);
    }
}

// The elements of a managed array of w x h x d colours; the argument error beyond what one array holds.
uintptr_t textureBindingsLevelElements(const char* call, int32_t w, int32_t h, int32_t d) {
    // The sides are widened to 64 bits before multiplying, so the product cannot wrap. A negative
    // side becomes a huge unsigned number: -1 x 1 counts as 4294967295 and is refused by the limit
    // below.
    const uint64_t count = uint64_t{static_cast<uint32_t>(w)} * static_cast<uint32_t>(h);
    // The area is tested alone first and the depth is multiplied in only if it passes. An area
    // below 2^31 times a 32-bit depth stays below 2^63, so the second product cannot wrap either.
    // For example, 2048 x 2048 x 512 is 2147483648, one more than the limit, and raises, while a
    // depth of 511 passes.
    if (count > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()) ||
        count * static_cast<uint32_t>(d) > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
        raiseArgumentError("%s: a level of %d x %d x %d colours is more than an array holds", call, w, h, d);
    }
    return static_cast<uintptr_t>(count * static_cast<uint32_t>(d));
}

// ---- creation ----

void textureBindingsCreate2D(ManagedObject* self, int32_t width, int32_t height, int32_t format,
                             uint32_t mipmap, uint32_t linear, void* nativeTexture) {
    // The native texture is built completely before the script object learns of it: create,
    // register, reset, initialise, store the colour space, bind, awake. The other creators that
    // start from textureBindingsNew keep the same order.
    auto* texture = VIREO_NEW(Texture2D, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
    registerObjectInstance(texture);
    texture->reset();
    // Script bools arrive as uint32_t and are read through bindingBoolArgument, while bool results
    // leave as uint8_t through bindingBoolResult. New bindings should keep to both, since the
    // function pointers in the table carry no types that could reveal a mismatch.
    const int32_t flags = bindingBoolArgument(mipmap) ? kTextureInitMipMaps : 0;
    // The 1 is the number of images, where the cube creator passes its face count. The native
    // texture pointer is handed to initTexture as it came from the script.
    if (!texture->initTexture(width, height, static_cast<TextureFormat>(format), flags, 1, nativeTexture)) {
        // The destroy has to come before the raise, because nothing after the raise runs and no
        // wrapper refers to the texture yet, so it would otherwise stay registered with no owner.
        destroyObject(texture);
        raiseEngineException("Texture2D: a %d x %d texture of format %d could not be created", width, height,
                             format);
    }
    // The stored flag is the reverse of the script's argument: linear true stores 0, linear false
    // stores 1.
    texture->storeColorSpaceFlag(bindingBoolArgument(linear) ? 0 : 1);
    // Binding waits until initialisation has succeeded, so a refused creation leaves the script
    // object without a native texture instead of tied to a destroyed one.
    bindScriptWrapper(asScriptWrapper(self), texture);
    texture->awake(kAwakeFieldsCopied);
}

// A texture made for a script: registered and reset, then initialised; a refused one is destroyed before
// the script sees the raise.
template <typename T> T* textureBindingsNew() {
    // The caller owns what comes back until it does one of two things: hand it to
    // textureBindingsBind once initialisation succeeds, or pass it to destroyObject when it fails.
    auto* texture = VIREO_NEW(T, kMemLabelTexture, kMemLabelTexture, kCreateRegistered);
    registerObjectInstance(texture);
    texture->reset();
    return texture;
}

// Last step of the cube, volume and tiled creators. The wrapper is tied to the texture before
// awake runs, so awake already sees a texture that belongs to its script object.
void textureBindingsBind(ManagedObject* self, Texture* texture) {
    bindScriptWrapper(asScriptWrapper(self), texture);
    texture->awake(kAwakeFieldsCopied);
}

void textureBindingsCreateCube(ManagedObject* self, int32_t size, int32_t format, uint32_t mipmap) {
    CubeTexture* cube = textureBindingsNew<CubeTexture>();
    const int32_t flags = bindingBoolArgument(mipmap) ? kTextureInitMipMaps : 0;
    // The one size serves as width and height, which keeps the faces square; the pixel bindings
    // below rely on that when they take a level's side from the width alone. No outside device
    // texture can be given here, hence the null.
    if (!cube->initTexture(size, size, static_cast<TextureFormat>(format), flags, kCubeTextureFaceCount,
                           nullptr)) {
        destroyObject(cube);
        raiseEngineException("CubeTexture: a cube of side %d and format %d could not be created", size,
                             format);
    }
    textureBindingsBind(self, cube);
}

void textureBindingsCreateVolume(ManagedObject* self, int32_t width, int32_t height, int32_t depth,
                                 int32_t format, uint32_t mipmap) {
    VolumeTexture* volume = textureBindingsNew<VolumeTexture>();
    // A volume takes the mip choice as a plain bool, where the 2D and cube textures turn it into
    // an init flag.
    if (!volume->initTexture(width, height, depth, static_cast<TextureFormat>(format),
                             bindingBoolArgument(mipmap))) {
        destroyObject(volume);
        raiseEngineException("VolumeTexture: a %d x %d x %d volume of format %d could not be created", width,
                             height, depth, format);
    }
    textureBindingsBind(self, volume);
}

void textureBindingsCreateTiled(ManagedObject* self, int32_t width, int32_t height, int32_t format,
                                int32_t mipCount, uint32_t linear) {
    TiledTexture* tiled = textureBindingsNew<TiledTexture>();
    // The script names the number of mip levels itself instead of switching a full chain on or
    // off. The linear argument is passed on as it is, while the 2D creator stores its reverse.
    if (!tiled->create(width, height, static_cast<TextureFormat>(format), mipCount,
                       bindingBoolArgument(linear))) {
        tiled->awake(kAwakeFieldsCopied);
        destroyObject(tiled);
        raiseEngineException("TiledTexture: a %d x %d tiled texture of format %d could not be created", width,
                             height, format);
    }
    textureBindingsBind(self, tiled);
}

void textureBindingsCreateTarget(ManagedObject* self) {
    // No size or format is given at this point. They arrive through the property setters, and the
    // surfaces are made by Create or by the first read of a colour or depth buffer.
    RenderTargetTexture* target = createRenderTargetTexture(kMemLabelTexture);
    bindScriptWrapper(asScriptWrapper(self), target);
}

// ---- Texture ----

int32_t textureBindingsWidth(ManagedObject* self) {
    return textureBindingsTexture(self)->getWidth();
}

int32_t textureBindingsHeight(ManagedObject* self) {
    return textureBindingsTexture(self)->getHeight();
}

int32_t textureBindingsFilterMode(ManagedObject* self) {
    // The sampler getters read the settings record directly, while the setters go through the
    // texture's own methods. Values are passed on as the script gave them, so any limits on them
    // belong to those methods.
    return textureBindingsTexture(self)->settings.filterMode;
}

void textureBindingsSetFilterMode(ManagedObject* self, int32_t mode) {
    textureBindingsTexture(self)->setFilterMode(mode);
}

int32_t textureBindingsAnisoLevel(ManagedObject* self) {
    return textureBindingsTexture(self)->settings.anisoLevel;
}

void textureBindingsSetAnisoLevel(ManagedObject* self, int32_t level) {
    textureBindingsTexture(self)->setAnisoLevel(level);
}

int32_t textureBindingsWrapMode(ManagedObject* self) {
    return textureBindingsTexture(self)->settings.wrapMode;
}

void textureBindingsSetWrapMode(ManagedObject* self, int32_t mode) {
    textureBindingsTexture(self)->setWrapMode(mode);
}

float textureBindingsMipBias(ManagedObject* self) {
    return textureBindingsTexture(self)->settings.mipBias;
}

void textureBindingsSetMipBias(ManagedObject* self, float bias) {
    textureBindingsTexture(self)->setMipBias(bias);
}

// One texel measured in texture coordinates, as scripts need it to step from pixel to pixel. A 256
// x 128 texture gives 0.00390625 and 0.0078125. A side of 0 gives 0 instead of a division by zero.
void textureBindingsTexelSize(ManagedObject* self, Vector2* out) {
    const Texture* texture = textureBindingsTexture(self);
    const int32_t width = texture->getWidth();
    const int32_t height = texture->getHeight();
    *out = Vector2{width != 0 ? 1.0f / static_cast<float>(width) : 0.0f,
                   height != 0 ? 1.0f / static_cast<float>(height) : 0.0f};
}

// The result is only 32 bits wide. Where the device's texture handle is a pointer on a 64-bit
// platform, the pointer binding that follows is the one that can return it whole.
int32_t textureBindingsNativeId(ManagedObject* self) {
    return textureBindingsTexture(self)->getNativeTextureId();
}

void* textureBindingsNativePointer(ManagedObject* self) {
    return textureBindingsTexture(self)->getNativeTexturePointer();
}

// ---- Texture2D ----

int32_t texture2DBindingsMipCount(ManagedObject* self) {
    return textureBindings2D(self)->getMipCount();
}

void texture2DBindingsUseExternalTexture(ManagedObject* self, void* nativeTexture) {
    // The receiver is resolved before the device is asked for, so a bad script object is dealt
    // with even when there is no device. Without a device the call does nothing.
    const TextureId texture = textureBindings2D(self)->textureId;
    if (GraphicsDevice* device = getGraphicsDevice()) {
        device->updateExternalTexture(texture, nativeTexture);
    }
}

int32_t texture2DBindingsFormat(ManagedObject* self) {
    return textureBindings2D(self)->format;
}

void texture2DBindingsSetPixel(ManagedObject* self, int32_t x, int32_t y, const ColorRGBA* colour) {
    // Colours, vectors and rectangles cross the script boundary by pointer and are read or written
    // in place. The leading 0 sits where the cube bindings pass the face, since a 2D texture is
    // created with one image.
    textureBindingsReadable(self)->setPixel(0, x, y, *colour);
}

void texture2DBindingsGetPixel(ManagedObject* self, int32_t x, int32_t y, ColorRGBA* out) {
    *out = textureBindingsReadable(self)->getPixel(0, x, y);
}

// Unlike the plain pixel read, this takes fractional coordinates and blends neighbouring pixels.
// It needs the same CPU copy and so raises in the same way without it.
void texture2DBindingsGetPixelBilinear(ManagedObject* self, float u, float v, ColorRGBA* out) {
    *out = textureBindingsReadable(self)->getPixelBilinear(0, u, v);
}

void texture2DBindingsSetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width, int32_t height,
                                ManagedArray* colours, int32_t mip) {
    Texture2D* texture = textureBindingsReadable(self);
    // The element count travels with the pointer, because the pointer alone says nothing about how
    // many colours there are. An empty array arrives as null with a count of 0.
    texture->setPixels(x, y, width, height, textureBindingsElements<ColorRGBA>(colours),
                       static_cast<int32_t>(managedArrayLength(colours)), mip, 0);
}

void texture2DBindingsSetPixels32(ManagedObject* self, ManagedArray* colours, int32_t mip) {
    Texture2D* texture = textureBindingsReadable(self);
    // A level out of range is reported against this texture and the call is dropped, so the script
    // goes on running; the cube and volume level check raises instead. With a mip count of 9,
    // level 8 is written and level 9 is reported.
    if (mip < 0 || mip >= texture->getMipCount()) {
        String message("Texture2D.SetPixels32: the mip level must be below the mip count ");
        message += std::to_string(texture->getMipCount()).c_str();
        VIREO_REPORT(message.c_str(), kDiagnosticError, texture->getInstanceId());
        return;
    }
    texture->setPixels32(mip, textureBindingsElements<ColorRGBA32>(colours),
                         static_cast<int32_t>(managedArrayLength(colours)));
}

uint8_t texture2DBindingsLoadImage(ManagedObject* self, ManagedArray* data) {
    Texture2D* texture = textureBindings2D(self);
    // The format is taken before the load and decides the compress argument: 2 for a DXT1, DXT3 or
    // DXT5 texture, 0 for other formats. The receiver is not put through the readable check here.
    const TextureFormat format = texture->format;
    const int32_t compress =
        format == kTextureFormatDxt1 || format == kTextureFormatDxt3 || format == kTextureFormatDxt5 ? 2 : 0;
    return bindingBoolResult(loadImageIntoTexture(*texture, textureBindingsElements<const uint8_t>(data),
                                                  managedArrayLength(data), compress, false));
}

void texture2DBindingsLoadRaw(ManagedObject* self, ManagedArray* data) {
    Texture2D* texture = textureBindingsReadable(self);
    const uint32_t length = managedArrayLength(data);
    // Too few bytes raise, while extra ones are accepted and ignored. If the texture needs 16384
    // bytes, 16383 raise and 20000 copy the first 16384. A texture without a pixel buffer ends in
    // the same raise whatever the length.
    if (texture->pixelData == nullptr || length < static_cast<uint32_t>(texture->bytesPerImage)) {
        raiseEngineException("Texture2D.LoadRawPixels: %u bytes given, the texture needs %d", length,
                             texture->bytesPerImage);
    }
    // Exactly the texture's own byte count is copied, so the script array's length cannot push the
    // write past the buffer. Only the copy in memory changes in this binding; the device texture
    // is not touched.
    std::memcpy(texture->pixelData, textureBindingsElements<const uint8_t>(data),
                static_cast<size_t>(texture->bytesPerImage));
}

ManagedArray* texture2DBindingsGetPixels(ManagedObject* self, int32_t x, int32_t y, int32_t width,
                                         int32_t height, int32_t mip) {
    Texture2D* texture = textureBindingsReadable(self);
    // Negative sides must be caught before the product below, because two of them would multiply
    // to a positive count: -2 x -3 would look like a block of 6 pixels.
    if (width < 0 || height < 0) {
        raiseArgumentError("Texture2D.GetPixels: a block of %d x %d pixels has a negative side", width,
                           height);
    }
    // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and slip past the
    // limit as an empty block.
    const int64_t count = static_cast<int64_t>(width) * height;
    // A block larger than an array can hold gives the script null, not a raise, so this case
    // differs from the negative sides just above.
    if (count > std::numeric_limits<int32_t>::max()) {
        return nullptr;
    }
    ManagedArray* array = newManagedArray(textureBindingsEngineClass("Color"), sizeof(ColorRGBA),
                                          static_cast<uintptr_t>(count));
    // A block with a side of 0 returns an empty array without asking the texture for anything. If
    // the array could not be made, the script receives null.
    if (array != nullptr && count > 0) {
        texture->getPixels(x, y, width, height, mip, 0, textureBindingsElements<ColorRGBA>(array));
    }
    return array;
}

ManagedArray* texture2DBindingsGetPixels32(ManagedObject* self, int32_t mip) {
    Texture2D* texture = textureBindingsReadable(self);
    // Same rule as SetPixels32: a bad level is reported and the script gets null. The test also
    // protects the sizes below, because the side helper would turn such a level into a small but
    // wrong array.
    if (mip < 0 || mip >= texture->getMipCount()) {
        String message("Texture2D.GetPixels32: the mip level must be below the mip count ");
        message += std::to_string(texture->getMipCount()).c_str();
        VIREO_REPORT(message.c_str(), kDiagnosticError, texture->getInstanceId());
        return nullptr;
    }
    // Each side is reduced by itself, so a long texture keeps its longer side after the shorter
    // one has reached 1. A 256 x 64 texture at mip 7 gives 2 x 1.
    const int32_t width = textureBindingsLevelSide(texture->width, mip);
    const int32_t height = textureBindingsLevelSide(texture->height, mip);
    ManagedArray* array = newManagedArray(textureBindingsEngineClass("Color32"), sizeof(ColorRGBA32),
                                          static_cast<uintptr_t>(width) * static_cast<uintptr_t>(height));
    if (array != nullptr) {
        // No length goes along with this pointer, so the array made above must hold exactly the
        // level's pixels. Changing how the sides are worked out means checking it against what
        // getPixels32 writes.
        texture->getPixels32(mip, textureBindingsElements<ColorRGBA32>(array));
    }
    return array;
}

// Hands both choices to the texture in one call. A texture that is already not readable raises
// here instead of being applied, so a script can give up the CPU copy only while it still has one.
void texture2DBindingsApply(ManagedObject* self, uint32_t updateMipMaps, uint32_t makeNoLongerReadable) {
    textureBindingsReadable(self)->apply(bindingBoolArgument(updateMipMaps),
                                         bindingBoolArgument(makeNoLongerReadable));
}

uint8_t texture2DBindingsResize(ManagedObject* self, int32_t width, int32_t height, int32_t format,
                                uint32_t mipmap) {
    // The new format and mip choice come from the script here, and the result tells it whether the
    // texture accepted the change.
    return bindingBoolResult(textureBindings2D(self)->resize(
        width, height, static_cast<TextureFormat>(format), bindingBoolArgument(mipmap)));
}

uint8_t texture2DBindingsResizeKeepingFormat(ManagedObject* self, int32_t width, int32_t height) {
    Texture2D* texture = textureBindingsReadable(self);
    // Format and mip choice are read from the texture as it stands and passed back in, so only the
    // sides change. This form goes through the readable check, the one with an explicit format
    // does not.
    return bindingBoolResult(texture->resize(width, height, texture->format, texture->hasMipMaps()));
}

void texture2DBindingsCompress(ManagedObject* self, uint32_t highQuality) {
    textureBindings2D(self)->compress(bindingBoolArgument(highQuality));
}

void texture2DBindingsReadPixels(ManagedObject* self, const Rect* source, int32_t destX, int32_t destY,
                                 uint32_t recalculateMipMaps) {
    // Readability is tested before permission, so a texture without its CPU copy raises about that
    // even when read-back is also forbidden.
    Texture2D* texture = textureBindingsReadable(self);
    if (!g_textureReadBackAllowed) {
        raiseEngineException("Texture2D.ReadPixels: reading the screen back is not allowed here");
    }
    GraphicsDevice* device = getGraphicsDevice();
    // The device says whether its rows run the other way up, and readPixels is told so. With no
    // device the image counts as not flipped, and the call still goes ahead.
    const bool flipped = device != nullptr && device->isYFlipped();
    // The rectangle holds floats, and each of its values is cut towards zero by itself. An x of
    // 10.6 with a width of 20.6 becomes 10 and 20, so the block ends at 30 although the exact edge
    // lies at 31.2.
    texture->readPixels(0, static_cast<int32_t>(source->x), static_cast<int32_t>(source->y),
                        static_cast<int32_t>(source->width), static_cast<int32_t>(source->height), destX,
                        destY, flipped, bindingBoolArgument(recalculateMipMaps));
}

// Copies encoded bytes into a new script byte array; the copy is needed because the callers'
// temporary buffer is gone when they return. Byte comes from the core library, not from the engine
// assembly that textureBindingsEngineClass searches.
ManagedArray* texture2DBindingsBytes(const DynamicArray<uint8_t>& bytes) {
    ManagedArray* array = newManagedArray(
        findCachedClass("Byte", kCoreLibraryAssemblyName, kCoreLibraryMainNamespace), 1, bytes.size());
    // Empty input still gives an array, just one of length 0, and skips the copy because there is
    // no first element to address.
    if (array != nullptr && !bytes.empty()) {
        std::memcpy(managedArrayElementAddress(array, 0, 1), bytes.data(), bytes.size());
    }
    return array;
}

ManagedArray* texture2DBindingsEncodeToPng(ManagedObject* self) {
    DynamicArray<uint8_t> bytes(kMemLabelTemp);
    // A failed encoding returns null to the script, while a texture that is not readable raises.
    // Scripts therefore have to test the result even for a readable texture. The JPEG binding
    // follows the same pattern and passes the quality on unchanged.
    if (!textureBindingsReadable(self)->encodeToPng(bytes)) {
        return nullptr;
    }
    return texture2DBindingsBytes(bytes);
}

ManagedArray* texture2DBindingsEncodeToJpeg(ManagedObject* self, int32_t quality) {
    DynamicArray<uint8_t> bytes(kMemLabelTemp);
    if (!textureBindingsReadable(self)->encodeToJpeg(bytes, quality)) {
        return nullptr;
    }
    return texture2DBindingsBytes(bytes);
}

ManagedArray* texture2DBindingsPackTextures(ManagedObject* self, ManagedArray* textures, int32_t padding,
                                            int32_t maximumSize, uint32_t makeNoLongerReadable) {
    const uint32_t count = managedArrayLength(textures);
    DynamicArray<Texture2D*> list(kMemLabelTemp);
    // Every slot starts as null and the list is as long as the script's array, so position i in
    // the list stays tied to position i in the array.
    list.resize(count, nullptr);
    for (uint32_t i = 0; i < count; ++i) {
        Texture2D* texture = resolveBindingArgument<Texture2D>(getManagedArrayElementRef(textures, i));
        // A source without its CPU copy does not stop the packing: it is reported by name and its
        // slot becomes null, just as for an array element that holds no texture.
        if (texture != nullptr && texture->isReadable == 0) {
            String message("Texture2D.PackAtlas: the texture '");
            message += texture->getName();
            message += "' is not readable and is left out of the atlas";
            VIREO_REPORT(message.c_str(), kDiagnosticError, texture->getInstanceId());
            texture = nullptr;
        }
        // Left-out sources keep their slot instead of being removed. With three textures and the
        // second not readable, the list is first, null, third, so the third rectangle still
        // belongs to the third texture.
        list[i] = texture;
    }
    // One rectangle per source slot, left-out ones included. packTextures writes straight into
    // this array, so its length has to equal the count passed along with the list.
    ManagedArray* result = newManagedArray(textureBindingsEngineClass("Rect"), sizeof(Rect), count);
    Texture2D* atlas = textureBindings2D(self);
    if (result == nullptr) {
        return nullptr;
    }
    const bool packed = packTextures(*atlas, maximumSize, static_cast<int32_t>(count), list.data(),
                                     textureBindingsElements<Rect>(result), padding, true,
                                     bindingBoolArgument(makeNoLongerReadable));
    // If packing fails, the script gets null and the rectangles made above are dropped, so a
    // returned array means that the packing succeeded.
    return packed ? result : nullptr;
}

// ---- CubeTexture ----

CubeTexture* textureBindingsCube(ManagedObject* self) {
    return resolveBindingReceiver<CubeTexture>(self);
}

// The cube's counterpart of textureBindingsReadable. It guards the pixel reads and writes and
// Apply; the format getter and edge smoothing take the receiver without it.
CubeTexture* textureBindingsReadableCube(ManagedObject* self) {
    CubeTexture* cube = textureBindingsCube(self);
    if (cube->isReadable == 0) {
        raiseEngineException("CubeTexture '%s' is not readable: its pixels are not kept in memory",
                             cube->getName());
    }
    return cube;
}

void cubeBindingsSetPixel(ManagedObject* self, int32_t face, int32_t x, int32_t y, const ColorRGBA* colour) {
    // Face and coordinates are handed on as given, with no check of their range in the binding.
    textureBindingsReadableCube(self)->setPixel(face, x, y, *colour);
}

void cubeBindingsGetPixel(ManagedObject* self, int32_t face, int32_t x, int32_t y, ColorRGBA* out) {
    *out = textureBindingsReadableCube(self)->getPixel(face, x, y);
}

ManagedArray* cubeBindingsGetPixels(ManagedObject* self, int32_t face, int32_t mip) {
    CubeTexture* cube = textureBindingsReadableCube(self);
    // A bad level raises before any array is made. For a cube of side 128, mip 2 gives a side of
    // 32 and an array of 1024 colours for the one face asked for.
    textureBindingsCheckLevel("CubeTexture.GetPixels", mip, cube->getMipCount());
    const int32_t side = textureBindingsLevelSide(cube->width, mip);
    ManagedArray* array =
        newManagedArray(textureBindingsEngineClass("Color"), sizeof(ColorRGBA),
                        textureBindingsLevelElements("CubeTexture.GetPixels", side, side, 1));
    if (array != nullptr) {
        // The block read is the whole level, and its two equal sides are the ones the array was
        // sized by. Only a pointer is passed, so both must keep coming from the same side value.
        cube->getPixels(0, 0, side, side, mip, face, textureBindingsElements<ColorRGBA>(array));
    }
    return array;
}

void cubeBindingsSetPixels(ManagedObject* self, ManagedArray* colours, int32_t face, int32_t mip) {
    CubeTexture* cube = textureBindingsReadableCube(self);
    textureBindingsCheckLevel("CubeTexture.SetPixels", mip, cube->getMipCount());
    // The script gives no block size: the level decides it, and the array's length is passed along
    // beside it so that the two can be compared.
    const int32_t side = textureBindingsLevelSide(cube->width, mip);
    cube->setPixels(0, 0, side, side, textureBindingsElements<ColorRGBA>(colours),
                    static_cast<int32_t>(managedArrayLength(colours)), mip, face);
}

void cubeBindingsApply(ManagedObject* self, uint32_t updateMipMaps, uint32_t makeNoLongerReadable) {
    CubeTexture* cube = textureBindingsReadableCube(self);
    // The mark is cleared first, so the upload below runs on a cube already flagged as not
    // readable. From then on the pixel reads and writes, and another Apply, raise for this cube.
    if (bindingBoolArgument(makeNoLongerReadable)) {
        cube->isReadable = 0;
    }
    // Both branches upload. The argument only decides whether the smaller levels are rebuilt from
    // the pixels beforehand or go up as they are.
    if (bindingBoolArgument(updateMipMaps)) {
        cube->rebuildMipsAndUpload();
    } else {
        cube->upload();
    }
}

int32_t cubeBindingsFormat(ManagedObject* self) {
    return textureBindingsCube(self)->format;
}

void cubeBindingsSmoothEdges(ManagedObject* self, int32_t width) {
    textureBindingsCube(self)->smoothEdges(width);
}

// ---- VolumeTexture ----

VolumeTexture* textureBindingsVolume(ManagedObject* self) {
    return resolveBindingReceiver<VolumeTexture>(self);
}

int32_t volumeBindingsDepth(ManagedObject* self) {
    return textureBindingsVolume(self)->depth;
}

ManagedArray* volumeBindingsGetPixels(ManagedObject* self, int32_t mip) {
    const VolumeTexture* volume = textureBindingsVolume(self);
    textureBindingsCheckLevel("VolumeTexture.GetPixels", mip, volume->getMipCount());
    // All three sides shrink with the level, depth included. A 64 x 32 x 16 volume at mip 3 is 8 x
    // 4 x 2, or 64 colours, and at mip 5 it is 2 x 1 x 1, or 2 colours.
    const uintptr_t count = textureBindingsLevelElements(
        "VolumeTexture.GetPixels", textureBindingsLevelSide(volume->width, mip),
        textureBindingsLevelSide(volume->height, mip), textureBindingsLevelSide(volume->depth, mip));
    ManagedArray* array = newManagedArray(textureBindingsEngineClass("Color"), sizeof(ColorRGBA), count);
    if (array != nullptr) {
        // The texture receives a pointer and a level but no length, so the count above has to
        // cover the complete level.
        volume->getPixels(textureBindingsElements<ColorRGBA>(array), mip);
    }
    return array;
}

void volumeBindingsSetPixels(ManagedObject* self, ManagedArray* colours, int32_t mip) {
    // Passes the level and the colour count on together and leaves judging them to the texture,
    // while the read above checks the level before it sizes an array.
    textureBindingsVolume(self)->setPixels(textureBindingsElements<ColorRGBA>(colours),
                                           static_cast<int32_t>(managedArrayLength(colours)), mip);
}

void volumeBindingsApply(ManagedObject* self, uint32_t updateMipMaps) {
    // A volume's Apply has no choice to give up the CPU copy, in contrast to the 2D and cube
    // versions.
    textureBindingsVolume(self)->apply(bindingBoolArgument(updateMipMaps));
}

int32_t volumeBindingsFormat(ManagedObject* self) {
    return textureBindingsVolume(self)->format;
}

// ---- TiledTexture ----

TiledTexture* textureBindingsTiled(ManagedObject* self) {
    return resolveBindingReceiver<TiledTexture>(self);
}

int32_t tiledBindingsTileWidth(ManagedObject* self) {
    return textureBindingsTiled(self)->tileWidth;
}

int32_t tiledBindingsTileHeight(ManagedObject* self) {
    return textureBindingsTiled(self)->tileHeight;
}

uint8_t tiledBindingsIsCreated(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTiled(self)->isCreated != 0);
}

void tiledBindingsUpdateTile(ManagedObject* self, int32_t tileX, int32_t tileY, int32_t mip,
                             ManagedArray* colours) {
    // Takes tiles as 32-bit colours, so the texture can convert them; the raw form below hands
    // over bytes that go to uploadTile as they are.
    textureBindingsTiled(self)->setTilePixels(tileX, tileY, mip,
                                              textureBindingsElements<ColorRGBA32>(colours),
                                              static_cast<int32_t>(managedArrayLength(colours)));
}

void tiledBindingsUpdateTileRaw(ManagedObject* self, int32_t tileX, int32_t tileY, int32_t mip,
                                ManagedArray* bytes) {
    // An empty array reaches uploadTile as null with a length of 0, which is exactly the call that
    // UnloadTile makes for the same tile.
    textureBindingsTiled(self)->uploadTile(tileX, tileY, mip, textureBindingsElements<const uint8_t>(bytes),
                                           static_cast<int32_t>(managedArrayLength(bytes)));
}

void tiledBindingsUnloadTile(ManagedObject* self, int32_t tileX, int32_t tileY, int32_t mip) {
    // Unloading is an upload with no data: the null pointer and zero length mark the tile as
    // having no content, so uploadTile must keep accepting that pair.
    textureBindingsTiled(self)->uploadTile(tileX, tileY, mip, nullptr, 0);
}

// ---- RenderTargetTexture statics ----

void targetBindingsReleaseTemporary(ManagedObject* target) {
    // Without a pool there is nothing to return the target to, and the call does nothing. The pool
    // receives whatever the argument resolves to, null included.
    if (RenderTargetPool* pool = getRenderTargetPool()) {
        pool->releaseTemporary(resolveBindingArgument<RenderTargetTexture>(target));
    }
}

void targetBindingsSetActive(ManagedObject* target) {
    RenderTargetTexture* resolved = resolveBindingArgument<RenderTargetTexture>(target);
    // A missing target is passed on as null instead of raising, so scripts can call this with no
    // target. The sRGB write state is then set from the same target; the two calls belong
    // together, or the state would still be that of the earlier target.
    RenderTargetTexture::setActive(resolved, 0, -1, 0);
    setSRGBWriteForTarget(resolved);
}

void targetBindingsBuffer(ManagedObject* target, RenderBufferRecord* out, bool color) {
    RenderTargetTexture* resolved = resolveBindingArgument<RenderTargetTexture>(target);
    // No target is an ordinary answer here and not an error: the record says id 0 and no surface.
    if (resolved == nullptr) {
        *out = RenderBufferRecord{0, nullptr};
        return;
    }
    // Reading a buffer of a target not yet created creates it on the spot. This must come before
    // the record is filled, because the surfaces are read from the target afterwards.
    if (!resolved->isCreated()) {
        resolved->create();
    }
    *out = RenderBufferRecord{resolved->getInstanceId(),
                              color ? resolved->colorSurface : resolved->depthSurface};
}

void targetBindingsColorBuffer(ManagedObject* target, RenderBufferRecord* out) {
    targetBindingsBuffer(target, out, true);
}

void targetBindingsDepthBuffer(ManagedObject* target, RenderBufferRecord* out) {
    targetBindingsBuffer(target, out, false);
}

uint8_t targetBindingsHasStencil(ManagedObject* target) {
    // Another static that takes its target as an argument, so a null may reach
    // renderTargetHasStencil.
    return bindingBoolResult(renderTargetHasStencil(resolveBindingArgument<RenderTargetTexture>(target)));
}

void targetBindingsTexelOffset(ManagedObject* target, Vector2* out) {
    GraphicsDevice* device = getGraphicsDevice();
    // Only devices that place pixel centres half a texel off need a correction. On others, or with
    // no device, the answer is 0, 0 and the target is not even resolved.
    if (device == nullptr || device->hasHalfTexelOffset == 0) {
        *out = Vector2{0.0f, 0.0f};
        return;
    }
    // From here on the target is needed and is resolved as a receiver. Half a texel of a 512 x 256
    // target is 0.0009765625 by 0.001953125.
    const RenderTargetTexture* resolved = textureBindingsTarget(target);
    *out = Vector2{0.5f / static_cast<float>(resolved->width), 0.5f / static_cast<float>(resolved->height)};
}

// ---- RenderTargetTexture ----

int32_t targetBindingsWidth(ManagedObject* self) {
    return textureBindingsTarget(self)->width;
}

void targetBindingsSetWidth(ManagedObject* self, int32_t value) {
    textureBindingsTarget(self)->setWidth(value);
}

int32_t targetBindingsHeight(ManagedObject* self) {
    return textureBindingsTarget(self)->height;
}

void targetBindingsSetHeight(ManagedObject* self, int32_t value) {
    textureBindingsTarget(self)->setHeight(value);
}

void targetBindingsSetSRGB(ManagedObject* self, uint32_t value) {
    textureBindingsTarget(self)->setSRGB(bindingBoolArgument(value));
}

int32_t targetBindingsDepth(ManagedObject* self) {
    // The target stores a kind, and scripts see bits: kind 0 reads as 0, 1 as 16 and 2 as 24. A
    // stored value outside the table also reads as 24, which keeps the index within its three
    // entries.
    const int32_t kind = textureBindingsTarget(self)->depthKind;
    return kind >= 0 && kind < 3 ? kDepthBitsOfKind[kind] : kDepthBitsOfKind[2];
}

void targetBindingsSetDepth(ManagedObject* self, int32_t bits) {
    // Requests are rounded up to a kind the target has: 0 or less means none, 1 to 16 the smaller
    // buffer, more than that the larger. The value read back can therefore differ from the one
    // set: 8 comes back as 16, and 32 as 24.
    textureBindingsTarget(self)->setDepthKind(bits <= 0 ? 0 : (bits <= 16 ? 1 : 2));
}

uint8_t targetBindingsIsPowerOfTwo(ManagedObject* self) {
    const RenderTargetTexture* target = textureBindingsTarget(self);
    // A power of two has a single bit set, so clearing its lowest set bit leaves 0: 256 & 255 is
    // 0, while 100 & 99 is 96. Both sides must pass, and a side of 0 passes too.
    return bindingBoolResult((target->width & (target->width - 1)) == 0 &&
                             (target->height & (target->height - 1)) == 0);
}

uint8_t targetBindingsSRGB(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTarget(self)->sRGB != 0);
}

int32_t targetBindingsFormat(ManagedObject* self) {
    return textureBindingsTarget(self)->format;
}

void targetBindingsSetFormat(ManagedObject* self, int32_t format) {
    textureBindingsTarget(self)->setFormat(format);
}

uint8_t targetBindingsUseMipMap(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTarget(self)->useMipMap != 0);
}

void targetBindingsSetUseMipMap(ManagedObject* self, uint32_t value) {
    textureBindingsTarget(self)->setUseMipMap(bindingBoolArgument(value));
}

uint8_t targetBindingsGenerateMips(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTarget(self)->autoGenerateMips != 0);
}

void targetBindingsSetGenerateMips(ManagedObject* self, uint32_t value) {
    textureBindingsTarget(self)->setAutoGenerateMips(bindingBoolArgument(value));
}

uint8_t targetBindingsIsCube(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTarget(self)->getDimension() == kTextureDimensionCube);
}

void targetBindingsSetCube(ManagedObject* self, uint32_t value) {
    // Cube and volume are two views of one dimension value, not separate switches. Setting IsCube
    // to false asks for 2D whatever the target was before, so doing it on a volume target asks for
    // 2D as well.
    textureBindingsTarget(self)->setDimension(bindingBoolArgument(value) ? kTextureDimensionCube
                                                                         : kTextureDimension2D);
}

uint8_t targetBindingsIsVolume(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTarget(self)->getDimension() == kTextureDimension3D);
}

void targetBindingsSetVolume(ManagedObject* self, uint32_t value) {
    // Turning this on replaces a cube dimension, and turning it off asks for 2D, not for the
    // dimension held earlier. A script that sets both properties ends up with what the later call
    // asked for.
    textureBindingsTarget(self)->setDimension(bindingBoolArgument(value) ? kTextureDimension3D
                                                                         : kTextureDimension2D);
}

int32_t targetBindingsVolumeDepth(ManagedObject* self) {
    return textureBindingsTarget(self)->volumeDepth;
}

void targetBindingsSetVolumeDepth(ManagedObject* self, int32_t value) {
    textureBindingsTarget(self)->setVolumeDepth(value);
}

int32_t targetBindingsAntiAliasing(ManagedObject* self) {
    return textureBindingsTarget(self)->antiAliasing;
}

void targetBindingsSetAntiAliasing(ManagedObject* self, int32_t value) {
    textureBindingsTarget(self)->setAntiAliasing(value);
}

uint8_t targetBindingsCreate(ManagedObject* self) {
    // Scripts learn from the result whether the surfaces were made; a refusal is returned and not
    // raised by the binding.
    return bindingBoolResult(textureBindingsTarget(self)->create());
}

void targetBindingsRelease(ManagedObject* self) {
    textureBindingsTarget(self)->release();
}

uint8_t targetBindingsIsCreated(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTarget(self)->isCreated());
}

void targetBindingsDiscard(ManagedObject* self) {
    // Leaves the choice of surfaces to the texture's overload without arguments; the next binding
    // lets the script pick colour and depth separately.
    textureBindingsTarget(self)->discardContents();
}

void targetBindingsDiscardSome(ManagedObject* self, uint32_t color, uint32_t depth) {
    textureBindingsTarget(self)->discardContents(bindingBoolArgument(color), bindingBoolArgument(depth));
}

uint8_t targetBindingsSurfaceOption(ManagedObject* self) {
    return bindingBoolResult(textureBindingsTarget(self)->surfaceOptionFlag != 0);
}

void targetBindingsSetSurfaceOption(ManagedObject* self, uint32_t value) {
    textureBindingsTarget(self)->setSurfaceOptionFlag(bindingBoolArgument(value));
}

void targetBindingsTouchSurfaces(ManagedObject* self) {
    textureBindingsTarget(self)->touchSurfaces();
}

void targetBindingsSetAsGlobal(ManagedObject* self, ManagedString* propertyName) {
    RenderTargetTexture* target = textureBindingsTarget(self);
    const NameId name = nameIdFromManagedString(propertyName);
    // A name that yields no id is reported and the call ends there, so the globals stay as they
    // were. The receiver has already been resolved by then.
    if (name.id == kNameIdNone) {
        VIREO_REPORT_ERROR("RenderTargetTexture.SetAsGlobalTexture needs a property name; nothing was set");
        return;
    }
    setGlobalTexture(name.id, target);
}

// Joins the namespace to the name as string literals, so the name must be a literal too:
// Texture2D::Apply becomes VireoEngine.Texture2D::Apply. The cast drops the function's signature,
// so the compiler cannot notice when parameters differ from the script declaration; their types
// and order have to be matched by hand.
#define VIREO_TEXTURE_BINDING(name, function)                                                                \
    { "VireoEngine." name, reinterpret_cast<const void*>(&function) }

struct TextureBindingEntry {
    const char* name;
    const void* function;
};

// The functions above are reached by scripts through this table, so a new binding needs an entry
// here as well as a function. Each name has to spell the script method exactly, including get_ and
// set_ for properties; the count below follows the table by itself.
const TextureBindingEntry kTextureBindings[] = {
    VIREO_TEXTURE_BINDING("Texture2D::CreateNative", textureBindingsCreate2D),
    VIREO_TEXTURE_BINDING("CubeTexture::CreateNative", textureBindingsCreateCube),
    VIREO_TEXTURE_BINDING("VolumeTexture::CreateNative", textureBindingsCreateVolume),
    VIREO_TEXTURE_BINDING("TiledTexture::CreateNative", textureBindingsCreateTiled),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::CreateTargetNative", textureBindingsCreateTarget),
    VIREO_TEXTURE_BINDING("Texture::GetWidthNative", textureBindingsWidth),
    VIREO_TEXTURE_BINDING("Texture::GetHeightNative", textureBindingsHeight),
    VIREO_TEXTURE_BINDING("Texture::get_FilterMode", textureBindingsFilterMode),
    VIREO_TEXTURE_BINDING("Texture::set_FilterMode", textureBindingsSetFilterMode),
    VIREO_TEXTURE_BINDING("Texture::get_AnisotropyLevel", textureBindingsAnisoLevel),
    VIREO_TEXTURE_BINDING("Texture::set_AnisotropyLevel", textureBindingsSetAnisoLevel),
    VIREO_TEXTURE_BINDING("Texture::get_WrapMode", textureBindingsWrapMode),
    VIREO_TEXTURE_BINDING("Texture::set_WrapMode", textureBindingsSetWrapMode),
    VIREO_TEXTURE_BINDING("Texture::get_MipBias", textureBindingsMipBias),
    VIREO_TEXTURE_BINDING("Texture::set_MipBias", textureBindingsSetMipBias),
    VIREO_TEXTURE_BINDING("Texture::ReadTexelSizeByRef", textureBindingsTexelSize),
    VIREO_TEXTURE_BINDING("Texture::GetDeviceTextureId", textureBindingsNativeId),
    VIREO_TEXTURE_BINDING("Texture::GetDeviceTexturePointer", textureBindingsNativePointer),
    VIREO_TEXTURE_BINDING("Texture2D::get_MipCount", texture2DBindingsMipCount),
    VIREO_TEXTURE_BINDING("Texture2D::UseExternalTexture", texture2DBindingsUseExternalTexture),
    VIREO_TEXTURE_BINDING("Texture2D::get_Format", texture2DBindingsFormat),
    VIREO_TEXTURE_BINDING("Texture2D::SetPixelByRef", texture2DBindingsSetPixel),
    VIREO_TEXTURE_BINDING("Texture2D::GetPixelByRef", texture2DBindingsGetPixel),
    VIREO_TEXTURE_BINDING("Texture2D::GetPixelBilinearByRef", texture2DBindingsGetPixelBilinear),
    VIREO_TEXTURE_BINDING("Texture2D::SetPixels", texture2DBindingsSetPixels),
    VIREO_TEXTURE_BINDING("Texture2D::SetPixels32", texture2DBindingsSetPixels32),
    VIREO_TEXTURE_BINDING("Texture2D::DecodeImage", texture2DBindingsLoadImage),
    VIREO_TEXTURE_BINDING("Texture2D::LoadRawPixels", texture2DBindingsLoadRaw),
    VIREO_TEXTURE_BINDING("Texture2D::GetPixels", texture2DBindingsGetPixels),
    VIREO_TEXTURE_BINDING("Texture2D::GetPixels32", texture2DBindingsGetPixels32),
    VIREO_TEXTURE_BINDING("Texture2D::Apply", texture2DBindingsApply),
    VIREO_TEXTURE_BINDING("Texture2D::Resize", texture2DBindingsResize),
    VIREO_TEXTURE_BINDING("Texture2D::ResizeKeepingFormatNative", texture2DBindingsResizeKeepingFormat),
    VIREO_TEXTURE_BINDING("Texture2D::Compress", texture2DBindingsCompress),
    VIREO_TEXTURE_BINDING("Texture2D::ReadPixelsByRef", texture2DBindingsReadPixels),
    VIREO_TEXTURE_BINDING("Texture2D::EncodePng", texture2DBindingsEncodeToPng),
    VIREO_TEXTURE_BINDING("Texture2D::EncodeJpeg", texture2DBindingsEncodeToJpeg),
    VIREO_TEXTURE_BINDING("Texture2D::PackAtlas", texture2DBindingsPackTextures),
    VIREO_TEXTURE_BINDING("CubeTexture::SetPixelByRef", cubeBindingsSetPixel),
    VIREO_TEXTURE_BINDING("CubeTexture::GetPixelByRef", cubeBindingsGetPixel),
    VIREO_TEXTURE_BINDING("CubeTexture::GetPixels", cubeBindingsGetPixels),
    VIREO_TEXTURE_BINDING("CubeTexture::SetPixels", cubeBindingsSetPixels),
    VIREO_TEXTURE_BINDING("CubeTexture::Apply", cubeBindingsApply),
    VIREO_TEXTURE_BINDING("CubeTexture::get_Format", cubeBindingsFormat),
    VIREO_TEXTURE_BINDING("CubeTexture::SmoothEdges", cubeBindingsSmoothEdges),
    VIREO_TEXTURE_BINDING("VolumeTexture::get_Depth", volumeBindingsDepth),
    VIREO_TEXTURE_BINDING("VolumeTexture::GetPixels", volumeBindingsGetPixels),
    VIREO_TEXTURE_BINDING("VolumeTexture::SetPixels", volumeBindingsSetPixels),
    VIREO_TEXTURE_BINDING("VolumeTexture::Apply", volumeBindingsApply),
    VIREO_TEXTURE_BINDING("VolumeTexture::get_Format", volumeBindingsFormat),
    VIREO_TEXTURE_BINDING("TiledTexture::get_TileWidth", tiledBindingsTileWidth),
    VIREO_TEXTURE_BINDING("TiledTexture::get_TileHeight", tiledBindingsTileHeight),
    VIREO_TEXTURE_BINDING("TiledTexture::get_IsCreated", tiledBindingsIsCreated),
    VIREO_TEXTURE_BINDING("TiledTexture::UpdateTile", tiledBindingsUpdateTile),
    VIREO_TEXTURE_BINDING("TiledTexture::UpdateTileRaw", tiledBindingsUpdateTileRaw),
    VIREO_TEXTURE_BINDING("TiledTexture::UnloadTile", tiledBindingsUnloadTile),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::ReturnToPool", targetBindingsReleaseTemporary),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::SetActiveNative", targetBindingsSetActive),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::ReadColorBuffer", targetBindingsColorBuffer),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::ReadDepthBuffer", targetBindingsDepthBuffer),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::HasStencil", targetBindingsHasStencil),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::GetTexelOffsetByRef", targetBindingsTexelOffset),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_Width", targetBindingsWidth),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_Width", targetBindingsSetWidth),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_Height", targetBindingsHeight),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_Height", targetBindingsSetHeight),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::SetSrgbReadWrite", targetBindingsSetSRGB),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_Depth", targetBindingsDepth),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_Depth", targetBindingsSetDepth),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_IsPowerOfTwo", targetBindingsIsPowerOfTwo),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_IsSrgb", targetBindingsSRGB),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_Format", targetBindingsFormat),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_Format", targetBindingsSetFormat),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_HasMips", targetBindingsUseMipMap),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_HasMips", targetBindingsSetUseMipMap),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_GeneratesMips", targetBindingsGenerateMips),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_GeneratesMips", targetBindingsSetGenerateMips),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_IsCube", targetBindingsIsCube),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_IsCube", targetBindingsSetCube),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_IsVolume", targetBindingsIsVolume),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_IsVolume", targetBindingsSetVolume),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_VolumeDepth", targetBindingsVolumeDepth),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_VolumeDepth", targetBindingsSetVolumeDepth),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_AntiAliasing", targetBindingsAntiAliasing),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_AntiAliasing", targetBindingsSetAntiAliasing),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::Create", targetBindingsCreate),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::Release", targetBindingsRelease),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::IsCreated", targetBindingsIsCreated),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::DiscardContentsNative", targetBindingsDiscard),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::DiscardContents", targetBindingsDiscardSome),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::get_SurfaceOption", targetBindingsSurfaceOption),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::set_SurfaceOption", targetBindingsSetSurfaceOption),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::TouchSurfaces", targetBindingsTouchSurfaces),
    VIREO_TEXTURE_BINDING("RenderTargetTexture::SetAsGlobalTexture", targetBindingsSetAsGlobal),
};

#undef VIREO_TEXTURE_BINDING

// Taken from the table itself, so the arrays in registerTextureBindings grow with it and no number
// has to be kept up by hand.
constexpr size_t kTextureBindingCount = sizeof(kTextureBindings) / sizeof(kTextureBindings[0]);

} // namespace

// Applies to later ReadPixels calls on every texture, since there is one flag for them all.
void setTextureReadBackAllowed(bool allowed) {
    g_textureReadBackAllowed = allowed;
}

void registerTextureBindings() {
    // The arrays are static, so the pointers handed over stay valid after this function returns.
    // They have one slot more than the table, which the loop leaves null; registerBindingTable is
    // given no count, so that null pair is the only mark of the end.
    static const char* names[kTextureBindingCount + 1] = {};
    static const void* functions[kTextureBindingCount + 1] = {};
    // Splits the table's pairs into two parallel arrays, where names[i] and functions[i] must
    // belong to the same entry. Running it again would write the same values.
    for (size_t i = 0; i < kTextureBindingCount; ++i) {
        names[i] = kTextureBindings[i].name;
        functions[i] = kTextureBindings[i].function;
    }
    registerBindingTable(names, functions);
}

} // namespace vireo
