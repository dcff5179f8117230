// The Direct3D 9 device's texture operations: binding with the per-sampler cache, the texture parameters
// and deletion (both forgetting the cached bindings of the texture), the uploads forwarded to the texture
// storage, and reading the first target's pixels back.
#include "core/log/Log.h"
#include "gfx/device/GraphicsCaps.h"
#include "gfx/direct3d/d3d9/D3D9DeviceCreation.h"
#include "gfx/direct3d/d3d9/D3D9GraphicsDevice.h"
#include "gfx/direct3d/d3d9/D3D9Runtime.h"
#include "gfx/direct3d/d3d9/D3D9TextureStorage.h"
#include "gfx/images/ImageView.h"
#include "host/d3d9/D3D9Interfaces.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace vireo {

using namespace host;

namespace {

// Values of the stage argument that setTexture accepts for binding; with another value it still
// updates the fixed-function key but touches no sampler.
constexpr int32_t kBindingVertexKind = 1;
constexpr int32_t kBindingPixelKind = 2;

} // namespace

// Does three things in turn: grows the unit count in the fixed-function key, binds the texture if
// the sampler's cached id differs, and sends the mip bias if it differs. The bias is checked even
// when the texture is unchanged, since the same texture can be set again with a new bias.
void D3D9GraphicsDevice::setTexture(int32_t stage, int32_t unit, int32_t, TextureId texture, int32_t,
                                    float mipBias) {
    // The fixed-function key counts the units in use: it only grows here.
    if (unit >= 0 && unit < kFixedFunctionStages &&
        static_cast<uint32_t>(unit) >= m_fixedKey.bits(kFixedKeyStageCountFirst, 4)) {
        // The field holds a count, not an index: binding unit 2 while it holds 1 stores 3, and a
        // later bind of unit 0 leaves it at 3.
        m_fixedKey.setBits(kFixedKeyStageCountFirst, 4, static_cast<uint32_t>(unit) + 1);
    }
    if (stage != kBindingVertexKind && stage != kBindingPixelKind) {
        return;
    }
    // The unit is checked against the range of its own stage, which keeps the index into
    // m_samplers below within the part that belongs to that stage.
    const int32_t units = stage == kBindingPixelKind ? kD3D9PixelSamplers : kD3D9VertexSamplers;
    if (unit < 0 || unit >= units) {
        VIREO_REPORT_ERROR("Direct3D 9: a texture was bound to a unit the device does not have");
        return;
    }
    // One array serves both stages: pixel samplers come first, vertex samplers follow, so vertex
    // unit 0 sits at index kD3D9PixelSamplers. deleteTexture turns the index back into a native
    // sampler number with the same layout, so the two must change together.
    D3D9SamplerCacheEntry& entry = m_samplers[stage == kBindingPixelKind ? unit : kD3D9PixelSamplers + unit];
    // The id is stored only after the bind succeeded. A failed bind leaves the old id in place, so
    // the next call with the same texture tries again instead of being skipped as unchanged.
    if (entry.textureId != texture && applyTextureToSampler(stage, unit, texture)) {
        entry.textureId = texture;
    }
    // A NaN would compare unequal to the cached bias on every call and be sent each time, so
    // non-finite values are dropped before the comparison.
    if (!std::isfinite(mipBias) || mipBias == entry.mipBias || stage != kBindingPixelKind ||
        getGraphicsCaps().hasMipLevelBias == 0) {
        return;
    }
    if (IDirect3DDevice9* native = getD3D9Device()) {
        // Sampler state values are passed as 32-bit integers, so the float's bits go through
        // unchanged: a bias of 1.0 is sent as 0x3F800000. Converting the number instead would send
        // 1, which reads back as a tiny fraction.
        native->SetSamplerState(static_cast<uint32_t>(unit), D3DSAMP_MIPMAPLODBIAS,
                                std::bit_cast<uint32_t>(mipBias));
        // Recorded only when there was a device to receive it; otherwise the entry keeps its old
        // value and a later call sends the bias.
        entry.mipBias = mipBias;
    }
}

// Makes the next setTexture with this id pass the "unchanged" test and bind again. The loop does
// not stop at the first match because one texture can sit at several samplers. Only the cache
// changes here; the native device keeps what it has bound.
void D3D9GraphicsDevice::forgetTextureInSamplerCache(TextureId texture) {
    for (D3D9SamplerCacheEntry& entry : m_samplers) {
        if (entry.textureId == texture) {
            entry.textureId = 0;
            entry.mipBias = kD3D9UnknownFloat;
        }
    }
}

// The record is updated before the cache is cleared. Without the second step, setTexture with the
// same id would be skipped as unchanged and applyTextureToSampler would not run again after the
// change of filter, wrap or the other parameters.
void D3D9GraphicsDevice::setTextureParams(TextureId texture, int32_t dimension, int32_t filter, int32_t wrap,
                                          int32_t anisotropy, bool hasMips, int32_t colorSpace) {
    setTextureRecordParams(texture, dimension, filter, wrap, anisotropy, hasMips, colorSpace);
    forgetTextureInSamplerCache(texture);
}

// The order matters: the loop finds the samplers by their cached ids, so the cache may be cleared
// only after it, and the native texture is looked up before its record is deleted.
void D3D9GraphicsDevice::deleteTexture(TextureId texture) {
    // The native device may still hold the texture at a sampler: it lets go of it first.
    if (IDirect3DDevice9* native = getD3D9Device()) {
        IDirect3DBaseTexture9* nativeTexture = findD3D9NativeTexture(texture);
        // Without a native texture the loop does not run at all, as there is nothing for the
        // device to hold.
        for (int32_t i = 0; nativeTexture != nullptr && i < kD3D9PixelSamplers + kD3D9VertexSamplers; ++i) {
            if (m_samplers[i].textureId == texture) {
                // Direct3D 9 numbers the vertex samplers from D3DVERTEXTEXTURESAMPLER0 rather than
                // directly after the pixel ones, so index kD3D9PixelSamplers + 1 becomes
                // D3DVERTEXTEXTURESAMPLER0 + 1.
                native->SetTexture(i < kD3D9PixelSamplers ? static_cast<uint32_t>(i)
                                                          : D3DVERTEXTEXTURESAMPLER0 +
                                                                static_cast<uint32_t>(i - kD3D9PixelSamplers),
                                   nullptr);
            }
        }
    }
    deleteNativeTexture(texture);
    forgetTextureInSamplerCache(texture);
}

// The unnamed arguments belong to the device interface and have no effect here; the same holds for
// the other uploads below.
void D3D9GraphicsDevice::uploadTexture2D(TextureId texture, int32_t dimension, const void* data,
                                         int32_t dataSize, int32_t width, int32_t height, int32_t format,
                                         int32_t mipCount, int32_t, int32_t skippedMips, int32_t, int32_t) {
    uploadD3D9Texture2D(texture, dimension, data, dataSize, width, height, format, mipCount, skippedMips);
}

void D3D9GraphicsDevice::uploadTextureSubRect(TextureId texture, const void* data, int32_t dataSize,
                                              int32_t mipLevel, int32_t x, int32_t y, int32_t width,
                                              int32_t height, int32_t format, int32_t) {
    uploadD3D9TextureSubImage(texture, data, dataSize, mipLevel, x, y, width, height, format);
}

void D3D9GraphicsDevice::uploadTextureCube(TextureId texture, const void* data, int32_t dataSize,
                                           int32_t faceDataSize, int32_t faceSize, int32_t format,
                                           int32_t mipCount, int32_t, int32_t) {
    uploadD3D9TextureCube(texture, data, dataSize, faceDataSize, faceSize, format, mipCount);
}

void D3D9GraphicsDevice::uploadTexture3D(TextureId texture, const void* data, int32_t dataSize, int32_t width,
                                         int32_t height, int32_t depth, int32_t format, int32_t mipCount,
                                         int32_t) {
    uploadD3D9Texture3D(texture, data, dataSize, width, height, depth, format, mipCount);
}

// No reference is added here for the caller, unlike in updateExternalTexture, which takes one for
// the texture it attaches.
void* D3D9GraphicsDevice::getNativeTexture(TextureId texture) {
    return findD3D9NativeTexture(texture);
}

// Replaces the texture behind an id with one made by the caller. The untyped pointer is first
// looked up among the device's own objects and cast only once its kind is known to be one of the
// three texture kinds.
void D3D9GraphicsDevice::updateExternalTexture(TextureId texture, void* nativeTexture) {
    IDirect3DDevice9* native = getD3D9Device();
    D3D9DeviceChild* object = native != nullptr ? native->findChild(nativeTexture) : nullptr;
    // Device stands for "not found": it is not a texture kind, so a missing device, an unknown
    // pointer and an object of the wrong kind all end in the same error.
    const D3D9ObjectKind kind = object != nullptr ? object->objectKind() : D3D9ObjectKind::Device;
    if (texture == 0 || (kind != D3D9ObjectKind::Texture && kind != D3D9ObjectKind::CubeTexture &&
                         kind != D3D9ObjectKind::VolumeTexture)) {
        VIREO_REPORT_ERROR(
            "Direct3D 9: an outside texture must be a texture made on this device; nothing was "
            "changed");
        return;
    }
    auto* outside = static_cast<IDirect3DBaseTexture9*>(object);
    // Attaching the texture an id already has must stop here: going on would delete the id's
    // texture first and then use that same object.
    if (findD3D9NativeTexture(texture) == outside) {
        return;
    }
    // Clears the samplers and the cache as well as the old native texture, so the next setTexture
    // with this id binds the new one.
    deleteTexture(texture);
    // This reference is separate from the caller's own, which the caller still has to release.
    outside->AddRef();
    attachNativeTexture(texture, outside);
}

// ---- read-back ----

namespace {

// What a read-back does with each row of the rectangle it read.
class BindingRowSink {
public:
    virtual ~BindingRowSink() = default;
    // Row `fromBottom` of the rectangle (0: its bottom row), `width` pixels of the format; false stops the
    // read with a failure.
    virtual bool row(int32_t fromBottom, const uint8_t* pixels, int32_t width, D3DFORMAT format) = 0;
};

// Whatever is not one of the two 32-bit formats counts as 2 bytes, which holds only for the
// formats bindingReadableFormat lets through.
int32_t bindingBytesPerPixel(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 ? 4 : 2;
}

// Decides which targets can be read: for another format bindingReadTarget returns false without a
// report. A format added here also needs its size in bindingBytesPerPixel and a case in
// bindingPixelToRgba.
bool bindingReadableFormat(D3DFORMAT format) {
    return format == D3DFMT_A8R8G8B8 || format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 ||
           format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// The first target (resolved first when multisampled) in a plain copy, locked over the rectangle (the
// engine's y runs from the bottom), each row handed to the sink; false when a step fails or the rectangle
// leaves the target (reported).
bool bindingReadTarget(int32_t x, int32_t y, int32_t width, int32_t height, BindingRowSink& sink) {
    IDirect3DDevice9* native = getD3D9Device();
    // GetRenderTarget adds a reference to the surface; the holder releases it on each of the
    // return paths below.
    ComHolder<IDirect3DSurface9> target;
    if (native == nullptr || FAILED(native->GetRenderTarget(0, target.put()))) {
        return false;
    }
    D3DSURFACE_DESC desc{};
    target->GetDesc(&desc);
    if (desc.MultiSampleType != D3DMULTISAMPLE_NONE) {
        // A multisampled target is resolved into a copy of its own first.
        ComHolder<IDirect3DSurface9> resolved;
        // GetRenderTargetData does not accept a multisampled source. The resolved target has the
        // same size and format as the original, so desc stays valid for it after the swap.
        if (FAILED(native->CreateRenderTarget(desc.Width, desc.Height, desc.Format, D3DMULTISAMPLE_NONE, 0, 0,
                                              resolved.put(), nullptr)) ||
            FAILED(native->StretchRect(target, nullptr, resolved, nullptr, D3DTEXF_NONE))) {
            return false;
        }
        target = std::move(resolved);
    }
    const int32_t targetWidth = static_cast<int32_t>(desc.Width);
    const int32_t targetHeight = static_cast<int32_t>(desc.Height);
    ComHolder<IDirect3DSurface9> copy;
    bool done = false;
    // Comparing with the space left avoids the overflow that x + width could cause. With a target
    // 800 wide, x 700 and width 200, 200 is more than the remaining 100 and the read is refused.
    // The x < 0 test comes first, so the subtraction cannot overflow either.
    if (width <= 0 || x < 0 || width > targetWidth - x || height <= 0 || y < 0 || height > targetHeight - y) {
        VIREO_REPORT_ERROR("Direct3D 9: the pixels asked for lie outside the render target");
    } else if (bindingReadableFormat(desc.Format) &&
               SUCCEEDED(native->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format,
                                                             D3DPOOL_SYSTEMMEM, copy.put(), nullptr)) &&
               SUCCEEDED(native->GetRenderTargetData(target, copy))) {
        // Turns the bottom-based rectangle into Direct3D's top-based one: in a target 600 high, y
        // 10 and height 100 give top 490 and bottom 590, the bottom edge being exclusive.
        const RECT rect{x, targetHeight - y - height, x + width, targetHeight - y};
        D3DLOCKED_RECT locked{};
        if (SUCCEEDED(copy->LockRect(&locked, &rect, D3DLOCK_READONLY))) {
            // Holds unless a sink refuses a row; that ends the loop, and the surface is still
            // unlocked afterwards.
            done = true;
            for (int32_t row = 0; row < height && done; ++row) {
                // The locked rows run from the top: the rectangle's bottom row is the last.
                const uint8_t* pixels = static_cast<const uint8_t*>(locked.pBits) +
                                        static_cast<size_t>(height - 1 - row) * locked.Pitch;
                // Because the lock was made with a rectangle, pBits already points at its top left
                // pixel, so no x or y offset is added. For height 100, row 0 starts 99 pitches
                // down and row 99 starts at pBits itself.
                done = sink.row(row, pixels, width, desc.Format);
            }
            copy->UnlockRect();
        }
    }
    return done;
}

// One target pixel as red, green, blue and alpha bytes (the format is one bindingReadableFormat takes).
void bindingPixelToRgba(D3DFORMAT format, const uint8_t* pixel, uint8_t out[4]) {
    switch (format) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
        // Blue, green, red, alpha in memory: red and blue change places.
        out[0] = pixel[2];
        out[1] = pixel[1];
        out[2] = pixel[0];
        out[3] = pixel[3];
        return;
    case D3DFMT_R5G6B5: {
        const uint16_t value = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
        // The five or six bits are moved to the top of the byte and the low bits stay zero, so
        // full red 31 becomes 248 and full green 63 becomes 252. The pixel 0xF800 gives 248, 0, 0.
        out[0] = static_cast<uint8_t>((value >> 11 & 0x1F) << 3);
        out[1] = static_cast<uint8_t>((value >> 5 & 0x3F) << 2);
        out[2] = static_cast<uint8_t>((value & 0x1F) << 3);
        out[3] = 255;
        return;
    }
    // Both formats with five bits per channel come here, with red at bit 10, green at 5 and blue
    // at 0: 0x7C00 gives red 248 and no green or blue.
    default: {
        const uint16_t value = static_cast<uint16_t>(pixel[0] | pixel[1] << 8);
        out[0] = static_cast<uint8_t>((value >> 10 & 0x1F) << 3);
        out[1] = static_cast<uint8_t>((value >> 5 & 0x1F) << 3);
        out[2] = static_cast<uint8_t>((value & 0x1F) << 3);
        out[3] = (value & 0x8000) != 0 ? 128 : 0;
        return;
    }
    }
}

// Rows of 32-bit RGBA, the rectangle's bottom row first.
class BindingRgbaSink final : public BindingRowSink {
public:
    // The destination must hold width * height * 4 bytes, as the rows are packed without padding.
    explicit BindingRgbaSink(uint8_t* destination) : m_destination(destination) {}
    bool row(int32_t fromBottom, const uint8_t* pixels, int32_t width, D3DFORMAT format) override {
        // The cast comes first so the whole product is computed as size_t. With width 10, row 3
        // starts at byte 120.
        uint8_t* out = m_destination + static_cast<size_t>(fromBottom) * width * 4;
        const int32_t bytes = bindingBytesPerPixel(format);
        for (int32_t column = 0; column < width; ++column) {
            bindingPixelToRgba(format, pixels + static_cast<size_t>(column) * bytes, out + column * 4);
        }
        return true;
    }

private:
    uint8_t* m_destination;
};

// Rows into an image (texture format 5: alpha, red, green, blue bytes; 3: red, green, blue) from its row
// destinationY on, the rectangle's bottom row first.
class BindingImageSink final : public BindingRowSink {
public:
    // Keeps a reference to the image, which must outlive the sink, and checks nothing itself:
    // readbackImage has verified the format and the area before making one.
    BindingImageSink(ImageView& image, int32_t x, int32_t y) : m_image(image), m_x(x), m_y(y) {}
    bool row(int32_t fromBottom, const uint8_t* pixels, int32_t width, D3DFORMAT format) override {
        // Any format but the four-byte one is written as three bytes per pixel, which is why
        // readbackImage admits just these two.
        const int32_t out = m_image.format == kTextureFormatA8R8G8B8 ? 4 : 3;
        // Rows are stepped by the image's own pitch, so padding at the end of a row and pixels
        // outside the area stay as they were.
        uint8_t* row = m_image.data + static_cast<size_t>(m_y + fromBottom) * m_image.pitch +
                       static_cast<size_t>(m_x) * out;
        const int32_t bytes = bindingBytesPerPixel(format);
        for (int32_t column = 0; column < width; ++column) {
            uint8_t rgba[4];
            bindingPixelToRgba(format, pixels + static_cast<size_t>(column) * bytes, rgba);
            uint8_t* texel = row + static_cast<size_t>(column) * out;
            if (out == 4) {
                // Alpha leads in this image format, so the converted bytes shift by one place:
                // RGBA 10, 20, 30, 40 is stored as 40, 10, 20, 30.
                texel[0] = rgba[3];
                texel[1] = rgba[0];
                texel[2] = rgba[1];
                texel[3] = rgba[2];
            } else {
                texel[0] = rgba[0];
                texel[1] = rgba[1];
                texel[2] = rgba[2];
            }
        }
        return true;
    }

private:
    ImageView& m_image;
    int32_t m_x;
    int32_t m_y;
};

} // namespace

// Since this sink never refuses a row, a false result means that nothing was written to the
// destination.
bool D3D9GraphicsDevice::readPixels(int32_t x, int32_t y, int32_t width, int32_t height, void* destination) {
    if (destination == nullptr) {
        return false;
    }
    BindingRgbaSink sink(static_cast<uint8_t*>(destination));
    return bindingReadTarget(x, y, width, height, sink);
}

// x and y are in the render target, destinationX and destinationY in the image. The image side is
// checked here and the target side in bindingReadTarget, both before any byte is written.
bool D3D9GraphicsDevice::readbackImage(int32_t x, int32_t y, int32_t width, int32_t height, ImageView* image,
                                       int32_t destinationX, int32_t destinationY) {
    if (image == nullptr || image->data == nullptr ||
        (image->format != kTextureFormatA8R8G8B8 && image->format != kTextureFormatR8G8B8)) {
        return false;
    }
    // The area written lies inside the image.
    if (destinationX < 0 || destinationY < 0 || width <= 0 || height <= 0 ||
        width > image->width - destinationX || height > image->height - destinationY) {
        VIREO_REPORT_ERROR("Direct3D 9: the read-back area lies outside the image");
        return false;
    }
    BindingImageSink sink(*image, destinationX, destinationY);
    return bindingReadTarget(x, y, width, height, sink);
}

} // namespace vireo
